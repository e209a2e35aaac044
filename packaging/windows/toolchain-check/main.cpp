// Uses each library of the Windows tool chain once, the way the program does,
// and prints one line per check; exits non-zero when any fails.
#include <QCoroNetworkReply>
#include <QCoroQmlTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslSocket>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <httplib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <mpv/client.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <qrencode.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Raised by check and read once at the end of main, where a non-zero count becomes exit status 1.
int failures = 0;

void check(const char *what, bool ok, const QString &detail = {})
{
    // A detail is preceded by ": " and left out when empty, so a passing check prints either "ok
    // zlib: <version>" or just "ok   QCoro".
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what, detail.isEmpty() ? "" : ": ",
                qPrintable(detail));
    // Flushed line by line, so the results so far are still visible if a later library crashes the
    // process.
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

QCoro::Task<int> afterTimer()
{
    // The timer lives in the coroutine's frame and so survives the suspension. co_await resumes
    // when it fires, which takes a running event loop; the 42 that main waits for therefore proves
    // that QCoro resumed the coroutine.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    co_return 42;
}

// Runs the event loop until done() or ten seconds.
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    // Each pass handles pending events for at most about 50 ms and then asks done() again, so a
    // callback that sets a flag ends the wait soon after.
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asked once more instead of returning a fixed value: a condition met during the last pass
    // counts even when the ten seconds are over.
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the checks because timers, QML and the keychain jobs below need an application
    // object and its event dispatcher.
    QGuiApplication app(argc, argv);

    // qVersion() is the library loaded at run time, QT_VERSION_STR the headers compiled against.
    // They differ when the wrong Qt DLLs lie next to the program.
    check("Qt", QString::fromLatin1(qVersion()) == QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));

    const auto backends = QSslSocket::availableBackends();
    check("TLS through Schannel", backends.contains(QStringLiteral("schannel")) && QSslSocket::supportsSsl(),
          backends.join(QLatin1Char(' ')));

    {
        // The inner block ends the lives of db and the query before removeDatabase below, which
        // must not run while objects still use the connection. version stays empty if the driver
        // is missing, opening fails or the query gives no row, and empty is what fails the check.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QString version;
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT sqlite_version()"), db);
            if (query.next())
                version = query.value(0).toString();
        }
        check("SQLite through Qt", !version.isEmpty(), version);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));

    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            import QtQuick.Layouts
            import QtQuick.Shapes
            ColumnLayout {
                Button { text: "a" }
                Shape { ShapePath { PathLine { x: 10; y: 10 } } }
            }
        )", QUrl(QStringLiteral("qrc:/check.qml")));
        // create() gives null when an import or type cannot be loaded, and errorString() then says
        // which one. root is declared after the engine, so it is destroyed first.
        std::unique_ptr<QObject> root(component.create());
        check("QML: Qt Quick, Controls, Layouts, Shapes", root != nullptr, component.errorString().trimmed());
    }

    {
        auto task = afterTimer();
        int value = 0;
        // The task has already run up to its co_await by now; the callback stores its result when
        // the timer fires inside waitUntil, turning value from 0 to 42.
        task.then([&value](int v) { value = v; });
        check("QCoro", waitUntil([&value] { return value == 42; }));
    }

    {
        // The null video and audio outputs let mpv start without a window or a sound device.
        // Options go in before mpv_initialize, and the && chain stops at the first step that
        // fails.
        mpv_handle *mpv = mpv_create();
        bool ok = mpv && mpv_set_option_string(mpv, "vo", "null") >= 0
            && mpv_set_option_string(mpv, "ao", "null") >= 0 && mpv_initialize(mpv) >= 0;
        char *ffmpeg = ok ? mpv_get_property_string(mpv, "ffmpeg-version") : nullptr;
        // The client API version packs the major number in the upper 16 bits and the minor in the
        // lower 16: 0x20003 prints as 2.3.
        check("libmpv", ok && ffmpeg, QStringLiteral("client API %1.%2, FFmpeg %3")
                                          .arg(mpv_client_api_version() >> 16)
                                          .arg(mpv_client_api_version() & 0xffff)
                                          .arg(QString::fromUtf8(ffmpeg ? ffmpeg : "?")));
        // The property string was allocated by libmpv, so it goes back through mpv_free, before
        // the handle is destroyed.
        mpv_free(ffmpeg);
        if (mpv)
            mpv_terminate_destroy(mpv);
    }

    {
        // An Ed25519 private key is 32 raw bytes of any value, so a null key here points to the
        // library and not to the seed.
        unsigned char seed[32] = {1};
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed), &EVP_PKEY_free);
        check("OpenSSL Ed25519", key != nullptr, QString::fromLatin1(OPENSSL_VERSION_TEXT));
    }

    {
        // Version 0 lets the library pick the smallest symbol that holds the text at level M.
        QRcode *code = QRcode_encodeString("https://example.invalid/tv", 0, QR_ECLEVEL_M, QR_MODE_8, 1);
        check("libqrencode", code && code->width > 0);
        QRcode_free(code);
    }

    {
        const char xml[] = "<tv><channel id=\"a\"/></tv>";
        // The length leaves out the literal's closing NUL, which is not part of the document.
        // XML_PARSE_NONET keeps the parser from fetching anything over the network.
        xmlDocPtr doc = xmlReadMemory(xml, sizeof xml - 1, "guide.xml", nullptr, XML_PARSE_NONET);
        check("libxml2", doc != nullptr, QString::fromLatin1(LIBXML_DOTTED_VERSION));
        xmlFreeDoc(doc);
    }

    // Guides declared in other encodings: windows-1251 through iconv (Windows'
    // code pages), ISO-8859-16, which Windows has no code page for, through
    // libxml2's own table.
    const auto decoded = [](const QByteArray &xml) {
        // Stays empty when the document does not parse, which then fails the comparison. libxml2
        // holds content as UTF-8 whatever the declared encoding, hence fromUtf8; the content is a
        // copy with its own xmlFree, apart from the document's.
        QString text;
        xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "guide.xml", nullptr, XML_PARSE_NONET);
        if (doc) {
            xmlChar *content = xmlNodeGetContent(xmlDocGetRootElement(doc));
            text = QString::fromUtf8(reinterpret_cast<const char *>(content));
            xmlFree(content);
            xmlFreeDoc(doc);
        }
        return text;
    };
    // Wine's console shows no Cyrillic: the code points.
    const auto codePoints = [](const QString &text) {
        QStringList points;
        // Four hex digits padded with zeros: the character 0x41d becomes "U+041d" and, after
        // toUpper, "U+041D".
        for (const QChar c : text)
            points << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        return points.join(QLatin1Char(' '));
    };
    {
        // One byte per letter: \xcd must come out as U+041D and both \xee as U+043E.
        const QString text = decoded("<?xml version=\"1.0\" encoding=\"windows-1251\"?><title>\xcd\xee\xe2\xee\xf1\xf2\xe8</title>");
        check("libxml2 with iconv (windows-1251)", text == QStringLiteral("\u041d\u043e\u0432\u043e\u0441\u0442\u0438"),
              codePoints(text));
    }
    {
        // Read as Latin-1 these two bytes would give U+00AA and U+00DE, so the expected U+0218 and
        // U+021A show that the right table was used.
        const QString text = decoded("<?xml version=\"1.0\" encoding=\"ISO-8859-16\"?><title>\xaa\xde</title>");
        check("libxml2 ISO-8859-16", text == QStringLiteral("\u0218\u021a"), codePoints(text));
    }

    {
        const QByteArray text(1000, 'x');
        // size goes in as the room available, the worst case for 1000 bytes, and comes back as the
        // bytes written. A run of one letter packs far below 100.
        uLongf size = compressBound(text.size());
        QByteArray packed(int(size), '\0');
        const bool ok = compress(reinterpret_cast<Bytef *>(packed.data()), &size,
                                 reinterpret_cast<const Bytef *>(text.constData()), text.size())
            == Z_OK;
        check("zlib", ok && size < 100, QString::fromLatin1(zlibVersion()));
    }

    {
        const auto json = nlohmann::json::parse(R"({"a": [1, 2]})");
        check("nlohmann-json", json["a"].size() == 2);
    }

    {
        httplib::Server server;
        server.Get("/", [](const httplib::Request &, httplib::Response &res) { res.set_content("hi", "text/plain"); });
        // Only binds a free loopback port; nothing listens, so the handler above is registered but
        // not called.
        const int port = server.bind_to_any_port("127.0.0.1");
        check("cpp-httplib", port > 0, QString::number(port));
    }

    {
        const QString key = QStringLiteral("toolchain-check");
        auto *write = new QKeychain::WritePasswordJob(QStringLiteral("Vexto Dazir check"));
        write->setKey(key);
        write->setTextData(QStringLiteral("secret"));
        bool written = false;
        QKeychain::Error writeError = QKeychain::NoError;
        QString writeMessage;
        // The callback writes to locals by reference, so the wait below has to come before they
        // are used. Jobs delete themselves after finishing, which is why neither pointer is
        // deleted here.
        QObject::connect(write, &QKeychain::Job::finished, [&](QKeychain::Job *job) {
            writeError = job->error();
            writeMessage = job->errorString();
            written = true;
        });
        write->start();
        waitUntil([&] { return written; });
        auto *read = new QKeychain::ReadPasswordJob(QStringLiteral("Vexto Dazir check"));
        read->setKey(key);
        QString value;
        bool readDone = false;
        QObject::connect(read, &QKeychain::Job::finished, [&](QKeychain::Job *job) {
            value = static_cast<QKeychain::ReadPasswordJob *>(job)->textData();
            readDone = true;
        });
        read->start();
        waitUntil([&] { return readDone; });
        // Needs both the write to succeed and the same text to come back; the detail is the
        // write's error message.
        check("QtKeychain (credential store)", writeError == QKeychain::NoError && value == QStringLiteral("secret"),
              writeMessage);
        auto *remove = new QKeychain::DeletePasswordJob(QStringLiteral("Vexto Dazir check"));
        remove->setKey(key);
        remove->start();
    }

    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
