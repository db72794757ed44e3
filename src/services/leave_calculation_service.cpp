/*
 * Passes working-year and quota questions on to the working_years functions, where the rules
 * themselves live; calculateWorkingYears only reduces the start to its date and reorders the
 * arguments.
 */
#include "services/leave_calculation_service.h"

#include "models/working_years.h"

int LeaveCalculationService::calculateWorkingYears(corvane::Moment startDate, int breakMonths, QDate today)
{
    return workingYearsAt(startDate.date(), today, breakMonths);
}

int LeaveCalculationService::workingYearsAt(QDate start, QDate reference, int breakMonths)
{
    return working_years::workingYearsAt(start, reference, breakMonths);
}

int LeaveCalculationService::annualLeaveQuota(int workingYears)
{
    return working_years::annualLeaveQuota(workingYears);
}
