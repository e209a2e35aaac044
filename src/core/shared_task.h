#pragma once

#include "async.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace vexto {

// A task whose one result many callers can await: the work starts once, when
// the SharedTask is made, and every result() sees the same value or error,
// whether it asks while the work is under way or after it has finished.
// Copies share the same work; == tells whether two are the same work.
template <typename T>
class SharedTask
{
public:
    SharedTask() = default;

    static SharedTask start(QCoro::Task<T> task)
    {
        SharedTask shared;
        shared.m_state = std::make_shared<State>();
        auto run = [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<> {
            try {
                s->value = co_await std::move(t);
            } catch (...) {
                s->error = std::current_exception();
            }
            s->done.complete();
        }(std::move(task), shared.m_state);
        startDetached(std::move(run));
        return shared;
    }

    bool isValid() const { return m_state != nullptr; }
    bool isFinished() const { return m_state && m_state->done.isDone(); }
    // Finished with an error.
    bool hasFailed() const { return isFinished() && m_state->error; }

    // The value, or the work's error raised again.
    QCoro::Task<T> result() const
    {
        std::shared_ptr<State> s = m_state;
        if (!s->done.isDone())
            co_await s->done.wait();
        if (s->error)
            std::rethrow_exception(s->error);
        // A copy: QCoro moves from a non-const lvalue given to co_return, and
        // the value is shared by every caller.
        const T copia = *s->value;
        co_return copia;
    }

    bool operator==(const SharedTask &other) const { return m_state == other.m_state; }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        Completion done;
    };
    std::shared_ptr<State> m_state;
};

} // namespace vexto
