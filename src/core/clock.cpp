/*
 * Drives timers either from Qt's real timers or from a virtual time line that moves on request. A
 * Timer takes the clock installed when it is constructed and hands it each deadline through arm
 * and disarm; the clock calls fire when one is due. Repetition lives in fire, which arms the next
 * round, so both clocks handle single deadlines only.
 */
#include "clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace vexto {

class SystemClock : public Clock
{
public:
    SystemClock() { m_elapsed.start(); }
    qint64 nowMs() const override { return m_elapsed.elapsed(); }
    qint64 epochMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

protected:
    void arm(Timer *timer, int ms) override
    {
        // The QTimer is a child of the Timer, so it is made once, found again on later starts and
        // destroyed with its owner.
        auto *qt = timer->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        if (!qt) {
            qt = new QTimer(timer);
            qt->setTimerType(Qt::PreciseTimer);
            QObject::connect(qt, &QTimer::timeout, timer, &Timer::fire);
        }
        qt->setSingleShot(true);
        qt->start(ms);
    }
    void disarm(Timer *timer) override
    {
        if (auto *qt = timer->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            qt->stop();
    }

private:
    QElapsedTimer m_elapsed;
};

namespace {
SystemClock &systemClock()
{
    static SystemClock c;
    return c;
}
Clock *g_clock = nullptr;
} // namespace

Clock &Clock::instance() { return g_clock ? *g_clock : systemClock(); }
void Clock::setInstance(Clock *clock) { g_clock = clock; }

Timer::Timer(QObject *parent) : QObject(parent), m_clock(&Clock::instance()) { m_clock->adopt(this); }

// A timer that outlives its virtual clock (a test ended) falls back to the
// system clock, stopped, instead of pointing at a dead clock.
void Timer::detachFromClock()
{
    m_active = false;
    m_clock = &systemClock();
}

Timer::~Timer()
{
    if (m_active)
        m_clock->disarm(this);
}

// A negative delay counts as zero. Starting a running timer replaces its pending deadline.
void Timer::start(int ms)
{
    m_interval = std::max(0, ms);
    m_active = true;
    m_clock->arm(this, m_interval);
}

void Timer::stop()
{
    if (!m_active)
        return;
    m_active = false;
    m_clock->disarm(this);
}

// State is settled before the signal goes out, so a slot may call stop or start and have the last
// word.
void Timer::fire()
{
    if (!m_active)
        return;
    if (m_singleShot)
        m_active = false;
    else
        m_clock->arm(this, m_interval);
    Q_EMIT timeout();
}

void Timer::singleShot(int ms, QObject *context, std::function<void()> fn)
{
    // Being a child of context, the timer dies with it and fn is then not called. Otherwise it
    // goes through deleteLater, since it is still emitting when the slot runs.
    auto *t = new Timer(context);
    QObject::connect(t, &Timer::timeout, context, [t, fn = std::move(fn)] {
        t->deleteLater();
        fn();
    });
    t->start(ms);
}

VirtualClock::VirtualClock(qint64 startEpochMs) : m_epochStart(startEpochMs) {}
VirtualClock::~VirtualClock()
{
    for (const QPointer<Timer> &t : m_timers)
        if (t)
            t->detachFromClock();
}

void VirtualClock::arm(Timer *timer, int ms)
{
    std::erase_if(m_timers, [](const QPointer<Timer> &t) { return t.isNull(); });
    // Keeps at most one entry per timer. The growing sequence number lets timers due at the same
    // moment fire in the order they were armed.
    disarm(timer);
    m_entries.push_back({m_now + ms, m_seq++, timer});
}

void VirtualClock::disarm(Timer *timer)
{
    std::erase_if(m_entries, [timer](const Entry &e) { return e.timer == timer || e.timer.isNull(); });
}

int VirtualClock::pendingTimers() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const Entry &e) { return !e.timer.isNull(); }));
}

// A repeating 100 ms timer started at 0 and advanced by 250 fires at 100 and 200, is armed for
// 300, and leaves the time at 250.
void VirtualClock::advance(qint64 ms)
{
    const qint64 target = m_now + std::max<qint64>(0, ms);
    QCoreApplication::processEvents();
    for (;;) {
        std::erase_if(m_entries, [](const Entry &e) { return e.timer.isNull(); });
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        if (next == m_entries.end() || next->due > target)
            break;
        m_now = std::max(m_now, next->due);
        // Copied and erased before firing, because fire may arm timers and so change the vector
        // under the iterator.
        QPointer<Timer> t = next->timer;
        m_entries.erase(next);
        if (t)
            t->fire();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    m_now = target;
}

} // namespace vexto
