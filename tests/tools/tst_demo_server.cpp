// The local service double: its listeners, media with Range, knobs and stop.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <thread>

#include "demo_server.h"
#include "media.h"

using namespace vexto::demo;
using Json = nlohmann::ordered_json;

namespace {

// The read timeout turns a request that gets no answer into an empty result after 10 s, so a test
// fails instead of hanging.
httplib::Client client(const DemoServer &server, Listener l)
{
    httplib::Client c(server.origin(l));
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    return c;
}

// Plain routes the knob tests aim at, on every listener.
void addProbeRoutes(DemoServer &server)
{
    // The second path lies below the first, so a "/probe/a/" prefix matches "/probe/a/b" but not
    // "/probe/a", which has no trailing slash.
    for (Listener l : kListeners) {
        for (const char *path : {"/probe/a", "/probe/a/b"}) {
            server.listener(l).Get(path, [](const httplib::Request &, httplib::Response &res) {
                res.set_content("probe", "text/plain");
            });
        }
    }
}

// Names come from the test tables, so an unknown one is a mistake in a table and stops a debug
// build.
Listener listenerNamed(const QString &name)
{
    auto l = listenerFromName(name.toStdString());
    Q_ASSERT(l);
    return *l;
}

} // namespace

// All tests but two work on the one server made in initTestCase(), which saves making the media
// again. Qt Test calls init() before each test function and each data row, so knobs set by one do
// not reach the next. The test that stops a server builds its own, because the shared one must
// keep running for the others.
class DemoServerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_mediaDir;
    std::unique_ptr<DemoServer> m_server;

    // Gives an empty array when the file cannot be opened, which the size check in rangeRequests()
    // then catches.
    QByteArray mediaFile(const QString &name)
    {
        QFile f(QString::fromStdString(m_server->mediaDir()) + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_mediaDir.isValid());
        Options o;
        o.freePorts = true;
        o.mediaDir = m_mediaDir.path().toStdString();
        // Without ffmpeg on the path the server still starts, and the tests that need real files
        // skip themselves through hasMedia().
        o.makeMedia = !QStandardPaths::findExecutable("ffmpeg").isEmpty();
        m_server = std::make_unique<DemoServer>(o);
        // The probe routes are added before start(), so they are in place before a worker thread
        // can look one up.
        addProbeRoutes(*m_server);
        QVERIFY2(m_server->start(), m_server->errorString().c_str());
        if (m_server->mediaSeconds() > 0)
            qInfo("media made in %.1f s", m_server->mediaSeconds());
    }

    void cleanupTestCase() { m_server.reset(); }

    // The rows of errorKnob() send no "reset", so they rely on this for a clean start.
    void init() { m_server->knobs().reset(); }

    void listenersAnswerHealth()
    {
        // A set drops duplicates: two listeners sharing a port would leave it smaller than
        // kListeners.
        QSet<int> ports;
        for (Listener l : kListeners) {
            const int port = m_server->port(l);
            QVERIFY(port > 0);
            ports.insert(port);
            auto res = client(*m_server, l).Get("/__demo/health");
            QVERIFY2(res, listenerName(l));
            QCOMPARE(res->status, 200);
            const Json j = Json::parse(res->body);
            // The defaults given to value() make a missing key fail the comparison instead of
            // throwing.
            QCOMPARE(j.value("ok", false), true);
            QCOMPARE(j.value("listener", ""), std::string(listenerName(l)));
            QCOMPARE(j["origins"].value("stream", ""), m_server->streamOrigin());
        }
        QCOMPARE(ports.size(), int(std::size(kListeners)));
        // The stream host is a separate loopback host so the program can tell it apart.
        QVERIFY(m_server->streamOrigin().rfind("http://127.0.0.2:", 0) == 0);
        // rfind() with position 0 can match only at the start, which makes it a prefix test; the
        // port after the colon is free to vary.
        QVERIFY(m_server->webOrigin().rfind("http://127.0.0.1:", 0) == 0);
        QCOMPARE(m_server->tmdbApiBase(), m_server->origin(Listener::Tmdb) + "/3");
    }

    void mediaTracks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("streams");
        // Each expected stream reads type, codec, then language when it has one. Order counts, so
        // the Spanish track must come before the English one.
        QTest::newRow("movie: two audio languages")
            << "movie.mp4" << QStringList{"video,h264", "audio,aac,spa", "audio,aac,eng"};
        QTest::newRow("feature: the movie looped, tracks kept")
            << "feature.mp4" << QStringList{"video,h264", "audio,aac,spa", "audio,aac,eng"};
        QTest::newRow("episode: one audio track")
            << "episode.mp4" << QStringList{"video,h264", "audio,aac,spa"};
        QTest::newRow("live channel") << "live/chan1/index.m3u8"
                                      << QStringList{"video,h264", "audio,aac"};
    }

    void mediaTracks()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, streams);
        if (!m_server->hasMedia())
            QSKIP("no media (ffmpeg missing?)");
        const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
        if (ffprobe.isEmpty())
            QSKIP("ffprobe missing");
        QProcess p;
        // ffprobe reads through the server's own address, not from disk, so this covers the
        // serving as well as the file. The "p=0" option leaves out the section name at the start
        // of each line.
        p.start(ffprobe, {"-v", "error", "-show_entries",
                          "stream=codec_type,codec_name:stream_tags=language", "-of", "csv=p=0",
                          QString::fromStdString(m_server->mediaBase()) + file});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QStringList got;
        // The output ends in a newline, which yields an empty last piece to skip. The language
        // "und" means undetermined and is removed, so such a track compares like one with no tag.
        for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                got << QString::fromUtf8(line.trimmed()).remove(",und");
        // ffprobe prints codec_name before codec_type; put the type first.
        for (QString &s : got) {
            // For example "aac,audio,spa" becomes "audio,aac,spa"; a line with a single field is
            // left alone.
            QStringList parts = s.split(',');
            if (parts.size() >= 2)
                parts.swapItemsAt(0, 1);
            s = parts.join(',');
        }
        got.removeDuplicates();  // HLS lists its streams once more under its program
        QCOMPARE(got, streams);
    }

    void mediaReusedWhileTheStampMatches()
    {
        if (!m_server->hasMedia())
            QSKIP("no media (ffmpeg missing?)");
        Options o;
        // The first server is still running, so the second needs ports of its own.
        o.freePorts = true;
        o.mediaDir = m_server->mediaDir();
        DemoServer second(o);
        QVERIFY(second.start());
        QVERIFY(second.hasMedia());
        QCOMPARE(second.mediaSeconds(), 0.0);  // nothing was made again

        // A stamp from other recipes means the files are redone.
        QFile stamp(QString::fromStdString(o.mediaDir) + "/.stamp");
        QVERIFY(stamp.open(QIODevice::ReadWrite));
        const QByteArray current = stamp.readAll();
        // readAll() left the position at the old end, and resize() does not promise to move it;
        // without the seek the new text could land after a gap of zero bytes.
        QVERIFY(stamp.resize(0) && stamp.seek(0));
        // QFile buffers its writes, so the flush is needed for isCurrent(), which is given only
        // the directory, to see the new stamp.
        QVERIFY(stamp.write("vexto-demo-media 0\n") > 0 && stamp.flush());
        QVERIFY(!media::isCurrent(o.mediaDir));
        QVERIFY(stamp.resize(0) && stamp.seek(0));
        // The directory belongs to the shared server, so the real stamp is put back for whatever
        // runs later.
        QVERIFY(stamp.write(current) > 0 && stamp.flush());
        QVERIFY(media::isCurrent(o.mediaDir));
    }

    void rangeRequests_data()
    {
        QTest::addColumn<QString>("range");  // {size}: the file's size, {last}: its last offset
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("from");    // -1: the last `length` bytes
        QTest::addColumn<qint64>("length");  // -1: to the end
        QTest::newRow("whole file") << QString() << 200 << qint64(0) << qint64(-1);
        QTest::newRow("first bytes") << "bytes=0-99" << 206 << qint64(0) << qint64(100);
        QTest::newRow("middle") << "bytes=100000-100999" << 206 << qint64(100000) << qint64(1000);
        QTest::newRow("open end") << "bytes=1000-" << 206 << qint64(1000) << qint64(-1);
        QTest::newRow("suffix") << "bytes=-500" << 206 << qint64(-1) << qint64(500);
        // With a file of 300000 bytes {last} is 299999, so "bytes=299999-" asks for exactly one
        // byte.
        QTest::newRow("last byte") << "bytes={last}-" << 206 << qint64(-1) << qint64(1);
        // Offsets start at 0, so an offset equal to the size is the first one that does not exist.
        QTest::newRow("past the end") << "bytes={size}-" << 416 << qint64(0) << qint64(0);
    }

    void rangeRequests()
    {
        QFETCH(QString, range);
        QFETCH(int, status);
        QFETCH(qint64, from);
        QFETCH(qint64, length);
        if (!m_server->hasMedia())
            QSKIP("no media (ffmpeg missing?)");
        const QByteArray file = mediaFile("movie.mp4");
        const qint64 size = file.size();
        // The table's fixed offsets reach 100999, so a shorter file, or one that could not be
        // read, would make the rows meaningless.
        QVERIFY(size > 200000);

        httplib::Headers headers;
        // An empty range sends no header at all, which is how the whole-file row gets its 200.
        if (!range.isEmpty())
            headers.emplace("Range", QString(range)
                                        .replace("{size}", QString::number(size))
                                        .replace("{last}", QString::number(size - 1))
                                        .toStdString());
        auto res = client(*m_server, Listener::Stream).Get("/media/movie.mp4", headers);
        QVERIFY(res);
        QCOMPARE(res->status, status);
        // A refused range has no slice of the file to compare.
        if (status == 416)
            return;

        // The -1 markers are resolved in this order, and no row has both. With 300000 bytes, the
        // suffix row gets from = 300000 - 500 = 299500, and the open-end row gets length = 300000
        // - 1000 = 299000.
        if (from < 0)
            from = size - length;
        if (length < 0)
            length = size - from;
        QCOMPARE(qint64(res->body.size()), length);
        QVERIFY(QByteArray::fromStdString(res->body) == file.mid(from, length));
        QCOMPARE(res->get_header_value("Content-Type"), std::string("video/mp4"));
        if (status == 206) {
            // The end offset in Content-Range is inclusive, hence the - 1: 100 bytes from 0 read
            // "bytes 0-99/size".
            QCOMPARE(QString::fromStdString(res->get_header_value("Content-Range")),
                     QString("bytes %1-%2/%3").arg(from).arg(from + length - 1).arg(size));
        }
    }

    void liveChannelPlaylist()
    {
        if (!m_server->hasMedia())
            QSKIP("no media (ffmpeg missing?)");
        auto c = client(*m_server, Listener::Stream);
        auto res = c.Get("/media/live/chan1/index.m3u8");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        QCOMPARE(res->get_header_value("Content-Type"), std::string("application/vnd.apple.mpegurl"));
        QStringList segments;
        // In an HLS playlist the lines starting with '#' are tags or comments; what remains are
        // the segment addresses, here relative to the playlist's folder.
        for (const QString &line : QString::fromStdString(res->body).split('\n'))
            if (!line.isEmpty() && !line.startsWith('#'))
                segments << line.trimmed();
        QVERIFY(segments.size() >= 8);
        auto seg = c.Get("/media/live/chan1/" + segments.last().toStdString());
        QVERIFY(seg);
        QCOMPARE(seg->status, 200);
        QCOMPARE(seg->get_header_value("Content-Type"), std::string("video/mp2t"));
    }

    void deadStream()
    {
        // No hasMedia() guard is needed, since this path is expected to answer 404 with or without
        // media.
        auto res = client(*m_server, Listener::Stream).Get("/media/dead.mp4");
        QVERIFY(res);
        QCOMPARE(res->status, 404);
    }

    // Knobs are set through the control route here, the way a running double is driven.
    void errorKnob_data()
    {
        QTest::addColumn<QByteArray>("knobs");
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        const QByteArray probe500 = R"({"rules":[{"prefix":"/probe/","status":500}]})";
        QTest::newRow("no knobs") << QByteArray("{}") << "tmdb" << "/probe/a" << 200;
        QTest::newRow("forced 500") << probe500 << "tmdb" << "/probe/a" << 500;
        QTest::newRow("forced 404") << QByteArray(R"({"rules":[{"prefix":"/probe/","status":404}]})")
                                    << "web" << "/probe/a/b" << 404;
        // This path answers 404 by itself, so a 503 can come only from the rule.
        QTest::newRow("on media") << QByteArray(R"({"rules":[{"prefix":"/media/","status":503}]})")
                                  << "stream" << "/media/dead.mp4" << 503;
        QTest::newRow("other prefix") << QByteArray(R"({"rules":[{"prefix":"/3/","status":500}]})")
                                      << "tmdb" << "/probe/a" << 200;
        // One rule is tried on two listeners: it must leave tmdb alone and act on charts.
        const QByteArray chartsOnly =
            R"({"rules":[{"prefix":"/probe/","status":500,"listener":"charts"}]})";
        QTest::newRow("other listener") << chartsOnly << "tmdb" << "/probe/a" << 200;
        QTest::newRow("its listener") << chartsOnly << "charts" << "/probe/a" << 500;
        // Both prefixes match "/probe/a/b" and the longer one decides; "/probe/a" matches only the
        // shorter.
        const QByteArray nested =
            R"({"rules":[{"prefix":"/probe/","status":500},{"prefix":"/probe/a/","status":503}]})";
        QTest::newRow("longest prefix wins") << nested << "web" << "/probe/a/b" << 503;
        QTest::newRow("shorter prefix") << nested << "web" << "/probe/a" << 500;
        // A rule with a prefix and nothing else clears what was set for that prefix earlier, even
        // in the same body.
        QTest::newRow("rule removed") << QByteArray(R"({"rules":[{"prefix":"/probe/","status":500},
                                                       {"prefix":"/probe/"}]})")
                                      << "web" << "/probe/a" << 200;
        // If "/" also covered the control routes, such a rule would block the request meant to
        // lift it.
        QTest::newRow("control routes exempt")
            << QByteArray(R"({"rules":[{"prefix":"/","status":500}]})") << "web" << "/__demo/health"
            << 200;
    }

    void errorKnob()
    {
        QFETCH(QByteArray, knobs);
        QFETCH(QString, listener);
        QFETCH(QString, path);
        QFETCH(int, status);
        // Knobs are posted to the web listener whatever listener the row tests, because all
        // listeners share one set.
        auto set = client(*m_server, Listener::Web)
                       .Post("/__demo/knobs", knobs.toStdString(), "application/json");
        QVERIFY(set);
        // Without this check a rejected body would let the rows that expect a plain 200 pass for
        // the wrong reason.
        QCOMPARE(set->status, 200);
        auto res = client(*m_server, listenerNamed(listener)).Get(path.toStdString());
        QVERIFY(res);
        QCOMPARE(res->status, status);
    }

    // Broken bodies in place of the real answer, each as a hostile service sends it.
    void garbageKnob()
    {
        const std::string path = "/3/movie/popular?api_key=k&language=es-ES&page=1";
        auto real = client(*m_server, Listener::Tmdb).Get(path);
        QVERIFY(real && real->status == 200);
        const Json original = Json::parse(real->body);
        QVERIFY(original["results"].size() > 1);
        // Sets one kind of garbage and fetches the same path again. Reset and rule travel in one
        // body, so each kind replaces the one before; nullopt means that either request failed.
        const auto with = [&](const char *kind) {
            Json knobs;
            knobs["reset"] = true;
            knobs["rules"] = Json::array({Json{{"prefix", "/3/movie/"}, {"garbage", kind}}});
            auto set = client(*m_server, Listener::Web).Post("/__demo/knobs", knobs.dump(), "application/json");
            auto res = client(*m_server, Listener::Tmdb).Get(path);
            return set && set->status == 200 && res ? std::optional<httplib::Response>(*res) : std::nullopt;
        };

        auto html = with("html");
        QVERIFY(html);
        QCOMPARE(html->status, 200);
        QVERIFY(html->get_header_value("Content-Type").starts_with("text/html"));
        QVERIFY(html->body.starts_with("<!DOCTYPE html>"));

        auto cut = with("truncated");
        QVERIFY(cut);
        // The cut is at half the length, rounded down: a body of 1001 bytes keeps its first 500.
        QCOMPARE(cut->body, real->body.substr(0, real->body.size() / 2));
        QVERIFY(Json::parse(cut->body, nullptr, false).is_discarded());

        auto wrong = with("wrong-types");
        QVERIFY(wrong);
        const Json w = Json::parse(wrong->body);
        // The wrong-types answer keeps arrays and their lengths but swaps the values inside:
        // numbers turn into objects and the title string into a number.
        QVERIFY(w["results"].is_array() && w["results"].size() == original["results"].size());
        QVERIFY(w["page"].is_object());
        QVERIFY(w["results"][0]["id"].is_object() && w["results"][0]["title"].is_number());

        auto huge = with("huge-arrays");
        QVERIFY(huge);
        const Json h = Json::parse(huge->body);
        QCOMPARE(h["results"].size(), kHugeArrayItems);
        // The array is filled by repeating the real results from the start: with 20 of them, item
        // 20 equals item 0.
        QVERIFY(h["results"][original["results"].size()] == original["results"][0]);

        // Other paths and the images keep their real answers.
        m_server->knobs().setGarbage("/", Garbage::WrongTypes);
        // The "/" rule covers this path as well, so an intact image shows that garbage is not
        // applied to it.
        auto image = client(*m_server, Listener::Tmdb).Get("/t/p/w780/movie/102-b.jpg");
        QVERIFY(image && image->status == 200);
        QVERIFY(image->get_header_value("Content-Type").starts_with("image/"));
        QVERIFY(image->body.size() > 100);
    }

    void badKnobsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("{\"rules\":");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        // The "reset" in these bodies is valid on its own. A server that applied it before finding
        // the bad part would lose the rule set by the test, and the comparison would show it.
        QTest::newRow("prefix missing") << QByteArray(R"({"reset":true,"rules":[{"status":500}]})");
        QTest::newRow("prefix without slash")
            << QByteArray(R"({"reset":true,"rules":[{"prefix":"3/","status":500}]})");
        QTest::newRow("not a status")
            << QByteArray(R"({"reset":true,"rules":[{"prefix":"/3/","status":42}]})");
        QTest::newRow("unknown listener")
            << QByteArray(R"({"reset":true,"rules":[{"prefix":"/3/","listener":"ftp"}]})");
        QTest::newRow("negative latency") << QByteArray(R"({"reset":true,"latencyMs":-5})");
        QTest::newRow("unknown garbage")
            << QByteArray(R"({"reset":true,"rules":[{"prefix":"/3/","garbage":"noise"}]})");
    }

    void badKnobsChangeNothing()
    {
        QFETCH(QByteArray, body);
        // Gives the knobs a state worth losing; against empty knobs a wrongly applied reset would
        // go unnoticed.
        m_server->knobs().setError("/probe/", 500);
        const Json before = m_server->knobs().toJson();
        auto res = client(*m_server, Listener::Web)
                       .Post("/__demo/knobs", body.toStdString(), "application/json");
        QVERIFY(res);
        QCOMPARE(res->status, 400);
        QVERIFY(Json::parse(res->body).contains("error"));
        QCOMPARE(m_server->knobs().toJson().dump(), before.dump());
    }

    void latencyKnob_data()
    {
        QTest::addColumn<bool>("global");
        QTest::newRow("every answer") << true;
        QTest::newRow("one prefix") << false;
    }

    void latencyKnob()
    {
        QFETCH(bool, global);
        const auto delay = std::chrono::milliseconds(150);
        if (global)
            m_server->knobs().setLatency(delay);
        else
            m_server->knobs().setLatency("/probe/", delay);
        QElapsedTimer timer;
        timer.start();
        auto res = client(*m_server, Listener::Subtitles).Get("/probe/a");
        const qint64 elapsed = timer.elapsed();
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        // Only a lower bound is checked, because a busy machine can add any amount of time on top
        // of the 150 ms.
        QVERIFY2(elapsed >= delay.count(), QByteArray::number(elapsed));
    }

    void dropKnob()
    {
        m_server->knobs().setDrop("/probe/");
        auto c = client(*m_server, Listener::Web);
        auto res = c.Get("/probe/a");
        // A dropped request yields no response at all, unlike an error status, which would still
        // make the result true.
        QVERIFY(!res);
        // The same listener keeps serving other paths.
        auto ok = c.Get("/__demo/health");
        QVERIFY(ok);
        QCOMPARE(ok->status, 200);
    }

    void stallKnobHoldsUntilReleased()
    {
        m_server->knobs().setStall("/probe/", true, Listener::Tmdb);
        // Get() blocks while the request is stalled, so it runs on its own thread; -1 stands for
        // no answer.
        auto pending = std::async(std::launch::async, [this] {
            auto res = client(*m_server, Listener::Tmdb).Get("/probe/a");
            return res ? res->status : -1;
        });
        // Waits until the server really holds the request; checking sooner could find it merely
        // not yet arrived.
        QTRY_COMPARE(m_server->holding(), 1);
        QVERIFY(pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
        // The release must come before pending.get(), which would otherwise wait out the client's
        // 10 s read timeout and return -1.
        m_server->knobs().setStall("/probe/", false, Listener::Tmdb);
        QCOMPARE(pending.get(), 200);
        QCOMPARE(m_server->holding(), 0);
    }

    void stallEndsWhenTheClientGivesUp()
    {
        std::thread impatient([this] {
            auto c = client(*m_server, Listener::Stream);
            // Replaces the 10 s set by client(), so the client hangs up about a second after it
            // starts waiting.
            c.set_read_timeout(1);
            c.Get("/media/stall.mp4");
        });
        QTRY_COMPARE(m_server->holding(), 1);
        // Once joined, the client and its connection are gone, so a count that falls to 0 is the
        // server noticing that.
        impatient.join();
        // Otherwise every abandoned stall would keep a worker thread forever.
        QTRY_COMPARE(m_server->holding(), 0);
    }

    void stopReleasesStalledAndIdleConnections()
    {
        QTemporaryDir dir;
        Options o;
        o.freePorts = true;
        o.mediaDir = dir.path().toStdString();
        // Neither the health route nor the stalled path needs media, so this server starts without
        // making it.
        o.makeMedia = false;
        DemoServer server(o);
        QVERIFY(server.start());

        // An idle keep-alive connection that cpp-httplib alone would wait out.
        httplib::Client idle(server.webOrigin());
        idle.set_keep_alive(true);
        // The connection opens with this first request and, with keep-alive on, stays open as long
        // as the client object is in scope.
        auto first = idle.Get("/__demo/health");
        QVERIFY(first);

        auto stalled = std::async(std::launch::async, [&server] {
            httplib::Client c(server.streamOrigin());
            // Far longer than the 4 s guard below, so the stalled request must be ended by stop()
            // and not by its own timeout.
            c.set_read_timeout(60);
            return bool(c.Get("/media/stall.mp4"));
        });
        QTRY_COMPARE(server.holding(), 1);

        // Stopping on another thread lets the test put a time limit on it.
        auto stopping = std::async(std::launch::async, [&server] { server.stop(); });
        // A hang guard, well under the 5 s keep-alive wait stop() must not sit out.
        QVERIFY(stopping.wait_for(std::chrono::seconds(4)) == std::future_status::ready);
        QVERIFY(!server.isRunning());
        QCOMPARE(stalled.get(), false);  // closed without an answer
        server.stop();                   // a second stop is harmless
    }
};

// Runs under a QCoreApplication, so no display is needed. The .moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(DemoServerTest)
#include "tst_demo_server.moc"
