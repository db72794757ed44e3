// The two small calendar files: their bytes and what a file reads as.

#include "core/csv.h"
#include "core/errors.h"
#include "core/holiday_summary.h"
#include "core/json.h"
#include "core/sample_file.h"
#include "exchange/calendar_csv.h"
#include "widgets/system_management/holiday_rules.h"
#include "widgets/system_management/option_list_rules.h"

#include <QTest>

using corvane::Json;
using corvane::parseJson;
using namespace system_management;

namespace {

// Gives the text without a byte-order mark. The length is found from the terminating zero, so the
// text itself cannot hold a zero byte.
QByteArray bytes(const char* text)
{
    return QByteArray(text);
}

QByteArray withBom(const char* text)
{
    return corvane::csv::utf8Bom() + QByteArray(text);
}

// Going through UTF-8 keeps the Chinese text of the literals intact before it is parsed.
Json entries(const char* json)
{
    return parseJson(QString::fromUtf8(json));
}

// Both overloads fold a whole list into one string, so a table row can state everything a file
// reads as in a single column.
QString summary(const Json& records)
{
    return corvane::test::holidaySummary(records);
}

QString summary(const QList<WorkDayPair>& pairs)
{
    return workDayTexts(pairs).join(QLatin1Char(';'));
}

} // namespace

class TestCalendarCsv : public QObject {
    Q_OBJECT

private slots:
    void exportsBytesExactly();
    void holidayImport_data();
    void holidayImport();
    void holidayRoundTripGivesNewIds();
    void workDayImport_data();
    void workDayImport();
    void invalidUtf8Raises();
};

// Compares whole files byte for byte, so a change to the mark, the line ends or the column order
// shows up here. The id and description of a record must leave no trace in the file.
void TestCalendarCsv::exportsBytesExactly()
{
    const Json records = entries(
        R"([{"id":"1","startDate":"2025-10-01","endDate":"2025-10-07","type":"休息日",)"
        R"("description":"休息日调整"},{"id":"2","startDate":"2025-09-28","endDate":"2025-09-28","type":"工作日"}])");
    QCOMPARE(holidayCsv(records),
             withBom("开始日期,结束日期,类型\n2025-10-01,2025-10-07,休息日\n2025-09-28,2025-09-28,工作日\n"));
    // The sample file holds the same bytes, so changing the export format means changing the
    // sample with it.
    QCOMPARE(corvane::test::sampleFile(QStringLiteral("holiday_export.csv")), holidayCsv(records));
    QCOMPARE(holidayCsv(Json::array()), withBom("开始日期,结束日期,类型\n"));
    // Entries of every shape write the cells of their rows of strings.
    const Json shapes =
        entries(R"([{"startDate":20251001,"endDate":null,"type":["a"]},{"type":"\uFEFF休"},)"
                R"("text",{"startDate":"a,b","endDate":1.5},{"endDate":"\u0001","type":true}])");
    // Only the form and toRow are used here, so the kind's argument can stay empty.
    const corvane::CsvFileKind<Json> kind = holidayCsvKind({});
    // The header goes in as the first row because writeCsvRows writes just the rows it is given.
    corvane::csv::Rows rows{kind.form.header};
    for (const Json& entry : shapes)
        rows.append(kind.toRow(entry));
    QCOMPARE(holidayCsv(shapes), corvane::writeCsvRows(kind.form, rows));
    // An empty period is written as an empty cell, although the import below refuses such a line.
    QCOMPARE(
        workDayCsv({{QStringLiteral("周六"), QStringLiteral("上午")}, {QStringLiteral("周日"), QString()}}),
        withBom("星期,时间段\n周六,上午\n周日,\n"));
    QCOMPARE(corvane::test::sampleFile(QStringLiteral("work_day_export.csv")),
             withBom("星期,时间段\n周六,上午\n周日,\n"));
    // Single-digit hours, minutes and seconds are padded, so 3:04:05 becomes 030405 and names of
    // equal prefix sort by time.
    const QDateTime at(QDate(2025, 1, 2), QTime(3, 4, 5));
    QCOMPARE(holidayCsvFileName(at), QStringLiteral("放假调休_20250102_030405.csv"));
    QCOMPARE(workDayCsvFileName(at), QStringLiteral("工作日设置_20250102_030405.csv"));
}

// Either the read column or the refusal is filled, not both: one bad date refuses the whole file,
// and entries read before it are dropped. Line numbers in messages start at 1 with the header and
// count blank lines.
void TestCalendarCsv::holidayImport_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("read");    // start|end|type;...
    QTest::addColumn<QString>("refusal"); // empty: none

    QTest::addRow("as exported") << withBom("开始日期,结束日期,类型\n2025-10-01,2025-10-07,休息日\n")
                                 << QStringLiteral("2025-10-01|2025-10-07|休息日") << QString();
    QTest::addRow("CR LF, no BOM") << bytes("开始日期,结束日期,类型\r\n2025-10-01,2025-10-07,休息日\r\n")
                                   << QStringLiteral("2025-10-01|2025-10-07|休息日") << QString();
    // A file without data lines is accepted and gives an empty list, which is not the same as a
    // refusal.
    QTest::addRow("header only empties") << withBom("开始日期,结束日期,类型\n") << QString() << QString();
    // The first data line has two cells and is skipped without a message. The second has four, of
    // which the first three are trimmed and used.
    QTest::addRow("short line skipped, long line cut, cells trimmed")
        << withBom("开始日期,结束日期,类型\n2025-01-01,2025-01-02\n 2025-02-01 , 2025-02-02 , 工作日 ,x\n\n")
        << QStringLiteral("2025-02-01|2025-02-02|工作日") << QString();
    // The header test only asks that the names are present. The first cell is still taken as the
    // start date, though the header calls it 类型.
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

void TestCalendarCsv::holidayImport()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, read);
    QFETCH(QString, refusal);
    // A counting clock stands in for the current time, so the ids made during the import are the
    // same in each run.
    qint64 clock = 1700000000000;
    const auto outcome = readHolidayCsv(file, [&clock] { return clock++; });
    QCOMPARE(outcome.refusal.value_or(QString()), refusal);
    QCOMPARE(summary(outcome.entries), read);
    // The file has no columns for these, so the keys must be absent and not present with an empty
    // value.
    for (const Json& entry : outcome.entries) {
        QVERIFY(!entry.contains("description"));
        QVERIFY(!entry.contains("period"));
    }
}

// Both records start with the same id, which shows that ids are made anew on reading and not
// carried through the file.
void TestCalendarCsv::holidayRoundTripGivesNewIds()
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
    // The clock is asked once for each line, so both halves of the id move on: one millisecond
    // later, and position 2.
    QCOMPARE(holidayText(outcome.entries[1], "id"), QStringLiteral("1700000000001_2"));
}

// Weekday and period are checked against fixed sets here, unlike the holiday type, and a repeated
// pair is kept.
void TestCalendarCsv::workDayImport_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("refusal");

    QTest::addRow("round trip with a repeated pair")
        << workDayCsv({{QStringLiteral("周六"), QStringLiteral("上午")},
                       {QStringLiteral("周六"), QStringLiteral("上午")}})
        << QStringLiteral("周六-上午;周六-上午") << QString();
    // The header names the columns in reverse, yet the cells are read by position: 周日 is the
    // weekday and 下午 the period. The line with one cell is skipped.
    QTest::addRow("CR LF, no BOM, short line skipped")
        << bytes("时间段,星期\r\n周日\r\n周日,下午\r\n") << QStringLiteral("周日-下午") << QString();
    QTest::addRow("header without 时间段") << withBom("星期\n周六,全天\n") << QString()
                                           << QStringLiteral("文件格式不正确请确保CSV文件包含星期和时间段列");
    QTest::addRow("period not a leave period") << withBom("星期,时间段\n周六,上午\n周一,全日\n") << QString()
                                               << QStringLiteral("第 3 行的星期或时间段无法识别: 周一,全日");
    QTest::addRow("weekday not 周一…周日") << withBom("星期,时间段\n星期六,上午\n") << QString()
                                           << QStringLiteral("第 2 行的星期或时间段无法识别: 星期六,上午");
    QTest::addRow("empty period") << withBom("星期,时间段\n周六,\n") << QString()
                                  << QStringLiteral("第 2 行的星期或时间段无法识别: 周六,");
}

void TestCalendarCsv::workDayImport()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, read);
    QFETCH(QString, refusal);
    const auto outcome = readWorkDayCsv(file);
    QCOMPARE(outcome.refusal.value_or(QString()), refusal);
    QCOMPARE(summary(outcome.entries), read);
}

// Broken encoding throws and does not come back as a refusal. The bytes ff and fe cannot occur in
// UTF-8, and c3 starts a sequence that never continues; that second file has no valid header
// either, yet the exception is what counts.
void TestCalendarCsv::invalidUtf8Raises()
{
    QVERIFY_THROWS_EXCEPTION(corvane::FormatError, readWorkDayCsv(bytes("星期,时间段\n\xff\xfe,上午\n")));
    QVERIFY_THROWS_EXCEPTION(corvane::FormatError, readHolidayCsv(bytes("\xc3"), [] { return qint64(0); }));
}

QTEST_GUILESS_MAIN(TestCalendarCsv)
#include "test_calendar_csv.moc"
