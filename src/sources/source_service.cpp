/*
 * Keeps one stream source per account in step between process memory, the secret store and the
 * backend, and asks that source for streams, live-TV playlists and guide addresses. Listing,
 * saving, deleting and stream lookups first await load(), which reads the store under the
 * account's key and then lets syncAccountSource() compare it with the backend. validateSource()
 * turns an address into a VextoUserSource without keeping it; saveSource() puts it in memory and
 * in the store. Requests follow one order: build the headers, send, decode the body, let
 * revisarSesion() look for a refused session, and only then act on the status. The state lives in
 * a single Estado that other coroutines may change during a co_await.
 */
#include "source_service.h"

#include <QHostAddress>

#include "async.h"
#include "encoding.h"
#include "http.h"
#include "log.h"
#include "secrets.h"
#include "settings.h"

#include <QSet>

#include <map>
#include <memory>
#include <vector>

namespace vexto {

namespace {

const QString kFuenteVextoNombre = QStringLiteral("Fuente VEXTO");
// Given to a source learned from the account whose address is not the one held locally. It goes to
// validateSource() as the caller's name, so it wins over the name in the manifest.
const QString kNombreCuenta = QStringLiteral("VEXTO Personal");
const QString kRutaFuentes = QStringLiteral("/wp-json/vexto/v1/source/");
const QString kSesionNoValida = VextoAuthService::kMensajeSesionNoValida;

void registrar(const QString &texto) { log::line(QStringLiteral("[VEXTO FUENTES] ") + texto); }

// Everything loaded or validated for this process; the addresses are secrets.
struct Estado {
    // Holds zero or one entry: reading the store stops at the first usable record, and saving or
    // syncing assigns a single one.
    QList<VextoUserSource> actuales;
    // The storage key that actuales belongs to. While it equals the current key, load() returns
    // without touching the store; unset, or left from another account, it makes load() read again.
    std::optional<QString> claveCargada;
    // The storage key the backend was last asked about. A failed sync leaves it set, so the
    // question is repeated only after refreshSources(), disconnect() or a change of account.
    std::optional<QString> claveSincronizada;
    // Ordered by handle, so listeners run in the order they were added.
    std::map<int, std::function<void()>> oyentesCache;
    // Only ever counts up. A handle is not reused after removal, so a stale one cannot remove
    // somebody else's listener.
    int siguienteOyente = 1;
};

Estado &estado()
{
    // Built on first use, so it does not depend on the initialization order of globals in other
    // translation units.
    static Estado e;
    return e;
}

// QCoro moves from a non-const lvalue handed to co_return, so what outlives
// the coroutine is returned as a copy.
QList<VextoUserSource> copiaActuales() { return estado().actuales; }

using json::textOfPresent;

// The address, the manifest's directory and the playlists never reach a log line.
void ocultarEnRegistro(const VextoUserSource &s)
{
    log::addSecret(s.url);
    log::addSecret(s.manifestUrl);
    const int corte = s.manifestUrl.lastIndexOf(QLatin1Char('/'));
    // Leaves out -1 (no slash, as with an empty manifest address) and 0, which would register an
    // empty text as a secret.
    if (corte > 0)
        log::addSecret(s.manifestUrl.left(corte));
    for (const QString &tv : s.tvUrls)
        log::addSecret(tv);
    for (const QString &epg : s.epgUrls)
        log::addSecret(epg);
}

// Addresses are typed or pasted by people: surrounding blanks are dropped and tolerant parsing
// repairs small encoding slips instead of refusing them.
QUrl analizar(const QString &texto) { return QUrl(texto.trimmed(), QUrl::TolerantMode); }

bool exitoHttp(int status) { return status >= 200 && status < 300; }

// Every answer to a request of this service passes here before it is read
// further. When the request carried the session and the service itself (not
// a host it redirected to) turned it down as no valid session, the session
// ends on this device too, and the user is sent to sign in again.
void revisarSesion(const QUrl &pedida, const HttpHeaders &enviadas, const HttpResponse &r, const Json &respuesta)
{
    // A transport error carries no verdict on the session, and a success is no refusal.
    if (r.error != HttpError::None || exitoHttp(r.status))
        return;
    // Taken from the request as it was sent, not from the current session, which may have been
    // replaced while the answer was on its way.
    QByteArray autorizacion;
    for (const auto &[nombre, valor] : enviadas)
        if (nombre.compare("Authorization", Qt::CaseInsensitive) == 0)
            autorizacion = valor;
    // A refusal of a request without the header says nothing about the session. An empty finalUrl
    // is treated as no redirect.
    if (autorizacion.isEmpty() || (!r.finalUrl.isEmpty() && !Http::sameOrigin(pedida, r.finalUrl)))
        return;
    const QString codigo = textOfPresent(respuesta, "code").value_or(QString());
    // A 401 is enough whatever its body says; the codes catch the same refusal under another
    // status, such as a 403 with vexto_expired_token.
    const bool rechazada = r.status == 401 || codigo == QLatin1String("vexto_invalid_token")
                           || codigo == QLatin1String("vexto_expired_token")
                           || codigo == QLatin1String("vexto_missing_token");
    // Detached, so the caller does not wait and goes on to raise its own error. If ending the
    // session fails, that is only logged.
    if (rechazada)
        startDetached(VextoAuthService::sesionRechazada(QString::fromUtf8(autorizacion)),
                      [](const QString &error) { registrar(QStringLiteral("cierre de sesión: ") + error); });
}

// Call it only when r.error is not None: it throws whatever it is given, and callers rely on not
// getting control back.
[[noreturn]] void lanzarTransporte(const HttpResponse &r)
{
    if (r.error == HttpError::Timeout)
        throw VextoTimeoutException();
    throw VextoNetworkException(r.errorString);
}

// Runs every task at once and waits for all. The first error to happen is
// raised once all have finished; until then a failed task counts as empty.
template <typename T>
QCoro::Task<QList<T>> esperarTodas(std::vector<QCoro::Task<T>> tareas, T vacio)
{
    // Shared by the wrappers, each of which keeps a reference in its own coroutine frame.
    auto primerError = std::make_shared<std::exception_ptr>();
    // Captures nothing: parameters are stored in the coroutine frame, whereas captures would live
    // in the lambda object, which a suspended coroutine does not keep alive.
    auto envolver = [](QCoro::Task<T> t, std::shared_ptr<std::exception_ptr> error, T porDefecto) -> QCoro::Task<T> {
        try {
            co_return co_await std::move(t);
        } catch (...) {
            // First in time, not in list order: if the third task fails after one second and the
            // first after two, the third one's error is raised.
            if (!*error)
                *error = std::current_exception();
        }
        co_return porDefecto;
    };
    // QCoro tasks start running when they are created, so the work is already under way here;
    // wrapping only attaches the error handling.
    std::vector<QCoro::Task<T>> envueltas;
    envueltas.reserve(tareas.size());
    for (auto &t : tareas)
        envueltas.push_back(envolver(std::move(t), primerError, vacio));
    // Awaiting in list order keeps results in the order of the tasks, whichever finishes first,
    // and the total wait is that of the slowest one.
    QList<T> resultados;
    for (auto &t : envueltas)
        resultados.append(co_await std::move(t));
    // The results of the tasks that succeeded are dropped along with it.
    if (*primerError)
        std::rethrow_exception(*primerError);
    co_return resultados;
}

} // namespace

// ---- errors -----------------------------------------------------------------

VextoContentException::VextoContentException(QString code, QString message)
    : m_code(std::move(code)), m_message(std::move(message)),
      m_what((m_code + QStringLiteral(": ") + m_message).toStdString())
{
}

const char *VextoNoSourcesException::what() const noexcept
{
    // Static because what() hands out a bare pointer that has to outlive the call.
    static const std::string texto = kTexto.toStdString();
    return texto.c_str();
}

VextoNetworkException::VextoNetworkException(QString detail)
    : m_what(QStringLiteral("sin conexión: %1").arg(detail).toStdString())
{
}

// ---- the stored record ------------------------------------------------------

VextoUserSource VextoUserSource::fromJson(const Json &o)
{
    // Missing fields do not raise. An absent id or address stays empty, and leerFuentesGuardadas()
    // then passes over the record.
    VextoUserSource s;
    s.id = textOfPresent(o, "id").value_or(QString());
    s.name = textOfPresent(o, "name").value_or(kFuenteVextoNombre).trimmed();
    s.url = textOfPresent(o, "url").value_or(QString()).trimmed();
    s.manifestUrl = textOfPresent(o, "manifest_url").value_or(QString()).trimmed();
    // Anything but an array leaves the list empty; items are trimmed and blank ones dropped.
    const auto textos = [&o](const char *clave, QStringList &destino) {
        if (const Json *lista = json::find(o, clave); lista && lista->is_array()) {
            for (const Json &item : *lista) {
                const QString texto = json::textOf(item).trimmed();
                if (!texto.isEmpty())
                    destino.append(texto);
            }
        }
    };
    textos("tv_urls", s.tvUrls);
    // Records stored before guides existed have none.
    textos("epg_urls", s.epgUrls);
    const Json *enabled = json::find(o, "enabled");
    // Only an explicit false switches a source off; a missing key, null or a value of another type
    // leaves it on.
    s.enabled = !(enabled && enabled->is_boolean() && !enabled->get<bool>());
    const Json *protegida = json::find(o, "protected_by_vexto");
    // The opposite default to "enabled": without the key the source counts as unprotected, and
    // streamsFrom() then treats its refusals as no streams.
    s.protectedByVexto = protegida && json::isTrue(*protegida);
    return s;
}

Json VextoUserSource::toJson() const
{
    // An explicit array, so a source without playlists is written as [] and not as null.
    Json tv = Json::array();
    for (const QString &t : tvUrls)
        tv.push_back(json::toStd(t));
    Json epg = Json::array();
    for (const QString &t : epgUrls)
        epg.push_back(json::toStd(t));
    // A braced list whose items are all pairs headed by a string becomes a JSON object, not an
    // array.
    return Json{{"id", json::toStd(id)},
                {"name", json::toStd(name)},
                {"url", json::toStd(url)},
                {"manifest_url", json::toStd(manifestUrl)},
                {"tv_urls", std::move(tv)},
                {"epg_urls", std::move(epg)},
                {"enabled", enabled},
                {"protected_by_vexto", protectedByVexto}};
}

// ---- pure helpers -----------------------------------------------------------

VextoSourceService::Limites &VextoSourceService::limites()
{
    // Handed out by reference, so a changed limit applies to requests started afterwards.
    static Limites l;
    return l;
}

bool VextoSourceService::isValidWebUri(const QUrl &url)
{
    const QString esquema = url.scheme().toLower();
    // The host needs its own check because QUrl accepts addresses without one: "https:lista" is
    // valid, with "lista" as its path.
    return url.isValid() && (esquema == QLatin1String("http") || esquema == QLatin1String("https"))
           && !url.host().isEmpty();
}

namespace {

bool esLoopback(const QString &host)
{
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace

// Decides which addresses may receive the session headers, so headersFor(), validateSource() and
// the playlist downloads all depend on it. Scheme, host and path each have to pass.
bool VextoSourceService::isProtectedVextoUri(const QUrl &url)
{
    const Settings &s = Settings::current();
    const QString host = url.host().toLower();
    const QString hostStream = s.streamHost.toLower();
    // Without this, an address with no host would equal a stream host left empty in the settings.
    if (host.isEmpty())
        return false;
    // The session goes in the clear nowhere: over https only, unless the
    // service itself is configured as plain http on this machine (the
    // local double), where nothing crosses a network.
    const QString esquema = url.scheme().toLower();
    if (esquema != QLatin1String("https")) {
        const bool servicioLocal = QUrl(s.webOrigin).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
                                   && esLoopback(s.webHost().toLower());
        if (esquema != QLatin1String("http") || !servicioLocal || !esLoopback(host))
            return false;
    }
    // Whole names are compared, so a subdomain of a configured host does not match.
    const bool delServicio = host == s.webHost().toLower() || host == s.webHostWww.toLower() || host == hostStream;
    if (!delServicio)
        return false;
    // On the stream host any path counts; on the web hosts only the source route does, so ordinary
    // pages of the site get no session headers. The encoded path is searched, so an escaped %2F
    // does not pass for a slash.
    return host == hostStream || url.path(QUrl::FullyEncoded).contains(kRutaFuentes);
}

QUrl VextoSourceService::streamUri(const VextoUserSource &source, const QString &type, const QString &id)
{
    QUrl url = analizar(source.manifestUrl);
    // Split while still encoded, so a %2F inside a segment does not break it in two.
    QStringList segmentos = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    if (!segmentos.isEmpty() && segmentos.constFirst().isEmpty())
        segmentos.removeFirst();  // the path's leading "/"
    if (!segmentos.isEmpty() && segmentos.constLast() == QLatin1String("manifest.json"))
        segmentos.removeLast();
    else if (!segmentos.isEmpty() && segmentos.constLast().isEmpty())
        segmentos.removeLast();   // a trailing "/" would leave an empty segment
    // Characters a path segment may carry as they are; ":" is one of them.
    static const QByteArray permitidos = "!$&'()*+,;=:@";
    // Each part is encoded on its own: a "/" in an id becomes %2F and adds no path level, while
    // "tt1:2:3" keeps its colons.
    for (const QString &nuevo : {QStringLiteral("stream"), type, id + QStringLiteral(".json")})
        segmentos.append(QString::fromLatin1(QUrl::toPercentEncoding(nuevo, permitidos)));
    // The segments are already encoded. The default mode of setPath() would encode their percent
    // signs again, turning %20 into %2520.
    url.setPath(QLatin1Char('/') + segmentos.join(QLatin1Char('/')), QUrl::TolerantMode);
    // A null text removes the query altogether, so the manifest's own parameters are not carried
    // over to stream requests.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString VextoSourceService::newId() { return randomId(18); }

Json VextoSourceService::decodeMap(const QString &text) { return json::decodeObjectOrEmpty(text); }

void VextoSourceService::throwSourceResponse(const Json &answer)
{
    QString codigo = textOfPresent(answer, "code").value_or(QString());
    // An answer without a code, such as an HTML error page, still raises, under this generic code
    // and with the general message below.
    if (codigo.isEmpty())
        codigo = QStringLiteral("vexto_source_error");
    QString mensaje;
    // The same three codes end the session in revisarSesion(); the two lists have to stay in step.
    if (codigo == QLatin1String("vexto_missing_token") || codigo == QLatin1String("vexto_invalid_token")
        || codigo == QLatin1String("vexto_expired_token"))
        mensaje = kSesionNoValida;
    else if (codigo == QLatin1String("vexto_device_id_missing"))
        mensaje = QStringLiteral("No se pudo identificar este dispositivo. Actualiza la APK e intenta nuevamente.");
    else if (codigo == QLatin1String("vexto_source_device_mismatch"))
        mensaje = QStringLiteral("Esta fuente no está autorizada para este dispositivo.");
    else if (codigo == QLatin1String("vexto_source_owner_mismatch"))
        mensaje = QStringLiteral("Esta fuente no pertenece a la cuenta conectada.");
    else if (codigo == QLatin1String("vexto_source_not_activated"))
        mensaje = QStringLiteral("Añade primero tu fuente en Mis Fuentes.");
    else
        mensaje = QStringLiteral("No se pudo consultar esta fuente. Revisa la dirección e inténtalo nuevamente.");
    throw VextoContentException(codigo, mensaje);
}

QCoro::Task<HttpHeaders> VextoSourceService::headersFor(QUrl address, QString accept)
{
    HttpHeaders headers{{"Accept", accept.toUtf8()}};
    // Other hosts get the Accept header alone, and no session is asked for.
    if (!isProtectedVextoUri(address))
        co_return headers;
    auto pedir = VextoAuthService::headersAutorizados(true);
    const CabecerasAutorizadas sesion = co_await std::move(pedir);
    // Raised before anything is sent, with the same code the backend uses for a missing token.
    if (!sesion.contains(QStringLiteral("Authorization")))
        throw VextoContentException(QStringLiteral("vexto_missing_token"), kSesionNoValida);
    // Only these two are copied from the session; anything else it holds is left out, and so is an
    // empty value.
    for (const char *nombre : {"Authorization", "X-Vexto-Device-ID"}) {
        const QString valor = sesion.value(QString::fromLatin1(nombre));
        if (!valor.isEmpty())
            headers.append({QByteArray(nombre), valor.toUtf8()});
    }
    co_return headers;
}

// ---- caches -----------------------------------------------------------------

void VextoSourceService::clearPlaybackCaches()
{
    // A listener may add or remove listeners; walk a copy.
    const auto oyentes = estado().oyentesCache;
    // Because of the copy, a listener removed by another one during the walk is still called this
    // time. Empty functions are skipped, since calling one would throw.
    for (const auto &[handle, vaciar] : oyentes)
        if (vaciar)
            vaciar();
}

int VextoSourceService::addCacheListener(std::function<void()> clear)
{
    Estado &e = estado();
    const int handle = e.siguienteOyente++;
    e.oyentesCache.emplace(handle, std::move(clear));
    return handle;
}

void VextoSourceService::removeCacheListener(int handle) { estado().oyentesCache.erase(handle); }

void VextoSourceService::install()
{
    // Assigns through the returned reference, replacing the callback that was there; a second call
    // changes nothing.
    VextoAuthService::desconectarFuentes() = [] { VextoSourceService::disconnect(); };
}

// ---- the store and the account's source ---------------------------------------

QString VextoSourceService::storageKey()
{
    const QString cuenta = VextoAuthService::accountIdActual();
    // Account "42" gives vexto_user_sources_v1_42, and without an account the key ends in
    // sin_cuenta, so accounts do not see each other's records.
    return kPrefijoClave + (cuenta.isEmpty() ? QStringLiteral("sin_cuenta") : cuenta);
}

void VextoSourceService::disconnect()
{
    // Touches memory only; the stored record stays under its account's key. With both keys unset,
    // the next load() reads the store and asks the backend again.
    Estado &e = estado();
    e.actuales.clear();
    e.claveCargada.reset();
    e.claveSincronizada.reset();
    clearPlaybackCaches();
}

QList<VextoUserSource> leerFuentesGuardadas(const QString &guardado)
{
    QList<VextoUserSource> leidas;
    if (guardado.isEmpty())
        return leidas;
    // Text that is not a JSON array counts as no sources, not as an error.
    const Json lista = json::decodeOrNull(guardado);
    if (!lista.is_array())
        return leidas;
    for (const Json &elemento : lista) {
        if (!elemento.is_object())
            continue;
        VextoUserSource s = VextoUserSource::fromJson(elemento);
        // An unusable record is passed over and the search goes on: with an empty id in the first
        // object and a complete second one, the second is returned.
        if (s.id.isEmpty() || s.url.isEmpty())
            continue;
        leidas.append(std::move(s));
        break;  // one source at a time: the first usable one
    }
    return leidas;
}

QCoro::Task<> VextoSourceService::load(bool force)
{
    // Taken once, before the waits, so reading, marking and syncing all refer to the same account.
    const QString clave = storageKey();
    // The key is marked as loaded before the sync below, so a second plain load() during that sync
    // returns at once with the stored source and does not wait for the backend.
    if (!force && estado().claveCargada == clave)
        co_return;

    auto lectura = SecretStore::read(clave);
    const QString guardado = (co_await std::move(lectura)).value_or(QString());
    const QList<VextoUserSource> leidas = leerFuentesGuardadas(guardado);
    // Registered before the sync, whose failures write to the log.
    for (const VextoUserSource &s : leidas)
        ocultarEnRegistro(s);
    // List and key change together with no wait between them, so no other coroutine sees one
    // without the other.
    Estado &e = estado();
    e.actuales = leidas;
    e.claveCargada = clave;

    if (e.claveSincronizada != clave) {
        // Set before asking, so overlapping loads ask at most once per key.
        e.claveSincronizada = clave;
        // syncAccountSource() swallows its own failures, so without a connection load() still
        // succeeds with what the store had.
        auto sincronizar = syncAccountSource(clave);
        co_await std::move(sincronizar);
    }
}

QCoro::Task<bool> VextoSourceService::writeCache(QString key)
{
    // Serialized before the first wait, so what is written is the list as it was at the call. A
    // refused write is logged and returned as false; save() raises on it, while the sync carries
    // on.
    Json lista = Json::array();
    for (const VextoUserSource &s : estado().actuales)
        lista.push_back(s.toJson());
    auto escritura = SecretStore::write(key, json::dump(lista));
    const bool ok = co_await std::move(escritura);
    if (!ok)
        registrar(QStringLiteral("el almacén de secretos no guardó las fuentes"));
    co_return ok;
}

QCoro::Task<> VextoSourceService::save()
{
    const QString clave = storageKey();
    auto escritura = writeCache(clave);
    const bool guardado = co_await std::move(escritura);
    // Marked even when the write failed: memory is then the current version, and the next load()
    // must not replace it with the older stored text.
    estado().claveCargada = clave;
    clearPlaybackCaches();
    if (!guardado)
        throw VextoContentException(QStringLiteral("vexto_source_not_saved"),
                                    QStringLiteral("No se pudo guardar la fuente en este equipo. Inténtalo nuevamente."));
}

QCoro::Task<Json> VextoSourceService::accountSourceRequest(QByteArray method, std::optional<QString> sourceUrl)
{
    auto pedir = VextoAuthService::headersAutorizados(true);
    const CabecerasAutorizadas sesion = co_await std::move(pedir);
    // Without a session no request is made and the empty object stands for "nothing to say": the
    // sync keeps the local source, a deletion goes on locally, and validateSource() fails later in
    // headersFor().
    if (!sesion.contains(QStringLiteral("Authorization")))
        co_return Json::object();

    HttpRequest req;
    req.url = QUrl(Settings::current().restBase() + QStringLiteral("my-source"));
    req.method = method;
    req.headers = VextoAuthService::comoHttpHeaders(sesion);
    req.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // Only the registering POST passes an address; GET and DELETE go without a body.
    if (sourceUrl)
        req.body = json::dumpUtf8(Json{{"source_url", json::toStd(sourceUrl->trimmed())}});
    req.timeoutMs = limites().cuentaFuente;
    // Copied first because the request is moved into Http::send(), and revisarSesion() needs the
    // address and headers as sent.
    const QUrl pedida = req.url;
    const HttpHeaders enviadas = req.headers;
    auto envio = Http::send(std::move(req));
    const HttpResponse r = co_await std::move(envio);
    if (r.error != HttpError::None)
        lanzarTransporte(r);
    auto lectura = runOffThreadIfLarge(r.body.size(), [r] { return decodeMap(r.text()); });
    const Json respuesta = co_await std::move(lectura);
    // Has to come before the throw below, or a refused session would never be ended here.
    revisarSesion(pedida, enviadas, r, respuesta);
    if (!exitoHttp(r.status))
        throwSourceResponse(respuesta);
    co_return respuesta;
}

QCoro::Task<> VextoSourceService::syncAccountSource(QString key)
{
    // Nothing escapes from here: the sync is an extra step of load(), and a failure leaves the
    // stored source in use.
    try {
        auto consulta = accountSourceRequest("GET");
        const Json respuesta = co_await std::move(consulta);
        // Empty means no session or no usable object in the answer; neither is a reason to drop
        // the local source.
        if (respuesta.empty())
            co_return;
        Estado &e = estado();
        const Json *configurada = json::find(respuesta, "configured");
        // Only the account's own "no source" forgets the local one; an answer
        // without a boolean there is broken, and keeps what we have.
        if (!configurada || !configurada->is_boolean())
            throw std::runtime_error("respuesta de la cuenta sin \"configured\" booleano");
        if (!json::isTrue(*configurada)) {
            const bool habia = !e.actuales.isEmpty();
            e.actuales.clear();
            // Writes the empty list too, so the forgotten source does not come back from the store
            // at the next start.
            auto escritura = writeCache(key);
            co_await std::move(escritura);
            if (habia)
                clearPlaybackCaches();
            co_return;
        }
        const QString direccion = textOfPresent(respuesta, "source_url").value_or(QString()).trimmed();
        if (direccion.isEmpty())
            co_return;
        log::addSecret(direccion);
        QString id;
        QString nombre = kNombreCuenta;
        // The same address keeps its id and the name the user knows. A different one goes on with
        // an empty id, for which validateSource() makes a new one.
        if (!e.actuales.isEmpty() && e.actuales.constFirst().url == direccion) {
            id = e.actuales.constFirst().id;
            nombre = e.actuales.constFirst().name;
        }
        // false because the address came from the account itself; there is nothing to register.
        auto validacion = validateSource(id, nombre, direccion, false);
        const VextoUserSource fuente = co_await std::move(validacion);
        // Streams prepared meanwhile stay valid when the source is the same.
        const bool cambio = estado().actuales != QList<VextoUserSource>{fuente};
        // Replaced only once validation has succeeded; a failed download jumps to the handlers and
        // leaves the previous source.
        estado().actuales = {fuente};
        auto escritura = writeCache(key);
        co_await std::move(escritura);
        // The comparison covers every field, so new playlists behind an unchanged address also
        // empty the caches.
        if (cambio)
            clearPlaybackCaches();
    } catch (const std::exception &error) {
        registrar(QStringLiteral("sin sincronizar con la cuenta: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        registrar(QStringLiteral("sin sincronizar con la cuenta"));
    }
}

QCoro::Task<QList<VextoUserSource>> VextoSourceService::listSources()
{
    auto carga = load();
    co_await std::move(carga);
    co_return copiaActuales();
}

QCoro::Task<QList<VextoUserSource>> VextoSourceService::refreshSources()
{
    // load(true) skips only the check on the loaded key; without this reset it would read the
    // store but not ask the backend.
    estado().claveSincronizada.reset();
    auto carga = load(true);
    co_await std::move(carga);
    co_return copiaActuales();
}

QCoro::Task<> VextoSourceService::saveSource(VextoUserSource source)
{
    // Loading first gives the rollback below a real previous source, and keeps a later first load
    // from overwriting the new one.
    auto carga = load();
    co_await std::move(carga);
    ocultarEnRegistro(source);
    // What is shown stays what is stored: a save that fails leaves the
    // previous source in place.
    const QList<VextoUserSource> anteriores = estado().actuales;
    estado().actuales = {source};
    try {
        auto guardado = save();
        co_await std::move(guardado);
    } catch (const VextoContentException &) {
        // The exception save() raises for a refused write. It has already marked the key as
        // loaded, so the restored list stays in use without another read.
        estado().actuales = anteriores;
        throw;
    }
}

QCoro::Task<> VextoSourceService::deleteSource(QString id)
{
    auto carga = load();
    co_await std::move(carga);
    // The backend goes first: if it refuses, the exception skips the local removal. Removing
    // locally first would let the next sync bring the source back.
    auto borrado = accountSourceRequest("DELETE");
    co_await std::move(borrado);
    QList<VextoUserSource> &actuales = estado().actuales;
    // The id selects only the local entry; the DELETE above carries none, as it concerns the
    // account's source.
    actuales.removeIf([&id](const VextoUserSource &s) { return s.id == id; });
    auto guardado = save();
    co_await std::move(guardado);
}

QCoro::Task<VextoUserSource> VextoSourceService::validateSource(QString id, QString name, QString url,
                                                                bool activateAccount)
{
    url = url.trimmed();
    log::addSecret(url);
    const QUrl direccion = analizar(url);
    if (!isValidWebUri(direccion))
        throw VextoContentException(QStringLiteral("vexto_source_invalid_url"),
                                    QStringLiteral("Escribe una dirección http o https válida."));
    // Past this point headersFor() takes its session branch: it adds the session headers or
    // raises.
    if (!isProtectedVextoUri(direccion))
        throw VextoContentException(QStringLiteral("vexto_source_not_personal"),
                                    QStringLiteral("Esta dirección no es compatible con VEXTO."));
    // Registering comes before the download, so a refusal raises with nothing fetched. A download
    // that fails afterwards does not undo the registration.
    if (activateAccount) {
        auto registro = accountSourceRequest("POST", url);
        co_await std::move(registro);
    }

    auto pedirHeaders = headersFor(direccion, kAcceptFuente);
    const HttpHeaders headers = co_await std::move(pedirHeaders);
    auto descarga = Http::get(direccion, headers, limites().validacion);
    const HttpResponse r = co_await std::move(descarga);
    if (r.error != HttpError::None)
        lanzarTransporte(r);
    // What the answer says, read on a worker thread when it is large; only
    // the error object of a failed answer comes back whole.
    struct Lectura
    {
        // Filled only for a failed status; the fields below keep their defaults then and are not
        // read.
        Json error;
        bool listaM3u = false;
        bool vacio = true;
        bool ofreceStreams = false;
        QStringList tv;
        QStringList epg;
        std::optional<QString> nombre;
    };
    // Takes copies of the body and the outcome, because it may run on a worker thread while this
    // coroutine is suspended.
    auto lectura = runOffThreadIfLarge(r.body.size(), [body = r.body, exito = exitoHttp(r.status)] {
        Lectura l;
        const QString cuerpo = decodeUtf8(body).trimmed();
        Json objeto = decodeMap(cuerpo);
        if (!exito) {
            l.error = std::move(objeto);
            return l;
        }
        l.listaM3u = cuerpo.startsWith(QLatin1String("#EXTM3U"), Qt::CaseInsensitive);
        l.vacio = objeto.empty();
        if (const Json *recursos = json::find(objeto, "resources"); recursos && recursos->is_array()) {
            for (const Json &r : *recursos) {
                const Json *nombreRecurso = json::find(r, "name");
                // Manifests list a resource either as the plain text "stream" or as an object with
                // that name; both count.
                if ((r.is_string() && r.get<std::string>() == "stream")
                    || (nombreRecurso && nombreRecurso->is_string() && nombreRecurso->get<std::string>() == "stream")) {
                    l.ofreceStreams = true;
                    break;
                }
            }
        }
        // Web addresses, each once, first occurrence first.
        const auto direcciones = [&objeto](const char *clave, QStringList &destino) {
            if (const Json *listas = json::find(objeto, clave); listas && listas->is_array()) {
                QSet<QString> vistas;
                for (const Json &item : *listas) {
                    const QString texto = json::textOf(item).trimmed();
                    if (!vistas.contains(texto) && isValidWebUri(analizar(texto))) {
                        vistas.insert(texto);
                        destino.append(texto);
                    }
                }
            }
        };
        direcciones("vexto_live_tv_sources", l.tv);
        direcciones("vexto_epg_sources", l.epg);
        l.nombre = textOfPresent(objeto, "name");
        return l;
    });
    const Lectura leido = co_await std::move(lectura);
    // On success leido.error is empty, which does not matter: revisarSesion() returns before
    // reading it.
    revisarSesion(direccion, headers, r, leido.error);
    if (!exitoHttp(r.status))
        throwSourceResponse(leido.error);

    QStringList tv;
    QStringList epg;
    QString manifest;
    QString nombre = name.trimmed();
    // Asked before leido.vacio because a plain playlist is not a JSON object and would otherwise
    // be turned away as empty.
    if (leido.listaM3u) {
        tv = {url};
        if (nombre.isEmpty())
            nombre = QStringLiteral("Live TV");
    } else {
        if (leido.vacio)
            throw VextoContentException(QStringLiteral("vexto_source_incompatible"),
                                        QStringLiteral("La dirección no contiene una fuente compatible."));
        // Both are needed, since streamUri() builds on that last path segment. Only the path is
        // compared, so a query after manifest.json is accepted.
        if (leido.ofreceStreams && direccion.path(QUrl::FullyEncoded).endsWith(QLatin1String("/manifest.json")))
            manifest = url;
        tv = leido.tv;
        epg = leido.epg;
        // Guides alone do not make a source: it needs a manifest or at least one playlist.
        if (manifest.isEmpty() && tv.isEmpty())
            throw VextoContentException(
                QStringLiteral("vexto_source_incompatible"),
                QStringLiteral("La dirección no contiene una fuente compatible de películas, series o Live TV."));
        // The caller's name comes first, then the manifest's, then kFuenteVextoNombre.
        if (nombre.isEmpty())
            nombre = leido.nombre.value_or(QString()).trimmed();
    }

    VextoUserSource fuente;
    // A given id is kept, so checking a known source again does not turn it into a new one.
    fuente.id = id.trimmed().isEmpty() ? newId() : id.trimmed();
    fuente.name = nombre.isEmpty() ? kFuenteVextoNombre : nombre;
    fuente.url = url;
    fuente.manifestUrl = manifest;
    fuente.tvUrls = tv;
    fuente.epgUrls = epg;
    fuente.enabled = true;
    // Holds for every source built here, because other addresses were refused above.
    fuente.protectedByVexto = true;
    ocultarEnRegistro(fuente);
    co_return fuente;
}

// ---- streams and playlists ----------------------------------------------------

QCoro::Task<Json> VextoSourceService::streamsFrom(VextoUserSource source, QString type, QString id)
{
    const QUrl direccion = streamUri(source, type, id);
    auto pedirHeaders = headersFor(direccion, QStringLiteral("application/json"));
    const HttpHeaders headers = co_await std::move(pedirHeaders);
    auto descarga = Http::get(direccion, headers, limites().streams);
    const HttpResponse r = co_await std::move(descarga);
    // An unreachable source contributes no streams and does not make the whole search fail.
    if (r.error != HttpError::None)
        co_return Json::array();
    auto lectura = runOffThreadIfLarge(r.body.size(), [r] { return decodeMap(r.text()); });
    const Json objeto = co_await std::move(lectura);
    revisarSesion(direccion, headers, r, objeto);
    if (exitoHttp(r.status)) {
        const Json *streams = json::find(objeto, "streams");
        co_return streams && streams->is_array() ? *streams : Json::array();
    }
    // For a protected source the refusal is raised so the user learns the reason, such as a device
    // that is not authorized; for others it counts as no streams.
    if (source.protectedByVexto)
        throwSourceResponse(objeto);
    co_return Json::array();
}

QCoro::Task<Json> VextoSourceService::getStreams(QString type, QString id)
{
    auto carga = load();
    co_await std::move(carga);
    std::vector<QCoro::Task<Json>> tareas;
    // Each task takes its own copy of the source, so the list may change while the requests run.
    for (const VextoUserSource &s : estado().actuales)
        if (s.enabled && s.supportsMoviesAndSeries())
            tareas.push_back(streamsFrom(s, type, id));
    // Keeps "nothing configured" apart from "nothing found", which is an empty array.
    if (tareas.empty())
        throw VextoNoSourcesException();

    auto todas = esperarTodas<Json>(std::move(tareas), Json::array());
    const QList<Json> partes = co_await std::move(todas);
    Json streams = Json::array();
    // Flattens the answers in source order: [[a, b], [], [c]] becomes [a, b, c].
    for (const Json &parte : partes)
        for (const Json &s : parte)
            streams.push_back(s);
    co_return streams;
}

QString listaTvDeRespuesta(const QString &texto, const Json &objeto)
{
    const Json *codificacion = json::find(objeto, "encoding");
    const Json *lista = json::find(objeto, "playlist");
    if (codificacion && codificacion->is_string() && codificacion->get<std::string>() == "base64" && lista
        && lista->is_string()) {
        const std::optional<QByteArray> bytes = base64Decode(QByteArray::fromStdString(lista->get<std::string>()));
        // Undecodable Base64 gives an empty text; the body is no substitute here, being the JSON
        // envelope itself.
        return bytes ? decodeUtf8(*bytes) : QString();
    }
    // Searched anywhere in the text, so a byte order mark or blank lines ahead of the marker do
    // not matter.
    return texto.contains(QLatin1String("#EXTM3U"), Qt::CaseInsensitive) ? texto : QString();
}

QCoro::Task<QString> VextoSourceService::downloadTv(QUrl address, bool protegida)
{
    auto pedirHeaders = headersFor(address, kAcceptFuente);
    const HttpHeaders headers = co_await std::move(pedirHeaders);
    // Built by hand because the body limit has to be set as well: 128 * 1024 * 1024 is 134,217,728
    // bytes.
    HttpRequest pedido;
    pedido.url = address;
    pedido.headers = headers;
    pedido.timeoutMs = limites().listas;
    // Big providers' playlists run to tens of megabytes; they are read on a
    // worker thread.
    pedido.maxBodyBytes = 128 * 1024 * 1024;
    auto descarga = Http::send(std::move(pedido));
    const HttpResponse r = co_await std::move(descarga);
    if (r.error != HttpError::None)
        co_return QString();
    const bool exito = exitoHttp(r.status);
    auto lectura = runOffThreadIfLarge(r.body.size(), [body = r.body, exito] {
        const QString texto = decodeUtf8(body);
        Json objeto = decodeMap(texto);
        // objeto is moved only when the pair is constructed, after the playlist has been read from
        // it.
        return std::pair{exito ? listaTvDeRespuesta(texto, objeto) : QString(), std::move(objeto)};
    });
    auto [lista, objeto] = co_await std::move(lectura);
    revisarSesion(address, headers, r, objeto);
    if (!exito) {
        // An address outside the service that refuses is treated like one that cannot be reached:
        // an empty text, which downloadTvPlaylists() drops.
        if (!protegida)
            co_return QString();
        throwSourceResponse(objeto);
    }
    // A name from a structured binding is not moved implicitly on return; without std::move a very
    // large text would be copied.
    co_return std::move(lista);
}

QCoro::Task<QStringList> VextoSourceService::downloadTvPlaylists()
{
    // A full refresh, not a plain load, so the addresses are those the account has now and not
    // those of an earlier sync.
    auto refresco = refreshSources();
    co_await std::move(refresco);

    // Shared across the sources, so an address named twice is downloaded once.
    QStringList vistas;
    std::vector<QCoro::Task<QString>> tareas;
    for (const VextoUserSource &s : estado().actuales) {
        if (!s.enabled)
            continue;
        for (const QString &texto : s.tvUrls) {
            const QUrl direccion = analizar(texto);
            if (!isValidWebUri(direccion) || vistas.contains(texto))
                continue;
            vistas.append(texto);
            // Judged per address, not by the source's flag: a protected source may name playlists
            // on other hosts, which get no session headers and whose refusals are not raised.
            tareas.push_back(downloadTv(direccion, isProtectedVextoUri(direccion)));
        }
    }
    if (tareas.empty())
        throw VextoNoSourcesException();

    auto todas = esperarTodas<QString>(std::move(tareas), QString());
    const QList<QString> textos = co_await std::move(todas);
    QStringList listas;
    // Failed downloads arrive here as empty texts. With two addresses and one of them down the
    // result holds one playlist; with both down it is an empty list, not an error.
    for (const QString &t : textos)
        if (!t.trimmed().isEmpty())
            listas.append(t);
    co_return listas;
}

QCoro::Task<QStringList> VextoSourceService::tvGuideUrls()
{
    // Uses what is loaded without forcing a refresh. Having no sources gives an empty list here,
    // where downloadTvPlaylists() raises.
    auto carga = load();
    co_await std::move(carga);
    QStringList guias;
    for (const VextoUserSource &s : estado().actuales) {
        if (!s.enabled)
            continue;
        for (const QString &texto : s.epgUrls)
            if (!guias.contains(texto) && isValidWebUri(analizar(texto)))
                guias.append(texto);
    }
    co_return guias;
}

} // namespace vexto
