#include "widgets/leave_registration/registration_services.h"

#include "core/console.h"
#include "core/errors.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/leave_registration/leave_registration_rules.h"

namespace {

QCoro::Task<corvane::Json> holidayRecordsOrEmpty()
{
    try {
        co_return co_await StorageService::getHolidayRecords();
    } catch (const std::exception&) {
        co_return corvane::Json::array();
    }
}

QCoro::Task<QStringList> workDaysOrEmpty()
{
    try {
        co_return co_await StorageService::getWorkDays();
    } catch (const std::exception&) {
        co_return QStringList{};
    }
}

} // namespace

QCoro::Task<double> countLeaveDays(LeaveDaysRequest request)
{
    if (const auto direct = LeaveCalendar::countWithoutCalendar(request))
        co_return *direct;
    const corvane::Json holidays = co_await holidayRecordsOrEmpty();
    const QStringList workDays = co_await workDaysOrEmpty();
    co_return LeaveCalendar(holidays, workDays).calculateLeaveDays(request);
}

QCoro::Task<AnnualLeaveStats> annualLeaveStats(QString employeeId, int year)
{
    LeaveRecordQuery filters;
    filters.leaveTypes = QStringList{leave_registration::kAnnualLeave};
    const QList<LeaveRecord> records = co_await DatabaseService::instance().queryOwnLeaveRecords(employeeId, filters);
    const QList<Employee> employees = co_await DatabaseService::instance().getEmployees();
    co_return leave_statistics::employeeAnnualLeaveStats(records, employees, employeeId, year);
}

OvertimeListServices registrationOvertimeServices()
{
    OvertimeListServices services;
    services.load = [] { return StorageService::getOvertimeRecords(); };
    services.save = [](corvane::Json records) { return StorageService::saveOvertimeRecords(std::move(records)); };
    return services;
}
