/*
 * Works out how many leave days of each record fall into given years and adds them up per
 * employee. EmployeeFigures::add sends a record through yearShare for the total and the type
 * statistics, and annual leave also through annualUse with its own list of years. Members' records
 * count with their whole stored days or not at all; other records that cross a year boundary can
 * be cut there and recounted by the calendar. Revoked records subtract.
 */
#include "services/year_figures.h"

#include "core/day_tolerance.h"
#include "core/moment.h"
#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

using corvane::kDayTolerance;
using corvane::Moment;

namespace year_figures {

namespace {

const QString kMorning = QStringLiteral("上午");
const QString kAfternoon = QStringLiteral("下午");
const QString kAnnualLeave = QStringLiteral("年假");

// Local midnight of 1 January and 31 December, built once per year and thread: every local
// moment built asks the system's zone rules.
const std::pair<Moment, Moment>& yearBounds(int year)
{
    // One map per thread needs no lock, and unordered_map keeps references to its elements valid
    // as it grows, so the returned reference outlasts later insertions.
    thread_local std::unordered_map<int, std::pair<Moment, Moment>> bounds;
    auto found = bounds.find(year);
    if (found == bounds.end())
        found = bounds
                    .emplace(year, std::pair(Moment::fromDate(QDate(year, 1, 1)),
                                             Moment::fromDate(QDate(year, 12, 31))))
                    .first;
    return found->second;
}

double sign(const LeaveRecord& record)
{
    return record.isRevoked ? -1.0 : 1.0;
}

bool contains(std::span<const int> years, int year)
{
    return std::find(years.begin(), years.end(), year) != years.end();
}

double sumOverTouched(const LeaveCalendar& calendar, const LeaveRecord& record, std::span<const int> years,
                      bool includeHolidays, YearTouch touch)
{
    double sum = 0;
    // A year listed twice is counted twice, so the years must be distinct.
    for (const int year : years) {
        if (touchesYear(record, year, touch))
            sum += partDaysInYear(calendar, record, year, includeHolidays);
    }
    return sum;
}

} // namespace

MemberSet::MemberSet(const QStringList& members)
{
    // Entries are lowered but not trimmed, while contains() trims the id it looks up; entries must
    // therefore come without surrounding spaces.
    for (const QString& member : members)
        _lowered.insert(member.toLower());
}

bool MemberSet::contains(const QString& employeeId) const
{
    const QString id = corvane::trimText(employeeId);
    // A blank id is no member, even if the list holds an empty entry.
    return !id.isEmpty() && _lowered.contains(id.toLower());
}

bool touchesYear(const LeaveRecord& record, int year, YearTouch touch)
{
    const int startYear = record.startDate.date().year();
    const int endYear = record.endDate.date().year();
    // For dates in order both rules agree. They differ when the end year precedes the start year:
    // 2025 to 2024 touches both years here, but neither under the overlap rule below.
    if (touch == YearTouch::StartOrEndInYear)
        return startYear == year || endYear == year || (startYear < year && endYear > year);
    return endYear >= year && startYear <= year;
}

bool touchesAnyYear(const LeaveRecord& record, std::span<const int> years, YearTouch touch)
{
    return std::any_of(years.begin(), years.end(),
                       [&](int year) { return touchesYear(record, year, touch); });
}

// The record must touch the year, as sumOverTouched checks first; otherwise the cut could produce
// a range that ends before it starts.
double partDaysInYear(const LeaveCalendar& calendar, const LeaveRecord& record, int year,
                      bool includeHolidays)
{
    const bool keepsStart = record.startDate.date().year() >= year;
    const bool keepsEnd = record.endDate.date().year() <= year;
    if (keepsStart && keepsEnd)
        return calendar.calculateLeaveDays(
            {record.startDate, record.startPeriod, record.endDate, record.endPeriod, includeHolidays});
    // Leave from the afternoon of 30 December 2024 to the morning of 2 January 2025 becomes, for
    // 2024, that afternoon to the afternoon of 31 December, and for 2025, the morning of 1 January
    // to the morning of 2 January.
    const auto& [first, last] = yearBounds(year);
    LeaveDaysRequest part;
    part.startDate = keepsStart ? record.startDate : first;
    part.startPeriod = keepsStart ? record.startPeriod : kMorning;
    part.endDate = keepsEnd ? record.endDate : last;
    part.endPeriod = keepsEnd ? record.endPeriod : kAfternoon;
    part.includeHolidays = includeHolidays;
    return calendar.calculateLeaveDays(part);
}

double yearShare(const LeaveCalendar& calendar, const LeaveRecord& record, std::span<const int> years,
                 bool member, YearTouch touch)
{
    double share = 0;
    const int startYear = record.startDate.date().year();
    // No years means no filter: the whole record counts.
    if (years.empty()) {
        share = record.days;
    } else if (member) {
        share = touchesAnyYear(record, years, touch) ? record.days : 0;
    } else if (startYear == record.endDate.date().year()) {
        // Within a single year the stored days are used as they are, without a recount.
        share = contains(years, startYear) ? record.days : 0;
    } else {
        // The stored (unsigned) days choose between working and natural days.
        const double natural = calendar.calculateLeaveDays(
            {record.startDate, record.startPeriod, record.endDate, record.endPeriod, true});
        // Seven full days across New Year stored as 4 were counted without holidays, so the parts
        // are too; stored as 7, the parts include holidays. Stored as 8 they fit neither count and
        // are not split. The tolerance absorbs rounding in the fractions.
        if (record.days + kDayTolerance < natural)
            share = sumOverTouched(calendar, record, years, false, touch);
        else if (std::abs(record.days - natural) <= kDayTolerance)
            share = sumOverTouched(calendar, record, years, true, touch);
        else
            share = touchesAnyYear(record, years, touch) ? record.days : 0;
    }
    return sign(record) * share;
}

double annualUse(const LeaveCalendar& calendar, const LeaveRecord& record, std::span<const int> years,
                 bool member, CountingRule rule)
{
    // Non-members' annual leave is recounted without holidays, whatever the stored days say. An
    // empty list of years gives 0 here, unlike in yearShare.
    if (!member)
        return sign(record) * sumOverTouched(calendar, record, years, false, rule.touch);
    // The alternative rule looks at the start year alone, so leave running from 2024 into 2025
    // counts wholly for 2024 and not for 2025.
    const bool counts = rule.memberAnnualUse == MemberAnnualUse::TouchingTheYears
                            ? touchesAnyYear(record, years, rule.touch)
                            : contains(years, record.startDate.date().year());
    return counts ? sign(record) * record.days : 0;
}

void EmployeeFigures::add(const LeaveCalendar& calendar, const LeaveRecord& record,
                          std::span<const int> shareYears, std::span<const int> annualYears,
                          CountingRule rule)
{
    // Adds on every call, so each record must be passed once.
    const double share = yearShare(calendar, record, shareYears, member, rule.touch);
    totalQueryDays += share;
    leaveTypeStats.add(record.leaveType, share);
    if (record.leaveType == kAnnualLeave)
        currentYearUsed += annualUse(calendar, record, annualYears, member, rule);
}

} // namespace year_figures
