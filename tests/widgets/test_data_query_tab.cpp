// The data-query tab on the real database worker and storage: the first load, the form,
// its dialogs, the results table, the delete flow, the busy state and the statistics cards.

#include "core/clock.h"
#include "core/storage_fixture.h"
#include "core/wait.h"
#include "gui/gui_test.h"
#include "gui/registration_tab_test.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/common_widgets.h"
#include "widgets/data_query/query_form_card.h"
#include "widgets/data_query/query_form_panel.h"
#include "widgets/data_query/query_results_model.h"
#include "widgets/data_query/query_state.h"
#include "widgets/data_query/query_statistics_view.h"
#include "widgets/data_query_tab.h"
#include "widgets/leave_records_table.h"
#include "widgets/row_actions_delegate.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCompleter>
#include <QCoroSignal>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextDocument>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace corvane::test;
using corvane::Moment;

namespace {

// Holds a load until the gate is destroyed or opens, then reads the real lists (or fails).
class Gate final : public QObject {
    Q_OBJECT
signals:
    // Resumes the loads that are waiting at the moment it is emitted. It leaves no mark behind: a
    // load started later waits for the next emission.
    void opened();
};

// The parameters are taken by value because the coroutine outlives the call: they are kept in its
// frame while it is suspended. For the same reason fail is fixed when the load starts, not when
// the gate opens.
QCoro::Task<QueryTabLists> heldLoad(QPointer<Gate> gate, TabServices real, bool fail,
                                    QueryRecordsRead recordsRead)
{
    // The pointer is null once the gate is deleted, and the load then goes straight on.
    if (gate)
        co_await qCoro(gate.data(), &Gate::opened);
    // The exception is stored in the task and comes out where the load is awaited, as a real read
    // error would.
    if (fail)
        throw std::runtime_error("磁盘已满");
    co_return co_await real.loadQueryLists(std::move(recordsRead));
}

// The real lists with more records after the stored ones, which the tab was not told of.
QCoro::Task<QueryTabLists> loadWithMore(TabServices real, QList<LeaveRecord> more,
                                        QueryRecordsRead recordsRead)
{
    // The services are held by value in the frame, so they are still there when the read finishes
    // and the extra records are appended.
    QueryTabLists lists = co_await real.loadQueryLists(std::move(recordsRead));
    lists.leaveRecords += more;
    co_return lists;
}

QCoro::Task<void> failingDelete(QString)
{
    throw std::runtime_error("数据库已锁定");
    // Not reached, but it is what makes this function a coroutine. Without it the exception would
    // leave the call itself instead of the awaited task.
    co_return;
}

// A whole-day record and the day it was registered.
struct Registered {
    LeaveRecord record;
    // Not stored in the record: storeWorkplace moves the clock to this day before adding the
    // record, and the store stamps it from there.
    QDate on;
};

Registered record(const QString& id, const QString& name, const QString& type, QDate start, QDate end,
                  double days, QDate registered)
{
    return {storedLeave(id, name, type, start, end, days), registered};
}

} // namespace

// Drives the tab through its widgets, found by object name, against a store refilled before each
// test and each data row. Unless a test replaces one of the services, loads and deletes go through
// the real database worker, so their outcome is awaited with the QTRY macros. A search shows its
// rows and message before the click returns, while the statistics cards follow later and are
// announced by statisticsShown.
class TestDataQueryTab final : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> _files;
    // Was given a pointer to the storage, so it has to go before the storage fixture; both cleanup
    // and the order of these members see to that.
    std::unique_ptr<TestClock> _clock;
    std::unique_ptr<DataQueryTab> _tab;
    // Shared with the services handed to the tab, so signing in again before openTab changes the
    // account the tab works under.
    SessionHandle _session;

    // Stores four employees and four records (the clock stands at 2024-03-04 09:00):
    //   张三 E01 事假 5-6 March 2024, 2 days, registered today;
    //   李四 E03 年假 1-2 February 2024, 1.5 days, registered yesterday, reason "<b>x</b>";
    //   张三 E02 病假 29 December 2023, 0.5 days;
    //   王五 E04 (started work in 2023, no annual leave) 事假 4 March 2024, 1 day, registered
    //   a month ago.
    void storeWorkplace()
    {
        _files = std::make_unique<StorageFixture>();
        // The clock is fixed before the storage starts, so nothing in the fixture depends on the
        // real date.
        _clock = std::make_unique<TestClock>(Moment(QDateTime(QDate(2024, 3, 4), QTime(9, 0))),
                                             &corvane::test::storage());
        _files->startStorage();
        _session = std::make_shared<Session>();
        // The last argument is the account type. deleteAsksAndReloads signs in again with 2 to get
        // a query-only account.
        _session->signIn(u"clerk"_s, false, 1);
        for (const Employee& e :
             {employee(u"E01"_s, u"张三"_s, u"办公室"_s), employee(u"E02"_s, u"张三"_s, u"财务科"_s),
              employee(u"E03"_s, u"李四"_s, u"人事科"_s),
              employee(u"E04"_s, u"王五"_s, u"人事科"_s, QDate(2023, 6, 1))})
            wait(corvane::test::database().insertEmployee(e));
        const QDate today(2024, 3, 4);
        Registered annual =
            record(u"E03"_s, u"李四"_s, u"年假"_s, {2024, 2, 1}, {2024, 2, 2}, 1.5, today.addDays(-1));
        annual.record.reason = u"<b>x</b>"_s;
        // The store stamps the creation time from the clock.
        for (const Registered& r :
             {record(u"E01"_s, u"张三"_s, u"事假"_s, {2024, 3, 5}, {2024, 3, 6}, 2, today), annual,
              record(u"E02"_s, u"张三"_s, u"病假"_s, {2023, 12, 29}, {2023, 12, 29}, 0.5, today.addDays(-60)),
              record(u"E04"_s, u"王五"_s, u"事假"_s, {2024, 3, 4}, {2024, 3, 4}, 1, today.addDays(-30))}) {
            // The registration days become 4 March, 3 March, 4 January and 3 February 2024, which
            // puts the newest change first as E01, E03, E04, E02. Many expected lists below rest
            // on that order.
            _clock->set(Moment(QDateTime(r.on, QTime(8, 30))));
            wait(corvane::test::storage().addLeaveRecord(r.record));
        }
        // Set back last, so that the tab opens on 4 March 2024 and takes 2024 as the current year.
        _clock->set(Moment(QDateTime(today, QTime(9, 0))));
    }

    // Returns a value of its own, so a test can replace one service, such as the load or the
    // delete, and leave the others real.
    TabServices tabServices() const
    {
        return TabServices::standard(corvane::test::storage(), corvane::test::accounts(), _session);
    }

    // Without services of its own a test gets the standard ones. With waitForLoad false the
    // function returns while the first load is still under way, for tests that look at that state.
    void openTab(std::optional<TabServices> given = std::nullopt, bool waitForLoad = true)
    {
        _tab = std::make_unique<DataQueryTab>(given ? *given : tabServices());
        _tab->resize(1400, 900);
        // Shown before anything is checked, since isVisible is false for widgets of a hidden
        // window.
        _tab->show();
        // The largest fixture (349,500 records) can take over half a minute to load under the
        // sanitizers on a busy machine; a load that ends is what is checked, not its speed.
        if (waitForLoad)
            QTRY_VERIFY_WITH_TIMEOUT(!_tab->isLoading(), corvane::test::kWorkWait);
    }

    QueryFormCard* form() { return child<QueryFormCard>(_tab.get(), u"queryFormCard"_s); }
    // A hidden box reads as an empty text, so a message left in a box that is no longer shown does
    // not count.
    QString status() { return form()->status->isVisible() ? form()->status->text() : QString(); }
    QueryResultsView* table() { return child<QueryResultsView>(_tab.get(), u"queryResultsTable"_s); }
    // The texts of one column as displayed, from the top row down, so a comparison checks the
    // order as well as the content.
    QStringList column(int column)
    {
        QStringList cells;
        QAbstractItemModel* model = table()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            cells.append(model->index(row, column).data().toString());
        return cells;
    }
    void search() { clickButton(form()->query); }
    // Replaces the whole text in one edit, as typing over a selection does.
    static void overtype(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        // A commit string replaces the selection in a single change of the text. Key presses would
        // pass through partial names, and the form reacts to each of those by looking for matching
        // employees.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(field, &event);
    }
    // A click on the box itself, not on the empty part of a stretched checkbox.
    static void tick(QCheckBox* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    void clickHeader(int section)
    {
        QHeaderView* header = table()->horizontalHeader();
        // Needs at least one row: in an empty table index(0, section) is invalid and the view does
        // not scroll.
        table()->scrollTo(table()->model()->index(0, section)); // the table scrolls sideways
        // Ten pixels inside the section, clear of its edge, where a press would start resizing the
        // column instead of sorting.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    }
    // The click point comes from the delegate that paints the buttons, so it follows their
    // placement. The row must be in view, as nothing is scrolled here.
    void clickRowButton(int row, LeaveRecordsTable::Action action)
    {
        const QRect cell = table()->visualRect(table()->model()->index(row, QueryResultsModel::Actions));
        auto* buttons =
            qobject_cast<RowActionsDelegate*>(table()->itemDelegateForColumn(QueryResultsModel::Actions));
        QVERIFY(buttons);
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                          buttons->buttonRect(cell, action).center());
    }
    bool resultsEmptyShown()
    {
        // Page 0 holds the notice. The label's visibility is checked too, because the page index
        // alone says nothing about whether the stack is on screen.
        return child<QStackedWidget>(_tab.get(), u"resultsPages"_s)->currentIndex() == 0 &&
               child<QLabel>(_tab.get(), u"noResultsLabel"_s)->isVisible();
    }

private slots:
    void init() { storeWorkplace(); }
    // The tab goes first because it uses the clock and the storage, then the clock, which points
    // at the storage, and the storage last.
    void cleanup()
    {
        _tab.reset();
        _clock.reset();
        _files.reset();
    }

    void firstLoadShowsOnlyTheIndicatorAndAFailedLoadKeepsTheLists()
    {
        auto* gate = new Gate;
        TabServices services = tabServices();
        // Copied before loadQueryLists is replaced; a call through services inside the replacement
        // would call itself.
        const TabServices real = services;
        // Captured by reference, so setting it to true later makes the next load fail without
        // building a new tab.
        bool fail = false;
        services.loadQueryLists = [&gate, real, &fail](QueryRecordsRead recordsRead) {
            return heldLoad(gate, real, fail, std::move(recordsRead));
        };
        openTab(services, false);
        auto* pages = child<QStackedWidget>(_tab.get(), u"dataQueryPages"_s);
        QVERIFY(_tab->isLoading());
        // Page 0 is the loading indicator and page 1 the form with its results.
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(!form()->query->isEnabled());
        emit gate->opened();
        QTRY_VERIFY(!_tab->isLoading());
        QCOMPARE(pages->currentIndex(), 1);
        QVERIFY(resultsEmptyShown());
        QCOMPARE(_tab->loadedEmployees().size(), 4);

        // A failing reload keeps what was loaded and says why.
        fail = true;
        // dataRefreshed is emitted after a failed load as well, which makes it usable here as the
        // sign that the reload has ended.
        QSignalSpy refreshed(_tab.get(), &DataQueryTab::dataRefreshed);
        _tab->refreshData();
        QCOMPARE(pages->currentIndex(), 1); // employees are loaded: the page stays
        emit gate->opened();
        QTRY_COMPARE(refreshed.count(), 1);
        QCOMPARE(status(), u"加载数据失败：磁盘已满"_s);
        // The four employees of the first load are still there: the failure replaced neither the
        // lists nor the page.
        QCOMPARE(_tab->loadedEmployees().size(), 4);
        QVERIFY(!_tab->isLoading());
        delete gate;
    }

    void searchShowsResultsAndEnteringTheTabEmptiesThem()
    {
        openTab();
        QVERIFY(resultsEmptyShown());
        // The statistics card and the export button depend on results, so both are unavailable
        // until the first search.
        QVERIFY(!child<QWidget>(_tab.get(), u"statisticsCard"_s)->isVisible());
        QVERIFY(!form()->exportResults->isEnabled());
        search();
        // The default conditions: the records touching the current year, newest change first.
        QCOMPARE(status(), u"查询完成，共找到 3 条记录"_s);
        QCOMPARE(child<QLabel>(_tab.get(), u"resultsCount"_s)->text(), u"共 3 条记录"_s);
        QCOMPARE(column(QueryResultsModel::EmployeeId), (QStringList{u"E01"_s, u"E03"_s, u"E04"_s}));
        QVERIFY(form()->exportResults->isEnabled());
        // Stored text stays as typed, in the cell and in its tooltip.
        const QModelIndex reason = table()->model()->index(1, QueryResultsModel::Reason);
        QCOMPARE(reason.data().toString(), u"<b>x</b>"_s);
        // The cell gives the raw text, but a tooltip may be rendered as markup, so there the angle
        // brackets must arrive escaped. Unescaped, the tooltip would show a bold x.
        QVERIFY(reason.data(Qt::ToolTipRole).toString().contains(u"&lt;b&gt;x&lt;/b&gt;"_s));

        // Entering the tab starts a reload and drops the previous results, so the count returns to
        // 0 and the statistics card is hidden again.
        _tab->tabShown();
        QTRY_VERIFY(resultsEmptyShown());
        QTRY_VERIFY(!_tab->isLoading());
        QCOMPARE(child<QLabel>(_tab.get(), u"resultsCount"_s)->text(), u"共 0 条记录"_s);
        QVERIFY(!child<QWidget>(_tab.get(), u"statisticsCard"_s)->isVisible());
    }

    void cardsFollowTheWindowWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("cardWidth"); // 0: the page's width less its margins
        QTest::newRow("wide window: 1200, centred") << 1400 << 1200;
        QTest::newRow("1000 px window: narrower, in view") << 1000 << 0;
        QTest::newRow("1200 px window: narrower than 1200") << 1200 << 0;
    }
    void cardsFollowTheWindowWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, cardWidth);
        openTab();
        search();
        _tab->resize(windowWidth, 700);
        QWidget* viewport = _tab->scrollArea()->viewport();
        QWidget* statistics = child<QWidget>(_tab.get(), u"statisticsCard"_s);
        QTRY_VERIFY(statistics->isVisible());
        // Recomputed at each use, because the viewport's width changes while the page settles, for
        // instance when a scroll bar appears. The 48 are two margins of 24, so in a narrow window
        // a card starts at x = 24.
        const auto expected = [&] { return cardWidth > 0 ? cardWidth : viewport->width() - 48; };
        for (QWidget* card :
             {child<QWidget>(_tab.get(), u"dataQueryTitle"_s), static_cast<QWidget*>(form()), statistics}) {
            // The resize reaches the cards through later layout events, so the width is waited
            // for; the position is read once it is right.
            QTRY_COMPARE(card->width(), expected());
            const QRect shown(card->mapTo(viewport, QPoint(0, 0)), card->size());
            // Centred in the visible page, both ends in view.
            QCOMPARE(shown.left(), (viewport->width() - expected()) / 2);
            QVERIFY2(shown.right() < viewport->width(), qPrintable(QString::number(shown.right())));
        }
        const QWidget* exportAll = form()->exportAllEmployees;
        // The mapped point is one past the button's last pixel, hence "at most" the viewport's
        // width rather than less.
        QVERIFY(exportAll->mapTo(viewport, QPoint(exportAll->width(), 0)).x() <= viewport->width());
        // The results card keeps its width and the page scrolls sideways to it.
        QVERIFY(child<QWidget>(_tab.get(), u"resultsCard"_s)->width() >= 1200);
    }

    void conditionsOfTheForm_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("yearFilter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("ids");
        // Of the days 2, 1.5, 1 and 0.5 only the 2 is greater than 1.5, so E03 with exactly 1.5 is
        // left out.
        QTest::addRow("days with a blank after the operator")
            << u"> 1.5"_s << false << u"查询完成，共找到 1 条记录"_s << QStringList{u"E01"_s};
        // E02's record is from 2023 and has the oldest creation time, so it joins at the end.
        QTest::addRow("year filter off finds last year too")
            << u""_s << false << u"查询完成，共找到 4 条记录"_s
            << QStringList{u"E01"_s, u"E03"_s, u"E04"_s, u"E02"_s};
        // The digit is a full-width 3, which is not accepted as a condition. The message names it
        // and the year filter alone decides, giving the usual three records.
        QTest::addRow("an invalid days condition keeps the other filters")
            << u"３"_s << true << u"请休假天数条件无效：３"_s << QStringList{u"E01"_s, u"E03"_s, u"E04"_s};
    }

    void conditionsOfTheForm()
    {
        QFETCH(QString, days);
        QFETCH(bool, yearFilter);
        QFETCH(QString, message);
        QFETCH(QStringList, ids);
        openTab();
        // The box starts out ticked, so rows that want the filter off click it once; the
        // comparison after this confirms that the click hit the box.
        if (!yearFilter)
            tick(form()->yearFilter);
        QCOMPARE(form()->yearFilter->isChecked(), yearFilter);
        typeInto(form()->daysCondition, days);
        QTest::keyClick(form()->daysCondition, Qt::Key_Return); // Enter in the days field searches
        QCOMPARE(status(), message);
        QCOMPARE(column(QueryResultsModel::EmployeeId), ids);
    }

    void aStartAfterTheEndKeepsTheResults()
    {
        openTab();
        search();
        // Start 10 March and end 1 March are chosen one after the other through the date picker,
        // so the order is wrong only once both are set.
        for (const auto& [box, day] :
             {std::pair{form()->startDate, QDate(2024, 3, 10)}, {form()->endDate, QDate(2024, 3, 1)}}) {
            QTest::mouseClick(box, Qt::LeftButton);
            QTRY_VERIFY(visibleWindow(u"datePicker"_s));
            QWidget* picker = visibleWindow(u"datePicker"_s);
            child<QCalendarWidget>(picker, u"datePickerCalendar"_s)->setSelectedDate(day);
            clickButton(child<QPushButton>(picker, u"pickerOkButton"_s));
            // Waiting for the box to show the date makes sure the first choice has been taken over
            // before the second picker is opened.
            QTRY_COMPARE(box->text(), day.toString(u"yyyy-MM-dd"_s));
        }
        search();
        QCOMPARE(status(), u"输入日期错误，开始日期不能大于结束日期，请重新输入"_s);
        // The three rows are those of the first search; the rejected one neither emptied nor
        // replaced them.
        QCOMPARE(column(QueryResultsModel::EmployeeId).size(), 3);
    }

    // Each message's own timer empties the box, whatever shows then: the first timer to end
    // empties the second message, whose own timer ends after that, on the empty box.
    void twoMessagesShareTheFirstTimer()
    {
        openTab();
        auto* state = _tab->findChild<QueryState*>();
        QVERIFY(state);
        QStringList texts; // the box's text after each change
        // Declared after texts and so destroyed before it, which cuts the connection while the
        // list it writes to still exists.
        const QObject listening;
        connect(state, &QueryState::statusChanged, &listening, [&] { texts.append(_tab->statusMessage()); });
        _tab->_showMessage(u"第一条"_s, true);
        _tab->_showMessage(u"第二条"_s, false);
        QCOMPARE(status(), u"第二条"_s);
        // A timer stopped or restarted by the newer message would empty the box once.
        QTRY_COMPARE_WITH_TIMEOUT(texts, (QStringList{u"第一条"_s, u"第二条"_s, QString(), QString()}),
                                  corvane::test::kWorkWait);
        QVERIFY(status().isEmpty());
    }

    void suggestionsFillBothFieldsAndSearch()
    {
        openTab();
        typeInto(form()->employeeId, u"e0"_s);
        QAbstractItemView* popup = nullptr;
        // The form has more than one completer; the one wanted is recognised by the field it is
        // attached to.
        for (QCompleter* completer : form()->findChildren<QCompleter*>()) {
            if (completer->widget() == form()->employeeId)
                popup = completer->popup();
        }
        QVERIFY(popup);
        QTRY_VERIFY(popup->isVisible());
        // The lower-case "e0" finds E01 to E04, so the suggestions ignore case.
        QCOMPARE(popup->model()->rowCount(), 4);
        QTest::keyClick(popup, Qt::Key_Down);
        // The first Down selects row 0 and the second row 1, which is E02. The keys go to the
        // popup, as it has the keyboard while it is open.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_COMPARE(form()->employeeId->text(), u"E02"_s);
        QCOMPARE(form()->employeeName->text(), u"张三"_s);
        // Searched: the year filter leaves E02's record of last year out.
        QCOMPARE(status(), u"查询完成，共找到 0 条记录"_s);
    }

    void nameOfTwoNamesakesOpensTheChooser()
    {
        openTab();
        // No employee has this id, so the E04 that replaces it can come only from the name typed
        // next.
        typeInto(form()->employeeId, u"X9"_s);
        typeInto(form()->employeeName, u"王"_s); // one employee's name contains it
        QCOMPARE(form()->employeeId->text(), u"E04"_s);
        // The two namesakes leave no single id to fill in. Replacing the name in one edit matters
        // here, since an emptied name field clears the id, as the next step shows.
        overtype(form()->employeeName, u"张三"_s); // two namesakes: the id stays
        QCOMPARE(form()->employeeId->text(), u"E04"_s);
        typeInto(form()->employeeName, u""_s);
        QCOMPARE(form()->employeeId->text(), QString());
        typeInto(form()->employeeName, u"张三"_s);
        // With the suggestion lists closed, Return is the field's own request to search. With a
        // list open it would take an entry, which is the case the next test covers.
        for (QCompleter* completer : form()->findChildren<QCompleter*>())
            completer->popup()->hide();
        QTest::keyClick(form()->employeeName, Qt::Key_Return);
        QTRY_VERIFY(visibleWindow(u"employeeSelectionDialog"_s));
        auto* list =
            child<QListView>(visibleWindow(u"employeeSelectionDialog"_s), u"employeeSelectionList"_s);
        QCOMPARE(list->model()->rowCount(), 2);
        // Row 0 is the first namesake, E01, who has one record in 2024; a single click chooses and
        // closes the dialog.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY(!visibleWindow(u"employeeSelectionDialog"_s));
        QTRY_COMPARE(form()->employeeId->text(), u"E01"_s);
        QCOMPARE(status(), u"查询完成，共找到 1 条记录"_s);
    }

    void enterInTheOpenNameListTakesTheEmployeeThenOffersTheNamesakes()
    {
        openTab();
        overtype(form()->employeeName, u"张三"_s);
        QAbstractItemView* popup = nullptr;
        for (QCompleter* completer : form()->findChildren<QCompleter*>()) {
            if (completer->widget() == form()->employeeName)
                popup = completer->popup();
        }
        QTRY_VERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Down);
        // As in the id list, two presses reach row 1, here the second of the two namesakes.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_COMPARE(form()->employeeId->text(), u"E02"_s);
        QCOMPARE(status(), u"查询完成，共找到 0 条记录"_s); // E02's one record is of last year
        // The search for E02 has already run; the chooser follows because the name is shared, to
        // let the user switch to the other employee.
        QTRY_VERIFY(visibleWindow(u"employeeSelectionDialog"_s));
        clickButton(
            child<QPushButton>(visibleWindow(u"employeeSelectionDialog"_s), u"employeeSelectionCancel"_s));
        QTRY_VERIFY(!visibleWindow(u"employeeSelectionDialog"_s));
        // Cancelling leaves the employee taken from the list in place.
        QCOMPARE(form()->employeeId->text(), u"E02"_s);
    }

    void yearDialogSetsTheYearsAndSearches()
    {
        openTab();
        // A function that returns a value cannot use QTRY_VERIFY, which leaves with a plain
        // return. On a timeout this gives back null.
        const auto openDialog = [] {
            (void)QTest::qWaitFor([] { return visibleWindow(u"queryYearsDialog"_s) != nullptr; });
            return visibleWindow(u"queryYearsDialog"_s);
        };
        // The years come from the stored records: 2023 from E02's leave in December and 2024 from
        // the others.
        QCOMPARE(_tab->_getAvailableYears(), (QList<int>{2023, 2024}));
        QVERIFY(child<QWidget>(form(), u"yearChip_2024"_s)->isVisible());

        clickButton(form()->selectYears);
        QWidget* dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(child<QCheckBox>(dialog, u"yearBox_2024"_s)->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, u"yearBox_2023"_s)->isChecked());
        tick(child<QCheckBox>(dialog, u"yearBox_2023"_s));
        // The box for 2023 was ticked just before, so the unchanged conditions and the empty
        // status show that Cancel drops the choice and does not search.
        clickButton(child<QPushButton>(dialog, u"yearsCancel"_s)); // nothing changes
        QTRY_VERIFY(!visibleWindow(u"queryYearsDialog"_s));
        QCOMPARE(_tab->queryConditions().selectedYears, QList<int>{2024});
        QVERIFY(status().isEmpty());

        clickButton(form()->selectYears);
        dialog = openDialog();
        clickButton(child<QPushButton>(dialog, u"yearsSelectAll"_s));
        QVERIFY(child<QCheckBox>(dialog, u"yearBox_2023"_s)->isChecked());
        clickButton(child<QPushButton>(dialog, u"yearsOk"_s));
        QTRY_COMPARE(status(), u"查询完成，共找到 4 条记录"_s);
        QCOMPARE(_tab->queryConditions().selectedYears, (QList<int>{2023, 2024}));
        QTRY_VERIFY(child<QWidget>(form(), u"yearChip_2023"_s)->isVisible());

        clickButton(form()->selectYears);
        dialog = openDialog();
        clickButton(child<QPushButton>(dialog, u"yearsClear"_s));
        // Accepting with no year ticked turns the year filter off, rather than filtering by an
        // empty set that no record could meet.
        clickButton(child<QPushButton>(dialog, u"yearsOk"_s));
        QTRY_VERIFY(!form()->yearFilter->isChecked());
        QVERIFY(_tab->queryConditions().selectedYears.isEmpty());
        QVERIFY(!child<QWidget>(form(), u"selectYearsButton"_s)->isVisible());
    }

    void headerClicksSortTheResults()
    {
        openTab();
        // With the filter off all four records are found, and their days are all different, so any
        // order of the column is unambiguous.
        tick(form()->yearFilter);
        search();
        QCOMPARE(column(QueryResultsModel::Days), (QStringList{u"2"_s, u"1.5"_s, u"1"_s, u"0.5"_s}));
        // The default order, newest change first, happens to run from 2 down to 0.5 days, so the
        // first click, which sorts ascending, turns the list round. The second click sorts
        // descending.
        clickHeader(QueryResultsModel::Days);
        QCOMPARE(column(QueryResultsModel::Days), (QStringList{u"0.5"_s, u"1"_s, u"1.5"_s, u"2"_s}));
        QCOMPARE(table()->horizontalHeader()->sortIndicatorSection(), int(QueryResultsModel::Days));
        QCOMPARE(table()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        clickHeader(QueryResultsModel::Days);
        QCOMPARE(column(QueryResultsModel::Days), (QStringList{u"2"_s, u"1.5"_s, u"1"_s, u"0.5"_s}));
        clickHeader(QueryResultsModel::Actions); // not sortable
        QCOMPARE(table()->horizontalHeader()->sortIndicatorSection(), int(QueryResultsModel::Days));
        // A column not sorted before starts ascending, whatever order the previous one had.
        clickHeader(QueryResultsModel::EmployeeId);
        QCOMPARE(column(QueryResultsModel::EmployeeId),
                 (QStringList{u"E01"_s, u"E02"_s, u"E03"_s, u"E04"_s}));
        // The sort stays for the next search.
        search();
        QCOMPARE(column(QueryResultsModel::EmployeeId),
                 (QStringList{u"E01"_s, u"E02"_s, u"E03"_s, u"E04"_s}));
    }

    void theEmployeesColumnsShowTheirTextsWhole()
    {
        // Measured on the pool while the load builds its look-ups: the columns of the
        // employees' own texts widen to the longest; 部门 keeps its width and cuts its text.
        Employee wide =
            employee(u"EMP-2024-000001"_s, u"欧阳司马诸葛慕容"_s, u"信息技术与数字化转型管理中心"_s);
        wide.position = u"高级软件架构设计工程师"_s;
        wide.identity = u"劳务派遣合同制人员"_s;
        wide.politicalStatus = u"中国共产党预备党员"_s;
        wait(corvane::test::database().insertEmployee(wide));
        LeaveRecord leave = storedLeave(wide.id, wide.name, u"事假"_s, {2024, 3, 7}, {2024, 3, 7}, 1);
        leave.department = wide.department;
        wait(corvane::test::storage().addLeaveRecord(leave));
        openTab();
        search();
        QVERIFY(column(QueryResultsModel::EmployeeId).contains(wide.id));
        const QHeaderView* header = table()->horizontalHeader();
        // The view's own measure of its cells, as a table sized to its contents would use.
        const QAbstractItemView* view = table();
        // The hint is asked through QAbstractItemView, because QTableView declares its own
        // override protected.
        const auto checkColumns = [&] {
            for (const int whole :
                 {QueryResultsModel::EmployeeId, QueryResultsModel::EmployeeName, QueryResultsModel::Position,
                  QueryResultsModel::Identity, QueryResultsModel::PoliticalStatus}) {
                const QString name = table()->model()->headerData(whole, Qt::Horizontal).toString();
                // Two lower bounds apply: the widest cell, and in the next check the header's own
                // caption, which may be the wider of the two.
                QVERIFY2(header->sectionSize(whole) >= view->sizeHintForColumn(whole), qPrintable(name));
                QVERIFY2(header->sectionSize(whole) >= header->sectionSizeHint(whole), qPrintable(name));
            }
            QVERIFY(header->sectionSize(QueryResultsModel::Department) <
                    view->sizeHintForColumn(QueryResultsModel::Department));
        };
        checkColumns();
        // A check that fails inside the lambda returns from the lambda alone, so the test has to
        // ask before going on.
        if (QTest::currentTestFailed())
            return;
        corvane::test::tripleFontSize(table());
        QSignalSpy refreshed(_tab.get(), &DataQueryTab::dataRefreshed);
        // The widths are measured during a load, so the larger font takes effect on them with the
        // next one.
        _tab->refreshData();
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, corvane::test::kWorkWait);
        search();
        checkColumns();
    }

    void editHandsTheRecordToTheMainScreen()
    {
        openTab();
        search();
        QSignalSpy edits(_tab.get(), &TabPage::editRecordRequested);
        // Row 1 is E03, the second newest change.
        clickRowButton(1, LeaveRecordsTable::EditAction);
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.at(0).at(0).value<LeaveRecord>().employeeId, u"E03"_s);
    }

    void deleteAsksAndReloads_data()
    {
        QTest::addColumn<int>("accountType");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("todayCalls");
        QTest::addRow("registered today: the registration tab is told") << 1 << 0 << true << 1;
        QTest::addRow("registered yesterday: nobody is told") << 1 << 1 << true << 0;
        QTest::addRow("a query-only account: nothing opens") << 2 << 0 << false << 0;
    }

    void deleteAsksAndReloads()
    {
        QFETCH(int, accountType);
        QFETCH(int, row);
        QFETCH(bool, deleted);
        QFETCH(int, todayCalls);
        // Signs in again on the shared session before the tab is built, replacing the account set
        // by storeWorkplace.
        _session->signIn(u"someone"_s, false, accountType);
        openTab();
        search();
        QSignalSpy today(_tab.get(), &TabPage::todayRecordsChanged);
        // Read before the delete, which empties the results and with them the name to look for in
        // the question.
        const QString name = column(QueryResultsModel::EmployeeName).at(row);
        clickRowButton(row, LeaveRecordsTable::DeleteAction);
        if (!deleted) {
            // A round trip through the database worker first: any question would be open by then.
            QCOMPARE(wait(corvane::test::storage().getLeaveRecords()).size(), 4);
            QVERIFY(!visibleWindow(u"yesNoDialog"_s));
            return;
        }
        QTRY_VERIFY(visibleWindow(u"yesNoDialog"_s));
        QWidget* dialog = visibleWindow(u"yesNoDialog"_s);
        QVERIFY(child<QLabel>(dialog, u"dialogText"_s)
                    ->text()
                    .startsWith(u"确定要删除 "_s + name + u" 的请假记录吗？\n\n请休假类型："_s));
        clickButton(child<QPushButton>(dialog, u"yesButton"_s));
        QTRY_COMPARE(status(), u"删除成功"_s);
        QTRY_VERIFY(resultsEmptyShown());
        // Only the row registered on the clock's day, 4 March, is reported as a change of today's
        // records.
        QCOMPARE(today.count(), todayCalls);
        // Read from the storage itself, not from the tab: one of the four records is gone.
        QCOMPARE(wait(corvane::test::storage().getLeaveRecords()).size(), 3);
    }

    void aFailedDeleteKeepsTheRecord()
    {
        TabServices services = tabServices();
        // Replaces the delete alone; loading and searching stay real, so the failure comes after
        // the question has been answered with yes.
        services.deleteQueryRecord = &failingDelete;
        openTab(services);
        search();
        clickRowButton(0, LeaveRecordsTable::DeleteAction);
        QTRY_VERIFY(visibleWindow(u"yesNoDialog"_s));
        clickButton(child<QPushButton>(visibleWindow(u"yesNoDialog"_s), u"yesButton"_s));
        QTRY_COMPARE(status(), u"删除失败：数据库已锁定"_s);
        QCOMPARE(column(QueryResultsModel::EmployeeId).size(), 3);
    }

    void aSearchDuringAnExportKeepsTheExportsDisabled()
    {
        openTab();
        search();
        {
            // Two holders at once, as when an export and a load overlap. Both are released at the
            // end of this block, and the checks after it expect the tab to be idle again.
            const std::unique_ptr<BusyGuard> exporting = _tab->holdBusy();
            const std::unique_ptr<BusyGuard> loading = _tab->holdBusy();
            QVERIFY(!form()->exportResults->isEnabled());
            QVERIFY(!form()->exportAllEmployees->isEnabled());
            QVERIFY(!form()->query->isEnabled());
            // The search button is disabled, but Enter in the field does not go through it. The
            // risk tested is that showing new results enables the exports while the tab is still
            // busy.
            QTest::keyClick(form()->daysCondition, Qt::Key_Return); // searches all the same
            QCOMPARE(status(), u"查询完成，共找到 3 条记录"_s);
            QVERIFY(_tab->isLoading());
            QVERIFY(!form()->exportResults->isEnabled());
            QVERIFY(!form()->exportAllEmployees->isEnabled());
            QVERIFY(!form()->reset->isEnabled());
        }
        QVERIFY(!_tab->isLoading());
        QVERIFY(form()->exportResults->isEnabled());
        QVERIFY(form()->exportAllEmployees->isEnabled());
        QSignalSpy exports(_tab.get(), &DataQueryTab::exportAllEmployeesRequested);
        clickButton(form()->exportAllEmployees);
        QCOMPARE(exports.count(), 1);
    }

    void statisticsCardsAreBlueOrRed()
    {
        openTab();
        auto* view = child<StatisticsCardsView>(_tab.get(), u"statisticsCardsView"_s);
        // Attached before the search, so that the filling of the cards' model is checked as it
        // happens.
        QAbstractItemModelTester tester(view->cards(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy shown(_tab.get(), &DataQueryTab::statisticsShown);
        search();
        QTRY_VERIFY(shown.count() >= 1);
        QTRY_VERIFY(view->isVisible());
        StatisticsCardsModel* cards = view->cards();
        QCOMPARE(cards->rowCount(), 3);
        QStringList names;
        QList<bool> blue;
        for (int row = 0; row < cards->rowCount(); ++row) {
            names.append(cards->index(row).data().toString());
            blue.append(cards->index(row).data(StatisticsCardsModel::AnnualLeftRole).toBool());
        }
        // The cards follow the order in which the employees appear in the results: E01, E03, E04.
        QCOMPARE(names, (QStringList{u"张三"_s, u"李四"_s, u"王五"_s}));
        QCOMPARE(blue, (QList<bool>{true, true, false})); // 王五 has no annual leave
        const QStringList lines = cards->index(1).data(StatisticsCardsModel::LinesRole).toStringList();
        QVERIFY(lines.contains(u"已休年假: 2.0天"_s)); // working days of 1-2 February, not the stored 1.5
        QVERIFY(lines.contains(u"总请休假: 1.5天"_s));
        // The cards are painted in rows of the grid, all inside the one view.
        QCOMPARE(view->visualRect(cards->index(1)).top(), view->visualRect(cards->index(0)).top());
        QVERIFY(view->visualRect(cards->index(1)).left() > view->visualRect(cards->index(0)).right());
    }

    // Once a search's cards show, a change of what they are computed on gives them way to
    // the progress indicator at once, until they are computed again; results emptied by the
    // reset empty the cards and hide their card at once.
    void statisticsFollowTheirInputs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("cards"); // 0: emptied, nothing computed
        QTest::addRow("a header click sorts the results") << u"sort"_s << 3;
        QTest::addRow("the year filter is turned off") << u"yearFilter"_s << 3;
        QTest::addRow("a chip removes the last year") << u"chip"_s << 3;
        QTest::addRow("reset") << u"reset"_s << 0;
    }
    void statisticsFollowTheirInputs()
    {
        QFETCH(QString, change);
        QFETCH(int, cards);
        openTab();
        auto* view = child<StatisticsCardsView>(_tab.get(), u"statisticsCardsView"_s);
        auto* pages = child<QStackedWidget>(_tab.get(), u"statisticsPages"_s);
        QSignalSpy shown(_tab.get(), &DataQueryTab::statisticsShown);
        search();
        // Exactly one announcement is awaited before the change, so that the second one below can
        // be put down to the change.
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(pages->currentIndex(), 1);
        QCOMPARE(view->cards()->rowCount(), 3);
        if (change == u"sort"_s)
            clickHeader(QueryResultsModel::Days);
        else if (change == u"yearFilter"_s)
            tick(form()->yearFilter);
        else if (change == u"chip"_s)
            clickButton(child<QAbstractButton>(form(), u"removeYear_2024"_s));
        else
            clickButton(form()->reset);
        if (cards > 0) {
            // Checked right after the click without waiting: outdated cards must not stay in view
            // while the new ones are computed.
            QCOMPARE(pages->currentIndex(), 0);
            QTRY_COMPARE(shown.count(), 2);
            QCOMPARE(pages->currentIndex(), 1);
        } else {
            QVERIFY(!child<QWidget>(_tab.get(), u"statisticsCard"_s)->isVisible());
        }
        QCOMPARE(view->cards()->rowCount(), cards);
        // Turning the filter off or removing a year does not search again, so the table keeps its
        // three rows; the reset is the case that empties it.
        QCOMPARE(table()->model()->rowCount(), cards == 0 ? 0 : 3);
    }

    void theLastRowIsReachedOnAPageAtTheHeightCap_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("employees");
        // 600 rows of 48 pixels pass a cap of 20,000 alone.
        QTest::addRow("a lowered cap") << 20'000 << 600 << 60;
        // 349,500 rows of 48 pixels fit Qt's cap alone, but not with the form and 200 cards.
        QTest::addRow("Qt's cap") << QWIDGETSIZE_MAX << 349'500 << 200;
    }
    // At full height 349,500 rows take 349,500 × 48 = 16,776,000 pixels, 1,215 short of
    // QWIDGETSIZE_MAX, which is 16,777,215. The rest of the page does not fit in that remainder,
    // so the rows have to become lower for the last one to be reachable.
    void theLastRowIsReachedOnAPageAtTheHeightCap()
    {
        QFETCH(int, cap);
        QFETCH(int, records);
        QFETCH(int, employees);
        QList<LeaveRecord> someone;
        for (int at = 0; at < employees; ++at) {
            // The days run from 2 January to 20 February 2024, inside the current year, so the
            // default search finds the added records.
            const QDate day = QDate(2024, 1, 2).addDays(at % 50);
            // The ids differ while the name is the same, and the cards are expected per id: 60 or
            // 200 of them.
            someone.append(storedLeave(u"P%1"_s.arg(at), u"赵六"_s, u"事假"_s, day, day, 1));
        }
        QList<LeaveRecord> many;
        many.reserve(records);
        // The list repeats the same few records; their strings are implicitly shared, so even the
        // large case does not copy the texts.
        for (int at = 0; at < records; ++at)
            many.append(someone.at(at % employees));
        TabServices services = tabServices();
        const TabServices real = services;
        services.loadQueryLists = [real, many](QueryRecordsRead recordsRead) {
            return loadWithMore(real, many, std::move(recordsRead));
        };
        openTab(services);
        // Set after the load and before the search, so the rows are laid out under this cap from
        // the start.
        table()->setHeightCap(cap);
        QSignalSpy shown(_tab.get(), &DataQueryTab::statisticsShown);
        search();
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 1, corvane::test::kWorkWait);
        auto* cards = child<StatisticsCardsView>(_tab.get(), u"statisticsCardsView"_s);
        // The 3 are E01, E03 and E04, who have stored records in 2024; the row count below gains 3
        // for the same reason.
        QCOMPARE(cards->cards()->rowCount(), employees + 3);
        // The page lays the cards out a few events after they are shown, and the table takes
        // its share of the page from where the cards leave it: End is tried on that page, not
        // on the one before, where the rows still fit at full height.
        QWidget* statistics = child<QWidget>(_tab.get(), u"statisticsCard"_s);
        QWidget* results = child<QWidget>(_tab.get(), u"resultsCard"_s);
        QTRY_VERIFY_WITH_TIMEOUT(cards->isVisible() && statistics->height() > cards->height() &&
                                     results->y() > statistics->geometry().bottom(),
                                 corvane::test::kWorkWait);
        const int rows = table()->model()->rowCount();
        QCOMPARE(rows, records + 3);
        QScrollArea* page = _tab->scrollArea();
        // End shows the last row, once the page is laid out.
        const auto lastRowShownAfterEnd = [&] {
            _tab->handleEnd();
            const QRect cell = table()->visualRect(table()->model()->index(rows - 1, 0));
            // The cell is brought from the table's viewport into the coordinates of the page's
            // content, and the visible part is expressed there too, starting at the scroll bar's
            // value. Both rectangles can then be compared directly.
            const QRect onPage(table()->viewport()->mapTo(page->widget(), cell.topLeft()), cell.size());
            const QRect shownPart(QPoint(0, page->verticalScrollBar()->value()), page->viewport()->size());
            return shownPart.contains(onPage);
        };
        // The condition is evaluated anew at each try, including the jump to the end, because a
        // late layout step can move the last row after an earlier jump.
        QTRY_VERIFY_WITH_TIMEOUT(lastRowShownAfterEnd(), corvane::test::kWorkWait);
        QVERIFY(page->widget()->height() <= cap);
        // Lower rows show that the cap was really in force; at full height the test would not have
        // exercised it.
        QVERIFY(table()->rowHeight(0) < QueryResultsView::kRowHeight);
    }
};

// Both Gate and the test class carry Q_OBJECT in this source file, so its moc output is included
// after them.
CORVANE_GUI_TEST_MAIN(TestDataQueryTab)
#include "test_data_query_tab.moc"
