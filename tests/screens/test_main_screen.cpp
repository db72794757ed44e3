// The main screen's tabs by the signed-in account.

#include "gui/app_fixture.h"
#include "gui/gui_test.h"

#include "core/clock.h"
#include "core/wait.h"
#include "screens/login_screen.h"
#include "screens/main_screen.h"
#include "services/auth_service.h"
#include "services/storage_service.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>

using namespace corvane::test;

class TestMainScreen final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> _app;

    // An account stored as a restore would leave it, with its own type number and flags.
    void storeAccount(const QString& username, int accountType, bool isAdmin)
    {
        auto accounts = corvane::test::waitFor(StorageService::getUserAccounts());
        UserAccount account;
        account.id = QStringLiteral("1700000000000_") + username;
        account.username = username;
        account.salt = AuthService::_generateSalt();
        account.passwordHash = AuthService::_hashPassword(QStringLiteral("secret 1"), account.salt);
        account.isAdmin = isAdmin;
        account.accountType = accountType;
        account.createTime = corvane::Clock::now();
        account.firstLogin = false;
        accounts.append(account);
        corvane::test::waitFor(StorageService::saveUserAccounts(accounts));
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
        QTest::addRow("administrator") << 0 << true << QStringList{reg, query, manage}
                                       << QStringList{regPage, queryPage, managePage};
        QTest::addRow("ordinary account") << 1 << false << QStringList{reg, query} << QStringList{regPage, queryPage};
        QTest::addRow("query-only account") << 2 << false << QStringList{query} << QStringList{queryPage};
        // Flags decide, not the type number.
        QTest::addRow("type 2 with the administrator flag") << 2 << true << QStringList{reg, query, manage}
                                                            << QStringList{regPage, queryPage, managePage};
        QTest::addRow("type 0 without the administrator flag") << 0 << false << QStringList{query}
                                                               << QStringList{queryPage};
        QTest::addRow("unknown type 7") << 7 << false << QStringList{query} << QStringList{queryPage};
    }

    void tabsByAccount()
    {
        QFETCH(int, accountType);
        QFETCH(bool, isAdmin);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, pages);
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
        QStringList built;
        for (int i = 0; i < stack->count(); ++i)
            built.append(stack->widget(i)->objectName());
        QCOMPARE(built, pages);

        // Every tab stays alive while another is shown.
        QWidget* first = stack->widget(0);
        bar->setCurrentIndex(bar->count() - 1);
        QCOMPARE(stack->currentIndex(), bar->count() - 1);
        bar->setCurrentIndex(0);
        QCOMPARE(stack->widget(0), first);
        QTRY_COMPARE(main->currentUserName(), QStringLiteral("someone"));
        QCOMPARE(main->isAdmin(), isAdmin);
    }

    void logoutReplacementDropsTheMainScreen()
    {
        QVERIFY(_app->start());
        QTRY_VERIFY(qobject_cast<LoginScreen*>(_app->page()));
        storeAccount(QStringLiteral("clerk"), 1, false);
        QVERIFY(corvane::test::waitFor(AuthService::login(QStringLiteral("clerk"), QStringLiteral("secret 1"))));
        _app->frame()->replaceRoute(routes::main);
        QPointer<QWidget> main = _app->page();
        QVERIFY(qobject_cast<MainScreen*>(main));
        _app->frame()->replaceRoute(routes::login);
        QVERIFY(qobject_cast<LoginScreen*>(_app->page()));
        QCOMPARE(_app->frame()->pageCount(), 1);
        QTRY_VERIFY(main.isNull());
    }
};

CORVANE_GUI_TEST_MAIN(TestMainScreen)
#include "test_main_screen.moc"
