#pragma once

#include "models/employee.h"
#include "models/leave_record.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Signed day totals under text keys, the keys in the order in which they were first added
// (a key whose days cancel out stays with 0).
class OrderedTotals {
public:
    using Entry = std::pair<QString, double>;

    void add(const QString& key, double days);
    bool contains(const QString& key) const { return _index.contains(key); }
    double value(const QString& key) const; // 0 for an absent key
    QStringList keys() const;
    qsizetype size() const { return qsizetype(_entries.size()); }
    bool isEmpty() const { return _entries.empty(); }
    const std::vector<Entry>& entries() const { return _entries; }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

    friend bool operator==(const OrderedTotals& a, const OrderedTotals& b)
    {
        return a._entries == b._entries;
    }

private:
    std::vector<Entry> _entries;
    QHash<QString, size_t> _index;
};

// Leave type -> signed sum of days.
using LeaveTypeTotals = OrderedTotals;

// An employee's annual leave of one year.
struct AnnualLeaveStats {
    double quota = 0;           // 0, 5, 10 or 15 for the working years at 31 December
    double used = 0;            // signed sum of the year's "年假" days
    double remaining = 0;       // quota − used when above 0, else 0
    QList<LeaveRecord> records; // counted for used, revoked ones included, in the order given
};

// The statistics as plain functions over records and employees held in memory, so that a
// batch over many employees reads each list once. Employee ids match exactly.
namespace leave_statistics {

// A record's days, subtracted when it is a revocation.
inline double signedDays(const LeaveRecord& record)
{
    return record.isRevoked ? -record.days : record.days;
}

// Each employee id's records that start in the year, in the order given: what the two
// employee statistics of that year look at.
QHash<QString, QList<LeaveRecord>> recordsByEmployee(const QList<LeaveRecord>& records, int year);

// Per leave type, the employee's records that start in the year.
LeaveTypeTotals employeeLeaveTypeTotals(const QList<LeaveRecord>& records, const QString& employeeId,
                                        int year);

// The employee's "年假" records that start in the year against the quota derived from the
// join date and interruption months at 31 December of that year.
AnnualLeaveStats employeeAnnualLeaveStats(const QList<LeaveRecord>& records, const Employee& employee,
                                          int year);

// The same for an id: the first employee with exactly that id; raises corvane::Error
// "员工不存在" when there is none.
AnnualLeaveStats employeeAnnualLeaveStats(const QList<LeaveRecord>& records, const QList<Employee>& employees,
                                          const QString& employeeId, int year);

} // namespace leave_statistics
