// Section "json-memory": time and peak memory of decoding a JSON text with parseJson beside
// the library's own parser, and the time beside Python's json.loads, on two texts:
//   3.5 million empty objects "[{},{},...]" (10.5 MB), and
//   the whole-data text of the synthetic workplace (made by "whole-data prepare").
// Each decode runs five times, each in a process of its own so that its peak is its own;
// medians are reported. The peak is what the decode adds to the process's peak after
// reading the text.
//   json-memory [employees records]
//   json-memory parse ours|library FILE   (one decode; prints seconds and KiB)

#include "bench.h"

#include "core/errors.h"
#include "core/json.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

using corvane::Json;
using corvane::bench::median;
using corvane::bench::report;

// Shared by the decodes and the Python runs, so that the medians set against each other rest on
// equally many runs.
constexpr int kRuns = 5;

// The high-water mark of this process's resident memory, which the system does not lower when
// memory is freed. A difference of two readings therefore shows only the growth beyond the earlier
// peak. Linux gives the figure in KiB; on a platform without getrusage both readings are 0.
double peakKiB()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss);
#else
    return 0;
#endif
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// The child's side of one measurement. The text is read before the first peak reading, so its
// buffer belongs to the baseline, and the decoded value stays alive until the second. Any name but
// "ours" picks the library's parser.
int parseOnce(const QString& which, const QString& path)
{
    const QByteArray text = readAll(path);
    const double before = peakKiB();
    QElapsedTimer timer;
    timer.start();
    // The time of reading alone, as Python's figure is: the document is freed afterwards.
    const Json value = which == u"ours" ? corvane::parseJson(text) : Json::parse(text.cbegin(), text.cend());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QTextStream(stdout) << seconds << ' ' << (peakKiB() - before) << ' ' << value.size() << Qt::endl;
    return 0;
}

QStringList runChild(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // waitForFinished is also false for a program that could not be started, so a machine without
    // python3 ends in this exception too, which jsonMemory turns into exit status 1.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error("child failed: " + process.readAllStandardError().toStdString());
    // Trimming keeps the line end off the last field: "0.21 5120 1\n" gives "0.21", "5120" and
    // "1".
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u' ');
}

// Both lists get one entry per run, in the same order.
struct Figures {
    std::vector<double> seconds;
    std::vector<double> kib;
};

// Starts this same executable again for each run. A second decode in one process would find the
// peak already raised by the first and show little or no growth.
Figures decodeRuns(const QString& which, const QString& path)
{
    Figures figures;
    for (int run = 0; run < kRuns; ++run) {
        // The child takes the "parse" branch of jsonMemory, so it decodes once and starts no
        // children of its own.
        const QStringList parts =
            runChild(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("json-memory"), QStringLiteral("parse"), which, path});
        figures.seconds.push_back(parts.value(0).toDouble());
        figures.kib.push_back(parts.value(1).toDouble());
    }
    return figures;
}

// The script takes the time itself, around json.loads alone, so that the interpreter's start and
// the reading of the file stay out of it, as they do in parseOnce. The value is still held when
// the second time is taken, so freeing it is not counted.
std::vector<double> pythonRuns(const QString& path)
{
    const QString script =
        QStringLiteral("import json, sys, time\n"
                       "data = open(sys.argv[1], 'rb').read()\n"
                       "t0 = time.perf_counter(); value = json.loads(data); t1 = time.perf_counter()\n"
                       "print(t1 - t0)\n");
    std::vector<double> seconds;
    for (int run = 0; run < kRuns; ++run)
        seconds.push_back(
            runChild(QStringLiteral("python3"), {QStringLiteral("-c"), script, path}).value(0).toDouble());
    return seconds;
}

// Both decoders and Python on one text; true when both targets are met.
bool compare(const QString& label, const QString& path)
{
    const Figures ours = decodeRuns(QStringLiteral("ours"), path);
    const Figures library = decodeRuns(QStringLiteral("library"), path);
    const double python = median(pythonRuns(path));
    // KiB to MiB: 5120 KiB become 5.
    const double oursPeak = median(ours.kib) / 1024;
    const double libraryPeak = median(library.kib) / 1024;
    report(label + QStringLiteral(": parseJson"), median(ours.seconds), QStringLiteral("s"));
    report(label + QStringLiteral(": library parse"), median(library.seconds), QStringLiteral("s"));
    report(label + QStringLiteral(": python json.loads"), python, QStringLiteral("s"));
    report(label + QStringLiteral(": parseJson peak"), oursPeak, QStringLiteral("MiB"));
    report(label + QStringLiteral(": library parse peak"), libraryPeak, QStringLiteral("MiB"));
    // The memory ratio is between the two parsers, the speed ratio between parseJson and Python;
    // the library's own time is reported but not judged.
    const double memory = oursPeak / libraryPeak;
    const double speed = median(ours.seconds) / python;
    report(label + QStringLiteral(": peak / library peak"), memory, QStringLiteral("x"),
           QStringLiteral("<= 1.5"));
    report(label + QStringLiteral(": decode / json.loads"), speed, QStringLiteral("x"),
           QStringLiteral("<= 0.7"));
    // A library peak of 0 makes the memory ratio infinite or not a number, and both compare as a
    // miss.
    return memory <= 1.5 && speed <= 0.7;
}

// Serves as parent and as child. With "parse" first it decodes one file and ends; otherwise the
// arguments are the employee and record counts, 2000 and 200000 by default, and both texts are
// made and compared in a temporary folder.
int jsonMemory(const QStringList& args)
{
    try {
        if (args.value(0) == u"parse")
            return parseOnce(args.value(1), args.value(2));

        QTemporaryDir root;
        const QString empty = QDir(root.path()).filePath(QStringLiteral("empty-objects.json"));
        {
            // The closing bracket takes the place of the last comma: two objects would give
            // "[{},{}," and then "[{},{}]". The length is 1 + 3 * 3,500,000 = 10,500,001 bytes.
            QByteArray text = "[" + QByteArray("{},").repeated(3'500'000);
            text.back() = ']';
            // The file closes at the end of this block, so its buffered bytes are on disk before a
            // child opens it.
            QFile file(empty);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                throw std::runtime_error("cannot write the empty-objects text");
            report(QStringLiteral("empty-objects text"), double(text.size()) / 1e6, QStringLiteral("MB"));
        }
        QProcess prepare;
        // What the child prints goes straight to this process's own output, so its messages are
        // seen while it runs.
        prepare.setProcessChannelMode(QProcess::ForwardedChannels);
        prepare.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("whole-data"), QStringLiteral("prepare"), root.path(),
                       args.value(0, QStringLiteral("2000")), args.value(1, QStringLiteral("200000"))});
        if (!prepare.waitForFinished(-1) || prepare.exitCode() != 0)
            throw std::runtime_error("whole-data prepare failed");
        bool met = compare(QStringLiteral("empty objects"), empty);
        // compare stands before "&& met" so that the second text is measured even when the first
        // has missed a target.
        met = compare(QStringLiteral("whole-data"),
                      QDir(root.path()).filePath(QStringLiteral("whole-data.json"))) &&
              met;
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        QTextStream(stderr) << "json-memory: " << corvane::errorText(error) << Qt::endl;
        return 1;
    }
}

// One object of a million keys under one key, as a hostile restore file holds it (16 MB).
int jsonWideObject(const QStringList& args)
{
    try {
        // At least one key is needed, because the step after the loop replaces the comma behind
        // the last one.
        const int width = args.value(0, QStringLiteral("1000000")).toInt();
        QTemporaryDir root;
        const QString path = QDir(root.path()).filePath(QStringLiteral("wide-object.json"));
        {
            QByteArray text = "{\"workdays\":{";
            for (int i = 0; i < width; ++i)
                text += "\"k" + QByteArray::number(i) + "\":true,";
            // With two keys the text ends in "k1":true, and this comma becomes the brace of the
            // inner object; the next line closes the outer one.
            text.back() = '}';
            text += '}';
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                throw std::runtime_error("cannot write the wide-object text");
            report(QStringLiteral("wide-object text"), double(text.size()) / 1e6, QStringLiteral("MB"));
        }
        // The children run through "json-memory parse", so this section depends on that one's
        // arguments and output format.
        const Figures ours = decodeRuns(QStringLiteral("ours"), path);
        const double seconds = median(ours.seconds);
        report(QStringLiteral("wide object: parseJson"), seconds, QStringLiteral("s"), QStringLiteral("< 1"));
        report(QStringLiteral("wide object: parseJson peak"), median(ours.kib) / 1024, QStringLiteral("MiB"));
        // Only the time decides the exit status; the peak is reported without a target.
        return seconds < 1 ? 0 : 1;
    } catch (const std::exception& error) {
        QTextStream(stderr) << "json-wide-object: " << corvane::errorText(error) << Qt::endl;
        return 1;
    }
}

} // namespace

CORVANE_BENCH("json-wide-object", "decoding one object of a million keys: time and peak", jsonWideObject);
CORVANE_BENCH("json-memory",
              "decoding 3.5 million empty objects and the whole-data text: peak beside the library's parser, "
              "time beside Python",
              jsonMemory);
