// The recount of one year's stored day counts over the calendar as stored, and with the holidays
// it is saved with.

#include "core/fixture.h"
#include "core/json.h"
#include "core/wait.h"
#include "services/storage_service.h"
#include "services/year_recount.h"

#include <QTest>

#include <memory>
#include <optional>

using corvane::Json;
using corvane::parseJson;

namespace {

// One leave record as store() writes it, holding just the columns that the tests vary. The revoked
// flag comes last with a default so that a record in force can leave it out.
struct Stored {
    int id;
    const char* type;
    const char* start;
    const char* end;
    double days;
    const char* createdAt;
    int revoked = 0;
};

} // namespace

// Each test stores records with chosen counts, takes rows() as text, runs the recount, and
// compares rows() with a copy of that text edited by hand. A change to a row or column that the
// edits do not name therefore fails the test too.
class TestYearRecount : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesOnlyChangedCounts();
    void countFailureKeepsTheEarlierChanges();
    void failingWriteChangesNothing();
    void unreadableRecordChangesNothing();
    void holidaysSavedWithTheirRecount_data();
    void holidaysSavedWithTheirRecount();

private:
    void store(const QList<Stored>& records);
    void holidays(const char* json)
    {
        corvane::test::waitFor(
            corvane::test::storage().saveHolidayRecords(parseJson(QString::fromUtf8(json))));
    }
    // The edit stamp and the creation time are selected beside the count, so a recount that marked
    // a record as edited would show. Ordering by id makes the list index the id less one in these
    // tests.
    QStringList rows() const
    {
        return _fixture->snapshot(
            QStringLiteral("SELECT id, days, is_revoked, edited_by, edited_at, created_at "
                           "FROM leave_records ORDER BY id"));
    }

    std::unique_ptr<corvane::test::Fixture> _fixture;
    // Declared after the fixture, so that it would also be destroyed before it; cleanup() keeps
    // the same order.
    std::unique_ptr<corvane::test::TestClock> _clock;
};

void TestYearRecount::init()
{
    _fixture = std::make_unique<corvane::test::Fixture>();
    // Time stands still at 15 June 2025, 10:00, whatever day the tests run. The clock is handed to
    // the storage, which reads it until cleanup() resets it.
    _clock = std::make_unique<corvane::test::TestClock>(
        corvane::Moment(QDateTime(QDate(2025, 6, 15), QTime(10, 0))), &corvane::test::storage());
    corvane::test::storage().openPreferences(_fixture->preferencesPath());
}

void TestYearRecount::cleanup()
{
    // The reverse of init(): the preferences are closed while the folder that holds their file
    // still exists, then the storage gets the system's time back, and the fixture removes its
    // folders last.
    corvane::test::storage().closePreferences();
    _clock.reset();
    _fixture.reset();
}

void TestYearRecount::store(const QList<Stored>& records)
{
    // Plain SQL stores the count exactly as given, so a record can start with a wrong one. Both
    // periods are the whole day, and the edit stamp has six decimals, so rewriting it in a shorter
    // form would show in rows().
    for (const Stored& r : records)
        _fixture->exec(
            QStringLiteral("INSERT INTO leave_records (id, employee_id, employee_name, department, "
                           "leave_type, start_date, start_period, end_date, end_period, days, reason, "
                           "created_at, is_revoked, edited_by, edited_at) VALUES "
                           "(?, 'E1', '张三', '办公室', ?, ?, '全天', ?, '全天', ?, '', ?, ?, 'clerk', "
                           "'2025-03-01T08:00:00.123456')"),
            {r.id, QString::fromUtf8(r.type), QString::fromLatin1(r.start), QString::fromLatin1(r.end),
             r.days, QString::fromLatin1(r.createdAt), r.revoked});
}

void TestYearRecount::writesOnlyChangedCounts()
{
    holidays(R"([{"id":"1","startDate":"2025-10-01","endDate":"2025-10-07","type":"休息日"}])");
    // Record 1 spans nine days, of which 1 to 7 October are rest days, leaving 30 September and 8
    // October. Record 3 runs from a Saturday to a Friday: without its weekend five days remain,
    // those of December included, since the year does not cut a record. Record 4 holds 0 for a
    // Monday, so counting it by mistake would show.
    store({
        {1, "事假", "2025-09-30", "2025-10-08", 9, "2025-05-01T00:00:00.000", 1}, // revoked: 2, flag kept
        {2, "产假", "2025-10-01", "2025-10-07", 0, "2025-05-02T00:00:00.000"},    // holidays count: 7
        {3, "事假", "2024-12-28", "2025-01-03", 1, "2025-05-03T00:00:00.000"},    // whole record: 5
        {4, "事假", "2024-05-06", "2024-05-06", 0, "2025-05-04T00:00:00.000"},    // last year: untouched
        {5, "事假", "2025-06-02", "2025-06-02", 1.0000000001, "2025-05-05T00:00:00.000"}, // within 1e-9
        {6, "探亲假", "2025-06-07", "2025-06-08", 0, "2025-05-06T00:00:00.000"}, // weekend counted: 2
        {7, "事假", "2025-06-03T00:00:00.000", "2025-06-03T00:00:00.000", 0,
         "2025-05-07T00:00:00.000"}, // another date form: 1
    });
    const QStringList before = rows();
    const year_recount::Outcome outcome =
        corvane::test::waitFor(year_recount::recountYear(corvane::test::storage(), 2025));
    QVERIFY(!outcome.failure);
    // Records 1, 2, 3, 6 and 7. Record 4 lies outside the year, and record 5 differs from its
    // count of 1 by only 1e-10.
    QCOMPARE(outcome.changed, 5);
    QStringList expected = before;
    // Takes the index in rows(), so 0 is the record with id 1. The closing bar in the searched
    // text makes it match a whole value: "days=1|" does not match "days=1.0000000001|".
    const auto days = [&expected](int row, const char* from, const char* to) {
        expected[row].replace(QString::fromLatin1(from), QString::fromLatin1(to));
    };
    days(0, "days=9|", "days=2|");
    days(1, "days=0|", "days=7|");
    days(2, "days=1|", "days=5|");
    days(5, "days=0|", "days=2|");
    days(6, "days=0|", "days=1|");
    QCOMPARE(rows(), expected);
}

void TestYearRecount::countFailureKeepsTheEarlierChanges()
{
    // The second entry cannot be read: a day that the first does not cover reaches it.
    holidays(R"([{"id":"1","startDate":"2025-10-01","endDate":"2025-10-07","type":"休息日"},)"
             R"({"id":"2","startDate":"国庆","endDate":"2025-10-07","type":"休息日"}])");
    // The recount goes from the newest creation time to the oldest, so the ids run against it: 3
    // is counted, 2 fails, and 1 is not reached. Both days of record 3 lie within the first
    // holiday entry, so the unreadable second one does not matter to it.
    store({
        {1, "事假", "2025-06-02", "2025-06-02", 0, "2025-05-01T00:00:00.000"}, // after the failure
        {2, "事假", "2025-09-30", "2025-09-30", 0, "2025-05-02T00:00:00.000"}, // fails
        {3, "事假", "2025-10-02", "2025-10-03", 5, "2025-05-03T00:00:00.000"}, // newest: 0
    });
    const QStringList before = rows();
    const year_recount::Outcome outcome =
        corvane::test::waitFor(year_recount::recountYear(corvane::test::storage(), 2025));
    QVERIFY(outcome.failure);
    // The check above leaves the test when there is no failure, so the optional can be read here.
    QVERIFY2(outcome.failure->contains(QStringLiteral("国庆")), qPrintable(*outcome.failure));
    // A failure in counting does not take back what was counted before it: record 3 is written and
    // reported together with the failure.
    QCOMPARE(outcome.changed, 1);
    QStringList expected = before;
    expected[2].replace(QStringLiteral("days=5|"), QStringLiteral("days=0|"));
    QCOMPARE(rows(), expected);
}

void TestYearRecount::failingWriteChangesNothing()
{
    store({
        {1, "事假", "2025-06-02", "2025-06-02", 0, "2025-05-01T00:00:00.000"},
        {2, "事假", "2025-06-03", "2025-06-03", 0, "2025-05-02T00:00:00.000"},
    });
    // Only the update of record 1 is refused. Record 2 is newer and its update would be accepted,
    // so finding both unchanged shows that the counts are written together or not at all.
    _fixture->refuse(QStringLiteral("UPDATE"), QStringLiteral("leave_records"), QStringLiteral("OLD.id = 1"));
    const QStringList before = rows();
    const year_recount::Outcome outcome =
        corvane::test::waitFor(year_recount::recountYear(corvane::test::storage(), 2025));
    QVERIFY2(outcome.failure && outcome.failure->contains(QStringLiteral("refused")),
             qPrintable(outcome.failure.value_or(QString())));
    QCOMPARE(rows(), before);
}

// A record of the year whose date does not read stops the whole recount before any write,
// wherever it stands among the records.
void TestYearRecount::unreadableRecordChangesNothing()
{
    // The unreadable record stands between two readable ones. Those store 0 for working days, so a
    // recount that wrote either of them would turn its count into 1 and show in rows().
    store({
        {1, "事假", "2025-06-02", "2025-06-02", 0, "2025-05-01T00:00:00.000"},
        {2, "事假", "2025-13-02", "2025-06-03", 0, "2025-05-02T00:00:00.000"},
        {3, "事假", "2025-06-04", "2025-06-04", 0, "2025-05-03T00:00:00.000"},
    });
    const QStringList before = rows();
    const year_recount::Outcome outcome =
        corvane::test::waitFor(year_recount::recountYear(corvane::test::storage(), 2025));
    QVERIFY2(outcome.failure && outcome.failure->contains(QStringLiteral("2025-13-02")),
             qPrintable(outcome.failure.value_or(QString())));
    QCOMPARE(outcome.changed, 0);
    QCOMPARE(rows(), before);
}

void TestYearRecount::holidaysSavedWithTheirRecount_data()
{
    // Both cases run the same test body; the flag decides whether the database refuses one of the
    // two updates.
    QTest::addColumn<bool>("refused");
    QTest::addRow("written") << false;
    QTest::addRow("a count refused") << true;
}

// The holidays and the counts over them are one write: a refused count keeps the stored
// holidays too, and the write raises.
void TestYearRecount::holidaysSavedWithTheirRecount()
{
    QFETCH(bool, refused);
    // These holidays lie in October, so the June records stored below have their right count of 1
    // to begin with.
    const Json before = parseJson(
        QStringLiteral(R"([{"id":"1","startDate":"2025-10-01","endDate":"2025-10-07","type":"休息日"}])"));
    corvane::test::waitFor(corvane::test::storage().saveHolidayRecords(before));
    store({
        {1, "事假", "2025-06-02", "2025-06-02", 1, "2025-05-01T00:00:00.000"},
        {2, "事假", "2025-06-03", "2025-06-03", 1, "2025-05-02T00:00:00.000"},
    });
    // The new holidays cover 2 and 3 June, a Monday and a Tuesday, so each record's count falls
    // from 1 to 0.
    const Json saved = parseJson(
        QStringLiteral(R"([{"id":"2","startDate":"2025-06-02","endDate":"2025-06-03","type":"休息日"}])"));
    const QStringList counted = rows();
    // The update of record 1 is still accepted, so its old count can only come back if the whole
    // write is undone.
    if (refused)
        _fixture->refuse(QStringLiteral("UPDATE"), QStringLiteral("leave_records"),
                         QStringLiteral("OLD.id = 2"));
    // Kept outside the try block, so that the checks below can tell a write that raised from one
    // that returned an outcome.
    std::optional<QString> error;
    year_recount::Outcome outcome;
    try {
        outcome = corvane::test::waitFor(
            year_recount::saveHolidaysAndRecount(corvane::test::storage(), saved, 2025));
    } catch (const std::exception& raised) {
        error = QString::fromUtf8(raised.what());
    }
    if (refused) {
        QVERIFY2(error && error->contains(QStringLiteral("refused")), qPrintable(error.value_or(QString())));
        QCOMPARE(rows(), counted);
        QCOMPARE(corvane::dumpJson(corvane::test::waitFor(corvane::test::storage().getHolidayRecords())),
                 corvane::dumpJson(before));
        // The checks below are for the accepted write; after a refusal the outcome was not
        // assigned.
        return;
    }
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QVERIFY(!outcome.failure);
    QCOMPARE(outcome.changed, 2);
    // The saved list replaces the stored one and is not merged with it: entry 1 is gone and only
    // entry 2 remains.
    QCOMPARE(corvane::dumpJson(corvane::test::waitFor(corvane::test::storage().getHolidayRecords())),
             corvane::dumpJson(saved));
    QStringList expected = counted;
    for (QString& row : expected)
        row.replace(QStringLiteral("days=1|"), QStringLiteral("days=0|"));
    QCOMPARE(rows(), expected);
}

// Makes an application object without a graphical interface. The fixture's clean-up at exit
// depends on it, since its post routines run when that object ends.
QTEST_GUILESS_MAIN(TestYearRecount)
#include "test_year_recount.moc"
