// Section "import-memory": time and peak resident memory of importing large files, through
// the steps the program runs for them, each run in a child process of its own (a process's
// peak only grows):
//   overtime  an overtime file of ROWS rows (1,000,000 by default) read and merged into an
//             empty overtime list, as the overtime list's import does
//   parental  a parental-leave file of ROWS rows read into the entitlements list
//   restore   a whole-data text of RECORDS leave records (1,100,000 by default, about
//             390 MB) read, checked and restored into an empty database
// beside a bare peer in the same run: reading the same file's bytes once. Each figure is the
// median of five runs; the peak is the child's VmHWM at its end, against the bound of six
// times the file's size plus 200 MB. ROWS or RECORDS 0 leaves those kinds out.
//   import-memory [ROWS [RECORDS]]
//   import-memory child KIND FILE [FOLDER]   (one run; prints seconds and MiB)

#include "bench.h"
#include "data_sub_tab_bench.h"
#include "workplace.h"

#include "core/clock.h"
#include "core/csv.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/json.h"
#include "core/moment.h"
#include "core/storage_service_probe.h"
#include "core/wait.h"
#include "exchange/csv_file.h"
#include "exchange/overtime_csv.h"
#include "exchange/parental_leave_csv.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/initial_credentials.h"
#include "services/storage_service.h"
#include "services/whole_data_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using corvane::bench::median;
using corvane::bench::report;

constexpr int kRuns = 5;
constexpr int kChunk = 20000;

template <typename T> T wait(QCoro::Task<T>&& task)
{
    return corvane::test::waitFor(std::move(task), 3600000);
}

// The process's peak resident memory in MiB, from /proc/self/status.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Writes the rows in chunks, so that the generator's own memory stays small.
void writeRows(const QString& path, const QStringList& header, qint64 count,
               const corvane::csv::Format& format, const std::function<QStringList(qint64)>& row)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(corvane::csv::utf8Bom());
    file.write(corvane::csv::write({header}, format).toUtf8());
    for (qint64 from = 0; from < count; from += kChunk) {
        corvane::csv::Rows rows;
        for (qint64 i = from; i < std::min(count, from + kChunk); ++i)
            rows.append(row(i));
        file.write((format.lineEnd + corvane::csv::write(rows, format)).toUtf8());
    }
}

// Names, reasons and remarks as clerks write them: Chinese, some with commas, quotes and
// line breaks.
void writeOvertimeFile(const QString& path, qint64 count)
{
    static const QStringList reasons{QStringLiteral("节假日值班"), QStringLiteral("设备抢修，夜间加班"),
                                     QStringLiteral("配合检查\"迎检\"准备"),
                                     QStringLiteral("防汛值守\r\n第二班"), QStringLiteral("年终结算")};
    writeRows(path, overtime::csvHeader(), count, overtime::csvForm().format, [](qint64 i) {
        const QString day = corvane::dateText(QDate(2024, 1, 1).addDays(i % 366));
        return QStringList{QStringLiteral("E%1").arg(i % 900, 5, 10, QLatin1Char('0')),
                           QStringLiteral("员工%1").arg(i % 900),
                           day,
                           QStringLiteral("18:00"),
                           day,
                           QStringLiteral("22:30"),
                           QString::number((i % 4) * 0.5),
                           QString::number((i % 3) * 0.5),
                           reasons.at(i % reasons.size()) + QString::number(i)};
    });
}

void writeParentalFile(const QString& path, qint64 count)
{
    writeRows(path, parental_leave::csvHeader(), count, parental_leave::csvForm().format, [](qint64 i) {
        const QDate birth = QDate(2023, 1, 1).addDays(i % 700);
        return QStringList{QStringLiteral("E%1").arg(i % 5000, 5, 10, QLatin1Char('0')),
                           QStringLiteral("员工%1").arg(i % 5000),
                           QStringLiteral("子女%1").arg(i),
                           corvane::dateText(birth),
                           corvane::dateText(birth.addDays(1)),
                           corvane::dateText(birth.addYears(3)),
                           QStringLiteral("10"),
                           i % 7 == 0 ? QStringLiteral("补登，见\"说明\"") : QString(),
                           QStringLiteral("是")};
    });
}

void writeRestoreText(const QString& path, const QString& folder, int records)
{
    corvane::bench::openStores(folder);
    const corvane::bench::Workplace workplace =
        corvane::bench::generateWorkplace({.employees = 5000, .leaveRecords = records});
    wait(benchDatabase().batchInsertEmployees(workplace.employees));
    wait(benchDatabase().batchInsertLeaveRecords(workplace.leaveRecords));
    wait(StorageServiceProbe::initializeDefaultData(benchStorage()));
    // A restore takes only a file with an administrator: the built-in one, as a start makes it.
    benchStorage().useInitialPasswords([](const QString& username) -> std::optional<QString> {
        if (username == QStringLiteral("admin"))
            return QStringLiteral("Bench-admin-1");
        return std::nullopt;
    });
    wait(benchAccounts().init(std::make_shared<Session>()));
    benchStorage().useInitialPasswords({});
    const QByteArray text = wait(benchStorage().backupDataUtf8());
    corvane::bench::closeStores();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write the whole-data text");
}

// The largest file the program's import of the kind reads.
qint64 boundOf(const QString& kind)
{
    return kind == u"restore" ? whole_data::maxWholeDataBytes() : corvane::maxCsvImportBytes();
}

// One run in this process: prints "seconds peakMiB outcome", the outcome being the records
// read, or "refused" when the file was refused by its size. "bounded": the program's size
// bound applies; otherwise the file is read whatever its size, to see what it would take.
int child(const QString& kind, const QString& path, const QString& folder, bool bounded)
{
    QElapsedTimer timer;
    timer.start();
    const auto read = [&] {
        return bounded ? corvane::readImportFile(path, boundOf(kind)) : corvane::readWholeFile(path);
    };
    qsizetype count = 0;
    try {
        if (kind == u"bytes") {
            count = corvane::readWholeFile(path).size();
        } else if (kind == u"overtime") {
            overtime::ImportOutcome outcome = overtime::importCsv(
                read(), corvane::Clock().now().toUsecsSinceEpoch(), [] { return corvane::Clock().now(); });
            QList<OvertimeRecord> working;
            count = overtime::mergeImported(working, std::move(outcome.records));
        } else if (kind == u"parental") {
            auto outcome = parental_leave::importCsv(
                read(), [] { return corvane::Clock().currentMsecsSinceEpoch(); }, corvane::Clock().today());
            const QList<ParentalLeaveInfo> infos = std::move(outcome.records);
            count = infos.size();
        } else if (kind == u"restore") {
            corvane::bench::openStores(folder);
            timer.restart(); // the database's opening is no part of the import
            wait(benchStorage().restoreData(whole_data::readWholeDataFile(read())));
            count = 1;
        } else {
            throw std::runtime_error("unknown kind");
        }
    } catch (const corvane::IoError&) {
        QTextStream(stdout) << double(timer.nsecsElapsed()) / 1e9 << ' ' << peakMiB() << " refused"
                            << Qt::endl;
        return 0;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QTextStream(stdout) << seconds << ' ' << peakMiB() << ' ' << count << Qt::endl;
    if (kind == u"restore")
        corvane::bench::closeStores();
    return count > 0 ? 0 : 1;
}

struct Runs {
    std::vector<double> seconds;
    std::vector<double> mib;
    bool refused = false;
};

void runChild(Runs& runs, const QString& kind, const QString& path, const QString& folder, bool bounded)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("import-memory"), QStringLiteral("child"), kind, path, folder,
                   bounded ? QStringLiteral("bounded") : QStringLiteral("whole")});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error("child failed: " + process.readAllStandardError().toStdString());
    // The figures are the last line: the stores' opening prints its own lines before them.
    const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    const QStringList parts = output.section(u'\n', -1).split(u' ');
    runs.seconds.push_back(parts.value(0).toDouble());
    runs.mib.push_back(parts.value(1).toDouble());
    runs.refused = parts.value(2) == u"refused";
}

// Five runs of the import and of the peer, in turn, so that a change of the machine's load
// falls on both. Gives whether the import refused the file.
bool measure(const QString& label, const QString& kind, const QString& path, const QString& root,
             bool bounded)
{
    Runs ours;
    Runs peer;
    for (int run = 0; run < kRuns; ++run) {
        runChild(peer, QStringLiteral("bytes"), path, QString(), true);
        const QString folder = QDir(root).filePath(QStringLiteral("%1-%2").arg(kind).arg(run));
        runChild(ours, kind, path, folder, bounded);
        QDir(folder).removeRecursively();
    }
    const double fileMiB = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    const double peak = median(ours.mib);
    const QString name = label + (bounded ? QString() : QStringLiteral(" without the size bound"));
    report(name + QStringLiteral(", file"), fileMiB, QStringLiteral("MiB"));
    if (ours.refused)
        report(name + QStringLiteral(", refused by its size before it is read"), 1,
               QStringLiteral("(1 = yes)"));
    report(name + QStringLiteral(", import"), median(ours.seconds), QStringLiteral("s"));
    // Without the bound the import measures on purpose what the program no longer does: no target.
    report(name + QStringLiteral(", import peak memory"), peak, QStringLiteral("MiB"),
           bounded ? QStringLiteral("<= %1").arg(6 * fileMiB + 200, 0, 'f', 0) : QString());
    report(name + QStringLiteral(", peer (the file's bytes read once) peak memory"), median(peer.mib),
           QStringLiteral("MiB"));
    report(name + QStringLiteral(", peak ratio to the peer"), peak / median(peer.mib), QStringLiteral("x"));
    return ours.refused;
}

// The kind's import of a file of `rows`: as the program runs it, and, when the program refuses
// the file, without the bound (what it would take) and on the largest file it reads.
void measureKind(const QString& kind, qint64 rows, const QString& root,
                 const std::function<void(const QString& path, qint64 rows)>& write)
{
    const QString path = QDir(root).filePath(kind + QStringLiteral(".data"));
    write(path, rows);
    const QString label = QStringLiteral("%1 %2 rows").arg(kind).arg(rows);
    if (!measure(label, kind, path, root, true))
        return;
    measure(label, kind, path, root, false);
    // Rows grow evenly with the file: scale them to just below the bound.
    const qint64 under = qint64(double(rows) * 0.98 * double(boundOf(kind)) / double(QFileInfo(path).size()));
    write(path, under);
    measure(QStringLiteral("%1 %2 rows (the largest file read)").arg(kind).arg(under), kind, path, root,
            true);
    QFile::remove(path);
}

int run(const QStringList& args)
{
    if (args.value(0) == u"child")
        return child(args.value(1), args.value(2), args.value(3), args.value(4) == u"bounded");
    const qint64 rows = args.value(0, QStringLiteral("1000000")).toLongLong();
    const int records = args.value(1, QStringLiteral("1100000")).toInt();
    QTemporaryDir root;
    if (rows > 0) {
        measureKind(QStringLiteral("overtime"), rows, root.path(), &writeOvertimeFile);
        measureKind(QStringLiteral("parental"), rows, root.path(), &writeParentalFile);
    }
    if (records > 0) {
        const QString source = root.filePath(QStringLiteral("source"));
        measureKind(QStringLiteral("restore"), records, root.path(),
                    [source](const QString& path, qint64 count) {
                        QDir(source).removeRecursively();
                        writeRestoreText(path, source, int(count));
                    });
    }
    return 0;
}

} // namespace

CORVANE_BENCH("import-memory",
              "time and peak memory of importing large overtime, parental and whole-data files", run);
