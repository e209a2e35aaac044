/*
 * Waits for flags and timers in coroutines, detaches tasks, limits their time and queues work on
 * the thread pool. Completion links these: a Timer completes the one in sleepMs, and a wrapper
 * coroutine completes the one in runWithTimeout when its task ends. Timers follow the installed
 * clock, so these waits can run in virtual time.
 */
#include "async.h"

#include <QCoroSignal>
#include <QThreadPool>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vexto {

QCoro::Task<> sleepMs(int ms)
{
    Completion c;
    Timer timer;
    QObject::connect(&timer, &Timer::timeout, &c, &Completion::complete);
    timer.start(ms);
    co_await c.wait();
}

QCoro::Task<bool> Completion::wait(int timeoutMs)
{
    if (m_done)
        co_return true;
    // The Completion may be destroyed during the wait. Its destroyed signal then completes the
    // relay, and the null pointer makes the answer false instead of reading a dead object.
    QPointer<Completion> self(this);
    // A private relay emits exactly once, whichever of done and time-out comes first.
    auto relay = std::make_shared<Completion>();
    QObject::connect(this, &Completion::done, relay.get(), &Completion::complete);
    QObject::connect(this, &QObject::destroyed, relay.get(), &Completion::complete);
    std::unique_ptr<Timer> timer;
    if (timeoutMs >= 0) {
        timer = std::make_unique<Timer>();
        QObject::connect(timer.get(), &Timer::timeout, relay.get(), &Completion::complete);
        timer->start(timeoutMs);
    }
    co_await qCoro(relay.get(), &Completion::done);
    co_return self && self->m_done;
}

void detail::startOnWorker(std::function<void()> job)
{
    QThreadPool::globalInstance()->start([job = std::move(job)] {
#ifdef Q_OS_LINUX
        // Below the interface thread: frames keep coming while this runs.
        thread_local bool lowered = false;
        // Linux keeps nice values per thread, so the thread id confines the change to this pool
        // thread.
        if (!lowered) {
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
            lowered = true;
        }
#endif
        job();
    });
}

QString describeException(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("error desconocido");
    }
    return {};
}

void startDetached(QCoro::Task<> task, std::function<void(const QString &)> onError)
{
    // Nothing is captured: parameters live in the coroutine frame, while captures would die with
    // the closure when this statement ends, possibly with the task still suspended.
    [](QCoro::Task<> t, std::function<void(const QString &)> handler) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            if (handler)
                handler(describeException(std::current_exception()));
        }
    }(std::move(task), std::move(onError));
}

QCoro::Task<TimedResult> runWithTimeout(QCoro::Task<> task, int timeoutMs)
{
    struct State {
        Completion finished;
        QString error;
        bool failed = false;
    };
    // Shared with the wrapper, so a task ending after the time-out still has somewhere to write.
    auto state = std::make_shared<State>();
    [](QCoro::Task<> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            s->failed = true;
            s->error = describeException(std::current_exception());
        }
        // Comes last, because completing can resume the waiter, which reads failed and error.
        s->finished.complete();
    }(std::move(task), state);

    const bool done = co_await state->finished.wait(timeoutMs);
    if (!done)
        co_return TimedResult{TimedOutcome::TimedOut, QStringLiteral("tiempo de espera agotado (%1 ms)").arg(timeoutMs)};
    if (state->failed)
        co_return TimedResult{TimedOutcome::Failed, state->error};
    co_return TimedResult{};
}

} // namespace vexto
