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
    return QStringLiteral("en-US");
}

QString codigoTmdbVexto() { return codigoTmdbVexto(idiomaActualVexto()); }

QUrl uriTmdbVexto(const QString &url)
{
    static const QString marcador = QStringLiteral("language=es-ES");
    QString texto = url;
    const int en = texto.indexOf(marcador);
    if (en >= 0)
        texto.replace(en, marcador.size(), QStringLiteral("language=") + codigoTmdbVexto());
    return QUrl(texto);
}

QString urlDetallesPeliculaTmdb(qint64 id)
{
    const Settings &s = Settings::current();
    log::addSecret(s.tmdbApiKey);
    return s.tmdbApiBase + QStringLiteral("/movie/%1?api_key=%2&language=es-ES")
                               .arg(id)
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(s.tmdbApiKey)));
}

} // namespace vexto
