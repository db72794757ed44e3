// Section "insert": batchInsertLeaveRecords of 100,000 records into a fresh file, beside the
// sqlite3 shell loading the same rows into the same schema the fast way (a CSV file, one
// run of the shell: .import into a staging table, then one INSERT ... SELECT, in one
// transaction). Each side can run alone, so that its peak memory is one process's.

#include "bench.h"
#include "workplace.h"

#include "core/sql.h"
#include "core/wait.h"
#include "services/database_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

using corvane::bench::report;

// The columns the insert writes for these records (their ids are clock values, which the
// key rule drops, so SQLite assigns the keys on both sides).
const QStringList kColumns = {
    QStringLiteral("employee_id"), QStringLiteral("employee_name"), QStringLiteral("department"),
    QStringLiteral("leave_type"),  QStringLiteral("start_date"),    QStringLiteral("start_period"),
    QStringLiteral("end_date"),    QStringLiteral("end_period"),    QStringLiteral("days"),
    QStringLiteral("reason"),      QStringLiteral("is_revoked"),    QStringLiteral("include_holidays"),
    QStringLiteral("created_at"),  QStringLiteral("edited_by"),     QStringLiteral("edited_at")};

// Both folder callbacks hold their own copy of the path, so they stay valid for as long as the
// service keeps the environment, whatever becomes of the caller's string.
DatabaseEnvironment environmentIn(const QString& folder)
{
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    environment.workingDirectory = [folder] { return folder; };
    environment.documentsDirectory = [folder] { return folder; };
    return environment;
}

// A new corvane.db in the folder with the schema and default rows; the service stays open.
std::unique_ptr<DatabaseService> openFresh(const QString& folder)
{
    // Waiting for the database here keeps the opening of the file and the creation of its schema
    // out of the time runService measures afterwards.
    auto service = std::make_unique<DatabaseService>(environmentIn(folder));
    corvane::test::waitFor(service->database());
    return service;
}

// Counts in nanoseconds because elapsed() gives whole milliseconds, which would blur short runs.
double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Times the batch insert alone: the timer starts once the fresh database is open, and the result
// is worked out before the service is destroyed, so closing the file does not count either.
double runService(const QList<LeaveRecord>& records, const QString& folder)
{
    auto service = openFresh(folder);
    QElapsedTimer timer;
    timer.start();
    corvane::test::waitFor(service->batchInsertLeaveRecords(records), 600000);
    return seconds(timer);
}

// Gives one cell in the form the shell's CSV mode reads. A null and an empty string both become an
// empty cell, which is why the script has to turn empty edited_by and edited_at cells back into
// NULL.
QString csvField(const QVariant& value)
{
    if (value.isNull())
        return {};
    // 17 significant digits are enough to read a double back exactly, so the day totals of the two
    // sides can be compared.
    if (value.metaType().id() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17);
    QString text = value.toString();
    // A text holding a quote, a comma or a newline is enclosed and its quotes are doubled: a,"b"
    // becomes "a,""b""". Without that, the comma would start a new cell.
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(',')) ||
        text.contains(QLatin1Char('\n')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}

// Writes a header line, which the script skips, then one line per record. The cells follow the
// order of kColumns because .import fills the staging table by position, not by name.
void writeCsv(const QList<LeaveRecord>& records, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the CSV file");
    QTextStream out(&file);
    out << kColumns.join(QLatin1Char(',')) << '\n';
    for (const LeaveRecord& record : records) {
        const corvane::Row row = record.toMap();
        QStringList cells;
        for (const QString& column : kColumns)
            cells.append(csvField(row.value(column)));
        out << cells.join(QLatin1Char(',')) << '\n';
    }
}

// Writes the fresh database, the CSV file and the shell's script into the folder; gives the
// script.
QByteArray prepareShellFiles(const QList<LeaveRecord>& records, const QString& folder, double* csvSeconds)
{
    openFresh(folder).reset(); // same schema and default rows, connection closed again
    const QString csv = QDir(folder).filePath(QStringLiteral("rows.csv"));
    QElapsedTimer timer;
    timer.start();
    writeCsv(records, csv);
    *csvSeconds = seconds(timer);

    // The copy serves as the SELECT list while kColumns stays the list of target columns, so each
    // replacement must keep its position. NULLIF gives NULL for an empty cell; without it the
    // shell's rows would hold empty strings there and count(edited_by) in the summary would count
    // them.
    QStringList selected = kColumns;
    selected.replace(kColumns.indexOf(QStringLiteral("edited_by")), QStringLiteral("NULLIF(edited_by, '')"));
    selected.replace(kColumns.indexOf(QStringLiteral("edited_at")), QStringLiteral("NULLIF(edited_at, '')"));
    // The staging columns have no declared type, so cells arrive as text and take on the affinity
    // of leave_records' columns in the INSERT. BEGIN stands ahead of .import so that the staging
    // load and the final insert share one transaction.
    const QString script = QStringLiteral("CREATE TEMP TABLE staging (") +
                           kColumns.join(QStringLiteral(", ")) +
                           QStringLiteral(");\n.mode csv\nBEGIN;\n.import --skip 1 '") + csv +
                           QStringLiteral("' staging\nINSERT INTO leave_records (") +
                           kColumns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
                           selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM staging;\nCOMMIT;\n");
    // The file holds the same text as the returned bytes: runShell pipes the bytes, while the
    // shell-files mode leaves the file to be redirected into a shell started by hand.
    QFile file(QDir(folder).filePath(QStringLiteral("load.sql")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script.toUtf8()) < 0)
        throw std::runtime_error("cannot write the shell script");
    return script.toUtf8();
}

// The database, the CSV file and the script are ready before the timer starts, so the time covers
// the shell's start, load and exit. The CSV writing is timed apart and comes back through
// csvSeconds.
double runShell(const QList<LeaveRecord>& records, const QString& folder, double* csvSeconds)
{
    const QByteArray script = prepareShellFiles(records, folder, csvSeconds);
    QProcess shell;
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {QDir(folder).filePath(QStringLiteral("corvane.db"))});
    if (!shell.waitForStarted())
        throw std::runtime_error("sqlite3 does not start");
    shell.write(script);
    // The end of its input is what makes the shell exit; with the channel left open, the wait
    // below would last its full ten minutes.
    shell.closeWriteChannel();
    shell.waitForFinished(600000);
    const double elapsed = seconds(timer);
    const QByteArray errors = shell.readAllStandardError();
    // Any text on the error stream counts as a failure even with exit code 0, so a load that
    // complained never gives a time.
    if (shell.exitCode() != 0 || !errors.isEmpty())
        throw std::runtime_error("sqlite3 failed: " + errors.toStdString());
    return elapsed;
}

// Rows, total days and distinct creation times of a file, to see both sides wrote the same.
QString summary(const QString& folder)
{
    const QString name = QStringLiteral("bench-summary");
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("corvane.db")));
        db.open();
        // Aggregates without GROUP BY give one row even for an empty table, so first() has a row
        // to take. count(edited_by) skips NULLs and so shows whether both sides stored missing
        // editors alike.
        const corvane::Row row =
            corvane::selectRows(
                db, QStringLiteral("SELECT count(*) AS n, total(days) AS d, count(DISTINCT created_at) "
                                   "AS c, count(edited_by) AS e FROM leave_records"))
                .first();
        QStringList parts;
        for (const auto& [column, value] : row)
            parts.append(column + QLatin1Char('=') + value.toString());
        text = parts.join(QLatin1Char(' '));
        db.close();
    }
    // Qt wants no QSqlDatabase object left on a connection that is removed, so db lives in the
    // block above and is gone by now.
    QSqlDatabase::removeDatabase(name);
    return text;
}

// The figure is the highest resident size since the process began and never falls, so a later
// reading includes everything done before it. Linux counts it in KiB, hence the division by 1024.
void reportPeakMemory(const QString& name)
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    report(name, double(usage.ru_maxrss) / 1024.0, QStringLiteral("MiB"));
#else
    Q_UNUSED(name);
#endif
}

// Returns 0 when done, 1 when a run failed and 2 for wrong arguments, after printing the usage.
int insertSection(const QStringList& args)
{
    const QString mode = args.value(0, QStringLiteral("both"));
    const QStringList modes{QStringLiteral("both"), QStringLiteral("service"), QStringLiteral("shell"),
                            QStringLiteral("shell-files")};
    corvane::bench::WorkplaceShape shape;
    // In shell-files mode this argument is the folder, so the count read here is replaced below by
    // the one from the third argument.
    shape.leaveRecords = args.value(1, QStringLiteral("100000")).toInt();
    // Each side runs this many times, alternating; the shortest time of each counts, which
    // keeps a busy machine's noise out of the ratio.
    const int repeat = std::max(1, args.value(2, QStringLiteral("3")).toInt());
    // The size check also guards args.at(1) in the shell-files branch.
    if (!modes.contains(mode) || (mode == QStringLiteral("shell-files") && args.size() < 2)) {
        QTextStream(stdout)
            << "usage: insert [both|service|shell] [records] [repeat]\n"
               "       insert shell-files DIR [records]   (the shell's input, to run it alone)"
            << Qt::endl;
        return 2;
    }
    if (mode == QStringLiteral("shell-files")) {
        // The sqlite3 shell's peak memory is its own process's: this writes its input once,
        // and the shell is then run alone (for example under /usr/bin/time -v).
        shape.leaveRecords = args.value(2, QStringLiteral("100000")).toInt();
        // The path is written into the script's .import line, so it is made absolute to let the
        // shell run from any directory.
        const QString folder = QDir(args.at(1)).absolutePath();
        QDir().mkpath(folder);
        double csv = 0;
        prepareShellFiles(corvane::bench::generateWorkplace(shape).leaveRecords, folder, &csv);
        QTextStream(stdout) << "sqlite3 " << QDir(folder).filePath(QStringLiteral("corvane.db")) << " < "
                            << QDir(folder).filePath(QStringLiteral("load.sql")) << Qt::endl;
        return 0;
    }
    // Generated once, ahead of the loop, so both sides load the same records in each run and no
    // generating falls into a timing.
    const QList<LeaveRecord> records = corvane::bench::generateWorkplace(shape).leaveRecords;
    if (mode == QStringLiteral("service"))
        reportPeakMemory(QStringLiteral("insert.generated_records.peak_rss")); // before any insert
    QTemporaryDir root;
    try {
        // An empty optional means that side did not run. value_or(time) lets the first run set the
        // minimum: times of 2.0, 1.5 and 1.8 leave 2.0, 1.5 and 1.5.
        std::optional<double> service;
        std::optional<double> shell;
        double csv = 0;
        for (int run = 0; run < repeat; ++run) {
            // Each run gets a numbered folder with one subfolder per side, since both sides name
            // their database corvane.db and each must start from a new file.
            const QString folder = QDir(root.path()).filePath(QString::number(run));
            const QString serviceFolder = QDir(folder).filePath(QStringLiteral("service"));
            const QString shellFolder = QDir(folder).filePath(QStringLiteral("shell"));
            QDir().mkpath(serviceFolder);
            QDir().mkpath(shellFolder);
            if (mode != QStringLiteral("shell")) {
                const double time = runService(records, serviceFolder);
                service = std::min(time, service.value_or(time));
                if (run == 0)
                    QTextStream(stdout) << "  service wrote: " << summary(serviceFolder) << Qt::endl;
            }
            if (mode != QStringLiteral("service")) {
                double csvTime = 0;
                const double time = runShell(records, shellFolder, &csvTime);
                shell = std::min(time, shell.value_or(time));
                // The first run sets the value outright, as the initial 0 would win every
                // comparison.
                csv = run == 0 ? csvTime : std::min(csv, csvTime);
                if (run == 0)
                    QTextStream(stdout) << "  sqlite3 wrote: " << summary(shellFolder) << Qt::endl;
            }
            // Removed after each run so that the disk holds the files of one run at a time.
            QDir(folder).removeRecursively();
        }
        if (service)
            report(QStringLiteral("insert.service"), *service, QStringLiteral("s"));
        if (shell) {
            report(QStringLiteral("insert.csv_write"), csv, QStringLiteral("s"));
            report(QStringLiteral("insert.sqlite3_shell"), *shell, QStringLiteral("s"));
        }
        // The CSV writing stays out of the ratio: 1.8 s against the shell's 1.5 s gives 1.2. Peak
        // memory is reported only when the service ran alone, because the other side's CSV writing
        // happens in this same process.
        if (service && shell)
            report(QStringLiteral("insert.ratio"), *service / *shell, QStringLiteral("x"),
                   QStringLiteral("<= 1.5"));
        else if (service)
            reportPeakMemory(QStringLiteral("insert.service.peak_rss"));
    } catch (const std::exception& error) {
        // An error in any run ends the section before the result lines, so times already taken are
        // not reported.
        QTextStream(stdout) << "insert failed: " << QString::fromUtf8(error.what()) << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

CORVANE_BENCH("insert", "batchInsertLeaveRecords of 100,000 records beside the sqlite3 shell", insertSection);
