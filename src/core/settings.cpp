/*
 * Fills a Settings object from the generated build constants and works out host and REST addresses
 * from it on demand. current() hands out one mutable object, so webHost() and restBase() follow a
 * later change of webOrigin, while webHostWww is settled once in defaults() and does not.
 */
#include "settings.h"

#include "vexto_settings.h"

#include <QUrl>

namespace vexto {

Settings Settings::defaults()
{
    Settings s;
    s.channel = QString::fromUtf8(build::kChannel);
    s.webOrigin = QString::fromUtf8(build::kWebOrigin);
    s.streamHost = QString::fromUtf8(build::kStreamHost);
    s.tmdbApiBase = QString::fromUtf8(build::kTmdbApiBase);
    s.tmdbApiKey = QString::fromUtf8(build::kTmdbApiKey);
    s.tmdbImageBase = QString::fromUtf8(build::kTmdbImageBase);
    s.justWatchGraphqlUrl = QString::fromUtf8(build::kJustWatchGraphqlUrl);
    s.justWatchOrigin = QString::fromUtf8(build::kJustWatchOrigin);
    s.justWatchImageBase = QString::fromUtf8(build::kJustWatchImageBase);
    s.openSubtitlesBase = QString::fromUtf8(build::kOpenSubtitlesBase);
    s.installerPublisher = QString::fromUtf8(build::kInstallerPublisher);
    s.version = QString::fromUtf8(build::kVersion);
    s.buildNumber = QString::fromUtf8(build::kBuildNumber);
    s.webHostWww = QString::fromUtf8(build::kWebHostWww);
    if (s.webHostWww.isEmpty())
        s.webHostWww = QStringLiteral("www.") + s.webHost();
    return s;
}

Settings &Settings::current()
{
    static Settings s = defaults();
    return s;
}

// Assigns into the existing object, so references taken from current() stay valid and see the
// defaults again.
void Settings::reset() { current() = defaults(); }

QString Settings::webHost() const { return QUrl(webOrigin).host().toLower(); }

QString Settings::restBase() const
{
    QString o = webOrigin;
    while (o.endsWith(QLatin1Char('/')))
        o.chop(1);
    return o + QStringLiteral("/wp-json/vexto/v1/");
}

} // namespace vexto
