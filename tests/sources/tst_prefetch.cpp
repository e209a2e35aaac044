// Movie streams prepared ahead: one shared preparation per movie for eight
// minutes, nothing kept that failed or found nothing.

#include "clock.h"
#include "prefetch.h"
#include "servicio_falso.h"

#include <QtTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

const std::string kManifiesto = "/wp-json/vexto/v1/source/k1/manifest.json";

std::string rutaStreams(const char *imdb)
{
    return std::string("/wp-json/vexto/v1/source/k1/stream/movie/") + imdb + ".json";
}

Json pelicula(int id) { return Json{{"id", id}, {"title", "El Faro de Cristal"}, {"media_type", "movie"}}; }

// imdb is Json rather than text so that a test can send null or blanks.
Json detalles(int id, const Json &imdb)
{
    return Json{{"id", id}, {"imdb_id", imdb}, {"title", "El Faro de Cristal"}, {"original_title", "The Glass Lighthouse"}};
}

Json dosStreams()
{
    return Json{{"streams",
                 {Json{{"name", "1080p"}, {"title", "The.Glass.Lighthouse.2024.1080p.mkv"}, {"url", "http://127.0.0.2:1/a.mp4"}},
                  Json{{"name", "720p"}, {"title", "The.Glass.Lighthouse.2024.720p.mkv"}, {"url", "http://127.0.0.2:1/b.mp4"}}}}};
}

} // namespace

// The prepared movies and the clock are global, so init and cleanup reset them around each test.
// The server's request counts are what tells a reused preparation from a new one.
class PrefetchTest : public QObject
{
    Q_OBJECT

    ServicioFalso m_servicio;
    std::unique_ptr<EntornoFuentes> m_entorno;
    std::unique_ptr<VirtualClock> m_reloj;

    int pedidosTmdb(int id) { return m_servicio.pedidos("GET /3/movie/" + std::to_string(id)); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_servicio.start()); }

    void init()
    {
        m_entorno = std::make_unique<EntornoFuentes>(m_servicio);
        m_reloj = std::make_unique<VirtualClock>();
        Clock::setInstance(m_reloj.get());
        FuentesPeliculasVexto::vaciar();
        iniciarSesion();
        m_servicio.servir(kManifiesto, json200({{"resources", {"stream"}}}));
        m_servicio.registrada(true, m_servicio.web(QString::fromStdString(kManifiesto)));
        // Brings the source registered on the server over to the app before the test, since
        // preparing a movie needs one to ask for streams.
        QCOMPARE(resultado(VextoSourceService::listSources()).size(), 1);
    }

    // The order matters: the global clock pointer is cleared before m_reloj frees the clock it
    // points to.
    void cleanup()
    {
        FuentesPeliculasVexto::vaciar();
        Clock::setInstance(nullptr);
        m_reloj.reset();
        m_entorno.reset();
    }

    void sharedForEightMinutes()
    {
        m_servicio.servir("/3/movie/7", json200(detalles(7, "tt0000007")));
        m_servicio.servir(rutaStreams("tt0000007"), json200(dosStreams()));

        // Opening the movie warms; pressing play twice joins that work.
        FuentesPeliculasVexto::precalentarFuentesPelicula(pelicula(7));
        // Both tasks are created before either is waited on, so the calls have to share work that
        // is still under way.
        auto primera = FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(7));
        auto segunda = FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(7));
        const FuentesPreparadas a = resultado(std::move(primera));
        const FuentesPreparadas b = resultado(std::move(segunda));
        QCOMPARE(a.imdbId, QStringLiteral("tt0000007"));
        QCOMPARE(a.fuentes.size(), 2);
        QCOMPARE(b.fuentes, a.fuentes);
        // Three calls, the warming included, cost one request for the details and one for the
        // streams.
        QCOMPARE(pedidosTmdb(7), 1);
        QCOMPARE(m_servicio.pedidos("GET " + rutaStreams("tt0000007")), 1);
        QCOMPARE(m_servicio.consulta("/3/movie/7", "language"), std::string("en-US"));
        QCOMPARE(m_servicio.consulta("/3/movie/7", "api_key"), Settings::current().tmdbApiKey.toStdString());

        // One millisecond before the end of its life the entry still serves and the count stays at
        // 1; at exactly kVidaMs it has expired. The read in between does not extend it, or the
        // second request would not come.
        m_reloj->advance(FuentesPeliculasVexto::kVidaMs - 1);
        resultado(FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(7)));
        QCOMPARE(pedidosTmdb(7), 1);
        m_reloj->advance(1);
        resultado(FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(7)));
        QCOMPARE(pedidosTmdb(7), 2);
        QCOMPARE(m_servicio.pedidos("GET " + rutaStreams("tt0000007")), 2);
    }

    void nothingKeptWithoutStreams_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("imdb");
        QTest::addColumn<Json>("streams");
        QTest::addColumn<QString>("error");  // "" : finishes with no streams
        QTest::newRow("no IMDb id") << 200 << Json() << dosStreams() << "imdb";
        QTest::newRow("blank IMDb id") << 200 << Json("  ") << dosStreams() << "imdb";
        // The body is complete, so only the 404 status can cause the failure.
        QTest::newRow("details refused") << 404 << Json("tt0000007") << dosStreams() << "details";
        // The three entries are dropped for different reasons: an ftp address, no address at all,
        // and not being an object. An empty result is not an error, yet it is not kept either.
        QTest::newRow("no stream survives ranking")
            << 200 << Json("tt0000007")
            << Json{{"streams", {Json{{"url", "ftp://x/1.mkv"}}, Json{{"name", "sin url"}}, 5}}} << "";
    }

    void nothingKeptWithoutStreams()
    {
        QFETCH(int, status);
        QFETCH(Json, imdb);
        QFETCH(Json, streams);
        QFETCH(QString, error);
        m_servicio.servir("/3/movie/8", {status, detalles(8, imdb).dump(), "application/json", 0});
        m_servicio.servir(rutaStreams("tt0000007"), json200(streams));

        // The second round proves that nothing was kept: a remembered failure would leave the
        // request count at 1.
        for (int intento = 1; intento <= 2; ++intento) {
            try {
                const FuentesPreparadas r = resultado(FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(8)));
                // Returning normally is right only for the row with an empty error; for the others
                // this check fails because no exception came.
                QVERIFY(error.isEmpty());
                QVERIFY(r.fuentes.isEmpty());
            } catch (const std::runtime_error &e) {
                QCOMPARE(QString::fromUtf8(e.what()), error);
            }
            QCOMPARE(FuentesPeliculasVexto::entradas(), 0);
            QCOMPARE(pedidosTmdb(8), intento);  // asked again every time
        }
    }

    void newSourceEmptiesTheCache()
    {
        m_servicio.servir("/3/movie/7", json200(detalles(7, "tt0000007")));
        m_servicio.servir(rutaStreams("tt0000007"), json200(dosStreams()));
        resultado(FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(7)));
        QCOMPARE(FuentesPeliculasVexto::entradas(), 1);

        auto lista = VextoSourceService::listSources();
        const VextoUserSource actual = resultado(std::move(lista)).value(0);
        // The same source is saved back unchanged, so it is the save itself that empties the
        // cache, not a different address.
        esperar(VextoSourceService::saveSource(actual));
        QCOMPARE(FuentesPeliculasVexto::entradas(), 0);
    }

    void accountCheckKeepsTheCacheWhileTheSourceIsTheSame()
    {
        m_servicio.servir("/3/movie/7", json200(detalles(7, "tt0000007")));
        m_servicio.servir(rutaStreams("tt0000007"), json200(dosStreams()));
        resultado(FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(7)));
        // The server still reports the registered source here, so the refresh must leave the
        // prepared movie alone. The same call after the removal has to drop it.
        resultado(VextoSourceService::refreshSources());
        QCOMPARE(FuentesPeliculasVexto::entradas(), 1);

        m_servicio.registrada(false);  // removed on another device
        resultado(VextoSourceService::refreshSources());
        QCOMPARE(FuentesPeliculasVexto::entradas(), 0);
    }

    void olderFailureLeavesTheNewerPreparation()
    {
        // The first preparation is slow and then fails...
        m_servicio.servir("/3/movie/9", {500, "{}", "application/json", 300});
        m_servicio.servir(rutaStreams("tt0000009"), json200(dosStreams()));
        auto lenta = FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(9));
        // Waiting for the request to arrive makes sure it has met the slow 500 answer before that
        // path is given the good one below.
        QTRY_COMPARE(pedidosTmdb(9), 1);

        // ...while the cache was emptied and a newer one succeeded.
        FuentesPeliculasVexto::vaciar();
        m_servicio.servir("/3/movie/9", json200(detalles(9, "tt0000009")));
        resultado(FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(9)));
        QCOMPARE(FuentesPeliculasVexto::entradas(), 1);

        try {
            resultado(std::move(lenta));
            QFAIL("the slow preparation should fail");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("details"));
        }
        // Both preparations are for movie 9, and the late failure may only clear up after itself,
        // so the newer entry must still be there. The total stays at two requests: the slow one
        // and the newer one.
        QCOMPARE(FuentesPeliculasVexto::entradas(), 1);
        resultado(FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(9)));
        QCOMPARE(pedidosTmdb(9), 2);
    }

    void sourceErrorsReachTheCaller()
    {
        m_servicio.servir("/3/movie/7", json200(detalles(7, "tt0000007")));
        m_servicio.servir(rutaStreams("tt0000007"), rechazo(403, "vexto_source_not_activated"));
        // A refusal by the source keeps its type and code on the way to the caller, unlike failed
        // details, which arrive as the plain texts "imdb" and "details".
        const auto e = errorDe<VextoContentException>(FuentesPeliculasVexto::prepararFuentesPelicula(pelicula(7)));
        QVERIFY(e && e->code() == QStringLiteral("vexto_source_not_activated"));
        QCOMPARE(FuentesPeliculasVexto::entradas(), 0);
        // Warming swallows it.
        FuentesPeliculasVexto::precalentarFuentesPelicula(pelicula(7));
        // Nobody waits for a warm-up, so the count is polled. The second request shows that the
        // failed preparation was not reused.
        QTRY_COMPARE(pedidosTmdb(7), 2);
    }
};

QTEST_GUILESS_MAIN(PrefetchTest)
#include "tst_prefetch.moc"
