/*
 * Shares one thread pool between short parallel loops and longer jobs with an owner. OwnedPoolWork
 * keeps a future for what it starts and waits on those futures when destroyed; runEach spreads
 * numbered tasks over idle pool threads and the calling thread, counting the started ones under a
 * mutex.
 */
#include "core/background_pool.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace corvane {

QThreadPool& backgroundPool()
{
    static QThreadPool pool;
    static const bool ready = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        pool.setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(ready);
    return pool;
}

OwnedPoolWork::~OwnedPoolWork()
{
    for (QFuture<void>& future : _running) {
        try {
            future.waitForFinished();
        } catch (...) {
            // Its outcome had nobody left to take it.
        }
    }
}

void OwnedPoolWork::_keep(QFuture<void> future)
{
    // Finished futures are dropped on each start, so the list does not keep growing.
    _running.removeIf([](const QFuture<void>& started) { return started.isFinished(); });
    _running.append(std::move(future));
}

void runEach(std::size_t count, const std::function<void(std::size_t)>& task)
{
    std::mutex lock;
    std::condition_variable ended;
    std::size_t running = 0;
    std::vector<std::size_t> here;
    for (std::size_t n = 1; n < count; ++n) {
        {
            const std::lock_guard<std::mutex> locked(lock);
            // Counted before the start: a quick task could otherwise end first and take the
            // unsigned count below zero.
            ++running;
        }
        const bool started = backgroundPool().tryStart([&, n] {
            task(n);
            // Held through the notify, so the caller cannot wake, return and destroy `ended`
            // during that call.
            const std::lock_guard<std::mutex> locked(lock);
            if (--running == 0)
                ended.notify_all();
        });
        if (!started) {
            const std::lock_guard<std::mutex> locked(lock);
            --running;
            // With count 4 and a thread free for task 1 only, this holds 2 and 3: the caller runs
            // 0, 2, 3, then waits for 1.
            here.push_back(n);
        }
    }
    // The started tasks use this frame: they end before it does, even when a task here throws.
    std::exception_ptr failure;
    try {
        if (count > 0)
            task(0);
        for (const std::size_t n : here)
            task(n);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::unique_lock<std::mutex> locked(lock);
        ended.wait(locked, [&] { return running == 0; });
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace corvane
