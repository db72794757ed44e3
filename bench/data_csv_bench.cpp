// Section "data_csv": the personnel, leave-record and data-settings files of the data
// sub-tab on a workplace of 5,000 employees and 200,000 leave records. Imports beside the
// batch insert of the same records, exports beside a bare write of the same cells (the same
// bytes and the same safe save).

#include "bench.h"
#include "csv_peer.h"
#include "data_sub_tab_bench.h"
#include "workplace.h"

#include "core/clock.h"
#include "core/file_io.h"
#include "core/text.h"
#include "core/wait.h"
#include "exchange/data_settings_csv.h"
#include "exchange/leave_record_csv.h"
#include "exchange/parental_leave_csv.h"
#include "exchange/personnel_csv.h"
#include "gui/fixed_chooser.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/system_management/parental_leave_dialog.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/system_management/system_data_management_sub_tab.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>

namespace corvane::bench {

namespace {

using namespace system_management;
using corvane::Json;
using corvane::toJson;

constexpr int kWait = 600000;

// Median of five runs in milliseconds; `before` runs untimed ahead of each.
double medianMs(const std::function<void()>& step, const std::function<void()>& before = {})
{
    QList<double> times;
    for (int run = 0; run < 5; ++run) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        step();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

void compare(const QString& what, double ours, double peer, const QString& peerName)
{
    report(what, ours, QStringLiteral("ms"));
    report(what + QStringLiteral(" / ") + peerName, ours / peer, QStringLiteral("x"),
           QStringLiteral("<= 1.5"));
}

// An import and its peer in turn, five times each, each run after `before`: a change of the
// machine's load falls on both. Both medians, and the median of the pairs' own ratios.
struct Paired {
    double ours = 0;
    double peer = 0;
    double pairs = 0;
};

Paired medianPaired(const std::function<void()>& ours, const std::function<void()>& peer,
                    const std::function<void()>& before)
{
    QList<double> oursTimes;
    QList<double> peerTimes;
    QList<double> ratios;
    const auto timed = [&](const std::function<void()>& step) {
        before();
        QElapsedTimer timer;
        timer.start();
        step();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    for (int run = 0; run < 5; ++run) {
        peerTimes.append(timed(peer));
        oursTimes.append(timed(ours));
        ratios.append(oursTimes.last() / peerTimes.last());
    }
    return {median(oursTimes), median(peerTimes), median(ratios)};
}

void comparePaired(const QString& what, const Paired& times, const QString& peerName)
{
    compare(what, times.ours, times.peer, peerName);
    report(what + QStringLiteral(" / ") + peerName + QStringLiteral(", median of the pairs' ratios"),
           times.pairs, QStringLiteral("x"), QStringLiteral("<= 1.5"));
}

// An export beside the bare write of its cells: the same bytes made by one plain loop and
// written by the same safe save (synced, then renamed). Then the two parts of each apart:
// the bytes made, and the safe write of the bytes.
void compareExport(const QString& what, const QString& path, const std::function<QByteArray()>& bytes,
                   const corvane::CsvFileForm& form)
{
    const QByteArray file = bytes();
    const QList<QStringList> cells = cellsOfCsv(file, form);
    report(what + QStringLiteral(", bare bytes equal the export's"),
           bareCsvBytes(cells, form) == file ? 1 : 0, QStringLiteral("(1 = yes)"));
    compare(what, medianMs([&] { corvane::writeWholeFile(path, bytes()); }),
            medianMs([&] { bareCsvWrite(path, cells, form); }),
            QStringLiteral("bare write of the same cells"));
    compare(what + QStringLiteral(", bytes made"), medianMs([&] { bytes(); }),
            medianMs([&] { bareCsvBytes(cells, form); }), QStringLiteral("bare loop's bytes made"));
    report(what + QStringLiteral(", safe write of the bytes"),
           medianMs([&] { corvane::writeWholeFile(path, file); }), QStringLiteral("ms"));
}

// The parental-leave file of 5,000 entries: the export beside a bare write of its cells, the
// import's read and parse, and both through the dialog with the longest stall of the event
// loop meanwhile.
void parentalFile(const QString& path)
{
    QList<ParentalLeaveInfo> infos;
    for (int i = 0; i < 5000; ++i) {
        const QString id = QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0'));
        const ParentalLeaveInfo::Fields f{id,
                                          id,
                                          QStringLiteral("员工%1").arg(i),
                                          QStringLiteral("子女%1").arg(i),
                                          QStringLiteral("2026-05-06"),
                                          QStringLiteral("2026-05-06"),
                                          QStringLiteral("2029-05-05"),
                                          QStringLiteral("10.0"),
                                          i % 10 == 0 ? QStringLiteral("借调,半年") : QString(),
                                          i % 7 != 0};
        infos.append(ParentalLeaveInfo::make(f));
    }
    compareExport(
        QStringLiteral("parental export of 5,000"), path, [&] { return parental_leave::exportCsv(infos); },
        parental_leave::csvForm());
    report(QStringLiteral("parental import of 5,000 (read and parse)"), medianMs([&] {
               parental_leave::importCsv(
                   corvane::readWholeFile(path), [] { return corvane::Clock().currentMsecsSinceEpoch(); },
                   corvane::Clock().today());
           }),
           QStringLiteral("ms"));

    // Through the dialog: the list stored and loaded, then exported and imported back.
    corvane::test::waitFor(benchStorage().saveParentalLeaveInfos(ParentalLeaveInfo::listToJson(infos)),
                           kWait);
    auto chooser = std::make_shared<corvane::test::FixedChooser>();
    chooser->path = path;
    // The bench's own stores, as the program hands its tabs.
    TabServices services = benchTabServices();
    services.fileChooser = chooser;
    QString snack;
    services.showSnack = [&snack](const QWidget*, const QString& text, SnackStyle) { snack = text; };
    SystemDataManagementSubTab tab(services);
    QElapsedTimer loading;
    loading.start();
    while (tab.parentalLeave().infos().size() != infos.size() && loading.elapsed() < kWait)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ParentalLeaveDialog::openOver(tab.parentalLeave());
    auto* dialog = tab.findChild<ParentalLeaveDialog*>();
    if (!dialog)
        return;
    QList<double> exportStalls;
    QList<double> importStalls;
    for (int run = 0; run < 5; ++run) {
        snack.clear();
        exportStalls.append(longestStall(
            [&] {
                QCoro::Task<void> task = tab.parentalLeave().exportInfos(dialog);
                Q_UNUSED(task);
            },
            [&] { return !snack.isEmpty(); }));
        snack.clear();
        importStalls.append(longestStall(
            [&] {
                QCoro::Task<void> task = tab.parentalLeave().importInfos(dialog);
                Q_UNUSED(task);
            },
            [&] { return !snack.isEmpty(); }));
    }
    report(QStringLiteral("parental export through the dialog, longest UI stall"), median(exportStalls),
           QStringLiteral("ms"), QStringLiteral("<= 100"));
    report(QStringLiteral("parental import through the dialog (") + snack +
               QStringLiteral("), longest UI stall"),
           median(importStalls), QStringLiteral("ms"), QStringLiteral("<= 100"));
}

int dataCsv(const QStringList&)
{
    QTemporaryDir folder;
    openStores(folder.path());
    WorkplaceShape shape;
    shape.employees = 5000;
    shape.leaveRecords = 200000;
    const Workplace workplace = generateWorkplace(shape);
    DatabaseService& database = benchDatabase();
    const QString path = QDir(folder.path()).filePath(QStringLiteral("file.csv"));
    const auto emptyLeave = [&] { corvane::test::waitFor(database.deleteAllLeaveRecords(), kWait); };
    const QDateTime now = corvane::Clock().now().dateTime();

    // Leave records: the batch insert alone and the whole import into an empty table in
    // turn, then the import against the same records stored.
    corvane::writeWholeFile(path, leaveRecordCsv(workplace.leaveRecords, now));
    const auto importLeave = [&] {
        const QList<LeaveRecord> stored = corvane::test::waitFor(database.getAllLeaveRecords(), kWait);
        LeaveRecordCsvOutcome outcome =
            readLeaveRecordCsv(corvane::readWholeFile(path), stored, corvane::Clock().now());
        if (!outcome.records.isEmpty())
            corvane::test::waitFor(database.batchInsertLeaveRecords(std::move(outcome.records)), kWait);
    };
    const Paired leaveTimes = medianPaired(
        importLeave,
        [&] { corvane::test::waitFor(database.batchInsertLeaveRecords(workplace.leaveRecords), kWait); },
        emptyLeave);
    const double batch = leaveTimes.peer;
    report(QStringLiteral("batchInsertLeaveRecords of 200,000"), batch, QStringLiteral("ms"));
    comparePaired(QStringLiteral("leave-record import of 200,000 into an empty table"), leaveTimes,
                  QStringLiteral("batch insert"));
    compare(QStringLiteral("leave-record import of 200,000 against them stored"), medianMs(importLeave),
            batch, QStringLiteral("batch insert"));
    report(QStringLiteral("peak memory"), peakMiB(), QStringLiteral("MiB"));

    // Leave-record export beside a bare write of its cells.
    compareExport(
        QStringLiteral("leave-record export of 200,000"), path,
        [&] { return leaveRecordCsv(workplace.leaveRecords, now); }, leaveRecordCsvForm());

    // Personnel: 5,000 exported; 200,000 rows imported into an empty table.
    compareExport(
        QStringLiteral("personnel export of 5,000"), path, [&] { return personnelCsv(workplace.employees); },
        personnelCsvKind(QDate()).form);
    QList<Employee> many;
    many.reserve(200000);
    for (int i = 0; i < 200000; ++i) {
        Employee e = workplace.employees[i % workplace.employees.size()];
        e.id = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
        many.append(e);
    }
    const auto emptyStaff = [&] { corvane::test::waitFor(database.deleteAllEmployees(), kWait); };
    corvane::writeWholeFile(path, personnelCsv(many));
    const Paired staffTimes = medianPaired(
        [&] {
            PersonnelCsvOutcome outcome =
                readPersonnelCsv(corvane::readWholeFile(path), corvane::Clock().today());
            const QList<Employee> stored = corvane::test::waitFor(database.getAllEmployees(), kWait);
            PersonnelSplit split = splitByStoredIds(outcome.employees, stored);
            corvane::test::waitFor(database.batchInsertEmployees(std::move(split.fresh)), kWait);
        },
        [&] { corvane::test::waitFor(database.batchInsertEmployees(many), kWait); }, emptyStaff);
    report(QStringLiteral("batchInsertEmployees of 200,000"), staffTimes.peer, QStringLiteral("ms"));
    comparePaired(QStringLiteral("personnel import of 200,000"), staffTimes, QStringLiteral("batch insert"));

    // Data settings: 5,000 members, 20,000 overtime records, 5,000 entitlements.
    DataSettings settings;
    for (int i = 0; i < 20000; ++i) {
        const QString id = QStringLiteral("E%1").arg(i % 5000, 5, 10, QLatin1Char('0'));
        if (i < 5000) {
            settings.shiftFlexMemberIds.append(id);
            Json info = Json::object();
            for (const char* key : {"employeeId", "employeeName", "childName", "birthDate", "startDate",
                                    "endDate", "quota", "remarks"})
                info[key] = toJson(id);
            info["active"] = true;
            settings.parentalLeaveInfos.push_back(info);
        }
        Json record = Json::object();
        record["employeeId"] = toJson(id);
        record["employeeName"] = "员工";
        record["startDateTime"] = "2024-05-01T18:00:00.000";
        record["endDateTime"] = "2024-05-01T22:00:00.000";
        record["overtimeDays"] = 0.5;
        record["compensatoryDays"] = 0.5;
        record["reason"] = "节假日值班";
        settings.overtimeRecords.push_back(record);
    }
    compareExport(
        QStringLiteral("data-settings export"), path,
        [&] { return dataSettingsCsv(settings, DataSettingsForm::Export); }, dataSettingsCsvForm());
    report(QStringLiteral("data-settings import (read and parse)"), medianMs([&] {
               readDataSettingsCsv(
                   corvane::readWholeFile(path), [] { return corvane::Clock().currentMsecsSinceEpoch(); },
                   corvane::Clock().today());
           }),
           QStringLiteral("ms"));

    parentalFile(path);

    closeStores();
    return 0;
}

} // namespace

} // namespace corvane::bench

CORVANE_BENCH("data_csv",
              "personnel, leave-record, data-settings and parental-leave files at 5,000 employees and "
              "200,000 leave records",
              corvane::bench::dataCsv);
