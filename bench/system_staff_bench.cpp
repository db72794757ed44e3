// The staff sub-tab over 5,000 employees (search keystrokes, a sort, the load into the
// table) and the reference lists' CSV files of 10,000 entries.

#include "bench.h"
#include "csv_peer.h"
#include "ui_timing.h"
#include "workplace.h"

#include "core/csv.h"
#include "core/file_io.h"
#include "core/wait.h"
#include "exchange/option_list_csv.h"
#include "gui/fixed_chooser.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/system_management/employee_management_tab.h"
#include "widgets/system_management/option_list_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

using corvane::bench::longestStall;
using corvane::bench::median;
using corvane::bench::report;
using corvane::bench::timeSteps;

// QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for edits by the user.
// Emitting it by hand runs the slots that listen for typing, so a keystroke is timed with the work
// connected to either signal.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setText(text);
    emit field->textEdited(text);
}

// Needs the database already filled from the same workplace, with at least 18 employees, since the
// name typed below comes from index 17. The filter steps build on each other: each field is
// cleared before the next measurement, so that one starts from the unfiltered table.
void staffBench(const corvane::bench::Workplace& workplace)
{
    EmployeeManagementTab tab(benchTabServices());
    tab.resize(1400, 900);
    tab.show();
    QElapsedTimer wait;
    wait.start();
    // Waits for the tab's first load. The empty-list test also covers the time before loading()
    // turns true, and after 60 seconds the loop gives up and the bench goes on.
    while ((tab.loading() || tab.allEmployees().isEmpty()) && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    tab.findChild<QPushButton*>(QStringLiteral("employeeModeButton"))->click();
    QCoreApplication::processEvents();
    auto* idField = tab.findChild<QLineEdit*>(QStringLiteral("employeeIdField"));
    auto* nameField = tab.findChild<QLineEdit*>(QStringLiteral("employeeNameField"));
    auto* table = tab.findChild<QTableView*>(QStringLiteral("employeeTable"));

    // Keystrokes: a first character (most rows stay), then a second, alternately.
    const QString name = workplace.employees.at(17).name;
    // timeSteps passes runs 0 to 5 and drops run 0, so "12" is the warm-up, runs 1, 3 and 5 type
    // "1", and runs 2 and 4 type "12". The text changes on every run, so no step repeats the
    // filter before it.
    timeSteps(
        QStringLiteral("员工ID keystroke (filter and table)"),
        [&](int run) { typeInto(idField, run % 2 ? QStringLiteral("1") : QStringLiteral("12")); },
        QStringLiteral("< 16 ms"));
    typeInto(idField, QString());
    timeSteps(
        QStringLiteral("姓名 keystroke (filter and table)"),
        [&](int run) { typeInto(nameField, run % 2 ? name.left(1) : QString()); }, QStringLiteral("< 16 ms"));
    typeInto(nameField, QString());
    report(QStringLiteral("rows shown while sorting"), double(table->model()->rowCount()),
           QStringLiteral("rows"));
    // Emitting the header's signal runs the slots connected to it without a mouse event; timeSteps
    // then processes the repaint inside the measured time.
    timeSteps(
        QStringLiteral("sort by 姓名 (5,000 rows)"),
        [&](int) { emit table->horizontalHeader()->sectionClicked(1); }, QStringLiteral("< 16 ms"));

    QList<double> loads;
    double stall = 0;
    for (int run = 0; run < 6; ++run) {
        QElapsedTimer timer;
        timer.start();
        double shownAt = 0;
        // longestStall calls loadEmployees, then tests the second lambda after each turn of the
        // event loop. Its one-millisecond ticker keeps waking the loop, so shownAt is taken within
        // about one turn of loading() becoming false. This relies on loading() being true already
        // when loadEmployees returns.
        const double runStall = longestStall([&] { tab.loadEmployees(); },
                                             [&] {
                                                 if (tab.loading())
                                                     return false;
                                                 shownAt = double(timer.nsecsElapsed()) / 1e6;
                                                 return true;
                                             });
        // Handles events still pending after the load here, so that they don't count towards the
        // next run.
        QCoreApplication::processEvents();
        // Run 0 is the warm-up. The load time is reported as a median, but the stall as the worst
        // of the five runs, because a single freeze is what a user notices.
        if (run > 0) {
            loads.append(shownAt);
            stall = std::max(stall, runStall);
        }
    }
    report(QStringLiteral("_loadEmployees of 5,000 to the table"), median(loads), QStringLiteral("ms"),
           QStringLiteral("<= 300 ms"));
    report(QStringLiteral("_loadEmployees longest UI stall"), stall, QStringLiteral("ms"),
           QStringLiteral("< 16 ms"));
    // The peer: the read of the same employees alone, without the tab.
    QList<double> reads;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        (void)corvane::test::waitFor(benchDatabase().getEmployees(), 60000);
        reads.append(double(timer.nsecsElapsed()) / 1e6);
    }
    report(QStringLiteral("  peer: getEmployees alone"), median(reads), QStringLiteral("ms"));
    // The absolute target above depends on the machine; this one holds on any.
    report(QStringLiteral("  load / peer"), median(loads) / median(reads), QStringLiteral("x"),
           QStringLiteral("<= 5"));
}

void listBench(const QString& folder)
{
    QStringList entries;
    for (int i = 0; i < 10000; ++i)
        entries.append(QStringLiteral("部门名称") + QString::number(i));
    const QString title = QStringLiteral("部门");
    const QString exportPath = folder + QStringLiteral("/export.csv");
    const QString barePath = folder + QStringLiteral("/bare.csv");

    // Every run overwrites the same file. The last one stays on disk, where the peer takes its
    // cells from it and the dialog imports it.
    const double exportMs = timeSteps(QStringLiteral("list CSV export of 10,000 entries"), [&](int) {
        corvane::writeWholeFile(exportPath,
                                corvane::exportCsvFile(system_management::optionListFile(title), entries));
    });
    // The peer: the same cells written by one plain loop and the same safe save (synced,
    // then renamed) as the export's.
    const corvane::CsvFileForm form = system_management::optionListFile(title).form;
    const QList<QStringList> cells = corvane::bench::cellsOfCsv(corvane::readWholeFile(exportPath), form);
    // The ratio below compares like with like only when this reports 1. A 0 is only shown; it
    // doesn't stop the bench or change its exit code.
    report(QStringLiteral("  bare bytes equal the export's"),
           corvane::bench::bareCsvBytes(cells, form) == corvane::readWholeFile(exportPath) ? 1 : 0,
           QStringLiteral("(1 = yes)"));
    const double bareMs = timeSteps(QStringLiteral("bare write of the same cells"),
                                    [&](int) { corvane::bench::bareCsvWrite(barePath, cells, form); });
    report(QStringLiteral("export / bare write"), exportMs / bareMs, QStringLiteral("x"),
           QStringLiteral("<= 1.5"));

    auto chooser = std::make_shared<corvane::test::FixedChooser>();
    chooser->path = exportPath;
    TabServices services;
    services.fileChooser = chooser;
    services.showSnack = [](const QWidget*, const QString&, SnackStyle) {};
    OptionListDialog dialog(title, {}, services);
    dialog.show();
    // One dialog imports the same file six times, so the timed runs start from the list the
    // warm-up left. The count reported afterwards is the list after the last import.
    timeSteps(
        QStringLiteral("list CSV import of 10,000 entries into the dialog"),
        [&](int) { corvane::test::waitFor(dialog.importFromCsv()); }, QStringLiteral("<= 50 ms"));
    report(QStringLiteral("entries imported"), double(dialog.workingCopy().size()),
           QStringLiteral("entries"));
}

int run(const QStringList&)
{
    QTemporaryDir folder;
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    const QString path = folder.path();
    // Both folders point into the temporary directory, and this must happen before the inserts
    // below, so that the synthetic rows go there. The lambdas hold their own copy of the path and
    // so don't depend on this function's variables.
    environment.workingDirectory = [path] { return path; };
    environment.documentsDirectory = [path] { return path; };
    benchDatabase().reopenWith(environment);
    corvane::test::waitFor(benchStorage().init(folder.filePath(QStringLiteral("preferences.ini"))), 60000);
    corvane::bench::WorkplaceShape shape;
    shape.employees = 5000;
    shape.leaveRecords = 200000;
    const corvane::bench::Workplace workplace = corvane::bench::generateWorkplace(shape);
    corvane::test::waitFor(benchDatabase().batchInsertEmployees(workplace.employees), 600000);
    corvane::test::waitFor(benchDatabase().batchInsertLeaveRecords(workplace.leaveRecords), 600000);

    staffBench(workplace);
    listBench(path);
    // Moves the database off the temporary files before the function returns, because the
    // QTemporaryDir destructor then deletes the folder.
    benchDatabase().reopenWith(DatabaseEnvironment::system());
    return 0;
}

} // namespace

CORVANE_BENCH("system_staff",
              "staff sub-tab over 5,000 employees; reference-list CSV files of 10,000 entries", run);
