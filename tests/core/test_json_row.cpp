#include "core/console.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/row.h"

#include <QTest>

#include <thread>

using namespace corvane;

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
        QCOMPARE(dumpJson(parseJson(QByteArray("\"top-level string\""))),
                 QStringLiteral("\"top-level string\""));
    }

    // The document builder gives what the library's own parser gives: nesting, objects
    // wider than a table row, a repeated key (the later value wins, in the first place).
    void parseMatchesTheLibrary()
    {
        QString wide = QStringLiteral("{");
        for (int i = 0; i < 40; ++i)
            wide += QStringLiteral("\"k%1\":[{\"x\":[[],{}]},%1],").arg(i);
        wide += QStringLiteral(
            "\"k3\":\"again\",\"z\":{\"a\":{\"b\":[1,2.5,-3,18446744073709551615,\"s\",null]}}}");
        const QByteArray utf8 = wide.toUtf8();
        QCOMPARE(dumpJson(parseJson(utf8)),
                 QString::fromStdString(Json::parse(utf8.cbegin(), utf8.cend()).dump()));
        QCOMPARE(dumpJson(parseJson(QByteArray("[[1,[2,[3]]],{\"a\":[{}]}]"))),
                 QStringLiteral("[[1,[2,[3]]],{\"a\":[{}]}]"));
    }

    void parseRefusesBadText_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("unclosed object") << QByteArray("{\"a\":1");
        QTest::addRow("trailing text") << QByteArray("[1] x");
        QTest::addRow("invalid utf-8") << QByteArray("\"\xff\"");
    }
    void parseRefusesBadText()
    {
        QFETCH(QByteArray, input);
        QVERIFY_THROWS_EXCEPTION(FormatError, parseJson(input));
    }

    // Nesting is limited when the text is read, long before a recursive walk of the
    // document (writing it, comparing, copying) could exhaust the stack.
    void parseLimitsNesting_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("accepted");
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
        QTest::addRow("unclosed, nested 150,000 levels") << QByteArray("[").repeated(150000) << false;
    }
    void parseLimitsNesting()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, accepted);
        if (accepted) {
            QCOMPARE(dumpJsonUtf8(parseJson(input)), input);
            return;
        }
        try {
            parseJson(input);
            QFAIL("the text was accepted");
        } catch (const FormatError& error) {
            QCOMPARE(error.message(), jsonDepthMessage());
            QCOMPARE(error.message(), QStringLiteral("JSON 嵌套层数超过 256 层"));
        }
    }

    void dumpReplacesInvalidUtf8()
    {
        const Json value = Json(std::string("a\xff"
                                            "b"));
        QCOMPARE(dumpJson(value), QStringLiteral("\"a\uFFFDb\""));
    }

    void typedReaders()
    {
        const Json object = parseJson(QStringLiteral(
            R"({"text":"张三","int":5,"real":1.5,"whole":1.0,"flag":false,"null":null,"list":["a","b"]})"));
        QCOMPARE(textOr(object, "text", QString()), QStringLiteral("张三"));
        QCOMPARE(textOr(object, "absent", QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(textOr(object, "null", QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(optionalText(object, "null"), std::optional<QString>());
        QCOMPARE(integerOr(object, "int", 0), qint64(5));
        QCOMPARE(realOr(object, "int", 0), 5.0);
        QCOMPARE(realOr(object, "real", 0), 1.5);
        QCOMPARE(boolOr(object, "flag", true), false);
        QCOMPARE(boolOr(object, "absent", true), true);
        QVERIFY(isMissing(object, "null"));
        QVERIFY(!isMissing(object, "flag"));
        QCOMPARE(stringList(object["list"]), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(dumpJson(toJson(QStringList{QStringLiteral("年假")})), QStringLiteral(R"(["年假"])"));
    }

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
            QVERIFY2(error.message().contains(QString::fromUtf8(key)), qPrintable(error.message()));
        }
    }

    void stringListRefusesOtherElements()
    {
        QVERIFY_THROWS_EXCEPTION(TypeError, stringList(parseJson(QStringLiteral(R"(["a",1])"))));
        QVERIFY_THROWS_EXCEPTION(TypeError, stringList(parseJson(QStringLiteral(R"({"a":"b"})"))));
    }

    void rowKeepsColumnOrder()
    {
        Row row;
        row.set(QStringLiteral("id"), qint64(1));
        row.set(QStringLiteral("name"), QStringLiteral("张三"));
        row.set(QStringLiteral("days"), 1.5);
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
        QCOMPARE(row.optionalText(QStringLiteral("empty")), std::optional<QString>(QString()));
        QCOMPARE(row.textOr(QStringLiteral("null"), QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(row.textOr(QStringLiteral("typedNull"), QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(row.integerOr(QStringLiteral("absent"), 7), qint64(7));
        QVERIFY(row.isMissing(QStringLiteral("typedNull")));
        QVERIFY(row.isMissing(QStringLiteral("absent")));
        QVERIFY(!row.isMissing(QStringLiteral("empty")));
    }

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

    void consoleCaptureSeesLinesOfOtherThreads()
    {
        ConsoleCapture capture;
        consoleLine(QStringLiteral("主线程"));
        std::thread worker([] {
            for (int i = 0; i < 20; ++i)
                consoleLine(QStringLiteral("worker %1").arg(i));
        });
        worker.join();
        QCOMPARE(capture.lines().size(), 21);
        QCOMPARE(capture.lines().first(), QStringLiteral("主线程"));
        QVERIFY(capture.contains(QStringLiteral("worker 19")));
        {
            ConsoleCapture inner;
            consoleLine(QStringLiteral("inner"));
            QCOMPARE(inner.lines(), QStringList{QStringLiteral("inner")});
        }
        QCOMPARE(capture.lines().size(), 22);
    }
};

QTEST_GUILESS_MAIN(TestJsonRow)
#include "test_json_row.moc"
