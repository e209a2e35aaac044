#include "startup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHostAddress>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vexto {

InstanciaUnica::InstanciaUnica(quint16 puerto, QObject *parent) : QObject(parent), m_puerto(puerto) {}

bool InstanciaUnica::asegurarInstanciaUnicaVextoWindows()
{
    m_servidor = new QTcpServer(this);
    if (m_servidor->listen(QHostAddress::LocalHost, m_puerto)) {
        connect(m_servidor, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *c = m_servidor->nextPendingConnection()) {
                // The bytes are never read: the connection itself is the request.
                connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
                connect(c, &QTcpSocket::errorOccurred, c, &QObject::deleteLater);
                connect(c, &QTcpSocket::readyRead, c, [c] { c->readAll(); });
                Q_EMIT activacionSolicitada();
            }
        });
        return true;
    }
    delete m_servidor;
    m_servidor = nullptr;

    // Somebody holds the port: take it for a running instance and ask it to come forward.
#ifdef Q_OS_WIN
    // Windows lets only the foreground process (this one, just started by
    // the user) bring a window to the front: hand that right on, or the first
    // instance's window would only flash in the taskbar.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_puerto);
    if (socket.waitForConnected(1500)) {
        socket.write("activate");
        socket.flush();
        socket.waitForBytesWritten(1000);
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(500);
    }
    return false;
}

bool usarUpdateGate(const QString &canal) { return canal.trimmed().toLower() != QLatin1String("store"); }

QPoint posicionCentrada(const QList<Pantalla> &pantallas, int primaria, QPoint puntero, QSize ventana)
{
    auto areaVisible = [](const Pantalla &p) { return p.visible.isEmpty() ? p.completa : p.visible; };
    const Pantalla *elegida = nullptr;
    for (const Pantalla &p : pantallas) {
        // The display is hit-tested with its visible origin and its full size.
        const QPoint origen = p.visible.isEmpty() ? p.completa.topLeft() : p.visible.topLeft();
        if (QRect(origen, p.completa.size()).contains(puntero)) {
            elegida = &p;
            break;
        }
    }
    // A pointer outside every display falls back to the primary one if its index is in range; an
    // empty list ends at 0, 0.
    if (!elegida && primaria >= 0 && primaria < pantallas.size())
        elegida = &pantallas[primaria];
    if (!elegida)
        return {0, 0};
    const QRect r = areaVisible(*elegida);
    // A 1366 x 820 window in a 1920 x 1040 area at 0, 0 goes to 277, 110. A window wider than the
    // area gets a negative offset and sticks out equally on both sides.
    return {r.x() + (r.width() - ventana.width()) / 2, r.y() + (r.height() - ventana.height()) / 2};
}

void aplicarOpcionesVentana(QWindow *ventana)
{
    if (!ventana)
        return;
    const QSize tamano(1366, 820);
    if (ventana->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        ventana->setWindowStates(Qt::WindowNoState);
    ventana->resize(tamano);

    QList<Pantalla> pantallas;
    int primaria = 0;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        pantallas.append({screens[i]->availableGeometry(), screens[i]->geometry()});
        if (screens[i] == QGuiApplication::primaryScreen())
            primaria = i;
    }
    ventana->setPosition(posicionCentrada(pantallas, primaria, QCursor::pos(), tamano));
    ventana->setMinimumSize(QSize(900, 600));
    ventana->setFlag(Qt::Tool, false);   // stays in the taskbar
#ifdef Q_OS_WIN
    // A borderless full-screen OpenGL window makes Windows hand the display
    // to it alone: other windows cannot show above the player and switching
    // in and out flickers. A one-pixel border (Qt's own remedy) avoids that.
    ventana->setProperty("_q_has_border_in_fullscreen", true);
#endif
    ventana->setTitle(QStringLiteral("Vexto Dazir"));
}

void reactivarVentanaVextoWindows(QWindow *ventana)
{
    if (!ventana)
        return;
    ventana->show();
    if (ventana->windowStates() & Qt::WindowMinimized)
        ventana->setWindowStates(ventana->windowStates() & ~Qt::WindowMinimized);
    ventana->raise();
    ventana->requestActivate();
}

} // namespace vexto
