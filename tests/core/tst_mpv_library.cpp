// libmpv opened on demand and closed again once nothing has used it for a
// while: the idle wait in virtual time, what keeps it open (handles, render
// contexts, preloads), playback again after a close, with and without a
// picture, and handles made while another thread closes it.
// The picture rows need a window on OpenGL, e.g.:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=opengl tst_mpv_library

#include "clock.h"
#include "media_engine.h"
#include "mpv_engine.h"
#include "mpv_library.h"
#include "mpv_video_item.h"

#include <mpv/client.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace vexto;

namespace {

constexpr int kPlayTimeout = 20000; // generous: cores shared with other builds

using Outcome = std::shared_ptr<std::optional<MediaResult>>;

Outcome start(QCoro::Task<MediaResult> task)
{
    auto out = std::make_shared<std::optional<MediaResult>>();
    [](QCoro::Task<MediaResult> t, Outcome o) -> QCoro::Task<> { *o = co_await t; }(std::move(task), out);
    return out;
}

MpvEngine::Options silent(bool video = false) { return MpvEngine::Options{video, false}; }

// Whether any file of libmpv is still mapped into this process.
bool libmpvMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/libmpv.so");
}

} // namespace

class TestMpvLibrary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_halves; // red top half, blue bottom half, 1 s
    std::unique_ptr<VirtualClock> m_clock;

    // Plays the clip to its end, and with a window shows its picture there.
    void playOnce(QQuickWindow *window)
    {
        std::unique_ptr<MpvVideoItem> item;
        auto engine = std::make_unique<MpvEngine>(silent(window != nullptr));
        QVERIFY2(engine->isValid(), qPrintable(engine->errorString()));
        QVERIFY(mpvlib::cargada());
        if (window) {
            item = std::make_unique<MpvVideoItem>(window->contentItem());
            item->setSize(window->size());
            item->setEngine(engine.get());
        }
        QSignalSpy completed(engine.get(), &MediaEngine::completed);
        auto opened = start(engine->openLocalAsset(m_halves, true));
        QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kPlayTimeout);
        QVERIFY2(opened->value().ok, qPrintable(opened->value().error));
        if (window) {
            const auto red = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; };
            QTRY_VERIFY_WITH_TIMEOUT(red(window->grabWindow().pixel(160, 60)), kPlayTimeout);
        }
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, kPlayTimeout);
        engine.reset();
        // The renderer lets go of its render context and of the core on its next frame.
        if (window)
            window->update();
        QTRY_COMPARE_WITH_TIMEOUT(mpvlib::usos(), 0, kPlayTimeout);
        item.reset();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        const QString halves = m_dir.filePath(QStringLiteral("halves.mp4"));
        if (!ffmpeg.isEmpty()
            && QProcess::execute(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                                          "color=c=blue:s=320x240:r=25,drawbox=x=0:y=0:w=320:h=120:color=red:t=fill",
                                          "-t", "1", "-pix_fmt", "yuv420p", halves})
                   == 0)
            m_halves = halves;
        QString error;
        QVERIFY2(MediaEngine::ensureInitialized(&error), qPrintable(error));
    }

    void init()
    {
        m_clock = std::make_unique<VirtualClock>();
        Clock::setInstance(m_clock.get());
        mpvlib::setRetrasoLiberacionMs(mpvlib::kRetrasoLiberacionMs);
        QVERIFY(mpvlib::cargar());
        QCOMPARE(mpvlib::usos(), 0);
    }

    void cleanup()
    {
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    // Unused for the whole delay, and only then, the library closes and its
    // files leave the process.
    void closesOnceUnusedForTheDelay()
    {
        const int closed = mpvlib::liberaciones();
        {
            MpvEngine engine(silent());
            QVERIFY(engine.isValid());
            QCOMPARE(mpvlib::usos(), 1);
            m_clock->advance(10 * mpvlib::kRetrasoLiberacionMs);
            QVERIFY(mpvlib::cargada());
            QVERIFY(!mpvlib::liberar()); // a handle is alive: never closed under it
        }
        QCOMPARE(mpvlib::usos(), 0);
        m_clock->advance(mpvlib::kRetrasoLiberacionMs - 1);
        QVERIFY(mpvlib::cargada());
        m_clock->advance(1);
        QVERIFY(!mpvlib::cargada());
        QCOMPARE(mpvlib::liberaciones(), closed + 1);
#ifdef Q_OS_LINUX
        QVERIFY(!libmpvMapped());
#endif
        // Opened again when an engine is made.
        MpvEngine again(silent());
        QVERIFY2(again.isValid(), qPrintable(again.errorString()));
        QVERIFY(mpvlib::cargada());
#ifdef Q_OS_LINUX
        QVERIFY(libmpvMapped());
#endif
        QCOMPARE(QString::fromUtf8(mpv_error_string(MPV_ERROR_NOMEM)).isEmpty(), false);
    }

    // A new engine during the wait stops it; the wait starts again when the
    // last engine goes.
    void newEngineCancelsTheWait()
    {
        auto first = std::make_unique<MpvEngine>(silent());
        first.reset();
        m_clock->advance(mpvlib::kRetrasoLiberacionMs - 1);
        auto second = std::make_unique<MpvEngine>(silent());
        QVERIFY(second->isValid());
        m_clock->advance(2 * mpvlib::kRetrasoLiberacionMs);
        QVERIFY(mpvlib::cargada());
        second.reset();
        m_clock->advance(mpvlib::kRetrasoLiberacionMs - 1);
        QVERIFY(mpvlib::cargada());
        m_clock->advance(1);
        QVERIFY(!mpvlib::cargada());
    }

    // A preload opens the library off the interface thread and keeps it open
    // while active; a load nobody uses closes after the delay too.
    void preloadKeepsItOpen()
    {
        QVERIFY(mpvlib::liberar());
        {
            MediaEnginePreload preload;
            QVERIFY(preload.isActive());
            QTRY_VERIFY_WITH_TIMEOUT(mpvlib::cargada(), kPlayTimeout);
            m_clock->advance(10 * mpvlib::kRetrasoLiberacionMs);
            QVERIFY(mpvlib::cargada());
            preload.setActive(false);
            m_clock->advance(mpvlib::kRetrasoLiberacionMs);
            QVERIFY(!mpvlib::cargada());
            // Active again before anything else: loaded and held again.
            preload.setActive(true);
            QTRY_VERIFY_WITH_TIMEOUT(mpvlib::cargada(), kPlayTimeout);
            m_clock->advance(10 * mpvlib::kRetrasoLiberacionMs);
            QVERIFY(mpvlib::cargada());
        }
        m_clock->advance(mpvlib::kRetrasoLiberacionMs);
        QVERIFY(!mpvlib::cargada());

        QVERIFY(mpvlib::cargar());
        m_clock->advance(mpvlib::kRetrasoLiberacionMs);
        QVERIFY(!mpvlib::cargada());
    }

    // Load, play, close, and again, twice; with a picture the render context
    // must go too before the library closes.
    void playsAgainAfterEachClose_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::newRow("without a picture") << false;
        QTest::newRow("with a picture") << true;
    }

    void playsAgainAfterEachClose()
    {
        QFETCH(bool, picture);
        if (m_halves.isEmpty())
            QSKIP("ffmpeg is not available to make the test clip");
        std::unique_ptr<QQuickWindow> window;
        if (picture) {
            window = std::make_unique<QQuickWindow>();
            window->setColor(Qt::green);
            window->resize(320, 240);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
                QSKIP("needs a window that draws with OpenGL");
        }
        const int closed = mpvlib::liberaciones();
        for (int round = 0; round < 3; ++round) {
            playOnce(window.get());
            if (QTest::currentTestFailed())
                return;
            m_clock->advance(mpvlib::kRetrasoLiberacionMs);
            QVERIFY(!mpvlib::cargada());
            QCOMPARE(mpvlib::liberaciones(), closed + round + 1);
        }
    }

    // Threads making and destroying handles while the interface thread keeps
    // trying to close the library: every handle works for its whole life.
    void handlesMadeWhileItCloses()
    {
        std::atomic<int> broken{0}, made{0};
        std::atomic<bool> done{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 15; ++i) {
                    if (!mpvlib::cargar())
                        ++broken;
                    mpv_handle *h = mpv_create();
                    if (!h) {
                        ++broken;
                        continue;
                    }
                    ++made;
                    if (mpv_initialize(h) < 0)
                        ++broken;
                    char *version = mpv_get_property_string(h, "mpv-version");
                    if (!version)
                        ++broken;
                    mpv_free(version);
                    mpv_terminate_destroy(h);
                }
            });
        std::thread closer([&] {
            while (!done)
                mpvlib::liberar();
        });
        for (std::thread &t : threads)
            t.join();
        done = true;
        closer.join();
        QCOMPARE(broken.load(), 0);
        QCOMPARE(made.load(), 45);
        QCOMPARE(mpvlib::usos(), 0);
        QCoreApplication::processEvents();
        QVERIFY(mpvlib::cargar());
        QVERIFY(mpvlib::liberar());
    }
};

QTEST_MAIN(TestMpvLibrary)
#include "tst_mpv_library.moc"
