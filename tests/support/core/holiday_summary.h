#pragma once

// Holiday entries as one comparable text, for the calendar's rule and file tests.

#include "core/json.h"
#include "widgets/system_management/holiday_rules.h"

#include <QString>
#include <QStringList>

namespace corvane::test {

// start|end|type of every entry, ";" between entries.
inline QString holidaySummary(const Json& records)
{
    using system_management::holidayText;
    QStringList lines;
    for (const Json& entry : records)
        lines.append(holidayText(entry, "startDate") + QLatin1Char('|') + holidayText(entry, "endDate") +
                     QLatin1Char('|') + holidayText(entry, "type"));
    return lines.join(QLatin1Char(';'));
}

} // namespace corvane::test
