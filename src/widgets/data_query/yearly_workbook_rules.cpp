#include "widgets/data_query/yearly_workbook_rules.h"
#include "widgets/data_query/yearly_workbook_rules_internal.h"

#include "core/background_pool.h"
#include "exchange/workbook_pipeline.h"
#include "services/leave_calculation_service.h"
#include "services/leave_statistics.h"
#include "widgets/data_query/workbook_rules.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>

using corvane::WorkbookCell;

namespace data_query {

QString yearlyWorkbookFileName(const corvane::Moment& now)
{
    return QStringLiteral("全部员工请休假数据_") +
           now.dateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".xlsx");
}

int _calculateWorkingYearsAtYear(QDate joinDate, int workInterruptionMonths, int year)
{
    return std::max(
        0, LeaveCalculationService::workingYearsAt(joinDate, QDate(year, 12, 31), workInterruptionMonths));
}

namespace {

// The figures of sheet "员工统计信息": every employee's, and every other id's of a record.
struct YearCount {
    FiguresTable figures;
    qint64 recordsInYear = 0;
};

void countYear(const YearlyWorkbookInput& input, YearCount& count, const std::atomic<bool>& failed)
{
    const int year = input.year;
    const std::array<int, 1> years{year};
    const year_figures::MemberSet members(input.shiftFlexMemberIds);
    FiguresTable& figures = count.figures;
    for (const Employee& employee : input.employees) {
        figures.entry(employee.id, [&] {
            return EmployeeFigures(employee.id, employee.name, employee.department,
                                   LeaveCalculationService::annualLeaveQuota(_calculateWorkingYearsAtYear(
                                       employee.joinDate.date(), employee.workInterruptionMonths, year)),
                                   members.contains(employee.id));
        });
    }
    for (const LeaveRecord& record : input.leaveRecords) {
        if (failed.load(std::memory_order_relaxed))
            return;
        // an id without an employee gets an entry without quota, in the year or not
        EmployeeFigures& entry = figures.entry(record.employeeId, [&] {
            return EmployeeFigures(record.employeeId, record.employeeName, record.department, 0,
                                   members.contains(record.employeeId));
        });
        // The statistics take each record whose start or end lies in the year; the details
        // those that overlap it.
        if (!year_figures::touchesYear(record, year, year_figures::kYearlyWorkbookRule.touch))
            continue;
        ++count.recordsInYear;
        entry.add(input.calendar, record, years, years, year_figures::kYearlyWorkbookRule);
    }
}

void writeStatistics(const YearlyWorkbookInput& input, const YearCount& count, corvane::WorkbookSink& book)
{
    book.appendRow(
        {QStringLiteral("导出时间"), input.now.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    book.appendRow({QStringLiteral("统计年份"), input.year});
    book.appendRow({QStringLiteral("导出范围"), QStringLiteral("全部员工（忽略筛选条件）")});
    book.appendRow({QStringLiteral("员工总数"), qint64(input.employees.size())});
    book.appendRow({QStringLiteral("请休假记录总数"), count.recordsInYear});
    book.appendEmptyRow();
    count.figures.write(book,
                        {QStringLiteral("员工ID"), QStringLiteral("姓名"), QStringLiteral("部门"),
                         QStringLiteral("统计年可休年假"), QStringLiteral("统计年已休年假"),
                         QStringLiteral("统计年剩余年假"), QStringLiteral("总请休假")},
                        FiguresTable::Cells::Numbers);
}

void writeDetails(const YearlyWorkbookInput& input, corvane::WorkbookSink& book,
                  const std::atomic<bool>& failed)
{
    const int year = input.year;
    book.appendRow({QStringLiteral("详细请休假记录")});
    book.appendRow(detailHeader());
    book.freezeRows(2); // the title and the header stay while the records scroll
    EmployeeTextCache employees(input.employees);
    const auto inYear = [year](const LeaveRecord& record) { return year_figures::touchesYear(record, year); };
    for (const qsizetype position : detailOrder(input.leaveRecords, inYear)) {
        if (failed.load(std::memory_order_relaxed))
            return;
        const LeaveRecord& record = input.leaveRecords.at(position);
        const double days = year_figures::partDaysInYear(input.calendar, record, year, false);
        book.appendRowFrom(
            detailRow(record, employees.of(record.employeeId), days),
            [&record](const corvane::WorkbookError& error) { rethrowForRecord(error, record); });
    }
}

void buildYearlyWorkbook(const YearlyWorkbookInput& input, corvane::WorkbookSink& book)
{
    YearCount count;
    std::atomic<bool> failed{false};
    book.addSheet(QStringLiteral("员工统计信息"));
    if (!input.includeDetails) {
        countYear(input, count, failed);
    } else {
        // The details need none of the figures, and the first sheet cannot start before they
        // are all counted: the details are written to the second sheet meanwhile, and the
        // first is filled after them. What either part raises stops the other; the count's
        // error comes first, as it did when the count ran before any row.
        book.addSheet(QStringLiteral("详细请休假记录"));
        std::array<std::exception_ptr, 2> failures;
        corvane::runEach(2, [&](std::size_t part) {
            try {
                if (part == 0)
                    writeDetails(input, book, failed);
                else
                    countYear(input, count, failed);
            } catch (...) {
                failures[part] = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
        });
        for (const std::exception_ptr& failure : {failures[1], failures[0]}) {
            if (failure)
                std::rethrow_exception(failure);
        }
        book.continueSheet(0);
    }
    writeStatistics(input, count, book);
}

} // namespace

void writeYearlyWorkbook(const YearlyWorkbookInput& input, corvane::WorkbookSink& book)
{
    // The rows are counted and made on a pool thread while this one writes them.
    corvane::writeWhileBuilding(book,
                                [&input](corvane::WorkbookSink& rows) { buildYearlyWorkbook(input, rows); });
}

} // namespace data_query
