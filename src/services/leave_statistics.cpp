/*
 * Adds up leave days per employee and year, by leave type or for annual leave against a quota. The
 * sums are plain functions over lists in memory, and the service methods below them fetch those
 * lists and pass them on. Every sum picks its records by the same start-year test and adds signed
 * days, so a revocation cancels the days it takes back. The annual figure needs the employee entry
 * as well as the records, so both are read within one worker job.
 */
#include "services/leave_statistics.h"

#include "core/errors.h"
#include "services/database_service.h"
#include "services/leave_calculation_service.h"

namespace {

// Used both to narrow the database search and to pick the records to sum; if the two texts
// differed, the sum would find nothing.
const QString kAnnualLeave = QStringLiteral("年假");

// The start date alone places a record: a leave from 30 December 2023 to 2 January 2024 counts in
// full for 2023 and not at all for 2024.
bool startsIn(const LeaveRecord& record, int year)
{
    return record.startDate.date().year() == year;
}

} // namespace

void OrderedTotals::add(const QString& key, double days)
{
    const auto found = _index.constFind(key);
    if (found != _index.constEnd()) {
        _entries[*found].second += days;
        return;
    }
    // The size before the append is the new entry's position. Entries are not removed or reordered
    // here, so stored positions stay valid while the vector grows.
    _index.insert(key, _entries.size());
    _entries.emplace_back(key, days);
}

double OrderedTotals::value(const QString& key) const
{
    const auto found = _index.constFind(key);
    return found == _index.constEnd() ? 0 : _entries[*found].second;
}

QStringList OrderedTotals::keys() const
{
    QStringList keys;
    keys.reserve(size());
    for (const Entry& entry : _entries)
        keys.append(entry.first);
    return keys;
}

namespace leave_statistics {

QHash<QString, QList<LeaveRecord>> recordsByEmployee(const QList<LeaveRecord>& records, int year)
{
    QHash<QString, QList<LeaveRecord>> groups;
    for (const LeaveRecord& record : records) {
        if (startsIn(record, year))
            groups[record.employeeId].append(record);
    }
    return groups;
}

LeaveTypeTotals employeeLeaveTypeTotals(const QList<LeaveRecord>& records, const QString& employeeId,
                                        int year)
{
    LeaveTypeTotals totals;
    for (const LeaveRecord& record : records) {
        if (record.employeeId == employeeId && startsIn(record, year))
            totals.add(record.leaveType, signedDays(record));
    }
    return totals;
}

AnnualLeaveStats employeeAnnualLeaveStats(const QList<LeaveRecord>& records, const Employee& employee,
                                          int year)
{
    AnnualLeaveStats stats;
    for (const LeaveRecord& record : records) {
        if (record.employeeId == employee.id && record.leaveType == kAnnualLeave && startsIn(record, year)) {
            stats.records.append(record);
            stats.used += signedDays(record);
        }
    }
    // The stored quota is not read: it is derived again for the year asked.
    const int years = LeaveCalculationService::workingYearsAt(employee.joinDate.date(), QDate(year, 12, 31),
                                                              employee.workInterruptionMonths);
    stats.quota = LeaveCalculationService::annualLeaveQuota(years);
    // With a quota of 5, 6 used days leave 0 rather than -1. Only the lower side is limited: when
    // revocations bring used to -1, 6 days remain.
    const double left = stats.quota - stats.used;
    stats.remaining = left > 0 ? left : 0;
    return stats;
}

AnnualLeaveStats employeeAnnualLeaveStats(const QList<LeaveRecord>& records, const QList<Employee>& employees,
                                          const QString& employeeId, int year)
{
    for (const Employee& employee : employees) {
        if (employee.id == employeeId)
            return employeeAnnualLeaveStats(records, employee, year);
    }
    throw corvane::Error(QStringLiteral("员工不存在"));
}

} // namespace leave_statistics

// Both read the employee's records through the indexed search by id (equal without regard
// to case), which holds every record with exactly the id; the rules then keep those.
QCoro::Task<LeaveTypeTotals> LeaveCalculationService::calculateEmployeeLeaveStats(DatabaseService& database,
                                                                                  QString employeeId)
{
    const QList<LeaveRecord> records = co_await database.queryOwnLeaveRecords(employeeId, {});
    co_return leave_statistics::employeeLeaveTypeTotals(records, employeeId, database.clock().today().year());
}

QCoro::Task<AnnualLeaveStats>
LeaveCalculationService::calculateEmployeeAnnualLeaveStats(DatabaseService& database, QString employeeId,
                                                           int year)
{
    // The job holds its own copies of the id, the year and the clock, so it depends on nothing in
    // the caller while it runs on the worker.
    std::function<AnnualLeaveStats(QSqlDatabase&)> job = [employeeId, year,
                                                          clock = database.clock()](QSqlDatabase& db) {
        return readEmployeeAnnualLeaveStats(db, employeeId, year, clock);
    };
    co_return co_await database.run(std::move(job));
}

AnnualLeaveStats LeaveCalculationService::readEmployeeAnnualLeaveStats(const QSqlDatabase& db,
                                                                       const QString& employeeId, int year,
                                                                       const corvane::Clock& clock)
{
    LeaveRecordQuery annual;
    // Only the leave type narrows this search. The year and the exact id are tested again by the
    // statistics function, which therefore gives the same result for a wider list of records.
    annual.leaveTypes = QStringList{kAnnualLeave};
    const QList<LeaveRecord> records = DatabaseService::readOwnLeaveRecords(db, employeeId, annual, clock);
    const QList<Employee> employees = DatabaseService::readEmployeesById(db, clock);
    return leave_statistics::employeeAnnualLeaveStats(records, employees, employeeId, year);
}
