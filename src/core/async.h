#pragma once

#include "clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace vexto {

// Resumes after ms on the program's clock (virtual in tests).
QCoro::Task<> sleepMs(int ms);

// One-shot completion flag that a coroutine can await. Unlike awaiting a Qt
// signal with a QCoro time-out, it tolerates being completed several times and
// completing before anybody awaits it.
class Completion : public QObject
{
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    void complete()
    {
        if (m_done)
            return;
        m_done = true;
        Q_EMIT done();
    }
    // Awaits completion or the time-out (ms < 0: no time-out); true when completed.
    QCoro::Task<bool> wait(int timeoutMs = -1);

Q_SIGNALS:
    void done();

private:
    bool m_done = false;
};

// Starts a task without waiting for it. An exception escaping the task is
// handed to onError (or dropped) instead of being lost inside QCoro.
void startDetached(QCoro::Task<> task, std::function<void(const QString &)> onError = {});

// The same for a task whose value nobody wants (a media engine's answer, say).
template <typename T>
void startDetached(QCoro::Task<T> task, std::function<void(const QString &)> onError = {})
{
    startDetached([](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)), std::move(onError));
}

// Result of running a task under a time limit.
enum class TimedOutcome { Finished, Failed, TimedOut };
struct TimedResult {
    TimedOutcome outcome = TimedOutcome::Finished;
    QString error;
};

// Runs task with a time limit. The task is not cancelled on time-out: it keeps
// running detached and may still finish later.
QCoro::Task<TimedResult> runWithTimeout(QCoro::Task<> task, int timeoutMs);

namespace detail {
// Runs job on the shared worker pool, whose threads run below the interface
// thread's priority.
void startOnWorker(std::function<void()> job);
} // namespace detail

// Runs fn on a worker thread and resumes on the calling thread (which needs an
// event loop) with its result, or rethrows its exception there. For work on
// data the call owns, such as decoding megabytes an outside service sent: fn
// must not touch objects of the calling thread.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> runOffThread(F fn)
{
    using R = std::invoke_result_t<F>;
    static_assert(!std::is_void_v<R>, "runOffThread hands back a value");
    struct Estado
    {
        Completion hecho;
        std::optional<R> valor;
        std::exception_ptr error;
    };
    auto estado = std::make_shared<Estado>();
    detail::startOnWorker([estado, fn = std::move(fn)]() mutable {
        std::optional<R> valor;
        std::exception_ptr error;
        try {
            valor.emplace(fn());
        } catch (...) {
            error = std::current_exception();
        }
        // The worker's reference moves into the hand-over, so the last one (and
        // the Completion with it) always goes on the calling thread, however
        // long this job takes to wind down after it.
        Completion *hecho = &estado->hecho;
        QMetaObject::invokeMethod(hecho, [estado = std::move(estado), valor = std::move(valor),
                                          error = std::move(error)]() mutable {
            estado->valor = std::move(valor);
            estado->error = std::move(error);
            estado->hecho.complete();
        }, Qt::QueuedConnection);
    });
    co_await estado->hecho.wait();
    if (estado->error)
        std::rethrow_exception(estado->error);
    co_return std::move(*estado->valor);
}

// Work on an answer of an outside service that is this many bytes or more
// goes to a worker thread: decoding megabytes would hold the interface thread
// for several frames.
inline constexpr qsizetype kOffThreadBytes = 256 * 1024;

// fn() at once for a small answer, runOffThread(fn) for a large one.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> runOffThreadIfLarge(qsizetype bytes, F fn)
{
    if (bytes < kOffThreadBytes)
        co_return fn();
    auto trabajo = runOffThread(std::move(fn));
    co_return co_await std::move(trabajo);
}

// Message of the current exception, for logging.
QString describeException(std::exception_ptr error);

} // namespace vexto
