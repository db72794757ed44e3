// The leave-record file: its bytes, the readers of its dates, and what a file imports as
// against the stored records.

#include "core/csv.h"
#include "core/errors.h"
#include "core/sample_file.h"
#include "core/text.h"
#include "exchange/csv_file.h"
#include "exchange/leave_record_csv.h"
#include "exchange/leave_record_csv_internal.h"

#include <QTest>
#include <QThread>

using corvane::Moment;
using namespace system_management;
using namespace Qt::StringLiterals;

namespace {

// The moment of import. It replaces an empty edit time, and _parseDateTime returns it for text it
// cannot read, so 09:30:00 in an expected value marks that fallback.
const Moment kNow = Moment::fromLocal(QDate(2024, 6, 1), QTime(9, 30, 0));

// Start and end periods are left at the defaults of LeaveRecord, which the export shows as 上午 and
// 下午. Tests that build matching rows rely on these dates and periods.
LeaveRecord record(const QString& employeeId, const QString& leaveType, double days,
                   const QString& reason = {})
{
    LeaveRecord r;
    r.employeeId = employeeId;
    r.employeeName = u"张三"_s;
    r.department = u"办公室"_s;
    r.leaveType = leaveType;
    r.startDate = Moment::fromDate(QDate(2024, 3, 4));
    r.endDate = Moment::fromDate(QDate(2024, 3, 5));
    r.days = days;
    r.reason = reason;
    return r;
}

// Flattens a record into one comparable line. "-" marks an absent editor or edit time, which keeps
// it apart from an editor that is present but empty. The department is left out, so no summary
// comparison checks it.
QString summary(const LeaveRecord& r)
{
    return QStringList{r.employeeId,
                       r.employeeName,
                       r.leaveType,
                       r.startDate.dateText(),
                       r.startPeriod,
                       r.endDate.dateText(),
                       r.endPeriod,
                       corvane::realText(r.days),
                       r.reason,
                       r.editedBy.value_or(u"-"_s),
                       r.editedAt ? r.editedAt->dateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) : u"-"_s,
                       r.isRevoked ? u"撤"_s : u"否"_s}
        .join(u'|');
}

QString summary(const QList<LeaveRecord>& records)
{
    QStringList lines;
    for (const LeaveRecord& r : records)
        lines.append(summary(r));
    return lines.join(u';');
}

QByteArray file(const QString& text)
{
    return corvane::csv::utf8Bom() + text.toUtf8();
}

// Thirteen columns. The cell under 记录ID carries editedBy, as "admin" in the exported rows shows.
const QString kHeader =
    u"员工编号,姓名,部门,请假类型,开始日期,开始时段,结束日期,结束时段,天数,请假原因,记录ID,登记/修改时间,是否撤销"_s;

} // namespace

// The expected rows spell out cells in the order of kHeader, so a change to its columns has to be
// carried into the literals of the slots below.
class TestLeaveRecordCsv : public QObject {
    Q_OBJECT

private slots:
    void exportsBytesExactly()
    {
        // The quotes and comma in this reason force quoting with doubled quotes; the other
        // record's reason forces it by its line break.
        LeaveRecord revoked = record(u"A1"_s, u"年假"_s, 2, u"说\"好\",走"_s);
        revoked.isRevoked = true;
        revoked.editedBy = u"admin"_s;
        revoked.editedAt = Moment::fromLocal(QDate(2024, 3, 1), QTime(8, 5, 9));
        const QByteArray bytes = leaveRecordCsv({revoked, record(u"A2"_s, u"病假"_s, 0.5, u"外出\n就医"_s)},
                                                QDateTime(QDate(2024, 6, 1), QTime(10, 0, 0)));
        // Rows end in CR LF, while the LF inside the quoted reason is kept as it is. A whole day
        // count is written with its decimal, 2.0, and a record without an edit has two empty
        // cells.
        QCOMPARE(
            bytes,
            file(u"导出时间,2024-06-01 10:00:00\r\n\r\n"_s + kHeader +
                 u"\r\nA1,张三,办公室,年假,2024-03-04,上午,2024-03-05,下午,2.0,\"说\"\"好\"\",走\",admin,"
                 u"2024-03-01 08:05:09,是\r\n"
                 u"A2,张三,办公室,病假,2024-03-04,上午,2024-03-05,下午,0.5,\"外出\n就医\",,,否"_s));
        QCOMPARE(corvane::test::sampleFile(u"leave_record_export.csv"_s), bytes);
        QCOMPARE(leaveRecordCsvFileName(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))),
                 u"请休假记录_20240305_080910.csv"_s);
        // With no records the time row, the blank row and the header are still written, and
        // nothing follows the header.
        QCOMPARE(leaveRecordCsv({}, QDateTime(QDate(2024, 6, 1), QTime(10, 0, 0))),
                 file(u"导出时间,2024-06-01 10:00:00\r\n\r\n"_s + kHeader));
    }

    // An exported file reads back as the same records into an empty table, and as nothing
    // but duplicates (the first at row 4) against the records it came from.
    void reimports()
    {
        LeaveRecord edited = record(u"A1"_s, u"年假"_s, 2, u"说\"好\",走"_s);
        edited.editedBy = u"admin"_s;
        edited.editedAt = Moment::fromLocal(QDate(2024, 3, 1), QTime(8, 5, 9));
        // Revoked, zero days, a line break in the reason and no edit: each of these must survive
        // the way out and back.
        LeaveRecord revoked = record(u"A2"_s, u"病假"_s, 0, u"外出\n就医"_s);
        revoked.isRevoked = true;
        const QList<LeaveRecord> stored{edited, revoked, record(u"A3"_s, u"事假"_s, 1.5)};
        const QByteArray bytes = leaveRecordCsv(stored, kNow.dateTime());

        const LeaveRecordCsvOutcome fresh = readLeaveRecordCsv(bytes, {}, kNow);
        QVERIFY(!fresh.refusal);
        QVERIFY(fresh.errors.isEmpty());
        QCOMPARE(fresh.records.size(), 3);
        // This record comes back unchanged because it has an edit time. The next one shows what an
        // empty one turns into.
        QCOMPARE(summary(fresh.records[0]), summary(edited));
        // An empty edit time reads as the import moment.
        QCOMPARE(summary(fresh.records[1]),
                 u"A2|张三|病假|2024-03-04|上午|2024-03-05|下午|0.0|外出\n就医||2024-06-01 09:30:00|撤"_s);

        // The same bytes against their own source: revoked or not, edited or not, each of the
        // three records must be recognised.
        const LeaveRecordCsvOutcome again = readLeaveRecordCsv(bytes, stored, kNow);
        QVERIFY(again.records.isEmpty());
        // The export time is row 1, the blank row is row 2 and the header is row 3, so the first
        // record is row 4. The blank row has to be counted.
        QCOMPARE(again.errors.first(), u"第 4 行的记录与现有记录重复跳过导入"_s);
        QCOMPARE(again.errors.size(), 3);
        QCOMPARE(leaveImportResultText(0, again.errors),
                 u"导入完成: 成功 0 条, 失败 3 条\n错误信息: "_s + again.errors.join(u'\n'));
    }

    void resultTextShowsFiveErrors()
    {
        QStringList errors;
        // Seven errors exceed the five that are shown. The closing line gives the total of 7, not
        // the 2 left out.
        for (int i = 1; i <= 7; ++i)
            errors.append(u"e"_s + QString::number(i));
        QCOMPARE(leaveImportResultText(2, errors),
                 u"导入完成: 成功 2 条, 失败 7 条\n错误信息: e1\ne2\ne3\ne4\ne5\n...等 7 条错误"_s);
        QCOMPARE(leaveImportResultText(4, {}), u"导入完成: 成功 4 条, 失败 0 条"_s);
    }

    void readsRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("errors");
        // Ends in a comma so that each case can append its own revoked cell. The hour in "8:30"
        // has one digit on purpose.
        const QString row = u"A1,张三,办公室,年假,2024-03-04,上午,2024-03-05,下午,1,r,u,2024-03-05 8:30,"_s;
        // The first two rows give equal records and both are imported, so rows are not checked
        // against each other, just against the stored records.
        QTest::addRow("header first despite the BOM; revoked cell with blanks and CR LF")
            << (kHeader + u"\r\n"_s + row + u" 是 \r\n"_s + row + u"TRUE\r\n"_s + row + u"否"_s)
            << u"A1|张三|年假|2024-03-04|上午|2024-03-05|下午|1.0|r|u|2024-03-05 08:30:00|撤;"
               u"A1|张三|年假|2024-03-04|上午|2024-03-05|下午|1.0|r|u|2024-03-05 08:30:00|撤;"
               u"A1|张三|年假|2024-03-04|上午|2024-03-05|下午|1.0|r|u|2024-03-05 08:30:00|否"_s
            << QString();
        // Eleven header cells are enough. Without an edit time column the time stays absent
        // instead of becoming the import moment. "(撤销)" is cut from the type, while "Cancel" marks
        // the record revoked and stays in it. The day count "abc" reads as 0.
        QTest::addRow("no revoked column: the type's words decide and are removed")
            << u"员工编号,姓名,部门,请假类型,开始日期,开始时段,结束日期,结束时段,天数,请假原因,记录ID\n"
               u"A1,张三,办公室,年假(撤销),2024/3/4,上午,20240305,下午,abc,r,u\n"
               u"A2,张三,办公室,病假 Cancel,2024-3-4,上午,2024-03-05,下午,2,r,u"_s
            << u"A1|张三|年假|2024-03-04|上午|2024-03-05|下午|0.0|r|u|-|撤;"
               u"A2|张三|病假 Cancel|2024-03-04|上午|2024-03-05|下午|2.0|r|u|-|撤"_s
            << QString();
        // An empty start period that is present stays empty, but the missing end period becomes
        // 下午. The rows "x" and ",,,," give neither a record nor an error.
        QTest::addRow("short, single-cell and blank rows")
            << (kHeader + u"\nA9,李四,部门,年假,2024-03-04,,2024-03-05\nx\n,,,,\n"_s)
            << u"|李四|年假|2024-03-04||2024-03-05|下午|0.0|||-|否"_s << QString();
        // The header is row 1, so the failures are rows 2 and 3. Each drops its own row, and the
        // good row after them is still imported. A missing date leaves nothing after the colon.
        QTest::addRow("unreadable or missing dates fail their rows")
            << (kHeader + u"\nA1,张三,办公室,年假,2024-03-05T08:00,上午,2024-03-05,下午,1,r,u,,否\n"
                          u"A1,张三,办公室,年假,2024-03-04,上午,,下午,1,r,u,,否\n"
                          u"A1,张三,办公室,年假,2024-03-04,上午,2024-03-05,下午,1,r,u,,否"_s)
            << u"A1|张三|年假|2024-03-04|上午|2024-03-05|下午|1.0|r|u|2024-06-01 09:30:00|否"_s
            << u"导入第 2 行失败: 无法识别的日期格式: 2024-03-05T08:00;导入第 3 行失败: 无法识别的日期格式: "_s;
        // One cell fewer than the eleven accepted above, and the whole file is refused.
        QTest::addRow("ten header cells: no header")
            << u"员工编号,姓名,部门,请假类型,开始日期,开始时段,结束日期,结束时段,天数,记录ID\nA1"_s
            << QString() << kLeaveRecordCsvFormatMessage;
    }
    void readsRows()
    {
        QFETCH(QString, text);
        QFETCH(QString, records);
        QFETCH(QString, errors);
        const LeaveRecordCsvOutcome outcome = readLeaveRecordCsv(file(text), {}, kNow);
        // A refused file carries its message in the errors column, and there are no records to
        // compare.
        if (outcome.refusal) {
            QCOMPARE(*outcome.refusal, errors);
            return;
        }
        QCOMPARE(summary(outcome.records), records);
        QCOMPARE(outcome.errors.join(u';'), errors);
    }

    // A file large enough to be read in parts: every row's problem is named by its own row
    // number, in file order, and the records keep the file's order.
    void largeFileNamesEachRow()
    {
        // Starts with the comma so that an id can go in front. The quoted line break makes rows
        // and text lines differ, so a part that began at just any LF would split a record.
        const QString good = u",张三,办公室,年假,2024-03-04,上午,2024-03-05,下午,1,\"原因\n两行\",u,,否\n"_s;
        QString text = kHeader + u'\n';
        QStringList expected;
        for (int i = 0; i < 12000; ++i) {
            const QString id = u"E"_s + QString::number(i);
            // Holds for i = 7, 1507 and so on to 10507, eight rows spread over the file. The
            // reported number is i + 2, for the header and the count from zero: i = 7 is row 9.
            if (i % 1500 == 7) {
                text += id + u",张三,办公室,年假,坏,上午,2024-03-05,下午,1,r,u,,否\n"_s;
                expected.append(u"导入第 %1 行失败: 无法识别的日期格式: 坏"_s.arg(i + 2));
            } else if (i == 9001) {
                // 9001 leaves 1 when divided by 1500, so this row misses the bad-date branch. With
                // the id A1 it matches the stored record and is reported as row 9003.
                text += u"A1"_s + good;
                expected.append(u"第 %1 行的记录与现有记录重复跳过导入"_s.arg(i + 2));
            } else {
                text += id + good;
            }
        }
        const QByteArray bytes = file(text);
        // Makes sure the text is long enough to be split, since otherwise the test would pass
        // without joining parts. A machine with a single thread is excused.
        QVERIFY(corvane::csvImportParts(bytes.size()) > 1 || QThread::idealThreadCount() < 2);
        const LeaveRecordCsvOutcome outcome =
            readLeaveRecordCsv(bytes, {record(u"A1"_s, u"年假"_s, 1)}, kNow);
        QVERIFY(!outcome.refusal);
        QCOMPARE(outcome.errors, expected);
        // Eight bad dates and one duplicate leave 11991 records. The first and last rows are good
        // ones, so their ids show that the order held across the parts.
        QCOMPARE(outcome.records.size(), 12000 - qsizetype(expected.size()));
        QCOMPARE(outcome.records.first().employeeId, u"E0"_s);
        QCOMPARE(outcome.records.last().employeeId, u"E11999"_s);
        QCOMPARE(outcome.records.last().reason, u"原因\n两行"_s);
    }

    void readsDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");     // _parseDate, "-" for none
        QTest::addColumn<QString>("dateTime"); // _parseDateTime
        QTest::addRow("slashes") << u"2024/3/5"_s << u"2024-03-05T00:00:00.000"_s
                                 << u"2024-03-05T00:00:00.000"_s;
        QTest::addRow("ISO basic") << u"20240305"_s << u"2024-03-05T00:00:00.000"_s
                                   << u"2024-03-05T00:00:00.000"_s;
        // February 2024 has 29 days, so the 30th runs over to 1 March.
        QTest::addRow("day carried") << u"2024-02-30"_s << u"2024-03-01T00:00:00.000"_s
                                     << u"2024-03-01T00:00:00.000"_s;
        QTest::addRow("month carried")
            << u"2024-13-01"_s << u"2025-01-01T00:00:00.000"_s << u"2025-01-01T00:00:00.000"_s;
        QTest::addRow("ISO with time behind dashes") << u"2024-03-05T08:00"_s << u"-"_s << kNow.toText();
        QTest::addRow("empty") << QString() << u"-"_s << kNow.toText();
        QTest::addRow("time after a blank") << u"2024-03-05 8:30"_s << u"-"_s << u"2024-03-05T08:30:00.000"_s;
        // An hour that is no number counts as 0, and the minutes and seconds are kept.
        QTest::addRow("bad hour") << u"2024-03-05 x:30:07"_s << u"-"_s << u"2024-03-05T00:30:07.000"_s;
        QTest::addRow("the file's own date and time")
            << u"2024-03-05 08:05:09"_s << u"-"_s << u"2024-03-05T08:05:09.000"_s;
        // Times are not carried as days and months are: hour 24 gives the fallback, not midnight
        // of the next day.
        QTest::addRow("hour 24") << u"2024-03-05 24:00:00"_s << u"-"_s << kNow.toText();
        QTest::addRow("29 February of a common year carried")
            << u"2023-02-29"_s << u"2023-03-01T00:00:00.000"_s << u"2023-03-01T00:00:00.000"_s;
        QTest::addRow("year 0 with dashes") << u"0000-01-01"_s << u"-"_s << kNow.toText();
        QTest::addRow("last stored day")
            << u"9999-12-31 23:59:59"_s << u"-"_s << u"9999-12-31T23:59:59.000"_s;
    }
    void readsDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, dateTime);
        const std::optional<Moment> read = _parseDate(text);
        QCOMPARE(read ? read->toText() : u"-"_s, date);
        // _parseDateTime yields a moment even for unreadable text, so the caller passes the
        // fallback, whereas _parseDate returns nothing.
        QCOMPARE(_parseDateTime(text, kNow).toText(), dateTime);
    }

    void duplicatesCompareDaysNotTimes()
    {
        // Negative zero must equal the 0 in the file. The stored start at 14:00 and the other
        // reason must not hide the duplicate either.
        LeaveRecord stored = record(u"A1"_s, u"年假"_s, -0.0);
        stored.startDate = Moment::fromLocal(QDate(2024, 3, 4), QTime(14, 0));
        stored.reason = u"另一个原因"_s;
        const QString text = kHeader + u"\nA1,张三,办公室,年假,2024-03-04,上午,2024-03-05,下午,0,r,u,,否\n"
                                       u"A1,张三,办公室,年假,2024-03-04,下午,2024-03-05,下午,0,r,u,,否\n"
                                       u"A1,张三,办公室,年假,2024-03-04,上午,2024-03-05,下午,0,r,u,,是"_s;
        const LeaveRecordCsvOutcome outcome = readLeaveRecordCsv(file(text), {stored}, kNow);
        // Row 2 matches on day, periods, count and flag. Row 3 differs in its start period and row
        // 4 in being revoked, and either difference is enough to import it.
        QCOMPARE(outcome.errors, QStringList{u"第 2 行的记录与现有记录重复跳过导入"_s});
        QCOMPARE(outcome.records.size(), 2);
    }

    void invalidUtf8Raises()
    {
        // 0x80 is a continuation byte with no lead byte before it. Such input raises an exception
        // instead of returning an outcome with a refusal, so callers have to handle both.
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError, readLeaveRecordCsv(QByteArray("a,\x80"), {}, kNow));
    }
};

QTEST_GUILESS_MAIN(TestLeaveRecordCsv)
#include "test_leave_record_csv.moc"
