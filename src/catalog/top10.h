#pragma once

#include "json.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace vexto {

// The US daily top-10 of movies and series: the chart from the charts
// service, each entry matched to a TMDB title by a scored title-and-year
// search. Records are TMDB search results with media_type and the __top_*
// keys added.
namespace top10 {

inline constexpr int kMinimoCoincidencia = 40;

// Lower-case, the Spanish accents and ñ folded, every run of other
// characters than a-z and 0-9 made one space, trimmed.
QString normalizarTituloTop(const QString &texto);

// The chart request body for tipo "MOVIE" or "SHOW", values of the chart
// service's object-type enumeration.
Json cuerpoSolicitudTop(const QString &tipo);
// Entries the chart is asked for.
inline constexpr qsizetype kEntradasPedidas = 10;

// Chart entries {rank, title, query, year, image} of a chart answer body, the
// first kEntradasPedidas of them.
QList<Json> entradasDeRespuesta(const Json &cuerpo);

// The year an entry's "year" stands for: a number truncated, or the whole
// number its text reads as; none when that does not fit an int.
std::optional<int> anioDeEntrada(const Json &year);

struct Candidato {
    std::optional<Json> elegido;       // the best result when it scores 40 or more
    std::optional<int> puntuacion;     // the best score, also below 40; none without results
};
// Scores TMDB search results against a query and year; earlier results win ties.
Candidato mejorCandidato(const QString &query, std::optional<int> anio, bool esSerie, const Json &resultados);

// The chart entries (network failures and time-outs raise).
QCoro::Task<QList<Json>> solicitarTopJustWatch(QString tipo);
// Top-10 records of the entries that matched, in the entries' order. The
// chart is English, so it is matched in English; each record then carries
// the title, synopsis and pictures of the interface language `idioma` (the
// current one when empty), which the hero, the carousels and the player show.
QCoro::Task<QList<Json>> resolverTopGeneralEnTmdb(QList<Json> entradas, bool esSerie, QString idioma = {});

// Store keys of the cached lists and of their refresh time, per language.
QString claveCache(const QString &idioma);
QString claveFecha(const QString &idioma);
// The keys of earlier builds, whose records were English in every language.
QStringList clavesAnteriores(const QString &idioma);
// The cached lists read back from the text stored under claveCache: the
// elements of its "movies" and "series" arrays as they are.
struct ListasCache {
    QList<Json> peliculas;
    QList<Json> series;
};
ListasCache leerCache(const QString &texto);
inline constexpr qint64 kVigenciaMs = 6LL * 60 * 60 * 1000;

} // namespace top10
} // namespace vexto
