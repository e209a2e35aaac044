#include "navigation_state.h"

#include <QMetaObject>
#include <QVariant>

#include <utility>

namespace vexto {

void MainNavigationState::setCatalogo(QObject *catalogo)
{
    if (m_catalogo == catalogo)
        return;
    m_catalogo = catalogo;
    Q_EMIT catalogoChanged();
    // A section chosen before the catalogue existed is shown now, unless the
    // user has gone elsewhere meanwhile (which dropped it).
    if (m_catalogo && m_pendiente) {
        const QString etiqueta = *std::exchange(m_pendiente, std::nullopt);
        mostrarEnCatalogo(etiqueta);
    }
}

QString MainNavigationState::seccionDeEtiqueta(const QString &etiqueta)
{
    if (etiqueta == QLatin1String("SERIES"))
        return QStringLiteral("SERIES");
    if (etiqueta == QLatin1String("MY LIST"))
        return QStringLiteral("MI LISTA");
    return QStringLiteral("PELÍCULAS");
}

void MainNavigationState::setTab(int index, const QString &etiqueta)
{
    if (m_tabIndex != index) {
        m_tabIndex = index;
        Q_EMIT tabIndexChanged();
    }
    if (m_selectedLabel != etiqueta) {
        m_selectedLabel = etiqueta;
        Q_EMIT selectedLabelChanged();
    }
}

void MainNavigationState::seleccionarDesktop(const QString &etiqueta, int tabIndex)
{
    Q_EMIT popContentToRoot();
    m_pendiente.reset();
    if (tabIndex >= 0) {
        setTab(tabIndex, etiqueta);
        return;
    }
    setTab(0, etiqueta);
    if (!m_catalogo) {
        // The catalogue is built lazily with its tab: shown when it is set.
        m_pendiente = etiqueta;
        return;
    }
    mostrarEnCatalogo(etiqueta);
}

void MainNavigationState::mostrarEnCatalogo(const QString &etiqueta)
{
    if (etiqueta == QLatin1String("HOME"))
        QMetaObject::invokeMethod(m_catalogo, "mostrarInicio");
    else
        QMetaObject::invokeMethod(m_catalogo, "mostrarSeccion", Q_ARG(QVariant, QVariant(seccionDeEtiqueta(etiqueta))));
}

} // namespace vexto
