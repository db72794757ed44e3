/*
 * Pins down how many days a leave request is worth, first through the single rules and then
 * through the complete calculation. The rule tests cover merging the two half-day periods of a
 * one-day leave, the value of a first, middle or last day, weekday names and the parsing of custom
 * work days. The table for the complete count combines these with holiday records, whose order,
 * type, period and time of day all affect the result. Further tests fix which malformed records
 * stop a count, and which requests can be answered without a calendar. Small helpers build the
 * JSON records and requests so that a table row can stay short.
 */
#include "core/errors.h"
#include "core/json.h"
#include "core/leave_calendar_probe.h"
#include "core/moment.h"
#include "services/leave_calendar.h"

#include <QTest>

using corvane::Moment;

namespace {

// These three texts are the period values that requests, records and custom work days carry; they
// are compared as text, so another spelling counts as an unknown period.
const QString am = QStringLiteral("上午");
const QString pm = QStringLiteral("下午");
const QString full = QStringLiteral("全天");

// Accepts a bare date or a date with a time; a few rows depend on the time part.
Moment at(const QString& text)
{
    return corvane::readIsoMoment(text);
}

// An empty text stands for "no records" and becomes an empty JSON array, so rows can pass
// QString().
LeaveCalendar calendar(const QString& holidaysJson, const QStringList& customWorkDays)
{
    return LeaveCalendar(corvane::parseJson(holidaysJson.isEmpty() ? QStringLiteral("[]") : holidaysJson),
                         customWorkDays);
}

// Periods stay text and are not checked here, which lets rows pass values outside the three known
// ones.
LeaveDaysRequest request(const QString& start, const QString& startPeriod, const QString& end,
                         const QString& endPeriod, bool includeHolidays)
{
    return {at(start), startPeriod, at(end), endPeriod, includeHolidays};
}

// One holiday record in its stored form; an empty period leaves the key out.
QString holiday(const QString& start, const QString& end, const QString& type, const QString& period = {})
{
    QString record = QStringLiteral(R"({"startDate":"%1","endDate":"%2","type":"%3")").arg(start, end, type);
    // The period is inserted as raw JSON, so callers bring their own quotes. That is how a row can
    // store null or the number 1, giving "period":1, next to ordinary texts.
    if (!period.isEmpty())
        record += QStringLiteral(R"(,"period":%1)").arg(period);
    return record + QLatin1Char('}');
}

// Keeps the given order, which matters because the first record covering a day decides about it.
QString list(const QStringList& records)
{
    return QLatin1Char('[') + records.join(QLatin1Char(',')) + QLatin1Char(']');
}

// A record of the first type turns a day into a day off, one of the second type turns it into a
// working day.
const QString restDay = QStringLiteral("休息日");
const QString workDay = QStringLiteral("工作日");

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row.
class TestLeaveDayCount : public QObject {
    Q_OBJECT

private slots:
    void combinedPeriodOfOneDay_data();
    void combinedPeriodOfOneDay();
    void calendarDayValues_data();
    void calendarDayValues();
    void workingDayValues_data();
    void workingDayValues();
    void weekdayNames();
    void customWorkDayPairs_data();
    void customWorkDayPairs();
    void count_data();
    void count();
    void failures_data();
    void failures();
    void casesThatReadNothing();
    void workPeriodFromHolidayRecords();
};

// The rule behind the rows: a whole day on either side gives a whole day, morning to afternoon
// gives a whole day, and other combinations keep the start period.
void TestLeaveDayCount::combinedPeriodOfOneDay_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");
    QTest::addRow("全天 start wins") << full << am << full;
    QTest::addRow("全天 end wins") << pm << full << full;
    QTest::addRow("morning to afternoon") << am << pm << full;
    QTest::addRow("morning only") << am << am << am;
    QTest::addRow("afternoon only") << pm << pm << pm;
    // The reversed pair is not an error; the end period is simply dropped.
    QTest::addRow("afternoon to morning keeps start") << pm << am << pm;
    QTest::addRow("unknown start kept") << QStringLiteral("晚上") << am << QStringLiteral("晚上");
}

void TestLeaveDayCount::combinedPeriodOfOneDay()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, expected);
    // The order of the arguments matters: morning then afternoon is a whole day, afternoon then
    // morning just an afternoon.
    QCOMPARE(LeaveCalendarProbe::determineSameDayLeavePeriod(start, end), expected);
}

// Values for counting by calendar, where work periods play no part. What a half day is worth
// depends on the side of the leave it is on.
void TestLeaveDayCount::calendarDayValues_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<double>("oneDay");
    QTest::addColumn<double>("firstDay");
    QTest::addColumn<double>("lastDay");
    QTest::addRow("全天") << full << 1.0 << 1.0 << 1.0;
    // Leave that starts in the morning takes the whole first day, 1.0, while leave that ends in
    // the morning takes half of the last one, 0.5. The afternoon row is the mirror image.
    QTest::addRow("上午") << am << 0.5 << 1.0 << 0.5;
    QTest::addRow("下午") << pm << 0.5 << 0.5 << 1.0;
    // An unknown period is worth half a day in each position here, unlike on working days, where
    // it is worth nothing.
    QTest::addRow("other text") << QStringLiteral("晚上") << 0.5 << 0.5 << 0.5;
}

void TestLeaveDayCount::calendarDayValues()
{
    QFETCH(QString, period);
    QFETCH(double, oneDay);
    QFETCH(double, firstDay);
    QFETCH(double, lastDay);
    // The two flags say whether the day is the first and the last of the leave; both are true for
    // a one-day leave.
    QCOMPARE(LeaveCalendarProbe::calculateStandardLeave(period, true, true), oneDay);
    QCOMPARE(LeaveCalendarProbe::calculateStandardLeave(period, true, false), firstDay);
    QCOMPARE(LeaveCalendarProbe::calculateStandardLeave(period, false, true), lastDay);
}

// Here the value is the overlap between the hours worked that day and the hours the leave covers,
// so a half working day can never give more than 0.5.
void TestLeaveDayCount::workingDayValues_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<double>("oneDay");
    QTest::addColumn<double>("firstDay");
    QTest::addColumn<double>("lastDay");
    QTest::addColumn<double>("middleDay"); // -1: never asked
    QTest::addRow("whole day, 全天") << full << full << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::addRow("whole day, 上午") << full << am << 0.5 << 1.0 << 0.5 << -1.0;
    QTest::addRow("whole day, 下午") << full << pm << 0.5 << 0.5 << 1.0 << -1.0;
    QTest::addRow("morning, 全天") << am << full << 0.5 << 0.5 << 0.5 << 0.5;
    QTest::addRow("morning, 上午") << am << am << 0.5 << 0.5 << 0.5 << -1.0;
    // Morning work against an afternoon period: leave beginning in the afternoon misses the work,
    // 0.0, but leave ending in the afternoon has already covered the morning, 0.5.
    QTest::addRow("morning, 下午") << am << pm << 0.0 << 0.0 << 0.5 << -1.0;
    QTest::addRow("afternoon, 全天") << pm << full << 0.5 << 0.5 << 0.5 << 0.5;
    QTest::addRow("afternoon, 下午") << pm << pm << 0.5 << 0.5 << 0.5 << -1.0;
    // The reverse case: leave beginning in the morning runs on through the afternoon shift, 0.5,
    // while leave ending in the morning stops before it, 0.0.
    QTest::addRow("afternoon, 上午") << pm << am << 0.0 << 0.5 << 0.0 << -1.0;
    QTest::addRow("empty work period") << QString() << full << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::addRow("unknown work period") << QStringLiteral("晚上") << full << 0.0 << 0.0 << 0.0 << 0.0;
    // A whole working day is still worth 0.0 when the leave period is not recognised.
    QTest::addRow("unknown leave period") << full << QStringLiteral("晚上") << 0.0 << 0.0 << 0.0 << -1.0;
}

void TestLeaveDayCount::workingDayValues()
{
    QFETCH(QString, work);
    QFETCH(QString, leave);
    QFETCH(double, oneDay);
    QFETCH(double, firstDay);
    QFETCH(double, lastDay);
    QFETCH(double, middleDay);
    QCOMPARE(LeaveCalendarProbe::calculateLeaveBasedOnWorkPeriod(work, leave, true, true), oneDay);
    QCOMPARE(LeaveCalendarProbe::calculateLeaveBasedOnWorkPeriod(work, leave, true, false), firstDay);
    QCOMPARE(LeaveCalendarProbe::calculateLeaveBasedOnWorkPeriod(work, leave, false, true), lastDay);
    // Middle days are tabulated just for whole-day leave, since a day inside a longer leave is
    // fully covered; the other rows hold a negative marker and are skipped.
    if (middleDay >= 0)
        QCOMPARE(LeaveCalendarProbe::calculateLeaveBasedOnWorkPeriod(work, leave, false, false), middleDay);
}

// The names have to match exactly, because custom work days are written with them.
void TestLeaveDayCount::weekdayNames()
{
    const QStringList expected{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                               QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                               QStringLiteral("周日")};
    QStringList names;
    for (int day = 6; day <= 12; ++day) // Monday 2024-05-06 to Sunday 2024-05-12
        names << LeaveCalendarProbe::getWeekdayName(QDate(2024, 5, day));
    QCOMPARE(names, expected);
    // One minute before midnight still belongs to the same date, so the time part must be ignored.
    QVERIFY(LeaveCalendarProbe::isSameDay(at(QStringLiteral("2024-05-06T23:59")),
                                          at(QStringLiteral("2024-05-06"))));
    QVERIFY(
        !LeaveCalendarProbe::isSameDay(at(QStringLiteral("2024-05-07")), at(QStringLiteral("2024-05-06"))));
}

// The text is split at the dash into weekday and period. No dash means a whole day, whereas a dash
// with nothing after it leaves the period empty, and that difference changes the count later.
void TestLeaveDayCount::customWorkDayPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("period");
    QTest::addRow("weekday and period") << QStringLiteral("周六-上午") << QStringLiteral("周六") << am;
    QTest::addRow("bare weekday is 全天") << QStringLiteral("周六") << QStringLiteral("周六") << full;
    QTest::addRow("nothing after the dash") << QStringLiteral("周六-") << QStringLiteral("周六") << QString();
    // The third part is dropped instead of becoming part of the period.
    QTest::addRow("split at every dash") << QStringLiteral("周六-下午-x") << QStringLiteral("周六") << pm;
    // Blanks survive on both parts, so such an entry does not equal a plain weekday name.
    QTest::addRow("no trimming") << QStringLiteral(" 周六 - 上午") << QStringLiteral(" 周六 ")
                                 << QStringLiteral(" 上午");
}

void TestLeaveDayCount::customWorkDayPairs()
{
    QFETCH(QString, text);
    QFETCH(QString, day);
    QFETCH(QString, period);
    const CustomWorkDay pair = CustomWorkDay::fromText(text);
    QCOMPARE(pair.day, day);
    QCOMPARE(pair.period, period);
}

// Week of Monday 2024-05-06 .. Sunday 2024-05-12; 2024-10-01 is a Tuesday.
void TestLeaveDayCount::count_data()
{
    // Periods and dates are given separately for both ends; the expected value is in days, in
    // steps of one half.
    QTest::addColumn<QString>("holidays");
    QTest::addColumn<QStringList>("customWorkDays");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("startPeriod");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("endPeriod");
    QTest::addColumn<bool>("includeHolidays");
    QTest::addColumn<double>("expected");

    const QStringList none;
    const QString mon = QStringLiteral("2024-05-06");
    const QString wed = QStringLiteral("2024-05-08");
    const QString fri = QStringLiteral("2024-05-10");
    const QString sat = QStringLiteral("2024-05-11");
    const QString sun = QStringLiteral("2024-05-12");
    const QString nextMon = QStringLiteral("2024-05-13");
    // Makes Saturday a working day with work in the morning only.
    const QStringList saturdayMorning{QStringLiteral("周六-上午")};

    // A reversed range is worth zero and raises no error.
    QTest::addRow("start after end") << QString() << none << fri << full << QStringLiteral("2024-05-09")
                                     << full << false << 0.0;
    QTest::addRow("Monday 上午 to 下午") << QString() << none << mon << am << mon << pm << false << 1.0;
    QTest::addRow("Monday 上午 to 上午") << QString() << none << mon << am << mon << am << false << 0.5;
    // The periods merge to an afternoon, so the day gives 0.5 and not zero.
    QTest::addRow("Monday 下午 to 上午 is 下午")
        << QString() << none << mon << pm << mon << am << false << 0.5;
    QTest::addRow("Monday 上午 to 全天") << QString() << none << mon << am << mon << full << false << 1.0;
    QTest::addRow("Saturday is no working day")
        << QString() << none << sat << full << sat << full << false << 0.0;
    // With the flag set, days are counted by calendar and a weekend day is worth as much as any
    // other.
    QTest::addRow("Saturday with holidays, 全天")
        << QString() << none << sat << full << sat << full << true << 1.0;
    QTest::addRow("Saturday with holidays, half")
        << QString() << none << sat << am << sat << am << true << 0.5;
    QTest::addRow("custom Saturday morning, 全天")
        << QString() << saturdayMorning << sat << full << sat << full << false << 0.5;
    // The day is a working day, but the leave lies in the half that is not worked.
    QTest::addRow("custom Saturday morning, 下午")
        << QString() << saturdayMorning << sat << pm << sat << pm << false << 0.0;
    // Friday 1.0, Saturday morning 0.5, Sunday 0.0 and Monday 1.0 make 2.5.
    QTest::addRow("custom Saturday morning, middle day")
        << QString() << saturdayMorning << fri << full << nextMon << full << false << 2.5;
    QTest::addRow("custom bare Saturday is whole")
        << QString() << QStringList{QStringLiteral("周六")} << sat << full << sat << full << false << 1.0;
    // The empty period makes Saturday worth nothing, leaving Friday and Monday: 2.0. Without the
    // dash it would be a whole day.
    QTest::addRow("custom Saturday with empty period") << QString() << QStringList{QStringLiteral("周六-")}
                                                       << fri << full << nextMon << full << false << 2.0;
    // Two entries name Sunday; the first one, for the morning, is used and the later whole day has
    // no effect.
    QTest::addRow("first custom entry of a weekday decides")
        << QString() << QStringList{QStringLiteral("周日-上午"), QStringLiteral("周日-全天")} << sun << full
        << sun << full << false << 0.5;
    // Half of Friday and half of Monday; the weekend between them adds nothing.
    QTest::addRow("Friday 下午 to Monday 上午")
        << QString() << none << fri << pm << nextMon << am << false << 1.0;
    // The same leave by calendar: 0.5 + 1.0 + 1.0 + 0.5 = 3.0.
    QTest::addRow("Friday 下午 to Monday 上午 with holidays")
        << QString() << none << fri << pm << nextMon << am << true << 3.0;
    QTest::addRow("Monday 上午 to Friday 下午")
        << QString() << none << mon << am << fri << pm << false << 5.0;
    // Half of Monday, three whole middle days and half of Friday: 0.5 + 3.0 + 0.5 = 4.0.
    QTest::addRow("Monday 下午 to Friday 上午")
        << QString() << none << mon << pm << fri << am << false << 4.0;
    // The afternoon belongs to Saturday, which is worth nothing. It is not carried over to Monday,
    // so Monday to Wednesday count in full: 3.0.
    QTest::addRow("start on a Saturday afternoon")
        << QString() << none << sat << pm << QStringLiteral("2024-05-15") << full << false << 3.0;
    QTest::addRow("start on a Saturday morning")
        << QString() << none << sat << am << QStringLiteral("2024-05-15") << full << false << 3.0;
    QTest::addRow("休息日 over a Wednesday")
        << list({holiday(wed, wed, restDay)}) << none << mon << full << fri << full << false << 4.0;
    // The record makes Sunday a whole working day, so Sunday and Monday give 2.0 while Saturday
    // stays free.
    QTest::addRow("工作日 over a Sunday")
        << list({holiday(sun, sun, workDay)}) << none << sat << full << nextMon << full << false << 2.0;
    QTest::addRow("工作日 Sunday morning") << list({holiday(sun, sun, workDay, QStringLiteral("\"上午\""))})
                                           << none << sat << full << nextMon << full << false << 1.5;
    QTest::addRow("工作日 Sunday afternoon, leave in the morning")
        << list({holiday(sun, sun, workDay, QStringLiteral("\"下午\""))}) << none << sun << am << sun << am
        << false << 0.0;
    // Null acts like a missing period: the record stands for a whole day, and the custom Saturday
    // morning is not consulted.
    QTest::addRow("工作日 with null period is whole")
        << list({holiday(sat, sat, workDay, QStringLiteral("null"))}) << saturdayMorning << sat << full << sat
        << full << false << 1.0;
    // An empty text differs from null: the record still makes the day count, but its hours come
    // from the custom Saturday entry, hence 0.5.
    QTest::addRow("工作日 with empty period takes the custom day")
        << list({holiday(sat, sat, workDay, QStringLiteral("\"\""))}) << saturdayMorning << sat << full << sat
        << full << false << 0.5;
    // The unknown period is kept as it is and matches no working hours, so the day counts but is
    // worth 0.0.
    QTest::addRow("工作日 with unknown period")
        << list({holiday(sat, sat, workDay, QStringLiteral("\"晚上\""))}) << none << sat << full << sat
        << full << false << 0.0;
    QTest::addRow("record without type is a day off")
        << QStringLiteral(R"([{"startDate":"2024-05-08","endDate":"2024-05-08"}])") << none << wed << full
        << wed << full << false << 0.0;
    // Both records cover Wednesday. The day off comes first in the list and wins, leaving four
    // days.
    QTest::addRow("earlier record decides whether the day counts")
        << list({holiday(wed, wed, restDay), holiday(mon, fri, workDay)}) << none << mon << full << fri
        << full << false << 4.0;
    // With the order turned round the day off on Wednesday is not reached, so five mornings count:
    // 5 × 0.5 = 2.5.
    QTest::addRow("earlier record decides the work period")
        << list({holiday(mon, fri, workDay, QStringLiteral("\"上午\"")), holiday(wed, wed, restDay)}) << none
        << mon << full << fri << full << false << 2.5;
    QTest::addRow("holidays ignored with includeHolidays")
        << list({holiday(wed, wed, restDay)}) << none << mon << full << fri << full << true << 5.0;

    // Runs from a Tuesday to the following Monday, so both of its ends are weekdays and a zero
    // there comes from the record, not from a weekend.
    const QString national =
        list({holiday(QStringLiteral("2024-10-01"), QStringLiteral("2024-10-07"), restDay)});
    QTest::addRow("record covers its first day") << national << none << QStringLiteral("2024-10-01") << full
                                                 << QStringLiteral("2024-10-01") << full << false << 0.0;
    QTest::addRow("record covers its last day") << national << none << QStringLiteral("2024-10-07") << full
                                                << QStringLiteral("2024-10-07") << full << false << 0.0;
    QTest::addRow("day before the record") << national << none << QStringLiteral("2024-09-30") << full
                                           << QStringLiteral("2024-09-30") << full << false << 1.0;
    QTest::addRow("day after the record") << national << none << QStringLiteral("2024-10-08") << full
                                          << QStringLiteral("2024-10-08") << full << false << 1.0;
    // Only 30 September and 8 October remain on either side of the record: 2.0.
    QTest::addRow("leave around the record") << national << none << QStringLiteral("2024-09-30") << full
                                             << QStringLiteral("2024-10-08") << full << false << 2.0;
    // An end time of noon makes the record cover 8 October as well, so just 30 September is left.
    // With a bare end date the same leave gives 2.0.
    QTest::addRow("record ending at noon reaches the next date")
        << list({holiday(QStringLiteral("2024-10-01"), QStringLiteral("2024-10-07T12:00"), restDay)}) << none
        << QStringLiteral("2024-09-30") << full << QStringLiteral("2024-10-08") << full << false << 1.0;
    // A start at noon still takes in the whole of 30 September, leaving 8 October alone.
    QTest::addRow("record starting at noon covers its start date")
        << list({holiday(QStringLiteral("2024-09-30T12:00"), QStringLiteral("2024-10-07"), restDay)}) << none
        << QStringLiteral("2024-09-30") << full << QStringLiteral("2024-10-08") << full << false << 1.0;
    // The date is the one from the row for the day before the record, which gives 1.0. Given at
    // noon instead of midnight it falls under the record, so the time of a one-day leave takes
    // part in the comparison.
    QTest::addRow("one-day leave given at noon, covered by the record's widening")
        << national << none << QStringLiteral("2024-09-30T12:00") << full
        << QStringLiteral("2024-09-30T18:00") << full << false << 0.0;
}

void TestLeaveDayCount::count()
{
    QFETCH(QString, holidays);
    QFETCH(QStringList, customWorkDays);
    QFETCH(QString, start);
    QFETCH(QString, startPeriod);
    QFETCH(QString, end);
    QFETCH(QString, endPeriod);
    QFETCH(bool, includeHolidays);
    QFETCH(double, expected);
    const LeaveCalendar days = calendar(holidays, customWorkDays);
    // The values are multiples of 0.5, which a double holds exactly, so sums do not drift.
    QCOMPARE(days.calculateLeaveDays(request(start, startPeriod, end, endPeriod, includeHolidays)), expected);
}

// Records are read one after another until one covers the day, so a malformed record matters only
// when the search gets to it. The rows show both outcomes.
void TestLeaveDayCount::failures_data()
{
    QTest::addColumn<QString>("holidays");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("includeHolidays");
    QTest::addColumn<QString>("error"); // empty: the count succeeds
    QTest::addColumn<double>("expected");

    // Slashes are not an accepted date form; the message is expected to quote the text as stored.
    const QString slashes =
        QStringLiteral(R"({"startDate":"2024/10/01","endDate":"2024-10-07","type":"休息日"})");
    const QString wed = holiday(QStringLiteral("2024-05-08"), QStringLiteral("2024-05-08"), restDay);
    const QString slashError = QStringLiteral("无效的日期格式: 2024/10/01");
    const QString mon = QStringLiteral("2024-05-06");

    // The bad record is for October and the leave is in May, yet the count fails, because the date
    // must be read before it can be ruled out.
    QTest::addRow("refused date fails a working-day count")
        << list({slashes}) << mon << mon << false << slashError << 0.0;
    QTest::addRow("refused date fails a longer count")
        << list({slashes}) << mon << QStringLiteral("2024-05-07") << false << slashError << 0.0;
    // Counting by calendar does not consult the records, so Monday and Tuesday give 2.0.
    QTest::addRow("refused date harmless with holidays")
        << list({slashes}) << mon << QStringLiteral("2024-05-07") << true << QString() << 2.0;
    // Wednesday is settled by the first record and the search ends there; the next row swaps the
    // two and fails.
    QTest::addRow("bad record after the covering one is never read")
        << list({wed, slashes}) << QStringLiteral("2024-05-08") << QStringLiteral("2024-05-08") << false
        << QString() << 0.0;
    QTest::addRow("bad record before the covering one fails")
        << list({slashes, wed}) << QStringLiteral("2024-05-08") << QStringLiteral("2024-05-08") << false
        << slashError << 0.0;
    QTest::addRow("impossible date refused")
        << QStringLiteral(R"([{"startDate":"2024-02-30","endDate":"2024-03-01","type":"休息日"}])") << mon
        << mon << false << QStringLiteral("无效的日期格式: 2024-02-30") << 0.0;
    // A date without dashes and one with a blank before the time are both understood. The result
    // 0.0 proves it: had the record not covered Monday, the day would count as 1.0.
    QTest::addRow("compact date form read")
        << QStringLiteral(R"([{"startDate":"20240506","endDate":"2024-05-06 00:00","type":"休息日"}])") << mon
        << mon << false << QString() << 0.0;
    QTest::addRow("missing start date")
        << QStringLiteral(R"([{"endDate":"2024-05-08","type":"休息日"}])") << mon << mon << false
        << QStringLiteral("放假调休记录缺少startDate") << 0.0;
    // Null is reported as missing, whereas the number in the next row gets a message about its
    // type.
    QTest::addRow("null end date") << QStringLiteral(R"([{"startDate":"2024-05-08","endDate":null}])") << mon
                                   << mon << false << QStringLiteral("放假调休记录缺少endDate") << 0.0;
    QTest::addRow("end date not a text")
        << QStringLiteral(R"([{"startDate":"2024-05-08","endDate":20240508}])") << mon << mon << false
        << QStringLiteral("放假调休记录的endDate不是文本") << 0.0;

    // A working-day record for a Sunday whose period is the number 1 instead of a text.
    const QString badPeriod =
        holiday(QStringLiteral("2024-05-12"), QStringLiteral("2024-05-12"), workDay, QStringLiteral("1"));
    // The leave spans that Sunday, so its period has to be read and the count fails.
    QTest::addRow("工作日 period not a text fails its counted day")
        << list({badPeriod}) << QStringLiteral("2024-05-10") << QStringLiteral("2024-05-13") << false
        << QStringLiteral("放假调休记录的period不是文本") << 0.0;
    // Monday to Friday does not touch the Sunday, so the period is not looked at and five days are
    // counted.
    QTest::addRow("工作日 period not a text harmless on other days")
        << list({badPeriod}) << mon << QStringLiteral("2024-05-10") << false << QString() << 5.0;
    // A day off has no working hours to look up, so its period is not read; Friday and Monday give
    // 2.0.
    QTest::addRow("休息日 period not a text is harmless")
        << list({holiday(QStringLiteral("2024-05-12"), QStringLiteral("2024-05-12"), restDay,
                         QStringLiteral("1"))})
        << QStringLiteral("2024-05-10") << QStringLiteral("2024-05-13") << false << QString() << 2.0;
}

void TestLeaveDayCount::failures()
{
    QFETCH(QString, holidays);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, includeHolidays);
    QFETCH(QString, error);
    QFETCH(double, expected);
    const LeaveCalendar days = calendar(holidays, {});
    const LeaveDaysRequest leave = request(start, full, end, full, includeHolidays);
    QString raised;
    // No count is negative, so a result that was never assigned cannot pass for a real one.
    double counted = -1;
    try {
        counted = days.calculateLeaveDays(leave);
    } catch (const corvane::Error& failure) {
        raised = failure.message();
    }
    // Catches both kinds of surprise: an error where none was expected and a success where one
    // was. The number is compared only if the row expects success.
    QCOMPARE(raised, error);
    if (error.isEmpty())
        QCOMPARE(counted, expected);
}

// The static function answers requests that need neither records nor custom work days and returns
// nullopt for the rest, so a caller can tell when a calendar has to be built.
void TestLeaveDayCount::casesThatReadNothing()
{
    // Runs from morning to afternoon, which merges to a whole day when both dates are equal.
    const auto direct = [](const QString& start, const QString& end, bool includeHolidays) {
        return LeaveCalendar::countWithoutCalendar(request(start, am, end, pm, includeHolidays));
    };
    QCOMPARE(direct(QStringLiteral("2024-05-10"), QStringLiteral("2024-05-09"), false),
             std::optional<double>(0.0));
    // One day counted by calendar depends on the periods alone, so Saturday gives 1.0 at once.
    QCOMPARE(direct(QStringLiteral("2024-05-11"), QStringLiteral("2024-05-11"), true),
             std::optional<double>(1.0));
    // Without the flag, it has to be known whether Saturday is worked, so there is no direct
    // answer.
    QCOMPARE(direct(QStringLiteral("2024-05-11"), QStringLiteral("2024-05-11"), false), std::nullopt);
    // More than one day also gets no direct answer, even with the flag set.
    QCOMPARE(direct(QStringLiteral("2024-05-10"), QStringLiteral("2024-05-11"), true), std::nullopt);
}

void TestLeaveDayCount::workPeriodFromHolidayRecords()
{
    // Saturday is worked in the afternoon, Sunday is worked with no period given, and Monday is a
    // day off.
    const LeaveCalendar days =
        calendar(list({holiday(QStringLiteral("2024-05-11"), QStringLiteral("2024-05-11"), workDay,
                               QStringLiteral("\"下午\"")),
                       holiday(QStringLiteral("2024-05-12"), QStringLiteral("2024-05-12"), workDay),
                       holiday(QStringLiteral("2024-05-13"), QStringLiteral("2024-05-13"), restDay)}),
                 {});
    QCOMPARE(days._getWorkPeriodFromHolidayRecords(at(QStringLiteral("2024-05-11"))), pm);
    QCOMPARE(days._getWorkPeriodFromHolidayRecords(at(QStringLiteral("2024-05-12"))), full);
    // A day off and, in the next line, a date without a record both give an empty period, so the
    // result alone does not tell the two apart.
    QCOMPARE(days._getWorkPeriodFromHolidayRecords(at(QStringLiteral("2024-05-13"))), QString());
    QCOMPARE(days._getWorkPeriodFromHolidayRecords(at(QStringLiteral("2024-05-14"))), QString());
    QVERIFY(days._shouldCountDay(at(QStringLiteral("2024-05-12"))));
    // Monday would normally be worked; the record overrides the weekday.
    QVERIFY(!days._shouldCountDay(at(QStringLiteral("2024-05-13"))));
    // Saturday's work is in the afternoon and the leave begins that morning and goes on to later
    // days, so it covers the shift: 0.5. As a one-day morning leave it would be 0.0.
    QCOMPARE(days._calculateLeaveWithWorkDaySetting(at(QStringLiteral("2024-05-11")), am, true, false), 0.5);
}

// Defines a main() of its own, so this test has to be built as a separate executable.
QTEST_GUILESS_MAIN(TestLeaveDayCount)
#include "test_leave_day_count.moc"
