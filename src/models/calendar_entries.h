#pragma once

// The stored forms of the calendar settings that both the data sub-tab and the files read:
// a holiday calendar entry (a JSON object) and one pair of the weekly working pattern.

#include "core/json.h"

#include <QString>

namespace system_management {

// An entry's value as text: a missing or null value is "", a text itself, anything else
// its JSON text.
QString holidayText(const corvane::Json& entry, const char* key);

// One day of the weekly pattern as the working-day card shows it.
struct WorkDayPair {
    QString day;
    QString period;
    friend bool operator==(const WorkDayPair&, const WorkDayPair&) = default;
};

} // namespace system_management
