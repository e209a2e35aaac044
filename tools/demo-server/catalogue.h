#pragma once

// The double's fictional catalogue, shared by its services: the TMDB double
// describes these titles, the chart double ranks some of them and the
// account's source offers streams for them. Every title is made up.
//
// Hand-made titles: movies 101..112 and series 201..204 (tests name them).
// Generated ones, from seeded word lists and always the same: movies
// 1001..1500 and series 3001..3356, enough for every home row to fill with
// distinct titles. Quirks the program must cope with, by id:
//   no IMDb id:        movies 110, 1051, 1152, 1253, 1354, 1455; series 3041, 3138, 3235, 3332
//   poster null:       movies whose (id - 1001) % 61 == 13, series whose (id - 3001) % 53 == 17
//   backdrop null:     movies whose (id - 1001) % 43 == 20, series whose (id - 3001) % 47 == 9
//   short date:        movie 1077 release_date "", movie 1234 "202", series 3099 first_air_date ""
//   empty overview:    movies whose (id - 1001) % 89 == 30, series whose (id - 3001) % 71 == 12
//   vote_average 0:    movies whose (id - 1001) % 97 == 5 (no votes)
//   Spanish originals: original_language "es", original title Spanish (every 9th generated title)
//   series 3005:       English name ends in " (US)", among the most popular
//   specials:          generated series with (id - 3001) % 6 == 0 have a season 0
//   series 203:        seasons 0 (specials), 1, 2, an empty season 3 (episode_count 0) and a
//                      season 4 whose episode_count the details leave out; its episode S1E3
//                      has neither a name nor a still

#include <cstdint>
#include <string>
#include <vector>

namespace vexto::demo {

// TMDB's language rule as the double applies it: "en..." asks for English
// texts, every other code for the catalogue's Spanish ones.
bool isEnglish(const std::string &language);

struct CatalogueMovie {
    int tmdbId = 0;
    std::string imdbId;         // "tt99" + 5 digits; empty when TMDB knows no IMDb id
    std::string title;          // Spanish title
    std::string englishTitle;   // English title
    std::string originalTitle;  // title in the original language (English unless originalLanguage is "es")
    std::string originalLanguage = "en";
    std::string releaseDate;  // "YYYY-MM-DD"; a few are "" or shorter than a year
    std::string overview;     // Spanish
    std::string overviewEn;
    double voteAverage = 0;
    int voteCount = 0;
    int runtime = 0;  // minutes
    double popularity = 0;
    std::vector<int> genreIds;
    std::string posterPath;    // "/movie/<id>-p.jpg" below the image base and a size; "" is null
    std::string backdropPath;  // "/movie/<id>-b.jpg"; "" is null

    std::string year() const { return releaseDate.substr(0, 4); }
    const std::string &titleIn(const std::string &language) const
    {
        return isEnglish(language) ? englishTitle : title;
    }
    const std::string &overviewIn(const std::string &language) const
    {
        return isEnglish(language) ? overviewEn : overview;
    }
};

struct CatalogueSeason {
    int seasonNumber = 0;  // 0: specials
    int episodeCount = 0;
    std::string airDate;   // filled in by the catalogue
    bool countListed = true;  // false: the series' details leave out episode_count, as TMDB sometimes does
    int bareEpisode = 0;      // this episode (1-based) has neither a name nor a still; 0: none
};

struct CatalogueEpisode {
    int id = 0;
    int seasonNumber = 0;
    int episodeNumber = 0;
    std::string name;  // Spanish
    std::string nameEn;
    std::string overview;
    std::string overviewEn;
    std::string airDate;
    int runtime = 0;
    double voteAverage = 0;
    int voteCount = 0;
    std::string stillPath;  // "/tv/<id>-s<season>e<episode>.jpg"; "" is null
};

struct CatalogueSeries {
    int tmdbId = 0;
    std::string imdbId;
    std::string name;          // Spanish name
    std::string englishName;   // English name
    std::string originalName;  // name in the original language
    std::string originalLanguage = "en";
    std::string firstAirDate;
    std::string overview;
    std::string overviewEn;
    double voteAverage = 0;
    int voteCount = 0;
    double popularity = 0;
    std::vector<int> genreIds;
    std::string posterPath;    // "/tv/<id>-p.jpg"; "" is null
    std::string backdropPath;  // "/tv/<id>-b.jpg"; "" is null
    std::vector<CatalogueSeason> seasons;  // ascending, specials first when there are any
    bool onTheAir = false;                 // still airing: listed by /3/tv/on_the_air
    int episodeRuntime = 45;

    std::string year() const { return firstAirDate.substr(0, 4); }
    const std::string &nameIn(const std::string &language) const
    {
        return isEnglish(language) ? englishName : name;
    }
    const std::string &overviewIn(const std::string &language) const
    {
        return isEnglish(language) ? overviewEn : overview;
    }
    // Whether the series has that episode.
    bool hasEpisode(int season, int episode) const;
    const CatalogueSeason *season(int number) const;
    int episodeTotal() const;
};

// A made-up cast member; the credits of a title pick some of them.
struct CataloguePerson {
    int id = 0;
    std::string name;
    std::string profilePath;  // "/person/<id>.jpg"; "" is null
    double popularity = 0;
};

const std::vector<CatalogueMovie> &movies();
const std::vector<CatalogueSeries> &series();
const std::vector<CataloguePerson> &people();

// nullptr when the catalogue has no such title. An empty IMDb id finds nothing.
const CatalogueMovie *findMovie(int tmdbId);
const CatalogueMovie *findMovieByImdb(const std::string &imdbId);
const CatalogueSeries *findSeries(int tmdbId);
const CatalogueSeries *findSeriesByImdb(const std::string &imdbId);
const CataloguePerson *findPerson(int id);

// The episodes of one season, in order; empty when the series has no such season.
std::vector<CatalogueEpisode> seasonEpisodes(const CatalogueSeries &show, int season);

// TMDB's genre name in the request's language (English for "en...", Spanish
// otherwise); "" for an id the table does not know. Movie and series genre
// ids share the table.
std::string genreName(int id, const std::string &language);

// A title in its comparison form: lower case, Spanish accents dropped, every
// run of other characters one space, trimmed. Search matches on it.
std::string foldTitle(const std::string &text);

// A stable pseudo-random number in [0, 1) for (id, salt): the catalogue's and
// its services' only source of chance, so every run answers alike.
double unitHash(std::uint64_t id, std::uint64_t salt);

} // namespace vexto::demo
