#pragma once

#include <QString>

namespace vexto {

// The build's settings. Defaults come from the generated build header; tests
// may replace any field through current() and put them back with reset().
struct Settings {
    QString channel;
    QString webOrigin;          // scheme://host[:port] of the website and REST backend
    QString webHostWww;         // the website host with "www." in front
    QString streamHost;         // host name of the stream host
    QString tmdbApiBase;
    QString tmdbApiKey;
    QString tmdbImageBase;
    QString justWatchGraphqlUrl;
    QString justWatchOrigin;
    QString justWatchImageBase;
    QString openSubtitlesBase;
    QString installerPublisher;
    QString version;            // "0.1.0"
    QString buildNumber;        // the build's number, "37"; compared with the backend's minimum

    QString webHost() const;    // host name of webOrigin, lower-cased
    QString restBase() const;   // webOrigin + "/wp-json/vexto/v1/"

    static Settings defaults();
    static Settings &current();
    static void reset();
};

} // namespace vexto
