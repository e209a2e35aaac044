// A movie's page against a scripted TMDB and addon: details, cast and
// similar titles, the facts line, the error view and its retry, My List, and
// the road to the player (resume rule, the question, double presses,
// failures and the retry that asks again); the page's keyboard.

#include "alert.h"
#include "detail_common.h"
#include "history.h"
#include "language.h"
#include "movie_detail_state.h"
#include "mpv_library.h"
#include "my_list.h"
#include "preferences.h"
#include "prefetch.h"
#include "servicio_falso.h"
#include "bytes_prueba.h"
#include "ventana_detalle.h"

#include "variante.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Drives a movie page's state object, and in the later tests its QML view, against a local service
// whose answers are scripted path by path. Before a test runs, the environment is rebuilt, the
// shared services are reset, and a manifest, a details answer and a stream answer are put in
// place; a test then replaces the answers it wants different. An action starts asynchronous work,
// so a test presses or calls, waits with the QTRY macros, and reads the state, the launch signal
// and the service's request counts. The plugin imports link the static QML modules in, and pages
// loaded from qrc:/qt/qml need them.
Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)

using namespace vexto;
using namespace vexto::pruebas;

namespace {

const std::string kManifiesto = "/wp-json/vexto/v1/source/k1/manifest.json";
// The last part of the path is the IMDb id that detalles() carries, so a stream request lands here
// when the id has been read from the details.
const std::string kStreams = "/wp-json/vexto/v1/source/k1/stream/movie/tt0000007.json";

// The record a caller hands to the page. Its title differs from the one in detalles(), which lets
// a test tell where a shown text came from, and it has no rating, date, IMDb id or media_type.
Json pelicula() { return Json{{"id", 7}, {"title", "El Faro de Cristal"}, {"poster_path", "/p.jpg"}}; }

Json detalles()
{
    // Twelve people, with the odd cases in front: number 0 has a null photo, number 1 a blank
    // name, and the roles carry spaces to be trimmed.
    Json reparto = Json::array();
    for (int i = 0; i < 12; ++i)
        reparto.push_back({{"name", i == 1 ? "  " : "Actor " + std::to_string(i)}, {"character", " Papel "}, {"profile_path", i == 0 ? Json() : Json("/a.jpg")}});
    // A bare number among the objects, at index 2. Skipped before counting, the first ten people
    // are 0 to 9 and "Actor 2" stays third; counted as an entry, it would leave nine.
    reparto.insert(reparto.begin() + 2, Json(5));
    return Json{{"id", 7},
                {"imdb_id", "tt0000007"},
                {"title", "The Glass Lighthouse"},
                {"vote_average", 7.46},
                {"backdrop_path", "/b.jpg"},
                {"credits", {{"cast", reparto}}},
                {"similar", {{"results", {Json{{"id", 8}, {"title", "Otra"}}, Json("x"), Json{{"id", 9}, {"poster_path", nullptr}}}}}}};
}

Json streams()
{
    return Json{{"streams", {Json{{"name", "1080p"}, {"title", "The.Glass.Lighthouse.1080p.mkv"}, {"url", "http://127.0.0.2:1/a.mp4"}}}}};
}

} // namespace

// Qt Test calls the private slots: init and cleanup around a test function, once per row when it
// has a matching _data slot. The helpers above the slots are not run as tests.
class TstMovieDetail : public QObject
{
    Q_OBJECT

    ServicioFalso m_servicio;
    // Rebuilt in init and dropped in cleanup. It is given the service, so it is declared after it
    // and destroyed before it.
    std::unique_ptr<EntornoFuentes> m_entorno;

    // Makes the service report one source at the manifest's address and refreshes until the client
    // has exactly that one. kManifiesto has to be served before this call; a test that removed the
    // source calls it again to bring it back.
    void registrarFuente()
    {
        m_servicio.registrada(true, m_servicio.web(QString::fromStdString(kManifiesto)));
        VextoSourceService::clearPlaybackCaches();
        QCOMPARE(resultado(VextoSourceService::refreshSources()).size(), 1);
    }

    // Until the movie's shared stream request has its answer, and a little
    // more for whoever waited on it.
    static void esperarLasFuentes()
    {
        // Asking for the same movie joins the request already running instead of starting another,
        // which the request counts in the cancelling tests confirm. A failed request is an
        // expected ending there, so its exception is dropped.
        try {
            resultado(FuentesPeliculasVexto::prepararFuentesPelicula(pelicula()));
        } catch (...) {
        }
        QTest::qWait(50);
    }

    // The state holds just the caller's record; a test that wants the details awaits
    // cargarSimilaresDeTMDB itself. The page is returned by pointer so that a test can destroy it
    // halfway.
    std::unique_ptr<DetallePeliculaScreenState> pagina()
    {
        auto p = std::make_unique<DetallePeliculaScreenState>();
        p->setPelicula(pelicula());
        return p;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_servicio.start()); }

    void init()
    {
        // Order matters: the new environment comes first, then progress, My List, preferences and
        // prepared streams are emptied so that nothing carries over from the test before. The
        // answers are scripted before registrarFuente, which refreshes against them.
        m_entorno = std::make_unique<EntornoFuentes>(m_servicio);
        IdiomaVexto::establecer(QStringLiteral("es"));
        HistorialProgresoService::reiniciarParaPruebas();
        MiListaService::reiniciarParaPruebas();
        PreferenciasReproduccionPerfilService::reiniciarParaPruebas();
        FuentesPeliculasVexto::vaciar();
        iniciarSesion();
        m_servicio.servir(kManifiesto, json200({{"resources", {"stream"}}}));
        m_servicio.servir("/3/movie/7", json200(detalles()));
        m_servicio.servir(kStreams, json200(streams()));
        registrarFuente();
    }

    void cleanup()
    {
        // Prepared streams are emptied while the environment they were asked in still exists.
        FuentesPeliculasVexto::vaciar();
        m_entorno.reset();
    }

    void minutos_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("texto");
        QTest::newRow("9 s") << qint64(9'000) << "0:09";
        // 4,503,000 ms are 4,503 s, which is 75 × 60 + 3. Minutes are not turned into hours, and
        // the seconds are padded to two digits.
        QTest::newRow("1 h 15 min 3 s") << qint64(4'503'000) << "75:03";
        QTest::newRow("30 min") << qint64(1'800'000) << "30:00";
    }
    void minutos()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, texto);
        QCOMPARE(formatearMinutos(ms), texto);
    }

    void detallesRepartoYSimilares()
    {
        auto p = pagina();
        // Loading is already reported before anything is requested, so a new page does not pass
        // for one without similar titles.
        QVERIFY(p->cargandoSimilares());
        QCOMPARE(p->titulo(), QStringLiteral("El Faro de Cristal"));
        // The caller's record has no vote, and a dash stands in for it; 7.46 from the details is
        // then rounded to one decimal, 7.5.
        QCOMPARE(p->valoracion(), QStringLiteral("—"));
        esperar(p->cargarSimilaresDeTMDB());
        QVERIFY(!p->cargandoSimilares());
        QCOMPARE(p->titulo(), QStringLiteral("The Glass Lighthouse"));
        QCOMPARE(p->valoracion(), QStringLiteral("7.5"));
        QVERIFY(p->fondo().endsWith(QStringLiteral("/w1280/b.jpg")));
        // Cast and similar titles travel inside the details answer, so one request fills the whole
        // page.
        QCOMPARE(m_servicio.consulta("/3/movie/7", "append_to_response"), std::string("credits,similar"));
        const QVariantList reparto = p->reparto();
        QCOMPARE(reparto.size(), 10); // the first ten objects
        // A null profile_path gives an empty photo, not an address built from nothing.
        QCOMPARE(reparto.at(0).toMap().value("foto").toString(), QString());
        // The blank name still takes its place in the list, under a substitute text.
        QCOMPARE(reparto.at(1).toMap().value("nombre").toString(), QStringLiteral("Sin nombre"));
        QCOMPARE(reparto.at(2).toMap().value("nombre").toString(), QStringLiteral("Actor 2"));
        QCOMPARE(reparto.at(2).toMap().value("personaje").toString(), QStringLiteral("Papel"));
        const QVariantList similares = p->similares();
        // Three results came in; the string is dropped and the two objects are kept.
        QCOMPARE(similares.size(), 2);
        // The results carry no media_type. It is added to the record, because an id alone does not
        // tell a movie from a series.
        QCOMPARE(similares.at(0).toMap().value("registro").toMap().value("media_type").toString(), QStringLiteral("movie"));
        QCOMPARE(similares.at(1).toMap().value("poster").toString(), QString());
    }

    // Details that cannot be had: the caller's record stays, the page shows
    // its error view; the retry asks again at once and the page fills.
    void detallesFallidosYReintento_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::newRow("status 500") << 500 << QByteArray("{}");
        // Served as application/json like the other rows, so the failure has to be found by
        // parsing the body.
        QTest::newRow("status 200, an HTML page") << 200 << QByteArray("<html>busy</html>");
        // Valid JSON of the wrong shape: an array parses well but has no fields to read.
        QTest::newRow("status 200, not an object") << 200 << QByteArray("[1, 2]");
    }
    void detallesFallidosYReintento()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        m_servicio.servir("/3/movie/7", {status, cuerpo.toStdString(), "application/json", 0});
        auto p = pagina();
        esperar(p->cargarSimilaresDeTMDB());
        QVERIFY(p->error());
        QVERIFY(!p->cargandoSimilares());
        QVERIFY(p->similares().isEmpty());
        QCOMPARE(p->titulo(), QStringLiteral("El Faro de Cristal"));
        QCOMPARE(p->sinopsis(), QStringLiteral("Sin descripción disponible para esta película."));
        // The year comes from the details alone, so without them it is empty, while the title
        // falls back on the caller's record.
        QCOMPARE(p->anio(), QString());

        m_servicio.servir("/3/movie/7", json200(detalles()));
        // Counted from here, so the failed first request stays out of the sum below.
        const int antes = m_servicio.pedidos("GET /3/movie/7");
        p->reintentar();
        // Checked with no wait in between: reintentar clears the error and raises the retrying
        // flag before it returns.
        QVERIFY(!p->error());
        QVERIFY(p->reintentando());
        p->reintentar();  // while it runs: one request
        QTRY_VERIFY(!p->reintentando());
        QVERIFY(!p->error());
        QCOMPARE(p->titulo(), QStringLiteral("The Glass Lighthouse"));
        QCOMPARE(p->similares().size(), 2);
        // The page's request and the streams' prefetch, nothing more.
        QCOMPARE(m_servicio.pedidos("GET /3/movie/7") - antes, 2);
    }

    // Year, running time and genres, from the details only: a real TMDB
    // answer, then the odd ones.
    void ficha_data()
    {
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("anio");
        QTest::addColumn<QString>("duracion");
        QTest::addColumn<QString>("generos");
        QTest::newRow("TMDB's movie 550") << vexto::test::fixture(QStringLiteral("tmdb/18months_movie_details.json")) << "1999"
                                          << "2 h 19 min" << "Drama, Thriller, Comedy";
        // Lays the given fields over detalles(), which has no runtime, release_date or genres, so
        // a field left out of a row is also missing from the answer.
        auto fila = [](const char *nombre, Json extra, const char *anio, const char *duracion, const char *generos) {
            Json d = detalles();
            d.update(extra);
            QTest::newRow(nombre) << QByteArray::fromStdString(d.dump()) << anio << duracion << generos;
        };
        // 30 February does not exist, so no year is shown although the text begins with 2024.
        // Under an hour, the hours part is left out.
        fila("45 min, an impossible date", {{"runtime", 45}, {"release_date", "2024-02-30"}}, "", "45 min", "");
        // 120 minutes divide into 2 hours with nothing left, and the minutes part is dropped.
        fila("whole hours", {{"runtime", 120}, {"release_date", "2024-01-05"}, {"genres", Json::array()}}, "2024", "2 h", "");
        // A runtime of zero counts as unknown and gives an empty text, as the null fields do.
        fila("zero, null", {{"runtime", 0}, {"release_date", nullptr}, {"genres", nullptr}}, "", "", "");
        // 61.9 is cut to 61 minutes, 1 h 1 min; rounding would give 1 h 2 min. Among the genres
        // the name is trimmed first, so the second "Acción" is a duplicate; the empty name and the
        // bare string are skipped.
        fila("odd genres",
             {{"runtime", 61.9},
              {"release_date", ""},
              {"genres", Json::array({Json{{"id", 1}, {"name", " Acción "}}, Json{{"id", 2}, {"name", ""}}, Json("x"),
                                      Json{{"id", 3}, {"name", "Acción"}}, Json{{"id", 4}, {"name", "Drama"}}})}},
             "", "1 h 1 min", "Acción, Drama");
    }
    void ficha()
    {
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, anio);
        QFETCH(QString, duracion);
        QFETCH(QString, generos);
        m_servicio.servir("/3/movie/7", {200, cuerpo.toStdString(), "application/json", 0});
        auto p = pagina();
        QCOMPARE(p->duracion(), QString());  // the caller's record has none
        esperar(p->cargarSimilaresDeTMDB());
        QVERIFY(!p->error());
        QCOMPARE(p->anio(), anio);
        QCOMPARE(p->duracion(), duracion);
        QCOMPARE(p->generos(), generos);
    }

    // The play button resumes past 10 s of saved progress, and follows the
    // progress as the player saves it.
    void continuarDesde_data()
    {
        QTest::addColumn<qint64>("guardada");
        QTest::addColumn<QString>("texto");
        QTest::newRow("none") << qint64(0) << "";
        // The limit itself does not count as progress: 10,000 ms gives no text and 11,000 ms gives
        // 0:11.
        QTest::newRow("10 s") << qint64(10'000) << "";
        QTest::newRow("11 s") << qint64(11'000) << "0:11";
        QTest::newRow("1 h 15 min 3 s") << qint64(4'503'000) << "75:03";
    }
    void continuarDesde()
    {
        QFETCH(qint64, guardada);
        QFETCH(QString, texto);
        // The row with 0 saves too, so a stored zero has to read the same as no progress.
        esperar(HistorialProgresoService::guardar(7, guardada));
        esperar(HistorialProgresoService::guardar(8, 60'000));  // another movie
        auto p = pagina();
        QCOMPARE(p->continuarDesde(), texto);
        // Attached after the page has read its first value, so it counts just the changes that
        // follow. Without that signal a bound button would keep the old time.
        QSignalSpy cambios(p.get(), &DetallePeliculaScreenState::cambiado);
        // 125,000 ms are 125 s, which is 2:05. The page already exists and has to pick it up by
        // itself.
        esperar(HistorialProgresoService::guardar(7, 125'000));
        QVERIFY(cambios.count() > 0);
        QCOMPARE(p->continuarDesde(), QStringLiteral("2:05"));
        esperar(HistorialProgresoService::eliminar(7));
        QCOMPARE(p->continuarDesde(), QString());
    }

    void miListaGuardaElRegistroDelLlamador()
    {
        auto p = pagina();
        esperar(p->cargarSimilaresDeTMDB());
        QVERIFY(!p->enMiLista());
        p->alternarMiLista();
        QTRY_VERIFY(p->enMiLista());
        QCOMPARE(AlertaVexto::instance()->texto(), QStringLiteral("Añadido a Mi Lista"));
        // The caller's record had no media_type, yet the entry is found as a movie and, on the
        // next line, not as a series with the same id: both fields make up the key.
        QVERIFY(MiListaService::contiene(Json{{"id", 7}, {"media_type", "movie"}}));
        QVERIFY(!MiListaService::contiene(Json{{"id", 7}, {"media_type", "tv"}}));
        p->alternarMiLista();
        QTRY_VERIFY(!p->enMiLista());
    }

    // The resume rule: up to 10 s plays from the start; more asks, unless
    // forced (play-directly mode) or the profile resumes by itself.
    void reanudar_data()
    {
        QTest::addColumn<qint64>("guardada");
        QTest::addColumn<bool>("forzar");
        QTest::addColumn<bool>("automatico");
        QTest::addColumn<bool>("pregunta");
        QTest::addColumn<qint64>("inicio");
        QTest::newRow("10 s: desde el principio") << qint64(10'000) << false << false << false << qint64(0);
        // The -1 is a placeholder: this row's start is known once the question is answered, and
        // the test body then puts the saved position in its place.
        QTest::newRow("11 s: pregunta") << qint64(11'000) << false << false << true << qint64(-1);
        QTest::newRow("directo a los 30 min") << qint64(1'800'000) << true << false << false << qint64(1'800'000);
        QTest::newRow("preferencia de continuar") << qint64(11'000) << false << true << false << qint64(11'000);
    }
    void reanudar()
    {
        QFETCH(qint64, guardada);
        QFETCH(bool, forzar);
        QFETCH(bool, automatico);
        QFETCH(bool, pregunta);
        QFETCH(qint64, inicio);
        esperar(HistorialProgresoService::guardar(7, guardada));
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(automatico, std::nullopt));
        auto p = pagina();
        QSignalSpy abrir(p.get(), &DetallePeliculaScreenState::abrirReproductor);
        p->verificarYReproducir(forzar);
        if (pregunta) {
            QTRY_VERIFY(!p->preguntaReanudar().isEmpty());
            QCOMPARE(p->preguntaReanudar(), QStringLiteral("¿Deseas continuar viendo desde 0:11 o ver desde el principio?"));
            // The check stays open while the question waits; this is what makes further presses be
            // ignored until it is answered or dismissed.
            QVERIFY(p->verificando());
            // false continues from the saved position and true starts again from zero.
            p->responderReanudar(false);
            inicio = guardada;
        }
        QTRY_COMPARE(abrir.count(), 1);
        QTRY_VERIFY(!p->verificando());
        QVERIFY(!p->cargandoFuentes());
        const QVariantMap parametros = abrir.first().first().toMap();
        QCOMPARE(parametros.value("posicionInicialMs").toLongLong(), inicio);
        QCOMPARE(parametros.value("contenidoId").toLongLong(), qint64(7));
        // The title handed to the player is the caller's, not the one from the details, while the
        // IMDb id can come only from the details. This page never loaded them itself, so the
        // launch fetched them.
        QCOMPARE(parametros.value("titulo").toString(), QStringLiteral("El Faro de Cristal"));
        QCOMPARE(parametros.value("imdbId").toString(), QStringLiteral("tt0000007"));
        QCOMPARE(parametros.value("tipo").toString(), QStringLiteral("movie"));
        QCOMPARE(parametros.value("fuentes").toList().size(), 1);
        QCOMPARE(parametros.value("fuentes").toList().first().toMap().value("url").toString(),
                 QStringLiteral("http://127.0.0.2:1/a.mp4"));
    }

    void dosPulsacionesUnaPreguntaYDescartarlaNoAbreNada()
    {
        // 60 s is above the 10 s limit, so the press leads to the question.
        esperar(HistorialProgresoService::guardar(7, 60'000));
        auto p = pagina();
        QSignalSpy abrir(p.get(), &DetallePeliculaScreenState::abrirReproductor);
        QSignalSpy cambios(p.get(), &DetallePeliculaScreenState::cambiado);
        p->verificarYReproducir(false);
        // Pressed again before the question is up: this must not queue a second one behind the
        // first.
        p->verificarYReproducir(false);
        QTRY_VERIFY(!p->preguntaReanudar().isEmpty());
        p->verificarYReproducir(false); // while asking: ignored
        p->descartarReanudar();
        QTRY_VERIFY(!p->verificando());
        QVERIFY(p->preguntaReanudar().isEmpty());
        // Gives a launch that survived the dismissal time to show itself before the count is read.
        QTest::qWait(50);
        QCOMPARE(abrir.count(), 0);
        // One question only: a second press now asks again, once.
        p->verificarYReproducir(false);
        QTRY_VERIFY(!p->preguntaReanudar().isEmpty());
        p->responderReanudar(true);
        QTRY_COMPARE(abrir.count(), 1);
        QCOMPARE(abrir.first().first().toMap().value("posicionInicialMs").toLongLong(), qint64(0));
    }

    void cerrarLaPaginaConLaPreguntaAbierta()
    {
        esperar(HistorialProgresoService::guardar(7, 60'000));
        auto p = pagina();
        p->verificarYReproducir(false);
        QTRY_VERIFY(!p->preguntaReanudar().isEmpty());
        // Destroys the state while a request still waits for the user's answer, so whatever
        // resumes later must not touch the page.
        p.reset();
        QTest::qWait(50); // the waiting request resumes, finds the page gone and stops
        // The question comes before the streams are asked for, so none were requested. The count
        // is read as an absolute number here and in the tests below, which needs counters that
        // start from zero for every test.
        QCOMPARE(m_servicio.pedidos("GET " + kStreams), 0);
    }

    void sinFuentesAvisaYElReintentoPreguntaDeNuevo()
    {
        // The source is removed on both sides: the service stops reporting it, and the client
        // forgets its caches and its connection.
        m_servicio.registrada(false, {});
        VextoSourceService::clearPlaybackCaches();
        VextoSourceService::disconnect();
        auto p = pagina();
        QSignalSpy abrir(p.get(), &DetallePeliculaScreenState::abrirReproductor);
        p->verificarYReproducir(false);
        QTRY_VERIFY(!p->verificando());
        QCOMPARE(abrir.count(), 0);
        QVERIFY(!p->cargandoFuentes());
        QCOMPARE(AlertaVexto::instance()->texto(),
                 QStringLiteral("No hay fuentes configuradas. Añade una fuente para reproducir contenido."));

        // The same page is used again, so the earlier failure must leave nothing behind that
        // blocks a new press.
        registrarFuente();
        p->verificarYReproducir(false);
        QTRY_COMPARE(abrir.count(), 1);
        // One request in all: without a source, the first press did not get as far as the streams.
        QCOMPARE(m_servicio.pedidos("GET " + kStreams), 1);
    }

    // The back action on the loading overlay drops the launch: the overlay
    // closes at once, the streams that come later open nothing, and the next
    // press plays with that same request's answer.
    void cancelarLaCargaOlvidaElLanzamiento()
    {
        // The answer is held back so that the cancellation arrives while the request is still
        // running.
        m_servicio.servir(kStreams, {200, streams().dump(), "application/json", 300});
        auto p = pagina();
        QSignalSpy abrir(p.get(), &DetallePeliculaScreenState::abrirReproductor);
        p->verificarYReproducir(false);
        QTRY_VERIFY(p->cargandoFuentes());
        p->cancelarCarga();
        // Read without waiting, since the overlay has to go at once; the check itself ends a
        // little later, hence the QTRY on the next line.
        QVERIFY(!p->cargandoFuentes());
        QTRY_VERIFY(!p->verificando());
        esperarLasFuentes();
        QCOMPARE(abrir.count(), 0);
        QVERIFY(!p->cargandoFuentes());

        p->verificarYReproducir(false);
        QTRY_COMPARE(abrir.count(), 1);
        // One request serves the cancelled launch, the wait in esperarLasFuentes and the second
        // press together.
        QCOMPARE(m_servicio.pedidos("GET " + kStreams), 1);
    }

    // A dropped launch whose request then fails (TMDB refuses the details
    // the IMDb id comes from): the next press asks again.
    void cancelarYLaPeticionFallaPreguntaDeNuevo()
    {
        // Slow as well as failing, so the launch is cancelled before the failure is known.
        m_servicio.servir("/3/movie/7", {500, "{}", "application/json", 300});
        auto p = pagina();
        QSignalSpy abrir(p.get(), &DetallePeliculaScreenState::abrirReproductor);
        p->verificarYReproducir(false);
        QTRY_VERIFY(p->cargandoFuentes());
        p->cancelarCarga();
        QTRY_VERIFY(!p->verificando());
        esperarLasFuentes();
        // Still one: the helper joined the running request and did not repeat it.
        QCOMPARE(m_servicio.pedidos("GET /3/movie/7"), 1);
        QCOMPARE(abrir.count(), 0);

        m_servicio.servir("/3/movie/7", json200(detalles()));
        p->verificarYReproducir(false);
        QTRY_COMPARE(abrir.count(), 1);
        // The second request shows that a failure is not kept as the movie's answer; a good one
        // is, as the test above checks.
        QCOMPARE(m_servicio.pedidos("GET /3/movie/7"), 2);
    }

    // The page itself: Escape and the back button, which stays above the
    // overlay, close it; nothing plays afterwards.
    void laCapaDeCargaSeCierra_data()
    {
        QTest::addColumn<bool>("conEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("back button") << false;
    }
    void laCapaDeCargaSeCierra()
    {
        QFETCH(bool, conEscape);
        m_servicio.servir(kStreams, {200, streams().dump(), "application/json", 300});
        // Engine, component, window and page are destroyed in reverse order of declaration, so the
        // page goes while its window and engine are still alive.
        QQmlEngine motor;
        motor.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent componente(&motor, QUrl(QStringLiteral("qrc:/qt/qml/Vexto/Catalog/DetallePeliculaScreen.qml")));
        QQuickWindow ventana;
        ventana.resize(1146, 820);
        // The movie is set before the component completes, so its bindings and start-up code
        // already find it.
        std::unique_ptr<QObject> objeto(componente.createWithInitialProperties({{QStringLiteral("pelicula"), jsonAVariant(pelicula())}}));
        auto *raiz = qobject_cast<QQuickItem *>(objeto.get());
        QVERIFY2(raiz, qPrintable(componente.errorString()));
        // A created item is in no window until it has a visual parent there, and no view sizes it,
        // so both are done by hand.
        raiz->setParentItem(ventana.contentItem());
        raiz->setSize(QSizeF(1146, 820));
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        // Without active focus inside the page, Escape would reach the window and no handler of
        // the page.
        raiz->forceActiveFocus();
        auto *estado = raiz->property("estado").value<DetallePeliculaScreenState *>();
        QVERIFY(estado);
        auto *capa = raiz->findChild<QQuickItem *>(QStringLiteral("capaCargando"));
        auto *volver = raiz->findChild<QQuickItem *>(QStringLiteral("volverDetalle"));
        QVERIFY(capa && volver);
        QSignalSpy abrir(estado, &DetallePeliculaScreenState::abrirReproductor);

        estado->verificarYReproducir(false);
        QTRY_VERIFY(capa->isVisible());
        // The click goes through the window to whatever lies on top at that point, (22, 22) inside
        // the button, so it fails if the overlay covers the button.
        if (conEscape)
            QTest::keyClick(&ventana, Qt::Key_Escape);
        else
            QTest::mouseClick(&ventana, Qt::LeftButton, {}, volver->mapToScene(QPointF(22, 22)).toPoint());
        QVERIFY(!capa->isVisible());
        QVERIFY(!estado->cargandoFuentes());
        QTRY_VERIFY(!estado->verificando());
        // The held-back streams arrive now; with the launch dropped they must neither open the
        // player nor bring the overlay back.
        esperarLasFuentes();
        QCOMPARE(abrir.count(), 0);
        QVERIFY(!capa->isVisible());
    }

    // Play is one key away: the open page loads the media engine's library
    // ahead, off the interface thread, and holds it until the page goes.
    void laPaginaCargaElMotorPorAdelantado()
    {
        // Uses are compared with this starting value, as something else in the process may already
        // hold the library.
        const int antes = vexto::mpvlib::usos();
        {
            VentanaDetalle v;
            QString error;
            QVERIFY2(v.abrir(QStringLiteral("qrc:/qt/qml/Vexto/Catalog/DetallePeliculaScreen.qml"),
                             {{QStringLiteral("pelicula"), jsonAVariant(pelicula())}}, &error),
                     qPrintable(error));
            // The page has taken its hold by the time abrir returns, while the loading goes on
            // elsewhere and gets its own long wait.
            QCOMPARE(vexto::mpvlib::usos(), antes + 1);
            QTRY_VERIFY_WITH_TIMEOUT(vexto::mpvlib::cargada(), 20000);
        }
        // The window is gone at the end of the block; the hold may be released a moment later, so
        // the count is polled.
        QTRY_COMPARE(vexto::mpvlib::usos(), antes);
    }

    // The page's view: details that fail show the error view with the
    // keyboard on its "REINTENTAR"; Enter asks again at once, and the page
    // comes with the keyboard on play.
    void vistaDeErrorYReintento()
    {
        m_servicio.servir("/3/movie/7", {500, "{}", "application/json", 0});
        VentanaDetalle v;
        QString error;
        QVERIFY2(v.abrir(QStringLiteral("qrc:/qt/qml/Vexto/Catalog/DetallePeliculaScreen.qml"),
                         {{QStringLiteral("pelicula"), jsonAVariant(pelicula())}}, &error),
                 qPrintable(error));
        auto *estado = v.estado<DetallePeliculaScreenState>();
        QTRY_VERIFY(estado->error());
        // The error view, the content and the spinner are checked together, since just one of them
        // may show at this point.
        QVERIFY(v.visible("errorPelicula"));
        QVERIFY(!v.visible("contenidoPelicula"));
        QVERIFY(!v.visible("reintentandoPelicula"));
        QCOMPARE(v.item("reintentarPelicula")->property("texto").toString(), QStringLiteral("REINTENTAR"));
        QTRY_COMPARE(v.foco(), QStringLiteral("reintentarPelicula"));
        QVERIFY(v.visible("volverDetalle"));

        // Slow now: the spinner shows meanwhile, the keyboard stays.
        m_servicio.servir("/3/movie/7", {200, detalles().dump(), "application/json", 300});
        const int antes = m_servicio.pedidos("GET /3/movie/7");
        v.tecla(Qt::Key_Return);
        QVERIFY(v.visible("reintentandoPelicula"));
        QCOMPARE(v.foco(), QStringLiteral("reintentarPelicula"));
        // Waits until the retry has really reached the service; what appears after that comes from
        // the new answer.
        QTRY_VERIFY(m_servicio.pedidos("GET /3/movie/7") > antes);
        QTRY_VERIFY(v.visible("contenidoPelicula"));
        QVERIFY(!v.visible("errorPelicula"));
        QCOMPARE(v.texto("tituloPelicula"), QStringLiteral("The Glass Lighthouse"));
        // The retry button vanishes with the error view, so the focus has to be handed on or the
        // keys would lead nowhere.
        QTRY_COMPARE(v.foco(), QStringLiteral("botonReproducir"));
    }

    // The play button reads "Continuar" and the time with saved progress,
    // in the interface language; and Down from it reaches My List before
    // the similar titles.
    void botonReproducirYTeclado_data()
    {
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<qint64>("guardada");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("tiempo");
        QTest::newRow("es, none") << "es" << qint64(0) << "Reproducir" << "";
        QTest::newRow("es, 1:05") << "es" << qint64(65'000) << "Continuar" << "1:05";
        QTest::newRow("en, 1:05") << "en" << qint64(65'000) << "Resume" << "1:05";
        QTest::newRow("de, 1:05") << "de" << qint64(65'000) << "Fortsetzen" << "1:05";
    }
    void botonReproducirYTeclado()
    {
        QFETCH(QString, idioma);
        QFETCH(qint64, guardada);
        QFETCH(QString, texto);
        QFETCH(QString, tiempo);
        // Set before the page is opened, so the button's first text is already in that language.
        IdiomaVexto::establecer(idioma);
        esperar(HistorialProgresoService::guardar(7, guardada));
        VentanaDetalle v;
        QString error;
        QVERIFY2(v.abrir(QStringLiteral("qrc:/qt/qml/Vexto/Catalog/DetallePeliculaScreen.qml"),
                         {{QStringLiteral("pelicula"), jsonAVariant(pelicula())}}, &error),
                 qPrintable(error));
        auto *estado = v.estado<DetallePeliculaScreenState>();
        // The similar titles arrive with the details; before that, Down from My List would have no
        // row to enter.
        QTRY_VERIFY(!estado->cargandoSimilares());
        QCOMPARE(v.texto("textoReproducir"), texto);
        QCOMPARE(v.visible("tiempoReproducir"), !tiempo.isEmpty());
        if (!tiempo.isEmpty())
            QCOMPARE(v.texto("tiempoReproducir"), tiempo);
        QVERIFY(v.visible("anioDetalle") || estado->anio().isEmpty());

        QTRY_COMPARE(v.foco(), QStringLiteral("botonReproducir"));
        v.tecla(Qt::Key_Down);
        QCOMPARE(v.foco(), QStringLiteral("botonMiLista"));
        v.tecla(Qt::Key_Down);
        QVERIFY2(v.focoEn("similares"), qPrintable(v.foco()));
        v.tecla(Qt::Key_Up);
        QCOMPARE(v.foco(), QStringLiteral("botonMiLista"));
        v.tecla(Qt::Key_Up);
        QCOMPARE(v.foco(), QStringLiteral("botonReproducir"));
        // Right and Left move between the same two buttons as Down and Up, so either pair of keys
        // works.
        v.tecla(Qt::Key_Right);
        QCOMPARE(v.foco(), QStringLiteral("botonMiLista"));
        v.tecla(Qt::Key_Left);
        QCOMPARE(v.foco(), QStringLiteral("botonReproducir"));
        // Puts the default back for what follows; init sets it as well, which covers a row that
        // stops before this line.
        IdiomaVexto::establecer(QStringLiteral("es"));
    }

    // Play by keys opens the player; once it closes, the keyboard is on the
    // play button again.
    void alCerrarElReproductorElFocoVuelveAReproducir()
    {
        VentanaDetalle v;
        QString error;
        QVERIFY2(v.abrir(QStringLiteral("qrc:/qt/qml/Vexto/Catalog/DetallePeliculaScreen.qml"),
                         {{QStringLiteral("pelicula"), jsonAVariant(pelicula())}}, &error),
                 qPrintable(error));
        QTRY_COMPARE(v.foco(), QStringLiteral("botonReproducir"));
        // Leaves the button and returns, so the focus was put there by keys and is not just the
        // one the page opened with.
        v.tecla(Qt::Key_Down);
        v.tecla(Qt::Key_Up);
        v.tecla(Qt::Key_Return);
        // Depth 1 is the page alone; 2 means that the player has been put on top of it.
        QTRY_COMPARE(v.profundidad(), 2);
        QCOMPARE(v.parametrosReproductor().value(QStringLiteral("contenidoId")).toLongLong(), qint64(7));
        QTRY_COMPARE(v.foco(), QStringLiteral("reproductorFalso"));
        v.cerrarReproductor();
        QTRY_COMPARE(v.profundidad(), 1);
        QTRY_COMPARE(v.foco(), QStringLiteral("botonReproducir"));
        // A focus name alone could be right while the keys are dead, so one more key has to move
        // it.
        v.tecla(Qt::Key_Down);
        QCOMPARE(v.foco(), QStringLiteral("botonMiLista"));
    }

    void sinImdbNoAbreNadaNiAvisa()
    {
        Json sinImdb = detalles();
        // Without the id there is no stream path to ask for, so the launch ends early, quietly,
        // with neither the player nor the overlay left open.
        sinImdb.erase("imdb_id");
        m_servicio.servir("/3/movie/7", json200(sinImdb));
        // The alert is one shared instance and may still show an earlier test's message, which
        // would spoil the last check.
        AlertaVexto::instance()->ocultar();
        auto p = pagina();
        QSignalSpy abrir(p.get(), &DetallePeliculaScreenState::abrirReproductor);
        p->verificarYReproducir(false);
        QTRY_VERIFY(!p->verificando());
        QCOMPARE(abrir.count(), 0);
        QVERIFY(!p->cargandoFuentes());
        QVERIFY(!AlertaVexto::instance()->visible());
    }
};

QTEST_MAIN(TstMovieDetail)
#include "tst_movie_detail.moc"
