#pragma once

#include "core/moment.h"
#include "models/leave_record.h"
#include "services/leave_calendar.h"
#include "services/leave_statistics.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <vector>

class DatabaseService;
class QSqlDatabase;
class StorageService;

// The leave rules of the whole system. Static operations only: no instances, no state.
// The definitions are spread over one .cpp file per topic.
class LeaveCalculationService {
public:
    LeaveCalculationService() = delete;

    // ---- Working years and annual quota (leave_calculation_service.cpp) ----

    // Whole working years from the date of starting work to `today`, less the months of work
    // interruption. May be negative.
    static int calculateWorkingYears(corvane::Moment startDate, int breakMonths, QDate today);
    // The same rule with a given reference day: whole months (one less when the reference
    // day of the month is before the start's), less the interruption, divided by 12 and
    // rounded towards minus infinity.
    static int workingYearsAt(QDate start, QDate reference, int breakMonths);
    // Annual-leave days for the working years: 0 below 1, 5 up to 9, 10 up to 19, else 15.
    static int annualLeaveQuota(int workingYears);

    // ---- Leave-day count (leave_day_count.cpp) ----

    // The number of days of one leave. Reads the holiday records and then the custom working
    // days afresh, each once, so a change saved in system management applies to the next
    // count; reads nothing for start after end or a one-day leave with holidays included.
    // Raises the error of a holiday record that the count reaches; a list that cannot be
    // read counts as empty.
    static QCoro::Task<double> calculateLeaveDays(StorageService& storage, LeaveDaysRequest request);
    // The holiday records and custom working days as a count reads them now, for a batch of
    // counts over one calendar. Never keep one across user actions.
    static QCoro::Task<LeaveCalendar> readLeaveCalendar(StorageService& storage);
    // The count over a calendar that the caller read once for its batch (one statistics
    // run, one export, one recount of a year). Raises the error of a holiday record that
    // the count reaches.
    static double calculateLeaveDays(const LeaveCalendar& calendar, const LeaveDaysRequest& request);

    // ---- Leave statistics (leave_statistics.cpp) ----

    // Per leave type, the employee's records (exact id) that start in the current year.
    static QCoro::Task<LeaveTypeTotals> calculateEmployeeLeaveStats(DatabaseService& database,
                                                                    QString employeeId);
    // The employee's annual leave of the year; raises "员工不存在" for an unknown id after
    // the records have been read.
    static QCoro::Task<AnnualLeaveStats> calculateEmployeeAnnualLeaveStats(DatabaseService& database,
                                                                           QString employeeId, int year);
    // The same read inside a worker job, for a job that checks and writes beside it.
    // `clock` reads a record's missing date, as the database's reads do.
    static AnnualLeaveStats readEmployeeAnnualLeaveStats(const QSqlDatabase& db, const QString& employeeId,
                                                         int year, const corvane::Clock& clock);
};
