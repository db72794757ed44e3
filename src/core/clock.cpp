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

qint64 Clock::currentMsecsSinceEpoch() const
{
    if (_source)
        return _source().toUsecsSinceEpoch() / 1000;
    // The system's time as it is: no local moment made (and the zone rules asked) for it.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace corvane
