#include "widgets/data_query/yearly_workbook_rules.h"
#include "widgets/data_query/yearly_workbook_rules_internal.h"

#include "core/background_pool.h"
#include "exchange/workbook_pipeline.h"
#include "services/leave_calculation_service.h"
#include "services/leave_statistics.h"
#include "widgets/data_query/workbook_rules.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <array>
#include <vector>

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

void buildYearlyWorkbook(const YearlyWorkbookInput& input, corvane::WorkbookSink& book)
{
    const int year = input.year;
    const std::array<int, 1> years{year};
    const year_figures::MemberSet members(input.shiftFlexMemberIds);

    FiguresTable figures;
    for (const Employee& employee : input.employees) {
        figures.entry(employee.id, [&] {
            return EmployeeFigures(employee.id, employee.name, employee.department,
                                   LeaveCalculationService::annualLeaveQuota(_calculateWorkingYearsAtYear(
                                       employee.joinDate.date(), employee.workInterruptionMonths, year)),
                                   members.contains(employee.id));
        });
    }
    // What each record is: read in parallel, since half a million records are many.
    struct Seen {
        qsizetype entry = -1; // the employee's entry, -1 for an id without one
        bool inFigures = false;
        bool inDetails = false;
        qint64 startDay = 0; // for the details
    };
    const qsizetype recordCount = input.leaveRecords.size();
    std::vector<Seen> seen(std::size_t(recordCount), Seen{});
    const std::size_t parts = std::size_t(std::max(1, QThread::idealThreadCount()));
    corvane::runEach(parts, [&](std::size_t part) {
        const qsizetype from = recordCount * qsizetype(part) / qsizetype(parts);
        const qsizetype to = recordCount * qsizetype(part + 1) / qsizetype(parts);
        for (qsizetype at = from; at < to; ++at) {
            const LeaveRecord& record = input.leaveRecords.at(at);
            // The statistics take each record whose start or end lies in the year; the
            // details those that overlap it.
            seen[std::size_t(at)] = {
                figures.find(record.employeeId),
                year_figures::touchesYear(record, year, year_figures::kYearlyWorkbookRule.touch),
                input.includeDetails && year_figures::touchesYear(record, year), startDay(record)};
        }
    });
    qint64 recordsInYear = 0;
    std::vector<std::vector<qsizetype>> recordsOf(figures.size());
    std::vector<DetailKey> detailKeys;
    for (qsizetype at = 0; at < recordCount; ++at) {
        const LeaveRecord& record = input.leaveRecords.at(at);
        const Seen& what = seen[std::size_t(at)];
        // an id without an employee gets an entry without quota, in the year or not
        const std::size_t position =
            what.entry >= 0 ? std::size_t(what.entry) : figures.position(record.employeeId, [&] {
                return EmployeeFigures(record.employeeId, record.employeeName, record.department, 0,
                                       members.contains(record.employeeId));
            });
        if (position == recordsOf.size())
            recordsOf.emplace_back();
        if (what.inFigures) {
            ++recordsInYear;
            recordsOf[position].push_back(at);
        }
        if (what.inDetails)
            detailKeys.push_back({qsizetype(position), what.startDay, at});
    }
    // The header's leave types as the entries will hold them: each entry takes the type of
    // every record it adds, in order (a handful of types: a short list, no hash).
    QStringList types;
    for (const std::vector<qsizetype>& own : recordsOf) {
        for (const qsizetype at : own) {
            const QString& type = input.leaveRecords.at(at).leaveType;
            if (std::find(types.cbegin(), types.cend(), type) == types.cend())
                types.append(type);
        }
    }

    book.addSheet(QStringLiteral("员工统计信息"));
    book.appendRow(
        {QStringLiteral("导出时间"), input.now.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    book.appendRow({QStringLiteral("统计年份"), year});
    book.appendRow({QStringLiteral("导出范围"), QStringLiteral("全部员工（忽略筛选条件）")});
    book.appendRow({QStringLiteral("员工总数"), qint64(input.employees.size())});
    book.appendRow({QStringLiteral("请休假记录总数"), recordsInYear});
    book.appendEmptyRow();
    // Each entry is counted just before its row, so that the writer starts on the first rows
    // while later entries are counted.
    figures.write(book,
                  {QStringLiteral("员工ID"), QStringLiteral("姓名"), QStringLiteral("部门"),
                   QStringLiteral("统计年可休年假"), QStringLiteral("统计年已休年假"),
                   QStringLiteral("统计年剩余年假"), QStringLiteral("总请休假")},
                  FiguresTable::Cells::Numbers, types, [&](EmployeeFigures& entry) {
                      for (const qsizetype at : recordsOf[std::size_t(figures.find(entry.employeeId))])
                          entry.add(input.calendar, input.leaveRecords.at(at), years, years,
                                    year_figures::kYearlyWorkbookRule);
                  });

    if (!input.includeDetails)
        return;
    book.addSheet(QStringLiteral("详细请休假记录"));
    book.appendRow({QStringLiteral("详细请休假记录")});
    book.appendRow(detailHeader());
    // Sorted while the writer takes the rows above. The entries' ids are the keys' id slots.
    std::vector<const QString*> ids;
    ids.reserve(figures.size());
    for (std::size_t position = 0; position < figures.size(); ++position)
        ids.push_back(&figures[position].employeeId);
    const QList<qsizetype> detailPositions = sortedDetailPositions(std::move(detailKeys), ids);
    EmployeeTextCache employees(input.employees);
    for (const qsizetype position : detailPositions) {
        const LeaveRecord& record = input.leaveRecords.at(position);
        const double days = year_figures::partDaysInYear(input.calendar, record, year, false);
        book.appendRowFrom(
            detailRow(record, employees.of(record.employeeId), days),
            [&record](const corvane::WorkbookError& error) { rethrowForRecord(error, record); });
    }
}

} // namespace

void writeYearlyWorkbook(const YearlyWorkbookInput& input, corvane::WorkbookSink& book)
{
    // The rows are counted and made on a pool thread while this one writes them.
    corvane::writeWhileBuilding(book,
                                [&input](corvane::WorkbookSink& rows) { buildYearlyWorkbook(input, rows); });
}

} // namespace data_query
