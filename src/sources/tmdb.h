#pragma once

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

} // namespace vexto
