#pragma once

#include "json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vexto {

// HTTP request headers as (name, value) pairs in the order they are sent;
// names are unique (exact case). Same shape as the media engine's headers.
using HeadersFuente = QList<QPair<QString, QString>>;

// One playable stream as the player receives it. Only url and headers are
// used to play; the three flags decide which streams make the list at all.
struct FuenteVideo
{
    QString url;           // trimmed, scheme http or https
    HeadersFuente headers; // defaults plus the addon's own
    bool requiereDescarga = false; // the debrid service has not fetched it yet
    bool esCam = false;            // camera or pre-release copy
    bool esBajaResolucion = false; // 360p or lower

    bool operator==(const FuenteVideo &) const = default;
};

struct OpcionesFuentes
{
    int temporada = 0;
    int episodio = 0;
    bool esEpisodio = false;
};

// A ranked record with the penalty it was ranked by (lower is better).
struct FuentePuntuada
{
    FuenteVideo fuente;
    qint64 score = 0;
};

// Never more than this many records reach the player.
inline constexpr int maxFuentesStreaming = 8;

// The headers every record starts from.
HeadersFuente headersPorDefectoFuente();

// Merges a JSON object of headers into headers: key and value as text,
// trimmed; an entry with an empty key or value is ignored; an existing key
// (exact case) gets the new value in its old place. Anything but an object
// changes nothing.
void incorporarHeaders(HeadersFuente &headers, const Json &entradas);

// Lower-case, the common Latin accents folded, every run of other characters
// than a-z and 0-9 made one space, trimmed.
QString normalizarTextoFuente(const QString &texto);

// Penalty of one raw stream object (0 or more, lower is better). titles may
// hold null or empty strings for titles the caller does not know.
qint64 puntuarFuenteStreaming(const Json &stream, int episodio, bool esEpisodio, int temporada,
                              const QStringList &titles);

// The raw stream objects of all sources turned into at most eight records,
// best first. Elements that are not objects, lack a usable http(s) url or
// repeat an earlier url are dropped; nothing in streams can make it throw.
QList<FuenteVideo> extraerFuentesStreaming(const Json &streams, const QStringList &titles,
                                           const OpcionesFuentes &opciones = {});

// The same selection, with each record's score.
QList<FuentePuntuada> extraerFuentesPuntuadas(const Json &streams, const QStringList &titles,
                                              const OpcionesFuentes &opciones = {});

// Ranked streams in the form the player page takes: [{url, headers: {name: value}}].
QVariantList fuentesParaReproductor(const QList<FuenteVideo> &fuentes);

} // namespace vexto
