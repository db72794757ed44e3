#pragma once

// The staff sub-tab's search and sort over the employees it loaded: the conditions of the
// form in search mode, the numeric condition texts, the filter and the table's sort keys.

#include "models/employee.h"

#include <QList>
#include <QString>

namespace system_management {

// The form's texts in search mode, as typed; matchesConditions trims them.
struct EmployeeConditions {
    QString id;
    QString name;
    QString gender; // the chosen gender, compared exactly
    QString department;
    QString position;
    QString identity;
    QString politicalStatus;
    QString joinDate; // a part of "yyyy-MM-dd"
    QString workInterruptionMonths;
    QString workingYears;
    QString annualLeaveQuota;
    QString remarks;
};

// The conditions prepared once for a whole list: trimmed, the substring ones lower-cased.
class EmployeeFilter {
public:
    explicit EmployeeFilter(const EmployeeConditions& conditions);
    bool matches(const Employee& employee) const;
    bool isEmpty() const;

private:
    EmployeeConditions _c;
};

// The employees of `all` (in its order) that are not resigned, or all of them with
// showResigned, and that meet every non-empty condition.
QList<Employee> filterEmployees(const QList<Employee>& all, const EmployeeConditions& conditions,
                                bool showResigned);

// The table's columns 0 to 11; an index outside sorts by id.
enum EmployeeColumn {
    IdColumn,
    NameColumn,
    GenderColumn,
    DepartmentColumn,
    PositionColumn,
    IdentityColumn,
    PoliticalStatusColumn,
    JoinDateColumn,
    WorkingYearsColumn,
    InterruptionColumn,
    QuotaColumn,
    RemarksColumn,
    ActionsColumn,
    EmployeeColumnCount
};

// Sorts in place by the column's key: texts by UTF-16 code units, dates by time, numbers by
// value; descending reverses the comparison. No second key (equal keys keep their order).
void sortEmployees(QList<Employee>& employees, int columnIndex, bool ascending);

} // namespace system_management
