// The TMDB double on the Tmdb listener: movie details of the fictional
// catalogue, TMDB-shaped, with TMDB's refusals for a missing key and an
// unknown id.
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "catalogue.h"
#include "demo_server.h"
#include "services.h"

namespace vexto::demo {
namespace {

using Json = nlohmann::ordered_json;

struct TmdbState {
    std::mutex mutex;
    std::map<std::string, int> requests;  // by path
};

// English asks for the original titles; every other language gets the catalogue's Spanish ones.
bool wantsOriginal(const std::string &language) { return language.rfind("en", 0) == 0; }

Json genresJson(const std::vector<int> &ids, const std::string &language)
{
    Json out = Json::array();
    for (int id : ids)
        out.push_back({{"id", id}, {"name", genreName(id, language)}});
    return out;
}

// The movie as it appears in TMDB's result lists (similar, discover, search).
Json movieResult(const CatalogueMovie &m, const std::string &language)
{
    return Json{{"adult", false},
                {"backdrop_path", m.backdropPath},
                {"genre_ids", m.genreIds},
                {"id", m.tmdbId},
                {"original_language", "en"},
                {"original_title", m.originalTitle},
                {"overview", m.overview},
                {"popularity", m.popularity},
                {"poster_path", m.posterPath},
                {"release_date", m.releaseDate},
                {"title", wantsOriginal(language) ? m.originalTitle : m.title},
                {"video", false},
                {"vote_average", m.voteAverage},
                {"vote_count", m.voteCount}};
}

Json creditsJson(const CatalogueMovie &m)
{
    static const char *characters[] = {"Marina Velasco", "El guardián", "Teo Arrieta", "La capitana Ruiz",
                                       "Octavio Lema"};
    const auto &cast = people();
    Json list = Json::array();
    for (int i = 0; i < 4; ++i) {
        const CataloguePerson &p = cast[(size_t(m.tmdbId) + size_t(i) * 3) % cast.size()];
        list.push_back({{"adult", false},
                        {"gender", i % 2 ? 2 : 1},
                        {"id", p.id},
                        {"known_for_department", "Acting"},
                        {"name", p.name},
                        {"original_name", p.name},
                        {"profile_path", p.profilePath},
                        {"cast_id", i + 1},
                        {"character", characters[(size_t(m.tmdbId) + size_t(i)) % std::size(characters)]},
                        {"credit_id", "demo" + std::to_string(m.tmdbId) + "c" + std::to_string(i)},
                        {"order", i}});
    }
    const CataloguePerson &director = cast[(size_t(m.tmdbId) + 1) % cast.size()];
    Json crew = Json::array();
    crew.push_back({{"id", director.id},
                    {"name", director.name},
                    {"profile_path", director.profilePath},
                    {"department", "Directing"},
                    {"job", "Director"}});
    return Json{{"cast", std::move(list)}, {"crew", std::move(crew)}};
}

// The next four movies of the catalogue, so every movie has a similar row.
Json similarJson(const CatalogueMovie &m, const std::string &language)
{
    const auto &all = movies();
    size_t at = 0;
    while (at < all.size() && all[at].tmdbId != m.tmdbId)
        ++at;
    Json results = Json::array();
    for (size_t i = 1; i <= 4 && i < all.size(); ++i)
        results.push_back(movieResult(all[(at + i) % all.size()], language));
    const size_t n = results.size();
    return Json{{"page", 1}, {"results", std::move(results)}, {"total_pages", 1}, {"total_results", n}};
}

Json movieDetails(const CatalogueMovie &m, const std::string &language)
{
    return Json{{"adult", false},
                {"backdrop_path", m.backdropPath},
                {"belongs_to_collection", nullptr},
                {"budget", 0},
                {"genres", genresJson(m.genreIds, language)},
                {"homepage", ""},
                {"id", m.tmdbId},
                {"imdb_id", m.imdbId.empty() ? Json() : Json(m.imdbId)},
                {"original_language", "en"},
                {"original_title", m.originalTitle},
                {"overview", m.overview},
                {"popularity", m.popularity},
                {"poster_path", m.posterPath},
                {"production_companies", Json::array()},
                {"production_countries", Json::array()},
                {"release_date", m.releaseDate},
                {"revenue", 0},
                {"runtime", m.runtime},
                {"spoken_languages", Json::array({{{"english_name", "English"}, {"iso_639_1", "en"}, {"name", "English"}}})},
                {"status", "Released"},
                {"tagline", ""},
                {"title", wantsOriginal(language) ? m.originalTitle : m.title},
                {"video", false},
                {"vote_average", m.voteAverage},
                {"vote_count", m.voteCount}};
}

bool appends(const std::string &list, const std::string &name)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (list.compare(start, end - start, name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

void answerTmdbError(httplib::Response &res, int status, int code, const char *message)
{
    answerJson(res, status, Json{{"status_code", code}, {"status_message", message}, {"success", false}});
}

} // namespace

void addTmdbRoutes(DemoServer &server)
{
    auto state = std::make_shared<TmdbState>();
    httplib::Server &tmdb = server.listener(Listener::Tmdb);

    tmdb.Get(R"(/3/movie/(\d+))", [state](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard lock(state->mutex);
            ++state->requests[req.path];
        }
        if (req.get_param_value("api_key").empty())
            return answerTmdbError(res, 401, 7, "Invalid API key: You must be granted a valid key.");
        int id = 0;
        try {
            id = std::stoi(req.matches[1].str());
        } catch (const std::exception &) {
            id = 0;  // too long for an int: no such movie
        }
        const CatalogueMovie *m = findMovie(id);
        if (!m)
            return answerTmdbError(res, 404, 34, "The resource you requested could not be found.");
        const std::string language = req.has_param("language") ? req.get_param_value("language") : "en-US";
        Json body = movieDetails(*m, language);
        const std::string append = req.get_param_value("append_to_response");
        if (appends(append, "credits"))
            body["credits"] = creditsJson(*m);
        if (appends(append, "similar"))
            body["similar"] = similarJson(*m, language);
        answerJson(res, 200, body);
    });

    addServiceControl(
        tmdb, "/__demo/tmdb",
        [state](const Json &change) {
            if (!change.is_object())
                throw std::invalid_argument("expected a JSON object");
            for (auto it = change.begin(); it != change.end(); ++it) {
                if (it.key() != "reset")
                    throw std::invalid_argument("unknown setting " + it.key());
                if (!it.value().is_boolean())
                    throw std::invalid_argument("reset must be a boolean");
            }
            std::lock_guard lock(state->mutex);
            if (change.value("reset", false))
                state->requests.clear();
        },
        [state] {
            std::lock_guard lock(state->mutex);
            Json requests = Json::object();
            for (const auto &[path, n] : state->requests)
                requests[path] = n;
            return Json{{"requests", std::move(requests)}};
        });
}

} // namespace vexto::demo
