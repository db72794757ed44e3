/*
 * Times the CSV codec against Python's csv module on one file, then a whole overtime export and
 * import, each figure being the best of several rounds. Generated records are exported once to a
 * file that both codecs read; the rows our codec read are what it then writes back. The timed
 * export leaves a second file, which supplies the cells for the bare-write peer and the input for
 * the imports, so the steps must keep their order. Targets are only printed with the figures: a
 * missed one does not change the exit status, while a failed Python run ends the section with 1.
 */
#include "bench.h"
#include "csv_peer.h"

#include "core/clock.h"
#include "core/csv.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "exchange/overtime_csv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

using corvane::bench::report;

constexpr int recordCount = 20000;
// Also handed to the Python script, so that both sides give the best of equally many rounds.
constexpr int repetitions = 5;

// Records as clerks write them: Chinese names and reasons, some with commas, quotes and
// line breaks, ids with leading zeros.
QList<OvertimeRecord> sampleRecords(int count, const QString& tag)
{
    // The double quotes and the CR LF inside a reason make the writer quote the cell and the
    // reader carry one record across a line end.
    static const QStringList reasons{QStringLiteral("节假日值班"), QStringLiteral("设备抢修，夜间加班"),
                                     QStringLiteral("配合检查\"迎检\"准备"),
                                     QStringLiteral("防汛值守\r\n第二班"), QStringLiteral("年终结算")};
    QList<OvertimeRecord> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        OvertimeRecord::Fields f;
        // Consecutive numbers keep the record ids distinct. They depend on the index alone, so two
        // lists of the same length share their ids whatever their tag.
        f.id = QString::number(1700000000000000LL + i);
        // There are 900 employees, numbered with five digits: index 907 with tag E gives E00007.
        f.employeeId = QStringLiteral("%1%2").arg(tag).arg(i % 900, 5, 10, QLatin1Char('0'));
        f.employeeName = QStringLiteral("员工%1").arg(i % 900);
        // 2024 is a leap year, so the remainders 0 to 365 run from 1 January to 31 December.
        const QDate day = QDate(2024, 1, 1).addDays(i % 366);
        f.startDateTime = corvane::dateText(day) + QStringLiteral("T18:00");
        f.endDateTime = corvane::dateText(day) + QStringLiteral("T22:30");
        // Runs through 0, 0.5, 1 and 1.5, while the compensatory days below run through 0, 0.5 and
        // 1, so the two columns combine differently from record to record.
        f.overtimeDays = (i % 4) * 0.5;
        f.compensatoryDays = (i % 3) * 0.5;
        // The index at the end makes each reason distinct, although only five base texts are used.
        f.reason = reasons.at(i % reasons.size()) + QString::number(i);
        f.createdAt = corvane::Clock().now().toText();
        records.append(OvertimeRecord::make(f));
    }
    return records;
}

// Borrows the records without copying them: the list passed in must outlive the pointers and must
// not be changed or grow while they are used.
QList<const OvertimeRecord*> pointers(const QList<OvertimeRecord>& records)
{
    QList<const OvertimeRecord*> out;
    out.reserve(records.size());
    for (const OvertimeRecord& r : records)
        out.append(&r);
    return out;
}

// Best of a few runs, in milliseconds.
double bestMs(const std::function<void()>& work)
{
    // The work is run several times, so it must be repeatable. What it leaves behind, such as the
    // rows read, comes from the last round.
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// Replaces whatever the file held. A write that takes fewer bytes than given counts as a failure,
// just as a file that cannot be opened.
void writePlain(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw corvane::IoError(file.errorString());
}

// Python's csv module on the same file: reader on a file opened as utf-8-sig, writer
// with CR LF line ends. Prints "read_ms write_ms".
const char* pythonScript = R"(
import csv, sys, time
src, dst, reps = sys.argv[1], sys.argv[2], int(sys.argv[3])
best_read = best_write = float('inf')
for _ in range(reps):
    t = time.perf_counter()
    with open(src, encoding='utf-8-sig', newline='') as f:
        rows = list(csv.reader(f))
    best_read = min(best_read, time.perf_counter() - t)
    t = time.perf_counter()
    with open(dst, 'w', encoding='utf-8-sig', newline='') as f:
        csv.writer(f, lineterminator='\r\n').writerows(rows)
    best_write = min(best_write, time.perf_counter() - t)
print(len(rows), best_read * 1000, best_write * 1000)
)";

// First the codec beside Python, then the export beside a bare write of the same cells, then two
// imports.
int run(const QStringList&)
{
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("overtime.csv"));
    const QList<OvertimeRecord> records = sampleRecords(recordCount, QStringLiteral("E"));
    const QByteArray file = overtime::exportCsv(pointers(records), corvane::Clock().now());
    writePlain(path, file);

    // The codec alone: bytes to rows of cells and back, with the file read and written.
    corvane::csv::Rows rows;
    // Covers the disk read, the decoding with the byte order mark removed, and the splitting into
    // cells, which is what Python does when it reads through utf-8-sig.
    const double readMs = bestMs([&] {
        rows = corvane::csv::read(
            corvane::csv::decodeUtf8(corvane::readWholeFile(path), corvane::csv::Bom::Strip));
    });
    const QString written = dir.filePath(QStringLiteral("written.csv"));
    // Encodes with a byte order mark, as Python's utf-8-sig writer does, so both sides put out the
    // same kind of file.
    const double writeMs =
        bestMs([&] { writePlain(written, corvane::csv::encodeUtf8WithBom(corvane::csv::write(rows))); });

    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(pythonScript), path,
                  dir.filePath(QStringLiteral("python.csv")), QString::number(repetitions)});
    // Two minutes cover all the rounds of the script. A missing python3 also ends here, and the
    // export and import are then not measured.
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        out << "python3 failed: " << python.readAllStandardError() << Qt::endl;
        return 1;
    }
    const QStringList figures =
        QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const double pyReadMs = figures.value(1).toDouble();
    const double pyWriteMs = figures.value(2).toDouble();
    // The row counts stand side by side so that a difference in how the two readers split the file
    // can be seen; nothing compares them.
    out << "rows read: ours " << rows.size() << ", python " << figures.value(0).trimmed() << Qt::endl;
    report(QStringLiteral("csv codec read (ours)"), readMs, QStringLiteral("ms"));
    report(QStringLiteral("csv codec read (python csv)"), pyReadMs, QStringLiteral("ms"));
    report(QStringLiteral("csv codec write (ours)"), writeMs, QStringLiteral("ms"));
    report(QStringLiteral("csv codec write (python csv)"), pyWriteMs, QStringLiteral("ms"));
    report(QStringLiteral("csv codec read+write ours/python"), (readMs + writeMs) / (pyReadMs + pyWriteMs),
           QStringLiteral("x"), QStringLiteral("<= 1.5"));

    // The whole export and import as the list dialog runs them.
    const QString exported = dir.filePath(QStringLiteral("export.csv"));
    // Includes collecting the pointers, making the bytes and saving them, in each round.
    const double exportMs = bestMs([&] {
        corvane::writeWholeFile(exported, overtime::exportCsv(pointers(records), corvane::Clock().now()));
    });
    report(QStringLiteral("overtime export of 20000 records"), exportMs, QStringLiteral("ms"),
           QStringLiteral("< 1000"));
    // Beside the bare write of the same cells: the same bytes by one plain loop, the same safe save.
    const QByteArray exportedBytes = corvane::readWholeFile(exported);
    // The cells come from the export itself and are split outside the timing, so the peer pays
    // only for writing them.
    const QList<QStringList> cells = corvane::bench::cellsOfCsv(exportedBytes, overtime::csvForm());
    // The ratio below is a fair one only when this gives 1, that is, when both sides write exactly
    // the same bytes.
    report(QStringLiteral("overtime export, bare bytes equal the export's"),
           corvane::bench::bareCsvBytes(cells, overtime::csvForm()) == exportedBytes ? 1 : 0,
           QStringLiteral("(1 = yes)"));
    const QString bare = dir.filePath(QStringLiteral("bare.csv"));
    const double bareMs = bestMs([&] { corvane::bench::bareCsvWrite(bare, cells, overtime::csvForm()); });
    report(QStringLiteral("overtime bare write of the same cells"), bareMs, QStringLiteral("ms"));
    report(QStringLiteral("overtime export / bare write"), exportMs / bareMs, QStringLiteral("x"),
           QStringLiteral("<= 1.5"));

    // Each round starts from its own copy, because the merge changes the list. The copy shares its
    // data with the original until the first change, so the cost of separating them falls into the
    // measured time.
    auto importInto = [&](const QList<OvertimeRecord>& start) {
        return bestMs([&] {
            QList<OvertimeRecord> working = start;
            const auto outcome = overtime::importCsv(corvane::readWholeFile(exported),
                                                     corvane::Clock().now().toUsecsSinceEpoch(),
                                                     [] { return corvane::Clock().now(); });
            overtime::mergeImported(working, outcome.records);
        });
    };
    report(QStringLiteral("overtime import of 20000 rows into an empty list"), importInto({}),
           QStringLiteral("ms"), QStringLiteral("< 1000"));
    // The entries already there carry employee ids with K, while the file's have E. They are
    // generated before importInto starts its timer.
    report(QStringLiteral("overtime import of 20000 rows into 20000 entries"),
           importInto(sampleRecords(recordCount, QStringLiteral("K"))), QStringLiteral("ms"),
           QStringLiteral("< 1000"));
    return 0;
}

} // namespace

CORVANE_BENCH("overtime_csv",
              "CSV codec beside Python's csv module; overtime export and import of 20000 records", run);
