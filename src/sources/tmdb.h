#pragma once

#include "json.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace vexto {

// TMDB's language value for an interface language ("es" -> "es-ES", ...;
// anything unknown -> "en-US").
QString codigoTmdbVexto(const QString &idioma);
// The same for the interface language in use right now.
QString codigoTmdbVexto();

// A catalogue address written with the literal pair "language=es-ES": its
// first such pair gets the current interface language's code.
QUrl uriTmdbVexto(const QString &url);

// "<TMDB API base>/movie/<id>?api_key=…&language=es-ES" (before the language
// is swapped in by uriTmdbVexto).
QString urlDetallesPeliculaTmdb(qint64 id);

// "<TMDB API base><ruta>?api_key=…&language=es-ES" followed by "&" + resto when
// given; ruta begins with "/" and leaves out the "/3" the base carries.
QString urlTmdb(const QString &ruta, const QString &resto = {});

// TMDB image base + size + path, or "" when path is not a text (null: no image).
QString imagenTmdb(const Json &path, const QString &tamano);

// The records of a TMDB list answer: its "results" objects, each copied with
// media_type set to tipo ("movie" or "tv"); with soloIdNumerico, those whose
// "id" is not a number that fits qint64 (json::truncToInt) are left out.
// Anything else than an object gives none.
QList<Json> registrosDeLista(const Json &cuerpo, const QString &tipo, bool soloIdNumerico);

} // namespace vexto
