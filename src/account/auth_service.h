#pragma once

#include "http.h"
#include "json.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace vexto {

// What the program reads from a decoded backend answer (an object).
namespace cuenta {
// A member's text form, "" when it is absent or null.
QString texto(const Json &objeto, std::string_view clave);
// Whether the member is there and not null.
bool presente(const Json &objeto, std::string_view clave);
// The "user" object, {} when there is none.
Json usuarioDe(const Json &datos);
// Whether "ok" is the JSON boolean true.
bool okVerdadero(const Json &datos);
// The answer as a result map value (JSON null -> a null QVariant).
QVariant aVariant(const Json &v);
} // namespace cuenta

// Header name -> value, for a request to the service's backend or its sources.
using CabecerasAutorizadas = QMap<QString, QString>;

// The account session with the service's backend: password sign-in, device
// pairing, the stored session and its sign-out, and the headers that
// authorise other requests. Stateless: every operation reads the stores
// again. Operations never throw; outcomes come back as result maps.
//
// The session token lives in the secret store (keychain, or a private file);
// the account id, identity and device id in the key-value store.
class VextoAuthService
{
public:
    static inline const QString kClaveToken = QStringLiteral("vexto_auth_token_v1");
    static inline const QString kClaveCuenta = QStringLiteral("vexto_account_id_v1");
    static inline const QString kClaveDispositivo = QStringLiteral("vexto_device_id_v1");
    static inline const QString kClaveEmail = QStringLiteral("vexto_windows_session_email_v1");
    static inline const QString kClaveNombre = QStringLiteral("vexto_windows_session_name_v1");
    // Written to the store before sign-out asks the secret store to forget the
    // token, and cleared by the next sign-in: while it is there no session is
    // restored or used, whatever the keychain still holds.
    static inline const QString kClaveSesionCerrada = QStringLiteral("vexto_signed_out_v1");
    static inline const QString kNombreDispositivo = QStringLiteral("Vexto Dazir Windows");
    // What the user reads when the backend no longer takes the session.
    static inline const QString kMensajeSesionNoValida =
        QStringLiteral("Tu sesión no es válida. Inicia sesión nuevamente.");

    // Time limits of the backend calls, in ms; tests shorten them.
    struct Limites {
        int login = 12000;
        int logout = 5000;
        int inicioVinculacion = 12000;
        int estadoVinculacion = 10000;
    };
    static Limites &limites();

    // email already trimmed and lower-cased; password as typed.
    // {"autenticado": true, "nombre", "email"} or {"autenticado": false, "mensaje"}.
    static QCoro::Task<QVariantMap> iniciarSesion(QString email, QString password);
    // Store read only, no network. {"autenticado": false} or
    // {"autenticado": true, "nombre", "email"}. After a sign-out it is false
    // even when the keychain could not forget the token (it is asked again).
    static QCoro::Task<QVariantMap> restaurarSesion();
    // Marks the session closed, tells the backend (at most limites().logout
    // ms, outcome ignored), then removes token, name and e-mail whatever
    // happened. Account id and device id stay.
    static QCoro::Task<> cerrarSesion();
    // A request that carried `autorizacion` (its "Authorization" header) was
    // refused by the backend for its session. When that is still the stored
    // session, it ends here as cerrarSesion() ends it, except that the
    // backend, which has let it go already, is not asked to; then
    // alRechazarSesion() is called. However many refusals arrive together,
    // one sign-out and one call; a refusal of an earlier session does nothing.
    static QCoro::Task<> sesionRechazada(QString autorizacion);
    // Shows the sign-in screen with the message once the session has ended
    // this way. Empty until the sign-in screen's module installs it.
    static std::function<void(QString)> &alRechazarSesion();
    // "Accept", plus "Authorization" when a session exists, plus
    // "X-Vexto-Device-ID" when asked for.
    static QCoro::Task<CabecerasAutorizadas> headersAutorizados(bool incluirDispositivo = false);
    // The last signed-in account's id, trimmed; "" when none.
    static QString accountIdActual();
    // The server's answer unchanged ("device_code", "user_code",
    // "verification_uri_complete", "interval", ...) or {"ok": false, "code", "message"}.
    static QCoro::Task<QVariantMap> iniciarVinculacionDispositivo();
    // {"ok", "status"} with status "approved" (+ "name", "email"), "pending",
    // or "expired" / "error" / "network" (+ "message").
    static QCoro::Task<QVariantMap> consultarVinculacionDispositivo(QString deviceCode);

    // Called whenever the signed-in account changes (sign-in, approved
    // pairing, sign-out) so that the source service forgets what it loaded
    // for the previous one. Empty until the source service installs itself.
    static std::function<void()> &desconectarFuentes();

    // The map as request headers.
    static HttpHeaders comoHttpHeaders(const CabecerasAutorizadas &cabeceras);

private:
    static QString obtenerDeviceId();
};

// Makes the splash's session restore use the account service.
void instalarCuentaEnArranque();

} // namespace vexto
