#pragma once

// Pieces shared by the movie and series detail pages.

#include "json.h"
#include "ranking.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace vexto {

// "minutes:seconds" of a saved position for the resume question; minutes are
// not capped (1 h 15 min 3 s reads "75:03", 9 s reads "0:09").
QString formatearMinutos(qint64 ms);

// Ranked streams in the form the player page takes: [{url, headers: {name: value}}].
QVariantList fuentesParaReproductor(const QList<FuenteVideo> &fuentes);

// The cast row: the first 10 objects of a TMDB cast list, in its order, as
// {nombre (trimmed, "Sin nombre" when empty), personaje (trimmed, may be ""),
//  foto (w185 image address, "" without a picture)}.
QVariantList construirRepartoPrincipal(const Json &reparto);

// The sign-in, device and ownership codes whose own message the detail pages
// show when asking the sources fails.
bool codigoConMensajeParaUsuario(const QString &codigo);

} // namespace vexto
