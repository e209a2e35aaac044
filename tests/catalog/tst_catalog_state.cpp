// The home catalogue's state against a scripted TMDB: rows, de-duplication,
// genre filters, the error rule, mixing, page switching, language reloads,
// history completion and what the screen is handed to draw.

#include "catalog_state.h"
#include "clock.h"
#include "history.h"
#include "language.h"
#include "my_list.h"
#include "profiles.h"
#include "servicio_falso.h"
#include "variante.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// The record deliberately has no media_type, so a test that finds one knows the state added it.
// The genre list is built as an explicit array, so that an empty list would still be sent as []
// and not as null.
Json pelicula(qint64 id, std::initializer_list<int> generos = {28})
{
    Json g = Json::array();
    for (int x : generos)
        g.push_back(x);
    return Json{{"id", id}, {"title", "Película " + std::to_string(id)}, {"genre_ids", g}, {"poster_path", "/p.jpg"},
                {"vote_average", 7.25}, {"release_date", "2021-05-01"}};
}

// The "page" field stays 1 whichever page was asked for; only the ids in the results tell the
// pages apart.
Json pagina(const std::vector<Json> &resultados)
{
    Json r = Json::array();
    for (const Json &x : resultados)
        r.push_back(x);
    return Json{{"page", 1}, {"results", r}};
}

// Both ends are included: rango(1, 20) gives twenty films, one full page.
std::vector<Json> rango(qint64 desde, qint64 hasta, std::initializer_list<int> generos = {28})
{
    std::vector<Json> v;
    for (qint64 i = desde; i <= hasta; ++i)
        v.push_back(pelicula(i, generos));
    return v;
}

// A missing parameter reads as 0, and text that does not start with a number makes std::stoi
// throw. In tmdb() a page of 0 would give ids below the first page, so requests are expected to
// carry one.
int entero(const httplib::Request &req, const char *clave)
{
    return req.has_param(clave) ? std::stoi(req.get_param_value(clave)) : 0;
}

// A small TMDB: now playing 1..40 by page, trending 11..50 (overlapping),
// discover by genre g: g*1000 + n, page 1 also holding one result without the
// genre; series the same shape under other ids.
std::optional<Respuesta> tmdb(const httplib::Request &req)
{
    const int p = entero(req, "page");
    const std::string &ruta = req.path;
    if (ruta == "/3/movie/now_playing") {
        // Page 1 is 1..20 and page 2 is 21..40. The fifth record of page 1 is then replaced by one
        // whose id is the float 5.0, to show that a decimal id is read as the same film.
        auto v = rango((p - 1) * 20 + 1, p * 20);
        if (p == 1)
            v[4] = Json{{"id", 5.0}, {"title", "Con id decimal"}, {"genre_ids", {28}}};
        return json200(pagina(v));
    }
    // Page 1 is 11..30 and page 2 is 31..50, so the first ten results repeat the end of now
    // playing's first page and a row that skips them needs page 2 to fill up.
    if (ruta == "/3/trending/movie/week")
        return json200(pagina(rango((p - 1) * 20 + 11, p * 20 + 10)));
    if (ruta == "/3/discover/movie" || ruta == "/3/discover/tv") {
        const std::string generos = req.get_param_value("with_genres");
        // std::stoi stops at the first character that is not a digit, so "80|9648" is read as 80
        // and those results carry genre 80 alone.
        const int g = std::stoi(generos);
        // Genre 28 gives films 2800..2819 on page 1 and 2820..2839 on page 2; the same genre for
        // series starts at 502800. The gap of 100 between genres keeps the first pages of
        // different rows from sharing ids, so de-duplication takes nothing from them.
        const qint64 base = (ruta == "/3/discover/tv" ? 500000 : 0) + qint64(g) * 100;
        auto v = rango(base + (p - 1) * 20, base + p * 20 - 1, {g});
        if (p == 1)
            v[0] = pelicula(base + 99, {1});  // TMDB's filter and the list disagree
        return json200(pagina(v));
    }
    // The two series lists start 10000 apart, so unlike the film lists they do not overlap in
    // their first pages.
    if (ruta == "/3/tv/on_the_air")
        return json200(pagina(rango(900000 + (p - 1) * 20, 900000 + p * 20 - 1)));
    if (ruta == "/3/trending/tv/week")
        return json200(pagina(rango(910000 + (p - 1) * 20, 910000 + p * 20 - 1)));
    return std::nullopt;
}

// Empty both when the record has no id and when truncToInt finds no usable integer in it; a float
// such as 5.0 gives 5.
std::optional<qint64> enteroDe(const Json &r)
{
    const Json *id = json::find(r, "id");
    return id ? json::truncToInt(*id) : std::nullopt;
}

// Ids of a row; -1 for a record without a usable one.
std::vector<qint64> ids(const QList<Json> &fila)
{
    // The -1 keeps a bad record visible in the comparison. Dropping it here would let a row that
    // holds one pass as correct.
    std::vector<qint64> v;
    for (const Json &r : fila)
        v.push_back(enteroDe(r).value_or(-1));
    return v;
}

std::vector<qint64> secuencia(qint64 desde, qint64 hasta)
{
    std::vector<qint64> v;
    for (qint64 i = desde; i <= hasta; ++i)
        v.push_back(i);
    return v;
}

} // namespace

// The service double runs for the whole class, while the environment, language, history and list
// are renewed by init() before every test function and data row. A test may therefore replace the
// generator or switch language without putting it back.
class CatalogStateTest : public QObject
{
    Q_OBJECT

    ServicioFalso m_servicio;
    // Declared after the service it is built on, so it is also destroyed before it.
    std::unique_ptr<EntornoFuentes> m_entorno;

    // Loads films and then series, each awaited to its end, so the rows are settled on return. It
    // does not call iniciar(), so the top-10 lists are not asked for; the hero test relies on
    // that.
    std::unique_ptr<CatalogoGridStateRD> cargado()
    {
        auto estado = std::make_unique<CatalogoGridStateRD>();
        esperar(estado->cargarCatalogoTMDB());
        esperar(estado->cargarCatalogoSeriesTMDB());
        return estado;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_servicio.start()); }

    void init()
    {
        m_entorno = std::make_unique<EntornoFuentes>(m_servicio);
        // The top-10 source is pointed at the double as well, so that iniciar() does not reach the
        // real service.
        Settings::current().justWatchGraphqlUrl = m_servicio.web(QStringLiteral("/graphql"));
        IdiomaVexto::establecer(QStringLiteral("es"));
        // History and list are reached through static calls, so they outlive the state object of a
        // test; progress saved by historyCompletion() would otherwise show up in later ones.
        HistorialProgresoService::reiniciarParaPruebas();
        MiListaService::reiniciarParaPruebas();
        m_servicio.generar(tmdb);
    }

    // Qt Test runs this after a failed test too. The test's own state object is a local, so it is
    // already gone when the environment is released.
    void cleanup() { m_entorno.reset(); }

    void rowsAreDeduplicatedAndFiltered()
    {
        auto estado = cargado();
        const auto &p = estado->filasPeliculas();
        QCOMPARE(ids(p[0]), secuencia(1, 20));  // the decimal id 5.0 counts as 5
        // Trending repeats 11..20: the row skips them and fetches page 2.
        QCOMPARE(ids(p[1]), secuencia(21, 40));
        QCOMPARE(m_servicio.consulta("/3/trending/movie/week", "page"), std::string("2"));
        // Genre rows drop the result without the genre and fill up from page 2.
        QCOMPARE(p[2].size(), 20);
        // 2899 is the stray result for genre 28: 28 * 100 + 99, tagged with genre 1 only. It took
        // the place of 2800, so page 1 has nineteen usable films and the twentieth comes from page
        // 2.
        for (const Json &r : p[2])
            QVERIFY(r["id"] != 2899);
        for (int i = 0; i < CatalogoGridStateRD::kFilasPeliculas; ++i)
            QCOMPARE(p[size_t(i)].size(), 20);
        for (const Json &r : p[0])
            QCOMPARE(r["media_type"], Json("movie"));
        // The double tags these records with 80 and never 9648, so a full row shows that one
        // matching genre is enough. Demanding both would leave it empty.
        QCOMPARE(estado->filasSeries()[5].size(), 20);  // "80|9648" is either genre
        QCOMPARE(estado->filasSeries()[0].constFirst()["media_type"], Json("tv"));
        QVERIFY(!estado->cargandoPeliculas() && !estado->errorPeliculas());
        QVERIFY(estado->seriesCargadas() && !estado->errorSeries() && !estado->cargandoSeries());
        // Every request carries the interface language and the key first.
        QCOMPARE(m_servicio.consulta("/3/movie/now_playing", "language"), std::string("es-ES"));
        QCOMPARE(m_servicio.consulta("/3/discover/tv", "sort_by"), std::string("popularity.desc"));
    }

    void errorRule_data()
    {
        QTest::addColumn<QStringList>("caidas");
        QTest::addColumn<bool>("error");
        QTest::newRow("all answer") << QStringList{} << false;
        QTest::newRow("only now playing fails") << QStringList{"/3/movie/now_playing"} << false;
        // The genre rows still answer in this case, so the error does not wait for every request
        // to fail: losing both leading lists is enough.
        QTest::newRow("now playing and trending fail")
            << QStringList{"/3/movie/now_playing", "/3/trending/movie/week"} << true;
    }

    void errorRule()
    {
        QFETCH(QStringList, caidas);
        // The list is captured by value because the generator stays with the service after this
        // function has returned, until init() sets another.
        m_servicio.generar([caidas](const httplib::Request &req) -> std::optional<Respuesta> {
            if (caidas.contains(QString::fromStdString(req.path)))
                return Respuesta{500, "{}", "application/json", 0};
            return tmdb(req);
        });
        auto estado = std::make_unique<CatalogoGridStateRD>();
        // A new state counts as loading before any load is started.
        QVERIFY(estado->cargandoPeliculas());
        esperar(estado->cargarCatalogoTMDB());
        QVERIFY(!estado->cargandoPeliculas());
        QTEST(estado->errorPeliculas(), "error");
    }

    void seriesFailure()
    {
        m_servicio.generar([](const httplib::Request &req) -> std::optional<Respuesta> {
            // "/tv" occurs in the on-the-air, trending and discover paths for series and in none
            // of the film paths, so every series list fails together.
            if (req.path.find("/tv") != std::string::npos)
                return Respuesta{503, "", "text/plain", 0};
            return tmdb(req);
        });
        auto estado = std::make_unique<CatalogoGridStateRD>();
        esperar(estado->cargarCatalogoSeriesTMDB());
        QVERIFY(estado->errorSeries() && !estado->seriesCargadas() && !estado->cargandoSeries());
    }

    void mixing()
    {
        QList<Json> tres, treinta;
        for (qint64 i = 1; i <= 3; ++i)
            tres << pelicula(i);
        for (qint64 i = 101; i <= 130; ++i)
            treinta << pelicula(i);
        const QList<Json> m = CatalogoGridStateRD::mezclarContenido(tres, treinta);
        QCOMPARE(m.size(), 20);
        // The lists are taken in turn until the short one runs out after 3 and 103; the long one
        // then fills up alone. Three from the first and seventeen from the second, 101..117, reach
        // the limit of twenty.
        QCOMPARE(ids(m), (std::vector<qint64>{1, 101, 2, 102, 3, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
                                              114, 115, 116, 117}));
        // The same title in both lists once, at its first place; keyless records skipped.
        const QList<Json> a{pelicula(1), Json{{"title", "sin id"}}, pelicula(2)};
        // Read in turn, the ids are 1, 2, none, 3 and 2 again. The 2 keeps the place it got from
        // this second list, and the record without an id takes no place.
        const QList<Json> b{pelicula(2), pelicula(3)};
        QCOMPARE(ids(CatalogoGridStateRD::mezclarContenido(a, b)), (std::vector<qint64>{1, 2, 3}));
    }

    void pageSwitching_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("seccion");
        // Outer spaces, letter case and the English name are all accepted, and the section is
        // reported under its one Spanish name.
        QTest::newRow("my list in lower case") << "  my list " << "MI LISTA";
        QTest::newRow("mi lista") << "Mi Lista" << "MI LISTA";
        QTest::newRow("peliculas without accent") << "peliculas" << "PELÍCULAS";
        QTest::newRow("películas") << "PELÍCULAS" << "PELÍCULAS";
        QTest::newRow("series") << "series" << "SERIES";
        QTest::newRow("anything else") << "TV EN VIVO" << "INICIO";
    }

    void pageSwitching()
    {
        QFETCH(QString, nombre);
        CatalogoGridStateRD estado;
        // Starting from another section shows that an unknown name really leads to INICIO; a name
        // that was merely ignored would leave SERIES in place.
        estado.mostrarSeccion(QStringLiteral("SERIES"));
        estado.mostrarSeccion(nombre);
        QTEST(estado.seccionActual(), "seccion");
    }

    void scrollAndGridMeasures()
    {
        // The time grows much more slowly than the distance: fifty times the way, from 1000 to
        // 50000, takes 620 instead of 380, so a long page does not mean a long wait.
        QCOMPARE(CatalogoGridStateRD::duracionSubida(0), 320);
        QCOMPARE(CatalogoGridStateRD::duracionSubida(1000), 380);
        QCOMPARE(CatalogoGridStateRD::duracionSubida(50000), 620);
        QCOMPARE(CatalogoGridStateRD::columnasMiLista(1000), 4);
        QCOMPARE(CatalogoGridStateRD::columnasMiLista(1500), 7);
        QCOMPARE(CatalogoGridStateRD::columnasMiLista(2400), 9);
    }

    void languageChangeReloads()
    {
        auto estado = cargado();
        estado->iniciar();
        // iniciar() starts loads of its own. They must be over before the switch, or the flag
        // checked next could still be theirs.
        QTRY_VERIFY(!estado->cargandoPeliculas());
        IdiomaVexto::establecer(QStringLiteral("pt"));
        // Checked with no event loop turn in between: the switch itself must raise the flag and
        // empty the top-10 lists, before any answer in the new language arrives.
        QVERIFY(estado->cargandoPeliculas());
        QVERIFY(estado->topPeliculas().isEmpty() && estado->topSeries().isEmpty());
        QTRY_VERIFY(!estado->cargandoPeliculas());
        QCOMPARE(m_servicio.consulta("/3/movie/now_playing", "language"), std::string("pt-BR"));
        QTRY_VERIFY(!estado->cargandoSeries());
    }

    void historyCompletion()
    {
        auto estado = cargado();
        // Only episodes watched: nothing to ask.
        esperar(HistorialProgresoService::guardar(-77002005, 60000));
        // The negative key is the episode's, and it must not lead to a film request. The count of
        // 0 is also the base for the single request expected further down.
        esperar(estado->completarPeliculasDelHistorial());
        QCOMPARE(m_servicio.pedidos("GET /3/movie/424242"), 0);

        // A movie in a row is taken from it; one nowhere is fetched.
        m_servicio.servir("/3/movie/424242", json200(Json{{"id", 424242}, {"title", "Lejana"}}));
        // Film 3 is in the now playing row, 1..20, so its record is already at hand. The positions
        // are in milliseconds: one hour here and three hours for the other film.
        esperar(HistorialProgresoService::guardar(3, 3'600'000));
        esperar(HistorialProgresoService::guardar(424242, 10'800'000));
        esperar(estado->completarPeliculasDelHistorial());
        QCOMPARE(m_servicio.pedidos("GET /3/movie/424242"), 1);
        QVERIFY(peliculasHistorialGlobal().contains(3));
        QVERIFY(peliculasHistorialGlobal().contains(424242));

        // Continue watching: 1 h is half the bar, 3 h a full one; the series
        // filter keeps only series records.
        const QVariantList tarjetas = estado->continuarPeliculas();
        // Three entries have been saved by now, but the episode gets no card among the films.
        QCOMPARE(tarjetas.size(), 2);
        QHash<qint64, double> fraccion;
        for (const QVariant &t : tarjetas)
            fraccion[t.toMap().value("idProgreso").toLongLong()] = t.toMap().value("fraccion").toDouble();
        // With no length known, the bar stands for two hours: 1 h / 2 h is 0.5, and 3 h / 2 h
        // would be 1.5 and is held at 1.0.
        QCOMPARE(fraccion.value(3), 0.5);
        QCOMPARE(fraccion.value(424242), 1.0);
        QVERIFY(estado->continuarSeries().isEmpty());

        // Once the player has measured the title, its own length counts:
        // 1 h of a 4 h film is a quarter.
        esperar(HistorialProgresoService::guardar(3, 3'600'000, 14'400'000));
        esperar(estado->completarPeliculasDelHistorial());
        for (const QVariant &t : estado->continuarPeliculas())
            fraccion[t.toMap().value("idProgreso").toLongLong()] = t.toMap().value("fraccion").toDouble();
        QCOMPARE(fraccion.value(3), 0.25);
    }

    void cardsAndHero_data()
    {
        QTest::addColumn<Json>("registro");
        QTest::addColumn<QString>("calificacion");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("hechos");
        QTest::addColumn<QString>("insignia");
        QTest::addColumn<QString>("imagen");
        // 7.25 has an exact binary form, so this is a true tie and must go up to 7.3; rounding
        // half to even would show 7.2.
        QTest::newRow("rated movie") << Json{{"id", 1}, {"title", "A"}, {"vote_average", 7.25}, {"release_date", "2021-05-01"}, {"poster_path", "/a.jpg"}}
                                     << "7.3" << "★ 7.3" << "2021  •  PELÍCULA  •  ★ 7.3" << "PELÍCULA DESTACADA"
                                     << "/w1280/a.jpg";
        // A date with fewer than four digits gives no year, a rating of zero counts as none, and a
        // null poster gives way to the backdrop.
        QTest::newRow("zero rating, short date") << Json{{"id", 1}, {"name", "B"}, {"media_type", "tv"}, {"vote_average", 0}, {"first_air_date", "202"}, {"poster_path", nullptr}, {"backdrop_path", "/b.jpg"}}
                                                 << "—" << "VEXTO" << "" << "SERIE DESTACADA" << "/w1280/b.jpg";
        // The rank is padded to two digits and takes the place of the ordinary badge, and a
        // missing rating leaves only year and kind in the facts.
        QTest::newRow("top-10 record without images") << Json{{"id", 1}, {"title", "C"}, {"__top_rank", 3}, {"__top_title", "C Top"}, {"release_date", "1999-01-01"}}
                                                      << "—" << "VEXTO" << "1999  •  PELÍCULA" << "TOP 03 • EE. UU." << "";
    }

    void cardsAndHero()
    {
        QFETCH(Json, registro);
        // The flag is false for every row, yet the record marked "tv" is expected to come out as a
        // series: what the record says about itself wins over the argument.
        const QVariantMap tarjeta = CatalogoGridStateRD::datosTarjeta(registro, false);
        const QVariantMap hero = CatalogoGridStateRD::datosHero(registro, false);
        QTEST(tarjeta.value("calificacion").toString(), "calificacion");
        QTEST(hero.value("chip").toString(), "chip");
        QTEST(hero.value("hechos").toString(), "hechos");
        QTEST(hero.value("insignia").toString(), "insignia");
        QFETCH(QString, imagen);
        // Every string ends with an empty one, so endsWith() would accept any picture here; the
        // case without one needs its own check.
        if (imagen.isEmpty())
            QVERIFY(hero.value("imagen").toString().isEmpty());
        else
            QVERIFY(hero.value("imagen").toString().endsWith(imagen));
    }

    void topItemImageAndMargin()
    {
        // The spaces around the address are trimmed. Rank 10 has two digits and gets the wider
        // margin, 84 against 56 for a single digit.
        const QVariantMap conImagen = CatalogoGridStateRD::datosTop(Json{{"__top_rank", 10}, {"__top_image_url", "  http://x/p.webp "}}, 0);
        QCOMPARE(conImagen.value("imagen").toString(), QStringLiteral("http://x/p.webp"));
        QCOMPARE(conImagen.value("margenImagen").toInt(), 84);
        // With no rank in the record, the position counts: index 4 becomes rank 5. The picture
        // falls back to the poster, in the w500 size.
        const QVariantMap sinRango = CatalogoGridStateRD::datosTop(Json{{"__top_image_url", ""}, {"poster_path", "/q.jpg"}}, 4);
        QCOMPARE(sinRango.value("rango").toInt(), 5);
        QCOMPARE(sinRango.value("margenImagen").toInt(), 56);
        QVERIFY(sinRango.value("imagen").toString().endsWith(QStringLiteral("/w500/q.jpg")));
    }

    // Numbers no qint64 can hold are as unusable as an id that is text: the
    // record is left out of the rows, and a rank, season or episode number
    // of that kind counts as missing.
    void unusableNumbers_data()
    {
        QTest::addColumn<Json>("numero");
        QTest::newRow("1e20") << Json(1e20);
        QTest::newRow("-1e20") << Json(-1e20);
        // The largest qint64 is 2^63 - 1, so this is the first whole number past it, and a float
        // holds it exactly. A range check that used "greater than" against the rounded limit would
        // let it through.
        QTest::newRow("2^63 as a float") << Json(9223372036854775808.0);
        // This one fits 64 bits without a sign; a plain cast to qint64 would turn it into -1,
        // which looks like a valid id.
        QTest::newRow("2^64 - 1 unsigned") << Json(std::numeric_limits<std::uint64_t>::max());
        QTest::newRow("1e300") << Json(1e300);
        QTest::newRow("text") << Json("12");
        QTest::newRow("null") << Json();
    }

    void unusableNumbers()
    {
        QFETCH(Json, numero);
        m_servicio.generar([numero](const httplib::Request &req) -> std::optional<Respuesta> {
            if (req.path == "/3/movie/now_playing" && entero(req, "page") == 1) {
                auto v = rango(1, 20);
                // Only the id is bad. Title and genre are fine, so nothing else can be the reason
                // for leaving the record out.
                v[0] = Json{{"id", numero}, {"title", "Sin id usable"}, {"genre_ids", {28}}};
                return json200(pagina(v));
            }
            return tmdb(req);
        });
        auto estado = std::make_unique<CatalogoGridStateRD>();
        esperar(estado->cargarCatalogoTMDB());
        // Film 1 was replaced, so page 1 yields 2..20, nineteen films, and 21 comes from page 2 to
        // complete the row.
        QCOMPARE(ids(estado->filasPeliculas()[0]), secuencia(2, 21));
        for (const Json &r : estado->todasPeliculas())
            QVERIFY(enteroDe(r));

        const QVariantMap hero = CatalogoGridStateRD::datosHero(Json{{"id", 1}, {"title", "A"}, {"__top_rank", numero}}, false);
        QCOMPARE(hero.value("insignia").toString(), QStringLiteral("PELÍCULA DESTACADA"));
        // An unusable rank is treated like a missing one: index 4 gives rank 5, with the
        // single-digit margin.
        const QVariantMap top = CatalogoGridStateRD::datosTop(Json{{"id", 1}, {"__top_rank", numero}}, 4);
        QCOMPARE(top.value("rango").toLongLong(), 5);
        QCOMPARE(top.value("margenImagen").toInt(), 56);

        QSignalSpy detalle(estado.get(), &CatalogoGridStateRD::detalleSolicitado);
        estado->abrirDetalle(jsonAVariant(Json{{"id", 3}, {"media_type", "tv"}, {"__season_number", numero}, {"__episode_number", numero}}));
        QCOMPARE(detalle.count(), 1);
        // Season and episode are expected as invalid variants and not as 0, so a receiver can tell
        // "not given" from a real number. The valid id still lets the signal go out once.
        QVERIFY(!detalle.first().at(2).isValid());
        QVERIFY(!detalle.first().at(3).isValid());
    }

    // After a language change only the newest load counts: an old-language
    // load whose answers come in last changes neither the rows, nor the
    // titles and ids it would have de-duplicated against, nor the flags.
    void overtakenLoadsChangeNothing()
    {
        // Spanish answers list other titles than the Portuguese ones and are
        // held back until the new loads are done. The new loads ask another
        // host, so the held requests do not queue them.
        auto compuerta = std::make_shared<Compuerta>();
        // A failed check returns from the function at once. The destructor opens the gate on that
        // way out too, so the held answers are not left waiting.
        struct AbrirAlSalir {
            std::shared_ptr<Compuerta> c;
            ~AbrirAlSalir() { c->abierta = true; }
        } abrirAlSalir{compuerta};
        m_servicio.generar([compuerta](const httplib::Request &req) -> std::optional<Respuesta> {
            std::optional<Respuesta> r = tmdb(req);
            // Everything not asked in Spanish passes unchanged and at once, so the Portuguese
            // loads can finish while the gate is shut.
            if (!r || req.get_param_value("language") != "es-ES")
                return r;
            Json cuerpo = Json::parse(r->cuerpo);
            // Moving the ids by seven million, 1 to 7000001, leaves the two languages without a
            // common film, so a single record from an old load would show in the comparisons
            // below.
            for (Json &x : cuerpo["results"])
                x["id"] = x["id"].get<qint64>() + 7'000'000;
            Respuesta retenida = json200(cuerpo);
            retenida.compuerta = compuerta;
            return retenida;
        });
        auto estado = std::make_unique<CatalogoGridStateRD>();
        estado->iniciar();  // movie, series and top-10 loads in Spanish
        auto viejaPeliculas = estado->cargarCatalogoTMDB();  // one more, awaited below

        // The address has to change before the language, because the switch starts the new loads
        // straight away and they must already find the other host.
        Settings::current().tmdbApiBase = m_servicio.stream(QStringLiteral("/3"));
        IdiomaVexto::establecer(QStringLiteral("pt"));
        // Films have fourteen rows and series twelve, so indexes 13 and 11 are the last ones.
        QTRY_VERIFY(estado->filasPeliculas()[13].size() == 20 && estado->filasSeries()[11].size() == 20
                    && !estado->cargandoSeries());
        // These are copies. The getters give the state's current data, and holding on to a
        // reference would compare the rows with themselves later on.
        const auto filasPeliculas = estado->filasPeliculas();
        const auto filasSeries = estado->filasSeries();
        const QList<Json> todasPeliculas = estado->todasPeliculas();
        const QList<Json> todasSeries = estado->todasSeries();
        const QVariantList inicio = estado->seccionesInicio();
        QCOMPARE(ids(filasPeliculas[0]), secuencia(1, 20));
        QVERIFY(!estado->cargandoPeliculas() && estado->seriesCargadas());
        // Attached only once the new loads are done, so whatever it counts can come only from the
        // old ones.
        QSignalSpy cambios(estado.get(), &CatalogoGridStateRD::cambiado);

        compuerta->abierta = true;
        esperar(std::move(viejaPeliculas));
        // Two movie loads and one series load asked for their first pages.
        QTRY_VERIFY(compuerta->pasadas >= 2 * 14 + 12);
        // Passing the gate only means that an answer was let go, not that the state has handled
        // it. The right outcome is that nothing changes, so there is no condition to wait for and
        // a fixed time has to do.
        QTest::qWait(300);  // the detached Spanish loads take their answers

        QCOMPARE(cambios.count(), 0);
        QVERIFY(estado->filasPeliculas() == filasPeliculas);
        QVERIFY(estado->filasSeries() == filasSeries);
        QCOMPARE(estado->todasPeliculas(), todasPeliculas);
        QCOMPARE(estado->todasSeries(), todasSeries);
        QCOMPARE(estado->seccionesInicio(), inicio);
        QVERIFY(!estado->cargandoPeliculas() && !estado->errorPeliculas());
        QVERIFY(!estado->cargandoSeries() && estado->seriesCargadas() && !estado->errorSeries());
    }

    void homeHeroFallsBackToTrendingSeries()
    {
        auto estado = cargado();
        // No top-10 yet: the hero is the first trending series.
        const QVariantMap hero = estado->heroInicio().toMap();
        // 910000 is the first id on page 1 of the trending series list.
        QCOMPARE(hero.value("registro").toMap().value("id").toLongLong(), 910000);
        QVERIFY(hero.value("esSerie").toBool());
        // Home sections: the two top-10 carousels are left out while empty.
        for (const QVariant &s : estado->seccionesInicio())
            QCOMPARE(s.toMap().value("tipo").toString(), QStringLiteral("fila"));
        // Ten rows remain without the two carousels; the films page shows all fourteen of its own.
        QCOMPARE(estado->seccionesInicio().size(), 10);
        QCOMPARE(estado->seccionesPeliculas().size(), 14);
    }
};

// The state is tested without any window, so a core application is enough; its event loop still
// drives the loads and the waiting checks.
QTEST_GUILESS_MAIN(CatalogStateTest)
#include "tst_catalog_state.moc"
