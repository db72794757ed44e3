#include "services/leave_calculation_service.h"

#include "services/storage_service.h"

QCoro::Task<corvane::Json> LeaveCalculationService::_getHolidayRecords(StorageService& storage)
{
    try {
        co_return co_await storage.getHolidayRecords();
    } catch (...) {
    }
    co_return corvane::Json::array();
}

QCoro::Task<std::vector<CustomWorkDay>> LeaveCalculationService::_getWorkDaySettings(StorageService& storage)
{
    std::vector<CustomWorkDay> pairs;
    try {
        const QStringList texts = co_await storage.getCustomWorkDays();
        for (const QString& text : texts)
            pairs.push_back(CustomWorkDay::fromText(text));
    } catch (...) {
        pairs.clear();
    }
    co_return pairs;
}

QCoro::Task<LeaveCalendar> LeaveCalculationService::readLeaveCalendar(StorageService& storage)
{
    // Both reads start at once (a task runs until its first wait): the worker takes the second
    // right after the first instead of waiting for this thread in between.
    QCoro::Task<corvane::Json> holidays = _getHolidayRecords(storage);
    QCoro::Task<std::vector<CustomWorkDay>> workDays = _getWorkDaySettings(storage);
    const corvane::Json holidayRecords = co_await std::move(holidays);
    std::vector<CustomWorkDay> customWorkDays = co_await std::move(workDays);
    co_return LeaveCalendar(holidayRecords, std::move(customWorkDays));
}

QCoro::Task<double> LeaveCalculationService::calculateLeaveDays(StorageService& storage,
                                                                LeaveDaysRequest request)
{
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
