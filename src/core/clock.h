#pragma once

#include "core/moment.h"

#include <functional>

namespace corvane {

// A source of "now", handed to whoever needs the time: start-up makes the program's one and
// hands it on. The default reads the system's time with microseconds (std::chrono); tests
// build one over a moment they set.
class Clock {
public:
    using Source = std::function<Moment()>;

    Clock() = default;
    // Every reading from `source`; an empty source: the system's time.
    explicit Clock(Source source)
        : _source(std::move(source))
    {
    }

    Moment now() const;
    QDate today() const { return now().date(); }
    qint64 currentMsecsSinceEpoch() const;

private:
    Source _source;
};

} // namespace corvane
