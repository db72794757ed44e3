/*
 * Checks how the overtime entry form turns typed text into a stored record, and how the list
 * searches and displays such records, using only the rules and no dialogs. Entry tests fill a
 * form, build a record from it at a fixed instant, then compare the fields or the refusal. The
 * edit test goes full circle, from JSON to record, to form and back to a record. Table-driven
 * tests take their rows from the slot of the same name ending in _data, which Qt Test runs first.
 */
#include "core/json.h"
#include "core/record_fixtures.h"
#include "widgets/overtime/overtime_entry_rules.h"
#include "widgets/overtime/overtime_list_rules.h"

#include <QTest>

using namespace corvane;
using corvane::test::overtimeFromJson;
using namespace Qt::StringLiterals;

namespace {

// The 6 ms of the QDateTime and the 789 µs passed beside it print together as .006789. The
// QDateTime is in local time, so its count since the epoch differs between time zones; the tests
// therefore compute expected ids from this constant instead of spelling them out.
const Moment fixedNow(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6)), 789);

} // namespace

// Qt Test finds the tests through the private slots, so a function moved out of that section would
// silently stop running.
class TestOvertimeRules : public QObject {
    Q_OBJECT

private slots:
    // --- entry dialog ---

    void entryRecordKeysAndValues()
    {
        overtime::EntryForm form;
        form.employeeId = u" E001 "_s;
        form.employeeName = u"张三"_s;
        form.startDate = QDate(2024, 3, 5);
        form.startTime = QTime(18, 0);
        form.endDate = QDate(2024, 3, 5);
        form.endTime = QTime(21, 30);
        form.overtimeDays = u" 1.5 "_s;
        form.compensatoryDays = u"1"_s;
        form.reason = u"  值班 "_s;
        // With nullopt there is no earlier record, so both the id and createdAt come from
        // fixedNow.
        const auto outcome = overtime::buildEntryRecord(form, std::nullopt, fixedNow);
        QVERIFY(!outcome.error);
        // Compares the dumped text, so key order and number form count too: "1" typed for the
        // compensatory days must come out as 1.0. Blanks around the id, the days and the reason
        // must be gone, and the moments carry seconds and milliseconds although only hours and
        // minutes were entered.
        QCOMPARE(
            dumpJson(outcome.record.json()),
            QStringLiteral(
                R"({"id":"%1","employeeId":"E001","employeeName":"张三",)"
                R"("startDateTime":"2024-03-05T18:00:00.000","endDateTime":"2024-03-05T21:30:00.000",)"
                R"("overtimeDays":1.5,"compensatoryDays":1.0,"reason":"值班","createdAt":"2025-01-02T03:04:05.006789"})")
                .arg(fixedNow.toUsecsSinceEpoch()));
    }

    void entryDayTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        QTest::addRow("empty") << QString() << 0.0;
        QTest::addRow("not a number") << u"一天"_s << 0.0;
        QTest::addRow("blanks around a number") << u"  0.5 "_s << 0.5;
        QTest::addRow("negative passes") << u"-2"_s << -2.0;
        QTest::addRow("infinite text reads as 0") << u"Infinity"_s << 0.0;
        // 1e999 is beyond the range of a double (about 1.8e308), and the rule is to store 0 rather
        // than an infinity.
        QTest::addRow("overflowing exponent reads as 0") << u"1e999"_s << 0.0;
    }
    void entryDayTexts()
    {
        QFETCH(QString, text);
        QFETCH(double, stored);
        // QCOMPARE is tolerant for doubles, but not around zero: where 0.0 is expected, only zero
        // passes.
        QCOMPARE(overtime::readDayText(text), stored);
    }

    void entryRefusals_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("startTimeSet");
        QTest::addColumn<QTime>("endTime");
        QTest::addColumn<QString>("error");
        const QString none;
        QTest::addRow("only a name passes") << none << u"张三"_s << true << QTime(10, 0) << none;
        // U+3000 is the ideographic space. It counts as blank like the ASCII ones, so this row is
        // refused although neither text is empty.
        QTest::addRow("blank id and name")
            << u"  "_s << u"\u3000"_s << true << QTime(10, 0) << overtime::incompleteEntryMessage;
        QTest::addRow("start date without start time")
            << u"E1"_s << none << false << QTime(10, 0) << overtime::incompleteEntryMessage;
        // The start is fixed at 9:00 in the test below, so an end of 9:00 gives a period of no
        // length. It is refused just like 8:59; the start must be strictly earlier.
        QTest::addRow("same day and minute")
            << u"E1"_s << none << true << QTime(9, 0) << overtime::startNotBeforeEndMessage;
        QTest::addRow("end before start")
            << u"E1"_s << none << true << QTime(8, 59) << overtime::startNotBeforeEndMessage;
    }
    void entryRefusals()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(bool, startTimeSet);
        QFETCH(QTime, endTime);
        QFETCH(QString, error);
        overtime::EntryForm form;
        form.employeeId = id;
        form.employeeName = name;
        form.startDate = QDate(2024, 3, 5);
        // Left out, the start time stays an empty optional, which is not the same as midnight, so
        // the form is incomplete despite its start date.
        if (startTimeSet)
            form.startTime = QTime(9, 0);
        form.endDate = QDate(2024, 3, 5);
        form.endTime = endTime;
        const auto outcome = overtime::buildEntryRecord(form, std::nullopt, fixedNow);
        QCOMPARE(outcome.error.value_or(QString()), error);
        // The one row that passes has no id and must store an empty one. A new passing row with an
        // id would fail here unless this check changes too.
        if (error.isEmpty())
            QCOMPARE(outcome.record.employeeId(), QString());
    }

    void entryEditKeepsIdAndCreatedAt_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("createdAt");
        const QString newId = QString::number(fixedNow.toUsecsSinceEpoch());
        QTest::addRow("id and createdAt kept")
            << QByteArray(
                   R"({"id":"17","employeeId":"E1","startDateTime":"2024-03-05T08:30","endDateTime":"2024-03-05 17:00","createdAt":"2024-03-05T20:00:00.000"})")
            << u"17"_s << u"2024-03-05T20:00:00.000"_s;
        QTest::addRow("numeric id keeps its text")
            << QByteArray(
                   R"({"id":17,"employeeId":"E1","startDateTime":"2024-03-05T08:30","endDateTime":"2024-03-05 17:00"})")
            << u"17"_s << fixedNow.toText();
        QTest::addRow("no id gets a new one")
            << QByteArray(
                   R"({"employeeId":"E1","startDateTime":"2024-03-05T08:30","endDateTime":"2024-03-05 17:00"})")
            << newId << fixedNow.toText();
        // An empty id is replaced like a missing one, but createdAt is treated differently: a
        // missing one is filled from fixedNow, while one stored as empty text stays empty.
        QTest::addRow("empty id gets a new one")
            << QByteArray(
                   R"({"id":"","employeeId":"E1","startDateTime":"2024-03-05T08:30","endDateTime":"2024-03-05 17:00","createdAt":""})")
            << newId << QString();
    }
    void entryEditKeepsIdAndCreatedAt()
    {
        QFETCH(QByteArray, old);
        QFETCH(QString, id);
        QFETCH(QString, createdAt);
        const OvertimeRecord initial = overtimeFromJson(old.constData());
        const overtime::EntryForm form = overtime::formFromRecord(initial);
        QCOMPARE(form.startDate, std::optional<QDate>(QDate(2024, 3, 5)));
        QCOMPARE(form.startTime, std::optional<QTime>(QTime(8, 30)));
        // Passing the old record beside the form is what lets its id and createdAt survive the
        // edit.
        const auto outcome = overtime::buildEntryRecord(form, initial, fixedNow);
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.record.id(), id);
        QCOMPARE(outcome.record.createdAt(), createdAt);
        // A start stored without seconds comes back in the full form.
        QCOMPARE(outcome.record.startDateTime(), u"2024-03-05T08:30:00.000"_s);
        // The end was stored with a blank between date and time; it is read all the same and
        // written back with a T.
        QCOMPARE(outcome.record.endDateTime(), u"2024-03-05T17:00:00.000"_s);
    }

    void entryFormOfUnreadableMoments()
    {
        // Neither an empty text nor 昨天 can be read as a moment, so the form's dates must stay
        // unset instead of taking some default day.
        const auto form = overtime::formFromRecord(overtimeFromJson(
            R"({"employeeId":"E1","startDateTime":"","endDateTime":"昨天","overtimeDays":1.0})"));
        QCOMPARE(form.startDate, std::optional<QDate>());
        QCOMPARE(form.startTime, std::optional<QTime>());
        QCOMPARE(form.endDate, std::optional<QDate>());
        // The number keeps its decimal as text, 1.0 and not 1, while the absent compensatory days
        // give an empty field, not 0.
        QCOMPARE(form.overtimeDays, u"1.0"_s);
        QCOMPARE(form.compensatoryDays, QString());
        // The employee id is present, so the refusal comes from the unset dates: such a record
        // cannot be saved again until they are filled in.
        QCOMPARE(overtime::buildEntryRecord(form, std::nullopt, fixedNow).error,
                 std::optional<QString>(overtime::incompleteEntryMessage));
    }

    // --- list dialog ---

    void filterMatches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qsizetype>>("visible");
        QTest::addRow("blanks show everything") << u"   "_s << QList<qsizetype>{0, 1, 2};
        QTest::addRow("lower case finds upper case id") << u"ab"_s << QList<qsizetype>{0};
        // Record 0 matches through its end, 2024-03-06T08:00, and record 1 through both of its
        // moments.
        QTest::addRow("date finds start or end on that day") << u"2024-03-06"_s << QList<qsizetype>{0, 1};
        // The search runs on the stored text. Record 0 ends at the same minute but is stored with
        // a T, so the query with a blank misses it.
        QTest::addRow("displayed form finds only blank-stored")
            << u"2024-03-06 08:00"_s << QList<qsizetype>{1};
        QTest::addRow("reason and name") << u"值班"_s << QList<qsizetype>{2};
        QTest::addRow("nothing") << u"zz"_s << QList<qsizetype>{};
    }
    void filterMatches()
    {
        QFETCH(QString, query);
        QFETCH(QList<qsizetype>, visible);
        const QList<OvertimeRecord> working{
            overtimeFromJson(
                R"({"employeeId":"AB1","startDateTime":"2024-03-05T08:00","endDateTime":"2024-03-06T08:00"})"),
            overtimeFromJson(
                R"({"employeeId":"C2","startDateTime":"2024-03-06 08:00","endDateTime":"2024-03-06 09:00"})"),
            overtimeFromJson(R"({"employeeName":"王五","reason":"节日值班"})")};
        // The result holds positions in the unfiltered list, in list order, not copies of the
        // records.
        QCOMPARE(overtime::applyFilter(working, query), visible);
    }

    void rowTextsShowStoredValues()
    {
        const auto texts = overtime::rowTexts(
            overtimeFromJson(
                R"({"employeeId":"E1","employeeName":"张三","startDateTime":"","endDateTime":"2024-03-05T17:05:09.123","overtimeDays":1.0,"compensatoryDays":"0.5","reason":"抢修"})"),
            fixedNow);
        QCOMPARE(texts.title, u"E1 张三"_s);
        // The empty start is shown as the current moment, here fixedNow, and the end 17:05:09.123
        // is cut to its minute.
        QCOMPARE(texts.period, u"2025-01-02 03:04 - 2024-03-05 17:05"_s);
        QCOMPARE(texts.days, u"加(值)班天数: 1.0 | 可补休天数: 0.5"_s);
        QCOMPARE(texts.reason, u"原因/事项: 抢修"_s);
        // A record without day values shows blanks after the labels, so missing values stay
        // distinguishable from a stored 0.
        QCOMPARE(overtime::rowTexts(OvertimeRecord(), fixedNow).days, u"加(值)班天数:  | 可补休天数: "_s);
    }
};

QTEST_GUILESS_MAIN(TestOvertimeRules)
#include "test_overtime_rules.moc"
