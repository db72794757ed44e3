/*
 * Writes workbooks with XlsxWorkbook, saves them and compares what is read back from the file with
 * what was put in. Most tests read through test::readWorkbook, which gives a number as "#" and its
 * text; one looks at the sheet's XML with a Python script, because the reader shows an empty line
 * as no cells at all. Each test runs in a folder of its own with TMPDIR pointing inside it, so
 * files the writer leaves behind can be seen. The later tests cover refusals: WorkbookError for
 * content or calls the workbook does not take, IoError for a target that cannot be written.
 */
#include "core/errors.h"
#include "core/file_io.h"
#include "core/workbook_reader.h"
#include "exchange/xlsx_workbook.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Entries left in a folder (the writer's own temporary folder must be gone).
QStringList entriesOf(const QString& folder)
{
    // Hidden is needed to see dot files as well. QDir sorts by name unless told otherwise, so
    // callers can compare with a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestXlsxWorkbook : public QObject {
    Q_OBJECT

    QTemporaryDir* _dir = nullptr;
    QString _tmp; // TMPDIR of the process while a test runs

private slots:
    // Qt Test calls this before every test function, and before each data row of one, so no two
    // runs share a folder.
    void init()
    {
        _dir = new QTemporaryDir;
        QVERIFY(_dir->isValid());
        _tmp = _dir->filePath(u"tmp"_s);
        QVERIFY(QDir().mkpath(_tmp));
        // Set only once the folder exists, and after _dir was made, which therefore lies in the
        // usual temporary place.
        qputenv("TMPDIR", QFile::encodeName(_tmp));
    }
    void cleanup()
    {
        // Without this the next init would try to make its folder inside the one deleted below.
        qunsetenv("TMPDIR");
        // Deleting a QTemporaryDir removes the folder from disk with everything in it.
        delete _dir;
    }

    void writesSheetsRowsAndCellKinds()
    {
        // Neither "out" nor "deeper" exists yet, so saveAs has to create the folders on the way.
        const QString path = _dir->filePath(u"out/deeper/book.xlsx"_s);
        {
            // The inner block ends the book's life before the check that _tmp is empty.
            XlsxWorkbook book;
            book.addSheet(u"员工统计信息"_s);
            book.appendRow({u"导出时间"_s, u"2025-06-30 09:15:00"_s});
            book.appendRow({u"统计年份"_s, 2025});
            book.appendEmptyRow();
            book.appendRow({u"E001"_s, QString(), u"办公室"_s, 2.0, 1.5, -0.5, qint64(15)});
            book.appendRow({u"=HYPERLINK(\"http://x.invalid\",\"点我\")"_s, u"1.0"_s, u"+1"_s, u"007"_s});
            book.addSheet(u"详细请休假记录"_s);
            book.appendRow({QString(), u"第二张"_s});
            // Counts the rows of the current sheet: 1, not 6 with the five of the first sheet.
            QCOMPARE(book.rowCount(), 1);
            book.saveAs(path);
        }
        const QList<test::WorkbookSheet> sheets = test::readWorkbook(path);
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.at(0).name, u"员工统计信息"_s);
        // The "#" tells the number 2025 from the text "1.0", which must come back without one. The
        // empty row reads as an empty list, while an empty text between other cells keeps its
        // place as "".
        const QList<QStringList> first{
            {u"导出时间"_s, u"2025-06-30 09:15:00"_s},
            {u"统计年份"_s, u"#2025"_s},
            {},
            {u"E001"_s, u""_s, u"办公室"_s, u"#2"_s, u"#1.5"_s, u"#-0.5"_s, u"#15"_s},
            // texts stay texts, never formulas or numbers
            {u"=HYPERLINK(\"http://x.invalid\",\"点我\")"_s, u"1.0"_s, u"+1"_s, u"007"_s}};
        QCOMPARE(sheets.at(0).rows, first);
        QCOMPARE(sheets.at(1).name, u"详细请休假记录"_s);
        QCOMPARE(sheets.at(1).rows, (QList<QStringList>{{u""_s, u"第二张"_s}}));
        QCOMPARE(entriesOf(_tmp), QStringList());
    }

    // An empty line is a row holding one empty text cell, and an empty text between others is
    // a text cell too: the sheet's own rows and cells, read from the file's XML.
    void emptyTextsAreTextCells()
    {
        const QString path = _dir->filePath(u"book.xlsx"_s);
        {
            XlsxWorkbook book;
            book.addSheet(u"查询结果"_s);
            book.appendRow({u"导出时间"_s});
            book.appendEmptyRow();
            book.appendRow({u"E001"_s, QString(), 2.0});
            book.appendEmptyRow();
            book.saveAs(path);
        }
        // Prints one line for each row, such as "3 A:text'E001' B:text'' C:number". The quotes
        // come from repr and make an empty text visible; a cell with neither inline text nor a
        // value would print as "blank" and fail the comparison.
        const char* const script = R"PY(
import re, sys, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
for row in re.findall(r'<row [^>]*r="(\d+)"[^>]*>(.*?)</row>', xml):
    cells = re.findall(r'<c r="([A-Z]+)\d+"([^>]*?)(?:/>|>(.*?)</c>)', row[1])
    print(row[0], " ".join(ref + ":" + ("text" + repr(re.sub("<[^>]+>", "", body)) if 'inlineStr' in attrs else
          "number" if body.startswith("<v>") else "blank") for ref, attrs, body in cells))
)PY";
        QProcess python;
        // With -c the script sees "-c" as argv[0], so the path arrives as argv[1].
        python.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(script), path});
        // Also false when the interpreter could not be started, so the exit code is read only
        // after a real run.
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        // Trimming drops the last line end, which would otherwise split into an extra empty entry.
        const QStringList rows = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u'\n');
        QCOMPARE(rows, (QStringList{u"1 A:text'导出时间'"_s, u"2 A:text''"_s,
                                    u"3 A:text'E001' B:text'' C:number"_s, u"4 A:text''"_s}));
    }

    // A later sheet filled while an earlier one waits: each keeps its own lines, the one
    // left open included, and the sheets keep the order they were added in.
    void earlierSheetContinuedAfterALaterOne()
    {
        const QString path = _dir->filePath(u"book.xlsx"_s);
        QList<QStringList> second;
        {
            XlsxWorkbook book;
            book.addSheet(u"员工统计信息"_s);
            book.appendRow({u"导出时间"_s, u"2025-06-30 09:15:00"_s});
            book.addSheet(u"详细请休假记录"_s);
            for (int row = 0; row < 3000; ++row) {
                book.appendRow({u"E%1"_s.arg(row), QString(), row});
                second.append({u"E%1"_s.arg(row), u""_s, u"#%1"_s.arg(row)});
            }
            book.continueSheet(0);
            // The count is that of the reopened sheet, 1, not the 3000 rows just written to the
            // other.
            QCOMPARE(book.rowCount(), 1);
            book.appendEmptyRow();
            book.appendRow({u"员工总数"_s, QString(), 3});
            // Sheets are counted from 0, so with two of them 2 is out of range. The refusal must
            // leave the book usable: the save below still has to work.
            QVERIFY_THROWS_EXCEPTION(WorkbookError, book.continueSheet(2));
            book.saveAs(path);
        }
        const QList<test::WorkbookSheet> sheets = test::readWorkbook(path);
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.at(0).name, u"员工统计信息"_s);
        QCOMPARE(sheets.at(0).rows,
                 (QList<QStringList>{
                     {u"导出时间"_s, u"2025-06-30 09:15:00"_s}, {}, {u"员工总数"_s, u""_s, u"#3"_s}}));
        QCOMPARE(sheets.at(1).name, u"详细请休假记录"_s);
        QCOMPARE(sheets.at(1).rows, second);
    }

    // Column B holds the case's cells under a long title of one cell; column A a short text
    // on every line. A cell "#..." is the number.
    void columnsFitTheirWidestCell_data()
    {
        // The expected widths follow one sum: the widest cell, with wide characters counted as
        // two, plus 2, kept between 8 and 50.
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<int>("width"); // of column B as set, 0 for the default
        // Six wide characters and a slash make 13, plus 2 gives 15.
        QTest::addRow("header wider than the values") << QStringList{u"登记/修改时间"_s, u"E1"_s} << 15;
        QTest::addRow("value wider than the header")
            << QStringList{u"时间"_s, u"2025-06-30 09:15:00"_s, u"x"_s} << 21;
        QTest::addRow("full-width forms count two") << QStringList{u"全部员工（忽略筛选条件）"_s} << 26;
        QTest::addRow("narrow punctuation counts one") << QStringList{u"•—…"_s} << 8;
        // The widest cell, "1.5", takes 3, plus 2 gives 5, raised to 8.
        QTest::addRow("a narrow column keeps the least width") << QStringList{u"男"_s, u"#1.5"_s} << 8;
        QTest::addRow("numbers by their shortest text") << QStringList{u"天数"_s, u"#123456.25"_s} << 11;
        // The full text has 19 characters, but 13 leaves room for only 11 and the added 2.
        QTest::addRow("a long number as General shows it") << QStringList{u"#0.30000000000000004"_s} << 13;
        QTest::addRow("a long text is bounded") << QStringList{QString(300, u'长'), u"x"_s} << 50;
        // No width is stored for column B here, so the list read back ends after column A.
        QTest::addRow("empty texts keep the default") << QStringList{QString(), QString()} << 0;
    }
    void columnsFitTheirWidestCell()
    {
        QFETCH(QStringList, cells);
        QFETCH(int, width);
        const QString path = _dir->filePath(u"book.xlsx"_s);
        {
            XlsxWorkbook book;
            book.addSheet(u"查询结果"_s);
            // This long text is the only cell of its row and stands in column A, yet A must stay
            // at 8: a title running over the blank cells beside it does not widen its column.
            book.appendRow({u"一行标题，它的文字伸进右边的空格里，不算进列宽"_s});
            for (const QString& cell : cells) {
                if (cell.startsWith(u'#'))
                    book.appendRow({u"x"_s, cell.mid(1).toDouble()});
                else
                    book.appendRow({u"x"_s, cell});
            }
            book.saveAs(path);
        }
        const QList<test::WorkbookSheet> sheets = test::readWorkbook(path);
        QCOMPARE(sheets.size(), 1);
        // The file stores the width with the cell's padding added, below one unit more.
        const QList<double> widths = sheets.first().widths;
        QCOMPARE(int(widths.value(0)), 8);
        // value(1) gives 0 when the list has no second entry, which is what the case with empty
        // texts expects.
        QCOMPARE(int(widths.value(1)), width);
        QCOMPARE(widths.size(), width ? 2 : 1);
        QCOMPARE(sheets.first().frozen, QString());
    }

    // The lines frozen on one sheet, set after its rows, leave the other sheets scrolling whole.
    void frozenLinesOfOneSheet()
    {
        const QString path = _dir->filePath(u"book.xlsx"_s);
        {
            XlsxWorkbook book;
            book.addSheet(u"员工统计信息"_s);
            book.appendRow({u"导出时间"_s, u"2025-06-30 09:15:00"_s});
            book.addSheet(u"详细请休假记录"_s);
            book.appendRow({u"详细请休假记录"_s});
            book.appendRow({u"员工ID"_s, u"姓名"_s});
            book.appendRow({u"E001"_s, u"张三"_s});
            // Applies to the current sheet, so it has to come before continueSheet(0).
            book.freezeRows(2);
            book.continueSheet(0);
            book.appendRow({u"统计年份"_s, 2025});
            book.saveAs(path);
        }
        const QList<test::WorkbookSheet> sheets = test::readWorkbook(path);
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.at(0).frozen, QString());
        // The first cell that still scrolls: two frozen lines put it in row 3.
        QCOMPARE(sheets.at(1).frozen, u"A3"_s);
        QCOMPARE(sheets.at(1).rows.size(), 3);
    }

    void refusedCellNamesItsPlaceAndKeepsTheTarget()
    {
        const QString path = _dir->filePath(u"book.xlsx"_s);
        // A file already at the target shows whether the refused book touches it.
        writeWholeFile(path, "earlier workbook");
        {
            XlsxWorkbook book;
            book.addSheet(u"查询结果"_s);
            book.appendRow({u"员工ID"_s});
            bool refused = false;
            try {
                // One character over the longest text of 32767. The message counts rows and
                // columns from 1, so this is row 2, column 3.
                book.appendRow({u"E001"_s, u"张三"_s, QString(32768, u'长')});
            } catch (const WorkbookError& error) {
                refused = true;
                QVERIFY2(error.message().startsWith(u"工作表“查询结果”第 2 行第 3 列："_s),
                         qPrintable(error.message()));
            }
            // Without the flag the test would also pass if appendRow threw nothing.
            QVERIFY(refused);
            // the longest text the format allows is taken
            book.appendRow({QString(32767, u'长')});
        }
        // saveAs was never called, so the earlier bytes stay, and the book's temporary files went
        // with it.
        QCOMPARE(readWholeFile(path), QByteArray("earlier workbook"));
        QCOMPARE(entriesOf(_tmp), QStringList());
        QCOMPARE(entriesOf(_dir->path()), (QStringList{u"book.xlsx"_s, u"tmp"_s}));
    }

    void unwritableTargetFailsAndLeavesNothing()
    {
        const QString folder = _dir->filePath(u"taken"_s);
        QVERIFY(QDir().mkpath(folder)); // a folder where the file should go
        XlsxWorkbook book;
        book.addSheet(u"查询结果"_s);
        book.appendRow({u"x"_s});
        QVERIFY_THROWS_EXCEPTION(IoError, book.saveAs(folder));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(entriesOf(folder), QStringList());
        // A failed save uses the book up: another save is refused as a WorkbookError, even to a
        // path that is free.
        QVERIFY_THROWS_EXCEPTION(WorkbookError, book.saveAs(_dir->filePath(u"again.xlsx"_s)));
    }

    void refusedSheetNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("repeated") << u"查询结果"_s;
        QTest::addRow("longer than 31 characters") << QString(32, u'表');
        QTest::addRow("forbidden character") << u"a/b"_s;
    }
    void refusedSheetNames()
    {
        QFETCH(QString, name);
        XlsxWorkbook book;
        // Gives the "repeated" case its first holder of the name; the other two names are refused
        // for what they contain.
        book.addSheet(u"查询结果"_s);
        QVERIFY_THROWS_EXCEPTION(WorkbookError, book.addSheet(name));
    }

    // There is no default sheet: a row before the first addSheet is refused.
    void rowsNeedASheet()
    {
        XlsxWorkbook book;
        QVERIFY_THROWS_EXCEPTION(WorkbookError, book.appendRow({u"x"_s}));
    }
};

QTEST_GUILESS_MAIN(TestXlsxWorkbook)
#include "test_xlsx_workbook.moc"
