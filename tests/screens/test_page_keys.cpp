// PageUp, PageDown, Home and End on the main screen, sent through the window as the
// system delivers them, whichever control has the focus.

#include "gui/app_fixture.h"
#include "gui/gui_test.h"
#include "gui/registration_tab_test.h"

#include "core/wait.h"
#include "screens/main_screen.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "widgets/data_query_tab.h"
#include "widgets/leave_registration_tab.h"
#include "widgets/system_management_tab.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <climits>
#include <cmath>

using namespace corvane::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int toTop = INT_MIN;
constexpr int toBottom = INT_MAX;
constexpr int nearTheEnd = -1; // start 10 pixels above the largest offset
const QString fieldText = QStringLiteral("abcdefgh");

// A held key: the window gets automatic repeats of the press.
void sendRepeat(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
    QCoreApplication::sendEvent(window, &repeat);
}

} // namespace

class TestPageKeys final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> _app;

    // Signs the account in and shows its main screen in an active 1000×700 window; null when
    // that fails.
    MainScreen* showMainScreen(const QString& account)
    {
        const QString password = account == u"admin"_s ? adminInitialPassword : queryInitialPassword;
        if (!corvane::test::waitFor(accounts().login(_app->session(), account, password)))
            return nullptr;
        CorvaneApp* frame = _app->frame();
        frame->replaceRoute(routes::main);
        auto* main = qobject_cast<MainScreen*>(_app->page());
        if (!main || !QTest::qWaitFor([main] { return main->tabsReady(); }))
            return nullptr;
        frame->resize(1000, 700);
        frame->show();
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame) ? main : nullptr;
    }

private slots:
    void init() { _app = std::make_unique<AppFixture>(); }
    void cleanup() { _app.reset(); }

    void pageKeys_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("steps"); // pages moved, or toTop / toBottom
        QTest::addColumn<int>("caret"); // the field's caret afterwards (it starts at 3)

        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        QTest::addRow("PageDown alone in a text field: one page, caret unmoved")
            << u"admin"_s << 0 << 3000 << false << int(Qt::Key_PageDown) << none << 0 << 0 << 1 << 3;
        QTest::addRow("PageUp near the top stops at 0")
            << u"admin"_s << 0 << 3000 << false << int(Qt::Key_PageUp) << none << 0 << 100 << -1 << 3;
        QTest::addRow("PageDown near the end stops at the largest offset")
            << u"admin"_s << 0 << 3000 << false << int(Qt::Key_PageDown) << none << 0 << nearTheEnd << 1 << 3;
        QTest::addRow("PageDown on content shorter than the window")
            << u"admin"_s << 1 << 10 << false << int(Qt::Key_PageDown) << none << 0 << 0 << 1 << 3;
        QTest::addRow("Home alone: to the top, caret unmoved")
            << u"admin"_s << 0 << 3000 << false << int(Qt::Key_Home) << none << 0 << 500 << toTop << 3;
        QTest::addRow("End alone: to the bottom, caret unmoved")
            << u"admin"_s << 0 << 3000 << false << int(Qt::Key_End) << none << 0 << 0 << toBottom << 3;
        QTest::addRow("Shift+End scrolls and reaches the field")
            << u"admin"_s << 0 << 3000 << false << int(Qt::Key_End) << shift << 0 << 0 << toBottom << 8;
        QTest::addRow("Shift+Home scrolls and reaches the field")
            << u"admin"_s << 0 << 3000 << false << int(Qt::Key_Home) << shift << 0 << 500 << toTop << 0;
        QTest::addRow("held PageDown: once more per repeat")
            << u"admin"_s << 0 << 5000 << false << int(Qt::Key_PageDown) << none << 2 << 0 << 3 << 3;
        QTest::addRow("held Ctrl+PageDown: repeats do nothing")
            << u"admin"_s << 0 << 5000 << false << int(Qt::Key_PageDown) << ctrl << 2 << 0 << 1 << 3;
        QTest::addRow("inside an open dialog: the keys are the dialog's, the page stays")
            << u"admin"_s << 0 << 3000 << true << int(Qt::Key_PageDown) << none << 2 << 0 << 0 << 3;
        QTest::addRow("Home inside an open dialog: the page stays")
            << u"admin"_s << 0 << 3000 << true << int(Qt::Key_Home) << none << 0 << 1000 << 0 << 3;
        QTest::addRow("query tab: 0.8 of the window's height")
            << u"admin"_s << 1 << 3000 << false << int(Qt::Key_PageDown) << none << 0 << 0 << 1 << 3;
        QTest::addRow("query-only account: the query tab")
            << u"cx"_s << 0 << 3000 << false << int(Qt::Key_PageUp) << none << 0 << 1000 << -1 << 3;
        QTest::addRow("system management: one viewport, animated")
            << u"admin"_s << 2 << 3000 << false << int(Qt::Key_PageDown) << none << 0 << 0 << 1 << 3;
        QTest::addRow("system management: End, animated")
            << u"admin"_s << 2 << 3000 << false << int(Qt::Key_End) << none << 0 << 0 << toBottom << 3;
    }

    void pageKeys()
    {
        QFETCH(QString, account);
        QFETCH(int, tab);
        QFETCH(int, contentHeight);
        QFETCH(bool, inDialog);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, repeats);
        QFETCH(int, start);
        QFETCH(int, steps);
        QFETCH(int, caret);

        QVERIFY(_app->start());
        MainScreen* main = showMainScreen(account);
        QVERIFY(main);
        CorvaneApp* frame = _app->frame();
        child<QTabBar>(main, u"mainTabBar"_s)->setCurrentIndex(tab);

        // The visible tab's scroll view, its page amount, and a text field in its content.
        QScrollArea* area = nullptr;
        std::function<double()> page;
        if (account == u"admin"_s && tab == 0) {
            area = main->findChild<LeaveRegistrationTab*>()->scrollArea();
            page = [area] { return 0.8 * area->viewport()->height(); };
        } else if (tab == 2) {
            area = main->findChild<SystemManagementTab*>()->scrollArea();
            page = [area] { return double(area->viewport()->height()); };
        } else {
            auto* query = main->findChild<DataQueryTab*>();
            // Its reload on selection changes the page's height: measure once it is done. The
            // reload starts after the next frame.
            runQueuedFrames();
            QTRY_VERIFY(!query->isLoading());
            area = query->scrollArea();
            page = [frame] { return 0.8 * frame->height(); };
        }
        // The probe goes below the tab's own content, whose column it joins when it has one.
        auto* column = qobject_cast<QVBoxLayout*>(area->widget()->layout());
        if (!column)
            column = new QVBoxLayout(area->widget());
        auto* field = new QLineEdit(fieldText);
        field->setObjectName(u"probeField"_s);
        column->addWidget(field);
        auto* filler = new QWidget;
        filler->setFixedHeight(contentHeight);
        column->addWidget(filler);
        QScrollBar* bar = area->verticalScrollBar();
        if (contentHeight > 1000)
            QTRY_VERIFY(bar->maximum() > 1000);
        field->setFocus();
        field->setCursorPosition(3);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        bar->setValue(start == nearTheEnd ? bar->maximum() - 10 : start);

        QWindow* window = frame->windowHandle();
        if (inDialog) {
            clickButton(child<QToolButton>(main, u"helpButton"_s));
            QTRY_VERIFY(visibleWindow(u"helpDialog"_s));
            QWidget* dialog = visibleWindow(u"helpDialog"_s);
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            window = dialog->windowHandle();
        }

        // The offset expected: each page a jump from the offset left by the previous one.
        double expected = bar->value();
        if (steps == toTop)
            expected = 0;
        else if (steps == toBottom)
            expected = bar->maximum();
        else
            for (int i = 0; i < std::abs(steps); ++i)
                expected = std::lround(
                    qBound(0.0, expected + (steps < 0 ? -page() : page()), double(bar->maximum())));

        const auto qtKey = Qt::Key(key);
        const auto qtModifiers = Qt::KeyboardModifiers(modifiers);
        QTest::keyClick(window, qtKey, qtModifiers);
        for (int i = 0; i < repeats; ++i)
            sendRepeat(window, qtKey, qtModifiers);
        QTRY_COMPARE(bar->value(), int(expected));
        // Nothing moves on afterwards: an animation has ended, a jump started none.
        QTRY_VERIFY(!bar->findChild<QPropertyAnimation*>());
        QCOMPARE(bar->value(), int(expected));
        QCOMPARE(field->text(), fieldText);
        QCOMPARE(field->cursorPosition(), caret);
    }

    // Closing the query tab's year dialog with "确定" gives the focus back inside the page:
    // the next PageDown is one step of 0.8 of the window's height, not that plus the step of
    // whichever scroll view holds the focus.
    void pageDownAfterTheYearDialog()
    {
        QVERIFY(_app->start());
        MainScreen* main = showMainScreen(u"admin"_s);
        QVERIFY(main);
        CorvaneApp* frame = _app->frame();
        frame->resize(1366, 768);
        child<QTabBar>(main, u"mainTabBar"_s)->setCurrentIndex(1);
        auto* query = main->findChild<DataQueryTab*>();
        runQueuedFrames(); // the reload on selection starts after the next frame
        QTRY_VERIFY(!query->isLoading());
        QScrollArea* area = query->scrollArea();
        auto* filler = new QWidget;
        filler->setFixedHeight(5000);
        qobject_cast<QVBoxLayout*>(area->widget()->layout())->addWidget(filler);
        QScrollBar* bar = area->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 3000);

        auto* yearFilter = child<QAbstractButton>(query, u"yearFilterCheck"_s);
        if (!yearFilter->isChecked())
            clickButton(yearFilter);
        clickButton(child<QAbstractButton>(query, u"selectYearsButton"_s));
        QWidget* dialog = nullptr;
        QTRY_VERIFY((dialog = visibleWindow(u"queryYearsDialog"_s)));
        clickButton(child<QAbstractButton>(dialog, u"yearsOk"_s));
        QTRY_VERIFY(!visibleWindow(u"queryYearsDialog"_s));
        QTRY_VERIFY(!query->isLoading());
        QTRY_VERIFY(QApplication::activeWindow() == frame);
        bar->setValue(0);

        QTest::keyClick(frame->windowHandle(), Qt::Key_PageDown);
        const int step = int(std::lround(0.8 * frame->height()));
        QTRY_COMPARE(bar->value(), step);
        QTRY_VERIFY(!bar->findChild<QPropertyAnimation*>());
        QCOMPARE(bar->value(), step);
    }

    // A page key while the list of suggestions is open scrolls the page and takes the list
    // away with its field, instead of leaving it over the fields below.
    void suggestionListGoesWithItsField()
    {
        QVERIFY(_app->start());
        QVERIFY(corvane::test::waitFor(
            corvane::test::database().insertEmployee(employee(u"E01"_s, u"张三"_s, u"办公室"_s))));
        MainScreen* main = showMainScreen(u"admin"_s);
        QVERIFY(main);
        auto* tab = main->findChild<LeaveRegistrationTab*>();
        QTRY_VERIFY(!tab->isBusy());
        QScrollBar* bar = tab->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);

        auto* id = child<QLineEdit>(tab, u"employeeIdField"_s);
        id->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), id);
        typeInto(id, u"e01"_s);
        QWidget* suggestions = nullptr;
        QTRY_VERIFY((suggestions = visibleWindow(u"employeeIdFieldSuggestions"_s)));
        // While the list is open the system hands the keys to its window.
        QTest::keyClick(suggestions->windowHandle(), Qt::Key_PageDown);
        QTRY_VERIFY(bar->value() > 0);
        QTRY_VERIFY(!suggestions->isVisible());
        QCOMPARE(id->text(), u"e01"_s);
    }

    // The filter goes with the main screen: keys on the sign-in screen pass untouched.
    void keysPassOnceTheScreenIsGone()
    {
        QVERIFY(_app->start());
        QVERIFY(corvane::test::waitFor(accounts().login(_app->session(), u"admin"_s, adminInitialPassword)));
        CorvaneApp* frame = _app->frame();
        frame->replaceRoute(routes::main);
        QPointer<QWidget> main = _app->page();
        QTRY_VERIFY(qobject_cast<MainScreen*>(main.data())->tabsReady());
        frame->replaceRoute(routes::login);
        frame->show();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        auto* name = child<QLineEdit>(_app->page(), u"usernameField"_s);
        name->setFocus();
        name->setText(fieldText);
        name->setCursorPosition(3);
        QTRY_COMPARE(QApplication::focusWidget(), name);
        QTest::keyClick(frame->windowHandle(), Qt::Key_End);
        QCOMPARE(name->cursorPosition(), fieldText.size());
        QTRY_VERIFY(main.isNull());
        QTest::keyClick(frame->windowHandle(), Qt::Key_Home);
        QCOMPARE(name->cursorPosition(), 0);
    }
};

CORVANE_GUI_TEST_MAIN(TestPageKeys)
#include "test_page_keys.moc"
