#include "mpv_engine.h"

#include "log.h"
#include "mpv_library.h"

#include <mpv/client.h>

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <clocale>
#include <cmath>
#include <utility>
#include <vector>

namespace vexto {

namespace {

enum ObservedProperty : quint64 {
    TimePos = 1,
    Duration,
    EofReached,
    Pause,
    PausedForCache,
    CacheBufferingState,
    Volume,
    TrackList,
    HwdecCurrent,
};

// libmpv's error strings are static, so the code alone is enough and nothing has to be freed.
QString mpvError(int code) { return QString::fromUtf8(mpv_error_string(code)); }

// The switches of the scripts libmpv runs (through Lua).
bool esOpcionDeScripts(const char *nombre)
{
    for (const char *opcion : {"ytdl", "load-scripts", "osc", "load-stats-overlay", "load-osd-console", "load-auto-profiles"})
        if (qstrcmp(nombre, opcion) == 0)
            return true;
    return false;
}

// Rounds to the nearest millisecond: 1.2346 s gives 1235. Zero, negative and NaN times all fail
// the comparison and give 0.
qint64 toMs(double seconds) { return seconds > 0 ? qint64(std::llround(seconds * 1000.0)) : 0; }

// The error code counts only for an end by error. The default covers a stop or a replacement; a
// redirect also falls there, but handleEndFile returns before using its text.
QString describeEnd(int reason, int error)
{
    switch (reason) {
    case MPV_END_FILE_REASON_ERROR:
        return mpvError(error);
    case MPV_END_FILE_REASON_EOF:
        return QStringLiteral("the media ended");
    case MPV_END_FILE_REASON_QUIT:
        return QStringLiteral("media engine shut down");
    default:
        return QStringLiteral("stopped");
    }
}

// A string array node over bytes that outlive it.
struct StringListNode {
    // The nodes point into the byte arrays, and node points at this object's own list, so both
    // must stay in place until the libmpv call returns; the asynchronous calls copy what they need
    // before that. An empty vector gives a valid array of length 0.
    explicit StringListNode(const std::vector<QByteArray> &items)
    {
        nodes.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            nodes[i].format = MPV_FORMAT_STRING;
            nodes[i].u.string = const_cast<char *>(items[i].constData());
        }
        list.num = int(nodes.size());
        list.values = nodes.data();
        list.keys = nullptr;
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &list;
    }
    std::vector<mpv_node> nodes;
    mpv_node_list list{};
    mpv_node node{};
};

} // namespace

namespace detail {

std::shared_ptr<MpvCore> MpvCore::create(mpv_handle *handle)
{
    // The last owner may be the video item's renderer on the render thread.
    return std::shared_ptr<MpvCore>(new MpvCore(handle), [](MpvCore *core) {
        // With no application left there is no event loop to hand over to, and on the interface
        // thread there is no need: the core is deleted on the spot.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            delete core;
            return;
        }
        // The queued call runs on the interface thread, or is dropped there
        // with its event when the application ends first: either way the
        // core goes on that thread and never leaks.
        std::shared_ptr<MpvCore> last(core);
        QMetaObject::invokeMethod(app, [last = std::move(last)]() mutable { last.reset(); }, Qt::QueuedConnection);
    });
}

// Waits for the player to shut down. libmpv wants its render contexts freed before this, so
// whoever holds one must also hold a share of the core.
MpvCore::~MpvCore() { mpv_terminate_destroy(m_handle); }

// The count changes before the notice is queued, so the engine finds the new state when it looks.
void MpvCore::renderContextCreated()
{
    ++m_renderContexts;
    notifyEngine();
}

// The engine is told here too, but as long as it has to wait for a context it keeps its queued
// open for the next one.
void MpvCore::renderContextFreed()
{
    --m_renderContexts;
    notifyEngine();
}

void MpvCore::renderContextFailed()
{
    // No picture is possible: play on without one rather than wait forever.
    QMutexLocker lock(&m_mutex);
    if (MpvEngine *engine = m_engine)
        QMetaObject::invokeMethod(engine, &MpvEngine::useNullVideoOutput, Qt::QueuedConnection);
}

// Takes the same mutex as the notices. Once setEngine(nullptr) has returned, no other thread can
// queue a call to the old engine through this core.
void MpvCore::setEngine(MpvEngine *engine)
{
    QMutexLocker lock(&m_mutex);
    m_engine = engine;
}

RenderInterop RenderInterop::forOpenGL(const QByteArray &vendor, const QByteArray &renderer, bool egl)
{
    RenderInterop out;
    const QByteArray name = renderer.toLower();
    for (const char *software : {"llvmpipe", "softpipe", "software rasterizer", "swiftshader", "basic render"}) {
        if (name.contains(software)) {
            out.softwareRenderer = true;
            return out;
        }
    }
    // One interop only: libmpv loads every interop it is allowed to when the
    // render context is created, each opening its driver (a noticeable wait
    // before the first frame), and only one of them can serve this OpenGL.
    if (vendor.toLower().contains("nvidia"))
        out.interop = "cuda";
    else if (egl)
        out.interop = "vaapi"; // shares its frames with OpenGL through EGL only
    return out;
}

QByteArray MpvCore::decoderLocked() const
{
    if (m_hardwareDecoding == HardwareDecoding::Off)
        return "no";
    if (m_nullVideo)
        return "auto-safe";
    if (!m_interop)
        return {}; // decided when the render context is prepared
    return m_interop->softwareRenderer ? "no" : "auto-safe";
}

int MpvCore::setHardwareDecoding(HardwareDecoding mode, quint64 requestId)
{
    QMutexLocker lock(&m_mutex);
    m_hardwareDecoding = mode;
    const QByteArray decoder = decoderLocked();
    if (decoder.isEmpty())
        return 0;
    const char *value = decoder.constData();
    const int rc = mpv_set_property_async(m_handle, requestId, "hwdec", MPV_FORMAT_STRING, &value);
    return rc < 0 ? rc : 1;
}

void MpvCore::setNullVideo()
{
    QMutexLocker lock(&m_mutex);
    m_nullVideo = true;
    const QByteArray decoder = decoderLocked();
    const char *value = decoder.constData();
    mpv_set_property_async(m_handle, 0, "hwdec", MPV_FORMAT_STRING, &value);
}

void MpvCore::prepareRenderContext(const RenderInterop &interop)
{
    QMutexLocker lock(&m_mutex);
    m_interop = interop;
    // Read when the render context is created: set before, and waited for.
    const QByteArray load = interop.interop.isEmpty() ? QByteArray("no") : interop.interop;
    mpv_set_property_string(m_handle, "gpu-hwdec-interop", load.constData());
    const QByteArray decoder = decoderLocked();
    mpv_set_property_string(m_handle, "hwdec", decoder.constData());
}

std::optional<RenderInterop> MpvCore::renderInterop()
{
    QMutexLocker lock(&m_mutex);
    return m_interop;
}

void MpvCore::notifyEngine()
{
    // Under the lock the engine cannot be destroyed; the queued call is
    // dropped by Qt if it is destroyed before the call runs.
    QMutexLocker lock(&m_mutex);
    if (MpvEngine *engine = m_engine)
        QMetaObject::invokeMethod(engine, [engine] { engine->onRenderContextChanged(); }, Qt::QueuedConnection);
}

} // namespace detail

MpvEngine::MpvEngine(QObject *parent) : MpvEngine(Options{}, parent) {}

// A failed set-up does not throw: the object exists with a null m_core, and m_error holds the
// reason for startOpen to report.
MpvEngine::MpvEngine(Options options, QObject *parent) : MediaEngine(parent), m_options(options)
{
    setUp();
}

MpvEngine::~MpvEngine()
{
    // Waiting coroutines are failed first. Settling resumes them from the event loop, not in here,
    // so none of them runs against a half-destroyed engine.
    const MediaResult gone = MediaResult::failure(QStringLiteral("media engine disposed"));
    if (m_queued)
        settle(m_queued->done, gone);
    if (m_attempt)
        settle(m_attempt->done, gone);
    for (auto &[id, pending] : m_stops)
        settle(pending, gone);
    for (auto &[id, pending] : m_requests)
        settle(pending, gone);
    if (m_core) {
        mpv_handle *h = m_core->handle();
        // The engine is detached before the core is released, since another owner may go on
        // sending render context notices.
        m_core->setEngine(nullptr);
        // Returns only once no wakeup callback is running.
        mpv_set_wakeup_callback(h, nullptr, nullptr);
        // A video item may keep the core alive a little longer: silence it now.
        const char *cmd[] = {"stop", nullptr};
        mpv_command_async(h, 0, cmd);
        m_core.reset();
    }
}

bool MpvEngine::initializeProcess(QString *error)
{
    if (!QCoreApplication::instance()) {
        if (error)
            *error = QStringLiteral("the application object does not exist yet");
        return false;
    }
    // Qt sets the locale from the environment when the application object is
    // built; libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    if (!mpvlib::cargar(error))
        return false;
    const unsigned long version = mpv_client_api_version();
    if ((version >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        if (error)
            *error = QStringLiteral("libmpv client API %1.%2 found, %3.%4 expected")
                         .arg(version >> 16)
                         .arg(version & 0xffff)
                         .arg(MPV_CLIENT_API_VERSION >> 16)
                         .arg(MPV_CLIENT_API_VERSION & 0xffff);
        return false;
    }
    return true;
}

void MpvEngine::setUp()
{
    if (QCoreApplication::instance())
        std::setlocale(LC_NUMERIC, "C");
    mpv_handle *h = mpv_create();
    if (!h) {
        m_error = QStringLiteral("libmpv could not be created");
        return;
    }
    auto core = detail::MpvCore::create(h);

    // Embedded and hardened: nothing is read from the user's mpv setup, no
    // scripts or ytdl hook run (the hook would execute yt-dlp when an http open
    // fails), no key bindings, and demuxers may only follow network protocols
    // so that a remote playlist cannot reach local files.
    const std::pair<const char *, const char *> settings[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"demuxer-lavf-o", "protocol_whitelist=[http,https,tcp,tls,crypto,data]"},
        {"resume-playback", "no"},
        {"sub-auto", "no"},
        {"osd-level", "0"},
        // Software decoding until hardware decoding is asked for; the
        // renderer chooses its one interop when it creates its context.
        {"hwdec", "no"},
        {"gpu-hwdec-interop", "no"},
        // Voices keep their pitch at other speeds.
        {"audio-pitch-correction", "yes"},
        // The end of a file leaves it loaded and paused (eof-reached), and the
        // core stays up without a file.
        {"keep-open", "yes"},
        {"idle", "yes"},
        {"vo", m_options.video ? "libmpv" : "null"},
    };
    for (const auto &[name, value] : settings) {
        const int rc = mpv_set_option_string(h, name, value);
        // A libmpv built without scripting (the Windows one) has neither the
        // scripts nor their switches: nothing to turn off.
        if (rc == MPV_ERROR_OPTION_NOT_FOUND && esOpcionDeScripts(name))
            continue;
        if (rc < 0) {
            m_error = QStringLiteral("libmpv option %1: %2").arg(QLatin1String(name), mpvError(rc));
            return;
        }
    }
    if (!m_options.audio && mpv_set_option_string(h, "ao", "null") < 0) {
        m_error = QStringLiteral("libmpv option ao: cannot be set");
        return;
    }
    if (const int rc = mpv_initialize(h); rc < 0) {
        m_error = QStringLiteral("libmpv could not start: %1").arg(mpvError(rc));
        return;
    }

    mpv_observe_property(h, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, Pause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, CacheBufferingState, "cache-buffering-state", MPV_FORMAT_INT64);
    mpv_observe_property(h, Volume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, TrackList, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(h, HwdecCurrent, "hwdec-current", MPV_FORMAT_STRING);

    if (!m_options.video)
        core->setNullVideo();
    m_core = std::move(core);
    m_core->setEngine(this);
    mpv_set_wakeup_callback(h, &MpvEngine::onWakeup, this);
}

// libmpv forbids calling its API from inside this callback, so the events are read later, in
// drainEvents.
void MpvEngine::onWakeup(void *context)
{
    // libmpv's thread: only hand over to the interface thread.
    auto *engine = static_cast<MpvEngine *>(context);
    QMetaObject::invokeMethod(engine, [engine] { engine->drainEvents(); }, Qt::QueuedConnection);
}

mpv_handle *MpvEngine::handle() const { return m_core ? m_core->handle() : nullptr; }

void MpvEngine::play()
{
    setFlag("pause", false);
}

void MpvEngine::pause()
{
    setFlag("pause", true);
}

// The new volume is published at once, without waiting for libmpv to report it, and is kept even
// without a core. 130 becomes 100 and -5 becomes 0. Id 0 means that nobody waits for the reply.
void MpvEngine::setVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    if (m_core) {
        double value = volume;
        mpv_set_property_async(m_core->handle(), 0, "volume", MPV_FORMAT_DOUBLE, &value);
    }
    updateVolume(volume);
}

void MpvEngine::seek(qint64 ms)
{
    if (!m_core)
        return;
    // Milliseconds become seconds with three decimals, so none is lost: 83456 is sent as "83.456".
    // A negative position seeks to the start, since libmpv could read it as counted from the end.
    const std::vector<QByteArray> args = {"seek", QByteArray::number(double(qMax<qint64>(0, ms)) / 1000.0, 'f', 3),
                                          "absolute"};
    StringListNode command(args);
    mpv_command_node_async(m_core->handle(), 0, &command.node);
}

// If libmpv refuses the request outright no reply will follow, so done is settled here. Otherwise
// it waits in m_requests under its id until the set-property reply arrives. A string value is
// passed as a pointer to the char pointer, hence &text.
void MpvEngine::startSetProperty(const QString &name, const QString &value, Pending done)
{
    if (!m_core) {
        settle(done, MediaResult::failure(QStringLiteral("media engine not available")));
        return;
    }
    const QByteArray n = name.toUtf8();
    const QByteArray v = value.toUtf8();
    const char *text = v.constData();
    const quint64 id = nextRequestId();
    if (const int rc = mpv_set_property_async(m_core->handle(), id, n.constData(), MPV_FORMAT_STRING, &text); rc < 0) {
        settle(done, MediaResult::failure(mpvError(rc)));
        return;
    }
    m_requests.emplace(id, std::move(done));
}

void MpvEngine::startAddSubtitle(const SubtitleFile &file, Pending done)
{
    if (!m_core) {
        settle(done, MediaResult::failure(QStringLiteral("media engine not available")));
        return;
    }
    // libmpv reads the file out of the address itself, so it makes no request
    // for it. Command arguments end at a NUL byte: such files (UTF-16) go
    // hex-encoded, the others as they are.
    const QByteArray source = file.data.contains('\0') ? QByteArrayLiteral("hex://") + file.data.toHex()
                                                         : QByteArrayLiteral("memory://") + file.data;
    const std::vector<QByteArray> args = {"sub-add", source, "select", file.title.toUtf8(), file.language.toUtf8()};
    StringListNode command(args);
    const quint64 id = nextRequestId();
    if (const int rc = mpv_command_node_async(m_core->handle(), id, &command.node); rc < 0) {
        settle(done, MediaResult::failure(mpvError(rc)));
        return;
    }
    // Shares m_requests with the property requests: ids come from the same counter, so one map
    // serves both, though this one is settled in handleCommandReply.
    m_requests.emplace(id, std::move(done));
}

void MpvEngine::startSetHardwareDecoding(HardwareDecoding mode, Pending done)
{
    if (!m_core) {
        settle(done, MediaResult::failure(QStringLiteral("media engine not available")));
        return;
    }
    const quint64 id = nextRequestId();
    const int rc = m_core->setHardwareDecoding(mode, id);
    if (rc < 0)
        settle(done, MediaResult::failure(mpvError(rc)));
    else if (rc == 0) // the renderer applies it before the first file can load
        settle(done, MediaResult::success());
    else
        m_requests.emplace(id, std::move(done));
}

// libmpv's flag format is an int, not a bool. The outcome is not awaited; the observed property
// reports the change.
void MpvEngine::setFlag(const char *name, bool value)
{
    if (!m_core)
        return;
    int flag = value ? 1 : 0;
    mpv_set_property_async(m_core->handle(), 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::useNullVideoOutput()
{
    if (!m_core || !m_options.video || m_nullVideo)
        return;
    m_nullVideo = true;
    const char *value = "null";
    // Requests of one client run in order: the loads sent after this see it.
    mpv_set_property_async(m_core->handle(), 0, "vo", MPV_FORMAT_STRING, &value);
    m_core->setNullVideo();
    sendQueuedOpen();
}

// True only when a picture is wanted through the render API and nothing can draw it yet.
// Audio-only engines and those on the null output do not wait.
bool MpvEngine::waitsForRenderContext() const
{
    return m_options.video && !m_nullVideo && m_core && !m_core->hasRenderContext();
}

void MpvEngine::onRenderContextChanged()
{
    if (!waitsForRenderContext())
        sendQueuedOpen();
}

// There is room for one queued open. A newer one fails the older and takes its place, so only the
// latest source is loaded when the render context appears.
void MpvEngine::startOpen(const MediaSource &source, Pending done)
{
    if (!m_core || m_shutDown) {
        settle(done, MediaResult::failure(m_error.isEmpty() ? QStringLiteral("media engine not available") : m_error));
        return;
    }
    if (m_queued)
        settle(m_queued->done, MediaResult::failure(QStringLiteral("replaced by another open")));
    m_queued = QueuedOpen{source, std::move(done)};
    // With vo=libmpv a file loaded before the render context exists fails as a whole.
    if (!waitsForRenderContext())
        sendQueuedOpen();
}

// Called whenever the wait may be over; with nothing queued it does nothing, so extra calls are
// harmless.
void MpvEngine::sendQueuedOpen()
{
    if (!m_queued || !m_core)
        return;
    // Taken out of the slot before anything is sent, so the same open cannot go out twice.
    QueuedOpen queued = std::move(*m_queued);
    m_queued.reset();
    if (queued.done->done) // replaced, stopped or timed out while waiting
        return;
    mpv_handle *h = m_core->handle();

    // One list item per header: a value with commas stays whole. The setting
    // covers every request of the instance, which are the stream's only:
    // subtitles reach libmpv as bytes, never as addresses.
    std::vector<QByteArray> headerLines;
    for (const auto &[name, value] : queued.source.headers)
        headerLines.push_back((name + QStringLiteral(": ") + value).toUtf8());
    // Sent even when the list is empty: the option stays set in libmpv, and the previous stream's
    // headers would otherwise go to the next host.
    StringListNode headers(headerLines);
    mpv_set_property_async(h, 0, "http-header-fields", MPV_FORMAT_NODE, &headers.node);
    // Known now: the playing state is right when the open completes, whatever
    // order libmpv reports the change and the loaded file in.
    m_paused = !queued.source.autoplay;
    // Sent ahead of loadfile so that a source opened without autoplay does not start playing for a
    // moment.
    setFlag("pause", m_paused);

    const std::vector<QByteArray> args = {"loadfile", queued.source.target.toUtf8(), "replace"};
    StringListNode command(args);
    const quint64 id = nextRequestId();
    if (const int rc = mpv_command_node_async(h, id, &command.node); rc < 0) {
        settle(queued.done, MediaResult::failure(QStringLiteral("cannot open: %1").arg(mpvError(rc))));
        return;
    }
    // The entry id stays -1 until the command reply names the playlist entry. Ends noted for an
    // earlier attempt are dropped, as they say nothing about this one.
    m_attempt = OpenAttempt{std::move(queued.done), id, -1};
    m_earlyEnds.clear();
}

// A queued open has not reached libmpv, so it is failed here. One already sent ends through the
// end-of-file event, whose reason reads "stopped". Without a core nothing can be loaded, so the
// stop succeeds.
void MpvEngine::startStop(Pending done)
{
    if (m_queued) {
        settle(m_queued->done, MediaResult::failure(QStringLiteral("stopped")));
        m_queued.reset();
    }
    if (!m_core) {
        settle(done, MediaResult::success());
        return;
    }
    const quint64 id = nextRequestId();
    const char *cmd[] = {"stop", nullptr};
    if (const int rc = mpv_command_async(m_core->handle(), id, cmd); rc < 0) {
        settle(done, MediaResult::failure(mpvError(rc)));
        return;
    }
    m_stops.emplace(id, std::move(done));
}

// Does nothing without an attempt, so event handlers may call it for an open that has already been
// decided.
void MpvEngine::finishAttempt(const MediaResult &result)
{
    if (!m_attempt)
        return;
    settle(m_attempt->done, result);
    m_attempt.reset();
}

// Playing is derived from three facts that arrive in separate events, so this runs after a change
// to any of them. At the end of the media it gives false even if the pause flag is still off.
void MpvEngine::refreshPlaying()
{
    updatePlaying(m_fileLoaded && !m_paused && !m_eofReached);
}

void MpvEngine::requestLoadedState()
{
    // Read without blocking: a synchronous read waits for mpv's core, which
    // may itself be waiting for the first frame this thread has to render.
    mpv_handle *h = m_core->handle();
    // Clearing the old ids makes replies to earlier reads match nothing. The entry is kept with
    // the new ids so that values can be checked against the file loaded when they arrive.
    m_loadReads = {};
    m_loadReads.duration = nextRequestId();
    m_loadReads.position = nextRequestId();
    m_loadReads.entry = m_loadedEntry;
    mpv_get_property_async(h, m_loadReads.duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_get_property_async(h, m_loadReads.position, "time-pos", MPV_FORMAT_DOUBLE);
}

// dwidth and dheight give the size after aspect correction. They come as two replies, and a newer
// request replaces the ids, so a width and height from different requests are not mixed.
void MpvEngine::requestVideoSize()
{
    m_sizeReads = {};
    m_sizeReads.width = nextRequestId();
    m_sizeReads.height = nextRequestId();
    mpv_get_property_async(m_core->handle(), m_sizeReads.width, "dwidth", MPV_FORMAT_INT64);
    mpv_get_property_async(m_core->handle(), m_sizeReads.height, "dheight", MPV_FORMAT_INT64);
}

void MpvEngine::handleGetReply(const mpv_event &event)
{
    const auto *property = static_cast<const mpv_event_property *>(event.data);
    // A failed read is normal: a live stream may have no duration. Its value is then not applied,
    // but the reply still counts as received.
    const bool ok = event.error >= 0 && property && property->data;
    const quint64 id = event.reply_userdata;
    QPointer<MpvEngine> self(this);

    // An id is set to 0 once its reply is in, so 0 must not be taken for a match.
    if (id != 0 && (id == m_loadReads.duration || id == m_loadReads.position)) {
        const double value = ok && property->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(property->data) : 0.0;
        if (id == m_loadReads.duration) {
            m_loadReads.duration = 0;
            if (ok && m_loadReads.entry == m_loadedEntry)
                updateDuration(toMs(value));
        } else {
            m_loadReads.position = 0;
            if (ok && m_loadReads.entry == m_loadedEntry)
                updatePosition(toMs(value));
        }
        if (!self)
            return;
        // Whichever reply comes second gets here. If another file has been loaded meanwhile, the
        // entries differ and the state stays unknown.
        if (m_loadReads.duration == 0 && m_loadReads.position == 0) {
            m_loadedStateKnown = m_loadReads.entry == m_loadedEntry;
            finishLoadedAttempt();
        }
        return;
    }
    if (id != 0 && (id == m_sizeReads.width || id == m_sizeReads.height)) {
        const qint64 value = ok && property->format == MPV_FORMAT_INT64 ? *static_cast<qint64 *>(property->data) : 0;
        if (id == m_sizeReads.width) {
            m_sizeReads.width = 0;
            m_sizeReads.w = value;
        } else {
            m_sizeReads.height = 0;
            m_sizeReads.h = value;
        }
        // Waits for both halves. If either is missing or 0, say 1920 by 0, the size is empty,
        // which stands for no video.
        if (m_sizeReads.width == 0 && m_sizeReads.height == 0) {
            updateVideoSize(m_sizeReads.w > 0 && m_sizeReads.h > 0 ? QSize(int(m_sizeReads.w), int(m_sizeReads.h)) : QSize());
            Q_EMIT videoReconfigured();
        }
    }
}

// Reached from both sides, the command reply and the replies about the loaded file, since either
// may come last. The call that finds the final condition met completes the open.
void MpvEngine::finishLoadedAttempt()
{
    // An open completes once its file is loaded and its times are known, so
    // position() and duration() are right when the awaiting code resumes.
    if (m_attempt && m_attempt->entryId >= 0 && m_fileLoaded && m_loadedStateKnown
        && m_attempt->entryId == m_loadedEntry)
        finishAttempt(MediaResult::success());
}

// One wakeup can stand for several events, so the queue is read until it is empty. The zero
// timeout keeps the interface thread from waiting, and an event's data is valid only until the
// next mpv_wait_event.
void MpvEngine::drainEvents()
{
    QPointer<MpvEngine> self(this);
    while (m_core) {
        mpv_event *event = mpv_wait_event(m_core->handle(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        handleEvent(*event);
        // A signal handler may have destroyed the engine.
        if (!self)
            return;
    }
}

void MpvEngine::handleEvent(const mpv_event &event)
{
    QPointer<MpvEngine> self(this);
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
        handleCommandReply(event);
        break;
    case MPV_EVENT_START_FILE: {
        const auto *data = static_cast<const mpv_event_start_file *>(event.data);
        // The flags are reset before the first signal goes out, so a handler that reads the engine
        // does not see the previous file's state. Position and duration follow, each able to run
        // code that destroys the engine.
        m_currentEntry = data->playlist_entry_id;
        m_fileLoaded = false;
        m_loadedStateKnown = false;
        m_eofReached = false;
        m_completedSent = false;
        updatePosition(0);
        if (!self)
            return;
        updateDuration(0);
        if (!self)
            return;
        refreshPlaying();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        m_fileLoaded = true;
        // Remembered apart from m_currentEntry, which moves on as soon as another file starts.
        m_loadedEntry = m_currentEntry;
        m_loadedStateKnown = false;
        requestLoadedState();
        refreshPlaying();
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        handleGetReply(event);
        break;
    case MPV_EVENT_END_FILE:
        handleEndFile(event);
        break;
    case MPV_EVENT_SET_PROPERTY_REPLY:
        // Play, pause and volume are sent with id 0 and are not entered in m_requests, so their
        // replies are ignored here.
        if (const auto request = m_requests.find(event.reply_userdata); request != m_requests.end()) {
            Pending done = std::move(request->second);
            m_requests.erase(request);
            settle(done, event.error < 0 ? MediaResult::failure(mpvError(event.error)) : MediaResult::success());
        }
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        requestVideoSize();
        break;
    case MPV_EVENT_SHUTDOWN: {
        // Makes startOpen refuse from now on; the queued and the running open are failed so that
        // their callers do not wait for a player that is gone.
        m_shutDown = true;
        const MediaResult down = MediaResult::failure(QStringLiteral("media engine shut down"));
        if (m_queued)
            settle(m_queued->done, down);
        m_queued.reset();
        finishAttempt(down);
        break;
    }
    default:
        break;
    }
}

// The id tells which request is answered: the running open, an entry of m_requests or a stop. For
// an open, success means that libmpv took the command, not that the file could be loaded.
void MpvEngine::handleCommandReply(const mpv_event &event)
{
    if (m_attempt && event.reply_userdata == m_attempt->requestId) {
        if (event.error < 0) {
            finishAttempt(MediaResult::failure(QStringLiteral("cannot open: %1").arg(mpvError(event.error))));
            return;
        }
        // loadfile returns a map holding the playlist_entry_id of the new entry. That number links
        // the later start, load and end events to this open, so without it the open fails.
        qint64 entry = -1;
        const mpv_node &result = static_cast<const mpv_event_command *>(event.data)->result;
        if (result.format == MPV_FORMAT_NODE_MAP) {
            for (int i = 0; i < result.u.list->num; ++i) {
                const mpv_node &value = result.u.list->values[i];
                if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 && value.format == MPV_FORMAT_INT64)
                    entry = value.u.int64;
            }
        }
        if (entry < 0) {
            finishAttempt(MediaResult::failure(QStringLiteral("cannot open: no playlist entry")));
            return;
        }
        m_attempt->entryId = entry;
        // The file may have ended before this reply was read. If entry 7 failed while the id was
        // still -1, its message waits in m_earlyEnds and fails the open now. It is copied because
        // the map is cleared next.
        const auto early = m_earlyEnds.find(entry);
        const std::optional<QString> ended = early != m_earlyEnds.end() ? std::optional(early->second) : std::nullopt;
        m_earlyEnds.clear();
        if (ended)
            finishAttempt(MediaResult::failure(*ended));
        else
            finishLoadedAttempt();
        return;
    }
    if (const auto request = m_requests.find(event.reply_userdata); request != m_requests.end()) {
        Pending done = std::move(request->second);
        m_requests.erase(request);
        settle(done, event.error < 0 ? MediaResult::failure(mpvError(event.error)) : MediaResult::success());
        return;
    }
    if (const auto stop = m_stops.find(event.reply_userdata); stop != m_stops.end()) {
        Pending done = std::move(stop->second);
        m_stops.erase(stop);
        settle(done, event.error < 0 ? MediaResult::failure(mpvError(event.error)) : MediaResult::success());
    }
}

void MpvEngine::handleEndFile(const mpv_event &event)
{
    const auto *data = static_cast<const mpv_event_end_file *>(event.data);
    const qint64 entry = data->playlist_entry_id;
    const QString message = describeEnd(data->reason, data->error);
    // Decided up front, because finishing the attempt further down clears m_attempt.
    const bool awaited = m_attempt && m_attempt->entryId == entry;

    // If entry 3 turns out to be a playlist and expands into entries 4 to 8, the attempt moves
    // from 3 to 4 and waits for that file. This is no end of playback, so no state changes and no
    // signal is sent.
    if (data->reason == MPV_END_FILE_REASON_REDIRECT) {
        // The address was a playlist: the open goes on with its first entry.
        if (awaited) {
            if (data->playlist_insert_num_entries > 0)
                m_attempt->entryId = data->playlist_insert_id;
            else
                finishAttempt(MediaResult::failure(QStringLiteral("empty playlist")));
        }
        return;
    }
    // The reply has not named the entry yet, so this end might be the attempt's own. It is kept by
    // entry for handleCommandReply to look up.
    if (m_attempt && m_attempt->entryId < 0)
        m_earlyEnds[entry] = message;

    const bool current = entry == m_currentEntry;
    // Read before the flag is cleared below: a file that was never loaded must not be reported as
    // completed.
    const bool wasLoaded = current && m_fileLoaded;
    if (current)
        m_fileLoaded = false;
    // An awaited open fails for any reason given here, even a normal end, because the file was
    // over before the open could complete.
    if (awaited)
        finishAttempt(MediaResult::failure(message));

    QPointer<MpvEngine> self(this);
    if (current) {
        refreshPlaying();
        if (!self)
            return;
    }
    // Stops and normal ends are no errors. A failed open is reported twice, to its awaiting caller
    // and through this signal.
    if (data->reason == MPV_END_FILE_REASON_ERROR && (current || awaited)) {
        Q_EMIT errorOccurred(message);
        if (!self)
            return;
    }
    // With keep-open the end normally shows as eof-reached; some streams end
    // the file instead.
    if (data->reason == MPV_END_FILE_REASON_EOF && wasLoaded && !m_completedSent) {
        m_completedSent = true;
        Q_EMIT completed();
    }
}

void MpvEngine::handlePropertyChange(const mpv_event &event)
{
    const auto *property = static_cast<const mpv_event_property *>(event.data);
    const bool known = property->format != MPV_FORMAT_NONE && property->data;
    const auto flag = [&] { return known && property->format == MPV_FORMAT_FLAG && *static_cast<int *>(property->data) != 0; };
    const auto number = [&] { return known && property->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(property->data) : 0.0; };

    switch (event.reply_userdata) {
    case TimePos:
        // Unknown while seeking or between files: keep the last position of a loaded file.
        if (known)
            updatePosition(toMs(number()));
        else if (!m_fileLoaded)
            updatePosition(0);
        break;
    case Duration:
        updateDuration(toMs(number()));
        break;
    case EofReached: {
        m_eofReached = flag();
        if (!m_eofReached)
            m_completedSent = false;
        QPointer<MpvEngine> self(this);
        refreshPlaying();
        if (!self)
            return;
        if (m_eofReached && m_fileLoaded && !m_completedSent) {
            m_completedSent = true;
            Q_EMIT completed();
        }
        break;
    }
    case Pause:
        m_paused = flag();
        refreshPlaying();
        break;
    case PausedForCache:
        updateBuffering(flag());
        break;
    case CacheBufferingState:
        updateBufferingPercent(known && property->format == MPV_FORMAT_INT64
                                   ? int(*static_cast<int64_t *>(property->data))
                                   : -1);
        break;
    case Volume:
        if (known)
            updateVolume(int(std::lround(number())));
        break;
    case TrackList:
        readTrackList(event);
        break;
    case HwdecCurrent:
        readVideoDecoder(event);
        break;
    default:
        break;
    }
}

void MpvEngine::readTrackList(const mpv_event &event)
{
    const auto *property = static_cast<const mpv_event_property *>(event.data);
    QList<MediaTrack> audio;
    if (property->format == MPV_FORMAT_NODE && property->data) {
        const mpv_node &root = *static_cast<const mpv_node *>(property->data);
        if (root.format == MPV_FORMAT_NODE_ARRAY) {
            for (int i = 0; i < root.u.list->num; ++i) {
                const mpv_node &entry = root.u.list->values[i];
                if (entry.format != MPV_FORMAT_NODE_MAP)
                    continue;
                MediaTrack track;
                bool isAudio = false;
                for (int k = 0; k < entry.u.list->num; ++k) {
                    const char *key = entry.u.list->keys[k];
                    const mpv_node &value = entry.u.list->values[k];
                    const bool text = value.format == MPV_FORMAT_STRING;
                    if (qstrcmp(key, "type") == 0 && text)
                        isAudio = qstrcmp(value.u.string, "audio") == 0;
                    else if (qstrcmp(key, "id") == 0 && value.format == MPV_FORMAT_INT64)
                        track.id = value.u.int64;
                    else if (qstrcmp(key, "title") == 0 && text)
                        track.title = QString::fromUtf8(value.u.string);
                    else if (qstrcmp(key, "lang") == 0 && text)
                        track.language = QString::fromUtf8(value.u.string);
                    else if (qstrcmp(key, "selected") == 0 && value.format == MPV_FORMAT_FLAG)
                        track.selected = value.u.flag != 0;
                }
                if (isAudio && track.id > 0)
                    audio.append(track);
            }
        }
    }
    updateAudioTracks(audio);
}

void MpvEngine::readVideoDecoder(const mpv_event &event)
{
    // Unavailable while no video decoder runs; "no" for software decoding.
    const auto *property = static_cast<const mpv_event_property *>(event.data);
    QString current;
    if (property->format == MPV_FORMAT_STRING && property->data)
        current = QString::fromUtf8(*static_cast<const char **>(property->data));
    const QString decoder = current.isEmpty() ? QString()
                            : current == QLatin1String("no") ? QStringLiteral("software")
                                                               : current;
    if (decoder.isEmpty() || decoder == videoDecoder()) {
        updateVideoDecoder(decoder);
        return;
    }
    QString why;
    if (decoder == QLatin1String("software")) {
        const std::optional<detail::RenderInterop> interop = m_core ? m_core->renderInterop() : std::nullopt;
        if (hardwareDecoding() == HardwareDecoding::Off)
            why = QStringLiteral(" (hardware decoding off)");
        else if (interop && interop->softwareRenderer && !m_nullVideo && m_options.video)
            why = QStringLiteral(" (the picture is drawn without graphics hardware)");
        else
            why = QStringLiteral(" (no hardware decoder for this video)");
    } else {
        why = QStringLiteral(" (hardware)");
    }
    log::line(QStringLiteral("[VEXTO VIDEO] video decoder: ") + decoder + why);
    updateVideoDecoder(decoder);
}

} // namespace vexto
