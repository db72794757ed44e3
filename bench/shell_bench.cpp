// Section "shell": process start to the sign-in screen's first paint, and sign-in to the
// main screen shown, on an empty workplace and on the synthetic one (2,000 employees,
// 200,000 leave records). Each start is a fresh process of this executable that runs the
// program's own start-up (the steps of main) in a prepared working directory under the
// offscreen platform; the parent times it from QProcess::start to the child's first line.
//   corvane_bench shell [RUNS]          both workplaces, RUNS starts each (default 5)
//   corvane_bench shell --child FOLDER  one start (used by the parent)

#include "bench.h"
#include "workplace.h"

#include "app/app_setup.h"
#include "app/corvane_app.h"
#include "app/startup.h"
#include "core/json.h"
#include "core/wait.h"
#include "screens/login_screen.h"
#include "screens/main_screen.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/initial_credentials.h"
#include "services/storage_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

using corvane::bench::report;

const QString kAdminPassword = QStringLiteral("Bench-Adm1n#");
const QString kQueryPassword = QStringLiteral("Bench-Qry2$");
const QString kChangedPassword = QStringLiteral("Xk9#mQ2!v");

void printLine(const QString& line)
{
    QTextStream out(stdout);
    out << line << Qt::endl;
}

// Waits for the first paint of a widget the test accepts, once.
class FirstPaint final : public QObject {
public:
    FirstPaint(std::function<bool(QObject*)> accepts, std::function<void(QWidget*)> then)
        : _accepts(std::move(accepts))
        , _then(std::move(then))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!_done && event->type() == QEvent::Paint && _accepts(watched)) {
            _done = true;
            // After the paint itself has been delivered.
            QTimer::singleShot(0, this, [this, widget = static_cast<QWidget*>(watched)] { _then(widget); });
        }
        return false;
    }

private:
    std::function<bool(QObject*)> _accepts;
    std::function<void(QWidget*)> _then;
    bool _done = false;
};

// Changes the administrator's first password (outside the timing), then signs in through
// the screen's own fields and button; `beforeClick` starts the timing.
QCoro::Task<void> signInAsAdmin(AuthService& accounts, QPointer<QWidget> login,
                                std::function<void()> beforeClick)
{
    if (co_await accounts.needForcePasswordChange(QStringLiteral("admin")))
        co_await accounts.changePassword(QStringLiteral("admin"), kChangedPassword);
    if (!login)
        co_return;
    login->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(kChangedPassword);
    beforeClick();
    login->findChild<QAbstractButton*>(QStringLiteral("loginButton"))->click();
}

// One start in the current working directory, as main runs it: the sign-in screen's first
// paint is told at once; then the sign-in, timed to the first paint of the main screen's
// tab bar (the tabs appear once the account's rights are known).
int runChild()
{
    QApplication& app = *qApp;
    setupApplication(app);
    QElapsedTimer signIn;
    std::unique_ptr<FirstPaint> mainShown;
    const auto startTiming = [&signIn, &mainShown] {
        mainShown = std::make_unique<FirstPaint>(
            [](QObject* o) {
                auto* bar = qobject_cast<QTabBar*>(o);
                return bar && bar->objectName() == QStringLiteral("mainTabBar");
            },
            [&signIn](QWidget*) {
                printLine(QStringLiteral("main-shown %1").arg(double(signIn.nsecsElapsed()) / 1e6));
                QCoreApplication::exit(0);
            });
        signIn.start();
    };
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    int status = 0;
    {
        DataFolderLocks locks;
        StorageService storage(benchDatabase(), corvane::Clock());
        storage.useInitialPasswords([](const QString& username) -> std::optional<QString> {
            if (username == QStringLiteral("admin"))
                return kAdminPassword;
            return username == QStringLiteral("cx") ? std::optional<QString>(kQueryPassword) : std::nullopt;
        });
        AuthService accounts(storage);
        FirstPaint loginShown([](QObject* o) { return qobject_cast<LoginScreen*>(o) != nullptr; },
                              [&startTiming, &accounts](QWidget* login) {
                                  printLine(QStringLiteral("first-paint"));
                                  signInAsAdmin(accounts, login, startTiming);
                              });
        status = runApplication(app, TabServices::standard(storage, accounts, std::make_shared<Session>()),
                                [&locks](StorageService& stores, AuthService& users, SessionHandle session) {
                                    return prepareStoresAndAccounts(stores, users, std::move(session), locks);
                                });
    }
    return status;
}

struct Figures {
    QList<double> firstPaint;
    QList<double> mainShown;
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts the child in the folder; gives false when it did not report both figures.
bool startOnce(const QString& folder, Figures& figures)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), folder + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(folder + QStringLiteral("/work"));
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("shell"), QStringLiteral("--child"), folder});
    bool painted = false;
    bool shown = false;
    while (!shown && child.waitForReadyRead(30000)) {
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line == QStringLiteral("first-paint")) {
                figures.firstPaint.append(double(timer.nsecsElapsed()) / 1e6);
                painted = true;
            } else if (line.startsWith(QStringLiteral("main-shown "))) {
                figures.mainShown.append(line.mid(11).toDouble());
                shown = true;
            }
        }
    }
    child.waitForFinished(30000);
    return painted && shown && child.exitCode() == 0;
}

DatabaseEnvironment environmentIn(const QString& folder)
{
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    environment.workingDirectory = [folder] { return folder; };
    environment.documentsDirectory = [folder] { return folder; };
    return environment;
}

// The synthetic workplace written into the folder's corvane.db before the first start.
void fillWorkplace(const QString& workFolder)
{
    corvane::bench::WorkplaceShape shape;
    shape.employees = 2000;
    shape.leaveRecords = 200000;
    const corvane::bench::Workplace workplace = corvane::bench::generateWorkplace(shape);
    DatabaseService service(environmentIn(workFolder));
    corvane::test::waitFor(service.batchInsertEmployees(workplace.employees));
    corvane::test::waitFor(service.batchInsertLeaveRecords(workplace.leaveRecords));
}

int runWorkplace(const QString& name, bool synthetic, int runs)
{
    QTemporaryDir root;
    for (const char* sub : {"work", "home", "config"})
        QDir(root.path()).mkpath(QString::fromLatin1(sub));
    if (synthetic)
        fillWorkplace(root.path() + QStringLiteral("/work"));

    // The first start finds no preferences (defaults, one-time moves, the accounts); the
    // later ones find what it left, as every start after the installation does.
    Figures first;
    Figures later;
    if (!startOnce(root.path(), first)) {
        printLine(QStringLiteral("shell: the first start on the %1 workplace failed").arg(name));
        return 1;
    }
    for (int i = 0; i < runs; ++i) {
        if (!startOnce(root.path(), later)) {
            printLine(QStringLiteral("shell: a start on the %1 workplace failed").arg(name));
            return 1;
        }
    }
    const QString target = QStringLiteral("< 700 ms");
    report(name + QStringLiteral(" workplace, first start: process start to sign-in first paint"),
           first.firstPaint.first(), QStringLiteral("ms"), target);
    report(name + QStringLiteral(" workplace, first start: sign-in to main screen shown"),
           first.mainShown.first(), QStringLiteral("ms"), target);
    report(name +
               QStringLiteral(" workplace, median of %1 later starts: process start to sign-in first paint")
                   .arg(runs),
           median(later.firstPaint), QStringLiteral("ms"), target);
    report(
        name +
            QStringLiteral(" workplace, median of %1 later starts: sign-in to main screen shown").arg(runs),
        median(later.mainShown), QStringLiteral("ms"), target);
    return 0;
}

int shellSection(const QStringList& args)
{
    if (args.value(0) == QStringLiteral("--child"))
        return runChild();
    const int runs = args.isEmpty() ? 5 : qMax(1, args.first().toInt());
    int status = runWorkplace(QStringLiteral("empty"), false, runs);
    status |= runWorkplace(QStringLiteral("synthetic (2,000 employees, 200,000 records)"), true, runs);
    return status;
}

} // namespace

CORVANE_BENCH("shell", "process start to the sign-in screen's first paint; sign-in to the main screen shown",
              shellSection);
