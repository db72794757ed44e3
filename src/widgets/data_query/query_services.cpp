/*
 * Two coroutines gather from storage what the query tab works on: its lists, and the inputs for
 * its statistics. Each awaits its reads one after another and returns them in one struct, so a
 * caller gets the whole set or the exception of the read that failed.
 */
#include "widgets/data_query/query_services.h"

#include "core/background_pool.h"
#include "services/compensatory_balance.h"
#include "services/database_service.h"
#include "services/leave_calculation_service.h"
#include "services/storage_service.h"
#include "widgets/leave_registration/leave_registration_rules.h"

#include <QCoroFuture>

// The storage is held by reference across every suspension, so it must outlive the task; the
// callback is taken by value and lives in the coroutine.
QCoro::Task<QueryTabLists> loadQueryTabLists(StorageService& storage, QueryRecordsRead recordsRead)
{
    QueryTabLists lists;
    lists.leaveRecords = co_await storage.getLeaveRecords();
    // Called before the employees are requested, so that work needing only the records can start
    // during the remaining reads. An empty callback is skipped.
    if (recordsRead)
        recordsRead(lists.leaveRecords);
    lists.employees = co_await storage.database().getEmployees();
    lists.leaveTypes = co_await storage.getOptionList(OptionListKind::LeaveTypes);
    lists.departments = co_await storage.getOptionList(OptionListKind::Departments);
    lists.positions = co_await storage.getOptionList(OptionListKind::Positions);
    lists.identities = co_await storage.getOptionList(OptionListKind::Identities);
    lists.politicalStatuses = co_await storage.getOptionList(OptionListKind::PoliticalStatuses);
    // A member list that cannot be read or decoded is an empty one, without a message.
    try {
        lists.shiftFlexMemberIds = (co_await storage.getShiftFlexMembers()).value_or(QStringList());
    } catch (const std::exception&) {
        lists.shiftFlexMemberIds.clear();
    }
    // A thousand entitlements take longer than a frame to convert, and their document to
    // free: both on the pool.
    corvane::Json infos = co_await storage.getParentalLeaveInfos();
    auto convert = [infos = std::move(infos)] { return ParentalLeaveInfo::listFromJson(infos); };
    // Moved, not copied, so that no second holder of the document stays behind in this coroutine.
    lists.parentalLeaveInfos = co_await QtConcurrent::run(&corvane::backgroundPool(), std::move(convert));
    co_return lists;
}

QCoro::Task<QueryStatisticsReads> readQueryTabStatistics(StorageService& storage, QDate today)
{
    QueryStatisticsReads reads;
    reads.calendar = co_await LeaveCalculationService::readLeaveCalendar(storage);
    reads.overtime = co_await compensatory_balance::storedOvertimeIndex(storage);
    LeaveRecordQuery query;
    query.leaveTypes = QStringList{leave_registration::kCompensatoryLeave};
    // Last year's first day to this year's last: for a today of 2025-03-10, 2024-01-01 to
    // 2025-12-31, dates still ahead included.
    query.startDate = corvane::Moment::fromDate(QDate(today.year() - 1, 1, 1));
    query.endDate = corvane::Moment::fromDate(QDate(today.year(), 12, 31));
    reads.compensatoryRecords = co_await storage.database().queryLeaveRecordsKept(query);
    co_return reads;
}
