#pragma once

// The media engine seen by the screens: open, play, pause, stop, volume,
// position and duration, subtitle and sound timing, speed, subtitle style,
// hardware decoding, and the engine's events as Qt signals on the
// interface thread. MpvEngine is the real one (libmpv); FakeMediaEngine lets
// screen tests script it. VextoVideoOutput (mpv_video_item.h) draws the picture.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <coroutine>
#include <functional>
#include <memory>

namespace vexto {

class Timer;

// Outcome of an engine operation: ok, or failed with a readable reason.
struct MediaResult {
    bool ok = true;
    QString error;

    explicit operator bool() const { return ok; }
    static MediaResult success() { return {}; }
    static MediaResult failure(const QString &error) { return {false, error}; }
};

// One audio track of the loaded media, as the engine lists it; any text may be empty.
struct MediaTrack {
    qint64 id = 0;
    QString title;
    QString language;
    bool selected = false; // the one playing

    bool operator==(const MediaTrack &) const = default;
};

// HTTP request headers as (name, value) pairs, in the order they are sent.
using MediaHeaders = QList<QPair<QString, QString>>;

// What an engine is asked to open once the source passed the checks of
// MediaEngine::open / openLocalAsset.
struct MediaSource {
    QString target;           // an http(s) URL, or the absolute path of a local file
    bool localFile = false;
    MediaHeaders headers;     // CR, LF and NUL removed; never set for local files
    bool autoplay = true;     // false: loaded paused
};

// An external subtitle as an engine receives it: the file itself, already
// fetched by the program. Engines never fetch subtitles: whatever an engine
// requests carries the stream's headers (an addon's tokens, say), and those
// must not reach a subtitle host.
struct SubtitleFile {
    QString url;      // where it was fetched from (http or https), never fetched again
    QByteArray data;  // the whole file, as the host sent it
    QString title;
    QString language;
};

// How subtitle lines are drawn: their size, and whether a dark box sits behind
// the text.
struct SubtitleStyle {
    enum class Size { Small, Normal, Large, VeryLarge };
    Size size = Size::Normal;
    bool background = false;

    bool operator==(const SubtitleStyle &) const = default;
};

// Whether video may be decoded by the graphics hardware.
enum class HardwareDecoding {
    Automatic, // a hardware decoder the picture can be drawn from, where the machine has one; else software
    Off,       // always in software
};

namespace detail {
struct TimerDeleter {
    void operator()(Timer *timer) const;
};

// One operation in flight that a coroutine may await. Settled exactly once.
struct MediaPending {
    bool done = false;
    MediaResult result;
    std::coroutine_handle<> waiter;
    std::unique_ptr<Timer, TimerDeleter> timeout;
};

class MediaPendingAwaiter
{
public:
    explicit MediaPendingAwaiter(std::shared_ptr<MediaPending> pending) : m_pending(std::move(pending)) {}
    bool await_ready() const noexcept { return m_pending->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { m_pending->waiter = h; }
    MediaResult await_resume() const { return m_pending->result; }

private:
    std::shared_ptr<MediaPending> m_pending;
};
} // namespace detail

class MediaEngine : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Media engines are created by the screens in C++.")

    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ isBuffering NOTIFY bufferingChanged)
    Q_PROPERTY(int bufferingPercent READ bufferingPercent NOTIFY bufferingPercentChanged)
    Q_PROPERTY(int volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoReconfigured)
    Q_PROPERTY(qint64 subtitleDelay READ subtitleDelay NOTIFY subtitleDelayChanged)
    Q_PROPERTY(qint64 audioDelay READ audioDelay NOTIFY audioDelayChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QString videoDecoder READ videoDecoder NOTIFY videoDecoderChanged)

public:
    ~MediaEngine() override;

    // Process-wide preparation, once QGuiApplication exists (Qt resets the
    // numeric locale, libmpv needs "C"). Cheap; may be called any number of times.
    static bool ensureInitialized(QString *error = nullptr);
    // The same, with the engine's library opened on a worker thread first
    // (tens of milliseconds the first time), so that the interface keeps
    // drawing meanwhile. Resumes on the calling thread.
    static QCoro::Task<MediaResult> ensureInitializedOffThread();
    static QString engineName(); // "libmpv"

    // A new engine from the installed factory: libmpv drawing into a
    // VextoVideoOutput unless a test installed another one.
    static MediaEngine *create(QObject *parent = nullptr);
    using Factory = std::function<MediaEngine *(QObject *parent)>;
    using Initializer = std::function<bool(QString *error)>;
    static void setFactory(Factory factory);           // empty: back to libmpv
    static void setInitializer(Initializer initializer); // empty: back to libmpv

    // Opens media from outside the program: only http and https URLs are
    // accepted, anything else fails without reaching the engine. Resolves when
    // the media is open (ok), or fails: refused, loading failed, replaced by a
    // later open, stopped, engine disposed, or timeoutMs (> 0) elapsed. A
    // time-out does not cancel the load. headers go with every request for
    // the stream, and with nothing else (subtitles are fetched without them).
    QCoro::Task<MediaResult> open(QString url, bool autoplay, MediaHeaders headers = {}, int timeoutMs = 0);

    // Opens one of the program's own files: an existing regular file, a
    // relative path being resolved against the executable's directory (where
    // "assets/..." lives). Handed to the engine as a plain path, never as a URL.
    QCoro::Task<MediaResult> openLocalAsset(QString path, bool autoplay, int timeoutMs = 0);

    // Unloads the current media (a pending open fails as stopped). Resolves
    // when the engine has done it, or fails after timeoutMs (> 0).
    QCoro::Task<MediaResult> stop(int timeoutMs = 0);

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setVolume(int volume) = 0; // 0..100, clamped
    virtual void seek(qint64 ms) = 0;       // absolute, from the start of the media

    // Sets one of the engine properties the screens use ("network-timeout",
    // "force-seekable", "panscan", "video-zoom", "video-pan-x", "video-pan-y",
    // "aid", "sid") from its text form; any other name is refused. Resolves
    // when the engine has applied it, or fails (refused, rejected, timeoutMs).
    QCoro::Task<MediaResult> setEngineProperty(QString name, QString value, int timeoutMs = 3000);
    static bool isSettableProperty(const QString &name);

    // Selects one of audioTracks() by its id.
    QCoro::Task<MediaResult> selectAudioTrack(qint64 id, int timeoutMs = 3000);
    // Shows the subtitle file at an http(s) address; anything else is refused
    // before any request. The file is fetched by the program's HTTP client,
    // without the stream's headers and up to kMaxSubtitleBytes, and the engine
    // is handed its bytes. timeoutMs (> 0) covers the download and the load.
    QCoro::Task<MediaResult> addSubtitle(QString url, QString title, QString language, int timeoutMs = 10000);
    static constexpr qint64 kMaxSubtitleBytes = 8 * 1024 * 1024;
    // Shows no subtitles.
    QCoro::Task<MediaResult> disableSubtitles(int timeoutMs = 3000);

    // Timing, speed and subtitle look. Each call records the value asked for
    // at once (the getters below, the change signals) and resolves when the
    // engine has applied it, or fails (rejected, timeoutMs). They hold for
    // everything the engine opens afterwards.
    //
    // Subtitles against the picture, in ms: positive shows them later.
    QCoro::Task<MediaResult> setSubtitleDelay(qint64 ms, int timeoutMs = 3000);
    // Sound against the picture, in ms: positive plays it later.
    QCoro::Task<MediaResult> setAudioDelay(qint64 ms, int timeoutMs = 3000);
    // Playback speed, brought to kMinSpeed..kMaxSpeed in kSpeedStep steps
    // (normalizedSpeed); the pitch of voices stays as it is.
    QCoro::Task<MediaResult> setSpeed(double speed, int timeoutMs = 3000);
    static constexpr double kMinSpeed = 0.5;
    static constexpr double kMaxSpeed = 2.0;
    static constexpr double kSpeedStep = 0.25;
    static double normalizedSpeed(double speed);
    QCoro::Task<MediaResult> setSubtitleStyle(SubtitleStyle style, int timeoutMs = 3000);
    // Raises the subtitle line by this share of the picture's height (kept
    // to 0..kMaxSubtitleLift), so that it shows above a bar drawn over the
    // bottom of the picture; 0 puts it back in its place.
    QCoro::Task<MediaResult> setSubtitleLift(double share, int timeoutMs = 3000);
    static constexpr double kMaxSubtitleLift = 0.75;
    // Automatic asks for a hardware decoder only of the kinds known to be
    // safe and whose frames the picture can be drawn from; video the hardware
    // cannot decode, or a machine without one, is decoded in software
    // without a visible difference. videoDecoder() tells which one works.
    QCoro::Task<MediaResult> setHardwareDecoding(HardwareDecoding mode, int timeoutMs = 3000);

    qint64 subtitleDelay() const { return m_subtitleDelay; } // ms
    qint64 audioDelay() const { return m_audioDelay; }       // ms
    double speed() const { return m_speed; }
    SubtitleStyle subtitleStyle() const { return m_subtitleStyle; }
    double subtitleLift() const { return m_subtitleLift; }
    HardwareDecoding hardwareDecoding() const { return m_hardwareDecoding; }
    // What decodes the current video: "" while none does, "software", or the
    // hardware decoder's name ("vaapi", "nvdec-copy", ...).
    QString videoDecoder() const { return m_videoDecoder; }

    QList<MediaTrack> audioTracks() const { return m_audioTracks; }

    qint64 position() const { return m_position; } // ms
    qint64 duration() const { return m_duration; } // ms, 0 = unknown
    bool isPlaying() const { return m_playing; }
    bool isBuffering() const { return m_buffering; }
    int bufferingPercent() const { return m_bufferingPercent; } // cache filled towards resuming, -1 = unknown
    int volume() const { return m_volume; }
    QSize videoSize() const { return m_videoSize; } // displayed size, empty = no video

    // The checks behind open() and openLocalAsset(): on success *target is
    // what the engine is given.
    static bool acceptRemoteUrl(const QString &url, QString *target, QString *error);
    static bool acceptLocalAsset(const QString &path, QString *target, QString *error);

Q_SIGNALS:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void bufferingPercentChanged(int percent);
    void volumeChanged(int volume);
    void completed();                     // the end of the media was reached
    void errorOccurred(const QString &error); // the media failed to load or to play on
    void videoReconfigured();             // the picture size or format changed
    void audioTracksChanged();
    void subtitleDelayChanged(qint64 ms);
    void audioDelayChanged(qint64 ms);
    void speedChanged(double speed);
    void videoDecoderChanged(const QString &decoder);

protected:
    explicit MediaEngine(QObject *parent = nullptr);

    using Pending = std::shared_ptr<detail::MediaPending>;
    // Starts loading source; the engine settles done once it knows the outcome.
    virtual void startOpen(const MediaSource &source, Pending done) = 0;
    // Unloads the current media; the engine settles done once it is unloaded.
    virtual void startStop(Pending done) = 0;
    // Applies a property (name already checked); settles done with the outcome.
    virtual void startSetProperty(const QString &name, const QString &value, Pending done) = 0;
    // Loads and selects an external subtitle from its bytes; no request is made.
    virtual void startAddSubtitle(const SubtitleFile &file, Pending done) = 0;
    // Applies the hardware decoding mode; by default as the "hwdec" property.
    virtual void startSetHardwareDecoding(HardwareDecoding mode, Pending done);

    // A pending operation; timeoutMs > 0 fails it with timeoutError then.
    static Pending makePending(int timeoutMs, const QString &timeoutError);
    // Settles p once (later calls do nothing). The awaiting coroutine resumes
    // from the event loop, never inside the caller's stack.
    static void settle(const Pending &p, const MediaResult &result);

    // State updates from the engines; each emits its signal on a change.
    // Callers check that the engine still exists after each of them.
    void updatePosition(qint64 ms);
    void updateDuration(qint64 ms);
    void updatePlaying(bool playing);
    void updateBuffering(bool buffering);
    void updateBufferingPercent(int percent);
    void updateVolume(int volume);
    void updateVideoSize(const QSize &size);
    void updateAudioTracks(const QList<MediaTrack> &tracks);
    void updateVideoDecoder(const QString &decoder);

private:
    Pending beginOpen(const MediaSource &source, int timeoutMs);
    // Sets the properties in order and resolves with the first failure, or success.
    QCoro::Task<MediaResult> applyProperties(QList<QPair<QString, QString>> properties, int timeoutMs, QString what);

    Pending m_openPending;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    bool m_playing = false;
    bool m_buffering = false;
    int m_bufferingPercent = -1;
    int m_volume = 100;
    QSize m_videoSize;
    QList<MediaTrack> m_audioTracks;
    qint64 m_subtitleDelay = 0;
    qint64 m_audioDelay = 0;
    double m_speed = 1.0;
    SubtitleStyle m_subtitleStyle;
    double m_subtitleLift = 0.0;
    HardwareDecoding m_hardwareDecoding = HardwareDecoding::Off;
    QString m_videoDecoder;
};

// Keeps the engine's library loaded while active, and starts loading it on
// a worker thread when it is not: for the screens from which playback is one
// key away (a title's page, the live-TV tab), so that the player's first
// frame does not wait for the load. Unheld and with no engine alive, the
// library is released after a few seconds (mpv_library.h).
//
//     MediaEnginePreload { active: pantalla.visible }
class MediaEnginePreload : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    explicit MediaEnginePreload(QObject *parent = nullptr);
    ~MediaEnginePreload() override;

    bool isActive() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void activeChanged();

private:
    bool m_active = false;
    bool m_holding = false;
};

} // namespace vexto
