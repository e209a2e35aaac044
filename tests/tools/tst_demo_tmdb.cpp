// The service double's catalogue seen from plain HTTP: TMDB's lists and
// details, the home rows the program builds from them, search, the drawn
// images, and the streaming charts.
#include "comparar_json.h"
#include "catalogue.h"
#include "demo_server.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

using namespace vexto::demo;
using Json = nlohmann::ordered_json;

namespace {

// Starts one DemoServer inside the test process, asks it over HTTP for lists, details, searches,
// images and charts, and compares the answers with the catalogue linked into the same program. The
// helper tmdb() turns a request into a status and parsed JSON, control() changes or reads the
// server's own state, and buildRows() replays the filling of the home screen. The server lives
// from initTestCase() to cleanupTestCase(), so its counters and its failure switch carry over from
// one test to the next. Tests that compare counts therefore reset them first.
struct Answer {
    // Stays 0 when no HTTP response came back at all, so comparing it with 200 also catches a
    // failed connection.
    int status = 0;
    Json body;
};

// One home row as the program loads it: its request, pages and required genres.
struct Row {
    std::string path;  // with its query, without api_key, language and page
    // An upper limit: buildRows() stops asking earlier once the row holds 20 titles.
    int pages;
    // A result needs just one of these. An empty list accepts every result, as for the first two
    // rows.
    std::vector<int> genres;
};

// The order of the rows matters, because buildRows() gives a title to the first row that meets it.
// Each path ends in "?" or "&" so that the language and page can be appended directly.
std::vector<Row> movieRows()
{
    std::vector<Row> rows{{"/3/movie/now_playing?", 2, {}}, {"/3/trending/movie/week?", 2, {}}};
    for (int g : {28, 12, 878, 35, 16, 18, 80, 53, 27, 10749, 99, 10751})
        rows.push_back({"/3/discover/movie?sort_by=popularity.desc&with_genres=" + std::to_string(g) + "&", 3, {g}});
    return rows;
}

// Follows the same rules as movieRows(), but with series paths and a page limit that differs
// between groups of genres.
std::vector<Row> seriesRows()
{
    std::vector<Row> rows{{"/3/tv/on_the_air?", 2, {}}, {"/3/trending/tv/week?", 2, {}}};
    for (int g : {10759, 18, 35})
        rows.push_back({"/3/discover/tv?sort_by=popularity.desc&with_genres=" + std::to_string(g) + "&", 2, {g}});
    // %7C is an encoded "|", which asks for either genre, so both are listed as acceptable. It
    // sits between the two loops to keep its place in the order of rows.
    rows.push_back({"/3/discover/tv?sort_by=popularity.desc&with_genres=80%7C9648&", 3, {80, 9648}});
    for (int g : {10765, 16, 99, 10751, 10764, 10768})
        rows.push_back({"/3/discover/tv?sort_by=popularity.desc&with_genres=" + std::to_string(g) + "&", 3, {g}});
    return rows;
}

// A result whose genre_ids is missing or not an array counts as having no wanted genre, so a genre
// row leaves it out instead of failing on it.
bool hasAnyGenre(const Json &result, const std::vector<int> &wanted)
{
    if (!result.contains("genre_ids") || !result["genre_ids"].is_array())
        return false;
    // Elements that are not numbers are skipped. Going through double lets an id written as 28.0
    // match 28.
    for (const Json &g : result["genre_ids"])
        if (g.is_number() && std::find(wanted.begin(), wanted.end(), int(g.get<double>())) != wanted.end())
            return true;
    return false;
}

// The counterpart of hasAnyGenre() for plain integer lists, used on catalogue entries and on genre
// lists already converted from JSON.
bool hasGenre(const std::vector<int> &genres, int g) { return std::find(genres.begin(), genres.end(), g) != genres.end(); }

// Collects numeric ids only: ids sent as text are dropped and repeats collapse, so the set can be
// smaller than the list. Movies, series and people share one set here, since media_type is not
// looked at. Each result must have an "id" key, because reading a missing key of a const object is
// not allowed.
std::set<int> idsOf(const Json &results)
{
    std::set<int> ids;
    for (const Json &r : results)
        if (r["id"].is_number())
            ids.insert(int(r["id"].get<double>()));
    return ids;
}

// The chart request as the program sends it.
Json chartRequest(const std::string &type)
{
    // The adjacent literals join into one query string. The values travel separately in the
    // variables below, so the text is the same for movies and shows.
    const std::string query =
        "query GetStreamingChartInfo($countryStreamingCharts: Country, $country: Country!, $language: Language!, "
        "$filter: StreamingChartsFilter, $first: Int!, $after: String) {\n"
        "  streamingCharts(country: $countryStreamingCharts, filter: $filter, first: $first, after: $after) {\n"
        "    edges {\n      streamingChartInfo {\n        rank\n      }\n      node {\n        __typename\n"
        "        id\n        objectId\n        objectType\n        ... on MovieOrShowOrSeason {\n"
        "          content(country: $country, language: $language) {\n            title\n            posterUrl\n"
        "            originalReleaseYear\n          }\n        }\n      }\n    }\n  }\n}";
    // Nested braces whose first element is a string become JSON objects, and nullptr becomes null.
    // Only objectType varies between calls; "first" is 10, which is the number of edges charts()
    // expects.
    return Json{{"operationName", "GetStreamingChartInfo"},
                {"query", query},
                {"variables",
                 {{"countryStreamingCharts", "US"},
                  {"country", "US"},
                  {"language", "en"},
                  {"filter", {{"category", "DAILY_POPULARITY_SAME_CONTENT_TYPE"}, {"objectType", type}, {"startDate", nullptr}}},
                  {"first", 10},
                  {"after", ""}}}};
}

// Percent-encodes byte by byte, so a UTF-8 letter takes several escapes: "a ñ" becomes
// "a%20%C3%B1". Characters such as "&" and "=" are escaped too and cannot break up the query they
// are put into.
std::string urlEncoded(const std::string &text)
{
    std::string out;
    // The bytes must be unsigned: isalnum() is undefined for negative values, and a sign-extended
    // byte would print as more than two hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_')
            out += char(c);
        else {
            // Room for "%", two hex digits and the terminating zero.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named like a test plus
// "_data" fills the table for that test. The helpers above the slots section are ordinary methods
// and are not run as tests.
class DemoTmdbTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;

    // Builds a new client for each call, using the address the running server reports for that
    // listener, so it works only between initTestCase() and cleanupTestCase().
    httplib::Client client(Listener l = Listener::Tmdb)
    {
        httplib::Client c(m_server->origin(l));
        // Ten seconds without data ends the read, so a server that hangs fails the test instead of
        // blocking it.
        c.set_read_timeout(10);
        return c;
    }

    // A TMDB request with a key; `path` carries its own query.
    Answer tmdb(const std::string &path)
    {
        // Joins the key with "?" or "&" depending on whether the path already has a query:
        // "/3/tv/201/season/0" gets "?api_key=k", while "/3/tv/201/similar?page=1" gets
        // "&api_key=k".
        const std::string full = path + (path.find('?') == std::string::npos ? "?" : "&") + "api_key=k";
        auto res = client().Get(full.c_str());
        // No response gives the default Answer, with status 0 and a null body. Callers check the
        // status before they read the body.
        if (!res)
            return {};
        // With exceptions switched off, a body that is not JSON gives a discarded value instead of
        // throwing.
        return {res->status, Json::parse(res->body, nullptr, false)};
    }

    // Posts a change to one of the server's control paths and returns the state it answers with.
    // An empty object reads the state without changing it. Any status other than 200, or no
    // response, gives a null value, which callers can test with is_null().
    Json control(Listener l, const char *path, const Json &change)
    {
        auto res = client(l).Post(path, change.dump(), "application/json");
        return res && res->status == 200 ? Json::parse(res->body) : Json();
    }

    // Builds the rows in order as the program does: first come, first kept.
    // Returns the row sizes; counts duplicates skipped and float ids met.
    std::vector<int> buildRows(const std::vector<Row> &rows, int &skippedAsSeen, int &floatIds, int &pagesAsked)
    {
        // Shared by all rows of one call, which is what makes an earlier row take a title away
        // from a later one. A new call starts with nothing taken.
        std::set<int> seen;
        std::vector<int> sizes;
        for (const Row &row : rows) {
            int size = 0;
            // A further page is asked for only while the row is short. With 15 new titles on page
            // 1, page 2 is requested and its first 5 new titles complete the row.
            for (int page = 1; page <= row.pages && size < 20; ++page) {
                // Counted before the request is made, so a page that fails is included.
                ++pagesAsked;
                const Answer a = tmdb(row.path + "language=es-ES&page=" + std::to_string(page));
                // A failed page adds nothing, but the next page is still tried.
                if (a.status != 200)
                    continue;
                for (const Json &r : a.body["results"]) {
                    if (!r.is_object() || !r["id"].is_number())
                        continue;
                    // Counted before the genre and duplicate checks, so it includes ids of results
                    // that never enter a row.
                    if (r["id"].is_number_float())
                        ++floatIds;
                    // This has to come before the insertion into seen. Otherwise a title rejected
                    // here for its genre would be marked as taken and lost to a later row that
                    // could show it.
                    if (!row.genres.empty() && !hasAnyGenre(r, row.genres))
                        continue;
                    // insert() reports false when the id was already there, whether an earlier row
                    // took it or this row met it before.
                    if (!seen.insert(int(r["id"].get<double>())).second) {
                        ++skippedAsSeen;
                        continue;
                    }
                    // The break leaves only the loop over this page; the size condition of the
                    // page loop then ends the row.
                    if (++size == 20)
                        break;
                }
            }
            sizes.push_back(size);
        }
        return sizes;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Options o;
        o.freePorts = true;
        o.makeMedia = false;
        m_server = std::make_unique<DemoServer>(o);
        // When this check fails, Qt Test skips the test functions, so none of them runs without a
        // server.
        QVERIFY2(m_server->start(), m_server->errorString().c_str());
    }

    void cleanupTestCase() { m_server.reset(); }

    void catalogue()
    {
        // Large enough for the rows, every title findable, the hand-made ones where tests expect them.
        QVERIFY(movies().size() >= 500);
        QVERIFY(series().size() >= 350);
        // The hand-made series are expected at the front, beginning with id 201, which the detail,
        // season and image tests ask for by number.
        QCOMPARE(series().front().tmdbId, 201);
        // One set serves movies and series together, so a movie and a series may not share an
        // English title once folded either.
        std::set<std::string> english;
        for (const CatalogueMovie &m : movies()) {
            QVERIFY2(english.insert(foldTitle(m.englishTitle)).second, m.englishTitle.c_str());
            // Compares addresses, not contents: the lookup must return the very element of
            // movies(). If two movies shared an id, the lookup could return only one of them and
            // the check would fail for the other.
            QCOMPARE(findMovie(m.tmdbId), &m);
            // An empty IMDb id means the title has none, so there is nothing to look up.
            if (!m.imdbId.empty())
                QCOMPARE(findMovieByImdb(m.imdbId), &m);
        }
        for (const CatalogueSeries &s : series()) {
            QVERIFY2(english.insert(foldTitle(s.englishName)).second, s.englishName.c_str());
            // A series with no seasons is not allowed in the catalogue.
            QVERIFY(!s.seasons.empty());
            if (!s.imdbId.empty())
                QCOMPARE(findSeriesByImdb(s.imdbId), &s);
        }
        QVERIFY(findMovie(110)->imdbId.empty());
        QCOMPARE(findMovieByImdb("tt9900101")->title, std::string("El Faro de Cristal"));
        // One example covers the folding rules: outer spaces and punctuation go, capitals become
        // small, and accented letters lose their accents. charts() relies on the same function to
        // compare titles.
        QCOMPARE(foldTitle("  Ñandú: Un VIAJE al Sur!"), std::string("nandu un viaje al sur"));
    }

    // Each path must already contain a "?", because the test appends "&page=" to it.
    void listShapes_data()
    {
        QTest::addColumn<QString>("path");  // with a query
        QTest::addColumn<QString>("kind");  // movie, tv or mixed

        QTest::newRow("now playing") << "/3/movie/now_playing?language=es-ES" << "movie";
        QTest::newRow("trending movies") << "/3/trending/movie/week?language=es-ES" << "movie";
        QTest::newRow("discover movies") << "/3/discover/movie?sort_by=popularity.desc&with_genres=28" << "movie";
        QTest::newRow("popular movies") << "/3/movie/popular?region=US" << "movie";
        QTest::newRow("on the air") << "/3/tv/on_the_air?language=es-ES" << "tv";
        QTest::newRow("trending series") << "/3/trending/tv/week?language=en-US" << "tv";
        QTest::newRow("discover series") << "/3/discover/tv?with_genres=10759" << "tv";
        QTest::newRow("popular series") << "/3/tv/popular?language=pt-BR" << "tv";
        QTest::newRow("trending today") << "/3/trending/all/day?language=es-ES" << "mixed";
        QTest::newRow("trending this week") << "/3/trending/all/week?language=en-US" << "mixed";
    }

    void listShapes()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        const Answer first = tmdb(path.toStdString() + "&page=1");
        // Checked before the body is read, since a refused or failed request has no list in it.
        QCOMPARE(first.status, 200);
        const Json &b = first.body;
        COMPARE_JSON(b["page"], 1);
        QCOMPARE(b["results"].size(), size_t(20));
        const int pages = b["total_pages"].get<int>();
        const int total = b["total_results"].get<int>();
        QVERIFY(pages >= 3);
        // The total divided by 20 and rounded up: 41 results give 60 / 20 = 3 pages, 60 give 79 /
        // 20 = 3, and 61 give 80 / 20 = 4.
        QCOMPARE(pages, (total + 19) / 20);

        // The two key lists differ in the title and date fields: movies use title, original_title
        // and release_date, and series use name, original_name and first_air_date.
        const std::vector<std::string> movieKeys{"adult", "backdrop_path", "genre_ids", "id", "original_language",
                                                 "original_title", "overview", "popularity", "poster_path",
                                                 "release_date", "title", "vote_average", "vote_count"};
        const std::vector<std::string> tvKeys{"adult", "backdrop_path", "genre_ids", "id", "original_language",
                                              "original_name", "overview", "popularity", "poster_path",
                                              "first_air_date", "name", "vote_average", "vote_count"};
        for (const Json &r : b["results"]) {
            // Mixed lists send one id as text (see oddities).
            QVERIFY(r["id"].is_number() || kind == "mixed");
            // Holds in both directions: mixed lists must name the type of each entry, and lists of
            // one kind must not.
            QCOMPARE(r.contains("media_type"), kind == "mixed");
            const std::string type = kind == "mixed" ? r["media_type"].get<std::string>() : kind.toStdString();
            // People are neither movies nor series, so neither key list applies to them.
            if (type == "person")
                continue;
            for (const std::string &k : type == "movie" ? movieKeys : tvKeys)
                QVERIFY2(r.contains(k), (k + " in " + r.dump()).c_str());
        }

        // Pages follow on without repeats; past the end is empty.
        const Answer second = tmdb(path.toStdString() + "&page=2");
        COMPARE_JSON(second.body["page"], 2);
        // idsOf() leaves out the id sent as text, so this compares numeric ids only.
        for (int id : idsOf(second.body["results"]))
            QVERIFY(!idsOf(b["results"]).count(id));
        // The first page after the last one is still a valid request and gets status 200. A page
        // number outside the accepted range is refused with 400 instead, as refusals() checks.
        const Answer past = tmdb(path.toStdString() + "&page=" + std::to_string(pages + 1));
        QCOMPARE(past.status, 200);
        QVERIFY(past.body["results"].empty());
    }

    // No path names a page, so each request is answered with the first one, where the odd entries
    // are expected.
    void oddities_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("trending today") << "/3/trending/all/day?language=es-ES";
        QTest::newRow("trending this week") << "/3/trending/all/week?language=en-US";
        QTest::newRow("a long search") << "/3/search/multi?query=a";
        QTest::newRow("a short search") << "/3/search/multi?query=polar";
    }

    // Mixed lists carry, on their first page, what the program must leave
    // out: a title listed twice, an adult title, an id sent as text.
    void oddities()
    {
        QFETCH(QString, path);
        const Answer a = tmdb(path.toStdString());
        QCOMPARE(a.status, 200);
        // Keyed by type and id, such as "tv:202", so a movie and a series with the same number are
        // not mistaken for a repeat.
        std::map<std::string, int> seen;
        int adult = 0, textIds = 0;
        for (const Json &r : a.body["results"]) {
            if (r["id"].is_string())
                ++textIds;
            else
                ++seen[r["media_type"].get<std::string>() + ":" + std::to_string(int(r["id"].get<double>()))];
            if (r["adult"] == true)
                ++adult;
        }
        QCOMPARE(adult, 1);
        QCOMPARE(textIds, 1);
        // At least one title must appear exactly twice. Ids sent as text were not counted, so they
        // cannot satisfy this.
        QVERIFY(std::any_of(seen.begin(), seen.end(), [](const auto &e) { return e.second == 2; }));
        // Later pages are plain.
        if (!path.contains("polar")) {
            const Answer second = tmdb(path.toStdString() + "&page=2");
            for (const Json &r : second.body["results"])
                QVERIFY(r["id"].is_number() && r["adult"] != true);
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");  // sent as is, without a key unless it names one
        QTest::addColumn<int>("status");
        // 0 means that no JSON error is expected, so the body is not parsed; the image answer has
        // no JSON in it.
        QTest::addColumn<int>("code");

        QTest::newRow("list without key") << "/3/movie/now_playing" << 401 << 7;
        QTest::newRow("image needs no key") << "/t/p/w92/movie/101-p.jpg" << 200 << 0;
        QTest::newRow("unknown path") << "/3/movie/upcoming?api_key=k" << 404 << 34;
        QTest::newRow("unknown series") << "/3/tv/999999?api_key=k" << 404 << 34;
        // Series 201 has two seasons, which makes 3 the first number that does not exist.
        QTest::newRow("unknown season") << "/3/tv/201/season/3?api_key=k" << 404 << 34;
        QTest::newRow("page 0") << "/3/movie/now_playing?api_key=k&page=0" << 400 << 22;
        QTest::newRow("page 501") << "/3/discover/tv?api_key=k&page=501" << 400 << 22;
        QTest::newRow("page not a number") << "/3/trending/all/day?api_key=k&page=two" << 400 << 22;
    }

    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(int, code);
        // Goes through the client directly, because tmdb() would add a key and the case without
        // one could not be tested.
        auto res = client().Get(path.toStdString().c_str());
        QVERIFY(res);
        QCOMPARE(res->status, status);
        if (code) {
            const Json j = Json::parse(res->body);
            COMPARE_JSON(j["status_code"], code);
            COMPARE_JSON(j["success"], false);
        }
    }

    void homeRows_data()
    {
        QTest::addColumn<bool>("forSeries");
        QTest::newRow("movies") << false;
        QTest::newRow("series") << true;
    }

    void homeRows()
    {
        // Every row of the home screen fills with titles no earlier row took.
        QFETCH(bool, forSeries);
        const std::vector<Row> rows = forSeries ? seriesRows() : movieRows();
        int skipped = 0, floats = 0, pages = 0;
        const std::vector<int> sizes = buildRows(rows, skipped, floats, pages);
        for (size_t i = 0; i < sizes.size(); ++i)
            QVERIFY2(sizes[i] == 20, (rows[i].path + " holds " + std::to_string(sizes[i])).c_str());
        // Some titles must have been met twice, otherwise full rows would say nothing about how
        // duplicates are handled.
        QVERIFY(skipped > 0);
        QVERIFY(floats > 0);  // ids sent as 42.0 are still ids
        // The trending row repeats titles of the first row, so it needs its second page.
        int firstRowSkips = 0, unused = 0, rowPages = 0;
        // Starts again with only the first two rows and nothing taken. The expected 3 pages are
        // one for the first row and two for the trending row; without repeats, one page each would
        // do and the count would be 2.
        buildRows({rows[0], rows[1]}, firstRowSkips, unused, rowPages);
        QVERIFY(firstRowSkips > 0);
        QCOMPARE(rowPages, 3);
    }

    void discoverFilter_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QString>("withGenres");  // as sent
        QTest::addColumn<QList<int>>("any");      // a result needs one of these
        QTest::addColumn<QList<int>>("all");      // and every one of these

        QTest::newRow("one genre") << false << "28" << QList<int>{28} << QList<int>{};
        QTest::newRow("either, encoded") << true << "80%7C9648" << QList<int>{80, 9648} << QList<int>{};
        // A comma asks for titles that have both genres, while the "|" of the case above accepts
        // either.
        QTest::newRow("both") << false << "80,18" << QList<int>{} << QList<int>{80, 18};
        QTest::newRow("none: everything") << true << "" << QList<int>{} << QList<int>{};
    }

    void discoverFilter()
    {
        QFETCH(bool, tv);
        QFETCH(QString, withGenres);
        QFETCH(QList<int>, any);
        QFETCH(QList<int>, all);
        // An empty list sets no condition: any is tested for emptiness first, and all_of() over
        // nothing is true. With both lists empty, every title is wanted.
        auto wanted = [&](const std::vector<int> &g) {
            const bool one = any.isEmpty() || std::any_of(any.begin(), any.end(), [&](int x) { return hasGenre(g, x); });
            return one && std::all_of(all.begin(), all.end(), [&](int x) { return hasGenre(g, x); });
        };
        // Counted from the catalogue itself, so total_results is checked against an independent
        // count and not only against the page returned.
        int expected = 0;
        if (tv) {
            for (const CatalogueSeries &s : series())
                expected += wanted(s.genreIds);
        } else {
            for (const CatalogueMovie &m : movies())
                expected += wanted(m.genreIds);
        }
        const std::string base = std::string(tv ? "/3/discover/tv" : "/3/discover/movie")
                                 + "?sort_by=popularity.desc&with_genres=" + withGenres.toStdString() + "&page=";
        // Infinity lets the first result pass. The value is kept across pages, so the falling
        // order must also hold from the last entry of one page to the first of the next. Equal
        // popularity is allowed.
        double last = INFINITY;
        std::set<int> onlyAny;  // with the "either" filter: which of its genres a title has alone
        for (int page = 1; page <= 3; ++page) {
            const Answer a = tmdb(base + std::to_string(page));
            QCOMPARE(a.status, 200);
            COMPARE_JSON(a.body["total_results"], expected);
            for (const Json &r : a.body["results"]) {
                const std::vector<int> g = r["genre_ids"].get<std::vector<int>>();
                QVERIFY2(wanted(g), r.dump().c_str());
                QVERIFY(r["popularity"].get<double>() <= last);
                last = r["popularity"].get<double>();
                // True when a title has exactly one of the two genres. For 80 and 9648, a title
                // with only 80 records 80, and one with both records nothing.
                if (any.size() == 2 && hasGenre(g, any[0]) != hasGenre(g, any[1]))
                    onlyAny.insert(hasGenre(g, any[0]) ? any[0] : any[1]);
            }
        }
        // Titles with only the first genre and titles with only the second must both turn up
        // within the three pages. This shows that the filter means "either"; one that required
        // both, or read just one of them, would leave the set short.
        if (any.size() == 2)
            QCOMPARE(onlyAny.size(), size_t(2));
    }

    void language()
    {
        // Spanish for every language but English; the same titles either way.
        const Answer es = tmdb("/3/movie/now_playing?language=es-ES");
        const Answer pt = tmdb("/3/movie/now_playing?language=pt-BR");
        const Answer en = tmdb("/3/movie/now_playing?language=en-US");
        // Compares sets and so ignores order. The loop below is stricter: it reads all three
        // answers at the same index, so the order must not depend on the language.
        QCOMPARE(idsOf(es.body["results"]), idsOf(en.body["results"]));
        for (size_t i = 0; i < es.body["results"].size(); ++i) {
            const CatalogueMovie *m = findMovie(int(es.body["results"][i]["id"].get<double>()));
            QVERIFY(m);
            QCOMPARE(es.body["results"][i]["title"].get<std::string>(), m->title);
            QCOMPARE(pt.body["results"][i]["title"].get<std::string>(), m->title);
            QCOMPARE(en.body["results"][i]["title"].get<std::string>(), m->englishTitle);
            // The original title belongs to the movie and must stay the same whatever language is
            // asked for.
            COMPARE_JSON(en.body["results"][i]["original_title"], es.body["results"][i]["original_title"]);
        }
        COMPARE_JSON(tmdb("/3/movie/101?language=es-ES").body["genres"][1]["name"], "Misterio");
        COMPARE_JSON(tmdb("/3/movie/101?language=en-US").body["genres"][1]["name"], "Mystery");
        COMPARE_JSON(tmdb("/3/tv/202?language=en-US").body["name"], "Polar Station");
        COMPARE_JSON(tmdb("/3/tv/202/season/1?language=es-ES").body["name"], "Temporada 1");
    }

    void seriesDetails()
    {
        const Answer a = tmdb("/3/tv/201?language=es-ES&append_to_response=external_ids,credits");
        QCOMPARE(a.status, 200);
        COMPARE_JSON(a.body["name"], "Los Guardianes del Valle");
        COMPARE_JSON(a.body["external_ids"]["imdb_id"], "tt9900201");
        COMPARE_JSON(a.body["number_of_seasons"], 2);
        QVERIFY(!a.body["credits"]["cast"].empty());
        // Only the blocks named in append_to_response are added, and "similar" was not among them.
        QVERIFY(!a.body.contains("similar"));
        std::vector<std::pair<int, int>> seasons;
        for (const Json &s : a.body["seasons"])
            seasons.emplace_back(s["season_number"].get<int>(), s["episode_count"].get<int>());
        // Pairs of season number and episode count. Other tests rely on them: images() expects
        // episode 7 of season 1 to be missing because the season ends at 6.
        QCOMPARE(seasons, (std::vector<std::pair<int, int>>{{1, 6}, {2, 8}}));

        // The season's episodes match its count, in order.
        const Answer season = tmdb("/3/tv/201/season/2?language=es-ES");
        QCOMPARE(season.status, 200);
        // Must come before the loop, which reads eight entries by index without checking that they
        // exist.
        QCOMPARE(season.body["episodes"].size(), size_t(8));
        for (size_t i = 0; i < 8; ++i) {
            const Json &e = season.body["episodes"][i];
            COMPARE_JSON(e["episode_number"], int(i) + 1);
            COMPARE_JSON(e["season_number"], 2);
            QVERIFY(!e["name"].get<std::string>().empty());
            QVERIFY(e.contains("still_path") && e.contains("air_date") && e.contains("runtime"));
        }

        // Specials come first and do not count as a season; a missing IMDb id is null.
        const Answer specials = tmdb("/3/tv/3001?append_to_response=external_ids");
        COMPARE_JSON(specials.body["seasons"][0]["season_number"], 0);
        // The list includes the specials as season 0 but the number does not: a list of seasons 0,
        // 1 and 2 has three entries and a count of 2.
        COMPARE_JSON(specials.body["number_of_seasons"], int(specials.body["seasons"].size()) - 1);
        QCOMPARE(tmdb("/3/tv/3001/season/0").status, 200);
        COMPARE_JSON(tmdb("/3/tv/3041?append_to_response=external_ids").body["external_ids"]["imdb_id"], nullptr);

        const Answer similar = tmdb("/3/tv/201/similar?page=1");
        QVERIFY(!similar.body["results"].empty());
        // A series must not be suggested as similar to itself.
        QVERIFY(!idsOf(similar.body["results"]).count(201));
        QVERIFY(!similar.body["results"][0].contains("media_type"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("path");
        // Compared without regard to type, so in a multi search it may be a movie, a series or a
        // person.
        QTest::addColumn<int>("id");  // expected among the results
        QTest::addColumn<bool>("found");

        QTest::newRow("accents and case") << "/3/search/movie?query=EL%20FARO%20de%20cristal" << 101 << true;
        QTest::newRow("English title and year") << "/3/search/movie?query=glass%20lighthouse&year=2021" << 101 << true;
        // Together with the next two cases this fixes the meaning of the year filters for movie
        // 101: "year" accepts 2021 and also the later 2022, but not 2020, while
        // "primary_release_year" does not accept 2022.
        QTest::newRow("a later release year") << "/3/search/movie?query=glass%20lighthouse&year=2022" << 101 << true;
        QTest::newRow("an earlier year") << "/3/search/movie?query=glass%20lighthouse&year=2020" << 101 << false;
        QTest::newRow("primary year only")
            << "/3/search/movie?query=glass%20lighthouse&primary_release_year=2022" << 101 << false;
        QTest::newRow("without accents") << "/3/search/movie?query=nandu&include_adult=false" << 112 << true;
        QTest::newRow("with accents") << "/3/search/movie?query=%C3%91and%C3%BA" << 112 << true;
        QTest::newRow("series and its year") << "/3/search/tv?query=estacion%20polar&first_air_date_year=2021" << 202
                                             << true;
        QTest::newRow("series, another year") << "/3/search/tv?query=polar&first_air_date_year=2022" << 202 << false;
        // Series 3005's English name ends in " (US)"; asked without it, it is still found.
        std::string plain = findSeries(3005)->englishName;
        // Cuts the last five characters whatever they are, so the name of series 3005 has to keep
        // that ending for the query to make sense.
        plain.resize(plain.size() - std::string(" (US)").size());
        QTest::newRow("a suffix the query lacks")
            << QString::fromStdString("/3/search/tv?language=en-US&query=" + urlEncoded(plain)) << 3005 << true;
        QTest::newRow("multi finds a series") << "/3/search/multi?query=polar" << 202 << true;
        QTest::newRow("multi finds people") << "/3/search/multi?query=lucia%20arenal" << 5001 << true;
        // Id 101 is a movie, so a series search for its title must not return it.
        QTest::newRow("a movie is no series") << "/3/search/tv?query=glass%20lighthouse" << 101 << false;
    }

    void search()
    {
        QFETCH(QString, path);
        QFETCH(int, id);
        QFETCH(bool, found);
        const Answer a = tmdb(path.toStdString());
        QCOMPARE(a.status, 200);
        QCOMPARE(bool(idsOf(a.body["results"]).count(id)), found);
        if (path.contains("multi"))
            for (const Json &r : a.body["results"])
                QVERIFY(r.contains("media_type"));
    }

    void images_data()
    {
        // The listener travels through the table as an int and is cast back in images().
        QTest::addColumn<int>("listener");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");  // 0: not found
        QTest::addColumn<int>("height");

        const int tmdb = int(Listener::Tmdb);
        QTest::newRow("poster") << tmdb << "/t/p/w500/movie/101-p.jpg" << 500 << 750;
        QTest::newRow("backdrop") << tmdb << "/t/p/w1280/movie/101-b.jpg" << 1280 << 720;
        QTest::newRow("original poster") << tmdb << "/t/p/original/tv/201-p.jpg" << 1000 << 1500;
        // Sizes are whole pixels, with fractions cut off: 185 wide at 2:3 would be 277.5 high and
        // is drawn as 277. The still below, 500 wide at 16:9, would be 281.25 and becomes 281.
        QTest::newRow("cast photo") << tmdb << "/t/p/w185/person/5001.jpg" << 185 << 277;
        QTest::newRow("episode still") << tmdb << "/t/p/w500/tv/201-s1e2.jpg" << 500 << 281;
        QTest::newRow("season poster") << tmdb << "/t/p/w342/tv/201-s1.jpg" << 342 << 513;
        QTest::newRow("chart poster") << int(Listener::Charts) << "/images/poster/40000101/s718/the-glass-lighthouse.webp"
                                      << 718 << 1077;
        QTest::newRow("unknown movie") << tmdb << "/t/p/w500/movie/999-p.jpg" << 0 << 0;
        QTest::newRow("a null poster") << tmdb << "/t/p/w500/movie/1014-p.jpg" << 0 << 0;
        QTest::newRow("unknown size") << tmdb << "/t/p/w9999/movie/101-p.jpg" << 0 << 0;
        QTest::newRow("no such episode") << tmdb << "/t/p/w500/tv/201-s1e7.jpg" << 0 << 0;
    }

    void images()
    {
        QFETCH(int, listener);
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(int, height);
        // Sent without a key, since images are served without one.
        auto res = client(Listener(listener)).Get(path.toStdString().c_str());
        QVERIFY(res);
        // A width of 0 marks the cases that must be refused, which have no picture to decode.
        if (!width) {
            QCOMPARE(res->status, 404);
            return;
        }
        QCOMPARE(res->status, 200);
        // Applies to the chart poster as well: its path ends in .webp, but the data sent is JPEG.
        QCOMPARE(res->get_header_value("Content-Type"), std::string("image/jpeg"));
        QVERIFY(res->get_header_value("Cache-Control").find("max-age") != std::string::npos);
        QImage img;
        QVERIFY(img.loadFromData(reinterpret_cast<const uchar *>(res->body.data()), int(res->body.size()), "JPEG"));
        QCOMPARE(img.size(), QSize(width, height));
    }

    void imagesAreDrawnOnce()
    {
        // Earlier tests have already fetched images, so the counts below hold only after this
        // reset.
        QVERIFY(!control(Listener::Tmdb, "/__demo/tmdb", Json{{"reset", true}}).is_null());
        auto a = client().Get("/t/p/w780/movie/102-b.jpg");
        auto b = client().Get("/t/p/w780/movie/102-b.jpg");
        auto other = client().Get("/t/p/w500/movie/102-p.jpg");
        QVERIFY(a && b && other);
        QCOMPARE(a->body, b->body);
        QVERIFY(a->body != other->body);
        const Json state = control(Listener::Tmdb, "/__demo/tmdb", Json::object());
        // Three images were served but only two drawn: the second request for the backdrop reused
        // the first drawing. The poster has a different path and needed a drawing of its own.
        COMPARE_JSON(state["images"], (Json{{"served", 3}, {"drawn", 2}}));
    }

    void requestCounts()
    {
        // Clears what the earlier tests have requested, because the comparison below is with the
        // complete list of counts.
        control(Listener::Tmdb, "/__demo/tmdb", Json{{"reset", true}});
        tmdb("/3/discover/movie?with_genres=28&page=1");
        tmdb("/3/discover/movie?with_genres=12&page=2");
        tmdb("/3/tv/201/season/1");
        client().Get("/3/tv/popular");  // refused ones count too
        const Json state = control(Listener::Tmdb, "/__demo/tmdb", Json::object());
        // Requests are counted by path without the query, so the two discover calls with different
        // genres and pages add up to 2. Calls to the control path do not appear in the list.
        COMPARE_JSON(state["requests"], (Json{{"/3/discover/movie", 2}, {"/3/tv/201/season/1", 1}, {"/3/tv/popular", 1}}));
    }

    void charts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("movies") << "MOVIE";
        QTest::newRow("shows") << "SHOW";
    }

    void charts()
    {
        // Ten entries, every one matchable by TMDB's English search the way the program scores it.
        QFETCH(QString, type);
        const bool shows = type == "SHOW";
        auto res = client(Listener::Charts).Post("/graphql", chartRequest(type.toStdString()).dump(), "application/json");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        // Copies the array out of the parsed document, which is a temporary and is gone after this
        // statement; a reference into it would dangle.
        const Json edges = Json::parse(res->body)["data"]["streamingCharts"]["edges"];
        QCOMPARE(edges.size(), size_t(10));
        int ranked = 0, posters = 0, inexact = 0;
        for (const Json &edge : edges) {
            const Json &node = edge["node"];
            COMPARE_JSON(node["__typename"], shows ? "Show" : "Movie");
            COMPARE_JSON(node["objectType"], shows ? "SHOW" : "MOVIE");
            const Json &content = node["content"];
            // Adds 1 only when the chart info is an object with a numeric rank, so an entry with
            // null in its place is passed over and not treated as an error.
            ranked += edge["streamingChartInfo"].is_object() && edge["streamingChartInfo"]["rank"].is_number();
            if (content["posterUrl"].is_string()) {
                ++posters;
                // The size part of the poster address arrives as the literal placeholder
                // {profile}, not as a finished size.
                QVERIFY(content["posterUrl"].get<std::string>().find("/{profile}/") != std::string::npos);
            }
            const std::string title = content["title"].get<std::string>();
            const Json &y = content["originalReleaseYear"];
            // The year may come as a number or as text, and both forms must be accepted.
            const int year = y.is_number() ? y.get<int>() : std::stoi(y.get<std::string>());
            const std::string search = std::string(shows ? "/3/search/tv" : "/3/search/movie")
                                       + "?language=en-US&include_adult=false&query=" + urlEncoded(title)
                                       + (shows ? "&first_air_date_year=" : "&year=") + std::to_string(year);
            const Answer found = tmdb(search);
            // Stays at -1 when the search finds nothing, which fails the check on the score below.
            int best = -1;
            const std::string q = foldTitle(title);
            for (const Json &r : found.body["results"]) {
                // The title part of the score: 100 when a name equals the query after folding, 45
                // when one contains the other and both have at least four bytes, otherwise 0. The
                // better of the two names counts.
                int t = 0;
                for (const char *key : shows ? std::vector<const char *>{"name", "original_name"}
                                             : std::vector<const char *>{"title", "original_title"}) {
                    const std::string n = foldTitle(r[key].get<std::string>());
                    if (n == q)
                        t = 100;
                    else if (n.size() >= 4 && q.size() >= 4 && (n.find(q) != std::string::npos || q.find(n) != std::string::npos))
                        t = std::max(t, 45);
                }
                // Takes the year from the first four characters of the date, so every result must
                // have a date that begins with a year; stoi() throws on an empty one.
                const int candidate = std::stoi(r[shows ? "first_air_date" : "release_date"].get<std::string>().substr(0, 4));
                // Adds 25 for the same year, 8 for a year next to it and -12 for any other. An
                // exact title in the right year scores 125, an exact title one year off 108, and a
                // title lacking its suffix in the right year 70.
                const int score = t + (candidate == year ? 25 : std::abs(candidate - year) == 1 ? 8 : -12);
                best = std::max(best, score);
            }
            // The limit of 40 needs some match in the title: the right year alone gives 25, and a
            // partial title in a distant year gives 45 - 12 = 33.
            QVERIFY2(best >= 40, (title + " scores " + std::to_string(best)).c_str());
            inexact += best < 125;
        }
        // One of the ten entries comes without a usable rank and, by the next check, one without a
        // poster, so a reader of the chart has to cope with both gaps.
        QCOMPARE(ranked, 9);
        QCOMPARE(posters, 9);
        QCOMPARE(inexact, 1);  // a year off by one, or a title without its suffix
    }

    void chartRefusals()
    {
        // Returns the bare status, or 0 when there was no response, so that each case below is a
        // single comparison.
        auto post = [&](const std::string &body) {
            auto res = client(Listener::Charts).Post("/graphql", body, "application/json");
            return res ? res->status : 0;
        };
        QCOMPARE(post("not json"), 400);
        // Valid JSON is not enough: a request with neither a query nor variables is refused as
        // well.
        QCOMPARE(post(R"({"operationName":"GetStreamingChartInfo"})"), 400);
        QCOMPARE(post(chartRequest("EPISODE").dump()), 400);
        // Outside the service's object-type enumeration: a GraphQL error.
        auto unknown = client(Listener::Charts).Post("/graphql", chartRequest("DAZIR").dump(), "application/json");
        QVERIFY(unknown);
        QCOMPARE(unknown->status, 400);
        QVERIFY(Json::parse(unknown->body)["errors"][0]["message"].get<std::string>().find("ObjectType") != std::string::npos);
        // Inside it but not a chart of titles: an empty chart.
        auto seasons = client(Listener::Charts).Post("/graphql", chartRequest("SHOW_SEASON").dump(), "application/json");
        QVERIFY(seasons);
        QCOMPARE(seasons->status, 200);
        QCOMPARE(Json::parse(seasons->body)["data"]["streamingCharts"]["edges"].size(), size_t(0));

        // The reset drops the counts of the requests above, and the same call switches failure on.
        // The answer already shows the new state.
        const Json failing = control(Listener::Charts, "/__demo/charts", Json{{"reset", true}, {"fail", true}});
        COMPARE_JSON(failing["fail"], true);
        QCOMPARE(post(chartRequest("SHOW").dump()), 500);
        // Failure stays on until it is switched off, and the server is shared, so leaving it set
        // would break any later chart request.
        control(Listener::Charts, "/__demo/charts", Json{{"fail", false}});
        QCOMPARE(post(chartRequest("SHOW").dump()), 200);
        // The 2 counts the request answered with 500 and the one answered with 200, so failed
        // requests are counted too. Reading the state here changes nothing.
        COMPARE_JSON(control(Listener::Charts, "/__demo/charts", Json::object())["requests"],
                     (Json{{"graphql", 2}, {"images", 0}}));
        // Posted directly because control() turns every refusal into null and would hide the
        // status. The switch accepts a boolean, not text.
        auto bad = client(Listener::Charts).Post("/__demo/charts", R"({"fail":"yes"})", "application/json");
        QCOMPARE(bad->status, 400);
    }
};

QTEST_GUILESS_MAIN(DemoTmdbTest)
#include "tst_demo_tmdb.moc"
