// CSV file kinds: what each form writes and what its reader accepts, and the reference
// lists' file as one kind.

#include "core/errors.h"
#include "exchange/csv_file.h"
#include "exchange/option_list_csv.h"

#include <QTest>

using namespace corvane;
using csv::Rows;
using namespace Qt::StringLiterals;

namespace {

// The combinations of cell quoting and line ends that the tests run: quoted with line ends only
// between rows, quoted with one after each row, and plain with one after each row.
enum class Shape { QuotedBetween, QuotedAfterEvery, PlainAfterEvery };

// Builds a form with the header 日期, 类型 and a different text for each refusal, so a test can tell
// from the text alone which rule refused the file. The defaults check no header and strip the
// byte-order mark.
CsvFileForm form(Shape shape, CsvHeaderTest test = CsvHeaderTest::None, csv::Bom bom = csv::Bom::Strip)
{
    CsvFileForm form;
    form.header = {u"日期"_s, u"类型"_s};
    form.cells = shape == Shape::PlainAfterEvery ? CsvCells::Plain : CsvCells::Quoted;
    form.lineEnds = shape == Shape::QuotedBetween ? CsvLineEnds::Between : CsvLineEnds::AfterEvery;
    // Only the plain shape changes the line end; the quoted shapes keep the format's default,
    // which the expected bytes below show to be CR LF.
    if (shape == Shape::PlainAfterEvery)
        form.format.lineEnd = u"\n"_s;
    form.bomOnRead = bom;
    form.headerTest = test;
    // QStringList::contains compares whole cells, so a row with 类型s does not pass for a header.
    form.isHeader = [](const QStringList& cells) { return cells.contains(u"类型"_s); };
    form.emptyRefusal = u"空"_s;
    form.headerRefusal = u"表头不对"_s;
    return form;
}

// Kept as a literal of its own because a hex escape takes in every hex digit that follows: written
// directly before a,b, the last escape would swallow the letter a.
const QByteArray bom = "\xEF\xBB\xBF"_ba;

} // namespace

// Qt Test carries column values in QVariant, so the enums are registered as meta types. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Shape)
Q_DECLARE_METATYPE(CsvHeaderTest)
Q_DECLARE_METATYPE(csv::Bom)

class TestCsvFile : public QObject {
    Q_OBJECT

private slots:
    // Each shape writes the same two rows, so the expected bytes differ only by what the shape
    // decides.
    void writesTheForm_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QByteArray>("bytes");
        // Cells are enclosed only where they must be: a and b stay bare, the comma forces quotes
        // around x,y, and inner quotes are doubled. Nothing follows the last row.
        QTest::addRow("quoted, CR LF between rows")
            << Shape::QuotedBetween << bom + "a,b\r\n\"x,y\",\"say \"\"hi\"\"\""_ba;
        QTest::addRow("quoted, a line end after every row")
            << Shape::QuotedAfterEvery << bom + "a,b\r\n\"x,y\",\"say \"\"hi\"\"\"\r\n"_ba;
        // Without quoting the comma inside x,y can no longer be told from a delimiter, so the
        // second row would read back as three cells.
        QTest::addRow("plain: cells as they are, LF after every row")
            << Shape::PlainAfterEvery << bom + "a,b\nx,y,say \"hi\"\n"_ba;
    }
    void writesTheForm()
    {
        QFETCH(Shape, shape);
        QFETCH(QByteArray, bytes);
        // The row a,b stands where a header would; writeCsvRows does not add the form's header by
        // itself.
        QCOMPARE(writeCsvRows(form(shape), {{u"a"_s, u"b"_s}, {u"x,y"_s, u"say \"hi\""_s}}), bytes);
    }

    // A file written in parts is the file one writer gives, whatever the parts: rows of one
    // empty cell included, whose last one is enclosed in a quoted form.
    void partsJoinToTheWholeFile_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addRow("quoted, CR LF between rows") << Shape::QuotedBetween;
        QTest::addRow("quoted, a line end after every row") << Shape::QuotedAfterEvery;
        QTest::addRow("plain, LF after every row") << Shape::PlainAfterEvery;
    }
    void partsJoinToTheWholeFile()
    {
        QFETCH(Shape, shape);
        // A row of one empty cell and a row of no cells would both leave an empty line when
        // nothing is enclosed, so they are the hard cases where parts meet and at the end of the
        // file.
        const Rows rows{{u"x,y"_s, u"say \"hi\""_s}, {QString()}, {u"中"_s, QString()}, {}, {QString()}};
        // Taking 0 to 5 rows lets each row be the last one in turn. With up to 6 parts there are
        // also runs with more parts than rows, where some parts have nothing to write.
        for (qsizetype count = 0; count <= rows.size(); ++count) {
            const Rows some = rows.first(count);
            // The header is put in front by hand, while writeCsvInParts takes it from the form.
            const QByteArray whole = writeCsvRows(form(shape), Rows{form(shape).header} + some);
            for (std::size_t parts = 1; parts <= 6; ++parts) {
                const QByteArray joined =
                    writeCsvInParts(form(shape), std::size_t(count), parts,
                                    [&](CsvFileWriter& file, std::size_t first, std::size_t last) {
                                        // The range is half open: last belongs to the next part,
                                        // and an empty part gets first equal to last. The list is
                                        // const, so indexing it does not detach a copy.
                                        for (std::size_t r = first; r < last; ++r)
                                            file.row(some[qsizetype(r)]);
                                    });
                // The message names the row and part counts, since the loops would otherwise hide
                // which combination failed.
                QVERIFY2(joined == whole, qPrintable(u"%1 rows in %2 parts"_s.arg(count).arg(parts)));
            }
        }
    }

    // Positions count rows from the header at 0. Rows that the reader skips still use up a number
    // unless the form drops blank rows, so positions can have gaps.
    void readsTheForm_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<CsvHeaderTest>("test");
        QTest::addColumn<csv::Bom>("bomRule");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QList<qsizetype>>("positions");
        QTest::addColumn<Rows>("rows");
        const auto quoted = Shape::QuotedBetween;
        const auto plain = Shape::PlainAfterEvery;
        const auto none = CsvHeaderTest::None;
        const auto leading = CsvHeaderTest::LeadingCells;
        const auto containing = CsvHeaderTest::ContainsAll;
        const auto strip = csv::Bom::Strip;
        const auto keep = csv::Bom::Keep;
        QTest::addRow("empty file refused")
            << quoted << none << strip << QByteArray() << u"空"_s << QList<qsizetype>{} << Rows{};
        // Together with the next row this shows what the mark rule decides: stripped, nothing is
        // left and the file counts as empty; kept, there is a first row, and it fails the header
        // test.
        QTest::addRow("byte-order mark alone, stripped: empty")
            << plain << containing << strip << bom << u"空"_s << QList<qsizetype>{} << Rows{};
        QTest::addRow("byte-order mark alone, kept: a header that fails")
            << quoted << leading << keep << bom << u"表头不对"_s << QList<qsizetype>{} << Rows{};
        // Marks and blanks are dropped from each header cell, even from the second one. The line
        // end inside the quoted data cell belongs to the cell and stays as CR LF.
        QTest::addRow("leading cells: mark and blanks dropped, a further cell ignored")
            << quoted << leading << keep << bom + " 日期 ,\xEF\xBB\xBF类型,备注\r\n1,\"a\r\nb\""_ba
            << QString() << QList<qsizetype>{1} << Rows{{u"1"_s, u"a\r\nb"_s}};
        QTest::addRow("leading cells in another order refused")
            << quoted << leading << strip << "类型,日期\r\n1,2"_ba << u"表头不对"_s << QList<qsizetype>{}
            << Rows{};
        // In a quoted form a blank line is a row with one empty cell, so it is returned at
        // position 1 and x follows at 2. The first row is passed over as the header without a look
        // at its text.
        QTest::addRow("quoted rows as the codec reads them, blank line included")
            << quoted << none << strip << "h\r\n\r\nx"_ba << QString() << QList<qsizetype>{1, 2}
            << Rows{{QString()}, {u"x"_s}};
        // 日期 is found inside 开始日期, so this test searches the line's text and does not compare
        // cells. Data lines are trimmed as a whole before they are split, which leaves the blanks
        // next to inner commas. The two blank lines are skipped but counted, so d stands at 4.
        QTest::addRow("contains all: any order, text around")
            << plain << containing << strip << " 类型, 开始日期 \r\n a , b ,c\r\n\r\n \r\nd\n"_ba << QString()
            << QList<qsizetype>{1, 4} << Rows{{u"a "_s, u" b "_s, u"c"_s}, {u"d"_s}};
        QTest::addRow("contains all: a missing text refused")
            << plain << containing << strip << "日期,种类\nx"_ba << u"表头不对"_s << QList<qsizetype>{}
            << Rows{};
        const auto exact = CsvHeaderTest::Exact;
        const auto someCell = CsvHeaderTest::SomeCell;
        const auto search = CsvHeaderTest::Search;
        QTest::addRow("exact: mark and blanks dropped")
            << quoted << exact << keep << bom + " 日期 ,\xEF\xBB\xBF类型\r\n1,2"_ba << QString()
            << QList<qsizetype>{1} << Rows{{u"1"_s, u"2"_s}};
        // The same three header cells pass under LeadingCells, which ignores what comes after the
        // named ones.
        QTest::addRow("exact: a further cell refused") << quoted << exact << strip << "日期,类型,备注\r\n1"_ba
                                                       << u"表头不对"_s << QList<qsizetype>{} << Rows{};
        // The header's other name is missing and the unknown cell x does no harm.
        QTest::addRow("some cell: one header cell among others")
            << quoted << someCell << keep << bom + "x, 类型 \r\n1,2"_ba << QString() << QList<qsizetype>{1}
            << Rows{{u"1"_s, u"2"_s}};
        QTest::addRow("some cell: none named refused") << quoted << someCell << strip << "x,类型s\r\n1"_ba
                                                       << u"表头不对"_s << QList<qsizetype>{} << Rows{};
        // Blanks around a header cell are forgiven, but a line feed inside one is not; the cell 日期
        // beside it does not rescue the header.
        QTest::addRow("some cell: a cell holding an LF refused")
            << quoted << someCell << strip << "日期,\"类型\n\"\r\n1"_ba << u"表头不对"_s << QList<qsizetype>{}
            << Rows{};
        QTest::addRow("search: the rows above the header are no data")
            << quoted << search << strip << "导出,1\r\n\r\n日期,类型\r\n1,2"_ba << QString()
            << QList<qsizetype>{3} << Rows{{u"1"_s, u"2"_s}};
        // A row with 日期 alone is not enough, because isHeader asks for 类型; the search runs to the
        // end of the file and finds nothing.
        QTest::addRow("search: no header refused")
            << quoted << search << strip << "日期\r\n1,2"_ba << u"表头不对"_s << QList<qsizetype>{} << Rows{};
    }
    void readsTheForm()
    {
        QFETCH(Shape, shape);
        QFETCH(CsvHeaderTest, test);
        QFETCH(csv::Bom, bomRule);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QFETCH(QList<qsizetype>, positions);
        QFETCH(Rows, rows);
        const CsvFileRows read = readCsvRows(form(shape, test, bomRule), bytes);
        QCOMPARE(read.refusal.value_or(QString()), refusal);
        QList<qsizetype> readPositions;
        Rows readRows;
        // Positions and cells are split into two lists to match the table's columns, so a failure
        // shows whether the numbering or the content is off.
        for (const CsvFileRow& row : read.rows) {
            readPositions.append(row.position);
            readRows.append(row.cells);
        }
        QCOMPARE(readPositions, positions);
        QCOMPARE(readRows, rows);
    }

    // Blank rows dropped take no position; without a data row the file is refused before its
    // header is looked at.
    void blankRowsDropped()
    {
        CsvFileForm dropping = form(Shape::QuotedBetween, CsvHeaderTest::Exact);
        dropping.dropBlankRows = true;
        dropping.noRowsRefusal = u"无数据"_s;
        // After the blank rows are gone the header is 0, the row 1,2 is 1 and the row 3 is 2. If
        // blank rows were counted, that last row would be at 5.
        const CsvFileRows read = readCsvRows(dropping, "\r\n日期,类型\r\n \r\n1,2\r\n\r\n3,\r\n"_ba);
        QVERIFY(!read.refusal);
        QCOMPARE(read.header, (QStringList{u"日期"_s, u"类型"_s}));
        QCOMPARE(read.rows.size(), 2);
        QCOMPARE(read.rows.at(1).position, 2);
        // The trailing delimiter gives a second, empty cell. The row still has text in its first
        // cell, so it is not blank.
        QCOMPARE(read.rows.at(1).cells, (QStringList{u"3"_s, QString()}));
        QCOMPARE(readCsvRows(dropping, "日期,类型\r\n\r\n"_ba).refusal.value_or(QString()), u"无数据"_s);
        QCOMPARE(readCsvRows(dropping, "x\r\n"_ba).refusal.value_or(QString()), u"无数据"_s);
        // With no bytes at all the refusal for an empty file wins over the one for missing data
        // rows.
        QCOMPARE(readCsvRows(dropping, ""_ba).refusal.value_or(QString()), u"空"_s);
    }

    // A row function has several ways to answer: a record, no value to skip the row, a FormatError
    // that leaves the import as an exception, or a CsvRefusal that becomes the result's refusal.
    void importSkipsAndFails()
    {
        CsvFileKind<QString> kind;
        kind.form = form(Shape::PlainAfterEvery);
        kind.fromRow = [](const QStringList& cells, qsizetype position) -> std::optional<QString> {
            if (cells.size() < 2)
                return std::nullopt;
            if (cells.at(0) == u"坏"_s)
                throw FormatError(u"第%1行"_s.arg(position));
            return cells.at(1) + QString::number(position);
        };
        const CsvImport<QString> read = importCsvFile(kind, "h\nx,a\nshort\ny,b\n"_ba);
        QVERIFY(!read.refusal);
        // The skipped row keeps its number: x,a is at 1, short at 2 and y,b at 3, hence a1 and b3.
        QCOMPARE(read.records, (QStringList{u"a1"_s, u"b3"_s}));
        QVERIFY_THROWS_EXCEPTION(FormatError, importCsvFile(kind, "h\nx,a\n坏,b"_ba));
        // A row's refusal refuses the file: no record is kept.
        kind.fromRow = [](const QStringList& cells, qsizetype position) -> std::optional<QString> {
            if (cells.at(0) == u"拒"_s)
                throw CsvRefusal(u"第%1行"_s.arg(position));
            return cells.at(0);
        };
        // x at position 1 had already given a record before the refusal, and it must not be handed
        // out. The blank line is skipped by the plain form but counted, so the refusal names row
        // 3.
        const CsvImport<QString> refused = importCsvFile(kind, "h\nx\n\n拒\ny"_ba);
        QCOMPARE(refused.refusal.value_or(QString()), u"第3行"_s);
        QVERIFY(refused.records.isEmpty());
        // The byte d5 must be followed by a continuation byte and c5 is none, so the text is not
        // UTF-8. That raises an exception even though the row function has no objection.
        QVERIFY_THROWS_EXCEPTION(FormatError, importCsvFile(kind, "h\n\xd5\xc5"_ba));
    }

    // Read in parts, a file gives the rows, positions and refusals it gives read in one pass,
    // wherever the cuts fall: inside quoted line ends, among dropped blank rows, at lone LFs
    // of a form whose rows end at CR LF only.
    void partedReadGivesTheRows_data()
    {
        QTest::addColumn<bool>("crLfOnly");
        QTest::addColumn<bool>("dropBlank");
        QTest::addColumn<QByteArray>("bytes");
        // Puts an accepted header before the given number of generated rows, so there is enough
        // text for the cuts of up to 16 parts to fall in many different places.
        const auto rows = [](int count, const auto& row) {
            QByteArray text = "日期,类型\r\n"_ba;
            for (int i = 0; i < count; ++i)
                text += QByteArray(row(i));
            return text;
        };
        QTest::addRow("plain rows") << false << false << rows(60, [](int i) {
            // The explicit QByteArray makes the lambda return finished bytes; where Qt's string
            // builder is switched on, the bare sum would be an expression that refers to
            // temporaries.
            return QByteArray(QByteArray::number(i) + ",甲\r\n");
        });
        QTest::addRow("quoted line ends") << false << false << rows(60, [](int i) {
            // Every third row has both an LF and a CR LF inside quotes, so a cut placed at the
            // nearest line end may land within a cell. The other rows hold a doubled quote, which
            // opens no new cell.
            return i % 3 == 0 ? QByteArray("\"多\n行\r\n" + QByteArray::number(i) + "\",x\n")
                              : QByteArray(QByteArray::number(i) + ",\"\"\"y\"\n");
        });
        QTest::addRow("lone LF in a CR LF form") << true << false << rows(60, [](int i) {
            // Odd rows such as 1,a LF b are a single row whose second cell holds the line feed; a
            // part must not start there.
            return QByteArray(QByteArray::number(i) + (i % 2 ? ",a\nb\r\n" : ",c\r\n"));
        });
        QTest::addRow("blank rows dropped") << false << true << rows(60, [](int i) {
            // Every fourth turn adds two blank rows, so 60 turns give 75 lines after the header,
            // of which 45 are kept. A part that counted its blank rows would shift the positions
            // of the parts after it.
            return i % 4 == 0 ? " \n\n"_ba : QByteArray(QByteArray::number(i) + ",z\n");
        });
        QTest::addRow("unclosed quote, no last line end")
            << false << false
            << QByteArray(rows(40, [](int i) { return QByteArray(QByteArray::number(i) + ",q\n"); }) +
                          "\"open\n1,2\n3");
        // The comma at the end of the file opens one more, empty cell, which has no line end to
        // close it.
        QTest::addRow("delimiter at the very end")
            << false << false
            << QByteArray(rows(40, [](int i) { return QByteArray(QByteArray::number(i) + ",q\n"); }) + "x,");
        // With a single data row and up to 16 parts, most parts have nothing of their own to read.
        QTest::addRow("one data row") << false << false << "日期,类型\n1,2"_ba;
        QTest::addRow("header only") << false << false << "日期,类型\n"_ba;
        QTest::addRow("empty") << false << false << ""_ba;
        QTest::addRow("header refused") << false << false << "日,类\n1,2\n3,4\n"_ba;
    }
    void partedReadGivesTheRows()
    {
        QFETCH(bool, crLfOnly);
        QFETCH(bool, dropBlank);
        QFETCH(QByteArray, bytes);
        CsvFileForm parted = form(Shape::QuotedBetween, CsvHeaderTest::Exact);
        parted.format.rowEndsAtCrLfOnly = crLfOnly;
        parted.dropBlankRows = dropBlank;
        // The one-pass result is the reference, so this test pins agreement between the two
        // readers; what the rows should contain is checked in readsTheForm.
        const CsvFileRows whole = readCsvRows(parted, bytes);
        for (const std::size_t parts : {1, 2, 3, 7, 16}) {
            CsvPartedReader reader(parted, bytes, parts);
            // The refusal can be asked for before read is called, so a caller can stop without
            // handling any row.
            QCOMPARE(reader.refusal(), whole.refusal);
            // One list for each slot, sized before reading starts: the callback appends only to
            // its own slot's list, and the outer vector is not resized while rows arrive.
            std::vector<QList<QStringList>> taken(reader.slotCount());
            const std::vector<std::size_t> order = reader.read([&](std::size_t slot, QStringList&& cells) {
                taken[slot].append(std::move(cells));
                return true;
            });
            // Rows are put together by walking the slots in the order that read returns, not by
            // slot number. Positions are then counted on from firstPosition across the slots,
            // since the callback is given no position.
            QList<CsvFileRow> rows;
            qsizetype position = reader.firstPosition();
            for (const std::size_t slot : order) {
                for (const QStringList& cells : taken[slot])
                    rows.append({position++, cells});
            }
            // This check must come before the loop: on a mismatch it leaves the test, so the
            // indexes below stay within both lists.
            QCOMPARE(rows.size(), whole.rows.size());
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QCOMPARE(rows[i].position, whole.rows[i].position);
                QCOMPARE(rows[i].cells, whole.rows[i].cells);
            }
        }
    }

    // An import in parts makes the records of one pass, and fails at the first row that
    // fails in the file, named by its position, however many rows fail after it.
    void partedImportFailsAtTheFirstRow()
    {
        CsvFileKind<QString> kind;
        kind.form = form(Shape::QuotedBetween);
        kind.fromRow = [](const QStringList& cells, qsizetype position) -> std::optional<QString> {
            // The two failing marks are tested before the cell count, because their rows have only
            // one cell and would otherwise be skipped as too short.
            if (cells.at(0) == u"拒"_s)
                throw CsvRefusal(u"第%1行"_s.arg(position));
            if (cells.at(0) == u"坏"_s)
                throw FormatError(u"第%1行"_s.arg(position));
            if (cells.size() < 2)
                return std::nullopt;
            return cells.at(1); // the position only in what it raises
        };
        // Writes 200 rows below the header and replaces those named in the map. The header is 0,
        // so a map key is also the position that a message names.
        const auto file = [](const QMap<int, QByteArray>& odd) {
            QByteArray text = "h\n"_ba;
            for (int i = 1; i <= 200; ++i)
                text += odd.value(i, QByteArray("x," + QByteArray::number(i))) + "\n";
            return text;
        };
        // Both replaced rows have one cell and are skipped without failing, which leaves 198 of
        // 200 records.
        const QByteArray plain = file({{5, "short"}, {150, "skip"}});
        const CsvImport<QString> one = importCsvFile(kind, plain);
        QCOMPARE(one.records.size(), 198);
        QCOMPARE(importCsvFileInParts(kind, plain, 6).records, one.records);

        // Three rows fail, perhaps in different parts. Row 120 has to win although 170 and 190
        // fail too, and although 190 fails with the other kind of error.
        const CsvImport<QString> refused =
            importCsvFileInParts(kind, file({{120, "拒"}, {170, "拒"}, {190, "坏"}}), 6);
        QCOMPARE(refused.refusal.value_or(QString()), u"第120行"_s);
        QVERIFY(refused.records.isEmpty());
        // Here the first failing row throws a FormatError and a later one refuses, so the import
        // must throw and not return a refusal. The exception is caught by hand because the test
        // needs its message, not only its type.
        try {
            importCsvFileInParts(kind, file({{90, "坏"}, {120, "拒"}}), 6);
            QFAIL("the import did not fail");
        } catch (const FormatError& error) {
            QCOMPARE(error.message(), u"第90行"_s);
        }
    }

    void optionListWritten_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("bytes");
        // The mark and the title line are written even when there are no entries.
        QTest::addRow("empty list") << QStringList{} << QByteArray("\xEF\xBB\xBF\xE9\x83\xA8\xE9\x97\xA8\n");
        // Entries go out unchanged, so the comma, the blanks and the quotes appear bare in the
        // file.
        QTest::addRow("entries as stored, no quoting")
            << QStringList{QStringLiteral("a,b"), QStringLiteral("  "), QStringLiteral("\"q\"")}
            << QByteArray("\xEF\xBB\xBF\xE9\x83\xA8\xE9\x97\xA8\na,b\n  \n\"q\"\n");
    }
    void optionListWritten()
    {
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, bytes);
        QCOMPARE(exportCsvFile(system_management::optionListFile(u"部门"_s), entries), bytes);
        QCOMPARE(
            system_management::optionListFileName(u"部门"_s, QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0))),
            u"部门_20250301_093000.csv"_s);
    }

    // The first line is taken as the title whatever it says, and the entries after it are trimmed.
    // Blank lines give no entry, and duplicates are kept for the caller to deal with.
    void optionListRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::addRow("title only") << QByteArray("\xEF\xBB\xBF\xE9\x83\xA8\xE9\x97\xA8\n") << QStringList{};
        QTest::addRow("CR LF lines") << QByteArray("title\r\n a \r\nb\r\n\r\n")
                                     << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::addRow("duplicates kept, no last line end")
            << QByteArray("x\nb\nb") << QStringList{QStringLiteral("b"), QStringLiteral("b")};
        // The comma is no delimiter in this file: a line is one entry, which is what lets an entry
        // such as a,b be written without quotes.
        QTest::addRow("a comma stays in its entry") << QByteArray("x\na, b\n") << QStringList{u"a, b"_s};
        // An empty file is read as an empty list and not refused, unlike the test form above,
        // which sets a refusal for it.
        QTest::addRow("empty file") << QByteArray() << QStringList{};
    }
    void optionListRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        const CsvImport<QString> read = importCsvFile(system_management::optionListFile(u"部门"_s), bytes);
        QVERIFY(!read.refusal);
        QCOMPARE(read.records, entries);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCsvFile)
#include "test_csv_file.moc"
