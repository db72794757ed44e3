/*
 * Holds the JSON reader and writer to the JSON library's own results, then checks the typed
 * readers of JSON objects and table rows, and the capture of console lines. Most expected values
 * in the first part are computed by the library at run time, so the tests state agreement rather
 * than fixed texts. A slot ending in _data fills a table, and the slot of the same name without
 * the ending runs once per row. The slots share no state and can run in any order. Refusals arrive
 * as exceptions: FormatError for bad text, TypeError for a value of the wrong kind.
 */
#include "core/console.h"
#include "core/console_capture.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/json_writer.h"
#include "core/row.h"
#include "core/same_json.h"

#include <QTest>

#include <functional>
#include <limits>
#include <optional>
#include <thread>

using namespace corvane;
using corvane::test::ConsoleCapture;

// Lets a Json be a column of a test table, as dumpGivesTheLibrarysText_data needs.
Q_DECLARE_METATYPE(corvane::Json)

using corvane::test::sameDocument;

class TestJsonRow : public QObject {
    Q_OBJECT

private slots:
    void parseAndDump()
    {
        const QString text = QStringLiteral(R"({"b":1.0,"a":[1,"年假"],"c":null,"d":true})");
        const Json value = parseJson(text);
        // Key order, 1.0 as a real, non-ASCII as is, no blanks.
        QCOMPARE(dumpJson(value), text);
        QCOMPARE(dumpJsonUtf8(value), text.toUtf8());
        // A bare string is accepted as a whole document, and bytes are taken as well as a QString.
        QCOMPARE(dumpJson(parseJson(QByteArray("\"top-level string\""))),
                 QStringLiteral("\"top-level string\""));
    }

    // The document builder gives what the library's own parser gives: nesting, objects
    // wider than a table row, a repeated key (the later value wins, in the first place).
    void parseMatchesTheLibrary()
    {
        QString wide = QStringLiteral("{");
        // Both %1 take the same number, so i = 3 adds "k3":[{"x":[[],{}]},3] and a comma.
        for (int i = 0; i < 40; ++i)
            wide += QStringLiteral("\"k%1\":[{\"x\":[[],{}]},%1],").arg(i);
        // The second k3 must leave its key in fourth place, between k2 and k4, with "again"
        // instead of the array. 18446744073709551615 is the largest unsigned 64-bit integer, which
        // a signed or real reading would not keep.
        wide += QStringLiteral(
            "\"k3\":\"again\",\"z\":{\"a\":{\"b\":[1,2.5,-3,18446744073709551615,\"s\",null]}}}");
        const QByteArray utf8 = wide.toUtf8();
        // Comparing the written texts makes the order of members count as well as their values.
        QCOMPARE(dumpJson(parseJson(utf8)),
                 QString::fromStdString(Json::parse(utf8.cbegin(), utf8.cend()).dump()));
        QCOMPARE(dumpJson(parseJson(QByteArray("[[1,[2,[3]]],{\"a\":[{}]}]"))),
                 QStringLiteral("[[1,[2,[3]]],{\"a\":[{}]}]"));
    }

    // Objects of every width: each key keeps its first place and takes its last value,
    // and a million keys read in one pass (the library's own parser takes the square of
    // the width).
    void wideObjectKeepsFirstPlaceLastValue_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("repeated");
        QTest::addRow("narrow, a repeat") << 3 << 1;
        // 64 and 65 are tested as neighbours so that a change of method between them cannot alter
        // the result. The repeated key is the last one in both rows, and the row after them
        // repeats the first, the farthest one back.
        QTest::addRow("at the walking width") << 64 << 63;
        QTest::addRow("one past it") << 65 << 64;
        QTest::addRow("one past it, the first key again") << 65 << 0;
        QTest::addRow("a million keys") << 1'000'000 << 999'999;
        QTest::addRow("a million keys, the first again") << 1'000'000 << 0;
    }
    void wideObjectKeepsFirstPlaceLastValue()
    {
        QFETCH(int, width);
        QFETCH(int, repeated);
        QByteArray text = "{";
        for (int i = 0; i < width; ++i)
            text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ',';
        // Width 3 with key 1 repeated gives {"k0":0,"k1":1,"k2":2,"k1":"again"}: four pairs in the
        // text, three members in the object, and k1 still second.
        text += "\"k" + QByteArray::number(repeated) + "\":\"again\"}";
        const Json object = parseJson(text);
        QCOMPARE(object.size(), std::size_t(width));
        // The members are reached by position, not by key, because a lookup by key would not show
        // whether the repeated one had moved.
        const auto& members = object.get_ref<const Json::object_t&>();
        // The first, repeated and last places are enough to show a shift, without a check per
        // member in the million-key rows.
        for (int i : {0, repeated, width - 1}) {
            const auto& [key, value] = *(members.begin() + i);
            QCOMPARE(QByteArray::fromStdString(key), "k" + QByteArray::number(i));
            // dump() keeps the quotes of a string, hence the quoted "again", while a number comes
            // out as plain digits.
            QCOMPARE(value.dump(), i == repeated ? std::string("\"again\"") : std::to_string(i));
        }
    }

    // Tricky texts: the reader gives the document the library's own parser gives, to the
    // number kind and the sign of zero, or refuses where it refuses.
    void parseGivesTheLibrarysDocument_data()
    {
        QTest::addColumn<QByteArray>("input");
        // These are C strings, so an input with a NUL byte cannot be listed here: QByteArray(row)
        // would stop at it. Such inputs are added below with their lengths given.
        const auto rows = {
            // numbers
            "0", "-0", "-0.0", "0.0", "1.0", "1e2", "1E+2", "-1e-2", "0.1", "4.9e-324",
            "2.2250738585072011e-308", "1.7976931348623157e308", "18446744073709551615",
            "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
            "123456789012345678901234567890", "1e-400", "-1e-400", "1e400", "-1e400", "01", "-01", "1.", ".5",
            "+1", "-", "--1", "1e", "1e+", "1.e3", "NaN", "Infinity", "0x10",
            // strings and escapes
            "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", R"("\u0000x")", R"("\u00e9\u00E9")", R"("\uD83D\uDE00")",
            R"("\ud83d")", R"("\uD83Dx")", R"("\uDE00")", R"("\uD83D\uD83D")", R"("\uD83D\u0041")",
            R"("\u00G0")", R"("\u12")", R"("\x")", "\"\\", "\"abc", "\"\t\"", "\"\x01\"", "\"\x7f\"",
            // UTF-8 inside strings
            "\"\xc3\xa9\xe5\xb9\xb4\xf0\x9f\x98\x80\"", "\"\xc0\x80\"", "\"\xc1\xbf\"", "\"\xe0\x80\x80\"",
            "\"\xe0\xa0\x80\"", "\"\xed\x9f\xbf\"", "\"\xed\xa0\x80\"", "\"\xf0\x8f\xbf\xbf\"",
            "\"\xf4\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\x80\"",
            "\"\xe5\xb9\"", "\"\xe5\xb9", "\xe5",
            // byte-order mark, blanks, literals, structure
            "\xef\xbb\xbf[1]", "\xef\xbb[1]", " \xef\xbb\xbf[1]", "\xef\xbb\xbf",
            " \t\r\n[ 1 , { \"a\" : [ ] } ] \n", "", "   ", "\f1", "/*c*/1", "true", "tru", "nul", "nullx",
            "true false", "[1,]", "[,1]", "[1 2]", "[", "[1", "]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}",
            "{\"a\":}", "{\"a\"", "{,}", "\"s\"", R"({"a":1,"b":2,"a":[3]})",
            R"({"b":{"x":1,"x":2},"a":{},"c":[{},[]]})"};
        // Percent-encoding keeps control characters and broken UTF-8 out of the row names. The
        // name goes through "%s" because addRow takes a printf format and would otherwise read the
        // encoded percent signs as directives.
        for (const char* row : rows)
            QTest::addRow("%s", QByteArray(row).toPercentEncoding(" {}[]\":,").constData())
                << QByteArray(row);
        QTest::addRow("a NUL byte for the value") << QByteArray("\0", 1);
        QTest::addRow("a NUL byte in an array") << QByteArray("[1,\0]", 5);
        QTest::addRow("a NUL byte in a string") << QByteArray("\"a\0\"", 4);
    }
    void parseGivesTheLibrarysDocument()
    {
        QFETCH(QByteArray, input);
        std::optional<Json> library;
        try {
            // Left empty when the library refuses. The base exception is caught because the
            // library reports a number too large for a double, such as 1e400, as out of range and
            // not as a parse error.
            library = Json::parse(input.cbegin(), input.cend());
        } catch (const Json::exception&) {
        }
        std::optional<Json> ours;
        try {
            ours = parseJson(input);
        } catch (const FormatError& error) {
            // A refusal is right only if the library refused too. The wording is not compared,
            // since the two readers word their messages differently.
            QVERIFY2(!library, qPrintable(error.message()));
            return;
        }
        // The opposite disagreement: the text was read here although the library refused it.
        QVERIFY2(library, qPrintable(dumpJson(*ours)));
        // The library's own == would not do: it takes 1 and 1.0 as equal, and 0.0 and -0.0 as
        // well.
        QVERIFY2(sameDocument(*ours, *library), qPrintable(dumpJson(*ours)));
    }

    // The writer gives the library's writer's bytes: escapes, 1.0, -0.0, non-finite reals as
    // null, and U+FFFD for each bad piece of a text that is not UTF-8.
    void dumpGivesTheLibrarysText_data()
    {
        QTest::addColumn<Json>("value");
        std::string controls;
        // The loop starts at 0, so the text holds a NUL byte too; std::string carries it with its
        // length.
        for (char c = 0; c < 0x20; ++c)
            controls += c;
        QTest::addRow("control characters") << Json(controls + "\"\\/\x7f");
        QTest::addRow("non-ASCII") << Json("年假 \xf0\x9f\x98\x80 é");
        // The literals are split because a hex escape takes in every hex digit that follows:
        // "\xffb" would be one escape, not a bad byte and the letter b. A Json string is not
        // checked when it is made, so the bad bytes get as far as the writer.
        for (const char* bad : {"a\xff"
                                "b",
                                "\xc3"
                                "A",
                                "\xe0\x80\x80", "\xed\xa0\x80", "x\xe5\xb9", "\xf0\x9f\x98",
                                "\xf4\x90\x80\x80", "\x80\x80", "\xc3\xc3\xa9", "\xe5\xb9\xb4\xe5"})
            QTest::addRow("not UTF-8: %s", QByteArray(bad).toHex().constData()) << Json(bad);
        // Besides the reals, the list holds the lowest signed and the highest unsigned 64-bit
        // integer, which must keep their exact digits and not pass through a double.
        QTest::addRow("numbers") << Json::array(
            {1.0, -0.0, 0.1, 1e300, 5e-324, 1e16, 1e-5, 123456.789, std::numeric_limits<double>::quiet_NaN(),
             -std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::min(),
             std::numeric_limits<std::uint64_t>::max(), 0, -1});
        QTest::addRow("nesting") << Json::parse(
            R"({"employees":[{"id":1,"name":"张三","x":null,"y":true,"z":false}],"e":{},"f":[],"g":[[{}]]})");
        // JSON has no binary kind; the library writes an object with the bytes as a list of
        // numbers and a subtype, and the same is expected here.
        QTest::addRow("binary") << Json::binary({1, 2, 3});
    }
    void dumpGivesTheLibrarysText()
    {
        QFETCH(Json, value);
        // Compact, non-ASCII left as it is, and bad bytes replaced. With the default handler the
        // library would throw on the rows that are not UTF-8.
        const std::string library = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        QCOMPARE(dumpJsonUtf8(value), QByteArray::fromStdString(library));
    }

    // JsonWriter takes UTF-16 text directly, without a Json value in between, so its escapes and
    // its encoding are checked separately from dumpJsonUtf8.
    void writtenTextIsTheLibrarysText_data()
    {
        QTest::addColumn<QString>("text");
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        QTest::addRow("control characters") << controls + QStringLiteral("\"\\/\x7f");
        // U+07FF is the last character of two bytes in UTF-8, U+0800 the first of three and U+FFFF
        // the last of three.
        QTest::addRow("two- and three-byte forms") << QStringLiteral("é ß 年假 \u07ff\u0800\uffff");
        QTest::addRow("a surrogate pair") << QStringLiteral("事假 😀");
        // The x keeps the high and the low surrogate apart, so neither has a partner. The expected
        // text goes through toStdString, so the writer must replace them as Qt's own conversion
        // does.
        QTest::addRow("a lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
        QTest::addRow("empty") << QStringLiteral("");
        // A null QString must be written as an empty string, "", and not as the JSON null.
        QTest::addRow("null") << QString();
    }
    void writtenTextIsTheLibrarysText()
    {
        QFETCH(QString, text);
        QByteArray written;
        corvane::JsonWriter(written).text(text);
        const std::string library =
            Json(text.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace);
        QCOMPARE(written, QByteArray::fromStdString(library));
    }

    void parseRefusesBadText_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("unclosed object") << QByteArray("{\"a\":1");
        // A complete value comes first, so this fails if the reader stops at the end of the value
        // without looking at the rest.
        QTest::addRow("trailing text") << QByteArray("[1] x");
        QTest::addRow("invalid utf-8") << QByteArray("\"\xff\"");
    }
    void parseRefusesBadText()
    {
        QFETCH(QByteArray, input);
        QVERIFY_THROWS_EXCEPTION(FormatError, parseJson(input));
    }

    // A NUL byte, where the library's parser would stop and take what came before it: after
    // the value it is content after the value; inside a string, a control character.
    void parseNamesTheNulByte_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // The byte in the message counts from 1: {"departments":["ok"]} takes 22 bytes, so the NUL
        // is the 23rd. The length is passed because the constructor would otherwise end the text
        // at the NUL.
        QTest::addRow("after the value")
            << QByteArray("{\"departments\":[\"ok\"]}\0{}", 25)
            << QStringLiteral("JSON 格式错误（第 23 字节）：文本在值之后还有内容");
        QTest::addRow("after blanks")
            << QByteArray("[1] \0", 5) << QStringLiteral("JSON 格式错误（第 5 字节）：文本在值之后还有内容");
        // The bracket, the quote and the a are bytes 1 to 3, so the NUL is byte 4.
        QTest::addRow("inside a string")
            << QByteArray("[\"a\0b\"]", 7)
            << QStringLiteral("JSON 格式错误（第 4 字节）：字符串中有未转义的控制字符");
    }
    void parseNamesTheNulByte()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        try {
            parseJson(input);
            QFAIL("accepted");
        } catch (const FormatError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    // Nesting is limited when the text is read, long before a recursive walk of the
    // document (writing it, comparing, copying) could exhaust the stack.
    void parseLimitsNesting_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("accepted");
        // nested(2, "[", "]") gives [[]]. The return type is spelled out because, with Qt's string
        // builder switched on, the sum is an expression that refers to the two temporaries, which
        // are gone once the lambda returns.
        const auto nested = [](int depth, const char* open, const char* close) -> QByteArray {
            return QByteArray(open).repeated(depth) + QByteArray(close).repeated(depth);
        };
        QTest::addRow("arrays at the limit") << nested(int(kMaxJsonDepth), "[", "]") << true;
        QTest::addRow("arrays one deeper") << nested(int(kMaxJsonDepth) + 1, "[", "]") << false;
        QTest::addRow("objects one deeper")
            << QByteArray(QByteArray("{\"a\":").repeated(int(kMaxJsonDepth) + 1) + "1" +
                          QByteArray("}").repeated(int(kMaxJsonDepth) + 1))
            << false;
        QTest::addRow("holiday record nested 150,000 levels")
            << QByteArray("{\"holidayRecords\":[{\"id\":\"1\",\"x\":" + nested(150000, "[", "]") + "}]}")
            << false;
        // This text is also unfinished, yet the depth must be the reason given: the limit has to
        // act on the way down, before the end of the text is reached.
        QTest::addRow("unclosed, nested 150,000 levels") << QByteArray("[").repeated(150000) << false;
    }
    void parseLimitsNesting()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, accepted);
        if (accepted) {
            // The nested text has no blanks, so writing the document back must give the very same
            // bytes.
            QCOMPARE(dumpJsonUtf8(parseJson(input)), input);
            return;
        }
        try {
            parseJson(input);
            QFAIL("the text was accepted");
        } catch (const FormatError& error) {
            QCOMPARE(error.message(), jsonDepthMessage());
            // The line above ties the error to the shared message; this one fixes its wording and
            // the figure 256, so a change to either has to be repeated here.
            QCOMPARE(error.message(), QStringLiteral("JSON 嵌套层数超过 256 层"));
        }
    }

    void dumpReplacesInvalidUtf8()
    {
        // A bad byte between two good letters must cost just itself: a and b both survive around
        // one U+FFFD.
        const Json value = Json(std::string("a\xff"
                                            "b"));
        QCOMPARE(dumpJson(value), QStringLiteral("\"a\uFFFDb\""));
    }

    void typedReaders()
    {
        const Json object = parseJson(QStringLiteral(
            R"({"text":"张三","int":5,"real":1.5,"whole":1.0,"flag":false,"null":null,"list":["a","b"]})"));
        QCOMPARE(textOr(object, "text", QString()), QStringLiteral("张三"));
        // An absent key and an explicit null both give the fallback.
        QCOMPARE(textOr(object, "absent", QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(textOr(object, "null", QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(optionalText(object, "null"), std::optional<QString>());
        QCOMPARE(integerOr(object, "int", 0), qint64(5));
        // An integer may be read as a real, but not the other way round: jsonWrongKind has 1.0
        // refused as an integer.
        QCOMPARE(realOr(object, "int", 0), 5.0);
        QCOMPARE(realOr(object, "real", 0), 1.5);
        // The fallback is the opposite of the stored value, so a reader that returned it by
        // mistake would be noticed.
        QCOMPARE(boolOr(object, "flag", true), false);
        QCOMPARE(boolOr(object, "absent", true), true);
        QVERIFY(isMissing(object, "null"));
        QVERIFY(!isMissing(object, "flag"));
        // The list is taken with [] on a const object, which the library allows only for a key
        // that exists.
        QCOMPARE(stringList(object["list"]), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(dumpJson(toJson(QStringList{QStringLiteral("年假")})), QStringLiteral(R"(["年假"])"));
    }

    // The column "kind" picks the reader and "key" the member it is pointed at. A present value of
    // another kind must throw, not give way to the fallback, and no conversion is tried: the text
    // "3" is neither an integer nor a real, and 1 is not true.
    void jsonWrongKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("key");
        QTest::addRow("number read as text") << QStringLiteral("text") << QByteArray("int");
        QTest::addRow("text read as boolean") << QStringLiteral("bool") << QByteArray("text");
        QTest::addRow("1 read as boolean") << QStringLiteral("bool") << QByteArray("int");
        QTest::addRow("1.0 read as integer") << QStringLiteral("integer") << QByteArray("whole");
        QTest::addRow("text read as integer") << QStringLiteral("integer") << QByteArray("text");
        QTest::addRow("text read as number") << QStringLiteral("real") << QByteArray("text");
    }
    void jsonWrongKind()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, key);
        const Json object = parseJson(QStringLiteral(R"({"text":"3","int":1,"whole":1.0})"));
        try {
            if (kind == u"text")
                textOr(object, key.constData(), QString());
            else if (kind == u"bool")
                boolOr(object, key.constData(), false);
            else if (kind == u"integer")
                integerOr(object, key.constData(), 0);
            else
                realOr(object, key.constData(), 0);
            QFAIL("the reader accepted a value of another kind");
        } catch (const TypeError& error) {
            // The message must name the key, so that whoever reads it can find the bad member.
            QVERIFY2(error.message().contains(QString::fromUtf8(key)), qPrintable(error.message()));
        }
    }

    void stringListRefusesOtherElements()
    {
        // One element that is not a string refuses the whole list; it is neither skipped nor
        // turned into text.
        QVERIFY_THROWS_EXCEPTION(TypeError, stringList(parseJson(QStringLiteral(R"(["a",1])"))));
        // An object is no list, even though its one value is a string.
        QVERIFY_THROWS_EXCEPTION(TypeError, stringList(parseJson(QStringLiteral(R"({"a":"b"})"))));
    }

    void rowKeepsColumnOrder()
    {
        Row row;
        row.set(QStringLiteral("id"), qint64(1));
        row.set(QStringLiteral("name"), QStringLiteral("张三"));
        row.set(QStringLiteral("days"), 1.5);
        // Setting a column again replaces the value where it stands: id becomes 2 and stays first,
        // and no fourth column appears.
        row.set(QStringLiteral("id"), qint64(2));
        QCOMPARE(row.columns(),
                 (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("days")}));
        QCOMPARE(row.integerOr(QStringLiteral("id"), 0), qint64(2));
        row.remove(QStringLiteral("name"));
        QCOMPARE(row.columns(), (QStringList{QStringLiteral("id"), QStringLiteral("days")}));
        QVERIFY(!row.contains(QStringLiteral("name")));
    }

    void rowReads()
    {
        Row row;
        row.set(QStringLiteral("int"), 42);
        // 2 to the power 40 does not fit in 32 bits, so a reader that went through int would lose
        // it.
        row.set(QStringLiteral("long"), qlonglong(1) << 40);
        row.set(QStringLiteral("real"), 0.5);
        row.set(QStringLiteral("text"), QStringLiteral("年假"));
        row.set(QStringLiteral("empty"), QStringLiteral(""));
        row.set(QStringLiteral("null"), QVariant());
        // The SQLite driver reports NULL as a null variant of the column's type.
        row.set(QStringLiteral("typedNull"), QVariant(QMetaType::fromType<QString>()));
        QCOMPARE(row.integerOr(QStringLiteral("int"), 0), qint64(42));
        QCOMPARE(row.integerOr(QStringLiteral("long"), 0), qint64(1) << 40);
        QCOMPARE(row.realOr(QStringLiteral("int"), 0), 42.0);
        QCOMPARE(row.realOr(QStringLiteral("real"), 0), 0.5);
        QCOMPARE(row.textOr(QStringLiteral("text"), QString()), QStringLiteral("年假"));
        // An empty text is a value, not a missing one. Qt compares a null and an empty QString as
        // equal, so the expected QString() matches it.
        QCOMPARE(row.optionalText(QStringLiteral("empty")), std::optional<QString>(QString()));
        QCOMPARE(row.textOr(QStringLiteral("null"), QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(row.textOr(QStringLiteral("typedNull"), QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(row.integerOr(QStringLiteral("absent"), 7), qint64(7));
        QVERIFY(row.isMissing(QStringLiteral("typedNull")));
        QVERIFY(row.isMissing(QStringLiteral("absent")));
        QVERIFY(!row.isMissing(QStringLiteral("empty")));
    }

    // QVariant would convert several of these by itself, "3" to 3 or 42 to "42", so the readers
    // must look at the stored type first. A whole real such as 2.0 is still refused as an integer.
    void rowWrongKind_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QVariant>("value");
        QTest::addRow("text read as integer") << QStringLiteral("integer") << QVariant(QStringLiteral("3"));
        QTest::addRow("real read as integer") << QStringLiteral("integer") << QVariant(2.0);
        QTest::addRow("text read as real") << QStringLiteral("real") << QVariant(QStringLiteral("1.5"));
        QTest::addRow("integer read as text") << QStringLiteral("text") << QVariant(qint64(42));
        QTest::addRow("real read as text") << QStringLiteral("text") << QVariant(1.5);
        QTest::addRow("bytes read as text") << QStringLiteral("text") << QVariant(QByteArray("x"));
    }
    void rowWrongKind()
    {
        QFETCH(QString, read);
        QFETCH(QVariant, value);
        Row row;
        row.set(QStringLiteral("break_months"), value);
        const QString column = QStringLiteral("break_months");
        try {
            if (read == u"integer")
                row.integerOr(column, 0);
            else if (read == u"real")
                row.realOr(column, 0);
            else
                row.optionalText(column);
            QFAIL("the reader accepted a value of another kind");
        } catch (const TypeError& error) {
            QVERIFY2(error.message().contains(column), qPrintable(error.message()));
        }
    }

    // Long arrays read in parts give what one pass gives: the same document, or the same
    // refusal at the same byte, wherever the parts were guessed to begin (inside strings
    // that hold "},{", inside nested arrays of objects, past the array's end).
    void partedReadIsTheOnePass_data()
    {
        QTest::addColumn<QByteArray>("text");
        QByteArray records = "{\"employees\":[";
        for (int i = 0; i < 40; ++i)
            records += (i ? "," : "") + QByteArray("{\"id\":\"") + QByteArray::number(i) + "\"}";
        records += "],\"leaveRecords\":[";
        // The records take four forms in turn: a string holding "},{", nested arrays of objects, a
        // string with escaped quotes around "},{" plus a repeated id, and an empty object. In the
        // third form id ends as -1, so the rule for repeated keys is checked in the parts as well.
        for (int i = 0; i < 300; ++i) {
            records += i ? "," : "";
            switch (i % 4) {
            case 0:
                records += "{\"id\":" + QByteArray::number(i) + ",\"reason\":\"a},{b\"}";
                break;
            case 1:
                records += "{\"parts\":[{\"a\":1},{\"b\":[{},{}]}],\"id\":" + QByteArray::number(i) + "}";
                break;
            case 2:
                records += "{\"q\":\"\\\"},{\\\"\",\"id\":" + QByteArray::number(i) + ",\"id\":-1}";
                break;
            default:
                records += "{}";
            }
        }
        records += "],\"after\":[{\"x\":1},{\"y\":2}],\"flag\":true}";
        QTest::addRow("a whole-data document") << records;
        QByteArray blanks = "[\n";
        for (int i = 0; i < 500; ++i)
            blanks += (i ? " ,\r\n\t" : "  ") + QByteArray("{ }");
        QTest::addRow("objects between blanks") << blanks + "\n]";
        QByteArray mixed = "[";
        // Objects, arrays of objects and the string "},{" take turns, so a boundary that looks
        // like one between two objects may lie inside an array or a string. The values end in a
        // comma, hence the closing {}.
        for (int i = 0; i < 200; ++i)
            mixed += i % 3 == 0 ? "{\"n\":1}," : i % 3 == 1 ? "[{},{}]," : "\"},{\",";
        QTest::addRow("objects among other values") << mixed + "{}]";
        QByteArray deep = "[";
        for (int i = 0; i < 100; ++i)
            deep += "{\"a\":1},";
        // With the outer array this is 301 levels, past the limit of 256. The objects on both
        // sides leave room for parts that begin before and after the deep stretch.
        deep += QByteArray(300, '[') + QByteArray(300, ']');
        for (int i = 0; i < 100; ++i)
            deep += ",{\"a\":1}";
        QTest::addRow("too deep in the middle") << deep + "]";
        // The document cut short or spoiled at places across it.
        for (int percent : {3, 20, 37, 50, 64, 81, 97}) {
            const qsizetype at = records.size() * percent / 100;
            QTest::addRow("cut at %d%%", percent) << records.left(at);
            QByteArray spoiled = records;
            // Writing to the copy leaves records as it was for the next row. A # that lands inside
            // a string is still valid JSON, so some of these rows may be read and not refused;
            // either way the two readings must agree.
            spoiled[at] = '#';
            QTest::addRow("spoiled at %d%%", percent) << spoiled;
        }
        QTest::addRow("content after the value") << records + " []";
    }
    void partedReadIsTheOnePass()
    {
        QFETCH(QByteArray, text);
        // Turns either outcome into one text, so documents and refusals are compared alike. No
        // JSON text begins with "refused", so the two cannot be confused.
        const auto read = [](const std::function<Json()>& parse) -> QString {
            try {
                return dumpJson(parse());
            } catch (const FormatError& error) {
                return QStringLiteral("refused: ") + error.message();
            }
        };
        const QString onePass = read([&] { return parseJsonInOnePass(text); });
        for (std::size_t parts : {2, 3, 5, 8, 16}) {
            const QString parted = read([&] { return parseJson(text, JsonParts{0, parts}); });
            // The two excerpts are filled in by a single call of arg, so a percent sign and digit
            // in the first would not be taken for a place marker. They are cut at 200 characters
            // to keep the failure message short.
            QVERIFY2(parted == onePass, qPrintable(QStringLiteral("%1 parts: %2 against %3")
                                                       .arg(parts)
                                                       .arg(parted.left(200), onePass.left(200))));
        }
    }

    void consoleCaptureSeesLinesOfOtherThreads()
    {
        ConsoleCapture capture;
        consoleLine(QStringLiteral("主线程"));
        std::thread worker([] {
            for (int i = 0; i < 20; ++i)
                consoleLine(QStringLiteral("worker %1").arg(i));
        });
        // The lines are counted after the join, when the worker has written its last one: 1 from
        // this thread and 20 from the worker make 21.
        worker.join();
        QCOMPARE(capture.lines().size(), 21);
        QCOMPARE(capture.lines().first(), QStringLiteral("主线程"));
        QVERIFY(capture.contains(QStringLiteral("worker 19")));
        {
            // The inner capture starts empty and sees just the line written while it exists. The
            // outer one receives that line too, which is why its count goes from 21 to 22.
            ConsoleCapture inner;
            consoleLine(QStringLiteral("inner"));
            QCOMPARE(inner.lines(), QStringList{QStringLiteral("inner")});
        }
        QCOMPARE(capture.lines().size(), 22);
    }
};

// Q_OBJECT in a .cpp file needs moc's code included after the class, as done below. The guiless
// main runs the slots with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestJsonRow)
#include "test_json_row.moc"
