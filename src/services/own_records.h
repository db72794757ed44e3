#pragma once

// An employee's own leave records, as every check of a registration and every per-employee
// figure reads them: the search for them and the rows of it that really are the employee's.

#include "models/leave_record.h"
#include "services/database_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace own_records {

// Whose records a check looks at: the submission passes the resolved employee's id and
// name; the previews the typed (trimmed) texts, and without an id they go by the name.
struct Owner {
    QString id;
    QString name;
};

// The search for an owner's records: by the id alone when there is one (so that records
// stored under an earlier spelling of the name are found), else by the name; optionally
// one leave type and the records whose days touch the years from `fromYear` to `toYear`.
LeaveRecordQuery ownRecordsQuery(const Owner& owner, const std::optional<QString>& leaveType = std::nullopt,
                                 std::optional<int> fromYear = std::nullopt,
                                 std::optional<int> toYear = std::nullopt);
// Of the rows found, the owner's own: the id equal without regard to case, or without an
// id the name equal without regard to case. Order kept (newest creation first).
QList<LeaveRecord> ownRecords(const QList<LeaveRecord>& rows, const Owner& owner);
// The signed sum of the records' days (revocations subtract), leaving out the record with
// the id `skipId` (the record being edited).
double signedDaysSum(const QList<LeaveRecord>& records, const std::optional<QString>& skipId = std::nullopt);

// The own records for a search built by ownRecordsQuery: by id through the indexed search,
// by name through the LIKE search, then filtered by ownRecords; one job on the worker.
QCoro::Task<QList<LeaveRecord>> ownLeaveRecords(DatabaseService& database, Owner owner,
                                                LeaveRecordQuery query);
// The same read inside a worker job, for a job that reads more beside it.
QList<LeaveRecord> readOwnLeaveRecords(const QSqlDatabase& db, const Owner& owner,
                                       const LeaveRecordQuery& query, const corvane::Clock& clock);

} // namespace own_records
