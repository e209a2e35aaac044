// The TMDB double on the Tmdb listener: the fictional catalogue in TMDB's
// shapes, with TMDB's refusals for a missing key, an unknown id and a bad page,
// and its image server drawing every picture on request.
//
// Routes (all under /3/ want a non-empty api_key; `language` "en..." answers
// English texts, anything else Spanish, none English as TMDB does):
//   lists of 20 a page, {"page", "results", "total_pages", "total_results"}:
//     /3/movie/now_playing       releases of 2024 on, most popular first; the 5th result
//                                of every page carries its id as a float (42.0)
//     /3/trending/movie/week     shares three titles with now_playing's first page (and one
//                                with its second), so a row built after it skips them
//     /3/trending/movie/day
//     /3/discover/movie          sort_by popularity|vote_average|primary_release_date .asc|.desc,
//                                with_genres: "a|b" either, "a,b" both
//     /3/movie/popular
//     /3/tv/on_the_air           airing series, 5th result of every page with a float id
//     /3/trending/tv/week        shares three titles with on_the_air's first page
//     /3/trending/tv/day, /3/discover/tv, /3/tv/popular
//     /3/trending/all/day|week   movies and series with media_type, one person 8th on
//                                page 1; the day list's 5th result of a page has a float id
//     /3/search/movie            query: case- and accent-insensitive substring of either
//                                title; year: released that year or the year before (a
//                                later regional release, as TMDB counts it);
//                                primary_release_year: that year only
//     /3/search/tv               first_air_date_year: that year only
//     /3/search/multi            movies, series and people, with media_type
//   trending/all and search/multi also carry, on page 1, a title listed twice, an adult
//   copy of a title (id + 7000000, "adult": true) and a title whose id is text; some
//   catalogue titles have no poster. Delay or fail any of them with a knobs rule
//   (POST /__demo/knobs {"rules": [{"prefix": "/3/search/multi", "listener": "tmdb",
//   "latencyMs": 150}]}, or "status": 500).
//   details:
//     /3/movie/{id}              append_to_response credits,similar
//     /3/movie/{id}/similar, /3/movie/{id}/credits
//     /3/tv/{id}                 append_to_response external_ids,credits
//     /3/tv/{id}/season/{n}      the season's episodes (series 203: a season 0, an empty season
//                                and one listed without episode_count, see catalogue.h)
//     /3/tv/{id}/similar, /3/tv/{id}/external_ids, /3/tv/{id}/credits
//   anything else under /3/: 404 status_code 34; a page outside 1..500: 400 status_code 22.
// Images, no key: /t/p/{w92..w1280|original}/movie/<id>-p.jpg (poster 2:3),
//   -b.jpg (backdrop 16:9), /tv/<id>-p|-b.jpg, /tv/<id>-s<n>.jpg (season poster),
//   /tv/<id>-s<n>e<m>.jpg (episode still 16:9), /person/<id>.jpg (photo 2:3);
//   only paths the catalogue hands out, else 404.
// Control: POST /__demo/tmdb {"reset": true} clears the counts and the log; GET
//   shows {"requests": {path: n}, "images": {"served": n, "drawn": n},
//   "log": ["/3/movie/550?api_key=...&language=es-ES", ...]}: the last 1 000
//   request targets under /3/ as they were sent (query order kept), oldest first.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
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

// The constant is an int but gets mixed with size_t in the paging sums, so it has to stay
// positive. Changing it also moves what counts as a first page in trendingOverlapping and the
// length of a similar list.
constexpr int kPageSize = 20;
// Zero-based within the page, so 4 is the fifth result. A page with fewer than five results
// carries no float id.
constexpr int kFloatIdAt = 4;  // where a list page sends its id as a float

// One instance belongs to each addTmdbRoutes call and is held through a shared_ptr by the route
// handlers and the control callbacks, so it lives as long as any of them. The mutex covers
// requests and log; the image route calls into images without holding it.
struct TmdbState {
    std::mutex mutex;
    std::map<std::string, int> requests;  // by path
    std::deque<std::string> log;          // request targets, oldest first
    ImageCache images;
};

// Bounds the log's memory: keyed() appends one target and drops the oldest once the size passes
// this number, so the deque never ends a request with more than 1000 entries.
constexpr size_t kLogSize = 1000;

// One list entry: a movie, a series or (in mixed lists) a person.
struct Entry {
    // Exactly one of the three pointers is set. The accessors below test movie, then show, and
    // fall through to person without a check, so an Entry with all three null must never be built.
    // The pointers are addresses inside the catalogue's own containers, which foldedOf relies on.
    const CatalogueMovie *movie = nullptr;
    const CatalogueSeries *show = nullptr;
    const CataloguePerson *person = nullptr;

    // Ids are plain numbers without their kind: a movie and a series may both answer 42, so
    // comparing ids makes sense only between entries of one kind.
    int id() const { return movie ? movie->tmdbId : show ? show->tmdbId : person->id; }
    double popularity() const { return movie ? movie->popularity : show ? show->popularity : person->popularity; }
};
using List = std::vector<Entry>;

// A default-constructed Json is null, so an empty catalogue text goes out as null and not as "".
// This is how a title without a poster appears to the client.
Json nullable(const std::string &text) { return text.empty() ? Json() : Json(text); }

// Keeps the order of ids, which matters because similarJson treats the first genre as the main
// one. Each braced list turns into an object since all its elements are pairs starting with a
// string.
Json genresJson(const std::vector<int> &ids, const std::string &language)
{
    Json out = Json::array();
    for (int id : ids)
        out.push_back({{"id", id}, {"name", genreName(id, language)}});
    return out;
}

// ---- result objects ----------------------------------------------------------

Json movieResult(const CatalogueMovie &m, const std::string &language, bool mediaType)
{
    // The keys come out in the order written here, because Json is the ordered variant. Lists
    // carry genre_ids as bare numbers, whereas movieDetails sends genres as objects with names.
    Json j{{"adult", false},
           {"backdrop_path", nullable(m.backdropPath)},
           {"genre_ids", m.genreIds},
           {"id", m.tmdbId},
           {"original_language", m.originalLanguage},
           {"original_title", m.originalTitle},
           {"overview", m.overviewIn(language)},
           {"popularity", m.popularity},
           {"poster_path", nullable(m.posterPath)},
           {"release_date", m.releaseDate},
           {"title", m.titleIn(language)},
           {"video", false},
           {"vote_average", m.voteAverage},
           {"vote_count", m.voteCount}};
    // Added last and just for mixed lists. plantOddities finds its titles by this key, so a page
    // style with oddities needs mediaType as well.
    if (mediaType)
        j["media_type"] = "movie";
    return j;
}

// The counterpart of movieResult with the keys a series uses: name, original_name and
// first_air_date in place of title, original_title and release_date. The country is derived from
// the language: "es" gives ES, anything else US.
Json seriesResult(const CatalogueSeries &s, const std::string &language, bool mediaType)
{
    Json j{{"adult", false},
           {"backdrop_path", nullable(s.backdropPath)},
           {"genre_ids", s.genreIds},
           {"id", s.tmdbId},
           {"origin_country", Json::array({s.originalLanguage == "es" ? "ES" : "US"})},
           {"original_language", s.originalLanguage},
           {"original_name", s.originalName},
           {"overview", s.overviewIn(language)},
           {"popularity", s.popularity},
           {"poster_path", nullable(s.posterPath)},
           {"first_air_date", s.firstAirDate},
           {"name", s.nameIn(language)},
           {"vote_average", s.voteAverage},
           {"vote_count", s.voteCount}};
    if (mediaType)
        j["media_type"] = "tv";
    return j;
}

// Has no mediaType switch: a person always carries media_type, since people appear just in mixed
// lists.
Json personResult(const CataloguePerson &p, const std::string &language)
{
    Json knownFor = Json::array();
    const auto &all = movies();
    // Picks two movies by arithmetic, so the same person is known for the same titles on each
    // request. With 50 movies, person 5 gets indexes 5 * 7 = 35 and 35 + 13 = 48. The modulo keeps
    // the index in range and requires a catalogue with at least one movie.
    for (size_t i = 0; i < 2; ++i)
        knownFor.push_back(movieResult(all[(size_t(p.id) * 7 + i * 13) % all.size()], language, true));
    return Json{{"adult", false},
                {"id", p.id},
                {"name", p.name},
                {"original_name", p.name},
                {"media_type", "person"},
                {"popularity", p.popularity},
                {"gender", p.id % 2 ? 1 : 2},
                {"known_for_department", "Acting"},
                {"profile_path", nullable(p.profilePath)},
                {"known_for", std::move(knownFor)}};
}

// Tests the pointers in the same order as Entry::id(). The mediaType flag has no effect on a
// person.
Json entryResult(const Entry &e, const std::string &language, bool mediaType)
{
    if (e.movie)
        return movieResult(*e.movie, language, mediaType);
    if (e.show)
        return seriesResult(*e.show, language, mediaType);
    return personResult(*e.person, language);
}

// The routes fill this by position, as in {true, false, true}, so reordering or inserting a field
// changes the meaning of those calls without a compile error.
struct PageStyle {
    bool mediaType = false;  // mixed lists name each result's type
    bool floatIds = false;   // one result a page sends its id as 42.0
    bool oddities = false;   // page 1 carries a repeat, an adult title and a text id
};

// What TMDB's mixed lists carry now and then: a title listed twice, an adult
// title and an id sent as text. In place of later entries, so that a full
// page keeps its size; a short page gets them at its end.
void plantOddities(Json &results)
{
    // Positions of the movies and series in the page. People are left out because the steps below
    // copy and rename titles.
    std::vector<size_t> titles;
    for (size_t i = 0; i < results.size(); ++i) {
        // value() falls back to "" when the key is absent, so a page built without media_type
        // yields no titles and is left as it was.
        const std::string type = results[i].value("media_type", "");
        if (type == "movie" || type == "tv")
            titles.push_back(i);
    }
    if (titles.empty())
        return;
    // The lambda returns a copy, not a reference into results. That matters because results is
    // overwritten or grown below. With fewer than three titles the last one is used again: a
    // single hit serves as the repeat, the adult copy and the text id.
    auto titleAt = [&](size_t n) { return results[titles[std::min(n, titles.size() - 1)]]; };
    const Json repeat = titleAt(0);
    Json adult = titleAt(1);
    // The id may already be a float if it was the page's float result; reading it as double
    // accepts both forms, and the cast gives back the integer.
    const int adultId = int(adult["id"].get<double>());
    // The large offset sets the copy apart from the title it came from: id 101 becomes 7000101.
    adult["id"] = 7000000 + adultId;
    adult["adult"] = true;
    // Movie results have "title" and series results have "name"; renaming whichever exists avoids
    // adding a stray key, which operator[] would otherwise create.
    const char *titleKey = adult.contains("title") ? "title" : "name";
    adult[titleKey] = adult[titleKey].get<std::string>() + " (sin censura)";
    Json textId = titleAt(2);
    // Going through int makes the text "42"; converting the double directly would give
    // "42.000000".
    textId["id"] = std::to_string(int(textId["id"].get<double>()));
    // 17 is the smallest size for which index 16 exists. A page of 20 stays at 20 and loses the
    // entries at 10, 13 and 16, while a page of 16 grows to 19. The totals in pageJson come from
    // the list, so they do not count the planted entries.
    if (results.size() >= 17) {
        results[10] = repeat;
        results[13] = std::move(adult);
        results[16] = std::move(textId);
    } else {
        results.push_back(repeat);
        results.push_back(std::move(adult));
        results.push_back(std::move(textId));
    }
}

// Cuts one page out of the full list and wraps it in the list envelope. The page is 1-based and
// must be at least 1, which pageOf ensures for the routes; 0 would wrap around in the size_t
// subtraction below.
Json pageJson(const List &list, int page, const std::string &language, PageStyle style)
{
    Json results = Json::array();
    // Page 3 starts at index 40. If the list has 45 entries the loop sends 40 to 44, and for page
    // 4 it sends none: a page past the end is an empty result, not an error.
    const size_t first = size_t(page - 1) * kPageSize;
    for (size_t i = first; i < list.size() && i < first + kPageSize; ++i) {
        Json r = entryResult(list[i], language, style.mediaType);
        // Assigning a double makes the serializer write 42.0, while the key keeps its place in the
        // object. The position is counted from the start of the page, so each page long enough has
        // one.
        if (style.floatIds && i - first == kFloatIdAt)
            r["id"] = double(list[i].id());
        results.push_back(std::move(r));
    }
    // Comes after the page is complete, because the planting depends on the final number of
    // results.
    if (style.oddities && page == 1)
        plantOddities(results);
    const size_t total = list.size();
    // Rounds up: 41 entries give (41 + 19) / 20 = 3 pages. The cap of 500 matches the highest page
    // that pageOf accepts. An empty list still reports one page, through the max below, with
    // total_results 0.
    const size_t pages = std::min<size_t>(500, (total + kPageSize - 1) / kPageSize);
    return Json{{"page", page},
                {"results", std::move(results)},
                {"total_pages", std::max<size_t>(pages, 1)},
                {"total_results", total}};
}

// ---- the catalogue's lists ---------------------------------------------------

void byPopularity(List &list)
{
    // The sort is stable, so equally popular titles keep their catalogue order and a title does
    // not jump between pages from one request to the next.
    std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) {
        return a.popularity() > b.popularity();
    });
}

// The entries store addresses of the elements movies() refers to, not copies, so that container
// must stay in place and unchanged for as long as a List is in use.
List allMovies()
{
    List out;
    for (const CatalogueMovie &m : movies())
        out.push_back({&m, nullptr, nullptr});
    return out;
}

// Same rule as allMovies: the entries point into the container behind series().
List allSeries()
{
    List out;
    for (const CatalogueSeries &s : series())
        out.push_back({nullptr, &s, nullptr});
    return out;
}

// Sorted by a trend score: popularity shaken by a per-list salt.
List trendingOf(List list, std::uint64_t salt)
{
    // The score is computed once per entry and sorted alongside it, so the hash is not worked out
    // again in each comparison.
    std::vector<std::pair<double, Entry>> scored;
    // The hash scales popularity by a factor: a hash of 0 gives 0.3, 0.5 gives 1.0 and 1 gives
    // 1.7, so popular titles still tend to lead. Using the id and the salt, and no random source,
    // keeps the order the same on each run.
    for (const Entry &e : list)
        scored.push_back({e.popularity() * (0.3 + 1.4 * unitHash(std::uint64_t(e.id()), salt)), e});
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    List out;
    for (const auto &s : scored)
        out.push_back(s.second);
    return out;
}

// A trending list that repeats some titles of `current`'s first page, as TMDB
// lists overlap; the titles of current's first two pages appear only there.
List trendingOverlapping(const List &all, const List &current, std::uint64_t salt,
                         const std::vector<std::pair<size_t, size_t>> &repeats)
{
    // Holds the ids of the first 40 entries of current. They are bare ids, so all and current must
    // be of the same kind, or a series would be dropped for sharing a number with a movie.
    std::set<int> leading;
    for (size_t i = 0; i < current.size() && i < 2 * kPageSize; ++i)
        leading.insert(current[i].id());
    List rest;
    for (const Entry &e : all)
        if (!leading.count(e.id()))
            rest.push_back(e);
    // Ranks what is left first; the chosen overlaps are put in afterwards at fixed places, so the
    // salt cannot move them.
    List out = trendingOf(rest, salt);
    // Each pair is an index in current and the index it takes in out. The pairs run in rising
    // order of target, so a later insertion never shifts an earlier one. A pair is skipped when
    // current is too short or the target lies past the end; a target equal to the size appends.
    // The source index should stay below 40, since entries beyond that are already in rest.
    for (const auto &[from, to] : repeats)
        if (from < current.size() && to <= out.size())
            out.insert(out.begin() + long(to), current[from]);
    return out;
}

// Each list is complete and already ordered; the routes cut pages from it. The popular lists are
// the base from which the others are filtered or re-ranked.
struct Lists {
    List moviesPopular, nowPlaying, trendingMovieWeek, trendingMovieDay;
    List seriesPopular, onTheAir, trendingTvWeek, trendingTvDay;
    List trendingAllDay, trendingAllWeek;
};

// The function-local static is built by the first caller, and C++ makes concurrent callers wait
// until it is ready. After that it is read without a lock, which holds because nothing changes it.
const Lists &lists()
{
    static const Lists all = [] {
        Lists l;
        l.moviesPopular = allMovies();
        byPopularity(l.moviesPopular);
        // ISO dates compare correctly as text: "2024-01-05" is not less than "2024-", while
        // "2023-12-31" is. The length test drops empty and partial dates. Filtering an already
        // sorted list keeps it sorted by popularity.
        for (const Entry &e : l.moviesPopular)
            if (e.movie->releaseDate.size() >= 10 && e.movie->releaseDate >= "2024-")
                l.nowPlaying.push_back(e);
        // The first three pairs take titles from indexes 1, 6 and 12, all on the first page of
        // now_playing, and place them on the first page here. The last takes index 25, from the
        // second page, to index 30, also on a second page. The salts 11 to 32 differ per list,
        // which gives each its own order.
        l.trendingMovieWeek = trendingOverlapping(l.moviesPopular, l.nowPlaying, 11, {{1, 2}, {6, 7}, {12, 15}, {25, 30}});
        l.trendingMovieDay = trendingOf(l.moviesPopular, 12);

        l.seriesPopular = allSeries();
        byPopularity(l.seriesPopular);
        for (const Entry &e : l.seriesPopular)
            if (e.show->onTheAir)
                l.onTheAir.push_back(e);
        l.trendingTvWeek = trendingOverlapping(l.seriesPopular, l.onTheAir, 21, {{1, 2}, {5, 9}, {11, 17}});
        l.trendingTvDay = trendingOf(l.seriesPopular, 22);

        // Movies and series are ranked together by the same score. The hash sees just the id, so a
        // movie and a series with the same number get the same factor.
        List mixed = l.moviesPopular;
        mixed.insert(mixed.end(), l.seriesPopular.begin(), l.seriesPopular.end());
        l.trendingAllDay = trendingOf(mixed, 31);
        l.trendingAllWeek = trendingOf(mixed, 32);
        // People trend too; the program leaves them out.
        l.trendingAllDay.insert(l.trendingAllDay.begin() + 7, Entry{nullptr, nullptr, &people()[2]});
        // Index 7 makes the person the eighth result, clear of the positions 4, 10, 13 and 16 that
        // the page styles alter. It is inserted after the ranking so its place is fixed. The mixed
        // list needs at least seven titles and people() at least six entries, because neither
        // index is checked.
        l.trendingAllWeek.insert(l.trendingAllWeek.begin() + 7, Entry{nullptr, nullptr, &people()[5]});
        return l;
    }();
    return all;
}

// ---- discover ------------------------------------------------------------------

// "a|b" is either genre, "a,b" both; groups of both hold groups of either.
bool genresMatch(const std::vector<int> &genres, const std::string &filter)
{
    // No filter means no restriction, so a discover request without with_genres returns the whole
    // list.
    if (filter.empty())
        return true;
    // Outer loop over the comma groups, all of which must match; inner loop over the "|" choices,
    // of which one is enough. "28|12,16" asks for 28 or 12, and also 16.
    size_t start = 0;
    // The comparison is <= so that an empty last group is examined too. For "28," the second round
    // starts at 3, equal to the size, and finds an empty group. Nothing can match that, so the
    // filter rejects the title.
    while (start <= filter.size()) {
        size_t end = filter.find(',', start);
        if (end == std::string::npos)
            end = filter.size();
        const std::string group = filter.substr(start, end - start);
        bool any = false;
        size_t a = 0;
        while (a <= group.size()) {
            size_t b = group.find('|', a);
            if (b == std::string::npos)
                b = group.size();
            const std::string one = group.substr(a, b - a);
            char *stop = nullptr;
            const long id = std::strtol(one.c_str(), &stop, 10);
            // The whole piece must be a number: strtol stops at the "x" of "28x", *stop is not 0
            // and the piece counts as no match. Other choices in the same group can still match,
            // so "28x|12" acts like "12".
            if (!one.empty() && stop && *stop == 0 && std::find(genres.begin(), genres.end(), id) != genres.end())
                any = true;
            a = b + 1;
        }
        if (!any)
            return false;
        start = end + 1;
    }
    return true;
}

// Filters and then sorts. The input must hold movies and series only, since an entry that is not a
// movie is read as a show. It comes in by popularity, which decides ties because the sort below is
// stable.
List discover(const List &all, const std::string &genres, const std::string &sortBy)
{
    List out;
    for (const Entry &e : all)
        if (genresMatch(e.movie ? e.movie->genreIds : e.show->genreIds, genres))
            out.push_back(e);
    // Descending unless the text ends in ".asc" with a field name before it. An empty sort_by
    // therefore means most popular first.
    const bool ascending = sortBy.size() > 4 && sortBy.compare(sortBy.size() - 4, 4, ".asc") == 0;
    const std::string field = sortBy.substr(0, sortBy.find('.'));
    auto key = [&](const Entry &e) -> double {
        if (field == "vote_average")
            return e.movie ? e.movie->voteAverage : e.show->voteAverage;
        // Turns a date into one sortable number: "2024-03-15" becomes 2024 * 10000 + 3 * 100 + 15
        // = 20240315. A title without a full date gets 0, so it comes last when descending and
        // first when ascending. std::stod throws on text that is not a number, so the catalogue's
        // dates must have digits in these places.
        if (field == "primary_release_date" || field == "release_date" || field == "first_air_date") {
            const std::string &d = e.movie ? e.movie->releaseDate : e.show->firstAirDate;
            return d.size() >= 10 ? std::stod(d.substr(0, 4)) * 10000 + std::stod(d.substr(5, 2)) * 100
                                        + std::stod(d.substr(8, 2))
                                  : 0;
        }
        // Popularity is also the answer for a field name not handled above; an unknown sort is not
        // refused.
        return e.popularity();
    };
    // Both directions use a strict comparison, as std::stable_sort requires. Negating one to get
    // the other would make equal keys compare as true.
    std::stable_sort(out.begin(), out.end(), [&](const Entry &a, const Entry &b) {
        return ascending ? key(a) < key(b) : key(a) > key(b);
    });
    return out;
}

// ---- search --------------------------------------------------------------------

int yearOf(const std::string &date)
{
    // 0 stands for an unknown year throughout the search code. It never equals a requested year,
    // because a filter of 0 counts as no filter.
    if (date.size() < 4)
        return 0;
    try {
        return std::stoi(date.substr(0, 4));
    } catch (const std::exception &) {
        return 0;
    }
}

// Returns 0, meaning no filter, when the parameter is absent, empty or not entirely a number.
// "year=20x4" therefore searches all years and does not raise an error.
int yearParam(const httplib::Request &req, const char *name)
{
    const std::string v = req.get_param_value(name);
    char *end = nullptr;
    const long y = std::strtol(v.c_str(), &end, 10);
    return !v.empty() && end && *end == 0 ? int(y) : 0;
}

// Every title's comparison forms, worked out once: search runs through all of them.
struct FoldedTitles {
    // Index i in each vector belongs to element i of the matching catalogue container. foldedOf
    // finds the entry by that position, so the builder must not skip or reorder anything.
    std::vector<std::vector<std::string>> movies, series, people;  // in catalogue order
};

const FoldedTitles &folded()
{
    static const FoldedTitles all = [] {
        FoldedTitles f;
        // All three titles are kept whatever the request's language, so a search finds a movie by
        // its English or original title even when the answer is in Spanish.
        for (const CatalogueMovie &m : movies())
            f.movies.push_back({foldTitle(m.title), foldTitle(m.englishTitle), foldTitle(m.originalTitle)});
        for (const CatalogueSeries &s : series())
            f.series.push_back({foldTitle(s.name), foldTitle(s.englishName), foldTitle(s.originalName)});
        for (const CataloguePerson &p : people())
            f.people.push_back({foldTitle(p.name)});
        return f;
    }();
    return all;
}

// Gets the index by subtracting the container's first address from the entry's pointer. This is
// valid only for pointers into the catalogue itself; an Entry made from the address of a copied
// movie would give a meaningless index.
const std::vector<std::string> &foldedOf(const Entry &e)
{
    const FoldedTitles &f = folded();
    if (e.movie)
        return f.movies[size_t(e.movie - movies().data())];
    if (e.show)
        return f.series[size_t(e.show - series().data())];
    return f.people[size_t(e.person - people().data())];
}

// The query must already have gone through foldTitle, as the stored titles have. An empty query is
// a substring of everything, so callers have to rule it out first.
bool titleMatches(const std::string &query, const Entry &e)
{
    const auto &titles = foldedOf(e);
    return std::any_of(titles.begin(), titles.end(),
                       [&](const std::string &t) { return t.find(query) != std::string::npos; });
}

// Equality with any one of the forms is enough. Like titleMatches, it expects a folded query.
bool exactTitle(const std::string &query, const Entry &e)
{
    const auto &titles = foldedOf(e);
    return std::find(titles.begin(), titles.end(), query) != titles.end();
}

// TMDB's relevance, roughly: exact titles first, then the most popular.
void byRelevance(List &list, const std::string &query)
{
    std::stable_sort(list.begin(), list.end(), [&](const Entry &a, const Entry &b) {
        // An exact title wins regardless of popularity: one with popularity 5 stands before a
        // longer title with 90 that merely contains the query. Popularity decides when both or
        // neither are exact.
        const bool ea = exactTitle(query, a), eb = exactTitle(query, b);
        if (ea != eb)
            return ea;
        return a.popularity() > b.popularity();
    });
}

// Returns matches in catalogue order; the route sorts them with byRelevance afterwards.
List searchMovies(const httplib::Request &req, const std::string &query)
{
    List out;
    if (query.empty())
        return out;
    const int year = yearParam(req, "year");
    const int primary = yearParam(req, "primary_release_year");
    for (const CatalogueMovie &m : movies()) {
        if (!titleMatches(query, Entry{&m, nullptr, nullptr}))
            continue;
        const int y = yearOf(m.releaseDate);
        // year=2024 keeps releases of 2024 and 2023, because 2023 + 1 equals 2024, and drops 2022
        // and 2025. A movie with no readable date has year 0 and is dropped by the filter.
        if (year && y != year && y + 1 != year)
            continue;
        // Applied in addition to year, not in its place. With year=2024 and
        // primary_release_year=2023, a 2023 release passes both tests.
        if (primary && y != primary)
            continue;
        out.push_back({&m, nullptr, nullptr});
    }
    return out;
}

List searchSeries(const httplib::Request &req, const std::string &query)
{
    List out;
    if (query.empty())
        return out;
    const int year = yearParam(req, "first_air_date_year");
    for (const CatalogueSeries &s : series()) {
        if (!titleMatches(query, Entry{nullptr, &s, nullptr}))
            continue;
        // Unlike the movie search there is no extra year of tolerance. A series without a readable
        // date is found only when no year is given.
        if (year && yearOf(s.firstAirDate) != year)
            continue;
        out.push_back({nullptr, &s, nullptr});
    }
    return out;
}

// ---- details -------------------------------------------------------------------

Json creditsJson(int id)
{
    // Indexed by title id plus position, so roles start at a different name per title: for id 101
    // the first role is 101 % 8 = 5, "Nora Izquierdo". Eight names cover the largest cast, so a
    // role does not repeat within a title.
    static const char *characters[] = {"Marina Velasco", "El guardián", "Teo Arrieta", "La capitana Ruiz",
                                       "Octavio Lema",   "Nora Izquierdo", "El forastero", "Abril Santoro"};
    const auto &cast = people();
    Json list = Json::array();
    // Six to eight actors depending on the id: 101 % 3 is 2, so title 101 has eight.
    const int count = 6 + id % 3;
    for (int i = 0; i < count; ++i) {
        // Steps through people() in sevens from a start set by the id. The actors of one title are
        // all different as long as there are at least eight people and their number is not a
        // multiple of 7.
        const CataloguePerson &p = cast[(size_t(id) + size_t(i) * 7) % cast.size()];
        list.push_back({{"adult", false},
                        {"gender", i % 2 ? 2 : 1},
                        {"id", p.id},
                        {"known_for_department", "Acting"},
                        {"name", p.name},
                        {"original_name", p.name},
                        {"popularity", p.popularity},
                        {"profile_path", nullable(p.profilePath)},
                        {"cast_id", i + 1},
                        {"character", characters[(size_t(id) + size_t(i)) % std::size(characters)]},
                        {"credit_id", "demo" + std::to_string(id) + "c" + std::to_string(i)},
                        {"order", i}});
    }
    Json crew = Json::array();
    // Offsets 1 and 4 give two different people whenever people() holds more than three. Either
    // may also appear in the cast.
    const CataloguePerson &director = cast[(size_t(id) + 1) % cast.size()];
    crew.push_back({{"id", director.id},
                    {"name", director.name},
                    {"profile_path", nullable(director.profilePath)},
                    {"department", "Directing"},
                    {"job", "Director"}});
    const CataloguePerson &writer = cast[(size_t(id) + 4) % cast.size()];
    crew.push_back({{"id", writer.id},
                    {"name", writer.name},
                    {"profile_path", nullable(writer.profilePath)},
                    {"department", "Writing"},
                    {"job", "Screenplay"}});
    return Json{{"id", id}, {"cast", std::move(list)}, {"crew", std::move(crew)}};
}

// Titles sharing the first genre, most popular first, without the title itself.
Json similarJson(const List &popular, int id, const std::vector<int> &genres, const std::string &language)
{
    // The list passed in is already by popularity, so taking the first matches is enough and no
    // sort is needed. It must hold the same kind as the title, because the title itself is
    // excluded by its bare id.
    List picked;
    for (const Entry &e : popular) {
        if (picked.size() == kPageSize)
            break;
        const std::vector<int> &g = e.movie ? e.movie->genreIds : e.show->genreIds;
        // The empty test must come before genres.front(), which is undefined on an empty vector. A
        // title without genres gets an empty page.
        if (e.id() != id && !genres.empty() && std::find(g.begin(), g.end(), genres.front()) != g.end())
            picked.push_back(e);
    }
    // Always page 1 with at most 20 entries, so total_results counts the picked titles and not
    // every title of that genre. The default style adds no media_type and no oddities.
    return pageJson(picked, 1, language, {});
}

Json movieDetails(const CatalogueMovie &m, const std::string &language)
{
    // The extra pair of braces in spoken_languages makes a single object inside the array; with
    // one level fewer, the three pairs would become three separate small arrays.
    return Json{{"adult", false},
                {"backdrop_path", nullable(m.backdropPath)},
                {"belongs_to_collection", nullptr},
                {"budget", 0},
                {"genres", genresJson(m.genreIds, language)},
                {"homepage", ""},
                {"id", m.tmdbId},
                {"imdb_id", nullable(m.imdbId)},
                {"origin_country", Json::array({m.originalLanguage == "es" ? "ES" : "US"})},
                {"original_language", m.originalLanguage},
                {"original_title", m.originalTitle},
                {"overview", m.overviewIn(language)},
                {"popularity", m.popularity},
                {"poster_path", nullable(m.posterPath)},
                {"production_companies", Json::array()},
                {"production_countries", Json::array()},
                {"release_date", m.releaseDate},
                {"revenue", 0},
                {"runtime", m.runtime},
                {"spoken_languages", Json::array({{{"english_name", "English"}, {"iso_639_1", "en"}, {"name", "English"}}})},
                {"status", "Released"},
                {"tagline", ""},
                {"title", m.titleIn(language)},
                {"video", false},
                {"vote_average", m.voteAverage},
                {"vote_count", m.voteCount}};
}

std::string seasonName(int number, const std::string &language)
{
    if (number == 0)
        return isEnglish(language) ? "Specials" : "Especiales";
    return (isEnglish(language) ? "Season " : "Temporada ") + std::to_string(number);
}

// Season pictures exist only for a series that has a poster. imageAt compares the requested path
// with this same result, so the format here and the suffix pattern there have to change together.
// Series 203, season 2 gives "/tv/203-s2.jpg".
std::string seasonPoster(const CatalogueSeries &s, int number)
{
    return s.posterPath.empty() ? std::string()
                                : "/tv/" + std::to_string(s.tmdbId) + "-s" + std::to_string(number) + ".jpg";
}

// The caller decides last, because the episode does not know its season's length. Here it just
// selects "finale" or "standard".
Json episodeJson(const CatalogueSeries &s, const CatalogueEpisode &e, const std::string &language, bool last)
{
    const bool english = isEnglish(language);
    return Json{{"air_date", nullable(e.airDate)},
                {"episode_number", e.episodeNumber},
                {"episode_type", last ? "finale" : "standard"},
                {"id", e.id},
                {"name", english ? e.nameEn : e.name},
                {"overview", english ? e.overviewEn : e.overview},
                {"production_code", ""},
                {"runtime", e.runtime},
                {"season_number", e.seasonNumber},
                {"show_id", s.tmdbId},
                {"still_path", nullable(e.stillPath)},
                {"vote_average", e.voteAverage},
                {"vote_count", e.voteCount}};
}

// The tvdb_id is derived from the series id, 203 giving 700203, so it stays the same on each
// request and differs between series.
Json externalIds(const CatalogueSeries &s)
{
    return Json{{"id", s.tmdbId},
                {"imdb_id", nullable(s.imdbId)},
                {"freebase_mid", nullptr},
                {"freebase_id", nullptr},
                {"tvdb_id", 700000 + s.tmdbId},
                {"tvrage_id", nullptr},
                {"wikidata_id", nullptr},
                {"facebook_id", nullptr},
                {"instagram_id", nullptr},
                {"twitter_id", nullptr}};
}

Json seriesDetails(const CatalogueSeries &s, const std::string &language)
{
    Json seasons = Json::array();
    // Counts the seasons above 0 for number_of_seasons. lastSeason ends as the last such season in
    // the order of s.seasons, so that order has to be ascending for it to be the latest.
    int numbered = 0;
    const CatalogueSeason *lastSeason = nullptr;
    for (const CatalogueSeason &season : s.seasons) {
        const auto episodes = seasonEpisodes(s, season.seasonNumber);
        double votes = 0;
        for (const CatalogueEpisode &e : episodes)
            votes += e.voteAverage;
        // The season id is the series id times 100 plus the number, 20301 for season 1 of series
        // 203; seasonDetails uses the same formula so both answers agree. The vote is the mean to
        // one decimal: 7, 8 and 8 average 7.667, times 10 rounds to 77, giving 7.7. An empty
        // season gets 0.0, which avoids dividing by zero.
        seasons.push_back({{"air_date", nullable(season.airDate)},
                           {"episode_count", season.episodeCount},
                           {"id", s.tmdbId * 100 + season.seasonNumber},
                           {"name", seasonName(season.seasonNumber, language)},
                           {"overview", ""},
                           {"poster_path", nullable(seasonPoster(s, season.seasonNumber))},
                           {"season_number", season.seasonNumber},
                           {"vote_average", episodes.empty() ? 0.0 : std::round(votes / double(episodes.size()) * 10) / 10}});
        // Removes the key entirely, so a client sees it absent and not null or 0. back() is the
        // season pushed just above.
        if (!season.countListed)
            seasons.back().erase("episode_count");
        if (season.seasonNumber > 0) {
            ++numbered;
            lastSeason = &season;
        }
    }
    // Stays null when there is no numbered season or the last one has no episodes; earlier seasons
    // are not searched for a replacement.
    Json lastEpisode;
    if (lastSeason) {
        const auto episodes = seasonEpisodes(s, lastSeason->seasonNumber);
        if (!episodes.empty())
            lastEpisode = episodeJson(s, episodes.back(), language, true);
    }
    // The is_object() test guards last_air_date: operator[] on a null Json would turn it into an
    // object and insert the key, and the braces evaluate left to right, so last_episode_to_air
    // would then no longer be null.
    return Json{{"adult", false},
                {"backdrop_path", nullable(s.backdropPath)},
                {"created_by", Json::array()},
                {"episode_run_time", Json::array({s.episodeRuntime})},
                {"first_air_date", s.firstAirDate},
                {"genres", genresJson(s.genreIds, language)},
                {"homepage", ""},
                {"id", s.tmdbId},
                {"in_production", s.onTheAir},
                {"languages", Json::array({s.originalLanguage})},
                {"last_air_date", lastEpisode.is_object() ? lastEpisode["air_date"] : Json()},
                {"last_episode_to_air", lastEpisode},
                {"name", s.nameIn(language)},
                {"next_episode_to_air", nullptr},
                {"networks", Json::array({{{"id", 9001}, {"logo_path", nullptr}, {"name", "Vexto Demo"}, {"origin_country", "ES"}}})},
                {"number_of_episodes", s.episodeTotal()},
                {"number_of_seasons", numbered},
                {"origin_country", Json::array({s.originalLanguage == "es" ? "ES" : "US"})},
                {"original_language", s.originalLanguage},
                {"original_name", s.originalName},
                {"overview", s.overviewIn(language)},
                {"popularity", s.popularity},
                {"poster_path", nullable(s.posterPath)},
                {"production_companies", Json::array()},
                {"production_countries", Json::array()},
                {"seasons", std::move(seasons)},
                {"spoken_languages", Json::array({{{"english_name", "English"}, {"iso_639_1", "en"}, {"name", "English"}}})},
                {"status", s.onTheAir ? "Returning Series" : "Ended"},
                {"tagline", ""},
                {"type", "Scripted"},
                {"vote_average", s.voteAverage},
                {"vote_count", s.voteCount}};
}

Json seasonDetails(const CatalogueSeries &s, const CatalogueSeason &season, const std::string &language)
{
    Json episodes = Json::array();
    const auto list = seasonEpisodes(s, season.seasonNumber);
    double votes = 0;
    // The index is needed to tell the last episode, which is marked as the finale. An empty season
    // skips the loop and is answered with an empty array, not a 404.
    for (size_t i = 0; i < list.size(); ++i) {
        votes += list[i].voteAverage;
        Json e = episodeJson(s, list[i], language, i + 1 == list.size());
        e["crew"] = Json::array();
        e["guest_stars"] = Json::array();
        episodes.push_back(std::move(e));
    }
    char id[32];
    // The modulo keeps the series part at six digits. Series 203, season 1 gives
    // "5e0002030000010000demo", 22 characters, which fits the 32-byte buffer with room for a
    // longer season number.
    std::snprintf(id, sizeof id, "5e%06d%06d0000demo", s.tmdbId % 1000000, season.seasonNumber);
    return Json{{"_id", id},
                {"air_date", nullable(season.airDate)},
                {"episodes", std::move(episodes)},
                {"name", seasonName(season.seasonNumber, language)},
                {"overview", ""},
                {"id", s.tmdbId * 100 + season.seasonNumber},
                {"poster_path", nullable(seasonPoster(s, season.seasonNumber))},
                {"season_number", season.seasonNumber},
                {"vote_average", list.empty() ? 0.0 : std::round(votes / double(list.size()) * 10) / 10}};
}

// Compares whole comma-separated names, so "credits" is not found in "credits2". Spaces are not
// trimmed: in "credits, similar" the second name does not match.
bool appends(const std::string &list, const std::string &name)
{
    size_t start = 0;
    // start may equal the size, for an empty list or after a trailing comma. That is still a valid
    // position for compare(), whereas one further would throw.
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

// ---- images --------------------------------------------------------------------

std::optional<int> imageWidth(const std::string &size, ImageShape shape)
{
    static const std::map<std::string, int> widths{{"w45", 45},   {"w92", 92},   {"w154", 154}, {"w185", 185},
                                                   {"w300", 300}, {"w342", 342}, {"w500", 500}, {"w780", 780},
                                                   {"w1280", 1280}};
    // "original" has no width of its own, so it depends on the shape: 1000 for posters, 600 for
    // profile photos, 1920 for everything else.
    if (size == "original")
        return shape == ImageShape::Poster ? 1000 : shape == ImageShape::Profile ? 600 : 1920;
    // This size names a height, while the drawing takes a width. For a 2:3 picture that is 632 * 2
    // / 3 = 421. The order matters in integer arithmetic: 2 / 3 on its own would be 0.
    if (size == "h632")
        return 632 * 2 / 3;
    auto it = widths.find(size);
    return it == widths.end() ? std::nullopt : std::optional<int>(it->second);
}

// What the catalogue shows at an image path ("/movie/101-p.jpg"), or nothing.
std::optional<Drawing> imageAt(const std::string &kind, int id, const std::string &suffix, const std::string &path)
{
    // The poster branches below never set a shape, so they rely on Drawing starting out as a
    // poster.
    Drawing drawing;
    // The seed is fixed by kind and id, so a picture looks the same each time it is drawn. Movie
    // 101 gives 3131, series 101 gives 3138 and person 101 gives 3144. The offsets stay below 31,
    // so two titles cannot end up with the same base seed.
    drawing.seed = std::uint64_t(id) * 31 + (kind == "tv" ? 7 : kind == "person" ? 13 : 0);
    if (kind == "person") {
        const CataloguePerson *p = findPerson(id);
        // Comparing the full path, and not just the id, limits the answer to what the catalogue
        // hands out. A person without a photo has an empty profilePath, which no requested path
        // equals.
        if (!p || p->profilePath != path)
            return std::nullopt;
        drawing.shape = ImageShape::Profile;
        return drawing;
    }
    if (kind == "movie") {
        const CatalogueMovie *m = findMovie(id);
        if (!m)
            return std::nullopt;
        if (path == m->posterPath) {
            drawing.caption = m->originalTitle;
            return drawing;
        }
        if (path == m->backdropPath) {
            drawing.shape = ImageShape::Backdrop;
            return drawing;
        }
        return std::nullopt;
    }
    // The route's pattern admits just movie, tv and person, so what is left here is a series.
    const CatalogueSeries *s = findSeries(id);
    if (!s)
        return std::nullopt;
    if (path == s->posterPath) {
        drawing.caption = s->originalName;
        return drawing;
    }
    if (path == s->backdropPath) {
        drawing.shape = ImageShape::Backdrop;
        return drawing;
    }
    // Accepts "-s1" or "-s1e3" and nothing before or after, since regex_match covers the whole
    // suffix. At most three digits per number means the std::stoi calls below cannot overflow.
    // Being static, the pattern is compiled once.
    static const std::regex seasonSuffix(R"(-s(\d{1,3})(?:e(\d{1,3}))?)");
    std::smatch m;
    if (!std::regex_match(suffix, m, seasonSuffix))
        return std::nullopt;
    const int season = std::stoi(m[1].str());
    if (!m[2].matched) {
        // The path test also rejects other spellings: "-s01" parses as season 1, but seasonPoster
        // gives "-s1", so it is refused.
        if (!s->season(season) || seasonPoster(*s, season) != path)
            return std::nullopt;
        // Shifts the seed by a large step per season, so that the season posters differ from one
        // another and from the series poster, whose base seed they share.
        drawing.seed += std::uint64_t(season) * 1000003;
        drawing.caption = s->originalName;
        return drawing;
    }
    const int episode = std::stoi(m[2].str());
    if (!s->hasEpisode(season, episode))
        return std::nullopt;
    // hasEpisode() has already ruled out unknown numbers, so the episodes are fetched just for a
    // plausible request. The path must still match the episode's own stillPath, which rejects
    // zero-padded forms and episodes without a picture.
    for (const CatalogueEpisode &e : seasonEpisodes(*s, season)) {
        if (e.episodeNumber == episode && e.stillPath == path) {
            drawing.shape = ImageShape::Still;
            drawing.seed += std::uint64_t(season) * 1000003 + std::uint64_t(episode) * 7919;
            drawing.label = "T" + std::to_string(season) + " E" + std::to_string(episode);
            return drawing;
        }
    }
    return std::nullopt;
}

// ---- answers -------------------------------------------------------------------

void answerTmdbError(httplib::Response &res, int status, int code, const char *message)
{
    // The status is the HTTP one; code is TMDB's own number inside the body. The two are
    // independent, as in 404 with 34.
    answerJson(res, status, Json{{"status_code", code}, {"status_message", message}, {"success", false}});
}

void answerNotFound(httplib::Response &res)
{
    answerTmdbError(res, 404, 34, "The resource you requested could not be found.");
}

// An absent parameter means English, but one sent empty is passed on as "" and left to the
// language functions to judge.
std::string languageOf(const httplib::Request &req)
{
    return req.has_param("language") ? req.get_param_value("language") : "en-US";
}

// The request's page, 1 when absent; nothing when TMDB would refuse it.
std::optional<int> pageOf(const httplib::Request &req)
{
    if (!req.has_param("page"))
        return 1;
    // A parameter sent empty is refused, unlike an absent one. So are "2.5" and "3x", because
    // strtol must reach the end of the text. A number too large for long is clamped by strtol and
    // then fails the upper limit.
    const std::string v = req.get_param_value("page");
    char *end = nullptr;
    const long page = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || !end || *end != 0 || page < 1 || page > 500)
        return std::nullopt;
    return int(page);
}

// The routes pass digits captured by their patterns, so the exception left to expect is a number
// out of range.
int idOf(const std::string &text)
{
    try {
        return std::stoi(text);
    } catch (const std::exception &) {
        return 0;  // too long for an int: no such title
    }
}

using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

// Counts the request and refuses it without a key before the route answers.
Handler keyed(const std::shared_ptr<TmdbState> &state, Handler route)
{
    // The handler owns a copy of the shared_ptr and of the route, so both outlive addTmdbRoutes.
    return [state, route = std::move(route)](const httplib::Request &req, httplib::Response &res) {
        {
            // The lock covers just the bookkeeping and is released before the route runs, so a
            // slow answer does not hold up other requests. Requests that end in 401, 404 or 400
            // are counted too, since this comes before any check.
            std::lock_guard lock(state->mutex);
            // Counted by path without the query, so all searches on one route add to one number;
            // the log line below keeps the full target.
            ++state->requests[req.path];
            state->log.push_back(req.target);
            if (state->log.size() > kLogSize)
                state->log.pop_front();
        }
        // An absent parameter reads as "", so absent and empty keys are refused alike. Any other
        // text is accepted.
        if (req.get_param_value("api_key").empty())
            return answerTmdbError(res, 401, 7, "Invalid API key: You must be granted a valid key.");
        route(req, res);
    };
}

// A list route: the page of `make(req)`.
Handler listed(const std::shared_ptr<TmdbState> &state, std::function<List(const httplib::Request &)> make,
               PageStyle style = {}, Json extra = Json::object())
{
    // Wrapped in keyed(), so counting and the key check come before the page check. style and
    // extra are copied into the handler, since the caller's values are temporaries or locals.
    return keyed(state, [make = std::move(make), style, extra](const httplib::Request &req, httplib::Response &res) {
        // The page is checked before make() runs, so a refused request does no searching or
        // sorting.
        const std::optional<int> page = pageOf(req);
        if (!page)
            return answerTmdbError(res, 400, 22,
                                   "Invalid page: Pages start at 1 and max at 500. They are expected to be an integer.");
        Json body = pageJson(make(req), *page, languageOf(req), style);
        if (!extra.empty()) {
            // Starting from extra puts its keys before "page" in the ordered output. update() then
            // adds the page's keys and would win over an extra key of the same name.
            Json withExtra = extra;
            withExtra.update(body);
            body = std::move(withExtra);
        }
        answerJson(res, 200, body);
    });
}

// Hands out a copy, because make() returns its List by value; the shared list stays untouched.
// Entries are three pointers each, so copying is cheap.
List fixed(const List &list) { return list; }

} // namespace

void addTmdbRoutes(DemoServer &server)
{
    // Each server gets its own counts, log and image cache, while the catalogue lists are shared
    // between servers.
    auto state = std::make_shared<TmdbState>();
    httplib::Server &tmdb = server.listener(Listener::Tmdb);
    // Being static, l can be used in the lambdas below without a capture, and it remains valid
    // after this function returns.
    static const Lists &l = lists();  // immutable, shared by every double
    folded();  // worked out before the first search

    // The range is fixed text added to each now_playing page; it is not computed from the listed
    // releases.
    const Json nowPlayingDates{{"dates", {{"maximum", "2025-12-31"}, {"minimum", "2024-01-01"}}}};
    // The braces are a PageStyle by position: no media_type, but a float id.
    tmdb.Get("/3/movie/now_playing", listed(state, [](auto &) { return fixed(l.nowPlaying); }, {false, true}, nowPlayingDates));
    tmdb.Get("/3/movie/popular", listed(state, [](auto &) { return fixed(l.moviesPopular); }));
    tmdb.Get("/3/trending/movie/week", listed(state, [](auto &) { return fixed(l.trendingMovieWeek); }));
    tmdb.Get("/3/trending/movie/day", listed(state, [](auto &) { return fixed(l.trendingMovieDay); }));
    tmdb.Get("/3/tv/on_the_air", listed(state, [](auto &) { return fixed(l.onTheAir); }, {false, true}));
    tmdb.Get("/3/tv/popular", listed(state, [](auto &) { return fixed(l.seriesPopular); }));
    tmdb.Get("/3/trending/tv/week", listed(state, [](auto &) { return fixed(l.trendingTvWeek); }));
    tmdb.Get("/3/trending/tv/day", listed(state, [](auto &) { return fixed(l.trendingTvDay); }));
    // The day list has a float id and the week list does not; both carry the oddities. On page 1
    // the float id at index 4 survives, because the planted entries go to 10, 13 and 16.
    tmdb.Get("/3/trending/all/day", listed(state, [](auto &) { return fixed(l.trendingAllDay); }, {true, true, true}));
    tmdb.Get("/3/trending/all/week", listed(state, [](auto &) { return fixed(l.trendingAllWeek); }, {true, false, true}));
    // The popular lists are passed in so that titles with equal sort keys come out by popularity.
    tmdb.Get("/3/discover/movie", listed(state, [](const httplib::Request &req) {
                 return discover(l.moviesPopular, req.get_param_value("with_genres"), req.get_param_value("sort_by"));
             }));
    tmdb.Get("/3/discover/tv", listed(state, [](const httplib::Request &req) {
                 return discover(l.seriesPopular, req.get_param_value("with_genres"), req.get_param_value("sort_by"));
             }));
    // The query is folded with the same function as the stored titles, which is what makes case
    // and accents irrelevant. It is folded once here and then shared by the search and the
    // ranking.
    tmdb.Get("/3/search/movie", listed(state, [](const httplib::Request &req) {
                 const std::string q = foldTitle(req.get_param_value("query"));
                 List found = searchMovies(req, q);
                 byRelevance(found, q);
                 return found;
             }));
    tmdb.Get("/3/search/tv", listed(state, [](const httplib::Request &req) {
                 const std::string q = foldTitle(req.get_param_value("query"));
                 List found = searchSeries(req, q);
                 byRelevance(found, q);
                 return found;
             }));
    // The year filters of the single searches are read from the request here too, so "year"
    // narrows the movies and "first_air_date_year" the series, while people are not filtered by
    // year.
    tmdb.Get("/3/search/multi", listed(state, [](const httplib::Request &req) {
                 const std::string q = foldTitle(req.get_param_value("query"));
                 List found = searchMovies(req, q);
                 const List shows = searchSeries(req, q);
                 found.insert(found.end(), shows.begin(), shows.end());
                 // searchMovies and searchSeries refuse an empty query themselves, but this loop
                 // calls titleMatches directly, where an empty query would match each person.
                 if (!q.empty())
                     for (const CataloguePerson &p : people())
                         if (titleMatches(q, Entry{nullptr, nullptr, &p}))
                             found.push_back({nullptr, nullptr, &p});
                 // Sorted after all three kinds are joined, so that they are interleaved by
                 // relevance and not grouped by kind.
                 byRelevance(found, q);
                 return found;
             }, {true, false, true}));

    // The pattern takes digits alone, so it does not catch named lists such as /3/movie/popular.
    // The appended parts use the same builders as the separate routes, so both ways of asking give
    // the same data.
    tmdb.Get(R"(/3/movie/(\d+))", keyed(state, [](const httplib::Request &req, httplib::Response &res) {
                 const CatalogueMovie *m = findMovie(idOf(req.matches[1].str()));
                 if (!m)
                     return answerNotFound(res);
                 const std::string language = languageOf(req);
                 Json body = movieDetails(*m, language);
                 const std::string append = req.get_param_value("append_to_response");
                 if (appends(append, "credits"))
                     body["credits"] = creditsJson(m->tmdbId);
                 if (appends(append, "similar"))
                     body["similar"] = similarJson(l.moviesPopular, m->tmdbId, m->genreIds, language);
                 answerJson(res, 200, body);
             }));
    // One handler serves both endings; what is not "credits" must be "similar", because the
    // pattern admits nothing else. The page parameter is not read here.
    tmdb.Get(R"(/3/movie/(\d+)/(similar|credits))", keyed(state, [](const httplib::Request &req, httplib::Response &res) {
                 const CatalogueMovie *m = findMovie(idOf(req.matches[1].str()));
                 if (!m)
                     return answerNotFound(res);
                 if (req.matches[2] == "credits")
                     return answerJson(res, 200, creditsJson(m->tmdbId));
                 answerJson(res, 200, similarJson(l.moviesPopular, m->tmdbId, m->genreIds, languageOf(req)));
             }));
    tmdb.Get(R"(/3/tv/(\d+))", keyed(state, [](const httplib::Request &req, httplib::Response &res) {
                 const CatalogueSeries *s = findSeries(idOf(req.matches[1].str()));
                 if (!s)
                     return answerNotFound(res);
                 Json body = seriesDetails(*s, languageOf(req));
                 const std::string append = req.get_param_value("append_to_response");
                 // Names that are not handled here, such as "similar", are ignored without an
                 // error.
                 if (appends(append, "external_ids"))
                     body["external_ids"] = externalIds(*s);
                 if (appends(append, "credits"))
                     body["credits"] = creditsJson(s->tmdbId);
                 answerJson(res, 200, body);
             }));
    tmdb.Get(R"(/3/tv/(\d+)/(similar|external_ids|credits))",
             keyed(state, [](const httplib::Request &req, httplib::Response &res) {
                 const CatalogueSeries *s = findSeries(idOf(req.matches[1].str()));
                 if (!s)
                     return answerNotFound(res);
                 if (req.matches[2] == "external_ids")
                     return answerJson(res, 200, externalIds(*s));
                 if (req.matches[2] == "credits")
                     return answerJson(res, 200, creditsJson(s->tmdbId));
                 answerJson(res, 200, similarJson(l.seriesPopular, s->tmdbId, s->genreIds, languageOf(req)));
             }));
    tmdb.Get(R"(/3/tv/(\d+)/season/(\d+))", keyed(state, [](const httplib::Request &req, httplib::Response &res) {
                 const CatalogueSeries *s = findSeries(idOf(req.matches[1].str()));
                 // The season is looked up only if the series was found, so a single null test
                 // covers an unknown series and an unknown season.
                 const CatalogueSeason *season = s ? s->season(idOf(req.matches[2].str())) : nullptr;
                 if (!season)
                     return answerNotFound(res);
                 answerJson(res, 200, seasonDetails(*s, *season, languageOf(req)));
             }));
    // Registered last: every other path under /3/ is unknown.
    tmdb.Get(R"(/3/.*)", keyed(state, [](const httplib::Request &, httplib::Response &res) { answerNotFound(res); }));

    // Not wrapped in keyed(), so pictures need no key and do not appear in the request counts or
    // log. "/t/p/w342/tv/203-s1e2.jpg" splits into "w342", "tv", "203" and "-s1e2". Nine digits at
    // most keep the id within an int.
    tmdb.Get(R"(/t/p/([a-z0-9]+)/(movie|tv|person)/(\d{1,9})([-a-z0-9]*)\.jpg)",
             [state](const httplib::Request &req, httplib::Response &res) {
                 const std::string kind = req.matches[2].str();
                 // Position 5 is the first character of the size, so find() lands on the slash
                 // after it. What remains, "/tv/203-s1e2.jpg" in that example, has the form of the
                 // paths the catalogue stores.
                 const std::string path = req.path.substr(req.path.find('/', 5));  // after "/t/p/<size>"
                 std::optional<Drawing> drawing = imageAt(kind, idOf(req.matches[3].str()), req.matches[4].str(), path);
                 // The width can depend on the shape, so the drawing has to be identified first.
                 // An unknown size is answered with 404 just like an unknown picture.
                 const std::optional<int> width = drawing ? imageWidth(req.matches[1].str(), drawing->shape) : std::nullopt;
                 if (!drawing || !width) {
                     res.status = 404;
                     res.set_content("Not Found", "text/plain");
                     return;
                 }
                 drawing->width = *width;
                 // req.path still contains the size, so the same picture at two sizes is requested
                 // from the cache under two different names.
                 answerImage(res, state->images.obtain(req.path, *drawing));
             });

    addServiceControl(
        tmdb, "/__demo/tmdb",
        [state](const Json &change) {
            const bool reset = resetRequested(change);
            // A change without a reset does nothing. The counts, the log and the image counts are
            // cleared under one lock, so a request being recorded falls either wholly before or
            // wholly after the clearing of the first two.
            if (reset) {
                std::lock_guard lock(state->mutex);
                state->requests.clear();
                state->log.clear();
                state->images.resetCounts();
            }
        },
        [state] {
            // Copies the counts and the log while holding the lock, then builds the answer after
            // releasing it. The image counts are read after that, so they may include a picture
            // served a moment later.
            Json requests = Json::object();
            Json log = Json::array();
            {
                std::lock_guard lock(state->mutex);
                for (const auto &[path, n] : state->requests)
                    requests[path] = n;
                for (const std::string &target : state->log)
                    log.push_back(target);
            }
            return Json{{"requests", std::move(requests)},
                        {"images", {{"served", state->images.served()}, {"drawn", state->images.drawn()}}},
                        {"log", std::move(log)}};
        });
}

} // namespace vexto::demo
