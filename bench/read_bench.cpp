// Section "read": the bulk reads of the database service on the bench workplace (5,000
// employees, 200,000 and 500,000 leave records), each beside the sqlite3 shell running the
// same SELECT on the same file to /dev/null, in the same run, with TZ unset and with TZ set.
//   read [records...] [--repeat N]     prepares each file, then measures it in two child
//                                      processes (TZ unset, TZ=Asia/Shanghai)
//   read measure FILE [repeat]         one measurement pass on a prepared file
// Medians of N runs (5 unless told); the ratios are of the medians of one process.

#include "bench.h"
#include "workplace.h"

#include "core/wait.h"
#include "services/database_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using corvane::bench::report;

// Both sides of the year query are built from these two texts: readIsoMoment parses them for the
// service, while the shell's SQL compares them as plain text.
const QString kYearStart = QStringLiteral("2024-01-01");
const QString kYearEnd = QStringLiteral("2024-12-31");

// Turns a service coroutine into a blocking call. The timed lambdas rely on it: without the wait
// they would measure little more than starting the task.
template <typename T> T wait(QCoro::Task<T>&& task)
{
    return corvane::test::waitFor(std::move(task), 3600000);
}

DatabaseEnvironment environmentIn(const QString& folder)
{
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    // The folder is captured by copy because the environment outlives this function's reference
    // parameter.
    environment.workingDirectory = [folder] { return folder; };
    environment.documentsDirectory = [folder] { return folder; };
    return environment;
}

// Takes its own copy because sorting reorders it. The list must hold at least one value; measure's
// caller keeps the repeat count at 1 or more. The values 3, 1, 2 give 2, and 1, 2, 3, 4 give (2 +
// 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Median seconds of `repeat` runs of fn.
double timed(int repeat, const std::function<void()>& fn)
{
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    return median(times);
}

// The shell reading the rows of one statement to /dev/null, start-up included.
void runShell(const QString& file, const QString& sql)
{
    QProcess shell;
    // The rows go straight to the null device, so no time is spent piping them back into this
    // process. Standard error stays readable for the message below.
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.start(QStringLiteral("sqlite3"), {file, sql});
    // The checks run in order: a missing program fails the first, more than ten minutes of running
    // the second, and an SQL error shows in the exit code.
    if (!shell.waitForStarted() || !shell.waitForFinished(600000) || shell.exitCode() != 0)
        throw std::runtime_error("sqlite3 failed: " + shell.readAllStandardError().toStdString());
}

// Resident size of this process in MiB.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // Field 1 of statm is the resident size in pages, taken here as 4096 bytes each, so 25,600
    // pages give 100 MiB.
    return fields.value(1).toDouble() * 4096.0 / (1024.0 * 1024.0);
}

// The condition is pasted in as it stands, so callers quote their own values. The LEFT JOIN keeps
// leave records that have no matching employee.
QString searchSql(const QString& condition)
{
    return QStringLiteral("SELECT lr.*, e.gender, e.position, e.identity, e.political_status\n"
                          "FROM leave_records lr\n"
                          "LEFT JOIN employees e ON lr.employee_id = e.id\n"
                          "WHERE ") +
           condition + QStringLiteral("\nORDER BY lr.created_at DESC");
}

int measure(const QString& file, int repeat)
{
    // The service is given the folder and the shell the file, so the comparison holds only if the
    // file is the one the service opens in that folder.
    const QString folder = QFileInfo(file).absolutePath();
    auto service = std::make_unique<DatabaseService>(environmentIn(folder));
    // Awaited before any timing starts, so that the cost of getting the database ready stays out
    // of the medians.
    wait(service->database());
    const QString zone =
        qEnvironmentVariableIsSet("TZ") ? qEnvironmentVariable("TZ") : QStringLiteral("unset");
    // The label uses the number of rows really read, not the number asked for, as in
    // "read.200000.TZ=unset.getEmployees".
    const qsizetype count = wait(service->getAllLeaveRecords()).size();
    const QString prefix = QStringLiteral("read.%1.TZ=%2.").arg(count).arg(zone);
    // An employee with many records, as the registration checks ask for.
    const QString employee = wait(service->getEmployees()).value(17).id;

    // Runs all repeats of the service first, then all of the shell. A service median of 0.30 s
    // against 0.25 s for the shell reports a ratio of 1.2.
    const auto pair = [&](const QString& name, const std::function<void()>& ours, const QString& sql) {
        const double own = timed(repeat, ours);
        const double shell = timed(repeat, [&] { runShell(file, sql); });
        report(prefix + name, own, QStringLiteral("s"));
        report(prefix + name + QStringLiteral(".sqlite3"), shell, QStringLiteral("s"));
        report(prefix + name + QStringLiteral(".ratio"), own / shell, QStringLiteral("x"),
               QStringLiteral("<= 1.5"));
    };
    // The returned list is dropped inside the lambda, so freeing the records counts towards the
    // service's time.
    pair(
        QStringLiteral("getAllLeaveRecords"), [&] { wait(service->getAllLeaveRecords()); },
        QStringLiteral("SELECT * FROM leave_records ORDER BY created_at DESC"));
    LeaveRecordQuery year;
    year.startDate = corvane::readIsoMoment(kYearStart);
    year.endDate = corvane::readIsoMoment(kYearEnd);
    // The condition selects overlap, not containment: a leave from 2023-12-30 to 2024-01-02 is
    // included.
    pair(
        QStringLiteral("queryLeaveRecords.year"), [&] { wait(service->queryLeaveRecords(year)); },
        searchSql(
            QStringLiteral("1=1 AND end_date >= '%1' AND start_date <= '%2'").arg(kYearStart, kYearEnd)));
    pair(
        QStringLiteral("queryOwnLeaveRecords"), [&] { wait(service->queryOwnLeaveRecords(employee)); },
        searchSql(QStringLiteral("lr.employee_id = '%1' COLLATE NOCASE").arg(employee)));
    const double employees = timed(repeat, [&] { wait(service->getEmployees()); });
    report(prefix + QStringLiteral("getEmployees"), employees * 1000, QStringLiteral("ms"),
           QStringLiteral("< 20 ms"));

    // What the loaded records cost in memory: resident size before and while holding them.
    const double before = residentMiB();
    {
        // The list must stay alive until the second reading. Growth of 100 MiB over 200,000
        // records reports about 524 bytes each; the divisor is at least 1, so an empty table does
        // not divide by zero.
        const QList<LeaveRecord> records = wait(service->getAllLeaveRecords());
        const double holding = residentMiB();
        report(prefix + QStringLiteral("resident.with_records"), holding, QStringLiteral("MiB"));
        report(prefix + QStringLiteral("resident.records"), holding - before, QStringLiteral("MiB"));
        report(prefix + QStringLiteral("resident.per_record"),
               (holding - before) * 1024 * 1024 / double(std::max<qsizetype>(1, records.size())),
               QStringLiteral("bytes"));
    }
    return 0;
}

int prepare(const QString& folder, int records)
{
    QDir().mkpath(folder);
    corvane::bench::WorkplaceShape shape;
    shape.employees = 5000;
    shape.leaveRecords = records;
    auto service = std::make_unique<DatabaseService>(environmentIn(folder));
    const corvane::bench::Workplace workplace = corvane::bench::generateWorkplace(shape);
    wait(service->batchInsertEmployees(workplace.employees));
    wait(service->batchInsertLeaveRecords(workplace.leaveRecords));
    return 0;
}

// Without a zone, TZ is removed even if the parent has it set. The shell that a measuring child
// starts inherits the same setting.
int child(const QStringList& args, const std::optional<QString>& zone)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (zone)
        environment.insert(QStringLiteral("TZ"), *zone);
    else
        environment.remove(QStringLiteral("TZ"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("read")} + args);
    // There is no time limit here; false means, for instance, that the process could not start.
    if (!process.waitForFinished(-1))
        return 1;
    return process.exitCode();
}

int readSection(const QStringList& arguments)
{
    try {
        QStringList args = arguments;
        QString repeat = QStringLiteral("5");
        if (const qsizetype at = args.indexOf(QStringLiteral("--repeat")); at >= 0) {
            repeat = args.value(at + 1, repeat);
            // Removes the option with its value, leaving only the positional arguments. A trailing
            // "--repeat" without a value is removed alone and the default of 5 stays.
            args.remove(at, std::min<qsizetype>(2, args.size() - at));
        }
        // A count after the file wins over "--repeat". Text that is no number converts to 0 and is
        // raised to 1.
        if (args.value(0) == u"measure")
            return measure(args.value(1), std::max(1, args.value(2, repeat).toInt()));
        if (args.value(0) == u"prepare")
            return prepare(args.value(1), args.value(2, QStringLiteral("200000")).toInt());
        if (args.isEmpty())
            args = {QStringLiteral("200000"), QStringLiteral("500000")};
        // Holds every prepared database and is deleted on return, after the children have
        // finished.
        QTemporaryDir root;
        int status = 0;
        for (const QString& records : args) {
            const QString folder = QDir(root.path()).filePath(records);
            // Statuses are combined with OR, so one failure marks the whole run while the
            // remaining passes still go ahead.
            status |= child({QStringLiteral("prepare"), folder, records}, std::nullopt);
            const QString file = QDir(folder).filePath(QStringLiteral("corvane.db"));
            status |= child({QStringLiteral("measure"), file, repeat}, std::nullopt);
            status |= child({QStringLiteral("measure"), file, repeat}, QStringLiteral("Asia/Shanghai"));
        }
        return status;
    } catch (const std::exception& error) {
        QTextStream(stderr) << "read: " << QString::fromUtf8(error.what()) << Qt::endl;
        return 1;
    }
}

} // namespace

// The section name must match the "read" that child puts first in its arguments.
CORVANE_BENCH("read",
              "bulk reads of 200,000 and 500,000 leave records and 5,000 employees beside the sqlite3 shell",
              readSection);
