// The two workbooks of the query tab over the synthetic workplace of 5,000 employees and
// 500,000 leave records: a query result of 200,000 records and the yearly workbook with the
// details of the busiest year. Each is timed beside a bare libxlsxwriter loop that writes
// the same cells, already UTF-8, with the same options (constant memory, a temporary
// folder of its own), in the same run.

#include "bench.h"
#include "workplace.h"

#include "core/moment.h"
#include "core/text.h"
#include "exchange/xlsx_workbook.h"
#include "widgets/data_query/query_workbook_rules.h"
#include "widgets/data_query/yearly_workbook_rules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <functional>
#include <variant>
#include <vector>

namespace {

using corvane::bench::report;

const corvane::bench::WorkplaceShape kShape{5000, 500000};
constexpr int kQueryResults = 200000;
constexpr int kRuns = 5;

// One prepared cell of the peer: UTF-8 text or a number.
using PeerCell = std::variant<QByteArray, double>;
struct PeerSheet {
    QByteArray name;
    std::vector<std::vector<PeerCell>> rows;
    int frozen = 0;          // lines
    std::size_t columns = 0; // each given a width, as ours are
};

// The peer: the cells written one by one, and the same layout: the frozen lines and a width
// for every column (already known, where ours are measured from the rows).
void writeBareLoop(const QString& folder, const std::vector<PeerSheet>& sheets)
{
    QByteArray tmp = QFile::encodeName(folder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("peer.xlsx")));
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    for (const PeerSheet& sheet : sheets) {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.name.constData());
        lxw_row_t row = 0;
        for (const auto& cells : sheet.rows) {
            lxw_col_t column = 0;
            for (const PeerCell& cell : cells) {
                if (const auto* text = std::get_if<QByteArray>(&cell)) {
                    if (!text->isEmpty())
                        worksheet_write_string(worksheet, row, column, text->constData(), nullptr);
                } else {
                    worksheet_write_number(worksheet, row, column, std::get<double>(cell), nullptr);
                }
                ++column;
            }
            ++row;
        }
        if (sheet.frozen > 0)
            worksheet_freeze_panes(worksheet, lxw_row_t(sheet.frozen), 0);
        for (std::size_t column = 0; column < sheet.columns; ++column)
            worksheet_set_column(worksheet, lxw_col_t(column), lxw_col_t(column), 12, nullptr);
    }
    if (workbook_close(workbook) != LXW_NO_ERROR)
        qFatal("the bare loop could not close its workbook");
}

// Resident memory from /proc/self/status in MiB (Linux): "VmHWM:" the peak since the last
// reset, "VmRSS:" now. The reset makes each run's peak its own.
double statusMiB(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Timing {
    std::vector<double> times;
    double peak = 0;   // MiB, the highest of the runs
    double before = 0; // MiB resident when the runs started (the workplace itself)

    double median() const { return corvane::bench::median(times); }
};

void timeOnce(Timing& timing, const std::function<void(const QString& folder)>& run)
{
    QTemporaryDir folder;
    timing.before = std::max(timing.before, statusMiB("VmRSS:"));
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    run(folder.path());
    timing.times.push_back(double(timer.nsecsElapsed()) / 1e6);
    timing.peak = std::max(timing.peak, statusMiB("VmHWM:"));
}

// Runs the two in turn, five times each, so that a change of the machine's load falls on both.
std::pair<Timing, Timing> timePair(const std::function<void(const QString&)>& ours,
                                   const std::function<void(const QString&)>& peer)
{
    Timing a;
    Timing b;
    for (int index = 0; index < kRuns; ++index) {
        timeOnce(b, peer);
        timeOnce(a, ours);
    }
    return {a, b};
}

// The median of the runs' own ratios, each run of ours beside the peer's run just before it:
// it holds when the machine's speed drifts between the pairs.
double pairedRatio(const Timing& ours, const Timing& peer)
{
    std::vector<double> ratios;
    for (std::size_t index = 0; index < ours.times.size(); ++index)
        ratios.push_back(ours.times.at(index) / peer.times.at(index));
    return corvane::bench::median(ratios);
}

void reportPair(const QString& name, const Timing& ours, const Timing& peer, qsizetype rows)
{
    report(name + QStringLiteral(", %1 rows, median of %2").arg(rows).arg(kRuns), ours.median(),
           QStringLiteral("ms"));
    report(name + QStringLiteral(", bare libxlsxwriter loop, same cells"), peer.median(),
           QStringLiteral("ms"));
    report(name + QStringLiteral(", ratio to the bare loop"), ours.median() / peer.median(),
           QStringLiteral("x"), QStringLiteral("<= 1.2"));
    report(name + QStringLiteral(", ratio to the bare loop, median of the pairs' ratios"),
           pairedRatio(ours, peer), QStringLiteral("x"), QStringLiteral("<= 1.2"));
    report(name + QStringLiteral(", peak resident memory (%1 MiB before)").arg(ours.before, 0, 'f', 1),
           ours.peak, QStringLiteral("MiB"));
    report(name +
               QStringLiteral(", bare loop peak resident memory (%1 MiB before)").arg(peer.before, 0, 'f', 1),
           peer.peak, QStringLiteral("MiB"));
}

// A sink that takes the rows and writes nothing: the time of building them alone.
class NullSink final : public corvane::WorkbookSink {
public:
    void addSheet(const QString&) override {}
    void continueSheet(int) override {}
    void appendRow(std::span<const corvane::WorkbookCell>) override {}
    void appendEmptyRow() override {}
};

void reportBuildOnly(const QString& name, const std::function<void(corvane::WorkbookSink&)>& build)
{
    Timing timing;
    for (int index = 0; index < kRuns; ++index) {
        timeOnce(timing, [&](const QString&) {
            NullSink sink;
            build(sink);
        });
    }
    report(name + QStringLiteral(", rows built without writing"), timing.median(), QStringLiteral("ms"));
}

// Records the cells an export hands to its sink, as the peer will write them.
class RecordingSink final : public corvane::WorkbookSink {
public:
    std::vector<PeerSheet> sheets;

    void addSheet(const QString& name) override
    {
        sheets.push_back({name.toUtf8(), {}});
        _current = sheets.size() - 1;
    }
    void continueSheet(int index) override { _current = std::size_t(index); }
    void appendRow(std::span<const corvane::WorkbookCell> cells) override
    {
        std::vector<PeerCell> row;
        row.reserve(cells.size());
        for (const corvane::WorkbookCell& cell : cells) {
            if (cell.kind() == corvane::WorkbookCell::Kind::Number)
                row.emplace_back(cell.number());
            else
                row.emplace_back(cell.text());
        }
        PeerSheet& sheet = sheets.at(_current);
        sheet.rows.push_back(std::move(row));
        sheet.columns = std::max(sheet.columns, cells.size());
    }
    void appendEmptyRow() override { sheets.at(_current).rows.emplace_back(); }
    void freezeRows(int rows) override { sheets.at(_current).frozen = rows; }
    qsizetype rowCount() const
    {
        qsizetype rows = 0;
        for (const PeerSheet& sheet : sheets)
            rows += qsizetype(sheet.rows.size());
        return rows;
    }

private:
    std::size_t _current = 0;
};

// With a folder as the section's argument, one workbook is kept there to be looked at.
void keepCopy(const QStringList& args, const QString& fileName,
              const std::function<void(corvane::WorkbookSink&)>& build)
{
    if (args.isEmpty())
        return;
    corvane::XlsxWorkbook book;
    build(book);
    book.saveAs(QDir(args.first()).absoluteFilePath(fileName));
}

// Every 40th employee works shifts, so both member rules run.
QStringList membersOf(const corvane::bench::Workplace& place)
{
    QStringList members;
    for (qsizetype index = 0; index < place.employees.size(); index += 40)
        members.append(place.employees.at(index).id);
    return members;
}

int queryWorkbookSection(const QStringList& args)
{
    const corvane::bench::Workplace place = corvane::bench::generateWorkplace(kShape);
    data_query::QueryWorkbookInput input;
    input.results = place.leaveRecords.mid(0, kQueryResults);
    input.employees = place.employees;
    input.shiftFlexMemberIds = membersOf(place);
    input.now = corvane::Moment::fromDate(kShape.today);
    input.calendar = LeaveCalendar(corvane::bench::holidayCalendar(kShape.today.year()), QStringList{});
    // The year filter over every year the results touch: the year share runs for each record.
    QList<int> years;
    for (const LeaveRecord& record : input.results) {
        for (int year = record.startDate.date().year(); year <= record.endDate.date().year(); ++year) {
            if (!years.contains(year))
                years.append(year);
        }
    }
    input.conditions.selectedYears = years;

    RecordingSink cells;
    data_query::writeQueryWorkbook(input, cells);
    const auto [ours, peer] = timePair(
        [&](const QString& folder) {
            corvane::XlsxWorkbook book;
            data_query::writeQueryWorkbook(input, book);
            book.saveAs(QDir(folder).filePath(QStringLiteral("ours.xlsx")));
        },
        [&](const QString& folder) { writeBareLoop(folder, cells.sheets); });
    const QString name = QStringLiteral("query-result workbook of %1 results").arg(input.results.size());
    reportPair(name, ours, peer, cells.rowCount());
    const auto build = [&](corvane::WorkbookSink& sink) { data_query::writeQueryWorkbook(input, sink); };
    reportBuildOnly(name, build);
    keepCopy(args, QStringLiteral("query-workbook.xlsx"), build);
    return ours.median() <= 1.2 * peer.median() ? 0 : 1;
}

int yearlyWorkbookSection(const QStringList& args)
{
    const corvane::bench::Workplace place = corvane::bench::generateWorkplace(kShape);
    QHash<int, int> perYear;
    for (const LeaveRecord& record : place.leaveRecords)
        ++perYear[record.startDate.date().year()];
    int busiest = 0;
    for (auto it = perYear.cbegin(); it != perYear.cend(); ++it) {
        if (!busiest || it.value() > perYear.value(busiest))
            busiest = it.key();
    }
    data_query::YearlyWorkbookInput input;
    input.year = busiest;
    input.includeDetails = true;
    input.employees = place.employees;
    input.leaveRecords = place.leaveRecords;
    input.shiftFlexMemberIds = membersOf(place);
    input.now = corvane::Moment::fromDate(kShape.today);
    input.calendar = LeaveCalendar(corvane::bench::holidayCalendar(kShape.today.year()), QStringList{});

    RecordingSink cells;
    data_query::writeYearlyWorkbook(input, cells);
    const auto [ours, peer] = timePair(
        [&](const QString& folder) {
            corvane::XlsxWorkbook book;
            data_query::writeYearlyWorkbook(input, book);
            book.saveAs(QDir(folder).filePath(QStringLiteral("ours.xlsx")));
        },
        [&](const QString& folder) { writeBareLoop(folder, cells.sheets); });
    const QString name = QStringLiteral("yearly workbook of %1 with details (%2 records start in it)")
                             .arg(busiest)
                             .arg(perYear.value(busiest));
    reportPair(name, ours, peer, cells.rowCount());
    const auto build = [&](corvane::WorkbookSink& sink) { data_query::writeYearlyWorkbook(input, sink); };
    reportBuildOnly(name, build);
    keepCopy(args, QStringLiteral("yearly-workbook.xlsx"), build);
    return ours.median() <= 1.2 * peer.median() ? 0 : 1;
}

} // namespace

CORVANE_BENCH("query-workbook", "query-result workbook of 200,000 results beside a bare libxlsxwriter loop",
              queryWorkbookSection);
CORVANE_BENCH("yearly-workbook",
              "yearly all-employees workbook of the busiest year beside a bare libxlsxwriter loop",
              yearlyWorkbookSection);
