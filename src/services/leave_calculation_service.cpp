#include "services/leave_calculation_service.h"

#include "core/clock.h"

namespace {

// C++ division truncates towards zero; working years round down (-1 month is -1 year).
qint64 floorDivide(qint64 value, qint64 divisor)
{
    qint64 quotient = value / divisor;
    if (value % divisor != 0 && (value < 0) != (divisor < 0))
        --quotient;
    return quotient;
}

} // namespace

int LeaveCalculationService::calculateWorkingYears(corvane::Moment startDate, int breakMonths)
{
    return workingYearsAt(startDate.date(), corvane::Clock::today(), breakMonths);
}

int LeaveCalculationService::workingYearsAt(QDate start, QDate reference, int breakMonths)
{
    // 64-bit arithmetic: an interruption near the int range must not overflow.
    qint64 months = qint64(reference.year() - start.year()) * 12 + (reference.month() - start.month());
    if (reference.day() < start.day())
        --months;
    months -= breakMonths;
    return int(floorDivide(months, 12));
}

int LeaveCalculationService::annualLeaveQuota(int workingYears)
{
    if (workingYears < 1)
        return 0;
    if (workingYears < 10)
        return 5;
    if (workingYears < 20)
        return 10;
    return 15;
}
