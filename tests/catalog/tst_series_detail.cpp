// A series' page against a scripted TMDB and stream source: season chips,
// history selection, abandoned season answers, the episode record, the
// resume rule, the per-page stream cache, failures, the player's parameters
// and the next-episode chain; and once against the service double.

#include "alert.h"
#include "auth_service.h"
#include "clock.h"
#include "demo_server.h"
#include "detail_common.h"
#include "history.h"
#include "language.h"
#include "my_list.h"
#include "preferences.h"
#include "series_detail_state.h"
#include "service_backend.h"
#include "service_sources.h"
#include "servicio_falso.h"
#include "bytes_prueba.h"
#include "variante.h"
#include "ventana_detalle.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Drives DetalleSerieScreenState, mostly without a view, against a local HTTP double and a virtual
// clock. Before each test the process-wide services are reset, a user is signed in and one stream
// source is registered; the test then adjusts the shared Escenario, which answers the TMDB and
// stream requests, and opens the page. The state's calls are asynchronous, so tests await them or
// poll. Playback is observed as the abrirReproductor signal caught by a spy, and it stays in
// progress until the test calls reproductorCerrado. Two tests load the real QML page in a window,
// which needs the plugins imported here, and the last one uses the full demo server.
Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_ProfilesPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_CatalogPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Vexto_SourcesPlugin)

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// Both paths name the same source, k1: init registers the manifest, and the page's stream requests
// are then expected under the prefix.
const std::string kManifiesto = "/wp-json/vexto/v1/source/k1/manifest.json";
const std::string kPrefijoStreams = "/wp-json/vexto/v1/source/k1/stream/series/";

// Must match the page's request character for character, because request counts are looked up by
// path. Season 2 episode 5 gives the prefix followed by "tt0000500:2:5.json".
std::string rutaStreams(int temporada, int episodio)
{
    return kPrefijoStreams + "tt0000500:" + std::to_string(temporada) + ":" + std::to_string(episodio) + ".json";
}

// A count of 0 and no count are different cases: nullopt leaves episode_count out of the record,
// while 0 writes it, and the page drops only the season with the 0.
Json temporada(int numero, std::optional<int> episodios = 3)
{
    Json t{{"season_number", numero}, {"name", "T" + std::to_string(numero)}};
    if (episodios)
        t["episode_count"] = *episodios;
    return t;
}

// Series 500: what TMDB and the source answer, set by each test before the
// page asks.
struct Escenario
{
    // Season 3 is not offered here although episodios can answer for it, so tests that need it add
    // it to this list themselves.
    Json temporadas = Json::array({temporada(1, 3), temporada(2, 5)});
    std::map<int, int> episodios{{1, 3}, {2, 5}, {3, 4}};  // season -> episodes
    std::map<int, int> retrasoMs;                           // season -> answer delay
    std::map<std::pair<int, int>, std::string> emision;     // (season, episode) -> air_date
    // Held as Json rather than a string so that a test can set null, the case of a series without
    // an IMDb id.
    Json imdb = "tt0000500";
    int statusDetalles = 200;
    // Replaces the built record below, but only while statusDetalles is 200, since the status is
    // checked first.
    std::string cuerpoDetalles;  // when set, the details answer as it is
    bool sinStreams = false;
    // Takes precedence over sinStreams: with both set, the refusal is sent.
    std::string rechazoStreams;  // a refusal code for every stream request
    int retrasoStreamsMs = 0;

    // Answers one request from the current field values, so a change made between two requests
    // shows in the second. A path it does not know gives nullopt, which leaves the request
    // unclaimed; the manifest is one such path, served separately by init.
    std::optional<Respuesta> operator()(const httplib::Request &req) const
    {
        const std::string &ruta = req.path;
        if (ruta == "/3/tv/500") {
            if (statusDetalles != 200)
                return Respuesta{statusDetalles, "{}", "application/json", 0};
            if (!cuerpoDetalles.empty())
                return Respuesta{200, cuerpoDetalles, "application/json", 0};
            return json200({{"id", 500},
                            {"name", "Serie X"},
                            {"original_name", "Series X"},
                            {"overview", "  Una serie.  "},
                            {"vote_average", 8},
                            {"backdrop_path", "/b.jpg"},
                            {"seasons", temporadas},
                            {"external_ids", {{"imdb_id", imdb}}},
                            {"credits", {{"cast", Json::array({Json{{"name", "Ana"}, {"character", "Ella"}}})}}}});
        }
        if (ruta == "/3/tv/500/similar")
            return json200({{"results", Json::array({Json{{"id", 501}, {"name", "Otra"}, {"poster_path", "/o.jpg"}}})}});
        const std::string prefijoTemporada = "/3/tv/500/season/";
        // rfind with position 0 is a starts-with test. The season number is whatever follows the
        // prefix, read by stoi.
        if (ruta.rfind(prefijoTemporada, 0) == 0) {
            const int t = std::stoi(ruta.substr(prefijoTemporada.size()));
            auto it = episodios.find(t);
            // A season missing from the map is a 404, which is not the same as a season that
            // answers with an empty list.
            if (it == episodios.end())
                return Respuesta{404, "{}", "application/json", 0};
            Json lista = Json::array();
            for (int e = 1; e <= it->second; ++e) {
                // The irregular episodes are built in: the fifth has an empty name, and even
                // numbers have a null still_path. The tests for name fallbacks and missing images
                // rely on exactly these.
                lista.push_back({{"episode_number", e},
                                 {"season_number", t},
                                 {"name", e == 5 ? "" : "Capítulo " + std::to_string(e)},
                                 {"still_path", e % 2 ? Json("/s.jpg") : Json()}});
                // Without an entry in emision the episode has no air_date key at all, which the
                // next-episode tests expect to count as aired.
                if (auto fecha = emision.find({t, e}); fecha != emision.end())
                    lista.back()["air_date"] = fecha->second;
            }
            auto retraso = retrasoMs.find(t);
            // The delay is per season, so one season's answer can be made to arrive after that of
            // a season asked for later.
            return Respuesta{200, Json{{"episodes", lista}}.dump(), "application/json",
                             retraso == retrasoMs.end() ? 0 : retraso->second};
        }
        if (ruta.rfind(kPrefijoStreams, 0) == 0) {
            if (!rechazoStreams.empty())
                return rechazo(403, rechazoStreams.c_str());
            if (sinStreams)
                return json200({{"streams", Json::array()}});
            // "tt0000500:2:5.json" -> S02E05
            const std::string id = ruta.substr(kPrefijoStreams.size());
            // For "tt0000500:2:5.json" the colons are at 9 and 11, so the season is the one
            // character from 10, "2", and the episode is read from "5.json", where stoi stops at
            // the dot.
            const size_t a = id.find(':'), b = id.find(':', a + 1);
            char marca[16];
            std::snprintf(marca, sizeof marca, "S%02dE%02d", std::stoi(id.substr(a + 1, b - a - 1)),
                          std::stoi(id.substr(b + 1)));
            // The URL is built from the whole id with its ".json" ending, so season 2 episode 5
            // gives an address ending in "tt0000500:2:5.json.mp4". That makes each episode's
            // stream recognisable in the player's parameters.
            Respuesta r = json200({{"streams", Json::array({Json{{"name", "1080p"},
                                                                 {"title", std::string("Series.X.") + marca + ".1080p.mkv"},
                                                                 {"url", "http://127.0.0.2:1/" + id + ".mp4"}}})}});
            r.retrasoMs = retrasoStreamsMs;
            return r;
        }
        return std::nullopt;
    }
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". init and cleanup surround every row, so rows do not share a scenario, a clock or a
// session.
class SeriesDetailTest : public QObject
{
    Q_OBJECT

    ServicioFalso m_servicio;
    // Built anew by init and released by cleanup, unlike m_servicio, which runs for the whole test
    // class.
    std::unique_ptr<EntornoFuentes> m_entorno;
    std::unique_ptr<VirtualClock> m_reloj;
    // Shared with the request handler, which holds its own reference. A test can therefore edit it
    // after the page is open, and a late request still finds its scenario alive.
    std::shared_ptr<Escenario> m_escenario;

    // Counts the requests made for one episode's streams, whether a prefetch or a play caused
    // them. The cache tests rest on this number.
    int pedidosStreams(int t, int e) { return m_servicio.pedidos("GET " + rutaStreams(t, e)); }

    // The page opened on series 500, its details and first season loaded.
    std::unique_ptr<DetalleSerieScreenState> abrir(std::optional<int> temporadaInicial = {},
                                                   std::optional<int> episodioInicial = {})
    {
        // The lambda captures the pointer, not a copy of the scenario, so later edits through
        // m_escenario change the following answers.
        m_servicio.generar([e = m_escenario](const httplib::Request &req) { return (*e)(req); });
        auto estado = std::make_unique<DetalleSerieScreenState>();
        estado->setSerie(Json{{"id", 500}, {"name", "Serie X"}, {"original_name", "Series X"}});
        // The initial season and episode must be set before loading, because the load is what
        // picks the selection from them.
        estado->setTemporadaInicial(temporadaInicial);
        estado->setEpisodioInicial(episodioInicial);
        // Only this load is finished on return. Similar titles and the prefetched streams may
        // still be on their way, which is why tests poll for those.
        esperar(estado->cargarDatosSerie());
        return estado;
    }

    // Looks only in the season currently shown and gives a null Json when the number is not there,
    // so a caller must have loaded the right season first.
    static Json episodio(const DetalleSerieScreenState &estado, int numero)
    {
        for (const Json &e : estado.episodiosJson())
            if (e.value("episode_number", 0) == numero)
                return e;
        return Json();
    }

    // Plays an episode card and waits for the player (or for the play
    // request to end without one).
    static void jugar(DetalleSerieScreenState &estado, int numero, QSignalSpy &reproductor)
    {
        // Counting from here lets one spy serve several plays: an earlier signal does not end the
        // wait for this one.
        const int antes = int(reproductor.count());
        // elegirEpisodio takes a position in the list, not an episode number, so the number is
        // looked up first. A number that is not listed presses nothing. The wait that follows also
        // ends when verificando is false, so it relies on the press having set that flag already,
        // and it discards its result: callers check the count.
        const auto &lista = estado.episodiosJson();
        for (int i = 0; i < lista.size(); ++i)
            if (lista[i].value("episode_number", 0) == numero)
                estado.elegirEpisodio(i);
        (void)QTest::qWaitFor([&] { return reproductor.count() > antes || !estado.verificando()
                                     || !estado.preguntaReanudar().isEmpty(); }, 5000);
    }

    // The alert on screen, "" when none.
    static QString alerta()
    {
        AlertaVexto *a = AlertaVexto::instance();
        // Visibility decides, not the text, so a hidden alert reads as none.
        return a->visible() ? a->texto() : QString();
    }

    // The signal's single argument is the parameter map. The spy must hold at least one signal, so
    // callers check its count first.
    static QVariantMap ultimo(const QSignalSpy &reproductor) { return reproductor.last().at(0).toMap(); }

private Q_SLOTS:
    // One server serves every test. If it does not start, Qt Test skips the whole class instead of
    // failing each test in turn.
    void initTestCase() { QVERIFY(m_servicio.start()); }

    void init()
    {
        // The environment is built before anything talks to the services, because the sign-in and
        // the source listing below go through the double.
        m_entorno = std::make_unique<EntornoFuentes>(m_servicio);
        m_reloj = std::make_unique<VirtualClock>();
        // Installed as a raw pointer: m_reloj keeps ownership, and cleanup has to withdraw it
        // before destroying the clock.
        Clock::setInstance(m_reloj.get());
        IdiomaVexto::establecer(QStringLiteral("es"));
        // History, My List and preferences are global to the process, so without these resets the
        // progress saved by one row would change the play button of the next.
        HistorialProgresoService::reiniciarParaPruebas();
        MiListaService::reiniciarParaPruebas();
        PreferenciasReproduccionPerfilService::reiniciarParaPruebas();
        AlertaVexto::instance()->ocultar();
        // A new object rather than a reset one, so a request left over from the previous test
        // keeps reading the scenario it started with.
        m_escenario = std::make_shared<Escenario>();
        iniciarSesion();
        // The manifest must be served before the source is registered and listed.
        m_servicio.servir(kManifiesto, json200({{"resources", {"stream"}}}));
        m_servicio.registrada(true, m_servicio.web(QString::fromStdString(kManifiesto)));
        // Confirms the starting point the other tests assume, exactly one source, so a broken
        // set-up fails here and not inside a test.
        QCOMPARE(resultado(VextoSourceService::listSources()).size(), 1);
    }

    void cleanup()
    {
        // Let requests still running (prefetches) finish against this set-up.
        QTest::qWait(20);
        // Withdrawn before the clock is destroyed; the other order would leave the global instance
        // pointing at freed memory for a moment.
        Clock::setInstance(nullptr);
        m_reloj.reset();
        m_entorno.reset();
    }

    void seasonChipsAndSelection_data()
    {
        QTest::addColumn<Json>("temporadas");
        // Season 0 is a real season, the specials, so absence needs a negative value here.
        QTest::addColumn<int>("temporadaInicial");  // -1: none
        QTest::addColumn<int>("episodioInicial");
        QTest::addColumn<QList<int>>("chips");
        QTest::addColumn<int>("seleccionada");
        QTest::addColumn<int>("episodioSeleccionado");

        const Json cero12 = Json::array({temporada(0), temporada(1), temporada(2)});
        // Season 0 is left out only because numbered seasons exist; the next row shows it offered
        // when it is all there is.
        QTest::newRow("specials hidden beside numbered seasons") << cero12 << -1 << -1 << QList<int>{1, 2} << 1 << 1;
        QTest::newRow("only specials") << Json::array({temporada(0, 2)}) << -1 << -1 << QList<int>{0} << 0 << 1;
        // Listed as 3, 1, 2: season 1 goes because its count is 0, season 2 stays because its
        // count is merely unknown, and sorting leaves 2 and 3, with 2 selected.
        QTest::newRow("empty season dropped, unknown count kept, sorted")
            << Json::array({temporada(3, 4), temporada(1, 0), temporada(2, std::nullopt)}) << -1 << -1
            << QList<int>{2, 3} << 2 << 1;
        // The list holds a season numbered with the string "2" and a bare 7 in place of an object.
        // Neither may break the page, and only season 1 remains.
        QTest::newRow("non-numeric season number skipped")
            << Json::array({Json{{"season_number", "2"}, {"episode_count", 3}}, temporada(1), 7}) << -1 << -1
            << QList<int>{1} << 1 << 1;
        QTest::newRow("history: season 3 episode 4")
            << Json::array({temporada(1), temporada(2), temporada(3, 4)}) << 3 << 4 << QList<int>{1, 2, 3} << 3 << 4;
        // When the wanted season is not offered, its episode is dropped with it: the page opens on
        // season 1 episode 1, not on season 1 episode 4.
        QTest::newRow("history: season 3 gone") << Json::array({temporada(1), temporada(2)}) << 3 << 4
                                                << QList<int>{1, 2} << 1 << 1;
        // With nothing to select, both selections stay empty, which reads as -1.
        QTest::newRow("no seasons") << Json::array() << -1 << -1 << QList<int>{} << -1 << -1;
        // Cut to int, 2^32 + 1 would be season 1.
        QTest::newRow("season number past int skipped")
            << Json::array({Json{{"season_number", 4294967297.0}, {"episode_count", 3}}, temporada(2)}) << -1 << -1
            << QList<int>{2} << 2 << 1;
    }

    void seasonChipsAndSelection()
    {
        QFETCH(Json, temporadas);
        QFETCH(int, temporadaInicial);
        QFETCH(int, episodioInicial);
        QFETCH(QList<int>, chips);
        QFETCH(int, seleccionada);
        QFETCH(int, episodioSeleccionado);
        m_escenario->temporadas = temporadas;
        // The default scenario would answer 404 for season 0, so the rows with specials need it to
        // have episodes.
        m_escenario->episodios[0] = 2;
        const auto opcional = [](int v) { return v < 0 ? std::nullopt : std::optional<int>(v); };

        auto estado = abrir(opcional(temporadaInicial), opcional(episodioInicial));
        QVERIFY(!estado->cargando() && !estado->error());
        QCOMPARE(estado->numerosTemporadas(), chips);
        QCOMPARE(estado->temporadaSeleccionada().value_or(-1), seleccionada);
        // Read through the property as QML sees it, where no selection is -1 rather than an empty
        // optional.
        QCOMPARE(estado->property("episodioSeleccionado").toInt(), episodioSeleccionado);
        // Only a count of one is singular; the row without seasons expects "0 temporadas".
        QCOMPARE(estado->textoTemporadas(), chips.size() == 1 ? QStringLiteral("1 temporada")
                                                               : QStringLiteral("%1 temporadas").arg(chips.size()));
        if (chips == QList<int>{0})
            QCOMPARE(estado->temporadas().value(0).toMap().value(QStringLiteral("etiqueta")).toString(),
                     QStringLiteral("Especiales"));
        // Only the selected season is asked for.
        for (int t = 0; t <= 3; ++t)
            QCOMPARE(m_servicio.pedidos("GET /3/tv/500/season/" + std::to_string(t)), t == seleccionada ? 1 : 0);
    }

    void detailsFailureRetryAndMyList()
    {
        // Set before opening, so the very first load fails.
        m_escenario->statusDetalles = 500;
        auto estado = abrir();
        QVERIFY(estado->error());
        QVERIFY(!estado->cargando());

        m_escenario->statusDetalles = 200;
        // The same call serves as the first load and the retry. It has to clear the error as well
        // as fill in the data.
        esperar(estado->cargarDatosSerie());  // "REINTENTAR"
        QVERIFY(!estado->error());
        QCOMPARE(estado->nombre(), QStringLiteral("Serie X"));
        QCOMPARE(estado->valoracion(), QStringLiteral("8.0"));  // one decimal, as on the cards
        // The scenario's overview has two spaces on each side, which must be trimmed.
        QCOMPARE(estado->sinopsis(), QStringLiteral("Una serie."));
        QCOMPARE(estado->reparto().size(), 1);
        QCOMPARE(estado->imdbId(), QStringLiteral("tt0000500"));
        // Polled because the similar titles come from a request of their own, which the awaited
        // load does not wait for.
        QTRY_COMPARE(estado->similares().size(), 1);

        // Episode cards: the unnamed fifth falls back to its number.
        esperar(estado->cargarEpisodios(2));
        const QVariantMap quinto = estado->episodios().value(4).toMap();
        QCOMPARE(quinto.value(QStringLiteral("nombre")).toString(), QStringLiteral("Episodio 5"));
        // The flag separates a name the page made up, which can follow the interface language,
        // from a title given by TMDB.
        QVERIFY(quinto.value(QStringLiteral("nombreTraducible")).toBool());
        QCOMPARE(quinto.value(QStringLiteral("etiqueta")).toString(), QStringLiteral("EPISODIO 5"));
        // Position 1 is episode 2, an even number and so without a still; its image must be empty
        // rather than a broken address.
        QVERIFY(estado->episodios().value(1).toMap().value(QStringLiteral("imagen")).toString().isEmpty());

        // My List keeps the details without credits and external ids, as a series.
        estado->alternarMiLista();
        // Polled because the toggle returns before the list has changed. The second toggle must
        // wait for this, or it would act on the old state.
        QTRY_VERIFY(estado->enMiLista());
        const Json guardado = miListaGlobal().value(0);
        QCOMPARE(guardado["media_type"], Json("tv"));
        QVERIFY(!guardado.contains("credits") && !guardado.contains("external_ids"));
        // The season list stays in the saved record, unlike in the episode record, which drops it
        // too.
        QVERIFY(guardado.contains("seasons"));
        estado->alternarMiLista();
        QTRY_VERIFY(!estado->enMiLista());
        QCOMPARE(alerta(), QStringLiteral("Eliminado de Mi Lista"));
    }

    // Year, an episode's running time and genres, from the details: real
    // TMDB answers (one with TMDB's list of running times empty).
    void facts_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("anio");
        QTest::addColumn<QString>("duracion");
        QTest::addColumn<QString>("generos");
        QTest::newRow("running times listed") << "tmdb/18months_tv_details.json" << "2008" << "45 min" << "Drama";
        // Without a list the last episode's length is used: 80 minutes are written as "1 h 20
        // min", while lengths under an hour show minutes only.
        QTest::newRow("no list: the last episode's") << "tmdb/jdrouet_tv-details.json" << "2011" << "1 h 20 min"
                                                     << "Sci-Fi & Fantasy, Drama, Action & Adventure";
    }
    void facts()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, anio);
        QFETCH(QString, duracion);
        QFETCH(QString, generos);
        // The fixture is sent for series 500's address whatever id it carries, so the page needs
        // no other set-up.
        m_escenario->cuerpoDetalles = vexto::test::fixture(fixture).toStdString();
        auto estado = abrir();
        QVERIFY(!estado->error());
        QCOMPARE(estado->anio(), anio);
        QCOMPARE(estado->duracion(), duracion);
        QCOMPARE(estado->generos(), generos);
    }

    // The play button's episode: the furthest one of this series with saved
    // progress whose season is offered, else the first of the first season;
    // opened without a season, the page shows that episode's.
    void episodeToWatchNext_data()
    {
        // A flat list of pairs. The id is the negative of series times 1,000,000 plus season times
        // 1,000 plus episode, so series 500, season 1, episode 2 is -500001002.
        QTest::addColumn<QList<qint64>>("progreso");  // progress id, position, ...
        QTest::addColumn<int>("temporada");
        QTest::addColumn<int>("episodio");
        QTest::addColumn<QString>("continuar");
        QTest::addColumn<QString>("etiqueta");
        QTest::newRow("nothing saved") << QList<qint64>{} << 1 << 1 << "" << "T1 E1";
        QTest::newRow("S1E2 at 30 s") << QList<qint64>{-500001002, 30'000} << 1 << 2 << "0:30" << "T1 E2";
        // S1E3 is saved last, yet S2E2 is expected: the furthest episode wins, not the most
        // recently saved. 75,000 ms is shown as 1:15.
        QTest::newRow("S1E3 and S2E2: the furthest")
            << QList<qint64>{-500002002, 75'000, -500001003, 30'000} << 2 << 2 << "1:15" << "T2 E2";
        // Five seconds are enough to choose the episode but too few to resume, so the button names
        // T2 E4 without a time.
        QTest::newRow("5 s into S2E4: from its start") << QList<qint64>{-500002004, 5'000} << 2 << 4 << "" << "T2 E4";
        // The ids stand for season 7 of this series, which is not offered, for series 501, and for
        // a movie, whose id is positive. None may count, so the button falls back to T1 E1.
        QTest::newRow("a season not offered, another series, a movie")
            << QList<qint64>{-500007001, 60'000, -501002001, 60'000, 500, 60'000} << 1 << 1 << "" << "T1 E1";
    }
    void episodeToWatchNext()
    {
        QFETCH(QList<qint64>, progreso);
        QFETCH(int, temporada);
        QFETCH(int, episodio);
        QFETCH(QString, continuar);
        QFETCH(QString, etiqueta);
        // Saved before the page opens, because opening without a season takes the selection from
        // the history.
        for (qsizetype i = 0; i + 1 < progreso.size(); i += 2)
            esperar(HistorialProgresoService::guardar(progreso[i], progreso[i + 1]));
        auto estado = abrir();
        QCOMPARE(estado->temporadaSeleccionada(), std::optional<int>(temporada));
        QCOMPARE(estado->episodioSeleccionado(), std::optional<int>(episodio));
        const QVariantMap paraVer = estado->paraVer();
        QCOMPARE(paraVer.value(QStringLiteral("temporada")).toInt(), temporada);
        QCOMPARE(paraVer.value(QStringLiteral("episodio")).toInt(), episodio);
        QCOMPARE(paraVer.value(QStringLiteral("continuarDesde")).toString(), continuar);
        QCOMPARE(paraVer.value(QStringLiteral("etiqueta")).toString(), etiqueta);

        // The player saving progress moves it on.
        QSignalSpy cambios(estado.get(), &DetalleSerieScreenState::episodiosCambiados);
        // Saves S2E5 at 200 s, further than any row's progress, so every row ends on the same
        // label and on 3:20.
        esperar(HistorialProgresoService::guardar(-500002005, 200'000));
        // The signal is what makes a view read paraVer again; without it the button would keep
        // naming the old episode.
        QVERIFY(cambios.count() > 0);
        QCOMPARE(estado->paraVer().value(QStringLiteral("etiqueta")).toString(), QStringLiteral("T2 E5"));
        QCOMPARE(estado->paraVer().value(QStringLiteral("continuarDesde")).toString(), QStringLiteral("3:20"));
    }

    // Pressed, it plays that episode as its card would (the resume question
    // included), after loading its season when another one is shown.
    void playButtonPlaysTheEpisodeToWatchNext_data()
    {
        QTest::addColumn<bool>("otraTemporada");
        QTest::addColumn<bool>("guardado");
        QTest::newRow("its season shown, resumes") << false << true;
        QTest::newRow("another season shown, resumes") << true << true;
        QTest::newRow("nothing saved: S1E1 from the start") << false << false;
        QTest::newRow("nothing saved, season 2 shown") << true << false;
    }
    void playButtonPlaysTheEpisodeToWatchNext()
    {
        QFETCH(bool, otraTemporada);
        QFETCH(bool, guardado);
        if (guardado)
            esperar(HistorialProgresoService::guardar(-500002003, 90'000));
        auto estado = abrir();
        if (otraTemporada) {
            // Chooses the season that does not hold the expected episode. With S2E3 saved the page
            // opens on season 2, so 1 is shown instead; with nothing saved it opens on 1, so 2 is
            // shown.
            esperar(estado->cargarEpisodios(guardado ? 1 : 2));
            QTest::qWait(20);
        }
        QSignalSpy reproductor(estado.get(), &DetalleSerieScreenState::abrirReproductor);
        estado->reproducirParaVer();
        if (guardado) {
            QTRY_COMPARE(estado->preguntaReanudar(),
                         QStringLiteral("¿Deseas continuar desde 1:30 o comenzar el episodio desde el principio?"));
            // The argument means "from the start", so false continues at the saved position.
            estado->responderReanudar(false);
        }
        QTRY_COMPARE(reproductor.count(), 1);
        const QVariantMap p = ultimo(reproductor);
        QCOMPARE(p.value(QStringLiteral("temporada")).toInt(), guardado ? 2 : 1);
        QCOMPARE(p.value(QStringLiteral("episodio")).toInt(), guardado ? 3 : 1);
        QCOMPARE(p.value(QStringLiteral("posicionInicialMs")).toLongLong(), guardado ? 90'000 : 0);
        // The season shown has followed the episode played, also when the button was pressed from
        // another season.
        QCOMPARE(estado->temporadaSeleccionada(), std::optional<int>(guardado ? 2 : 1));
        QCOMPARE(estado->episodioSeleccionado(), std::optional<int>(guardado ? 3 : 1));
        // Ends the playback the page believes is running; the argument false says that the player
        // did not close to go on to the next episode.
        estado->reproductorCerrado(false);
    }

    // The page's view: the play button names the episode and the time, in
    // the interface language; Down from it reaches My List, then the
    // seasons; played by keys, the keyboard is back on it once the player
    // closes (and on the episode card when a card played).
    void playButtonView_data()
    {
        // Only the label and the season's letter change with the language: T2 E3 in Spanish is S2
        // E3 in English and German. The time is written the same way in all three.
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("episodio");
        QTest::newRow("es") << "es" << "Continuar" << "T2 E3";
        QTest::newRow("en") << "en" << "Resume" << "S2 E3";
        QTest::newRow("de") << "de" << "Fortsetzen" << "S2 E3";
    }
    void playButtonView()
    {
        QFETCH(QString, idioma);
        QFETCH(QString, texto);
        QFETCH(QString, episodio);
        // Chosen before the window exists, so the page is built in this language from the start.
        IdiomaVexto::establecer(idioma);
        esperar(HistorialProgresoService::guardar(-500002003, 90'000));
        // The first argument is the preference to resume without asking. With it on, Return leads
        // straight to the player and no question takes the focus.
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(true, std::nullopt));
        // Installed by hand because the screen creates and loads its own state, so abrir is not
        // used here.
        m_servicio.generar([e = m_escenario](const httplib::Request &req) { return (*e)(req); });
        VentanaDetalle v;
        QString error;
        QVERIFY2(v.abrir(QStringLiteral("qrc:/qt/qml/Vexto/Catalog/DetalleSerieScreen.qml"),
                         {{QStringLiteral("serie"), jsonAVariant(Json{{"id", 500}, {"name", "Serie X"}})}}, &error),
                 qPrintable(error));
        auto *estado = v.estado<DetalleSerieScreenState>();
        // Both waits are needed: the focus steps below reach the episode list, which arrives after
        // the details.
        QTRY_VERIFY(!estado->cargando() && !estado->cargandoEpisodios());
        QVERIFY(v.visible("botonReproducir"));
        QCOMPARE(v.texto("textoReproducir"), texto);
        QCOMPARE(v.texto("episodioReproducir"), episodio);
        QCOMPARE(v.texto("tiempoReproducir"), QStringLiteral("1:30"));
        // The scenario's details carry no air date, so the year may rightly be missing; it has to
        // be visible only when there is one.
        QVERIFY(v.visible("anioDetalle") || estado->anio().isEmpty());

        QTRY_COMPARE(v.foco(), QStringLiteral("botonReproducir"));
        v.tecla(Qt::Key_Down);
        QCOMPARE(v.foco(), QStringLiteral("botonMiLista"));
        v.tecla(Qt::Key_Up);
        QCOMPARE(v.foco(), QStringLiteral("botonReproducir"));
        // Right leads to the same button as Down did, since My List sits beside the play button;
        // Up and Left both lead back.
        v.tecla(Qt::Key_Right);
        QCOMPARE(v.foco(), QStringLiteral("botonMiLista"));
        v.tecla(Qt::Key_Down);
        QVERIFY2(v.focoEn("chipsTemporadas"), qPrintable(v.foco()));
        v.tecla(Qt::Key_Up);
        QCOMPARE(v.foco(), QStringLiteral("botonMiLista"));
        v.tecla(Qt::Key_Left);
        QCOMPARE(v.foco(), QStringLiteral("botonReproducir"));

        // Played from the button (resuming by the profile's preference).
        v.tecla(Qt::Key_Return);
        // The page is depth 1 and the player opened over it is depth 2, so a return to 1 later
        // means that the player is gone.
        QTRY_COMPARE(v.profundidad(), 2);
        QCOMPARE(v.parametrosReproductor().value(QStringLiteral("episodio")).toInt(), 3);
        QCOMPARE(v.parametrosReproductor().value(QStringLiteral("posicionInicialMs")).toLongLong(), 90'000);
        QTRY_COMPARE(v.foco(), QStringLiteral("reproductorFalso"));
        v.cerrarReproductor();
        QTRY_COMPARE(v.profundidad(), 1);
        QTRY_COMPARE(v.foco(), QStringLiteral("botonReproducir"));
        // A press is ignored while verificando is true, so the second play must not start before
        // the first has fully ended.
        QTRY_VERIFY(!estado->verificando());

        // Played from a card: back on that card.
        v.tecla(Qt::Key_Down);
        v.tecla(Qt::Key_Down);
        v.tecla(Qt::Key_Down);
        QVERIFY2(v.focoEn("episodios"), qPrintable(v.foco()));
        // The item itself is kept, because focus somewhere in the list would not prove that it
        // came back to the same card.
        QQuickItem *tarjeta = v.ventana().activeFocusItem();
        v.tecla(Qt::Key_Return);
        QTRY_COMPARE(v.profundidad(), 2);
        v.cerrarReproductor();
        QTRY_COMPARE(v.profundidad(), 1);
        QTRY_COMPARE(v.ventana().activeFocusItem(), tarjeta);
        IdiomaVexto::establecer(QStringLiteral("es"));
    }

    // Without seasons there is nothing to play: no play button, the
    // keyboard on My List.
    void noSeasonsNoPlayButton()
    {
        // An empty list is a valid answer, not a failure: the page loads and shows its message for
        // no episodes.
        m_escenario->temporadas = Json::array();
        m_servicio.generar([e = m_escenario](const httplib::Request &req) { return (*e)(req); });
        VentanaDetalle v;
        QString error;
        QVERIFY2(v.abrir(QStringLiteral("qrc:/qt/qml/Vexto/Catalog/DetalleSerieScreen.qml"),
                         {{QStringLiteral("serie"), jsonAVariant(Json{{"id", 500}, {"name", "Serie X"}})}}, &error),
                 qPrintable(error));
        auto *estado = v.estado<DetalleSerieScreenState>();
        QTRY_VERIFY(!estado->cargando());
        QVERIFY(estado->paraVer().isEmpty());
        QVERIFY(v.visible("sinEpisodios"));
        QVERIFY(!v.visible("botonReproducir"));
        QTRY_COMPARE(v.foco(), QStringLiteral("botonMiLista"));
    }

    void abandonedSeasonAnswerIsDropped()
    {
        // Season 3 has to be offered here, and its four episodes tell it apart from season 2,
        // which has five.
        m_escenario->temporadas = Json::array({temporada(1), temporada(2), temporada(3, 4)});
        m_escenario->retrasoMs[2] = 150;
        auto estado = abrir();
        // Both requests are started before either is awaited. Awaiting the first would let it
        // finish normally and there would be no abandoned answer to test.
        auto lenta = estado->cargarEpisodios(2);
        auto rapida = estado->cargarEpisodios(3);
        esperar(std::move(rapida));
        esperar(std::move(lenta));  // its answer arrives last
        QCOMPARE(estado->temporadaSeleccionada(), std::optional<int>(3));
        QCOMPARE(estado->episodiosJson().size(), 4);
        QCOMPARE(estado->episodiosJson().first()["season_number"], Json(3));
        // The late answer must leave the loading flag alone too, not only the episodes.
        QVERIFY(!estado->cargandoEpisodios());
    }

    void episodeRecord()
    {
        auto estado = abrir();
        const Json registro = estado->crearMetadatosEpisodio(episodio(*estado, 1));
        // 500 times 1,000,000 plus 1 times 1,000 plus 1, negated, so that an episode's id cannot
        // meet a movie's positive one.
        QCOMPARE(registro["__progress_id"], Json(-500001001));
        QCOMPARE(registro["id"], Json(500));
        QCOMPARE(registro["media_type"], Json("tv"));
        QCOMPARE(registro["__media_type"], Json("tv"));
        QCOMPARE(registro["__season_number"], Json(1));
        QCOMPARE(registro["__episode_number"], Json(1));
        QCOMPARE(registro["__episode_name"], Json("Capítulo 1"));
        // The record starts from the full details, so these three keys must be removed on purpose;
        // a record built from the caller's data would not have them.
        for (const char *clave : {"credits", "external_ids", "seasons"})
            QVERIFY2(!registro.contains(clave), clave);

        esperar(estado->cargarEpisodios(2));
        const Json quinto = estado->crearMetadatosEpisodio(episodio(*estado, 5));
        QCOMPARE(quinto["__progress_id"], Json(-500002005));
        // The record keeps the empty name from TMDB. "Episodio 5" belongs to the card only and
        // must not be stored as if it were a title.
        QCOMPARE(quinto["__episode_name"], Json(""));

        // Before the details arrive the caller's record is the base.
        DetalleSerieScreenState vacio;
        vacio.setSerie(Json{{"id", 7}, {"name", "Sola"}});
        // The episode gives no season and its number is a floating-point 2.0. It still counts as
        // season 1 episode 2, so series 7 yields -7001002.
        const Json base = vacio.crearMetadatosEpisodio(Json{{"episode_number", 2.0}});
        QCOMPARE(base["__progress_id"], Json(-7001002));
        QCOMPARE(base["name"], Json("Sola"));
    }

    void resumeRule_data()
    {
        QTest::addColumn<qint64>("guardadaMs");
        QTest::addColumn<bool>("forzar");
        QTest::addColumn<bool>("preferencia");
        QTest::addColumn<QString>("respuesta");  // to the question; "" when none is expected
        QTest::addColumn<qint64>("inicioMs");    // -1: no player
        // The limit is exclusive: exactly 10,000 ms starts from zero, and the next rows use 11,000
        // to be past it.
        QTest::newRow("10 s: from the start, no question") << qint64(10000) << false << false << "" << qint64(0);
        QTest::newRow("11 s: question, from the start") << qint64(11000) << false << false << "inicio" << qint64(0);
        QTest::newRow("11 s: question, continue") << qint64(11000) << false << false << "continuar" << qint64(11000);
        // Dismissing is a third outcome beside the two answers: no player opens and the page
        // becomes free again.
        QTest::newRow("11 s: question dismissed") << qint64(11000) << false << false << "descartar" << qint64(-1);
        QTest::newRow("forced resumes silently") << qint64(1'800'000) << true << false << "" << qint64(1'800'000);
        QTest::newRow("preference resumes silently") << qint64(11000) << false << true << "" << qint64(11000);
    }

    void resumeRule()
    {
        QFETCH(qint64, guardadaMs);
        QFETCH(bool, forzar);
        QFETCH(bool, preferencia);
        QFETCH(QString, respuesta);
        QFETCH(qint64, inicioMs);
        esperar(PreferenciasReproduccionPerfilService::cargar());
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(preferencia));
        // The id is season 2 episode 3, the same episode the page is opened on below.
        esperar(HistorialProgresoService::guardar(-500002003, guardadaMs));
        auto estado = abrir(2, 3);
        QSignalSpy reproductor(estado.get(), &DetalleSerieScreenState::abrirReproductor);

        // The card shows the saved position only past 10 s.
        QCOMPARE(estado->episodios().value(2).toMap().value(QStringLiteral("continuar")).toString(),
                 guardadaMs > 10000 ? QStringLiteral("Continuar en ") + formatearMinutos(guardadaMs) : QString());

        // Started without waiting, because the call pauses while the question is open and the
        // answer comes from this same test.
        startDetached(estado->verificarYReproducirEpisodio(episodio(*estado, 3), forzar));
        // Stops at the first of three outcomes: a player, a question, or an end without either.
        // The next check tells whether the question was due.
        QTRY_VERIFY(reproductor.count() == 1 || !estado->preguntaReanudar().isEmpty() || !estado->verificando());
        QCOMPARE(!estado->preguntaReanudar().isEmpty(), !respuesta.isEmpty());
        if (!respuesta.isEmpty()) {
            QCOMPARE(estado->preguntaReanudar(),
                     QStringLiteral("¿Deseas continuar desde 0:11 o comenzar el episodio desde el principio?"));
            if (respuesta == QLatin1String("descartar"))
                estado->descartarReanudar();
            else
                estado->responderReanudar(respuesta == QLatin1String("inicio"));
            QTRY_VERIFY(reproductor.count() == 1 || !estado->verificando());
            QVERIFY(estado->preguntaReanudar().isEmpty());
        }
        if (inicioMs < 0) {
            QCOMPARE(reproductor.count(), 0);
            QVERIFY(!estado->verificando());
            return;
        }
        QCOMPARE(reproductor.count(), 1);
        QCOMPARE(ultimo(reproductor).value(QStringLiteral("posicionInicialMs")).toLongLong(), inicioMs);
        // The episode is in the history under its record.
        QTRY_VERIFY(peliculasHistorialGlobal().contains(-500002003));
    }

    void playerParameters_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("named") << 4 << QStringLiteral("Serie X • T2 E4 — Capítulo 4");
        // Without a name the title ends at the episode number, with no trailing dash and no
        // invented "Episodio 5".
        QTest::newRow("without a name") << 5 << QStringLiteral("Serie X • T2 E5");
    }

    void playerParameters()
    {
        QFETCH(int, numero);
        QFETCH(QString, titulo);
        auto estado = abrir(2);
        QSignalSpy reproductor(estado.get(), &DetalleSerieScreenState::abrirReproductor);
        jugar(*estado, numero, reproductor);
        QCOMPARE(reproductor.count(), 1);
        const QVariantMap p = ultimo(reproductor);
        QCOMPARE(p.value(QStringLiteral("titulo")).toString(), titulo);
        // Episode 4 of season 2 is -500002000 minus 4, that is -500002004, the id under which its
        // progress is saved.
        QCOMPARE(p.value(QStringLiteral("contenidoId")).toLongLong(), -500002000LL - numero);
        QCOMPARE(p.value(QStringLiteral("imdbId")).toString(), QStringLiteral("tt0000500"));
        QCOMPARE(p.value(QStringLiteral("tipo")).toString(), QStringLiteral("series"));
        QCOMPARE(p.value(QStringLiteral("temporada")).toInt(), 2);
        QCOMPARE(p.value(QStringLiteral("episodio")).toInt(), numero);
        QCOMPARE(p.value(QStringLiteral("posicionInicialMs")).toLongLong(), 0);
        const QVariantList fuentes = p.value(QStringLiteral("fuentes")).toList();
        QCOMPARE(fuentes.size(), 1);
        // The ".json" inside the address comes from the scenario, which appends ".mp4" to the
        // whole requested id. It proves that the streams belong to this episode.
        QCOMPARE(fuentes[0].toMap().value(QStringLiteral("url")).toString(),
                 QStringLiteral("http://127.0.0.2:1/tt0000500:2:%1.json.mp4").arg(numero));
        QCOMPARE(estado->episodioSeleccionado(), std::optional<int>(numero));
        QVERIFY(!estado->cargandoFuentes());
    }

    void doublePressAsksOnce()
    {
        // One minute is past the 10 s limit, so the press stops at the question and leaves time
        // for more presses.
        esperar(HistorialProgresoService::guardar(-500001002, 60000));
        auto estado = abrir();
        QSignalSpy reproductor(estado.get(), &DetalleSerieScreenState::abrirReproductor);
        QSignalSpy cambios(estado.get(), &DetalleSerieScreenState::cambiado);
        // Two presses with no event loop in between: the second must already find the first one in
        // progress. Position 1 is episode 2, the one with saved progress.
        estado->elegirEpisodio(1);
        estado->elegirEpisodio(1);
        QTRY_VERIFY(!estado->preguntaReanudar().isEmpty());
        estado->elegirEpisodio(1);  // while the question is open
        estado->responderReanudar(false);
        QTRY_COMPARE(reproductor.count(), 1);
        // A second player would open a little later, so the count is checked again after the event
        // loop has run.
        QTest::qWait(20);
        QCOMPARE(reproductor.count(), 1);
        QCOMPARE(ultimo(reproductor).value(QStringLiteral("posicionInicialMs")).toLongLong(), 60000);
        // Still playing: a press now is ignored too.
        estado->elegirEpisodio(0);
        QTest::qWait(20);
        QCOMPARE(reproductor.count(), 1);
        // The page stays busy for as long as the player is open; only reproductorCerrado releases
        // it.
        QVERIFY(estado->verificando());
        estado->reproductorCerrado(false);
        QTRY_VERIFY(!estado->verificando());
    }

    void episodeStreamCache()
    {
        auto estado = abrir();
        QSignalSpy reproductor(estado.get(), &DetalleSerieScreenState::abrirReproductor);
        // The selected episode is prefetched once the list is in; play joins it.
        QTRY_COMPARE(pedidosStreams(1, 1), 1);
        // Cache keys are "season:episode". The entry exists for the selected episode before any
        // press.
        QVERIFY(estado->enCache(QStringLiteral("1:1")));
        jugar(*estado, 1, reproductor);
        QCOMPARE(reproductor.count(), 1);
        // Still one request: the play used the prefetched answer instead of asking for its own.
        QCOMPARE(pedidosStreams(1, 1), 1);

        // Closing the player forgets them: the next play asks again.
        estado->reproductorCerrado(false);
        QTRY_VERIFY(!estado->verificando());
        QVERIFY(!estado->enCache(QStringLiteral("1:1")));
        jugar(*estado, 1, reproductor);
        QCOMPARE(reproductor.count(), 2);
        QCOMPARE(pedidosStreams(1, 1), 2);
        estado->reproductorCerrado(false);
        QTRY_VERIFY(!estado->verificando());

        // Shared for five minutes, then asked again.
        const Json segundo = episodio(*estado, 2);
        // Called directly, without a player, because closing a player would forget the streams and
        // hide the effect of time.
        resultado(estado->prepararFuentesEpisodio(segundo));
        // One millisecond before the limit the entry is still used; the extra millisecond below
        // expires it, so the lifetime itself is already too old.
        m_reloj->advance(DetalleSerieScreenState::kVidaCacheMs - 1);
        resultado(estado->prepararFuentesEpisodio(segundo));
        QCOMPARE(pedidosStreams(1, 2), 1);
        m_reloj->advance(1);
        resultado(estado->prepararFuentesEpisodio(segundo));
        QCOMPARE(pedidosStreams(1, 2), 2);

        // Empty answers are not kept.
        m_escenario->sinStreams = true;
        const Json tercero = episodio(*estado, 3);
        QVERIFY(resultado(estado->prepararFuentesEpisodio(tercero)).fuentes.isEmpty());
        QVERIFY(!estado->enCache(QStringLiteral("1:3")));
        jugar(*estado, 3, reproductor);  // overlay, then nothing
        QTRY_VERIFY(!estado->verificando());
        QCOMPARE(reproductor.count(), 2);
        QVERIFY(!estado->cargandoFuentes());
        // One request from the direct call and one from the press, since the empty answer was not
        // kept.
        QCOMPARE(pedidosStreams(1, 3), 2);
        // Finding no streams is not an error, so the overlay closes without an alert.
        QVERIFY(alerta().isEmpty());
    }

    void failureThenRetryAsksTheSourcesAgain()
    {
        m_servicio.registrada(false);
        // The list read by init has to be replaced, or the page would go on using the source that
        // is no longer registered.
        QVERIFY(resultado(VextoSourceService::refreshSources()).isEmpty());
        auto estado = abrir();
        QSignalSpy reproductor(estado.get(), &DetalleSerieScreenState::abrirReproductor);
        jugar(*estado, 2, reproductor);
        QTRY_VERIFY(!estado->verificando());
        QCOMPARE(reproductor.count(), 0);
        QVERIFY(!estado->cargandoFuentes());
        QCOMPARE(alerta(), VextoNoSourcesException::kTexto);
        // A failure must not stay in the cache, or the retry below would repeat it without asking
        // the new source.
        QVERIFY(!estado->enCache(QStringLiteral("1:2")));

        // A source is added; the same episode asks it.
        m_servicio.registrada(true, m_servicio.web(QString::fromStdString(kManifiesto)));
        QCOMPARE(resultado(VextoSourceService::refreshSources()).size(), 1);
        jugar(*estado, 2, reproductor);
        QCOMPARE(reproductor.count(), 1);
        // One request in total: the failed attempt had no source to send one to.
        QCOMPARE(pedidosStreams(1, 2), 1);
        estado->reproductorCerrado(false);
    }

    void launchFailures_data()
    {
        QTest::addColumn<bool>("conImdb");
        QTest::addColumn<QString>("codigo");  // the source's refusal; "" answers streams
        QTest::addColumn<QString>("mensaje");
        // Without an IMDb id no stream address can be formed, so neither the prefetch nor the
        // press sends anything.
        QTest::newRow("no IMDb id: nothing, no prefetch") << false << "" << "";
        QTest::newRow("source not activated: its message")
            << true << "vexto_source_not_activated" << "Añade primero tu fuente en Mis Fuentes.";
        // The same refusal with another code stays silent: only the not-activated code has a
        // message for the user.
        QTest::newRow("other source error: nothing") << true << "vexto_source_error" << "";
    }

    void launchFailures()
    {
        QFETCH(bool, conImdb);
        QFETCH(QString, codigo);
        QFETCH(QString, mensaje);
        // Null is what the details then carry under external_ids, and the page has to take it as
        // no id.
        if (!conImdb)
            m_escenario->imdb = Json();
        m_escenario->rechazoStreams = codigo.toStdString();
        auto estado = abrir();
        QSignalSpy reproductor(estado.get(), &DetalleSerieScreenState::abrirReproductor);
        jugar(*estado, 2, reproductor);
        QTRY_VERIFY(!estado->verificando());
        QCOMPARE(reproductor.count(), 0);
        QVERIFY(!estado->cargandoFuentes());
        QCOMPARE(alerta(), mensaje);
        QVERIFY(!estado->enCache(QStringLiteral("1:2")));
        // Episode 1 is the prefetch of the selected episode and episode 2 the one pressed. Each is
        // asked for once, so a refusal is not repeated automatically.
        QCOMPARE(pedidosStreams(1, 1), conImdb ? 1 : 0);
        QCOMPARE(pedidosStreams(1, 2), conImdb ? 1 : 0);
    }

    void cancelledLaunchKeepsTheStreams()
    {
        // Long enough for the cancel to arrive while the request is still running.
        m_escenario->retrasoStreamsMs = 100;
        auto estado = abrir();
        QSignalSpy reproductor(estado.get(), &DetalleSerieScreenState::abrirReproductor);
        // Position 2 is episode 3, not the selected first one, so its only request comes from this
        // press and not from the prefetch.
        estado->elegirEpisodio(2);
        QTRY_VERIFY(estado->cargandoFuentes());
        estado->cancelarCarga();  // the back action on the overlay
        QVERIFY(!estado->cargandoFuentes());
        QTRY_VERIFY(!estado->verificando());
        // The request goes on and its result stays for the next press.
        QVERIFY(!resultado(estado->prepararFuentesEpisodio(episodio(*estado, 3))).fuentes.isEmpty());
        QCOMPARE(pedidosStreams(1, 3), 1);
        QCOMPARE(reproductor.count(), 0);
        // The second press opens the player from the kept streams; the cancelled one must not have
        // left the page blocked.
        jugar(*estado, 3, reproductor);
        QCOMPARE(reproductor.count(), 1);
        QCOMPARE(pedidosStreams(1, 3), 1);
        estado->reproductorCerrado(false);
    }

    // When the player closes for the next episode: the next one of the
    // season, after the last one the first of the next season, nothing after
    // the last of the series. The page picks the episode playing, or the
    // next one, in the season it belongs to.
    void nextEpisodeChain_data()
    {
        QTest::addColumn<int>("temporadaJugada");
        QTest::addColumn<int>("numero");
        QTest::addColumn<bool>("siguiente");
        QTest::addColumn<bool>("preferencia");
        QTest::addColumn<int>("temporadaEsperada");
        QTest::addColumn<int>("esperado");  // next episode played, -1: none
        // Both the player's request and the preference are needed; the last two rows switch off
        // one each and expect nothing to follow.
        QTest::newRow("player asks, preference on") << 2 << 2 << true << true << 2 << 3;
        // Season 2 has five episodes, so the chain has to load season 3 and begin with its first.
        QTest::newRow("last of the season: the next season's first") << 2 << 5 << true << true << 3 << 1;
        // Season 3 is the last one offered and has four episodes. The selection must stay on the
        // one just played.
        QTest::newRow("last of the series") << 3 << 4 << true << true << 3 << -1;
        QTest::newRow("player closed by the user") << 2 << 2 << false << true << 2 << -1;
        QTest::newRow("preference off") << 2 << 2 << true << false << 2 << -1;
    }

    void nextEpisodeChain()
    {
        QFETCH(int, temporadaJugada);
        QFETCH(int, numero);
        QFETCH(bool, siguiente);
        QFETCH(bool, preferencia);
        QFETCH(int, temporadaEsperada);
        QFETCH(int, esperado);
        esperar(PreferenciasReproduccionPerfilService::cargar());
        // The second argument is the preference for going on to the next episode; the first, the
        // resume preference, is not given.
        esperar(PreferenciasReproduccionPerfilService::guardarAjustesGenerales(std::nullopt, preferencia));
        // Added before opening, so the chain has a season to go to after season 2.
        m_escenario->temporadas.push_back(temporada(3, 4));
        auto estado = abrir(temporadaJugada);
        QSignalSpy reproductor(estado.get(), &DetalleSerieScreenState::abrirReproductor);
        jugar(*estado, numero, reproductor);
        QCOMPARE(reproductor.count(), 1);
        QCOMPARE(estado->episodioSeleccionado(), std::optional<int>(numero));

        estado->reproductorCerrado(siguiente);
        QTRY_VERIFY(!estado->verificando());
        // Stops one millisecond short of the wait. The short real pause lets the event loop run,
        // so a player opened too early would be counted.
        m_reloj->advance(DetalleSerieScreenState::kEsperaSiguienteMs - 1);
        QTest::qWait(20);
        QCOMPARE(reproductor.count(), 1);
        m_reloj->advance(1);
        if (esperado < 0) {
            // Nothing can be polled for when nothing should happen, so real time is given for an
            // unwanted player to appear.
            QTest::qWait(30);
            QCOMPARE(reproductor.count(), 1);
            QCOMPARE(estado->temporadaSeleccionada(), std::optional<int>(temporadaEsperada));
            QCOMPARE(estado->episodioSeleccionado(), std::optional<int>(numero));
            return;
        }
        QTRY_COMPARE(reproductor.count(), 2);
        QCOMPARE(ultimo(reproductor).value(QStringLiteral("episodio")).toInt(), esperado);
        QCOMPARE(ultimo(reproductor).value(QStringLiteral("temporada")).toInt(), temporadaEsperada);
        // The page has moved with the chain: after S2E5 it shows season 3 with episode 1 selected.
        QCOMPARE(estado->temporadaSeleccionada(), std::optional<int>(temporadaEsperada));
        QCOMPARE(estado->episodioSeleccionado(), std::optional<int>(esperado));
        estado->reproductorCerrado(false);
    }

    // What the player hears of the next episode for its card: with the
    // parameters when it is in the season shown, once TMDB has listed the
    // next season otherwise, never after the last of the series nor for an
    // episode that has not aired yet.
    void nextEpisodeForTheCard_data()
    {
        QTest::addColumn<int>("temporadaJugada");
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("emision"); // "season:episode" given an air date,
        QTest::addColumn<int>("dias");        // this many days from today
        QTest::addColumn<QVariantMap>("enLosParametros");
        QTest::addColumn<QVariantMap>("masTarde");
        // Builds the expected map. The image is only the path at width w500, because the host
        // depends on where the double runs.
        const auto datos = [](int t, int e, const char *nombre, bool still) {
            return QVariantMap{{"temporada", t}, {"episodio", e}, {"nombre", QString::fromUtf8(nombre)},
                               {"imagen", still ? QStringLiteral("/t/p/w500/s.jpg") : QString()}};
        };
        QTest::newRow("in the season") << 2 << 2 << "" << 0 << datos(2, 3, "Capítulo 3", true) << QVariantMap();
        QTest::newRow("aired today") << 2 << 2 << "2:3" << 0 << datos(2, 3, "Capítulo 3", true) << QVariantMap();
        // The name is passed on empty, so the made-up "Episodio 5" of the cards must not reach the
        // player here.
        QTest::newRow("nameless") << 2 << 4 << "" << 0 << datos(2, 5, "", true) << QVariantMap();
        QTest::newRow("no still") << 2 << 3 << "" << 0 << datos(2, 4, "Capítulo 4", false) << QVariantMap();
        // The parameters are sent without it, since the next season is not loaded yet; the signal
        // brings it later.
        QTest::newRow("the next season") << 2 << 5 << "" << 0 << QVariantMap() << datos(3, 1, "Capítulo 1", true);
        QTest::newRow("the last of the series") << 3 << 4 << "" << 0 << QVariantMap() << QVariantMap();
        // One day ahead is tomorrow and not aired, while the row for today counts as aired.
        QTest::newRow("not aired in the season") << 2 << 2 << "2:3" << 1 << QVariantMap() << QVariantMap();
        QTest::newRow("next season not aired") << 2 << 5 << "3:1" << 1 << QVariantMap() << QVariantMap();
    }

    void nextEpisodeForTheCard()
    {
        QFETCH(int, temporadaJugada);
        QFETCH(int, numero);
        QFETCH(QString, emision);
        QFETCH(int, dias);
        QFETCH(QVariantMap, enLosParametros);
        QFETCH(QVariantMap, masTarde);
        m_escenario->temporadas.push_back(temporada(3, 4));
        // Today is taken from the virtual clock, not the machine's, because the air date is
        // compared with the time the page sees.
        const QDate fecha = QDateTime::fromMSecsSinceEpoch(m_reloj->epochMs()).date().addDays(dias);
        if (!emision.isEmpty())
            m_escenario->emision[{emision.section(u':', 0, 0).toInt(), emision.section(u':', 1).toInt()}] =
                fecha.toString(Qt::ISODate).toStdString();
        auto estado = abrir(temporadaJugada);
        QSignalSpy reproductor(estado.get(), &DetalleSerieScreenState::abrirReproductor);
        QSignalSpy conocido(estado.get(), &DetalleSerieScreenState::siguienteEpisodioConocido);
        jugar(*estado, numero, reproductor);
        QCOMPARE(reproductor.count(), 1);
        QVariantMap enviado = ultimo(reproductor).value(QStringLiteral("siguienteEpisodio")).toMap();
        const auto sinServidor = [](QVariantMap m) {
            // The still's address carries the double's host; its path is enough.
            const QString imagen = m.value("imagen").toString();
            if (!imagen.isEmpty())
                m["imagen"] = QUrl(imagen).path();
            return m;
        };
        QCOMPARE(sinServidor(enviado), enLosParametros);
        // Time for a late signal to come, so that the count of zero below means it was not sent.
        // It must also stay silent when the parameters already had the episode.
        QTest::qWait(50);
        if (masTarde.isEmpty()) {
            QCOMPARE(conocido.count(), 0);
        } else {
            QTRY_COMPARE(conocido.count(), 1);
            QCOMPARE(sinServidor(conocido.first().first().toMap()), masTarde);
        }
        estado->reproductorCerrado(false);
    }

    void playDirectlyOnlyOnTheFirstLoad()
    {
        esperar(HistorialProgresoService::guardar(-500002003, 1'800'000));
        // abrir would wait for the load; here the page is started through iniciar, and the
        // playback has to follow from it on its own.
        m_servicio.generar([e = m_escenario](const httplib::Request &req) { return (*e)(req); });
        DetalleSerieScreenState estado;
        estado.setSerie(Json{{"id", 500}, {"name", "Serie X"}});
        estado.setTemporadaInicial(2);
        estado.setEpisodioInicial(3);
        estado.setReproducirDirecto(true);
        QSignalSpy reproductor(&estado, &DetalleSerieScreenState::abrirReproductor);
        estado.iniciar();
        QTRY_COMPARE(reproductor.count(), 1);
        // Half an hour is saved and the resume preference was not set, yet no question appears:
        // playing directly resumes silently.
        QVERIFY(estado.preguntaReanudar().isEmpty());
        QCOMPARE(ultimo(reproductor).value(QStringLiteral("episodio")).toInt(), 3);
        QCOMPARE(ultimo(reproductor).value(QStringLiteral("posicionInicialMs")).toLongLong(), 1'800'000);
        // The prefetch waits for that playback to end.
        QCOMPARE(pedidosStreams(2, 3), 1);
        estado.reproductorCerrado(false);
        QTRY_COMPARE(pedidosStreams(2, 3), 2);

        // Leaves season 2 and comes back. The initial episode is still 3, but the direct play was
        // used up by the first load.
        esperar(estado.cargarEpisodios(1));
        esperar(estado.cargarEpisodios(2));
        QTest::qWait(20);
        QCOMPARE(reproductor.count(), 1);
    }

    // The page against the service double's series 203: specials, an empty
    // season and one without episode_count; an episode without name or still;
    // an episode stream from the double's addon.
    void againstTheServiceDouble()
    {
        // Free ports keep it from colliding with another server on the machine, and no media files
        // are made, since nothing here plays a stream.
        demo::DemoServer servidor(demo::Options{.freePorts = true, .makeMedia = false});
        QVERIFY2(servidor.start(), servidor.errorString().c_str());
        // From here on the addresses lead to the demo server instead of the double prepared by
        // init, so the test signs in again and adds its own source.
        Settings::current().webOrigin = QString::fromStdString(servidor.webOrigin());
        Settings::current().streamHost = QString::fromStdString(servidor.streamHost());
        Settings::current().tmdbApiBase = QString::fromStdString(servidor.tmdbApiBase());
        // Drops the source registered by init, which belongs to the other server.
        VextoSourceService::disconnect();
        const QVariantMap sesion = resultado(VextoAuthService::iniciarSesion(QString::fromLatin1(demo::kDemoEmail),
                                                                             QString::fromLatin1(demo::kDemoPassword)));
        QVERIFY(sesion.value(QStringLiteral("autenticado")).toBool());
        const demo::SourceAddresses d = demo::sourceAddresses(servidor);
        // The source is validated first, and what gets saved is the validated result, not the bare
        // address.
        const VextoUserSource fuente =
            resultado(VextoSourceService::validateSource({}, {}, QString::fromStdString(d.addon), true));
        esperar(VextoSourceService::saveSource(fuente));

        DetalleSerieScreenState estado;
        estado.setSerie(Json{{"id", 203}, {"name", "Crónicas del Farol"}, {"original_name", "The Lantern Chronicles"}});
        esperar(estado.cargarDatosSerie());
        QVERIFY(!estado.error());
        // The specials and the empty season are missing from the list, while season 4, which comes
        // without a count, is kept.
        QCOMPARE(estado.numerosTemporadas(), (QList<int>{1, 2, 4}));
        QCOMPARE(estado.imdbId(), QStringLiteral("tt9900203"));
        QCOMPARE(estado.episodiosJson().size(), 4);
        const QVariantMap tercero = estado.episodios().value(2).toMap();
        QCOMPARE(tercero.value(QStringLiteral("nombre")).toString(), QStringLiteral("Episodio 3"));
        QVERIFY(tercero.value(QStringLiteral("imagen")).toString().isEmpty());
        // The second episode does have a still, which shows that the third one's empty image is
        // its own gap and not a general failure.
        QVERIFY(!estado.episodios().value(1).toMap().value(QStringLiteral("imagen")).toString().isEmpty());

        QSignalSpy reproductor(&estado, &DetalleSerieScreenState::abrirReproductor);
        jugar(estado, 2, reproductor);
        QCOMPARE(reproductor.count(), 1);
        const QVariantMap p = ultimo(reproductor);
        // Only the start is compared: the dash shows that the episode has a name, whatever it is
        // in the double's data.
        QVERIFY(p.value(QStringLiteral("titulo")).toString().startsWith(QStringLiteral("Crónicas del Farol • T1 E2 — ")));
        QVERIFY(p.value(QStringLiteral("fuentes")).toList().value(0).toMap().value(QStringLiteral("url")).toString().contains(
            QStringLiteral("episode.mp4")));
        estado.reproductorCerrado(false);
        QTRY_VERIFY(!estado.verificando());

        // The season listed without its count still loads.
        esperar(estado.cargarEpisodios(4));
        // The number of episodes comes from the season's own answer, so the missing count in the
        // details does no harm.
        QCOMPARE(estado.episodiosJson().size(), 3);

        VextoSourceService::disconnect();
    }
};

QTEST_MAIN(SeriesDetailTest)
#include "tst_series_detail.moc"
