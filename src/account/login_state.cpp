/*
 * Drives the login screen: password sign-in, and a pairing code that is polled until it is
 * approved. Public calls check whether they may run, then start a detached coroutine that awaits
 * the service and checks that the object still exists before touching it. m_generacion identifies
 * the current code, so answers for an older one are dropped, and m_cerrada stops further work.
 * Both kinds of sign-in finish through terminar.
 */
#include "login_state.h"

#include "alert.h"
#include "app_init.h"
#include "async.h"
#include "auth_service.h"
#include "clock.h"
#include "log.h"
#include "settings.h"

#include <QDesktopServices>

#include <algorithm>

namespace vexto {

namespace {

LoginVipState::Servicio servicioReal()
{
    return {
        [](QString email, QString password) { return VextoAuthService::iniciarSesion(email, password); },
        [] { return VextoAuthService::iniciarVinculacionDispositivo(); },
        [](QString code) { return VextoAuthService::consultarVinculacionDispositivo(code); },
        [](const QUrl &url) { return QDesktopServices::openUrl(url); },
    };
}

QString texto(const QVariantMap &m, const char *clave)
{
    const QVariant v = m.value(QString::fromLatin1(clave));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// A field counts as true only when it is the boolean true.
bool esVerdadero(const QVariant &v) { return v.typeId() == QMetaType::Bool && v.toBool(); }

void registrarFallo(const QString &error) { log::line(QStringLiteral("login: ") + error); }

} // namespace

LoginVipState::Servicio &LoginVipState::servicio()
{
    // One set of functions shared by all instances; a replacement assigned through the reference
    // stays until restaurarServicio is called.
    static Servicio s = servicioReal();
    return s;
}

void LoginVipState::restaurarServicio() { servicio() = servicioReal(); }

LoginVipState::LoginVipState(QObject *parent)
    : QObject(parent)
    , m_timer(new Timer(this))
{
    m_timer->setSingleShot(false);
    connect(m_timer, &Timer::timeout, this, &LoginVipState::checkPairing);
}

LoginVipState::~LoginVipState() { m_cerrada = true; }

void LoginVipState::setOcultarPassword(bool v)
{
    if (v == m_ocultarPassword)
        return;
    m_ocultarPassword = v;
    Q_EMIT cambiado();
}

bool LoginVipState::sondeando() const { return m_timer->isActive(); }

void LoginVipState::cerrar()
{
    m_cerrada = true;
    // Raising the generation also outdates a code request or poll still in flight.
    ++m_generacion;
    detenerSondeo();
}

QString LoginVipState::nombreParaSaludo(const QString &email, const QString &nombre)
{
    return nombreSesionRestaurada(email, &nombre);
}

int LoginVipState::intervaloDe(const QVariant &valor)
{
    // Read from its text form, so 5 and "5" both poll every 5 s.
    bool ok = false;
    const QString t = valor.isValid() && !valor.isNull() ? valor.toString().trimmed() : QString();
    int segundos = t.toInt(&ok);
    if (!ok)
        segundos = kIntervaloPorDefecto;
    // Missing or non-integer values such as "abc" take the default; 0 or a negative number is
    // raised to kIntervaloMinimo.
    return std::clamp(segundos, kIntervaloMinimo, kIntervaloMaximo);
}

QUrl LoginVipState::urlPagina(const QString &ruta)
{
    QString origen = Settings::current().webOrigin;
    // The slash is added only when the origin lacks one, so ruta should come without a leading
    // slash.
    if (!origen.endsWith(QLatin1Char('/')))
        origen += QLatin1Char('/');
    return QUrl(origen + ruta);
}

void LoginVipState::abrirPaginaCuenta(const QString &ruta)
{
    const auto &abrir = servicio().abrirUrl;
    if (!abrir || !abrir(urlPagina(ruta)))
        mostrarAlerta(QStringLiteral("Could not open the requested page."));
}

void LoginVipState::mostrarAlerta(const QString &mensaje)
{
    AlertaVexto::mostrarAlertaVexto(mensaje);
    Q_EMIT alerta(mensaje);
}

void LoginVipState::detenerSondeo()
{
    // The signal is sent only if polling really stopped, as sondeando() has not changed otherwise.
    const bool estaba = m_timer->isActive();
    m_timer->stop();
    if (estaba)
        Q_EMIT cambiado();
}

void LoginVipState::terminar(const QString &saludo)
{
    // Closed before the signal goes out, because a slot may remove the screen. Callers touch no
    // member after terminar.
    cerrar();
    Q_EMIT sesionIniciada(saludo);
}

// ---- password -------------------------------------------------------------

void LoginVipState::iniciarSesionReal(const QString &email, const QString &password)
{
    if (m_iniciandoSesion || m_cerrada)
        return;
    // The service expects the address trimmed and lower-cased; the password is passed on exactly
    // as typed.
    startDetached(iniciarSesionTarea(email.trimmed().toLower(), password), registrarFallo);
}

QCoro::Task<> LoginVipState::iniciarSesionTarea(QString email, QString password)
{
    if (email.isEmpty() || password.isEmpty()) {
        mostrarAlerta(QStringLiteral("Please enter your email and password"));
        co_return;
    }
    QPointer<LoginVipState> self(this);
    m_iniciandoSesion = true;
    Q_EMIT cambiado();
    auto tarea = servicio().iniciarSesion(email, password);
    const QVariantMap r = co_await std::move(tarea);
    // self must be tested first: m_cerrada is read through this, which is invalid if the object
    // died during the wait.
    if (!self || m_cerrada)
        co_return;
    m_iniciandoSesion = false;
    Q_EMIT cambiado();
    if (r.value(QStringLiteral("autenticado")).toBool()) {
        terminar(nombreParaSaludo(email, texto(r, "nombre")));
        co_return;
    }
    const QString mensaje = texto(r, "mensaje");
    mostrarAlerta(mensaje.isEmpty() ? QStringLiteral("Incorrect email or password.") : mensaje);
}

// ---- pairing --------------------------------------------------------------

void LoginVipState::startPairing()
{
    detenerSondeo();
    if (m_cerrada)
        return;
    startDetached(startPairingTarea(), registrarFallo);
}

QCoro::Task<> LoginVipState::startPairingTarea()
{
    QPointer<LoginVipState> self(this);
    // From here on, answers to earlier requests and polls no longer match and are ignored.
    const quint64 generacion = ++m_generacion;
    m_solicitandoCodigo = true;
    // A poll of the old code returns without clearing this flag, so left set it would block
    // polling of the new code.
    m_consultando = false;
    m_deviceCode.clear();
    m_userCode.clear();
    m_verificationUri.clear();
    m_mensajeVinculacion.clear();
    Q_EMIT cambiado();

    auto tarea = servicio().iniciarVinculacion();
    const QVariantMap r = co_await std::move(tarea);
    if (!self || m_cerrada || generacion != m_generacion)
        co_return;

    m_solicitandoCodigo = false;
    if (!esVerdadero(r.value(QStringLiteral("ok")))) {
        const QString mensaje = texto(r, "message");
        m_mensajeVinculacion = mensaje.isEmpty() ? QStringLiteral("Could not create the sign-in code.") : mensaje;
        Q_EMIT cambiado();
        co_return;
    }
    const QString device = texto(r, "device_code");
    const QString user = texto(r, "user_code");
    const QString uri = texto(r, "verification_uri_complete");
    // Nothing is stored and the timer stays off unless all three are present.
    if (device.isEmpty() || user.isEmpty() || uri.isEmpty()) {
        m_mensajeVinculacion = QStringLiteral("The sign-in code is not available.");
        Q_EMIT cambiado();
        co_return;
    }
    m_intervalo = intervaloDe(r.value(QStringLiteral("interval")));
    m_deviceCode = device;
    m_userCode = user;
    m_verificationUri = uri;
    // The interval is in seconds and the timer takes milliseconds: 5 becomes 5000.
    m_timer->start(m_intervalo * 1000);
    Q_EMIT cambiado();
}

void LoginVipState::checkPairing()
{
    // Ticks during a running poll are skipped, so requests never pile up. At a 5 s interval, an
    // answer that takes 8 s costs one tick.
    if (m_consultando || m_deviceCode.isEmpty() || m_cerrada)
        return;
    startDetached(checkPairingTarea(), registrarFallo);
}

QCoro::Task<> LoginVipState::checkPairingTarea()
{
    QPointer<LoginVipState> self(this);
    const quint64 generacion = m_generacion;
    m_consultando = true;
    Q_EMIT cambiado();
    auto tarea = servicio().consultarVinculacion(m_deviceCode);
    const QVariantMap r = co_await std::move(tarea);
    if (!self || m_cerrada)
        co_return;
    if (generacion != m_generacion)
        co_return;   // a newer code replaced this one; its own poll owns the flag
    m_consultando = false;
    Q_EMIT cambiado();

    const QString estado = texto(r, "status");
    if (esVerdadero(r.value(QStringLiteral("ok"))) && estado == QLatin1String("approved")) {
        terminar(nombreParaSaludo(texto(r, "email"), texto(r, "name")));
    } else if (estado == QLatin1String("expired")) {
        // Replaces the expired code without the user doing anything; the new generation and
        // cleared fields are set up there.
        startPairing();
    }
    // Anything else is silent: the next tick polls again.
}

} // namespace vexto
