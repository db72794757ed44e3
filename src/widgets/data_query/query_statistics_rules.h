#pragma once

// The query tab's per-employee statistics: the year figures, the parental and compensatory
// amounts, and the lines of an employee card. Plain values only; the tab reads the stores
// and runs the computation away from the user-interface thread.

#include "core/json.h"
#include "models/leave_record.h"
#include "models/parental_leave_info.h"
#include "services/compensatory_balance.h"
#include "services/leave_calendar.h"
#include "services/leave_statistics.h"
#include "services/year_figures.h"
#include "widgets/data_query/query_search_rules.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace data_query {

// The year figures of the card, then its parental and compensatory amounts. An id without
// a loaded employee has the quota 15.
struct EmployeeStatistics : year_figures::EmployeeFigures {
    EmployeeStatistics() { annualQuota = 15; }

    double parentalQuota = 0;
    double parentalUsed = 0;
    bool parentalEligible = false;
    double compQuota = 0;
    double compUsed = 0;
    bool hasOvertime = false;

    double parentalRemaining() const { return parentalQuota - parentalUsed; }
    double compRemaining() const { return compQuota - compUsed; }
    // Blue while annual leave remains, red otherwise.
    bool hasAnnualLeft() const { return annualRemaining() > 0; }
};

// What one computation works on: shared copies of the tab's lists as they were when it
// started, and what it read from the stores before starting.
struct StatisticsInput {
    std::shared_ptr<const QueryData> data;
    std::vector<int> results; // table order
    QStringList shiftFlexMemberIds;
    QList<ParentalLeaveInfo> parentalLeaveInfos;
    bool yearFilterEnabled = true;
    QList<int> selectedYears;
    QDate today;

    LeaveCalendar calendar;
    std::shared_ptr<const compensatory_balance::OvertimeOwnerIndex> overtime; // null: no entries
    QList<LeaveRecord> compensatoryRecords; // "补休" records touching the compensatory window

    // Set by the owner once the outcome is no longer wanted: the computation stops early
    // and its outcome is incomplete.
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

// One entry per employee id of the results, in the order of first occurrence. The
// employees are counted in parallel on all cores but one, which the user interface keeps.
QList<EmployeeStatistics> computeEmployeeStatistics(const StatisticsInput& input);

// ---- The card ----

struct CardLine {
    QString text;
    int block = 0; // 0 the heading lines, then the light blocks 1 to 4
    bool isName = false;
};
QList<CardLine> cardLines(const EmployeeStatistics& statistics);
// Whole numbers without decimals, others with one.
QString wholeOrOneDecimal(double value);

// Columns: floor(width / 180) between 1 and 8; height = width / ratio.
int cardColumns(int availableWidth);
double cardAspectRatio(int columns);

} // namespace data_query
