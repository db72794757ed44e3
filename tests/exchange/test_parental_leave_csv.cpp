/*
 * Checks the CSV form of parental leave entries: the exact bytes written, how import finds its
 * columns from header words, and how it settles the active flag. Import takes a clock for the ids
 * and a separate date for expiry, both fixed here so that results do not depend on the day of the
 * run. Most tests flatten the entries read into single strings and compare those, while ids are
 * checked apart.
 */
#include "core/csv.h"
#include "core/errors.h"
#include "core/json.h"
#include "exchange/parental_leave_csv.h"

#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Entries ending on this date still count as active and those ending the day before do not, so the
// dates in activeCell_data must move along with it.
const QDate today(2024, 3, 4);
// Becomes the front part of each imported id, as in "1709539200000_1".
constexpr qint64 nowMs = 1709539200000;

const QByteArray headerLine = u"员工编号,姓名,子女姓名,出生日期,开始日期,结束日期,额度,备注,启用"_s.toUtf8();

ParentalLeaveInfo entry(const char* json)
{
    return ParentalLeaveInfo(parseJson(QByteArray(json)));
}

CsvImport<ParentalLeaveInfo> import(const QByteArray& bytes)
{
    return parental_leave::importCsv(
        bytes, [] { return nowMs; }, today);
}

// Each entry as its texts joined by "|", the flag last.
QStringList texts(const QList<ParentalLeaveInfo>& infos)
{
    // Nine fields give eight bars, and an empty text leaves nothing between two of them:
    // "|张三|||2023-01-02||||是" has a name, a start date and the flag. The id is left out, so tests
    // that care about it check it separately.
    QStringList lines;
    for (const ParentalLeaveInfo& info : infos)
        lines.append(QStringList{info.employeeId(), info.employeeName(), info.childName(), info.birthDate(),
                                 info.startDate(), info.endDate(), info.quota(), info.remarks(),
                                 info.active() ? u"是"_s : u"否"_s}
                         .join(u'|'));
    return lines;
}

} // namespace

class TestParentalLeaveCsv : public QObject {
    Q_OBJECT

private slots:
    void exportWritesFileForm()
    {
        // The header ends with "\n" even when there are no entries, and each entry line ends the
        // same way.
        QCOMPARE(parental_leave::exportCsv({}), csv::utf8Bom() + headerLine + "\n");
        QCOMPARE(parental_leave::csvFileName(QDateTime(QDate(2024, 3, 4), QTime(9, 5, 7))),
                 u"育儿假信息_20240304_090507.csv"_s);
        // The second and third entries leave out several keys. A missing "active" is written as 是,
        // so the third line ends with it although its JSON says nothing of the flag.
        const QList<ParentalLeaveInfo> infos{
            entry(
                R"({"id":"1","employeeId":"E1","employeeName":"张三","childName":"小明","birthDate":"2023-01-02",)"
                R"("startDate":"2023-01-02","endDate":"2026-01-01","quota":"10.0","remarks":"","active":true})"),
            // Numbers as their text, absent values empty, quoting only where a cell needs it.
            entry(
                R"({"employeeId":7,"employeeName":"李四","quota":7.5,"remarks":"借调,\u0022甲\u0022","active":false})"),
            entry(R"({"employeeId":"E3","employeeName":"王五","remarks":"外出\n就医"})"),
        };
        QCOMPARE(parental_leave::exportCsv(infos),
                 csv::utf8Bom() + headerLine +
                     u"\nE1,张三,小明,2023-01-02,2023-01-02,2026-01-01,10.0,,是\n"
                     u"7,李四,,,,,7.5,\"借调,\"\"甲\"\"\",否\n"
                     u"E3,王五,,,,,,\"外出\n就医\",是\n"_s.toUtf8());
    }

    void roundTripGivesTheSameTextsWithNewIds()
    {
        const QList<ParentalLeaveInfo> infos{
            entry(
                R"({"id":"a","employeeId":"E1","employeeName":"张三","childName":"小明","birthDate":"2023-01-02",)"
                R"("startDate":"2023-01-02","endDate":"2026-01-01","quota":"10.0","remarks":"借调,1","active":true})"),
            entry(
                R"({"id":"b","employeeId":"E2","employeeName":"李四","endDate":"2030-01-01","remarks":"说\u0022好\u0022\r\n的",)"
                R"("active":false})"),
            // Written as 是, its end date has passed: it comes back inactive.
            entry(
                R"({"id":"c","employeeId":"E3","employeeName":"王五","endDate":"2024-03-03","active":true})"),
        };
        const CsvImport<ParentalLeaveInfo> back = import(parental_leave::exportCsv(infos));
        QVERIFY(!back.refusal);
        QCOMPARE(
            texts(back.records),
            (QStringList{u"E1|张三|小明|2023-01-02|2023-01-02|2026-01-01|10.0|借调,1|是"_s,
                         u"E2|李四||||2030-01-01||说\"好\"\r\n的|否"_s, u"E3|王五||||2024-03-03|||否"_s}));
        // The stored ids "a" to "c" are not in the file, so new ones are formed from the clock and
        // a running number. The second entry's remarks contain a line end, yet the third entry
        // still gets _3: the number counts CSV rows, not physical lines.
        QCOMPARE(back.records.at(0).id(), u"1709539200000_1"_s);
        QCOMPARE(back.records.at(2).id(), u"1709539200000_3"_s);
        // The keys of an imported entry, in order, all texts but the flag.
        corvane::Json expected = parseJson(QByteArray(
            R"({"id":"1709539200000_2","employeeId":"E2","employeeName":"李四","childName":"",)"
            R"("birthDate":"","startDate":"","endDate":"2030-01-01","quota":"","remarks":"","active":false})"));
        // The literal already has an empty "remarks" in its place, so this assignment swaps the
        // value without moving the key.
        expected["remarks"] = toJson(u"说\"好\"\r\n的"_s);
        QCOMPARE(QString::fromStdString(back.records.at(1).json().dump()),
                 QString::fromStdString(expected.dump()));
    }

    void headerFindsColumns_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("refused"); // with the columns message
        QTest::addColumn<QStringList>("entries");
        QTest::addRow("empty file") << QString() << true << QStringList();
        QTest::addRow("header only empties the list") << u"姓名,结束日期"_s << false << QStringList();
        // 子女姓名 contains 姓名 but must not serve as the name column, so this header is refused even
        // though it has an end date.
        QTest::addRow("child's name is not the name")
            << u"员工编号,子女姓名,出生日期,结束日期\nE1,小明,2023-01-02,2026-01-01"_s << true
            << QStringList();
        QTest::addRow("English names find no name column")
            << u"employeeId,employeeName,childName,birthDate,startDate,endDate,quota,remarks,active\n"
               u"E1,张三,小明,2023-01-02,2023-01-02,2026-01-01,10,,1"_s
            << true << QStringList();
        QTest::addRow("a name without either date")
            << u"员工编号,姓名,额度\nE1,张三,10"_s << true << QStringList();
        QTest::addRow("start alone will do")
            << u"姓名,开始日期\n张三,2023-01-02"_s << false << QStringList{u"|张三|||2023-01-02||||是"_s};
        // Header words are matched as parts of a cell, from the left: "gender" contains "end" and
        // stands before 结束日期, so 男 becomes the end date. As that is not a readable date, the entry
        // does not expire.
        QTest::addRow("gender left of the end date is taken as the end")
            << u"姓名,gender,结束日期\n张三,男,2026-01-01"_s << false << QStringList{u"|张三||||男|||是"_s};
        QTest::addRow("English words in any case, blanks, any order")
            << u" 启用 , Remarks ,QUOTA,End,Start,Birth,ChildName,员工姓名,EmployeeID\n"
               u"否,备,5,2026-01-01,2023-01-02,2023-01-02,小明,张三,E1"_s
            << false << QStringList{u"E1|张三|小明|2023-01-02|2023-01-02|2026-01-01|5|备|否"_s};
        QTest::addRow("first matching cell wins; a short line gives empty texts")
            << u"姓名,姓名2,结束日期,备注\n张三,李四\n"_s << false << QStringList{u"|张三|||||||是"_s};
    }
    void headerFindsColumns()
    {
        QFETCH(QString, file);
        QFETCH(bool, refused);
        QFETCH(QStringList, entries);
        const CsvImport<ParentalLeaveInfo> read = import(csv::utf8Bom() + file.toUtf8());
        // Comparing the optional itself checks both directions: a refused file carries exactly
        // this message, and an accepted one carries none.
        QCOMPARE(read.refusal,
                 refused ? std::optional<QString>(parental_leave::kCsvColumnsMessage) : std::nullopt);
        QCOMPARE(texts(read.records), entries);
    }

    void activeCell_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("active");
        // An empty or missing cell counts as active. Otherwise 是, 1 and true in either case are
        // accepted after trimming, and the other words tried here, even "yes", give inactive.
        QTest::addRow("empty") << u"E1,张三,2026-01-01,"_s << true;
        QTest::addRow("missing on a short line") << u"E1,张三,2026-01-01"_s << true;
        QTest::addRow("是") << u"E1,张三,2026-01-01,是"_s << true;
        QTest::addRow("1") << u"E1,张三,2026-01-01,1"_s << true;
        QTest::addRow("TRUE") << u"E1,张三,2026-01-01,TRUE"_s << true;
        QTest::addRow("blanks around true") << u"E1,张三,2026-01-01, true "_s << true;
        QTest::addRow("yes") << u"E1,张三,2026-01-01,yes"_s << false;
        QTest::addRow("Y") << u"E1,张三,2026-01-01,Y"_s << false;
        QTest::addRow("否") << u"E1,张三,2026-01-01,否"_s << false;
        QTest::addRow("0") << u"E1,张三,2026-01-01,0"_s << false;
        QTest::addRow("end today is not expired") << u"E1,张三,2024-03-04,是"_s << true;
        // Expiry overrides the cell: 是 is written, but the end date lies one day before today. The
        // next row shows that the month and day may lack their leading zeros.
        QTest::addRow("end yesterday is expired") << u"E1,张三,2024-03-03,是"_s << false;
        QTest::addRow("end read leniently") << u"E1,张三,2024-3-3,是"_s << false;
        // With slashes the text is not read as a date, so the entry stays active although
        // 2024/01/05 would lie before today.
        QTest::addRow("unreadable end never expires") << u"E1,张三,2024/01/05,是"_s << true;
    }
    void activeCell()
    {
        QFETCH(QString, line);
        QFETCH(bool, active);
        const CsvImport<ParentalLeaveInfo> read =
            import((u"员工编号,姓名,结束日期,启用\n"_s + line).toUtf8());
        QCOMPARE(read.records.size(), 1);
        QCOMPARE(read.records.first().active(), active);
    }

    void blankLinesAreSkippedButCounted()
    {
        // CR LF line ends, a blank line, a line of blanks, no BOM, blanks around cells.
        const CsvImport<ParentalLeaveInfo> read =
            import(u"姓名,结束日期\r\n 张三 , 2026-01-01 \r\n\r\n   \r\n李四,2027-01-01\r\n"_s.toUtf8());
        QCOMPARE(texts(read.records),
                 (QStringList{u"|张三||||2026-01-01|||是"_s, u"|李四||||2027-01-01|||是"_s}));
        QCOMPARE(read.records.at(0).id(), u"1709539200000_1"_s);
        QCOMPARE(read.records.at(1).id(), u"1709539200000_4"_s);
    }

    void invalidUtf8Fails()
    {
        // The bytes 0xff and 0xfe cannot occur in UTF-8. The header is a good one, so the
        // exception comes from the bytes and not from the column check, which would give a refusal
        // instead.
        QVERIFY_THROWS_EXCEPTION(FormatError, import(headerLine + "\nE1,\xff\xfe,,,,,,,"));
    }
};

QTEST_GUILESS_MAIN(TestParentalLeaveCsv)
#include "test_parental_leave_csv.moc"
