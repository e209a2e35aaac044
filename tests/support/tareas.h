#pragma once

// Running a coroutine to its end from a test, with its error raised.
// (QCoro::waitFor never returns when the task fails.)

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <optional>
#include <stdexcept>

namespace vexto::pruebas {

// Runs a task to its end and returns its result or raises its error.
template <typename T>
T resultado(QCoro::Task<T> tarea)
{
    std::optional<T> valor;
    std::exception_ptr error;
    bool listo = false;
    auto envoltura = [](QCoro::Task<T> t, std::optional<T> &v, std::exception_ptr &e, bool &l) -> QCoro::Task<> {
        try {
            v = co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        l = true;
    }(std::move(tarea), valor, error, listo);
    if (!QTest::qWaitFor([&listo] { return listo; }, 5000))
        throw std::runtime_error("the task did not finish");
    if (error)
        std::rethrow_exception(error);
    return std::move(*valor);
}

inline void esperar(QCoro::Task<> tarea)
{
    auto conValor = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(tarea));
    resultado(std::move(conValor));
}

template <typename T>
void esperar(QCoro::Task<T> tarea)
{
    resultado(std::move(tarea));
}

} // namespace vexto::pruebas
