#pragma once

// A keychain for tests: what it holds, and how it answers each kind of
// operation (at once, after a delay on the program's clock, with a failure,
// or never).

#include "clock.h"
#include "secrets.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace vexto::pruebas {

class FakeKeychain : public Keychain
{
public:
    enum class Mode { Answer, Fail, Silent };
    struct Behaviour {
        Mode mode = Mode::Answer;
        int delayMs = 0;
    };

    Behaviour reads, writes, removes;
    std::map<QString, QString> entries;
    QStringList calls;  // "read key", "write key", "remove key", in order

    void read(const QString &key, Done done) override
    {
        calls << QStringLiteral("read ") + key;
        respond(reads, std::move(done), [this, key] {
            Answer a;
            const auto it = entries.find(key);
            a.kind = it == entries.end() ? Answer::NotFound : Answer::Ok;
            if (it != entries.end())
                a.text = it->second;
            return a;
        });
    }
    void write(const QString &key, const QString &value, Done done) override
    {
        calls << QStringLiteral("write ") + key;
        respond(writes, std::move(done), [this, key, value] {
            entries[key] = value;
            return Answer{Answer::Ok, {}, {}};
        });
    }
    void remove(const QString &key, Done done) override
    {
        calls << QStringLiteral("remove ") + key;
        respond(removes, std::move(done), [this, key] {
            return Answer{entries.erase(key) ? Answer::Ok : Answer::NotFound, {}, {}};
        });
    }

private:
    QObject m_context;

    void respond(Behaviour b, Done done, std::function<Answer()> act)
    {
        if (b.mode == Mode::Silent)
            return;
        auto answer = [b, done = std::move(done), act = std::move(act)] {
            if (b.mode == Mode::Fail)
                done(Answer{Answer::Failed, {}, QStringLiteral("The keyring refused")});
            else
                done(act());
        };
        if (b.delayMs > 0)
            Timer::singleShot(b.delayMs, &m_context, std::move(answer));
        else
            answer();
    }
};

// Starts a task and keeps its result when it ends, for tests that move
// virtual time while it runs.
template <typename T>
std::shared_ptr<std::optional<T>> enCurso(QCoro::Task<T> tarea)
{
    auto resultado = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> r) -> QCoro::Task<> {
        *r = co_await std::move(t);
    }(std::move(tarea), resultado);
    return resultado;
}

} // namespace vexto::pruebas
