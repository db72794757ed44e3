#include "models/working_years.h"

#include <QtGlobal>

namespace working_years {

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

int workingYearsAt(QDate start, QDate reference, int breakMonths)
{
    // 64-bit arithmetic: an interruption near the int range must not overflow.
    qint64 months = qint64(reference.year() - start.year()) * 12 + (reference.month() - start.month());
    if (reference.day() < start.day())
        --months;
    months -= breakMonths;
    return int(floorDivide(months, 12));
}

int annualLeaveQuota(int workingYears)
{
    if (workingYears < 1)
        return 0;
    if (workingYears < 10)
        return 5;
    if (workingYears < 20)
        return 10;
    return 15;
}

} // namespace working_years
