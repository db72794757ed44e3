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
    const corvane::Json holidayRecords = co_await _getHolidayRecords(storage);
    std::vector<CustomWorkDay> customWorkDays = co_await _getWorkDaySettings(storage);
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
