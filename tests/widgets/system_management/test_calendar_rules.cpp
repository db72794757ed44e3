// The holiday calendar's list rules and the working pattern's additions, without widgets.

#include "core/holiday_summary.h"
#include "core/json.h"
#include "widgets/system_management/holiday_rules.h"
#include "widgets/system_management/option_list_rules.h"

#include <QTest>

using corvane::Json;
using corvane::parseJson;
using namespace system_management;

namespace {

// Decodes the literal as UTF-8 before parsing, since the entries contain Chinese text.
Json entries(const char* json)
{
    return parseJson(QString::fromUtf8(json));
}

// Gives start|end|type for each entry, joined by semicolons. Ids are not part of it, so the tests
// recognise the survivors by dates and type.
QString summary(const Json& records)
{
    return corvane::test::holidaySummary(records);
}

} // namespace

class TestCalendarRules : public QObject {
    Q_OBJECT

private slots:
    void filterByYear_data();
    void filterByYear();
    void removalBySharedIdOrByValues();
    void additionOfTheForm_data();
    void additionOfTheForm();
    void repairGivesIdsAndTypes();
    void repeatedPairRefused();
};

void TestCalendarRules::filterByYear_data()
{
    QTest::addColumn<bool>("filterOn");
    QTest::addColumn<int>("year");
    QTest::addColumn<QList<int>>("shown");
    QTest::addRow("off: all") << false << 2025 << QList<int>{0, 1, 2, 3};
    // Entry 0 starts on 2024-12-30 and ends on 2025-01-02, so it belongs to both years and appears
    // in the next row as well.
    QTest::addRow("2025: the entry across the turn of the year") << true << 2025 << QList<int>{0};
    // Entry 2 ends on 2024-01-01, yet its start 24-1-1 is not a full date, and that alone keeps it
    // out.
    QTest::addRow("2024: both of 2024, the short date never") << true << 2024 << QList<int>{0, 1};
}

void TestCalendarRules::filterByYear()
{
    QFETCH(bool, filterOn);
    QFETCH(int, year);
    QFETCH(QList<int>, shown);
    // The last entry has no end date and lies in 2026, so it shows only with the filter off. The
    // expected numbers are positions in this array.
    const Json records =
        entries(R"([{"startDate":"2024-12-30","endDate":"2025-01-02"},)"
                R"({"startDate":"2024-10-01","endDate":"2024-10-07"},)"
                R"({"startDate":"24-1-1","endDate":"2024-01-01"},{"startDate":"2026-01-01"}])");
    QCOMPARE(filteredHolidayRecords(records, filterOn, year), shown);
}

void TestCalendarRules::removalBySharedIdOrByValues()
{
    Json records = entries(R"([{"id":"7","startDate":"2025-01-01","endDate":"2025-01-01","type":"休息日"},)"
                           R"({"id":"8","startDate":"2025-01-01","endDate":"2025-01-01","type":"休息日"},)"
                           R"({"id":"7","startDate":"2025-05-01","endDate":"2025-05-05","type":"休息日"},)"
                           R"({"startDate":"2025-06-01","endDate":"2025-06-01","type":"工作日"},)"
                           R"({"id":"","startDate":"2025-06-01","endDate":"2025-06-01","type":"工作日"}])");
    // Entry 2 has id 7, so entry 0 goes too, although its dates differ. The entry with id 8 has
    // the same values as entry 0 but stays: where an id exists, values play no part.
    removeHolidayRecord(records, 2);
    QCOMPARE(summary(records), QStringLiteral("2025-01-01|2025-01-01|休息日;2025-06-01|2025-06-01|工作日;"
                                              "2025-06-01|2025-06-01|工作日"));
    // The index counts in the list as it is after the first removal, where 1 is the entry without
    // an id. The one with an empty id has the same values and is removed with it.
    removeHolidayRecord(records, 1); // no id: every entry with its values
    QCOMPARE(summary(records), QStringLiteral("2025-01-01|2025-01-01|休息日"));
}

void TestCalendarRules::additionOfTheForm_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("added"); // start|end, or the refusal
    // A single date fills in for the missing one, whichever side was left empty.
    QTest::addRow("only the end date: one day")
        << QString() << QStringLiteral("2025-05-01") << QStringLiteral("2025-05-01|2025-05-01");
    QTest::addRow("only the start date")
        << QStringLiteral("2025-05-02") << QString() << QStringLiteral("2025-05-02|2025-05-02");
    QTest::addRow("same day") << QStringLiteral("2025-05-03") << QStringLiteral("2025-05-03")
                              << QStringLiteral("2025-05-03|2025-05-03");
    // Equal dates pass in the row above, so only an end strictly before the start is refused.
    QTest::addRow("end one day before the start")
        << QStringLiteral("2025-05-03") << QStringLiteral("2025-05-02")
        << QStringLiteral("结束日期不能小于开始日期");
}

void TestCalendarRules::additionOfTheForm()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, added);
    const HolidayAddition addition = holidayAddition(start, end, QStringLiteral("休息日"), 1700000000123);
    // A result holds either an entry or a refusal, and the added column serves for both, so the
    // row's text is compared with whichever came back.
    if (!addition.entry) {
        QCOMPARE(addition.refusal, added);
        return;
    }
    const Json& entry = *addition.entry;
    QCOMPARE(holidayText(entry, "startDate") + QLatin1Char('|') + holidayText(entry, "endDate"), added);
    // The dates are filled in from the entry itself, having been checked just above. What this
    // adds is the key order, the id taken from the given time as text, and the description built
    // from the type.
    QCOMPARE(
        QString::fromStdString(entry.dump()),
        QStringLiteral(
            R"({"id":"1700000000123","startDate":"%1","endDate":"%2","type":"休息日","description":"休息日调整"})")
            .arg(holidayText(entry, "startDate"), holidayText(entry, "endDate")));
}

void TestCalendarRules::repairGivesIdsAndTypes()
{
    // Covers one complete entry and three incomplete ones: no id with an empty type, a null id
    // without a type, and an empty id with a good type.
    Json records =
        entries(R"([{"id":"k","type":"休息日"},{"type":""},{"id":null},{"id":"","type":"休息日"}])");
    QVERIFY(repairHolidayRecords(records, 1700000000000));
    // The suffix counts the ids given out, not positions: the entry at index 1 gets _0 because the
    // first already had an id. An existing key keeps its place, while a missing one is appended,
    // hence type before id in the second entry.
    QCOMPARE(QString::fromStdString(records.dump()),
             QStringLiteral(
                 R"([{"id":"k","type":"休息日"},{"type":"工作日","id":"1700000000000_0"},)"
                 R"({"id":"1700000000000_1","type":"工作日"},{"id":"1700000000000_2","type":"休息日"}])"));
    // A second run finds nothing to change and returns false. The different time passed here must
    // not alter ids that are already set.
    QVERIFY(!repairHolidayRecords(records, 1));
}

void TestCalendarRules::repeatedPairRefused()
{
    const QList<WorkDayPair> pairs{{QStringLiteral("周六"), QStringLiteral("全天")}};
    QCOMPARE(
        workDayAdditionRefusal(pairs, {QStringLiteral("周六"), QStringLiteral("全天")}).value_or(QString()),
        QStringLiteral("该工作日设置已存在"));
    // Day and part must both match to count as a repeat, so 周六 may appear again with 上午 although
    // 全天 is already listed.
    QVERIFY(!workDayAdditionRefusal(pairs, {QStringLiteral("周六"), QStringLiteral("上午")}));
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCalendarRules)
#include "test_calendar_rules.moc"
