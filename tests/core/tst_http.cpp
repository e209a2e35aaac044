#include "http.h"
#include "loopback_server.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>

using namespace vexto;
using vexto::test::LoopbackServer;

namespace {

// Self-signed certificates for 127.0.0.1 (valid 2000-2099). The first is
// added to the trusted authorities by the test, the second never is.
const char kTrustedCert[] = R"(-----BEGIN CERTIFICATE-----
MIIBZzCCAQ2gAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjA5OTEyMzEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABMAHi++nAqEx6Qck
IppJcyHpZO/UBHUMmwU/H1MJVbawy6YQbMAmhaClxrL+SlmwnpGjfkZeVStOymYK
F9mYprWjTjBMMA8GA1UdEwEB/wQFMAMBAf8wGgYDVR0RBBMwEYcEfwAAAYIJbG9j
YWxob3N0MB0GA1UdDgQWBBSsAjcLAv9IQ+PdEBjOH3+qEIdtvjAKBggqhkjOPQQD
AgNIADBFAiAvRXwrK7HRDZSs5ef+2MiRO0r6+08oTJvMDKhDbfIQugIhAMwCGksE
uUIfb92n0uib8C9m1XqBfQnKe1HXYhE7E6Qu
-----END CERTIFICATE-----
)";
const char kTrustedKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg8YQqsHHYxEQU2P8A
q/o3ql8l5qi2Sr1HgnynaYQ8qduhRANCAATAB4vvpwKhMekHJCKaSXMh6WTv1AR1
DJsFPx9TCVW2sMumEGzAJoWgpcay/kpZsJ6Ro35GXlUrTspmChfZmKa1
-----END PRIVATE KEY-----
)";
const char kUntrustedCert[] = R"(-----BEGIN CERTIFICATE-----
MIIBZzCCAQ2gAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjA5OTEyMzEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABN+Bdy/EphL/MOjX
hJdQbolbS4LNr3ynXjnNVbRK4kj+IAXP0Wg+TYo6mElPTerYz83hgVNApO5hnvrM
EwkrirGjTjBMMA8GA1UdEwEB/wQFMAMBAf8wGgYDVR0RBBMwEYcEfwAAAYIJbG9j
YWxob3N0MB0GA1UdDgQWBBRP8TvTq9Tw9AFgMm2QaV/6G8MiwjAKBggqhkjOPQQD
AgNIADBFAiEA63O0QarhEUIeYkEoH4hHN62kU7gl2P7ZjABRtrv/aJACIA0zWcTF
lG5Zac60fgA0hiymt1ymoDubFktMuFXIha5O
-----END CERTIFICATE-----
)";
const char kUntrustedKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg9u606MiIuD6SCLP4
r0LJKZzThjzBrqZFKtGRpV6ed06hRANCAATfgXcvxKYS/zDo14SXUG6JW0uCza98
p145zVW0SuJI/iAFz9FoPk2KOphJT03q2M/N4YFTQKTuYZ76zBMJK4qx
-----END PRIVATE KEY-----
)";

// What the echo handler saw of the last request.
struct Seen
{
    std::mutex lock;
    std::string method, path, custom, evil, body, contentType;
};

QByteArray fileBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xff);
    return b;
}

} // namespace

Q_DECLARE_METATYPE(vexto::HttpError)

class TstHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void requestReachesServer_data();
    void requestReachesServer();
    void statusIsAnAnswer_data();
    void statusIsAnAnswer();
    void failures_data();
    void failures();
    void text_data();
    void text();
    void range_data();
    void range();
    void download();
    void downloadOfErrorKeepsSinkEmpty();
    void bodyLimit_data();
    void bodyLimit();
    void redirects_data();
    void redirects();
    void credentialsStayWithTheirOrigin_data();
    void credentialsStayWithTheirOrigin();
    void tlsErrorIsNeverIgnored();
    void systemProxyIsUsed();

private:
    QTemporaryDir m_dir;
    LoopbackServer m_server;
    Seen m_seen;
    std::atomic<bool> m_release{false};
    std::mutex m_textLock;
    std::string m_textBody, m_textType;
    QByteArray m_file;
    std::unique_ptr<LoopbackServer> m_tls, m_badTls;
    // A second origin (127.0.0.2) that redirects land on, and what the
    // first and the second saw of the last request.
    LoopbackServer m_other;
    struct Received
    {
        bool asked = false;
        std::string method, authorization, device, cookie, body;
    };
    std::mutex m_receivedLock;
    Received m_atFirst, m_atSecond;
};

void TstHttp::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_file = fileBytes(300 * 1024 + 17);
    QDir(m_dir.path()).mkpath(QStringLiteral("files"));
    QFile f(m_dir.filePath(QStringLiteral("files/blob.bin")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(m_file);
    f.close();

    auto &s = m_server.http();
    auto echo = [this](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard g(m_seen.lock);
        m_seen.method = req.method;
        m_seen.path = req.path;
        m_seen.custom = req.get_header_value("X-Custom");
        m_seen.evil = req.get_header_value("X-Evil");
        m_seen.body = req.body;
        m_seen.contentType = req.get_header_value("Content-Type");
        res.set_content("echo:" + req.method + ":" + req.body, "text/plain");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Delete("/echo", echo);
    s.Get(R"(/status/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
        res.status = std::stoi(req.matches[1]);
        res.set_content("body of " + std::string(req.matches[1]), "text/plain");
    });
    s.Get("/slow", [this](const httplib::Request &, httplib::Response &res) {
        // Waits until the test lets go (or 5 s), so tear-down never hangs.
        for (int i = 0; i < 500 && !m_release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    s.Get("/text", [this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard g(m_textLock);
        res.set_content(m_textBody, m_textType.c_str());
    });
    // 640 KB in chunks, without a Content-Length.
    s.Get("/chunked", [](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
            if (offset >= 640 * 1024) {
                sink.done();
                return true;
            }
            const std::string chunk(64 * 1024, 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    s.Get("/redirect/same", [](const httplib::Request &, httplib::Response &res) {
        res.set_redirect("/echo");
    });
    // /r/<status>/<same|other>: a redirect to /landing here or on the second
    // origin; /landing records what arrived.
    const auto record = [this](Received &where, const httplib::Request &req) {
        std::lock_guard g(m_receivedLock);
        where.asked = true;
        where.method = req.method;
        where.authorization = req.get_header_value("Authorization");
        where.device = req.get_header_value("X-Vexto-Device-ID");
        where.cookie = req.get_header_value("Cookie");
        where.body = req.body;
    };
    const auto redirect = [this, record](const httplib::Request &req, httplib::Response &res) {
        record(m_atFirst, req);
        res.status = std::stoi(req.matches[1]);
        res.set_header("Location", req.matches[2] == "same" ? std::string("/landing")
                                                             : m_other.url(QStringLiteral("/landing")).toString().toStdString());
    };
    const auto landingHere = [this, record](const httplib::Request &req, httplib::Response &res) {
        record(m_atSecond, req);
        res.set_content("landed", "text/plain");
    };
    s.Get(R"(/r/(\d+)/(same|other))", redirect);
    s.Post(R"(/r/(\d+)/(same|other))", redirect);
    s.Delete(R"(/r/(\d+)/(same|other))", redirect);
    s.Get("/landing", landingHere);
    s.Post("/landing", landingHere);
    s.Delete("/landing", landingHere);
    m_other.http().Get("/landing", landingHere);
    m_other.http().Post("/landing", landingHere);
    m_other.http().Delete("/landing", landingHere);
    QVERIFY(m_other.start("127.0.0.2"));
    QVERIFY(s.set_mount_point("/files", m_dir.filePath(QStringLiteral("files")).toStdString()));
    QVERIFY(m_server.start());

    // https servers: one the client trusts, one it does not.
    const auto write = [this](const QString &name, const char *pem) {
        QFile out(m_dir.filePath(name));
        return out.open(QIODevice::WriteOnly) && out.write(pem) > 0;
    };
    QVERIFY(write(QStringLiteral("trusted.crt"), kTrustedCert));
    QVERIFY(write(QStringLiteral("trusted.key"), kTrustedKey));
    QVERIFY(write(QStringLiteral("untrusted.crt"), kUntrustedCert));
    QVERIFY(write(QStringLiteral("untrusted.key"), kUntrustedKey));
    m_tls = std::make_unique<LoopbackServer>(m_dir.filePath(QStringLiteral("trusted.crt")).toStdString(),
                                             m_dir.filePath(QStringLiteral("trusted.key")).toStdString());
    m_badTls = std::make_unique<LoopbackServer>(m_dir.filePath(QStringLiteral("untrusted.crt")).toStdString(),
                                                m_dir.filePath(QStringLiteral("untrusted.key")).toStdString());
    const QUrl plainEcho = m_server.url(QStringLiteral("/echo"));
    m_tls->http().Get("/hello", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("secure hello", "text/plain");
    });
    m_tls->http().Get("/downgrade", [plainEcho](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(plainEcho.toString().toStdString());
    });
    m_badTls->http().Get("/hello", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("should not be read", "text/plain");
    });
    QVERIFY(m_tls->start());
    QVERIFY(m_badTls->start());

    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromData(kTrustedCert, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(conf);
}

void TstHttp::cleanupTestCase()
{
    // Idle keep-alive connections would hold the servers' threads for seconds.
    Http::manager().clearConnectionCache();
    m_release = true;
    m_server.stop();
    m_other.stop();
    m_tls.reset();
    m_badTls.reset();
}

void TstHttp::requestReachesServer_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("customHeader");
    QTest::addColumn<QByteArray>("customSeen");
    QTest::addColumn<QByteArray>("contentTypeSeen");

    QTest::newRow("GET with header") << QByteArray("GET") << QByteArray() << QByteArray("abc 123")
                                     << QByteArray("abc 123") << QByteArray();
    QTest::newRow("POST body") << QByteArray("POST") << QByteArray("{\"a\":1}") << QByteArray("x")
                               << QByteArray("x") << QByteArray("application/json");
    QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray() << QByteArray("gone")
                            << QByteArray("gone") << QByteArray();
    // A value from a playlist must not be able to add a header of its own.
    QTest::newRow("CR LF stripped") << QByteArray("GET") << QByteArray() << QByteArray("v\r\nX-Evil: 1")
                                    << QByteArray("vX-Evil: 1") << QByteArray();
}

void TstHttp::requestReachesServer()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, customHeader);
    QFETCH(QByteArray, customSeen);
    QFETCH(QByteArray, contentTypeSeen);

    const QUrl url = m_server.url(QStringLiteral("/echo"));
    HttpHeaders headers{{"X-Custom", customHeader}};
    if (!contentTypeSeen.isEmpty())
        headers.append({"Content-Type", contentTypeSeen});
    HttpResponse r;
    if (method == "GET")
        r = QCoro::waitFor(Http::get(url, headers));
    else if (method == "POST")
        r = QCoro::waitFor(Http::post(url, body, headers));
    else
        r = QCoro::waitFor(Http::del(url, headers));

    QCOMPARE(r.error, HttpError::None);
    QCOMPARE(r.status, 200);
    QVERIFY(r.ok());
    QCOMPARE(r.body, "echo:" + method + ":" + body);
    QCOMPARE(r.finalUrl, url);
    QCOMPARE(r.header("content-type"), QByteArray("text/plain"));

    std::lock_guard g(m_seen.lock);
    QCOMPARE(QByteArray::fromStdString(m_seen.method), method);
    QCOMPARE(QByteArray::fromStdString(m_seen.custom), customSeen);
    QVERIFY(m_seen.evil.empty());
    QCOMPARE(QByteArray::fromStdString(m_seen.body), body);
    if (!contentTypeSeen.isEmpty())
        QCOMPARE(QByteArray::fromStdString(m_seen.contentType), contentTypeSeen);
}

void TstHttp::statusIsAnAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("204") << 204;
    QTest::newRow("400") << 400;
    QTest::newRow("401") << 401;
    QTest::newRow("404") << 404;
    QTest::newRow("418") << 418;
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
}

void TstHttp::statusIsAnAnswer()
{
    QFETCH(int, status);
    const HttpResponse r = QCoro::waitFor(Http::get(m_server.url(QStringLiteral("/status/%1").arg(status))));
    QCOMPARE(r.error, HttpError::None);
    QVERIFY2(r.errorString.isEmpty(), qPrintable(r.errorString));
    QCOMPARE(r.status, status);
    QCOMPARE(r.ok(), status < 300);
    if (status != 204)
        QCOMPARE(r.body, QByteArray("body of ") + QByteArray::number(status));
}

void TstHttp::failures_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<HttpError>("expected");
    QTest::newRow("time limit") << "slow" << HttpError::Timeout;
    QTest::newRow("refused") << "refused" << HttpError::Network;
    QTest::newRow("file scheme") << "file" << HttpError::Network;
    QTest::newRow("owner destroyed") << "owner" << HttpError::Canceled;
}

void TstHttp::failures()
{
    QFETCH(QString, what);
    QFETCH(HttpError, expected);

    HttpResponse r;
    if (what == u"slow") {
        r = QCoro::waitFor(Http::get(m_server.url(QStringLiteral("/slow")), {}, 200));
    } else if (what == u"refused") {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        r = QCoro::waitFor(Http::get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
    } else if (what == u"file") {
        r = QCoro::waitFor(Http::get(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("files/blob.bin")))));
    } else {
        auto *owner = new QObject;
        QTimer::singleShot(50, owner, [owner] { delete owner; });
        HttpRequest req;
        req.url = m_server.url(QStringLiteral("/slow"));
        req.abortWith = owner;
        r = QCoro::waitFor(Http::send(req));
    }
    QCOMPARE(r.error, expected);
    QVERIFY(!r.ok());
    QVERIFY(!r.errorString.isEmpty());
}

void TstHttp::text_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("expected");

    QTest::newRow("latin-1 declared") << QByteArray("caf\xe9 ni\xf1o") << QByteArray("text/plain; charset=ISO-8859-1")
                                      << QStringLiteral(u"café niño");
    QTest::newRow("quoted charset") << QByteArray("caf\xe9") << QByteArray("text/plain; charset=\"iso-8859-1\"")
                                    << QStringLiteral(u"café");
    QTest::newRow("windows-1252") << QByteArray("\x80 \x93x\x94") << QByteArray("text/plain;charset=windows-1252")
                                  << QStringLiteral(u"€ “x”");
    QTest::newRow("utf-8 by default") << QByteArray("se\xc3\xb1or") << QByteArray("text/plain")
                                      << QStringLiteral(u"señor");
    QTest::newRow("malformed utf-8 replaced") << QByteArray("a\xff" "b\xc3") << QByteArray("application/json")
                                              << QStringLiteral(u"a\uFFFDb\uFFFD");
    QTest::newRow("cut sequence is one replacement") << QByteArray("x\xf0\x9f\x98") << QByteArray("text/plain")
                                                     << QStringLiteral(u"x\uFFFD");
    QTest::newRow("unknown charset reads as utf-8") << QByteArray("\xc3\xa9") << QByteArray("text/plain; charset=x-nonsense")
                                                    << QStringLiteral(u"é");
}

void TstHttp::text()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, expected);
    {
        std::lock_guard g(m_textLock);
        m_textBody = body.toStdString();
        m_textType = contentType.toStdString();
    }
    const HttpResponse r = QCoro::waitFor(Http::get(m_server.url(QStringLiteral("/text"))));
    QVERIFY(r.ok());
    QCOMPARE(r.body, body);
    QCOMPARE(r.text(), expected);
}

void TstHttp::range_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");   // -1: open-ended
    QTest::newRow("inner slice") << qint64(10) << qint64(19);
    QTest::newRow("subtitle sniff") << qint64(0) << qint64(60000);
    QTest::newRow("open end") << qint64(300 * 1024) << qint64(-1);
}

void TstHttp::range()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    const std::optional<qint64> end = to < 0 ? std::nullopt : std::optional<qint64>(to);
    const HttpResponse r = QCoro::waitFor(Http::getRange(m_server.url(QStringLiteral("/files/blob.bin")), from, end));
    QCOMPARE(r.error, HttpError::None);
    QCOMPARE(r.status, 206);
    const qint64 last = to < 0 ? m_file.size() - 1 : to;
    QCOMPARE(r.body, m_file.mid(from, last - from + 1));
    QCOMPARE(r.header("Content-Range"),
             QByteArray("bytes %1-%2/%3").replace("%1", QByteArray::number(from)).replace("%2", QByteArray::number(last))
                 .replace("%3", QByteArray::number(m_file.size())));
}

void TstHttp::download()
{
    QBuffer sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    QList<QPair<qint64, qint64>> calls;
    const HttpResponse r = QCoro::waitFor(Http::download(
        m_server.url(QStringLiteral("/files/blob.bin")), &sink,
        [&calls](qint64 received, qint64 total) { calls.append({received, total}); }));
    QCOMPARE(r.error, HttpError::None);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.contentLength(), qint64(m_file.size()));
    QVERIFY(r.body.isEmpty());
    QCOMPARE(sink.data(), m_file);
    QVERIFY(!calls.isEmpty());
    qint64 previous = 0;
    for (const auto &[received, total] : calls) {
        QCOMPARE(total, qint64(m_file.size()));
        QVERIFY(received > previous);
        previous = received;
    }
    QCOMPARE(calls.last().first, qint64(m_file.size()));
}

void TstHttp::downloadOfErrorKeepsSinkEmpty()
{
    QBuffer sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    int calls = 0;
    const HttpResponse r = QCoro::waitFor(Http::download(m_server.url(QStringLiteral("/status/404")), &sink,
                                                         [&calls](qint64, qint64) { ++calls; }));
    QCOMPARE(r.error, HttpError::None);
    QCOMPARE(r.status, 404);
    QCOMPARE(r.body, QByteArray("body of 404"));
    QVERIFY(sink.data().isEmpty());
    QCOMPARE(calls, 0);
}

// A body over the limit is never handed over, whether its length is
// announced or only found out while it arrives.
void TstHttp::bodyLimit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("read");
    const qint64 blob = 300 * 1024 + 17;
    QTest::newRow("announced, exactly the limit") << "/files/blob.bin" << blob << true;
    QTest::newRow("announced, one byte over") << "/files/blob.bin" << blob - 1 << false;
    QTest::newRow("chunked, under") << "/chunked" << qint64(640 * 1024) << true;
    QTest::newRow("chunked, over") << "/chunked" << qint64(200 * 1024) << false;
}

void TstHttp::bodyLimit()
{
    QFETCH(QString, path);
    QFETCH(qint64, limit);
    QFETCH(bool, read);
    HttpRequest req;
    req.url = m_server.url(path);
    req.maxBodyBytes = limit;
    const HttpResponse r = QCoro::waitFor(Http::send(req));
    if (read) {
        QCOMPARE(r.error, HttpError::None);
        QVERIFY(r.ok());
        // Taken piece by piece as it arrived: every byte in its place.
        QCOMPARE(r.body, path == u"/chunked" ? QByteArray(640 * 1024, 'x') : m_file);
    } else {
        QCOMPARE(r.error, HttpError::Network);
        QVERIFY(!r.ok());
        QVERIFY(r.body.isEmpty());
        QVERIFY(r.errorString.contains(QString::number(limit)));
    }
}

void TstHttp::redirects_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<HttpError>("expected");
    QTest::addColumn<QString>("finalPath");
    QTest::newRow("http to http followed") << "plain" << HttpError::None << "/echo";
    QTest::newRow("https served") << "tls" << HttpError::None << "/hello";
    QTest::newRow("https to http refused") << "downgrade" << HttpError::Network << "";
}

void TstHttp::redirects()
{
    QFETCH(QString, start);
    QFETCH(HttpError, expected);
    QFETCH(QString, finalPath);

    QUrl url;
    if (start == u"plain")
        url = m_server.url(QStringLiteral("/redirect/same"));
    else if (start == u"tls")
        url = m_tls->url(QStringLiteral("/hello"));
    else
        url = m_tls->url(QStringLiteral("/downgrade"));
    {
        std::lock_guard g(m_seen.lock);
        m_seen.path.clear();
    }
    const HttpResponse r = QCoro::waitFor(Http::get(url));
    QCOMPARE(r.error, expected);
    if (expected == HttpError::None) {
        QCOMPARE(r.status, 200);
        QCOMPARE(r.finalUrl.path(), finalPath);
    } else {
        // The plain-http target was never asked.
        std::lock_guard g(m_seen.lock);
        QVERIFY(m_seen.path.empty());
    }
}

void TstHttp::credentialsStayWithTheirOrigin_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<QByteArray>("arrivesAs");   // empty: the redirect is refused
    QTest::addColumn<bool>("bodyArrives");

    for (const int status : {301, 302, 303, 307, 308}) {
        const QByteArray code = QByteArray::number(status);
        const bool keeps = status == 307 || status == 308;
        for (const bool same : {true, false}) {
            const char *where = same ? "same origin" : "other origin";
            QTest::addRow("GET %d %s", status, where) << QByteArray("GET") << status << same << QByteArray("GET") << false;
            QTest::addRow("DELETE %d %s", status, where)
                << QByteArray("DELETE") << status << same << QByteArray(status == 303 ? "GET" : "DELETE") << false;
            // A body goes on only with 307/308 and only to the same origin.
            QTest::addRow("POST %d %s", status, where)
                << QByteArray("POST") << status << same
                << QByteArray(keeps ? (same ? "POST" : "") : "GET") << (keeps && same);
        }
    }
}

// The session headers and a secret body reach the origin they were meant for
// and no other, whatever the kind of redirect.
void TstHttp::credentialsStayWithTheirOrigin()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(bool, sameOrigin);
    QFETCH(QByteArray, arrivesAs);
    QFETCH(bool, bodyArrives);
    {
        std::lock_guard g(m_receivedLock);
        m_atFirst = {};
        m_atSecond = {};
    }
    HttpRequest req;
    req.url = m_server.url(QStringLiteral("/r/%1/%2").arg(status).arg(sameOrigin ? "same" : "other"));
    req.method = method;
    req.headers = {{"Authorization", "Bearer secret-token"}, {"X-Vexto-Device-ID", "device-1"}, {"Cookie", "s=1"}};
    if (method == "POST")
        req.body = "email=a%40b.c&password=hunter2";
    const HttpResponse r = QCoro::waitFor(Http::send(req));

    std::lock_guard g(m_receivedLock);
    QVERIFY(m_atFirst.asked);
    QCOMPARE(m_atFirst.authorization, std::string("Bearer secret-token"));
    QCOMPARE(m_atFirst.device, std::string("device-1"));
    if (arrivesAs.isEmpty()) {
        QCOMPARE(r.error, HttpError::Network);
        QVERIFY(!m_atSecond.asked);
        return;
    }
    QCOMPARE(r.error, HttpError::None);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, QByteArray("landed"));
    QCOMPARE(r.finalUrl.host(), sameOrigin ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.0.2"));
    QVERIFY(m_atSecond.asked);
    QCOMPARE(QByteArray::fromStdString(m_atSecond.method), arrivesAs);
    QCOMPARE(m_atSecond.body.empty(), !bodyArrives);
    if (sameOrigin) {
        QCOMPARE(m_atSecond.authorization, std::string("Bearer secret-token"));
        QCOMPARE(m_atSecond.device, std::string("device-1"));
    } else {
        QVERIFY(m_atSecond.authorization.empty());
        QVERIFY(m_atSecond.device.empty());
        QVERIFY(m_atSecond.cookie.empty());
    }
}

void TstHttp::tlsErrorIsNeverIgnored()
{
    const HttpResponse r = QCoro::waitFor(Http::get(m_badTls->url(QStringLiteral("/hello"))));
    QCOMPARE(r.error, HttpError::Tls);
    QCOMPARE(r.status, 0);
    QVERIFY(r.body.isEmpty());
    QVERIFY(!r.errorString.isEmpty());
}

QTEST_GUILESS_MAIN(TstHttp)
#include "tst_http.moc"

// The proxy the system names (http_proxy here, as on a Linux desktop) carries
// the request, addressed by its whole URL; no_proxy hosts go direct.
void TstHttp::systemProxyIsUsed()
{
#ifdef Q_OS_WIN
    // The program asks Qt for the system's proxy there too, which Windows
    // keeps in the user's Internet settings rather than in the environment.
    QSKIP("Windows takes the system proxy from the user's Internet settings, not from http_proxy: the case "
          "would have to set the user's own proxy, which every other program follows too");
#endif
    QTcpServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    QByteArray pedido;
    connect(&proxy, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *s = proxy.nextPendingConnection();
        connect(s, &QTcpSocket::readyRead, s, [s, &pedido] {
            pedido += s->readAll();
            if (pedido.contains("\r\n\r\n"))
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        });
    });
    const QByteArray antes = qgetenv("http_proxy"), antesNo = qgetenv("no_proxy");
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.serverPort()));
    qputenv("no_proxy", "direct.invalid");
    const HttpResponse r = QCoro::waitFor(Http::get(QUrl(QStringLiteral("http://vexto-proxy-check.invalid/ruta?x=1")), {}, 5000));
    const HttpResponse directo = QCoro::waitFor(Http::get(QUrl(QStringLiteral("http://direct.invalid/")), {}, 5000));
    qputenv("http_proxy", antes);
    qputenv("no_proxy", antesNo);
    QCOMPARE(r.error, HttpError::None);
    QCOMPARE(r.body, QByteArray("ok"));
    QVERIFY2(pedido.startsWith("GET http://vexto-proxy-check.invalid/ruta?x=1 HTTP/1.1\r\n"), pedido.constData());
    QCOMPARE(directo.error, HttpError::Network);
}
