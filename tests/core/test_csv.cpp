/*
 * Pins the CSV codec: reading text into rows, writing rows back, the UTF-8 writer and the UTF-8
 * decoder. Qt Test runs a slot once for each row its _data partner adds, with QFETCH taking the
 * columns by name. Utf8Writer is compared with csv::write or with a second writer fed strings, so
 * a change to the quoting rules can fail several slots together.
 */
#include "core/csv.h"
#include "core/errors.h"

#include <QTest>

using namespace corvane;
using csv::Rows;
using namespace Qt::StringLiterals;

class TestCsv : public QObject {
    Q_OBJECT

private slots:
    void readsCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        const QString crlf = QStringLiteral("\r\n");
        QTest::addRow("empty text: no row") << QString() << Rows{};
        QTest::addRow("only a line end: one empty cell") << crlf << Rows{{QString()}};
        // A line end closes a row and does not open another: two line ends here give two rows, not
        // three.
        QTest::addRow("line end after the last row adds no row")
            << QStringLiteral("a,b\r\nc,d\r\n") << Rows{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::addRow("LF alone reads like CR LF")
            << QStringLiteral("a,b\nc,d") << Rows{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::addRow("blank line between rows is a row")
            << QStringLiteral("a\r\n\r\nb") << Rows{{u"a"_s}, {QString()}, {u"b"_s}};
        // A row has one cell more than it has separators: three commas give four cells, one comma
        // gives two.
        QTest::addRow("empty cells kept")
            << QStringLiteral(",a,,\r\n,") << Rows{{u""_s, u"a"_s, u""_s, u""_s}, {u""_s, u""_s}};
        // Inside quotes, commas and line breaks belong to the cell and a doubled quote stands for
        // one. The third cell keeps its CR LF and its bare LF unchanged.
        QTest::addRow("quoted comma, quote and line breaks")
            << QStringLiteral("\"a,b\",\"say \"\"hi\"\"\",\"x\r\ny\nz\"\r\nnext")
            << Rows{{u"a,b"_s, u"say \"hi\""_s, u"x\r\ny\nz"_s}, {u"next"_s}};
        QTest::addRow("quoted last cell then CR LF")
            << QStringLiteral("1,\"r,1\"\r\n2,r2") << Rows{{u"1"_s, u"r,1"_s}, {u"2"_s, u"r2"_s}};
        // A quote opens a quoted cell only as its first character. Here it comes second, so the
        // comma after b still separates.
        QTest::addRow("quote inside a bare cell is ordinary")
            << QStringLiteral("a\"b,c\"") << Rows{{u"a\"b"_s, u"c\""_s}};
        QTest::addRow("digits and blanks kept as they stand")
            << QStringLiteral("007, x ,1.0") << Rows{{u"007"_s, u" x "_s, u"1.0"_s}};
        // After the closing quote, bare text is appended to the same cell: "ab" followed by c
        // reads as abc.
        QTest::addRow("text after a closing quote kept")
            << QStringLiteral("\"ab\"c,d") << Rows{{u"abc"_s, u"d"_s}};
        // A missing closing quote is no error: the comma and the CR LF become part of the one
        // cell.
        QTest::addRow("unclosed quote takes the rest")
            << QStringLiteral("\"ab,\r\ncd") << Rows{{u"ab,\r\ncd"_s}};
        QTest::addRow("CR alone is part of the cell")
            << QStringLiteral("a\rb,c") << Rows{{u"a\rb"_s, u"c"_s}};
    }
    void readsCells()
    {
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        QCOMPARE(csv::read(text), rows);
    }

    void rowsEndAtCrLfOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        QTest::addRow("bare LF stays in its cell")
            << QStringLiteral("a,x\ny\r\nb") << Rows{{u"a"_s, u"x\ny"_s}, {u"b"_s}};
        // The LF between h2 and v1 is data here, so the two commas make three cells in a single
        // row, and the final LF stays in the last one.
        QTest::addRow("LF-only file is one row")
            << QStringLiteral("h1,h2\nv1,v2\n") << Rows{{u"h1"_s, u"h2\nv1"_s, u"v2\n"_s}};
        QTest::addRow("CR alone and a trailing CR LF")
            << QStringLiteral("a\rb,c\r\n") << Rows{{u"a\rb"_s, u"c"_s}};
        QTest::addRow("quoted cell then CR LF")
            << QStringLiteral("\"a\r\nb\"\r\n\r\nz") << Rows{{u"a\r\nb"_s}, {QString()}, {u"z"_s}};
    }
    void rowsEndAtCrLfOnly()
    {
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        csv::Format format;
        format.rowEndsAtCrLfOnly = true;
        QCOMPARE(csv::read(text, format), rows);
        QCOMPARE(csv::read(csv::write(rows, format), format), rows);
    }

    void writesQuotingOnlyWhatNeedsIt()
    {
        // The comma, the quote, LF and CR each bring quotes round their cell; =1+2, 007 and the
        // empty cell stay bare. No line end follows the last row.
        const Rows rows{
            {u"plain"_s, u"a,b"_s, u"say \"hi\""_s, u"x\ny"_s, u"c\rd"_s, u"=1+2"_s, u"007"_s, u""_s},
            {u"中文"_s}};
        QCOMPARE(csv::write(rows),
                 QStringLiteral("plain,\"a,b\",\"say \"\"hi\"\"\",\"x\ny\",\"c\rd\",=1+2,007,\r\n中文"));
        QCOMPARE(csv::write(Rows{}), QString());
        QCOMPARE(csv::write(Rows{{u"h1"_s, u"h2"_s}}), u"h1,h2"_s);
    }

    // A last row of one empty cell would vanish as an empty last line (found by fuzzing: the
    // text "\"" read as one such row, written as "", read as no row).
    void lastRowOfOneEmptyCellReadsBack_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("text");
        QTest::addRow("the only row") << Rows{{QString()}} << u"\"\""_s;
        QTest::addRow("after another row") << Rows{{u"a"_s}, {QString()}} << u"a\r\n\"\""_s;
        // Quotes are needed only in the last row, since a blank line between rows already reads as
        // one empty cell.
        QTest::addRow("between rows: a blank line")
            << Rows{{u"a"_s}, {QString()}, {u"b"_s}} << u"a\r\n\r\nb"_s;
    }
    void lastRowOfOneEmptyCellReadsBack()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, text);
        QCOMPARE(csv::write(rows), text);
        QCOMPARE(csv::read(text), rows);
        QCOMPARE(csv::read(u"\""_s), (Rows{{QString()}}));
    }

    // The file writer gives the codec's text as UTF-8 after its prefix, as toUtf8 encodes it:
    // a surrogate without its partner becomes "?" there as well.
    void utf8WriterGivesTheCodecText_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<csv::Format>("format");
        // The members stand in the order delimiter, quote, row end.
        const csv::Format semicolons{u';', u'\'', QStringLiteral("\n")};
        QTest::addRow("no rows") << Rows{} << csv::Format{};
        QTest::addRow("quoting, line ends and non-ASCII")
            << Rows{{u"plain"_s, u"a,b"_s, u"say \"hi\""_s, u"x\ny"_s, u"c\rd"_s, u""_s},
                    {u"中文,名"_s, u"é"_s}}
            << csv::Format{};
        // The middle row has no cells at all, so the writer gets endRow() without a cell() before
        // it and must still match csv::write.
        QTest::addRow("an empty row between") << Rows{{u"a"_s}, {}, {u"b"_s}} << csv::Format{};
        QTest::addRow("a last row of one empty cell") << Rows{{u"a"_s}, {QString()}} << csv::Format{};
        QTest::addRow("surrogates without partners")
            << Rows{{QString(QChar(0xD800)) + u"x"_s, u"y"_s + QChar(0xDC00)}, {QString(QChar(0xD83D))}}
            << csv::Format{};
        QTest::addRow("a pair, quoted") << Rows{{u"\"😀\""_s}} << csv::Format{};
        QTest::addRow("other delimiters") << Rows{{u"a;b"_s, u"it's"_s}, {u"x"_s, u""_s}} << semicolons;
    }
    void utf8WriterGivesTheCodecText()
    {
        QFETCH(Rows, rows);
        QFETCH(csv::Format, format);
        csv::Utf8Writer writer(format, csv::utf8Bom());
        for (const QStringList& row : rows) {
            for (const QString& cell : row)
                writer.cell(cell);
            // This runs after the last row too, yet csv::write puts no line end there, so finish()
            // without an argument must leave it out.
            writer.endRow();
        }
        QCOMPARE(writer.finish(), csv::utf8Bom() + csv::write(rows, format).toUtf8());
    }

    void utf8WriterPlainCells()
    {
        // The false turns quoting off: the quote and the comma go out as they stand, so c,d can no
        // longer be told from two cells.
        csv::Utf8Writer writer(csv::Format{u',', u'"', QStringLiteral("\n")}, {}, false);
        for (const QStringList& row : Rows{{u"a\"b"_s, u"c,d"_s}, {QString()}}) {
            for (const QString& cell : row)
                writer.cell(cell);
            writer.endRow();
        }
        // With true, finish keeps the last row's line end: the first \n ends the first row, the
        // second ends the row of one empty cell.
        QCOMPARE(writer.finish(true), "a\"b,c,d\n\n"_ba);
    }

    // A cell given as UTF-8 or Latin-1 bytes is written as the string of those bytes would be:
    // copied where it can be, the string's way where its bytes are not plain UTF-8.
    void bytesCellsWriteAsTheirStrings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // What tryUtf8Cell must return: true where the bytes may go out without passing through a
        // QString.
        QTest::addColumn<bool>("copied");
        QTest::addRow("ASCII") << "plain text"_ba << true;
        QTest::addRow("empty") << QByteArray() << true;
        QTest::addRow("CJK and a pair") << "中文名 \xF0\x9F\x98\x80"_ba << true;
        QTest::addRow("delimiters and line ends") << "a,b \"q\" x\ny\rz"_ba << true;
        // The comma is at index 8 and the next case's quote at index 15, so a check of only the
        // first eight bytes would miss both.
        QTest::addRow("a comma after eight ASCII bytes") << "abcdefgh,ij"_ba << true;
        QTest::addRow("a quote inside a long run") << "abcdefghijklmno\"pq"_ba << true;
        // The literal is split because a \x escape takes in every hex digit that follows, and b is
        // one.
        QTest::addRow("stray continuation byte") << "a\x80"
                                                    "b"_ba
                                                 << false;
        QTest::addRow("truncated at the end") << "ok\xE5\x91"_ba << false;
        // These two bytes would spell U+002F, which UTF-8 allows only as a single byte.
        QTest::addRow("overlong slash") << "\xC0\xAF"_ba << false;
        QTest::addRow("encoded surrogate") << "x\xED\xA0\x80y"_ba << false;
        QTest::addRow("past U+10FFFF") << "\xF4\x90\x80\x80"_ba << false;
        // The mark is valid UTF-8, but QString::fromUtf8 drops it at the start, so copied bytes
        // would differ from the string's.
        QTest::addRow("byte-order mark first") << "\xEF\xBB\xBF"
                                                  "abc"_ba
                                               << false;
        QTest::addRow("noncharacter") << "a\xEF\xBF\xBF"_ba << false;
        QTest::addRow("Latin-1 only") << "caf\xE9, ok"_ba << false;
    }
    void bytesCellsWriteAsTheirStrings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, copied);
        for (const csv::Format& format : {csv::Format{}, csv::Format{u';', u'\'', QStringLiteral("\n")}}) {
            csv::Utf8Writer expected(format);
            csv::Utf8Writer utf8(format);
            // A cell before the tested one makes each writer put a delimiter between them.
            expected.cell(u"first"_s);
            utf8.cell(u"first"_s);
            expected.cell(QString::fromUtf8(bytes));
            utf8.utf8Cell(bytes);
            QCOMPARE(utf8.finish(), expected.finish());

            // Nothing is written where the bytes cannot be copied.
            csv::Utf8Writer tried(format);
            // When tryUtf8Cell refuses, this writer gets no cell either, so equal output shows
            // that the refusal left nothing behind.
            csv::Utf8Writer same(format);
            QCOMPARE(tried.tryUtf8Cell(bytes), copied);
            if (copied)
                same.cell(QString::fromUtf8(bytes));
            QCOMPARE(tried.finish(), same.finish());

            // The same bytes taken as Latin-1 are one character each, so those from 0x80 up become
            // two bytes of UTF-8.
            csv::Utf8Writer latinExpected(format);
            csv::Utf8Writer latin(format);
            latinExpected.cell(QString::fromLatin1(bytes));
            latin.cell(QLatin1StringView(bytes));
            QCOMPARE(latin.finish(), latinExpected.finish());
        }
    }

    void otherFormatsRoundTrip()
    {
        const csv::Format format{u';', u'\'', QStringLiteral("\n")};
        // With ' as the quote, it is doubled inside its cell while " is ordinary. The second row's
        // two empty last cells give the closing ;; in the text.
        const Rows rows{{u"a;b"_s, u"it's"_s, u"plain"_s, u"\"dq\""_s}, {u"x"_s, u"y\nz"_s, u""_s, u""_s}};
        const QString text = csv::write(rows, format);
        QCOMPARE(text, QStringLiteral("'a;b';'it''s';plain;\"dq\"\nx;'y\nz';;"));
        QCOMPARE(csv::read(text, format), rows);
    }

    void decodesUtf8()
    {
        const QByteArray bytes = csv::encodeUtf8WithBom(QStringLiteral("员工ID,姓名"));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(csv::decodeUtf8(bytes, csv::Bom::Keep), QStringLiteral("\uFEFF员工ID,姓名"));
        QCOMPARE(csv::decodeUtf8(bytes, csv::Bom::Strip), QStringLiteral("员工ID,姓名"));
        QCOMPARE(csv::decodeUtf8(QByteArray(), csv::Bom::Keep), QString());
    }

    // A large file is decoded in parts: characters of one to four bytes and byte-order marks
    // wherever the cuts may fall come out as the whole text decoded at once.
    void decodesLargeUtf8()
    {
        // Each line adds 14 UTF-16 units but 27 bytes, plus its number's digits, so 3,000,000
        // units pass the 5,000,000 bytes checked below.
        QString text;
        for (int line = 0; text.size() < 3'000'000; ++line)
            text += u"\uFEFF员工ID,\U0001F600姓名,"_s + QString::number(line) + u",é\n"_s;
        // The text starts with a mark of its own, so the bytes start with two and Strip must
        // remove just the first.
        const QByteArray bytes = u"\uFEFF"_s.toUtf8() + text.toUtf8();
        QVERIFY(bytes.size() > 5'000'000);
        QCOMPARE(csv::decodeUtf8(bytes, csv::Bom::Keep), u"\uFEFF"_s + text);
        QCOMPARE(csv::decodeUtf8(bytes, csv::Bom::Strip), text);
        // Every cut falls on a mark: only the file's first one is a byte-order mark.
        const QString marks(2'000'000, QChar(0xFEFF));
        // Each mark takes three bytes, 6,000,000 in all; Strip must leave 1,999,999 marks.
        QCOMPARE(csv::decodeUtf8(marks.toUtf8(), csv::Bom::Keep), marks);
        QCOMPARE(csv::decodeUtf8(marks.toUtf8(), csv::Bom::Strip), marks.mid(1));
    }

    void refusesInvalidUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("stray continuation byte") << QByteArray("a,\x80,b");
        // The first two bytes happen to form a valid two-byte character, so the decoder must fail
        // at the third, a continuation byte without a lead.
        QTest::addRow("GBK text") << QByteArray("\xd4\xb1\xb9\xa4"); // 员工 in GBK
        QTest::addRow("truncated sequence at the end") << QByteArray("ok\xe5\x91");
        // In a file large enough to be decoded in parts: deep inside, and at the end.
        const QByteArray large = QString(u"员工,"_s.repeated(1'500'000)).toUtf8();
        // The text is 10,500,000 bytes in groups of seven, so index 5,250,001 falls just behind
        // the lead byte of 员. Two of the five inserted bytes complete that character and the
        // others are left stray.
        QTest::addRow("large, stray continuation bytes inside")
            << QByteArray(large).insert(large.size() / 2 + 1, "\x80\x80\x80\x80\x80");
        QTest::addRow("large, truncated at the end") << large + QByteArray("\xe5\x91");
    }
    void refusesInvalidUtf8()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(FormatError, csv::decodeUtf8(bytes, csv::Bom::Keep));
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "test_csv.moc"
