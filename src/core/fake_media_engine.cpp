/*
 * Plays the part of a media engine for tests: requests are logged as text and their outcomes are
 * decided by switches rather than by real playback. install() hooks the class into MediaEngine's
 * factory and initializer, and the engines made that way land in one process-wide list. An open or
 * stop is parked in a Pending member and settled by the finish and fail methods, either called by
 * the test or reached from startOpen() and startStop(). Those methods empty the member first, so
 * an outcome is delivered for one request at a time.
 */
#include "fake_media_engine.h"

#include <algorithm>

namespace vexto {

namespace {
// The pointers are weak: the list does not own the engines, and a destroyed one stays in its place
// as null.
QList<QPointer<FakeMediaEngine>> &instances()
{
    static QList<QPointer<FakeMediaEngine>> list;
    return list;
}
FakeMediaEngine::OpenBehaviour &behaviourForNew()
{
    static FakeMediaEngine::OpenBehaviour behaviour = FakeMediaEngine::OpenBehaviour::Succeed;
    return behaviour;
}
} // namespace

void FakeMediaEngine::setOpenBehaviourForNew(OpenBehaviour behaviour) { behaviourForNew() = behaviour; }

FakeMediaEngine::FakeMediaEngine(QObject *parent) : MediaEngine(parent) {}

FakeMediaEngine::~FakeMediaEngine() = default;

void FakeMediaEngine::install(const QString &initializationError)
{
    instances().clear();
    behaviourForNew() = OpenBehaviour::Succeed;
    MediaEngine::setFactory([](QObject *parent) {
        auto *engine = new FakeMediaEngine(parent);
        // Copied at creation, so a later setOpenBehaviourForNew() leaves engines that already
        // exist unchanged.
        engine->m_behaviour = behaviourForNew();
        instances().append(engine);
        return engine;
    });
    MediaEngine::setInitializer([initializationError](QString *error) {
        if (initializationError.isEmpty())
            return true;
        if (error)
            *error = initializationError;
        return false;
    });
}

void FakeMediaEngine::uninstall()
{
    MediaEngine::setFactory({});
    MediaEngine::setInitializer({});
    instances().clear();
}

QList<QPointer<FakeMediaEngine>> FakeMediaEngine::created() { return instances(); }

// Null when nothing was created, and also when the newest engine is gone, even if older ones are
// still alive.
FakeMediaEngine *FakeMediaEngine::last() { return instances().isEmpty() ? nullptr : instances().constLast().data(); }

void FakeMediaEngine::setOpenBehaviour(OpenBehaviour behaviour, const QString &error)
{
    m_behaviour = behaviour;
    m_openError = error;
}

bool FakeMediaEngine::hasPendingOpen() const { return m_open && !m_open->done; }

void FakeMediaEngine::finishOpen()
{
    // m_open is emptied before settle() runs, so an open started in response is not wiped
    // afterwards.
    settle(std::exchange(m_open, {}), MediaResult::success());
    updatePlaying(m_autoplay);
}

void FakeMediaEngine::failOpen(const QString &error)
{
    settle(std::exchange(m_open, {}), MediaResult::failure(error));
}

void FakeMediaEngine::finishStop()
{
    settle(std::exchange(m_stop, {}), MediaResult::success());
}

void FakeMediaEngine::emitVideoSize(const QSize &size)
{
    updateVideoSize(size);
    Q_EMIT videoReconfigured();
}

void FakeMediaEngine::play()
{
    m_calls.append(QStringLiteral("play"));
    updatePlaying(true);
}

void FakeMediaEngine::pause()
{
    m_calls.append(QStringLiteral("pause"));
    updatePlaying(false);
}

void FakeMediaEngine::setVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    // The clamped value is logged: a request for 140 is recorded as "volume 100".
    m_calls.append(QStringLiteral("volume %1").arg(volume));
    updateVolume(volume);
}

void FakeMediaEngine::seek(qint64 ms)
{
    // The log keeps the requested target, not the landing point: seek(1000) with an offset of
    // -1500 records "seek 1000" and moves to 0.
    m_calls.append(QStringLiteral("seek %1").arg(ms));
    if (!m_ignoreSeeks)
        updatePosition(qMax<qint64>(0, ms + m_seekOffset));
}

QStringList FakeMediaEngine::propertySets(const QString &name) const
{
    QStringList out;
    for (const QString &call : m_calls) {
        if (!call.startsWith(QLatin1String("set ")))
            continue;
        // Drops "set ", so "set aid 2" becomes "aid 2". The whole first word must equal name; an
        // empty name matches every set.
        const QString rest = call.mid(4);
        if (name.isEmpty() || rest.section(QLatin1Char(' '), 0, 0) == name)
            out.append(rest);
    }
    return out;
}

QString FakeMediaEngine::lastProperty(const QString &name) const
{
    const QStringList sets = propertySets(name);
    // Takes everything after the first space, so a value that contains spaces comes back whole.
    return sets.isEmpty() ? QString() : sets.constLast().section(QLatin1Char(' '), 1);
}

void FakeMediaEngine::startSetProperty(const QString &name, const QString &value, Pending done)
{
    m_calls.append(QStringLiteral("set %1 %2").arg(name, value));
    settle(done, m_failingProperties.contains(name) ? MediaResult::failure(QStringLiteral("property rejected"))
                                                    : MediaResult::success());
}

void FakeMediaEngine::startAddSubtitle(const SubtitleFile &file, Pending done)
{
    m_calls.append(QStringLiteral("sub-add %1 %2 %3").arg(file.url, file.title, file.language));
    m_subtitles.append(file);
    settle(done, m_subtitleFails ? MediaResult::failure(QStringLiteral("subtitle not loaded")) : MediaResult::success());
}

void FakeMediaEngine::startOpen(const MediaSource &source, Pending done)
{
    m_calls.append(QStringLiteral("open %1").arg(source.target));
    m_sources.append(source);
    m_open = std::move(done);
    m_autoplay = source.autoplay;
    // The choice between success and failure is fixed now, while the error text is read when the
    // queued call runs.
    if (m_behaviour == OpenBehaviour::Hold)
        return;
    // Like the real engine, the outcome arrives from the event loop.
    QMetaObject::invokeMethod(this, [this, pending = m_open, fail = m_behaviour == OpenBehaviour::Fail] {
        // A stop, a newer open or a manual finish has replaced m_open by then, and this outcome
        // belongs to none of them.
        if (m_open != pending)
            return;
        if (fail)
            failOpen(m_openError);
        else
            finishOpen();
    }, Qt::QueuedConnection);
}

void FakeMediaEngine::startStop(Pending done)
{
    m_calls.append(QStringLiteral("stop"));
    // The queued outcome of an open in flight no longer matches after this and does nothing.
    m_open.reset();
    updatePlaying(false);
    m_stop = std::move(done);
    // m_stop is stored before this check, so a held stop and an immediate one end through the same
    // method.
    if (!m_stopHolds)
        finishStop();
}

} // namespace vexto
