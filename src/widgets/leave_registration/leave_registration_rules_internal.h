#pragma once

// The registration form's own steps, outside the rules' interface: for the form, its state,
// its rules and their tests.

#include <QDate>
#include <QString>

#include <optional>

namespace leave_registration {

// Ordering code of a leave period: "上午" 1, "下午" 2, "全天" 3, any other text 0.
int _periodToNumber(const QString& period);
inline bool _isSameDay(QDate a, QDate b)
{
    return a == b;
}

// The same-day order check: passes unless both dates are set, fall on one day and the end
// period's code is below the start period's. A failure empties both dates with
// kDateOrderError.
bool _validateDateAndPeriod(std::optional<QDate> startDate, std::optional<QDate> endDate,
                            const QString& startPeriod, const QString& endPeriod);

// The checkbox is enabled for a chosen type other than "探亲假" and "产假"; the same types
// are the ones whose choice the IncludeHolidaysMemory remembers.
bool _isIncludeHolidaysEnabled(const std::optional<QString>& leaveType);

} // namespace leave_registration
