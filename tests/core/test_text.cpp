/*
 * Checks how text is trimmed, how integers and reals are read from it, and how reals are written
 * back. Each check is a pair of slots: the one ending in _data fills a table of named rows, and Qt
 * Test runs its partner once for each row, which fetches the columns by name and compares. The
 * readers and writers are also held against each other: the text of a finite real must parse back
 * to the same value, and the in-place writer must agree with the general one and with JSON. Rows
 * share no state, so they can be added or moved freely.
 */
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace corvane;

class TestText : public QObject {
    Q_OBJECT

private slots:
    // White space here is wider than ASCII blanks: Unicode spaces, line separators and the
    // byte-order mark go from both ends, while anything between two kept characters stays.
    void trim_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("ascii blanks and tabs") << QStringLiteral(" \t 年假 \r\n") << QStringLiteral("年假");
        QTest::addRow("ideographic space") << QStringLiteral("\u3000调休\u3000") << QStringLiteral("调休");
        // QString::trimmed would leave U+FEFF in place, since Unicode classes it as a format
        // character and not as a space.
        QTest::addRow("byte-order mark") << QStringLiteral("\uFEFFid") << QStringLiteral("id");
        QTest::addRow("no-break and thin spaces")
            << QStringLiteral("\u00A0\u2009x\u202F\u205F") << QStringLiteral("x");
        QTest::addRow("line and paragraph separators")
            << QStringLiteral("\u2028x\u2029\u0085") << QStringLiteral("x");
        QTest::addRow("inner blanks kept")
            << QStringLiteral(" 张 \u3000三 ") << QStringLiteral("张 \u3000三");
        // U+200B is a format character too, but unlike the byte-order mark it counts as content
        // and must survive.
        QTest::addRow("zero-width space is not white space")
            << QStringLiteral("\u200Bx") << QStringLiteral("\u200Bx");
        // The expected null string matches an empty one as well, because QString's comparison
        // treats the two as equal.
        QTest::addRow("only white space") << QStringLiteral("\uFEFF \u3000") << QString();
        QTest::addRow("empty") << QString() << QString();
    }
    void trim()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(trimText(input), expected);
    }

    // Refused rows carry 0 as a filler that is not compared. Accepted text is an optional sign and
    // then decimal digits, or hex digits after 0x or 0X, with white space allowed only around the
    // whole.
    void integerReader_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("expected");
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QTest::addRow("plain") << QStringLiteral("12") << true << qint64(12);
        QTest::addRow("blanks around") << QStringLiteral(" \u3000 -7\t") << true << qint64(-7);
        QTest::addRow("plus sign") << QStringLiteral("+3") << true << qint64(3);
        QTest::addRow("leading zeros") << QStringLiteral("007") << true << qint64(7);
        QTest::addRow("hex lower") << QStringLiteral("0x1f") << true << qint64(31);
        QTest::addRow("hex upper X and digits") << QStringLiteral("0X1F") << true << qint64(31);
        QTest::addRow("negative hex") << QStringLiteral("-0x1F") << true << qint64(-31);
        QTest::addRow("largest") << QStringLiteral("9223372036854775807") << true << max;
        QTest::addRow("smallest") << QStringLiteral("-9223372036854775808") << true << min;
        // The magnitude 2^63 is one more than the largest qint64, so the sign has to be taken into
        // account before the range is judged.
        QTest::addRow("smallest hex") << QStringLiteral("-0x8000000000000000") << true << min;
        QTest::addRow("overflow") << QStringLiteral("9223372036854775808") << false << qint64(0);
        // Read as raw 64 bits this would be -1; it is a positive number beyond the range and has
        // to be refused.
        QTest::addRow("hex overflow") << QStringLiteral("0xFFFFFFFFFFFFFFFF") << false << qint64(0);
        QTest::addRow("fraction") << QStringLiteral("1.5") << false << qint64(0);
        QTest::addRow("empty") << QString() << false << qint64(0);
        QTest::addRow("blanks only") << QStringLiteral("  ") << false << qint64(0);
        QTest::addRow("sign only") << QStringLiteral("-") << false << qint64(0);
        QTest::addRow("hex prefix only") << QStringLiteral("0x") << false << qint64(0);
        QTest::addRow("inner blank") << QStringLiteral("1 2") << false << qint64(0);
        QTest::addRow("two signs") << QStringLiteral("--1") << false << qint64(0);
        // These are Arabic-Indic digits, which QChar::isDigit accepts, so a digit test built on
        // that would let them through.
        QTest::addRow("non-ascii digits") << QStringLiteral("١٢") << false << qint64(0);
        QTest::addRow("hex digit without prefix") << QStringLiteral("1f") << false << qint64(0);
    }
    // The two readers must agree on every row: where parseInteger gives no value, readInteger
    // throws.
    void integerReader()
    {
        QFETCH(QString, input);
        QFETCH(bool, accepted);
        QFETCH(qint64, expected);
        const auto value = parseInteger(input);
        QCOMPARE(value.has_value(), accepted);
        if (accepted) {
            QCOMPARE(*value, expected);
            QCOMPARE(readInteger(input), expected);
        } else {
            try {
                // QFAIL right after the call catches a reader that returns normally; without it
                // such a row would pass unnoticed.
                readInteger(input);
                QFAIL("readInteger accepted the text");
            } catch (const FormatError& error) {
                // The message quotes the input untrimmed, so for the row of two blanks it ends in
                // those two blanks.
                QCOMPARE(error.message(), QStringLiteral("无效的整数: ") + input);
            }
        }
    }

    void realReader_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("expected");
        QTest::addRow("whole with blanks") << QStringLiteral(" 2 ") << true << 2.0;
        QTest::addRow("fraction") << QStringLiteral("1.5") << true << 1.5;
        QTest::addRow("no integer part") << QStringLiteral("-.5") << true << -0.5;
        QTest::addRow("no fraction digits") << QStringLiteral("3.") << true << 3.0;
        QTest::addRow("exponent") << QStringLiteral("3e2") << true << 300.0;
        QTest::addRow("signed exponent") << QStringLiteral("+2.5E-1") << true << 0.25;
        QTest::addRow("ideographic blanks") << QStringLiteral("\u30000.1\u3000") << true << 0.1;
        // Too small and too large are treated differently: 1e-999 is accepted as zero, whereas
        // 1e999 has no finite value and is refused.
        QTest::addRow("underflow reads as zero") << QStringLiteral("1e-999") << true << 0.0;
        QTest::addRow("inf") << QStringLiteral("inf") << false << 0.0;
        QTest::addRow("Infinity") << QStringLiteral("Infinity") << false << 0.0;
        QTest::addRow("nan") << QStringLiteral("nan") << false << 0.0;
        QTest::addRow("overflow") << QStringLiteral("1e999") << false << 0.0;
        QTest::addRow("hex") << QStringLiteral("0x10") << false << 0.0;
        QTest::addRow("empty") << QString() << false << 0.0;
        QTest::addRow("dot only") << QStringLiteral(".") << false << 0.0;
        QTest::addRow("exponent without digits") << QStringLiteral("1e") << false << 0.0;
        QTest::addRow("decimal comma") << QStringLiteral("1,5") << false << 0.0;
        QTest::addRow("trailing text") << QStringLiteral("2天") << false << 0.0;
    }
    void realReader()
    {
        QFETCH(QString, input);
        QFETCH(bool, accepted);
        QFETCH(double, expected);
        const auto value = parseReal(input);
        QCOMPARE(value.has_value(), accepted);
        if (accepted)
            QCOMPARE(*value, expected);
    }

    // The text is the shortest that reads back to the same double. Magnitudes from 1e-6 up to but
    // not including 1e21 are written in decimal with at least one fraction digit; those outside
    // get an exponent and no added .0.
    void realText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("whole gets .0") << 1.0 << QStringLiteral("1.0");
        QTest::addRow("zero") << 0.0 << QStringLiteral("0.0");
        QTest::addRow("negative zero") << -0.0 << QStringLiteral("-0.0");
        QTest::addRow("half") << 1.5 << QStringLiteral("1.5");
        QTest::addRow("shortest of 0.1") << 0.1 << QStringLiteral("0.1");
        // The sum differs from the double nearest 0.3 in its last bits, so all 17 digits are
        // needed to tell them apart.
        QTest::addRow("sum that is not 0.3") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004");
        QTest::addRow("negative") << -2.25 << QStringLiteral("-2.25");
        QTest::addRow("large whole in decimal") << 1e20 << QStringLiteral("100000000000000000000.0");
        QTest::addRow("1e21 in exponent form") << 1e21 << QStringLiteral("1e+21");
        QTest::addRow("exponent with fraction") << 1.5e22 << QStringLiteral("1.5e+22");
        QTest::addRow("1e-6 still decimal") << 1e-6 << QStringLiteral("0.000001");
        QTest::addRow("1e-7 in exponent form") << 1e-7 << QStringLiteral("1e-7");
        QTest::addRow("small with fraction") << -1.25e-8 << QStringLiteral("-1.25e-8");
        QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("Infinity");
    }
    void realText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        // Inside the class the slot's own name hides the function under test, so the namespace has
        // to be spelled out.
        QCOMPARE(corvane::realText(value), expected);
        // Infinity is left out because parseReal refuses its text. Wrapping the value in an
        // optional makes the comparison exact, whereas QCOMPARE on two bare doubles allows a small
        // relative error.
        if (std::isfinite(value))
            QCOMPARE(parseReal(expected), std::optional<double>(value));
    }

    // Whole and half numbers are written in place; their text is realText's and JSON's.
    void halfNumbers_data()
    {
        // An empty expected text means that the in-place writer declines the value. It takes
        // nonzero multiples of one half below 1e15 in magnitude; the other values are left to
        // realText.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("half") << 0.5 << QStringLiteral("0.5");
        QTest::addRow("negative half") << -0.5 << QStringLiteral("-0.5");
        QTest::addRow("whole") << 3.0 << QStringLiteral("3.0");
        QTest::addRow("negative whole") << -12.0 << QStringLiteral("-12.0");
        QTest::addRow("and a half") << 12.5 << QStringLiteral("12.5");
        QTest::addRow("fifteen digits") << 999999999999999.0 << QStringLiteral("999999999999999.0");
        // The whole part needs 49 bits and the half one more, so the double holds this value
        // exactly.
        QTest::addRow("fifteen digits and a half")
            << 499999999999999.5 << QStringLiteral("499999999999999.5");
        QTest::addRow("1e15: not here") << 1e15 << QString();
        QTest::addRow("a quarter: not here") << 0.25 << QString();
        QTest::addRow("zero: not here") << 0.0 << QString();
        QTest::addRow("negative zero: not here") << -0.0 << QString();
        QTest::addRow("infinity: not here") << std::numeric_limits<double>::infinity() << QString();
        QTest::addRow("NaN: not here") << std::numeric_limits<double>::quiet_NaN() << QString();
    }
    void halfNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        // The longest text in the table has 17 characters, so 24 leave room for a sign as well.
        char out[24];
        QCOMPARE(QString(corvane::halfNumberChars(value, out)), expected);
        // A declined value has no text to compare, so agreement with the other two writers is
        // checked only for accepted ones.
        if (!expected.isEmpty()) {
            QCOMPARE(corvane::realText(value), expected);
            QCOMPARE(corvane::dumpJson(corvane::Json(value)), expected);
        }
    }

    // Whole values lose the .0 that realText gives them, and negative zero loses its sign too.
    void wholeOrRealText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("two") << 2.0 << QStringLiteral("2");
        QTest::addRow("zero") << 0.0 << QStringLiteral("0");
        QTest::addRow("negative zero") << -0.0 << QStringLiteral("0");
        QTest::addRow("minus one") << -1.0 << QStringLiteral("-1");
        QTest::addRow("half") << 1.5 << QStringLiteral("1.5");
        QTest::addRow("quarter") << 0.25 << QStringLiteral("0.25");
        QTest::addRow("negative half") << -0.5 << QStringLiteral("-0.5");
    }
    void wholeOrRealText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(corvane::wholeOrRealText(value), expected);
    }

    // Rounding looks at the exact binary value, not at its short decimal text, and a true tie goes
    // away from zero. 0.125 is exactly one eighth, so two decimals give 0.13, where rounding to
    // even would give 0.12.
    void fixedText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::addRow("exact tie rounds away from zero") << 0.125 << 2 << QStringLiteral("0.13");
        QTest::addRow("negative tie") << -0.125 << 2 << QStringLiteral("-0.13");
        // The nearest double to 2.675 is about 2.67499999999999982, so it is no tie and rounds
        // down.
        QTest::addRow("2.675 lies below the tie") << 2.675 << 2 << QStringLiteral("2.67");
        QTest::addRow("1.005 lies below the tie") << 1.005 << 2 << QStringLiteral("1.00");
        QTest::addRow("half to whole") << 2.5 << 0 << QStringLiteral("3");
        // Rounding up 9.99 runs through both nines and lengthens the whole part, giving 10.00.
        QTest::addRow("carry through nines") << 9.996 << 2 << QStringLiteral("10.00");
        QTest::addRow("carry into a new digit") << 99.5 << 0 << QStringLiteral("100");
        QTest::addRow("padding") << 1.0 << 3 << QStringLiteral("1.000");
        QTest::addRow("zero") << 0.0 << 1 << QStringLiteral("0.0");
        // The sign stays even when all the digits round to zero.
        QTest::addRow("tiny negative") << -0.001 << 2 << QStringLiteral("-0.00");
        QTest::addRow("a quarter-day tie among large sums")
            << -1234567.25 << 1 << QStringLiteral("-1234567.3");
        // The double nearest 0.05 lies slightly above it, so this rounds up without being a tie.
        QTest::addRow("just off a short expansion") << 0.05 << 1 << QStringLiteral("0.1");
    }
    void fixedText()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(corvane::fixedText(value, decimals), expected);
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
