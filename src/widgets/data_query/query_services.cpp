#include "widgets/data_query/query_services.h"

#include "services/auth_service.h"
#include "services/compensatory_balance.h"
#include "services/database_service.h"
#include "services/leave_calculation_service.h"
#include "services/storage_service.h"
#include "widgets/leave_registration/leave_registration_rules.h"

namespace {

QCoro::Task<QueryTabLists> loadQueryTabLists()
{
    QueryTabLists lists;
    lists.employees = co_await DatabaseService::instance().getEmployees();
    lists.leaveRecords = co_await StorageService::getLeaveRecords();
    lists.leaveTypes = co_await StorageService::getLeaveTypes();
    lists.departments = co_await StorageService::getDepartments();
    lists.positions = co_await StorageService::getPositions();
    lists.identities = co_await StorageService::getIdentities();
    lists.politicalStatuses = co_await StorageService::getPoliticalStatuses();
    // A member list that cannot be read or decoded is an empty one, without a message.
    try {
        lists.shiftFlexMemberIds = (co_await StorageService::getShiftFlexMembers()).value_or(QStringList());
    } catch (const std::exception&) {
        lists.shiftFlexMemberIds.clear();
    }
    lists.parentalLeaveInfos =
        ParentalLeaveInfo::listFromJson(co_await StorageService::getParentalLeaveInfos());
    co_return lists;
}

QCoro::Task<QueryStatisticsReads> readQueryStatistics(QDate today)
{
    QueryStatisticsReads reads;
    reads.calendar = co_await LeaveCalculationService::readLeaveCalendar();
    reads.overtime = co_await compensatory_balance::storedOvertimeIndex();
    LeaveRecordQuery query;
    query.leaveTypes = QStringList{leave_registration::kCompensatoryLeave};
    query.startDate = corvane::Moment::fromDate(QDate(today.year() - 1, 1, 1));
    query.endDate = corvane::Moment::fromDate(QDate(today.year(), 12, 31));
    reads.compensatoryRecords = co_await DatabaseService::instance().queryLeaveRecordsKept(query);
    co_return reads;
}

QCoro::Task<void> deleteStoredLeaveRecord(QString id)
{
    co_await StorageService::deleteLeaveRecord(std::move(id));
}

} // namespace

DataQueryServices DataQueryServices::standard(SessionHandle session)
{
    DataQueryServices services;
    services.loadLists = &loadQueryTabLists;
    services.readStatistics = &readQueryStatistics;
    services.deleteLeaveRecord = &deleteStoredLeaveRecord;
    services.canRegisterLeave = [session] { return AuthService::canRegisterLeave(session); };
    return services;
}
