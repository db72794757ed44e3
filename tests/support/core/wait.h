#pragma once

#include "core/work_wait.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace corvane::test {

namespace detail {
template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr; // the waiting loop, while one waits
};
template <> struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

template <typename T> QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop)
        outcome->loop->quit();
}
} // namespace detail

// Runs the event loop until the task ends and gives its value or rethrows its exception.
// (QCoro::waitFor never returns when the awaited task throws.)
template <typename T> T waitFor(QCoro::Task<T>&& task, int timeoutMs = kWorkWait)
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    auto wrapper = detail::capture<T>(std::move(task), outcome);
    if (!outcome->done) {
        // A loop of its own that sleeps until the task ends or time runs out (a loop of
        // processEvents calls would keep a core busy and slow down what it waits for).
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(timeoutMs);
        outcome->loop = &loop;
        loop.exec();
        outcome->loop = nullptr;
        if (!outcome->done)
            throw std::runtime_error("waitFor: the task did not finish in time");
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

} // namespace corvane::test
