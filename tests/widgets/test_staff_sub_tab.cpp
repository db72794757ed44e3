// The staff sub-tab as an administrator uses it: search mode and its triggers, adding
// (duplicate ids, new departments), editing, resigning and deleting employees.

#include "core/json.h"
#include "gui/gui_test.h"
#include "gui/system_management_test.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/system_management/employee_list_rules.h"
#include "widgets/system_management/employee_management_tab.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <utility>

using namespace corvane::test;
using corvane::Json;

namespace {

// Drives the staff sub-tab through its own fields, buttons and table, then compares what it shows
// with what the database and storage hold afterwards. A test opens the tab over chosen employees,
// usually enters search mode to get rows to click, acts, and waits for the banner or the reloaded
// list before it reads stored data. Saving, resigning and deleting finish later than the click, so
// those waits have to come before the reads. `_dataUpdates` counts the notices sent to the other
// tabs and is compared with a value taken just before the action. Two further tests measure drawn
// pixels and column widths instead of data.
QStringList idsOf(const QList<Employee>& employees)
{
    QStringList ids;
    for (const Employee& e : employees)
        ids.append(e.id);
    return ids;
}

// The id is used as given: callers pass one already in the resigned form, such as LZEMP004A,
// because only the flag and the identity are set here.
Employee resigned(const QString& id, const QString& name)
{
    Employee e = staffMember(id, name);
    e.isResigned = true;
    e.identity = QStringLiteral("已离职");
    return e;
}

// One day of 事假 on 2024-03-01, stored for the employee.
void storeOneDayLeave(const QString& id, const QString& name)
{
    LeaveRecord leave;
    leave.employeeId = id;
    leave.employeeName = name;
    leave.department = QStringLiteral("技术部");
    leave.leaveType = QStringLiteral("事假");
    leave.startDate = corvane::Moment::fromDate(QDate(2024, 3, 1));
    leave.endDate = leave.startDate;
    leave.startPeriod = leave.endPeriod = QStringLiteral("全天");
    leave.days = 1;
    // The write is waited for, so the record is stored before the test goes on to resign or delete
    // its employee.
    corvane::test::waitFor(corvane::test::database().insertLeaveRecord(leave));
}

// Whether the field shows all of its hint. Drawn 200 wider, the hint's last inked column
// (left of the side icons) is found; the field as laid out must draw the same up to there.
bool showsWholeHint(QLineEdit* edit)
{
    const QSize laidOut = edit->size();
    // Both pictures are brought to one format without alpha, so that equal colours compare as
    // equal pixel values.
    const QImage shown = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    edit->resize(laidOut.width() + 200, laidOut.height());
    const QImage wide = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The size is put back before the first return, since the caller goes on to measure the other
    // fields and the page's scroll range.
    edit->resize(laidOut);
    // Inside the border: rows 4 to height - 5, on the field's own background.
    const int top = 4;
    const int bottom = wide.height() - 5;
    // One pixel at the top middle stands for the background, which relies on no stroke of the hint
    // reaching that row there.
    const QRgb background = wide.pixel(wide.width() / 2, top);
    const auto inked = [&](const QImage& image, int x) {
        for (int y = top; y <= bottom; ++y) {
            if (image.pixel(x, y) != background)
                return true;
        }
        return false;
    };
    // Stays -1 when no column holds ink; a field that draws no hint then counts as a failure
    // rather than as a match.
    int last = -1;
    // The first 8 columns are skipped for the left border and the last 60 for the side icons,
    // whose ink would otherwise be taken for the end of the hint.
    for (int x = 8; x < wide.width() - 60; ++x) {
        if (inked(wide, x))
            last = x;
    }
    // A field 180 wide is drawn at 380 and scanned from column 8 to 319. A hint ending at column
    // 176 or later fails at once, as 176 is 180 - 4; one ending at 175 goes on to the comparison.
    // This also keeps the reads of `shown` below inside the picture.
    if (last < 0 || last >= shown.width() - 4)
        return false;
    // Fitting by width is not enough: a shortened text or an icon drawn over the hint in the
    // narrow field shows up here as a differing pixel.
    for (int x = 0; x <= last; ++x) {
        for (int y = top; y <= bottom; ++y) {
            if (shown.pixel(x, y) != wide.pixel(x, y))
                return false;
        }
    }
    return true;
}

} // namespace

// There is no `init()`, as the tests need different employees: each opens the tab itself.
// `cleanup()` runs after each test, a failed one too, and closes what it opened.
class TestStaffSubTab : public SystemManagementTest {
    Q_OBJECT

private slots:
    void cleanup() { closeTab(); }

    void searchModeShowsTheNonResignedAndAppliesConditionsOnTheNextTrigger();
    void showResignedAndClearConditions();
    void addingRefusesAnExactDuplicateButKeepsTheNewDepartment();
    void clearingTheFormTakesItsMessages();
    void editingChangesTheStoredEmployee();
    void resigningMovesRecordsAndGivesTheNextLetter();
    void deletingKeepsTheLeaveRecords();
    void onlyDepartmentAndRemarksCutTheirTexts();
    void formHintsShowWhole_data();
    void formHintsShowWhole();

private:
    // The tab over the employees, its table's model checked through every load, search and
    // sort that follows.
    void openStaff(const QList<Employee>& employees)
    {
        // The tab has to be open first, because `table()` searches its widgets. The tester is a
        // child of the table and is deleted with it.
        openTab(employees);
        new QAbstractItemModelTester(table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     table());
    }
    QLineEdit* field(const char* name)
    {
        // The suffix is added here, so "hireDate" finds `hireDateField`; `button()` takes the
        // whole object name.
        return child<QLineEdit>(staff(), QString::fromLatin1(name) + QStringLiteral("Field"));
    }
    QPushButton* button(const char* name) { return child<QPushButton>(staff(), QString::fromLatin1(name)); }
    QTableView* table() { return child<QTableView>(staff(), QStringLiteral("employeeTable")); }
    // Reads the tab's filtered list rather than the table's cells. The order counts, so
    // comparisons with it also check sorting.
    QStringList shownIds() { return idsOf(staff()->filteredEmployees()); }
    void chooseGender(const QString& gender)
    {
        auto* box = child<QComboBox>(staff(), QStringLiteral("genderBox"));
        const int index = box->findText(gender);
        box->setCurrentIndex(index);
        // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice by the user, so
        // it is emitted by hand for whatever listens to that signal.
        emit box->activated(index);
    }
    void pickHireDate(QDate day)
    {
        QAction* pick = staff()->findChild<QAction*>(QStringLiteral("hireDatePick"));
        // A failed check returns from this helper only; the test that called it runs on.
        QVERIFY(pick);
        pick->trigger();
        // The picker may open after the trigger has returned, so it is waited for before it is
        // looked up.
        QTRY_VERIFY(visibleWindow(QStringLiteral("datePicker")));
        QWidget* picker = visibleWindow(QStringLiteral("datePicker"));
        picker->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"))->setSelectedDate(day);
        clickButton(picker->findChild<QPushButton*>(QStringLiteral("pickerOkButton")));
        // The date reaches the field through the OK button. Waiting for its text lets callers read
        // the values derived from it straight away.
        QTRY_COMPARE(field("hireDate")->text(), day.toString(QStringLiteral("yyyy-MM-dd")));
    }
    // Fills a complete form in which only the id and the department vary, so a refusal comes from
    // one of those two. The date is picked last, and the helper returns once it is in the field.
    void fillNew(const QString& id, const QString& department)
    {
        typeInto(field("employeeId"), id);
        typeInto(field("employeeName"), QStringLiteral("王五"));
        chooseGender(QStringLiteral("女"));
        typeInto(field("department"), department);
        typeInto(field("position"), QStringLiteral("会计"));
        typeInto(field("identity"), QStringLiteral("员工"));
        pickHireDate(QDate(2014, 3, 4));
    }
    void enterSearchMode()
    {
        // The same button enters and leaves search mode, so this must be called outside it; a call
        // from within would leave the mode and fail the check below.
        clickButton(button("employeeModeButton"));
        QVERIFY(staff()->inSearchMode());
    }
};

void TestStaffSubTab::searchModeShowsTheNonResignedAndAppliesConditionsOnTheNextTrigger()
{
    // Each employee but the first is there to be left out by one rule: EMP002 by the name 张, X003
    // by the id "emp", and LZEMP004A, which matches both, by having resigned.
    openStaff({staffMember(QStringLiteral("EMP001"), QStringLiteral("张三")),
               staffMember(QStringLiteral("EMP002"), QStringLiteral("李四")),
               staffMember(QStringLiteral("X003"), QStringLiteral("张六")),
               resigned(QStringLiteral("LZEMP004A"), QStringLiteral("张五"))});
    QVERIFY(!child<QWidget>(staff(), QStringLiteral("employeeResultCard"))->isVisible());
    // Text typed in add mode becomes a condition only at the next search.
    typeInto(field("employeeName"), QStringLiteral("张"));
    enterSearchMode();
    QCOMPARE(child<QLabel>(staff(), QStringLiteral("employeeFormTitle"))->text(), QStringLiteral("搜索员工"));
    // 李四 is still listed although the name field holds 张, and the resigned 张五 is missing although
    // the name would match.
    QCOMPARE(shownIds(),
             QStringList({QStringLiteral("EMP001"), QStringLiteral("EMP002"), QStringLiteral("X003")}));
    QCOMPARE(table()->model()->rowCount(), 3);
    QCOMPARE(child<QLabel>(staff(), QStringLiteral("employeeResultCount"))->text(),
             QStringLiteral("共3条记录"));

    // One more character in 员工ID applies every condition, case aside.
    typeInto(field("employeeId"), QStringLiteral("emp"));
    // "emp" leaves EMP001 and EMP002, and the waiting 张 then takes out 李四.
    QCOMPARE(shownIds(), QStringList({QStringLiteral("EMP001")}));
    // Choosing from a combo field only changes its text; Enter searches.
    typeInto(field("department"), QStringLiteral("人事"));
    QCOMPARE(shownIds(), QStringList({QStringLiteral("EMP001")}));
    // Enter puts the department condition into effect. 张三 is not in 人事, so the list goes from one
    // row to none.
    QTest::keyClick(field("department"), Qt::Key_Return);
    QVERIFY(shownIds().isEmpty());
    QCOMPARE(child<QLabel>(staff(), QStringLiteral("employeeResultCount"))->text(),
             QStringLiteral("共0条记录"));
    QVERIFY(child<QLabel>(staff(), QStringLiteral("employeeNoResults"))->isVisible());

    // Sorting by 姓名 twice: ascending, then descending, by code units.
    typeInto(field("department"), QString());
    // The id is cleared after the department because a change of the id is what searches: by then
    // both conditions are gone and only 张 is left, which gives 张三 and 张六.
    typeInto(field("employeeId"), QString());
    QCOMPARE(shownIds().size(), 2);
    // Column 1 holds 姓名. Its position is taken from the header, and 10 pixels in lands inside the
    // section, clear of the edge that drags its width.
    QTest::mouseClick(table()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table()->horizontalHeader()->sectionViewportPosition(1) + 10, 10));
    // 三 is U+4E09 and 六 is U+516D, so 张三 comes before 张六.
    QCOMPARE(shownIds(), QStringList({QStringLiteral("EMP001"), QStringLiteral("X003")}));
    QTest::mouseClick(table()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table()->horizontalHeader()->sectionViewportPosition(1) + 10, 10));
    QCOMPARE(shownIds(), QStringList({QStringLiteral("X003"), QStringLiteral("EMP001")}));

    // Leaving search mode clears the form and the list.
    clickButton(button("employeeModeButton"));
    QVERIFY(!staff()->inSearchMode());
    QCOMPARE(field("employeeName")->text(), QString());
    QVERIFY(staff()->filteredEmployees().isEmpty());
}

void TestStaffSubTab::showResignedAndClearConditions()
{
    openStaff({staffMember(QStringLiteral("EMP001"), QStringLiteral("张三")),
               resigned(QStringLiteral("LZEMP002A"), QStringLiteral("李四"))});
    enterSearchMode();
    auto* box = child<QCheckBox>(staff(), QStringLiteral("showResignedBox"));
    clickButton(box);
    // Ticking the box searches by itself, with no key or button after it.
    QCOMPARE(shownIds(), QStringList({QStringLiteral("EMP001"), QStringLiteral("LZEMP002A")}));
    chooseGender(QStringLiteral("男"));
    typeInto(field("employeeName"), QStringLiteral("李"));
    // The ticked box works together with the typed conditions: the one match is a resigned
    // employee.
    QCOMPARE(shownIds(), QStringList({QStringLiteral("LZEMP002A")}));
    // "清空条件" clears the form, the gender too, and keeps the box ticked.
    clickButton(button("employeeSecondButton"));
    QCOMPARE(field("employeeName")->text(), QString());
    // -1 means that no gender is chosen, which differs from falling back to the first item.
    QCOMPARE(child<QComboBox>(staff(), QStringLiteral("genderBox"))->currentIndex(), -1);
    QVERIFY(box->isChecked());
    QCOMPARE(shownIds(), QStringList({QStringLiteral("EMP001"), QStringLiteral("LZEMP002A")}));
    clickButton(box);
    QCOMPARE(shownIds(), QStringList({QStringLiteral("EMP001")}));
}

void TestStaffSubTab::addingRefusesAnExactDuplicateButKeepsTheNewDepartment()
{
    openStaff({staffMember(QStringLiteral("EMP001"), QStringLiteral("张三"))});
    // The checks run on saving and show under their fields.
    typeInto(field("breakMonths"), QStringLiteral("-3"));
    // Saves a form with no id and with -3 months: both messages appear from one click, so the
    // checks do not stop at the first failure.
    clickButton(button("employeeMainButton"));
    QCOMPARE(child<QLabel>(staff(), QStringLiteral("employeeIdError"))->text(),
             QStringLiteral("请输入员工ID"));
    QCOMPARE(child<QLabel>(staff(), QStringLiteral("breakMonthsError"))->text(),
             QStringLiteral("请输入有效的月数"));
    // The refused months are removed, so that the next save gets as far as the check for
    // duplicates.
    typeInto(field("breakMonths"), QString());

    // The id is typed with spaces around it. It still counts as a duplicate, and the banner names
    // it without them.
    fillNew(QStringLiteral(" EMP001 "), QStringLiteral("新部门"));
    // Work years and quota follow the date: 2014-03-04 to 2024-03-04 is 10 years.
    QCOMPARE(field("workYears")->text(), QStringLiteral("10"));
    QCOMPARE(field("annualLeave")->text(), QStringLiteral("10"));
    const int updatesBefore = _dataUpdates;
    clickButton(button("employeeMainButton"));
    QTRY_COMPARE(lastBanner(), QStringLiteral("员工ID \"EMP001\" 已存在请使用其他ID"));
    QVERIFY(!_tab->messageIsSuccess());
    QCOMPARE(field("employeeName")->text(), QStringLiteral("王五"));
    // The department list is read once loading has ended. The new department is its last entry
    // although the employee was refused.
    QTRY_VERIFY(!staff()->loading());
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)).last(),
             QStringLiteral("新部门"));

    // Another case is another id.
    typeInto(field("employeeId"), QStringLiteral("emp001"));
    // Only the id is typed again: the refusal left the rest of the form filled, so this save sends
    // the same name, date and department.
    clickButton(button("employeeMainButton"));
    QTRY_COMPARE(lastBanner(), QStringLiteral("员工添加成功"));
    // The other tabs reload their employees for the new one; the refusal told them nothing.
    QCOMPARE(_dataUpdates, updatesBefore + 1);
    // `allEmployees()` gets the new employee from the reload after the save, which can end later
    // than the banner, so it is waited for.
    QTRY_COMPARE(idsOf(staff()->allEmployees()),
                 QStringList({QStringLiteral("EMP001"), QStringLiteral("emp001")}));
    // A successful save empties the form, where the refusal above kept it.
    QCOMPARE(field("employeeId")->text(), QString());
    const QList<Employee> stored = wait(corvane::test::database().getEmployees());
    // Position 1 is the new employee, as EMP001 comes first in the list just compared.
    QCOMPARE(stored.at(1).gender, QStringLiteral("女"));
    QCOMPARE(stored.at(1).joinDate.date(), QDate(2014, 3, 4));
    QCOMPARE(stored.at(1).department, QStringLiteral("新部门"));
}

void TestStaffSubTab::clearingTheFormTakesItsMessages()
{
    openStaff({});
    // Gathers error labels by their `role` property instead of by name, so the closing comparison
    // with an empty list covers any field's message, not just the two looked for below.
    const auto shownMessages = [this] {
        QStringList shown;
        for (const QLabel* label : staff()->findChildren<QLabel*>()) {
            if (label->property("role").toString() == QStringLiteral("fieldError") && label->isVisible())
                shown.append(label->objectName());
        }
        return shown;
    };
    typeInto(field("breakMonths"), QStringLiteral("-3"));
    clickButton(button("employeeMainButton"));
    QVERIFY(shownMessages().contains(QStringLiteral("genderError")));
    QVERIFY(shownMessages().contains(QStringLiteral("breakMonthsError")));
    QCOMPARE(button("employeeSecondButton")->text(), QStringLiteral("清空"));
    clickButton(button("employeeSecondButton"));
    QCOMPARE(field("breakMonths")->text(), QString());
    QCOMPARE(shownMessages(), QStringList());
}

void TestStaffSubTab::editingChangesTheStoredEmployee()
{
    Employee odd = staffMember(QStringLiteral("EMP001"), QStringLiteral("张三"));
    odd.gender = QStringLiteral("未知");
    openStaff({odd});
    enterSearchMode();
    // The last argument picks the button within the row: 0 edits, 1 resigns and 2 deletes in these
    // tests.
    clickRowButton(table(), 0, 0);
    QVERIFY(!staff()->inSearchMode());
    QCOMPARE(child<QLabel>(staff(), QStringLiteral("employeeFormTitle"))->text(), QStringLiteral("编辑员工"));
    // The id is locked while editing, so an update cannot turn into a change of id.
    QVERIFY(!field("employeeId")->isEnabled());
    QCOMPARE(button("employeeMainButton")->text(), QStringLiteral("更新"));
    QCOMPARE(button("employeeSecondButton")->text(), QStringLiteral("取消编辑"));
    // A stored gender other than 男 and 女 is shown and kept.
    QCOMPARE(child<QComboBox>(staff(), QStringLiteral("genderBox"))->currentText(), QStringLiteral("未知"));
    typeInto(field("employeeName"), QStringLiteral("张三丰"));
    clickButton(button("employeeMainButton"));
    QTRY_COMPARE(lastBanner(), QStringLiteral("员工信息更新成功"));
    // The form leaves editing once the save is through; the stored row is read after that.
    QTRY_VERIFY(!staff()->editingEmployee());
    const Employee stored = wait(corvane::test::database().getEmployees()).first();
    QCOMPARE(stored.name, QStringLiteral("张三丰"));
    QCOMPARE(stored.gender, QStringLiteral("未知"));

    // The employee removed meanwhile: the update changes no row and the form stays. The
    // list's reload after the save shows first, so the row holds the stored name.
    enterSearchMode();
    // Looks through the whole row, so the check does not depend on which column holds the name.
    // While the table is empty the index is invalid and its text empty, which gives false and
    // another try.
    QTRY_VERIFY([this] {
        const QAbstractItemModel* model = table()->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->index(0, column).data().toString() == QStringLiteral("张三丰"))
                return true;
        }
        return false;
    }());
    clickRowButton(table(), 0, 0);
    QTRY_COMPARE(field("employeeName")->text(), QStringLiteral("张三丰"));
    // Deletes straight in the database, past the tab, so the open form knows nothing of it until
    // it saves.
    wait(corvane::test::database().deleteEmployee(QStringLiteral("EMP001")));
    clickButton(button("employeeMainButton"));
    QTRY_COMPARE(lastBanner(), QStringLiteral("保存失败未找到该员工，可能已被删除"));
    // Still editing with the typed name in place: a failed update loses no input.
    QVERIFY(staff()->editingEmployee());
    QCOMPARE(field("employeeName")->text(), QStringLiteral("张三丰"));
}

void TestStaffSubTab::resigningMovesRecordsAndGivesTheNextLetter()
{
    // LZ1012A is an employee in service whose id also begins with LZ101 and ends in A. Were ids
    // matched by their beginning alone, letter A would seem taken for 101.
    openStaff({staffMember(QStringLiteral("101"), QStringLiteral("张三")),
               staffMember(QStringLiteral("LZ1012A"), QStringLiteral("赵六"))});
    storeOneDayLeave(QStringLiteral("101"), QStringLiteral("张三"));
    // Overtime, parental leave and the shift setting also name the employee by id, each in a store
    // of its own. Resigning has to change the id in all of them, or those entries would point to
    // an id that a new employee may take.
    wait(corvane::test::storage().saveOvertimeRecords(
        Json::array({Json{{"employeeId", "101"}, {"employeeName", "张三"}}})));
    wait(corvane::test::storage().saveParentalLeaveInfos(
        Json::array({Json{{"employeeId", "101"}, {"childName", "小明"}}})));
    wait(corvane::test::database().setSystemConfig(QStringLiteral("shiftFlexMembers"),
                                                   QStringLiteral("[\"101\"]")));

    enterSearchMode();
    QCOMPARE(shownIds(), QStringList({QStringLiteral("101"), QStringLiteral("LZ1012A")}));
    const int updatesBefore = _dataUpdates;
    clickRowButton(table(), 0, 1);
    answer(true);
    QTRY_COMPARE(lastBanner(), QStringLiteral("员工已设置为离职状态"));
    QCOMPARE(_dataUpdates, updatesBefore + 1);
    // LZ1012A belongs to another employee: 101 gets LZ101A.
    QCOMPARE(shownIds(), QStringList({QStringLiteral("LZ1012A")}));
    const QList<LeaveRecord> records = wait(corvane::test::database().getAllLeaveRecords());
    // The leave record follows to the new id, and its copy of the name is marked as resigned.
    QCOMPARE(records.first().employeeId, QStringLiteral("LZ101A"));
    QCOMPARE(records.first().employeeName, QStringLiteral("张三(已离职)"));
    // The JSON is searched as text: the check asks that the new id occurs somewhere, without
    // relying on the layout of the entries.
    QVERIFY(wait(corvane::test::storage().getOvertimeRecords()).dump().find("LZ101A") != std::string::npos);
    QVERIFY(wait(corvane::test::storage().getParentalLeaveInfos()).dump().find("LZ101A") !=
            std::string::npos);
    QCOMPARE(wait(corvane::test::database().getSystemConfig(QStringLiteral("shiftFlexMembers"))),
             std::optional<QString>(QStringLiteral("[\"LZ101A\"]")));

    // The freed id is taken by a new employee, whose resignation gives the next letter.
    wait(
        corvane::test::database().insertEmployee(staffMember(QStringLiteral("101"), QStringLiteral("新人"))));
    // The employee was inserted past the tab, so the list is loaded again before there is a row to
    // click.
    staff()->loadEmployees();
    QTRY_COMPARE(shownIds(), QStringList({QStringLiteral("101"), QStringLiteral("LZ1012A")}));
    clickRowButton(table(), 0, 1);
    answer(true);
    QTRY_COMPARE(shownIds(), QStringList({QStringLiteral("LZ1012A")}));
    clickButton(child<QCheckBox>(staff(), QStringLiteral("showResignedBox")));
    // LZ101A is in use since the first resignation, so the second gets LZ101B. LZ1012A stays first
    // because the digit 2 sorts before the letter A.
    QCOMPARE(shownIds(),
             QStringList({QStringLiteral("LZ1012A"), QStringLiteral("LZ101A"), QStringLiteral("LZ101B")}));
    // A resigned employee offers no second resignation: the click does nothing.
    clickRowButton(table(), 1, 1);
    // Lets queued work run first; a dialog about to open would otherwise be missed and the check
    // would pass too early.
    runQueuedFrames();
    QVERIFY(!visibleWindow(QStringLiteral("yesNoDialog")));
}

void TestStaffSubTab::deletingKeepsTheLeaveRecords()
{
    openStaff({staffMember(QStringLiteral("E1"), QStringLiteral("张三")),
               staffMember(QStringLiteral("E2"), QStringLiteral("李四"))});
    storeOneDayLeave(QStringLiteral("E1"), QStringLiteral("张三"));
    enterSearchMode();
    // "取消" asks nothing more and changes nothing.
    const int updatesBefore = _dataUpdates;
    clickRowButton(table(), 0, 2);
    answer(false);
    // Both employees are still there after the refusal, so row 0 is E1 again for the second click.
    QCOMPARE(shownIds().size(), 2);
    clickRowButton(table(), 0, 2);
    answer(true);
    QTRY_COMPARE(lastBanner(), QStringLiteral("员工删除成功"));
    QCOMPARE(_dataUpdates, updatesBefore + 1);
    QCOMPARE(shownIds(), QStringList({QStringLiteral("E2")}));
    const QList<LeaveRecord> records = wait(corvane::test::database().getAllLeaveRecords());
    QCOMPARE(records.size(), 1);
    // Unlike resigning, deleting leaves the record's id and name as they were, without the
    // resigned mark.
    QCOMPARE(records.first().employeeId, QStringLiteral("E1"));
    QCOMPARE(records.first().employeeName, QStringLiteral("张三"));
}

void TestStaffSubTab::onlyDepartmentAndRemarksCutTheirTexts()
{
    // Long texts in every column, and three-digit years and months.
    Employee wide =
        staffMember(QStringLiteral("EMP-2024-000001"), QStringLiteral("欧阳司马诸葛慕容"), QDate(1930, 1, 1));
    wide.position = QStringLiteral("高级软件架构设计工程师");
    wide.identity = QStringLiteral("劳务派遣合同制人员");
    wide.politicalStatus = QStringLiteral("中国共产党预备党员");
    wide.workInterruptionMonths = 480;
    wide.department = QStringLiteral("信息技术与数字化转型管理中心");
    wide.remarks = QStringLiteral("这是一段很长很长的备注文字，表格里放不下");
    openTab({wide, staffMember(QStringLiteral("E2"), QStringLiteral("李四"))});
    enterSearchMode();
    QTRY_COMPARE(table()->model()->rowCount(), 2);
    QHeaderView* header = table()->horizontalHeader();
    // The view's own measure of its cells, as a table sized to its contents would use.
    const QAbstractItemView* view = table();
    const auto checkColumns = [&] {
        // Stops before the actions column, which is left out of the width rule.
        for (int column = 0; column < system_management::ActionsColumn; ++column) {
            const QString name = table()->model()->headerData(column, Qt::Horizontal).toString();
            const bool cut =
                column == system_management::DepartmentColumn || column == system_management::RemarksColumn;
            if (cut) {
                // The measure is called through `QAbstractItemView`, where `sizeHintForColumn` is
                // public; `QTableView` redeclares it as protected. A section narrower than this
                // measure cuts its text, which these two columns are allowed to do.
                QVERIFY2(header->sectionSize(column) < view->sizeHintForColumn(column), qPrintable(name));
                // A cut text must still be readable in full, so the tooltip of row 0, the long
                // one, has to equal the cell's text.
                QCOMPARE(table()->model()->index(0, column).data(Qt::ToolTipRole).toString(),
                         table()->model()->index(0, column).data().toString());
            } else {
                QVERIFY2(header->sectionSize(column) >= view->sizeHintForColumn(column), qPrintable(name));
                // The heading has to fit as well: with short cell texts it is the wider of the
                // two.
                QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column), qPrintable(name));
            }
        }
    };
    checkColumns();
    // A failed check inside the lambda ends the lambda alone, so the test has to stop here by
    // itself.
    if (QTest::currentTestFailed())
        return;
    tripleFontSize(table());
    // The larger font makes the earlier widths too small. They are compared again after a full
    // reload, which has to end first.
    staff()->loadEmployees();
    QTRY_VERIFY(!staff()->loading());
    checkColumns();
}

void TestStaffSubTab::formHintsShowWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("search");
    // Two widths in two modes give four rows, as the hints are checked separately for adding and
    // for searching.
    for (const int width : {1366, 1000}) {
        QTest::addRow("add mode, %d wide", width) << width << false;
        QTest::addRow("search mode, %d wide", width) << width << true;
    }
}

void TestStaffSubTab::formHintsShowWhole()
{
    QFETCH(int, width);
    QFETCH(bool, search);
    openTab();
    if (search)
        enterSearchMode();
    _tab->resize(width, 700);
    QTRY_COMPARE(_tab->width(), width);
    // Lets pending layout work finish, so that the fields are measured at the sizes this window
    // gives them.
    QApplication::processEvents();
    for (QLineEdit* edit : staff()->findChildren<QLineEdit*>()) {
        // Hidden fields and fields without a hint are passed over; a failure names the field and
        // its hint.
        if (edit->isVisible() && !edit->placeholderText().isEmpty())
            QVERIFY2(showsWholeHint(edit), qPrintable(edit->objectName() + u' ' + edit->placeholderText()));
    }
    // The form still fits these windows without the page scrolling across.
    QCOMPARE(child<QScrollArea>(staff(), QString())->horizontalScrollBar()->maximum(), 0);
}

// The class with `Q_OBJECT` stands in a source file, so its generated .moc has to be included
// below, after the class is complete.
CORVANE_GUI_TEST_MAIN(TestStaffSubTab)
#include "test_staff_sub_tab.moc"
