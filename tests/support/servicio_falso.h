#pragma once

// A scriptable stand-in for the service's backend, its source addresses,
// TMDB and the charts service, on two loopback host names: 127.0.0.1 plays the website host (and
// TMDB), 127.0.0.2 the stream host. Every request is counted and its headers
// kept, so tests can tell what was sent and how often.

#include "auth_service.h"
#include "json.h"
#include "loopback_server.h"
#include "secrets.h"
#include "settings.h"
#include "source_service.h"
#include "store.h"
#include "tareas.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vexto::pruebas {

// Holds answers back until the test opens it; counts those that came and went.
struct Compuerta
{
    // Atomic because the test thread sets it while a server thread polls it.
    std::atomic<bool> abierta{false};
    std::atomic<int> pasadas{0};
};

struct Respuesta
{
    int status = 200;
    std::string cuerpo;
    std::string tipo = "application/json";
    int retrasoMs = 0;
    // When set, the answer waits for it to open (other requests go on meanwhile).
    std::shared_ptr<Compuerta> compuerta;
    // When set, sent as the answer's Location (a redirect with a 3xx status).
    std::string ubicacion;
};

// The gate is left out of the braces and stays null, so these answers go out at once.
inline Respuesta json200(const Json &cuerpo) { return {200, cuerpo.dump(), "application/json", 0}; }
inline Respuesta rechazo(int status, const char *codigo)
{
    return {status, Json{{"ok", false}, {"code", codigo}, {"message", "rechazada"}}.dump(), "application/json", 0};
}

class ServicioFalso
{
public:
    static constexpr const char *kMiFuente = "/wp-json/vexto/v1/my-source";
    static constexpr const char *kToken = "tok-fuentes-1";

    ServicioFalso()
    {
        // Both hosts share one handler and one set of records, so the counts and headers kept do
        // not tell which host was asked.
        for (test::LoopbackServer *s : {&m_web, &m_stream}) {
            for (const char *metodo : {"GET", "POST", "DELETE"}) {
                auto manejar = [this](const httplib::Request &req, httplib::Response &res) { atender(req, res); };
                if (std::string(metodo) == "GET")
                    s->http().Get(R"(/.*)", manejar);
                else if (std::string(metodo) == "POST")
                    s->http().Post(R"(/.*)", manejar);
                else
                    s->http().Delete(R"(/.*)", manejar);
            }
        }
    }

    bool start() { return m_web.start("127.0.0.1") && m_stream.start("127.0.0.2"); }

    // Addresses on the website host and on the stream host.
    QString web(const QString &ruta) const { return m_web.url(ruta).toString(); }
    QString stream(const QString &ruta) const { return m_stream.url(ruta).toString(); }
    QString origenWeb() const { return m_web.url(QString()).toString(); }

    // Keyed by path alone: the answer serves GET, POST and DELETE on either host, and a second
    // call for the same path replaces the first.
    void servir(const std::string &ruta, Respuesta r)
    {
        std::lock_guard lock(m_mutex);
        m_rutas[ruta] = std::move(r);
    }
    // The account's registered source as my-source GET reports it.
    void registrada(bool configurada, const QString &direccion = {})
    {
        std::lock_guard lock(m_mutex);
        m_configurada = configurada;
        m_direccion = direccion.toStdString();
    }
    // Answers built from the whole request (query included); asked first, an
    // empty result falls through to the fixed routes.
    using Generador = std::function<std::optional<Respuesta>(const httplib::Request &)>;
    // The generator is called with m_mutex held, and that mutex is not recursive, so a generator
    // must not call this object's locking methods.
    void generar(Generador g)
    {
        std::lock_guard lock(m_mutex);
        m_generador = std::move(g);
    }
    // Every my-source request gets this answer instead.
    void forzarMiFuente(std::optional<Respuesta> r)
    {
        std::lock_guard lock(m_mutex);
        m_miFuenteForzada = std::move(r);
    }
    // Requests as "METHOD /path" (path without query).
    int pedidos(const std::string &metodoYRuta)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_pedidos.find(metodoYRuta);
        return it == m_pedidos.end() ? 0 : it->second;
    }
    // Requests that ended in the 404 fallback count too, since counting comes before the choice of
    // answer.
    int totalPedidos()
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto &[k, v] : m_pedidos)
            n += v;
        return n;
    }
    // Just the latest request to a path is kept, whatever its method. The two markers tell a path
    // nobody requested from a header that was not sent, and both from a header sent empty.
    std::string cabecera(const std::string &ruta, const std::string &nombre)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_cabeceras.find(ruta);
        if (it == m_cabeceras.end())
            return "<sin pedido>";
        auto h = it->second.find(nombre);
        return h == it->second.end() ? "<ausente>" : h->second;
    }
    std::string consulta(const std::string &ruta, const std::string &clave)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_consultas.find(ruta);
        if (it == m_consultas.end())
            return "<sin pedido>";
        auto p = it->second.find(clave);
        return p == it->second.end() ? "<ausente>" : p->second;
    }
    // A path nobody requested gives an empty string, the same as a request without a body;
    // pedidos() tells the two apart.
    std::string ultimoCuerpo(const std::string &ruta)
    {
        std::lock_guard lock(m_mutex);
        return m_cuerpos[ruta];
    }
    // A request already waiting on its delay or gate still sends its old answer, because it holds
    // its own copy.
    void reiniciar()
    {
        std::lock_guard lock(m_mutex);
        m_rutas.clear();
        m_pedidos.clear();
        m_cabeceras.clear();
        m_consultas.clear();
        m_cuerpos.clear();
        m_configurada = false;
        m_direccion.clear();
        m_miFuenteForzada.reset();
        m_generador = nullptr;
    }

private:
    void atender(const httplib::Request &req, httplib::Response &res)
    {
        // No idle keep-alive connection may hold up the server's stop.
        res.set_header("Connection", "close");
        Respuesta r;
        {
            std::lock_guard lock(m_mutex);
            ++m_pedidos[req.method + " " + req.path];
            m_cabeceras[req.path] = req.headers;
            m_cuerpos[req.path] = req.body;
            std::map<std::string, std::string> q;
            for (const auto &[k, v] : req.params)
                q[k] = v;
            m_consultas[req.path] = q;
            std::optional<Respuesta> generada = m_generador ? m_generador(req) : std::nullopt;
            if (generada) {
                r = *generada;
            } else if (req.path == kMiFuente) {
                if (m_miFuenteForzada) {
                    r = *m_miFuenteForzada;
                } else if (req.method == "POST") {
                    const Json cuerpo = Json::parse(req.body, nullptr, false);
                    m_configurada = true;
                    m_direccion = cuerpo.is_object() ? cuerpo.value("source_url", "") : "";
                    r = json200({{"ok", true}, {"configured", true}, {"source_url", m_direccion}});
                } else if (req.method == "DELETE") {
                    m_configurada = false;
                    m_direccion.clear();
                    r = json200({{"ok", true}, {"configured", false}});
                } else {
                    r = json200({{"ok", true}, {"configured", m_configurada}, {"source_url", m_direccion}});
                }
            } else if (auto it = m_rutas.find(req.path); it != m_rutas.end()) {
                r = it->second;
            } else {
                r = rechazo(404, "vexto_source_error");
            }
        }
        if (r.retrasoMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(r.retrasoMs));
        if (r.compuerta) {
            while (!r.compuerta->abierta)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++r.compuerta->pasadas;
        }
        res.status = r.status;
        if (!r.ubicacion.empty())
            res.set_header("Location", r.ubicacion);
        res.set_content(r.cuerpo, r.tipo.c_str());
    }

    test::LoopbackServer m_web;
    test::LoopbackServer m_stream;
    std::mutex m_mutex;
    std::map<std::string, Respuesta> m_rutas;
    std::map<std::string, int> m_pedidos;
    std::map<std::string, httplib::Headers> m_cabeceras;
    std::map<std::string, std::map<std::string, std::string>> m_consultas;
    std::map<std::string, std::string> m_cuerpos;
    bool m_configurada = false;
    std::string m_direccion;
    std::optional<Respuesta> m_miFuenteForzada;
    Generador m_generador;
};

// A store and a secret store in a temporary directory, settings pointing at
// the fake service, the source service forgotten.
class EntornoFuentes
{
public:
    // The origin is read once, so the servers must be started first. Settings are reset before the
    // overrides, or the reset would undo them, and reiniciar() comes last so the test begins with
    // zero counts.
    explicit EntornoFuentes(ServicioFalso &servicio)
    {
        KeyValueStore::openAt(m_dir.filePath(QStringLiteral("vexto-store.sqlite3")));
        SecretStore::useFileBackendAt(m_dir.path());
        Settings::reset();
        Settings::current().webOrigin = servicio.origenWeb();
        Settings::current().webHostWww = QStringLiteral("www.127.0.0.1");
        Settings::current().streamHost = QStringLiteral("127.0.0.2");
        Settings::current().tmdbApiBase = servicio.origenWeb() + QStringLiteral("/3");
        VextoSourceService::limites() = {};
        VextoSourceService::disconnect();
        servicio.reiniciar();
    }
    ~EntornoFuentes()
    {
        // This body runs before m_dir is deleted, so the stores are pointed elsewhere while the
        // directory still exists.
        VextoSourceService::disconnect();
        KeyValueStore::openAt(m_dir.filePath(QStringLiteral("unused/vexto-store.sqlite3")));
        SecretStore::useAutomaticBackend();
        Settings::reset();
    }

    QString directorio() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

inline void iniciarSesion(const QString &cuenta = QStringLiteral("1001"))
{
    // A failed QVERIFY leaves only this helper; the calling test is marked failed but runs on.
    QVERIFY(QCoro::waitFor(SecretStore::write(VextoAuthService::kClaveToken, QString::fromLatin1(ServicioFalso::kToken))));
    KeyValueStore::instance().setString(VextoAuthService::kClaveCuenta, cuenta);
}

// The account is part of the key, so it has to match the one given to iniciarSesion(); both
// default to 1001.
inline void guardarFuentes(const Json &lista, const QString &cuenta = QStringLiteral("1001"))
{
    QVERIFY(QCoro::waitFor(SecretStore::write(VextoSourceService::kPrefijoClave + cuenta, json::dump(lista))));
}

// Reads the secret itself, not the source service's view of it. A null Json means nothing was
// stored.
inline Json fuentesGuardadas(const QString &cuenta = QStringLiteral("1001"))
{
    const auto texto = QCoro::waitFor(SecretStore::read(VextoSourceService::kPrefijoClave + cuenta));
    return texto ? json::decodeOrNull(*texto) : Json();
}

// The error a task raised, when it is of type E.
template <typename E, typename T>
std::optional<E> errorDe(QCoro::Task<T> tarea)
{
    // Success and an exception of another type both give nullopt. The same goes for a task that
    // overruns the 5 s limit in resultado(), unless E matches the std::runtime_error thrown there.
    try {
        esperar(std::move(tarea));
    } catch (const E &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

inline QString codigoDe(QCoro::Task<VextoUserSource> tarea)
{
    const auto e = errorDe<VextoContentException>(std::move(tarea));
    return e ? e->code() : QStringLiteral("<sin error de contenido>");
}

} // namespace vexto::pruebas
