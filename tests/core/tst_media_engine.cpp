// The media engine: libmpv for real (no picture, no sound) against short clips
// made with ffmpeg, the checks that keep outside addresses away from local
// files, the fake used by screen tests, and the video item.

#include "clock.h"
#include "fake_media_engine.h"
#include "log.h"
#include "loopback_server.h"
#include "media_engine.h"
#include "mpv_engine.h"
#include "mpv_video_item.h"

#include <mpv/client.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <clocale>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)

using namespace vexto;

namespace {

using Outcome = std::shared_ptr<std::optional<MediaResult>>;

// Runs an engine task; the outcome appears once it resolves.
Outcome start(QCoro::Task<MediaResult> task)
{
    auto out = std::make_shared<std::optional<MediaResult>>();
    [](QCoro::Task<MediaResult> t, Outcome o) -> QCoro::Task<> { *o = co_await t; }(std::move(task), out);
    return out;
}

MpvEngine::Options silent(bool video = false) { return MpvEngine::Options{video, false}; }

QString mpvString(MpvEngine &engine, const char *name)
{
    char *value = mpv_get_property_string(engine.handle(), name);
    const QString text = value ? QString::fromUtf8(value) : QStringLiteral("<unavailable>");
    mpv_free(value);
    return text;
}

qint64 playlistCount(MpvEngine &engine)
{
    qint64 count = -1;
    mpv_get_property(engine.handle(), "playlist-count", MPV_FORMAT_INT64, &count);
    return count;
}

QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

constexpr int kPlayTimeout = 20000; // generous: two cores shared with other builds

} // namespace

class TestMediaEngine : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_clip;      // 2 s testsrc + sine
    QString m_halves;    // red top half, blue bottom half

    bool makeClip(const QString &path, const QStringList &input)
    {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            return false;
        QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
        args << input << QStringLiteral("-t") << QStringLiteral("2") << QStringLiteral("-pix_fmt")
             << QStringLiteral("yuv420p") << QStringLiteral("-movflags") << QStringLiteral("+faststart") << path;
        return QProcess::execute(ffmpeg, args) == 0 && QFileInfo(path).size() > 0;
    }

    void requireClips()
    {
        if (m_clip.isEmpty())
            QSKIP("ffmpeg is not available to make the test clips");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        const QString halves = m_dir.filePath(QStringLiteral("halves.mp4"));
        if (makeClip(clip, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i", "sine"})
            && makeClip(halves, {"-f", "lavfi", "-i",
                                 "color=c=blue:s=320x240:r=25,drawbox=x=0:y=0:w=320:h=120:color=red:t=fill"})) {
            m_clip = clip;
            m_halves = halves;
        }
    }

    void cleanup()
    {
        FakeMediaEngine::uninstall();
        Clock::setInstance(nullptr);
        log::setSink(nullptr);
    }

    void initialisationRestoresTheNumericLocale()
    {
        std::setlocale(LC_NUMERIC, "C.UTF-8");
        QString error;
        QVERIFY2(MediaEngine::ensureInitialized(&error), qPrintable(error));
        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
        QVERIFY2(MediaEngine::ensureInitialized(&error), qPrintable(error));
        QCOMPARE(MediaEngine::engineName(), QStringLiteral("libmpv"));
    }

    void hardeningOptions_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        const std::pair<const char *, const char *> rows[] = {
            {"ytdl", "no"},
            {"load-scripts", "no"},
            {"config", "no"},
            {"osc", "no"},
            {"input-default-bindings", "no"},
            {"input-vo-keyboard", "no"},
            {"load-stats-overlay", "no"},
            {"load-osd-console", "no"},
            {"load-auto-profiles", "no"},
            {"terminal", "no"},
            {"load-unsafe-playlists", "no"},
            // One key whose value is the whole list (without the brackets it would be cut at the commas).
            {"demuxer-lavf-o", "protocol_whitelist=http,https,tcp,tls,crypto,data"},
            {"keep-open", "yes"},
            {"idle", "yes"},
            {"vo", "null"},
            {"ao", "null"},
        };
        for (const auto &[option, expected] : rows)
            QTest::newRow(option) << false << QString::fromLatin1(option) << QString::fromLatin1(expected);
        QTest::newRow("vo with a picture") << true << QStringLiteral("vo") << QStringLiteral("libmpv");
    }

    void hardeningOptions()
    {
        QFETCH(bool, video);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        MpvEngine engine(silent(video));
        QVERIFY2(engine.isValid(), qPrintable(engine.errorString()));
        QCOMPARE(mpvString(engine, qPrintable(QStringLiteral("options/") + option)), expected);
    }

    void playsLocalAssetToTheEnd()
    {
        requireClips();
        MpvEngine engine(silent());
        QSignalSpy positions(&engine, &MediaEngine::positionChanged);
        QSignalSpy completed(&engine, &MediaEngine::completed);
        QSignalSpy errors(&engine, &MediaEngine::errorOccurred);
        QSignalSpy playing(&engine, &MediaEngine::playingChanged);

        auto opened = start(engine.openLocalAsset(m_clip, true));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        QVERIFY(qAbs(engine.duration() - 2000) <= 100);

        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, kPlayTimeout);
        QVERIFY(!engine.isPlaying());
        QCOMPARE(playing.count(), 2); // started, then stopped at the end
        QCOMPARE(playing.at(0).at(0).toBool(), true);
        QVERIFY(errors.isEmpty());
        // Positions move forward up to the end (the splash leaves at duration - 180 ms).
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() >= engine.duration() - 180, kPlayTimeout);
        QVERIFY(positions.count() >= 3);
        for (int i = 1; i < positions.count(); ++i)
            QVERIFY(positions.at(i).at(0).toLongLong() >= positions.at(i - 1).at(0).toLongLong());
    }

    void opensPausedThenPlaysPausesAndStops()
    {
        requireClips();
        MpvEngine engine(silent());
        auto opened = start(engine.openLocalAsset(m_clip, false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        QVERIFY(!engine.isPlaying());
        QCOMPARE(mpvString(engine, "pause"), QStringLiteral("yes"));

        engine.setVolume(140);
        QCOMPARE(engine.volume(), 100);
        engine.setVolume(40);
        QTRY_COMPARE_WITH_TIMEOUT(mpvString(engine, "volume"), QStringLiteral("40.000000"), kPlayTimeout);
        QCOMPARE(engine.volume(), 40);

        engine.play();
        QTRY_VERIFY_WITH_TIMEOUT(engine.isPlaying(), kPlayTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 0, kPlayTimeout);
        engine.pause();
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isPlaying(), kPlayTimeout);

        auto stopped = start(engine.stop());
        QTRY_VERIFY_WITH_TIMEOUT(stopped->has_value(), kPlayTimeout);
        QVERIFY(stopped->value().ok);
        QTRY_COMPARE_WITH_TIMEOUT(playlistCount(engine), 0, kPlayTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(engine.duration(), 0, kPlayTimeout);
        QVERIFY(!engine.isPlaying());
    }

    // The player's own controls on the real engine: audio tracks with their
    // languages, a seek, the properties it sets, external subtitles over http.
    void tracksSeekPropertiesAndSubtitles()
    {
        requireClips();
        const QString dual = m_dir.filePath(QStringLiteral("dual.mp4"));
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QCOMPARE(QProcess::execute(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
                                            "-f", "lavfi", "-i", "sine=frequency=440", "-f", "lavfi", "-i",
                                            "sine=frequency=880", "-map", "0:v", "-map", "1:a", "-map", "2:a", "-t",
                                            "6", "-metadata:s:a:0", "language=spa", "-metadata:s:a:1",
                                            "language=eng", "-pix_fmt", "yuv420p", dual}),
                 0);
        QFile srt(m_dir.filePath(QStringLiteral("es.srt")));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        srt.write("1\n00:00:00,000 --> 00:00:05,000\nHola\n\n");
        srt.close();

        test::LoopbackServer server;
        QVERIFY(server.http().set_mount_point("/media", m_dir.path().toStdString()));
        QVERIFY(server.start());

        MpvEngine engine(silent());
        QSignalSpy tracks(&engine, &MediaEngine::audioTracksChanged);
        auto opened = start(engine.open(server.url(QStringLiteral("/media/dual.mp4")).toString(), false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        QTRY_COMPARE_WITH_TIMEOUT(engine.audioTracks().size(), 2, kPlayTimeout);
        QCOMPARE(engine.audioTracks().at(0).language, QStringLiteral("spa"));
        QCOMPARE(engine.audioTracks().at(1).language, QStringLiteral("eng"));

        auto aid = start(engine.selectAudioTrack(engine.audioTracks().at(1).id));
        QTRY_VERIFY_WITH_TIMEOUT(aid->has_value(), kPlayTimeout);
        QVERIFY(aid->value().ok);
        QCOMPARE(mpvString(engine, "aid"), QString::number(engine.audioTracks().at(1).id));

        auto timeout = start(engine.setEngineProperty(QStringLiteral("network-timeout"), QStringLiteral("7")));
        QTRY_VERIFY_WITH_TIMEOUT(timeout->has_value(), kPlayTimeout);
        QVERIFY(timeout->value().ok);
        QCOMPARE(mpvString(engine, "network-timeout").toDouble(), 7.0);
        auto refused = start(engine.setEngineProperty(QStringLiteral("ytdl"), QStringLiteral("yes")));
        QTRY_VERIFY(refused->has_value());
        QVERIFY(!refused->value().ok);
        QCOMPARE(mpvString(engine, "ytdl"), QStringLiteral("no"));

        engine.seek(4000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine.position() - 4000) < 600, kPlayTimeout);

        auto local = start(engine.addSubtitle(QStringLiteral("file://") + srt.fileName(), QStringLiteral("Español"),
                                              QStringLiteral("es")));
        QTRY_VERIFY(local->has_value());
        QVERIFY(!local->value().ok);
        auto sub = start(engine.addSubtitle(server.url(QStringLiteral("/media/es.srt")).toString(),
                                            QStringLiteral("Español"), QStringLiteral("es")));
        QTRY_VERIFY_WITH_TIMEOUT(sub->has_value(), kPlayTimeout);
        QVERIFY2(sub->value().ok, qPrintable(sub->value().error));
        QCOMPARE(mpvString(engine, "current-tracks/sub/lang"), QStringLiteral("es"));
        auto off = start(engine.disableSubtitles());
        QTRY_VERIFY_WITH_TIMEOUT(off->has_value(), kPlayTimeout);
        QVERIFY(off->value().ok);
        QCOMPARE(mpvString(engine, "sid"), QStringLiteral("no"));
    }

    // Nothing but http(s) from outside, and only existing regular files of
    // the program's own: refused at once, before libmpv hears of it.
    void refusedSources_data()
    {
        QTest::addColumn<bool>("asset");
        QTest::addColumn<QString>("source");
        QTest::newRow("file url") << false << QStringLiteral("file:///etc/passwd");
        QTest::newRow("upper-case file url") << false << QStringLiteral("FILE:///etc/passwd");
        QTest::newRow("libav device") << false << QStringLiteral("av://lavfi:sine");
        QTest::newRow("lavfi") << false << QStringLiteral("lavfi://sine");
        QTest::newRow("plain path") << false << QStringLiteral("/etc/passwd");
        QTest::newRow("ftp") << false << QStringLiteral("ftp://127.0.0.1/clip.mp4");
        QTest::newRow("no host") << false << QStringLiteral("http:///etc/passwd");
        QTest::newRow("line break") << false << QStringLiteral("http://127.0.0.1/a\r\nX-Injected: 1");
        QTest::newRow("empty") << false << QString();
        QTest::newRow("asset as url") << true << QStringLiteral("file:///etc/passwd");
        QTest::newRow("asset as device") << true << QStringLiteral("av://lavfi:sine");
        QTest::newRow("missing asset") << true << QStringLiteral("assets/does-not-exist.mp4");
        QTest::newRow("directory") << true << QDir::tempPath();
        QTest::newRow("device file") << true << QStringLiteral("/dev/zero");
    }

    void refusedSources()
    {
        QFETCH(bool, asset);
        QFETCH(QString, source);
        MpvEngine engine(silent());
        QSignalSpy errors(&engine, &MediaEngine::errorOccurred);
        auto outcome = start(asset ? engine.openLocalAsset(source, true) : engine.open(source, true));
        QVERIFY(outcome->has_value()); // decided without waiting for libmpv
        QVERIFY(!outcome->value().ok);
        QVERIFY(!outcome->value().error.isEmpty());
        QCOMPARE(playlistCount(engine), 0);
        QVERIFY(errors.isEmpty());
    }

    void assetPathsResolveToTheFile()
    {
        requireClips();
        QTemporaryDir besideProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/assets-XXXXXX"));
        QVERIFY(besideProgram.isValid());
        QVERIFY(QFile::copy(m_clip, besideProgram.filePath(QStringLiteral("intro.mp4"))));
        const QString relative = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(besideProgram.path())
                                 + QStringLiteral("/intro.mp4");

        QString target, error;
        QVERIFY2(MediaEngine::acceptLocalAsset(relative, &target, &error), qPrintable(error));
        QCOMPARE(target, QFileInfo(besideProgram.filePath(QStringLiteral("intro.mp4"))).canonicalFilePath());
        QVERIFY(MediaEngine::acceptRemoteUrl(QStringLiteral("HTTPS://example.org/a,b.m3u8?x=1"), &target, &error));
        QCOMPARE(target, QStringLiteral("https://example.org/a,b.m3u8?x=1"));
    }

    void unreachableHttpFailsQuickly()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();

        MpvEngine engine(silent());
        QSignalSpy errors(&engine, &MediaEngine::errorOccurred);
        auto opened = start(engine.open(QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(port), true));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY(!opened->value().ok);
        QCOMPARE(opened->value().error, QStringLiteral("loading failed"));
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kPlayTimeout);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("loading failed"));
    }

    void httpRequestsCarryTheHeaders()
    {
        requireClips();
        test::LoopbackServer server;
        std::mutex lock;
        httplib::Headers seen;
        QVERIFY(server.http().set_mount_point("/media", m_dir.path().toStdString()));
        server.http().set_logger([&](const httplib::Request &request, const httplib::Response &) {
            std::lock_guard guard(lock);
            if (seen.empty())
                seen = request.headers;
        });
        QVERIFY(server.start());

        MpvEngine engine(silent());
        const MediaHeaders headers{
            {QStringLiteral("X-Token"), QStringLiteral("a, b, c")},
            {QStringLiteral("X-Split"), QStringLiteral("one\r\nX-Injected: 1")},
            {QStringLiteral("Bad:Name"), QStringLiteral("dropped")},
        };
        auto opened = start(engine.open(server.url(QStringLiteral("/media/clip.mp4")).toString(), true, headers));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));

        std::lock_guard guard(lock);
        const auto header = [&](const char *name) {
            const auto it = seen.find(name);
            return it == seen.end() ? QStringLiteral("<missing>") : QString::fromStdString(it->second);
        };
        QCOMPARE(header("X-Token"), QStringLiteral("a, b, c"));
        QCOMPARE(header("X-Split"), QStringLiteral("oneX-Injected: 1"));
        QCOMPARE(header("X-Injected"), QStringLiteral("<missing>"));
        QCOMPARE(header("Bad"), QStringLiteral("<missing>"));
    }

    // A stream's headers (an addon's tokens) go with that stream's requests
    // only. The subtitle, on another host, is fetched by the program without
    // them and reaches libmpv as bytes; it is still selected and shown.
    void subtitleHostNeverSeesTheStreamHeaders_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray srt = "1\n00:00:00,000 --> 00:00:05,000\nHola, se\xc3\xb1or\n\n";
        QTest::newRow("utf-8") << srt;
        // NUL bytes all through: the form that cannot travel as plain text.
        const QString text = QString::fromUtf8(srt);
        QByteArray utf16("\xff\xfe", 2);
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        QTest::newRow("utf-16 with byte-order mark") << utf16;
    }

    void subtitleHostNeverSeesTheStreamHeaders()
    {
        requireClips();
        QFETCH(QByteArray, file);
        std::mutex lock;
        QList<httplib::Headers> streamRequests, subtitleRequests;
        test::LoopbackServer streamHost, subtitleHost;
        QVERIFY(streamHost.http().set_mount_point("/media", m_dir.path().toStdString()));
        streamHost.http().set_logger([&](const httplib::Request &request, const httplib::Response &) {
            std::lock_guard guard(lock);
            streamRequests.append(request.headers);
        });
        subtitleHost.http().set_keep_alive_max_count(1); // no idle connection holds the stop
        subtitleHost.http().Get("/es.srt", [&](const httplib::Request &, httplib::Response &response) {
            response.set_content(file.toStdString(), "application/x-subrip");
        });
        subtitleHost.http().set_logger([&](const httplib::Request &request, const httplib::Response &) {
            std::lock_guard guard(lock);
            subtitleRequests.append(request.headers);
        });
        QVERIFY(streamHost.start());
        QVERIFY(subtitleHost.start("127.0.0.2"));
        const auto subtitleRequestCount = [&] {
            std::lock_guard guard(lock);
            return subtitleRequests.size();
        };

        MpvEngine engine(silent());
        const MediaHeaders headers{{QStringLiteral("X-Addon-Token"), QStringLiteral("secret-1")}};
        auto opened = start(engine.open(streamHost.url(QStringLiteral("/media/clip.mp4")).toString(), false, headers));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));

        auto added = start(engine.addSubtitle(subtitleHost.url(QStringLiteral("/es.srt")).toString(),
                                              QStringLiteral("Español"), QStringLiteral("es")));
        QTRY_VERIFY_WITH_TIMEOUT(added->has_value(), kPlayTimeout);
        QVERIFY2(added->value().ok, qPrintable(added->value().error));
        QCOMPARE(mpvString(engine, "current-tracks/sub/lang"), QStringLiteral("es"));
        QCOMPARE(mpvString(engine, "current-tracks/sub/title"), QStringLiteral("Español"));
        engine.seek(500);
        QTRY_COMPARE_WITH_TIMEOUT(mpvString(engine, "sub-text"), QStringLiteral("Hola, señor"), kPlayTimeout);

        QTRY_COMPARE(subtitleRequestCount(), 1);
        std::lock_guard guard(lock);
        QVERIFY(!streamRequests.isEmpty());
        for (const httplib::Headers &seen : std::as_const(streamRequests)) {
            const auto token = seen.find("X-Addon-Token");
            QVERIFY(token != seen.end());
            QCOMPARE(QString::fromStdString(token->second), QStringLiteral("secret-1"));
        }
        for (const httplib::Headers &seen : std::as_const(subtitleRequests))
            QCOMPARE(seen.count("X-Addon-Token"), size_t(0));
    }

    // A subtitle that cannot be fetched whole never reaches the engine.
    void subtitleDownloadFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("disposeEngine");
        QTest::addColumn<QString>("error"); // empty: any reason
        QTest::newRow("not found") << "/missing.srt" << 10000 << false << QString();
        QTest::newRow("empty file") << "/empty.srt" << 10000 << false << QString();
        QTest::newRow("larger than a subtitle can be") << "/huge.srt" << 10000 << false << QString();
        QTest::newRow("host never answers") << "/slow.srt" << 300 << false
                                            << QStringLiteral("loading the subtitle timed out");
        QTest::newRow("engine goes while downloading") << "/slow.srt" << 10000 << true
                                                       << QStringLiteral("media engine disposed");
    }

    void subtitleDownloadFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, timeoutMs);
        QFETCH(bool, disposeEngine);
        QFETCH(QString, error);
        std::atomic<bool> release{false};
        test::LoopbackServer host;
        host.http().set_keep_alive_max_count(1); // no idle connection holds the stop
        host.http().Get("/empty.srt", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("", "application/x-subrip");
        });
        host.http().Get("/huge.srt", [](const httplib::Request &, httplib::Response &response) {
            response.set_content(std::string(size_t(MediaEngine::kMaxSubtitleBytes) + 1, 'x'), "application/x-subrip");
        });
        host.http().Get("/slow.srt", [&release](const httplib::Request &, httplib::Response &response) {
            for (int i = 0; i < 500 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content("1\n00:00:00,000 --> 00:00:01,000\nTarde\n\n", "application/x-subrip");
        });
        QVERIFY(host.start());

        auto engine = std::make_unique<FakeMediaEngine>();
        auto added = start(engine->addSubtitle(host.url(path).toString(), QStringLiteral("Español"),
                                               QStringLiteral("es"), timeoutMs));
        if (disposeEngine) {
            QTest::qWait(50);
            engine.reset();
        }
        QTRY_VERIFY_WITH_TIMEOUT(added->has_value(), kPlayTimeout);
        release = true;
        QVERIFY(!added->value().ok);
        if (error.isEmpty())
            QVERIFY(!added->value().error.isEmpty());
        else
            QCOMPARE(added->value().error, error);
        if (engine) {
            QVERIFY(engine->addedSubtitles().isEmpty());
            QVERIFY(engine->calls().isEmpty());
        }
    }

    // With a picture, libmpv fails a file loaded before the render context
    // exists: the open waits, and only the latest one is sent.
    void opensWaitForTheVideoSurface()
    {
        requireClips();
        MpvEngine engine(silent(true));
        auto first = start(engine.openLocalAsset(m_clip, true));
        auto second = start(engine.openLocalAsset(m_halves, true));
        QTRY_VERIFY_WITH_TIMEOUT(first->has_value(), kPlayTimeout);
        QCOMPARE(first->value().error, QStringLiteral("replaced by another open"));
        QVERIFY(!second->has_value());
        QCOMPARE(playlistCount(engine), 0);

        engine.useNullVideoOutput(); // what the item does on a window without OpenGL
        QTRY_VERIFY_WITH_TIMEOUT(second->has_value(), kPlayTimeout);
        QVERIFY2(second->value().ok, qPrintable(second->value().error));
        QCOMPARE(mpvString(engine, "path"), QFileInfo(m_halves).canonicalFilePath());
    }

    void pendingOpenEndsOnTimeoutStopOrDisposal()
    {
        requireClips();
        VirtualClock clock;
        Clock::setInstance(&clock);
        auto engine = std::make_unique<MpvEngine>(silent(true)); // never gets a surface

        auto timed = start(engine->openLocalAsset(m_clip, true, 5000));
        clock.advance(4999);
        QVERIFY(!timed->has_value());
        clock.advance(1);
        QTRY_VERIFY(timed->has_value());
        QCOMPARE(timed->value().error, QStringLiteral("open timed out"));

        auto stopped = start(engine->openLocalAsset(m_clip, true));
        engine->stop();
        QTRY_VERIFY(stopped->has_value());
        QCOMPARE(stopped->value().error, QStringLiteral("stopped"));

        auto disposed = start(engine->openLocalAsset(m_clip, true));
        engine.reset();
        QTRY_VERIFY(disposed->has_value());
        QCOMPARE(disposed->value().error, QStringLiteral("media engine disposed"));
        QCOMPARE(clock.pendingTimers(), 0);
        Clock::setInstance(nullptr);
    }

    void fakeEngineIsScriptable()
    {
        FakeMediaEngine::install(QStringLiteral("no engine here"));
        QString error;
        QVERIFY(!MediaEngine::ensureInitialized(&error));
        QCOMPARE(error, QStringLiteral("no engine here"));

        QObject owner;
        MediaEngine *made = MediaEngine::create(&owner);
        FakeMediaEngine *fake = FakeMediaEngine::last();
        QVERIFY(fake && made == fake);

        auto refused = start(fake->open(QStringLiteral("file:///etc/passwd"), true));
        QVERIFY(refused->has_value() && !refused->value().ok);
        auto ok = start(fake->open(QStringLiteral("http://127.0.0.1/a.m3u8"), false,
                                   {{QStringLiteral("Referer"), QStringLiteral("x")}}));
        QTRY_VERIFY(ok->has_value());
        QVERIFY(ok->value().ok);
        QCOMPARE(fake->openedSources().constLast().headers.size(), 1);
        QVERIFY(!fake->openedSources().constLast().autoplay);

        QFile asset(m_dir.filePath(QStringLiteral("asset.bin")));
        QVERIFY(asset.open(QIODevice::WriteOnly));
        asset.close();
        fake->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Fail, QStringLiteral("loading failed"));
        auto failed = start(fake->openLocalAsset(asset.fileName(), true));
        QTRY_VERIFY(failed->has_value());
        QCOMPARE(failed->value().error, QStringLiteral("loading failed"));

        fake->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Hold);
        auto held = start(fake->open(QStringLiteral("https://127.0.0.1/b"), true));
        QVERIFY(fake->hasPendingOpen());
        fake->finishOpen();
        QTRY_VERIFY(held->has_value() && held->value().ok);
        QVERIFY(fake->isPlaying());

        QSignalSpy completed(fake, &MediaEngine::completed);
        QSignalSpy positions(fake, &MediaEngine::positionChanged);
        fake->emitDuration(3000);
        fake->emitPosition(2900);
        fake->emitCompleted();
        fake->setVolume(100);
        fake->pause();
        QCOMPARE(fake->duration(), 3000);
        QCOMPARE(positions.count(), 1);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(fake->calls(), (QStringList{QStringLiteral("open http://127.0.0.1/a.m3u8"),
                                             QStringLiteral("open ") + QFileInfo(asset).canonicalFilePath(),
                                             QStringLiteral("open https://127.0.0.1/b"), QStringLiteral("volume 100"),
                                             QStringLiteral("pause")}));

        FakeMediaEngine::uninstall();
        std::unique_ptr<MediaEngine> real(MediaEngine::create());
        QVERIFY(qobject_cast<MpvEngine *>(real.get()));
    }

    void cropGeometry_data()
    {
        using Mode = MpvVideoItem::FillMode;
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("item");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QSize>("framebuffer");
        QTest::addColumn<QRectF>("shown");
        QTest::newRow("fit") << int(Mode::PreserveAspectFit) << QSize(640, 240) << QSize(320, 240) << QSize(640, 240)
                             << QRectF(0, 0, 640, 240);
        QTest::newRow("crop a wide item") << int(Mode::PreserveAspectCrop) << QSize(640, 240) << QSize(320, 240)
                                          << QSize(640, 480) << QRectF(0, 120, 640, 240);
        QTest::newRow("crop a tall item") << int(Mode::PreserveAspectCrop) << QSize(300, 600) << QSize(1920, 1080)
                                          << QSize(1067, 600) << QRectF(383.5, 0, 300, 600);
        QTest::newRow("crop before the video is known") << int(Mode::PreserveAspectCrop) << QSize(640, 240) << QSize()
                                                        << QSize(640, 240) << QRectF(0, 0, 640, 240);
        QTest::newRow("crop kept to a usable texture")
            << int(Mode::PreserveAspectCrop) << QSize(9000, 100) << QSize(100, 100) << QSize(8192, 8192)
            << QRectF(0, 4050.489, 8192, 91.022);
    }

    void cropGeometry()
    {
        QFETCH(int, mode);
        QFETCH(QSize, item);
        QFETCH(QSize, video);
        QFETCH(QSize, framebuffer);
        QFETCH(QRectF, shown);
        const auto fill = MpvVideoItem::FillMode(mode);
        QCOMPARE(MpvVideoItem::framebufferSize(fill, item, video), framebuffer);
        const QRectF rect = MpvVideoItem::shownRect(fill, framebuffer, QSizeF(item));
        QVERIFY2(qAbs(rect.x() - shown.x()) < 0.01 && qAbs(rect.y() - shown.y()) < 0.01
                     && qAbs(rect.width() - shown.width()) < 0.01 && qAbs(rect.height() - shown.height()) < 0.01,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
    }

    void videoItemIsAvailableToQml()
    {
        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&qml);
        component.setData("import Vexto.Core\n"
                          "VextoVideoOutput { property MediaEngine source: null; engine: source;"
                          " fillMode: VextoVideoOutput.PreserveAspectCrop }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *item = qobject_cast<MpvVideoItem *>(object.get());
        QVERIFY(item);
        QCOMPARE(item->fillMode(), MpvVideoItem::PreserveAspectCrop);
        FakeMediaEngine engine;
        QVERIFY(object->setProperty("source", QVariant::fromValue<QObject *>(&engine)));
        QCOMPARE(item->engine(), &engine);
    }

    // The offscreen tests draw with Qt's software backend: the item draws
    // nothing, says so once, and the media still plays.
    void videoItemWithoutOpenGLStillPlays()
    {
        requireClips();
        logLines().clear();
        log::setSink([](const QString &line) { logLines().append(line); });
        QQuickWindow window;
        window.resize(320, 240);
        MpvVideoItem item(window.contentItem());
        item.setSize(QSizeF(320, 240));
        MpvEngine engine(silent(true));
        item.setEngine(&engine);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (window.rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL)
            QSKIP("this window draws with OpenGL");

        auto opened = start(engine.openLocalAsset(m_clip, true));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        item.update();
        window.grabWindow();
        QCOMPARE(logLines().filter(QStringLiteral("[VEXTO VIDEO]")).size(), 1);
    }

    // Needs a window on OpenGL, e.g.:
    //   xvfb-run -a env QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=opengl tst_media_engine videoItemDrawsThePicture
    void videoItemDrawsThePicture()
    {
        requireClips();
        QQuickWindow window;
        window.setColor(Qt::green); // nothing of it may show through the picture or its bars
        window.resize(640, 240);
        MpvVideoItem item(window.contentItem());
        item.setSize(QSizeF(640, 240));
        auto engine = std::make_unique<MpvEngine>(silent(true));
        item.setEngine(engine.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs a window that draws with OpenGL");

        auto opened = start(engine->openLocalAsset(m_halves, false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));

        const auto near = [](QRgb pixel, QColor expected) {
            const QColor c(pixel);
            return qAbs(c.red() - expected.red()) < 60 && qAbs(c.green() - expected.green()) < 60
                   && qAbs(c.blue() - expected.blue()) < 60;
        };
        QImage shot;
        // Fit: 320x240 centred in 640x240, black bars on the sides, red on top.
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), near(shot.pixel(320, 60), Qt::red)), kPlayTimeout);
        QVERIFY(near(shot.pixel(320, 180), Qt::blue));
        QVERIFY(near(shot.pixel(40, 120), Qt::black));
        QVERIFY(near(shot.pixel(600, 120), Qt::black));

        // Crop: 640x480 cut to the middle 240 rows, no bars.
        item.setFillMode(MpvVideoItem::PreserveAspectCrop);
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), near(shot.pixel(40, 60), Qt::red)), kPlayTimeout);
        QVERIFY(near(shot.pixel(600, 180), Qt::blue));

        // The engine goes first: the item lets go of libmpv and shows black.
        engine.reset();
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), near(shot.pixel(40, 60), Qt::black)), kPlayTimeout);
    }
};

QTEST_MAIN(TestMediaEngine)
#include "tst_media_engine.moc"
