// The query tab over the synthetic workplace: 5,000 employees, 500,000 leave records over
// ten years, a ten-year holiday calendar. The rules alone, and the real tab on the real
// database worker and storage: its load, a search or a sort to the first rows painted, the
// statistics to the cards painted, keystrokes. Medians of five.

#include "bench.h"
#include "server_peer.h"
#include "ui_timing.h"
#include "workplace.h"

#include "core/background_pool.h"
#include "core/clock.h"
#include "core/wait.h"
#include "services/compensatory_balance.h"
#include "services/database_service.h"
#include "services/leave_calculation_service.h"
#include "services/storage_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/data_query/query_form_card.h"
#include "widgets/data_query/query_results_model.h"
#include "widgets/data_query/query_search_rules.h"
#include "widgets/data_query/query_statistics_rules.h"
#include "widgets/data_query/query_statistics_view.h"
#include "widgets/data_query_tab.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using corvane::bench::report;
using namespace data_query;

// 500,000 records over 5,000 employees make an average of 100 each.
const corvane::bench::WorkplaceShape kShape{5000, 500000};
constexpr int kParentalEntitlements = 1000;

// Runs the step five times and gives the middle time: 9, 4, 7, 5 and 6 ms sort to 4, 5, 6, 7 and
// 9, which gives 6. One slow round thus has no weight. Results that the step stores in a captured
// variable come from the last round.
double medianMs(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

// ---- The real tab ----

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
public:
    // The counter becomes a child of the widget it watches, so it is deleted with that widget and
    // needs no other owner.
    explicit PaintCounter(QWidget* watched)
        : QObject(watched)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    // Sees the event before the widget does. It returns false so that the widget still gets it;
    // true would swallow the paint and leave the widget blank.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The workplace stored in a fresh database, the clock on its last day, and the tab shown
// with its first load done.
class StoredWorkplace {
public:
    // On the database server when `server` names one, else in a file.
    explicit StoredWorkplace(const std::optional<corvane::ServerSettings>& server = std::nullopt)
    {
        // Set before the storage and the tab are started, so that whatever they derive from
        // today's date agrees with the generated records and not with the day of the run.
        benchStorage().useClock(
            corvane::Clock([] { return corvane::Moment(QDateTime(kShape.today, QTime(9, 0))); }));
        DatabaseEnvironment environment = DatabaseEnvironment::system();
        const QString path = _folder.path();
        // The path is captured by value, because the service may call these functions after the
        // constructor has returned.
        environment.workingDirectory = [path] { return path; };
        environment.documentsDirectory = [path] { return path; };
        environment.server = server;
        benchDatabase().reopenWith(environment);
        // Follows the reopening, so that the storage starts on the new database. The preferences
        // go into the same temporary folder.
        corvane::test::waitFor(benchStorage().init(_folder.filePath(QStringLiteral("preferences.ini"))),
                               60000);
        place = corvane::bench::generateWorkplace(kShape);
        corvane::test::waitFor(benchDatabase().batchInsertEmployees(place.employees), 600000);
        corvane::test::waitFor(benchDatabase().batchInsertLeaveRecords(place.leaveRecords), 600000);
        corvane::test::waitFor(
            benchStorage().saveHolidayRecords(corvane::bench::holidayCalendar(kShape.today.year())), 60000);
        // One employee in five holds an entitlement: the others are looked up by id and name
        // in vain, the dearest case.
        corvane::test::waitFor(benchStorage().saveParentalLeaveInfos(parentalEntitlements()), 60000);
        // Created only after everything is stored, so that its first load finds the whole
        // workplace.
        tab = std::make_unique<DataQueryTab>(benchTabServices());
        tab->resize(1400, 900);
        tab->show();
        // The tab loads in the background, so events must be handled until it reports the end; the
        // results and cards are used only after that.
        waitUntil([this] { return !tab->isLoading(); });
        form = tab->findChild<QueryFormCard*>();
        table = tab->findChild<QueryResultsView*>(QStringLiteral("queryResultsTable"));
        cards = tab->findChild<StatisticsCardsView*>();
        // The counters sit on the viewports because a scrolling view draws its contents there, and
        // the paint events of its contents go to the viewport and not to the view.
        tablePaints = new PaintCounter(table->viewport());
        cardPaints = new PaintCounter(cards->viewport());
    }
    // The tab goes first, while the database and the clock it works with are still in place. The
    // services are shared, so they are then put back to the system's environment and the real
    // clock.
    ~StoredWorkplace()
    {
        tab.reset();
        benchDatabase().reopenWith(DatabaseEnvironment::system());
        benchStorage().useClock(corvane::Clock());
    }
    // A copy would hold pointers into another object's tab, and its destructor would put the
    // shared services back a second time.
    StoredWorkplace(const StoredWorkplace&) = delete;
    // Works from the generated employees, so it may be called only once the workplace has been
    // made. The storage and the rules measured alone both get their entitlements from here.
    corvane::Json parentalEntitlements() const
    {
        return corvane::bench::parentalEntitlements(place.employees, kParentalEntitlements, 5);
    }
    StoredWorkplace& operator=(const StoredWorkplace&) = delete;

    // Handles events until the condition holds, in turns of about 5 ms, checking it between turns.
    // After 120 seconds it returns without an error, so a step that never finishes shows up as a
    // time of about 120,000 ms.
    static void waitUntil(const std::function<bool()>& done)
    {
        QElapsedTimer limit;
        limit.start();
        while (!done() && limit.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Brings a part of the page into view, so that what it paints is painted.
    void showPart(const QString& name)
    {
        // Handles pending layout work first, since the position read below is right only once the
        // page has its final sizes.
        QCoreApplication::processEvents();
        auto* part = tab->findChild<QWidget*>(name);
        // The top of the part, in the coordinates of the scrolled page, is the scroll value that
        // brings it to the upper edge. The name must belong to a widget of the tab.
        tab->scrollArea()->verticalScrollBar()->setValue(
            part->mapTo(tab->scrollArea()->widget(), QPoint()).y());
        // Lets the paints caused by scrolling happen now, so that a later measurement does not
        // take them for its own.
        QCoreApplication::processEvents();
    }
    // Runs a step and gives the milliseconds until the counter has counted a new paint.
    static double untilPainted(const std::function<void()>& step, PaintCounter* counter)
    {
        // Read before the step, because the step may paint before it returns. The counter rises
        // just before the widget draws, but the event loop returns only after the drawing, so the
        // painting is part of the time.
        const int before = counter->count;
        QElapsedTimer timer;
        timer.start();
        step();
        waitUntil([&] { return counter->count > before; });
        return double(timer.nsecsElapsed()) / 1e6;
    }

    // Declared first and therefore destroyed last: the folder is deleted only after the destructor
    // has moved the database off it and the other members are gone.
    QTemporaryDir _folder;
    corvane::bench::Workplace place;
    std::unique_ptr<DataQueryTab> tab;
    // This pointer and the ones below refer to objects inside the tab and become invalid when it
    // is reset.
    QueryFormCard* form = nullptr;
    QueryResultsView* table = nullptr;
    StatisticsCardsView* cards = nullptr;
    PaintCounter* tablePaints = nullptr;
    PaintCounter* cardPaints = nullptr;
};

// Clicks the box as a user would, so that the handlers of a click run. A click toggles, so it is
// made only when the state differs from the one wanted.
void setYearFilter(StoredWorkplace& w, bool on)
{
    if (w.form->yearFilter->isChecked() != on)
        w.form->yearFilter->click();
}

// Times the tab's refresh against the bare reads of the same two tables, taken in turns, and
// records the longest time the event loop was held up.
int loadSection(const QStringList& args)
{
    // "--server": the same on the database server, beside psql copying both tables out.
    std::optional<corvane::ServerSettings> server;
    if (args.contains(QStringLiteral("--server"))) {
        // Without a usable server the section is passed over and counts as a success.
        const auto cluster = corvane::bench::benchCluster(QStringLiteral("query-load --server"));
        if (!cluster)
            return 0;
        server = corvane::bench::freshDatabase(*cluster, QStringLiteral("corvane_bench_query_load"));
    }
    StoredWorkplace w(server);
    // The peer: the two bulk reads of the same data alone, without the tab. Its rounds take
    // turns with the tab's loads, so that both are timed in the same minutes. The tab holds
    // its shown lists through the next load and frees the replaced ones after it; each peer
    // round reads while the tab holds the same lists, and frees its own after its time is
    // taken.
    DatabaseService& database = benchDatabase();
    // Makes the two reads one after the other and hands the lists to nobody, so it shows the cost
    // of the data alone.
    const auto peerRead = [&] {
        QElapsedTimer timer;
        timer.start();
        std::pair<QList<Employee>, QList<LeaveRecord>> read;
        read.first = corvane::test::waitFor(database.getAllEmployees(), 600000);
        read.second = corvane::test::waitFor(database.getAllLeaveRecords(), 600000);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    QList<double> loads;
    std::vector<double> readTimes;
    std::vector<double> ratios;
    double stall = 0;
    // The first of six rounds warms up the caches and is thrown away, which leaves five for the
    // medians.
    for (int run = 0; run < 6; ++run) {
        // Each load starts as a user's would: after the last one's work in the background
        // (the other sort keys, freeing the lists it replaced) has ended.
        // (Polled: the pool's waitForDone would end its kept threads.)
        while (corvane::backgroundPool().activeThreadCount() > 0)
            QThread::msleep(1);
        QElapsedTimer timer;
        timer.start();
        bool ended = false;
        // Connected before the refresh starts, so that the signal cannot be missed. The handler
        // writes to a variable of this round, so it is disconnected before the round ends.
        const auto connection =
            QObject::connect(w.tab.get(), &DataQueryTab::dataRefreshed, [&] { ended = true; });
        const double runStall =
            corvane::bench::longestStall([&] { w.tab->refreshData(); }, [&] { return ended; });
        QObject::disconnect(connection);
        const double load = double(timer.nsecsElapsed()) / 1e6;
        // Lets the work that the load left in the background finish, so that the peer does not
        // share the processor with it.
        while (corvane::backgroundPool().activeThreadCount() > 0)
            QThread::msleep(1);
        const double read = peerRead();
        if (run > 0) {
            loads.append(load);
            readTimes.push_back(read);
            // Load and read of one round are divided at once, so a slow spell that hits both
            // cancels out: 220 ms against 200 ms gives 1.1, as 110 against 100 does.
            ratios.push_back(load / read);
            // The worst stall of the five rounds and not a median, because a single freeze is
            // enough for a user to notice.
            stall = std::max(stall, runStall);
        }
    }
    const double load = corvane::bench::median(loads);
    report(QStringLiteral("%1load of %2 employees and %3 records")
               .arg(server ? QStringLiteral("server ") : QString())
               .arg(w.place.employees.size())
               .arg(w.place.leaveRecords.size()),
           load, QStringLiteral("ms"), server ? QStringLiteral("< 2000 ms") : QStringLiteral("< 1500 ms"));
    if (server) {
        // Copies to /dev/null, so that psql has to fetch and format the rows but writes nothing to
        // disk.
        const double psql = medianMs([&] {
            for (const QString& table : {QStringLiteral("employees"), QStringLiteral("leave_records")})
                corvane::bench::runPsql(*server, QStringLiteral("\\copy %1 (%2) TO '/dev/null'")
                                                     .arg(table, corvane::bench::copyColumns(table)));
        });
        report(QStringLiteral("  psql \\copy of both tables to /dev/null"), psql, QStringLiteral("ms"));
        report(QStringLiteral("  server load / psql"), load / psql, QStringLiteral("x"),
               QStringLiteral("<= 1.5"));
    }
    report(QStringLiteral("load, longest UI stall"), stall, QStringLiteral("ms"), QStringLiteral("< 16 ms"));
    const double reads = corvane::bench::median(readTimes);
    report(QStringLiteral("  peer: getAllEmployees and getAllLeaveRecords alone"), reads,
           QStringLiteral("ms"));
    // The absolute target above depends on the machine; these hold on any.
    report(QStringLiteral("  load / peer"), load / reads, QStringLiteral("x"), QStringLiteral("<= 1.1"));
    report(QStringLiteral("  load / peer, median of the pairs' ratios"), corvane::bench::median(ratios),
           QStringLiteral("x"), QStringLiteral("<= 1.1"));
    std::shared_ptr<const QueryData> data;
    report(QStringLiteral("  of it: look-ups and sort keys, away from the UI thread"), medianMs([&] {
               // The last build stays in the outer variable. Each later round thus frees the one
               // before it when it stores its own, and that cost is part of the time.
               auto built = std::make_shared<const QueryData>(w.place.employees, w.place.leaveRecords);
               built->prepareSortKeys();
               data = built;
           }),
           QStringLiteral("ms"));
    // The targets are only printed beside the figures; missing one does not make the section fail.
    return 0;
}

// Measures searches, sorts and keystrokes through the form and table of the tab. The order
// matters, because the year filter and the last result carry over from step to step.
int tabSearchSection(StoredWorkplace& w)
{
    setYearFilter(w, true);
    w.form->query->click(); // the results card gets its height once
    // A table scrolled out of sight gets no paint events, and each measurement below would then
    // wait until its time limit.
    w.showPart(QStringLiteral("resultsCard"));
    const auto searchTimes = [&](const QString& name) {
        QList<double> times;
        for (int run = 0; run < 6; ++run) {
            const double ms = StoredWorkplace::untilPainted([&] { w.form->query->click(); }, w.tablePaints);
            // The first round is left out, as in the load.
            if (run > 0)
                times.append(ms);
        }
        // The number of results is read after the rounds, so it belongs to the conditions just
        // measured.
        report(name + QStringLiteral(", to the first rows painted (%1 results)")
                          .arg(w.tab->resultPositions().size()),
               corvane::bench::median(times), QStringLiteral("ms"), QStringLiteral("< 50 ms"));
    };
    searchTimes(QStringLiteral("tab search, default conditions"));
    setYearFilter(w, false);
    searchTimes(QStringLiteral("tab search, year filter off"));
    const auto sortTimes = [&](const QString& name, int column) {
        QList<double> times;
        for (int run = 0; run < 6; ++run) {
            // Sends the header's signal directly, so the handling of a real mouse click is not
            // part of the time.
            const double ms = StoredWorkplace::untilPainted(
                [&] { emit w.table->horizontalHeader()->sectionClicked(column); }, w.tablePaints);
            if (run > 0)
                times.append(ms);
        }
        report(name, corvane::bench::median(times), QStringLiteral("ms"), QStringLiteral("< 50 ms"));
    };
    // The year filter is still off from the search above, so both sorts work on that wider result.
    sortTimes(QStringLiteral("tab re-sort by 姓名, year filter off, to the rows painted"), 1);
    sortTimes(QStringLiteral("tab re-sort by 天数, year filter off, to the rows painted"), 7);
    setYearFilter(w, true);

    // Supplies two texts for the name field, its first character and the whole name, as a user
    // typing it would pass through them.
    const QString name = w.place.employees.at(17).name;
    for (const auto& [field, label, texts] :
         {std::tuple{w.form->employeeId, QStringLiteral("员工ID"),
                     QStringList{QStringLiteral("1"), QStringLiteral("12")}},
          std::tuple{w.form->employeeName, QStringLiteral("姓名"), QStringList{name.left(1), name}}}) {
        // The bindings of the loop are copied into the lambda under their own names, since
        // compilers before C++20 do not let a lambda capture them directly.
        corvane::bench::timeSteps(
            label + QStringLiteral(" keystroke"),
            [&, field = field, texts = texts](int run) {
                // Alternates between the two texts, so that each step really changes the field.
                field->setText(texts.at(run % 2));
                // setText does not send textEdited, which is kept for a user's typing, so the
                // signal is sent by hand to start the tab's reaction.
                emit field->textEdited(texts.at(run % 2));
            },
            QStringLiteral("< 16 ms"));
        // Clears the field and announces it, so that the next field is measured without this one's
        // condition.
        field->setText(QString());
        emit field->textEdited(QString());
    }
    return 0;
}

// Measures the tab first and then the same rules called directly on the same data, which shows how
// much of a search is the rules and how much the tab and its painting.
int searchSection(const QStringList&)
{
    StoredWorkplace w;
    tabSearchSection(w);
    const corvane::bench::Workplace& place = w.place;
    std::shared_ptr<const QueryData> data;
    // Each round after the first also frees the look-ups of the round before, since all of them
    // store into the same variable.
    corvane::bench::report(
        QStringLiteral("per-load look-ups of %1 records").arg(place.leaveRecords.size()),
        medianMs([&] { data = std::make_shared<const QueryData>(place.employees, place.leaveRecords); }),
        QStringLiteral("ms"));
    const QueryConditions defaults = QueryConditions::defaults(kShape.today.year());
    // Done before the timing, so that preparing the keys stays out of the searches and sorts
    // below.
    data->prepareSortKeys();
    SearchOutcome found;
    corvane::bench::report(QStringLiteral("search, default conditions"),
                           medianMs([&] { found = performSearch(*data, defaults); }), QStringLiteral("ms"),
                           QStringLiteral("< 50 ms with the first rows painted"));
    corvane::bench::report(QStringLiteral("  results"), double(found.results.size()),
                           QStringLiteral("records"));
    // Differs from the default conditions only in the year filter, so the two times show what the
    // wider result costs.
    QueryConditions all = defaults;
    all.yearFilterEnabled = false;
    SearchOutcome everything;
    corvane::bench::report(QStringLiteral("search, year filter off"),
                           medianMs([&] { everything = performSearch(*data, all); }), QStringLiteral("ms"),
                           QStringLiteral("< 50 ms with the first rows painted"));
    corvane::bench::report(QStringLiteral("  results"), double(everything.results.size()),
                           QStringLiteral("records"));
    QueryConditions filtered = defaults;
    filtered.employeeIdText = QStringLiteral("1");
    filtered.daysConditionText = QStringLiteral(">= 1");
    corvane::bench::report(QStringLiteral("search, id and days conditions"),
                           medianMs([&] { (void)performSearch(*data, filtered); }), QStringLiteral("ms"));
    // The first sort of a column builds its keys for the load; later ones reuse them.
    QElapsedTimer timer;
    // Timed once and not as a median, because only one sort can be the first. Copying the results
    // is part of this time.
    timer.start();
    std::vector<int> sorted = everything.results;
    sortResults(*data, sorted, 1, true);
    corvane::bench::report(
        QStringLiteral("first sort by name of %1 results (keys built at load)").arg(sorted.size()),
        double(timer.nsecsElapsed()) / 1e6, QStringLiteral("ms"));
    corvane::bench::report(QStringLiteral("re-sort by name, year filter off"), medianMs([&] {
                               // Starts again from the search's own order in each round; sorting
                               // an already sorted list could take a different time. The copy is
                               // counted as well.
                               sorted = everything.results;
                               sortResults(*data, sorted, 1, false);
                           }),
                           QStringLiteral("ms"), QStringLiteral("< 50 ms"));
    corvane::bench::report(QStringLiteral("re-sort by days, default result"), medianMs([&] {
                               sorted = found.results;
                               sortResults(*data, sorted, 7, true);
                           }),
                           QStringLiteral("ms"), QStringLiteral("< 50 ms"));
    return 0;
}

// Measures the statistics through the tab, then the database reads they need, and at last the
// calculation alone on data put together in memory.
int statisticsSection(const QStringList&)
{
    StoredWorkplace w;
    setYearFilter(w, true);
    w.form->query->click();
    // The cards must exist before the page is scrolled to them, since the layout depends on their
    // number.
    StoredWorkplace::waitUntil([&] { return w.cards->cards()->rowCount() > 0; });
    w.showPart(QStringLiteral("statisticsCard"));
    QList<double> computed;
    QList<double> painted;
    for (int run = 0; run < 6; ++run) {
        bool shown = false;
        double shownMs = 0;
        QElapsedTimer timer;
        // Connected before the click. The handler notes the moment the statistics are announced,
        // which comes before the wait for their paint has ended.
        const auto connection = QObject::connect(w.tab.get(), &DataQueryTab::statisticsShown, [&] {
            shown = true;
            shownMs = double(timer.nsecsElapsed()) / 1e6;
        });
        const int before = w.cardPaints->count;
        timer.start();
        w.form->query->click();
        // Waits for both conditions: a paint alone may belong to an earlier state of the cards,
        // and the signal alone does not show that they have been drawn.
        StoredWorkplace::waitUntil([&] { return shown && w.cardPaints->count > before; });
        // The handler refers to variables of this round, so it must be gone before they are.
        QObject::disconnect(connection);
        if (run > 0) {
            computed.append(shownMs);
            painted.append(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    report(QStringLiteral("tab statistics of the default result, search to cards shown (%1 cards)")
               .arg(w.cards->cards()->rowCount()),
           corvane::bench::median(computed), QStringLiteral("ms"));
    report(QStringLiteral("tab statistics, search to cards painted"), corvane::bench::median(painted),
           QStringLiteral("ms"), QStringLiteral("< 300 ms"));
    const TabServices services = benchTabServices();
    // Done once as a whole, then repeated for the three parts that follow, so that a slow read can
    // be traced to its source.
    report(QStringLiteral("  of it: the reads before (calendar, overtime, 补休 records)"),
           medianMs([&] { (void)corvane::test::waitFor(services.readQueryStatistics(kShape.today), 60000); }),
           QStringLiteral("ms"));
    report(QStringLiteral("    the calendar"), medianMs([&] {
               (void)corvane::test::waitFor(LeaveCalculationService::readLeaveCalendar(benchStorage()),
                                            60000);
           }),
           QStringLiteral("ms"));
    report(QStringLiteral("    the 补休 records"), medianMs([&] {
               // Asks for two calendar years, from 1 January of the year before to 31 December of
               // the workplace's own.
               LeaveRecordQuery query;
               query.leaveTypes = QStringList{QStringLiteral("补休")};
               query.startDate = corvane::Moment::fromDate(QDate(kShape.today.year() - 1, 1, 1));
               query.endDate = corvane::Moment::fromDate(QDate(kShape.today.year(), 12, 31));
               (void)corvane::test::waitFor(benchDatabase().queryLeaveRecords(query), 60000);
           }),
           QStringLiteral("ms"));
    report(QStringLiteral("    the overtime index"), medianMs([&] {
               (void)corvane::test::waitFor(compensatory_balance::storedOvertimeIndex(benchStorage()), 60000);
           }),
           QStringLiteral("ms"));
    const corvane::bench::Workplace& place = w.place;
    // Filled by hand with what the tab would read from the storage, so that the time below
    // contains no database work.
    StatisticsInput input;
    input.data = std::make_shared<const QueryData>(place.employees, place.leaveRecords);
    input.today = kShape.today;
    input.selectedYears = {kShape.today.year()};
    input.results = performSearch(*input.data, QueryConditions::defaults(kShape.today.year())).results;
    sortResults(*input.data, input.results, 13, false);
    // Uses the same holidays as the stored calendar, with no extra working days.
    input.calendar = LeaveCalendar(corvane::bench::holidayCalendar(kShape.today.year()), QStringList());
    input.parentalLeaveInfos = ParentalLeaveInfo::listFromJson(w.parentalEntitlements());
    // Picks the 补休 records that end in the previous year or later. This is done outside the timing
    // and serves both calculations.
    for (const LeaveRecord& record : place.leaveRecords) {
        if (record.leaveType == QStringLiteral("补休") &&
            record.endDate.date().year() >= kShape.today.year() - 1)
            input.compensatoryRecords.append(record);
    }
    QList<EmployeeStatistics> statistics;
    corvane::bench::report(
        QStringLiteral("statistics of the default result (%1 records, %2 parental entitlements)")
            .arg(input.results.size())
            .arg(input.parentalLeaveInfos.size()),
        medianMs([&] { statistics = computeEmployeeStatistics(input); }), QStringLiteral("ms"),
        QStringLiteral("< 100 ms"));
    corvane::bench::report(QStringLiteral("  employee cards"), double(statistics.size()),
                           QStringLiteral("cards"));
    // Only the years and the results change from here on; the look-ups, calendar, entitlements and
    // 补休 records of the first calculation are used again.
    input.yearFilterEnabled = true;
    input.selectedYears = {kShape.today.year() - 1, kShape.today.year()};
    input.results = performSearch(*input.data,
                                  [&] {
                                      // The lambda is called on the spot to build default
                                      // conditions with the same two years, so that the search and
                                      // the statistics agree on the period.
                                      QueryConditions c = QueryConditions::defaults(kShape.today.year());
                                      c.selectedYears = input.selectedYears;
                                      return c;
                                  }())
                        .results;
    corvane::bench::report(
        QStringLiteral("statistics over two selected years (%1 records)").arg(input.results.size()),
        medianMs([&] { statistics = computeEmployeeStatistics(input); }), QStringLiteral("ms"));
    return 0;
}

} // namespace

CORVANE_BENCH("query-load", "query tab: the load of 5,000 employees and 500,000 records on the real storage",
              loadSection);
CORVANE_BENCH("query-search", "query tab: per-load look-ups, searches and sorts over 500,000 records",
              searchSection);
CORVANE_BENCH("query-statistics", "query tab: per-employee statistics of the default result",
              statisticsSection);
