// The system-management tab's frame, accounts sub-tab and reference-list dialogs as an
// administrator uses them.

#include "core/csv.h"
#include "core/file_io.h"
#include "gui/gui_test.h"
#include "gui/system_management_test.h"
#include "services/auth_service.h"
#include "services/storage_service.h"
#include "widgets/snack_bar_host.h"
#include "widgets/system_management/account_management_tab.h"
#include "widgets/system_management/employee_management_tab.h"
#include "widgets/system_management/option_list_dialog.h"
#include "widgets/system_management/system_data_management_sub_tab.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

using namespace corvane::test;
using system_management::OptionListKind;
using system_management::optionListSaveKey;

// The tab's banner, as its sub-tabs report in it.
class SystemManagementTabProbe {
public:
    // Hands any text straight to the tab's own _showMessage, so a test can raise a banner without
    // first performing an action that would report it.
    static void showMessage(SystemManagementTab& tab, const QString& text, bool isSuccess)
    {
        tab._showMessage(text, isSuccess);
    }
    // What the banner's timer does when it fires, at once.
    static void fireMessageTimer(SystemManagementTab& tab) { tab._clearMessage(); }
};

namespace {

// Calls `onHide` whenever the watched widget has been hidden, as the last step of hiding it.
class HideWatcher final : public QObject {
public:
    // The filter is installed on the watched widget but does not own it. The callback usually
    // captures locals by reference, so they must be declared before the watcher and thus outlive
    // it.
    HideWatcher(QWidget* watched, std::function<void()> onHide)
        : _onHide(std::move(onHide))
    {
        watched->installEventFilter(this);
    }

    // Runs the callback synchronously, still inside the hide call, so whatever it does, such as
    // showing the widget again, happens before that call returns. Returning false lets the event
    // go on to the widget.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // HideToParent goes to a widget that is itself hidden, after its Hide event. Hide would
        // also arrive when only the window around the widget is hidden, and would come too early
        // for a callback that shows the widget again.
        if (event->type() == QEvent::HideToParent)
            _onHide();
        return false;
    }

private:
    std::function<void()> _onHide;
};

// Where every control of the page lies in the window, by control.
QHash<const QWidget*, QRect> controlPlaces(const QWidget* page, const QWidget* window)
{
    // The keys are the control pointers, so two results are equal only if the same controls are
    // visible at the same places with the same sizes. A control that appears, vanishes, moves or
    // is resized makes them differ.
    QHash<const QWidget*, QRect> places;
    for (const QWidget* control : page->findChildren<QWidget*>()) {
        // Only what a user clicks or types into counts. Labels and plain containers are left out,
        // and a table counts as one rectangle, not row by row.
        const bool actedOn = qobject_cast<const QAbstractButton*>(control) ||
                             qobject_cast<const QAbstractItemView*>(control) ||
                             qobject_cast<const QLineEdit*>(control);
        // A control scrolled out of the viewport still counts as visible. Its mapped position may
        // then be negative or beyond the window, so a scrolled page shows up as a shift even in
        // controls that are out of sight.
        if (actedOn && control->isVisible())
            places.insert(control, QRect(control->mapTo(window, QPoint(0, 0)), control->size()));
    }
    return places;
}

// Lets the posted layout passes run, each pass's own follow-ups included.
void settleLayouts()
{
    // Posted events are delivered directly, without entering the event loop to wait for anything.
    // The number of passes is a fixed bound, not a check that nothing is left to do.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::sendPostedEvents();
}

// A page-key move of the view still under way.
bool pageMoveRunning(const QScrollBar* bar)
{
    // The animation is looked for among the scroll bar's children. None found, because no move was
    // started or a finished one was deleted, counts as not running, so a wait for the end of a
    // move cannot hang on it.
    const auto* move = bar->findChild<QPropertyAnimation*>();
    return move && move->state() == QAbstractAnimation::Running;
}

} // namespace

// Each test opens its own tab with openTab and picks a sub-tab by index: 0 is staff, 1 is data and
// 2 is accounts. Results are then read from the shown widgets, from the banner or snack bars, and
// from the store, so a test can tell what the user sees from what was saved.
class TestSystemManagementTab : public SystemManagementTest {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each data row, also when one failed or
    // returned early, so the tests need not close the tab themselves.
    void cleanup() { closeTab(); }

    void bannerMessagesShareTheFirstTimer();
    void bannerComingAndGoingMovesNothing_data();
    void bannerComingAndGoingMovesNothing();
    void snackBarLeavesTheBannerReadable();
    void pageKeysMoveBySubTab_data();
    void pageKeysMoveBySubTab();
    void createAccount_data();
    void createAccount();
    void changePassword_data();
    void changePassword();
    void deleteAccount();
    void accountCellsShareTheRowDivider();
    void listDialogAddsCancelsAndSaves();
    void leaveTypesCountAsSavedUntilTheNextLoad();
    void listDialogOpensOverTheStoredList();
    void listExportWritesTheFile();
    void listImport_data();
    void listImport();

private:
    // The names as the sub-tab currently holds them, in its order, not as they are in the store.
    // After a change made directly in the store they are stale until loadAccounts has finished.
    QStringList accountNames()
    {
        QStringList names;
        for (const UserAccount& a : accounts()->shownAccounts())
            names.append(a.username);
        return names;
    }
    QTableView* accountTable() { return child<QTableView>(accounts(), QStringLiteral("accountTable")); }
    // The position among the shown accounts is used as the table row, which holds only while both
    // have the same order. The match is case-sensitive, and a name not shown gives -1. Rows shift
    // after a deletion, so look the row up again for each click.
    int rowOf(const QString& username) { return int(accountNames().indexOf(username)); }
    // Keeps the event loop running until the window shows up, for at most 5 seconds. The result of
    // the wait is dropped because the lookup after it tells the same: it gives null if the window
    // never came.
    QWidget* openWindow(const char* name)
    {
        (void)QTest::qWaitFor([name] { return visibleWindow(QString::fromLatin1(name)) != nullptr; }, 5000);
        return visibleWindow(QString::fromLatin1(name));
    }
    // Clicks the list's card on the data sub-tab, whose object name is the list's save key with
    // "Card" added. The result is null if no dialog came up in time. The model tester is a child
    // of the dialog and goes with it.
    OptionListDialog* openList(OptionListKind kind)
    {
        child<QPushButton>(data(), optionListSaveKey(kind) + QStringLiteral("Card"))->click();
        auto* dialog = qobject_cast<OptionListDialog*>(openWindow("optionListDialog"));
        // Its rows' model checked through the adds, removals and imports that follow.
        if (dialog)
            new QAbstractItemModelTester(child<QTableView>(dialog, QStringLiteral("optionRows"))->model(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest, dialog);
        return dialog;
    }
    // Reads the text on the card, such as "1 项" for one entry, so it tells what the user sees even
    // where the store already holds something else.
    QString count(const char* key)
    {
        return child<QLabel>(data(), QString::fromLatin1(key) + QStringLiteral("Count"))->text();
    }
};

void TestSystemManagementTab::bannerMessagesShareTheFirstTimer()
{
    openTab();
    auto* banner = child<QLabel>(_tab.get(), QStringLiteral("systemManagementBanner"));
    SystemManagementTabProbe::showMessage(*_tab, QStringLiteral("第一条"), true);
    QVERIFY(banner->isVisible());
    // The second message replaces the text at once, but the first one's timer keeps running, which
    // the rest of the test relies on.
    SystemManagementTabProbe::showMessage(*_tab, QStringLiteral("第二条"), false);
    QCOMPARE(banner->text(), QStringLiteral("第二条"));
    // A switch of sub-tab keeps the banner.
    selectSubTab(1);
    QVERIFY(banner->isVisible());

    // The first message's timer clears the second. A third message shown at that moment is
    // cleared by the second message's timer, right after, long before its own 3 s are over.
    // A timer of half a message's time, started with the third message, tells the two apart
    // without a clock: Qt runs timers that are due in the order they fall due, however late
    // a busy machine gets to them, so it ends after the second message's timer and before
    // the third's.
    int hides = 0;
    // With rounded times: the first two messages are due at 3 s. The first hide starts this timer,
    // due at 4.5 s, and the third message, due at 6 s. A second hide right after 3 s finds this
    // timer active; one at 6 s would find it ended.
    QTimer halfway;
    halfway.setSingleShot(true);
    // The default coarse timer may fire some percent early or late, which would blur the order of
    // due times the test depends on.
    halfway.setTimerType(Qt::PreciseTimer);
    halfway.setInterval(1500);
    bool halfwayEnded = false;
    // The count goes up before the branch is chosen, so the first hide shows the third message and
    // the second only records the state of the timer. Showing the message from here puts it
    // exactly between the two clears.
    HideWatcher watcher(banner, [&] {
        if (++hides == 1) {
            halfway.start();
            SystemManagementTabProbe::showMessage(*_tab, QStringLiteral("第三条"), true);
        } else if (hides == 2) {
            halfwayEnded = !halfway.isActive();
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(hides == 2, kFileWorkWait);
    QVERIFY2(!halfwayEnded, "the third message was cleared by its own timer");
    QVERIFY(!banner->isVisible());
    QVERIFY(_tab->messageText().isEmpty());
}

void TestSystemManagementTab::bannerComingAndGoingMovesNothing_data()
{
    QTest::addColumn<int>("subTab");
    QTest::addColumn<QString>("message");
    QTest::newRow("staff, one line") << 0 << QStringLiteral("员工删除成功");
    // Five characters repeated forty times give a text of 200 characters, so the banner needs more
    // than one line and is tested at its taller size as well.
    QTest::newRow("staff, two lines") << 0 << QStringLiteral("导入失败：").repeated(40);
    QTest::newRow("data") << 1 << QStringLiteral("数据导入成功");
    QTest::newRow("accounts") << 2 << QStringLiteral("账户删除成功");
}

void TestSystemManagementTab::bannerComingAndGoingMovesNothing()
{
    QFETCH(int, subTab);
    QFETCH(QString, message);
    QList<Employee> employees;
    // Thirty rows make the staff page long. The number is padded to three digits in the id only: 7
    // gives E007 and 员工7.
    for (int n = 1; n <= 30; ++n)
        employees.append(staffMember(QStringLiteral("E%1").arg(n, 3, 10, QLatin1Char('0')),
                                     QStringLiteral("员工%1").arg(n)));
    openTab(employees);
    _tab->resize(1000, 700);
    selectSubTab(subTab);
    if (subTab == 0) {
        // The staff rows are shown only in the employee mode, so this sub-tab needs the click and
        // the wait for all 30 before any place is measured.
        clickButton(child<QPushButton>(staff(), QStringLiteral("employeeModeButton")));
        QTRY_COMPARE(staff()->filteredEmployees().size(), 30);
    }
    // Scrolled to its end, where a page that grows moves its rows down.
    QScrollBar* bar = _tab->scrollArea()->verticalScrollBar();
    // The bar's maximum is right only once the layouts have run. setValue clamps to the maximum of
    // the moment, so an earlier call could stop short of the real end.
    settleLayouts();
    bar->setValue(bar->maximum());
    const QHash<const QWidget*, QRect> before = controlPlaces(_tab->scrollArea(), _tab.get());
    // Two empty results would compare equal, and the test would pass without having measured
    // anything.
    QVERIFY(!before.isEmpty());

    auto* banner = child<QLabel>(_tab.get(), QStringLiteral("systemManagementBanner"));
    SystemManagementTabProbe::showMessage(*_tab, message, true);
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->text(), message);
    settleLayouts();
    QCOMPARE(controlPlaces(_tab->scrollArea(), _tab.get()), before);
    // The banner is drawn inside its own place, above none of the page.
    QVERIFY(!banner->geometry().isEmpty());
    // Both rectangles are mapped to the tab first, as they can be compared only in the same
    // coordinates. A rectangle of no size intersects nothing, hence the check for an empty banner
    // before this one.
    QVERIFY(!QRect(banner->mapTo(_tab.get(), QPoint(0, 0)), banner->size())
                 .intersects(
                     QRect(_tab->scrollArea()->mapTo(_tab.get(), QPoint(0, 0)), _tab->scrollArea()->size())));

    // Scrolled to the end again while the banner shows; its going changes nothing either.
    bar->setValue(bar->maximum());
    // A new baseline is taken because scrolling to the end again may have moved the page if the
    // maximum changed while the banner was showing.
    const QHash<const QWidget*, QRect> shownPlaces = controlPlaces(_tab->scrollArea(), _tab.get());
    SystemManagementTabProbe::fireMessageTimer(*_tab);
    QTRY_VERIFY(!banner->isVisible());
    settleLayouts();
    QCOMPARE(controlPlaces(_tab->scrollArea(), _tab.get()), shownPlaces);
}

// The backup's message of a clear is on screen when the clear's banner comes.
void TestSystemManagementTab::snackBarLeavesTheBannerReadable()
{
    openTab();
    new SnackBarHost(_tab.get());
    selectSubTab(1);
    showSnackBar(data(), u"已备份到 /tmp/备份/corvane-backup.json"_s, SnackStyle::Success, defaultSnackMs);
    auto* snack = child<QWidget>(_tab.get(), u"snackBar"_s);
    QTRY_VERIFY(snack->isVisible());
    SystemManagementTabProbe::showMessage(*_tab, u"全部数据已清空"_s, true);
    auto* banner = child<QLabel>(_tab.get(), QStringLiteral("systemManagementBanner"));
    QTRY_VERIFY(banner->isVisible());
    // The snack's geometry is relative to its parent, so comparing it with the banner's place in
    // the tab takes the snack to be a direct child of the tab.
    const QRect shown(banner->mapTo(_tab.get(), QPoint(0, 0)), banner->size());
    QVERIFY(!snack->geometry().intersects(shown));
    // Without this, a banner that simply drove the snack bar away would pass the overlap check
    // too.
    QVERIFY(snack->isVisible());
}

void TestSystemManagementTab::pageKeysMoveBySubTab_data()
{
    QTest::addColumn<int>("subTab");
    QTest::addColumn<int>("filler");
    QTest::addColumn<double>("share");
    QTest::addRow("staff by a whole page") << 0 << 3000 << 1.0;
    QTest::addRow("data by 0.8 of a page") << 1 << 3000 << 0.8;
    QTest::addRow("accounts by a whole page") << 2 << 3000 << 1.0;
    // With no filler the bar's maximum is expected to be 0, so the expected position is min(0,
    // page height), which is 0, and End and Home have nowhere to go either.
    QTest::addRow("content that fits stays at 0") << 2 << 0 << 1.0;
}

void TestSystemManagementTab::pageKeysMoveBySubTab()
{
    QFETCH(int, subTab);
    QFETCH(int, filler);
    QFETCH(double, share);
    openTab();
    selectSubTab(subTab);
    QScrollArea* area = _tab->scrollArea();
    QVERIFY(area);
    QVERIFY(area->isVisible());
    // The block is added at the end of the page's layout, which makes it a child of the page. The
    // bar's range follows only after a layout pass, so the keys must wait until the maximum has
    // grown.
    if (filler > 0) {
        auto* block = new QWidget;
        block->setFixedHeight(filler);
        qobject_cast<QVBoxLayout*>(area->widget()->layout())->addWidget(block);
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 1000);
    }
    QScrollBar* bar = area->verticalScrollBar();
    _tab->handlePageDown();
    // The step is a share of the viewport's height, rounded and capped at the end of the page. A
    // viewport 500 high with a share of 0.8 gives 400, or the maximum if that is smaller.
    const int expected = std::min(bar->maximum(), int(std::lround(share * area->viewport()->height())));
    QTRY_COMPARE(bar->value(), expected);
    _tab->handleEnd();
    QTRY_COMPARE(bar->value(), bar->maximum());
    _tab->handleHome();
    QTRY_COMPARE(bar->value(), 0);
    // At the top, PageUp moves nothing: once its move has ended the view is still there.
    _tab->handlePageUp();
    QTRY_VERIFY(!pageMoveRunning(bar));
    QCOMPARE(bar->value(), 0);
}

void TestSystemManagementTab::createAccount_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    // An empty value marks a row where the account must be refused; otherwise it is the name under
    // which the account must be found.
    QTest::addColumn<QString>("stored");
    QTest::addRow("trimmed, one-character password")
        << QStringLiteral("  clerk  ") << QStringLiteral("x") << QStringLiteral("x")
        << QStringLiteral("账户创建成功") << QStringLiteral("clerk");
    QTest::addRow("taken name after trimming")
        << QStringLiteral(" cx ") << QStringLiteral("pw") << QStringLiteral("pw")
        << QStringLiteral("创建失败用户名已存在请更换用户名") << QString();
    QTest::addRow("another case is another name")
        << QStringLiteral("CX") << QStringLiteral("pw") << QStringLiteral("pw")
        << QStringLiteral("账户创建成功") << QStringLiteral("CX");
    // The confirmation differs only by a trailing blank: passwords are compared as typed, while
    // user names are trimmed first.
    QTest::addRow("passwords differ") << QStringLiteral("u") << QStringLiteral("pw") << QStringLiteral("pw ")
                                      << QStringLiteral("两次输入的密码不一致") << QString();
    QTest::addRow("blank name") << QStringLiteral("   ") << QStringLiteral("pw") << QStringLiteral("pw")
                                << QStringLiteral("请填写完整信息") << QString();
}

void TestSystemManagementTab::createAccount()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    openTab();
    selectSubTab(2);
    clickButton(child<QPushButton>(accounts(), QStringLiteral("addAccountButton")));
    QWidget* dialog = openWindow("accountDialog");
    typeInto(child<QLineEdit>(dialog, QStringLiteral("newUsernameField")), username);
    typeInto(child<QLineEdit>(dialog, QStringLiteral("newPasswordField")), password);
    typeInto(child<QLineEdit>(dialog, QStringLiteral("newPasswordConfirmField")), confirmation);
    auto* queryType = child<QRadioButton>(dialog, QStringLiteral("accountType2"));
    // The click lands near the left edge, on the button's indicator. A radio button reacts only
    // over its indicator and text, so the middle of a wide one may miss.
    QTest::mouseClick(queryType, Qt::LeftButton, {}, QPoint(8, queryType->height() / 2));
    QVERIFY(queryType->isChecked());
    clickButton(child<QPushButton>(dialog, QStringLiteral("accountCreateButton")));
    QTRY_COMPARE(lastBanner(), message);
    // A refusal leaves the dialog open with the store as it was: the two accounts are admin and
    // cx.
    if (stored.isEmpty()) {
        QVERIFY(visibleWindow(QStringLiteral("accountDialog")));
        // The qualified name is needed because inside this class plain accounts() is the sub-tab's
        // widget, not the account service.
        QCOMPARE(wait(corvane::test::accounts().getAllAccounts()).size(), 2);
        return;
    }
    QTRY_VERIFY(!visibleWindow(QStringLiteral("accountDialog")));
    QTRY_VERIFY(accountNames().contains(stored));
    const std::optional<UserAccount> account = storedAccount(stored);
    QVERIFY(account);
    QCOMPARE(account->accountType, 2);
    QVERIFY(account->firstLogin);
    // Every load ends sorted by user name ascending.
    QStringList sorted = accountNames();
    // QString compares by character code, so capitals come before small letters: the row that
    // creates CX ends as CX, admin, cx.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(accountNames(), sorted);
}

void TestSystemManagementTab::changePassword_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");
    QTest::addRow("the password in force")
        << QStringLiteral("cx") << StorageFixture::queryPassword() << QString() << QString()
        << QStringLiteral("新密码与原密码相同无需修改") << false;
    // The answer is two blanks, which count as no answer, so the pair is half filled and nothing
    // is changed.
    QTest::addRow("half a security pair")
        << QStringLiteral("cx") << QStringLiteral("new-pass") << QStringLiteral("问题")
        << QStringLiteral("  ") << QStringLiteral("请同时填写安全问题和答案，或都留空") << false;
    QTest::addRow("weak password of a first-login administrator")
        << QStringLiteral("admin") << QStringLiteral("abc") << QString() << QString()
        << QStringLiteral("密码修改失败，请重试") << false;
    QTest::addRow("strong password with a security pair")
        << QStringLiteral("admin") << QStringLiteral("N3w-Str0ng!Pass") << QStringLiteral("问题")
        << QStringLiteral("答案") << QStringLiteral("密码修改成功") << true;
}

void TestSystemManagementTab::changePassword()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(bool, changed);
    openTab();
    selectSubTab(2);
    // The hash is read before the dialog opens, and comparing it with the later one shows whether
    // a password was stored without needing to know it. The account must already exist, since the
    // result is used unchecked.
    const QString hashBefore = storedAccount(account)->passwordHash;
    // In an account row button 0 changes the password and button 1 deletes the account.
    clickRowButton(accountTable(), rowOf(account), 0);
    QWidget* dialog = openWindow("passwordDialog");
    typeInto(child<QLineEdit>(dialog, QStringLiteral("changedPasswordField")), password);
    // The same text goes into both fields, so no row here can fail for differing passwords.
    typeInto(child<QLineEdit>(dialog, QStringLiteral("changedPasswordConfirmField")), password);
    typeInto(child<QLineEdit>(dialog, QStringLiteral("securityQuestionField")), question);
    typeInto(child<QLineEdit>(dialog, QStringLiteral("securityAnswerField")), answer);
    clickButton(child<QPushButton>(dialog, QStringLiteral("passwordSaveButton")));
    QTRY_COMPARE(lastBanner(), message);
    const UserAccount after = *storedAccount(account);
    QCOMPARE(after.passwordHash != hashBefore, changed);
    if (changed) {
        QTRY_VERIFY(!visibleWindow(QStringLiteral("passwordDialog")));
        QVERIFY(!after.firstLogin);
        QCOMPARE(after.securityQuestion, std::optional<QString>(question));
    } else {
        QVERIFY(visibleWindow(QStringLiteral("passwordDialog")));
        // A refused change must not store the security question either, not even in the row where
        // one was typed.
        QVERIFY(!after.securityQuestion);
    }
}

void TestSystemManagementTab::deleteAccount()
{
    openTab();
    selectSubTab(2);
    // The account is created through the service, behind the sub-tab's back, so the list shows it
    // only after loadAccounts.
    QVERIFY(wait(corvane::test::accounts().createAccount(QStringLiteral("clerk"), QStringLiteral("pw"), 1)));
    accounts()->loadAccounts();
    QTRY_COMPARE(accountNames(),
                 QStringList({QStringLiteral("admin"), QStringLiteral("clerk"), QStringLiteral("cx")}));

    // The admin row's delete button does nothing.
    clickRowButton(accountTable(), rowOf(QStringLiteral("admin")), 1);
    // Gives a dialog that was merely queued the chance to appear, so that finding none means none
    // was asked for.
    runQueuedFrames();
    QVERIFY(!visibleWindow(QStringLiteral("yesNoDialog")));

    // The signed-in account is refused by the service.
    _session->signIn(QStringLiteral("clerk"), true, 0);
    // The question still comes up for the user's own account; the refusal follows only after it is
    // confirmed.
    clickRowButton(accountTable(), rowOf(QStringLiteral("clerk")), 1);
    answer(true);
    QTRY_COMPARE(lastBanner(), QStringLiteral("删除失败不能删除自己的账户！"));
    QVERIFY(storedAccount(QStringLiteral("clerk")));
    // Signing back in as admin is needed for the last step, where clerk is deleted and must no
    // longer be the account in use.
    _session->signIn(QStringLiteral("admin"), true, 0);

    // An account whose id is admin's answers false: nothing removed, and the user is told so.
    QList<UserAccount> all = wait(corvane::test::accounts().getAllAccounts());
    const QString adminId = storedAccount(QStringLiteral("admin"))->id;
    // Only the id is changed. The row is still named cx and its delete button still asks, unlike
    // the one in admin's own row, so the refusal must come from the deletion itself.
    for (UserAccount& a : all) {
        if (a.username == QStringLiteral("cx"))
            a.id = adminId;
    }
    wait(corvane::test::storage().saveUserAccounts(all));
    accounts()->loadAccounts();
    QTRY_VERIFY(!accounts()->shownAccounts().isEmpty());
    QTRY_COMPARE(accountNames().size(), 3);
    clickRowButton(accountTable(), rowOf(QStringLiteral("cx")), 1);
    answer(true);
    QTRY_COMPARE(lastBanner(), QStringLiteral("删除失败内置管理员账户不能删除"));
    QCOMPARE(wait(corvane::test::accounts().getAllAccounts()).size(), 3);

    clickRowButton(accountTable(), rowOf(QStringLiteral("clerk")), 1);
    answer(true);
    QTRY_COMPARE(lastBanner(), QStringLiteral("账户删除成功"));
    QTRY_COMPARE(accountNames(), QStringList({QStringLiteral("admin"), QStringLiteral("cx")}));
}

void TestSystemManagementTab::accountCellsShareTheRowDivider()
{
    openTab();
    selectSubTab(2);
    QTRY_VERIFY(!accounts()->shownAccounts().isEmpty());
    QTableView* table = accountTable();
    // The viewport is drawn into an image, in the same coordinates visualRect uses, so a pixel can
    // be looked up by cell.
    const QImage shown = table->viewport()->grab().toImage();
    const QColor divider = QColor::fromRgba(theme::divider);
    const qreal ratio = shown.devicePixelRatio();
    // The badge column is drawn by its own delegate, the others by the view's.
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        const QRect cell = table->visualRect(table->model()->index(0, column));
        // The image is in device pixels, the cell in logical ones. With a ratio of 2, a cell with
        // left 100 and bottom 47 is read at (208, 94). bottom() is the cell's last row of pixels,
        // where the divider lies, and 4 keeps clear of the left edge.
        const QPoint under(int((cell.left() + 4) * ratio), int(cell.bottom() * ratio));
        QVERIFY2(shown.pixelColor(under) == divider, qPrintable(u"column %1"_s.arg(column)));
    }
}

void TestSystemManagementTab::listDialogAddsCancelsAndSaves()
{
    openTab();
    selectSubTab(1);
    wait(corvane::test::storage().saveOptionList(OptionListKind::Departments, {QStringLiteral("技术部")}));
    data()->loadSettings();
    QTRY_COMPARE(count("departments"), QStringLiteral("1 项"));
    OptionListDialog* dialog = openList(OptionListKind::Departments);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("编辑部门"));
    auto* entry = child<QLineEdit>(dialog, QStringLiteral("optionEntryField"));
    // Blanks and a repeated entry are added as typed; an empty field adds nothing.
    typeInto(entry, QStringLiteral("  "));
    clickButton(child<QPushButton>(dialog, QStringLiteral("optionAddButton")));
    typeInto(entry, QStringLiteral("技术部"));
    QTest::keyClick(entry, Qt::Key_Return);
    // Return has already added the entry and emptied the field, so this click meets an empty field
    // and must add nothing.
    clickButton(child<QPushButton>(dialog, QStringLiteral("optionAddButton")));
    QCOMPARE(dialog->workingCopy(),
             QStringList({QStringLiteral("技术部"), QStringLiteral("  "), QStringLiteral("技术部")}));
    QCOMPARE(entry->text(), QString());
    // Removes by row, not by value: the first 技术部 goes and the equal entry at the end stays.
    clickRowButton(child<QTableView>(dialog, QStringLiteral("optionRows")), 0, 0);
    QCOMPARE(dialog->workingCopy(), QStringList({QStringLiteral("  "), QStringLiteral("技术部")}));
    clickButton(child<QPushButton>(dialog, QStringLiteral("optionCancelButton")));
    QTRY_VERIFY(!visibleWindow(QStringLiteral("optionListDialog")));
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)),
             QStringList({QStringLiteral("技术部")}));

    // With an empty stored list the political statuses start from the four shown defaults.
    const QStringList shown{QStringLiteral("中共党员"), QStringLiteral("共青团员"),
                            QStringLiteral("民主党派"), QStringLiteral("群众")};
    // The defaults are only shown at this point and the store stays empty. Saving the dialog
    // unchanged is what writes the four entries to it.
    wait(corvane::test::storage().saveOptionList(OptionListKind::PoliticalStatuses, {}));
    data()->loadSettings();
    QTRY_COMPARE(data()->shownList(OptionListKind::PoliticalStatuses), shown);
    QCOMPARE(count("politicalStatuses"), QStringLiteral("4 项"));
    dialog = openList(OptionListKind::PoliticalStatuses);
    clickButton(child<QPushButton>(dialog, QStringLiteral("optionSaveButton")));
    QTRY_COMPARE(lastBanner(), QStringLiteral("政治面貌设置保存成功"));
    QVERIFY(_tab->messageIsSuccess());
    // One update for the save alone: cancelling the departments dialog earlier reported none.
    QCOMPARE(_dataUpdates, 1);
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::PoliticalStatuses)), shown);
}

void TestSystemManagementTab::leaveTypesCountAsSavedUntilTheNextLoad()
{
    openTab();
    selectSubTab(1);
    OptionListDialog* dialog = openList(OptionListKind::LeaveTypes);
    auto* rows = child<QTableView>(dialog, QStringLiteral("optionRows"));
    // The dialog opens with whatever types are stored, so row 0 is removed until none are left and
    // the four typed below are the whole list.
    while (!dialog->workingCopy().isEmpty())
        clickRowButton(rows, 0, 0);
    for (const QString& type :
         {QStringLiteral("调休"), QStringLiteral("补休"), QStringLiteral("丧假"), QStringLiteral("病假")}) {
        typeInto(child<QLineEdit>(dialog, QStringLiteral("optionEntryField")), type);
        QTest::keyClick(child<QLineEdit>(dialog, QStringLiteral("optionEntryField")), Qt::Key_Return);
    }
    clickButton(child<QPushButton>(dialog, QStringLiteral("optionSaveButton")));
    QTRY_COMPARE(lastBanner(), QStringLiteral("请休假类型设置保存成功"));
    QCOMPARE(count("leaveTypes"), QStringLiteral("4 项"));
    // The store holds three of the four: 调休 is dropped and 病假 comes before 丧假. The card still
    // counts the four that were saved until loadSettings reads the stored list.
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::LeaveTypes)),
             QStringList({QStringLiteral("补休"), QStringLiteral("病假"), QStringLiteral("丧假")}));
    data()->loadSettings();
    QTRY_COMPARE(count("leaveTypes"), QStringLiteral("3 项"));
}

// A list changed in the store since the sub-tab loaded (by another program, say) is what the
// dialog edits and saves: its entries are not undone by the sub-tab's older copy.
void TestSystemManagementTab::listDialogOpensOverTheStoredList()
{
    openTab();
    selectSubTab(1);
    wait(corvane::test::storage().saveOptionList(OptionListKind::Departments, {QStringLiteral("技术部")}));
    data()->loadSettings();
    QTRY_COMPARE(count("departments"), QStringLiteral("1 项"));
    const QStringList stored{QStringLiteral("技术部"), QStringLiteral("财务部")};
    // No loadSettings follows on purpose: the sub-tab still holds one department while the store
    // has two.
    wait(corvane::test::storage().saveOptionList(OptionListKind::Departments, stored));
    OptionListDialog* dialog = openList(OptionListKind::Departments);
    QVERIFY(dialog);
    QCOMPARE(dialog->workingCopy(), stored);
    // Opening the dialog brings the card up to date as well, not just the working copy.
    QCOMPARE(count("departments"), QStringLiteral("2 项"));
    typeInto(child<QLineEdit>(dialog, QStringLiteral("optionEntryField")), QStringLiteral("人事部"));
    QTest::keyClick(child<QLineEdit>(dialog, QStringLiteral("optionEntryField")), Qt::Key_Return);
    clickButton(child<QPushButton>(dialog, QStringLiteral("optionSaveButton")));
    QTRY_COMPARE(lastBanner(), QStringLiteral("部门设置保存成功"));
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)),
             stored + QStringList{QStringLiteral("人事部")});
}

void TestSystemManagementTab::listExportWritesTheFile()
{
    openTab();
    // The suggested file name carries this time, so a fixed clock makes it predictable: 2025-03-01
    // 09:30:00 becomes 20250301_093000.
    _clock->set(corvane::Moment(QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0))));
    wait(corvane::test::storage().saveOptionList(OptionListKind::Departments, {}));
    data()->loadSettings();
    QTRY_COMPARE(count("departments"), QStringLiteral("0 项"));
    OptionListDialog* dialog = openList(OptionListKind::Departments);
    typeInto(child<QLineEdit>(dialog, QStringLiteral("optionEntryField")), QStringLiteral("a,\"b\""));
    // The entry exists only in the dialog's working copy while the stored list is empty, so
    // finding it in the file shows that the export writes the copy.
    QTest::keyClick(child<QLineEdit>(dialog, QStringLiteral("optionEntryField")), Qt::Key_Return);
    // Cancelling the chooser writes nothing.
    clickButton(child<QPushButton>(dialog, QStringLiteral("optionExportButton")));
    QTRY_COMPARE(_chooser->requests, 1);
    QCOMPARE(_chooser->lastTitle, QStringLiteral("选择保存位置"));
    QCOMPARE(_chooser->lastDefaultName, QStringLiteral("部门_20250301_093000.csv"));
    QCOMPARE(_chooser->lastExtension, QStringLiteral("csv"));
    QVERIFY(_snacks.isEmpty());

    _chooser->path = filePath(QStringLiteral("部门.csv"));
    clickButton(child<QPushButton>(dialog, QStringLiteral("optionExportButton")));
    QTRY_COMPARE(_snacks.size(), 1);
    QCOMPARE(_snacks.first().text, QStringLiteral("部门列表已导出到: ") + *_chooser->path);
    // The entry stands on its line exactly as typed: a comma and quotes in it bring no CSV
    // quoting.
    QCOMPARE(corvane::readWholeFile(*_chooser->path),
             QByteArray("\xEF\xBB\xBF\xE9\x83\xA8\xE9\x97\xA8\na,\"b\"\n"));

    // A path that cannot be written: the snack bar tells why.
    _chooser->path = filePath(QStringLiteral("missing/部门.csv"));
    // The folder in this path was never created, so the write fails, and the failure adds a second
    // snack instead of replacing the first in the record.
    clickButton(child<QPushButton>(dialog, QStringLiteral("optionExportButton")));
    QTRY_COMPARE(_snacks.size(), 2);
    QVERIFY(_snacks.last().text.startsWith(QStringLiteral("导出失败: ")));
    QCOMPARE(_snacks.last().style, SnackStyle::Error);
}

void TestSystemManagementTab::listImport_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("snack");
    QTest::addRow("title only empties the copy") << QByteArray("\xEF\xBB\xBF\xE8\x81\x8C\xE4\xBD\x8D\n")
                                                 << QStringList{} << QStringLiteral("成功导入0个职位");
    // The first line is taken as the title whatever it says, so x is not imported. The others lose
    // their line ends and outer blanks, and repeats are kept: A, B, A makes three.
    QTest::addRow("CR LF lines") << QByteArray("x\r\nA\r\n B \r\nA\r\n")
                                 << QStringList(
                                        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")})
                                 << QStringLiteral("成功导入3个职位");
    // Bytes that are not valid UTF-8 refuse the whole file, so the working copy keeps 经理 instead
    // of being emptied or partly filled.
    QTest::addRow("invalid UTF-8 keeps the copy")
        << QByteArray("\xD6\xB0\xCE\xBB\n\xBE\xAD\xC0\xED\n") << QStringList({QStringLiteral("经理")})
        << QStringLiteral("导入失败: 文件不是有效的UTF-8编码");
}

void TestSystemManagementTab::listImport()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QFETCH(QString, snack);
    openTab();
    // The copy starts with one entry, so the rows that succeed also show that an import replaces
    // the entries instead of adding to them.
    wait(corvane::test::storage().saveOptionList(OptionListKind::Positions, {QStringLiteral("经理")}));
    data()->loadSettings();
    QTRY_COMPARE(count("positions"), QStringLiteral("1 项"));
    OptionListDialog* dialog = openList(OptionListKind::Positions);
    _chooser->path = filePath(QStringLiteral("in.csv"));
    // The file must be written before the click, as the chooser answers with this path and the
    // dialog then reads it.
    corvane::writeWholeFile(*_chooser->path, bytes);
    clickButton(child<QPushButton>(dialog, QStringLiteral("optionImportButton")));
    QTRY_COMPARE(_snacks.size(), 1);
    QCOMPARE(_snacks.first().text, snack);
    // Unlike the export, the import asks for a file without giving the chooser a title.
    QCOMPARE(_chooser->lastTitle, QString());
    QCOMPARE(dialog->workingCopy(), entries);
    // The import stores nothing.
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Positions)),
             QStringList({QStringLiteral("经理")}));
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the class.
CORVANE_GUI_TEST_MAIN(TestSystemManagementTab)
#include "test_system_management_tab.moc"
