#pragma once

// The yearly all-employees workbook: one year's figures for every employee on the sheet
// "员工统计信息" and, on request, the year's records on "详细请休假记录"; typed cells.

#include "core/moment.h"
#include "exchange/xlsx_workbook.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "services/leave_calendar.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace data_query {

// Everything the workbook is built from: copies taken when the export starts.
struct YearlyWorkbookInput {
    int year = 0;
    bool includeDetails = true;
    QList<Employee> employees;       // id order
    QList<LeaveRecord> leaveRecords; // load order, newest created first
    QStringList shiftFlexMemberIds;
    corvane::Moment now;
    LeaveCalendar calendar;
};

// The suggested file name "全部员工请休假数据_yyyyMMdd_HHmmss.xlsx".
QString yearlyWorkbookFileName(const corvane::Moment& now);

// Writes both sheets, row by row. Raises the writer's error, naming the record for a detail
// row it refuses, and the day count's error.
void writeYearlyWorkbook(const YearlyWorkbookInput& input, corvane::WorkbookSink& book);

} // namespace data_query
