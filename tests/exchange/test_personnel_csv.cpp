// The personnel file: its bytes, what a file reads as, and the split by stored ids.

#include "core/clock.h"
#include "core/csv.h"
#include "core/errors.h"
#include "core/sample_file.h"
#include "exchange/personnel_csv.h"

#include <QTest>

using namespace system_management;
using namespace Qt::StringLiterals;

namespace {

// Makes a serving employee whose fixed cells appear letter for letter in the rows
// exportsBytesExactly expects, so changing a value here means changing those bytes too.
Employee employee(const QString& id, const QString& name, const QString& remarks = {})
{
    Employee e;
    e.id = id;
    e.name = name;
    e.gender = u"男"_s;
    e.department = u"办公室"_s;
    e.position = u"科员"_s;
    e.identity = u"干部"_s;
    e.politicalStatus = u"群众"_s;
    e.joinDate = corvane::Moment::fromDate(QDate(2015, 7, 1));
    e.workInterruptionMonths = 3;
    e.remarks = remarks;
    return e;
}

// Only a resigned employee gets an eleventh and a twelfth cell in the export: here 是 and the
// original id.
Employee resigned(const QString& id, const QString& originalId)
{
    Employee e = employee(id, u"离职者"_s);
    e.isResigned = true;
    e.originalId = originalId;
    return e;
}

// Puts the byte order mark before the text, since the export starts with one and is compared byte
// by byte.
QByteArray file(const char* text)
{
    return corvane::csv::utf8Bom() + QByteArray(text);
}

// Ten names with no line end. The two extra cells of a resigned employee have no name here, and a
// header with an eleventh cell is refused.
const char* kHeader = "员工编号,姓名,性别,部门,职位,身份,政治面貌,入职日期,工龄中断月数,备注";

// id|name|join date|months|remarks|resigned|original id of each employee, ";" between.
QString summary(const QList<Employee>& employees)
{
    // An empty field still takes its place between the bars: a serving employee without remarks
    // gives "A1|张三|2015-07-01|3||否|", ending in a bar because the original id is empty.
    QStringList lines;
    for (const Employee& e : employees)
        lines.append(QStringList{e.id, e.name, e.joinDate.dateText(),
                                 QString::number(e.workInterruptionMonths), e.remarks,
                                 e.isResigned ? u"是"_s : u"否"_s, e.originalId}
                         .join(u'|'));
    return lines.join(u';');
}

} // namespace

class TestPersonnelCsv : public QObject {
    Q_OBJECT

private slots:
    void exportsBytesExactly()
    {
        // With no employees the header stands alone, without a line break after it.
        QCOMPARE(personnelCsv({}), file(kHeader));
        const QByteArray bytes =
            personnelCsv({employee(u"A1"_s, u"张三"_s), employee(u"A2"_s, u"李四"_s, u"借调,1"_s),
                          resigned(u"LZ101A"_s, u"101"_s)});
        // Lines are parted by LF with none after the last, and only the cell holding a comma is
        // quoted. The resigned row shows its empty remarks as ",," before 是.
        QCOMPARE(bytes, file("员工编号,姓名,性别,部门,职位,身份,政治面貌,入职日期,工龄中断月数,备注\n"
                             "A1,张三,男,办公室,科员,干部,群众,2015-07-01,3,\n"
                             "A2,李四,男,办公室,科员,干部,群众,2015-07-01,3,\"借调,1\"\n"
                             "LZ101A,离职者,男,办公室,科员,干部,群众,2015-07-01,3,,是,101"));
        // The sample file holds these same bytes, so a change of format has to reach both.
        QCOMPARE(corvane::test::sampleFile(u"personnel_export.csv"_s), bytes);
        // Each part of the time is padded to two digits: 8:09:10 becomes 080910.
        QCOMPARE(personnelCsvFileName(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))),
                 u"人员信息_20240305_080910.csv"_s);
    }

    void roundTrips()
    {
        // A comma, double quotes, a bare LF and a CR LF inside cells must all come back unchanged,
        // though outside quotes a line break ends the row.
        const QList<Employee> employees{
            employee(u"A1"_s, u"张三"_s, u"借调,1"_s), employee(u"A2"_s, u"说\"好\""_s, u"外出\n就医"_s),
            employee(u"A3"_s, u"王五"_s, u"末尾\r\n换行"_s), resigned(u"LZ101A"_s, u"101"_s)};
        const PersonnelCsvOutcome outcome =
            readPersonnelCsv(personnelCsv(employees), corvane::Clock().today());
        QVERIFY(!outcome.refusal);
        QCOMPARE(summary(outcome.employees), summary(employees));
    }

    void readsFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // the summary, or the refusal
        const QByteArray header(kHeader);
        // A1 ends in an empty cell, so a CR left behind would show up as its remarks.
        QTest::addRow("CR LF: no CR left in the last cell")
            << file("员工编号,姓名,性别,部门,职位,身份,政治面貌,入职日期,工龄中断月数,备注\r\n"
                    "A1,张三,男,办公室,科员,干部,群众,2015-07-01,3,\r\n"
                    "A2,李四,男,办公室,科员,干部,群众,2015-07-01,0,离职,是,A2old\r\n")
            << u"A1|张三|2015-07-01|3||否|;A2|李四|2015-07-01|0|离职|是|A2old"_s;
        QTest::addRow("11th cell: true in any case, 是 with blanks, 1, other words")
            << (header +
                "\nA,a,,,,,,2015/7/1,0,,TRUE\nB,b,,,,,,2015-7-1,0,, 是 \nC,c,,,,,,2015-07-01, 2 ,,1\n"
                "D,d,,,,,,2015-07-01,0,,否")
            << u"A|a|2015-07-01|0||是|;B|b|2015-07-01|0||是|;C|c|2015-07-01|2||是|;D|d|2015-07-01|0||否|"_s;
        // A line holding just a blank is dropped, but a row of commas is kept: with a readable
        // date and months it becomes an employee with empty id and name.
        QTest::addRow("BOM, blanks around header names, blank lines dropped")
            << file(" 员工编号 ,姓名,性别,部门,职位,身份,政治面貌,入职日期,工龄中断月数,备注 \n\n \n"
                    ",,,,,,,2020-01-02,0,")
            << u"||2020-01-02|0||否|"_s;
        // The comma after the header makes an eleventh, empty cell, which is enough to refuse the
        // file.
        QTest::addRow("eleventh header cell")
            << (header + ",\nA,a,,,,,,2015-07-01,0,") << kPersonnelCsvHeaderMessage;
        QTest::addRow("header alone") << (header + "\n\n") << kPersonnelCsvEmptyMessage;
        QTest::addRow("empty file") << QByteArray() << kPersonnelCsvEmptyMessage;
        QTest::addRow("blank lines do not count in a line number")
            << (header + "\n\nA,a,,,,,,2015-07-01,0,\n\nB,b,,,,,,2015-07-01,x,")
            << u"导入失败解析第 3 行时出错: "_s;
        QTest::addRow("too few cells")
            << (header + "\nA,a,,,,,,2015-07-01,0") << u"导入失败解析第 2 行时出错: "_s;
    }
    void readsFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const PersonnelCsvOutcome outcome = readPersonnelCsv(bytes, corvane::Clock().today());
        if (outcome.refusal) {
            // An expected text ending in ": " is checked as a beginning only, leaving the reason
            // after it free; other refusals must match whole.
            QVERIFY2(outcome.refusal->startsWith(expected), qPrintable(*outcome.refusal));
            QVERIFY(expected.endsWith(u": "_s) || *outcome.refusal == expected);
        } else {
            QCOMPARE(summary(outcome.employees), expected);
        }
    }

    void invalidUtf8Raises()
    {
        // The second line is a lone continuation byte, which cannot start a UTF-8 character. Such
        // a file raises an exception instead of giving an outcome with a refusal.
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError,
                                 readPersonnelCsv(QByteArray("\xd4\xb1\n\x80"), corvane::Clock().today()));
    }

    void duplicates_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("closingLine");
        QTest::addRow("ten: no closing line") << 10 << false;
        QTest::addRow("eleven: ten listed and the count") << 11 << true;
    }
    void duplicates()
    {
        QFETCH(int, count);
        QFETCH(bool, closingLine);
        QList<Employee> stored{employee(u"x"_s, u"其他"_s)};
        QList<Employee> imported{employee(u"new"_s, u"新"_s), employee(u" 0"_s, u"空格"_s)};
        // Ids 0 to count - 1 stand on both sides under different names, so the text checked below
        // proves that the imported employee is listed, not the stored one.
        for (int i = 0; i < count; ++i) {
            stored.append(employee(QString::number(i), u"旧"_s));
            imported.append(employee(QString::number(i), u"名"_s + QString::number(i)));
        }
        const PersonnelSplit split = splitByStoredIds(imported, stored);
        QCOMPARE(split.duplicates.size(), count);
        QCOMPARE(split.fresh.size(), 2); // " 0" is not "0": blanks count
        const QString text = duplicateEmployeesText(split.duplicates);
        QVERIFY(text.startsWith(u"发现"_s + QString::number(count) +
                                u"个重复ID的员工：\n\nID: 0, 姓名: 名0, 部门: 办公室"_s));
        QVERIFY(text.contains(u"\nID: 9, 姓名: 名9, 部门: 办公室"_s));
        QVERIFY(!text.contains(u"ID: 10,"_s));
        // With eleven duplicates the ids 0 to 9 are listed, and the closing line gives the full
        // count of 11, not the one left out.
        QCOMPARE(text.endsWith(u"\n...等"_s + QString::number(count) + u"个重复ID员工"_s), closingLine);
    }
};

QTEST_GUILESS_MAIN(TestPersonnelCsv)
#include "test_personnel_csv.moc"
