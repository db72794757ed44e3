/*
 * Checks how overtime records are written as CSV bytes, read back, and merged into an existing
 * list without repeats. Small helpers build the input: a body that brings its own leading line
 * ends goes behind the byte-order mark and header, and the import helper reads the bytes with a
 * frozen clock. Expected cells, the file name and createdAt rest on that one clock, so changing it
 * breaks literals in several tests. Table-driven tests pair a data slot with a slot of the same
 * name, which fetches the columns by name.
 */
#include "core/csv.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/record_fixtures.h"
#include "core/sample_file.h"
#include "core/text.h"
#include "exchange/overtime_csv.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace corvane;
using corvane::test::overtimeFromJson;
using namespace Qt::StringLiterals;

namespace {

// The second argument supplies the digits after the milliseconds: 6 ms and 789 come out as
// ".006789" in the createdAt that exportImportRoundTrip expects. Export cells show the minute
// alone, 03:04.
const Moment fixedNow(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6)), 789);

// The order of these nine cells is part of the format: importRefusesOrFails expects a refusal when
// the first two are swapped or the last is dropped.
const QByteArray headerLine =
    QStringLiteral("员工ID,姓名,开始日期,开始时间,结束日期,结束时间,加(值)班天数,可补休天数,原因/事项")
        .toUtf8();

// The header is added without a line end, so a body with rows must start with one.
QByteArray file(const QByteArray& body)
{
    return csv::utf8Bom() + headerLine + body;
}

// The pointers refer into the caller's list, so that list must outlive them and must not grow or
// shrink while they are in use. Looping by const reference matters too: a copy in the loop
// variable would leave dangling addresses.
QList<const OvertimeRecord*> pointers(const QList<OvertimeRecord>& records)
{
    QList<const OvertimeRecord*> out;
    for (const OvertimeRecord& r : records)
        out.append(&r);
    return out;
}

// Ids are handed out from 1000 upwards, so the first record read gets "1000" and the second
// "1001". The clock is a callable that returns the same moment on each call, which keeps createdAt
// predictable.
overtime::ImportOutcome import(const QByteArray& bytes)
{
    return overtime::importCsv(bytes, 1000, [] { return fixedNow; });
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the table
// for its namesake. Renaming one of such a pair without the other cuts the test off from its rows.
class TestOvertimeCsv : public QObject {
    Q_OBJECT

private slots:
    void exportWritesFileForm()
    {
        // With no records the output stops right after the header, without a line end, because
        // line ends are written before rows and not after them.
        QCOMPARE(overtime::exportCsv({}, fixedNow), csv::utf8Bom() + headerLine);
        QCOMPARE(overtime::defaultExportFileName(fixedNow), u"加(值)班信息列表20250102_030405.csv"_s);

        // The three records cover a full entry, unreadable values and absent ones. An empty,
        // unreadable or missing moment is written as fixedNow, hence 2025-01-02,03:04, while the
        // day text "x" is kept and a missing day gives an empty cell. The last literal needs the
        // delimiter j because its JSON contains a parenthesis followed by a quote, which would end
        // a plain raw string.
        const QList<OvertimeRecord> records{
            overtimeFromJson(
                R"({"employeeId":"007","employeeName":"张三","startDateTime":"2024-03-05T08:30:00.000","endDateTime":"2024-03-05 17:00","overtimeDays":1.0,"compensatoryDays":0.5,"reason":"a,b"})"),
            overtimeFromJson(
                R"({"employeeId":"E2","startDateTime":"","endDateTime":"bad","overtimeDays":"x","reason":"say \u0022hi\u0022"})"),
            overtimeFromJson(R"j({"employeeId":12,"reason":"=SUM(A1)"})j")};
        // Quotes appear just where a cell holds a comma or a quote, and inner quotes are doubled.
        // The number 12 becomes plain text, and the text starting with "=" is written unchanged.
        const QByteArray expected =
            file(QStringLiteral("\r\n007,张三,2024-03-05,08:30,2024-03-05,17:00,1.0,0.5,\"a,b\""
                                "\r\nE2,,2025-01-02,03:04,2025-01-02,03:04,x,,\"say \"\"hi\"\"\""
                                "\r\n12,,2025-01-02,03:04,2025-01-02,03:04,,,=SUM(A1)")
                     .toUtf8());
        QCOMPARE(overtime::exportCsv(pointers(records), fixedNow), expected);
        // The stored sample must match byte for byte as well, so a deliberate change of the export
        // format means updating both the literal above and that sample.
        QCOMPARE(corvane::test::sampleFile(u"overtime_export.csv"_s), expected);
    }

    // Written straight from the stored members, every shape of record gives the cells that
    // its row of strings gives.
    void exportWritesTheCellsOfItsRow_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addRow("numbers and flags")
            << u"{\"employeeId\":7,\"employeeName\":true,\"overtimeDays\":0.3,\"compensatoryDays\":1e20,\"reason\":-2}"_s;
        QTest::addRow("moments of every form")
            << u"{\"startDateTime\":\"2024-05-01T18:00:00Z\",\"endDateTime\":20240502}"_s;
        // On 2024-03-31 clocks in much of Europe jump from 02:00 to 03:00, so 02:30 does not exist
        // there as local time. The row catches a difference between the two ways of writing such a
        // moment.
        QTest::addRow("a skipped hour, seconds and a fraction")
            << u"{\"startDateTime\":\"2024-03-31T02:30:00.000\",\"endDateTime\":\"2024-05-01T18:00:59.123456\"}"_s;
        QTest::addRow("byte-order marks")
            << u"{\"employeeId\":\"\uFEFFE1\",\"startDateTime\":\"\uFEFF2024-05-01T18:00\",\"endDateTime\":\"\uFEFF\uFEFF2024-05-01T20:00\",\"reason\":\"\uFEFF\"}"_s;
        QTest::addRow("arrays and objects")
            << u"{\"employeeId\":[1,\"a\"],\"startDateTime\":[\"2024-05-01\"],\"endDateTime\":{\"k\":1},\"reason\":{\"k\":\"v,w\"}}"_s;
        QTest::addRow("delimiters, quotes and line ends")
            << u"{\"employeeName\":\"a,b\",\"reason\":\"say \\\"hi\\\"\\r\\nthen\",\"overtimeDays\":\"x\"}"_s;
        QTest::addRow("absent and null") << u"{\"employeeId\":null}"_s;
    }
    void exportWritesTheCellsOfItsRow()
    {
        QFETCH(QString, stored);
        const OvertimeRecord record(parseJson(stored));
        const csv::Rows rows = csv::read(QString::fromUtf8(overtime::exportCsv({&record}, fixedNow)).mid(1));
        // Two rows means header plus one record. In the case with CR LF inside the reason, this
        // also shows that the quoted line end did not split the record.
        QCOMPARE(rows.size(), 2);
        // The expectation comes from toRow and not from literals, so this test shows that both
        // ways agree, not that the cells are right; exportWritesFileForm pins the actual text.
        // Both sides need the same fixedNow, since missing moments fall back to it.
        QCOMPARE(rows[1], overtime::csvKind(fixedNow, 0, {}).toRow(record));
    }

    void exportImportRoundTrip()
    {
        // The reasons hold quotes, commas, CR LF and a bare LF, which must come back unchanged
        // from inside quoted cells. The second record separates date and time with a blank, yet is
        // expected back with "T", because import joins the two cells itself.
        const QList<OvertimeRecord> records{
            overtimeFromJson(
                R"({"id":"1","employeeId":"0042","employeeName":"张三","startDateTime":"2024-03-05T08:30","endDateTime":"2024-03-06T12:00","overtimeDays":1.5,"compensatoryDays":1.0,"reason":"春节值班，含\u0022夜班\u0022\r\n第二行, 逗号"})"),
            overtimeFromJson(
                R"({"id":"2","employeeId":"E2","employeeName":"李\u0022四","startDateTime":"2024-12-31 23:00","endDateTime":"2025-01-01 01:00","overtimeDays":0.5,"compensatoryDays":0.5,"reason":"跨年\n抢修"})")};
        const auto outcome = import(overtime::exportCsv(pointers(records), fixedNow));
        QVERIFY(!outcome.refusal);
        QCOMPARE(outcome.records.size(), 2);
        const OvertimeRecord& first = outcome.records.at(0);
        // The file has no id or createdAt column, so the stored id "1" is replaced by "1000" and
        // createdAt comes from the clock. Comparing whole dumps also catches an extra or missing
        // key.
        QCOMPARE(
            dumpJson(first.json()),
            dumpJson(parseJson(QStringLiteral(
                R"({"id":"1000","employeeId":"0042","employeeName":"张三","startDateTime":"2024-03-05T08:30",)"
                R"("endDateTime":"2024-03-06T12:00","overtimeDays":1.5,"compensatoryDays":1.0,)"
                R"("reason":"春节值班，含\u0022夜班\u0022\r\n第二行, 逗号","createdAt":"2025-01-02T03:04:05.006789"})"))));
        const OvertimeRecord& second = outcome.records.at(1);
        QCOMPARE(second.id(), u"1001"_s);
        QCOMPARE(second.employeeName(), u"李\"四"_s);
        QCOMPARE(second.startDateTime(), u"2024-12-31T23:00"_s);
        QCOMPARE(second.reason(), u"跨年\n抢修"_s);
    }

    void importRefusesOrFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty: a failure is raised
        const QString fails;
        const QByteArray row = "\r\nE1,张三,2024-03-05,08:00,2024-03-05,18:00,1,1,事由"_ba;
        QTest::addRow("empty file") << QByteArray() << overtime::kEmptyCsvMessage;
        QTest::addRow("only a line end") << "\r\n"_ba << overtime::kHeaderMismatchMessage;
        QTest::addRow("header in another order")
            << QStringLiteral(
                   "姓名,员工ID,开始日期,开始时间,结束日期,结束时间,加(值)班天数,可补休天数,原因/事项")
                   .toUtf8()
            << overtime::kHeaderMismatchMessage;
        QTest::addRow("eight header cells")
            << QStringLiteral("员工ID,姓名,开始日期,开始时间,结束日期,结束时间,加(值)班天数,可补休天数")
                   .toUtf8()
            << overtime::kHeaderMismatchMessage;
        // Unlike a wrong header, which gives a refusal message, a row with too few cells raises
        // FormatError. So does a blank line, whether between rows or after the last one.
        QTest::addRow("row of eight cells")
            << file(row + "\r\nE2,李四,2024-03-05,08:00,2024-03-05,18:00,1,1"_ba) << fails;
        QTest::addRow("blank line between rows") << file(row + "\r\n"_ba + row) << fails;
        QTest::addRow("trailing blank line") << file(row + "\r\n\r\n"_ba) << fails;
        // The byte 0xd5 opens a two-byte UTF-8 sequence and must be followed by a byte from 0x80
        // to 0xbf; 0xc5 is outside that range, so decoding fails.
        QTest::addRow("invalid utf-8") << file(row + "\r\nE3,\xd5\xc5\xc8\xfd,,,,,,,"_ba) << fails;
    }
    void importRefusesOrFails()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        // An empty refusal marks the rows that must throw, so the two message constants have to be
        // non-empty for their rows to reach the checks below.
        if (refusal.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(FormatError, import(bytes));
            return;
        }
        const auto outcome = import(bytes);
        // If no refusal came back, value_or yields an empty string, which makes the comparison
        // fail cleanly instead of reading an empty optional.
        QCOMPARE(outcome.refusal.value_or(QString()), refusal);
        QVERIFY(outcome.records.isEmpty());
    }

    void importReadsRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("reasons");
        const QByteArray crlfBody =
            "\r\nE1,张三,2024-03-05,08:00,2024-03-05,18:00,1,1,\"第一行\r\n第二行\"\r\nE2,李四,,,,,,,二"_ba;
        QByteArray lfBody = crlfBody;
        // The replacement also reaches the line end inside the quoted cell, which is why the LF
        // row expects "\n" within its first reason where the CR LF row expects "\r\n".
        lfBody.replace("\r\n", "\n");
        QTest::addRow("header only") << file(QByteArray()) << QStringList{};
        QTest::addRow("header only with line end") << file("\r\n"_ba) << QStringList{};
        QTest::addRow("CR LF file") << file(crlfBody) << QStringList{u"第一行\r\n第二行"_s, u"二"_s};
        QTest::addRow("LF file") << file(lfBody) << QStringList{u"第一行\n第二行"_s, u"二"_s};
        // Header cells are matched after blanks and byte-order marks around them are dropped, and
        // cells beyond the ninth are ignored in header and row alike.
        QTest::addRow("header without BOM, blanks and BOM characters around cells, a tenth cell")
            << QStringLiteral(" 员工ID ,\uFEFF姓名,开始日期 "
                              ",开始时间,结束日期,结束时间,加(值)班天数,可补休天数,原因/事项,备注"
                              "\r\nE1,张三,,,,,,,甲,多余")
                   .toUtf8()
            << QStringList{u"甲"_s};
    }
    void importReadsRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, reasons);
        const auto outcome = import(bytes);
        QVERIFY(!outcome.refusal);
        QStringList read;
        for (const OvertimeRecord& r : outcome.records)
            read.append(r.reason());
        QCOMPARE(read, reasons);
    }

    void importCellsAsTheyStand()
    {
        // Blanks around cells are trimmed but leading zeros stay: " 0042 " gives "0042". Day cells
        // become reals, with "2" read as 2.0, while "abc" and the overflowing 1e999 both end up as
        // 0.0. The comma at the end of the second row supplies its empty ninth cell; without it
        // the row would be too short and raise.
        const auto outcome = import(file(
            "\r\n 0042 , 张三 ,2024/3/5,8:00,,18:00, abc , 2 , 事由 \r\nE2,李四,2024-03-05,,2024-03-05,18:00,-0,1e999,"_ba));
        QCOMPARE(outcome.records.size(), 2);
        const OvertimeRecord& first = outcome.records.at(0);
        QCOMPARE(first.employeeId(), u"0042"_s);
        QCOMPARE(first.employeeName(), u"张三"_s);
        QCOMPARE(first.startDateTime(), u"2024/3/5T8:00"_s); // joined, unchecked
        // A moment needs both of its cells: a time without a date, as here, or a date without a
        // time, as in the second record, gives an empty text and not half a moment.
        QCOMPARE(first.endDateTime(), QString());            // empty date cell
        QCOMPARE(first.text("overtimeDays"), u"0.0"_s);
        QCOMPARE(first.text("compensatoryDays"), u"2.0"_s);
        QCOMPARE(first.reason(), u"事由"_s);
        const OvertimeRecord& second = outcome.records.at(1);
        QCOMPARE(second.startDateTime(), QString()); // empty time cell
        QCOMPARE(second.endDateTime(), u"2024-03-05T18:00"_s);
        QCOMPARE(second.text("compensatoryDays"), u"0.0"_s);
        QCOMPARE(second.id(), u"1001"_s);
    }

    void mergeSkipsSameRecords()
    {
        QList<OvertimeRecord> working{
            overtimeFromJson(
                R"({"id":"1","employeeId":"E1","employeeName":"张三","startDateTime":"2024-03-05T08:00","endDateTime":"2024-03-05T18:00","overtimeDays":1.0,"compensatoryDays":0.0,"reason":"甲"})"),
            overtimeFromJson(
                R"({"id":"2","employeeId":"E2","startDateTime":"2024-03-05T08:00:00.000","endDateTime":"2024-03-05T18:00:00.000","overtimeDays":1.0,"compensatoryDays":1.0,"reason":"乙"})")};
        // The bytes are complete before the merge appends to working, so the pointers into that
        // list are no longer needed when it may reallocate.
        const QByteArray exported = overtime::exportCsv(pointers(working), fixedNow);
        const QByteArray repeated = exported + "\r\nE3,王五,2024-03-07,08:00,2024-03-07,12:00,0.5,0.5,丙"_ba +
                                    "\r\nE3,王五,2024-03-07,08:00,2024-03-07,12:00,0.5,0.5,丙"_ba;
        const auto first = import(repeated);
        // E1 comes back as the same record; E2 was entered with seconds and comes back new;
        // the repeated row is skipped.
        QCOMPARE(overtime::mergeImported(working, first.records), 2);
        QCOMPARE(working.size(), 4);
        QCOMPARE(working.at(2).employeeId(), u"E2"_s);
        QCOMPARE(working.at(3).employeeId(), u"E3"_s);
        // Importing the same bytes again adds nothing: the E2 row now matches the copy added at
        // index 2, though it still differs from the original entered with seconds.
        QCOMPARE(overtime::mergeImported(working, import(repeated).records), 0);
        QCOMPARE(working.size(), 4);
    }

    void sameRecordComparesReadValues_data()
    {
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<bool>("same");
        QTest::addRow("ids and createdAt ignored, blanks trimmed")
            << R"({"id":"9","employeeId":" E1 ","employeeName":"张三 ","startDateTime":"s","endDateTime":"e","overtimeDays":1,"compensatoryDays":-0.0,"reason":" r","createdAt":"x"})"_ba
            << true;
        // Days are compared as numbers, so the text "1.0" equals the stored 1.0. The missing
        // compensatoryDays reads as zero and matches the base's 0.0.
        QTest::addRow("day text read as a real")
            << R"({"employeeId":"E1","employeeName":"张三","startDateTime":"s","endDateTime":"e","overtimeDays":"1.0","reason":"r"})"_ba
            << true;
        QTest::addRow("case counts")
            << R"({"employeeId":"e1","employeeName":"张三","startDateTime":"s","endDateTime":"e","overtimeDays":1,"reason":"r"})"_ba
            << false;
        QTest::addRow("other compensatory days")
            << R"({"employeeId":"E1","employeeName":"张三","startDateTime":"s","endDateTime":"e","overtimeDays":1,"compensatoryDays":0.5,"reason":"r"})"_ba
            << false;
    }
    void sameRecordComparesReadValues()
    {
        QFETCH(QByteArray, other);
        QFETCH(bool, same);
        const OvertimeRecord base = overtimeFromJson(
            R"({"id":"1","employeeId":"E1","employeeName":"张三","startDateTime":"s","endDateTime":"e","overtimeDays":1.0,"compensatoryDays":0.0,"reason":"r"})");
        const OvertimeRecord candidate = overtimeFromJson(other.constData());
        QCOMPARE(overtime::isDup(base, candidate), same);
        QList<OvertimeRecord> working{base};
        // The merge must agree with isDup on each row: a same record adds 0 entries, a different
        // one adds 1.
        QCOMPARE(overtime::mergeImported(working, {candidate}), same ? 0 : 1);
    }

    void hashedMergeSkipsWhatPairwiseComparisonSkips()
    {
        // Few distinct values, so that many records collide on some fields but not all.
        QRandomGenerator random(7);
        auto randomRecord = [&random](int n) {
            auto pick = [&random](std::initializer_list<const char*> options) {
                return QString::fromUtf8(*(options.begin() + random.bounded(int(options.size()))));
            };
            // After trimming there are 3 ids, 2 names, 2 starts, 2 ends, 3 compensatory values and
            // 2 reasons, so 3*2*2*2*3*2 = 144 distinct records. With 300 imported, repeats are
            // therefore certain.
            OvertimeRecord::Fields f;
            f.id = QString::number(n);
            f.employeeId = pick({"E1", " E1", "e1", "E2"});
            f.employeeName = pick({"张三", "张三 ", ""});
            f.startDateTime = pick({"2024-03-05T08:00", "2024-03-05 08:00"});
            f.endDateTime = pick({"2024-03-05T18:00", ""});
            // 0.0 and -0.0 compare equal but differ in their bits, so a hash taken over the raw
            // bits would miss these matches.
            f.overtimeDays = random.bounded(2) ? 0.0 : -0.0;
            f.compensatoryDays = random.bounded(3) * 0.5;
            f.reason = pick({"甲", "甲 ", "乙"});
            return OvertimeRecord::make(f);
        };
        QList<OvertimeRecord> working;
        for (int i = 0; i < 60; ++i)
            working.append(randomRecord(i));
        QList<OvertimeRecord> imported;
        for (int i = 0; i < 300; ++i)
            imported.append(randomRecord(1000 + i));

        QList<OvertimeRecord> expected = working;
        // This is the slow reference: each candidate is compared with the starting list and with
        // the candidates already accepted, so the first of several equal imports is the one kept.
        // Repeats already inside working stay in place.
        for (const OvertimeRecord& candidate : imported) {
            const bool seen = std::any_of(expected.begin(), expected.end(), [&](const OvertimeRecord& entry) {
                return trimText(entry.employeeId()) == trimText(candidate.employeeId()) &&
                       trimText(entry.employeeName()) == trimText(candidate.employeeName()) &&
                       trimText(entry.startDateTime()) == trimText(candidate.startDateTime()) &&
                       trimText(entry.endDateTime()) == trimText(candidate.endDateTime()) &&
                       entry.overtimeDays() == candidate.overtimeDays() &&
                       entry.compensatoryDays() == candidate.compensatoryDays() &&
                       trimText(entry.reason()) == trimText(candidate.reason());
            });
            if (!seen)
                expected.append(candidate);
        }
        QList<OvertimeRecord> merged = working;
        overtime::mergeImported(merged, imported);
        // Ids are unique here, 0 to 59 for working and 1000 to 1299 for imports, so comparing them
        // shows which of several equal records was kept and in what order.
        QStringList expectedIds;
        for (const OvertimeRecord& r : expected)
            expectedIds.append(r.id());
        QStringList mergedIds;
        for (const OvertimeRecord& r : merged)
            mergedIds.append(r.id());
        QCOMPARE(mergedIds, expectedIds);
        QVERIFY(mergedIds.size() > working.size()); // the mix leaves some new records
    }
};

// This main creates a QCoreApplication, so the tests need no display. The moc file is included
// below it because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestOvertimeCsv)
#include "test_overtime_csv.moc"
