// The main screen's tabs by the signed-in account.

#include "gui/app_fixture.h"
#include "gui/gui_test.h"

#include "core/auth_service_probe.h"
#include "core/clock.h"
#include "core/wait.h"
#include "screens/login_screen.h"
#include "screens/main_screen.h"
#include "services/auth_service.h"
#include "services/password_hash.h"
#include "services/storage_service.h"
#include "widgets/data_query_tab.h"
#include "widgets/leave_registration_tab.h"

#include "widgets/snack_bar_host.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>

using namespace corvane::test;

// Puts accounts with chosen type numbers and administrator flags straight into the storage, signs
// them in and checks what the main screen lets them see and do. Most tests go through the real
// sign-in form, so the account is read back from the storage before the tabs are built. Signals of
// the registration and query tabs, counted by spies, show which actions a change of tab sets off.
// Those actions are queued behind the next frame, so tests let frames run or poll before they
// judge the counts.
class TestMainScreen final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> _app;

    // An account stored as a restore would leave it, with its own type number and flags.
    void storeAccount(const QString& username, int accountType, bool isAdmin)
    {
        // The list is read, extended and saved as a whole, so accounts already stored are kept.
        auto accounts = corvane::test::waitFor(corvane::test::storage().getUserAccounts());
        UserAccount account;
        // The number is fixed, so the id is unique only through the user name; two accounts in one
        // test need different names.
        account.id = QStringLiteral("1700000000000_") + username;
        account.username = username;
        account.salt = AuthServiceProbe::generateSalt();
        // The hash must be made with the salt stored beside it, and from the same password that
        // the tests later type or pass to login.
        account.passwordHash = corvane::hashSecret(QStringLiteral("secret 1"), account.salt);
        // Flag and type are set independently of each other, which permits contradictory pairs
        // such as type 0 without the administrator flag.
        account.isAdmin = isAdmin;
        account.accountType = accountType;
        account.createTime = corvane::Clock().now();
        // With firstLogin false, the tests expect the main screen directly after the sign-in form.
        account.firstLogin = false;
        accounts.append(account);
        // Waits until the list is saved, since the sign-in that follows has to find the account.
        corvane::test::waitFor(corvane::test::storage().saveUserAccounts(accounts));
    }

    // Signs the stored account in through the sign-in screen and waits for its tabs.
    MainScreen* signInAs(const QString& username, int accountType, bool isAdmin)
    {
        if (!_app->start())
            return nullptr;
        if (!QTest::qWaitFor([this] { return qobject_cast<LoginScreen*>(_app->page()) != nullptr; }))
            return nullptr;
        // The account is stored once the program is running and before the form is filled in, so
        // the sign-in reads the extended list.
        storeAccount(username, accountType, isAdmin);
        QWidget* login = _app->page();
        typeInto(child<QLineEdit>(login, QStringLiteral("usernameField")), username);
        typeInto(child<QLineEdit>(login, QStringLiteral("passwordField")), QStringLiteral("secret 1"));
        clickButton(child<QPushButton>(login, QStringLiteral("loginButton")));
        // The page is fetched anew at each poll because signing in replaces it. The login pointer
        // above belongs to the old page and must not be used from here on.
        if (!QTest::qWaitFor([this] {
                auto* main = qobject_cast<MainScreen*>(_app->page());
                return main && main->tabsReady();
            }))
            return nullptr;
        return qobject_cast<MainScreen*>(_app->page());
    }

private slots:
    void init() { _app = std::make_unique<AppFixture>(); }
    void cleanup() { _app.reset(); }

    void tabsByAccount_data()
    {
        QTest::addColumn<int>("accountType");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("pages");
        const QString reg = QStringLiteral("请休假登记");
        const QString query = QStringLiteral("数据查询");
        const QString manage = QStringLiteral("系统管理");
        const QString regPage = QStringLiteral("leaveRegistrationTab");
        const QString queryPage = QStringLiteral("dataQueryTab");
        const QString managePage = QStringLiteral("systemManagementTab");
        // Both lists are compared in order, so a row fixes the sequence of the tabs as well as
        // their presence.
        QTest::addRow("administrator")
            << 0 << true << QStringList{reg, query, manage} << QStringList{regPage, queryPage, managePage};
        QTest::addRow("ordinary account")
            << 1 << false << QStringList{reg, query} << QStringList{regPage, queryPage};
        QTest::addRow("query-only account") << 2 << false << QStringList{query} << QStringList{queryPage};
        // Flags decide, not the type number.
        QTest::addRow("type 2 with the administrator flag")
            << 2 << true << QStringList{reg, query, manage} << QStringList{regPage, queryPage, managePage};
        QTest::addRow("type 0 without the administrator flag")
            << 0 << false << QStringList{query} << QStringList{queryPage};
        // A type number outside the known ones gets the narrowest set, the query tab alone.
        QTest::addRow("unknown type 7") << 7 << false << QStringList{query} << QStringList{queryPage};
    }

    void tabsByAccount()
    {
        QFETCH(int, accountType);
        QFETCH(bool, isAdmin);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, pages);
        // The same path as signInAs, but with each step as its own assertion, so a failure names
        // the step that broke.
        QVERIFY(_app->start());
        QTRY_VERIFY(qobject_cast<LoginScreen*>(_app->page()));
        storeAccount(QStringLiteral("someone"), accountType, isAdmin);
        QWidget* login = _app->page();
        typeInto(child<QLineEdit>(login, QStringLiteral("usernameField")), QStringLiteral("someone"));
        typeInto(child<QLineEdit>(login, QStringLiteral("passwordField")), QStringLiteral("secret 1"));
        clickButton(child<QPushButton>(login, QStringLiteral("loginButton")));
        QTRY_VERIFY(qobject_cast<MainScreen*>(_app->page()));
        auto* main = qobject_cast<MainScreen*>(_app->page());
        QTRY_VERIFY(main->tabsReady());
        auto* bar = child<QTabBar>(main, QStringLiteral("mainTabBar"));
        QStringList shown;
        for (int i = 0; i < bar->count(); ++i)
            shown.append(bar->tabText(i));
        QCOMPARE(shown, tabs);
        QCOMPARE(bar->currentIndex(), 0);
        auto* stack = child<QStackedWidget>(main, QStringLiteral("mainTabStack"));
        // The stack is compared apart from the bar: a page built for an account without its tab
        // would show up here, although the bar looked right.
        QStringList built;
        for (int i = 0; i < stack->count(); ++i)
            built.append(stack->widget(i)->objectName());
        QCOMPARE(built, pages);

        // Every tab stays alive while another is shown.
        QWidget* first = stack->widget(0);
        // With three tabs this goes to index 2 and back to 0; with a single tab both calls select
        // index 0 and nothing changes.
        bar->setCurrentIndex(bar->count() - 1);
        QCOMPARE(stack->currentIndex(), bar->count() - 1);
        bar->setCurrentIndex(0);
        // The same pointer as before the switch means that the page was kept, not built again.
        QCOMPARE(stack->widget(0), first);
        QTRY_COMPARE(main->currentUserName(), QStringLiteral("someone"));
        QCOMPARE(main->isAdmin(), isAdmin);
    }

    void tabChangeActions()
    {
        MainScreen* main = signInAs(QStringLiteral("chief"), 0, true);
        QVERIFY(main);
        auto* bar = child<QTabBar>(main, QStringLiteral("mainTabBar"));
        auto* registration = child<LeaveRegistrationTab>(main, QStringLiteral("leaveRegistrationTab"));
        auto* query = child<DataQueryTab>(main, QStringLiteral("dataQueryTab"));
        // The spies count only what is emitted from here on, after signInAs has waited for the
        // tabs.
        QSignalSpy today(registration, &LeaveRegistrationTab::todayRecordsRefreshed);
        QSignalSpy reloaded(query, &DataQueryTab::dataRefreshed);
        QSignalSpy reset(query, &DataQueryTab::queryConditionsReset);
        // The order is today's records, query reload, query reset; the expected triples below
        // follow it.
        const auto counts = [&] { return QList<qsizetype>{today.count(), reloaded.count(), reset.count()}; };
        const auto select = [&](int index) {
            bar->setCurrentIndex(index);
            runQueuedFrames(); // the actions run after the next frame
        };
        QCOMPARE(counts(), (QList<qsizetype>{0, 0, 0})); // the first selection runs nothing

        select(1); // query tab selected: its full reload
        QTRY_COMPARE(counts(), (QList<qsizetype>{0, 1, 0}));
        select(2); // query tab left: its filters reset
        QTRY_COMPARE(counts(), (QList<qsizetype>{0, 1, 1}));
        select(0); // registration tab entered: today's records
        QTRY_COMPARE(counts(), (QList<qsizetype>{1, 1, 1}));
        // From registration to query only the reload grows, from {1, 1, 1} to {1, 2, 1}; entering
        // the query tab does not reset its filters.
        select(1);
        QTRY_COMPARE(counts(), (QList<qsizetype>{1, 2, 1}));
        select(0); // left for the registration tab: reset, and today's records
        QTRY_COMPARE(counts(), (QList<qsizetype>{2, 2, 2}));

        // While a record is edited there, entering the registration tab keeps its list.
        registration->editLeaveRecord(LeaveRecord());
        QTRY_VERIFY(registration->isEditMode()); // the edit load runs after the next frame
        // Goes by way of the management tab, so the query tab is neither entered nor left and its
        // counts must hold. Outside edit mode the return would have raised the first count to 3.
        select(2);
        select(0);
        QTRY_COMPARE(counts(), (QList<qsizetype>{2, 2, 2}));
    }

    void editFromQueryTab_data()
    {
        QTest::addColumn<int>("accountType");
        QTest::addColumn<bool>("allowed");
        // Neither account has the administrator flag, so the account type alone makes the
        // difference.
        QTest::addRow("ordinary account") << 1 << true;
        QTest::addRow("query-only account") << 2 << false;
    }

    void editFromQueryTab()
    {
        QFETCH(int, accountType);
        QFETCH(bool, allowed);
        MainScreen* main = signInAs(QStringLiteral("someone"), accountType, false);
        QVERIFY(main);
        auto* bar = child<QTabBar>(main, QStringLiteral("mainTabBar"));
        auto* query = child<DataQueryTab>(main, QStringLiteral("dataQueryTab"));
        // The last tab is the query tab for both accounts: index 1 beside the registration tab,
        // index 0 where it is the only one.
        bar->setCurrentIndex(bar->count() - 1);
        // Created after the tab was selected, so the single reset expected below can only come
        // from the edit request.
        QSignalSpy reset(query, &DataQueryTab::queryConditionsReset);
        // The tab's signal is emitted directly, which needs no record in the list and also reaches
        // the refusal for an account without edit rights.
        emit query->editRecordRequested(LeaveRecord());
        if (!allowed) {
            QTRY_COMPARE(_app->frame()->snackBarHost()->currentText(), QStringLiteral("您没有编辑权限"));
            // This account has one tab, so index 0 is the query tab itself: the refusal leaves the
            // user where they were.
            QCOMPARE(bar->currentIndex(), 0);
            QCOMPARE(bar->count(), 1);
            return;
        }
        // To the registration tab, the query tab's filters reset, the record in the form.
        auto* registration = child<LeaveRegistrationTab>(main, QStringLiteral("leaveRegistrationTab"));
        // The tab changes while the signal is being handled, so it is read at once; the form loads
        // the record later and has to be polled.
        QCOMPARE(bar->currentIndex(), 0);
        QTRY_VERIFY(registration->isEditMode());
        // Exactly one reset: leaving the tab and handling the edit request must not each clear the
        // filters.
        QCOMPARE(reset.count(), 1);
    }

    void logoutReplacementDropsTheMainScreen()
    {
        QVERIFY(_app->start());
        QTRY_VERIFY(qobject_cast<LoginScreen*>(_app->page()));
        storeAccount(QStringLiteral("clerk"), 1, false);
        // Signs in through the service without the form, since only the exchange of pages matters
        // here.
        QVERIFY(corvane::test::waitFor(
            accounts().login(_app->session(), QStringLiteral("clerk"), QStringLiteral("secret 1"))));
        _app->frame()->replaceRoute(routes::main);
        QPointer<QWidget> main = _app->page();
        QVERIFY(qobject_cast<MainScreen*>(main));
        // The route is replaced without a logout, so the main screen's removal cannot depend on
        // the logout flow.
        _app->frame()->replaceRoute(routes::login);
        QVERIFY(qobject_cast<LoginScreen*>(_app->page()));
        QCOMPARE(_app->frame()->pageCount(), 1);
        // The replaced screen may outlive the call for a moment, so its destruction is polled,
        // while the page count is right at once.
        QTRY_VERIFY(main.isNull());
    }
};

CORVANE_GUI_TEST_MAIN(TestMainScreen)
#include "test_main_screen.moc"
