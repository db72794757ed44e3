/*
 * Checks an overtime record built around a JSON object whose keys, key order and value forms
 * survive reading and writing. Records come either from a set of fields through make or straight
 * from parsed JSON, and the tests then query them by key or through named getters. Reading is
 * lenient: in the cases tried, an unusable value gives an empty text, a zero or an unset moment
 * instead of an error.
 */
#include "core/json.h"
#include "core/moment.h"
#include "models/overtime_record.h"

#include <QTest>

class TestOvertimeRecord : public QObject {
    Q_OBJECT

private slots:
    void writersKeepKeyOrder();
    void readingRules_data();
    void readingRules();
    void moments_data();
    void moments();
    void listKeepsStoredForm();
};

void TestOvertimeRecord::writersKeepKeyOrder()
{
    OvertimeRecord::Fields fields;
    fields.id = QStringLiteral("1730000000000000");
    fields.employeeId = QStringLiteral("E01");
    fields.employeeName = QStringLiteral("张三");
    fields.startDateTime = QStringLiteral("2024-03-02T09:00:00.000");
    fields.endDateTime = QStringLiteral("2024-03-02T18:00:00.000");
    fields.overtimeDays = 1.0;
    fields.compensatoryDays = 0.5;
    fields.reason = QStringLiteral("值班");
    // createdAt is still unset, so its key must be missing altogether. The adjacent raw literals
    // join into one string, which fixes key order and the decimal in 1.0.
    QCOMPARE(
        corvane::dumpJson(OvertimeRecord::make(fields).json()),
        QStringLiteral(R"({"id":"1730000000000000","employeeId":"E01","employeeName":"张三",)"
                       R"("startDateTime":"2024-03-02T09:00:00.000","endDateTime":"2024-03-02T18:00:00.000",)"
                       R"("overtimeDays":1.0,"compensatoryDays":0.5,"reason":"值班"})"));
    fields.createdAt = QStringLiteral("2024-03-02T18:05:00.000");
    const OvertimeRecord withCreation = OvertimeRecord::make(fields);
    // Looking at the first and last key is enough here, since the full order was compared above: a
    // creation time is appended after reason and moves nothing else.
    QCOMPARE(QString::fromStdString(withCreation.json().items().begin().key()), QStringLiteral("id"));
    QCOMPARE(QString::fromStdString(std::prev(withCreation.json().end()).key()), QStringLiteral("createdAt"));
    QCOMPARE(withCreation.createdAt(), QStringLiteral("2024-03-02T18:05:00.000"));
}

// Each row gives an object, one key, and what both text() and dayValue() must return for it. The
// two readers work on the stored value whatever the key is, so a text key can be asked for a
// number and the other way round.
void TestOvertimeRecord::readingRules_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("dayValue");
    QTest::addRow("absent key") << QStringLiteral("{}") << QStringLiteral("employeeId") << QString() << 0.0;
    QTest::addRow("null text key") << QStringLiteral(R"({"employeeId":null})") << QStringLiteral("employeeId")
                                   << QString() << 0.0;
    QTest::addRow("null day value") << QStringLiteral(R"({"overtimeDays":null})")
                                    << QStringLiteral("overtimeDays") << QString() << 0.0;
    // The number 1001 reads as the text "1001" and also as the value 1001.0, although the key
    // normally holds text.
    QTest::addRow("number in a text key") << QStringLiteral(R"({"employeeId":1001})")
                                          << QStringLiteral("employeeId") << QStringLiteral("1001") << 1001.0;
    // A boolean has a text form but no numeric one: true gives 0.0, not 1.0.
    QTest::addRow("boolean in a text key")
        << QStringLiteral(R"({"reason":true})") << QStringLiteral("reason") << QStringLiteral("true") << 0.0;
    QTest::addRow("whole real keeps its zero")
        << QStringLiteral(R"({"overtimeDays":1.0})") << QStringLiteral("overtimeDays")
        << QStringLiteral("1.0") << 1.0;
    QTest::addRow("integer day value") << QStringLiteral(R"({"overtimeDays":2})")
                                       << QStringLiteral("overtimeDays") << QStringLiteral("2") << 2.0;
    QTest::addRow("half day") << QStringLiteral(R"({"compensatoryDays":0.5})")
                              << QStringLiteral("compensatoryDays") << QStringLiteral("0.5") << 0.5;
    QTest::addRow("negative day value")
        << QStringLiteral(R"({"compensatoryDays":-1.5})") << QStringLiteral("compensatoryDays")
        << QStringLiteral("-1.5") << -1.5;
    // The text comes back exactly as stored, with its trailing zero, while the number is parsed
    // from it. In the next row the blanks likewise stay in the text and are ignored for the value.
    QTest::addRow("day value as text") << QStringLiteral(R"({"compensatoryDays":"1.50"})")
                                       << QStringLiteral("compensatoryDays") << QStringLiteral("1.50") << 1.5;
    QTest::addRow("day value as text with blanks")
        << QStringLiteral(R"({"compensatoryDays":" 2 "})") << QStringLiteral("compensatoryDays")
        << QStringLiteral(" 2 ") << 2.0;
    QTest::addRow("day value text not a number")
        << QStringLiteral(R"({"compensatoryDays":"两天"})") << QStringLiteral("compensatoryDays")
        << QStringLiteral("两天") << 0.0;
    // Many number parsers read inf as infinity. Here it must count as not a number and give 0.0,
    // so that it cannot spoil later sums.
    QTest::addRow("day value text inf") << QStringLiteral(R"({"compensatoryDays":"inf"})")
                                        << QStringLiteral("compensatoryDays") << QStringLiteral("inf") << 0.0;
    QTest::addRow("day value boolean") << QStringLiteral(R"({"overtimeDays":true})")
                                       << QStringLiteral("overtimeDays") << QStringLiteral("true") << 0.0;
}

void TestOvertimeRecord::readingRules()
{
    QFETCH(QString, object);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(double, dayValue);
    const OvertimeRecord record(corvane::parseJson(object));
    // The bytes need a named variable because constData() points into them and both calls below
    // use that pointer.
    const QByteArray name = key.toUtf8();
    QCOMPARE(record.text(name.constData()), text);
    QCOMPARE(record.dayValue(name.constData()), dayValue);
}

void TestOvertimeRecord::moments_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("expected"); // invalid: cannot be read
    // Built without a zone, so it means local time. The first three rows all describe this same
    // 09:30, with or without seconds and with a T or a blank.
    const QDateTime nine(QDate(2024, 3, 2), QTime(9, 30));
    QTest::addRow("entry dialog form") << QStringLiteral("2024-03-02T09:30:00.000") << nine;
    QTest::addRow("CSV import form") << QStringLiteral("2024-03-02T09:30") << nine;
    QTest::addRow("data-settings import form") << QStringLiteral("2024-03-02 09:30") << nine;
    QTest::addRow("empty cell") << QString() << QDateTime();
    QTest::addRow("not a moment") << QStringLiteral("上午九点") << QDateTime();
}

void TestOvertimeRecord::moments()
{
    QFETCH(QString, stored);
    QFETCH(QDateTime, expected);
    // Only the start is given; the other fields keep their defaults.
    const OvertimeRecord record = OvertimeRecord::make({.startDateTime = stored});
    const std::optional<corvane::Moment> read = record.startMoment();
    // Whether a moment was read must agree with the validity of the expected value. The guard
    // below then keeps an empty optional from being dereferenced.
    QCOMPARE(read.has_value(), expected.isValid());
    if (read)
        QCOMPARE(read->dateTime(), expected);
}

// The second object holds its id as a number and its days as text. The getters give "2" and 0.5,
// yet the output must still show 2 without quotes and "0.5" with them, so reading must not rewrite
// the stored values.
void TestOvertimeRecord::listKeepsStoredForm()
{
    // Keys outside the nine, their order and 1.0 survive reading and writing the list.
    const QString stored = QStringLiteral(
        R"([{"id":"1","employeeName":"李四","overtimeDays":1.0,"extra":[1,2]},{"compensatoryDays":"0.5","id":2}])");
    const QList<OvertimeRecord> records = OvertimeRecord::listFromJson(corvane::parseJson(stored));
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).id(), QStringLiteral("2"));
    QCOMPARE(records.at(1).compensatoryDays(), 0.5);
    // The text is compared as a whole, so the literal above has to be compact, without blanks,
    // like the dump.
    QCOMPARE(corvane::dumpJson(OvertimeRecord::listToJson(records)), stored);
}

QTEST_GUILESS_MAIN(TestOvertimeRecord)
#include "test_overtime_record.moc"
