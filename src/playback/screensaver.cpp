/*
 * Holds off the desktop screensaver over the session bus and hands the inhibition back when it is
 * no longer wanted. setActivo() drives both directions; the Inhibit reply arrives later with the
 * cookie that UnInhibit must return. A turn counter ties each reply to the change that asked for
 * it, so a late one is released instead of stored.
 */
#include "screensaver.h"

#include "log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <utility>

namespace vexto {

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
    // A repeated true must not send a second Inhibit, whose cookie would overwrite the first.
    if (m_activo == activo)
        return;
    m_activo = activo;
    // Raised on stops too: on is turn 1, off is turn 2, so a reply to turn 1 arriving afterwards
    // no longer matches.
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
    // Zeroing the cookie while reading it keeps the destructor from releasing it again after a
    // stop.
    liberar(std::exchange(m_cookie, 0));
}

void InhibidorSalvapantallas::liberar(quint32 cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Zero means no cookie is held, for instance while the Inhibit reply is pending.
    if (cookie == 0 || !bus.isConnected())
        return;
    QDBusMessage mensaje = llamada(QStringLiteral("UnInhibit"));
    mensaje << cookie;
    bus.asyncCall(mensaje);
}

} // namespace vexto
