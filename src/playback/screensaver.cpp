/*
 * Turns requests to keep the display awake into platform calls. On Windows setActivo moves a
 * program-wide count, and that count decides the execution state set for the calling thread.
 * Elsewhere it sends an Inhibit call over the session bus and keeps the cookie from the answer,
 * which UnInhibit needs later. That answer arrives asynchronously, so a turn number raised at each
 * change tells whether it is still wanted.
 */
#include "screensaver.h"

#include "log.h"

#include <QCoreApplication>
#include <QPointer>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

#include <utility>

namespace vexto {

#ifdef Q_OS_WIN

// Windows keeps a thread's request until the thread changes it: one request
// for the whole program, held while any player wants it (the interface
// thread makes every call).
namespace {
int g_pedidos = 0;

void aplicarEstadoEjecucion()
{
    // ES_CONTINUOUS alone clears the earlier display and system flags; combined with them, it
    // makes the request last until the next call.
    const EXECUTION_STATE estado = g_pedidos > 0 ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED
                                                 : ES_CONTINUOUS;
    if (SetThreadExecutionState(estado) == 0)
        log::line(QStringLiteral("[VEXTO PLAYER] sin mantener la pantalla encendida"));
}
} // namespace

int InhibidorSalvapantallas::pedidosActivos() { return g_pedidos; }

InhibidorSalvapantallas::InhibidorSalvapantallas(QObject *parent) : QObject(parent) {}

InhibidorSalvapantallas::~InhibidorSalvapantallas()
{
    setActivo(false);
}

void InhibidorSalvapantallas::setActivo(bool activo)
{
    // Each object adds at most one to the count: without this check, two setActivo(true) calls and
    // one setActivo(false) would leave g_pedidos at 1 and the display on.
    if (m_activo == activo)
        return;
    m_activo = activo;
    g_pedidos += activo ? 1 : -1;
    aplicarEstadoEjecucion();
}

#else

namespace {
const QString kServicio = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kRuta = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterfaz = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusMessage llamada(const QString &metodo)
{
    return QDBusMessage::createMethodCall(kServicio, kRuta, kInterfaz, metodo);
}
} // namespace

InhibidorSalvapantallas::InhibidorSalvapantallas(QObject *parent) : QObject(parent) {}

InhibidorSalvapantallas::~InhibidorSalvapantallas()
{
    soltar();
}

void InhibidorSalvapantallas::setActivo(bool activo)
{
    if (m_activo == activo)
        return;
    m_activo = activo;
    // Raised before pedir(), which copies it. On, off, on gives turns 1, 2, 3: a late answer to
    // turn 1 is released, and the one to turn 3 is stored.
    ++m_turno;
    if (activo)
        pedir();
    else
        soltar();
}

void InhibidorSalvapantallas::pedir()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage mensaje = llamada(QStringLiteral("Inhibit"));
    mensaje << QCoreApplication::applicationName() << QStringLiteral("Playing video");
    auto *espera = new QDBusPendingCallWatcher(bus.asyncCall(mensaje), this);
    const quint64 turno = m_turno;
    connect(espera, &QDBusPendingCallWatcher::finished, this, [this, turno](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<quint32> respuesta = *w;
        if (respuesta.isError()) {
            log::line(QStringLiteral("[VEXTO PLAYER] sin inhibir el salvapantallas: %1").arg(respuesta.error().message()));
            return;
        }
        // Stopped (or restarted) meanwhile: this inhibition is not wanted any more.
        if (turno != m_turno) {
            liberar(respuesta.value());
            return;
        }
        m_cookie = respuesta.value();
    });
}

void InhibidorSalvapantallas::soltar()
{
    // The cookie is zeroed as it is handed over, so a second release sends nothing; zero also
    // stands for an answer not yet received.
    liberar(std::exchange(m_cookie, 0));
}

void InhibidorSalvapantallas::liberar(quint32 cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (cookie == 0 || !bus.isConnected())
        return;
    QDBusMessage mensaje = llamada(QStringLiteral("UnInhibit"));
    mensaje << cookie;
    bus.asyncCall(mensaje);
}

#endif

} // namespace vexto
