// The compensatory days earned as the registration checks ask them on every change: the
// stored overtime list is kept decoded between changes, and every way the stored list can
// change must be seen by the next sum.

#include "core/json.h"
#include "core/sql.h"
#include "core/storage_fixture.h"
#include "services/compensatory_balance.h"
#include "services/config_keys.h"
#include "services/database_service.h"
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
        // Written by another connection to the file, as a second copy of the program would.
        const QString path = wait(DatabaseService::instance().getDatabasePath());
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path);
            QVERIFY(other.open());
            writeConfigValue(other, config::keyOf(prefs::overtimeRecords),
                             QString::fromStdString(entries("0.5").dump()));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QCOMPARE(earned(), 0.5);
        // Deleted from the table: the storage service's own reading answers (its preferences
        // copy still holds the list saved last), not the list decoded before.
        _files->exec(QStringLiteral("DELETE FROM system_config WHERE key = 'overtime_records'"));
        const QList<OvertimeRecord> kept =
            OvertimeRecord::listFromJson(wait(corvane::test::storage().getOvertimeRecords()));
        QCOMPARE(earned(),
                 earnedCompensatoryDays(kept, {QStringLiteral("E01"), QStringLiteral("张伟")},
                                        OvertimeMatch::IdOrName, balanceWindow(QDate(2025, 6, 15))));
        QCOMPARE(earned(), 2.5);
    }

private:
    std::unique_ptr<StorageFixture> _files;
};

QTEST_GUILESS_MAIN(TestCompensatoryBalanceStored)
#include "test_compensatory_balance_stored.moc"
