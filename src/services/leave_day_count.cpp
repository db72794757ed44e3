/*
 * Turns a leave request into a number of days over a calendar that is either read from storage for
 * this one count or handed in by a caller that counts many. The day rules themselves stay in
 * LeaveCalendar.
 */
#include "services/leave_calculation_service.h"

#include "services/storage_service.h"

QCoro::Task<LeaveCalendar> LeaveCalculationService::readLeaveCalendar(StorageService& storage)
{
    // One job on the database worker reads both settings.
    const StorageService::CalendarSettings settings = co_await storage.getCalendarSettings();
    co_return LeaveCalendar(settings.holidayRecords, settings.customWorkDays);
}

QCoro::Task<double> LeaveCalculationService::calculateLeaveDays(StorageService& storage,
                                                                LeaveDaysRequest request)
{
    // Tried before the read, so that a start after the end returns 0 without waiting for the
    // settings.
    if (const auto direct = LeaveCalendar::countWithoutCalendar(request))
        co_return *direct;
    const LeaveCalendar calendar = co_await readLeaveCalendar(storage);
    co_return calendar.calculateLeaveDays(request);
}

double LeaveCalculationService::calculateLeaveDays(const LeaveCalendar& calendar,
                                                   const LeaveDaysRequest& request)
{
    return calendar.calculateLeaveDays(request);
}
