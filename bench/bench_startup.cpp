// Start-up figures: time from launching the program to its first painted
// frame (the splash), and resident memory at that moment. Needs a display
// (scripts/bench runs it under Xvfb). Prints "name value unit" lines.

#include "process_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

bool portInUse()
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), 46371);
    return s.waitForConnected(200);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString program = QDir(app.applicationDirPath()).filePath(QStringLiteral("../vexto-dazir"));
    const int runs = 5;
    QList<qint64> times, memories;

    if (portInUse()) {
        std::fprintf(stderr, "bench_startup: another instance holds port 46371; close it first\n");
        return 1;
    }
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer clock;
        clock.start();
        p.start(program, {});
        if (!p.waitForStarted(5000)) {
            std::fprintf(stderr, "bench_startup: cannot start %s\n", qPrintable(program));
            return 1;
        }
        QByteArray err;
        qint64 firstFrame = -1;
        while (clock.elapsed() < 20000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(50);
            err += p.readAllStandardError();
            if (err.contains("primer fotograma")) {
                firstFrame = clock.elapsed();
                break;
            }
        }
        const qint64 rss = residentKb(p.processId());
        p.kill();
        p.waitForFinished(5000);
        if (firstFrame < 0) {
            std::fprintf(stderr, "bench_startup: no first frame; program said:\n%s\n", err.constData());
            return 1;
        }
        times << firstFrame;
        memories << rss;
        // Let the port and the X server settle between runs.
        QThread::msleep(300);
    }
    std::sort(times.begin(), times.end());
    std::sort(memories.begin(), memories.end());
    std::printf("startup_first_frame_median %lld ms\n", times[runs / 2]);
    std::printf("startup_first_frame_min %lld ms\n", times.first());
    std::printf("rss_at_splash_median %.1f MB\n", memories[runs / 2] / 1024.0);
    return 0;
}
