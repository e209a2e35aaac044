// What the catalogue, the detail pages, the search tab and the stream preparation send to
// TMDB, as the service double's TMDB receives it: the path, the query keys in
// their order (api_key first) and the language, for every kind of request,
// with the interface in Portuguese.
#include "auth_service.h"
#include "catalog_state.h"
#include "demo_server.h"
#include "history.h"
#include "language.h"
#include "movie_detail_state.h"
#include "prefetch.h"
#include "search_screen_state.h"
#include "secrets.h"
#include "series_detail_state.h"
#include "service_backend.h"
#include "service_sources.h"
#include "settings.h"
#include "source_service.h"
#include "store.h"
#include "tareas.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <httplib.h>
#include <nlohmann/json.hpp>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// The history entry saved in initTestCase uses this id, and one row looks for exactly
// /3/movie/987654, so the id must differ from the 101 and 102 that the other movie flows use.
constexpr qint64 kMovieOutsideTheRows = 987654;  // only in the watch history

// Keys and values are held apart because QMap sorts by key and would lose the order sent. A
// repeated key would appear twice in keys, while values would keep only its last value.
struct Sent {
    QString path;
    QStringList keys;                 // in the order sent
    QMap<QString, QString> values;    // as sent, still encoded
};

// Splits a logged target without decoding it: "/3/tv/203/similar?api_key=k&page=1" gives the path
// "/3/tv/203/similar", the keys api_key and page, and the values k and 1. Escapes such as %20 stay
// as they were sent, so the rows must spell them that way too.
Sent parse(const QString &target)
{
    Sent s;
    const qsizetype q = target.indexOf(QLatin1Char('?'));
    // With no "?" q is -1, and left() with a negative length returns the whole string, so the path
    // is still complete.
    s.path = target.left(q);
    if (q < 0)
        return s;
    for (const QString &pair : target.mid(q + 1).split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // The same rule covers a pair without "=": the whole text becomes the key, and its value
        // is stored empty.
        const QString key = pair.left(eq);
        s.keys << key;
        s.values.insert(key, eq < 0 ? QString() : pair.mid(eq + 1));
    }
    return s;
}

} // namespace

// initTestCase runs the flows and fills m_sent once; each row of requests_data then has requests()
// filter that same list. The rows send nothing themselves, so a new kind of request needs both a
// flow above and a row below.
class TmdbRequestsTest : public QObject
{
    Q_OBJECT

    demo::DemoServer m_server{demo::Options{.freePorts = true, .makeMedia = false}};
    QTemporaryDir m_dir;
    QList<Sent> m_sent;

private Q_SLOTS:
    // Every flow runs once; the rows below check what it sent.
    void initTestCase()
    {
        QVERIFY2(m_server.start(), m_server.errorString().c_str());
        KeyValueStore::openAt(m_dir.filePath(QStringLiteral("vexto-store.sqlite3")));
        SecretStore::useFileBackendAt(m_dir.path());
        // The reset comes before the address assignments, so the server's addresses are applied on
        // top of it and are in place before the first service call.
        Settings::reset();
        Settings::current().webOrigin = QString::fromStdString(m_server.webOrigin());
        Settings::current().streamHost = QString::fromStdString(m_server.streamHost());
        Settings::current().tmdbApiBase = QString::fromStdString(m_server.tmdbApiBase());
        Settings::current().tmdbImageBase = QString::fromStdString(m_server.tmdbImageBase());
        Settings::current().justWatchGraphqlUrl = QString::fromStdString(m_server.chartsGraphqlUrl());
        Settings::current().justWatchOrigin = QString::fromStdString(m_server.chartsOrigin());
        Settings::current().justWatchImageBase = QString::fromStdString(m_server.chartsImageBase());
        // Set before any flow runs, since the rows expect pt-BR everywhere except in the two
        // top-10 searches.
        IdiomaVexto::establecer(QStringLiteral("pt"));

        const QVariantMap sesion = resultado(VextoAuthService::iniciarSesion(QString::fromLatin1(demo::kDemoEmail),
                                                                             QString::fromLatin1(demo::kDemoPassword)));
        QVERIFY(sesion.value(QStringLiteral("autenticado")).toBool());
        const demo::SourceAddresses d = demo::sourceAddresses(m_server);
        esperar(VextoSourceService::saveSource(
            resultado(VextoSourceService::validateSource({}, {}, QString::fromStdString(d.addon), true))));
        // Saved before the catalogue flow, whose last call completes the movies of the history and
        // is expected to ask for this id.
        esperar(HistorialProgresoService::guardar(kMovieOutsideTheRows, 600'000));

        {
            CatalogoGridStateRD catalogo;
            esperar(catalogo.cargarCatalogoTMDB());
            esperar(catalogo.cargarCatalogoSeriesTMDB());
            esperar(catalogo.cargarTopGeneralUSA());
            esperar(catalogo.completarPeliculasDelHistorial());
        }
        {
            DetallePeliculaScreenState pelicula;
            // Each flow has its own id because requests() checks every request that matches a row.
            // Movie 101 is expected with append_to_response and 102 without it; with a shared id,
            // the row that lists only language would also match the detail request and fail on its
            // keys.
            pelicula.setPelicula(Json{{"id", 101}, {"title", "X"}});
            pelicula.iniciar();
            // iniciar() gives nothing to wait on here, so the event loop is polled for up to 5
            // seconds until details arrive. Without this the state would leave its scope at once,
            // perhaps before its request was answered.
            QTRY_VERIFY_WITH_TIMEOUT(!pelicula.detalles().empty(), 5000);
        }
        (void)resultado(FuentesPeliculasVexto::descargarFuentesPelicula(Json{{"id", 102}, {"title", "Y"}}));
        {
            DetalleSerieScreenState serie;
            serie.setSerie(Json{{"id", 203}, {"name", "Z"}});
            esperar(serie.cargarDatosSerie());
            esperar(serie.cargarSimilares());
        }

        {
            SearchScreenState busqueda;
            esperar(busqueda.cargarDescubrimientoTarea());
            esperar(busqueda.ejecutarBusqueda(QStringLiteral("faro de cristal")));
        }

        // The client takes only scheme, host and port, so the last two characters of the API base,
        // its "/3", are cut off. A base with a longer or shorter ending would need another count.
        httplib::Client c(m_server.tmdbApiBase().substr(0, m_server.tmdbApiBase().size() - 2));
        auto state = c.Post("/__demo/tmdb", "{}", "application/json");
        // The log is fetched after the last flow, as a request sent later would not be in m_sent.
        // The result is checked first because it is dereferenced on the next line.
        QVERIFY(state);
        const auto body = nlohmann::ordered_json::parse(state->body);
        for (const auto &target : body["log"])
            m_sent << parse(QString::fromStdString(target.get<std::string>()));
        QVERIFY2(!m_sent.isEmpty(), state ? state->body.substr(0, 300).c_str() : "no answer");
    }

    void cleanupTestCase()
    {
        // Disconnecting comes first, while the store, the secrets and the settings are still those
        // the test used.
        VextoSourceService::disconnect();
        IdiomaVexto::establecer(QStringLiteral("en"));
        KeyValueStore::openAt(m_dir.filePath(QStringLiteral("unused/vexto-store.sqlite3")));
        SecretStore::useAutomaticBackend();
        Settings::reset();
    }

    void requests_data()
    {
        QTest::addColumn<QString>("path");       // a pattern of the whole path
        QTest::addColumn<QStringList>("keys");   // after api_key, in order
        QTest::addColumn<QString>("language");
        // These pairs select requests rather than assert on them: if no request carries the
        // expected value, the row fails with "nothing was sent to", not with a comparison of
        // values.
        QTest::addColumn<QStringList>("fixed");  // "key=value" as sent, telling the kind apart

        const QStringList lp{"language", "page"};
        QTest::newRow("movies now playing") << "/3/movie/now_playing" << lp << "pt-BR" << QStringList{};
        QTest::newRow("movies trending this week") << "/3/trending/movie/week" << lp << "pt-BR" << QStringList{};
        // with_genres is not fixed, so one row covers every genre requested with this sort order.
        QTest::newRow("movies by genre")
            << "/3/discover/movie" << QStringList{"language", "sort_by", "with_genres", "page"} << "pt-BR"
            << QStringList{"sort_by=popularity.desc"};
        QTest::newRow("series on the air") << "/3/tv/on_the_air" << lp << "pt-BR" << QStringList{};
        QTest::newRow("series trending this week") << "/3/trending/tv/week" << lp << "pt-BR" << QStringList{};
        // Values are compared undecoded, so the "|" between the two genres is written %7C. Series
        // requests for other genres are skipped by this row.
        QTest::newRow("series by two genres")
            << "/3/discover/tv" << QStringList{"language", "sort_by", "with_genres", "page"} << "pt-BR"
            << QStringList{"sort_by=popularity.desc", "with_genres=80%7C9648"};
        QTest::newRow("movie details for the watch history")
            << QStringLiteral("/3/movie/%1").arg(kMovieOutsideTheRows) << QStringList{"language"} << "pt-BR"
            << QStringList{};
        QTest::newRow("movie detail page") << "/3/movie/101" << QStringList{"language", "append_to_response"}
                                           << "pt-BR" << QStringList{"append_to_response=credits,similar"};
        QTest::newRow("movie IMDb id before the sources") << "/3/movie/102" << QStringList{"language"} << "pt-BR"
                                                          << QStringList{};
        QTest::newRow("series detail page") << "/3/tv/203" << QStringList{"language", "append_to_response"}
                                            << "pt-BR" << QStringList{"append_to_response=external_ids,credits"};
        // The pattern accepts any season number, so all season requests of the series are checked
        // by this one row.
        QTest::newRow("season episodes") << "/3/tv/203/season/\\d+" << QStringList{"language"} << "pt-BR"
                                         << QStringList{};
        QTest::newRow("similar series") << "/3/tv/203/similar" << lp << "pt-BR" << QStringList{"page=1"};
        // These searches are expected in en-US although the interface is in Portuguese. The year
        // key is part of the exact list, so a matching search sent without it fails.
        QTest::newRow("top-10 movie matching")
            << "/3/search/movie" << QStringList{"language", "include_adult", "query", "year"} << "en-US"
            << QStringList{"include_adult=false"};
        QTest::newRow("top-10 series matching")
            << "/3/search/tv" << QStringList{"language", "include_adult", "query", "first_air_date_year"} << "en-US"
            << QStringList{"include_adult=false"};
        QTest::newRow("search tab trending today") << "/3/trending/all/day" << QStringList{"language"} << "pt-BR"
                                                   << QStringList{};
        QTest::newRow("search tab trending this week") << "/3/trending/all/week" << QStringList{"language"} << "pt-BR"
                                                       << QStringList{};
        QTest::newRow("search tab popular movies")
            << "/3/movie/popular" << QStringList{"language", "region", "page"} << "pt-BR"
            << QStringList{"region=US", "page=1"};
        QTest::newRow("search tab popular series") << "/3/tv/popular" << lp << "pt-BR" << QStringList{"page=1"};
        QTest::newRow("search tab search")
            << "/3/search/multi" << QStringList{"language", "include_adult", "query", "page"} << "pt-BR"
            << QStringList{"include_adult=false", "query=faro%20de%20cristal", "page=1"};
    }

    void requests()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, keys);
        QFETCH(QString, language);
        QFETCH(QStringList, fixed);
        // Anchoring makes the pattern cover the whole path; otherwise /3/tv/203 would also match
        // /3/tv/203/similar and the season requests, whose keys differ.
        const QRegularExpression whole(QRegularExpression::anchoredPattern(path));
        // A request is of this kind when its path matches and it carries the
        // fixed pairs; then every key, its order and the language must be right.
        auto ofThisKind = [&](const Sent &s) {
            if (!whole.match(s.path).hasMatch())
                return false;
            for (const QString &pair : fixed) {
                const qsizetype eq = pair.indexOf(QLatin1Char('='));
                // A key that was not sent yields an empty string, which differs from the non-empty
                // values in the rows, so such a request is passed over.
                if (s.values.value(pair.left(eq)) != pair.mid(eq + 1))
                    return false;
            }
            return true;
        };
        int seen = 0;
        for (const Sent &s : std::as_const(m_sent)) {
            if (!ofThisKind(s))
                continue;
            ++seen;
            // value(0) gives an empty string when there are no keys, so a request without a query
            // fails the comparison instead of reading out of range.
            QCOMPARE(s.keys.value(0), QStringLiteral("api_key"));
            QCOMPARE(s.values.value(QStringLiteral("api_key")), Settings::current().tmdbApiKey);
            // Both lists must be equal, so an extra, missing or moved key fails the row. mid(1)
            // drops api_key, which the rows leave out.
            QCOMPARE(s.keys.mid(1), keys);
            QCOMPARE(s.values.value(QStringLiteral("language")), language);
        }
        // Without this count, a row that matched no request would pass without having compared
        // anything.
        QVERIFY2(seen > 0, qPrintable(QStringLiteral("nothing was sent to ") + path));
    }
};

QTEST_GUILESS_MAIN(TmdbRequestsTest)
#include "tst_tmdb_requests.moc"
