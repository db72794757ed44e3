#pragma once

#include "core/moment.h"

#include <functional>

namespace corvane {

// The one source of "now". Microseconds come from std::chrono; tests replace the source.
class Clock {
public:
    static Moment now();
    static QDate today() { return now().date(); }
    static qint64 currentMsecsSinceEpoch() { return now().toUsecsSinceEpoch() / 1000; }

    // Replaces the source of now (tests); an empty function restores the system clock.
    static void setSource(std::function<Moment()> source);
};

} // namespace corvane
