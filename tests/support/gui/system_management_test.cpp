/*
 * Sets up a system-management tab with storage, clock, session and file chooser under the test's
 * control, and works it through clicks. The tab reports back through callbacks and signals that
 * fill `_snacks`, `_banners` and `_dataUpdates`, which a test reads after acting. openTab() must
 * come first, since the other helpers use the tab or storage it creates. closeTab() ends both.
 */
#include "system_management_test.h"

#include "gui/gui_test.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/system_management/account_management_tab.h"
#include "widgets/system_management/employee_management_tab.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/system_management/system_data_management_sub_tab.h"

#include <QAbstractButton>
#include <QDir>
#include <QTabBar>
#include <QTableView>
#include <QTest>

namespace corvane::test {

Employee staffMember(const QString& id, const QString& name, QDate joinDate)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.gender = QStringLiteral("男");
    e.department = QStringLiteral("技术部");
    e.position = QStringLiteral("工程师");
    e.identity = QStringLiteral("员工");
    e.politicalStatus = QStringLiteral("群众");
    e.joinDate = Moment::fromDate(joinDate);
    return e;
}

void SystemManagementTest::openTab(const QList<Employee>& employees)
{
    _files = std::make_unique<StorageFixture>();
    _clock = std::make_unique<TestClock>(Moment(QDateTime(QDate(2024, 3, 4), QTime(9, 0))),
                                         &corvane::test::storage());
    _files->startStorage();
    _session = std::make_shared<Session>();
    // The accounts get the same session object that is signed in next and handed to the tab, so
    // all of them see one signed-in user.
    wait(corvane::test::accounts().init(_session));
    _session->signIn(QStringLiteral("admin"), true, 0);
    for (const Employee& e : employees)
        wait(corvane::test::database().insertEmployee(e));
    _chooser = std::make_shared<FixedChooser>();
    // Qt Test runs all test functions on one object, so records of the function before would still
    // be here.
    _snacks.clear();
    _dataUpdates = 0;
    TabServices services =
        TabServices::standard(corvane::test::storage(), corvane::test::accounts(), _session);
    _parentalLeave = std::make_shared<QPointer<ParentalLeaveEditor>>();
    services.parentalLeave = _parentalLeave;
    // `_chooser` is created even when another chooser takes its place; its request count then
    // stays at 0.
    services.fileChooser = _otherChooser ? _otherChooser : std::shared_ptr<FileChooser>(_chooser);
    // The callback holds `this`, so the test object must outlive the tab; closeTab() destroys the
    // tab first.
    services.showSnack = [this](const QWidget*, const QString& text, SnackStyle style) {
        _snacks.append({text, style});
    };
    _banners.clear();
    _tab = std::make_unique<SystemManagementTab>(services);
    const auto record = [this](const QString& text, bool) { _banners.append(text); };
    // The tab is the context object, so these connections end with it. They are made before the
    // event loop runs below, so messages sent during the first loads are recorded too.
    QObject::connect(staff(), &EmployeeManagementTab::messageRequested, _tab.get(), record);
    QObject::connect(data(), &SystemDataManagementSubTab::messageRequested, _tab.get(), record);
    QObject::connect(accounts(), &AccountManagementTab::messageRequested, _tab.get(), record);
    QObject::connect(_tab.get(), &TabPage::dataChanged, [this] { ++_dataUpdates; });
    _tab->resize(1400, 900);
    _tab->show();
    QTRY_VERIFY(!staff()->loading());
    // The built-in accounts exist from the start, so a list that is no longer empty means that it
    // has loaded.
    QTRY_VERIFY(!accounts()->shownAccounts().isEmpty());
    // The leave types are never shown empty once the data sub-tab's lists are loaded.
    QTRY_VERIFY(!data()->shownList(system_management::OptionListKind::LeaveTypes).isEmpty());
}

void SystemManagementTest::closeTab()
{
    _tab.reset();
    // Dropped here so that the next openTab() uses `_chooser` again unless its test sets another
    // one.
    _otherChooser.reset();
    _session.reset();
    _parentalLeave.reset();
    _clock.reset();
    _files.reset();
}

EmployeeManagementTab* SystemManagementTest::staff() const
{
    return _tab->findChild<EmployeeManagementTab*>();
}

SystemDataManagementSubTab* SystemManagementTest::data() const
{
    return _tab->findChild<SystemDataManagementSubTab*>();
}

AccountManagementTab* SystemManagementTest::accounts() const
{
    return _tab->findChild<AccountManagementTab*>();
}

void SystemManagementTest::selectSubTab(int index)
{
    _tab->findChild<QTabBar*>(QStringLiteral("systemSubTabBar"))->setCurrentIndex(index);
}

QString SystemManagementTest::lastBanner() const
{
    return _banners.isEmpty() ? QString() : _banners.last();
}

void SystemManagementTest::clickRowButton(QTableView* table, int row, int action)
{
    QVERIFY(table);
    const int column = table->model()->columnCount() - 1;
    const QModelIndex index = table->model()->index(row, column);
    // Only the column's delegate knows where its buttons lie. A column without such a delegate
    // fails the check below instead of taking a click at a wrong place.
    auto* delegate = qobject_cast<RowActionsDelegate*>(table->itemDelegateForColumn(column));
    QVERIFY(delegate);
    // Must come before visualRect(), whose result depends on the scroll position.
    table->scrollTo(index);
    const QRect button = delegate->buttonRect(table->visualRect(index), action);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button.center());
}

void SystemManagementTest::answer(bool yes)
{
    QTRY_VERIFY(visibleWindow(QStringLiteral("yesNoDialog")));
    QWidget* dialog = visibleWindow(QStringLiteral("yesNoDialog"));
    clickButton(
        dialog->findChild<QAbstractButton*>(yes ? QStringLiteral("yesButton") : QStringLiteral("noButton")));
    // Waits for the dialog to go, so that a later answer() does not find this one and click it
    // again.
    QTRY_VERIFY(!visibleWindow(QStringLiteral("yesNoDialog")));
}

QString SystemManagementTest::filePath(const QString& name) const
{
    return QDir(_files->workingDirectory()).filePath(name);
}

} // namespace corvane::test
