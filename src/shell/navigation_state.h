#pragma once

#include <QObject>
#include <QPointer>

#include <optional>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexto {

// State of the signed-in shell: which tab screen is shown and which sidebar
// entry is selected. The home catalogue is driven through its mostrarInicio()
// and mostrarSeccion(section) invokables once it exists.
class MainNavigationState : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MainNavigationState)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY tabIndexChanged)
    Q_PROPERTY(QString selectedLabel READ selectedLabel NOTIFY selectedLabelChanged)
    Q_PROPERTY(QObject *catalogo READ catalogo WRITE setCatalogo NOTIFY catalogoChanged)

public:
    static constexpr int kAnchoExpandido = 1120;

    using QObject::QObject;

    int tabIndex() const { return m_tabIndex; }
    QString selectedLabel() const { return m_selectedLabel; }
    QObject *catalogo() const { return m_catalogo; }
    void setCatalogo(QObject *catalogo);

    Q_INVOKABLE static bool colapsado(double ancho) { return ancho < kAnchoExpandido; }
    // Section of the catalogue for a sidebar label.
    Q_INVOKABLE static QString seccionDeEtiqueta(const QString &etiqueta);

    // The action of a sidebar entry; tabIndex < 0 means an entry of the home catalogue.
    Q_INVOKABLE void seleccionarDesktop(const QString &etiqueta, int tabIndex = -1);

Q_SIGNALS:
    void tabIndexChanged();
    void selectedLabelChanged();
    void catalogoChanged();
    // Close every detail page opened in the content area.
    void popContentToRoot();

private:
    void setTab(int index, const QString &etiqueta);
    void mostrarEnCatalogo(const QString &etiqueta);

    int m_tabIndex = 0;
    QString m_selectedLabel = QStringLiteral("HOME");
    QPointer<QObject> m_catalogo;
    std::optional<QString> m_pendiente;  // chosen before the catalogue existed
};

} // namespace vexto
