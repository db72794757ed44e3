#include "services/own_records.h"

#include "core/text.h"
#include "services/leave_statistics.h"

#include <QDate>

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
        if (skipId && record.id == *skipId)
            continue;
        sum += leave_statistics::signedDays(record);
    }
    return sum;
}

QCoro::Task<QList<LeaveRecord>> ownLeaveRecords(DatabaseService& database, Owner owner,
                                                LeaveRecordQuery query)
{
    const QList<LeaveRecord> rows = owner.id.isEmpty()
                                        ? co_await database.queryLeaveRecords(std::move(query))
                                        : co_await database.queryOwnLeaveRecords(owner.id, std::move(query));
    co_return ownRecords(rows, owner);
}

} // namespace own_records
