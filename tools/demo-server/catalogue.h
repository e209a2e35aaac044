#pragma once

// The double's small fictional catalogue, shared by its services: the TMDB
// double describes these titles and the account's source offers streams for
// them. Every title is made up.

#include <string>
#include <vector>

namespace vexto::demo {

struct CatalogueMovie {
    int tmdbId = 0;
    std::string imdbId;         // "tt" + 7 digits; empty for the one movie TMDB knows no IMDb id of
    std::string title;          // Spanish title
    std::string originalTitle;  // English original title
    std::string releaseDate;    // "YYYY-MM-DD"
    std::string overview;
    double voteAverage = 0;
    int voteCount = 0;
    int runtime = 0;  // minutes
    double popularity = 0;
    std::vector<int> genreIds;
    std::string posterPath;    // "/demo/poster/<id>.jpg", below the image base and a size
    std::string backdropPath;  // "/demo/backdrop/<id>.jpg"

    std::string year() const { return releaseDate.substr(0, 4); }
};

struct CatalogueSeason {
    int seasonNumber = 0;
    int episodeCount = 0;
};

struct CatalogueSeries {
    int tmdbId = 0;
    std::string imdbId;
    std::string name;          // Spanish name
    std::string originalName;  // English original name
    std::string firstAirDate;
    std::string overview;
    double voteAverage = 0;
    int voteCount = 0;
    double popularity = 0;
    std::vector<int> genreIds;
    std::string posterPath;
    std::string backdropPath;
    std::vector<CatalogueSeason> seasons;

    std::string year() const { return firstAirDate.substr(0, 4); }
    // Whether the series has that episode.
    bool hasEpisode(int season, int episode) const;
};

// A made-up cast member; the credits of a title pick some of them.
struct CataloguePerson {
    int id = 0;
    std::string name;
    std::string profilePath;
};

const std::vector<CatalogueMovie> &movies();
const std::vector<CatalogueSeries> &series();
const std::vector<CataloguePerson> &people();

// nullptr when the catalogue has no such title. An empty IMDb id finds nothing.
const CatalogueMovie *findMovie(int tmdbId);
const CatalogueMovie *findMovieByImdb(const std::string &imdbId);
const CatalogueSeries *findSeries(int tmdbId);
const CatalogueSeries *findSeriesByImdb(const std::string &imdbId);

// TMDB's genre name in the request's language ("es-ES" -> Spanish, anything
// else English); "" for an id the table does not know. Movie and series
// genre ids share the table.
std::string genreName(int id, const std::string &language);

} // namespace vexto::demo
