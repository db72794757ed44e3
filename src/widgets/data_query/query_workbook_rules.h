#pragma once

// The query-result workbook: one sheet "查询结果" of text cells holding the query's
// conditions, a summary of the queried employee, per-employee statistics and the records.

#include "core/moment.h"
#include "exchange/xlsx_workbook.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "services/leave_calendar.h"
#include "services/leave_statistics.h"
#include "widgets/data_query/query_search_rules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace data_query {

// The queried employee's figures, awaited from the leave calculation service beforehand.
struct QueryWorkbookSummary {
    Employee employee;
    AnnualLeaveStats annual;    // of the summary year
    LeaveTypeTotals leaveStats; // of the current year
};

// Everything the workbook is built from: copies taken when the export starts.
struct QueryWorkbookInput {
    QueryConditions conditions; // as the form holds them when the export starts
    QList<LeaveRecord> results; // table order
    QList<Employee> employees;
    QStringList shiftFlexMemberIds;
    std::optional<QueryWorkbookSummary> summary;
    corvane::Moment now;
    LeaveCalendar calendar;
};

// The suggested file name "请休假数据查询结果_yyyyMMdd_HHmmss.xlsx".
QString queryWorkbookFileName(const corvane::Moment& now);

// The queried employee: the first employee whose id equals the trimmed ID condition exactly.
std::optional<Employee> queriedEmployee(const QString& employeeIdText, const QList<Employee>& employees);
// The summary's year: the start date's year when set, else the current year.
int summaryYear(const QueryConditions& conditions, const corvane::Moment& now);

// Writes the sheet, row by row. Raises the writer's error, naming the record for a detail
// row it refuses, and the day count's error.
void writeQueryWorkbook(const QueryWorkbookInput& input, corvane::WorkbookSink& book);

} // namespace data_query
