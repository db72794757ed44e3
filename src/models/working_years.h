#pragma once

// The working-years rule and the annual quota it gives: pure functions, used by the
// employee record and by the leave calculation service alike.

#include <QDate>

namespace working_years {

// Whole months from the start to the reference day (one less when the reference day of the
// month is before the start's), less the interruption, divided by 12 and rounded towards
// minus infinity. May be negative.
int workingYearsAt(QDate start, QDate reference, int breakMonths);
// Annual-leave days for the working years: 0 below 1, 5 up to 9, 10 up to 19, else 15.
int annualLeaveQuota(int workingYears);

} // namespace working_years
