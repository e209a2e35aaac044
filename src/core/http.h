#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class QIODevice;
class QNetworkAccessManager;

namespace vexto {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QUrl url;
    QByteArray method = "GET";
    HttpHeaders headers;
    QByteArray body;
    int timeoutMs = 15000;          // whole request; <= 0 means no limit
    // When set, the request is aborted (HttpError::Canceled) as soon as this
    // object is destroyed: ties a request to the screen that wants the answer.
    QPointer<QObject> abortWith;
    // > 0: a body longer than this is not read; the request ends as soon as
    // that is known (error Network), so a host cannot fill the memory.
    // The default is far above any answer of the services we read (a few
    // hundred KB at most) and keeps a hostile one from being parsed on the
    // interface thread; 0 means no limit. Streamed downloads have none.
    static constexpr qint64 kLimiteCuerpoPorDefecto = 8 * 1024 * 1024;
    qint64 maxBodyBytes = kLimiteCuerpoPorDefecto;
};

enum class HttpError {
    None,       // an answer arrived (whatever its status)
    Timeout,    // the request's time limit ran out
    Network,    // refused, unreachable, reset, refused redirect, bad URL, ...
    Tls,        // certificate or handshake failure; never ignored
    Canceled,   // aborted by abortWith or by the manager going away
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    HttpHeaders headers;
    HttpError error = HttpError::None;
    QString errorString;
    QUrl finalUrl;              // after redirects

    // No transport error and a 2xx status.
    bool ok() const;
    // The body decoded by the charset of Content-Type (UTF-8 when none is
    // declared or it is unknown); malformed sequences become U+FFFD.
    QString text() const;
    // First header of that name, case-insensitively; empty when absent.
    QByteArray header(const QByteArray &name) const;
    // Content-Length as sent by the server, or -1.
    qint64 contentLength() const;
};

// The program's HTTP client. All calls run on the interface thread (the
// thread of manager()); they never throw and never retry. Any status is an
// answer (error None); only transport failures set error. Only http and
// https URLs are fetched.
//
// Redirects (301, 302, 303, 307, 308) are followed here, up to
// kMaxRedirects: https never goes on to http; to another origin (scheme,
// host, port) the credential headers are left out and a request body is
// never sent on (such a redirect is refused). See redirected().
class Http
{
public:
    // Headers that carry the user's credentials: the session's bearer token
    // and device id, cookies. They reach the origin of the request only.
    static constexpr const char *kCredentialHeaders[] = {"Authorization", "Proxy-Authorization", "Cookie",
                                                         "X-Vexto-Device-ID"};
    static constexpr int kMaxRedirects = 20;

    static bool sameOrigin(const QUrl &a, const QUrl &b);
    // The request that follows `from` answered `status` with a Location of
    // `target` (already resolved), or none when the redirect is refused
    // (why, if given, says why).
    static std::optional<HttpRequest> redirected(const HttpRequest &from, int status, const QUrl &target,
                                                 QString *why = nullptr);

    // The one manager of the process, created on first use and owned by the
    // application object.
    static QNetworkAccessManager &manager();

    static QCoro::Task<HttpResponse> send(HttpRequest req);

    static QCoro::Task<HttpResponse> get(const QUrl &url, const HttpHeaders &headers = {},
                                         int timeoutMs = 15000);
    static QCoro::Task<HttpResponse> post(const QUrl &url, const QByteArray &body,
                                          const HttpHeaders &headers = {}, int timeoutMs = 15000);
    static QCoro::Task<HttpResponse> del(const QUrl &url, const HttpHeaders &headers = {},
                                         int timeoutMs = 15000);
    // GET with "Range: bytes=from-to" (or "bytes=from-" without to).
    static QCoro::Task<HttpResponse> getRange(const QUrl &url, qint64 from, std::optional<qint64> to,
                                              const HttpHeaders &headers = {}, int timeoutMs = 15000);

    // Streams a 2xx body into sink as it arrives and calls progress(received,
    // total) after every chunk, total being the Content-Length or -1. The
    // answer must begin within timeoutMs, and afterwards no gap between two
    // chunks may last longer than that. A non-2xx body is not written to the
    // sink; it stays in the response. A failed write to the sink aborts the
    // transfer (error Network).
    static QCoro::Task<HttpResponse> download(const QUrl &url, QIODevice *sink,
                                              std::function<void(qint64, qint64)> progress,
                                              const HttpHeaders &headers = {}, int timeoutMs = 60000);

private:
    static QCoro::Task<HttpResponse> run(HttpRequest req, QIODevice *sink,
                                         std::function<void(qint64, qint64)> progress);
};

} // namespace vexto
