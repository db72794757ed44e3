/*
 * Counts the days of a leave against holiday records and custom weekly working days. Construction
 * reads every record and then builds a sorted index of date segments, so a count finds the
 * deciding record of a date by binary search. For each date the deciding record, or else the
 * weekday, says whether the date counts, and the working and leave periods then say how much.
 * Faults in a record are stored while loading and raised only when a count reaches them. The
 * counting methods leave the calendar unchanged, so one calendar can serve many counts.
 */
#include "services/leave_calendar.h"

#include "core/errors.h"

#include <algorithm>

using corvane::Json;
using corvane::Moment;

namespace {

const QString kFullDay = QStringLiteral("全天");
const QString kWorkDayType = QStringLiteral("工作日");

bool isLocalMidnight(const Moment& moment)
{
    // QTime holds milliseconds only, so the microseconds beyond them need their own test.
    return moment.extraMicros() == 0 && moment.time() == QTime(0, 0);
}

// The smallest date whose local midnight lies after the instant.
qint64 firstDateAfter(const Moment& lower)
{
    QDate day = lower.date();
    // The comparison is strict: both 10:00 and exact midnight on the 5th give the 6th. Stepping
    // both ways makes the result independent of the date the search starts from.
    while (!(lower < Moment::fromDate(day)))
        day = day.addDays(1);
    while (lower < Moment::fromDate(day.addDays(-1)))
        day = day.addDays(-1);
    return day.toJulianDay();
}

// The largest date whose local midnight lies before the instant.
qint64 lastDateBefore(const Moment& upper)
{
    QDate day = upper.date();
    // The mirror case: 10:00 on the 5th gives the 5th, but exact midnight on the 5th gives the
    // 4th.
    while (!(Moment::fromDate(day) < upper))
        day = day.addDays(-1);
    while (Moment::fromDate(day.addDays(1)) < upper)
        day = day.addDays(1);
    return day.toJulianDay();
}

// A plain "yyyy-MM-dd" text of a valid date, which the ISO reader takes as local midnight of
// that day. Read here without building the moment: a calendar is built for every count.
std::optional<QDate> plainDate(const QString& text)
{
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (int offset = 0; offset < lengths[part]; ++offset) {
            const QChar c = text.at(starts[part] + offset);
            // Only ASCII digits pass; a text with other digits is left to the ISO reader.
            if (c < u'0' || c > u'9')
                return std::nullopt;
            parts[part] = parts[part] * 10 + (c.unicode() - u'0');
        }
    }
    const QDate date(parts[0], parts[1], parts[2]);
    // "2024-02-30" has the right shape but is no date, so it too goes on to the ISO reader, which
    // decides about it.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// A date of a holiday record: a text that the ISO reader accepts. A date alone (local
// midnight) comes back as its day; a text with a time of day as the instant.
struct RecordDate {
    QDate day;
    // Empty when the record means a whole day; momentOf then supplies that day's midnight.
    std::optional<Moment> instant;
};

RecordDate readDateText(const QString& text);

RecordDate readRecordDate(const Json& record, const char* key)
{
    // find is called on objects only. A record that is no object, a missing key and a null all
    // raise FormatError, while a value of another type raises TypeError.
    const auto found = record.is_object() ? record.find(key) : record.end();
    if (!record.is_object() || found == record.end() || found->is_null())
        throw corvane::FormatError(QStringLiteral("放假调休记录缺少%1").arg(QLatin1String(key)));
    if (!found->is_string())
        throw corvane::TypeError(QStringLiteral("放假调休记录的%1不是文本").arg(QLatin1String(key)));
    return readDateText(corvane::jsonString(*found));
}

// The text of a record's date as the count reads it.
RecordDate readDateText(const QString& text)
{
    if (const auto day = plainDate(text))
        return {*day, std::nullopt};
    const Moment moment = corvane::readIsoMoment(text);
    if (isLocalMidnight(moment))
        return {moment.date(), std::nullopt};
    return {moment.date(), moment};
}

Moment momentOf(QDate day, const std::optional<Moment>& instant)
{
    return instant ? *instant : Moment::fromDate(day);
}

} // namespace

bool LeaveCalendar::isReadableDate(const QString& text)
{
    // Uses the reader of the count itself, so a text accepted here is one that a holiday record
    // can be loaded with.
    try {
        readDateText(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

CustomWorkDay CustomWorkDay::fromText(const QString& text)
{
    // "周六-上午" gives the day "周六" and the period "上午"; a text without a dash means the full day.
    // Pieces after the second are ignored.
    if (!text.contains(QLatin1Char('-')))
        return {text, kFullDay};
    const QStringList pieces = text.split(QLatin1Char('-'));
    return {pieces.at(0), pieces.at(1)};
}

LeaveCalendar::LeaveCalendar() = default;

LeaveCalendar::LeaveCalendar(const Json& holidayRecords, const QStringList& customWorkDays)
    : LeaveCalendar(holidayRecords, [&] {
        // The texts are converted while the arguments of the other constructor are built, so both
        // constructors share one body.
        std::vector<CustomWorkDay> pairs;
        pairs.reserve(size_t(customWorkDays.size()));
        for (const QString& text : customWorkDays)
            pairs.push_back(CustomWorkDay::fromText(text));
        return pairs;
    }())
{
}

LeaveCalendar::LeaveCalendar(const Json& holidayRecords, const std::vector<CustomWorkDay>& customWorkDays)
{
    // Anything but an array gives a calendar without holidays; the weekday rules still apply.
    if (holidayRecords.is_array()) {
        _holidays.reserve(holidayRecords.size());
        // Each record is kept, a faulty one too, because its position in the list decides which
        // record wins.
        for (const Json& record : holidayRecords)
            _holidays.push_back(readHoliday(record));
    }
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const QString name = _getWeekdayName(QDate(2024, 1, weekday)); // 2024-01-01 is a Monday
        // The first entry for a weekday wins: "周六-上午" before "周六-下午" makes Saturday a morning
        // working day.
        for (const CustomWorkDay& entry : customWorkDays) {
            if (entry.day == name) {
                _weekdays[size_t(weekday)] = {true, period(entry.period)};
                break;
            }
        }
    }
    // Has to come last, since the index stores positions in the finished _holidays.
    buildIndex();
}

LeaveCalendar::Holiday LeaveCalendar::readHoliday(const Json& record)
{
    Holiday holiday;
    try {
        const RecordDate start = readRecordDate(record, "startDate");
        const RecordDate end = readRecordDate(record, "endDate");
        holiday.startDay = start.day;
        holiday.start = start.instant;
        holiday.endDay = end.day;
        holiday.end = end.instant;
        // At local midnight the widened bounds let exactly the dates from start to end through.
        holiday.firstDay =
            start.instant ? firstDateAfter(start.instant->addDays(-1)) : start.day.toJulianDay();
        // With times of day, a record from 1 May 10:00 to 3 May 10:00 gets the bounds 30 April
        // 10:00 and 4 May 10:00. The midnights between them are those of 1 to 4 May, which become
        // firstDay and lastDay.
        holiday.lastDay = end.instant ? lastDateBefore(end.instant->addDays(1)) : end.day.toJulianDay();
    } catch (...) {
        // Stored, not raised, so that a record no count reaches does no harm. The remaining fields
        // keep their defaults.
        holiday.dateError = std::current_exception();
        return holiday;
    }
    const auto type = record.find("type");
    // Any other type, a missing one included, makes the record a day off.
    holiday.isWorkDay =
        type != record.end() && type->is_string() && corvane::jsonString(*type) == kWorkDayType;
    const auto workPeriod = record.find("period");
    // A missing or null period means the full day. A wrong type is stored as an error of its own,
    // because only a working-day record needs its period.
    if (workPeriod == record.end() || workPeriod->is_null())
        holiday.periodText = kFullDay;
    else if (workPeriod->is_string())
        holiday.periodText = corvane::jsonString(*workPeriod);
    else
        holiday.periodError =
            std::make_exception_ptr(corvane::TypeError(QStringLiteral("放假调休记录的period不是文本")));
    return holiday;
}

void LeaveCalendar::buildIndex()
{
    // Segments start at each record's first day and at the day after its last. If record 0 covers
    // days 10 to 12 and record 1 days 11 to 15, the starts are 10, 11, 13 and 16, and their
    // records become 0, 0, 1 and -1.
    for (const Holiday& holiday : _holidays) {
        if (!holiday.dateError && holiday.firstDay <= holiday.lastDay) {
            _segmentStarts.push_back(holiday.firstDay);
            _segmentStarts.push_back(holiday.lastDay + 1);
        }
    }
    std::sort(_segmentStarts.begin(), _segmentStarts.end());
    // Records that share a boundary would otherwise leave empty segments.
    _segmentStarts.erase(std::unique(_segmentStarts.begin(), _segmentStarts.end()), _segmentStarts.end());
    // -1 marks a segment that no record covers.
    _segmentRecords.assign(_segmentStarts.size(), -1);
    for (size_t index = 0; index < _holidays.size(); ++index) {
        const Holiday& holiday = _holidays[index];
        if (holiday.dateError) {
            // Only the first faulty record is kept: a scan in list order would stop there before
            // it reached a later one.
            if (_firstDateError < 0)
                _firstDateError = int(index);
            continue;
        }
        // A reversed range added no boundaries above, so the search and loop below would have no
        // end to rely on.
        if (holiday.firstDay > holiday.lastDay)
            continue;
        // Earlier records were painted first, so a segment keeps the first record covering it.
        auto segment =
            size_t(std::lower_bound(_segmentStarts.begin(), _segmentStarts.end(), holiday.firstDay) -
                   _segmentStarts.begin());
        // Needs no check against the end of the vector, because lastDay + 1 is itself a start and
        // stops the loop.
        for (; _segmentStarts[segment] <= holiday.lastDay; ++segment) {
            if (_segmentRecords[segment] < 0)
                _segmentRecords[segment] = int(index);
        }
    }
}

int LeaveCalendar::decidingRecord(qint64 julianDay) const
{
    int covering = -1;
    // The segment holding the day is the one before the first later start. With the starts 10, 11,
    // 13 and 16, day 12 falls in the segment from 11, and day 9 lies before all of them and has no
    // record.
    const auto after = std::upper_bound(_segmentStarts.begin(), _segmentStarts.end(), julianDay);
    if (after != _segmentStarts.begin())
        covering = _segmentRecords[size_t(after - _segmentStarts.begin() - 1)];
    // Gives the outcome of a scan in list order: a faulty record 2 is raised when record 3 covers
    // the day or none does, but not when record 1 covers it.
    if (_firstDateError >= 0 && (covering < 0 || _firstDateError < covering))
        std::rethrow_exception(_holidays[size_t(_firstDateError)].dateError);
    return covering;
}

int LeaveCalendar::decidingRecord(const Moment& day) const
{
    // The date index answers for midnights only. The second test also admits a day equal to what
    // Moment::fromDate gives for its date, whatever its clock time.
    if (isLocalMidnight(day) || day == Moment::fromDate(day.date()))
        return decidingRecord(day.date().toJulianDay());
    // A day given with a time of day: the covering test on the instant itself.
    for (size_t index = 0; index < _holidays.size(); ++index) {
        const Holiday& holiday = _holidays[index];
        if (holiday.dateError)
            std::rethrow_exception(holiday.dateError);
        const Moment lower = momentOf(holiday.startDay, holiday.start).addDays(-1);
        const Moment upper = momentOf(holiday.endDay, holiday.end).addDays(1);
        // Both bounds are exclusive. A record for 1 May alone spans from after midnight on 30
        // April to before midnight on 2 May, a range of instants that the date index cannot
        // express.
        if (lower < day && day < upper)
            return int(index);
    }
    return -1;
}

bool LeaveCalendar::counts(int record, int weekday) const
{
    // A record outranks the weekday both ways: a day off removes a Monday and a working day adds a
    // Sunday. The custom list only adds days, so Monday to Friday count even if unlisted.
    if (record >= 0)
        return _holidays[size_t(record)].isWorkDay;
    return _weekdays[size_t(weekday)].listed || weekday <= 5;
}

QString LeaveCalendar::holidayWorkPeriod(int record) const
{
    // An empty text tells workPeriod that no record sets the period, so it looks at the weekday
    // instead.
    if (record < 0 || !_holidays[size_t(record)].isWorkDay)
        return {};
    const Holiday& holiday = _holidays[size_t(record)];
    // Raised only here, so a bad period in a day-off record has no effect.
    if (holiday.periodError)
        std::rethrow_exception(holiday.periodError);
    return holiday.periodText;
}

LeaveCalendar::Period LeaveCalendar::workPeriod(int record, int weekday) const
{
    const QString fromHolidays = holidayWorkPeriod(record);
    if (!fromHolidays.isEmpty())
        return period(fromHolidays);
    // Also reached when a working-day record has an empty period text.
    const Weekday& custom = _weekdays[size_t(weekday)];
    return custom.listed ? custom.period : FullDay;
}

bool LeaveCalendar::_shouldCountDay(const Moment& day) const
{
    return counts(decidingRecord(day), day.date().dayOfWeek());
}

QString LeaveCalendar::_getWorkPeriodFromHolidayRecords(const Moment& day) const
{
    return holidayWorkPeriod(decidingRecord(day));
}

double LeaveCalendar::_calculateLeaveWithWorkDaySetting(const Moment& day, const QString& leavePeriod,
                                                        bool isFirstDay, bool isLastDay) const
{
    // Does not ask whether the day counts at all: a Sunday without a record or custom entry is
    // valued as a full working day here. _shouldCountDay answers that question.
    const Period work = workPeriod(decidingRecord(day), day.date().dayOfWeek());
    return workDayValue(work, period(leavePeriod), isFirstDay, isLastDay);
}

// An empty result means that the calendar is needed. Being static, it can be asked before any
// calendar exists.
std::optional<double> LeaveCalendar::countWithoutCalendar(const LeaveDaysRequest& request)
{
    if (request.startDate.isNull() || request.endDate.isNull())
        throw corvane::FormatError(QStringLiteral("请假日期无效"));
    // The times of day take part: a start at 09:00 and an end at 08:00 on one date give 0.
    if (request.endDate < request.startDate)
        return 0.0;
    // One day is both first and last, which keeps a half period at 0.5.
    if (request.includeHolidays && _isSameDay(request.startDate, request.endDate))
        return standardValue(combined(period(request.startPeriod), period(request.endPeriod)), true, true);
    return std::nullopt;
}

double LeaveCalendar::calculateLeaveDays(const LeaveDaysRequest& request) const
{
    if (const auto direct = countWithoutCalendar(request))
        return *direct;
    const Period startPeriod = period(request.startPeriod);
    const Period endPeriod = period(request.endPeriod);
    if (_isSameDay(request.startDate, request.endDate)) {
        const int record = decidingRecord(request.startDate);
        const int weekday = request.startDate.date().dayOfWeek();
        // Tested before the period is read, so a day off gives 0 without touching its period.
        if (!counts(record, weekday))
            return 0;
        return workDayValue(workPeriod(record, weekday), combined(startPeriod, endPeriod), true, true);
    }
    // One step per calendar date, both ends included: a 23- or 25-hour day is still one day.
    const qint64 first = request.startDate.date().toJulianDay();
    const qint64 last = request.endDate.date().toJulianDay();
    // Without records or custom days, Friday "下午" to Monday "上午" gives 0.5 + 0 + 0 + 0.5 = 1. With
    // holidays included, the weekend adds two full days and the sum is 3.
    double sum = 0;
    for (qint64 day = first; day <= last; ++day) {
        const bool isFirstDay = day == first;
        const bool isLastDay = !isFirstDay && day == last;
        // The two period texts concern only the ends of the leave; the dates between are full
        // days.
        const Period leave = isFirstDay ? startPeriod : isLastDay ? endPeriod : FullDay;
        if (request.includeHolidays) {
            // The records are not consulted on this path, so their stored errors do not surface.
            sum += standardValue(leave, isFirstDay, isLastDay);
            continue;
        }
        const int record = decidingRecord(day);
        const int weekday = QDate::fromJulianDay(day).dayOfWeek();
        if (counts(record, weekday))
            sum += workDayValue(workPeriod(record, weekday), leave, isFirstDay, isLastDay);
    }
    return sum;
}

QString LeaveCalendar::_getWeekdayName(QDate day)
{
    // Qt numbers Monday as 1 and an invalid date as 0, so the unused first place keeps number and
    // index equal. Custom entries are matched against these exact texts.
    static const std::array<QString, 8> names{QString(),
                                              QStringLiteral("周一"),
                                              QStringLiteral("周二"),
                                              QStringLiteral("周三"),
                                              QStringLiteral("周四"),
                                              QStringLiteral("周五"),
                                              QStringLiteral("周六"),
                                              QStringLiteral("周日")};
    const int number = day.dayOfWeek();
    return number >= 1 && number <= 7 ? names[size_t(number)] : QString();
}

bool LeaveCalendar::_isSameDay(const Moment& a, const Moment& b)
{
    return a.date() == b.date();
}

int LeaveCalendar::periodOrder(const QString& period)
{
    if (period == QStringLiteral("上午"))
        return Morning;
    if (period == QStringLiteral("下午"))
        return Afternoon;
    if (period == kFullDay)
        return FullDay;
    // Matching is exact, so an empty text or one with extra blanks ends here.
    return Other;
}

LeaveCalendar::Period LeaveCalendar::combined(Period start, Period end)
{
    // Morning to afternoon makes a whole day. In every other pair without a full day the start
    // alone decides: "下午" with "上午" stays an afternoon.
    if (start == FullDay || end == FullDay || (start == Morning && end == Afternoon))
        return FullDay;
    return start;
}

QString LeaveCalendar::_determineSameDayLeavePeriod(const QString& startPeriod, const QString& endPeriod)
{
    // Returns the caller's own start text, so an unknown period comes back unchanged.
    return combined(period(startPeriod), period(endPeriod)) == FullDay ? kFullDay : startPeriod;
}

// A half period takes the whole first day when the leave starts in the morning, and the
// whole last day when it ends in the afternoon.
double LeaveCalendar::standardValue(Period leave, bool isFirstDay, bool isLastDay)
{
    switch (leave) {
    case FullDay:
        return 1;
    case Morning:
        // A leave of several days that starts in the morning takes the whole first day, 1; a
        // morning on the last or only day is 0.5.
        return isFirstDay && !isLastDay ? 1 : 0.5;
    case Afternoon:
        return isLastDay && !isFirstDay ? 1 : 0.5;
    case Other:
        break;
    }
    // An unknown leave period still counts as half a day here.
    return 0.5;
}

// On a half working day the leave counts 0.5 when it covers that half: "全天" always, a
// start in the morning the afternoon of the first day, an end in the afternoon the
// morning of the last day.
double LeaveCalendar::workDayValue(Period work, Period leave, bool isFirstDay, bool isLastDay)
{
    switch (work) {
    case FullDay:
        // Differs from standardValue for an unknown leave period, which counts 0 on a full working
        // day.
        return leave == Other ? 0 : standardValue(leave, isFirstDay, isLastDay);
    case Morning:
        if (leave == FullDay || leave == Morning)
            return 0.5;
        // An afternoon end on the last of several days has passed through that morning, so it
        // counts 0.5; an afternoon leave of a single day misses the morning and counts 0.
        return leave == Afternoon && isLastDay && !isFirstDay ? 0.5 : 0;
    case Afternoon:
        if (leave == FullDay || leave == Afternoon)
            return 0.5;
        return leave == Morning && isFirstDay && !isLastDay ? 0.5 : 0;
    case Other:
        break;
    }
    // An unknown working period gives 0 whatever the leave period is.
    return 0;
}

double LeaveCalendar::_calculateStandardLeave(const QString& leavePeriod, bool isFirstDay, bool isLastDay)
{
    return standardValue(period(leavePeriod), isFirstDay, isLastDay);
}

double LeaveCalendar::_calculateLeaveBasedOnWorkPeriod(const QString& workPeriod, const QString& leavePeriod,
                                                       bool isFirstDay, bool isLastDay)
{
    // Only translates the texts, so the rule for working periods stays in workDayValue alone.
    return workDayValue(period(workPeriod), period(leavePeriod), isFirstDay, isLastDay);
}
