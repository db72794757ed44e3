#include "core/clock.h"

#include <chrono>

namespace corvane {

Moment Clock::now() const
{
    if (_source)
        return _source();
    // QDateTime::currentDateTime has milliseconds only; stored moments keep microseconds.
    const auto usecs = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return Moment::fromUsecsSinceEpoch(usecs.count());
}

} // namespace corvane
