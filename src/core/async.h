#pragma once

#include "clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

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

// Result of running a task under a time limit.
enum class TimedOutcome { Finished, Failed, TimedOut };
struct TimedResult {
    TimedOutcome outcome = TimedOutcome::Finished;
    QString error;
};

// Runs task with a time limit. The task is not cancelled on time-out: it keeps
// running detached and may still finish later.
QCoro::Task<TimedResult> runWithTimeout(QCoro::Task<> task, int timeoutMs);

// Message of the current exception, for logging.
QString describeException(std::exception_ptr error);

} // namespace vexto
