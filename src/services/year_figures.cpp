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

const QString kFullDay = QStringLiteral("全天");
const QString kAnnualLeave = QStringLiteral("年假");

// Local midnight of 1 January and 31 December, built once per year and thread: every local
// moment built asks the system's zone rules.
const std::pair<Moment, Moment>& yearBounds(int year)
{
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
                      bool includeHolidays)
{
    double sum = 0;
    for (const int year : years) {
        if (touchesYear(record, year))
            sum += partDaysInYear(calendar, record, year, includeHolidays);
    }
    return sum;
}

} // namespace

MemberSet::MemberSet(const QStringList& members)
{
    for (const QString& member : members)
        _lowered.insert(member.toLower());
}

bool MemberSet::contains(const QString& employeeId) const
{
    const QString id = corvane::trimText(employeeId);
    return !id.isEmpty() && _lowered.contains(id.toLower());
}

bool touchesYear(const LeaveRecord& record, int year)
{
    return !(record.endDate.date() < QDate(year, 1, 1)) && !(record.startDate.date() > QDate(year, 12, 31));
}

bool touchesAnyYear(const LeaveRecord& record, std::span<const int> years)
{
    return std::any_of(years.begin(), years.end(), [&](int year) { return touchesYear(record, year); });
}

double partDaysInYear(const LeaveCalendar& calendar, const LeaveRecord& record, int year,
                      bool includeHolidays)
{
    const bool keepsStart = record.startDate.date().year() >= year;
    const bool keepsEnd = record.endDate.date().year() <= year;
    if (keepsStart && keepsEnd)
        return calendar.calculateLeaveDays(
            {record.startDate, record.startPeriod, record.endDate, record.endPeriod, includeHolidays});
    const auto& [first, last] = yearBounds(year);
    LeaveDaysRequest part;
    part.startDate = keepsStart ? record.startDate : first;
    part.startPeriod = keepsStart ? record.startPeriod : kFullDay;
    part.endDate = keepsEnd ? record.endDate : last;
    part.endPeriod = keepsEnd ? record.endPeriod : kFullDay;
    part.includeHolidays = includeHolidays;
    return calendar.calculateLeaveDays(part);
}

double yearShare(const LeaveCalendar& calendar, const LeaveRecord& record, std::span<const int> years,
                 bool member)
{
    double share = 0;
    const int startYear = record.startDate.date().year();
    if (years.empty()) {
        share = record.days;
    } else if (member) {
        share = touchesAnyYear(record, years) ? record.days : 0;
    } else if (startYear == record.endDate.date().year()) {
        share = contains(years, startYear) ? record.days : 0;
    } else {
        // The stored (unsigned) days choose between working and natural days.
        const double natural = calendar.calculateLeaveDays(
            {record.startDate, record.startPeriod, record.endDate, record.endPeriod, true});
        if (record.days + kDayTolerance < natural)
            share = sumOverTouched(calendar, record, years, false);
        else if (std::abs(record.days - natural) <= kDayTolerance)
            share = sumOverTouched(calendar, record, years, true);
        else
            share = touchesAnyYear(record, years) ? record.days : 0;
    }
    return sign(record) * share;
}

double annualUse(const LeaveCalendar& calendar, const LeaveRecord& record, std::span<const int> years,
                 bool member, MemberAnnualUse rule)
{
    if (!member)
        return sign(record) * sumOverTouched(calendar, record, years, false);
    const bool counts = rule == MemberAnnualUse::TouchingTheYears
                            ? touchesAnyYear(record, years)
                            : contains(years, record.startDate.date().year());
    return counts ? sign(record) * record.days : 0;
}

void EmployeeFigures::add(const LeaveCalendar& calendar, const LeaveRecord& record,
                          std::span<const int> shareYears, std::span<const int> annualYears,
                          MemberAnnualUse rule)
{
    const double share = yearShare(calendar, record, shareYears, member);
    totalQueryDays += share;
    leaveTypeStats.add(record.leaveType, share);
    if (record.leaveType == kAnnualLeave)
        currentYearUsed += annualUse(calendar, record, annualYears, member, rule);
}

} // namespace year_figures
