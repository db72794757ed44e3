#pragma once

#include "core/background_pool.h"

#include <QCoroFuture>
#include <QtConcurrent>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Runs `work` on the background pool and completes with its result on the awaiting
// (user-interface) thread, which stays free meanwhile; an exception of `work` is raised
// again at the co_await with its type. For decoding, encoding and file work of whole files.
template <typename Work> auto offUiThread(Work work) -> QCoro::Task<std::invoke_result_t<Work&>>
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        QFuture<std::exception_ptr> future = QtConcurrent::run(
            &corvane::backgroundPool(), [work = std::move(work)]() mutable -> std::exception_ptr {
                try {
                    work();
                    return nullptr;
                } catch (...) {
                    return std::current_exception();
                }
            });
        const std::exception_ptr error = co_await future;
        if (error)
            std::rethrow_exception(error);
    } else {
        using Outcome = std::pair<std::optional<Result>, std::exception_ptr>;
        QFuture<Outcome> future =
            QtConcurrent::run(&corvane::backgroundPool(), [work = std::move(work)]() mutable -> Outcome {
                try {
                    return {work(), nullptr};
                } catch (...) {
                    return {std::nullopt, std::current_exception()};
                }
            });
        Outcome outcome = co_await future;
        if (outcome.second)
            std::rethrow_exception(outcome.second);
        co_return std::move(*outcome.first);
    }
}
