/*
 * Signs an account in by password or by pairing code, keeps its session between starts and ends it
 * on request or when the server refuses it. Both sign-in paths post JSON through llamar, store the
 * token, then the account id, email and name, and finally run the desconectarFuentes hook. The
 * token lives in SecretStore and the rest in KeyValueStore, where a sign-out mark outranks the
 * token: while it is set, restaurarSesion and tokenGuardado report no session even if the keychain
 * still holds one. guardarToken lifts the mark once a new token is stored.
 */
#include "auth_service.h"

#include "app_init.h"
#include "async.h"
#include "encoding.h"
#include "json.h"
#include "log.h"
#include "navigation_keys.h"
#include "secrets.h"
#include "settings.h"
#include "store.h"

#include <QUrl>
#include <QVariantList>

#include <limits>

namespace vexto {

namespace cuenta {

// A member's text form, "" when it is absent or null.
QString texto(const Json &objeto, std::string_view clave)
{
    const Json *v = json::find(objeto, clave);
    return v && !v->is_null() ? json::textOf(*v) : QString();
}

// Tells a missing or null member from an empty one, which texto cannot: for {"email": ""} this is
// true while texto gives "". iniciarSesion relies on it to choose the address it keeps.
bool presente(const Json &objeto, std::string_view clave)
{
    const Json *v = json::find(objeto, clave);
    return v && !v->is_null();
}

Json usuarioDe(const Json &datos)
{
    // Anything but an object under "user" counts as an empty user, so callers can look up members
    // without checking first.
    const Json *u = json::find(datos, "user");
    return u && u->is_object() ? *u : Json::object();
}

bool okVerdadero(const Json &datos)
{
    const Json *ok = json::find(datos, "ok");
    return ok && json::isTrue(*ok);
}

// Converts recursively, so nested lists and objects become QVariantList and QVariantMap that QML
// can read. iniciarVinculacionDispositivo passes the server's whole answer through it.
QVariant aVariant(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return QVariant::fromValue<qint64>(v.get<qint64>());
    case Json::value_t::number_unsigned: {
        const quint64 n = v.get<quint64>();
        // Unsigned values become qint64 while they fit, so that numbers normally share one type:
        // 9223372036854775807 is still a qint64, 9223372036854775808 stays a quint64.
        return n <= quint64(std::numeric_limits<qint64>::max()) ? QVariant::fromValue<qint64>(qint64(n))
                                                                : QVariant::fromValue<quint64>(n);
    }
    case Json::value_t::number_float: return v.get<double>();
    case Json::value_t::string: return json::fromStd(v.get<std::string>());
    case Json::value_t::array: {
        QVariantList lista;
        for (const Json &e : v)
            lista.append(aVariant(e));
        return lista;
    }
    case Json::value_t::object: {
        QVariantMap mapa;
        for (auto it = v.begin(); it != v.end(); ++it)
            mapa.insert(json::fromStd(it.key()), aVariant(it.value()));
        return mapa;
    }
    default: return QVariant::fromValue(nullptr);   // JSON null
    }
}

} // namespace cuenta

namespace {

using namespace cuenta;

// Keys of the result maps. Password sign-in and restoring answer with the first four, pairing with
// the last four; the two shapes are not interchangeable for a caller.
const QString kAutenticado = QStringLiteral("autenticado");
const QString kNombre = QStringLiteral("nombre");
const QString kEmail = QStringLiteral("email");
const QString kMensaje = QStringLiteral("mensaje");
const QString kOk = QStringLiteral("ok");
const QString kStatus = QStringLiteral("status");
const QString kCode = QStringLiteral("code");
const QString kMessage = QStringLiteral("message");

void registrar(const QString &texto) { log::line(QStringLiteral("[VEXTO WINDOWS] ") + texto); }

// What a backend call came back with, already decoded.
struct Respuesta {
    // None means that an answer arrived, whatever its status. A refusal is recognised afterwards
    // from status and datos, so callers test error first.
    HttpError error = HttpError::None;
    int status = 0;
    Json datos = Json::object();   // never anything but an object
    QString falloTransporte;       // errorString of a transport failure
};

// Parameters are taken by value because the coroutine outlives the caller's expressions while it
// is suspended. It always posts; without a cuerpo, as for logout, the request body is empty.
QCoro::Task<Respuesta> llamar(QString ruta, std::optional<Json> cuerpo, HttpHeaders extra, int limiteMs)
{
    HttpHeaders cabeceras = std::move(extra);
    cabeceras.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    cabeceras.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    // The route is appended as it is, with no separator added, so callers pass it without a
    // leading slash, as in "tv/start".
    const QUrl url(Settings::current().restBase() + ruta);
    const QByteArray datos = cuerpo ? json::dumpUtf8(*cuerpo) : QByteArray();
    auto peticion = Http::post(url, datos, cabeceras, limiteMs);
    const HttpResponse r = co_await std::move(peticion);
    Respuesta out;
    out.error = r.error;
    out.status = r.status;
    if (r.error == HttpError::None) {
        // A body that is not a JSON object, such as a proxy's HTML page, decodes to an empty
        // object. With no "ok" in it, it then counts as a refusal even under status 200.
        auto decodificado = json::decodeObjectOrEmptyAsync(r.body);
        out.datos = co_await std::move(decodificado);
    } else
        out.falloTransporte = r.errorString;
    co_return out;
}

// Needs both the exact status 200 and a true "ok": a 201 fails here, although the tv/start check
// accepts the whole 2xx range.
bool exito(const Respuesta &r) { return r.status == 200 && okVerdadero(r.datos); }

// Key-value writes may throw; a failed one is logged and the operation goes on.
void escribir(const QString &clave, const QString &valor)
{
    try {
        KeyValueStore::instance().setString(clave, valor);
    } catch (const StoreError &e) {
        registrar(QStringLiteral("no se pudo guardar %1: %2").arg(clave, QString::fromUtf8(e.what())));
    }
}

void borrar(const QString &clave)
{
    try {
        KeyValueStore::instance().remove(clave);
    } catch (const StoreError &e) {
        registrar(QStringLiteral("no se pudo borrar %1: %2").arg(clave, QString::fromUtf8(e.what())));
    }
}

QString leido(const QString &clave) { return KeyValueStore::instance().getString(clave).value_or(QString()); }

void guardarCuentaActual(const Json *id)
{
    // Takes the pointer json::find returns, which is null for an absent member. An absent, null or
    // blank id writes nothing and leaves the stored one as it was.
    if (!id || id->is_null())
        return;
    const QString valor = json::textOf(*id).trimmed();
    if (!valor.isEmpty())
        escribir(VextoAuthService::kClaveCuenta, valor);
}

void guardarIdentidadWindows(const QString &email, const QString &nombre)
{
    // Both are written even when empty, so a previous account's name cannot stay beside the new
    // account's email.
    escribir(VextoAuthService::kClaveEmail, email.trimmed());
    escribir(VextoAuthService::kClaveNombre, nombre.trimmed());
}

bool sesionCerrada()
{
    try {
        // The presence of the key is the mark; its value is not looked at. A store that cannot be
        // read counts as not closed.
        return KeyValueStore::instance().getString(VextoAuthService::kClaveSesionCerrada).has_value();
    } catch (const StoreError &) {
        return false;
    }
}

QCoro::Task<bool> guardarToken(QString token)
{
    // Registered with the log before anything else, so the token is already known as a secret if
    // the write below logs something.
    log::addSecret(token);
    auto escritura = SecretStore::write(VextoAuthService::kClaveToken, token);
    const bool ok = co_await std::move(escritura);
    if (!ok)
        registrar(QStringLiteral("el almacén de secretos no guardó la sesión"));
    else
        borrar(VextoAuthService::kClaveSesionCerrada);
    co_return ok;
}

// The token as stored, whether or not the session was closed.
QCoro::Task<SecretStore::Lookup> tokenAlmacenado()
{
    // Hands back the whole Lookup, not just the text: restaurarSesion needs its unavailable flag
    // to tell a silent keychain from an empty one.
    auto lectura = SecretStore::lookup(VextoAuthService::kClaveToken);
    co_return co_await std::move(lectura);
}

// The session's token; "" when there is none or the session was closed.
QCoro::Task<QString> tokenGuardado()
{
    // Checked before the keychain, since a token whose removal failed may still be there and must
    // not be sent.
    if (sesionCerrada())
        co_return QString();
    auto lectura = tokenAlmacenado();
    const SecretStore::Lookup token = co_await std::move(lectura);
    co_return token.value.value_or(QString());
}

// Forgets a closed session's token in every place a secret may live.
QCoro::Task<bool> olvidarToken()
{
    // The sign-out mark stays in place whatever happens here, so a failed removal does not reopen
    // the session; restaurarSesion tries it again.
    auto borrado = SecretStore::remove(VextoAuthService::kClaveToken);
    const bool ok = co_await std::move(borrado);
    if (!ok)
        registrar(QStringLiteral("el almacén de secretos no borró la sesión; se intentará de nuevo al iniciar"));
    co_return ok;
}

void avisarCambioDeCuenta()
{
    // The hook may not be installed. Callers run it after the stored identity has been updated or
    // removed, so whatever it calls sees the new state.
    if (const auto &desconectar = VextoAuthService::desconectarFuentes())
        desconectar();
}

QVariantMap falloLogin(const QString &mensaje)
{
    return {{kAutenticado, false}, {kMensaje, mensaje}};
}

QVariantMap falloInicio(const QString &codigo, const QString &mensaje)
{
    return {{kOk, false}, {kCode, codigo}, {kMessage, mensaje}};
}

QVariantMap estado(bool ok, const QString &status, const QString &mensaje = {})
{
    QVariantMap m{{kOk, ok}, {kStatus, status}};
    // Tests isNull and not isEmpty: the default argument leaves the key out, as in the "pending"
    // answer, while an empty but non-null text would still be inserted.
    if (!mensaje.isNull())
        m.insert(kMessage, mensaje);
    return m;
}

QString describir(const Respuesta &r)
{
    // For the log. With an answer it gives, for example, "HTTP 410 vexto_tv_code_expired", or just
    // "HTTP 500" when the body has no code.
    if (r.error != HttpError::None)
        return r.error == HttpError::Timeout ? QStringLiteral("tiempo agotado") : r.falloTransporte;
    const QString codigo = texto(r.datos, "code");
    return QStringLiteral("HTTP %1%2").arg(r.status).arg(codigo.isEmpty() ? QString() : QStringLiteral(" ") + codigo);
}

} // namespace

VextoAuthService::Limites &VextoAuthService::limites()
{
    // Shared and writable through the returned reference; each call reads its limit, in
    // milliseconds, at the moment it starts.
    static Limites l;
    return l;
}

std::function<void()> &VextoAuthService::desconectarFuentes()
{
    static std::function<void()> f;
    return f;
}

QString VextoAuthService::obtenerDeviceId()
{
    // The id is made once and then reused, so the backend sees the same device on later sign-ins.
    // Both paths register it with the log as a secret before returning it.
    const QString guardado = leido(kClaveDispositivo).trimmed();
    if (!guardado.isEmpty()) {
        log::addSecret(guardado);
        return guardado;
    }
    const QString nuevo = randomId(24);
    log::addSecret(nuevo);
    escribir(kClaveDispositivo, nuevo);
    return nuevo;
}

// Returns a map with autenticado, plus mensaje on failure or nombre and email on success; refusals
// and transport errors come back as text for the user, with the details kept in the log.
QCoro::Task<QVariantMap> VextoAuthService::iniciarSesion(QString email, QString password)
{
    Json cuerpo = Json::object();
    cuerpo["email"] = json::toStd(email);
    cuerpo["password"] = json::toStd(password);
    cuerpo["device_name"] = json::toStd(kNombreDispositivo);
    cuerpo["device_id"] = json::toStd(obtenerDeviceId());
    auto llamada = llamar(QStringLiteral("login"), std::move(cuerpo), {}, limites().login);
    const Respuesta r = co_await std::move(llamada);

    if (r.error != HttpError::None) {
        registrar(QStringLiteral("login sin respuesta: ") + describir(r));
        co_return falloLogin(r.error == HttpError::Timeout ? QStringLiteral("El servidor tardó demasiado en responder.")
                                                          : QStringLiteral("No se pudo conectar con VEXTO DAZIR."));
    }
    if (!exito(r)) {
        registrar(QStringLiteral("login rechazado: ") + describir(r));
        const QString codigo = texto(r.datos, "code");
        // Two codes get their own message; other refusals, including an answer without a code,
        // fall through to the general one.
        if (codigo == QLatin1String("vexto_too_many_logins"))
            co_return falloLogin(QStringLiteral("Demasiados intentos. Espera 15 minutos antes de volver a intentarlo."));
        if (codigo == QLatin1String("vexto_invalid_credentials"))
            co_return falloLogin(QStringLiteral("Correo o contraseña incorrectos."));
        co_return falloLogin(QStringLiteral("No se pudo iniciar sesión. Inténtalo nuevamente."));
    }

    const QString token = texto(r.datos, "token");
    if (!token.isEmpty()) {
        // The token is stored before the identity: if the keychain refuses it, the sign-in fails
        // with the stored id, email and name still untouched.
        auto guardado = guardarToken(token);
        if (!co_await std::move(guardado))
            co_return falloLogin(QStringLiteral("No se pudo iniciar sesión. Inténtalo nuevamente."));
    }
    const Json usuario = usuarioDe(r.datos);
    guardarCuentaActual(json::find(usuario, "id"));
    // The address typed by the user stands in only when the server sends none; one the server
    // sends as empty is kept empty.
    const QString correo = presente(usuario, "email") ? texto(usuario, "email") : email;
    const QString nombre = texto(usuario, "name");
    guardarIdentidadWindows(correo, nombre);
    avisarCambioDeCuenta();
    co_return QVariantMap{{kAutenticado, true}, {kNombre, nombre}, {kEmail, correo}};
}

// Decides from local storage alone, without asking the backend. A token the server has since
// revoked still counts here, and sesionRechazada deals with it once a request is refused.
QCoro::Task<QVariantMap> VextoAuthService::restaurarSesion()
{
    if (sesionCerrada()) {
        // A sign-out whose removal failed: try again, and stay signed out.
        startDetached([]() -> QCoro::Task<> {
            // Runs detached, so start-up does not wait for the keychain. The lambda captures
            // nothing: its closure is gone once the statement ends, while the coroutine may still
            // be suspended.
            auto borrado = olvidarToken();
            co_await std::move(borrado);
        }());
        co_return QVariantMap{{kAutenticado, false}};
    }
    auto lectura = tokenAlmacenado();
    const SecretStore::Lookup guardado = co_await std::move(lectura);
    const QString token = guardado.value.value_or(QString()).trimmed();
    if (token.isEmpty()) {
        // Nothing is removed: a keychain that did not answer this time still
        // holds the session for the next start.
        if (guardado.unavailable)
            registrar(QStringLiteral("el almacén de secretos no respondió; la sesión no se pudo leer"));
        co_return QVariantMap{{kAutenticado, false}};
    }
    co_return QVariantMap{{kAutenticado, true},
                          {kNombre, leido(kClaveNombre).trimmed()},
                          {kEmail, leido(kClaveEmail).trimmed()}};
}

namespace {

// Sign-out, with or without telling the backend.
QCoro::Task<> terminarSesion(bool avisarAlServidor)
{
    // The mark is in the store before the keychain is asked anything, so no
    // later start restores this session whatever the keychain does.
    const bool yaCerrada = sesionCerrada();
    // yaCerrada has to be read before this write. Afterwards sesionCerrada() would be true on
    // every call and the logout request would not be sent at all.
    escribir(VextoAuthService::kClaveSesionCerrada, QStringLiteral("1"));
    QString token;
    if (avisarAlServidor && !yaCerrada) {
        // Reads through tokenAlmacenado because the mark has just been set and tokenGuardado would
        // answer "" here.
        auto lectura = tokenAlmacenado();
        token = (co_await std::move(lectura)).value.value_or(QString());
    }
    if (!token.isEmpty()) {
        HttpHeaders cabeceras{{"Authorization", "Bearer " + token.toUtf8()}};
        auto llamada = llamar(QStringLiteral("logout"), std::nullopt, std::move(cabeceras),
                              VextoAuthService::limites().logout);
        const Respuesta r = co_await std::move(llamada);
        // An unconfirmed logout is only logged: the user is signed out on this device even when
        // offline, after waiting at most the logout limit.
        if (!exito(r))
            registrar(QStringLiteral("logout sin confirmar: ") + describir(r));
    }
    // The token is removed after the logout request that needed it, then the name and email, and
    // the hook runs last, when nothing of the session is read back as active.
    auto borrado = olvidarToken();
    co_await std::move(borrado);
    borrar(VextoAuthService::kClaveNombre);
    borrar(VextoAuthService::kClaveEmail);
    avisarCambioDeCuenta();
}

// A refused session being checked or ended: the refusals that arrive
// meanwhile belong to the same session.
bool g_rechazoEnCurso = false;

} // namespace

QCoro::Task<> VextoAuthService::cerrarSesion()
{
    auto salida = terminarSesion(true);
    co_await std::move(salida);
}

std::function<void(QString)> &VextoAuthService::alRechazarSesion()
{
    static std::function<void(QString)> f;
    return f;
}

// Called with the Authorization value of a refused request. It ends the session only if that value
// still matches the stored token, then reports it through alRechazarSesion, so several refusals of
// one session lead to one notice.
QCoro::Task<> VextoAuthService::sesionRechazada(QString autorizacion)
{
    // Refusals arriving during the check stop at the flag; those arriving after it stop at the
    // mark that terminarSesion has set.
    if (g_rechazoEnCurso || sesionCerrada())
        co_return;
    // Lowers the flag on every way out of the block, including the co_return for an outdated
    // answer. Left raised, it would make all later refusals go unnoticed.
    struct EnCurso {
        EnCurso() { g_rechazoEnCurso = true; }
        ~EnCurso() { g_rechazoEnCurso = false; }
    };
    {
        const EnCurso enCurso;
        // The flag is raised before this first suspension, the point where another refusal could
        // get in. Example: a request sent with token A is refused after the user signed in again
        // with token B; the texts differ and session B stays.
        auto lectura = tokenGuardado();
        const QString token = (co_await std::move(lectura)).trimmed();
        // A late answer to a request of a session that has been replaced since.
        if (token.isEmpty() || autorizacion.trimmed() != QStringLiteral("Bearer ") + token)
            co_return;
        registrar(QStringLiteral("el servidor ya no acepta la sesión; se cierra en este equipo"));
        // No logout request: the server has already refused this token.
        auto salida = terminarSesion(false);
        co_await std::move(salida);
    }
    // Outside the block, so the flag is already down when the callback opens the sign-in page and
    // a new session may begin.
    if (const auto &avisar = alRechazarSesion())
        avisar(kMensajeSesionNoValida);
}

QCoro::Task<CabecerasAutorizadas> VextoAuthService::headersAutorizados(bool incluirDispositivo)
{
    CabecerasAutorizadas cabeceras{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
    auto lectura = tokenGuardado();
    // Without a session, or with a closed one, the Authorization header is left out altogether
    // instead of being sent empty.
    const QString token = (co_await std::move(lectura)).trimmed();
    if (!token.isEmpty())
        cabeceras.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    if (incluirDispositivo)
        cabeceras.insert(QStringLiteral("X-Vexto-Device-ID"), obtenerDeviceId());
    co_return cabeceras;
}

// Sign-out does not remove this key, so the last account's id is still answered afterwards; it is
// no sign of an open session.
QString VextoAuthService::accountIdActual() { return leido(kClaveCuenta).trimmed(); }

QCoro::Task<QVariantMap> VextoAuthService::iniciarVinculacionDispositivo()
{
    Json cuerpo = Json::object();
    cuerpo["device_id"] = json::toStd(obtenerDeviceId());
    cuerpo["device_name"] = json::toStd(kNombreDispositivo);
    auto llamada = llamar(QStringLiteral("tv/start"), std::move(cuerpo), {}, limites().inicioVinculacion);
    const Respuesta r = co_await std::move(llamada);

    if (r.error != HttpError::None) {
        registrar(QStringLiteral("tv/start sin respuesta: ") + describir(r));
        if (r.error == HttpError::Timeout)
            co_return falloInicio(QStringLiteral("timeout"), QStringLiteral("The server took too long to respond."));
        co_return falloInicio(QStringLiteral("network_error"), QStringLiteral("Could not connect to Vexto Dazir."));
    }
    // On success the server's object is returned whole, with its own member names, so callers read
    // the pairing codes from it directly.
    if (r.status >= 200 && r.status < 300 && okVerdadero(r.datos))
        co_return aVariant(r.datos).toMap();

    registrar(QStringLiteral("tv/start rechazado: ") + describir(r));
    const QString codigo = texto(r.datos, "code");
    const QString mensaje = texto(r.datos, "message");
    // The server's code and message win when present; the fallbacks make sure a caller finds both
    // filled in.
    co_return falloInicio(codigo.isEmpty() ? QStringLiteral("vexto_pair_start_error") : codigo,
                          mensaje.isEmpty() ? QStringLiteral("Could not create the sign-in code.") : mensaje);
}

// Asks once per call; repeating it is up to the caller. The status is "pending", "approved",
// "expired", "error" or "network", and ok is true just for the first two.
QCoro::Task<QVariantMap> VextoAuthService::consultarVinculacionDispositivo(QString deviceCode)
{
    Json cuerpo = Json::object();
    cuerpo["device_code"] = json::toStd(deviceCode);
    auto llamada = llamar(QStringLiteral("tv/status"), std::move(cuerpo), {}, limites().estadoVinculacion);
    const Respuesta r = co_await std::move(llamada);

    if (r.error != HttpError::None) {
        registrar(QStringLiteral("tv/status sin respuesta: ") + describir(r));
        co_return estado(false, QStringLiteral("network"),
                         r.error == HttpError::Timeout ? QStringLiteral("The server took too long to respond.")
                                                       : QStringLiteral("Could not connect to Vexto Dazir."));
    }
    if (exito(r)) {
        // Any other status under a successful answer means keep waiting, including a missing one.
        if (texto(r.datos, "status") != QLatin1String("approved"))
            co_return estado(true, QStringLiteral("pending"));
        const QString token = texto(r.datos, "token");
        const QString sinSesion = QStringLiteral("The sign-in session could not be completed.");
        if (token.isEmpty()) {
            registrar(QStringLiteral("tv/status aprobado sin sesión"));
            co_return estado(false, QStringLiteral("error"), sinSesion);
        }
        // Same order as in iniciarSesion: the token first, then the identity, then the hook. A
        // token that could not be stored ends as "error", not as "approved".
        auto guardado = guardarToken(token);
        if (!co_await std::move(guardado))
            co_return estado(false, QStringLiteral("error"), sinSesion);
        const Json usuario = usuarioDe(r.datos);
        guardarCuentaActual(json::find(usuario, "id"));
        // No address was typed on this path, so there is nothing to fall back on and a missing
        // email is stored as "".
        const QString correo = texto(usuario, "email");
        const QString nombre = texto(usuario, "name");
        guardarIdentidadWindows(correo, nombre);
        avisarCambioDeCuenta();
        QVariantMap m = estado(true, QStringLiteral("approved"));
        m.insert(QStringLiteral("name"), nombre);
        m.insert(QStringLiteral("email"), correo);
        co_return m;
    }
    registrar(QStringLiteral("tv/status: ") + describir(r));
    // Either sign is enough: the status 410 with no readable body, or the code under another
    // status.
    if (r.status == 410 || texto(r.datos, "code") == QLatin1String("vexto_tv_code_expired"))
        co_return estado(false, QStringLiteral("expired"), QStringLiteral("This code expired. A new one will be generated."));
    const QString mensaje = texto(r.datos, "message");
    co_return estado(false, QStringLiteral("error"),
                     mensaje.isEmpty() ? QStringLiteral("Could not check the sign-in status.") : mensaje);
}

HttpHeaders VextoAuthService::comoHttpHeaders(const CabecerasAutorizadas &cabeceras)
{
    // Turns the text pairs into the UTF-8 byte pairs that Http takes, for callers that send the
    // result of headersAutorizados themselves.
    HttpHeaders out;
    for (auto it = cabeceras.cbegin(); it != cabeceras.cend(); ++it)
        out.append(qMakePair(it.key().toUtf8(), it.value().toUtf8()));
    return out;
}

// Connects this service to start-up and navigation by filling their hooks. Until it has run, a
// refused session is still closed but nobody is told and no sign-in page is asked for.
void instalarCuentaEnArranque()
{
    InicializacionVexto::restaurarSesion() = [] { return VextoAuthService::restaurarSesion(); };
    NavegacionVexto::instance()->setPaginaLogin(QUrl(QStringLiteral("qrc:/qt/qml/Vexto/Account/LoginVipScreen.qml")));
    VextoAuthService::alRechazarSesion() = [](QString mensaje) {
        NavegacionVexto::instance()->pedirInicioDeSesion(mensaje);
    };
}

} // namespace vexto
