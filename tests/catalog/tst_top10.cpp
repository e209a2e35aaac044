// The US top-10: chart answers read into entries, the title-and-year score,
// the records in the interface language, and the six-hour cache per language.

#include "catalog_state.h"
#include "clock.h"
#include "language.h"
#include "servicio_falso.h"
#include "tmdb.h"
#include "top10.h"

#include <QtTest>

using namespace vexto;
using namespace vexto::pruebas;

namespace {

// Builds one chart edge the way the service nests it. A null rango leaves streamingChartInfo out
// altogether instead of sending a null rank, which is how chartEntries reaches the fallback rank.
Json arista(const Json &rango, const Json &titulo, const Json &poster, const Json &anio)
{
    Json e{{"node", {{"__typename", "Movie"}, {"content", {{"title", titulo}, {"posterUrl", poster}, {"originalReleaseYear", anio}}}}}};
    if (!rango.is_null())
        e["streamingChartInfo"] = {{"rank", rango}};
    return e;
}

Json grafico(const std::vector<Json> &aristas)
{
    // An explicit array, because a default Json is null and a chart with no edges has to be sent
    // as an empty list.
    Json edges = Json::array();
    for (const Json &a : aristas)
        edges.push_back(a);
    return Json{{"data", {{"streamingCharts", {{"edges", edges}}}}}};
}

// The charts service: one movie and one series; TMDB search finds each.
std::optional<Respuesta> servicios(const httplib::Request &req, bool seriesVacias)
{
    // Both charts share this one path, so only objectType in the posted filter tells the movie
    // request from the series request.
    if (req.path == "/graphql") {
        const Json cuerpo = Json::parse(req.body, nullptr, false);
        const Json tipo = cuerpo["variables"]["filter"]["objectType"];
        // The service's own enumeration: anything else is a GraphQL error.
        if (tipo != "MOVIE" && tipo != "SHOW")
            return Respuesta{400, Json{{"errors", {{{"message", "invalid objectType " + tipo.dump()}}}}}.dump()};
        const bool show = tipo == "SHOW";
        // Empties the series chart alone; the movie chart still answers, which gives
        // oneEmptyListChangesNothing its one-sided result.
        if (show && seriesVacias)
            return json200(grafico({}));
        // Neither title equals its search result letter for letter: "Amélie" meets "Amelie" only
        // after normalisation, and "The Office" is merely contained in "The Office (US)". Both
        // years are 2001, so the year bonus applies as well.
        return json200(grafico({arista(1, show ? "The Office" : "Amélie", "/poster/1/{profile}/a.{format}", 2001)}));
    }
    // The search answers ignore the query and carry no overview or poster, so any synopsis or TMDB
    // poster seen in a test must come from the detail answers below.
    if (req.path == "/3/search/movie")
        return json200({{"results", {{{"id", 194}, {"title", "Amelie"}, {"release_date", "2001-04-25"}}}}});
    if (req.path == "/3/search/tv")
        return json200({{"results", {{{"id", 2316}, {"name", "The Office (US)"}, {"first_air_date", "2001-03-24"}}}}});
    // The matched titles' details in the other languages.
    const std::string idioma = req.get_param_value("language");
    if (req.path == "/3/movie/194" && idioma == "es-ES")
        return json200({{"id", 194}, {"title", "Amélie (ES)"}, {"overview", "Una camarera de Montmartre."}, {"poster_path", "/amelie-es.jpg"}});
    if (req.path == "/3/movie/194" && idioma == "de-DE")
        return json200({{"id", 194}, {"title", "Die fabelhafte Welt der Amélie"}, {"overview", "Eine Kellnerin in Montmartre."},
                        {"poster_path", "/amelie-de.jpg"}});
    // The Spanish series has a name but an empty overview and a null poster, so its card has to
    // fall back to the chart's image.
    if (req.path == "/3/tv/2316" && idioma == "es-ES")
        return json200({{"id", 2316}, {"name", "La oficina"}, {"overview", ""}, {"poster_path", nullptr}});
    if (req.path == "/3/tv/2316" && idioma == "de-DE")
        return json200({{"id", 2316}, {"name", "Das Büro"}, {"overview", "Ein Büro in Scranton."}, {"poster_path", "/buero.jpg"}});
    return std::nullopt;
}

} // namespace

// Runs the top-10 code against a local fake server and a virtual clock. The first half checks pure
// functions: title normalisation, candidate scoring, entry reading and the request body. The
// second half loads a CatalogoGridStateRD and then judges it by the lists it shows, the requests
// the server counted and the keys left in the store. init() rebuilds the environment, language,
// clock and handler before each test function and each data row, so a test may change any of them
// freely.
class Top10Test : public QObject
{
    Q_OBJECT

    ServicioFalso m_servicio;
    std::unique_ptr<EntornoFuentes> m_entorno;
    // Owned here, while Clock is handed only the raw pointer; the object has to outlive its
    // registration.
    std::unique_ptr<VirtualClock> m_reloj;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_servicio.start()); }

    void init()
    {
        m_entorno = std::make_unique<EntornoFuentes>(m_servicio);
        // Points the chart requests at the fake server. The image base ends in a slash and the
        // chart's poster paths begin with one, so chartEntries also checks that joining them
        // leaves a single slash.
        Settings::current().justWatchGraphqlUrl = m_servicio.web(QStringLiteral("/graphql"));
        Settings::current().justWatchImageBase = QStringLiteral("https://images.example/");
        IdiomaVexto::establecer(QStringLiteral("es"));
        m_reloj = std::make_unique<VirtualClock>();
        Clock::setInstance(m_reloj.get());
        // The default handler, with both charts filled. A test that needs other answers replaces
        // it before it loads anything.
        m_servicio.generar([](const httplib::Request &r) { return servicios(r, false); });
    }

    void cleanup()
    {
        // Unregister before the reset, or Clock would be left holding a pointer to a destroyed
        // object.
        Clock::setInstance(nullptr);
        m_reloj.reset();
        m_entorno.reset();
    }

    // The rule these rows fix: lower case, accents removed, each run of other characters turned
    // into one space, and none left at the ends. So "  The Office (US)!! " loses its brackets and
    // marks and becomes "the office us".
    void normalisation_data()
    {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("normal");
        QTest::newRow("accents") << "Amélie" << "amelie";
        QTest::newRow("punctuation runs") << "  The Office (US)!! " << "the office us";
        QTest::newRow("ñ and ü") << "Niño Pingüino: 2" << "nino pinguino 2";
    }

    void normalisation()
    {
        QFETCH(QString, titulo);
        QTEST(top10::normalizarTituloTop(titulo), "normal");
    }

    // The expected points add up from a title part and a year part. An exact normalised title
    // gives 100 and containment 45; the same year adds 25, one year off adds 8, a distant year
    // takes 12 away, and an unknown year on either side changes nothing. A candidate is chosen at
    // 45 and refused at 25.
    void scores_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<Json>("anio");
        QTest::addColumn<bool>("esSerie");
        QTest::addColumn<Json>("resultados");
        QTest::addColumn<int>("puntos");   // -100: no candidate at all
        QTest::addColumn<bool>("elegido");

        QTest::newRow("accent-insensitive exact, same year") << "Amélie" << Json(2001) << false
            << Json::array({{{"title", "Amelie"}, {"release_date", "2001-04-25"}}}) << 125 << true;
        // 1984 against 2021 costs 12 points, 100 - 12 = 88. A wrong year alone does not reject an
        // exact title.
        QTest::newRow("exact, far year") << "Dune" << Json(1984) << false
            << Json::array({{{"title", "Dune"}, {"release_date", "2021-09-15"}}}) << 88 << true;
        QTest::newRow("containment, same year") << "The Office" << Json(2005) << true
            << Json::array({{{"name", "The Office (US)"}, {"first_air_date", "2005-03-24"}}}) << 70 << true;
        // The match comes from original_name, since name is unrelated, and the year arrives as
        // text. 2004 against 2005 gives 45 + 8 = 53.
        QTest::newRow("containment, one year off") << "The Office" << Json("2004") << true
            << Json::array({{{"name", "x"}, {"original_name", "The Office (US)"}, {"first_air_date", "2005-03-24"}}}) << 53 << true;
        QTest::newRow("containment, no year") << "The Office" << Json() << true
            << Json::array({{{"name", "The Office (US)"}}}) << 45 << true;
        // "Up" does occur in the result's title, but so short a query earns no containment points.
        // Only the year's 25 remain: a score is reported, yet nothing is chosen.
        QTest::newRow("short query, no containment") << "Up" << Json(2009) << false
            << Json::array({{{"title", "Up in the Air"}, {"release_date", "2009-12-04"}}}) << 25 << false;
        QTest::newRow("year 1799 still scores") << "Old" << Json(1799) << false
            << Json::array({{{"title", "Old"}, {"release_date", "1799-01-01"}}}) << 125 << true;
        // Text must be a whole number to count as a year. "2021.0" is treated as no year, so the
        // score stays at 100 instead of 125.
        QTest::newRow("year text not a whole number") << "Dune" << Json("2021.0") << false
            << Json::array({{{"title", "Dune"}, {"release_date", "2021-09-15"}}}) << 100 << true;
        QTest::newRow("no results") << "Dune" << Json(2021) << false << Json::array() << -100 << false;
        // Years are free numbers in both answers: none may overflow or wrap.
        QTest::newRow("year past int is no year") << "Dune" << Json(4294969317.0) << false
            << Json::array({{{"title", "Dune"}, {"release_date", "2021-09-15"}}}) << 100 << true;
        // The distance 2147483647 - (-999) does not fit in an int. The 88 also shows that -999 was
        // read as a year, because an unknown year would have left 100.
        QTest::newRow("largest int year against a negative one") << "Dune" << Json(2147483647) << false
            << Json::array({{{"title", "Dune"}, {"release_date", "-999-01-01"}}}) << 88 << true;
        // The same hazard from the other end: -2147483648 - 1 lies below the int range.
        QTest::newRow("smallest int year") << "Dune" << Json(-2147483648LL) << false
            << Json::array({{{"title", "Dune"}, {"release_date", "0001-01-01"}}}) << 88 << true;
    }

    void scores()
    {
        QFETCH(QString, query);
        QFETCH(Json, anio);
        QFETCH(bool, esSerie);
        QFETCH(Json, resultados);
        QFETCH(int, puntos);
        // The year passes through anioDeEntrada first, as it does for a chart entry. For the row
        // with 4294969317, which is 2^32 + 2021, cutting the number to 32 bits would give 2021 and
        // 125 points; the expected 100 proves it was dropped.
        const top10::Candidato c = top10::mejorCandidato(query, top10::anioDeEntrada(anio), esSerie, resultados);
        // An empty score means there was nothing to compare, which differs from a low score with
        // no choice; -100 keeps the two apart in one column.
        QCOMPARE(c.puntuacion.value_or(-100), puntos);
        QTEST(c.elegido.has_value(), "elegido");
    }

    void earlierResultWinsTies()
    {
        // Both results score 100, so the later one must beat the best score strictly to replace
        // it. This keeps the service's own order.
        const Json resultados = Json::array({{{"id", 1}, {"title", "Dune"}}, {{"id", 2}, {"title", "Dune"}}});
        QCOMPARE((*top10::mejorCandidato(QStringLiteral("Dune"), std::nullopt, false, resultados).elegido)["id"], Json(1));
    }

    void chartEntries()
    {
        // Five edges, of which the untitled one and the plain string are dropped. The others cover
        // a missing rank, a fractional rank, a missing poster and years given as number, text and
        // null.
        const Json cuerpo = grafico({arista(nullptr, "  Primera ", "/poster/123/{profile}/x.{format}", 2020),
                                     arista(7, "", "/p.jpg", 2020),             // no title: skipped
                                     Json("no es un objeto"),
                                     arista(nullptr, "Segunda", nullptr, "2019"),
                                     arista(4.9, "Tercera", "https://cdn.example/p.jpg", nullptr)});
        const QList<Json> e = top10::entradasDeRespuesta(cuerpo);
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0]["rank"], Json(1));
        QCOMPARE(e[0]["title"], Json("Primera"));
        // The placeholders are filled with s718 and webp, and the relative path is put behind the
        // configured image base.
        QCOMPARE(e[0]["image"], Json("https://images.example/poster/123/s718/x.webp"));
        // "Segunda" is the fourth edge but the second one kept, so a missing rank counts kept
        // entries and not positions in the answer.
        QCOMPARE(e[1]["rank"], Json(2));
        QCOMPARE(e[1]["image"], Json(""));
        QCOMPARE(e[1]["year"], Json("2019"));
        // The rank 4.9 is cut to 4, not rounded to 5.
        QCOMPARE(e[2]["rank"], Json(4));
        // A null where the chart should be gives an empty list instead of an exception.
        QVERIFY(top10::entradasDeRespuesta(Json{{"data", nullptr}}).isEmpty());

        // A chart longer than the ten asked for gives ten entries, not one TMDB search per edge.
        std::vector<Json> largo;
        for (int i = 0; i < 5000; ++i)
            largo.push_back(arista(i + 1, "Titulo " + std::to_string(i), nullptr, 2020));
        const QList<Json> diez = top10::entradasDeRespuesta(grafico(largo));
        QCOMPARE(diez.size(), 10);
        QCOMPARE(diez.last()["title"], Json("Titulo 9"));
    }

    void chartRequest()
    {
        const Json cuerpo = top10::cuerpoSolicitudTop(QStringLiteral("SHOW"));
        QCOMPARE(cuerpo["operationName"], Json("GetStreamingChartInfo"));
        // Whole objects are compared, so a missing or additional filter key fails too, and
        // startDate has to be present as null. Key order does not matter.
        QCOMPARE(cuerpo["variables"]["filter"],
                 (Json{{"category", "DAILY_POPULARITY_SAME_CONTENT_TYPE"}, {"objectType", "SHOW"}, {"startDate", nullptr}}));
        QCOMPARE(cuerpo["variables"]["first"], Json(10));
        const QString documento = QString::fromStdString(cuerpo["query"].get<std::string>());
        // These two checks include line breaks and indentation, so reformatting the query text
        // breaks them even when its meaning is unchanged.
        QVERIFY(documento.startsWith(QStringLiteral("query GetStreamingChartInfo(\n  $countryStreamingCharts: Country\n")));
        QVERIFY(documento.contains(QStringLiteral("... on MovieOrShowOrSeason {\n          content(country: $country, language: $language) {")));
    }

    // Pins the limit from both sides: 21,540,000 ms is still fresh, while exactly 21,600,000 ms
    // already counts as expired.
    void refreshAndCacheAge_data()
    {
        QTest::addColumn<qint64>("edadMs");
        QTest::addColumn<bool>("pide");
        QTest::newRow("5 h 59 min") << qint64(5 * 3600 + 59 * 60) * 1000 << false;
        QTest::newRow("6 h") << qint64(6 * 3600) * 1000 << true;
    }

    void refreshAndCacheAge()
    {
        QFETCH(qint64, edadMs);
        // The ids 9 and 8 never occur in the fake server's answers, so an id alone tells whether a
        // list came from the cache or the network. Both lists are filled because an empty one
        // would force a refresh at any age.
        const Json cache{{"movies", {{{"id", 9}, {"title", "Guardada"}}}}, {"series", {{{"id", 8}, {"name", "Guardada"}}}}};
        KeyValueStore::instance().setString(top10::claveCache(QStringLiteral("es")), json::dump(cache));
        KeyValueStore::instance().setInt(top10::claveFecha(QStringLiteral("es")), m_reloj->epochMs() - edadMs);

        CatalogoGridStateRD estado;
        esperar(estado.cargarTopGeneralUSA());
        QFETCH(bool, pide);
        // A refresh costs two chart requests, one for movies and one for series; a fresh cache
        // costs none.
        QCOMPARE(m_servicio.pedidos("POST /graphql"), pide ? 2 : 0);
        QCOMPARE(estado.topPeliculas().constFirst()["id"], pide ? Json(194) : Json(9));
        if (pide) {
            const Json top = estado.topSeries().constFirst();
            QCOMPARE(top["media_type"], Json("tv"));
            QCOMPARE(top["__top_rank"], Json(1));
            // The chart's own title is kept beside the TMDB record, whose name is "The Office
            // (US)".
            QCOMPARE(top["__top_title"], Json("The Office"));
            QCOMPARE(top["__top_source"], Json("JustWatch US"));
            // The search goes out in English although the interface is Spanish, because the chart
            // titles being matched are English.
            QCOMPARE(m_servicio.consulta("/3/search/tv", "language"), std::string("en-US"));
            QCOMPARE(m_servicio.consulta("/3/search/tv", "first_air_date_year"), std::string("2001"));
            // The stored time moves to the present, so the next six hours count from this load.
            QCOMPARE(KeyValueStore::instance().getInt(top10::claveFecha(QStringLiteral("es"))), m_reloj->epochMs());
        }
    }

    // Matched in English, shown in the interface language: the record's title
    // and synopsis (which the hero shows and the detail page hands to the
    // player) and its poster (which the carousel shows instead of the chart's
    // English one). A text the language lacks stays English.
    void recordsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<QString>("pelicula");
        QTest::addColumn<QString>("sinopsis");
        QTest::addColumn<QString>("imagen");
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("imagenSerie");
        const QString grafico = QStringLiteral("https://images.example/poster/1/s718/a.webp");
        // The series expects the chart image because its Spanish details have no poster.
        QTest::newRow("Spanish") << "es" << "Amélie (ES)" << "Una camarera de Montmartre." << "/w500/amelie-es.jpg"
                                 << "La oficina" << grafico;
        QTest::newRow("German") << "de" << "Die fabelhafte Welt der Amélie" << "Eine Kellnerin in Montmartre."
                                << "/w500/amelie-de.jpg" << "Das Büro" << "/w500/buero.jpg";
        // No details are requested for English, so the synopsis is empty and both posters are the
        // chart's.
        QTest::newRow("English: the search's own") << "en" << "Amelie" << "" << grafico << "The Office (US)" << grafico;
    }

    void recordsInTheInterfaceLanguage()
    {
        QFETCH(QString, idioma);
        // Has to come before the load, since the language decides both the cache key and the
        // detail requests.
        IdiomaVexto::establecer(idioma);
        CatalogoGridStateRD estado;
        esperar(estado.cargarTopGeneralUSA());
        QCOMPARE(estado.topPeliculas().size(), 1);
        const Json pelicula = estado.topPeliculas().constFirst();
        const Json serie = estado.topSeries().constFirst();
        QTEST(QString::fromStdString(pelicula["title"].get<std::string>()), "pelicula");
        QTEST(QString::fromStdString(pelicula.value("overview", "")), "sinopsis");
        QTEST(QString::fromStdString(serie["name"].get<std::string>()), "serie");
        // The chart's title stays as it was in every language; only the record's own texts are
        // translated.
        QCOMPARE(pelicula["__top_title"], Json("Amélie"));
        QTEST(estado.heroInicio().toMap().value(QStringLiteral("titulo")).toString(), "pelicula");
        QFETCH(QString, imagen);
        QFETCH(QString, imagenSerie);
        const QString conImagen = CatalogoGridStateRD::datosTop(pelicula, 0).value(QStringLiteral("imagen")).toString();
        // Only the ending is compared, so the row needs just the size and file name and not the
        // image server in front of them.
        QVERIFY2(conImagen.endsWith(imagen), qPrintable(conImagen));
        const QString conImagenSerie = CatalogoGridStateRD::datosTop(serie, 0).value(QStringLiteral("imagen")).toString();
        QVERIFY2(conImagenSerie.endsWith(imagenSerie), qPrintable(conImagenSerie));
        const bool ingles = idioma == QLatin1String("en");
        // The English search record is already in the interface language, so details would be a
        // wasted request. Other languages cost exactly one per matched title.
        QCOMPARE(m_servicio.pedidos("GET /3/movie/194"), ingles ? 0 : 1);
        QCOMPARE(m_servicio.pedidos("GET /3/tv/2316"), ingles ? 0 : 1);
        if (!ingles)
            QCOMPARE(m_servicio.consulta("/3/movie/194", "language"), codigoTmdbVexto(idioma).toStdString());
    }

    // A language change while the home page is up: the hero and the
    // carousels follow, as the rows do; going back uses that language's cache.
    void aLanguageChangeReachesTheHeroAndTheCarousels()
    {
        CatalogoGridStateRD estado;
        estado.iniciar();
        // Reads the state anew on each call, which QTRY_COMPARE needs: it repeats the expression
        // while running the event loop until the title arrives.
        const auto tituloHero = [&estado] { return estado.heroInicio().toMap().value(QStringLiteral("titulo")).toString(); };
        QTRY_COMPARE(tituloHero(), QStringLiteral("Amélie (ES)"));
        IdiomaVexto::establecer(QStringLiteral("de"));
        QTRY_COMPARE(tituloHero(), QStringLiteral("Die fabelhafte Welt der Amélie"));
        // Compared without waiting, so the series list must already be in German by the time the
        // hero changes.
        QCOMPARE(QString::fromStdString(estado.topSeries().constFirst()["name"].get<std::string>()), QStringLiteral("Das Büro"));
        // Taken after the German load and before the switch back, so any further chart request
        // would show as a difference. The Spanish lists are still fresh because the test never
        // advances the virtual clock.
        const int graficos = m_servicio.pedidos("POST /graphql");
        IdiomaVexto::establecer(QStringLiteral("es"));
        QTRY_COMPARE(tituloHero(), QStringLiteral("Amélie (ES)"));
        QCOMPARE(m_servicio.pedidos("POST /graphql"), graficos);
    }

    // The lists an earlier build cached (English in every language) are
    // neither shown nor kept.
    void earlierCacheIsDropped()
    {
        // The first key holds the old lists and the second their time; both must be gone after the
        // load.
        const QStringList anteriores = top10::clavesAnteriores(QStringLiteral("es"));
        KeyValueStore::instance().setString(anteriores[0], json::dump(Json{{"movies", {{{"id", 9}}}}, {"series", {{{"id", 8}}}}}));
        // A current time, so the old lists cannot have been passed over merely for their age.
        KeyValueStore::instance().setInt(anteriores[1], m_reloj->epochMs());
        CatalogoGridStateRD estado;
        esperar(estado.cargarTopGeneralUSA());
        QCOMPARE(estado.topPeliculas().constFirst()["id"], Json(194));
        for (const QString &clave : anteriores)
            QVERIFY(!KeyValueStore::instance().contains(clave));
    }

    void halfEmptyCacheRefreshesAtOnce()
    {
        KeyValueStore::instance().setString(top10::claveCache(QStringLiteral("es")),
                                            json::dump(Json{{"movies", {{{"id", 9}}}}, {"series", Json::array()}}));
        // The time is current, which leaves the empty series list as the only reason to refresh.
        KeyValueStore::instance().setInt(top10::claveFecha(QStringLiteral("es")), m_reloj->epochMs());
        CatalogoGridStateRD estado;
        esperar(estado.cargarTopGeneralUSA());
        QCOMPARE(m_servicio.pedidos("POST /graphql"), 2);
        QCOMPARE(estado.topSeries().size(), 1);
    }

    void oneEmptyListChangesNothing()
    {
        // Replaces the handler from init() before the state sends its first request.
        m_servicio.generar([](const httplib::Request &r) { return servicios(r, true); });
        CatalogoGridStateRD estado;
        esperar(estado.cargarTopGeneralUSA());
        QCOMPARE(m_servicio.pedidos("POST /graphql"), 2);
        // The movie chart did have a match, yet it is not shown: the two lists are accepted
        // together or not at all.
        QVERIFY(estado.topPeliculas().isEmpty());
        // Neither the lists nor the time is written, so a half result cannot later pass for a
        // fresh cache.
        QVERIFY(!KeyValueStore::instance().getString(top10::claveCache(QStringLiteral("es"))));
        QVERIFY(!KeyValueStore::instance().getInt(top10::claveFecha(QStringLiteral("es"))));
    }
};

// Runs with a QCoreApplication, which supplies the event loop the loads need without a display.
// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(Top10Test)
#include "tst_top10.moc"
