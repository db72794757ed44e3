// The data sub-tab's whole-data actions as a user runs them (a step of "whole-data"), and
// section "holiday_recount": the recount of the current year after a holiday save on the
// workplace of 5,000 employees and 200,000 leave records, and the holiday and working-day
// files of 10,000 lines beside a bare write of the same cells. The recount goes beside its bare
// peer on the same connection: the same rows stepped through with the library's own statements
// and, where every count changed, their days written by one prepared UPDATE in one transaction.

#include "data_sub_tab_bench.h"

#include "bench.h"
#include "csv_peer.h"
#include "ui_timing.h"
#include "workplace.h"

#include "core/clock.h"
#include "core/file_io.h"
#include "core/sql.h"
#include "core/sqlite_statement.h"
#include "core/wait.h"
#include "exchange/calendar_csv.h"
#include "gui/fixed_chooser.h"
#include "services/automatic_backup.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "services/year_recount.h"
#include "widgets/system_management/system_data_management_sub_tab.h"
#include "widgets/system_management/whole_data_actions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace corvane::bench {

// Times the program's whole-data export, import and clear-all through a real tab, and the yearly
// recount and calendar files against hand-written peers. The screen runs and the recount work on
// the shared bench stores, which openStores points at a folder and closeStores hands back, so each
// run opens them before building on them and closes them last. Screen actions are started through
// runTimed and count as finished once the tab is idle and has sent a message. The recount section
// adds 100 to the stored days, lets the program or bareRecount bring them back, and reports
// medians of five rounds.
double peakMiB()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
#else
    return 0;
#endif
}

void openStores(const QString& folder)
{
    QDir().mkpath(folder);
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    // The lambdas hold their own copy of the folder, so they stay usable after this call has
    // returned.
    environment.workingDirectory = [folder] { return folder; };
    environment.documentsDirectory = [folder] { return folder; };
    benchDatabase().reopenWith(environment);
    // Waits up to ten minutes for the database, so that callers can use it at once and its opening
    // stays out of their timings.
    corvane::test::waitFor(benchDatabase().database(), 600000);
    benchStorage().openPreferences(QDir(folder).filePath(QStringLiteral("preferences.ini")));
}

void closeStores()
{
    benchStorage().closePreferences();
    // The database is pointed back at the system environment instead of being left on the bench's
    // folder. This call does not wait for that reopening.
    benchDatabase().reopenWith(DatabaseEnvironment::system());
}

namespace {

// Runs the action until `done` (for up to an hour), measuring its wall time and the longest
// stall of the event loop as longestStall takes it.
struct Timed {
    double seconds;
    double longestStallMs;
};
Timed runTimed(const std::function<void()>& start, const std::function<bool()>& done)
{
    QElapsedTimer wall;
    wall.start();
    const double stall = longestStall(start, done, 3600000);
    return {double(wall.nsecsElapsed()) / 1e9, stall};
}

// Answers "确定" as soon as the clear-all question shows.
void answerClearAll()
{
    // The question appears only after the action has started, so the timer has to be running
    // before the action is. It looks every 5 ms and finds the dialog and its button by object
    // name; if either name changes, nothing is clicked here and the run waits for its time limit.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QStringLiteral("clearAllDialog") && window->isVisible()) {
                if (auto* yes = window->findChild<QAbstractButton*>(QStringLiteral("yesButton")))
                    yes->click();
                // One sighting of the dialog ends the polling, so a later question needs a new
                // call. The timer has no parent and is freed by deleteLater, because it cannot be
                // deleted directly inside its own signal.
                poll->deleteLater();
                return;
            }
        }
    });
    poll->start();
}

} // namespace

int wholeDataThroughScreen(const QString& step, const QString& root)
{
    const QString text = QDir(root).filePath(QStringLiteral("whole-data.json"));
    const QString exported = QDir(root).filePath(QStringLiteral("screen-export.json"));
    // The reference text stays in memory to the end of the run, so the peak figures below include
    // its size.
    QByteArray expected;
    {
        QFile file(text);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        expected = file.readAll();
    }
    auto chooser = std::make_shared<corvane::test::FixedChooser>();
    // The bench's own stores, as the program hands its tabs.
    TabServices services = benchTabServices();
    // The chooser is also held here, so its path can be changed between actions after the services
    // have been given to the tab.
    services.fileChooser = chooser;
    services.showSnack = [](const QWidget*, const QString&, SnackStyle) {};
    // Carries the tab's last message. It serves both as the sign that an action has ended and as
    // the outcome shown in the report labels, so it must be emptied before each action: a message
    // left from the previous one would end the next wait too early.
    QString banner;
    // Builds a tab that is ready to be timed. Both branches call it after openStores, so the tab
    // starts on the stores of its own step.
    const auto tabFor = [&] {
        auto tab = std::make_unique<SystemDataManagementSubTab>(services);
        QObject::connect(tab.get(), &SystemDataManagementSubTab::messageRequested,
                         [&banner](const QString& text, bool) { banner = text; });
        // On screen and painted, as the user has it when choosing an action: the first paint
        // of the process (its fonts and styles) is not the action's.
        tab->resize(1366, 768);
        tab->show();
        QCoreApplication::processEvents();
        tab->repaint();
        QCoreApplication::processEvents();
        return tab;
    };
    if (step == u"export") {
        openStores(QDir(root).filePath(QStringLiteral("source")));
        auto tab = tabFor();
        chooser->path = exported;
        banner.clear();
        // The task object is dropped as soon as the action has started, so the end is read from
        // the tab itself. Both conditions are needed: the tab may not be busy yet at the first
        // look, and a message may arrive while it still is.
        const Timed timed = runTimed(
            [&] {
                QCoro::Task<void> run = tab->wholeData().exportData();
                Q_UNUSED(run);
            },
            [&] { return !tab->isBusy() && !banner.isEmpty(); });
        report(QStringLiteral("export through the screen"), timed.seconds, QStringLiteral("s"),
               QStringLiteral("< 3"));
        report(QStringLiteral("export longest UI stall"), timed.longestStallMs, QStringLiteral("ms"),
               QStringLiteral("<= 100"));
        // Read before the exported file is loaded for the comparison, because that second copy of
        // the text could raise the peak.
        report(QStringLiteral("export peak memory"), peakMiB(), QStringLiteral("MiB"),
               QStringLiteral("< 400"));
        report(QStringLiteral("export bytes equal the backup text"),
               corvane::readWholeFile(exported) == expected ? 1 : 0, QStringLiteral("(1 = yes)"));
        // The tab goes before the stores it works on are closed.
        tab.reset();
        closeStores();
        return 0;
    }
    // Import into an empty database (no employee id clashes), then clear it all.
    const QString folder = QDir(root).filePath(QStringLiteral("screen-import"));
    // Removes what an earlier run left, since employees already in the database would clash with
    // the imported ids.
    QDir(folder).removeRecursively();
    openStores(folder);
    // The current directory belongs to the whole process, so the old one is kept and put back
    // before returning. The root should be an absolute path: a relative one would make the import
    // file's path resolve against the new directory.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    auto tab = tabFor();
    chooser->path = text;
    banner.clear();
    const Timed imported = runTimed(
        [&] {
            QCoro::Task<void> run = tab->wholeData().importData();
            Q_UNUSED(run);
        },
        [&] { return !tab->isBusy() && !banner.isEmpty(); });
    report(QStringLiteral("import through the screen (") + banner + QLatin1Char(')'), imported.seconds,
           QStringLiteral("s"));
    report(QStringLiteral("import longest UI stall"), imported.longestStallMs, QStringLiteral("ms"),
           QStringLiteral("<= 100"));
    banner.clear();
    // Has to come before the timed run, which does not return until the question has been answered
    // and the clearing is over.
    answerClearAll();
    const Timed cleared = runTimed(
        [&] {
            QCoro::Task<void> run = tab->wholeData().clearData();
            Q_UNUSED(run);
        },
        [&] { return !tab->isBusy() && !banner.isEmpty(); });
    report(QStringLiteral("clear all with its backup (") + banner + QLatin1Char(')'), cleared.seconds,
           QStringLiteral("s"));
    report(QStringLiteral("clear all longest UI stall"), cleared.longestStallMs, QStringLiteral("ms"),
           QStringLiteral("<= 100"));
    // Clearing writes its backup first, so the backup should hold exactly what was just imported.
    // If no backup file is found, the empty array does not match the text and the report shows 0.
    const QStringList backups = QDir(automatic_backup::folder()).entryList(QDir::Files);
    const QByteArray backup =
        backups.isEmpty()
            ? QByteArray()
            : corvane::readWholeFile(QDir(automatic_backup::folder()).filePath(backups.first()));
    report(QStringLiteral("backup bytes equal the imported text"), backup == expected ? 1 : 0,
           QStringLiteral("(1 = yes)"));
    report(QStringLiteral("import and clear peak memory"), peakMiB(), QStringLiteral("MiB"));
    tab.reset();
    QDir::setCurrent(previous);
    closeStores();
    return 0;
}

namespace {

// The two calendar files of 10,000 lines, each beside the bare write of its cells (the same bytes
// and the same safe save).
void calendarFiles(const QString& folderPath)
{
    // The two calendar files of 10,000 lines.
    Json holidays = Json::array();
    QList<system_management::WorkDayPair> pairs;
    // Each entry covers three days and starts one day after the one before, so neighbours overlap.
    // Entry 0 runs from 2020-01-01 to 2020-01-03 as "工作日", entries 1 and 2 are "休息日", and the last
    // one starts on 2047-05-18.
    for (int i = 0; i < 10000; ++i) {
        const QDate day = QDate(2020, 1, 1).addDays(i);
        Json entry = Json::object();
        entry["id"] = std::to_string(i);
        entry["startDate"] = day.toString(Qt::ISODate).toStdString();
        entry["endDate"] = day.addDays(2).toString(Qt::ISODate).toStdString();
        entry["type"] = i % 3 ? "休息日" : "工作日";
        holidays.push_back(entry);
        pairs.append({QStringLiteral("周六"), i % 2 ? QStringLiteral("上午") : QStringLiteral("全天")});
    }
    const QString path = QDir(folderPath).filePath(QStringLiteral("calendar.csv"));
    // Gives the median of five runs in milliseconds, so one slow run does not move the figure.
    const auto timeMs = [](const std::function<void()>& step) {
        QList<double> times;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            step();
            times.append(double(timer.nsecsElapsed()) / 1e6);
        }
        return median(times);
    };
    // The bytes come from a function and not from a ready array, so that building the CSV text is
    // part of each timed export.
    for (const auto& [kindName, bytesOf, kindForm] :
         {std::tuple{QStringLiteral("holiday"),
                     std::function<QByteArray()>([&] { return system_management::holidayCsv(holidays); }),
                     system_management::holidayCsvKind({}).form},
          std::tuple{QStringLiteral("working-day"),
                     std::function<QByteArray()>([&] { return system_management::workDayCsv(pairs); }),
                     system_management::workDayCsvKind().form}}) {
        // Plain local copies of the bindings for the lambdas below, because not every compiler
        // lets a lambda capture a structured binding.
        const QString name = kindName;
        const std::function<QByteArray()> bytes = bytesOf;
        const corvane::CsvFileForm form = kindForm;
        // The peer: the same bytes from the file's cells by one plain loop, in the same safe save.
        const QList<QStringList> cells = cellsOfCsv(bytes(), form);
        // The ratio below means something only if both sides produce the same file, so this is
        // checked before the timing.
        report(name + QStringLiteral(" CSV bare bytes equal the export's"),
               bareCsvBytes(cells, form) == bytes() ? 1 : 0, QStringLiteral("(1 = yes)"));
        const auto exportFile = [&] { corvane::writeWholeFile(path, bytes()); };
        const double ours = timeMs(exportFile);
        const double plain = timeMs([&] { bareCsvWrite(path, cells, form); });
        report(name + QStringLiteral(" CSV export of 10,000 lines"), ours, QStringLiteral("ms"));
        report(name + QStringLiteral(" bare write of the same cells"), plain, QStringLiteral("ms"));
        report(name + QStringLiteral(" export / bare write"), ours / plain, QStringLiteral("x"),
               QStringLiteral("<= 1.5"));
        // The bare peer wrote to this path last; exporting again makes the import read the
        // program's own file.
        exportFile();
        const double read = timeMs([&] {
            const QByteArray file = corvane::readWholeFile(path);
            if (name == u"holiday")
                system_management::readHolidayCsv(file,
                                                  [] { return corvane::Clock().currentMsecsSinceEpoch(); });
            else
                system_management::readWorkDayCsv(file);
        });
        report(name + QStringLiteral(" CSV import of 10,000 lines"), read, QStringLiteral("ms"),
               QStringLiteral("<= 100"));
    }
}

// The bare peer of the recount: the rows that it reads, by the same condition, their count
// columns stepped through and, with `write`, each row's days taken back by the 100 that the
// bench added, by one prepared UPDATE in one transaction. The rows it wrote.
int bareRecount(int year, bool write)
{
    std::function<int(QSqlDatabase&)> job = [year, write](QSqlDatabase& db) {
        sqlite3* handle = corvane::sqliteHandle(db);
        const auto check = [handle](int status) {
            if (status != SQLITE_OK && status != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(handle));
        };
        sqlite3_stmt* read = nullptr;
        // Picks the records that touch the year, and those whose dates are not in the form
        // YYYY-MM-DD, for which comparing text says nothing about the order of days. For 2025, a
        // leave from 2024-12-30 to 2025-01-02 is read, while one ending on 2024-12-31 is not.
        check(sqlite3_prepare_v2(
            handle,
            "SELECT id, leave_type, start_date, start_period, end_date, end_period, days FROM leave_records "
            "WHERE (end_date >= ? AND start_date < ?) OR NOT (start_date GLOB "
            "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND end_date GLOB "
            "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')",
            -1, &read, nullptr));
        // SQLITE_STATIC makes SQLite use these bytes without copying them, so both arrays must
        // live until the statement has been finalized.
        const QByteArray first = QStringLiteral("%1-01-01").arg(year).toUtf8();
        const QByteArray next = QStringLiteral("%1-01-01").arg(year + 1).toUtf8();
        check(sqlite3_bind_text(read, 1, first.constData(), int(first.size()), SQLITE_STATIC));
        check(sqlite3_bind_text(read, 2, next.constData(), int(next.size()), SQLITE_STATIC));
        std::vector<std::pair<sqlite3_int64, double>> rows;
        qint64 bytes = 0;
        int status = SQLITE_ROW;
        while ((status = sqlite3_step(read)) == SQLITE_ROW) {
            // Fetches the five text columns as a recount would have to. Their summed length is
            // tested below, so the reads have a visible use.
            for (int column = 1; column <= 5; ++column) {
                sqlite3_column_text(read, column);
                bytes += sqlite3_column_bytes(read, column);
            }
            rows.emplace_back(sqlite3_column_int64(read, 0), sqlite3_column_double(read, 6));
        }
        // The loop also ends on an error, and this is where such an error is told apart from the
        // normal end of the rows.
        check(status);
        sqlite3_finalize(read);
        if (bytes == 0 || !write)
            return 0;
        // One transaction around the loop, since otherwise each UPDATE would be committed by
        // itself and the commits would dominate the time.
        check(sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr));
        sqlite3_stmt* update = nullptr;
        check(sqlite3_prepare_v2(handle, "UPDATE leave_records SET days = ? WHERE id = ?", -1, &update,
                                 nullptr));
        for (const auto& [id, days] : rows) {
            // Right only for rows that have just been spoiled: 3 days became 103 and go back to 3.
            // Running it twice would leave -97.
            sqlite3_bind_double(update, 1, days - 100);
            sqlite3_bind_int64(update, 2, id);
            check(sqlite3_step(update));
            // A stepped statement must be reset before new values can be bound to it for the next
            // row.
            sqlite3_reset(update);
        }
        sqlite3_finalize(update);
        check(sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr));
        return int(rows.size());
    };
    return corvane::test::waitFor(benchDatabase().run<int>(std::move(job)), 600000);
}

int holidayRecount(const QStringList&)
{
    QTemporaryDir folder;
    // First, before the workplace fills the heap.
    calendarFiles(folder.path());
    openStores(folder.path());
    WorkplaceShape shape;
    shape.employees = 5000;
    shape.leaveRecords = 200000;
    const Workplace workplace = generateWorkplace(shape);
    corvane::test::waitFor(benchDatabase().batchInsertEmployees(workplace.employees), 600000);
    corvane::test::waitFor(benchDatabase().batchInsertLeaveRecords(workplace.leaveRecords), 600000);
    const Json calendar = holidayCalendar(shape.today.year());
    corvane::test::waitFor(benchStorage().saveHolidayRecords(calendar), 60000);
    // Fixes the program's time at 10:00 on the workplace's own day, so that its current year is
    // the one the records were generated for, whatever the real date.
    benchStorage().useClock(
        corvane::Clock([today = shape.today] { return Moment(QDateTime(today, QTime(10, 0))); }));
    const int year = shape.today.year();
    // Bring every record to its count once, so that the "none" runs change nothing.
    corvane::test::waitFor(year_recount::recountYear(benchStorage(), year), 600000);

    QList<double> every;
    QList<double> none;
    QList<double> bareEvery;
    QList<double> bareNone;
    int changed = 0;
    int touched = 0;
    int bareWritten = 0;
    // Dates are stored as ISO text, so comparing strings compares days. Adding 100 makes the
    // stored days of each matching record differ from its count, which forces the recount to write
    // it.
    const QString spoil =
        QStringLiteral("UPDATE leave_records SET days = days + 100 WHERE end_date >= '%1-01-01' "
                       "AND start_date < '%2-01-01'")
            .arg(year)
            .arg(year + 1);
    const auto spoilCounts = [&spoil] {
        std::function<void(QSqlDatabase&)> job = [spoil](QSqlDatabase& db) { corvane::execSql(db, spoil); };
        corvane::test::waitFor(benchDatabase().run<void>(std::move(job)), 600000);
    };
    // The order within a round matters. The first recount repairs the spoiled days, which is why
    // the second finds nothing to change; the bare peer then gets freshly spoiled rows, and its
    // write leaves the table ready for its read-only pass and the next round. Spoiling stays
    // outside the timed spans.
    for (int run = 0; run < 5; ++run) {
        spoilCounts();
        QElapsedTimer timer;
        timer.start();
        const year_recount::Outcome all =
            corvane::test::waitFor(year_recount::recountYear(benchStorage(), year), 600000);
        every.append(double(timer.nsecsElapsed()) / 1e9);
        changed = all.changed;
        timer.restart();
        const year_recount::Outcome unchanged =
            corvane::test::waitFor(year_recount::recountYear(benchStorage(), year), 600000);
        none.append(double(timer.nsecsElapsed()) / 1e9);
        touched = unchanged.changed;

        spoilCounts();
        timer.restart();
        bareWritten = bareRecount(year, true);
        bareEvery.append(double(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        bareRecount(year, false);
        bareNone.append(double(timer.nsecsElapsed()) / 1e9);
    }
    report(QStringLiteral("records of the year recounted and written"), changed, QStringLiteral("records"));
    report(QStringLiteral("records written by the bare peer"), bareWritten, QStringLiteral("records"));
    report(QStringLiteral("recount, every count changed"), median(every), QStringLiteral("s"),
           QStringLiteral("<= 1"));
    report(QStringLiteral("bare peer, every row written"), median(bareEvery), QStringLiteral("s"));
    report(QStringLiteral("recount / bare peer, every count changed"), median(every) / median(bareEvery),
           QStringLiteral("x"), QStringLiteral("<= 1.5"));
    // The number written in the last unchanged run is put into the label, so a reader can see
    // whether that run really had nothing to write.
    report(QStringLiteral("recount, no count changed (written: ") + QString::number(touched) +
               QLatin1Char(')'),
           median(none), QStringLiteral("s"), QStringLiteral("<= 0.3"));
    report(QStringLiteral("bare peer, rows read only"), median(bareNone), QStringLiteral("s"));
    report(QStringLiteral("recount / bare peer, no count changed"), median(none) / median(bareNone),
           QStringLiteral("x"), QStringLiteral("<= 1.5"));
    // The stores are shared by the whole process, so the fixed time must not stay behind for what
    // runs next.
    benchStorage().useClock(corvane::Clock());

    // Comes before the temporary folder, which holds these stores, is removed at the end of the
    // function.
    closeStores();
    return 0;
}

} // namespace

} // namespace corvane::bench

CORVANE_BENCH(
    "holiday_recount",
    "recount of the current year over 5,000 employees and 200,000 leave records; holiday and working-day "
    "CSV files of 10,000 lines",
    corvane::bench::holidayRecount);
