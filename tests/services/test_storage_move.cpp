// A workplace moved from the SQLite file to a server database and back through the
// whole-data file: every file exported on the way holds the same bytes as the first.

#include "core/json.h"
#include "core/record_fixtures.h"
#include "core/server_fixture.h"
#include "core/storage_fixture.h"
#include "models/user_account.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "services/whole_data_file.h"

#include <QTest>

#include <functional>
#include <optional>

using corvane::Json;
using corvane::parseJson;
using corvane::test::L;
using corvane::test::localMoment;
using corvane::test::StorageFixture;
using corvane::test::wait;

namespace {

// Every record gets the same department and reason whatever the employee, and no id is set here.
// Text arguments are UTF-8 literals, turned into QString by L.
LeaveRecord leave(const QString& employeeId, const char* name, const char* type, QDate start,
                  const char* startPeriod, QDate end, const char* endPeriod, double days)
{
    LeaveRecord record;
    record.employeeId = employeeId;
    record.employeeName = L(name);
    record.department = QStringLiteral("办公室");
    record.leaveType = L(type);
    record.startDate = corvane::Moment::fromDate(start);
    record.startPeriod = L(startPeriod);
    record.endDate = corvane::Moment::fromDate(end);
    record.endPeriod = L(endPeriod);
    record.days = days;
    record.reason = L("事由");
    return record;
}

// Where two files part, with some bytes of each around it.
QByteArray difference(const QByteArray& a, const QByteArray& b)
{
    // Stops at the first unequal byte or at the end of the shorter array, so a file that is merely
    // cut short is reported at its own length.
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // The window opens 80 bytes before the split and is clamped at 0: a split at 200 shows bytes
    // 120 to 279, a split at 30 shows 0 to 159. The explicit qsizetype is needed because the
    // literal 0 is an int and std::max wants one type.
    const qsizetype from = std::max<qsizetype>(0, at - 80);
    return "bytes part at " + QByteArray::number(at) + ":\n  " + a.mid(from, 160) + "\n  " + b.mid(from, 160);
}

} // namespace

// Three worlds are built one after the other by exportedFrom: a seeded file database, a server
// database restored from its export, and a file database restored from the server's export. The
// services are reached through global accessors, so seedWorkplace and restore act on whichever
// world is installed at that moment.
class TestStorageMove : public QObject {
    Q_OBJECT

    // A small workplace written through the program's own operations.
    static void seedWorkplace(corvane::test::TestClock& clock)
    {
        StorageService& storage = corvane::test::storage();
        DatabaseService& database = corvane::test::database();
        // The ids mix cases on purpose of order: by bytes e2 sorts after E3, without regard to
        // case it sorts between E1 and E3. An export that took its order from the database's
        // collation would differ between the two stores.
        Employee first = corvane::test::officeEmployee(QStringLiteral("E1"), L("张三"), QDate(2015, 7, 1));
        Employee second = corvane::test::officeEmployee(QStringLiteral("e2"), L("李四"), QDate(2021, 3, 15));
        second.department = L("财务部");
        second.workInterruptionMonths = 7;
        // The quotes and the line break in the name have to be escaped in the JSON and come back
        // unchanged; the start date is a leap day.
        Employee third =
            corvane::test::officeEmployee(QStringLiteral("E3"), L("王\"五\"\n"), QDate(2008, 2, 29));
        // A null string, not an empty one, so the trip also covers a text without a value.
        third.remarks = QString();
        for (const Employee& employee : {first, second, third})
            wait(database.insertEmployee(employee));

        const int year = clock.now().dateTime().date().year();
        // The day counts 0.5, 1.5 and 2.25 are exact in binary, and the last record crosses New
        // Year: with the clock in 2025 it runs from 2024-12-30 to 2025-01-02.
        const QList<LeaveRecord> records{leave(QStringLiteral("E1"), "张三", "年假", QDate(year, 1, 6),
                                               "全天", QDate(year, 1, 8), "全天", 3),
                                         leave(QStringLiteral("E1"), "张三", "事假", QDate(year, 2, 3),
                                               "上午", QDate(year, 2, 3), "上午", 0.5),
                                         leave(QStringLiteral("e2"), "李四", "病假", QDate(year, 2, 10),
                                               "下午", QDate(year, 2, 11), "下午", 1.5),
                                         leave(QStringLiteral("e2"), "李四", "补休", QDate(year, 3, 1),
                                               "上午", QDate(year, 3, 1), "下午", 1),
                                         leave(QStringLiteral("E3"), "王五", "育儿假",
                                               QDate(year - 1, 12, 30), "全天", QDate(year, 1, 2), "全天",
                                               2.25)};
        // Moving the clock 1.234 s before each insertion gives the five records different creation
        // moments with uneven milliseconds; after the loop it stands 6.170 s later.
        for (const LeaveRecord& record : records) {
            clock.advanceMsecs(1234);
            wait(storage.addLeaveRecord(record));
        }
        // A revocation, and an edited record with its editor and edit moment.
        LeaveRecord revocation = records[0];
        // The copy of the first record, 6 to 8 January with 3 days, shrinks to 6 January alone
        // with 1 day. The clock is not moved before it is added.
        revocation.isRevoked = true;
        revocation.days = 1;
        revocation.endDate = revocation.startDate;
        wait(storage.addLeaveRecord(revocation));
        clock.advanceMsecs(60'001);
        // Read back from the store because the records built above carry no id, which the update
        // needs to find its row.
        LeaveRecord edited = wait(storage.getLeaveRecords()).last();
        edited.reason = L("改过的事由");
        // On failure QCOMPARE returns from this helper alone: the test is marked failed, yet the
        // caller goes on with a half-seeded workplace.
        QCOMPARE(wait(storage.updateLeaveRecord(edited, QStringLiteral("admin"))), 1);

        wait(storage.saveOptionList(OptionListKind::Departments, {L("办公室"), L("财务部")}));
        wait(storage.saveOptionList(OptionListKind::Positions, {L("科员"), L("主任")}));
        wait(storage.saveOptionList(OptionListKind::Identities, {L("员工")}));
        wait(storage.saveOptionList(OptionListKind::PoliticalStatuses, {L("群众"), L("党员")}));
        wait(storage.saveOptionList(OptionListKind::LeaveTypes,
                                    {L("年假"), L("事假"), L("病假"), L("补休"), L("育儿假"), L("丧假")}));
        wait(storage.saveWorkdayMap(parseJson(QStringLiteral(
            R"({"周一":true,"周二":true,"周三":true,"周四":true,"周五":true,"周六":false,"周日":false})"))));
        wait(storage.saveCustomWorkDays({QStringLiteral("%1-02-08").arg(year)}));
        // October stands before May, so the list is not in date order and has to keep the order it
        // was saved in. arg replaces each %1 with the same year.
        wait(storage.saveHolidayRecords(parseJson(
            QStringLiteral(R"([{"id":"h1","startDate":"%1-10-01","endDate":"%1-10-07","type":"休息日"},)"
                           R"({"id":"h2","startDate":"%1-05-01","endDate":"%1-05-01","type":"节假日"}])")
                .arg(year))));
        wait(storage.saveOvertimeRecords(parseJson(
            QStringLiteral(
                R"([{"id":"o1","employeeId":"e2","employeeName":"李四","startTime":"%1-01-04T09:00:00.000",)"
                R"("endTime":"%1-01-04T17:00:00.000","days":1.5,"compensatoryDays":1.5}])")
                .arg(year))));
        wait(storage.saveParentalLeaveInfos(parseJson(
            QStringLiteral(
                R"([{"id":"p1","employeeId":"E3","employeeName":"王五","startDate":"%1-01-01","active":true}])")
                .arg(year - 1))));
        wait(storage.setHidePoliticalStatus(true));
        // The accounts already present are read first and the new ones appended, since the save
        // takes the whole list. One new account has a last login, the other a null one.
        QList<UserAccount> accounts = wait(storage.getUserAccounts());
        for (
            const char* account :
            {R"({"id":"1_1","username":"admin","passwordHash":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
             R"("salt":"s","isAdmin":true,"accountType":0,"createTime":"2024-01-01T00:00:00.000",)"
             R"("lastLoginTime":"2025-03-01T08:00:00.000","securityQuestion":"问","securityAnswerHash":"a",)"
             R"("securitySalt":"b","firstLogin":false})",
             R"({"id":"9_9","username":"clerk","passwordHash":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",)"
             R"("salt":"s2","isAdmin":false,"accountType":1,"createTime":"2024-01-02T00:00:00.000","lastLoginTime":null,)"
             R"("securityQuestion":"问？","securityAnswerHash":"a","securitySalt":"b","firstLogin":true})"})
            accounts.append(UserAccount::fromJson(parseJson(L(account)), corvane::Clock()));
        wait(storage.saveUserAccounts(accounts));
    }

    // The file read back as the data sub-tab's import reads it, overwriting clashing ids.
    static void restore(const QByteArray& file)
    {
        wait(corvane::test::storage().restoreDataWithDuplicates(whole_data::readWholeDataFile(file), true));
    }

    // The whole-data file of a fresh world on the file, or on the server, that `fill` fills.
    static QByteArray exportedFrom(const std::optional<corvane::ServerSettings>& server,
                                   const std::function<void()>& fill)
    {
        StorageFixture world;
        DatabaseEnvironment environment = world.environment();
        // An empty optional keeps the world on its SQLite file. The database is installed before
        // startStorage so that the rows written at the start land in the chosen store, and `fill`
        // runs after it because it needs the running services.
        environment.server = server;
        world.reinstallDatabase(environment);
        world.startStorage();
        fill();
        QByteArray file = wait(corvane::test::storage().backupDataUtf8());
        // Off the server before its database is dropped.
        environment.server.reset();
        world.reinstallDatabase(environment);
        return file;
    }

private slots:
    void fileToServerToFile()
    {
        const std::optional<corvane::ServerSettings> cluster = corvane::test::testServerSettings();
        if (!cluster)
            QSKIP(corvane::test::kNoTestServer);
        // The export's moments (creation, edit, the built-in accounts) are the clock's.
        corvane::test::TestClock clock(localMoment(2025, 3, 4, 9, 30, 15, 250), &corvane::test::storage());

        // The seeding moves the clock on by 66.171 s and nothing sets it back, so the later worlds
        // match only if the moments come from the restored file and are not stamped anew.
        const QByteArray first = exportedFrom(std::nullopt, [&clock] { seedWorkplace(clock); });
        const corvane::test::ServerDatabase server(*cluster);
        const QByteArray second = exportedFrom(server.settings(), [&first] { restore(first); });
        const QByteArray third = exportedFrom(std::nullopt, [&second] { restore(second); });
        // Guards the comparisons below: three equal files that all lacked the edited record would
        // otherwise pass.
        QVERIFY(first.contains("改过的事由"));
        QVERIFY2(second == first, difference(first, second).constData());
        // Compared with the first file, so a failure here shows what the way back from the server
        // changed in the seeded data.
        QVERIFY2(third == first, difference(first, third).constData());
    }
};

// Runs the test with a QCoreApplication, without a GUI. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestStorageMove)
#include "test_storage_move.moc"
