#include "core/clock.h"

#include <chrono>
#include <mutex>

namespace corvane {

namespace {

std::mutex& sourceLock()
{
    static std::mutex lock;
    return lock;
}

std::function<Moment()>& source()
{
    static std::function<Moment()> current;
    return current;
}

Moment systemNow()
{
    // QDateTime::currentDateTime has milliseconds only; stored moments keep microseconds.
    const auto usecs = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return Moment::fromUsecsSinceEpoch(usecs.count());
}

} // namespace

Moment Clock::now() const
{
    if (_source)
        return _source();
    std::function<Moment()> current;
    {
        const std::lock_guard guard(sourceLock());
        current = source();
    }
    if (current)
        return current();
    return systemNow();
}

void Clock::setSource(std::function<Moment()> newSource)
{
    const std::lock_guard guard(sourceLock());
    source() = std::move(newSource);
}

} // namespace corvane
