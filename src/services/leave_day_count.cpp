#include "services/leave_calculation_service.h"

double LeaveCalculationService::calculateLeaveDays(const LeaveCalendar& calendar, const LeaveDaysRequest& request)
{
    return calendar.calculateLeaveDays(request);
}
