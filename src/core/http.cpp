#include "http.h"

#include "encoding.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QThread>
#include <QNetworkProxyFactory>
#include <QTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <coroutine>
#include <memory>

namespace vexto {

namespace {

// Turns null by itself when the manager is deleted, so it tells manager() whether there is one to
// hand out.
QPointer<QNetworkAccessManager> g_manager;

void destroyManager()
{
    delete g_manager.data();
}

// Resumes the awaiting coroutine from the event loop once the reply has
// finished, never from inside the manager's own signal emission.
struct ReplyFinished
{
    QNetworkReply *reply;
    // A reply that has already finished would not emit finished() again, so waiting for the signal
    // would hang.
    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> h) const
    {
        QObject::connect(reply, &QNetworkReply::finished, reply, [h]() mutable { h.resume(); },
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    void await_resume() const noexcept {}
};

// Errors Qt raises for an HTTP status: for us those are answers, not failures.
bool isStatusError(QNetworkReply::NetworkError e)
{
    // Relies on the order of Qt's enum, where the content errors and the server errors each form a
    // block. A 404 arrives as ContentNotFoundError, inside the first range; a 400 arrives as
    // ProtocolInvalidOperationError, which lies outside both and is named on its own.
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
        || e == QNetworkReply::ProtocolInvalidOperationError
        || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

// Header names and values go on the wire as given; a CR or LF would let a
// value coming from a playlist or an addon inject extra headers.
QByteArray headerSafe(QByteArray v)
{
    // Both characters are removed, not replaced: "a\r\nX: b" becomes "aX: b", still a single
    // header value.
    v.replace('\r', QByteArray()).replace('\n', QByteArray());
    return v;
}

HttpResponse failure(HttpError error, const QString &text, const QUrl &url)
{
    HttpResponse r;
    r.error = error;
    r.errorString = text;
    r.finalUrl = url;
    return r;
}

// Finds the charset parameter among the parts split at ";" and returns it in lower case, which
// text() relies on for its comparisons. For example, text/plain; charset="UTF-8" gives utf-8.
// Empty when there is no such parameter.
QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.size() > 8 && p.left(8).toLower() == "charset=") {
            QByteArray v = p.mid(8).trimmed();
            // Quotes are stripped only as a matching pair; a lone one stays part of the name.
            if (v.size() >= 2 && (v.startsWith('"') || v.startsWith('\'')) && v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            return v.trimmed().toLower();
        }
    }
    return {};
}

// Windows-1252 is common in playlists and subtitles and is not among the
// converters Qt always has; it is Latin-1 except for 0x80..0x9F.
QString decodeCp1252(const QByteArray &bytes)
{
    static const char16_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
    };
    // Each byte yields exactly one UTF-16 unit, so the length is known up front and the loop
    // overwrites all of the uninitialized string.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (const char c : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // miss the table range.
        const auto b = static_cast<unsigned char>(c);
        *d++ = (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return out;
}

} // namespace

bool HttpResponse::ok() const
{
    return error == HttpError::None && status >= 200 && status <= 299;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

qint64 HttpResponse::contentLength() const
{
    const QByteArray v = header("Content-Length").trimmed();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // A missing, unreadable or negative value gives -1, so 0 means that the server really
    // announced an empty body.
    return ok && n >= 0 ? n : -1;
}

QString HttpResponse::text() const
{
    const QByteArray charset = charsetOf(header("Content-Type"));
    // UTF-8 skips the converters and goes to decodeUtf8(), which also drops a byte-order mark.
    if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") {
        if (charset == "windows-1252" || charset == "cp1252" || charset == "x-cp1252")
            return decodeCp1252(body);
        QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid()) {
            QString s = decoder.decode(body);
            // A decode with errors is thrown away and the body is read as UTF-8 instead, as
            // happens for a charset name the decoder does not know.
            if (!decoder.hasError())
                return s;
        }
    }
    return decodeUtf8(body);
}

QNetworkAccessManager &Http::manager()
{
    if (!g_manager) {
        auto *app = QCoreApplication::instance();
        auto *nam = new QNetworkAccessManager;
        if (app && QThread::currentThread() != app->thread())
            nam->moveToThread(app->thread());
        // Gone while the application object still exists: TLS sockets closed
        // later would reach for it.
        if (app)
            qAddPostRoutine(destroyManager);
        // Redirects are followed by Http::run, never by Qt, which would send
        // every header of the first request to whatever host is named; the
        // per-request attribute repeats it so no caller can loosen it.
        nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        // The desktop's proxy settings (http_proxy, https_proxy, no_proxy on
        // Linux; the system's on Windows and macOS) for every request.
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        g_manager = nam;
    }
    return *g_manager;
}

QCoro::Task<HttpResponse> Http::get(const QUrl &url, const HttpHeaders &headers, int timeoutMs)
{
    return send(HttpRequest{url, "GET", headers, {}, timeoutMs, {}});
}

QCoro::Task<HttpResponse> Http::post(const QUrl &url, const QByteArray &body, const HttpHeaders &headers,
                                     int timeoutMs)
{
    return send(HttpRequest{url, "POST", headers, body, timeoutMs, {}});
}

QCoro::Task<HttpResponse> Http::del(const QUrl &url, const HttpHeaders &headers, int timeoutMs)
{
    return send(HttpRequest{url, "DELETE", headers, {}, timeoutMs, {}});
}

QCoro::Task<HttpResponse> Http::getRange(const QUrl &url, qint64 from, std::optional<qint64> to,
                                         const HttpHeaders &headers, int timeoutMs)
{
    HttpHeaders h = headers;
    // Both ends are inclusive: from 100 to 199 asks for 100 bytes.
    QByteArray range = "bytes=" + QByteArray::number(from) + '-';
    if (to)
        range += QByteArray::number(*to);
    // Appended last, and setRawHeader() in run() overwrites an earlier value, so this range wins
    // over a Range header passed by the caller.
    h.append({"Range", range});
    return send(HttpRequest{url, "GET", h, {}, timeoutMs, {}});
}

QCoro::Task<HttpResponse> Http::send(HttpRequest req)
{
    // A null sink makes run() keep the body in memory and apply maxBodyBytes.
    return run(std::move(req), nullptr, {});
}

QCoro::Task<HttpResponse> Http::download(const QUrl &url, QIODevice *sink,
                                         std::function<void(qint64, qint64)> progress,
                                         const HttpHeaders &headers, int timeoutMs)
{
    return run(HttpRequest{url, "GET", headers, {}, timeoutMs, {}}, sink, std::move(progress));
}

namespace {

// What an answer read into memory may have waiting in Qt's buffer: an eighth
// of its cap, within these bounds (smaller buffers slow big answers down).
constexpr qint64 kInFlightMin = 256 * 1024;
constexpr qint64 kInFlightMax = 16 * 1024 * 1024;

// One request and its answer, redirects not followed.
QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &nam, const HttpRequest &req, QIODevice *sink,
                                   const std::function<void(qint64, qint64)> &progress)
{
    QNetworkRequest request(req.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    bool hasContentType = false;
    for (const auto &[name, value] : req.headers) {
        const QByteArray n = headerSafe(name);
        if (n.isEmpty())
            continue;
        hasContentType = hasContentType || n.compare("Content-Type", Qt::CaseInsensitive) == 0;
        request.setRawHeader(n, headerSafe(value));
    }
    const QByteArray method = req.method.toUpper();
    if (!req.body.isEmpty() && !hasContentType)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));

    QNetworkReply *reply = nullptr;
    if (method == "GET")
        reply = nam.get(request);
    else if (method == "HEAD")
        reply = nam.head(request);
    else if (method == "POST")
        reply = nam.post(request, req.body);
    else if (method == "PUT")
        reply = nam.put(request, req.body);
    else if (method == "DELETE" && req.body.isEmpty())
        reply = nam.deleteResource(request);
    else
        reply = nam.sendCustomRequest(request, method, req.body);

    // Everything connected below is disconnected when this frame ends, so a
    // late signal of the (deleteLater'd) reply never touches a dead frame.
    const auto guard = std::make_unique<QObject>();
    bool timedOut = false;
    bool writeFailed = false;
    QString writeError;

    const auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, guard.get(), [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    if (req.timeoutMs > 0)
        timer->start(req.timeoutMs);

    if (req.abortWith) {
        QObject::connect(req.abortWith.data(), &QObject::destroyed, guard.get(), [reply] { reply->abort(); });
    }

    bool tooLarge = false;
    if (!sink && req.maxBodyBytes > 0) {
        // Qt reads the socket on a thread of its own; unthrottled, a fast
        // host gets far more than the cap into memory before the abort below
        // lands.
        reply->setReadBufferSize(std::clamp(req.maxBodyBytes / 8, kInFlightMin, kInFlightMax));
        // The announced length settles it at once; a body without one is
        // measured as it arrives.
        const auto checkSize = [&tooLarge, reply, limit = req.maxBodyBytes] {
            if (tooLarge)
                return;
            bool known = false;
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if ((known && announced > limit) || reply->bytesAvailable() > limit) {
                tooLarge = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, guard.get(), checkSize);
        QObject::connect(reply, &QNetworkReply::readyRead, guard.get(), checkSize);
    }

    QByteArray errorBody;   // a non-2xx answer of a download stays in the response
    qint64 received = 0;
    const auto drain = [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!reply->isOpen() || writeFailed || timedOut)
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (status < 200 || status > 299) {
            errorBody += chunk;
            return;
        }
        if (sink->write(chunk) != chunk.size()) {
            writeFailed = true;
            writeError = sink->errorString();
            reply->abort();
            return;
        }
        received += chunk.size();
        if (progress) {
            bool ok = false;
            const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            progress(received, ok ? total : -1);
        }
    };
    // An answer kept in memory is taken as it arrives, straight into one
    // buffer: reading megabytes in one go at the end (and copying them again
    // as the buffer grows) would hold the interface thread for frames.
    QByteArray body;
    const auto take = [&] {
        if (tooLarge || !reply->isOpen())
            return;
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        const qsizetype at = body.size();
        if (req.maxBodyBytes > 0 && at + available > req.maxBodyBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (at + available > body.capacity()) {
            bool known = false;
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            qint64 room = std::max<qint64>(at + available, qint64(body.capacity()) * 2);
            if (known && announced >= at + available && (req.maxBodyBytes <= 0 || announced <= req.maxBodyBytes))
                room = announced;
            body.reserve(qsizetype(room));
        }
        body.resize(at + qsizetype(available));
        const qint64 got = reply->read(body.data() + at, available);
        body.resize(at + qsizetype(std::max<qint64>(got, 0)));
    };
    if (!sink)
        QObject::connect(reply, &QNetworkReply::readyRead, guard.get(), take);
    if (sink) {
        QObject::connect(reply, &QNetworkReply::readyRead, guard.get(), [&] {
            // The limit of a download covers the start of the answer and
            // then each gap between chunks, not the whole transfer.
            if (req.timeoutMs > 0 && !timedOut)
                timer->start(req.timeoutMs);
            drain();
        });
    }

    co_await ReplyFinished{reply};
    timer->stop();

    HttpResponse out;
    out.finalUrl = reply->url();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.headers = reply->rawHeaderPairs();
    if (sink) {
        drain();    // bytes that arrived together with the end of the transfer
        out.body = errorBody;
    } else if (!tooLarge) {
        take();
        if (!tooLarge)
            out.body = std::move(body);
    }

    const QNetworkReply::NetworkError err = reply->error();
    if (tooLarge) {
        out.error = HttpError::Network;
        out.errorString = QStringLiteral("The answer is larger than %1 bytes").arg(req.maxBodyBytes);
    } else if (writeFailed) {
        out.error = HttpError::Network;
        out.errorString = QStringLiteral("Could not write the download: ") + writeError;
    } else if (timedOut) {
        out.error = HttpError::Timeout;
        out.errorString = QStringLiteral("Timed out after %1 ms").arg(req.timeoutMs);
    } else if (err == QNetworkReply::NoError || (out.status > 0 && isStatusError(err))) {
        out.error = HttpError::None;
    } else {
        out.errorString = reply->errorString();
        switch (err) {
        case QNetworkReply::SslHandshakeFailedError:
            out.error = HttpError::Tls;
            break;
        case QNetworkReply::OperationCanceledError:
            out.error = HttpError::Canceled;
            break;
        case QNetworkReply::TimeoutError:
            out.error = HttpError::Timeout;
            break;
        default:
            out.error = HttpError::Network;
            break;
        }
    }
    reply->deleteLater();
    co_return out;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool isCredentialHeader(const QByteArray &name)
{
    for (const char *c : Http::kCredentialHeaders) {
        if (name.compare(c, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isContentHeader(const QByteArray &name)
{
    return name.size() > 8 && name.left(8).compare("content-", Qt::CaseInsensitive) == 0;
}

} // namespace

bool Http::sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

std::optional<HttpRequest> Http::redirected(const HttpRequest &from, int status, const QUrl &target,
                                            QString *why)
{
    const auto refuse = [why](const QString &reason) -> std::optional<HttpRequest> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return refuse(QStringLiteral("Redirect to an unsupported address refused"));
    if (from.url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && scheme != u"https")
        return refuse(QStringLiteral("Redirect from https to http refused"));

    HttpRequest next = from;
    next.url = target;
    const QByteArray method = from.method.toUpper();
    // As browsers do: a POST answered 301 or 302, and anything but GET or
    // HEAD answered 303, goes on as a GET without its body.
    if (((status == 301 || status == 302) && method == "POST")
        || (status == 303 && method != "GET" && method != "HEAD")) {
        next.method = "GET";
        next.body.clear();
        next.headers.removeIf([](const auto &h) { return isContentHeader(h.first); });
    }
    if (!sameOrigin(from.url, target)) {
        // What was sent for one origin is never handed to another: the
        // session headers stay behind, and a body (a password, say) is not
        // sent on at all.
        if (!next.body.isEmpty())
            return refuse(QStringLiteral("Redirect of a request body to another origin refused"));
        next.headers.removeIf([](const auto &h) { return isCredentialHeader(h.first); });
    }
    return next;
}

QCoro::Task<HttpResponse> Http::run(HttpRequest req, QIODevice *sink,
                                    std::function<void(qint64, qint64)> progress)
{
    const QString scheme = req.url.scheme().toLower();
    if (!req.url.isValid() || req.url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        co_return failure(HttpError::Network, QStringLiteral("Unsupported URL"), req.url);

    QNetworkAccessManager &nam = manager();
    if (QThread::currentThread() != nam.thread())
        co_return failure(HttpError::Network, QStringLiteral("HTTP used off the interface thread"), req.url);

    // The time limit of a request in memory covers all of its redirects; a
    // download's limit is about gaps, so every hop gets it whole.
    QElapsedTimer started;
    started.start();
    const int limitMs = req.timeoutMs;
    HttpRequest hop = std::move(req);
    for (int hops = 0;; ++hops) {
        if (!sink && limitMs > 0) {
            const qint64 left = limitMs - started.elapsed();
            if (left <= 0) {
                HttpResponse late = failure(HttpError::Timeout, QStringLiteral("Timed out after %1 ms").arg(limitMs),
                                            hop.url);
                co_return late;
            }
            hop.timeoutMs = int(left);
        }
        HttpResponse r = co_await exchange(nam, hop, sink, progress);
        if (r.error != HttpError::None || !isRedirectStatus(r.status) || r.header("Location").isEmpty()) {
            if (r.error == HttpError::Timeout && !sink && limitMs > 0)
                r.errorString = QStringLiteral("Timed out after %1 ms").arg(limitMs);
            co_return r;
        }
        if (hops >= kMaxRedirects)
            co_return failure(HttpError::Network, QStringLiteral("Too many redirects"), hop.url);
        const QUrl target = hop.url.resolved(QUrl::fromEncoded(r.header("Location").trimmed()));
        QString why;
        std::optional<HttpRequest> next = redirected(hop, r.status, target, &why);
        if (!next)
            co_return failure(HttpError::Network, why, hop.url);
        hop = std::move(*next);
    }
}

} // namespace vexto
