/*
 * Builds the storage, clock, session and tab for a registration-tab test, and carries out a
 * clerk's steps on the form through mouse and key events. openTab() stores the employees before it
 * creates the tab, so the tab's first load finds them. The form helpers then wait for what the
 * form shows after each step, because look-ups and the date picker answer through the event loop.
 * closeTab() takes everything down again, the tab first.
 */
#include "registration_tab_test.h"

#include "core/clock.h"
#include "gui/gui_test.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/system_management/parental_leave_editor.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace corvane::test {

Employee employee(const QString& id, const QString& name, const QString& department, QDate joinDate)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.department = department;
    e.joinDate = Moment::fromDate(joinDate);
    return e;
}

LeaveRecord storedLeave(const QString& id, const QString& name, const QString& type, QDate start, QDate end,
                        double days)
{
    // `days` is stored as given and not worked out from the two dates, so a caller must pass a
    // figure that fits them.
    LeaveRecord record;
    // Too long an id for the insert to keep, so each stored record gets one of its own.
    record.id = QStringLiteral("1709540000000");
    record.employeeId = id;
    record.employeeName = name;
    record.department = QStringLiteral("办公室");
    record.leaveType = type;
    record.startDate = Moment::fromDate(start);
    record.startPeriod = leave_registration::kFullDay;
    record.endDate = Moment::fromDate(end);
    record.endPeriod = leave_registration::kFullDay;
    record.days = days;
    return record;
}

QDialog* openDialog(const QString& objectName)
{
    // Null also when the visible window with that name is not a QDialog.
    return qobject_cast<QDialog*>(visibleWindow(objectName));
}

void RegistrationTabTest::openTab(const QList<Employee>& moreEmployees)
{
    _files = std::make_unique<StorageFixture>();
    // The clock stands before the storage starts and the tab is built, so that neither runs ahead
    // of the fixed time.
    _clock = std::make_unique<TestClock>(Moment(QDateTime(QDate(2024, 3, 4), QTime(9, 0))),
                                         &corvane::test::storage());
    _files->startStorage();
    // E01 and E02 share the name 张三 and differ in department, so the name alone does not tell them
    // apart.
    QList<Employee> employees{
        employee(QStringLiteral("E01"), QStringLiteral("张三"), QStringLiteral("办公室")),
        employee(QStringLiteral("E02"), QStringLiteral("张三"), QStringLiteral("财务科")),
        employee(QStringLiteral("E03"), QStringLiteral("李四"), QStringLiteral("人事科"))};
    employees.append(moreEmployees);
    for (const Employee& e : employees)
        wait(corvane::test::database().insertEmployee(e));
    TabServices services = TabServices::standard(corvane::test::storage(), corvane::test::accounts(),
                                                 std::make_shared<Session>());
    services.database = &_files->database();
    services.session->signIn(QStringLiteral("clerk"), false, 1);
    // The slot exists but its QPointer is null. The test keeps a share of it, so an editor put in
    // later is seen through the tab's services too.
    _parentalLeave = std::make_shared<QPointer<ParentalLeaveEditor>>();
    services.parentalLeave = _parentalLeave;
    _tab = std::make_unique<LeaveRegistrationTab>(std::move(services));
    _tab->resize(1300, 900);
    _tab->show();
    QTRY_VERIFY(!_tab->isBusy());
}

void RegistrationTabTest::closeTab()
{
    // The tab goes before the storage, as its services hold a plain pointer to the database that
    // `_files` owns.
    _tab.reset();
    _parentalLeave.reset();
    _clock.reset();
    _files.reset();
}

QLineEdit* RegistrationTabTest::line(const QString& name)
{
    return child<QLineEdit>(_tab.get(), name);
}

QString RegistrationTabTest::banner()
{
    return child<QLabel>(_tab.get(), QStringLiteral("registrationBanner"))->text();
}

QPushButton* RegistrationTabTest::submitButton()
{
    return child<QPushButton>(_tab.get(), QStringLiteral("submitButton"));
}

void RegistrationTabTest::chooseItem(const QString& boxName, const QString& text)
{
    auto* box = child<QComboBox>(_tab.get(), boxName);
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so the
    // signal is sent by hand afterwards.
    box->setCurrentIndex(index);
    emit box->activated(index); // what a pick from the open list sends
}

void RegistrationTabTest::pickDay(const QString& fieldName, QDate day)
{
    QTest::mouseClick(line(fieldName), Qt::LeftButton);
    QDialog* picker = nullptr;
    QTRY_VERIFY((picker = openDialog(QStringLiteral("datePicker"))));
    picker->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"))->setSelectedDate(day);
    // The picker may be deleted once it closes. The guard then turns null, where the raw pointer
    // would dangle in the wait below.
    QPointer<QDialog> guard(picker);
    clickButton(picker->findChild<QPushButton*>(QStringLiteral("pickerOkButton")));
    QTRY_VERIFY(!guard || !guard->isVisible());
    // The form takes the day only after the picker has gone.
    QTRY_COMPARE(line(fieldName)->text(), day.toString(QStringLiteral("yyyy-MM-dd")));
}

void RegistrationTabTest::fillLeave(const QString& id, const QString& type, QDate start, QDate end)
{
    typeInto(line(QStringLiteral("employeeIdField")), id);
    // A filled department shows that the typed id has been looked up; the type and dates are
    // entered only after that.
    QTRY_VERIFY(!line(QStringLiteral("departmentField"))->text().isEmpty());
    chooseType(type);
    pickDay(QStringLiteral("startDateField"), start);
    pickDay(QStringLiteral("endDateField"), end);
    QTRY_VERIFY(!line(QStringLiteral("leaveDaysField"))->text().isEmpty());
}

void RegistrationTabTest::submit(int timeoutMs)
{
    QPushButton* button = submitButton();
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), timeoutMs);
    clickButton(button);
}

QList<Row> RegistrationTabTest::storedRecords()
{
    return _files->select(QStringLiteral("SELECT * FROM leave_records ORDER BY id"));
}

void RegistrationTabTest::clickRowButton(int row, LeaveRecordsTable::Action action)
{
    auto* table = child<LeaveRecordsTable>(_tab.get(), QStringLiteral("todayRecordsTable"));
    QTableView* view = table->view();
    const QModelIndex index = view->model()->index(row, LeaveRecordsModel::Actions);
    // Scrolling comes before visualRect(), which gives the cell's place in the viewport at that
    // moment. The click goes to the viewport at the centre of the button's rectangle, because the
    // buttons are areas of the cell and not widgets.
    view->scrollTo(index);
    const QRect cell = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      table->actions()->buttonRect(cell, action).center());
}

} // namespace corvane::test
