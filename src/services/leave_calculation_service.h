#pragma once

#include "core/moment.h"

#include <QDate>

// The leave rules of the whole system. Static operations only: no instances, no state.
// The definitions are spread over one .cpp file per topic.
class LeaveCalculationService {
public:
    LeaveCalculationService() = delete;

    // ---- Working years and annual quota (leave_calculation_service.cpp) ----

    // Whole working years from the date of starting work to today (the clock's local date),
    // less the months of work interruption. May be negative.
    static int calculateWorkingYears(corvane::Moment startDate, int breakMonths);
    // The same rule with a given reference day: whole months (one less when the reference
    // day of the month is before the start's), less the interruption, divided by 12 and
    // rounded towards minus infinity.
    static int workingYearsAt(QDate start, QDate reference, int breakMonths);
    // Annual-leave days for the working years: 0 below 1, 5 up to 9, 10 up to 19, else 15.
    static int annualLeaveQuota(int workingYears);
};
