// The streaming-chart double on the Charts listener: a JustWatch-style
// GraphQL endpoint answering the daily top-10 of movies or shows with titles
// of the catalogue, and the chart's poster images.
//
// POST /graphql with {"operationName": "GetStreamingChartInfo", "query": "...streamingCharts...",
//   "variables": {"filter": {"objectType": "MOVIE" | "SHOW", ...}, "first": 10, ...}}
//   -> {"data": {"streamingCharts": {"edges": [{"streamingChartInfo": {"rank": 1},
//        "node": {"__typename": "Movie"|"Show", "id": "tm40000101", "objectId": 40000101,
//                 "objectType": "MOVIE"|"SHOW", "content": {"title", "posterUrl", "originalReleaseYear"}}}]}}}
//   The ten most popular titles with a
//   release year, under their English titles, each findable by TMDB's English search, with
//   the quirks a real chart has: the 7th edge has no rank (streamingChartInfo null), the
//   9th a null posterUrl; in the movie chart the 4th year is one too late; in the show
//   chart the 5th year is text, and series 3005 is named without its " (US)".
//   The other values of the service's object-type enumeration (SHOW_SEASON,
//   SHOW_EPISODE, GENERIC_TITLE_LIST, ...) answer an empty chart; a value outside
//   it is a GraphQL validation error, as on the real service. Anything else ->
//   400 {"errors": [{"message"}]}.
// GET /images/poster/<id>/<profile>/<slug>.<format> -> a drawn poster (JPEG whatever
//   the format), <profile> "s<width>"; the id names the title: 40000000 + movie id,
//   50000000 + series id.
// Control: POST /__demo/charts {"reset": true, "fail": true}: fail answers 500 to
//   every chart request until turned off; reset clears counts and fail. GET shows
//   {"fail": bool, "requests": {"graphql": n, "images": n}}.
#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue.h"
#include "demo_server.h"
#include "images.h"
#include "services.h"

namespace vexto::demo {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kMoviePosterBase = 40000000;
constexpr int kShowPosterBase = 50000000;
constexpr size_t kChartSize = 10;

struct ChartsState {
    std::mutex mutex;
    bool fail = false;
    int graphql = 0;
    int images = 0;
    ImageCache posters{size_t(16) << 20};
};

struct ChartTitle {
    int posterId = 0;
    std::string title;  // English
    int year = 0;
};

int yearOf(const std::string &date)
{
    return date.size() >= 4 ? std::atoi(date.substr(0, 4).c_str()) : 0;
}

std::string slugOf(const std::string &title)
{
    std::string slug = foldTitle(title);
    std::replace(slug.begin(), slug.end(), ' ', '-');
    return slug;
}

std::vector<ChartTitle> topMovies()
{
    std::vector<const CatalogueMovie *> all;
    for (const CatalogueMovie &m : movies())
        if (yearOf(m.releaseDate) > 1800)
            all.push_back(&m);
    std::stable_sort(all.begin(), all.end(), [](auto *a, auto *b) { return a->popularity > b->popularity; });
    std::vector<ChartTitle> out;
    for (size_t i = 0; i < all.size() && i < kChartSize; ++i)
        out.push_back({kMoviePosterBase + all[i]->tmdbId, all[i]->englishTitle, yearOf(all[i]->releaseDate)});
    return out;
}

std::vector<ChartTitle> topShows()
{
    std::vector<const CatalogueSeries *> all;
    for (const CatalogueSeries &s : series())
        if (yearOf(s.firstAirDate) > 1800)
            all.push_back(&s);
    std::stable_sort(all.begin(), all.end(), [](auto *a, auto *b) { return a->popularity > b->popularity; });
    std::vector<ChartTitle> out;
    for (size_t i = 0; i < all.size() && i < kChartSize; ++i) {
        std::string title = all[i]->englishName;
        const std::string suffix = " (US)";
        if (title.size() > suffix.size() && title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0)
            title.erase(title.size() - suffix.size());
        out.push_back({kShowPosterBase + all[i]->tmdbId, title, yearOf(all[i]->firstAirDate)});
    }
    return out;
}

Json chartJson(bool shows, size_t first)
{
    static const std::vector<ChartTitle> movieChart = topMovies();
    static const std::vector<ChartTitle> showChart = topShows();
    const std::vector<ChartTitle> &chart = shows ? showChart : movieChart;
    Json edges = Json::array();
    for (size_t i = 0; i < chart.size() && i < first; ++i) {
        const ChartTitle &t = chart[i];
        Json year = t.year;
        if (!shows && i == 3)
            year = t.year + 1;  // the chart's year is a later release's
        if (shows && i == 4)
            year = std::to_string(t.year);
        Json poster = "/poster/" + std::to_string(t.posterId) + "/{profile}/" + slugOf(t.title) + ".{format}";
        if (i == 8)
            poster = nullptr;
        Json content{{"title", t.title}, {"posterUrl", poster}, {"originalReleaseYear", year}};
        Json node{{"__typename", shows ? "Show" : "Movie"},
                  {"id", (shows ? "ts" : "tm") + std::to_string(t.posterId)},
                  {"objectId", t.posterId},
                  {"objectType", shows ? "SHOW" : "MOVIE"},
                  {"content", std::move(content)}};
        Json info = i == 6 ? Json() : Json{{"rank", int(i) + 1}};
        edges.push_back({{"streamingChartInfo", std::move(info)}, {"node", std::move(node)}});
    }
    return Json{{"data", {{"streamingCharts", {{"edges", std::move(edges)}}}}}};
}

void answerGraphqlError(httplib::Response &res, int status, const std::string &message)
{
    answerJson(res, status, Json{{"errors", Json::array({{{"message", message}}})}});
}

// The poster a chart id stands for: that title's poster, or a plain one.
Drawing chartPoster(int id, int width)
{
    Drawing drawing;
    drawing.width = std::clamp(width, 50, 1000);
    drawing.seed = std::uint64_t(id) * 131;
    if (const CatalogueMovie *m = findMovie(id - kMoviePosterBase))
        drawing.caption = m->englishTitle;
    else if (const CatalogueSeries *s = findSeries(id - kShowPosterBase))
        drawing.caption = s->englishName;
    return drawing;
}

} // namespace

void addChartRoutes(DemoServer &server)
{
    auto state = std::make_shared<ChartsState>();
    httplib::Server &charts = server.listener(Listener::Charts);

    charts.Post("/graphql", [state](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard lock(state->mutex);
            ++state->graphql;
            if (state->fail)
                return answerGraphqlError(res, 500, "Internal server error");
        }
        const Json body = Json::parse(req.body, nullptr, false);
        if (!body.is_object())
            return answerGraphqlError(res, 400, "Must provide a JSON object with a query");
        const Json *query = body.contains("query") ? &body["query"] : nullptr;
        if (!query || !query->is_string() || query->get<std::string>().find("streamingCharts") == std::string::npos)
            return answerGraphqlError(res, 400, "Must provide a query selecting streamingCharts");
        if (body.value("operationName", Json()) != Json("GetStreamingChartInfo"))
            return answerGraphqlError(res, 400, "Unknown operation named \"" + body.value("operationName", Json()).dump() + "\"");
        const Json variables = body.value("variables", Json());
        const Json filter = variables.is_object() ? variables.value("filter", Json()) : Json();
        const Json type = filter.is_object() ? filter.value("objectType", Json()) : Json();
        static const std::vector<std::string> kObjectTypes = {
            "MOVIE", "SHOW", "SHOW_SEASON", "SHOW_EPISODE", "GENERIC_TITLE_LIST", "PERSON", "PROVIDER"};
        if (!type.is_string()
            || std::find(kObjectTypes.begin(), kObjectTypes.end(), type.get<std::string>()) == kObjectTypes.end())
            return answerGraphqlError(res, 400, "Variable \"$filter\" got invalid value " + type.dump()
                                                    + " at \"filter.objectType\"; Value " + type.dump()
                                                    + " does not exist in \"ObjectType\" enum.");
        const bool movies = type == "MOVIE";
        size_t first = kChartSize;
        if (variables.contains("first") && variables["first"].is_number_integer())
            first = size_t(std::clamp<long long>(variables["first"].get<long long>(), 0, static_cast<long long>(kChartSize)));
        if (!movies && type != "SHOW")
            first = 0;
        answerJson(res, 200, chartJson(!movies, first));
    });

    charts.Get(R"(/images/poster/(\d{1,9})/s(\d{2,4})/[a-z0-9-]+\.(webp|jpg|jpeg|png))",
               [state](const httplib::Request &req, httplib::Response &res) {
                   {
                       std::lock_guard lock(state->mutex);
                       ++state->images;
                   }
                   const Drawing drawing = chartPoster(std::stoi(req.matches[1].str()), std::stoi(req.matches[2].str()));
                   answerImage(res, state->posters.obtain(req.path, drawing));
               });

    addServiceControl(
        charts, "/__demo/charts",
        [state](const Json &change) {
            if (!change.is_object())
                throw std::invalid_argument("expected a JSON object");
            for (auto it = change.begin(); it != change.end(); ++it) {
                if (it.key() != "reset" && it.key() != "fail")
                    throw std::invalid_argument("unknown setting " + it.key());
                if (!it.value().is_boolean())
                    throw std::invalid_argument(it.key() + " must be a boolean");
            }
            std::lock_guard lock(state->mutex);
            if (change.value("reset", false)) {
                state->fail = false;
                state->graphql = 0;
                state->images = 0;
            }
            if (change.contains("fail"))
                state->fail = change["fail"].get<bool>();
        },
        [state] {
            std::lock_guard lock(state->mutex);
            return Json{{"fail", state->fail}, {"requests", {{"graphql", state->graphql}, {"images", state->images}}}};
        });
}

} // namespace vexto::demo
