#pragma once

// How the query tab's statistics cards and both of its workbooks attribute a leave record's
// days to calendar years, and the per-employee year figures they share. Where the cards and
// a workbook count differently, the difference is a named rule.

#include "models/leave_record.h"
#include "services/leave_calendar.h"
#include "services/leave_statistics.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <span>

namespace year_figures {

// The shift/flexible-work test: the trimmed id is not empty and equals an entry, as loaded,
// without regard to case. Members count their stored days.
class MemberSet {
public:
    MemberSet() = default;
    explicit MemberSet(const QStringList& members);
    bool contains(const QString& employeeId) const;

private:
    QSet<QString> _lowered;
};

// Which records touch a year.
enum class YearTouch {
    // The cards and the query-result workbook: its end is not before 1 January and its start
    // not after 31 December.
    SpanOverlaps,
    // The yearly workbook: its start or its end lies in the year, or it starts before and
    // ends after it. Differs only for a record whose start lies after its end (an imported
    // row can be like that): it touches the years of both its dates.
    StartOrEndInYear,
};
bool touchesYear(const LeaveRecord& record, int year, YearTouch touch = YearTouch::SpanOverlaps);
bool touchesAnyYear(const LeaveRecord& record, std::span<const int> years,
                    YearTouch touch = YearTouch::SpanOverlaps);

// C(Y, h): the days of the part of the record inside the year, with the include-holidays
// flag h. A part cut at the year's start begins in the morning of 1 January and one cut at
// its end runs to the afternoon of 31 December: on a day of several that counts as "全天"
// does, and a one-day part keeps the half day its record has on that day, so the parts
// never add up to more than the whole record.
double partDaysInYear(const LeaveCalendar& calendar, const LeaveRecord& record, int year,
                      bool includeHolidays);

// The record's days attributed to the years (none: the stored days), signed. A member's
// record counts its stored days once when it touches a year; a cross-year record counts its
// working days, or its natural days when the stored days are its natural-day count, in each
// touched year; stored days above that count once.
double yearShare(const LeaveCalendar& calendar, const LeaveRecord& record, std::span<const int> years,
                 bool member, YearTouch touch = YearTouch::SpanOverlaps);

// When a member's "年假" record counts its stored days as used in the years.
enum class MemberAnnualUse {
    TouchingTheYears,   // the statistics cards: it touches one of them
    StartingInTheYears, // both workbooks: it starts in one of them
};

// How the cards and each workbook count.
struct CountingRule {
    YearTouch touch = YearTouch::SpanOverlaps;
    MemberAnnualUse memberAnnualUse = MemberAnnualUse::TouchingTheYears;
};
inline constexpr CountingRule kCardsRule{YearTouch::SpanOverlaps, MemberAnnualUse::TouchingTheYears};
inline constexpr CountingRule kQueryWorkbookRule{YearTouch::SpanOverlaps,
                                                 MemberAnnualUse::StartingInTheYears};
inline constexpr CountingRule kYearlyWorkbookRule{YearTouch::StartOrEndInYear,
                                                  MemberAnnualUse::StartingInTheYears};

// The annual leave the record uses in the years (never empty), signed: a member's stored
// days by the rule, else the working days of its parts inside the years.
double annualUse(const LeaveCalendar& calendar, const LeaveRecord& record, std::span<const int> years,
                 bool member, CountingRule rule);

// One employee's year figures: what the cards show first and the workbooks' statistics
// blocks hold.
struct EmployeeFigures {
    EmployeeFigures() = default;
    EmployeeFigures(QString id, QString name_, QString department_, int quota, bool member_)
        : employeeId(std::move(id))
        , name(std::move(name_))
        , department(std::move(department_))
        , annualQuota(quota)
        , member(member_)
    {
    }

    // Adds a record: its year share over `shareYears` to the totals and its type, and for
    // "年假" its annual use in `annualYears`.
    void add(const LeaveCalendar& calendar, const LeaveRecord& record, std::span<const int> shareYears,
             std::span<const int> annualYears, CountingRule rule);
    double annualRemaining() const { return annualQuota - currentYearUsed; }

    QString employeeId;
    QString name;
    QString department;
    int annualQuota = 0;
    bool member = false; // the employee works shifts or flexible hours
    double currentYearUsed = 0;
    double totalQueryDays = 0;
    LeaveTypeTotals leaveTypeStats;
};

} // namespace year_figures
