#pragma once

// What both workbooks of the query tab share: the block of per-employee figures and the 18
// columns of a detailed record.

#include "exchange/xlsx_workbook.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "services/leave_calendar.h"
#include "services/leave_statistics.h"
#include "services/year_figures.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <span>
#include <vector>

namespace data_query {

using year_figures::EmployeeFigures;

// The details' header row: "员工ID" ... "备注".
std::span<const corvane::WorkbookCell> detailHeader();

// An employee's texts that every detail row of the employee repeats, converted once. For an
// id without an employee they are empty.
struct EmployeeTexts {
    QByteArray gender;
    QByteArray position;
    QByteArray identity;
    QByteArray politicalStatus;
    QByteArray remarks;
};
class EmployeeTextCache {
public:
    explicit EmployeeTextCache(const QList<Employee>& employees);
    const EmployeeTexts& of(const QString& employeeId); // the first employee with exactly that id
    const Employee* employee(const QString& employeeId) const;

private:
    QHash<QString, const Employee*> _employees;
    QHash<QString, EmployeeTexts> _texts;
    EmployeeTexts _none;
};

// One detail row; `days` is the "请假天数" cell (a text in one workbook, a number in the other).
std::array<corvane::WorkbookCell, 18> detailRow(const LeaveRecord& record, const EmployeeTexts& employee,
                                                corvane::WorkbookCell days);

// Indices of the records (those that `keep` accepts, when given) sorted by employee id in
// text order, then start date; stable. `keep` may be called on several threads at once.
QList<qsizetype> detailOrder(const QList<LeaveRecord>& records,
                             const std::function<bool(const LeaveRecord&)>& keep = {});

// The figures by exact employee id, in the order in which the entries were made, and the
// block that shows them.
class FiguresTable {
public:
    // The id's entry; `make()` gives it when there is none yet.
    template <typename Make> EmployeeFigures& entry(const QString& employeeId, Make make)
    {
        auto found = _index.constFind(employeeId);
        if (found == _index.cend()) {
            found = _index.insert(employeeId, _entries.size());
            _entries.push_back(make());
        }
        return _entries[*found];
    }
    bool contains(const QString& employeeId) const { return _index.contains(employeeId); }

    enum class Cells { Texts, Numbers };
    // The title "员工统计信息", the header (the seven labels, then every leave type in
    // first-seen order: entries in order, each entry's types in the order added) and one row
    // per entry by employee id in text order. Texts: the quota whole, the days with one
    // decimal; numbers: integer and real cells. The remaining days are not limited at 0.
    void write(corvane::WorkbookSink& book, const std::array<QString, 7>& labels, Cells cells) const;

private:
    std::vector<EmployeeFigures> _entries;
    QHash<QString, size_t> _index;
};

// "yyyy-MM-dd HH:mm" of the edit time, "" without one (the creation time is not used).
QString editTimeText(const LeaveRecord& record);

// Writes a failing row's error again with the record it came from, so the message names it.
[[noreturn]] void rethrowForRecord(const corvane::WorkbookError& error, const LeaveRecord& record);

} // namespace data_query
