/*
 * Tests how RemoteImageProvider downloads, scales, caches and refuses pictures, against an HTTP
 * server run by the test program itself. initTestCase() registers the pictures and a request
 * counter for each, then starts the server. A test asks for a picture, mostly through load(), and
 * reads the counter to tell a download from a cache answer. The caches are static and shared by
 * all provider instances, so init() empties them before each test and data row. The counters are
 * not reset, so a count is compared with one read beforehand, except for slow.png, which a single
 * test requests.
 */
#include "http.h"
#include "image_cache.h"
#include "bytes_prueba.h"
#include "loopback_server.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickItem>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace vexto;
using vexto::test::LoopbackServer;

namespace {


// Computes the reflected CRC-32 that PNG requires, bit by bit and without a table. Starting from
// all ones and inverting the result both belong to the definition; leaving out either gives a sum
// that a checking decoder rejects.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        // The expression 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise,
        // so the polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Frames one PNG chunk: big-endian length, four-letter type, data, CRC. The length counts the data
// alone while the sum covers type and data, so IEND with empty data has length 0 and takes 12
// bytes in all.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray body = QByteArray(type) + data;
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << quint32(data.size());
    out += body;
    // The first stream still stands at offset 4, just after the length, and would write the sum
    // over the body. A second stream opened with Append starts at the real end.
    QDataStream tail(&out, QIODevice::Append);
    tail << crc32(body);
    return out;
}

// A black 8-bit grey PNG written by hand: a few kB on the wire for any size.
QByteArray greyPngOf(int width, int height)
{
    // The 13 header bytes are width, height, bit depth 8, colour type 0 for grey, then zeros for
    // deflate, the standard filter method and no interlacing. QDataStream writes big-endian by
    // default, as PNG demands.
    QByteArray header;
    QDataStream h(&header, QIODevice::WriteOnly);
    h << quint32(width) << quint32(height) << quint8(8) << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    const QByteArray rows(qsizetype(height) * (width + 1), '\0');   // filter byte 0, then the pixels
    const QByteArray zlib = qCompress(rows, 9).mid(4);               // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", {});
}

// A single colour compresses so well that the file stays far below the 8388608-byte download limit
// seen in failures_data(), so a refusal of huge.jpg comes from its decoded size.
QByteArray jpegOf(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 50);
    return bytes;
}

// An empty error means the response reported success; image stays null after a failure or when no
// texture factory was handed out.
struct Loaded
{
    QImage image;
    QString error;
};

// Drives a response the way the engine does: wait for finished(), then read
// the error or the texture.
Loaded load(const QString &url, QSize requested = {}, bool crop = false)
{
    // A fresh provider for each call is enough, because what earlier calls cached does not live in
    // the instance.
    RemoteImageProvider provider;
    const QString id = RemoteImageProvider::sourceFor(url, crop).mid(QStringLiteral("image://remote/").size());
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, requested));
    // wait() reacts only to a signal emitted after it starts, so finished() has to arrive through
    // the event loop and not from inside requestImageResponse().
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    if (!finished.wait(10000))
        return {{}, QStringLiteral("no finished() signal")};
    Loaded out;
    out.error = response->errorString();
    if (out.error.isEmpty()) {
        // The caller owns the factory that textureFactory() returns, hence the unique_ptr.
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        if (factory)
            out.image = factory->image();
    }
    return out;
}

} // namespace

class TstImageCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadsAndScales_data();
    void loadsAndScales();
    void secondRequestServedFromMemory();
    void diskCacheSurvivesMemoryClear();
    void leastRecentlyUsedLeavesFirst();
    void concurrentRequestsShareOneDownload();
    void failures_data();
    void failures();
    void canceledRequestStillFinishes();
    void hugePictures_data();
    void hugePictures();
    void qmlImageLoadsThroughProvider();

private:
    QUrl imageUrl(const QString &name) const { return m_server.url(QStringLiteral("/img/") + name); }
    // The name must have been registered in initTestCase(): for an unknown one value() gives a
    // null pointer, which is dereferenced here.
    int hits(const QString &name) const { return m_hits.value(name)->load(); }

    QTemporaryDir m_dir;
    LoopbackServer m_server;
    // Counters are held by shared_ptr so that the server handler's copy of the table and this one
    // point to the same atomics.
    QHash<QString, std::shared_ptr<std::atomic<int>>> m_hits;
    // While true, the slow.png handler keeps its request open. It is cleared once and not set
    // again, so later requests for slow.png would be answered at once.
    std::atomic<bool> m_holdSlow{true};
};

void TstImageCache::initTestCase()
{
    QVERIFY(m_dir.isValid());
    RemoteImageProvider::setDiskDirectory(m_dir.filePath(QStringLiteral("images")));

    // Every picture the server knows, with its own request counter; the
    // table is complete before the server thread starts.
    const QHash<QString, QByteArray> pictures{
        {QStringLiteral("a.png"), test::png({64, 48}, Qt::red)},
        {QStringLiteral("b.png"), test::png({64, 48}, Qt::green)},
        {QStringLiteral("c.png"), test::png({64, 48}, Qt::blue)},
        {QStringLiteral("d.png"), test::png({64, 48}, Qt::yellow)},
        {QStringLiteral("e.png"), test::png({64, 48}, Qt::cyan)},
        {QStringLiteral("f.png"), test::png({40, 60}, Qt::magenta)},
        {QStringLiteral("g.png"), test::png({64, 48}, Qt::gray)},
        {QStringLiteral("q.png"), test::png({30, 20}, Qt::black)},
        // Past the decode budget (64 MB at 4 bytes a pixel) when decoded whole.
        {QStringLiteral("huge.png"), greyPngOf(4200, 4200)},
        {QStringLiteral("huge.jpg"), jpegOf({4200, 4200})},
    };
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        m_hits.insert(it.key(), std::make_shared<std::atomic<int>>(0));
    // These names have counters but no entry in pictures: "missing" falls through to the 404
    // branch and the others get a branch of their own.
    for (const char *name : {"missing", "text", "slow.png", "endless.png", "announced.png"})
        m_hits.insert(QString::fromLatin1(name), std::make_shared<std::atomic<int>>(0));
    // The handler runs on server threads and captures this const copy, so it only ever reads the
    // table; the atomics inside are all that changes.
    const auto hitsCopy = m_hits;

    // The pattern is matched against the path without its query, so "a.png?v=1" still finds a.png.
    m_server.http().Get(R"(/img/(.+))", [pictures, hitsCopy, this](const httplib::Request &req, httplib::Response &res) {
        const QString name = QString::fromStdString(req.matches[1]);
        // Counting comes before any answer is prepared, so a test can see a request that is still
        // being held. Unregistered names give a null counter and are not counted.
        if (const auto counter = hitsCopy.value(name))
            ++*counter;
        if (name == u"text") {
            res.set_content("<html>not a picture</html>", "text/html");
        } else if (name == u"endless.png") {
            // A picture's signature, then bytes without end or Content-Length.
            res.set_chunked_content_provider("image/png", [](size_t offset, httplib::DataSink &sink) {
                // Ends the stream after 256 MiB, or 4096 pieces of 64 KiB, so a client that fails
                // to stop reading makes the test fail and not hang forever.
                if (offset >= 256u * 1024 * 1024) {
                    sink.done();
                    return true;
                }
                static const std::string piece = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64 * 1024 - 8, 'x');
                return sink.write(piece.data(), piece.size());
            });
        } else if (name == u"announced.png") {
            // Here the size is sent as Content-Length, so the client can refuse before reading the
            // body. 256 MiB is a whole multiple of the 64 KiB piece, so the last write ends
            // exactly at the announced length.
            res.set_content_provider(size_t(256) * 1024 * 1024, "image/png",
                                     [](size_t, size_t, httplib::DataSink &sink) {
                                         static const std::string piece(64 * 1024, 'x');
                                         return sink.write(piece.data(), piece.size());
                                     });
        } else if (name == u"slow.png") {
            // Holds the request for at most 500 * 10 ms = 5 s, and lets go within about 10 ms once
            // m_holdSlow is cleared.
            for (int i = 0; i < 500 && m_holdSlow; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.status = 503;
        } else if (pictures.contains(name)) {
            const QByteArray png = pictures.value(name);
            // huge.jpg is labelled image/png as well, so its successful row also shows that the
            // label does not decide how a picture is decoded.
            res.set_content(png.constData(), size_t(png.size()), "image/png");
        } else {
            res.status = 404;
            res.set_content("no such picture", "text/plain");
        }
    });
    QVERIFY(m_server.start());
}

void TstImageCache::cleanupTestCase()
{
    // Idle keep-alive connections would hold the server's threads for seconds.
    Http::manager().clearConnectionCache();
    // canceledRequestStillFinishes() skips its own release when a check fails, so the slow handler
    // is freed here too before the server is stopped.
    m_holdSlow = false;
    m_server.stop();
}

void TstImageCache::init()
{
    // leastRecentlyUsedLeavesFirst() shrinks the budget to a few files; without this reset the
    // tests after it would run with that.
    RemoteImageProvider::setMemoryBudget(96LL * 1024 * 1024);
    RemoteImageProvider::clearMemory();
    RemoteImageProvider::clearDisk();
}

void TstImageCache::loadsAndScales_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<bool>("crop");

    QTest::newRow("natural size") << "a.png" << QSize() << QSize(64, 48) << false;
    // A side of 0 is free and follows the aspect ratio: 64x48 at width 32 gives 32 * 48 / 64 = 24.
    QTest::newRow("width only") << "a.png" << QSize(32, 0) << QSize(32, 24) << false;
    QTest::newRow("height only") << "f.png" << QSize(0, 30) << QSize(20, 30) << false;
    QTest::newRow("box keeps aspect") << "a.png" << QSize(16, 16) << QSize(16, 12) << false;
    QTest::newRow("never enlarged") << "f.png" << QSize(400, 600) << QSize(40, 60) << false;
    // A cropped picture is decoded only as far as the box shows it.
    QTest::newRow("cut to a wide box") << "a.png" << QSize(32, 8) << QSize(32, 8) << true;
    // With crop the picture covers the box: 40x60 for a 10x30 box scales by the larger of 10/40
    // and 30/60, giving 20x30, and the width is then cut to 10.
    QTest::newRow("cut to a tall box") << "f.png" << QSize(10, 30) << QSize(10, 30) << true;
    // Enlarging is ruled out for crops too, so only the shape of the box counts: the largest
    // square inside 64x48 is 48x48.
    QTest::newRow("cut, smaller than the box") << "a.png" << QSize(128, 128) << QSize(48, 48) << true;
    QTest::newRow("cut needs both sides") << "a.png" << QSize(32, 0) << QSize(32, 24) << true;
}

void TstImageCache::loadsAndScales()
{
    QFETCH(QString, name);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    QFETCH(bool, crop);
    const Loaded r = load(imageUrl(name).toString(), requested, crop);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.image.size(), expected);
    // Rows use only a.png and f.png; one with another picture needs its colour added to the
    // comparison below.
    const QColor centre = r.image.pixelColor(expected.width() / 2, expected.height() / 2);
    QCOMPARE(centre, name == u"a.png" ? QColor(Qt::red) : QColor(Qt::magenta));
}

void TstImageCache::secondRequestServedFromMemory()
{
    const QString url = imageUrl(QStringLiteral("b.png")).toString();
    const int before = hits(QStringLiteral("b.png"));
    QCOMPARE(RemoteImageProvider::memoryBytes(), qint64(0));

    QVERIFY(load(url).error.isEmpty());
    QCOMPARE(hits(QStringLiteral("b.png")), before + 1);
    // The file is kept, not its decoded pixels.
    QCOMPARE(RemoteImageProvider::memoryBytes(), qint64(test::png({64, 48}, Qt::green).size()));

    RemoteImageProvider::clearDisk();   // only memory can answer now
    const Loaded again = load(url);
    QVERIFY(again.error.isEmpty());
    QCOMPARE(again.image.size(), QSize(64, 48));
    QCOMPARE(hits(QStringLiteral("b.png")), before + 1);

    // The disk was emptied before the previous load, and that load came from memory. The extra
    // download expected below therefore also shows that a memory hit does not write the file back
    // to disk.
    RemoteImageProvider::clearMemory();
    QCOMPARE(RemoteImageProvider::memoryBytes(), qint64(0));
    QVERIFY(load(url).error.isEmpty());
    QCOMPARE(hits(QStringLiteral("b.png")), before + 2);
}

void TstImageCache::diskCacheSurvivesMemoryClear()
{
    const QString url = imageUrl(QStringLiteral("c.png")).toString();
    const int before = hits(QStringLiteral("c.png"));
    QCOMPARE(RemoteImageProvider::diskBytes(), qint64(0));

    QVERIFY(load(url).error.isEmpty());
    QVERIFY(RemoteImageProvider::diskBytes() > 0);
    RemoteImageProvider::clearMemory();

    // Asks for another size than the first load did, so the disk must hold something from which
    // any size can be made, not the earlier result.
    const Loaded fromDisk = load(url, QSize(32, 0));
    QVERIFY2(fromDisk.error.isEmpty(), qPrintable(fromDisk.error));
    QCOMPARE(fromDisk.image.size(), QSize(32, 24));
    QCOMPARE(hits(QStringLiteral("c.png")), before + 1);

    ImageCacheInfo info;
    info.clear();
    QCOMPARE(info.memoryBytes(), qint64(0));
    QCOMPARE(info.diskBytes(), qint64(0));
    QVERIFY(load(url).error.isEmpty());
    QCOMPARE(hits(QStringLiteral("c.png")), before + 2);
}

void TstImageCache::leastRecentlyUsedLeavesFirst()
{
    const qint64 dBytes = test::png({64, 48}, Qt::yellow).size();
    const qint64 eBytes = test::png({64, 48}, Qt::cyan).size();
    const qint64 gBytes = test::png({64, 48}, Qt::gray).size();
    const qint64 one = qMax(dBytes, qMax(eBytes, gBytes));
    // With files of 100, 110 and 105 bytes the budget is 2 * 110 + 100 / 2 = 270: any two fit, all
    // three (315) do not. This relies on the three files being close in size.
    RemoteImageProvider::setMemoryBudget(2 * one + qMin(dBytes, qMin(eBytes, gBytes)) / 2);   // room for two
    const QString d = imageUrl(QStringLiteral("d.png")).toString();
    const QString e = imageUrl(QStringLiteral("e.png")).toString();
    const QString g = imageUrl(QStringLiteral("g.png")).toString();

    QVERIFY(load(d).error.isEmpty());
    QVERIFY(load(e).error.isEmpty());
    QVERIFY(load(d).error.isEmpty());   // d is now the most recent
    QVERIFY(load(g).error.isEmpty());   // pushes e out
    QCOMPARE(RemoteImageProvider::memoryBytes(), dBytes + gBytes);

    RemoteImageProvider::clearDisk();
    const int dHits = hits(QStringLiteral("d.png"));
    const int eHits = hits(QStringLiteral("e.png"));
    // d has to be loaded before e. At this point d is older than g, so fetching e first would push
    // d out and cost it a second download.
    QVERIFY(load(d).error.isEmpty());
    QVERIFY(load(e).error.isEmpty());
    QCOMPARE(hits(QStringLiteral("d.png")), dHits);
    QCOMPARE(hits(QStringLiteral("e.png")), eHits + 1);
}

void TstImageCache::concurrentRequestsShareOneDownload()
{
    const QString url = imageUrl(QStringLiteral("q.png")).toString();
    const QString id = RemoteImageProvider::sourceFor(url).mid(QStringLiteral("image://remote/").size());
    const int before = hits(QStringLiteral("q.png"));
    RemoteImageProvider provider;
    std::vector<std::unique_ptr<QQuickImageResponse>> responses;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // All three requests are made before the event loop runs again, with both caches empty, so
    // none can be answered by a finished predecessor. Each spy is attached right after its request
    // so that no signal is missed.
    for (const QSize size : {QSize(), QSize(), QSize(15, 0)}) {
        responses.emplace_back(provider.requestImageResponse(id, size));
        spies.push_back(std::make_unique<QSignalSpy>(responses.back().get(), &QQuickImageResponse::finished));
    }
    // Checks the count and does not call wait(), since the other responses may finish while the
    // first is being awaited.
    for (const auto &spy : spies)
        QTRY_COMPARE(spy->count(), 1);
    QCOMPARE(hits(QStringLiteral("q.png")), before + 1);
    const QSize sizes[] = {QSize(30, 20), QSize(30, 20), QSize(15, 10)};
    for (size_t i = 0; i < responses.size(); ++i) {
        QVERIFY(responses[i]->errorString().isEmpty());
        std::unique_ptr<QQuickTextureFactory> f(responses[i]->textureFactory());
        QCOMPARE(f->image().size(), sizes[i]);
    }
}

void TstImageCache::failures_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("counter");   // the server is asked once, or never ("")
    QTest::addColumn<QString>("error");

    // The expected texts are compared in full, so rewording a message in the provider breaks these
    // rows.
    const QString base = m_server.url(QStringLiteral("/img/")).toString();
    QTest::newRow("404") << base + "missing" << "missing" << "HTTP 404";
    QTest::newRow("not an image") << base + "text" << "text" << "Not an image";
    QTest::newRow("endless body") << base + "endless.png" << "endless.png"
                                  << "The answer is larger than 8388608 bytes";
    QTest::newRow("huge announced length") << base + "announced.png" << "announced.png"
                                           << "The answer is larger than 8388608 bytes";
    // Nothing here creates x.png, but the error must name the scheme: the address is refused
    // before any file is looked for.
    QTest::newRow("file scheme") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("x.png"))).toString() << ""
                                 << "Only http and https images are loaded";
    QTest::newRow("data scheme") << "data:image/png;base64,iVBORw0KGgo=" << "" << "Only http and https images are loaded";
    QTest::newRow("garbage") << "not a url at all" << "" << "Only http and https images are loaded";
}

void TstImageCache::failures()
{
    QFETCH(QString, url);
    QFETCH(QString, counter);
    QFETCH(QString, error);
    // An empty counter name must not reach hits(), which would dereference a null pointer.
    const int before = counter.isEmpty() ? 0 : hits(counter);
    const Loaded r = load(url);
    QCOMPARE(r.error, error);
    QVERIFY(r.image.isNull());
    if (!counter.isEmpty())
        QCOMPARE(hits(counter), before + 1);
    // Failed answers must leave nothing behind in either cache, not even the "text" body, which
    // arrives complete with status 200.
    QCOMPARE(RemoteImageProvider::memoryBytes(), qint64(0));
    QCOMPARE(RemoteImageProvider::diskBytes(), qint64(0));
}

void TstImageCache::canceledRequestStillFinishes()
{
    const QString url = imageUrl(QStringLiteral("slow.png")).toString();
    const QString id = RemoteImageProvider::sourceFor(url).mid(QStringLiteral("image://remote/").size());
    RemoteImageProvider provider;
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, {}));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    // The handler counts before it starts to hold, so a count of 1 means that the request has
    // reached the server and is unanswered.
    QTRY_COMPARE(hits(QStringLiteral("slow.png")), 1);   // the download is running
    response->cancel();
    // 3 s is shorter than the 5 s hold, so finished() has to come from the cancel and not from the
    // server's 503. It must also be emitted after cancel() returns, or wait() would not see it.
    QVERIFY(finished.wait(3000));
    QCOMPARE(response->errorString(), QStringLiteral("Canceled"));
    m_holdSlow = false;
}

// Decoded whole, a picture takes 4200 * 4200 * 4 = 70,560,000 bytes, just over the budget. An
// invalid QSize asks for the natural size as requested, but stands for a refusal as expected.
void TstImageCache::hugePictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");    // invalid: refused

    // PNG decodes whole before it is scaled, so the drawn size does not help;
    // JPEG decodes at (nearly) the drawn size.
    QTest::newRow("png natural size") << "huge.png" << QSize() << QSize();
    QTest::newRow("png drawn small") << "huge.png" << QSize(100, 100) << QSize();
    QTest::newRow("jpeg natural size") << "huge.jpg" << QSize() << QSize();
    // JPEG can be decoded at an eighth of its size, here 525x525 or about 1.1 MB, and is then
    // scaled to 100x100.
    QTest::newRow("jpeg drawn small") << "huge.jpg" << QSize(100, 100) << QSize(100, 100);
}

void TstImageCache::hugePictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    const Loaded r = load(imageUrl(name).toString(), requested);
    if (!expected.isValid()) {
        QCOMPARE(r.error, QStringLiteral("Picture too large"));
        // The download itself succeeded, yet a file refused for its decoded size must not take up
        // memory.
        QCOMPARE(RemoteImageProvider::memoryBytes(), qint64(0));
    } else {
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.image.size(), expected);
    }
}

void TstImageCache::qmlImageLoadsThroughProvider()
{
    QQmlEngine engine;
    // The engine takes ownership of the provider, so it is not deleted here.
    engine.addImageProvider(QLatin1String(RemoteImageProvider::providerId), new RemoteImageProvider);
    const QString url = imageUrl(QStringLiteral("a.png")).toString() + QStringLiteral("?v=1&w=a%20b");
    QQmlComponent component(&engine);
    component.setData(QStringLiteral(R"(
        import QtQuick
        Item {
            property string address
            property alias status: img.status
            property alias painted: img.implicitWidth
            property alias paintedH: img.implicitHeight
            Image { id: img; sourceSize.width: 32; source: address ? "image://remote/" + encodeURIComponent(address) : "" }
            Image { id: bad; objectName: "bad"; source: "image://remote/" + encodeURIComponent("file:///etc/passwd") }
        })").toUtf8(), QUrl(QStringLiteral("inline.qml")));
    // Setting address at creation gives the first Image its source from the start. root is
    // declared after the engine and so is destroyed before it.
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{QStringLiteral("address"), url}}));
    QVERIFY2(root, qPrintable(component.errorString()));
    QTRY_COMPARE(root->property("status").toInt(), int(1));   // Image.Ready
    QCOMPARE(root->property("painted").toReal(), 32.0);
    QCOMPARE(root->property("paintedH").toReal(), 24.0);
    // QML ids cannot be seen from C++, so the second Image is found by its objectName. Its file
    // address must end in an error without disturbing the first Image.
    auto *bad = root->findChild<QObject *>(QStringLiteral("bad"));
    QVERIFY(bad);
    QTRY_COMPARE(bad->property("status").toInt(), int(3));    // Image.Error
}

// QTEST_MAIN supplies the application object and so the event loop that the spies and QTRY checks
// depend on. The moc include is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstImageCache)
#include "tst_image_cache.moc"
