// The year share and the annual use of a leave record as the statistics cards and both
// workbooks count them: the year share's branches and its tolerance, annual leave across
// the year's end, members and the rule where the cards and the workbooks differ.

#include "core/record_fixtures.h"
#include "services/year_figures.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace year_figures;

// QTest::addColumn and QFETCH carry these types through Qt's meta-type system; the macro has to
// stand at global scope, so outside the namespace below.
Q_DECLARE_METATYPE(LeaveRecord)
Q_DECLARE_METATYPE(year_figures::CountingRule)
Q_DECLARE_METATYPE(LeaveCalendar)

namespace {

// days is stored as given and not worked out from the dates, so a row can set the two against each
// other.
LeaveRecord leave(const QString& id, QDate start, QDate end, double days,
                  const QString& type = QStringLiteral("事假"), bool revoked = false)
{
    LeaveRecord record = corvane::test::leaveBetween(id, u"E1"_s, u"甲"_s, start, end, days, type);
    record.isRevoked = revoked;
    return record;
}

// Friday 27 December 2024 to Friday 3 January 2025: 8 natural days (5 in 2024, 3 in 2025)
// and, Monday to Friday, 6 working days (3 and 3).
LeaveRecord crossYear(double days, bool revoked = false)
{
    return leave(u"x"_s, {2024, 12, 27}, {2025, 1, 3}, days, QStringLiteral("事假"), revoked);
}

// The two records across the turn of 2024: from the afternoon of 31 December to 2 January,
// and from 30 December to the morning of 1 January; 2.5 days each, in natural days too.
LeaveRecord fromNewYearsEveAfternoon()
{
    LeaveRecord record = leave(u"a"_s, {2024, 12, 31}, {2025, 1, 2}, 2.5, QStringLiteral("年假"));
    record.startPeriod = QStringLiteral("下午");
    return record;
}
LeaveRecord toNewYearsMorning()
{
    LeaveRecord record = leave(u"b"_s, {2024, 12, 30}, {2025, 1, 1}, 2.5, QStringLiteral("年假"));
    record.endPeriod = QStringLiteral("上午");
    return record;
}

// A calendar with one holiday record on the day: a day off, or a working half day.
LeaveCalendar oneDay(const char* day, const char* type, const char* period = nullptr)
{
    corvane::Json record = corvane::Json::object();
    record["id"] = "1";
    record["startDate"] = day;
    record["endDate"] = day;
    record["type"] = type;
    // The key is written only when a period is given; without it the record covers the whole day,
    // as the holiday rows of partDaysInYear_data() expect.
    if (period)
        record["period"] = period;
    corvane::Json records = corvane::Json::array();
    records.push_back(record);
    return LeaveCalendar(records, QStringList{});
}

} // namespace

// QCOMPARE compares doubles with a relative tolerance of about 1e-12, fine enough to tell 8 + 2e-9
// from 8. An expected 0 matches only an exact zero.
class TestYearFigures final : public QObject {
    Q_OBJECT

private slots:
    void yearShare_data()
    {
        QTest::addColumn<LeaveRecord>("record");
        QTest::addColumn<QList<int>>("years");
        QTest::addColumn<bool>("member");
        QTest::addColumn<double>("expected");
        const QList<int> both{2024, 2025};
        // An empty list sets no limit: the 7 stored days come back, although 7 is below the 8
        // natural days and would otherwise choose working days.
        QTest::addRow("no years: stored days") << crossYear(7) << QList<int>{} << false << 7.0;
        // 6 is below 8, so working days are added up over the years: 3 + 3. That equals the stored
        // days here; the row for 2025 alone tells the two apart.
        QTest::addRow("below natural: working days") << crossYear(6) << both << false << 6.0;
        // Over 2024 alone the three branches differ: 3 working days, 5 natural, 8 stored.
        const QList<int> y2024{2024};
        // The stored days are compared with the natural days of the whole record, 8, and not with
        // the 5 that fall into 2024. 7.999999998 is below 8 by more than the tolerance, which lies
        // between 0.5e-9 and 2e-9.
        QTest::addRow("just beyond the tolerance below: working days")
            << crossYear(8 - 2e-9) << y2024 << false << 3.0;
        QTest::addRow("within the tolerance below: natural days")
            << crossYear(8 - 0.5e-9) << y2024 << false << 5.0;
        QTest::addRow("within the tolerance above: natural days")
            << crossYear(8 + 0.5e-9) << y2024 << false << 5.0;
        // Above the natural days no share is worked out: the stored value comes back whole, with
        // its 2e-9, and is not rounded to 8.
        QTest::addRow("beyond the tolerance above: stored once")
            << crossYear(8 + 2e-9) << y2024 << false << 8 + 2e-9;
        QTest::addRow("natural days of both parts") << crossYear(8) << both << false << 8.0;
        // All 10 days count for 2025, though only 3 natural days of the record fall into it.
        QTest::addRow("above natural, one year: stored once")
            << crossYear(10) << QList<int>{2025} << false << 10.0;
        QTest::addRow("working days of one part") << crossYear(6) << QList<int>{2025} << false << 3.0;
        QTest::addRow("natural days of one part") << crossYear(8) << QList<int>{2024} << false << 5.0;
        QTest::addRow("revoked: the stored days choose, then negated")
            << crossYear(6, true) << both << false << -6.0;
        // This row shows the order of steps: 8 equals the natural days and gives 5, then -5.
        // Negating first would put -8 below 8 and choose the 3 working days.
        QTest::addRow("revoked natural branch") << crossYear(8, true) << QList<int>{2024} << false << -5.0;
        QTest::addRow("member: stored days once") << crossYear(6) << both << true << 6.0;
        QTest::addRow("member outside the years") << crossYear(6) << QList<int>{2023} << true << 0.0;
        QTest::addRow("one-year record in the years")
            << leave(u"a"_s, {2024, 5, 6}, {2024, 5, 6}, 0.5) << QList<int>{2024} << false << 0.5;
        // The 2.5 stored days equal the natural days with the half day counted, so the natural
        // branch adds 0.5 for 2024 and 2 for 2025.
        QTest::addRow("from the afternoon of 31 December: 0.5 + 2")
            << fromNewYearsEveAfternoon() << both << false << 2.5;
        QTest::addRow("to the morning of 1 January: 2 + 0.5") << toNewYearsMorning() << both << false << 2.5;
        QTest::addRow("member across the turn: stored days once")
            << fromNewYearsEveAfternoon() << both << true << 2.5;
        QTest::addRow("one-year record outside")
            << leave(u"a"_s, {2024, 5, 6}, {2024, 5, 6}, 0.5) << QList<int>{2025} << false << 0.0;
    }
    void yearShare()
    {
        QFETCH(LeaveRecord, record);
        QFETCH(QList<int>, years);
        QFETCH(bool, member);
        QFETCH(double, expected);
        // The default calendar holds no holiday records, so working days are Monday to Friday and
        // 1 January 2025, a Wednesday, counts as one.
        QCOMPARE(year_figures::yearShare(LeaveCalendar(), record, years, member), expected);
    }

    void annualUse_data()
    {
        QTest::addColumn<LeaveRecord>("record");
        QTest::addColumn<QList<int>>("years");
        QTest::addColumn<bool>("member");
        QTest::addColumn<CountingRule>("rule");
        QTest::addColumn<double>("expected");
        // Monday 30 December 2024 to Friday 3 January 2025, ending in the morning.
        LeaveRecord turn = leave(u"t"_s, {2024, 12, 30}, {2025, 1, 3}, 4.5, QStringLiteral("年假"));
        // 30 and 31 December give 2 days; 1 and 2 January with the morning of the 3rd give 2.5,
        // together 4.5.
        turn.endPeriod = QStringLiteral("上午");
        LeaveRecord revoked = turn;
        revoked.isRevoked = true;
        // The stored 9 days do not fit the Monday and Tuesday of the dates, so the result shows
        // which was used: 2 counted days for a non-member.
        const LeaveRecord inside = leave(u"i"_s, {2025, 3, 3}, {2025, 3, 4}, 9, QStringLiteral("年假"));
        const CountingRule cards = kCardsRule;
        const CountingRule workbooks = kQueryWorkbookRule;
        QTest::addRow("part inside the year, cut start whole")
            << turn << QList<int>{2025} << false << cards << 2.5;
        QTest::addRow("both years") << turn << QList<int>{2024, 2025} << false << cards << 4.5;
        QTest::addRow("revoked subtracts") << revoked << QList<int>{2025} << false << cards << -2.5;
        QTest::addRow("counted, not stored, inside one year")
            << inside << QList<int>{2025} << false << cards << 2.0;
        QTest::addRow("member: stored days once") << turn << QList<int>{2024, 2025} << true << cards << 4.5;
        QTest::addRow("member elsewhere") << turn << QList<int>{2023} << true << cards << 0.0;
        // A member's record from the year before: the cards count it where it touches the
        // year, the workbooks only in the year it starts.
        QTest::addRow("cards: member's record touching the year")
            << turn << QList<int>{2025} << true << cards << 4.5;
        // The record starts on 30 December 2024, so under this rule 2025 gets 0, where the cards
        // rule just above gives the full 4.5.
        QTest::addRow("workbooks: member's record started the year before")
            << turn << QList<int>{2025} << true << workbooks << 0.0;
        QTest::addRow("workbooks: member's record started in the year")
            << turn << QList<int>{2024} << true << workbooks << 4.5;
        QTest::addRow("workbooks: revoked member's record")
            << revoked << QList<int>{2024} << true << workbooks << -4.5;
        QTest::addRow("workbooks: non-members as the cards")
            << turn << QList<int>{2025} << false << workbooks << 2.5;
        QTest::addRow("yearly workbook: member's record started the year before")
            << turn << QList<int>{2025} << true << kYearlyWorkbookRule << 0.0;
        QTest::addRow("the afternoon of 31 December is half a day used")
            << fromNewYearsEveAfternoon() << QList<int>{2024} << false << cards << 0.5;
        QTest::addRow("the morning of 1 January is half a day used")
            << toNewYearsMorning() << QList<int>{2025} << false << cards << 0.5;
        // Only half a day falls into 2024, but a member's record counts with all its 2.5 stored
        // days.
        QTest::addRow("member across the turn: stored days, not cut")
            << fromNewYearsEveAfternoon() << QList<int>{2024} << true << cards << 2.5;
    }
    void annualUse()
    {
        QFETCH(LeaveRecord, record);
        QFETCH(QList<int>, years);
        QFETCH(bool, member);
        QFETCH(CountingRule, rule);
        QFETCH(double, expected);
        QCOMPARE(year_figures::annualUse(LeaveCalendar(), record, years, member, rule), expected);
    }

    // A part cut at the year's start begins in the morning of 1 January, one cut at its end
    // runs to the afternoon of 31 December: a one-day part keeps its record's half day.
    void partDaysInYear_data()
    {
        QTest::addColumn<LeaveRecord>("record");
        QTest::addColumn<LeaveCalendar>("calendar");
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("includeHolidays");
        QTest::addColumn<double>("expected");
        const LeaveCalendar plain;
        const LeaveRecord eve = fromNewYearsEveAfternoon();
        const LeaveRecord morning = toNewYearsMorning();
        const LeaveCalendar newYearOff = oneDay("2025-01-01", "休息日");
        QTest::addRow("afternoon of 31 December, natural days") << eve << plain << 2024 << true << 0.5;
        QTest::addRow("afternoon of 31 December, working days") << eve << plain << 2024 << false << 0.5;
        QTest::addRow("from the morning of 1 January") << eve << plain << 2025 << false << 2.0;
        // 1 January drops out as a day off and 2 January remains; with natural days, in the next
        // row, both count.
        QTest::addRow("from 1 January, a holiday") << eve << newYearOff << 2025 << false << 1.0;
        QTest::addRow("from 1 January, a holiday, natural days") << eve << newYearOff << 2025 << true << 2.0;
        QTest::addRow("to the morning of 1 January") << morning << plain << 2025 << false << 0.5;
        QTest::addRow("to the morning of 1 January, a holiday")
            << morning << newYearOff << 2025 << false << 0.0;
        // The morning end belongs to 1 January. The part for 2024 is cut before it, so 31 December
        // counts whole: 1 + 1 = 2.
        QTest::addRow("to 31 December, several days whole") << morning << plain << 2024 << false << 2.0;
        // The leave covers the morning and the working half is the afternoon: they do not overlap,
        // so nothing is used. The next row has both in the morning and gives 0.5.
        QTest::addRow("morning on an afternoon-only 1 January")
            << morning << oneDay("2025-01-01", "工作日", "下午") << 2025 << false << 0.0;
        QTest::addRow("morning on a morning-only 1 January")
            << morning << oneDay("2025-01-01", "工作日", "上午") << 2025 << false << 0.5;
        QTest::addRow("afternoon on a morning-only 31 December")
            << eve << oneDay("2024-12-31", "工作日", "上午") << 2024 << false << 0.0;
        QTest::addRow("afternoon on an afternoon-only 31 December")
            << eve << oneDay("2024-12-31", "工作日", "下午") << 2024 << false << 0.5;
        // Same dates as eve with only startPeriod changed: the half day comes from the period and
        // not from the cut at the year's end.
        LeaveRecord whole = eve;
        whole.startPeriod = QStringLiteral("全天");
        QTest::addRow("a whole 31 December stays whole") << whole << plain << 2024 << true << 1.0;
    }
    void partDaysInYear()
    {
        QFETCH(LeaveRecord, record);
        QFETCH(LeaveCalendar, calendar);
        QFETCH(int, year);
        QFETCH(bool, includeHolidays);
        QFETCH(double, expected);
        QCOMPARE(year_figures::partDaysInYear(calendar, record, year, includeHolidays), expected);
    }

    void touchesYear_data()
    {
        QTest::addColumn<LeaveRecord>("record");
        QTest::addColumn<int>("year");
        QTest::addColumn<CountingRule>("rule");
        QTest::addColumn<bool>("expected");
        // Imported back to front: from 2 January 2025 to 30 December 2024.
        const LeaveRecord backwards = leave(u"r"_s, {2025, 1, 2}, {2024, 12, 30}, 2, QStringLiteral("年假"));
        // Neither its start in 2023 nor its end in 2025 lies in 2024, so this record shows that a
        // year in between counts under both rules.
        const LeaveRecord across = leave(u"s"_s, {2023, 12, 1}, {2025, 1, 3}, 200);
        // The start lies after 2024 and the end before 2025, so the span from start to end
        // overlaps neither year.
        QTest::addRow("cards: start after end touches neither year")
            << backwards << 2025 << kCardsRule << false;
        QTest::addRow("cards: nor the year of its end") << backwards << 2024 << kCardsRule << false;
        // Here a start or an end inside the year is enough, whichever comes first, so the reversed
        // record counts in both years.
        QTest::addRow("yearly workbook: its start lies in the year")
            << backwards << 2025 << kYearlyWorkbookRule << true;
        QTest::addRow("yearly workbook: its end lies in the year")
            << backwards << 2024 << kYearlyWorkbookRule << true;
        QTest::addRow("yearly workbook: a year it spans") << across << 2024 << kYearlyWorkbookRule << true;
        QTest::addRow("cards: a year it spans") << across << 2024 << kCardsRule << true;
        QTest::addRow("yearly workbook: a year before it") << across << 2022 << kYearlyWorkbookRule << false;
    }
    void touchesYear()
    {
        QFETCH(LeaveRecord, record);
        QFETCH(int, year);
        QFETCH(CountingRule, rule);
        QFETCH(bool, expected);
        // Only the touch part of the rule is passed, so the way it counts members has no effect
        // here.
        QCOMPARE(year_figures::touchesYear(record, year, rule.touch), expected);
    }

    void members()
    {
        // The second entry keeps its leading space. Lookups are trimmed, so C2 does not match it,
        // while AB1 with spaces around it finds ab1 in spite of the case.
        const MemberSet set({QStringLiteral("ab1"), QStringLiteral(" C2")});
        QVERIFY(set.contains(QStringLiteral(" AB1 ")));
        QVERIFY(!set.contains(QStringLiteral("C2"))); // entries are compared as loaded
        // A blank id is empty once trimmed and must not pass for a member, or a record with a
        // blank id would be counted by the members' rule.
        QVERIFY(!set.contains(QStringLiteral("  ")));
    }
};

QTEST_GUILESS_MAIN(TestYearFigures)
#include "test_year_figures.moc"
