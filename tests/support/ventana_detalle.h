#pragma once

// A detail page in a window of its own, on a root stack as the app's: the
// player it opens is a plain page pushed there (its parameters kept), which
// the test closes as the player closes itself. For the pages' views: what
// is visible, what has the keyboard, the keys.

#include "navigation_keys.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace vexto::pruebas {

class VentanaDetalle
{
public:
    // url: the page's QML; propiedades: its parameters.
    bool abrir(const QString &url, const QVariantMap &propiedades, QString *error)
    {
        m_motor.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent componente(&m_motor);
        componente.setData(R"(
import QtQuick
import QtQuick.Controls
Item {
    property alias pila: pila
    property var pagina: null
    property var parametrosReproductor: null
    // The root navigator as the pages use it; the player is a plain page.
    property QtObject navegador: QtObject {
        property int depth: pila.depth
        function push(url, parametros) {
            parametrosReproductor = parametros
            return pila.push(reproductorFalso)
        }
        function pop() { return pila.pop() }
    }
    Component {
        id: reproductorFalso
        FocusScope {
            objectName: "reproductorFalso"
            signal cerrado(bool siguiente)
            property var siguienteEpisodio
            focus: true
            Component.onCompleted: forceActiveFocus()
        }
    }
    StackView { id: pila; anchors.fill: parent }
    function abrir(url, propiedades) { pagina = pila.push(url, propiedades, StackView.Immediate) }
    function cerrarReproductor() { pila.pop() }
}
)",
                           QUrl(QStringLiteral("qrc:/pruebas/VentanaDetalle.qml")));
        m_raiz.reset(qobject_cast<QQuickItem *>(componente.create()));
        if (!m_raiz) {
            *error = componente.errorString();
            return false;
        }
        NavegacionVexto::instance()->setRaiz(m_raiz->property("navegador").value<QObject *>());
        m_ventana.resize(1146, 820);
        m_raiz->setParentItem(m_ventana.contentItem());
        m_raiz->setSize(QSizeF(1146, 820));
        m_ventana.show();
        if (!QTest::qWaitForWindowExposed(&m_ventana)) {
            *error = QStringLiteral("the window was not shown");
            return false;
        }
        m_ventana.requestActivate();
        QMetaObject::invokeMethod(m_raiz.get(), "abrir", Q_ARG(QVariant, url), Q_ARG(QVariant, propiedades));
        if (!pagina()) {
            *error = QStringLiteral("the page did not open");
            return false;
        }
        return true;
    }

    ~VentanaDetalle()
    {
        NavegacionVexto::instance()->setRaiz(nullptr);
        m_raiz.reset();
    }

    QQuickItem *pagina() const { return m_raiz->property("pagina").value<QQuickItem *>(); }
    template <typename Estado>
    Estado *estado() const
    {
        return pagina()->property("estado").value<Estado *>();
    }
    QQuickWindow &ventana() { return m_ventana; }
    QVariantMap parametrosReproductor() const { return m_raiz->property("parametrosReproductor").toMap(); }
    // The root stack's depth once its transition is over.
    int profundidad() const
    {
        QObject *pila = m_raiz->property("pila").value<QObject *>();
        return pila->property("busy").toBool() ? -1 : pila->property("depth").toInt();
    }
    void cerrarReproductor() { QMetaObject::invokeMethod(m_raiz.get(), "cerrarReproductor"); }

    // The first item of the page's visual tree with that name.
    QQuickItem *item(const char *nombre) const { return buscar(pagina(), nombre); }
    // Whether it and all its ancestors are visible.
    bool visible(const char *nombre) const
    {
        QQuickItem *i = item(nombre);
        for (QQuickItem *p = i; p; p = p->parentItem())
            if (!p->isVisible())
                return false;
        return i != nullptr;
    }
    QString texto(const char *nombre) const
    {
        QQuickItem *i = item(nombre);
        return i ? i->property("text").toString() : QString();
    }
    QString foco() const
    {
        QQuickItem *f = m_ventana.activeFocusItem();
        return f ? f->objectName() : QStringLiteral("<nada>");
    }
    // Whether the keyboard is on that item or inside it.
    bool focoEn(const char *nombre) const
    {
        for (QQuickItem *f = m_ventana.activeFocusItem(); f; f = f->parentItem())
            if (f->objectName() == QLatin1String(nombre))
                return true;
        return false;
    }
    void tecla(Qt::Key k) { QTest::keyClick(&m_ventana, k); }

private:
    static QQuickItem *buscar(QQuickItem *raiz, const char *nombre)
    {
        if (!raiz)
            return nullptr;
        if (raiz->objectName() == QLatin1String(nombre))
            return raiz;
        for (QQuickItem *hijo : raiz->childItems())
            if (QQuickItem *r = buscar(hijo, nombre))
                return r;
        return nullptr;
    }

    QQmlEngine m_motor;
    QQuickWindow m_ventana;
    std::unique_ptr<QQuickItem> m_raiz;
};

} // namespace vexto::pruebas
