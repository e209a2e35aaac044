// The media engine: libmpv for real (no picture, no sound) against short clips
// made with ffmpeg at build time, the checks that keep outside addresses away
// from local files, the fake used by screen tests, and the video item.

#include "clock.h"
#include "fake_media_engine.h"
#include "log.h"
#include "loopback_server.h"
#include "media_engine.h"
#include "mpv_engine.h"
#include "mpv_library.h"
#include "mpv_video_item.h"

#include <mpv/client.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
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

// Pulls in the statically linked QML plugin, so that the snippets below can import Vexto.Core. The
// macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Vexto_CorePlugin)

using namespace vexto;

namespace {

// A drawn pixel close to the colour expected (video frames are not exact).
bool cerca(QRgb pixel, QColor expected)
{
    // Each channel may be off by up to 59, which absorbs the rounding of video colours and still
    // keeps red, blue, green, black and white apart.
    const QColor c(pixel);
    return qAbs(c.red() - expected.red()) < 60 && qAbs(c.green() - expected.green()) < 60
           && qAbs(c.blue() - expected.blue()) < 60;
}

using Outcome = std::shared_ptr<std::optional<MediaResult>>;

// Runs an engine task; the outcome appears once it resolves.
Outcome start(QCoro::Task<MediaResult> task)
{
    // The caller and the coroutine share this object, so a task that resolves after the test has
    // moved on still writes to live memory. An empty optional means still pending.
    auto out = std::make_shared<std::optional<MediaResult>>();
    // The task and the outcome are passed as parameters because those are copied into the
    // coroutine frame; captures would die with the temporary lambda at the first suspension. QCoro
    // starts a task at once and lets it go on when the returned object is dropped. A task that
    // needs no waiting is therefore resolved before start() returns.
    [](QCoro::Task<MediaResult> t, Outcome o) -> QCoro::Task<> { *o = co_await t; }(std::move(task), out);
    return out;
}

// No sound in either case. The flag decides the video output: libmpv's render API when true, the
// null output when false, as the hardeningOptions rows check.
MpvEngine::Options silent(bool video = false) { return MpvEngine::Options{video, false}; }

// Reads a property as libmpv formats it. A property that cannot be read gives a marker instead of
// an empty string, so a test can tell missing from empty.
QString mpvString(MpvEngine &engine, const char *name)
{
    char *value = mpv_get_property_string(engine.handle(), name);
    const QString text = value ? QString::fromUtf8(value) : QStringLiteral("<unavailable>");
    // The text was allocated by libmpv and goes back through its own free function, after the copy
    // into the QString. A null pointer is accepted.
    mpv_free(value);
    return text;
}

// The count stays at -1 when the read fails, so a check for 0 cannot pass by accident.
qint64 playlistCount(MpvEngine &engine)
{
    qint64 count = -1;
    mpv_get_property(engine.handle(), "playlist-count", MPV_FORMAT_INT64, &count);
    return count;
}

// One list for the whole program. Sinks that capture nothing can write to it; a test clears it
// before installing its sink, and cleanup() takes the sink out again.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

constexpr int kPlayTimeout = 20000; // generous: two cores shared with other builds

// The picture libmpv shows, subtitles included, as a screenshot.
QImage shownPicture(MpvEngine &engine)
{
    // The nodes below hold bare pointers into these arrays, so both need names that last until the
    // command has returned. The casts are there because a node's string field is a non-const
    // pointer.
    const QByteArray cmd = "screenshot-raw", flags = "subtitles";
    mpv_node items[2];
    items[0].format = MPV_FORMAT_STRING;
    items[0].u.string = const_cast<char *>(cmd.constData());
    items[1].format = MPV_FORMAT_STRING;
    items[1].u.string = const_cast<char *>(flags.constData());
    mpv_node_list list{2, items, nullptr};
    mpv_node args;
    args.format = MPV_FORMAT_NODE_ARRAY;
    args.u.list = &list;
    mpv_node result;
    // On an error the result was not filled in, so there is nothing to free and a null image is
    // returned.
    if (mpv_command_node(engine.handle(), &args, &result) < 0)
        return {};
    QImage image;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        qint64 w = 0, h = 0, stride = 0;
        const mpv_byte_array *data = nullptr;
        // The answer is a map held as two parallel arrays. The entries are found by name, so their
        // order does not matter.
        for (int i = 0; i < result.u.list->num; ++i) {
            const char *key = result.u.list->keys[i];
            const mpv_node &value = result.u.list->values[i];
            if (qstrcmp(key, "w") == 0)
                w = value.u.int64;
            else if (qstrcmp(key, "h") == 0)
                h = value.u.int64;
            else if (qstrcmp(key, "stride") == 0)
                stride = value.u.int64;
            else if (qstrcmp(key, "data") == 0 && value.format == MPV_FORMAT_BYTE_ARRAY)
                data = value.u.ba;
        }
        // Rows can be padded, so the stride is passed instead of being derived from the width.
        // copy() takes the pixels out of memory owned by the result, which is freed just below;
        // without it the image would point at freed memory.
        if (data && w > 0 && h > 0) // bgr0 is RGB32 on a little-endian machine
            image = QImage(static_cast<const uchar *>(data->data), int(w), int(h), int(stride), QImage::Format_RGB32).copy();
    }
    mpv_free_node_contents(&result);
    return image;
}

// Where the white text of a subtitle line is on a grey picture, and how much
// of what lies around its letters is dark (a box, or only their outline).
struct SubtitleLine {
    // Smallest rectangle around the bright pixels; empty when there are none.
    QRect text;
    // Share from 0 to 1 of the pixels inside that rectangle that are dark, leaving out the letters
    // themselves.
    double dark = 0;
};

// Works in two passes over a picture whose background is mid grey. The first joins every pixel
// brighter than 200 into one rectangle. The second looks inside it and counts those darker than
// 60. With 200 pixels between the letters and 180 of them dark, the share is 0.9.
SubtitleLine findSubtitleLine(const QImage &picture)
{
    // The rectangle starts out null, and joining a null rectangle with another gives the other, so
    // the first bright pixel needs no special case.
    SubtitleLine line;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) > 200)
                line.text |= QRect(x, y, 1, 1);
    if (line.text.isEmpty())
        return line;
    int dark = 0, around = 0;
    for (int y = line.text.top(); y <= line.text.bottom(); ++y)
        for (int x = line.text.left(); x <= line.text.right(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            if (grey > 200)
                continue;
            // Counts the grey background and the soft edges of the letters too, which is what
            // keeps the share low when there is an outline but no box.
            ++around;
            if (grey < 60)
                ++dark;
        }
    // If the rectangle were completely white there would be nothing around the letters, and the
    // division would be by zero.
    line.dark = around ? double(dark) / around : 0;
    return line;
}

} // namespace

// Each test builds its own engine and waits for it by running the event loop. What they share is
// the clip directory, the log list and some process-wide hooks that cleanup() resets. Tests that
// need clips skip when none were made, and those that look at drawn pixels skip when the window
// does not draw with OpenGL.
class TestMediaEngine : public QObject
{
    Q_OBJECT

private:
    // Goes away with the test object, files included. The HTTP tests mount this directory as
    // /media, so a file written here can be fetched at once.
    QTemporaryDir m_dir;
    // Made at build time (tests/CMakeLists.txt), copied here to be served.
    QString m_clip;      // 2 s testsrc + sine
    QString m_halves;    // 2 s, red top half, blue bottom half
    QString m_grey;      // 4 s of mid grey, 640x360
    QString m_dual;      // 6 s, two audio tracks: "spa" and "eng"

    // Gives the path of the copy, or an empty string when the clip is missing, has no bytes or
    // cannot be copied. That empty string is how the tests learn there is no clip.
    QString madeClip(const QString &name)
    {
        const QString made = QStringLiteral(VEXTO_TEST_CLIPS_DIR "/") + name;
        const QString here = m_dir.filePath(name);
        return QFileInfo(made).size() > 0 && QFile::copy(made, here) ? here : QString();
    }

    // Covers the two clips most tests play. The tests that use the grey or the two-language clip
    // check for those themselves.
    void requireClips()
    {
        if (m_clip.isEmpty() || m_halves.isEmpty())
            QSKIP("no test clips: ffmpeg was not found when the tests were built");
    }

private Q_SLOTS:
    // Runs once before the other slots. A missing clip is no failure here; its path just stays
    // empty. Without the temporary directory nothing could be served, so that does stop the run.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = madeClip(QStringLiteral("clip.mp4"));
        m_halves = madeClip(QStringLiteral("halves.mp4"));
        m_grey = madeClip(QStringLiteral("grey.mp4"));
        m_dual = madeClip(QStringLiteral("dual.mp4"));
    }

    // Runs after each test and each table row, also after a failed one. Without it a fake engine,
    // virtual clock, release delay or log sink left by one test would change the next.
    void cleanup()
    {
        FakeMediaEngine::uninstall();
        Clock::setInstance(nullptr);
        mpvlib::setRetrasoLiberacionMs(mpvlib::kRetrasoLiberacionMs);
        log::setSink(nullptr);
    }

    void initialisationRestoresTheNumericLocale()
    {
        // libmpv needs the numeric locale to be "C" when it is created. This sets one with another
        // name, so the comparison below can show that ensureInitialized put it right.
        std::setlocale(LC_NUMERIC, "C.UTF-8");
        QString error;
        QVERIFY2(MediaEngine::ensureInitialized(&error), qPrintable(error));
        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
        // A second call has to succeed too, since different parts of a program may ask for the
        // engine.
        QVERIFY2(MediaEngine::ensureInitialized(&error), qPrintable(error));
        QCOMPARE(MediaEngine::engineName(), QStringLiteral("libmpv"));
    }

    // Each row names a libmpv option and the value it must have in a finished engine. Almost all
    // the rows use an engine without a picture; the last one shows that asking for a picture
    // changes the video output.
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
        // The option's name doubles as the row's name, so a failure says directly which option is
        // wrong.
        for (const auto &[option, expected] : rows)
            QTest::newRow(option) << false << QString::fromLatin1(option) << QString::fromLatin1(expected);
        QTest::newRow("vo with a picture") << true << QStringLiteral("vo") << QStringLiteral("libmpv");
    }

    void hardeningOptions()
    {
        QFETCH(bool, video);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        // The options are given when the engine is built, so each row gets a new one.
        MpvEngine engine(silent(video));
        QVERIFY2(engine.isValid(), qPrintable(engine.errorString()));
        // Without scripting (the Windows libmpv) the scripts' switches are not there at all.
        const QStringList deScripts{QStringLiteral("ytdl"), QStringLiteral("load-scripts"), QStringLiteral("osc"),
                                    QStringLiteral("load-stats-overlay"), QStringLiteral("load-osd-console"),
                                    QStringLiteral("load-auto-profiles")};
        // load-scripts being unavailable shows that this libmpv was built without scripting. The
        // other script switches then have to be missing as well, and a missing switch counts as
        // passing.
        if (deScripts.contains(option) && mpvString(engine, "options/load-scripts") == QLatin1String("<unavailable>")) {
            QCOMPARE(mpvString(engine, qPrintable(QStringLiteral("options/") + option)), QStringLiteral("<unavailable>"));
            return;
        }
        // The options/ prefix asks for the option's value, not for a runtime property that may
        // share its name.
        QCOMPARE(mpvString(engine, qPrintable(QStringLiteral("options/") + option)), expected);
    }

    void playsLocalAssetToTheEnd()
    {
        requireClips();
        MpvEngine engine(silent());
        // The spies are attached before the open, so that signals sent while the file loads are
        // counted too.
        QSignalSpy positions(&engine, &MediaEngine::positionChanged);
        QSignalSpy completed(&engine, &MediaEngine::completed);
        QSignalSpy errors(&engine, &MediaEngine::errorOccurred);
        QSignalSpy playing(&engine, &MediaEngine::playingChanged);

        auto opened = start(engine.openLocalAsset(m_clip, true));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        // Times are in milliseconds. The clip was made 2 seconds long, and the margin leaves room
        // for streams that do not end on exactly the same instant.
        QVERIFY(qAbs(engine.duration() - 2000) <= 100);

        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, kPlayTimeout);
        QVERIFY(!engine.isPlaying());
        // Two changes and no more: a flicker while loading or a repeated stop at the end would
        // show up as extra signals.
        QCOMPARE(playing.count(), 2); // started, then stopped at the end
        QCOMPARE(playing.at(0).at(0).toBool(), true);
        QVERIFY(errors.isEmpty());
        // Positions move forward up to the end (the splash leaves at duration - 180 ms).
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() >= engine.duration() - 180, kPlayTimeout);
        // Asks for at least three updates, so that the check of their order has something to
        // compare. Equal neighbours are allowed, a step back is not.
        QVERIFY(positions.count() >= 3);
        for (int i = 1; i < positions.count(); ++i)
            QVERIFY(positions.at(i).at(0).toLongLong() >= positions.at(i - 1).at(0).toLongLong());
    }

    void opensPausedThenPlaysPausesAndStops()
    {
        requireClips();
        MpvEngine engine(silent());
        // The second argument is autoplay. With false the open still resolves once the file has
        // loaded, but playback stays paused.
        auto opened = start(engine.openLocalAsset(m_clip, false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        QVERIFY(!engine.isPlaying());
        // Asks libmpv itself, since the engine's own flag could say paused while the player was
        // running.
        QCOMPARE(mpvString(engine, "pause"), QStringLiteral("yes"));

        engine.setVolume(140);
        // Volume is cut to 100, so 140 is stored as 100. The engine's value is right at once,
        // while libmpv's copy below is waited for.
        QCOMPARE(engine.volume(), 100);
        engine.setVolume(40);
        QTRY_COMPARE_WITH_TIMEOUT(mpvString(engine, "volume"), QStringLiteral("40.000000"), kPlayTimeout);
        QCOMPARE(engine.volume(), 40);

        engine.play();
        QTRY_VERIFY_WITH_TIMEOUT(engine.isPlaying(), kPlayTimeout);
        // Playing alone could be just a flag; a position past zero shows that media time is
        // moving.
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 0, kPlayTimeout);
        engine.pause();
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isPlaying(), kPlayTimeout);

        // Stopping unloads the file instead of pausing it. The playlist empties and the duration
        // falls back to 0, both a little after the call, hence the waits.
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
        if (m_dual.isEmpty())
            QSKIP("no test clips: ffmpeg was not found when the tests were built");
        QFile srt(m_dir.filePath(QStringLiteral("es.srt")));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        // One SRT cue: number, time range, text and a blank line to end it.
        srt.write("1\n00:00:00,000 --> 00:00:05,000\nHola\n\n");
        // Closing writes out the buffered bytes, so the server will find the whole file.
        srt.close();

        test::LoopbackServer server;
        QVERIFY(server.http().set_mount_point("/media", m_dir.path().toStdString()));
        QVERIFY(server.start());

        MpvEngine engine(silent());
        QSignalSpy tracks(&engine, &MediaEngine::audioTracksChanged);
        auto opened = start(engine.open(server.url(QStringLiteral("/media/dual.mp4")).toString(), false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        // The list of tracks can arrive after the open has resolved, so it is waited for. The
        // checks below then rely on both entries being there.
        QTRY_COMPARE_WITH_TIMEOUT(engine.audioTracks().size(), 2, kPlayTimeout);
        QCOMPARE(engine.audioTracks().at(0).language, QStringLiteral("spa"));
        QCOMPARE(engine.audioTracks().at(1).language, QStringLiteral("eng"));

        // Tracks are chosen by the id in the list, not by their place in it.
        auto aid = start(engine.selectAudioTrack(engine.audioTracks().at(1).id));
        QTRY_VERIFY_WITH_TIMEOUT(aid->has_value(), kPlayTimeout);
        QVERIFY(aid->value().ok);
        QCOMPARE(mpvString(engine, "aid"), QString::number(engine.audioTracks().at(1).id));

        auto timeout = start(engine.setEngineProperty(QStringLiteral("network-timeout"), QStringLiteral("7")));
        QTRY_VERIFY_WITH_TIMEOUT(timeout->has_value(), kPlayTimeout);
        QVERIFY(timeout->value().ok);
        // Compared as a number, because the text form of the property is up to libmpv.
        QCOMPARE(mpvString(engine, "network-timeout").toDouble(), 7.0);
        // The setter does not pass on whatever it is given: network-timeout went through above,
        // while an attempt to turn ytdl on is refused and the check below sees its value
        // unchanged.
        auto refused = start(engine.setEngineProperty(QStringLiteral("ytdl"), QStringLiteral("yes")));
        QTRY_VERIFY(refused->has_value());
        QVERIFY(!refused->value().ok);
        // Without scripting (the Windows libmpv) there is no ytdl hook to turn on.
        if (mpvString(engine, "options/load-scripts") == QLatin1String("<unavailable>"))
            QCOMPARE(mpvString(engine, "ytdl"), QStringLiteral("<unavailable>"));
        else
            QCOMPARE(mpvString(engine, "ytdl"), QStringLiteral("no"));

        engine.seek(4000);
        // The engine is paused, so the position stays where the seek left it. The 600 ms allow for
        // a seek that does not land on the exact millisecond.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine.position() - 4000) < 600, kPlayTimeout);

        // The file exists and can be read, so it is the file scheme that gets refused. The same
        // file fetched over http is accepted next.
        auto local = start(engine.addSubtitle(QStringLiteral("file://") + srt.fileName(), QStringLiteral("Español"),
                                              QStringLiteral("es")));
        QTRY_VERIFY(local->has_value());
        QVERIFY(!local->value().ok);
        auto sub = start(engine.addSubtitle(server.url(QStringLiteral("/media/es.srt")).toString(),
                                            QStringLiteral("Español"), QStringLiteral("es")));
        QTRY_VERIFY_WITH_TIMEOUT(sub->has_value(), kPlayTimeout);
        QVERIFY2(sub->value().ok, qPrintable(sub->value().error));
        // Reads the selected subtitle track, so this shows that the new track was chosen and not
        // merely added to the list.
        QCOMPARE(mpvString(engine, "current-tracks/sub/lang"), QStringLiteral("es"));
        auto off = start(engine.disableSubtitles());
        QTRY_VERIFY_WITH_TIMEOUT(off->has_value(), kPlayTimeout);
        QVERIFY(off->value().ok);
        QCOMPARE(mpvString(engine, "sid"), QStringLiteral("no"));
    }

    // The grey clip, paused at positionMs, showing the subtitle file name of
    // m_dir served by server.
    void openGreyWithSubtitle(MpvEngine &engine, test::LoopbackServer &server, const QString &name, qint64 positionMs)
    {
        // A failed check in here ends this helper but not the test that called it, so the callers
        // look at currentTestFailed() before they go on.
        auto opened = start(engine.open(server.url(QStringLiteral("/media/grey.mp4")).toString(), false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        auto sub = start(engine.addSubtitle(server.url(QStringLiteral("/media/") + name).toString(),
                                            QStringLiteral("Español"), QStringLiteral("es")));
        QTRY_VERIFY_WITH_TIMEOUT(sub->has_value(), kPlayTimeout);
        QVERIFY2(sub->value().ok, qPrintable(sub->value().error));
        // The clip was opened paused, so once the seek is done the position holds still and the
        // caller knows which cue should be on screen.
        engine.seek(positionMs);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine.position() - positionMs) < 100, kPlayTimeout);
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        // The file is closed when this object goes out of scope, so its bytes are on disk before
        // the caller starts a server on the directory.
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Subtitles shown later or earlier, sound delayed, speed kept to its
    // steps with the pitch kept: as libmpv applies them.
    void timingAndSpeedReachLibmpv()
    {
        if (m_grey.isEmpty())
            QSKIP("no test clips: ffmpeg was not found when the tests were built");
        // The first cue covers 0 to 1 s and the second 2 to 4 s. The clip is held at 1.5 s, in the
        // gap between them, so no text shows until a delay moves one of the cues there.
        writeFile(QStringLiteral("timing.srt"),
                  "1\n00:00:00,000 --> 00:00:01,000\nUno\n\n2\n00:00:02,000 --> 00:00:04,000\nDos\n\n");
        test::LoopbackServer server;
        QVERIFY(server.http().set_mount_point("/media", m_dir.path().toStdString()));
        server.http().set_keep_alive_max_count(1); // no idle connection holds the stop
        QVERIFY(server.start());
        MpvEngine engine(silent());
        openGreyWithSubtitle(engine, server, QStringLiteral("timing.srt"), 1500);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(mpvString(engine, "sub-text"), QString(), kPlayTimeout);

        QSignalSpy delays(&engine, &MediaEngine::subtitleDelayChanged);
        // A positive delay shows the text later: at 1500 ms the screen gets what belongs to 500
        // ms, the first cue.
        auto later = start(engine.setSubtitleDelay(1000));
        QCOMPARE(engine.subtitleDelay(), 1000); // known at once, for what the screen shows
        QTRY_VERIFY_WITH_TIMEOUT(later->has_value(), kPlayTimeout);
        QVERIFY2(later->value().ok, qPrintable(later->value().error));
        QTRY_COMPARE_WITH_TIMEOUT(mpvString(engine, "sub-text"), QStringLiteral("Uno"), kPlayTimeout);
        // The new delay replaces the old one and is not added to it. With -1000 the text for 2500
        // ms shows, the second cue; a sum of 0 would leave the gap.
        auto earlier = start(engine.setSubtitleDelay(-1000));
        QTRY_VERIFY_WITH_TIMEOUT(earlier->has_value(), kPlayTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(mpvString(engine, "sub-text"), QStringLiteral("Dos"), kPlayTimeout);
        QCOMPARE(delays.count(), 2);

        auto audio = start(engine.setAudioDelay(-150));
        QTRY_VERIFY_WITH_TIMEOUT(audio->has_value(), kPlayTimeout);
        QVERIFY(audio->value().ok);
        // The engine takes milliseconds and libmpv takes seconds, so -150 becomes -0.15.
        QCOMPARE(mpvString(engine, "audio-delay").toDouble(), -0.15);
        QCOMPARE(engine.audioDelay(), -150);

        QCOMPARE(mpvString(engine, "audio-pitch-correction"), QStringLiteral("yes"));
        // Pairs of the speed asked for and the one applied. 1.3 goes to the nearest step 1.25, 0.1
        // and 5.0 are cut to the ends 0.5 and 2.0, and 0.875 goes up to 1.0. NaN, which has no
        // nearest step, becomes normal speed.
        const std::pair<double, double> speeds[] = {{1.3, 1.25}, {0.1, 0.5}, {5.0, 2.0}, {0.875, 1.0}, {qQNaN(), 1.0},
                                                    {1.75, 1.75}};
        for (const auto &[asked, applied] : speeds) {
            auto speed = start(engine.setSpeed(asked));
            QTRY_VERIFY_WITH_TIMEOUT(speed->has_value(), kPlayTimeout);
            QVERIFY2(speed->value().ok, qPrintable(speed->value().error));
            // The engine's own value and libmpv's must agree, so the rounded speed is what gets
            // stored and not the one asked for.
            QCOMPARE(engine.speed(), applied);
            QCOMPARE(mpvString(engine, "speed").toDouble(), applied);
        }
    }

    // What libmpv draws over a grey picture: the size of the line, the box
    // behind it, and the line lifted above a bar and dropped back. Each case
    // is measured against the default look on the same picture.
    void subtitleLookOnThePicture_data()
    {
        // Enum values travel through the table as int and are cast back in the test, so the enum
        // needs no meta-type of its own.
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("box");
        QTest::addColumn<double>("lift");
        QTest::addColumn<double>("minHeight"); // text height against the default's
        QTest::addColumn<double>("maxHeight");
        QTest::addColumn<double>("raised");    // the line's bottom moved up, share of the picture

        using Size = SubtitleStyle::Size;
        // The height limits are ranges because the measured letters are whole rows of pixels, and
        // a row of rounding already moves the ratio.
        QTest::newRow("small") << int(Size::Small) << false << 0.0 << 0.65 << 0.9 << 0.0;
        QTest::newRow("large") << int(Size::Large) << false << 0.0 << 1.1 << 1.4 << 0.0;
        QTest::newRow("very large") << int(Size::VeryLarge) << false << 0.0 << 1.35 << 1.7 << 0.0;
        QTest::newRow("box") << int(Size::Normal) << true << 0.0 << 0.9 << 1.1 << 0.0;
        QTest::newRow("large with a box") << int(Size::Large) << true << 0.0 << 1.1 << 1.4 << 0.0;
        QTest::newRow("lifted above a bar") << int(Size::Normal) << false << 0.25 << 0.9 << 1.1 << 0.25;
        // A lift of 3.0 would put the line far above the picture. It is cut so that the line rises
        // by 0.75 of the height, 270 of 360 rows, and stays visible.
        QTest::newRow("lift kept on the picture") << int(Size::Normal) << false << 3.0 << 0.9 << 1.1 << 0.75;
    }

    void subtitleLookOnThePicture()
    {
        if (m_grey.isEmpty())
            QSKIP("no test clips: ffmpeg was not found when the tests were built");
        QFETCH(int, size);
        QFETCH(bool, box);
        QFETCH(double, lift);
        QFETCH(double, minHeight);
        QFETCH(double, maxHeight);
        QFETCH(double, raised);
        writeFile(QStringLiteral("look.srt"), "1\n00:00:00,000 --> 00:00:04,000\nHola mundo\n\n");
        test::LoopbackServer server;
        QVERIFY(server.http().set_mount_point("/media", m_dir.path().toStdString()));
        server.http().set_keep_alive_max_count(1); // no idle connection holds the stop
        QVERIFY(server.start());
        MpvEngine engine(silent());
        openGreyWithSubtitle(engine, server, QStringLiteral("look.srt"), 1000);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(mpvString(engine, "sub-text"), QStringLiteral("Hola mundo"), kPlayTimeout);

        // Sends both settings before waiting for either. The checks inside end only this lambda,
        // so the test looks at currentTestFailed() after each call.
        const auto apply = [&](SubtitleStyle style, double share) {
            auto styled = start(engine.setSubtitleStyle(style));
            auto lifted = start(engine.setSubtitleLift(share));
            QTRY_VERIFY_WITH_TIMEOUT(styled->has_value() && lifted->has_value(), kPlayTimeout);
            QVERIFY2(styled->value().ok, qPrintable(styled->value().error));
            QVERIFY2(lifted->value().ok, qPrintable(lifted->value().error));
        };
        // Taken before anything is changed. The two later pictures are measured against this one,
        // on the same paused frame.
        const SubtitleLine plain = findSubtitleLine(shownPicture(engine));
        QVERIFY(!plain.text.isEmpty());
        // Height of the grey clip, which turns a distance in rows into a share of the picture.
        const int pictureHeight = 360;

        apply(SubtitleStyle{SubtitleStyle::Size(size), box}, lift);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(engine.subtitleStyle(), (SubtitleStyle{SubtitleStyle::Size(size), box}));
        const SubtitleLine styled = findSubtitleLine(shownPicture(engine));
        QVERIFY(!styled.text.isEmpty());
        // Ratio to the default text: 20 rows growing to 25 gives 1.25, inside the range for large.
        // The height of the letters is what counts, so a box does not add to it.
        const double height = double(styled.text.height()) / plain.text.height();
        QVERIFY2(height >= minHeight && height <= maxHeight, qPrintable(QString::number(height)));
        // Only the outline is dark around plain letters; a box darkens nearly all.
        QVERIFY2(plain.dark < 0.6, qPrintable(QString::number(plain.dark)));
        // The limits leave a gap between the two looks, so a half-drawn or faint box fails both
        // ways.
        QVERIFY2(box ? styled.dark > 0.85 : styled.dark < 0.6, qPrintable(QString::number(styled.dark)));
        // Rows count downward, so a line that moved up has a smaller bottom. From row 340 to row
        // 250 is 90 rows, and 90 / 360 gives 0.25.
        const double up = double(plain.text.bottom() - styled.text.bottom()) / pictureHeight;
        QVERIFY2(qAbs(up - raised) < 0.03, qPrintable(QString::number(up)));

        // Back to the default look and place.
        apply(SubtitleStyle{}, 0);
        if (QTest::currentTestFailed())
            return;
        const SubtitleLine back = findSubtitleLine(shownPicture(engine));
        // Exact equality is fair here, since the frame, the text and the style are the same as in
        // the first picture.
        QCOMPARE(back.text, plain.text);
    }

    // Without a picture there is no render interop: Automatic lets libmpv
    // try its safe hardware decoders, which on a machine without graphics
    // hardware (this one) all fail, and the video plays decoded in software.
    // Which decoder works is said once in the log.
    void hardwareDecodingFallsBackToSoftware_data()
    {
        // Columns: the mode asked for, the hwdec value libmpv should then report, and the reason
        // the log line gives in brackets.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("reason");
        QTest::newRow("automatic") << int(HardwareDecoding::Automatic) << "auto-safe"
                                   << "(no hardware decoder for this video)";
        QTest::newRow("off") << int(HardwareDecoding::Off) << "no" << "(hardware decoding off)";
    }

    void hardwareDecodingFallsBackToSoftware()
    {
        requireClips();
        QFETCH(int, mode);
        QFETCH(QString, option);
        QFETCH(QString, reason);
        // Lines left by an earlier test or row would spoil the exact comparison at the end, so the
        // list is emptied before the new sink goes in.
        logLines().clear();
        log::setSink([](const QString &line) { logLines().append(line); });
        MpvEngine engine(silent());
        QCOMPARE(mpvString(engine, "hwdec"), QStringLiteral("no")); // until asked
        auto set = start(engine.setHardwareDecoding(HardwareDecoding(mode)));
        QTRY_VERIFY_WITH_TIMEOUT(set->has_value(), kPlayTimeout);
        QVERIFY2(set->value().ok, qPrintable(set->value().error));
        QCOMPARE(mpvString(engine, "hwdec"), option);
        QCOMPARE(engine.hardwareDecoding(), HardwareDecoding(mode));

        // Attached before the file is opened, so the first report of a decoder is counted.
        QSignalSpy decoders(&engine, &MediaEngine::videoDecoderChanged);
        auto opened = start(engine.openLocalAsset(m_clip, true));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        // Which decoder is in use is known only after the video has started, later than the open
        // resolves.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.videoDecoder().isEmpty(), kPlayTimeout);
        // These device nodes hint at a graphics driver, with which Automatic could really find a
        // hardware decoder. The row for Off does not depend on that and runs anywhere.
        const bool graphicsHardware = QFileInfo::exists(QStringLiteral("/dev/dri"))
                                      || QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
        if (graphicsHardware && mode == int(HardwareDecoding::Automatic))
            QSKIP("this machine may decode in hardware");
        QCOMPARE(engine.videoDecoder(), QStringLiteral("software"));
        QCOMPARE(decoders.count(), 1);
        const QStringList said = logLines().filter(QStringLiteral("[VEXTO VIDEO] video decoder"));
        // Compares the whole list, so a second line about the decoder fails as surely as a wrong
        // text.
        QCOMPARE(said, QStringList{QStringLiteral("[VEXTO VIDEO] video decoder: software ") + reason});
        // Still playing, in software.
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 200, kPlayTimeout);
    }

    // The one render interop the renderer lets libmpv load for the OpenGL it
    // draws with.
    void renderInteropForTheOpenGL_data()
    {
        // The rows are plain strings that an OpenGL driver reports, so the choice is tested
        // without a window or a context.
        QTest::addColumn<QByteArray>("vendor");
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("egl");
        QTest::addColumn<bool>("softwareRenderer");
        QTest::addColumn<QByteArray>("interop");
        QTest::newRow("llvmpipe") << QByteArray("Mesa") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true
                                  << true << QByteArray();
        QTest::newRow("softpipe over GLX") << QByteArray("Mesa") << QByteArray("softpipe") << false << true
                                           << QByteArray();
        // NVIDIA gets its interop over GLX as well, so egl being false does not rule one out by
        // itself.
        QTest::newRow("NVIDIA over GLX") << QByteArray("NVIDIA Corporation") << QByteArray("NVIDIA GeForce RTX 3060/PCIe/SSE2")
                                         << false << false << QByteArray("cuda");
        QTest::newRow("Intel over EGL") << QByteArray("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)")
                                        << true << false << QByteArray("vaapi");
        // A hardware driver whose name also mentions LLVM. Looking for that word alone would take
        // it for a software renderer and leave it without an interop.
        QTest::newRow("AMD over EGL") << QByteArray("AMD") << QByteArray("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)")
                                      << true << false << QByteArray("vaapi");
        // VA-API frames reach OpenGL through EGL only; copy-back decoders remain.
        QTest::newRow("Intel over GLX") << QByteArray("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)")
                                        << false << false << QByteArray();
    }

    void renderInteropForTheOpenGL()
    {
        QFETCH(QByteArray, vendor);
        QFETCH(QByteArray, renderer);
        QFETCH(bool, egl);
        QFETCH(bool, softwareRenderer);
        QFETCH(QByteArray, interop);
        // The order of the questions matters: a software renderer gets no interop even over EGL,
        // which the first row checks.
        const detail::RenderInterop chosen = detail::RenderInterop::forOpenGL(vendor, renderer, egl);
        QCOMPARE(chosen.softwareRenderer, softwareRenderer);
        QCOMPARE(chosen.interop, interop);
    }

    // Nothing but http(s) from outside, and only existing regular files of
    // the program's own: refused at once, before libmpv hears of it.
    void refusedSources_data()
    {
        // Chooses which entry point receives the source: true for the program's own files, false
        // for addresses from outside.
        QTest::addColumn<bool>("asset");
        QTest::addColumn<QString>("source");
        QTest::newRow("file url") << false << QStringLiteral("file:///etc/passwd");
        // Schemes are not case sensitive, so a comparison with lower-case text alone would miss
        // this one.
        QTest::newRow("upper-case file url") << false << QStringLiteral("FILE:///etc/passwd");
        QTest::newRow("libav device") << false << QStringLiteral("av://lavfi:sine");
        QTest::newRow("lavfi") << false << QStringLiteral("lavfi://sine");
        QTest::newRow("plain path") << false << QStringLiteral("/etc/passwd");
        QTest::newRow("ftp") << false << QStringLiteral("ftp://127.0.0.1/clip.mp4");
        // The scheme is allowed but three slashes leave the host empty.
        QTest::newRow("no host") << false << QStringLiteral("http:///etc/passwd");
        // A line break inside the address could end the request line and begin a header of its
        // own.
        QTest::newRow("line break") << false << QStringLiteral("http://127.0.0.1/a\r\nX-Injected: 1");
        QTest::newRow("empty") << false << QString();
        QTest::newRow("asset as url") << true << QStringLiteral("file:///etc/passwd");
        QTest::newRow("asset as device") << true << QStringLiteral("av://lavfi:sine");
        QTest::newRow("missing asset") << true << QStringLiteral("assets/does-not-exist.mp4");
        // Exists and can be read, but is not a regular file. The device in the next row exists too
        // and would supply bytes without end.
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
        // No event loop has run since the call, so the answer must have been there when start()
        // returned.
        QVERIFY(outcome->has_value()); // decided without waiting for libmpv
        QVERIFY(!outcome->value().ok);
        QVERIFY(!outcome->value().error.isEmpty());
        QCOMPARE(playlistCount(engine), 0);
        // The refusal travels in the returned result. The signal is left for failures that come
        // from loading, as in unreachableHttpFailsQuickly.
        QVERIFY(errors.isEmpty());
    }

    void assetPathsResolveToTheFile()
    {
        requireClips();
        // Made beside the program because relative asset paths are resolved from there and not
        // from the current directory. The X letters are replaced to make the name unique.
        QTemporaryDir besideProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/assets-XXXXXX"));
        QVERIFY(besideProgram.isValid());
        QVERIFY(QFile::copy(m_clip, besideProgram.filePath(QStringLiteral("intro.mp4"))));
        // For a directory named assets-ab12cd this gives assets-ab12cd/intro.mp4, with nothing of
        // the absolute path left in it.
        const QString relative = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(besideProgram.path())
                                 + QStringLiteral("/intro.mp4");

        QString target, error;
        QVERIFY2(MediaEngine::acceptLocalAsset(relative, &target, &error), qPrintable(error));
        // The accepted target is the canonical path, with links and dots resolved, so two
        // spellings of one file end up the same.
        QCOMPARE(target, QFileInfo(besideProgram.filePath(QStringLiteral("intro.mp4"))).canonicalFilePath());
        QVERIFY(MediaEngine::acceptRemoteUrl(QStringLiteral("HTTPS://example.org/a,b.m3u8?x=1"), &target, &error));
        // The scheme comes back in lower case, while the comma and the query pass through
        // unchanged.
        QCOMPARE(target, QStringLiteral("https://example.org/a,b.m3u8?x=1"));
    }

    void unreachableHttpFailsQuickly()
    {
        // Listening lets the system pick a free port; closing it again leaves an address on this
        // machine where a connection is refused quickly.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();

        MpvEngine engine(silent());
        QSignalSpy errors(&engine, &MediaEngine::errorOccurred);
        auto opened = start(engine.open(QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(port), true));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY(!opened->value().ok);
        // The address itself is acceptable, so the failure comes from libmpv after it has tried.
        // It is reported twice: in the result and, a little later at most, in the signal.
        QCOMPARE(opened->value().error, QStringLiteral("loading failed"));
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kPlayTimeout);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("loading failed"));
    }

    void httpRequestsCarryTheHeaders()
    {
        requireClips();
        test::LoopbackServer server;
        // The server's logger runs on a thread of the server, so the headers are shared under this
        // lock.
        std::mutex lock;
        httplib::Headers seen;
        QVERIFY(server.http().set_mount_point("/media", m_dir.path().toStdString()));
        server.http().set_logger([&](const httplib::Request &request, const httplib::Response &) {
            std::lock_guard guard(lock);
            // libmpv may ask for the file in several pieces. The first request is the one that is
            // kept.
            if (seen.empty())
                seen = request.headers;
        });
        QVERIFY(server.start());

        MpvEngine engine(silent());
        // Three awkward headers: commas that could be taken for separators between headers, a
        // value with a line break that would start a header of its own, and a name that contains a
        // colon.
        const MediaHeaders headers{
            {QStringLiteral("X-Token"), QStringLiteral("a, b, c")},
            {QStringLiteral("X-Split"), QStringLiteral("one\r\nX-Injected: 1")},
            {QStringLiteral("Bad:Name"), QStringLiteral("dropped")},
        };
        auto opened = start(engine.open(server.url(QStringLiteral("/media/clip.mp4")).toString(), true, headers));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));

        // Declared last and so released first, before the engine and the server are torn down.
        // Their last requests can still take the lock in the logger.
        std::lock_guard guard(lock);
        const auto header = [&](const char *name) {
            const auto it = seen.find(name);
            return it == seen.end() ? QStringLiteral("<missing>") : QString::fromStdString(it->second);
        };
        QCOMPARE(header("X-Token"), QStringLiteral("a, b, c"));
        // The line break is removed and the rest kept, so the would-be header is now just part of
        // this value.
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
        // The two escaped bytes are one letter in UTF-8, so the text shown at the end also proves
        // that the encoding was understood.
        const QByteArray srt = "1\n00:00:00,000 --> 00:00:05,000\nHola, se\xc3\xb1or\n\n";
        QTest::newRow("utf-8") << srt;
        // NUL bytes all through: the form that cannot travel as plain text.
        const QString text = QString::fromUtf8(srt);
        // The length is given because the constructor would otherwise stop at the first zero byte.
        // FF FE marks little-endian order, which is also the order of the QString data on such a
        // machine.
        QByteArray utf16("\xff\xfe", 2);
        // size() counts UTF-16 units of two bytes each, hence the factor.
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
        // The stream's server has no such setting, because the engine may go on reading the clip
        // from it.
        subtitleHost.http().set_keep_alive_max_count(1); // no idle connection holds the stop
        subtitleHost.http().Get("/es.srt", [&](const httplib::Request &, httplib::Response &response) {
            response.set_content(file.toStdString(), "application/x-subrip");
        });
        subtitleHost.http().set_logger([&](const httplib::Request &request, const httplib::Response &) {
            std::lock_guard guard(lock);
            subtitleRequests.append(request.headers);
        });
        QVERIFY(streamHost.start());
        // Another address and not just another port, so the two count as different hosts.
        QVERIFY(subtitleHost.start("127.0.0.2"));
        // Polled from the test while a server thread may be appending, so even the count is read
        // under the lock. The guard ends with the call and does not block the next request.
        const auto subtitleRequestCount = [&] {
            std::lock_guard guard(lock);
            return subtitleRequests.size();
        };

        MpvEngine engine(silent());
        const MediaHeaders headers{{QStringLiteral("X-Addon-Token"), QStringLiteral("secret-1")}};
        auto opened = start(engine.open(streamHost.url(QStringLiteral("/media/clip.mp4")).toString(), false, headers));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));

        // Neither the stream's headers nor any others are handed over here. If the token shows up
        // at the subtitle host, it leaked from the open stream.
        auto added = start(engine.addSubtitle(subtitleHost.url(QStringLiteral("/es.srt")).toString(),
                                              QStringLiteral("Español"), QStringLiteral("es")));
        QTRY_VERIFY_WITH_TIMEOUT(added->has_value(), kPlayTimeout);
        QVERIFY2(added->value().ok, qPrintable(added->value().error));
        QCOMPARE(mpvString(engine, "current-tracks/sub/lang"), QStringLiteral("es"));
        QCOMPARE(mpvString(engine, "current-tracks/sub/title"), QStringLiteral("Español"));
        // The clip is paused, so the test moves into the cue itself, which covers the first five
        // seconds.
        engine.seek(500);
        QTRY_COMPARE_WITH_TIMEOUT(mpvString(engine, "sub-text"), QStringLiteral("Hola, señor"), kPlayTimeout);

        // Exactly one download. A second request would mean that libmpv had been given the address
        // as well as the bytes.
        QTRY_COMPARE(subtitleRequestCount(), 1);
        std::lock_guard guard(lock);
        // Without this the loop below could pass by having nothing to look at.
        QVERIFY(!streamRequests.isEmpty());
        // as_const keeps the loop from detaching and copying the list.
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
        // No handler is registered for this path, so the server answers with its not-found status.
        QTest::newRow("not found") << "/missing.srt" << 10000 << false << QString();
        QTest::newRow("empty file") << "/empty.srt" << 10000 << false << QString();
        QTest::newRow("larger than a subtitle can be") << "/huge.srt" << 10000 << false << QString();
        // The limit is 300 ms, while the handler holds its answer for up to 5 s, so the timeout is
        // what ends the download.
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
        // Lets the slow handler finish early. Without it the server would have to wait at the end
        // of the test until the handler's 5 seconds were over.
        std::atomic<bool> release{false};
        test::LoopbackServer host;
        host.http().set_keep_alive_max_count(1); // no idle connection holds the stop
        host.http().Get("/empty.srt", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("", "application/x-subrip");
        });
        host.http().Get("/huge.srt", [](const httplib::Request &, httplib::Response &response) {
            // One byte more than the limit, so the row also shows that the limit is not a round
            // number checked only roughly.
            response.set_content(std::string(size_t(MediaEngine::kMaxSubtitleBytes) + 1, 'x'), "application/x-subrip");
        });
        host.http().Get("/slow.srt", [&release](const httplib::Request &, httplib::Response &response) {
            for (int i = 0; i < 500 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content("1\n00:00:00,000 --> 00:00:01,000\nTarde\n\n", "application/x-subrip");
        });
        QVERIFY(host.start());

        // The fake records what reaches it, so its lists can prove that a failed download added
        // nothing. It is held by a pointer so that one row can destroy it half way.
        auto engine = std::make_unique<FakeMediaEngine>();
        auto added = start(engine->addSubtitle(host.url(path).toString(), QStringLiteral("Español"),
                                               QStringLiteral("es"), timeoutMs));
        if (disposeEngine) {
            // Gives the request time to leave and reach the handler, so the engine goes while a
            // download is really under way.
            QTest::qWait(50);
            engine.reset();
        }
        // The outcome belongs to the test and not to the engine, so it can still be read after the
        // engine has gone.
        QTRY_VERIFY_WITH_TIMEOUT(added->has_value(), kPlayTimeout);
        release = true;
        QVERIFY(!added->value().ok);
        if (error.isEmpty())
            QVERIFY(!added->value().error.isEmpty());
        else
            QCOMPARE(added->value().error, error);
        // In the row that disposed of the engine there is no fake left to ask.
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
        // Asks for a picture but connects no video item, so there is nothing to draw on yet and
        // both opens below have to wait.
        MpvEngine engine(silent(true));
        auto first = start(engine.openLocalAsset(m_clip, true));
        auto second = start(engine.openLocalAsset(m_halves, true));
        QTRY_VERIFY_WITH_TIMEOUT(first->has_value(), kPlayTimeout);
        // The older open is resolved with an error instead of being left pending for ever, so
        // whoever awaits it can go on.
        QCOMPARE(first->value().error, QStringLiteral("replaced by another open"));
        QVERIFY(!second->has_value());
        // Nothing has been sent to libmpv so far; the waiting happens inside the engine.
        QCOMPARE(playlistCount(engine), 0);

        engine.useNullVideoOutput(); // what the item does on a window without OpenGL
        QTRY_VERIFY_WITH_TIMEOUT(second->has_value(), kPlayTimeout);
        QVERIFY2(second->value().ok, qPrintable(second->value().error));
        // The path is that of the second file, so the replaced open was not sent afterwards.
        QCOMPARE(mpvString(engine, "path"), QFileInfo(m_halves).canonicalFilePath());
    }

    void pendingOpenEndsOnTimeoutStopOrDisposal()
    {
        requireClips();
        // Time moves only when advance() is called, so the timeout can be tested to the
        // millisecond without waiting for it.
        VirtualClock clock;
        Clock::setInstance(&clock);
        // Only the engine's own timers are counted: not the library's idle wait.
        mpvlib::setRetrasoLiberacionMs(-1);
        auto engine = std::make_unique<MpvEngine>(silent(true)); // never gets a surface

        // With a limit of 5000 the open is still pending at 4999 and ends at 5000.
        auto timed = start(engine->openLocalAsset(m_clip, true, 5000));
        clock.advance(4999);
        QVERIFY(!timed->has_value());
        clock.advance(1);
        QTRY_VERIFY(timed->has_value());
        QCOMPARE(timed->value().error, QStringLiteral("open timed out"));

        auto stopped = start(engine->openLocalAsset(m_clip, true));
        // The result of stop() is not awaited here. What matters is that it also ends the open
        // that was waiting.
        engine->stop();
        QTRY_VERIFY(stopped->has_value());
        QCOMPARE(stopped->value().error, QStringLiteral("stopped"));

        auto disposed = start(engine->openLocalAsset(m_clip, true));
        // Destroying the engine resolves the open that is still waiting. Without that the
        // coroutine behind it would never finish.
        engine.reset();
        QTRY_VERIFY(disposed->has_value());
        QCOMPARE(disposed->value().error, QStringLiteral("media engine disposed"));
        // Three opens each had a reason to start a timer. None may be left once they have ended,
        // or it would fire for an engine that is gone.
        QCOMPARE(clock.pendingTimers(), 0);
        // The clock is a local of this test, so it is taken out before it goes out of scope.
        Clock::setInstance(nullptr);
    }

    void fakeEngineIsScriptable()
    {
        // Installing the fake with an error text makes the initialisation fail with that text,
        // which lets a screen be tested without an engine.
        FakeMediaEngine::install(QStringLiteral("no engine here"));
        QString error;
        QVERIFY(!MediaEngine::ensureInitialized(&error));
        QCOMPARE(error, QStringLiteral("no engine here"));

        QObject owner;
        // While the fake is installed the normal factory hands it out, so the code under test
        // needs no change. last() finds the one just made.
        MediaEngine *made = MediaEngine::create(&owner);
        FakeMediaEngine *fake = FakeMediaEngine::last();
        QVERIFY(fake && made == fake);

        // The fake applies the same check of addresses as the real engine, so a screen test cannot
        // pass with an address that would be refused in use.
        auto refused = start(fake->open(QStringLiteral("file:///etc/passwd"), true));
        QVERIFY(refused->has_value() && !refused->value().ok);
        auto ok = start(fake->open(QStringLiteral("http://127.0.0.1/a.m3u8"), false,
                                   {{QStringLiteral("Referer"), QStringLiteral("x")}}));
        QTRY_VERIFY(ok->has_value());
        QVERIFY(ok->value().ok);
        QCOMPARE(fake->openedSources().constLast().headers.size(), 1);
        QVERIFY(!fake->openedSources().constLast().autoplay);

        // An empty file is enough: it has to exist and be regular, and the fake does not decode
        // it.
        QFile asset(m_dir.filePath(QStringLiteral("asset.bin")));
        QVERIFY(asset.open(QIODevice::WriteOnly));
        asset.close();
        fake->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Fail, QStringLiteral("loading failed"));
        auto failed = start(fake->openLocalAsset(asset.fileName(), true));
        QTRY_VERIFY(failed->has_value());
        QCOMPARE(failed->value().error, QStringLiteral("loading failed"));

        // With Hold the open stays pending until finishOpen() is called, which gives a test time
        // to look at a loading state.
        fake->setOpenBehaviour(FakeMediaEngine::OpenBehaviour::Hold);
        auto held = start(fake->open(QStringLiteral("https://127.0.0.1/b"), true));
        QVERIFY(fake->hasPendingOpen());
        fake->finishOpen();
        QTRY_VERIFY(held->has_value() && held->value().ok);
        QVERIFY(fake->isPlaying());

        QSignalSpy completed(fake, &MediaEngine::completed);
        QSignalSpy positions(fake, &MediaEngine::positionChanged);
        // These calls play the part of libmpv reporting back. They change the state and send the
        // signals but are not recorded as calls.
        fake->emitDuration(3000);
        fake->emitPosition(2900);
        fake->emitCompleted();
        fake->setVolume(100);
        fake->pause();
        QCOMPARE(fake->duration(), 3000);
        QCOMPARE(positions.count(), 1);
        QCOMPARE(completed.count(), 1);
        // The refused file address is missing from the list, since it was turned away before
        // reaching this point. The asset appears under its canonical path, as the real engine
        // would load it.
        QCOMPARE(fake->calls(), (QStringList{QStringLiteral("open http://127.0.0.1/a.m3u8"),
                                             QStringLiteral("open ") + QFileInfo(asset).canonicalFilePath(),
                                             QStringLiteral("open https://127.0.0.1/b"), QStringLiteral("volume 100"),
                                             QStringLiteral("pause")}));

        // Timing, speed, subtitle look and decoding reach the fake as properties.
        fake->clearCalls();
        // The outcomes are dropped on purpose here, as the tasks go on without them and the
        // recorded properties are what is checked.
        start(fake->setSubtitleDelay(-300));
        start(fake->setAudioDelay(50));
        start(fake->setSpeed(1.4));
        start(fake->setSubtitleStyle({SubtitleStyle::Size::Large, true}));
        start(fake->setSubtitleLift(0.2));
        start(fake->setHardwareDecoding(HardwareDecoding::Automatic));
        // The conversions are done before the fake is reached: -300 ms becomes -0.300 s, 1.4 is
        // rounded to the step 1.50, and a lift of 0.2 lowers sub-pos from 100 to 80.
        QCOMPARE(fake->propertySets(), (QStringList{"sub-delay -0.300", "audio-delay 0.050", "speed 1.50",
                                                    "sub-font-size 68", "sub-back-color #C0000000", "sub-pos 80",
                                                    "hwdec auto-safe"}));
        QCOMPARE(fake->subtitleDelay(), -300);
        QCOMPARE(fake->speed(), 1.5);

        // Once the fake is out, the same factory makes the real engine again.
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
        // Fit needs no larger buffer: it has the size of the item and is shown whole, with the
        // bars as part of the picture.
        QTest::newRow("fit") << int(Mode::PreserveAspectFit) << QSize(640, 240) << QSize(320, 240) << QSize(640, 240)
                             << QRectF(0, 0, 640, 240);
        // To cover 640x240 a 320x240 video is doubled by its width, which gives 640x480. Half of
        // the 240 surplus rows lies above the part shown, so it starts at row 120.
        QTest::newRow("crop a wide item") << int(Mode::PreserveAspectCrop) << QSize(640, 240) << QSize(320, 240)
                                          << QSize(640, 480) << QRectF(0, 120, 640, 240);
        // Here the height decides: 600 / 1080 makes the width 1066.67, rounded to 1067. Of that
        // 300 are shown, starting at (1067 - 300) / 2 = 383.5.
        QTest::newRow("crop a tall item") << int(Mode::PreserveAspectCrop) << QSize(300, 600) << QSize(1920, 1080)
                                          << QSize(1067, 600) << QRectF(383.5, 0, 300, 600);
        // Without a video size there is no ratio to work with, so the buffer falls back to the
        // size of the item.
        QTest::newRow("crop before the video is known") << int(Mode::PreserveAspectCrop) << QSize(640, 240) << QSize()
                                                        << QSize(640, 240) << QRectF(0, 0, 640, 240);
        // Covering 9000x100 with a square video would need 9000x9000. Both sides are cut to 8192,
        // a factor of 0.9102, so the 100 rows of the item become 91.022, starting at (8192 -
        // 91.022) / 2 = 4050.489.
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
        // The size is compared exactly and the rectangle with a small margin, since the table
        // gives its numbers to three decimals.
        QCOMPARE(MpvVideoItem::framebufferSize(fill, item, video), framebuffer);
        const QRectF rect = MpvVideoItem::shownRect(fill, framebuffer, QSizeF(item));
        QVERIFY2(qAbs(rect.x() - shown.x()) < 0.01 && qAbs(rect.y() - shown.y()) < 0.01
                     && qAbs(rect.width() - shown.width()) < 0.01 && qAbs(rect.height() - shown.height()) < 0.01,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
    }

    void videoItemIsAvailableToQml()
    {
        QQmlEngine qml;
        // The module is stored in the program's resources, so the engine has to be told to look
        // for imports there.
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&qml);
        // The engine property is bound to one the test can set, as a screen would do it. Building
        // this at all shows that the type and its fill mode are known to QML.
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
        // Set through the property system and passed on by the binding, so a wrong property type
        // would show here.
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
        // Asks for a picture, which the window turns out unable to give. The open further down
        // would wait for ever if the item did not then switch the engine to an output without one.
        MpvEngine engine(silent(true));
        item.setEngine(&engine);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (window.rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL)
            QSKIP("this window draws with OpenGL");

        auto opened = start(engine.openLocalAsset(m_clip, true));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        // Asks for another frame and draws it at once, which gives the message a second chance to
        // appear. The list must still hold just one.
        item.update();
        window.grabWindow();
        QCOMPARE(logLines().filter(QStringLiteral("[VEXTO VIDEO] the window does not draw with OpenGL")).size(), 1);
    }

    // Automatic hardware decoding with the picture drawn: the renderer
    // chooses the interop for its OpenGL before the first file loads. Here
    // the OpenGL of Xvfb is llvmpipe, so nothing is probed and the picture
    // is decoded in software. Needs a window on OpenGL, e.g.:
    //   xvfb-run -a env QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=opengl tst_media_engine hardwareDecodingWithThePicture
    void hardwareDecodingWithThePicture()
    {
        requireClips();
        logLines().clear();
        log::setSink([](const QString &line) { logLines().append(line); });
        QQuickWindow window;
        window.resize(320, 240);
        MpvVideoItem item(window.contentItem());
        item.setSize(QSizeF(320, 240));
        // Declared after the window and the item, so it is destroyed before them, and the item has
        // to cope with its engine going first.
        auto engine = std::make_unique<MpvEngine>(silent(true));
        // Asked for before the engine meets the item, so the wish has to be remembered until the
        // renderer knows which OpenGL it has.
        auto set = start(engine->setHardwareDecoding(HardwareDecoding::Automatic));
        QTRY_VERIFY(set->has_value());
        QVERIFY(set->value().ok);
        item.setEngine(engine.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs a window that draws with OpenGL");

        auto opened = start(engine->openLocalAsset(m_halves, true));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        QTRY_VERIFY_WITH_TIMEOUT(!engine->videoDecoder().isEmpty(), kPlayTimeout);
        // Empty until the renderer has made its choice. By the time a decoder is known it has to
        // be set.
        const std::optional<detail::RenderInterop> interop = engine->core()->renderInterop();
        QVERIFY(interop);
        // An empty choice is passed to libmpv as the word no, which keeps it from probing interops
        // by itself.
        QCOMPARE(mpvString(*engine, "gpu-hwdec-interop"),
                 interop->interop.isEmpty() ? QStringLiteral("no") : QString::fromLatin1(interop->interop));
        if (!interop->softwareRenderer)
            QSKIP("this window draws with graphics hardware");
        // Automatic was asked for, yet libmpv is told not to use hardware decoding, because
        // drawing in software would gain nothing from it.
        QCOMPARE(mpvString(*engine, "hwdec"), QStringLiteral("no"));
        QCOMPARE(logLines().filter(QStringLiteral("[VEXTO VIDEO] video decoder")),
                 QStringList{QStringLiteral("[VEXTO VIDEO] video decoder: software "
                                            "(the picture is drawn without graphics hardware)")});
        const auto red = [](QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80; };
        // The clip is red in its top half, so row 60 of 240 is red. A new picture is grabbed on
        // each try until the first frame has been drawn.
        QTRY_VERIFY_WITH_TIMEOUT(red(window.grabWindow().pixel(160, 60)), kPlayTimeout);
    }

    // Needs a window on OpenGL, e.g.:
    //   xvfb-run -a env QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=opengl tst_media_engine videoItemDrawsThePicture
    void videoItemDrawsThePicture()
    {
        requireClips();
        QQuickWindow window;
        // Green is far from the red, blue and black of the picture, so a gap would be seen at
        // once.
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

        // Kept outside the waits so that the last picture grabbed can be examined further. The
        // comma expression grabs a new one on each try, and its own brackets keep the macro from
        // splitting it.
        QImage shot;
        // Fit: 320x240 centred in 640x240, black bars on the sides, red on top.
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), cerca(shot.pixel(320, 60), Qt::red)), kPlayTimeout);
        QVERIFY(cerca(shot.pixel(320, 180), Qt::blue));
        // The picture covers columns 160 to 480, so 40 and 600 lie in the left and the right bar.
        QVERIFY(cerca(shot.pixel(40, 120), Qt::black));
        QVERIFY(cerca(shot.pixel(600, 120), Qt::black));

        // Crop: 640x480 cut to the middle 240 rows, no bars.
        item.setFillMode(MpvVideoItem::PreserveAspectCrop);
        // Column 40 was a bar before and now has to show the picture. Rows 120 to 360 of 480 are
        // shown, so the border between red and blue stays at row 120 of the window.
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), cerca(shot.pixel(40, 60), Qt::red)), kPlayTimeout);
        QVERIFY(cerca(shot.pixel(600, 180), Qt::blue));

        // The engine goes first: the item lets go of libmpv and shows black.
        engine.reset();
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), cerca(shot.pixel(40, 60), Qt::black)), kPlayTimeout);
    }

    // Drawn under the scene only while the item asks for it and covers its
    // window with the picture whole, opaque and without a layer; otherwise
    // through its framebuffer. Either way the picture is right, the window's
    // own colour never shows, what the scene draws above stays above, and
    // redrawing the scene without a new video frame keeps the picture.
    // Needs a window on OpenGL, e.g.:
    //   xvfb-run -a env QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=opengl tst_media_engine videoUnderTheScene
    void videoUnderTheScene_data()
    {
        // QML text that is pasted into the item's declaration, so a row can set whatever property
        // it needs.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("under");
        QTest::addColumn<QPoint>("red");  // a pixel of the picture's red half
        QTest::addColumn<QPoint>("blue"); // and of its blue half
        QTest::newRow("covers the window") << QByteArray("underlay: true") << true << QPoint(320, 60) << QPoint(320, 180);
        QTest::newRow("not asked") << QByteArray("underlay: false") << false << QPoint(320, 60) << QPoint(320, 180);
        // The points lie where the bars would be with the other fill mode, so they also check that
        // the picture really fills the width.
        QTest::newRow("crop") << QByteArray("underlay: true; fillMode: VextoVideoOutput.PreserveAspectCrop") << false
                              << QPoint(60, 60) << QPoint(600, 180);
        // Shifted by 20 the item no longer covers the window, and the points to look at move along
        // with it.
        QTest::newRow("moved") << QByteArray("underlay: true; x: 20") << false << QPoint(340, 60) << QPoint(340, 180);
        QTest::newRow("in a layer") << QByteArray("underlay: true; layer.enabled: true") << false << QPoint(320, 60)
                                    << QPoint(320, 180);
        // The opacity is just under 1: enough to rule out drawing under the scene, too little to
        // move the colours out of tolerance.
        QTest::newRow("translucent") << QByteArray("underlay: true; opacity: 0.99") << false << QPoint(320, 60)
                                     << QPoint(320, 180);
    }

    void videoUnderTheScene()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, under);
        QFETCH(QPoint, red);
        QFETCH(QPoint, blue);
        requireClips();
        QQuickWindow window;
        window.setColor(Qt::green);
        window.resize(640, 240);
        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&qml);
        component.setData("import QtQuick\nimport Vexto.Core\n"
                          "Item {\n"
                          "    width: 640; height: 240\n"
                          "    VextoVideoOutput { objectName: \"video\"; width: 640; height: 240; " + settings + " }\n"
                          "    Rectangle { objectName: \"above\"; width: 40; height: 40; color: \"white\" }\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QQuickItem> scene(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(scene, qPrintable(component.errorString()));
        // This makes the scene visible in the window but does not hand it over. The unique_ptr
        // still owns it and destroys it before the window, which was declared earlier.
        scene->setParentItem(window.contentItem());
        auto *item = scene->findChild<MpvVideoItem *>(QStringLiteral("video"));
        auto *above = scene->findChild<QQuickItem *>(QStringLiteral("above"));
        QVERIFY(item && above);
        auto engine = std::make_unique<MpvEngine>(silent(true));
        item->setEngine(engine.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs a window that draws with OpenGL");
        // Decided from the item and the window alone, so it is settled before a file is open.
        QTRY_COMPARE(item->underlayActive(), under);

        // Paused on its first frame: nothing new comes from libmpv after it.
        auto opened = start(engine->openLocalAsset(m_halves, false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), cerca(shot.pixel(red), Qt::red)), kPlayTimeout);
        QVERIFY(cerca(shot.pixel(blue), Qt::blue));
        // The white square lies above the video in the scene and must cover it in both ways of
        // drawing.
        QVERIFY(cerca(shot.pixel(20, 20), Qt::white));
        QVERIFY(!cerca(shot.pixel(620, 120), Qt::green)); // a bar or the picture, never the window

        // The scene above changes, the video does not.
        for (const QColor colour : {QColor(Qt::yellow), QColor(Qt::white)}) {
            above->setProperty("color", colour);
            // Waiting for the new colour makes sure that the scene was really drawn again before
            // the video is checked.
            QTRY_VERIFY((shot = window.grabWindow(), cerca(shot.pixel(20, 20), colour)));
            QVERIFY(cerca(shot.pixel(red), Qt::red));
            QVERIFY(cerca(shot.pixel(blue), Qt::blue));
        }
        // Drawing again must not have changed the way the picture is drawn.
        QCOMPARE(item->underlayActive(), under);
    }

    // From under the scene to the framebuffer and back as the fill mode
    // changes, the picture right each time; hidden, nothing of it; without
    // its engine, black.
    // Needs a window on OpenGL, e.g.:
    //   xvfb-run -a env QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=opengl tst_media_engine videoLeavesAndReturnsUnderTheScene
    void videoLeavesAndReturnsUnderTheScene()
    {
        requireClips();
        QQuickWindow window;
        window.setColor(Qt::green);
        window.resize(640, 240);
        MpvVideoItem item(window.contentItem());
        item.setSize(QSizeF(640, 240));
        item.setUnderlay(true);
        auto engine = std::make_unique<MpvEngine>(silent(true));
        item.setEngine(engine.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs a window that draws with OpenGL");
        auto opened = start(engine->openLocalAsset(m_halves, false));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), cerca(shot.pixel(320, 60), Qt::red)), kPlayTimeout);
        QVERIFY(item.underlayActive());
        QVERIFY(cerca(shot.pixel(40, 120), Qt::black));

        item.setFillMode(MpvVideoItem::PreserveAspectCrop);
        // Read right after the setter, with no frame drawn in between, so the decision has to
        // follow the property at once.
        QVERIFY(!item.underlayActive());
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), cerca(shot.pixel(40, 60), Qt::red)), kPlayTimeout);
        QVERIFY(cerca(shot.pixel(600, 180), Qt::blue));

        item.setFillMode(MpvVideoItem::PreserveAspectFit);
        QVERIFY(item.underlayActive());
        // Waits for a place that was picture a moment ago and has to be a bar now. Row 60 of the
        // middle is red in both modes and would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), cerca(shot.pixel(40, 120), Qt::black)), kPlayTimeout);
        QVERIFY(cerca(shot.pixel(320, 60), Qt::red));
        QVERIFY(cerca(shot.pixel(320, 180), Qt::blue));

        // Hidden, it leaves the window to the scene.
        item.setVisible(false);
        QVERIFY(!item.underlayActive());
        // The window's own green may show here, since a hidden item must not paint black or leave
        // its last frame.
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), cerca(shot.pixel(320, 60), Qt::green)), kPlayTimeout);
        item.setVisible(true);
        QVERIFY(item.underlayActive());
        // Nothing was opened again, so the paused frame has to come back by itself.
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), cerca(shot.pixel(320, 60), Qt::red)), kPlayTimeout);

        engine.reset();
        // With the engine gone the item still covers its place in black; green here would mean
        // that it had stopped drawing.
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), cerca(shot.pixel(320, 60), Qt::black)), kPlayTimeout);
        QVERIFY(cerca(shot.pixel(600, 180), Qt::black));
    }
};

// Windows and QML need the full application object, unlike the JSON tests. The moc file is
// included below because the test class is declared in this source file.
QTEST_MAIN(TestMediaEngine)
#include "tst_media_engine.moc"
