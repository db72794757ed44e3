#pragma once

// What both workbooks of the query tab share: the year share of a leave record, the
// shift/flexible-work membership, and the 18 columns of a detailed record.

#include "exchange/xlsx_workbook.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "services/leave_calendar.h"
#include "services/leave_statistics.h"
#include "widgets/data_query/query_statistics_rules.h"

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

// touchesYear: the query statistics' own test, one rule for the tab and the workbooks.

// C(Y, h): the days of the record's part inside the year; a cut end counts as "全天".
double partDaysInYear(const LeaveCalendar& calendar, const LeaveRecord& record, int year,
                      bool includeHolidays);

// The days attributed to the years (none: the stored days), unsigned: the caller negates a
// revocation once. A member's record counts its stored days once when it touches a year;
// a cross-year record counts its working days, or its natural days when the stored days are
// its natural-day count, in each touched year; stored days above that count once.
double unsignedYearShare(const LeaveCalendar& calendar, const LeaveRecord& record, std::span<const int> years,
                         bool member);

// The shift/flexible-work members as the query tab compares them: the record's id, trimmed
// and not empty, equals an entry (as loaded) without regard to case. Answers per id are
// kept, since a workbook asks for every record.
class MemberTest {
public:
    explicit MemberTest(const QStringList& memberIds);
    bool operator()(const QString& employeeId) const;

private:
    QSet<QString> _lowered;
    mutable QHash<QString, bool> _answers;
};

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
// text order, then start date; stable.
QList<qsizetype> detailOrder(const QList<LeaveRecord>& records,
                             const std::function<bool(const LeaveRecord&)>& keep = {});

// One employee's figures in a workbook's statistics block.
struct EmployeeFigures {
    EmployeeFigures(QString id, QString name_, QString department_, int quota = 0)
        : employeeId(std::move(id))
        , name(std::move(name_))
        , department(std::move(department_))
        , annualQuota(quota)
    {
    }

    // Adds a record: its year share over `shareYears` to the totals and its type, and for
    // "年假" the days used in `annualYears`: a member's stored days when it starts in one of
    // them (not when it merely touches one), else the working days of its parts inside them.
    // A revocation subtracts; it is negated here, once.
    void add(const LeaveCalendar& calendar, const LeaveRecord& record, std::span<const int> shareYears,
             std::span<const int> annualYears, bool member);

    QString employeeId;
    QString name;
    QString department;
    int annualQuota = 0;
    double currentYearUsed = 0;
    double totalQueryDays = 0;
    LeaveTypeTotals leaveTypeStats;
};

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
