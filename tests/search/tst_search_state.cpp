// The search tab's state against a scripted TMDB on loopback, with the
// debounce on a virtual clock: what is sent, when, and which answer counts.
#include "clock.h"
#include "language.h"
#include "prefetch.h"
#include "search_screen_state.h"
#include "servicio_falso.h"

#include <QSignalSpy>
#include <QtTest>

#include <mutex>
#include <set>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// The defaults feed the card checks: a vote of 7.26 must show as "7.3", and the relative poster
// path must end up inside a full image address.
Json pelicula(qint64 id, const std::string &titulo, double popularidad = 1)
{
    return {{"id", id}, {"title", titulo}, {"popularity", popularidad}, {"poster_path", "/p.jpg"}, {"vote_average", 7.26}};
}

// The counterpart of `pelicula` for series: it uses `name` instead of `title`, and its null poster
// and 0 rating are the values for which a card must show empty text.
Json serie(qint64 id, const std::string &nombre, double popularidad = 1)
{
    return {{"id", id}, {"name", nombre}, {"popularity", popularidad}, {"poster_path", nullptr}, {"vote_average", 0}};
}

// Takes the record by value, so the caller's copy keeps its lack of `media_type`. The popular
// lists are scripted without this call, because there the type has to come from the request.
Json conTipo(Json r, const char *tipo)
{
    r["media_type"] = tipo;
    return r;
}

// Wraps a list in the envelope of a TMDB page, always page 1 of 1.
Json pagina(Json resultados) { return {{"page", 1}, {"results", std::move(resultados)}, {"total_pages", 1}}; }

// "movie:7 Título" for each record, to compare lists at a glance.
QStringList resumen(const QList<Json> &lista)
{
    // The id is written as the JSON had it, so an id sent as 42.0 reads "movie:42.0 Decimal" here
    // and not "movie:42".
    QStringList salida;
    for (const Json &r : lista)
        salida << QStringLiteral("%1:%2 %3")
                      .arg(json::textOfMember(r, "media_type"), json::textOfMember(r, "id"),
                           SearchScreenState::tituloContenido(r));
    return salida;
}

// What the scripted TMDB saw: search queries in arrival order.
struct Registro {
    // The scripted handler writes from the server's side while the test reads, so both methods
    // take the lock, and `todas` returns a copy rather than a reference into the guarded list.
    std::mutex mutex;
    QStringList consultas;
    void anotar(const std::string &q)
    {
        std::lock_guard lock(mutex);
        consultas << QString::fromStdString(q);
    }
    QStringList todas()
    {
        std::lock_guard lock(mutex);
        return consultas;
    }
};

} // namespace

// Each test sets up the fields it needs, calls `guionTmdb` again if it changed them, then drives a
// fresh `SearchScreenState`. Two kinds of time are in play: the debounce moves only with
// `m_reloj->advance`, while the loopback answers take real time and are awaited with the QTRY
// macros or `qWait`.
class SearchStateTest : public QObject
{
    Q_OBJECT

    ServicioFalso m_servicio;
    std::unique_ptr<EntornoFuentes> m_entorno;
    // `Clock` is handed this object as a bare pointer, so it must be detached from `Clock` before
    // it is destroyed; `cleanup` does so.
    std::unique_ptr<VirtualClock> m_reloj;
    // Shared with the handler, which holds its own reference. `init` makes a new one for each
    // test, so counts start from zero.
    std::shared_ptr<Registro> m_registro;
    // Answers to hold back, by query.
    std::map<std::string, std::shared_ptr<Compuerta>> m_retenidas;
    std::map<std::string, int> m_fallos;  // path -> status
    std::set<std::string> m_vacias;       // paths that list only unusable titles

    // A search answers with one movie titled after the query, and a series
    // when the query is "abc". "nada" finds nothing.
    void guionTmdb()
    {
        // The handler gets copies, so it never reads the fixture's maps while a test changes them.
        // The price is that a change to `m_retenidas`, `m_fallos` or `m_vacias` has no effect
        // until this method runs again. Opening a gate is the exception: the copied map holds the
        // same shared `Compuerta`.
        auto registro = m_registro;
        auto retenidas = m_retenidas;
        auto fallos = m_fallos;
        auto vacias = m_vacias;
        m_servicio.generar([registro, retenidas, fallos, vacias](const httplib::Request &req) -> std::optional<Respuesta> {
            // Failures come before everything else, so a search refused this way is never noted in
            // the register and `busquedas` doesn't count it.
            if (auto f = fallos.find(req.path); f != fallos.end())
                return Respuesta{f->second, "{}", "application/json", 0};
            // One record has a text id and the other is marked adult. Both are dropped whether the
            // type is read from the record or forced by the request, so the same page can empty
            // any of the rows.
            if (vacias.contains(req.path))
                return json200(pagina(Json::array({Json{{"id", "9"}, {"name", "Id de texto"}, {"media_type", "tv"}},
                                                   Json{{"id", 10}, {"title", "X"}, {"media_type", "movie"}, {"adult", true}}})));
            if (req.path == "/3/search/multi") {
                const std::string q = req.get_param_value("query");
                // Noted before the answer is built or held back, so a test can wait on `busquedas`
                // to know that a request has arrived while its answer is still pending.
                registro->anotar(q);
                Json resultados = Json::array();
                // The id depends on the length of the query, which tells answers apart: "ab" gives
                // 102 and "abc" gives 103.
                if (q != "nada")
                    resultados.push_back(conTipo(pelicula(100 + qint64(q.size()), q), "movie"));
                if (q == "abc")
                    resultados.push_back(conTipo(serie(300, "Serie abc"), "tv"));
                Respuesta r = json200(pagina(resultados));
                if (auto it = retenidas.find(q); it != retenidas.end())
                    r.compuerta = it->second;
                return r;
            }
            if (req.path == "/3/trending/all/day" || req.path == "/3/trending/all/week") {
                Json resultados = Json::array();
                // The key is the language, not the path, so one gate such as "trending:es-ES"
                // holds both the daily and the weekly answer.
                const auto retenida = retenidas.find("trending:" + req.get_param_value("language"));
                // The last letter tells the two paths apart: "day" ends in y and gets ids from
                // 1000, "week" gets ids from 2000.
                const qint64 base = req.path.back() == 'y' ? 1000 : 2000;
                for (qint64 i = 0; i < 25; ++i)
                    resultados.push_back(conTipo(pelicula(base + i, "T" + std::to_string(base + i)), "movie"));
                // The person goes in fourth, within the first 20, so that a row which failed to
                // filter it would show it. With 25 movies there are still enough left to fill 20
                // places.
                resultados.insert(resultados.begin() + 3, Json{{"id", 9}, {"name", "Persona"}, {"media_type", "person"}});
                // Titles in the language asked for.
                for (Json &r : resultados)
                    if (r.contains("title"))
                        r["title"] = r["title"].get<std::string>() + " " + req.get_param_value("language");
                Respuesta r = json200(pagina(resultados));
                if (retenida != retenidas.end())
                    r.compuerta = retenida->second;
                return r;
            }
            if (req.path == "/3/movie/popular") {
                Json resultados = Json::array();
                // Movies get popularities 0, 2, up to 28 and the series below get 1, 3, up to 29.
                // There are no ties, so the merged order is fully determined and must alternate:
                // 4014 with 29, 3014 with 28, 4013 with 27, and so on.
                for (qint64 i = 0; i < 15; ++i)
                    resultados.push_back(pelicula(3000 + i, "P", double(i * 2)));  // even popularity
                return json200(pagina(resultados));
            }
            if (req.path == "/3/tv/popular") {
                Json resultados = Json::array();
                for (qint64 i = 0; i < 15; ++i)
                    resultados.push_back(serie(4000 + i, "S", double(i * 2 + 1)));  // odd popularity
                // Built with the helper and then stripped of its popularity, to put a record
                // without that key through the sort. It must not reach the first 20, whose lowest
                // popularity is 10.
                resultados.push_back(serie(4099, "Sin popularidad", 0));
                resultados.back().erase("popularity");
                return json200(pagina(resultados));
            }
            return std::nullopt;
        });
    }

    int busquedas() { return int(m_registro->todas().size()); }

private Q_SLOTS:
    // The server starts once and serves all the tests; what it answers is scripted anew in `init`.
    void initTestCase() { QVERIFY(m_servicio.start()); }

    void init()
    {
        m_entorno = std::make_unique<EntornoFuentes>(m_servicio);
        m_reloj = std::make_unique<VirtualClock>();
        // Installed before any test creates its state, so that the debounce runs on virtual time
        // from the first keystroke.
        Clock::setInstance(m_reloj.get());
        // Some tests switch to Portuguese. Setting Spanish here keeps the "es-ES" expectations
        // independent of the order in which tests run.
        IdiomaVexto::establecer(QStringLiteral("es"));
        // The count of entries is shared by the whole process, and `openingWarmsMoviesOnly`
        // expects it to start at 0.
        FuentesPeliculasVexto::vaciar();
        m_registro = std::make_shared<Registro>();
        m_retenidas.clear();
        m_fallos.clear();
        m_vacias.clear();
        // Must come last, because it copies the register and the maps as they stand now.
        guionTmdb();
    }

    void cleanup()
    {
        // Let held answers go before the server is reset.
        for (auto &[q, c] : m_retenidas)
            c->abierta = true;
        // Detached first, so that `Clock` isn't left pointing at a destroyed object.
        Clock::setInstance(nullptr);
        m_reloj.reset();
        m_entorno.reset();
    }

    void normalisation_data()
    {
        QTest::addColumn<QString>("entrada");   // JSON
        QTest::addColumn<QString>("forzado");   // "" = none
        QTest::addColumn<QStringList>("salida");

        // An object is valid JSON but not an array, and must give an empty list rather than an
        // error.
        QTest::newRow("not a list") << R"({"results": []})" << "" << QStringList{};
        QTest::newRow("people, unknown and missing types are left out")
            << R"([{"id": 1, "media_type": "person", "name": "P"}, {"id": 2, "media_type": "collection", "name": "C"},
                   {"id": 3, "title": "Sin tipo"}, {"id": 4, "media_type": "tv", "name": "Serie"}])"
            << "" << QStringList{"tv:4 Serie"};
        QTest::newRow("adult titles are left out, a false or odd flag is not")
            << R"([{"id": 1, "media_type": "movie", "title": "A", "adult": true},
                   {"id": 2, "media_type": "movie", "title": "B", "adult": false},
                   {"id": 3, "media_type": "movie", "title": "C", "adult": "true"}])"
            << "" << QStringList{"movie:2 B", "movie:3 C"};
        // Dropped here are text, missing and null ids, a number too large for a 64-bit integer,
        // and elements that aren't objects at all. A decimal with a whole value, 42.0, is
        // accepted.
        QTest::newRow("ids that are not usable numbers are left out")
            << R"([{"id": "5", "media_type": "movie", "title": "Texto"}, {"media_type": "movie", "title": "Sin id"},
                   {"id": null, "media_type": "movie", "title": "Nulo"}, {"id": 1e20, "media_type": "movie", "title": "Enorme"},
                   "cadena", 7, null, {"id": 42.0, "media_type": "movie", "title": "Decimal"}])"
            << "" << QStringList{"movie:42.0 Decimal"};
        // Identity is the type together with the numeric value of the id. The movie 1.0 therefore
        // replaces the movie 1 and keeps first place, while the series 1 is a different title and
        // is appended.
        QTest::newRow("a repeat replaces the first one's content in its place")
            << R"([{"id": 1, "media_type": "movie", "title": "Uno"}, {"id": 2, "media_type": "tv", "name": "Dos"},
                   {"id": 1.0, "media_type": "movie", "title": "Uno otra vez"}, {"id": 1, "media_type": "tv", "name": "Serie uno"}])"
            << "" << QStringList{"movie:1.0 Uno otra vez", "tv:2 Dos", "tv:1 Serie uno"};
        // The forced type is applied before the filter on types: a record marked as a person
        // survives as a series, and one with no type receives it.
        QTest::newRow("a forced type wins over media_type")
            << R"([{"id": 1, "media_type": "person", "title": "Uno"}, {"id": 2, "name": "Dos"}])"
            << "tv" << QStringList{"tv:1 Uno", "tv:2 Dos"};
    }

    void normalisation()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, forzado);
        const Json lista = json::decodeOrNull(entrada.toUtf8());
        // Catches a typing mistake in a row's JSON, which could otherwise pass unnoticed where an
        // empty list is expected.
        QVERIFY(!lista.is_null());
        const QList<Json> salida = SearchScreenState::normalizarContenido(
            lista, forzado.isEmpty() ? std::nullopt : std::optional<QString>(forzado));
        QTEST(resumen(salida), "salida");
        // The records keep every key TMDB sent.
        for (const Json &r : salida)
            QVERIFY(r.contains("id"));
    }

    // `title` wins over `name`. A title of blanks counts as missing, and a value that isn't an
    // object gets the fallback text too.
    void cardTitles()
    {
        QCOMPARE(SearchScreenState::tituloContenido(Json{{"title", "T"}, {"name", "N"}}), QStringLiteral("T"));
        QCOMPARE(SearchScreenState::tituloContenido(Json{{"name", "N"}}), QStringLiteral("N"));
        QCOMPARE(SearchScreenState::tituloContenido(Json{{"title", "  "}}), QStringLiteral("Sin título"));
        QCOMPARE(SearchScreenState::tituloContenido(Json::array()), QStringLiteral("Sin título"));
    }

    // The pair 759 and 760 fixes the exact width at which the fourth column appears; 300 shows
    // that a narrow window still gets three.
    void gridColumns_data()
    {
        QTest::addColumn<double>("ancho");
        QTest::addColumn<int>("columnas");
        QTest::newRow("narrow") << 300.0 << 3;
        QTest::newRow("just under four") << 759.0 << 3;
        QTest::newRow("four") << 760.0 << 4;
        QTest::newRow("wide") << 3000.0 << 8;
    }

    void gridColumns()
    {
        QFETCH(double, ancho);
        QTEST(SearchScreenState::columnasResultados(ancho), "columnas");
    }

    void discoveryRows()
    {
        SearchScreenState estado;
        // A new state reports that it is loading before any load has been asked for, so the check
        // after the load proves that the flag was really cleared.
        QVERIFY(estado.cargandoDescubrimiento());
        esperar(estado.cargarDescubrimientoTarea());
        QVERIFY(!estado.cargandoDescubrimiento());
        QCOMPARE(estado.errorDescubrimiento(), QString());
        // At most 20, the person left out.
        QCOMPARE(estado.tendenciasHoy()->rowCount(), 20);
        QCOMPARE(estado.tendenciasHoy()->registros().constFirst()["id"], Json(1000));
        QCOMPARE(estado.tendenciasSemana()->registros().constFirst()["id"], Json(2000));
        for (const Json &r : estado.tendenciasHoy()->registros())
            QCOMPARE(r["media_type"], Json("movie"));
        // Movies and series by popularity, typed by their request, the first 20.
        const QList<Json> &populares = estado.populares()->registros();
        // There are 31 candidates, 15 movies and 16 series, cut to 20 after merging. Taking the 20
        // before the sort would let a movie or series of low popularity in.
        QCOMPARE(populares.size(), 20);
        QCOMPARE(populares[0]["id"], Json(4014));
        QCOMPARE(populares[0]["media_type"], Json("tv"));
        QCOMPARE(populares[1]["id"], Json(3014));
        QCOMPARE(populares[1]["media_type"], Json("movie"));
        for (qsizetype i = 1; i < populares.size(); ++i)
            QVERIFY(populares[i - 1]["popularity"].get<double>() >= populares[i]["popularity"].get<double>());
        // The requests as sent.
        QCOMPARE(m_servicio.consulta("/3/movie/popular", "region"), std::string("US"));
        QCOMPARE(m_servicio.consulta("/3/movie/popular", "page"), std::string("1"));
        QCOMPARE(m_servicio.consulta("/3/tv/popular", "language"), std::string("es-ES"));
        QCOMPARE(m_servicio.consulta("/3/trending/all/day", "language"), std::string("es-ES"));
    }

    // One failed request of the four is enough to fail the whole load. The popular series row
    // shows it best: both trending lists are answered, yet today's row stays empty.
    void discoveryFailure_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::newRow("trending today") << "/3/trending/all/day";
        QTest::newRow("trending this week") << "/3/trending/all/week";
        QTest::newRow("popular series") << "/3/tv/popular";
    }

    void discoveryFailure()
    {
        QFETCH(QString, ruta);
        m_fallos[ruta.toStdString()] = 503;
        // `init` has already installed a script with no failures, so it has to be rebuilt to pick
        // up the 503.
        guionTmdb();
        SearchScreenState estado;
        esperar(estado.cargarDescubrimientoTarea());
        QVERIFY(!estado.cargandoDescubrimiento());
        QCOMPARE(estado.errorDescubrimiento(),
                 QStringLiteral("No se pudieron cargar las tendencias. Revisa tu conexión."));
        QCOMPARE(estado.tendenciasHoy()->rowCount(), 0);
    }

    void listErrorText()
    {
        m_fallos["/3/movie/popular"] = 418;
        guionTmdb();
        try {
            // Calls the request on its own, below the state, because the state replaces the status
            // with a general message for the user.
            resultado(SearchScreenState::obtenerListado(QUrl(m_servicio.web(QStringLiteral("/3/movie/popular")))));
            QFAIL("no error");
        } catch (const ErrorListadoTmdb &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("TMDB respondió 418"));
        }
    }

    void debounceSendsOneRequest()
    {
        SearchScreenState estado;
        for (const char *texto : {"a", "ab", "abc"}) {
            estado.buscarContenido(QString::fromLatin1(texto));
            // Each keystroke comes 200 ms after the last, inside the 350 ms wait, so each one must
            // restart it. By the end of the loop 600 ms have passed since "a", and still nothing
            // may have been sent.
            m_reloj->advance(200);
        }
        QVERIFY(estado.buscando());
        // The query follows the typing at once, ahead of the request.
        QCOMPARE(estado.consulta(), QStringLiteral("abc"));
        // 200 + 149 = 349 ms since "abc", one short of the limit; the later step of 1 ms reaches
        // 350 and sends. The real wait in between gives a request sent too early time to reach the
        // server.
        m_reloj->advance(149);
        QTest::qWait(50);
        QCOMPARE(busquedas(), 0);
        m_reloj->advance(1);
        QTRY_VERIFY(!estado.buscando());
        QCOMPARE(m_registro->todas(), QStringList{"abc"});
        QCOMPARE(resumen(estado.resultados()->registros()), (QStringList{"movie:103 abc", "tv:300 Serie abc"}));
        QCOMPARE(estado.mensajeResultados(), QString());
        QCOMPARE(m_servicio.consulta("/3/search/multi", "include_adult"), std::string("false"));
        QCOMPARE(m_servicio.consulta("/3/search/multi", "page"), std::string("1"));
    }

    void clearingOrBlankSendsNothing_data()
    {
        QTest::addColumn<bool>("limpiar");
        QTest::newRow("typed, then cleared") << true;
        QTest::newRow("only blanks") << false;
    }

    void clearingOrBlankSendsNothing()
    {
        QFETCH(bool, limpiar);
        SearchScreenState estado;
        if (limpiar) {
            estado.buscarContenido(QStringLiteral("a"));
            m_reloj->advance(200);
            estado.limpiarBusqueda();
        } else {
            estado.buscarContenido(QStringLiteral("   "));
        }
        // Far beyond the 350 ms wait, so a debounce left running would fire here.
        m_reloj->advance(2000);
        QTest::qWait(50);
        QCOMPARE(busquedas(), 0);
        QCOMPARE(estado.consulta(), QString());  // the discovery rows show
        QVERIFY(!estado.buscando());
    }

    void lateAnswerNeverReplacesNewer()
    {
        // The gate has to be in the map before the script is rebuilt, or the answer to "ab" would
        // not be held.
        m_retenidas["ab"] = std::make_shared<Compuerta>();
        guionTmdb();
        SearchScreenState estado;
        estado.buscarContenido(QStringLiteral("ab"));
        m_reloj->advance(350);
        QTRY_COMPARE(busquedas(), 1);  // "ab" is out, its answer held
        estado.buscarContenido(QStringLiteral("abc"));
        m_reloj->advance(350);
        // The newer search must finish while the older one is still held; an unanswered request
        // may not keep the state busy.
        QTRY_VERIFY(!estado.buscando());
        QCOMPARE(resumen(estado.resultados()->registros()).value(0), QStringLiteral("movie:103 abc"));
        m_retenidas["ab"]->abierta = true;
        // Passing the gate only means that the server has let the answer go. The wait that follows
        // gives the client time to receive it, and wrongly show it, before the list is checked.
        QTRY_COMPARE(m_retenidas["ab"]->pasadas.load(), 1);
        QTest::qWait(100);
        QCOMPARE(resumen(estado.resultados()->registros()).value(0), QStringLiteral("movie:103 abc"));
        QCOMPARE(estado.consulta(), QStringLiteral("abc"));
    }

    void lateAnswerAfterClearing()
    {
        m_retenidas["ab"] = std::make_shared<Compuerta>();
        guionTmdb();
        SearchScreenState estado;
        // Submitting skips the debounce, so the request goes out without moving the clock.
        estado.enviarBusqueda(QStringLiteral("ab"));
        QTRY_COMPARE(busquedas(), 1);
        estado.limpiarBusqueda();
        m_retenidas["ab"]->abierta = true;
        QTRY_COMPARE(m_retenidas["ab"]->pasadas.load(), 1);
        QTest::qWait(100);
        QCOMPARE(estado.resultados()->rowCount(), 0);
        QVERIFY(!estado.buscando());
        QCOMPARE(estado.consulta(), QString());
    }

    void submitSendsAtOnce()
    {
        SearchScreenState estado;
        estado.buscarContenido(QStringLiteral("ab"));
        estado.enviarBusqueda(QStringLiteral("  ab "));
        QVERIFY(estado.buscando());
        QTRY_VERIFY(!estado.buscando());  // no time has passed on the clock
        // The blanks around the text are trimmed before sending: "  ab " goes out as "ab".
        QCOMPARE(m_registro->todas(), QStringList{"ab"});
        // The pending debounce was cancelled.
        m_reloj->advance(2000);
        QTest::qWait(50);
        QCOMPARE(busquedas(), 1);
        // Submitting blanks does nothing.
        estado.enviarBusqueda(QStringLiteral("   "));
        QTest::qWait(50);
        QCOMPARE(busquedas(), 1);
        QCOMPARE(estado.consulta(), QStringLiteral("ab"));
    }

    void resultsMessages_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<int>("fallo");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("nothing found") << "nada" << 0 << QStringLiteral("No encontramos resultados para “nada”.");
        QTest::newRow("refused") << "abc" << 500
                                 << QStringLiteral("No se pudo completar la búsqueda. Inténtalo nuevamente.");
    }

    void resultsMessages()
    {
        QFETCH(QString, consulta);
        QFETCH(int, fallo);
        if (fallo)
            m_fallos["/3/search/multi"] = fallo;
        guionTmdb();
        SearchScreenState estado;
        estado.enviarBusqueda(consulta);
        // This waits for the answer and does not pass at once, because submitting sets the busy
        // flag before it returns.
        QTRY_VERIFY(!estado.buscando());
        QTEST(estado.mensajeResultados(), "mensaje");
        QCOMPARE(estado.resultados()->rowCount(), 0);
        // Only a failure offers a retry, which asks again and, answered, shows the cards.
        QCOMPARE(estado.busquedaFallida(), fallo != 0);
        if (!fallo)
            return;
        m_fallos.clear();
        guionTmdb();
        estado.reintentarBusqueda();
        QVERIFY(estado.buscando());
        QTRY_VERIFY(!estado.buscando());
        QVERIFY(!estado.busquedaFallida());
        QVERIFY(estado.mensajeResultados().isEmpty());
        QVERIFY(estado.resultados()->rowCount() > 0);
    }

    void languageChangeReloadsAndSearchesAgain()
    {
        SearchScreenState estado;
        // Starts the first load and makes the state follow changes of language, unlike the tests
        // that call `cargarDescubrimientoTarea` directly.
        estado.iniciar();
        QTRY_VERIFY(!estado.cargandoDescubrimiento());
        estado.buscarContenido(QStringLiteral("abc"));
        m_reloj->advance(350);
        QTRY_VERIFY(!estado.buscando());
        QCOMPARE(m_servicio.consulta("/3/search/multi", "language"), std::string("es-ES"));

        IdiomaVexto::establecer(QStringLiteral("pt"));
        // The reload is flagged within the call that changes the language, with no turn of the
        // event loop in between. That is why an immediate check is enough at the end, when the
        // same language is set again.
        QVERIFY(estado.cargandoDescubrimiento());
        // The clock isn't moved after the change, so the repeated search must go out without a
        // debounce.
        QTRY_COMPARE(busquedas(), 2);
        QTRY_VERIFY(!estado.cargandoDescubrimiento());
        QCOMPARE(m_servicio.consulta("/3/search/multi", "language"), std::string("pt-BR"));
        QCOMPARE(m_servicio.consulta("/3/trending/all/week", "language"), std::string("pt-BR"));
        QCOMPARE(m_registro->todas().last(), QStringLiteral("abc"));
        QCOMPARE(estado.resultados()->rowCount(), 2);

        // The same language again changes nothing.
        IdiomaVexto::establecer(QStringLiteral("pt"));
        QVERIFY(!estado.cargandoDescubrimiento());
    }

    // Discovery loads are not numbered: the answer that comes last fills the
    // rows, even one of a load started earlier.
    void theLastDiscoveryAnswerFillsTheRows()
    {
        m_retenidas["trending:es-ES"] = std::make_shared<Compuerta>();
        guionTmdb();
        SearchScreenState estado;
        estado.iniciar();  // in Spanish, its trending answers held
        // Makes sure the Spanish load is already waiting at the server before the language
        // changes; otherwise there would be no earlier load to come in late.
        QTRY_COMPARE(m_servicio.pedidos("GET /3/trending/all/week"), 1);
        IdiomaVexto::establecer(QStringLiteral("pt"));
        QTRY_VERIFY(!estado.cargandoDescubrimiento());
        const auto primerTitulo = [&] { return estado.tendenciasHoy()->registros().constFirst()["title"].get<std::string>(); };
        QVERIFY(primerTitulo().ends_with("pt-BR"));
        m_retenidas["trending:es-ES"]->abierta = true;
        // Two passes, one for the daily list and one for the weekly, since both share the gate.
        // The rows are filled some time after that, hence the QTRY on the title.
        QTRY_COMPARE(m_retenidas["trending:es-ES"]->pasadas.load(), 2);
        QTRY_VERIFY(primerTitulo().ends_with("es-ES"));
        QVERIFY(estado.tendenciasSemana()->registros().constFirst()["title"].get<std::string>().ends_with("es-ES"));
        QVERIFY(!estado.cargandoDescubrimiento());
        QCOMPARE(estado.errorDescubrimiento(), QString());
    }

    // A row with nothing usable is not shown, and is no error; not even
    // when all three are empty.
    void emptyRowsAreNoError_data()
    {
        QTest::addColumn<QStringList>("vacias");
        QTest::addColumn<QList<int>>("filas");   // today, this week, popular
        QTest::newRow("today only") << QStringList{"/3/trending/all/day"} << QList<int>{0, 20, 20};
        // The popular row is merged from two lists, so both paths must be empty for it to have no
        // cards.
        QTest::newRow("all three")
            << QStringList{"/3/trending/all/day", "/3/trending/all/week", "/3/movie/popular", "/3/tv/popular"}
            << QList<int>{0, 0, 0};
    }

    void emptyRowsAreNoError()
    {
        QFETCH(QStringList, vacias);
        QFETCH(QList<int>, filas);
        for (const QString &ruta : vacias)
            m_vacias.insert(ruta.toStdString());
        guionTmdb();
        SearchScreenState estado;
        esperar(estado.cargarDescubrimientoTarea());
        QVERIFY(!estado.cargandoDescubrimiento());
        QCOMPARE(estado.errorDescubrimiento(), QString());
        QCOMPARE((QList<int>{estado.tendenciasHoy()->rowCount(), estado.tendenciasSemana()->rowCount(),
                             estado.populares()->rowCount()}),
                 filas);
    }

    void openingWarmsMoviesOnly()
    {
        SearchScreenState estado;
        QSignalSpy pedidos(&estado, &SearchScreenState::detalleSolicitado);
        // Opening a series adds no entry and asks TMDB for nothing, but it still emits the signal,
        // with true as its second argument.
        estado.abrirContenido(QVariantMap{{"id", 7}, {"title", "Siete"}, {"media_type", "tv"}});
        QCOMPARE(FuentesPeliculasVexto::entradas(), 0);
        estado.abrirContenido(QVariantMap{{"id", 8}, {"title", "Ocho"}, {"media_type", "movie"}});
        QCOMPARE(FuentesPeliculasVexto::entradas(), 1);
        QTRY_COMPARE(m_servicio.pedidos("GET /3/movie/8"), 1);
        // Checked after the request for movie 8 has arrived, so that a request caused by the
        // earlier opening would have had time to show up.
        QCOMPARE(m_servicio.pedidos("GET /3/movie/7") + m_servicio.pedidos("GET /3/tv/7"), 0);
        QCOMPARE(pedidos.size(), 2);
        QCOMPARE(pedidos[0][1].toBool(), true);
        QCOMPARE(pedidos[1][1].toBool(), false);
        QCOMPARE(pedidos[1][0].toMap().value("title").toString(), QStringLiteral("Ocho"));
    }

    void cards()
    {
        SearchScreenState estado;
        estado.enviarBusqueda(QStringLiteral("abc"));
        QTRY_VERIFY(!estado.buscando());
        ModeloTarjetasBusqueda *m = estado.resultados();
        // The search "abc" answers with the movie first and the series second, and the cards keep
        // that order.
        const QModelIndex peli = m->index(0), ser = m->index(1);
        QVERIFY(m->data(peli, ModeloTarjetasBusqueda::ImagenRol).toString().endsWith(QStringLiteral("/w500/p.jpg")));
        QCOMPARE(m->data(peli, ModeloTarjetasBusqueda::CalificacionRol).toString(), QStringLiteral("7.3"));
        QCOMPARE(m->data(peli, ModeloTarjetasBusqueda::EsSerieRol).toBool(), false);
        QCOMPARE(m->data(ser, ModeloTarjetasBusqueda::ImagenRol).toString(), QString());   // null poster_path
        QCOMPARE(m->data(ser, ModeloTarjetasBusqueda::CalificacionRol).toString(), QString());  // a 0 rating
        QCOMPARE(m->data(ser, ModeloTarjetasBusqueda::EsSerieRol).toBool(), true);
        QCOMPARE(m->registro(1).value(QStringLiteral("name")).toString(), QStringLiteral("Serie abc"));
    }
};

// Runs the tests under a `QCoreApplication`: there is the event loop that the waits need, and no
// display is required.
QTEST_GUILESS_MAIN(SearchStateTest)
#include "tst_search_state.moc"
