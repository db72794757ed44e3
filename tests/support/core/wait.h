#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace corvane::test {

namespace detail {
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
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
}
} // namespace detail

// Runs the event loop until the task ends and gives its value or rethrows its exception.
// (QCoro::waitFor never returns when the awaited task throws.)
template <typename T>
T waitFor(QCoro::Task<T>&& task, int timeoutMs = 60000)
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    auto wrapper = detail::capture<T>(std::move(task), outcome);
    QDeadlineTimer deadline(timeoutMs);
    while (!outcome->done) {
        if (deadline.hasExpired())
            throw std::runtime_error("waitFor: the task did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

} // namespace corvane::test
