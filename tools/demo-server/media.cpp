/*
 * Makes the demo clips and the live channel by running ffmpeg, and keeps them in a cache
 * directory. ensure() first asks isCurrent() whether the stamp and the expected files are there,
 * and returns at once if so. Otherwise three encodes run in parallel into a staging folder, the
 * long feature is then copied together from the finished movie, and the results are moved into
 * place. The stamp is removed before the first move and written after the last, so an interrupted
 * run is redone. The small argument builders at the top hold the recipes.
 */
#include "media.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <vector>

namespace vexto::demo::media {
namespace {

// Bump when the recipes below change so caches made by older builds are redone.
constexpr const char *kStamp = "vexto-demo-media 2\n";
constexpr const char *kStampFile = ".stamp";
constexpr const char *kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// isCurrent() wants each of these to exist. The first segment stands for the rest of the channel,
// so a segment lost later in the list is not noticed.
const QStringList kExpected = {"movie.mp4", "feature.mp4", "episode.mp4", "live/chan1/index.m3u8",
                               "live/chan1/seg000.ts"};

// Small, quick to encode, seekable at every second: enough for a player to
// open, seek, switch audio and play through.
QStringList videoCodec(int fps, int gop)
{
    // A fixed GOP puts keyframes at known places: 24 frames at 24 fps is one per second, and 50 at
    // 25 fps is one every 2 s, the live segment length. Turning off scene-cut detection stops x264
    // from adding others in between.
    return {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
            "-b:v", "400k", "-maxrate", "600k", "-bufsize", "1200k",
            "-r", QString::number(fps), "-g", QString::number(gop),
            "-keyint_min", QString::number(gop), "-sc_threshold", "0"};
}

QStringList audioCodec() { return {"-c:a", "aac", "-b:a", "48k", "-ac", "2"}; }

QStringList tone(int hz, int seconds)
{
    return {"-f", "lavfi", "-i",
            QString("sine=frequency=%1:sample_rate=48000:duration=%2").arg(hz).arg(seconds)};
}

// A caption and a running clock so seeks and stalls are visible on screen.
QStringList overlay(const QString &caption)
{
    // Without the font, drawtext could not run, so the clip is made without a caption instead of
    // failing.
    if (!QFileInfo::exists(kFont))
        return {};
    // ffmpeg receives "\:" here, which keeps its filter parser from reading the colon inside
    // %{pts:hms} as the start of the next drawtext option.
    return {"-vf", QString("drawtext=fontfile=%1:text='%2  %{pts\\:hms}':x=24:y=24:fontsize=28:"
                           "fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=8")
                       .arg(kFont, caption)};
}

// "-y" and "-nostdin" keep ffmpeg from waiting for an answer nobody will give, and the log level
// leaves just errors in the output that ensure() reports.
QStringList common() { return {"-y", "-hide_banner", "-nostdin", "-loglevel", "error"}; }

QStringList movieArgs(const QString &out)
{
    QStringList a = common();
    a << "-f" << "lavfi" << "-i" << "testsrc2=size=640x360:rate=24:duration=30";
    a << tone(440, 30) << tone(880, 30);
    a << overlay("VEXTO DEMO - PELICULA");
    // The explicit maps are needed because ffmpeg would by default keep a single audio stream.
    // Their order decides the track numbers: the 440 Hz tone becomes a:0 (spa) and the 880 Hz tone
    // a:1 (eng).
    a << "-map" << "0:v" << "-map" << "1:a" << "-map" << "2:a";
    a << videoCodec(24, 24) << audioCodec();
    a << "-metadata:s:a:0" << "language=spa" << "-metadata:s:a:0" << "title=Espanol";
    a << "-metadata:s:a:1" << "language=eng" << "-metadata:s:a:1" << "title=English";
    // faststart moves the MP4 index to the front, so a player can begin before it has the end of
    // the file.
    a << "-movflags" << "+faststart" << out;
    return a;
}

QStringList episodeArgs(const QString &out)
{
    QStringList a = common();
    a << "-f" << "lavfi" << "-i" << "testsrc2=size=640x360:rate=24:duration=20";
    a << tone(550, 20);
    a << overlay("VEXTO DEMO - EPISODIO");
    a << "-map" << "0:v" << "-map" << "1:a";
    a << videoCodec(24, 24) << audioCodec();
    a << "-metadata:s:a:0" << "language=spa";
    a << "-movflags" << "+faststart" << out;
    return a;
}

// The movie looped five times without re-encoding: long enough for progress
// to be kept (a title counts as finished in its last 30 s).
QStringList featureArgs(const QString &movie, const QString &out)
{
    QStringList a = common();
    // "-stream_loop" counts the extra plays, so 4 gives 5 x 30 s = 150 s. It is an input option
    // and must stay before "-i"; "-map 0" carries both audio tracks over.
    a << "-stream_loop" << "4" << "-i" << movie << "-map" << "0" << "-c" << "copy"
      << "-movflags" << "+faststart" << out;
    return a;
}

QStringList liveArgs(const QString &dir)
{
    QStringList a = common();
    a << "-f" << "lavfi" << "-i" << "testsrc=size=640x360:rate=25:duration=20";
    a << tone(1000, 20);
    a << overlay("CANAL 1");
    a << videoCodec(25, 50) << audioCodec();
    // List size 0 keeps every segment in the playlist instead of a sliding window, which gives
    // about ten for 20 s.
    a << "-f" << "hls" << "-hls_time" << "2" << "-hls_list_size" << "0"
      << "-hls_playlist_type" << "vod"
      << "-hls_segment_filename" << dir + "/seg%03d.ts" << dir + "/index.m3u8";
    return a;
}

bool replace(const QString &from, const QString &to)
{
    // QDir::rename() does not overwrite, so the old file or folder goes first. The parent is
    // created too, which "live/chan1" needs in a new cache.
    QFileInfo info(to);
    if (info.isDir())
        QDir(to).removeRecursively();
    else if (info.exists())
        QFile::remove(to);
    QDir().mkpath(info.absolutePath());
    return QDir().rename(from, to);
}

} // namespace

std::string defaultDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return (base + "/vexto-demo-server/media").toStdString();
}

bool isCurrent(const std::string &dirPath)
{
    QDir dir(QString::fromStdString(dirPath));
    QFile stamp(dir.filePath(kStampFile));
    // The whole stamp is compared, so a changed kStamp makes an existing cache stale even when its
    // files are all there.
    if (!stamp.open(QIODevice::ReadOnly) || stamp.readAll() != kStamp)
        return false;
    for (const QString &f : kExpected)
        if (!QFileInfo(dir.filePath(f)).isFile())
            return false;
    return true;
}

Result ensure(const std::string &dirPath)
{
    Result r;
    // A current cache needs no ffmpeg at all; "made" stays false and "seconds" stays 0.
    if (isCurrent(dirPath)) {
        r.ok = true;
        return r;
    }
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
        r.error = "ffmpeg not found";
        return r;
    }

    QElapsedTimer timer;
    timer.start();
    QDir dir(QString::fromStdString(dirPath));
    if (!dir.mkpath(".")) {
        r.error = "cannot create " + dirPath;
        return r;
    }
    // Work in a private folder and move the results in, so a second double
    // starting at the same time never sees half-written files.
    const QString staging = dir.filePath(".staging-" + QUuid::createUuid().toString(QUuid::Id128));
    QDir(staging).mkpath("live/chan1");

    struct Job {
        QStringList args;
        // QProcess can be neither copied nor moved, so the pointer is what lets a Job live in a
        // vector.
        std::unique_ptr<QProcess> process;
    };
    std::vector<Job> jobs;
    jobs.push_back({movieArgs(staging + "/movie.mp4"), nullptr});
    jobs.push_back({episodeArgs(staging + "/episode.mp4"), nullptr});
    jobs.push_back({liveArgs(staging + "/live/chan1"), nullptr});
    // All three are started before the first wait, so the encodes overlap.
    for (Job &j : jobs) {
        j.process = std::make_unique<QProcess>();
        j.process->setProcessChannelMode(QProcess::MergedChannels);
        j.process->start(ffmpeg, j.args);
    }
    // Each process is waited for even after another has failed, so that none is left writing when
    // the staging folder is removed. One that exceeds 180 s is killed and counts as failed; the
    // first error is the one kept.
    for (Job &j : jobs) {
        QProcess &p = *j.process;
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        if (r.error.empty() && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0))
            r.error = "ffmpeg failed: " + QString::fromUtf8(p.readAll()).trimmed().toStdString();
    }

    // This step reads the finished movie.mp4, so it cannot join the parallel jobs above.
    if (r.error.empty()) {
        QProcess loop;
        loop.setProcessChannelMode(QProcess::MergedChannels);
        loop.start(ffmpeg, featureArgs(staging + "/movie.mp4", staging + "/feature.mp4"));
        if (!loop.waitForFinished(120000) || loop.exitStatus() != QProcess::NormalExit || loop.exitCode() != 0)
            r.error = "ffmpeg failed: " + QString::fromUtf8(loop.readAll()).trimmed().toStdString();
    }

    if (r.error.empty()) {
        // From here until the stamp is written again, isCurrent() says no. A crash or a failed
        // move therefore leads to a new run, not to a mix of old and new files taken as complete.
        QFile::remove(dir.filePath(kStampFile));
        bool moved = replace(staging + "/movie.mp4", dir.filePath("movie.mp4"))
                     && replace(staging + "/feature.mp4", dir.filePath("feature.mp4"))
                     && replace(staging + "/episode.mp4", dir.filePath("episode.mp4"))
                     && replace(staging + "/live/chan1", dir.filePath("live/chan1"));
        QFile stamp(dir.filePath(kStampFile));
        if (!moved || !stamp.open(QIODevice::WriteOnly) || stamp.write(kStamp) < 0)
            r.error = "cannot write the media into " + dirPath;
    }
    // Runs after success and failure alike; by now it holds just what was not moved.
    QDir(staging).removeRecursively();

    r.seconds = timer.elapsed() / 1000.0;
    // "made" says that the work was attempted, so it is true after a failure as well; "ok" tells
    // the two apart.
    r.made = true;
    r.ok = r.error.empty();
    return r;
}

} // namespace vexto::demo::media
