// The compensatory days earned as the registration checks ask them on every change: the
// stored overtime list is kept decoded between changes, and every way the stored list can
// change must be seen by the next sum.

#include "core/json.h"
#include "core/sql.h"
#include "core/storage_fixture.h"
#include "services/compensatory_balance.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/own_records.h"
#include "services/storage_service.h"

#include <QSqlDatabase>
#include <QTest>

using namespace corvane;
using namespace corvane::test;
using namespace compensatory_balance;

namespace {

// One entry of 2025-03-01 for E01 with the days given as stored text, so that a change of
// the days keeps the length of the stored list.
Json entries(const char* days)
{
    return parseJson(QString::fromUtf8(R"([{"id":"1","employeeId":"E01","employeeName":"张伟",)"
                                       R"("startDateTime":"2025-03-01T09:00:00.000",)"
                                       R"("endDateTime":"2025-03-01T18:00:00.000","compensatoryDays":)") +
                     QString::fromUtf8(days) + QStringLiteral("}]"));
}

double earned()
{
    return wait(storedEarnedCompensatoryDays(corvane::test::storage(),
                                             {QStringLiteral("E01"), QStringLiteral("张伟")},
                                             OvertimeMatch::IdOrName, balanceWindow(QDate(2025, 6, 15))));
}

} // namespace

class TestCompensatoryBalanceStored final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        _files = std::make_unique<StorageFixture>();
        _files->startStorage();
    }
    void cleanup() { _files.reset(); }

    void changeOfTheListIsSeen()
    {
        wait(corvane::test::storage().saveOvertimeRecords(entries("1.5")));
        QCOMPARE(earned(), 1.5);
        QCOMPARE(earned(), 1.5);
        // Saved through the service: same length, another value.
        wait(corvane::test::storage().saveOvertimeRecords(entries("2.5")));
        QCOMPARE(earned(), 2.5);
        // Written by another connection to the database, as a second copy of the program would.
        _files->onOtherConnection([](QSqlDatabase& other) {
            writeConfigValue(other, config::keyOf(prefs::overtimeRecords),
                             QString::fromStdString(entries("0.5").dump()));
        });
        QCOMPARE(earned(), 0.5);
        // Deleted from the table: the storage service's own reading answers (its preferences
        // copy still holds the list saved last), not the list decoded before.
        _files->exec(QStringLiteral("DELETE FROM system_config WHERE key = 'overtime_records'"));
        const QList<OvertimeRecord> kept =
            OvertimeRecord::listFromJson(wait(corvane::test::storage().getOvertimeRecords()));
        QCOMPARE(earned(),
                 earnedCompensatoryDays(kept, {QStringLiteral("E01"), QStringLiteral("张伟")},
                                        OvertimeMatch::IdOrName, balanceWindow(QDate(2025, 6, 15))));
        // The file's preferences copy holds the list saved last; a server keeps no copy.
        QCOMPARE(earned(), corvane::test::onTestServer() ? 0.0 : 2.5);
    }

    // The combined read gives what the two separate reads give, in one job, for an owner by
    // id and one by name alone, and with the decoded list gone (the storage service's reading).
    void balanceReadsBothInOneJob_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listInTable");
        QTest::addColumn<double>("earned");
        QTest::addColumn<int>("taken");
        QTest::addRow("by id, other case")
            << QStringLiteral("e01") << QStringLiteral("张伟") << true << 1.5 << 2;
        QTest::addRow("by name without id") << QString() << QStringLiteral("张伟") << true << 1.5 << 2;
        QTest::addRow("nobody") << QStringLiteral("E99") << QString() << true << 0.0 << 0;
        QTest::addRow("list only in the preferences")
            << QStringLiteral("E01") << QStringLiteral("张伟") << false << 1.5 << 2;
    }
    void balanceReadsBothInOneJob()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(bool, listInTable);
        QFETCH(double, earned);
        QFETCH(int, taken);
        wait(corvane::test::storage().saveOvertimeRecords(entries("1.5")));
        DatabaseService& database = corvane::test::database();
        // Two of E01's compensatory records in the window (one a revocation), one of another
        // type, one before the window and one of somebody else.
        const auto add = [&](const char* employeeId, const char* type, QDate day, bool revoked) {
            LeaveRecord record;
            record.employeeId = QString::fromUtf8(employeeId);
            record.employeeName =
                record.employeeId == QStringLiteral("E01") ? QStringLiteral("张伟") : QStringLiteral("李娜");
            record.leaveType = QString::fromUtf8(type);
            record.startDate = Moment::fromDate(day);
            record.endDate = Moment::fromDate(day);
            record.days = 1;
            record.isRevoked = revoked;
            wait(database.insertLeaveRecord(record));
        };
        add("E01", "补休", QDate(2025, 3, 4), false);
        add("E01", "补休", QDate(2024, 5, 6), true);
        add("E01", "事假", QDate(2025, 3, 5), false);
        add("E01", "补休", QDate(2023, 12, 29), false);
        add("E02", "补休", QDate(2025, 3, 4), false);
        if (!listInTable)
            _files->exec(QStringLiteral("DELETE FROM system_config WHERE key = 'overtime_records'"));

        const own_records::Owner owner{id, name};
        const BalanceWindow window = balanceWindow(QDate(2025, 6, 15));
        const LeaveRecordQuery query =
            own_records::ownRecordsQuery(owner, QStringLiteral("补休"), 2024, 2025);
        const qint64 before = database.roundTrips();
        const StoredBalance balance = wait(
            storedBalance(corvane::test::storage(), owner, OvertimeMatch::TypedIdElseName, window, query));
        if (listInTable)
            QCOMPARE(database.roundTrips() - before, 1);
        // With a server the table is the only copy: a list gone from it has earned nothing.
        if (!listInTable && corvane::test::onTestServer())
            earned = 0.0;
        QCOMPARE(balance.earned, earned);
        QCOMPARE(balance.taken.size(), taken);
        QCOMPARE(balance.earned, wait(storedEarnedCompensatoryDays(corvane::test::storage(), owner,
                                                                   OvertimeMatch::TypedIdElseName, window)));
        const QList<LeaveRecord> separate = wait(own_records::ownLeaveRecords(database, owner, query));
        QCOMPARE(balance.taken.size(), separate.size());
        QCOMPARE(own_records::signedDaysSum(balance.taken), own_records::signedDaysSum(separate));
    }

private:
    std::unique_ptr<StorageFixture> _files;
};

QTEST_GUILESS_MAIN(TestCompensatoryBalanceStored)
#include "test_compensatory_balance_stored.moc"
