#include "navigation_state.h"

#include "clock.h"

#include <QMetaObject>
#include <QVariant>

namespace vexto {

void MainNavigationState::setCatalogo(QObject *catalogo)
{
    if (m_catalogo == catalogo)
        return;
    m_catalogo = catalogo;
    Q_EMIT catalogoChanged();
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
    if (tabIndex >= 0) {
        setTab(tabIndex, etiqueta);
        return;
    }
    setTab(0, etiqueta);
    if (!m_catalogo) {
        // The catalogue is built lazily with its tab: try again after the next frame.
        Timer::singleShot(16, this, [this, etiqueta] { seleccionarDesktop(etiqueta); });
        return;
    }
    if (etiqueta == QLatin1String("HOME"))
        QMetaObject::invokeMethod(m_catalogo, "mostrarInicio");
    else
        QMetaObject::invokeMethod(m_catalogo, "mostrarSeccion", Q_ARG(QVariant, QVariant(seccionDeEtiqueta(etiqueta))));
}

} // namespace vexto
