// Start-up, the sign-in screen, its two password dialogs and the way to the diagnostics.

#include "gui/app_fixture.h"
#include "gui/gui_test.h"

#include "app/debug_db.h"
#include "app/startup.h"
#include "core/auth_service_probe.h"
#include "core/file_io.h"
#include "core/wait.h"
#include "screens/login_screen.h"
#include "screens/main_screen.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/installation_settings.h"
#include "services/storage_service.h"
#include "widgets/snack_bar_host.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

using namespace corvane::test;

namespace {

// Shared by addClerk, which creates the account, and by the tests that sign in with it, so both
// sides stay equal. The blank inside is part of the password.
const QString clerkPassword = QStringLiteral("clerk pass");

// Finds an input by the stem it shares with its error label: "username" gives the object
// "usernameField", and fieldError looks for "usernameError". The search starts at `root`, so the
// same helper serves the sign-in screen and either dialog. Renaming an object in the program
// breaks the look-up here.
QLineEdit* field(QWidget* root, const QString& stem)
{
    return child<QLineEdit>(root, stem + QStringLiteral("Field"));
}

// Gives an empty string both for a label that does not exist and for one that is hidden, so a
// comparison with "" means that the user sees no error. isVisibleTo asks about visibility relative
// to `root`, so the answer does not depend on whether the window itself is on the screen.
QString fieldError(QWidget* root, const QString& stem)
{
    auto* label = root->findChild<QLabel*>(stem + QStringLiteral("Error"));
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// The box decides, not the text: a hidden box counts as no error even if its label still holds the
// words of an earlier attempt.
QString loginError(QWidget* login)
{
    auto* box = child<QWidget>(login, QStringLiteral("loginErrorBox"));
    return box && box->isVisibleTo(login) ? child<QLabel>(login, QStringLiteral("loginErrorText"))->text()
                                          : QString();
}

// Reads the message from the frame's host, also when a dialog is open. verifyShownOver is the
// separate check that the same message can really be seen on that dialog.
QString snackText(AppFixture& app)
{
    return app.frame()->snackBarHost()->currentText();
}

// The message is drawn over the dialog: inside its rectangle, its whole text laid out, and
// nothing of the dialog painted over it.
void verifyShownOver(QDialog* dialog, const QString& message)
{
    // Several labels may carry this object name, hidden ones among them, so the visible one is
    // picked. If there are more, the last one found counts.
    QLabel* shown = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("snackBarText"))) {
        if (label->isVisibleTo(dialog))
            shown = label;
    }
    // The QVERIFY macros return from this helper only. A failure is recorded for the running test,
    // but the calling test goes on with its next line.
    QVERIFY2(shown, "no message over the dialog");
    QCOMPARE(shown->text(), message);
    // The label may be nested several widgets deep, so its position is converted to the dialog's
    // coordinates before it is compared with the dialog's rectangle.
    const QRect area(shown->mapTo(dialog, QPoint(0, 0)), shown->size());
    QVERIFY2(dialog->rect().contains(area), "the message reaches beyond the dialog");
    // Wrapped text needs more height the narrower the label is. A label lower than heightForWidth
    // at its present width would cut off its last lines.
    QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
    // Inside its rounded corners the dialog's picture there is the message's own.
    const QRect inner = QRect(QPoint(0, 0), area.size()).adjusted(6, 6, -6, -6);
    // `inner` counts from the label's own corner and is shifted by the label's position to cut the
    // same patch out of the dialog's picture. A 200×40 label at (100, 400) gives an inner patch of
    // 188×28, read from (106, 406) in the dialog and from (6, 6) in the label.
    const QImage seen =
        dialog->grab().toImage().copy(inner.translated(area.topLeft())).convertToFormat(QImage::Format_RGB32);
    // The label is painted alone here, without whatever lies above it in the dialog, so a widget
    // covering the text makes the two pictures differ. Both are brought to RGB32 first, so that
    // they are compared in one format and without an alpha channel.
    const QImage own = shown->grab().toImage().copy(inner).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(seen == own, "the message is covered");
}

} // namespace

// Runs the program's start and sign-in through its real widgets, found by object name, and checks
// the result both on the screen and in the account and preference services. Tests begin with
// startAtSignIn, or prepare files and the database first where the start itself is under test.
// Work behind a button ends later in the event loop, so its outcome is polled with the QTRY
// macros, while a check the screen makes itself is compared at once. The tests share nothing but
// the fixture, which is new for each of them.
class TestSignIn final : public QObject {
    Q_OBJECT

private:
    // Qt Test calls init and cleanup around every test function and around every data row, so each
    // row starts the program afresh. Pointers to screens and dialogs must not be kept beyond one
    // run.
    std::unique_ptr<AppFixture> _app;

    // Null when the start fails or the sign-in screen does not appear in time, so callers check
    // the result before using it. The wait's own result is dropped because the cast in the last
    // line repeats the same test.
    LoginScreen* startAtSignIn()
    {
        if (!_app->start())
            return nullptr;
        (void)QTest::qWaitFor([this] { return qobject_cast<LoginScreen*>(_app->page()) != nullptr; });
        return qobject_cast<LoginScreen*>(_app->page());
    }

    // Only types and clicks. It returns before the attempt is decided, so the caller has to wait
    // for the page, the dialog or the error it expects.
    void signIn(LoginScreen* login, const QString& username, const QString& password)
    {
        typeInto(field(login, QStringLiteral("username")), username);
        typeInto(field(login, QStringLiteral("password")), password);
        clickButton(child<QPushButton>(login, QStringLiteral("loginButton")));
    }

    // An account besides the two built-in ones. It reaches the main screen directly after signing
    // in, while "admin" with its initial password is held up by the forced change of password.
    void addClerk()
    {
        QVERIFY(corvane::test::waitFor(accounts().createAccount(QStringLiteral("clerk"), clerkPassword, 1)));
    }

    // Signing in with the built-in account's initial password is what brings this dialog up, so it
    // works only while that password is unchanged. Null when the dialog does not appear in time.
    QDialog* openForcedChange(LoginScreen* login)
    {
        signIn(login, QStringLiteral("admin"), adminInitialPassword);
        (void)QTest::qWaitFor(
            [] { return visibleWindow(QStringLiteral("forcePasswordChangeDialog")) != nullptr; });
        return qobject_cast<QDialog*>(visibleWindow(QStringLiteral("forcePasswordChangeDialog")));
    }

private slots:
    void init() { _app = std::make_unique<AppFixture>(); }
    void cleanup() { _app.reset(); }

    void freshStartShowsSignInWithBuiltInAccounts()
    {
        // A previous run that ended signed in leaves nothing behind: the state is memory only.
        _app->session()->signIn(QStringLiteral("admin"), true, 0);
        LoginScreen* login = startAtSignIn();
        QVERIFY(login);
        QCOMPARE(_app->frame()->pageCount(), 1);
        QCOMPARE(_app->frame()->windowTitle(), QStringLiteral("Corvane"));
        QVERIFY(!_app->session()->isLoggedIn());
        // The whole list is compared, order included, so an additional account fails the test as
        // much as a missing one.
        QStringList names;
        for (const UserAccount& account : corvane::test::waitFor(accounts().getAllAccounts()))
            names.append(account.username);
        QCOMPARE(names, QStringList({QStringLiteral("admin"), QStringLiteral("cx")}));
        // With no remembered name the field is filled with "admin" and the box is unticked.
        // rememberedUserName comes back to this same state after forgetting a name.
        QCOMPARE(field(login, QStringLiteral("username"))->text(), QStringLiteral("admin"));
        QVERIFY(!child<QCheckBox>(login, QStringLiteral("rememberUsernameCheck"))->isChecked());
        QVERIFY(
            !child<QLabel>(login, QStringLiteral("loginFooterText"))->text().contains(adminInitialPassword));
        // A masked field shows "•" for each character.
        QLineEdit* password = field(login, QStringLiteral("password"));
        typeInto(password, QStringLiteral("ab1"));
        QCOMPARE(password->displayText(), QStringLiteral("•••"));
    }

    // A row expects either the box, for a name and password that were looked up and refused, or
    // errors beside the fields, for input that was empty. An empty string means that nothing is
    // shown there. A wrong password and an unknown name share one text, so the screen does not
    // tell which names exist.
    void refusedSignIn_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("errorBox");
        QTest::addColumn<QString>("usernameError");
        QTest::addColumn<QString>("passwordError");
        const QString wrong = QStringLiteral("用户名或密码错误");
        QTest::addRow("wrong password") << "admin"
                                        << "nope" << wrong << ""
                                        << "";
        QTest::addRow("unknown user") << "nobody" << adminInitialPassword << wrong << ""
                                      << "";
        QTest::addRow("user name differing in case") << "Admin" << adminInitialPassword << wrong << ""
                                                     << "";
        QTest::addRow("empty user name") << ""
                                         << "x"
                                         << ""
                                         << "请输入用户名"
                                         << "";
        // Blanks count as an empty name, yet the test also expects the three blanks to remain in
        // the field as typed.
        QTest::addRow("user name of blanks") << "   "
                                             << "x"
                                             << ""
                                             << "请输入用户名"
                                             << "";
        QTest::addRow("empty password") << "admin"
                                        << ""
                                        << ""
                                        << ""
                                        << "请输入密码";
        QTest::addRow("both empty") << ""
                                    << ""
                                    << ""
                                    << "请输入用户名"
                                    << "请输入密码";
    }

    void refusedSignIn()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, errorBox);
        QFETCH(QString, usernameError);
        QFETCH(QString, passwordError);
        LoginScreen* login = startAtSignIn();
        QVERIFY(login);
        // Stored after the screen has been built, so it does not show in the field. It is there to
        // prove that a refused attempt neither replaces nor removes the remembered name.
        corvane::test::storage().preferences().setText(corvane::prefs::savedUsername,
                                                       QStringLiteral("someone"));
        signIn(login, username, password);
        // The look-up ends in the event loop, so the button and the box are polled. Once both are
        // as expected, the remaining values are compared without waiting.
        QTRY_VERIFY(child<QPushButton>(login, QStringLiteral("loginButton"))->isEnabled());
        QTRY_COMPARE(loginError(login), errorBox);
        QCOMPARE(fieldError(login, QStringLiteral("username")), usernameError);
        QCOMPARE(fieldError(login, QStringLiteral("password")), passwordError);
        // Nothing moved: still signed out on the sign-in screen, fields and remembered name kept.
        QCOMPARE(_app->page(), login);
        QVERIFY(!_app->session()->isLoggedIn());
        QCOMPARE(field(login, QStringLiteral("username"))->text(), username);
        QCOMPARE(field(login, QStringLiteral("password"))->text(), password);
        QCOMPARE(corvane::test::storage().preferences().getText(corvane::prefs::savedUsername),
                 QStringLiteral("someone"));
    }

    void rememberedUserName()
    {
        LoginScreen* login = startAtSignIn();
        QVERIFY(login);
        addClerk();
        // Ticked: the trimmed name is remembered and the account reaches the main screen.
        child<QCheckBox>(login, QStringLiteral("rememberUsernameCheck"))->click();
        // The name carries two blanks in front and one behind. The session and the preference must
        // both hold "clerk" afterwards, so the trimming comes before both uses.
        signIn(login, QStringLiteral("  clerk "), clerkPassword);
        QTRY_VERIFY(qobject_cast<MainScreen*>(_app->page()));
        QCOMPARE(_app->session()->currentUser(), QStringLiteral("clerk"));
        QCOMPARE(corvane::test::storage().preferences().getText(corvane::prefs::savedUsername),
                 QStringLiteral("clerk"));

        // The next visit shows it ticked; signing in unticked forgets it.
        _app->frame()->replaceRoute(routes::login);
        // Replacing the route builds a new sign-in screen, and the earlier pointer must not be
        // used again. The page is in place as soon as replaceRoute returns, so no wait is needed.
        login = qobject_cast<LoginScreen*>(_app->page());
        QVERIFY(login);
        QCOMPARE(field(login, QStringLiteral("username"))->text(), QStringLiteral("clerk"));
        auto* remember = child<QCheckBox>(login, QStringLiteral("rememberUsernameCheck"));
        QVERIFY(remember->isChecked());
        // click() toggles, and the check just above makes sure that this one takes the tick away.
        remember->click();
        signIn(login, QStringLiteral("clerk"), clerkPassword);
        QTRY_VERIFY(qobject_cast<MainScreen*>(_app->page()));
        // Asks for the key itself: an empty name left in the file would read back as an empty text
        // but would still fail here.
        QVERIFY(!corvane::test::storage().preferences().contains(corvane::prefs::savedUsername));
        _app->frame()->replaceRoute(routes::login);
        login = qobject_cast<LoginScreen*>(_app->page());
        QCOMPARE(field(login, QStringLiteral("username"))->text(), QStringLiteral("admin"));
        QVERIFY(!child<QCheckBox>(login, QStringLiteral("rememberUsernameCheck"))->isChecked());
    }

    // Each row gives the dialog one reason to refuse, except "new equals stored", whose current
    // password is wrong too and which thereby shows which check comes first. The last five rows
    // pass the dialog's comparisons and are turned down for the strength of the new password, all
    // with the same general message.
    void forcedChangeRefusals_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        // Accepted by the strength rules, as forcedChangeReachesMainScreen shows with the same
        // value, so rows using it are refused for their other fields.
        const QString strong = QStringLiteral("Xk9#mQ2!v");
        QTest::addRow("no current password") << "" << strong << strong << ""
                                             << ""
                                             << "请输入当前密码";
        QTest::addRow("no new password") << adminInitialPassword << ""
                                         << ""
                                         << ""
                                         << ""
                                         << "请输入新密码";
        // The confirmation differs in its last character only, v against w, so a comparison of the
        // beginning would not notice it.
        QTest::addRow("confirmation differs") << adminInitialPassword << strong << "Xk9#mQ2!w"
                                              << ""
                                              << ""
                                              << "两次输入的密码不一致";
        // Compared before the typed current password is checked.
        QTest::addRow("new equals stored") << "wrong" << adminInitialPassword << adminInitialPassword << ""
                                           << ""
                                           << "新密码不能与当前密码相同";
        // An answer of two blanks counts as none, which leaves the question on its own.
        QTest::addRow("question without answer") << adminInitialPassword << strong << strong << "宠物？"
                                                 << "  "
                                                 << "请同时填写安全问题与答案，或都留空";
        QTest::addRow("wrong current password") << "wrong" << strong << strong << ""
                                                << ""
                                                << "当前密码错误";
        // The first seven characters of the strong password. Letters of both cases, digits and a
        // sign are still there, so the length is what is missing.
        QTest::addRow("too short") << adminInitialPassword << "Xk9#mQ2"
                                   << "Xk9#mQ2"
                                   << ""
                                   << ""
                                   << "密码修改失败，请重试";
        QTest::addRow("common weak password") << adminInitialPassword << "PASSWORD1"
                                              << "PASSWORD1"
                                              << ""
                                              << ""
                                              << "密码修改失败，请重试";
        // The run "abcd" is the reason here: the password has eight characters, with letters,
        // digits and a sign.
        QTest::addRow("letters in a row") << adminInitialPassword << "x1abcd9!"
                                          << "x1abcd9!"
                                          << ""
                                          << ""
                                          << "密码修改失败，请重试";
        QTest::addRow("letters only") << adminInitialPassword << "Xkqmvtwz"
                                      << "Xkqmvtwz"
                                      << ""
                                      << ""
                                      << "密码修改失败，请重试";
        QTest::addRow("one character four times") << adminInitialPassword << "Xk9####m"
                                                  << "Xk9####m"
                                                  << ""
                                                  << ""
                                                  << "密码修改失败，请重试";
    }

    void forcedChangeRefusals()
    {
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        LoginScreen* login = startAtSignIn();
        QVERIFY(login);
        QDialog* dialog = openForcedChange(login);
        QVERIFY(dialog);
        QCOMPARE(_app->page(), login); // the sign-in screen stays behind it
        typeInto(field(dialog, QStringLiteral("currentPassword")), current);
        typeInto(field(dialog, QStringLiteral("newPassword")), newPassword);
        typeInto(field(dialog, QStringLiteral("confirmPassword")), confirmation);
        typeInto(field(dialog, QStringLiteral("securityQuestion")), question);
        typeInto(field(dialog, QStringLiteral("securityAnswer")), answer);
        clickButton(child<QPushButton>(dialog, QStringLiteral("confirmChangeButton")));
        // The account service may take a while to refuse, so the message is polled. The button
        // coming back afterwards shows that the attempt is over before the stores are read.
        QTRY_COMPARE(snackText(*_app), message);
        verifyShownOver(dialog, message);
        QTRY_VERIFY(child<QPushButton>(dialog, QStringLiteral("confirmChangeButton"))->isEnabled());
        QVERIFY(dialog->isVisible());
        // Beyond the message, the stored account must be as before: still marked for a change,
        // still with the initial password, and without a question. The last matters most for the
        // row that gives a question but no answer.
        QVERIFY(corvane::test::waitFor(accounts().needForcePasswordChange(QStringLiteral("admin"))));
        QVERIFY(
            corvane::test::waitFor(accounts().isSamePassword(QStringLiteral("admin"), adminInitialPassword)));
        QCOMPARE(corvane::test::waitFor(accounts().getSecurityQuestion(QStringLiteral("admin"))),
                 std::nullopt);
    }

    // The rule lines name examples; each must be one the rules really refuse.
    void forcedChangeRuleExamplesAreRefused()
    {
        LoginScreen* login = startAtSignIn();
        QVERIFY(login);
        QDialog* dialog = openForcedChange(login);
        QVERIFY(dialog);
        QStringList lines;
        for (QLabel* label :
             child<QWidget>(dialog, QStringLiteral("passwordRulesBox"))->findChildren<QLabel*>())
            lines.append(label->text());
        // The bullet tells the rules from the box's other labels, such as a heading, which would
        // spoil the count of four.
        const QStringList rules = lines.filter(QStringLiteral("• "));
        QCOMPARE(rules.size(), 4);
        int examples = 0;
        for (const QString& rule : rules) {
            const qsizetype open = rule.indexOf(QStringLiteral("（如："));
            // A rule may go without examples; the total after the loop makes sure that not all of
            // them do.
            if (open < 0)
                continue;
            // The opening mark is three characters long, so the examples start at open + 3 and end
            // before the last closing bracket. In "• X（如：a、b）" the mark is at 3 and the bracket at
            // 9, which gives three characters from 6, "a、b", split into a and b.
            const QString inside = rule.mid(open + 3, rule.lastIndexOf(u'）') - open - 3);
            for (const QString& example : inside.split(u'、')) {
                // Asks the rule check itself rather than the dialog, so the text shown to the user
                // and the rule applied cannot drift apart unnoticed.
                QVERIFY2(AuthServiceProbe::isWeakPassword(example), qPrintable(example));
                // The initial passwords of the built-in accounts must not be given away as
                // examples on the screen.
                QVERIFY(example != adminInitialPassword && example != queryInitialPassword);
                ++examples;
            }
        }
        // Without this count the loop would pass without checking anything if the wording around
        // the examples changed.
        QCOMPARE(examples, 4); // two weak passwords, a run of letters and one of digits
    }

    void forcedChangeCannotBeDismissed()
    {
        LoginScreen* login = startAtSignIn();
        QVERIFY(login);
        QDialog* dialog = openForcedChange(login);
        QVERIFY(dialog);
        // Escape and close() reach a dialog by different routes, a key handled as a rejection and
        // a close event, so both are tried. Both are handled before the call returns, and
        // visibility can be checked straight away.
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        QVERIFY(dialog->isVisible());
        QCOMPARE(_app->page(), login);
    }

    void forcedChangeReachesMainScreen()
    {
        LoginScreen* login = startAtSignIn();
        QVERIFY(login);
        QDialog* dialog = openForcedChange(login);
        QVERIFY(dialog);
        const QString strong = QStringLiteral("Xk9#mQ2!v");
        typeInto(field(dialog, QStringLiteral("currentPassword")), adminInitialPassword);
        typeInto(field(dialog, QStringLiteral("newPassword")), strong);
        typeInto(field(dialog, QStringLiteral("confirmPassword")), strong);
        // Typed with blanks around it and expected back from the store without them.
        typeInto(field(dialog, QStringLiteral("securityQuestion")), QStringLiteral("  我的宠物？ "));
        typeInto(field(dialog, QStringLiteral("securityAnswer")), QStringLiteral(" 旺财 "));
        clickButton(child<QPushButton>(dialog, QStringLiteral("confirmChangeButton")));
        // The main screen, the closed dialog and the session user together show that the change
        // completes the sign-in, with no second one needed.
        QTRY_VERIFY(qobject_cast<MainScreen*>(_app->page()));
        QTRY_VERIFY(!visibleWindow(QStringLiteral("forcePasswordChangeDialog")));
        QCOMPARE(snackText(*_app), QStringLiteral("密码修改成功！"));
        QVERIFY(!corvane::test::waitFor(accounts().needForcePasswordChange(QStringLiteral("admin"))));
        QVERIFY(corvane::test::waitFor(accounts().isSamePassword(QStringLiteral("admin"), strong)));
        QCOMPARE(corvane::test::waitFor(accounts().getSecurityQuestion(QStringLiteral("admin"))),
                 QStringLiteral("我的宠物？"));
        QCOMPARE(_app->session()->currentUser(), QStringLiteral("admin"));

        // The next sign-in goes straight to the main screen.
        _app->frame()->replaceRoute(routes::login);
        login = qobject_cast<LoginScreen*>(_app->page());
        // The new password has cleared the mark that forced the change. The dialog's absence is
        // checked only once the main screen is there, when the sign-in has run its course.
        signIn(login, QStringLiteral("admin"), strong);
        QTRY_VERIFY(qobject_cast<MainScreen*>(_app->page()));
        QVERIFY(!visibleWindow(QStringLiteral("forcePasswordChangeDialog")));
    }

    void resetBySecurityQuestion()
    {
        LoginScreen* login = startAtSignIn();
        QVERIFY(login);
        addClerk();
        // Set through the service, because this account does not pass through the forced change,
        // where a user would enter a question.
        QVERIFY(corvane::test::waitFor(accounts().updateSecurityInfo(
            QStringLiteral("clerk"), QStringLiteral("我的宠物？"), QStringLiteral("旺财"))));
        // A marker in the screen behind: the dialog must neither take its name from this field nor
        // write to it, which the last check of the test confirms.
        typeInto(field(login, QStringLiteral("username")), QStringLiteral("typed here"));
        clickButton(child<QPushButton>(login, QStringLiteral("forgotPasswordButton")));
        QTRY_VERIFY(visibleWindow(QStringLiteral("forgotPasswordDialog")));
        QWidget* dialog = visibleWindow(QStringLiteral("forgotPasswordDialog"));
        // Reads the error only while its box is visible, as loginError does. It holds the dialog's
        // pointer, so it must not be called once the dialog has closed.
        const auto error = [dialog] {
            auto* box = dialog->findChild<QWidget*>(QStringLiteral("resetErrorBox"));
            return box->isVisibleTo(dialog)
                       ? dialog->findChild<QLabel*>(QStringLiteral("resetErrorText"))->text()
                       : QString();
        };
        // Both buttons exist from the beginning and the stages differ in which of them is visible.
        // That is why the second can be found here and then checked to be hidden.
        auto* query = child<QPushButton>(dialog, QStringLiteral("queryQuestionButton"));
        auto* reset = child<QPushButton>(dialog, QStringLiteral("resetPasswordButton"));
        QVERIFY(
            field(dialog, QStringLiteral("resetUsername"))->text().isEmpty()); // not taken from the screen
        QVERIFY(!reset->isVisibleTo(dialog));

        // Stage 1: a name without a question stays in stage 1 and can be corrected.
        clickButton(query);
        // An empty name is refused by the dialog itself, hence a comparison at once. The next
        // error comes from a look-up in the accounts and is polled.
        QCOMPARE(error(), QStringLiteral("请输入用户名"));
        typeInto(field(dialog, QStringLiteral("resetUsername")), QStringLiteral("admin"));
        clickButton(query);
        QTRY_COMPARE(error(), QStringLiteral("用户不存在或未设置安全问题"));
        QVERIFY(query->isVisibleTo(dialog));
        // The name is trimmed before the look-up, unlike the answer in the second stage.
        typeInto(field(dialog, QStringLiteral("resetUsername")), QStringLiteral(" clerk "));
        clickButton(query);
        QTRY_VERIFY(reset->isVisibleTo(dialog));
        // The taller stage stays inside the screen, moved up where it grew past the edge.
        const QRect area = dialog->screen()->availableGeometry();
        // frameGeometry includes the title bar and borders. The window system may apply a move
        // later, so the position is polled.
        QTRY_VERIFY(area.contains(dialog->frameGeometry()));
        QVERIFY(area.contains(QRect(reset->mapToGlobal(QPoint(0, 0)), reset->size())));
        QCOMPARE(error(), QString());
        QCOMPARE(child<QLabel>(dialog, QStringLiteral("securityQuestionText"))->text(),
                 QStringLiteral("安全问题: 我的宠物？"));
        // The name is locked once its question is shown, so the answer and the new password go to
        // the account whose question was asked.
        QVERIFY(field(dialog, QStringLiteral("resetUsername"))->isReadOnly());

        // Stage 2: refusals, then the answer compared exactly as typed.
        const QString newPassword = QStringLiteral("new clerk");
        clickButton(reset);
        QCOMPARE(error(), QStringLiteral("请输入安全问题答案"));
        // The blank at the end is deliberate. This answer passes the check for an empty field and
        // is refused at the end of the stage, and the same answer without the blank is then
        // accepted.
        typeInto(field(dialog, QStringLiteral("resetAnswer")), QStringLiteral("旺财 "));
        clickButton(reset);
        QCOMPARE(error(), QStringLiteral("请输入新密码"));
        typeInto(field(dialog, QStringLiteral("resetNewPassword")), newPassword);
        typeInto(field(dialog, QStringLiteral("resetConfirmPassword")), QStringLiteral("other"));
        clickButton(reset);
        QCOMPARE(error(), QStringLiteral("两次输入的密码不一致"));
        typeInto(field(dialog, QStringLiteral("resetConfirmPassword")), newPassword);
        clickButton(reset);
        QTRY_COMPARE(error(), QStringLiteral("安全问题答案错误或密码重置失败"));
        // A click on a disabled button has no effect, so the second attempt waits until the first
        // has given the button back.
        QTRY_VERIFY(reset->isEnabled());
        typeInto(field(dialog, QStringLiteral("resetAnswer")), QStringLiteral("旺财"));
        clickButton(reset);
        QTRY_VERIFY(!visibleWindow(QStringLiteral("forgotPasswordDialog")));
        QCOMPARE(snackText(*_app), QStringLiteral("密码重置成功，请使用新密码登录"));
        QVERIFY(corvane::test::waitFor(accounts().isSamePassword(QStringLiteral("clerk"), newPassword)));
        // Nobody signed in, the sign-in screen untouched.
        QVERIFY(!_app->session()->isLoggedIn());
        QCOMPARE(field(login, QStringLiteral("username"))->text(), QStringLiteral("typed here"));
    }

    void resetDialogCancel()
    {
        LoginScreen* login = startAtSignIn();
        QVERIFY(login);
        clickButton(child<QPushButton>(login, QStringLiteral("forgotPasswordButton")));
        QTRY_VERIFY(visibleWindow(QStringLiteral("forgotPasswordDialog")));
        QWidget* dialog = visibleWindow(QStringLiteral("forgotPasswordDialog"));
        // Escape must leave the dialog open, so that half-entered answers are not lost by one key;
        // the cancel button is the way out tested here.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible()); // Esc does not close it
        clickButton(child<QPushButton>(dialog, QStringLiteral("cancelButton")));
        QTRY_VERIFY(!visibleWindow(QStringLiteral("forgotPasswordDialog")));
    }

    void diagnosticsWithoutSigningIn()
    {
        LoginScreen* login = startAtSignIn();
        QVERIFY(login);
        typeInto(field(login, QStringLiteral("username")), QStringLiteral("someone"));
        typeInto(field(login, QStringLiteral("password")), QStringLiteral("half typed"));
        // The worker is held, so the screen is seen before its look-up ends.
        QSemaphore gate;
        // This job occupies the database worker until the gate opens. The screen's own look-up has
        // to queue behind it, which keeps the first text on view long enough to be read.
        std::function<void(QSqlDatabase&)> hold = [&gate](QSqlDatabase&) { gate.acquire(); };
        QCoro::Task<void> held = corvane::test::database().run<void>(std::move(hold));
        clickButton(child<QPushButton>(login, QStringLiteral("debugDbButton")));
        auto* debug = qobject_cast<DebugDbScreen*>(_app->page());
        // The text is only noted here and checked after the gate is open. A QVERIFY failing before
        // release() would leave the function with the worker still waiting on a semaphore that is
        // being destroyed.
        const QString first = debug ? debug->statusText() : QString();
        gate.release();
        // Waits for the holding job to finish, because it refers to the local semaphore.
        corvane::test::waitFor(std::move(held));
        QVERIFY(debug);
        QCOMPARE(first, QStringLiteral("Loading..."));
        QTRY_VERIFY(debug->statusText().startsWith(QStringLiteral("Database version: 6\n\n")));
        // Kept as the reference: the failed attempt to add columns and the refresh after it must
        // both show exactly this text again.
        const QString status = debug->statusText();
        QVERIFY2(status.contains(QStringLiteral("Table structure for leave_records:\nid (")),
                 qPrintable(status));
        // The end of the text fixes the order of the last three columns as well as the two lines
        // about the editing columns.
        QVERIFY2(status.endsWith(
                     QStringLiteral("include_holidays (INTEGER)\nedited_by (TEXT)\nedited_at (TEXT)\n\n"
                                    "Has edited_by column: true\nHas edited_at column: true\n")),
                 qPrintable(status));

        // The columns exist already: SQLite refuses the first statement and nothing changes.
        clickButton(child<QPushButton>(debug, QStringLiteral("addColumnsButton")));
        QTRY_VERIFY(snackText(*_app).startsWith(QStringLiteral("添加列失败: ")));
        QVERIFY2(snackText(*_app).contains(QStringLiteral("duplicate column")), qPrintable(snackText(*_app)));
        QCOMPARE(debug->statusText(), status);
        clickButton(child<QPushButton>(debug, QStringLiteral("refreshButton")));
        QTRY_COMPARE(debug->statusText(), status);

        // Back: the same sign-in screen with what was typed.
        clickButton(child<QPushButton>(debug, QStringLiteral("backButton")));
        // The same object as before, not merely a screen of the same class, and so the half-typed
        // input is still there. The page count shows that the diagnostics page has been taken off.
        QCOMPARE(_app->page(), login);
        QCOMPARE(_app->frame()->pageCount(), 1);
        QCOMPARE(field(login, QStringLiteral("username"))->text(), QStringLiteral("someone"));
        QCOMPARE(field(login, QStringLiteral("password"))->text(), QStringLiteral("half typed"));
        QVERIFY(!_app->session()->isLoggedIn());
    }

    // A preferences file cut short (a write on a full disk) does not stop the start: it is
    // kept aside under another name, the built-in accounts are made again as at a first
    // start, and a warning over the sign-in screen says what was kept where.
    void cutShortPreferencesAreKeptAside()
    {
        const QFileInfo preferences(_app->files().preferencesPath());
        // The value opens a quoted text and stops inside the first account, so neither the
        // quotation nor the list in it is ever closed.
        const QByteArray cut = "[General]\nuser_accounts=\"[{\\\"id\\\":\\\"1_";
        {
            // The file is written before the start, and the block closes it so that all its bytes
            // are on disk when the program reads it.
            QFile file(preferences.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(cut), cut.size());
        }
        QVERIFY(_app->start());
        QTRY_VERIFY(visibleWindow(QStringLiteral("preferencesSetAsideBox")));
        auto* box = qobject_cast<QMessageBox*>(visibleWindow(QStringLiteral("preferencesSetAsideBox")));
        QVERIFY(box);
        // The name put aside begins with the original file name, so the pattern finds it in the
        // same folder. Exactly one is expected: a single start must not leave several copies.
        const QStringList kept = preferences.dir().entryList(
            {preferences.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = preferences.dir().filePath(kept.first());
        QCOMPARE(box->text(),
                 QStringLiteral(
                     "偏好设置文件无法读取（内容不完整），已另存为 %1；账户和偏好设置已按首次启动重新创建")
                     .arg(keptPath));
        {
            // Compared byte for byte, since the kept file is all that remains of the earlier
            // settings and must not be rewritten in passing.
            QFile file(keptPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), cut);
        }
        QStringList names;
        for (const UserAccount& account : corvane::test::waitFor(corvane::test::storage().getUserAccounts()))
            names.append(account.username);
        QCOMPARE(names, QStringList({QStringLiteral("admin"), QStringLiteral("cx")}));
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!visibleWindow(QStringLiteral("preferencesSetAsideBox")));
        QTRY_VERIFY(qobject_cast<LoginScreen*>(_app->page()));
    }

    // Runs the program's start with `step`, closing its failure message; gives the exit
    // status and the message's text in `shown`.
    int runAnsweringFailure(StartupStep step, QString& shown)
    {
        // runApplication does not return while its message is open, so the message has to be
        // answered from inside the event loop. The timer looks for it every 20 ms, notes the text
        // and only then presses OK.
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(visibleWindow(QStringLiteral("startupFailureBox")))) {
                shown = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start();
        QTimer guard;
        guard.setSingleShot(true);
        // Ends the run with status 2 after 20 seconds. The tests expect 1, so a start that hangs
        // is reported as a wrong status.
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); }); // never hang the suite
        guard.start(20000);
        const int status =
            runApplication(*qApp,
                           TabServices::standard(corvane::test::storage(), corvane::test::accounts(),
                                                 std::make_shared<Session>()),
                           std::move(step));
        // The setting belongs to the whole application object, which the following tests go on
        // using, so Qt's default is put back after the run.
        QApplication::setQuitOnLastWindowClosed(true);
        return status;
    }

    void failedStartUpEndsWithStatusOne()
    {
        // This test needs no frame of the fixture. cleanup resets the pointer again, which does
        // nothing when it is already empty.
        _app.reset();
        QString shown;
        const int status = runAnsweringFailure(
            [](StorageService&, AuthService&, SessionHandle) -> QCoro::Task<void> {
                throw corvane::Error(QStringLiteral("偏好设置文件无法读取"));
                // Never reached, but it makes the lambda a coroutine. The error is then carried by
                // the task and appears when the task is awaited, as with a real start step,
                // instead of being thrown by the call.
                co_return;
            },
            shown);
        QCOMPARE(status, 1);
        QCOMPARE(shown, QStringLiteral("启动失败：偏好设置文件无法读取"));
    }

    // A database server that cannot be reached: its reason in the program's words (never the
    // password), status 1, and nothing written on this desk: no preferences, no lock file.
    void unreachableServerEndsTheStartWithStatusOne()
    {
        // A distinctive text, so that finding it anywhere in the message can only mean that the
        // password was let out.
        const QString secret = QStringLiteral("Secret-pw-42");
        QTemporaryDir secrets;
        const QString passwordFile = QDir(secrets.path()).filePath(QStringLiteral("password"));
        {
            QFile file(passwordFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(secret.toUtf8());
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        corvane::ServerSettings server;
        server.host = _app->files().rootPath(QStringLiteral("no-server")); // no socket there
        server.database = QStringLiteral("corvane");
        server.user = QStringLiteral("clerk");
        server.passwordFile = passwordFile;
        DatabaseEnvironment environment = _app->files().environment();
        environment.server = server;
        _app->files().reinstallDatabase(environment);
        const QString preferences = _app->files().preferencesPath();
        const QDir root = QFileInfo(preferences).absoluteDir();
        // Hidden entries are listed too, so a lock file with a leading dot would be noticed. The
        // first listing is taken after all preparations, which leaves only the start itself to
        // cause a difference.
        const auto entries = [&root] {
            return root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        const QStringList before = entries();

        QString shown;
        // Declared outside the step and handed in by reference, so that it lives until the whole
        // run has ended.
        DataFolderLocks locks;
        const int status = runAnsweringFailure(
            [preferences, &locks](StorageService& storage, AuthService& accounts, SessionHandle session) {
                // The program's own preparation of its stores, not a step made up to fail as in
                // the test before, so the order in which it connects and writes is part of what is
                // checked.
                return prepareStoresAndAccounts(storage, accounts, std::move(session), locks, preferences);
            },
            shown);
        QCOMPARE(status, 1);
        QVERIFY2(shown.startsWith(QStringLiteral("启动失败：无法连接数据库服务器: ")), qPrintable(shown));
        // The driver's report in one line, without its indented second line.
        QCOMPARE(shown, shown.simplified());
        QVERIFY(!shown.contains(secret));
        QCOMPARE(entries(), before);
    }

    // A database that opens but refuses writes, and a file that is no database at all: each
    // is said over the frame for what it is, with SQLite's reason; the file stays as it was.
    void startOnUnusableDatabaseShowsWhy_data()
    {
        QTest::addColumn<bool>("corrupt"); // else opened read-only
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        // The first text is the program's own beginning of the message and the second a part of
        // SQLite's reason, so the test does not depend on the driver's full wording.
        QTest::addRow("read-only") << false << QStringLiteral("数据库文件可能是只读的: ")
                                   << QStringLiteral("readonly");
        QTest::addRow("not a database")
            << true << QStringLiteral("数据库文件无法读取，可能不是数据库文件或已损坏: ")
            << QStringLiteral("file is not a database");
    }
    void startOnUnusableDatabaseShowsWhy()
    {
        QFETCH(bool, corrupt);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        corvane::test::waitFor(
            corvane::test::database().database()); // the file exists, as at any later start
        // Asked while the ordinary environment is still installed, because the file is spoilt and
        // compared later by this path.
        const QString path = corvane::test::waitFor(corvane::test::database().getDatabasePath());
        DatabaseEnvironment environment = _app->files().environment();
        QByteArray garbage;
        if (corrupt) {
            _app->files().reinstallDatabase(environment); // closes the file before it is spoilt
            // Twenty-one bytes 200 times over, 4200 in all. The text does not begin with SQLite's
            // header, so the file is taken for no database rather than for an empty one, which
            // SQLite would accept.
            garbage = QByteArray("这不是数据库。").repeated(200);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(garbage), garbage.size());
        } else {
            // An option of Qt's SQLite driver: the existing file opens and can be read, while each
            // write is refused. It does not create a missing file, which is why the database was
            // opened once at the beginning.
            environment.connectOptions = [] { return QStringLiteral("QSQLITE_OPEN_READONLY"); };
        }
        // Makes the start open the database anew, with the read-only option in one row and on the
        // spoilt file in the other.
        _app->files().reinstallDatabase(environment);
        QVERIFY(_app->start());
        QTRY_VERIFY(visibleWindow(QStringLiteral("startupWarningBox")));
        auto* box = qobject_cast<QMessageBox*>(visibleWindow(QStringLiteral("startupWarningBox")));
        QVERIFY(box);
        QVERIFY2(box->text().startsWith(message), qPrintable(box->text()));
        QVERIFY2(box->text().contains(reason), qPrintable(box->text()));
        // The program goes on to the sign-in, where what is stored can still be read.
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!visibleWindow(QStringLiteral("startupWarningBox")));
        QTRY_VERIFY(qobject_cast<LoginScreen*>(_app->page()));
        // Only the spoilt file has known content to compare with. It must not be repaired,
        // replaced or emptied by the start.
        if (corrupt)
            QCOMPARE(corvane::readWholeFile(path), garbage);
    }
};

CORVANE_GUI_TEST_MAIN(TestSignIn)
#include "test_sign_in.moc"
