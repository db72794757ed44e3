// The main screen's title bar: who is signed in, the help dialog with the user guide and
// the manual update check, the weekly automatic check, and logout.

#include "gui/app_fixture.h"
#include "gui/gui_test.h"

#include "core/moment.h"
#include "core/wait.h"
#include "screens/login_screen.h"
#include "screens/main_screen.h"
#include "services/auth_service.h"
#include "services/preferences_store.h"
#include "services/storage_service.h"
#include "widgets/leave_registration_tab.h"
#include "widgets/snack_bar_host.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace corvane::test;
using namespace Qt::StringLiterals;
using corvane::Moment;
using corvane::PreferencesStore;
namespace prefs = corvane::prefs;

namespace {

// A day is 86,400,000 ms. As a qint64 it keeps products such as 7 * day, and sums with epoch
// times, in 64 bits.
const qint64 day = 24LL * 60 * 60 * 1000;
// The test clock stands here until a test moves it, so a recorded check time can be compared to
// the exact millisecond and not just to a range.
const qint64 signInMs = 1767268800000; // 2026-01-01 12:00 UTC

// The values go into the JSON as they are, without escaping, so a version or file holding a quote
// or a backslash would give a broken manifest. manifest("2.1.0", "x.exe") gives {"version":
// "2.1.0", "file": "x.exe"}.
QByteArray manifest(const char* version, const char* file)
{
    // The leading QByteArray makes each + a byte array concatenation; two bare char pointers could
    // not be added.
    return QByteArray(R"({"version": ")") + version + R"(", "file": ")" + file + R"("})";
}

Script manifestScript(const char* version, const char* file)
{
    return Script{{"latest.json", {ok(manifest(version, file))}}};
}

// Reads the preference afresh at each call, so QTRY_COMPARE can poll it. An empty optional means
// that no check was ever recorded, which the tests keep apart from a recorded time.
std::optional<qint64> lastCheck()
{
    return corvane::test::storage().preferences().getInteger(prefs::lastVersionCheckTs);
}

} // namespace

// Drives the real main screen through its buttons and dialogs, with the clock, the update server
// and the launcher that opens files and addresses under the test's control. A test starts the
// program, signs in, opens the main route and then reads labels, dialogs, the snack bar, the
// stored time of the last check and the list of opened addresses. The main screen starts an
// automatic check of its own, so tests of the manual check first wait for that one to be recorded,
// and tests of the automatic check prepare the script and the stored time before the screen opens.
class TestAppBar final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> _app;
    std::unique_ptr<TestClock> _clock;

    QString snack() const { return _app->frame()->snackBarHost()->currentText(); }

    // Starts the program, signs in and opens the main screen.
    MainScreen* openMain(const QString& username, const QString& password)
    {
        // Failures come back as nullptr because QVERIFY can only be used in a function returning
        // void. Each caller has to check the pointer before using it.
        if (!_app->start())
            return nullptr;
        // An empty user name skips the sign-in altogether, which is how the "nobody signed in" row
        // reaches the main screen without a current user.
        if (!username.isEmpty() &&
            !corvane::test::waitFor(accounts().login(_app->session(), username, password)))
            return nullptr;
        // The route is set directly, so these tests do not depend on the sign-in form.
        _app->frame()->replaceRoute(routes::main);
        auto* main = qobject_cast<MainScreen*>(_app->page());
        // Waiting runs the event loop until the tabs are built; a test that went on earlier could
        // look for widgets that are not there yet.
        if (!main || !QTest::qWaitFor([main] { return main->tabsReady(); }))
            return nullptr;
        return main;
    }

    MainScreen* openMainAsAdmin() { return openMain(QStringLiteral("admin"), adminInitialPassword); }

    // Presses "检查新版本" in the help dialog.
    void startManualCheck(MainScreen* main)
    {
        clickButton(child<QToolButton>(main, QStringLiteral("helpButton")));
        // A failure here returns from this helper only and the calling test goes on, so callers
        // wait for the check's own dialogs or messages themselves.
        QTRY_VERIFY(visibleWindow(QStringLiteral("helpDialog")));
        clickButton(child<QPushButton>(visibleWindow(QStringLiteral("helpDialog")),
                                       QStringLiteral("checkVersionButton")));
        // The help dialog has to be gone before the caller looks for the next window, so the two
        // are never handled at once.
        QTRY_VERIFY(!visibleWindow(QStringLiteral("helpDialog")));
    }

    // The path is relative to the working directory, the same base from which
    // userGuideFromTheHelpDialog builds the address it expects. The file is closed when the
    // function returns, so its content is on disk before the program is asked to open it.
    void writeGuide()
    {
        QVERIFY(QDir().mkpath(QStringLiteral("assets")));
        QFile guide(QStringLiteral("assets/user_guide.html"));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.write("<html><body>guide</body></html>");
    }

private slots:
    void init()
    {
        // The clock comes before the program, so nothing the fixture does runs on another time. It
        // takes microseconds, hence the factor 1000: 1767268800000 ms becomes 1767268800000000 us.
        _clock = std::make_unique<TestClock>(Moment::fromUsecsSinceEpoch(signInMs * 1000),
                                             &corvane::test::storage());
        _app = std::make_unique<AppFixture>();
    }
    void cleanup()
    {
        // Torn down in the reverse order of init, the program while its clock still exists. Left
        // to the members' own destruction, _clock would go first, since it is declared last. Qt
        // Test calls cleanup after a failed test too, so the next row starts afresh.
        _app.reset();
        _clock.reset();
    }

    void chipShowsWhoIsSignedIn_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("admin");
        QTest::addRow("administrator: panel icon and badge")
            << u"admin"_s << adminInitialPassword << u"admin"_s << true;
        QTest::addRow("query account: person icon, no badge")
            << u"cx"_s << queryInitialPassword << u"cx"_s << false;
        // With both fields empty openMain signs nobody in. The chip then shows a placeholder name
        // and must not look like an administrator's.
        QTest::addRow("nobody signed in") << QString() << QString() << u"未知用户"_s << false;
    }

    void chipShowsWhoIsSignedIn()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, shown);
        QFETCH(bool, admin);
        MainScreen* main = openMain(username, password);
        QVERIFY(main);
        // isVisible() is false for a child of a hidden window, so without showing the frame the
        // badge check would fail for the administrator.
        _app->frame()->show();
        QCOMPARE(child<QLabel>(main, QStringLiteral("appBarTitle"))->text(), QStringLiteral("Corvane"));
        QCOMPARE(child<QToolButton>(main, QStringLiteral("helpButton"))->toolTip(), QStringLiteral("帮助"));
        QCOMPARE(child<QToolButton>(main, QStringLiteral("logoutButton"))->toolTip(),
                 QStringLiteral("退出登录"));
        // The name is polled, while the icon and the badge below are read once, so this wait has
        // to stay in front of them.
        QTRY_COMPARE(child<QLabel>(main, QStringLiteral("userNameLabel"))->text(), shown);
        QCOMPARE(child<QLabel>(main, QStringLiteral("userIcon"))->property("isAdminIcon").toBool(), admin);
        auto* badge = child<QLabel>(main, QStringLiteral("adminBadge"));
        // The badge exists for every account and is only hidden, which is why its text can be
        // compared in all rows.
        QCOMPARE(badge->isVisible(), admin);
        QCOMPARE(badge->text(), QStringLiteral("管理员"));
    }

    void helpDialogShowsTheVersion()
    {
        MainScreen* main = openMainAsAdmin();
        QVERIFY(main);
        _app->frame()->show();
        clickButton(child<QToolButton>(main, QStringLiteral("helpButton")));
        QTRY_VERIFY(visibleWindow(QStringLiteral("helpDialog")));
        QWidget* help = visibleWindow(QStringLiteral("helpDialog"));
        QCOMPARE(help->windowTitle(), QStringLiteral("帮助信息"));
        // The same version number stands in the manualCheck rows and in its offer text; a new
        // program version means changing all of them together.
        QCOMPARE(child<QLabel>(help, QStringLiteral("versionLabel"))->text(),
                 QStringLiteral("版本号：2.0.251027"));
        QCOMPARE(child<QPushButton>(help, QStringLiteral("userGuideButton"))->text(),
                 QStringLiteral("使用教程"));
        QCOMPARE(child<QPushButton>(help, QStringLiteral("checkVersionButton"))->text(),
                 QStringLiteral("检查新版本"));
        clickButton(child<QPushButton>(help, QStringLiteral("closeButton")));
        // Waiting for the first dialog to close ensures that the lookup after the next click finds
        // the second one.
        QTRY_VERIFY(!visibleWindow(QStringLiteral("helpDialog")));

        // Esc closes it as well, and nothing else happens.
        clickButton(child<QToolButton>(main, QStringLiteral("helpButton")));
        QTRY_VERIFY(visibleWindow(QStringLiteral("helpDialog")));
        QTest::keyClick(visibleWindow(QStringLiteral("helpDialog")), Qt::Key_Escape);
        QTRY_VERIFY(!visibleWindow(QStringLiteral("helpDialog")));
        QVERIFY(_app->launcher().opened.isEmpty());
    }

    void userGuideFromTheHelpDialog_data()
    {
        QTest::addColumn<bool>("guidePresent");
        QTest::addColumn<bool>("launcherSucceeds");
        QTest::addColumn<QString>("message");
        QTest::addRow("guide opened") << true << true << QString();
        QTest::addRow("no handler for the file") << true << false << u"无法打开用户指南文件"_s;
        QTest::addRow("working directory without assets") << false << true << u"用户指南文件不存在"_s;
    }

    void userGuideFromTheHelpDialog()
    {
        QFETCH(bool, guidePresent);
        QFETCH(bool, launcherSucceeds);
        QFETCH(QString, message);
        // The guide and the launcher's answer are both settled before the program starts, well
        // ahead of the click that uses them.
        if (guidePresent)
            writeGuide();
        _app->launcher().succeeds = launcherSucceeds;
        MainScreen* main = openMainAsAdmin();
        QVERIFY(main);
        _app->frame()->show();
        clickButton(child<QToolButton>(main, QStringLiteral("helpButton")));
        QTRY_VERIFY(visibleWindow(QStringLiteral("helpDialog")));
        clickButton(child<QPushButton>(visibleWindow(QStringLiteral("helpDialog")),
                                       QStringLiteral("userGuideButton")));
        QTRY_VERIFY(!visibleWindow(QStringLiteral("helpDialog")));

        const QUrl guide =
            QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("assets/user_guide.html")));
        // The launcher notes each address it is asked for, even when it reports failure, so the
        // "no handler" row still expects one entry. Without a guide the launcher must not be asked
        // at all.
        QCOMPARE(_app->launcher().opened, guidePresent ? QList<QUrl>{guide} : QList<QUrl>{});
        if (message.isEmpty()) {
            // The opener has run (the launcher was asked): a message of its own shows at once.
            QCOMPARE(snack(), QString());
        } else {
            QTRY_COMPARE(snack(), message);
        }
    }

    void manualCheck_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("resultText"); // the "检查结果" dialog's text; empty: the offer instead
        QTest::addColumn<bool>("download");      // the offer's answer
        QTest::addColumn<QString>("opened");

        const char* installer = "https://dl.example.com/Corvane_2.1.0.exe";
        // When a result text is given, the offer never appears and the download column is not
        // read.
        QTest::addRow("same version") << manifestScript("2.0.251027", installer)
                                      << u"当前已是最新版 (2.0.251027)"_s << false << QString();
        QTest::addRow("directory answers 500")
            << Script{{"", {status(500)}}} << u"无法访问更新目录(500)"_s << false << QString();
        QTest::addRow("directory silent past the time limit")
            << Script{{"latest.json", {timedOut()}}, {"", {timedOut()}}} << u"检查失败：请求超时"_s << false
            << QString();
        // A newer version is not enough: with an http installer address the check ends in the
        // result dialog, and the user gets no offer to download.
        QTest::addRow("installer over http refused")
            << manifestScript("2.1.0", "http://dl.example.com/Corvane_2.1.0.exe")
            << u"检查失败：安装包地址不是 https 地址：http://dl.example.com/Corvane_2.1.0.exe"_s << false
            << QString();
        // This row and the next differ only in the answer given, so any difference in the opened
        // addresses comes from the button.
        QTest::addRow("new version, download")
            << manifestScript("2.1.0", installer) << QString() << true << QString::fromLatin1(installer);
        QTest::addRow("new version, cancel")
            << manifestScript("2.1.0", installer) << QString() << false << QString();
    }

    // Every manual check that ends records its time, whatever it found.
    void manualCheck()
    {
        QFETCH(Script, script);
        QFETCH(QString, resultText);
        QFETCH(bool, download);
        QFETCH(QString, opened);
        MainScreen* main = openMainAsAdmin();
        QVERIFY(main);
        _app->frame()->show();
        QTRY_VERIFY(lastCheck().has_value()); // the automatic check of the first sign-in
        _app->setUpdateScript(script);
        // Moving on by one day makes the two records distinct: the automatic check left
        // 1767268800000, the manual one must leave 1767355200000. Without the step, a manual check
        // that recorded nothing would pass unnoticed.
        _clock->advanceMsecs(day);

        startManualCheck(main);
        QTRY_COMPARE(snack(), QStringLiteral("正在检查新版本..."));
        if (!resultText.isEmpty()) {
            QTRY_VERIFY(visibleWindow(QStringLiteral("infoDialog")));
            QWidget* result = visibleWindow(QStringLiteral("infoDialog"));
            QCOMPARE(result->windowTitle(), QStringLiteral("检查结果"));
            QCOMPARE(child<QLabel>(result, QStringLiteral("dialogText"))->text(), resultText);
            clickButton(child<QPushButton>(result, QStringLiteral("okButton")));
        } else {
            // An empty result text stands for the offer, so this branch serves both the download
            // and the cancel row.
            QTRY_VERIFY(visibleWindow(QStringLiteral("yesNoDialog")));
            QWidget* offer = visibleWindow(QStringLiteral("yesNoDialog"));
            QCOMPARE(offer->windowTitle(), QStringLiteral("发现新版本"));
            QCOMPARE(
                child<QLabel>(offer, QStringLiteral("dialogText"))->text(),
                QStringLiteral("检测到新版本 2.1.0，当前版本 2.0.251027。\n是否打开浏览器下载新版安装包？"));
            QCOMPARE(child<QPushButton>(offer, QStringLiteral("yesButton"))->text(), QStringLiteral("下载"));
            clickButton(child<QPushButton>(offer, download ? QStringLiteral("yesButton")
                                                           : QStringLiteral("noButton")));
        }
        // Recording follows the closing of the dialog, so it is polled. Once the time is there the
        // check has ended, and the list of opened addresses can be read a single time.
        QTRY_COMPARE(lastCheck(), std::optional<qint64>(signInMs + day));
        QCOMPARE(_app->launcher().opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    }

    // A browser that cannot be started ends the check without recording it.
    void failedLaunchLeavesTheTimeUnrecorded()
    {
        MainScreen* main = openMainAsAdmin();
        QVERIFY(main);
        _app->frame()->show();
        // The automatic check must be recorded before the script and the launcher change;
        // otherwise it could meet the new version itself and the later comparison would prove
        // nothing.
        QTRY_COMPARE(lastCheck(), std::optional<qint64>(signInMs));
        _app->setUpdateScript(manifestScript("2.1.0", "https://dl.example.com/Corvane_2.1.0.exe"));
        _app->launcher().succeeds = false;
        _clock->advanceMsecs(day);
        startManualCheck(main);
        QTRY_VERIFY(visibleWindow(QStringLiteral("yesNoDialog")));
        clickButton(
            child<QPushButton>(visibleWindow(QStringLiteral("yesNoDialog")), QStringLiteral("yesButton")));
        // The refusal of the launcher ends the check at once, unrecorded.
        QTRY_COMPARE(_app->launcher().opened.size(), 1);
        // The clock is a day further on, so a recorded check would read signInMs + day. The old
        // value shows that nothing was written.
        QCOMPARE(lastCheck(), std::optional<qint64>(signInMs));
        QVERIFY(!visibleWindow(QStringLiteral("infoDialog")));
    }

    void weeklyCheck_data()
    {
        QTest::addColumn<std::optional<qint64>>("stored"); // last check, relative to the sign-in
        QTest::addColumn<bool>("runs");
        QTest::addRow("first sign-in, no check recorded") << std::optional<qint64>() << true;
        // One hour short: 604,800,000 - 3,600,000 = 601,200,000 ms, so the stored time becomes
        // 1766667600000 and no check is due.
        QTest::addRow("six days and 23 hours ago") << std::optional<qint64>(-(7 * day - 3600000)) << false;
        QTest::addRow("one millisecond short of seven days")
            << std::optional<qint64>(-(7 * day - 1)) << false;
        // The limit is inclusive: an age of 604,800,000 ms runs the check, while 604,799,999 ms in
        // the row above does not.
        QTest::addRow("exactly seven days ago") << std::optional<qint64>(-7 * day) << true;
        // The stored time lies three days ahead, an age of -259,200,000 ms. That is below seven
        // days, so the check waits and the future time stays as it is.
        QTest::addRow("clock set back before the last check") << std::optional<qint64>(3 * day) << false;
    }

    // The automatic check is silent without news and records the time it was taken.
    void weeklyCheck()
    {
        QFETCH(std::optional<qint64>, stored);
        QFETCH(bool, runs);
        QVERIFY(_app->start());
        // Has to be written before the main route opens, since the screen reads it to decide.
        // Without a value the preference stays absent, as on a first sign-in.
        if (stored)
            corvane::test::storage().preferences().setInteger(prefs::lastVersionCheckTs, signInMs + *stored);
        // The server answers with an error on purpose: a manual check would report it in a dialog,
        // the automatic one must stay silent and still record its time. The returned getter keeps
        // the requests, which show whether a check ran.
        auto getter = _app->setUpdateScript(Script{{"", {status(500)}}});
        QVERIFY(corvane::test::waitFor(
            accounts().login(_app->session(), QStringLiteral("admin"), adminInitialPassword)));
        _app->frame()->replaceRoute(routes::main);
        _app->frame()->show();
        // A check that runs stores the sign-in time; one that is not due leaves the stored time
        // untouched, for instance 1766667600000 in the row of six days and 23 hours.
        const std::optional<qint64> expected = runs     ? std::optional<qint64>(signInMs)
                                               : stored ? std::optional<qint64>(signInMs + *stored)
                                                        : std::nullopt;
        if (runs)
            QTRY_COMPARE(lastCheck(), expected);
        // The check decides after the screen's first frame; a check that is not due stops there.
        runQueuedFrames();
        QCOMPARE(lastCheck(), expected);
        // The unchanged time alone could hide a check that ran without recording, so the request
        // list must agree: empty exactly when no check was due.
        QCOMPARE(getter->requests.isEmpty(), !runs);
        QCOMPARE(snack(), QString());
        QVERIFY(!visibleWindow(QStringLiteral("infoDialog")));
    }

    void weeklyCheckOffersANewVersion()
    {
        QVERIFY(_app->start());
        // The script must be in place before the main route opens, because that screen starts the
        // check. This is why the steps of openMain are written out here.
        _app->setUpdateScript(manifestScript("2.1.0", "https://dl.example.com/Corvane_2.1.0.exe"));
        QVERIFY(corvane::test::waitFor(
            accounts().login(_app->session(), QStringLiteral("admin"), adminInitialPassword)));
        _app->frame()->replaceRoute(routes::main);
        _app->frame()->show();
        QTRY_VERIFY(visibleWindow(QStringLiteral("yesNoDialog")));
        QCOMPARE(visibleWindow(QStringLiteral("yesNoDialog"))->windowTitle(), QStringLiteral("发现新版本"));
        QCOMPARE(snack(), QString()); // no progress note for the automatic check
        // Esc counts as declining: the browser stays closed, yet the check is recorded, so the
        // offer does not return at the next sign-in.
        QTest::keyClick(visibleWindow(QStringLiteral("yesNoDialog")), Qt::Key_Escape);
        QTRY_COMPARE(lastCheck(), std::optional<qint64>(signInMs));
        QVERIFY(_app->launcher().opened.isEmpty());
    }

    void logoutAnswers_data()
    {
        QTest::addColumn<QString>("answer"); // a button's object name, or "Esc"
        QTest::addRow("取消") << u"noButton"_s;
        QTest::addRow("closed with Esc") << u"Esc"_s;
    }

    void logoutAnswers()
    {
        QFETCH(QString, answer);
        MainScreen* main = openMainAsAdmin();
        QVERIFY(main);
        _app->frame()->show();
        clickButton(child<QToolButton>(main, QStringLiteral("logoutButton")));
        QTRY_VERIFY(visibleWindow(QStringLiteral("yesNoDialog")));
        QWidget* ask = visibleWindow(QStringLiteral("yesNoDialog"));
        QCOMPARE(ask->windowTitle(), QStringLiteral("确认退出"));
        QCOMPARE(child<QLabel>(ask, QStringLiteral("dialogText"))->text(),
                 QStringLiteral("确定要退出登录吗？"));
        // "Esc" is a marker for the key press; any other answer is used as the object name of the
        // button to click.
        if (answer == QStringLiteral("Esc"))
            QTest::keyClick(ask, Qt::Key_Escape);
        else
            clickButton(child<QPushButton>(ask, answer));
        QTRY_VERIFY(!visibleWindow(QStringLiteral("yesNoDialog")));
        // The answer reaches the logout flow in a queued call; signing out would come first.
        runQueuedFrames();
        // Comparing pointers shows that the very same screen stayed, not that a new main screen
        // replaced it.
        QCOMPARE(_app->page(), main);
        QCOMPARE(_app->session()->currentUser(), std::optional<QString>(QStringLiteral("admin")));
    }

    void logoutReturnsToSignIn_data()
    {
        QTest::addColumn<bool>("storeFails");
        QTest::addRow("store written") << false;
        QTest::addRow("preferences cannot be written") << true;
    }

    // Also when the stored current user cannot be cleared: nobody is signed in any more,
    // so the main screen must not stay.
    void logoutReturnsToSignIn()
    {
        QFETCH(bool, storeFails);
        MainScreen* main = openMainAsAdmin();
        QVERIFY(main);
        _app->frame()->show();
        // A QPointer turns null when its object is destroyed, so the screen and one of its tabs
        // can be tested after logout, where plain pointers would dangle.
        QPointer<MainScreen> screen(main);
        QPointer<QWidget> registration = main->findChild<LeaveRegistrationTab*>();
        QVERIFY(registration);
        // A directory now stands where the preferences file was, so writing that file fails. This
        // comes after the sign-in, which needs a working store, and the file has to go first
        // because mkpath cannot create a directory over it.
        if (storeFails) {
            const QString path = _app->files().preferencesPath();
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path));
        }
        clickButton(child<QToolButton>(main, QStringLiteral("logoutButton")));
        QTRY_VERIFY(visibleWindow(QStringLiteral("yesNoDialog")));
        clickButton(
            child<QPushButton>(visibleWindow(QStringLiteral("yesNoDialog")), QStringLiteral("yesButton")));
        QTRY_VERIFY(qobject_cast<LoginScreen*>(_app->page()));
        // One page means that the sign-in screen took the place of the main screen and was not
        // stacked on top of it.
        QCOMPARE(_app->frame()->pageCount(), 1);
        // The old screen may be destroyed only after the route has changed, so this is polled. The
        // tab is its child and goes in the same deletion, so one look is enough for it.
        QTRY_VERIFY(screen.isNull());
        QVERIFY(registration.isNull());
        QVERIFY(!_app->session()->currentUser());
        QVERIFY(!_app->session()->isAdmin());
        // The stored user is compared only where it could be cleared; with the unwritable store
        // just the session has to forget the user.
        if (!storeFails)
            QVERIFY(!corvane::test::storage().preferences().getText(prefs::currentUser));
    }
};

CORVANE_GUI_TEST_MAIN(TestAppBar)
#include "test_app_bar.moc"
