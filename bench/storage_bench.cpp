// Section "whole-data": backup and restore of a large workplace (5,000 employees and
// 200,000 leave records by default, a whole-data text of about 70 MB). Each measurement
// runs in a process of its own, so that its peak memory is its own:
//   prepare  fills a database from the synthetic workplace and writes the whole-data text
//   backup   backupDataUtf8 (the text written while the rows are read) on that database
//   restore  decoding the text and restoreDataWithDuplicates (overwrite) on a copy
//   tables   the restore's table step beside the batch insert of the same rows (ratio)
//   json     decoding and encoding the text beside Python's json.loads and json.dumps (ratio)
//   screen-export, screen-import  the data sub-tab's export, import and clear-all (with its
//            automatic backup) as a user runs them: wall time, longest UI stall, peak memory
// Times are medians of five runs.

#include "bench.h"
#include "data_sub_tab_bench.h"
#include "workplace.h"

#include "core/json.h"
#include "core/storage_service_probe.h"
#include "core/wait.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/session.h"
#include "services/storage_internal.h"
#include "services/storage_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

using corvane::Json;
using corvane::bench::closeStores;
using corvane::bench::median;
using corvane::bench::openStores;
using corvane::bench::peakMiB;
using corvane::bench::report;

constexpr int kRuns = 5;

template <typename T> T wait(QCoro::Task<T>&& task)
{
    return corvane::test::waitFor(std::move(task), 3600000);
}

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void reportPeakMemory(const QString& name)
{
#ifdef Q_OS_UNIX
    report(name, peakMiB(), QStringLiteral("MiB"));
#else
    Q_UNUSED(name);
#endif
}

QString textPath(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("whole-data.json"));
}

QByteArray readText(const QString& root)
{
    QFile file(textPath(root));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no whole-data text: run the prepare step first");
    return file.readAll();
}

corvane::bench::WorkplaceShape shapeOf(const QStringList& args, int first)
{
    corvane::bench::WorkplaceShape shape;
    shape.employees = args.value(first, QStringLiteral("5000")).toInt();
    shape.leaveRecords = args.value(first + 1, QStringLiteral("200000")).toInt();
    return shape;
}

void fill(const corvane::bench::Workplace& workplace)
{
    wait(benchDatabase().batchInsertEmployees(workplace.employees));
    wait(benchDatabase().batchInsertLeaveRecords(workplace.leaveRecords));
}

int prepare(const QString& root, const QStringList& args)
{
    openStores(QDir(root).filePath(QStringLiteral("source")));
    fill(corvane::bench::generateWorkplace(shapeOf(args, 0)));
    wait(StorageServiceProbe::initializeDefaultData(benchStorage()));
    // The built-in accounts, as a first start makes them: a restore refuses a file without an
    // administrator. Their password is a throwaway of this run.
    const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    benchStorage().useInitialPasswords(
        [password](const QString&) -> std::optional<QString> { return password; });
    wait(benchAccounts().init(std::make_shared<Session>()));
    benchStorage().useInitialPasswords({});
    const QByteArray text = wait(benchStorage().backupDataUtf8());
    QFile file(textPath(root));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write the whole-data text");
    report(QStringLiteral("whole-data text"), double(text.size()) / 1e6, QStringLiteral("MB"));
    closeStores();
    return 0;
}

int backup(const QString& root)
{
    openStores(QDir(root).filePath(QStringLiteral("source")));
    std::vector<double> times;
    qsizetype size = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray text = wait(benchStorage().backupDataUtf8());
        times.push_back(seconds(timer));
        size = text.size();
    }
    report(QStringLiteral("backupDataUtf8"), median(times), QStringLiteral("s"), QStringLiteral("< 3"));
    reportPeakMemory(QStringLiteral("backup peak memory"));
    closeStores();
    return size == 0 ? 1 : 0;
}

int restore(const QString& root)
{
    const QString folder = QDir(root).filePath(QStringLiteral("restore"));
    QDir().mkpath(folder);
    QFile::remove(QDir(folder).filePath(QStringLiteral("corvane.db")));
    QFile::copy(QDir(root).filePath(QStringLiteral("source/corvane.db")),
                QDir(folder).filePath(QStringLiteral("corvane.db")));
    openStores(folder);
    QElapsedTimer timer;
    timer.start();
    Json data = corvane::parseJson(readText(root));
    report(QStringLiteral("restore text decoding"), seconds(timer), QStringLiteral("s"));
    timer.restart();
    wait(benchStorage().restoreDataWithDuplicates(std::move(data), true));
    report(QStringLiteral("restoreDataWithDuplicates"), seconds(timer), QStringLiteral("s"));
    reportPeakMemory(QStringLiteral("restore peak memory"));
    closeStores();
    return 0;
}

// The restore's table step on an empty file beside the batch insert of the same rows into
// another, alternating; the shortest time of each counts.
int tables(const QString& root, const QStringList& args)
{
    const int repeat = std::max(1, args.value(2, QStringLiteral("2")).toInt());
    const corvane::bench::Workplace workplace = corvane::bench::generateWorkplace(shapeOf(args, 0));
    std::optional<double> check;
    std::optional<double> step;
    std::optional<double> batch;
    for (int run = 0; run < repeat; ++run) {
        const QString folder = QDir(root).filePath(QStringLiteral("tables%1").arg(run));
        openStores(QDir(folder).filePath(QStringLiteral("restore")));
        Json data = corvane::parseJson(readText(root));
        QElapsedTimer timer;
        timer.start();
        const auto plan = std::make_shared<const corvane::storage::TablePlan>(corvane::storage::prepareTables(
            data, corvane::storage::Duplicates::Overwrite, {}, corvane::Clock()));
        const double checked = seconds(timer);
        timer.restart();
        wait(corvane::storage::replaceTables(benchStorage().database(), plan));
        const double written = seconds(timer);
        closeStores();
        check = std::min(checked, check.value_or(checked));
        step = std::min(written, step.value_or(written));

        openStores(QDir(folder).filePath(QStringLiteral("batch")));
        timer.restart();
        fill(workplace);
        const double inserted = seconds(timer);
        closeStores();
        batch = std::min(inserted, batch.value_or(inserted));
    }
    report(QStringLiteral("restore check of both tables"), *check, QStringLiteral("s"));
    report(QStringLiteral("restore table step"), *step, QStringLiteral("s"));
    report(QStringLiteral("batch insert of the same rows"), *batch, QStringLiteral("s"));
    report(QStringLiteral("table step / batch insert"), *step / *batch, QStringLiteral("x"),
           QStringLiteral("<= 1.5"));
    return *step / *batch <= 1.5 ? 0 : 1;
}

// Python's own timing of json.loads and json.dumps of the same file, in seconds (medians).
std::pair<double, double> pythonTimes(const QString& path)
{
    const QString script =
        QStringLiteral("import json, sys, time, statistics\n"
                       "data = open(sys.argv[1], 'rb').read()\n"
                       "loads, dumps = [], []\n"
                       "for run in range(%1):\n"
                       "    t0 = time.perf_counter(); value = json.loads(data); t1 = time.perf_counter()\n"
                       "    text = json.dumps(value, ensure_ascii=False, separators=(',', ':')); t2 = "
                       "time.perf_counter()\n"
                       "    loads.append(t1 - t0); dumps.append(t2 - t1); del value, text\n"
                       "print(statistics.median(loads), statistics.median(dumps))\n")
            .arg(kRuns);
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(3600000) || python.exitCode() != 0)
        throw std::runtime_error("python3 failed: " + python.readAllStandardError().toStdString());
    const QStringList parts = QString::fromUtf8(python.readAllStandardOutput()).split(u' ');
    return {parts.value(0).toDouble(), parts.value(1).trimmed().toDouble()};
}

int json(const QString& root)
{
    const QByteArray text = readText(root);
    std::vector<double> decodes;
    std::vector<double> encodes;
    QByteArray again;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const Json value = corvane::parseJson(text);
        decodes.push_back(seconds(timer));
        timer.restart();
        again = corvane::dumpJsonUtf8(value);
        encodes.push_back(seconds(timer));
    }
    const double decode = median(decodes);
    const double encode = median(encodes);
    const auto [loads, dumps] = pythonTimes(textPath(root));
    report(QStringLiteral("decode"), decode, QStringLiteral("s"));
    report(QStringLiteral("python json.loads"), loads, QStringLiteral("s"));
    report(QStringLiteral("encode"), encode, QStringLiteral("s"));
    report(QStringLiteral("python json.dumps"), dumps, QStringLiteral("s"));
    report(QStringLiteral("decode / json.loads"), decode / loads, QStringLiteral("x"),
           QStringLiteral("<= 0.7"));
    report(QStringLiteral("encode / json.dumps"), encode / dumps, QStringLiteral("x"),
           QStringLiteral("<= 0.7"));
    if (again != text)
        QTextStream(stdout) << "  (the encoded text differs from the file)" << Qt::endl;
    return decode / loads <= 0.7 && encode / dumps <= 0.7 ? 0 : 1;
}

// Runs one step in a child process of this program and passes its lines on.
int child(const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("whole-data")} + args);
    if (!process.waitForFinished(-1))
        return 1;
    return process.exitCode();
}

// whole-data [employees records [repeat]]: every step, each in its own process.
// whole-data STEP ROOT [...]: one step on the files under ROOT.
int wholeData(const QStringList& args)
{
    static const QStringList steps{QStringLiteral("prepare"),      QStringLiteral("backup"),
                                   QStringLiteral("restore"),      QStringLiteral("tables"),
                                   QStringLiteral("json"),         QStringLiteral("screen-export"),
                                   QStringLiteral("screen-import")};
    try {
        if (!args.isEmpty() && steps.contains(args.first())) {
            const QString step = args.first();
            const QString root = args.value(1);
            const QStringList rest = args.mid(2);
            if (step == u"prepare")
                return prepare(root, rest);
            if (step == u"backup")
                return backup(root);
            if (step == u"restore")
                return restore(root);
            if (step == u"tables")
                return tables(root, rest);
            if (step.startsWith(u"screen-"))
                return corvane::bench::wholeDataThroughScreen(step.mid(7), root);
            return json(root);
        }
        QTemporaryDir root;
        const QString shape = args.value(0, QStringLiteral("5000"));
        const QString records = args.value(1, QStringLiteral("200000"));
        int status = child({QStringLiteral("prepare"), root.path(), shape, records});
        if (status != 0)
            return status;
        status |= child({QStringLiteral("backup"), root.path()});
        status |= child({QStringLiteral("restore"), root.path()});
        status |= child(
            {QStringLiteral("tables"), root.path(), shape, records, args.value(2, QStringLiteral("2"))});
        status |= child({QStringLiteral("json"), root.path()});
        status |= child({QStringLiteral("screen-export"), root.path()});
        status |= child({QStringLiteral("screen-import"), root.path()});
        return status;
    } catch (const std::exception& error) {
        QTextStream(stderr) << "whole-data: " << corvane::errorText(error) << Qt::endl;
        return 1;
    }
}

} // namespace

CORVANE_BENCH("whole-data",
              "backup and restore of 5,000 employees and 200,000 leave records; table step and JSON ratios",
              wholeData);
