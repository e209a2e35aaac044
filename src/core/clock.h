#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace vexto {

class Timer;

// Source of "now" and of timers for every state machine of the program
// (splash, pairing poll, players, debounces, caches with lifetimes). The
// system clock is used unless a test installs a VirtualClock, which makes
// those state machines run in virtual time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;        // monotonic milliseconds
    virtual qint64 epochMs() const = 0;      // wall-clock milliseconds since 1970

    static Clock &instance();
    // Installs a clock for the process (tests); nullptr puts the system clock back.
    static void setInstance(Clock *clock);

protected:
    friend class Timer;
    virtual void adopt(Timer *) {}
    virtual void arm(Timer *timer, int ms) = 0;
    virtual void disarm(Timer *timer) = 0;
};

// A single-shot or repeating timer bound to the clock current at its creation.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);
    ~Timer() override;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    void start(int ms);
    void stop();
    bool isActive() const { return m_active; }
    int interval() const { return m_interval; }

    // Calls fn once after ms, unless context is destroyed first.
    static void singleShot(int ms, QObject *context, std::function<void()> fn);

Q_SIGNALS:
    void timeout();

private:
    friend class SystemClock;
    friend class VirtualClock;
    void fire();

    void detachFromClock();

    Clock *m_clock;
    bool m_singleShot = true;
    bool m_active = false;
    int m_interval = 0;
};

// Virtual time for tests: nothing moves until advance() is called.
class VirtualClock : public Clock
{
public:
    explicit VirtualClock(qint64 startEpochMs = 1'700'000'000'000);
    ~VirtualClock() override;

    qint64 nowMs() const override { return m_now; }
    qint64 epochMs() const override { return m_epochStart + m_now; }

    // Moves time forward by ms, firing every timer that falls due, in order,
    // and delivering queued events after each so that coroutines resumed by a
    // timer run before the next one fires.
    void advance(qint64 ms);
    int pendingTimers() const;

protected:
    void adopt(Timer *timer) override { m_timers.emplace_back(timer); }
    void arm(Timer *timer, int ms) override;
    void disarm(Timer *timer) override;

private:
    std::vector<QPointer<Timer>> m_timers;   // every timer made on this clock
    struct Entry {
        qint64 due;
        quint64 seq;
        QPointer<Timer> timer;
    };
    std::vector<Entry> m_entries;
    qint64 m_now = 0;
    qint64 m_epochStart;
    quint64 m_seq = 0;
};

} // namespace vexto
