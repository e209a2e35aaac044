/*
 * Checks what the screens ask of a media player, hands it to a concrete engine and lets coroutines
 * wait for the outcome. A public call validates or normalizes its arguments, creates a pending
 * operation with makePending and passes it to one of the virtual start methods. The engine, a
 * time-out, a later open, a stop or the destructor may then settle it, the first one winning, and
 * the waiting coroutine resumes from the event loop. The engines report playback state through the
 * update methods, which store a value and signal changes. Process-wide hooks can replace the
 * libmpv engine and its initialization, and MediaEnginePreload holds the library loaded while a
 * screen may soon need it.
 */
#include "media_engine.h"

#include "async.h"
#include "clock.h"
#include "http.h"
#include "mpv_engine.h"
#include "mpv_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vexto {

namespace detail {
void TimerDeleter::operator()(Timer *timer) const
{
    // The timer may be the one whose timeout is being delivered right now.
    timer->stop();
    // Deletion waits for the event loop, and the stop before it keeps the timer from firing again
    // in the meantime.
    timer->deleteLater();
}
} // namespace detail

namespace {

// A function-local static is built on first use, so a factory can be installed from another file's
// static initialization too. The reference lets setFactory write through it; an empty function
// tests false and create() then falls back to MpvEngine.
MediaEngine::Factory &factory()
{
    static MediaEngine::Factory f;
    return f;
}

MediaEngine::Initializer &initializer()
{
    static MediaEngine::Initializer i;
    return i;
}

// True for the codes below 0x20 and for 0x7f: a tab (0x09) or a line feed (0x0a) matches, a space
// (0x20) does not.
bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// Removes CR, LF and NUL instead of refusing the text, so "a\r\nb" becomes "ab".
QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(0));
    return text;
}

// Header values reach the engine as separate list items, so only the
// characters that could start another header line need to go.
MediaHeaders cleanHeaders(const MediaHeaders &headers)
{
    // Order is kept, and a value may end up empty but a name may not. {"Referer\r\n", " x "}
    // becomes {"Referer", "x"}, while a name such as "A:" is dropped with its value, since the
    // colon would end the name early.
    MediaHeaders out;
    for (const auto &[name, value] : headers) {
        const QString n = withoutLineBreaks(name).trimmed();
        if (n.isEmpty() || n.contains(QLatin1Char(':')))
            continue;
        out.append({n, withoutLineBreaks(value).trimmed()});
    }
    return out;
}

} // namespace

MediaEngine::MediaEngine(QObject *parent) : QObject(parent) {}

MediaEngine::~MediaEngine()
{
    // A coroutine still waiting in open() would otherwise never resume. Only the open is
    // remembered by this class; other operations end through the engine or their own time-out.
    settle(m_openPending, MediaResult::failure(QStringLiteral("media engine disposed")));
}

bool MediaEngine::ensureInitialized(QString *error)
{
    // An installed initializer replaces the libmpv preparation entirely, including its error text.
    if (const Initializer &init = initializer())
        return init(error);
    return MpvEngine::initializeProcess(error);
}

QCoro::Task<MediaResult> MediaEngine::ensureInitializedOffThread()
{
    // Only the slow library load goes to the worker, and it is skipped when an initializer is
    // installed or the library is already there. What the load returns is not looked at: the
    // outcome comes from ensureInitialized below, back on the calling thread.
    if (!initializer() && !mpvlib::cargada()) {
        auto carga = runOffThread([] { return mpvlib::cargar(); });
        co_await std::move(carga);
    }
    QString error;
    if (!ensureInitialized(&error))
        co_return MediaResult::failure(error);
    co_return MediaResult::success();
}

QString MediaEngine::engineName() { return QStringLiteral("libmpv"); }

MediaEngine *MediaEngine::create(QObject *parent)
{
    if (const Factory &f = factory())
        return f(parent);
    return new MpvEngine(parent);
}

void MediaEngine::setFactory(Factory f) { factory() = std::move(f); }

void MediaEngine::setInitializer(Initializer i) { initializer() = std::move(i); }

// m_active starts out false, so this call passes the equality check in setActive and really takes
// the hold. An object is therefore active from construction until its property says otherwise.
MediaEnginePreload::MediaEnginePreload(QObject *parent) : QObject(parent) { setActive(true); }

MediaEnginePreload::~MediaEnginePreload()
{
    // Gives back a hold still taken, so that retener and soltar stay paired.
    if (m_holding)
        mpvlib::soltar();
}

void MediaEnginePreload::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // m_holding is tracked apart from m_active because an object can be active without holding
    // anything, when an initializer is installed. Releasing by m_holding keeps the calls paired
    // even if the initializer changes in between.
    if (active && !m_holding && !initializer()) {
        // Held before the load starts, so that it is not released as soon as it ends.
        m_holding = true;
        mpvlib::retener();
        if (!mpvlib::cargada())
            startDetached(MediaEngine::ensureInitializedOffThread());
    } else if (!active && m_holding) {
        m_holding = false;
        mpvlib::soltar();
    }
    Q_EMIT activeChanged();
}

bool MediaEngine::acceptRemoteUrl(const QString &url, QString *target, QString *error)
{
    // Each refusal leaves *target untouched and fills *error only if the caller passed one.
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString text = url.trimmed();
    if (text.isEmpty())
        return refuse(QStringLiteral("empty address"));
    if (hasControlCharacters(text))
        return refuse(QStringLiteral("address with control characters refused"));

    // The scheme is read from the raw text, the way the engine reads it, and
    // must be http or https: file://, av://, lavfi and the like never get through.
    const qsizetype sep = text.indexOf(QStringLiteral("://"));
    // A separator at position 0, as in "://host", means there is no scheme and is refused like a
    // missing one.
    const QString scheme = sep > 0 ? text.left(sep).toLower() : QString();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return refuse(QStringLiteral("only http and https addresses can be opened"));
    const QUrl parsed(text, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.scheme().toLower() != scheme || parsed.host().isEmpty())
        return refuse(QStringLiteral("invalid address"));
    if (target)
        *target = scheme + text.mid(sep);
    return true;
}

bool MediaEngine::acceptLocalAsset(const QString &path, QString *target, QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return refuse(QStringLiteral("empty path"));
    // A program file is a path, never an address the engine would interpret.
    if (path.contains(QStringLiteral("://")) || hasControlCharacters(path))
        return refuse(QStringLiteral("not a file path"));
    QString full = path;
    // "assets/a.mp4" becomes "<executable directory>/assets/a.mp4". Without an application object
    // that directory is not available, so the current one is used.
    if (QFileInfo(path).isRelative()) {
        const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        full = QDir(base).filePath(path);
    }
    const QFileInfo info(full);
    if (!info.exists())
        return refuse(QStringLiteral("file not found: %1").arg(path));
    if (!info.isFile())
        return refuse(QStringLiteral("not a regular file: %1").arg(path));
    // Resolves symbolic links and ".." into an absolute path. It comes back empty if the file
    // vanished after the checks above, hence the test that follows.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || canonical.contains(QStringLiteral("://")))
        return refuse(QStringLiteral("not a file path"));
    if (target)
        *target = canonical;
    return true;
}

// Coroutines here await only named objects: GCC 12 destroys temporaries of a
// co_await expression twice when they are coroutine arguments.

QCoro::Task<MediaResult> MediaEngine::open(QString url, bool autoplay, MediaHeaders headers, int timeoutMs)
{
    QString target, error;
    if (!acceptRemoteUrl(url, &target, &error))
        co_return MediaResult::failure(error);
    // The source is a temporary that dies with this statement, so an engine must copy whatever it
    // needs later in startOpen. The awaiter shares ownership of the pending operation, which
    // therefore outlives the engine if need be.
    detail::MediaPendingAwaiter opened(beginOpen(MediaSource{target, false, cleanHeaders(headers), autoplay}, timeoutMs));
    // Nothing of this object is touched after the wait: it may be gone by then.
    co_return co_await opened;
}

QCoro::Task<MediaResult> MediaEngine::openLocalAsset(QString path, bool autoplay, int timeoutMs)
{
    QString target, error;
    if (!acceptLocalAsset(path, &target, &error))
        co_return MediaResult::failure(error);
    detail::MediaPendingAwaiter opened(beginOpen(MediaSource{target, true, {}, autoplay}, timeoutMs));
    co_return co_await opened;
}

MediaEngine::Pending MediaEngine::beginOpen(const MediaSource &source, int timeoutMs)
{
    // Only the latest open may complete; an earlier one still waiting fails.
    settle(m_openPending, MediaResult::failure(QStringLiteral("replaced by another open")));
    Pending pending = makePending(timeoutMs, QStringLiteral("open timed out"));
    // Remembered before the engine is called, so that a later open, a stop or the destructor can
    // fail it. An engine may settle it within startOpen itself: the awaiter then finds it done and
    // does not suspend.
    m_openPending = pending;
    startOpen(source, pending);
    return pending;
}

QCoro::Task<MediaResult> MediaEngine::stop(int timeoutMs)
{
    // Emptying the member first leaves no trace of the failed open; with none waiting, settle
    // ignores the null pointer.
    settle(std::exchange(m_openPending, {}), MediaResult::failure(QStringLiteral("stopped")));
    Pending pending = makePending(timeoutMs, QStringLiteral("stop timed out"));
    startStop(pending);
    detail::MediaPendingAwaiter stopped(pending);
    co_return co_await stopped;
}

bool MediaEngine::isSettableProperty(const QString &name)
{
    // Guards setEngineProperty only. Speed, delays, subtitle style and hardware decoding go to
    // startSetProperty directly with names fixed in this file, so they need no entry here.
    static const QStringList allowed = {
        QStringLiteral("network-timeout"), QStringLiteral("force-seekable"), QStringLiteral("panscan"),
        QStringLiteral("video-zoom"),      QStringLiteral("video-pan-x"),    QStringLiteral("video-pan-y"),
        QStringLiteral("aid"),             QStringLiteral("sid"),
    };
    return allowed.contains(name);
}

QCoro::Task<MediaResult> MediaEngine::setEngineProperty(QString name, QString value, int timeoutMs)
{
    if (!isSettableProperty(name))
        co_return MediaResult::failure(QStringLiteral("property %1 cannot be set").arg(name));
    Pending pending = makePending(timeoutMs, QStringLiteral("setting %1 timed out").arg(name));
    startSetProperty(name, withoutLineBreaks(value).trimmed(), pending);
    detail::MediaPendingAwaiter applied(pending);
    co_return co_await applied;
}

QCoro::Task<MediaResult> MediaEngine::selectAudioTrack(qint64 id, int timeoutMs)
{
    // The id is not compared with audioTracks(); a positive id that does not exist is left for the
    // engine to answer.
    if (id <= 0)
        co_return MediaResult::failure(QStringLiteral("no such audio track"));
    Pending pending = makePending(timeoutMs, QStringLiteral("selecting the audio track timed out"));
    startSetProperty(QStringLiteral("aid"), QString::number(id), pending);
    detail::MediaPendingAwaiter applied(pending);
    co_return co_await applied;
}

QCoro::Task<MediaResult> MediaEngine::addSubtitle(QString url, QString title, QString language, int timeoutMs)
{
    QString target, error;
    if (!acceptRemoteUrl(url, &target, &error))
        co_return MediaResult::failure(error);
    const QString timedOut = QStringLiteral("loading the subtitle timed out");

    // Fetched here rather than by the engine, whose requests all carry the
    // stream's headers. Aborted when the engine goes.
    QPointer<MediaEngine> self(this);
    // Measures the download, so that it and the engine's load share one time limit.
    QElapsedTimer elapsed;
    elapsed.start();
    HttpRequest request;
    request.url = QUrl(target);
    request.timeoutMs = timeoutMs;
    request.abortWith = this;
    request.maxBodyBytes = kMaxSubtitleBytes;
    auto download = Http::send(std::move(request));
    const HttpResponse response = co_await std::move(download);
    // The engine may have been destroyed during the download, so this comes before any use of its
    // members and before the HTTP error is examined: the caller then hears of the disposal, not of
    // an aborted request.
    if (!self)
        co_return MediaResult::failure(QStringLiteral("media engine disposed"));
    if (response.error == HttpError::Timeout)
        co_return MediaResult::failure(timedOut);
    if (response.error != HttpError::None)
        co_return MediaResult::failure(QStringLiteral("the subtitle could not be downloaded: %1").arg(response.errorString));
    if (!response.ok())
        co_return MediaResult::failure(QStringLiteral("the subtitle could not be downloaded: status %1").arg(response.status));
    if (response.body.isEmpty())
        co_return MediaResult::failure(QStringLiteral("the subtitle file is empty"));

    // What the download left of the limit: 10000 ms less 3200 ms leaves 6800. The floor of 1
    // matters because makePending takes 0 or less as no limit, so a download that used up
    // everything would otherwise wait without end.
    const int left = timeoutMs > 0 ? int(qMax<qint64>(1, timeoutMs - elapsed.elapsed())) : 0;
    Pending pending = makePending(left, timedOut);
    startAddSubtitle(SubtitleFile{target, response.body, withoutLineBreaks(title), withoutLineBreaks(language).trimmed()},
                     pending);
    detail::MediaPendingAwaiter added(pending);
    co_return co_await added;
}

QCoro::Task<MediaResult> MediaEngine::applyProperties(QList<QPair<QString, QString>> properties, int timeoutMs,
                                                      QString what)
{
    // All are sent at once, so that the engine applies them together.
    QList<Pending> pendings;
    // Each property gets its own pending operation, and their time limits start together, so the
    // whole call takes about one timeoutMs at most rather than one per property.
    for (const auto &[name, value] : properties) {
        Pending pending = makePending(timeoutMs, QStringLiteral("setting the %1 timed out").arg(what));
        pendings.append(pending);
        startSetProperty(name, value, pending);
    }
    // From here on only locals are used, so the engine may go while this waits. A failure ends the
    // wait but undoes nothing: the other properties have already been sent and may still be
    // applied.
    for (const Pending &pending : pendings) {
        detail::MediaPendingAwaiter applied(pending);
        const MediaResult result = co_await applied;
        if (!result.ok)
            co_return result;
    }
    co_return MediaResult::success();
}

namespace {
// Three decimals keep whole milliseconds: 1250 gives "1.250" and -500 gives "-0.500".
// QString::number writes a point whatever the locale.
QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }
} // namespace

QCoro::Task<MediaResult> MediaEngine::setSubtitleDelay(qint64 ms, int timeoutMs)
{
    // Only the signal depends on a change; the property is sent even for an equal value, so a
    // repeated call can retry one the engine rejected. The recorded value is not taken back on
    // failure.
    if (m_subtitleDelay != ms) {
        m_subtitleDelay = ms;
        Q_EMIT subtitleDelayChanged(ms);
    }
    auto applied = applyProperties({{QStringLiteral("sub-delay"), seconds(ms)}}, timeoutMs, QStringLiteral("subtitle delay"));
    co_return co_await std::move(applied);
}

QCoro::Task<MediaResult> MediaEngine::setAudioDelay(qint64 ms, int timeoutMs)
{
    if (m_audioDelay != ms) {
        m_audioDelay = ms;
        Q_EMIT audioDelayChanged(ms);
    }
    auto applied = applyProperties({{QStringLiteral("audio-delay"), seconds(ms)}}, timeoutMs, QStringLiteral("audio delay"));
    co_return co_await std::move(applied);
}

double MediaEngine::normalizedSpeed(double speed)
{
    if (!std::isfinite(speed))
        return 1.0;
    // Clamps first, then rounds to the nearest step: 1.3 / 0.25 = 5.2 rounds to 5 and gives 1.25,
    // while 3.0 is clamped to 2.0. Multiples of 0.25 are exact in binary, so setSpeed can compare
    // with != and print two decimals without loss.
    const double steps = std::round(std::clamp(speed, kMinSpeed, kMaxSpeed) / kSpeedStep);
    return steps * kSpeedStep;
}

QCoro::Task<MediaResult> MediaEngine::setSpeed(double speed, int timeoutMs)
{
    speed = normalizedSpeed(speed);
    if (m_speed != speed) {
        m_speed = speed;
        Q_EMIT speedChanged(speed);
    }
    // The pitch is kept by "audio-pitch-correction", on from the start.
    auto applied = applyProperties({{QStringLiteral("speed"), QString::number(speed, 'f', 2)}}, timeoutMs,
                                   QStringLiteral("speed"));
    co_return co_await std::move(applied);
}

QCoro::Task<MediaResult> MediaEngine::setSubtitleStyle(SubtitleStyle style, int timeoutMs)
{
    m_subtitleStyle = style;
    // Sizes of unstyled text subtitles, in pixels of a 720-line picture
    // (the engine scales them with the picture); 55 is the engine's own.
    int size = 55;
    // Both properties are sent on each call, so going from Large with a box back to the default
    // style restores size 55 and the clear background.
    switch (style.size) {
    case SubtitleStyle::Size::Small:
        size = 42;
        break;
    case SubtitleStyle::Size::Normal:
        break;
    case SubtitleStyle::Size::Large:
        size = 68;
        break;
    case SubtitleStyle::Size::VeryLarge:
        size = 82;
        break;
    }
    // A visible back colour makes the engine draw an opaque box in place of
    // the outline around the text.
    const QString back = style.background ? QStringLiteral("#C0000000") : QStringLiteral("#00000000");
    auto applied = applyProperties({{QStringLiteral("sub-font-size"), QString::number(size)},
                                    {QStringLiteral("sub-back-color"), back}},
                                   timeoutMs, QStringLiteral("subtitle style"));
    co_return co_await std::move(applied);
}

QCoro::Task<MediaResult> MediaEngine::setSubtitleLift(double share, int timeoutMs)
{
    // NaN and infinities count as no lift. With the clamp, the position below stays within 25 to
    // 100: a share of 0.2 gives 80, the maximum of 0.75 gives 25.
    share = std::isfinite(share) ? std::clamp(share, 0.0, kMaxSubtitleLift) : 0.0;
    m_subtitleLift = share;
    // The line's position in percent of the picture's height, 100 being its
    // own place. (A changed bottom margin would only reach lines shown later.)
    const int position = 100 - int(std::lround(share * 100.0));
    auto applied = applyProperties({{QStringLiteral("sub-pos"), QString::number(position)}}, timeoutMs,
                                   QStringLiteral("subtitle position"));
    co_return co_await std::move(applied);
}

QCoro::Task<MediaResult> MediaEngine::setHardwareDecoding(HardwareDecoding mode, int timeoutMs)
{
    m_hardwareDecoding = mode;
    Pending pending = makePending(timeoutMs, QStringLiteral("setting the hardware decoding timed out"));
    // Goes through a virtual method, unlike the other settings, so that an engine can apply the
    // mode in its own way.
    startSetHardwareDecoding(mode, pending);
    detail::MediaPendingAwaiter applied(pending);
    co_return co_await applied;
}

void MediaEngine::startSetHardwareDecoding(HardwareDecoding mode, Pending done)
{
    startSetProperty(QStringLiteral("hwdec"),
                     mode == HardwareDecoding::Automatic ? QStringLiteral("auto-safe") : QStringLiteral("no"), done);
}

QCoro::Task<MediaResult> MediaEngine::disableSubtitles(int timeoutMs)
{
    Pending pending = makePending(timeoutMs, QStringLiteral("turning subtitles off timed out"));
    startSetProperty(QStringLiteral("sid"), QStringLiteral("no"), pending);
    detail::MediaPendingAwaiter applied(pending);
    co_return co_await applied;
}

// With timeoutMs of 0 or less there is no timer, and the wait lasts until someone settles the
// operation. A time-out only fails the waiting side; it does not tell the engine to stop.
MediaEngine::Pending MediaEngine::makePending(int timeoutMs, const QString &timeoutError)
{
    auto pending = std::make_shared<detail::MediaPending>();
    if (timeoutMs > 0) {
        pending->timeout.reset(new Timer);
        pending->timeout->setSingleShot(true);
        // The pending operation owns the timer and the timer's connection owns this lambda, so a
        // shared pointer captured here would form a cycle and neither would be freed.
        std::weak_ptr<detail::MediaPending> weak = pending;
        QObject::connect(pending->timeout.get(), &Timer::timeout, pending->timeout.get(), [weak, timeoutError] {
            if (auto p = weak.lock())
                settle(p, MediaResult::failure(timeoutError));
        });
        pending->timeout->start(timeoutMs);
    }
    return pending;
}

// The first call decides the result; a late answer from the engine after a time-out is ignored.
// Nothing here is locked, so settling and awaiting must happen on the same thread.
void MediaEngine::settle(const Pending &p, const MediaResult &result)
{
    if (!p || p->done)
        return;
    p->done = true;
    p->result = result;
    // Drops the timer at once, even when this call comes from its own timeout; TimerDeleter copes
    // with that.
    p->timeout.reset();
    // No coroutine has suspended on it yet. One that awaits later sees done in await_ready and
    // takes the stored result without suspending.
    if (!p->waiter)
        return;
    // Capturing p keeps the operation alive until the queued call runs, and taking the handle out
    // ensures that it is resumed once.
    auto resume = [p] {
        if (auto h = std::exchange(p->waiter, {}))
            h.resume();
    };
    // Queued, so that a resumed coroutine cannot delete the engine or start another operation in
    // the middle of the method that settled it. Without an application there is no queue to post
    // to, and it resumes right here.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, resume, Qt::QueuedConnection);
    else
        resume();
}

void MediaEngine::updatePosition(qint64 ms)
{
    if (m_position == ms)
        return;
    // As in the other updates, the value is stored before the signal, so a slot reading the getter
    // sees the new one. The signal comes last because a slot may destroy the engine.
    m_position = ms;
    Q_EMIT positionChanged(ms);
}

void MediaEngine::updateDuration(qint64 ms)
{
    if (m_duration == ms)
        return;
    m_duration = ms;
    Q_EMIT durationChanged(ms);
}

void MediaEngine::updatePlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged(playing);
}

void MediaEngine::updateBuffering(bool buffering)
{
    if (m_buffering == buffering)
        return;
    m_buffering = buffering;
    Q_EMIT bufferingChanged(buffering);
}

void MediaEngine::updateBufferingPercent(int percent)
{
    // Any negative value becomes -1, and 130 becomes 100. Doing this before the comparison means
    // 120 followed by 130 signals once at most.
    percent = percent < 0 ? -1 : std::min(percent, 100);
    if (m_bufferingPercent == percent)
        return;
    m_bufferingPercent = percent;
    Q_EMIT bufferingPercentChanged(percent);
}

void MediaEngine::updateVolume(int volume)
{
    // Clamped before the comparison, so a report of 130 while the volume is 100 is no change.
    volume = std::clamp(volume, 0, 100);
    if (m_volume == volume)
        return;
    m_volume = volume;
    Q_EMIT volumeChanged(volume);
}

void MediaEngine::updateVideoSize(const QSize &size)
{
    // Emits nothing: the videoSize property notifies through videoReconfigured, which an engine
    // has to emit itself after storing the size here.
    m_videoSize = size;
}

void MediaEngine::updateVideoDecoder(const QString &decoder)
{
    if (m_videoDecoder == decoder)
        return;
    m_videoDecoder = decoder;
    Q_EMIT videoDecoderChanged(decoder);
}

void MediaEngine::updateAudioTracks(const QList<MediaTrack> &tracks)
{
    // Tracks compare by all their fields, including selected, so a switch to another track signals
    // even when the list is otherwise the same.
    if (m_audioTracks == tracks)
        return;
    m_audioTracks = tracks;
    Q_EMIT audioTracksChanged();
}

} // namespace vexto
