/*
 * Writes a query's result as one sheet: the conditions, an optional summary of one employee,
 * statistics per employee and the detail rows. writeQueryWorkbook() hands buildQueryWorkbook() to
 * a pipeline that takes its rows. The statistics and the order of the detail rows are worked out
 * side by side, then written one after the other. Both steps only read the input, and the employee
 * text cache they share is first filled when the detail rows are written, after both have ended.
 */
#include "widgets/data_query/query_workbook_rules.h"

#include "core/background_pool.h"
#include "core/text.h"
#include "exchange/workbook_pipeline.h"
#include "widgets/data_query/workbook_rules.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

using corvane::fixedText;
using corvane::realText;
using corvane::WorkbookCell;

namespace data_query {

namespace {

const QString kAnnualLeave = QStringLiteral("年假");

void labelRow(corvane::WorkbookSink& book, const QString& label, const QString& value)
{
    book.appendRow({label, value});
}

// Writes a row for each condition that is set and none for the others, so the number of rows
// varies. The texts for ID and name go in as typed, while the days condition is trimmed first and
// left out when only spaces remain.
void writeHeader(const QueryWorkbookInput& input, corvane::WorkbookSink& book)
{
    const QueryConditions& c = input.conditions;
    labelRow(book, QStringLiteral("导出时间"),
             input.now.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    book.appendRow({QStringLiteral("查询条件")});
    // A value that is present but empty still gets its row here. The gender below is tested for
    // emptiness as well and therefore does not use this helper.
    const auto optional = [&](const QString& label, const std::optional<QString>& value) {
        if (value)
            labelRow(book, label, *value);
    };
    if (!c.employeeIdText.isEmpty())
        labelRow(book, QStringLiteral("员工ID"), c.employeeIdText);
    if (!c.employeeNameText.isEmpty())
        labelRow(book, QStringLiteral("姓名"), c.employeeNameText);
    optional(QStringLiteral("请休假类型"), c.selectedLeaveType);
    optional(QStringLiteral("部门"), c.selectedDepartment);
    optional(QStringLiteral("职务"), c.selectedPosition);
    optional(QStringLiteral("身份"), c.selectedIdentity);
    optional(QStringLiteral("政治面貌"), c.selectedPoliticalStatus);
    if (c.selectedGender && !c.selectedGender->isEmpty())
        labelRow(book, QStringLiteral("性别"), *c.selectedGender);
    if (c.queryStartDate)
        labelRow(book, QStringLiteral("开始日期"), corvane::dateText(*c.queryStartDate));
    if (c.queryEndDate)
        labelRow(book, QStringLiteral("结束日期"), corvane::dateText(*c.queryEndDate));
    // With both dates set, the period follows as a third row after the two single dates.
    if (c.queryStartDate && c.queryEndDate)
        labelRow(book, QStringLiteral("查询时间段"),
                 corvane::dateText(*c.queryStartDate) + QStringLiteral(" 到 ") +
                     corvane::dateText(*c.queryEndDate));
    const QString days = corvane::trimText(c.daysConditionText);
    if (!days.isEmpty())
        labelRow(book, QStringLiteral("请休假天数"), days);
    if (c.yearFilterEnabled && !c.selectedYears.isEmpty()) {
        // Sorts a copy, as the selection keeps the order in which the years were ticked: 2024,
        // 2022 is written as 2022、2024.
        QList<int> years = c.selectedYears;
        std::sort(years.begin(), years.end());
        QStringList texts;
        for (const int year : years)
            texts.append(QString::number(year));
        labelRow(book, QStringLiteral("指定年份"), texts.join(QStringLiteral("、")));
    }
    labelRow(book, QStringLiteral("查询结果数量"), QString::number(input.results.size()));
    book.appendEmptyRow();
}

void writeSummary(const QueryWorkbookSummary& summary, corvane::WorkbookSink& book)
{
    const Employee& e = summary.employee;
    book.appendRow({QStringLiteral("查询对象汇总信息")});
    labelRow(book, QStringLiteral("员工ID"), e.id);
    labelRow(book, QStringLiteral("姓名"), e.name);
    labelRow(book, QStringLiteral("部门"), e.department);
    labelRow(book, QStringLiteral("职务"), e.position);
    labelRow(book, QStringLiteral("工龄"), QString::number(e.workingYears));
    labelRow(book, QStringLiteral("可休年假天数"), realText(summary.annual.quota));
    labelRow(book, QStringLiteral("已休年假天数"), realText(summary.annual.used));
    labelRow(book, QStringLiteral("剩余年假天数"), realText(summary.annual.remaining));
    // Annual leave is skipped because the three rows above already give its figures.
    for (const auto& [type, days] : summary.leaveStats) {
        if (type != kAnnualLeave)
            labelRow(book, QStringLiteral("已休") + type + QStringLiteral("天数"), realText(days));
    }
    book.appendEmptyRow();
}

// The query tab's statistics without the parental and compensatory parts.
FiguresTable countStatistics(const QueryWorkbookInput& input, const EmployeeTextCache& employees)
{
    const QueryConditions& c = input.conditions;
    // The year filter counts only when it is switched on and has years; switched on without years
    // it acts as if off.
    const bool filtered = c.yearFilterEnabled && !c.selectedYears.isEmpty();
    const std::vector<int> shareYears =
        filtered ? std::vector<int>(c.selectedYears.begin(), c.selectedYears.end()) : std::vector<int>{};
    // With the filter on 2023 and 2024, both lists hold these two years. Without it shareYears is
    // empty and annual leave is counted for the current year of input.now.
    const std::vector<int> annualYears = filtered ? shareYears : std::vector<int>{input.now.date().year()};
    const year_figures::MemberSet members(input.shiftFlexMemberIds);

    FiguresTable figures;
    for (const LeaveRecord& record : input.results) {
        // Name and department of an entry come from a record, not from the employee list, so an
        // employee missing from that list still gets a row, with a quota of 15.
        EmployeeFigures& entry = figures.entry(record.employeeId, [&] {
            const Employee* employee = employees.employee(record.employeeId);
            return EmployeeFigures(record.employeeId, record.employeeName, record.department,
                                   employee ? employee->annualLeaveQuota : 15,
                                   members.contains(record.employeeId));
        });
        entry.add(input.calendar, record, shareYears, annualYears, year_figures::kQueryWorkbookRule);
    }
    return figures;
}

void writeStatistics(const FiguresTable& figures, corvane::WorkbookSink& book)
{
    // The seven labels must stand in the order in which FiguresTable::write() fills its first
    // seven cells; the leave types follow as further columns.
    figures.write(book,
                  {QStringLiteral("员工ID"), QStringLiteral("姓名"), QStringLiteral("部门"),
                   QStringLiteral("今年可休年假"), QStringLiteral("已休年假"), QStringLiteral("剩余年假"),
                   QStringLiteral("总请休假")},
                  FiguresTable::Cells::Texts);
    book.appendEmptyRow();
}

// The order holds positions in input.results, so the records themselves are never moved or copied
// for sorting.
void writeDetails(const QueryWorkbookInput& input, const QList<qsizetype>& order,
                  EmployeeTextCache& employees, corvane::WorkbookSink& book)
{
    book.appendRow(detailHeader());
    for (const qsizetype index : order) {
        const LeaveRecord& record = input.results.at(index);
        // The handler adds the record's ID, employee and start date to an error about this row;
        // without it the user could not tell which record was refused.
        book.appendRowFrom(
            detailRow(record, employees.of(record.employeeId), realText(record.days)),
            [&record](const corvane::WorkbookError& error) { rethrowForRecord(error, record); });
    }
}

void buildQueryWorkbook(const QueryWorkbookInput& input, corvane::WorkbookSink& book)
{
    // The cache keeps pointers into input.employees, so the input must stay alive and unchanged
    // while the workbook is built.
    EmployeeTextCache employees(input.employees);
    book.addSheet(QStringLiteral("查询结果"));
    writeHeader(input, book);
    if (input.summary)
        writeSummary(*input.summary, book);
    // The records' order needs none of the figures: it is found while they are counted. The
    // count's error comes first, as it did when the count ran before the order.
    FiguresTable figures;
    QList<qsizetype> order;
    // Each part stores its exception in a slot of its own, so no lock is needed and neither
    // failure hides the other. The loop below rethrows the first one in slot order.
    std::array<std::exception_ptr, 2> failures;
    corvane::runEach(2, [&](std::size_t part) {
        try {
            // Part 0 may use the cache at the same time as part 1 runs because it calls the const
            // employee() and not of(), which inserts.
            if (part == 0)
                figures = countStatistics(input, employees);
            else
                order = detailOrder(input.results);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    writeStatistics(figures, book);
    writeDetails(input, order, employees, book);
}

} // namespace

// A moment of 2024-03-05 14:07:09 gives the ending 20240305_140709.
QString queryWorkbookFileName(const corvane::Moment& now)
{
    return QStringLiteral("请休假数据查询结果_") +
           now.dateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".xlsx");
}

// Returns a copy, so the result does not depend on the list. A blank condition gives nothing even
// if an employee with an empty id exists.
std::optional<Employee> queriedEmployee(const QString& employeeIdText, const QList<Employee>& employees)
{
    const QString id = corvane::trimText(employeeIdText);
    if (id.isEmpty())
        return std::nullopt;
    for (const Employee& employee : employees) {
        if (employee.id == id)
            return employee;
    }
    return std::nullopt;
}

// Neither the end date nor the year filter has a say in the year.
int summaryYear(const QueryConditions& conditions, const corvane::Moment& now)
{
    return conditions.queryStartDate ? conditions.queryStartDate->year() : now.date().year();
}

void writeQueryWorkbook(const QueryWorkbookInput& input, corvane::WorkbookSink& book)
{
    // The rows are counted and made on a pool thread while this one writes them.
    corvane::writeWhileBuilding(book,
                                [&input](corvane::WorkbookSink& rows) { buildQueryWorkbook(input, rows); });
}

} // namespace data_query
