#pragma once

#include "auth_service.h"
#include "json.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace vexto {

// The error of the stream sources: a code and a Spanish message that the
// screens show to the user unchanged.
class VextoContentException : public std::exception
{
public:
    VextoContentException(QString code, QString message);
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_code;
    QString m_message;
    std::string m_what;
};

// No usable source (or no playlist address) is configured.
class VextoNoSourcesException : public std::exception
{
public:
    static inline const QString kTexto =
        QStringLiteral("No hay fuentes configuradas. Añade una fuente para reproducir contenido.");
    QString toString() const { return kTexto; }
    const char *what() const noexcept override;
};

// A request to the backend or to a source did not answer within its limit.
class VextoTimeoutException : public std::exception
{
public:
    const char *what() const noexcept override { return "tiempo agotado"; }
};

// A request to the backend or to a source failed without an answer (no
// connection, TLS failure, ...).
class VextoNetworkException : public std::exception
{
public:
    explicit VextoNetworkException(QString detail);
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// The account's stream source as stored. The address and everything derived
// from it (manifest, playlists) are secrets of the user.
struct VextoUserSource
{
    QString id;
    QString name = QStringLiteral("Fuente VEXTO");
    QString url;
    QString manifestUrl;
    QStringList tvUrls;
    QStringList epgUrls; // programme guides (XMLTV) the source names
    bool enabled = true;
    bool protectedByVexto = false;

    bool supportsMoviesAndSeries() const { return !manifestUrl.isEmpty(); }
    bool supportsLiveTv() const { return !tvUrls.isEmpty(); }

    // Lenient reading of a stored object (see the store's rules in the .cpp).
    static VextoUserSource fromJson(const Json &object);
    // The eight keys, always in the same order.
    Json toJson() const;

    bool operator==(const VextoUserSource &) const = default;
};

// The stored source list text read back: the first object with an id and an
// address (one source at a time), or none.
QList<VextoUserSource> leerFuentesGuardadas(const QString &guardado);

// The playlist of a successful playlist answer (texto its body, objeto the
// body decoded as a JSON object): the Base64 "playlist" of an
// {"encoding": "base64"} envelope, else the body itself when it holds
// "#EXTM3U"; "" otherwise.
QString listaTvDeRespuesta(const QString &texto, const Json &objeto);

// The account's stream source: kept per account in the secret store, checked
// and registered with the account on the backend, kept in step with what the
// backend has on record, and asked for streams and live-TV playlists.
// Process-wide state, interface thread only.
class VextoSourceService
{
public:
    static inline const QString kPrefijoClave = QStringLiteral("vexto_user_sources_v1_");
    static inline const QString kAcceptFuente =
        QStringLiteral("application/json,audio/x-mpegurl,application/vnd.apple.mpegurl,text/plain,*/*");

    // Time limits in ms; tests shorten them.
    struct Limites {
        int cuentaFuente = 12000;  // my-source
        int validacion = 15000;    // fetching a new address
        int streams = 12000;
        int listas = 15000;        // live-TV playlists
    };
    static Limites &limites();

    // The current sources (zero or one), loading them first.
    static QCoro::Task<QList<VextoUserSource>> listSources();
    // Reads the store again and fetches the account's registered source again.
    static QCoro::Task<QList<VextoUserSource>> refreshSources();
    // Replaces the stored list by this one source. Raises VextoContentException
    // ("vexto_source_not_saved") and keeps the previous one when it cannot be stored.
    static QCoro::Task<> saveSource(VextoUserSource source);
    // Asks the backend to remove the account's source, then removes it here.
    // A refusal raises and leaves the local source in place.
    static QCoro::Task<> deleteSource(QString id);
    // Checks the address, registers it with the account (when activateAccount)
    // and fetches it to learn what it offers. Raises VextoContentException,
    // VextoTimeoutException or VextoNetworkException; stores nothing.
    static QCoro::Task<VextoUserSource> validateSource(QString id, QString name, QString url,
                                                       bool activateAccount = true);
    // Forgets everything held in memory (the account changed).
    static void disconnect();

    // Raw stream objects of every usable source for a title, in source order.
    // type "movie" or "series"; id an IMDb id, or "tt…:season:episode".
    static QCoro::Task<Json> getStreams(QString type, QString id);
    // Texts of every live-TV playlist of the enabled sources; none blank.
    static QCoro::Task<QStringList> downloadTvPlaylists();
    // The programme-guide addresses the enabled sources name, each once, in
    // order (the playlists may name more in their headers).
    static QCoro::Task<QStringList> tvGuideUrls();

    // Pure helpers the service is built from.
    static bool isValidWebUri(const QUrl &url);
    static bool isProtectedVextoUri(const QUrl &url);
    static QUrl streamUri(const VextoUserSource &source, const QString &type, const QString &id);
    static QString newId();
    static Json decodeMap(const QString &text);
    // Raises the VextoContentException that a backend refusal stands for.
    [[noreturn]] static void throwSourceResponse(const Json &answer);
    // Request headers for an address; the session's headers only for the
    // service's own addresses (raising "vexto_missing_token" without one).
    static QCoro::Task<HttpHeaders> headersFor(QUrl address, QString accept);

    // Emptied whenever the source may have changed: the prefetched streams
    // and, once live TV registers here, its channel list.
    static void clearPlaybackCaches();
    // Adds a cache to empty in clearPlaybackCaches(); returns a handle for
    // removeCacheListener (tests).
    static int addCacheListener(std::function<void()> clear);
    static void removeCacheListener(int handle);

    // Makes sign-in, pairing and sign-out forget the loaded sources.
    static void install();

private:
    static QCoro::Task<> load(bool force = false);
    static QCoro::Task<> save();
    static QCoro::Task<bool> writeCache(QString key);  // false when the secret store refused
    static QString storageKey();
    static QCoro::Task<> syncAccountSource(QString key);
    static QCoro::Task<Json> accountSourceRequest(QByteArray method, std::optional<QString> sourceUrl = {});
    static QCoro::Task<Json> streamsFrom(VextoUserSource source, QString type, QString id);
    static QCoro::Task<QString> downloadTv(QUrl address, bool protegida);
};

} // namespace vexto
