// A session the service's backend no longer takes, met by the source service
// against the service double: the session ends on this device without asking
// the backend anything, once however many requests fail together, the user
// is sent to sign in with the message, and the profiles' local data stay.
// Refusals that are not the backend's, or not of the session in use, change
// nothing.

#include "../profiles/datos_locales.h"

#include "auth_service.h"
#include "demo_server.h"
#include "secrets.h"
#include "service_backend.h"
#include "service_sources.h"
#include "settings.h"
#include "source_service.h"

#include <QTemporaryDir>
#include <QtTest>

#include <vector>

using namespace vexto;
using namespace vexto::pruebas;
using Auth = VextoAuthService;

namespace {

// Every key of the store with its value, but the session's own.
QMap<QString, QString> datosLocales()
{
    const QSet<QString> deLaSesion{Auth::kClaveToken, Auth::kClaveEmail, Auth::kClaveNombre, Auth::kClaveSesionCerrada};
    QMap<QString, QString> datos;
    const KeyValueStore &s = KeyValueStore::instance();
    for (const QString &clave : s.keys()) {
        if (deLaSesion.contains(clave))
            continue;
        if (const auto t = s.getString(clave))
            datos.insert(clave, *t);
        else if (const auto b = s.getBool(clave))
            datos.insert(clave, *b ? QStringLiteral("true") : QStringLiteral("false"));
        else if (const auto n = s.getInt(clave))
            datos.insert(clave, QString::number(*n));
    }
    return datos;
}

bool conSesion() { return resultado(Auth::restaurarSesion()).value(QStringLiteral("autenticado")).toBool(); }

} // namespace

class SessionRefusedTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<demo::DemoServer> m_server =
        std::make_unique<demo::DemoServer>(demo::Options{.freePorts = true, .makeMedia = false});
    std::unique_ptr<AlmacenTemporal> m_almacen;
    QStringList m_avisos;

    Json backend(const Json &change = {})
    {
        httplib::Client c(m_server->webOrigin());
        c.set_read_timeout(10);
        auto res = change.is_null() ? c.Get("/__demo/backend")
                                    : c.Post("/__demo/backend", change.dump(), "application/json");
        return res && res->status == 200 ? Json::parse(res->body) : Json();
    }

    QString tokenGuardado() { return resultado(SecretStore::read(Auth::kClaveToken)).value_or(QString()); }

    void iniciarSesion()
    {
        const QVariantMap r = resultado(
            Auth::iniciarSesion(QString::fromLatin1(demo::kDemoEmail), QString::fromLatin1(demo::kDemoPassword)));
        QVERIFY(r.value(QStringLiteral("autenticado")).toBool());
    }

    // The account's addon added, as the user does in My Sources.
    void anadirFuente()
    {
        const QString addon = QString::fromStdString(demo::sourceAddresses(*m_server).addon);
        esperar(VextoSourceService::saveSource(resultado(VextoSourceService::validateSource({}, {}, addon, true))));
    }

    // What several screens ask of the sources at once: streams of three
    // titles, the live-TV playlists (which ask the account again first).
    void pedirAlMismoTiempo()
    {
        auto pedir = [](QCoro::Task<> t) -> QCoro::Task<bool> {
            try {
                co_await std::move(t);
            } catch (...) {
            }
            co_return true;
        };
        auto streams = [](QString id) -> QCoro::Task<> {
            auto t = VextoSourceService::getStreams(QStringLiteral("movie"), id);
            co_await std::move(t);
        };
        auto listas = []() -> QCoro::Task<> {
            auto t = VextoSourceService::downloadTvPlaylists();
            co_await std::move(t);
        };
        std::vector<QCoro::Task<bool>> tareas;
        for (const char *id : {"tt9900101", "tt9900102", "tt9900103"})
            tareas.push_back(pedir(streams(QString::fromLatin1(id))));
        tareas.push_back(pedir(listas()));
        for (auto &t : tareas)
            resultado(std::move(t));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server->start(), m_server->errorString().c_str());
        VextoSourceService::install();
        Auth::alRechazarSesion() = [this](QString mensaje) { m_avisos << mensaje; };
    }

    void cleanupTestCase()
    {
        Auth::alRechazarSesion() = {};
        VextoSourceService::disconnect();
        VextoAuthService::desconectarFuentes() = {};
        m_server.reset();
        SecretStore::useAutomaticBackend();
        Settings::reset();
    }

    void init()
    {
        m_almacen = std::make_unique<AlmacenTemporal>();
        SecretStore::useFileBackendAt(m_almacen->directorio());
        Settings &s = Settings::current();
        s.webOrigin = QString::fromStdString(m_server->webOrigin());
        s.webHostWww = QStringLiteral("www.127.0.0.1");
        s.streamHost = QString::fromStdString(m_server->streamHost());
        s.tmdbApiBase = QString::fromStdString(m_server->tmdbApiBase());
        VextoSourceService::disconnect();
        m_server->knobs().reset();
        m_avisos.clear();
        QVERIFY(!backend(Json{{"reset", true}}).is_null());

        // The local data of two profiles: progress, My List, a preference.
        esperar(PerfilVextoService::cargar());
        const VextoProfile ana = resultado(PerfilVextoService::guardar(std::nullopt, QStringLiteral("Ana"), 3));
        resultado(PerfilVextoService::guardar(std::nullopt, QStringLiteral("Luis"), 5));
        esperar(PerfilVextoService::seleccionar(ana.id));
        esperar(HistorialProgresoService::guardar(101, 600'000, 5'400'000));
        resultado(MiListaService::alternar(Json{{"id", 203}, {"name", "Crónicas del Farol"}, {"media_type", "tv"}}));
        esperar(PreferenciasVextoService::guardarIdioma(QStringLiteral("de")));

        iniciarSesion();
        anadirFuente();
    }

    void cleanup()
    {
        m_server->knobs().reset();
        IdiomaVexto::establecer(QStringLiteral("en"));
        m_almacen.reset();
    }

    // How the session stops working, and whether that ends it here.
    void refusedSessionEndsOnceAndKeepsTheProfiles_data()
    {
        QTest::addColumn<QString>("como");
        QTest::addColumn<bool>("termina");
        QTest::newRow("the backend forgot the session") << "olvidada" << true;
        QTest::newRow("the account's sources answer 401") << "401" << true;
        QTest::newRow("the account's sources fail with 500") << "500" << false;
        QTest::newRow("another host's addon answers 401") << "addon-401" << false;
    }

    void refusedSessionEndsOnceAndKeepsTheProfiles()
    {
        QFETCH(QString, como);
        QFETCH(bool, termina);
        const QString cuenta = KeyValueStore::instance().getString(Auth::kClaveCuenta).value_or(QString());
        QVERIFY(!cuenta.isEmpty());
        const QString token = tokenGuardado();
        QVERIFY(!token.isEmpty());

        if (como == QLatin1String("olvidada")) {
            QVERIFY(!backend(Json{{"reset", true}}).is_null());
        } else if (como == QLatin1String("401") || como == QLatin1String("500")) {
            m_server->knobs().setError("/wp-json/vexto/v1/source/", como.toInt(), demo::Listener::Web);
        } else {
            // A source of the user's own on a host that is not the service's:
            // it never gets the session, whatever it answers.
            VextoUserSource ajena;
            ajena.id = QStringLiteral("ajena");
            ajena.name = QStringLiteral("Addon");
            ajena.url = QString::fromStdString(m_server->tmdbApiBase()).replace(QStringLiteral("/3"), QStringLiteral("/addon/manifest.json"));
            ajena.manifestUrl = ajena.url;
            ajena.tvUrls = {QString::fromStdString(m_server->tmdbApiBase()).replace(QStringLiteral("/3"), QStringLiteral("/addon/tv.m3u"))};
            esperar(VextoSourceService::saveSource(ajena));
            m_server->knobs().setError("/addon/", 401, demo::Listener::Tmdb);
        }
        const QMap<QString, QString> antes = datosLocales();
        const int perfiles = int(perfilesVextoGlobal().size());

        pedirAlMismoTiempo();
        if (termina)
            QTRY_COMPARE_WITH_TIMEOUT(m_avisos.size(), 1, 5000);
        // Later requests of the same screens meet a session already closed.
        pedirAlMismoTiempo();
        QTest::qWait(50);

        if (!termina) {
            QVERIFY(m_avisos.isEmpty());
            QVERIFY(conSesion());
            QCOMPARE(tokenGuardado(), token);
            return;
        }
        QCOMPARE(m_avisos, QStringList{Auth::kMensajeSesionNoValida});
        QCOMPARE(tokenGuardado(), QString());
        QCOMPARE(KeyValueStore::instance().getString(Auth::kClaveEmail), std::optional<QString>());
        QCOMPARE(KeyValueStore::instance().getString(Auth::kClaveNombre), std::optional<QString>());
        // The backend is not asked to end what it no longer has.
        QCOMPARE(backend()["requests"].value("logout", 0), 0);
        // Profiles, progress, My List, preferences, account and device ids stay.
        QCOMPARE(datosLocales(), antes);
        QCOMPARE(int(perfilesVextoGlobal().size()), perfiles);
        QCOMPARE(resultado(HistorialProgresoService::obtener(101)), qint64(600'000));

        // Signing in again works as before, with the account's source.
        iniciarSesion();
        QVERIFY(conSesion());
        m_server->knobs().reset();
        QVERIFY(!resultado(VextoSourceService::refreshSources()).isEmpty());
    }

    // A refusal of a session that has been replaced since, or that arrives
    // after the session ended, does nothing.
    void refusalOfAnotherSessionChangesNothing()
    {
        const QString anterior = tokenGuardado();
        esperar(Auth::cerrarSesion());
        esperar(Auth::sesionRechazada(QStringLiteral("Bearer ") + anterior));
        QVERIFY(m_avisos.isEmpty());

        iniciarSesion();
        const QString actual = tokenGuardado();
        QVERIFY(actual != anterior);
        esperar(Auth::sesionRechazada(QStringLiteral("Bearer ") + anterior));
        QVERIFY(m_avisos.isEmpty());
        QCOMPARE(tokenGuardado(), actual);

        esperar(Auth::sesionRechazada(QStringLiteral("Bearer ") + actual));
        QCOMPARE(m_avisos, QStringList{Auth::kMensajeSesionNoValida});
        QVERIFY(!conSesion());
    }
};

QTEST_GUILESS_MAIN(SessionRefusedTest)
#include "tst_session_refused.moc"
