#pragma once

// The media engine on libmpv (client API of mpv 0.35).
//
// Threads: libmpv calls back from its own threads; the callbacks only queue a
// call onto the interface thread, where events are drained with
// mpv_wait_event(handle, 0). No callback calls into libmpv.
//
// Picture: with a video output the engine renders through libmpv's render
// API inside a VextoVideoOutput item, which needs Qt Quick on OpenGL
// (main() calls QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL)
// before any window). libmpv refuses a file loaded before the item created its
// render context, so opens wait for it; keep the item in the scene (visible,
// with a size) while the media opens. When the window does not draw with
// OpenGL the item switches the engine to playing without a picture.
//
// Hardware decoding: its frames must reach the picture through one of
// libmpv's render interops, which can only be chosen when the render context
// is created, on the render thread; the renderer picks the one its OpenGL can
// use (RenderInterop) and, with the engine's mode, sets the decoder there.

#include "media_engine.h"

#include <QMutex>

#include <atomic>
#include <map>
#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_event;

namespace vexto {

class MpvEngine;

namespace detail {

// What the OpenGL the picture is drawn with allows for hardware decoding.
struct RenderInterop {
    // No graphics hardware behind it (llvmpipe and the like): nothing to
    // decode with either, so decoding stays in software without probing.
    bool softwareRenderer = false;
    // The one libmpv render interop to load ("cuda", "vaapi"), empty for
    // none (hardware decoders that copy their frames back still work).
    QByteArray interop;

    static RenderInterop forOpenGL(const QByteArray &vendor, const QByteArray &renderer, bool egl);
    bool operator==(const RenderInterop &) const = default;
};

// The libmpv core, shared by the engine and the video item's renderer: the
// render context must be freed before the core goes, whichever of the two is
// released last. The core is destroyed on the interface thread.
class MpvCore
{
public:
    static std::shared_ptr<MpvCore> create(mpv_handle *handle);
    ~MpvCore();

    mpv_handle *handle() const { return m_handle; }

    // The renderer reports its render context (any thread); the engine hears
    // about it on its own thread.
    void renderContextCreated();
    void renderContextFreed();
    void renderContextFailed();
    bool hasRenderContext() const { return m_renderContexts.load() > 0; }

    void setEngine(MpvEngine *engine);

    // Hardware decoding. The engine sets the mode (interface thread): 1 when
    // the decoder was sent to libmpv (its reply carries requestId), 0 when it
    // waits for the render context, or libmpv's error. The renderer calls
    // prepareRenderContext on its thread just before it creates the render
    // context. Both send the decoder under one lock, so the last one wins.
    int setHardwareDecoding(HardwareDecoding mode, quint64 requestId);
    void prepareRenderContext(const RenderInterop &interop);
    // Decoding without a picture: no render interop to wait for.
    void setNullVideo();
    std::optional<RenderInterop> renderInterop();

private:
    explicit MpvCore(mpv_handle *handle) : m_handle(handle) {}
    void notifyEngine();
    QByteArray decoderLocked() const;

    mpv_handle *m_handle;
    std::atomic<int> m_renderContexts{0};
    QMutex m_mutex;
    MpvEngine *m_engine = nullptr;
    // Under m_mutex:
    HardwareDecoding m_hardwareDecoding = HardwareDecoding::Off;
    std::optional<RenderInterop> m_interop; // known once a render context was prepared
    bool m_nullVideo = false;
};

} // namespace detail

class MpvEngine final : public MediaEngine
{
    Q_OBJECT

public:
    struct Options {
        bool video = true; // false: vo=null, no picture (tests, audio only)
        bool audio = true; // false: ao=null
    };

    explicit MpvEngine(QObject *parent = nullptr);
    explicit MpvEngine(Options options, QObject *parent = nullptr);
    ~MpvEngine() override;

    // The process-wide part of MediaEngine::ensureInitialized.
    static bool initializeProcess(QString *error);

    // False when libmpv could not be created; every open then fails with errorString().
    bool isValid() const { return m_core != nullptr; }
    QString errorString() const { return m_error; }

    // For the video item and for reading libmpv state directly; null when invalid.
    mpv_handle *handle() const;
    std::shared_ptr<detail::MpvCore> core() const { return m_core; }

    void play() override;
    void pause() override;
    void setVolume(int volume) override;
    void seek(qint64 ms) override;

    // The window cannot draw the picture: decode without a video output so that
    // the media still plays (sound, position, completion).
    Q_INVOKABLE void useNullVideoOutput();

protected:
    void startOpen(const MediaSource &source, Pending done) override;
    void startStop(Pending done) override;
    void startSetProperty(const QString &name, const QString &value, Pending done) override;
    void startAddSubtitle(const SubtitleFile &file, Pending done) override;
    void startSetHardwareDecoding(HardwareDecoding mode, Pending done) override;

private:
    friend class detail::MpvCore;

    struct QueuedOpen {
        MediaSource source;
        Pending done;
    };
    struct OpenAttempt {
        Pending done;
        quint64 requestId = 0;
        qint64 entryId = -1; // playlist entry of the load, known from the command reply
    };

    static void onWakeup(void *context);
    void setUp();
    bool waitsForRenderContext() const;
    void onRenderContextChanged();
    void sendQueuedOpen();
    quint64 nextRequestId() { return ++m_lastRequestId; }
    void setFlag(const char *name, bool value);
    void drainEvents();
    void handleEvent(const mpv_event &event); // the engine may be gone on return
    void handleCommandReply(const mpv_event &event);
    void handleEndFile(const mpv_event &event);
    void handlePropertyChange(const mpv_event &event);
    void finishAttempt(const MediaResult &result);
    void refreshPlaying();
    void requestLoadedState();
    void requestVideoSize();
    void handleGetReply(const mpv_event &event);
    void finishLoadedAttempt();
    void readTrackList(const mpv_event &event);
    void readVideoDecoder(const mpv_event &event);

    Options m_options;
    std::shared_ptr<detail::MpvCore> m_core;
    QString m_error;
    bool m_nullVideo = false;
    bool m_shutDown = false;

    std::optional<QueuedOpen> m_queued;
    std::optional<OpenAttempt> m_attempt;
    std::map<quint64, Pending> m_stops;
    std::map<quint64, Pending> m_requests; // property changes and subtitle loads awaiting their reply
    std::map<qint64, QString> m_earlyEnds; // ends seen before the reply naming their entry
    quint64 m_lastRequestId = 0;

    qint64 m_currentEntry = -1;
    qint64 m_loadedEntry = -1;
    bool m_fileLoaded = false;
    bool m_loadedStateKnown = false; // duration and position of the loaded file were read
    struct LoadReads {
        quint64 duration = 0, position = 0; // request ids still awaited (0: answered)
        qint64 entry = -1;
    } m_loadReads;
    struct SizeReads {
        quint64 width = 0, height = 0;
        qint64 w = 0, h = 0;
    } m_sizeReads;
    bool m_paused = false;
    bool m_eofReached = false;
    bool m_completedSent = false;
};

} // namespace vexto
