// The storage sections on the database server, each beside psql doing the same work on the
// same database (\copy of the same rows to or from a file), ratios of medians of five runs
// measured in the same process; each measurement runs in a process of its own, so that its
// peak memory is its own. They need the cluster of the CORVANE_TEST_PG_* variables
// (scripts/pg-cluster.sh) and are skipped without it.
//   server-read [records]        getAllLeaveRecords and getAllEmployees (5,000 employees,
//                                500,000 records) beside psql's \copy ... TO of each table;
//                                the peak memory beside that of the same reads of a file
//   server-insert [records]      batchInsertLeaveRecords of 100,000 records into an emptied
//                                table beside psql's \copy ... FROM of the rows it stored
//   server-whole-data [records]  backupDataUtf8 and the restore (decoding included) of 5,000
//                                employees and 200,000 records beside psql's \copy of both
//                                tables out and in
//   server-clients [count]       4 and 16 processes registering leave at once through the
//                                service (insertLeaveRecord): throughput, p95 latency, refusals
// (The query tab's load on the server: query-load --server.)

#include "bench.h"
#include "data_sub_tab_bench.h"
#include "server_peer.h"
#include "workplace.h"

#include "core/json.h"
#include "core/moment.h"
#include "core/server_fixture.h"
#include "core/storage_service_probe.h"
#include "core/wait.h"
#include "models/user_account.h"
#include "services/database_service.h"
#include "services/server_connection.h"
#include "services/storage_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using corvane::bench::median;
using corvane::bench::report;
using corvane::bench::reportLoad;

constexpr int kRuns = 5;

template <typename T> T wait(QCoro::Task<T>&& task)
{
    return corvane::test::waitFor(std::move(task), 3600000);
}

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

double timed(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return seconds(timer);
}

corvane::ServerSettings onDatabase(const QString& name)
{
    corvane::ServerSettings settings = *corvane::test::testServerSettings();
    settings.database = name;
    return settings;
}

// This program again with the section's step, its output passed on; with `output`, its
// standard output is also kept there.
int child(const QString& section, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(output ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(), QStringList{section} + args);
    if (!process.waitForFinished(-1))
        return 1;
    if (output) {
        *output = process.readAllStandardOutput();
        std::cout << output->constData() << std::flush;
    }
    return process.exitCode();
}

// The value of the result line "<name>: <value> ..." in a child's output; 0 without one.
double reported(const QByteArray& output, const QByteArray& name)
{
    const QByteArray start = name + ": ";
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith(start))
            return line.mid(start.size()).split(' ').value(0).toDouble();
    }
    return 0;
}

DatabaseEnvironment fileEnvironment(const QString& folder)
{
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    environment.workingDirectory = [folder] { return folder; };
    environment.documentsDirectory = [folder] { return folder; };
    return environment;
}

// The workplace stored through a service over the environment.
void fillThrough(const DatabaseEnvironment& environment, int employees, int records)
{
    auto service = std::make_unique<DatabaseService>(environment);
    wait(service->database());
    corvane::bench::WorkplaceShape shape;
    shape.employees = employees;
    shape.leaveRecords = records;
    const corvane::bench::Workplace workplace = corvane::bench::generateWorkplace(shape);
    wait(service->batchInsertEmployees(workplace.employees));
    wait(service->batchInsertLeaveRecords(workplace.leaveRecords));
}

// The workplace stored through the service in a fresh database of the cluster.
void fill(const corvane::ServerSettings& settings, int employees, int records)
{
    QTemporaryDir folder;
    fillThrough(corvane::bench::serverEnvironment(settings, folder.path()), employees, records);
    corvane::ServerConnection(settings).exec(QStringLiteral("VACUUM ANALYZE"));
}

void pair(const QString& name, const std::function<void()>& ours, const std::function<void()>& psql,
          const QString& target)
{
    std::vector<double> own;
    std::vector<double> peer;
    for (int run = 0; run < kRuns; ++run) {
        own.push_back(timed(ours));
        peer.push_back(timed(psql));
    }
    report(name, median(own), QStringLiteral("s"));
    report(name + QStringLiteral(", psql"), median(peer), QStringLiteral("s"));
    report(name + QStringLiteral(" / psql"), median(own) / median(peer), QStringLiteral("x"), target);
}

QString copyTo(const QString& table, const QString& file)
{
    return QStringLiteral("\\copy %1 (%2) TO '%3'").arg(table, corvane::bench::copyColumns(table), file);
}

QString copyFrom(const QString& table, const QString& file)
{
    return QStringLiteral("\\copy %1 (%2) FROM '%3'").arg(table, corvane::bench::copyColumns(table), file);
}

// --- read ---

const QString kReadDatabase = QStringLiteral("corvane_bench_server_read");

// The reads of readMeasure on the file in `folder`, for their peak memory alone.
int readFilePeak(const QString& folder)
{
    auto service = std::make_unique<DatabaseService>(fileEnvironment(folder));
    wait(service->database());
    for (int run = 0; run <= kRuns; ++run) {
        (void)wait(service->getAllLeaveRecords());
        (void)wait(service->getAllEmployees());
    }
    report(QStringLiteral("server read, the file's read peak memory"), corvane::bench::peakMiB(),
           QStringLiteral("MiB"));
    return 0;
}

int readMeasure()
{
    const corvane::ServerSettings settings = onDatabase(kReadDatabase);
    QTemporaryDir folder;
    auto service =
        std::make_unique<DatabaseService>(corvane::bench::serverEnvironment(settings, folder.path()));
    wait(service->database());
    const qsizetype count = wait(service->getAllLeaveRecords()).size();
    const QString null = QStringLiteral("/dev/null");
    pair(
        QStringLiteral("server read.%1 getAllLeaveRecords").arg(count),
        [&] { wait(service->getAllLeaveRecords()); },
        [&] { corvane::bench::runPsql(settings, copyTo(QStringLiteral("leave_records"), null)); },
        QStringLiteral("<= 1.3"));
    pair(
        QStringLiteral("server read getAllEmployees"), [&] { wait(service->getAllEmployees()); },
        [&] { corvane::bench::runPsql(settings, copyTo(QStringLiteral("employees"), null)); },
        QStringLiteral("<= 1.5"));
    report(QStringLiteral("server read peak memory"), corvane::bench::peakMiB(), QStringLiteral("MiB"));
    report(QStringLiteral("server read psql peak memory"), corvane::bench::psqlPeakMiB(),
           QStringLiteral("MiB"));
    return 0;
}

// A section that fills a database with 5,000 employees and `records` records, then
// measures in a child process ("SECTION measure").
int fillThenMeasure(const QString& section, const QString& database, int records)
{
    const auto cluster = corvane::bench::benchCluster(section);
    if (!cluster)
        return 0;
    reportLoad();
    corvane::bench::freshDatabase(*cluster, database);
    fill(onDatabase(database), 5000, records);
    return child(section, {QStringLiteral("measure")});
}

// The server's read, then the same rows read from a file in a process of its own: the
// peak memory of the one beside the other's.
int readSection(const QStringList& args)
{
    if (args.value(0) == u"measure")
        return readMeasure();
    if (args.value(0) == u"file-peak")
        return readFilePeak(args.value(1));
    const auto cluster = corvane::bench::benchCluster(QStringLiteral("server-read"));
    if (!cluster)
        return 0;
    reportLoad();
    const int records = args.value(0, QStringLiteral("500000")).toInt();
    corvane::bench::freshDatabase(*cluster, kReadDatabase);
    fill(onDatabase(kReadDatabase), 5000, records);
    QTemporaryDir folder;
    fillThrough(fileEnvironment(folder.path()), 5000, records);
    QByteArray server;
    QByteArray file;
    if (child(QStringLiteral("server-read"), {QStringLiteral("measure")}, &server) != 0 ||
        child(QStringLiteral("server-read"), {QStringLiteral("file-peak"), folder.path()}, &file) != 0)
        return 1;
    const double filePeak = reported(file, "server read, the file's read peak memory");
    if (filePeak > 0)
        report(QStringLiteral("server read peak memory / the file's"),
               reported(server, "server read peak memory") / filePeak, QStringLiteral("x"),
               QStringLiteral("<= 1.5"));
    return 0;
}

// --- insert ---

const QString kInsertDatabase = QStringLiteral("corvane_bench_server_insert");

int insertMeasure(int records)
{
    const corvane::ServerSettings settings = onDatabase(kInsertDatabase);
    QTemporaryDir folder;
    auto service =
        std::make_unique<DatabaseService>(corvane::bench::serverEnvironment(settings, folder.path()));
    wait(service->database());
    corvane::bench::WorkplaceShape shape;
    shape.leaveRecords = records;
    const QList<LeaveRecord> rows = corvane::bench::generateWorkplace(shape).leaveRecords;
    corvane::ServerConnection connection(settings);
    const auto empty = [&] { connection.exec(QStringLiteral("TRUNCATE leave_records RESTART IDENTITY")); };
    // psql's input: the rows as the service stored them.
    empty();
    wait(service->batchInsertLeaveRecords(rows));
    const QString file = folder.filePath(QStringLiteral("records.copy"));
    corvane::bench::runPsql(settings, copyTo(QStringLiteral("leave_records"), file));
    std::vector<double> own;
    std::vector<double> peer;
    for (int run = 0; run < kRuns; ++run) {
        empty();
        own.push_back(timed([&] { wait(service->batchInsertLeaveRecords(rows)); }));
        empty();
        peer.push_back(timed(
            [&] { corvane::bench::runPsql(settings, copyFrom(QStringLiteral("leave_records"), file)); }));
    }
    const QString name = QStringLiteral("server insert.%1 batchInsertLeaveRecords").arg(rows.size());
    report(name, median(own), QStringLiteral("s"));
    report(name + QStringLiteral(", psql"), median(peer), QStringLiteral("s"));
    report(name + QStringLiteral(" / psql"), median(own) / median(peer), QStringLiteral("x"),
           QStringLiteral("<= 1.5"));
    report(QStringLiteral("server insert peak memory"), corvane::bench::peakMiB(), QStringLiteral("MiB"));
    report(QStringLiteral("server insert psql peak memory"), corvane::bench::psqlPeakMiB(),
           QStringLiteral("MiB"));
    return 0;
}

int insertSection(const QStringList& args)
{
    if (args.value(0) == u"measure")
        return insertMeasure(args.value(1).toInt());
    const auto cluster = corvane::bench::benchCluster(QStringLiteral("server-insert"));
    if (!cluster)
        return 0;
    reportLoad();
    corvane::bench::freshDatabase(*cluster, kInsertDatabase);
    return child(QStringLiteral("server-insert"),
                 {QStringLiteral("measure"), args.value(0, QStringLiteral("100000"))});
}

// --- whole data ---

const QString kWholeDatabase = QStringLiteral("corvane_bench_server_whole");

int wholeMeasure()
{
    const corvane::ServerSettings settings = onDatabase(kWholeDatabase);
    QTemporaryDir folder;
    benchDatabase().reopenWith(corvane::bench::serverEnvironment(settings, folder.path()));
    wait(benchDatabase().database());
    benchStorage().openPreferences(folder.filePath(QStringLiteral("preferences.ini")));
    wait(StorageServiceProbe::initializeDefaultData(benchStorage()));
    // With a server the accounts are the database's: the administrator a restore asks for.
    UserAccount admin;
    admin.username = QStringLiteral("admin");
    admin.passwordHash = QString(64, u'0');
    admin.id = QStringLiteral("1");
    admin.salt = QString(32, u'0');
    admin.isAdmin = true;
    admin.accountType = 0;
    admin.createTime = corvane::readIsoMoment(QStringLiteral("2024-01-01T08:00:00.000"));
    wait(benchStorage().saveUserAccounts({admin}));
    const QByteArray text = wait(benchStorage().backupDataUtf8());
    report(QStringLiteral("server whole-data text"), double(text.size()) / 1e6, QStringLiteral("MB"));
    const QString employees = folder.filePath(QStringLiteral("employees.copy"));
    const QString records = folder.filePath(QStringLiteral("records.copy"));
    pair(
        QStringLiteral("server whole-data backupDataUtf8"),
        [&] { (void)wait(benchStorage().backupDataUtf8()); },
        [&] {
            corvane::bench::runPsql(settings, copyTo(QStringLiteral("employees"), employees));
            corvane::bench::runPsql(settings, copyTo(QStringLiteral("leave_records"), records));
        },
        QStringLiteral("<= 1.5"));
    const double backupPeak = corvane::bench::peakMiB();
    // The peer empties the tables and copies the rows back in; the service's restore
    // replaces them from the text.
    pair(
        QStringLiteral("server whole-data restore"),
        [&] { wait(benchStorage().restoreDataWithDuplicates(corvane::parseJson(text), true)); },
        [&] {
            corvane::bench::runPsql(settings, QStringLiteral("TRUNCATE employees, leave_records"));
            corvane::bench::runPsql(settings, copyFrom(QStringLiteral("employees"), employees));
            corvane::bench::runPsql(settings, copyFrom(QStringLiteral("leave_records"), records));
        },
        QStringLiteral("<= 1.5"));
    report(QStringLiteral("server whole-data backup peak memory"), backupPeak, QStringLiteral("MiB"));
    report(QStringLiteral("server whole-data peak memory (backup and restore)"), corvane::bench::peakMiB(),
           QStringLiteral("MiB"));
    report(QStringLiteral("server whole-data psql peak memory"), corvane::bench::psqlPeakMiB(),
           QStringLiteral("MiB"));
    // The text of the restored data is the text that was restored.
    const bool same = wait(benchStorage().backupDataUtf8()) == text;
    QTextStream(stdout) << "server whole-data: backup after the restore "
                        << (same ? "gives the same bytes" : "DIFFERS") << Qt::endl;
    benchStorage().closePreferences();
    benchDatabase().reopenWith(DatabaseEnvironment::system());
    return same ? 0 : 1;
}

int wholeSection(const QStringList& args)
{
    if (args.value(0) == u"measure")
        return wholeMeasure();
    return fillThenMeasure(QStringLiteral("server-whole-data"), kWholeDatabase,
                           args.value(0, QStringLiteral("200000")).toInt());
}

// --- clients at once ---

const QString kClientsDatabase = QStringLiteral("corvane_bench_server_clients");
constexpr int kClientEmployees = 200;

qint64 wallNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One clerk: connects, says "ready", waits for "go", registers `count` leaves one after the
// other (each its own employee and day, so no rule refuses one) and prints
// "<start> <end> <refused> <latency ns>...".
int clientRun(int index, int count)
{
    QTemporaryDir folder;
    auto service = std::make_unique<DatabaseService>(
        corvane::bench::serverEnvironment(onDatabase(kClientsDatabase), folder.path()));
    wait(service->database());
    const QList<Employee> employees = wait(service->getAllEmployees());
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    std::vector<qint64> latencies;
    int refused = 0;
    const qint64 start = wallNs();
    for (int i = 0; i < count; ++i) {
        const Employee& employee = employees.at((index * count + i) % employees.size());
        LeaveRecord record;
        record.employeeId = employee.id;
        record.employeeName = employee.name;
        record.department = employee.department;
        record.leaveType = QStringLiteral("事假");
        const QDate day = QDate(2024, 1, 1).addDays(index * count + i);
        record.startDate = corvane::Moment(QDateTime(day, QTime(0, 0)));
        record.endDate = record.startDate;
        record.days = 1;
        record.reason = QStringLiteral("个人事务");
        const qint64 before = wallNs();
        try {
            wait(service->insertLeaveRecord(record));
        } catch (const std::exception&) {
            ++refused;
        }
        latencies.push_back(wallNs() - before);
    }
    const qint64 end = wallNs();
    std::cout << start << ' ' << end << ' ' << refused;
    for (const qint64 latency : latencies)
        std::cout << ' ' << latency;
    std::cout << std::endl;
    return 0;
}

struct Round {
    double perSecond = 0;
    double p95Ms = 0;
    int refused = 0;
};

Round clientRound(int clients, int count)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < clients; ++i) {
        auto& process = processes.emplace_back(std::make_unique<QProcess>());
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("server-clients"), QStringLiteral("client"), QString::number(i),
                        QString::number(count)});
    }
    // The service's own console lines may come first.
    for (auto& process : processes) {
        for (;;) {
            while (!process->canReadLine() && process->state() != QProcess::NotRunning)
                process->waitForReadyRead(1000);
            if (!process->canReadLine())
                throw std::runtime_error("a client did not start: " +
                                         process->readAllStandardError().toStdString());
            if (process->readLine().trimmed() == "ready")
                break;
        }
    }
    // Sent now to every one: a QProcess writes its buffer only while it is waited on.
    for (auto& process : processes)
        process->write("go\n");
    for (auto& process : processes)
        process->waitForBytesWritten(-1);
    Round round;
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = 0;
    std::vector<double> latencies;
    for (auto& process : processes) {
        process->waitForFinished(-1);
        const QList<QByteArray> fields =
            process->readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (process->exitCode() != 0 || fields.size() < 3)
            throw std::runtime_error("a client failed: " + process->readAllStandardError().toStdString());
        first = std::min(first, fields[0].toLongLong());
        last = std::max(last, fields[1].toLongLong());
        round.refused += fields[2].toInt();
        for (qsizetype i = 3; i < fields.size(); ++i)
            latencies.push_back(double(fields[i].toLongLong()) / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    round.p95Ms = latencies[size_t(double(latencies.size() - 1) * 0.95)];
    round.perSecond = double(latencies.size()) / (double(last - first) / 1e9);
    return round;
}

int clientsSection(const QStringList& args)
{
    if (args.value(0) == u"client")
        return clientRun(args.value(1).toInt(), args.value(2).toInt());
    const auto cluster = corvane::bench::benchCluster(QStringLiteral("server-clients"));
    if (!cluster)
        return 0;
    reportLoad();
    const int count = args.value(0, QStringLiteral("200")).toInt();
    try {
        corvane::bench::freshDatabase(*cluster, kClientsDatabase);
        fill(onDatabase(kClientsDatabase), kClientEmployees, 0);
        for (const int clients : {4, 16}) {
            std::vector<double> rates;
            std::vector<double> p95s;
            int refused = 0;
            for (int run = 0; run < kRuns; ++run) {
                corvane::ServerConnection(onDatabase(kClientsDatabase))
                    .exec(QStringLiteral("TRUNCATE leave_records RESTART IDENTITY"));
                const Round round = clientRound(clients, count);
                rates.push_back(round.perSecond);
                p95s.push_back(round.p95Ms);
                refused += round.refused;
            }
            const QString name =
                QStringLiteral("server clients.%1 x %2 insertLeaveRecord").arg(clients).arg(count);
            report(name + QStringLiteral(" throughput"), median(rates), QStringLiteral("records/s"));
            report(name + QStringLiteral(" p95 latency"), median(p95s), QStringLiteral("ms"));
            report(name + QStringLiteral(" refusals (5 runs)"), refused, QString(), QStringLiteral("0"));
        }
        return 0;
    } catch (const std::exception& error) {
        QTextStream(stdout) << "server-clients: " << error.what() << Qt::endl;
        return 1;
    }
}

} // namespace

CORVANE_BENCH("server-read", "server: getAllLeaveRecords of 500,000 and getAllEmployees beside psql \\copy",
              readSection);
CORVANE_BENCH("server-insert", "server: batchInsertLeaveRecords of 100,000 beside psql \\copy from",
              insertSection);
CORVANE_BENCH("server-whole-data",
              "server: backup and restore of 5,000 employees and 200,000 records beside psql", wholeSection);
CORVANE_BENCH("server-clients", "server: 4 and 16 processes registering at once: throughput, p95, refusals",
              clientsSection);
