/*
 * Finds an owner's leave records in two steps: a database search that may return too much, then a
 * filter in memory that keeps the rows really belonging to the owner. Whether the id is empty
 * decides between id and name in the query, the choice of search and the filter, and the three
 * must agree. The sum works on any list of records already read.
 */
#include "services/own_records.h"

#include "core/text.h"
#include "services/leave_statistics.h"

#include <QDate>

#include <functional>

namespace own_records {

LeaveRecordQuery ownRecordsQuery(const Owner& owner, const std::optional<QString>& leaveType,
                                 std::optional<int> fromYear, std::optional<int> toYear)
{
    LeaveRecordQuery query;
    if (!owner.id.isEmpty())
        query.employeeId = owner.id;
    else
        query.employeeName = owner.name;
    if (leaveType)
        query.leaveTypes = QStringList{*leaveType};
    // Either bound may be given alone. The years 2023 to 2024 become 1 January 2023 to 31 December
    // 2024, and a missing year leaves that side open.
    if (fromYear)
        query.startDate = corvane::Moment::fromDate(QDate(*fromYear, 1, 1));
    if (toYear)
        query.endDate = corvane::Moment::fromDate(QDate(*toYear, 12, 31));
    return query;
}

QList<LeaveRecord> ownRecords(const QList<LeaveRecord>& rows, const Owner& owner)
{
    QList<LeaveRecord> own;
    for (const LeaveRecord& record : rows) {
        const bool mine = owner.id.isEmpty() ? corvane::sameTextIgnoringCase(record.employeeName, owner.name)
                                             : corvane::sameTextIgnoringCase(record.employeeId, owner.id);
        if (mine)
            own.append(record);
    }
    return own;
}

double signedDaysSum(const QList<LeaveRecord>& records, const std::optional<QString>& skipId)
{
    double sum = 0;
    for (const LeaveRecord& record : records) {
        // An edited record is still in the stored list with its old days, which would otherwise
        // count beside the new ones.
        if (skipId && record.id == *skipId)
            continue;
        sum += leave_statistics::signedDays(record);
    }
    return sum;
}

QList<LeaveRecord> readOwnLeaveRecords(const QSqlDatabase& db, const Owner& owner,
                                       const LeaveRecordQuery& query, const corvane::Clock& clock)
{
    return ownRecords(owner.id.isEmpty() ? DatabaseService::readLeaveRecordsMatching(db, query, clock)
                                         : DatabaseService::readOwnLeaveRecords(db, owner.id, query, clock),
                      owner);
}

QCoro::Task<QList<LeaveRecord>> ownLeaveRecords(DatabaseService& database, Owner owner,
                                                LeaveRecordQuery query)
{
    // The owner and the query move into the job, so this function must not use them afterwards.
    std::function<QList<LeaveRecord>(QSqlDatabase&)> job =
        [owner = std::move(owner), query = std::move(query), clock = database.clock()](QSqlDatabase& db) {
            return readOwnLeaveRecords(db, owner, query, clock);
        };
    co_return co_await database.run(std::move(job));
}

} // namespace own_records
