// Four clerks' programs registering at once against one server database: the checks and the
// insert of each registration run in one transaction, so no record is lost or doubled, no
// two of an employee's records overlap, the quota and the balance hold, and every refusal is
// one of the registration's own.

#include "clerks/clerk_workload.h"
#include "core/server_fixture.h"
#include "core/storage_fixture.h"
#include "services/database_service.h"
#include "services/registration_checks.h"

#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

using corvane::test::Fixture;
using corvane::test::wait;
using namespace registration;

namespace {

// Each index from 0 to 3 is passed to a child process as its argument and comes back as the "c"
// part of the reasons checked below.
constexpr int kClerks = 4;

} // namespace

// The test process opens the server database and fills in the employees, lets the child programs
// register against it, and then compares what they reported with what the table holds.
class TestConcurrentRegistration : public QObject {
    Q_OBJECT

private slots:
    // Runs in four steps: start the children, wait until all are ready, release them together,
    // then check their reports and the stored records.
    void clerksAtOnce()
    {
        // Without settings for a test server QSKIP leaves the function here, before a database is
        // made.
        const std::optional<corvane::ServerSettings> cluster = corvane::test::testServerSettings();
        if (!cluster)
            QSKIP(corvane::test::kNoTestServer);
        const Fixture fixture;
        const corvane::test::ServerDatabase server(*cluster);
        DatabaseEnvironment environment = fixture.environment();
        environment.server = server.settings();
        DatabaseService& database = corvane::test::database();
        database.reopenWith(environment);
        for (const Employee& employee : clerks::employees())
            wait(database.insertEmployee(employee));

        // The children inherit the test's environment plus the name of the database just made, so
        // that they work on the same one.
        QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
        processEnvironment.insert(QStringLiteral("CORVANE_TEST_PG_DATABASE"), server.settings().database);
        std::vector<std::unique_ptr<QProcess>> clerks;
        for (int clerk = 0; clerk < kClerks; ++clerk) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(processEnvironment);
            // Error output goes straight to the test's own, which leaves standard output to the
            // marked report lines.
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QStringLiteral(CORVANE_CLERK_PROGRAM), {QString::number(clerk)});
            QVERIFY2(process->waitForStarted(10000), qPrintable(process->errorString()));
            clerks.push_back(std::move(process));
        }
        // Every clerk's database is open before any registers.
        const QByteArray ready = QByteArray(clerks::kLineMark) + "ready";
        for (auto& process : clerks) {
            for (;;) {
                // A line already buffered is taken first; waiting for new data while one is there
                // could run into the timeout.
                while (!process->canReadLine())
                    QVERIFY2(process->waitForReadyRead(20000), "a clerk did not open the database");
                if (process->readLine().trimmed() == ready)
                    break;
            }
        }
        // Written out to every clerk now: a QProcess sends its buffer only when asked to.
        for (auto& process : clerks) {
            process->write("go\n");
            QVERIFY(process->waitForBytesWritten(5000));
        }

        QSet<QString> savedReasons;
        for (int clerk = 0; clerk < kClerks; ++clerk) {
            QProcess& process = *clerks[size_t(clerk)];
            QVERIFY(process.waitForFinished(60000));
            QList<QByteArray> lines;
            // Output without the mark is ignored. What remains after the mark is slot, outcome and
            // message, separated by tabs.
            for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
                if (line.startsWith(clerks::kLineMark))
                    lines.append(line.mid(qsizetype(qstrlen(clerks::kLineMark))));
            }
            // One line is expected for each slot, so a clerk that stopped early fails here even if
            // its lines are all valid.
            QCOMPARE(lines.size(), clerks::kSlots);
            for (const QByteArray& line : lines) {
                const QStringList fields = QString::fromUtf8(line).split(u'\t');
                QCOMPARE(fields.size(), 3);
                const QString& outcome = fields[1];
                const QString& message = fields[2];
                if (outcome == QLatin1String("saved")) {
                    // The reason identifies a registration: clerk 1 saving slot 2 gives "c1-s2",
                    // which must match the reason stored with the record.
                    savedReasons.insert(QStringLiteral("c%1-s%2").arg(clerk).arg(fields[0]));
                    continue;
                }
                // Only the registration's own refusals: an overlap, the quota, the balance.
                const bool own = outcome == QLatin1String("beyond-balance") ||
                                 (outcome == QLatin1String("refused") &&
                                  (message.startsWith(QStringLiteral("时间冲突：")) ||
                                   message.startsWith(QStringLiteral("该员工可休年假天数不足"))));
                QVERIFY2(own, qPrintable(QString::fromUtf8(line)));
            }
            QCOMPARE(process.exitCode(), 0);
        }

        const QList<LeaveRecord> stored = wait(database.getAllLeaveRecords());
        QSet<QString> storedReasons;
        QHash<QString, QList<LeaveRecord>> byEmployee;
        for (const LeaveRecord& record : stored) {
            // A registration inserted twice would show up as a repeated reason, which the set
            // alone would hide.
            QVERIFY2(!storedReasons.contains(record.reason), qPrintable(record.reason));
            storedReasons.insert(record.reason);
            byEmployee[record.employeeId].append(record);
        }
        // Equal sets rule out both a record reported as saved but absent and one stored although
        // its clerk was refused.
        QCOMPARE(storedReasons, savedReasons);
        for (const Employee& employee : clerks::employees()) {
            const QList<LeaveRecord>& own = byEmployee.value(employee.id);
            QCOMPARE(own.size(), clerks::kSavedPerEmployee);
            QHash<QString, double> days;
            for (int i = 0; i < own.size(); ++i) {
                days[own[i].leaveType] += own[i].days;
                // Compares each pair once: with three records these are 0-1, 0-2 and 1-2.
                for (int j = i + 1; j < own.size(); ++j)
                    QVERIFY2(!spansOverlap(spanOf(own[i]), spanOf(own[j])),
                             qPrintable(own[i].reason + QStringLiteral(" / ") + own[j].reason));
            }
            // The totals must meet the limits exactly, so this catches a lost registration as well
            // as one beyond the quota or the earned days.
            QCOMPARE(days.value(kAnnualLeave), clerks::kAnnualQuota);
            QCOMPARE(days.value(kCompensatoryLeave), clerks::kEarnedDays);
        }
        // The shared service goes back to the fixture's database before the server database,
        // declared after the fixture, is destroyed.
        database.reopenWith(fixture.environment());
    }
};

QTEST_GUILESS_MAIN(TestConcurrentRegistration)
#include "test_concurrent_registration.moc"
