#pragma once

#include "json.h"
#include "ranking.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace vexto {

// A movie's ranked streams, ready for the player.
struct FuentesPreparadas
{
    QString imdbId;
    QList<FuenteVideo> fuentes;  // at most eight, possibly none
};

// Streams of movies prepared ahead: opening a movie starts the TMDB lookup of
// its IMDb id and the source requests, and pressing play joins that work
// instead of starting it again. One preparation per movie lives 8 minutes
// from its start; failures and empty results are never kept. Emptied
// whenever the source changes. Interface thread only.
class FuentesPeliculasVexto
{
public:
    static constexpr qint64 kVidaMs = 8 * 60 * 1000;
    // TMDB's limit before the sources are asked; tests shorten it.
    static int &limiteTmdbMs();

    // The cached or shared preparation for the record's "id", or a new one.
    // Raises the preparation's error.
    static QCoro::Task<FuentesPreparadas> prepararFuentesPelicula(Json movie);
    // Starts preparing and forgets about it; never raises.
    static void precalentarFuentesPelicula(Json movie);
    // The work itself, uncached: TMDB details for the IMDb id, every source's
    // streams, ranking against the record's and TMDB's titles. Raises
    // std::runtime_error "details" or "imdb", or the sources' errors.
    static QCoro::Task<FuentesPreparadas> descargarFuentesPelicula(Json movie);

    // Empties the cache and its start times.
    static void vaciar();
    // Movies with a preparation in the cache (tests).
    static int entradas();
};

} // namespace vexto
