// The holiday calendar's list rules and the two small calendar files, without widgets.

#include "core/csv.h"
#include "core/errors.h"
#include "core/json.h"
#include "widgets/system_management/calendar_csv_rules.h"
#include "widgets/system_management/holiday_rules.h"

#include <QTest>

using corvane::Json;
using corvane::parseJson;
using namespace system_management;

namespace {

// Takes the literal's bytes up to its closing zero and adds nothing, so a case can give a file
// with CR LF, without a mark, or with bytes that are not UTF-8.
QByteArray bytes(const char* text)
{
    return QByteArray(text);
}

// Puts the UTF-8 mark in front of the text. The exports are compared with this; the imports read
// files with and without it.
QByteArray withBom(const char* text)
{
    return corvane::csv::utf8Bom() + QByteArray(text);
}

Json entries(const char* json)
{
    return parseJson(QString::fromUtf8(json));
}

// Flattens the list to start|end|type joined by ";", so a case states its entries as one string.
// Ids and descriptions are left out and have to be checked separately. An empty list gives an
// empty string, which is what the refused cases expect.
QString summary(const Json& records)
{
    QStringList lines;
    for (const Json& entry : records)
        lines.append(holidayText(entry, "startDate") + QLatin1Char('|') + holidayText(entry, "endDate") +
                     QLatin1Char('|') + holidayText(entry, "type"));
    return lines.join(QLatin1Char(';'));
}

// The same for work days, such as "周六-上午;周六-上午": order and repeats stay visible.
QString summary(const QList<WorkDayPair>& pairs)
{
    return workDayTexts(pairs).join(QLatin1Char(';'));
}

} // namespace

// The rules take the time as an argument (a QDateTime, milliseconds or a callable), so ids and
// file names can be compared exactly. A slot ending in _data fills the table for the slot of the
// same name, which runs once per row.
class TestCalendarCsvRules : public QObject {
    Q_OBJECT

private slots:
    void exportsBytesExactly();
    void holidayImport_data();
    void holidayImport();
    void holidayRoundTripGivesNewIds();
    void workDayImport_data();
    void workDayImport();
    void invalidUtf8Raises();
    void filterByYear_data();
    void filterByYear();
    void removalBySharedIdOrByValues();
    void additionOfTheForm_data();
    void additionOfTheForm();
    void repairGivesIdsAndTypes();
    void repeatedPairRefused();
};

void TestCalendarCsvRules::exportsBytesExactly()
{
    const Json records = entries(
        R"([{"id":"1","startDate":"2025-10-01","endDate":"2025-10-07","type":"休息日",)"
        R"("description":"休息日调整"},{"id":"2","startDate":"2025-09-28","endDate":"2025-09-28","type":"工作日"}])");
    // The records' id and description do not reach the file, so an export followed by an import
    // loses them.
    QCOMPARE(holidayCsv(records),
             withBom("开始日期,结束日期,类型\n2025-10-01,2025-10-07,休息日\n2025-09-28,2025-09-28,工作日\n"));
    QCOMPARE(holidayCsv(Json::array()), withBom("开始日期,结束日期,类型\n"));
    // An empty period is written as an empty last cell, "周日,". The import answers such a line with
    // a refusal, as the row "empty period" shows.
    QCOMPARE(
        workDayCsv({{QStringLiteral("周六"), QStringLiteral("上午")}, {QStringLiteral("周日"), QString()}}),
        withBom("星期,时间段\n周六,上午\n周日,\n"));
    const QDateTime at(QDate(2025, 1, 2), QTime(3, 4, 5));
    QCOMPARE(holidayCsvFileName(at), QStringLiteral("放假调休_20250102_030405.csv"));
    QCOMPARE(workDayCsvFileName(at), QStringLiteral("工作日设置_20250102_030405.csv"));
}

void TestCalendarCsvRules::holidayImport_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("read");    // start|end|type;...
    QTest::addColumn<QString>("refusal"); // empty: none

    QTest::addRow("as exported") << withBom("开始日期,结束日期,类型\n2025-10-01,2025-10-07,休息日\n")
                                 << QStringLiteral("2025-10-01|2025-10-07|休息日") << QString();
    QTest::addRow("CR LF, no BOM") << bytes("开始日期,结束日期,类型\r\n2025-10-01,2025-10-07,休息日\r\n")
                                   << QStringLiteral("2025-10-01|2025-10-07|休息日") << QString();
    QTest::addRow("header only empties") << withBom("开始日期,结束日期,类型\n") << QString() << QString();
    // The first data line has two cells and is passed over without a refusal. The second has four:
    // the x is dropped and the blanks around the other three go.
    QTest::addRow("short line skipped, long line cut, cells trimmed")
        << withBom("开始日期,结束日期,类型\n2025-01-01,2025-01-02\n 2025-02-01 , 2025-02-02 , 工作日 ,x\n\n")
        << QStringLiteral("2025-02-01|2025-02-02|工作日") << QString();
    // The header has to name the three columns, but its order is not followed: 2025-03-01 stands
    // under 类型 and is still read as the start date.
    QTest::addRow("header in another order, columns by position")
        << withBom("类型,开始日期,结束日期\n2025-03-01,2025-03-02,休息日\n")
        << QStringLiteral("2025-03-01|2025-03-02|休息日") << QString();
    QTest::addRow("type unchecked") << withBom("开始日期,结束日期,类型\n2025-03-01,2025-03-02,调休\n")
                                    << QStringLiteral("2025-03-01|2025-03-02|调休") << QString();
    QTest::addRow("header without 类型")
        << withBom("开始日期,结束日期\n2025-03-01,2025-03-02,休息日\n") << QString()
        << QStringLiteral("文件格式不正确请确保CSV文件包含开始日期结束日期和类型列");
    QTest::addRow("end date no date, line counted from the header")
        << withBom("开始日期,结束日期,类型\n2025-10-01,2025-10-07,休息日\n国庆,2025-10-07,休息日\n")
        << QString() << QStringLiteral("第 3 行的日期无法识别: 国庆");
    QTest::addRow("impossible day") << withBom("开始日期,结束日期,类型\n\n2025-02-01,2025-02-30,休息日\n")
                                    << QString() << QStringLiteral("第 3 行的日期无法识别: 2025-02-30");
}

void TestCalendarCsvRules::holidayImport()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, read);
    QFETCH(QString, refusal);
    // A counter in place of the system clock: the first call gives 1700000000000, the next one
    // millisecond more.
    qint64 clock = 1700000000000;
    const auto outcome = readHolidayCsv(file, [&clock] { return clock++; });
    QCOMPARE(outcome.refusal.value_or(QString()), refusal);
    QCOMPARE(summary(outcome.entries), read);
    // What the file does not hold stays absent from the entry instead of being set to empty text.
    // For a refused file the list is empty and the loop checks nothing.
    for (const Json& entry : outcome.entries) {
        QVERIFY(!entry.contains("description"));
        QVERIFY(!entry.contains("period"));
    }
}

void TestCalendarCsvRules::holidayRoundTripGivesNewIds()
{
    const Json records = entries(
        R"([{"id":"a","startDate":"2025-10-01","endDate":"2025-10-07","type":"休息日",)"
        R"("description":"休息日调整"},{"id":"a","startDate":"2025-09-28","endDate":"2025-09-28","type":"工作日"}])");
    qint64 clock = 1700000000000;
    const auto outcome = readHolidayCsv(holidayCsv(records), [&clock] { return clock++; });
    QVERIFY(!outcome.refusal);
    QCOMPARE(summary(outcome.entries), summary(records));
    // The current milliseconds of each line, "_" and the line's position (header 0).
    QCOMPARE(holidayText(outcome.entries[0], "id"), QStringLiteral("1700000000000_1"));
    // The 1 ending the milliseconds shows that the clock was read again for the second line. The
    // position after "_" keeps ids apart when two lines fall in the same millisecond.
    QCOMPARE(holidayText(outcome.entries[1], "id"), QStringLiteral("1700000000001_2"));
}

void TestCalendarCsvRules::workDayImport_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("refusal");

    // Reading keeps a repeated pair as two entries; the test for repeats sits in
    // workDayAdditionRefusal.
    QTest::addRow("round trip with a repeated pair")
        << workDayCsv({{QStringLiteral("周六"), QStringLiteral("上午")},
                       {QStringLiteral("周六"), QStringLiteral("上午")}})
        << QStringLiteral("周六-上午;周六-上午") << QString();
    // The lone 周日 is one cell and is skipped. The header names the columns the other way round,
    // yet 周日 is still read as the weekday.
    QTest::addRow("CR LF, no BOM, short line skipped")
        << bytes("时间段,星期\r\n周日\r\n周日,下午\r\n") << QStringLiteral("周日-下午") << QString();
    QTest::addRow("header without 时间段") << withBom("星期\n周六,全天\n") << QString()
                                           << QStringLiteral("文件格式不正确请确保CSV文件包含星期和时间段列");
    QTest::addRow("period not a leave period") << withBom("星期,时间段\n周六,上午\n周一,全日\n") << QString()
                                               << QStringLiteral("第 3 行的星期或时间段无法识别: 周一,全日");
    QTest::addRow("weekday not 周一…周日") << withBom("星期,时间段\n星期六,上午\n") << QString()
                                           << QStringLiteral("第 2 行的星期或时间段无法识别: 星期六,上午");
    // The trailing comma makes a second, empty cell, so the line is not short and skipped but
    // complete and refused.
    QTest::addRow("empty period") << withBom("星期,时间段\n周六,\n") << QString()
                                  << QStringLiteral("第 2 行的星期或时间段无法识别: 周六,");
}

void TestCalendarCsvRules::workDayImport()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, read);
    QFETCH(QString, refusal);
    const auto outcome = readWorkDayCsv(file);
    QCOMPARE(outcome.refusal.value_or(QString()), refusal);
    QCOMPARE(summary(outcome.entries), read);
}

// Bytes that cannot be decoded raise an exception, while readable text with wrong content gives a
// refusal in the outcome, so callers have to handle both. 0xff occurs nowhere in UTF-8, and 0xc3
// opens a two-byte character whose second byte is absent.
void TestCalendarCsvRules::invalidUtf8Raises()
{
    QVERIFY_THROWS_EXCEPTION(corvane::FormatError, readWorkDayCsv(bytes("星期,时间段\n\xff\xfe,上午\n")));
    QVERIFY_THROWS_EXCEPTION(corvane::FormatError, readHolidayCsv(bytes("\xc3"), [] { return qint64(0); }));
}

void TestCalendarCsvRules::filterByYear_data()
{
    QTest::addColumn<bool>("filterOn");
    QTest::addColumn<int>("year");
    // Positions in the full list, not copies of the entries.
    QTest::addColumn<QList<int>>("shown");
    QTest::addRow("off: all") << false << 2025 << QList<int>{0, 1, 2, 3};
    QTest::addRow("2025: the entry across the turn of the year") << true << 2025 << QList<int>{0};
    // Entry 0 starts in 2024 and ends in 2025, so it shows under both years. Entry 2 ends on
    // 2024-01-01, but its start "24-1-1" lacks the four-digit year, and it stays out.
    QTest::addRow("2024: both of 2024, the short date never") << true << 2024 << QList<int>{0, 1};
}

void TestCalendarCsvRules::filterByYear()
{
    QFETCH(bool, filterOn);
    QFETCH(int, year);
    QFETCH(QList<int>, shown);
    const Json records =
        entries(R"([{"startDate":"2024-12-30","endDate":"2025-01-02"},)"
                R"({"startDate":"2024-10-01","endDate":"2024-10-07"},)"
                R"({"startDate":"24-1-1","endDate":"2024-01-01"},{"startDate":"2026-01-01"}])");
    QCOMPARE(filteredHolidayRecords(records, filterOn, year), shown);
}

void TestCalendarCsvRules::removalBySharedIdOrByValues()
{
    Json records = entries(R"([{"id":"7","startDate":"2025-01-01","endDate":"2025-01-01","type":"休息日"},)"
                           R"({"id":"8","startDate":"2025-01-01","endDate":"2025-01-01","type":"休息日"},)"
                           R"({"id":"7","startDate":"2025-05-01","endDate":"2025-05-05","type":"休息日"},)"
                           R"({"startDate":"2025-06-01","endDate":"2025-06-01","type":"工作日"},)"
                           R"({"id":"","startDate":"2025-06-01","endDate":"2025-06-01","type":"工作日"}])");
    // Position 2 has the id 7, so entry 0 goes with it despite its other dates. The entry with id
    // 8 has the same values as entry 0 and stays: where there is an id, equal values do not count.
    removeHolidayRecord(records, 2);
    QCOMPARE(summary(records), QStringLiteral("2025-01-01|2025-01-01|休息日;2025-06-01|2025-06-01|工作日;"
                                              "2025-06-01|2025-06-01|工作日"));
    // Position 1 is now the entry without an id. The one with an empty id has the same values and
    // goes too.
    removeHolidayRecord(records, 1); // no id: every entry with its values
    QCOMPARE(summary(records), QStringLiteral("2025-01-01|2025-01-01|休息日"));
}

void TestCalendarCsvRules::additionOfTheForm_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("added"); // start|end, or the refusal
    QTest::addRow("only the end date: one day")
        << QString() << QStringLiteral("2025-05-01") << QStringLiteral("2025-05-01|2025-05-01");
    QTest::addRow("only the start date")
        << QStringLiteral("2025-05-02") << QString() << QStringLiteral("2025-05-02|2025-05-02");
    QTest::addRow("same day") << QStringLiteral("2025-05-03") << QStringLiteral("2025-05-03")
                              << QStringLiteral("2025-05-03|2025-05-03");
    QTest::addRow("end one day before the start")
        << QStringLiteral("2025-05-03") << QStringLiteral("2025-05-02")
        << QStringLiteral("结束日期不能小于开始日期");
}

void TestCalendarCsvRules::additionOfTheForm()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, added);
    const HolidayAddition addition = holidayAddition(start, end, QStringLiteral("休息日"), 1700000000123);
    if (!addition.entry) {
        QCOMPARE(addition.refusal, added);
        return;
    }
    const Json& entry = *addition.entry;
    QCOMPARE(holidayText(entry, "startDate") + QLatin1Char('|') + holidayText(entry, "endDate"), added);
    // Compared as dumped text, so the order of the keys counts as well. The id is the given
    // milliseconds alone, without the "_" and number that imported entries carry.
    QCOMPARE(
        QString::fromStdString(entry.dump()),
        QStringLiteral(
            R"({"id":"1700000000123","startDate":"%1","endDate":"%2","type":"休息日","description":"休息日调整"})")
            .arg(holidayText(entry, "startDate"), holidayText(entry, "endDate")));
}

void TestCalendarCsvRules::repairGivesIdsAndTypes()
{
    Json records =
        entries(R"([{"id":"k","type":"休息日"},{"type":""},{"id":null},{"id":"","type":"休息日"}])");
    QVERIFY(repairHolidayRecords(records, 1700000000000));
    // The number after "_" counts the ids handed out, not the position: "k" keeps its id, so the
    // entry at position 1 gets _0. A missing, null or empty id is replaced; a missing or empty
    // type becomes 工作日. A replaced key keeps its place, a new one goes to the end.
    QCOMPARE(QString::fromStdString(records.dump()),
             QStringLiteral(
                 R"([{"id":"k","type":"休息日"},{"type":"工作日","id":"1700000000000_0"},)"
                 R"({"id":"1700000000000_1","type":"工作日"},{"id":"1700000000000_2","type":"休息日"}])"));
    // A second pass finds nothing to repair and returns false, so the result tells a caller
    // whether the list was changed.
    QVERIFY(!repairHolidayRecords(records, 1));
}

void TestCalendarCsvRules::repeatedPairRefused()
{
    const QList<WorkDayPair> pairs{{QStringLiteral("周六"), QStringLiteral("全天")}};
    QCOMPARE(
        workDayAdditionRefusal(pairs, {QStringLiteral("周六"), QStringLiteral("全天")}).value_or(QString()),
        QStringLiteral("该工作日设置已存在"));
    // Both parts have to match for a refusal: the same weekday with another period is accepted.
    QVERIFY(!workDayAdditionRefusal(pairs, {QStringLiteral("周六"), QStringLiteral("上午")}));
}

QTEST_GUILESS_MAIN(TestCalendarCsvRules)
#include "test_calendar_csv_rules.moc"
