/*
 * Keeps the single object through which QML and C++ share the navigation stacks, two page
 * addresses and the kind of input last used. An application-wide event filter tracks that input,
 * and the setters signal only real changes.
 */
#include "navigation_keys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlEngine>

namespace vexto {

NavegacionVexto::NavegacionVexto(QObject *parent) : QObject(parent)
{
    // The filter is installed only here, so the first instance() call must come after the
    // application object is created, or key presses go unnoticed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool NavegacionVexto::eventFilter(QObject *objeto, QEvent *evento)
{
    bool teclado = m_teclado;
    switch (evento->type()) {
    case QEvent::KeyPress:
        teclado = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        teclado = false;
        break;
    default:
        break;
    }
    // One key press can pass here several times on its way through different objects; only a real
    // switch of input emits.
    if (teclado != m_teclado) {
        m_teclado = teclado;
        Q_EMIT tecladoChanged();
    }
    return QObject::eventFilter(objeto, evento);
}

NavegacionVexto *NavegacionVexto::instance()
{
    static NavegacionVexto *n = new NavegacionVexto();
    return n;
}

NavegacionVexto *NavegacionVexto::create(QQmlEngine *, QJSEngine *)
{
    auto *n = instance();
    // Without this the QML engine could take ownership and delete the object that instance() keeps
    // returning.
    QQmlEngine::setObjectOwnership(n, QQmlEngine::CppOwnership);
    return n;
}

void NavegacionVexto::setRaiz(QObject *o)
{
    if (m_raiz == o)
        return;
    // A QPointer: it turns null by itself when the stack is destroyed, without raizChanged.
    m_raiz = o;
    Q_EMIT raizChanged();
}

void NavegacionVexto::setContenido(QObject *o)
{
    if (m_contenido == o)
        return;
    m_contenido = o;
    Q_EMIT contenidoChanged();
}

void NavegacionVexto::pedirInicioDeSesion(const QString &mensaje) { Q_EMIT inicioDeSesionPedido(mensaje); }

void NavegacionVexto::setPaginaLogin(const QUrl &url)
{
    if (m_paginaLogin == url)
        return;
    m_paginaLogin = url;
    Q_EMIT paginasChanged();
}

void NavegacionVexto::setPuertaActualizacion(const QUrl &url)
{
    if (m_puertaActualizacion == url)
        return;
    m_puertaActualizacion = url;
    Q_EMIT paginasChanged();
}

} // namespace vexto
