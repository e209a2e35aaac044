/*
 * Builds TMDB request and image addresses and turns result lists into typed records. Request
 * addresses are built with a fixed Spanish language parameter, which uriTmdbVexto later swaps for
 * the current language's code. The two must therefore agree on the exact text "language=es-ES".
 */
#include "tmdb.h"

#include "language.h"
#include "log.h"
#include "settings.h"

namespace vexto {

QString codigoTmdbVexto(const QString &idioma)
{
    if (idioma == QLatin1String("es"))
        return QStringLiteral("es-ES");
    if (idioma == QLatin1String("pt"))
        return QStringLiteral("pt-BR");
    if (idioma == QLatin1String("fr"))
        return QStringLiteral("fr-FR");
    if (idioma == QLatin1String("it"))
        return QStringLiteral("it-IT");
    if (idioma == QLatin1String("de"))
        return QStringLiteral("de-DE");
    // Any other language, including an empty one, falls back to English.
    return QStringLiteral("en-US");
}

QString codigoTmdbVexto() { return codigoTmdbVexto(idiomaActualVexto()); }

QUrl uriTmdbVexto(const QString &url)
{
    static const QString marcador = QStringLiteral("language=es-ES");
    QString texto = url;
    const int en = texto.indexOf(marcador);
    // Only the first match is replaced; an address without the marker passes through unchanged.
    if (en >= 0)
        texto.replace(en, marcador.size(), QStringLiteral("language=") + codigoTmdbVexto());
    return QUrl(texto);
}

QString urlTmdb(const QString &ruta, const QString &resto)
{
    const Settings &s = Settings::current();
    // Registered before the key is put into an address, so the log already knows it as a secret.
    log::addSecret(s.tmdbApiKey);
    QString url = s.tmdbApiBase + ruta + QStringLiteral("?api_key=")
                  + QString::fromLatin1(QUrl::toPercentEncoding(s.tmdbApiKey)) + QStringLiteral("&language=es-ES");
    // resto is appended as is, so it must come already encoded and without a leading "&".
    if (!resto.isEmpty())
        url += QLatin1Char('&') + resto;
    return url;
}

QString urlDetallesPeliculaTmdb(qint64 id) { return urlTmdb(QStringLiteral("/movie/%1").arg(id)); }

QString imagenTmdb(const Json &path, const QString &tamano)
{
    if (!path.is_string())
        return QString();
    const QString ruta = QString::fromStdString(path.get<std::string>());
    if (ruta.isEmpty())
        return QString();
    // A base ending in "/p/", size "w500" and path "/a.jpg" give "/p/w500/a.jpg"; the path brings
    // its own slash.
    QString base = Settings::current().tmdbImageBase;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + tamano + ruta;
}

QList<Json> registrosDeLista(const Json &cuerpo, const QString &tipo, bool soloIdNumerico)
{
    QList<Json> registros;
    const Json *resultados = json::find(cuerpo, "results");
    if (!resultados || !resultados->is_array())
        return registros;
    const std::string tipoStd = tipo.toStdString();
    for (const Json &r : *resultados) {
        if (!r.is_object())
            continue;
        if (soloIdNumerico) {
            const Json *id = json::find(r, "id");
            if (!id || !json::truncToInt(*id))
                continue;
        }
        Json copia = r;
        // Overwrites any media_type the record already had, in the copy only.
        copia["media_type"] = tipoStd;
        registros.append(std::move(copia));
    }
    return registros;
}

} // namespace vexto
