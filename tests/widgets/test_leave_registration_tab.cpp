// The registration tab driven as a clerk drives it: fields found by object name, Chinese
// typed through the input method, real dialogs answered on screen.

#include "core/fixture.h"
#include "core/storage_fixture.h"
#include "gui/gui_test.h"
#include "gui/registration_tab_test.h"
#include "services/auth_service.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/leave_calculation_service.h"
#include "services/storage_service.h"
#include "widgets/leave_records_table.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/leave_registration_tab.h"
#include "widgets/system_management/parental_leave_editor.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace corvane;
using namespace corvane::test;
using namespace leave_registration;
using namespace Qt::StringLiterals;

// Look-ups, day counts and submissions run on after the call that starts them, so the first check
// after an action is usually a QTRY_ one; the plain compares behind it hold values that must
// already be there by then. An outcome is judged twice: by the banner the clerk reads and by the
// rows storedRecords() reads back.
class TestLeaveRegistrationTab final : public RegistrationTabTest {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row as well as each plain test, so a row of
    // the refusal tests does not meet the records of the row before it.
    void init() { openTab(); }
    void cleanup() { closeTab(); }

    void lookupByIdAndByName();
    void quickTypingEndsWithTheLastText();
    void chooserForNamesakes();
    void registerLeaveListsItAndStoresIt();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void employeeAndFormChecksWriteNothing_data();
    void employeeAndFormChecksWriteNothing();
    void editAndDeleteFromTodaysTable();
    void editOfRecordDeletedMeanwhileKeepsTheForm();
    void editSubmittedThenCancelledSavesWhatWasSubmitted();
    void shiftFlexTickKeepsMembersStoredElsewhere();
    void renamedEmployeeStillConflicts();
    void countStillRunningNeverWritesIntoAClearedForm();
    void parentalButtonOpensTheSharedEditor();
    void overtimeListSaveIsToldOnTheBanner();
};

void TestLeaveRegistrationTab::lookupByIdAndByName()
{
    // The id is typed in lower case while the stored one is E03: the look-up ignores case.
    typeInto(line(u"employeeIdField"_s), u"e03"_s);
    QTRY_COMPARE(line(u"employeeNameField"_s)->text(), u"李四"_s);
    // Compared without a retry: name and department come from the same look-up, so once the name
    // shows, the department must show too.
    QCOMPARE(line(u"departmentField"_s)->text(), u"人事科"_s);

    // An id that matches nobody empties the department and keeps the name.
    typeInto(line(u"employeeIdField"_s), u"X9"_s);
    // The emptied department is the sign that the look-up for X9 has ended; the name, which must
    // not change, proves something only when compared after it.
    QTRY_COMPARE(line(u"departmentField"_s)->text(), QString());
    QCOMPARE(line(u"employeeNameField"_s)->text(), u"李四"_s);

    // One exact name match fills the id and the department.
    typeInto(line(u"employeeNameField"_s), u"李四"_s);
    // The field still holds X9 from the step before, so E03 can come from the name look-up alone.
    QTRY_COMPARE(line(u"employeeIdField"_s)->text(), u"E03"_s);
    QTRY_COMPARE(line(u"departmentField"_s)->text(), u"人事科"_s);

    // Emptying the name empties id and department.
    typeInto(line(u"employeeNameField"_s), QString());
    QTRY_COMPARE(line(u"employeeIdField"_s)->text(), QString());
    QCOMPARE(line(u"departmentField"_s)->text(), QString());
}

// A name typed and emptied again faster than its look-up ends: the form follows the last
// text, and what the first look-up found does not come back after it.
void TestLeaveRegistrationTab::quickTypingEndsWithTheLastText()
{
    // Nothing is awaited between the two calls, so the look-up for the name can still be running
    // when the text is emptied.
    typeInto(line(u"employeeNameField"_s), u"李四"_s);
    typeInto(line(u"employeeNameField"_s), QString());
    // The fields are expected to be empty and may be empty already, so a retrying compare would
    // pass at once and miss a late result. The started work is therefore run to its end first, and
    // the fields are compared once.
    settleStartedWork();
    settleStartedWork();
    QCOMPARE(line(u"employeeIdField"_s)->text(), QString());
    QCOMPARE(line(u"employeeNameField"_s)->text(), QString());
    QCOMPARE(line(u"departmentField"_s)->text(), QString());
}

// Two employees share the name 张三, so the name alone cannot decide the id and the tab asks. The
// first round cancels the question, the second answers it with the second namesake.
void TestLeaveRegistrationTab::chooserForNamesakes()
{
    typeInto(line(u"employeeNameField"_s), u"张三"_s);
    QDialog* chooser = nullptr;
    // The macro evaluates its expression again and again, so the assignment leaves the pointer at
    // the dialog found in the last round.
    QTRY_VERIFY((chooser = openDialog(u"employeeSelectionDialog"_s)));
    QCOMPARE(chooser->windowTitle(), u"选择员工"_s);
    auto* list = chooser->findChild<QListView*>(u"employeeSelectionList"_s);
    QCOMPARE(list->model()->rowCount(), 2);
    // The department in the text is what tells the namesakes apart. Row 1 is checked here because
    // the same row is clicked further down.
    QCOMPARE(list->model()->index(1, 0).data().toString(), u"张三\nID: E02, 部门: 财务科"_s);

    // "取消" changes nothing.
    QPointer<QDialog> guard(chooser);
    clickButton(chooser->findChild<QPushButton*>(u"employeeSelectionCancel"_s));
    // A closed dialog may be merely hidden or already deleted. The guard turns null on deletion,
    // so both endings pass without touching a dead object.
    QTRY_VERIFY(!guard || !guard->isVisible());
    QCOMPARE(line(u"employeeIdField"_s)->text(), QString());

    // The same name typed again must ask again: a cancelled choice is not remembered as an answer.
    typeInto(line(u"employeeNameField"_s), u"张三"_s);
    QTRY_VERIFY((chooser = openDialog(u"employeeSelectionDialog"_s)));
    list = chooser->findChild<QListView*>(u"employeeSelectionList"_s);
    // visualRect() gives coordinates of the viewport, so the click has to go to the viewport and
    // not to the list widget itself.
    const QRect row = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTRY_COMPARE(line(u"employeeIdField"_s)->text(), u"E02"_s);
    QTRY_COMPARE(line(u"departmentField"_s)->text(), u"财务科"_s);
}

void TestLeaveRegistrationTab::registerLeaveListsItAndStoresIt()
{
    // 5 and 6 March 2024 are a Tuesday and a Wednesday, so both days count and the sum is 2.0.
    fillLeave(u"E01"_s, u"事假"_s, QDate(2024, 3, 5), QDate(2024, 3, 6));
    QCOMPARE(line(u"leaveDaysField"_s)->text(), u"2.0"_s);
    submit();
    QTRY_COMPARE(banner(), u"请假申请提交成功"_s);
    // Retried on its own, because the table is filled by a read that may end after the banner has
    // appeared.
    QTRY_COMPARE(child<LeaveRecordsTable>(_tab.get(), u"todayRecordsTable"_s)->model()->rowCount(), 1);
    const QList<Row> rows = storedRecords();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(u"employee_id"_s).toString(), u"E01"_s);
    QCOMPARE(rows.first().value(u"edited_by"_s).toString(), u"clerk"_s);
    QCOMPARE(rows.first().value(u"days"_s).toDouble(), 2.0);
    // The form is empty again and out of edit mode.
    QCOMPARE(line(u"employeeIdField"_s)->text(), QString());
    // The button's text tells the mode: it reads "更新记录" while a stored record is being edited.
    QCOMPARE(child<QPushButton>(_tab.get(), u"submitButton"_s)->text(), u"提交表单"_s);
}

// The rows run against one stored sick leave of E01 from 5 to 6 March. The first shows that an
// overlap counts even when the types differ; the others tick revocation, once for a type that is
// not stored and once for days beyond the stored ones.
void TestLeaveRegistrationTab::refusalsWriteNothing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("revocation");
    QTest::addColumn<QString>("message");
    QTest::addRow("overlap with the stored leave")
        << u"事假"_s << false
        << u"时间冲突：该员工在此时间段已有请假记录\n冲突记录：2024-03-05 至 2024-03-06 (病假)"_s;
    QTest::addRow("revocation without a target of its type")
        << u"事假"_s << true << u"撤销失败：该员工没有 事假 类型的请假记录"_s;
    QTest::addRow("revocation outside its target")
        << u"病假"_s << true
        << u"没有符合条件的请休假记录！撤销日期必须在原请假记录的时间范围内\n原记录时间：2024-03-05 全天 至 2024-03-06 全天"_s;
}

void TestLeaveRegistrationTab::refusalsWriteNothing()
{
    QFETCH(QString, type);
    QFETCH(bool, revocation);
    QFETCH(QString, message);
    // Written through the storage service and not through the form, so the tab's own submission is
    // tried for the first time with the refused input.
    wait(corvane::test::storage().addLeaveRecord(
        storedLeave(u"E01"_s, u"张三"_s, u"病假"_s, QDate(2024, 3, 5), QDate(2024, 3, 6), 2)));
    const QList<Row> before = storedRecords();
    // An ordinary leave takes 6 March alone, which lies inside the stored 5 to 6 March. A
    // revocation runs from 6 to 7 March and so ends one day after its target.
    fillLeave(u"E01"_s, type, revocation ? QDate(2024, 3, 6) : QDate(2024, 3, 6),
              revocation ? QDate(2024, 3, 7) : QDate(2024, 3, 6));
    // A click toggles the box, so the rows without revocation must leave it alone.
    if (revocation)
        clickButton(child<QCheckBox>(_tab.get(), u"revocationCheck"_s));
    submit();
    QTRY_COMPARE(banner(), message);
    QCOMPARE(storedRecords().size(), before.size());
    // The refusal can show before the submission has ended; the form is looked at once nothing is
    // left that could still clear it.
    QTRY_VERIFY(!_tab->isBusy());
    QCOMPARE(line(u"employeeIdField"_s)->text(), u"E01"_s); // the form keeps its contents
}

// One record goes through its whole life in the table: loaded into the form, updated, kept after a
// refused deletion and then deleted. The table is awaited before a row button is used, since the
// click needs the row to be there.
void TestLeaveRegistrationTab::editAndDeleteFromTodaysTable()
{
    wait(corvane::test::storage().addLeaveRecord(
        storedLeave(u"E03"_s, u"李四"_s, u"事假"_s, QDate(2024, 3, 5), QDate(2024, 3, 7), 3)));
    // The record was stored past the tab, which therefore has to be told to read the table again.
    _tab->refreshTodayRecords();
    auto* table = child<LeaveRecordsTable>(_tab.get(), u"todayRecordsTable"_s);
    QTRY_COMPARE(table->model()->rowCount(), 1);

    clickRowButton(0, LeaveRecordsTable::EditAction);
    // Edit mode is the sign that the record has been loaded; the days, the banner, the button and
    // the box are then compared without waiting.
    QTRY_VERIFY(_tab->isEditMode());
    QCOMPARE(line(u"leaveDaysField"_s)->text(), u"3.0"_s);
    QCOMPARE(banner(), u"已加载请假记录进行编辑"_s);
    QCOMPARE(child<QPushButton>(_tab.get(), u"submitButton"_s)->text(), u"更新记录"_s);
    // The box is locked during an edit, so a stored leave cannot be turned into a revocation by
    // updating it.
    QVERIFY(!child<QCheckBox>(_tab.get(), u"revocationCheck"_s)->isEnabled());

    child<QPlainTextEdit>(_tab.get(), u"reasonField"_s)->setPlainText(u"家中有事"_s);
    submit();
    QTRY_COMPARE(banner(), u"请假记录更新成功"_s);
    // Edit mode must be over by the time success is told; otherwise the next submission could be
    // taken for another update of the same record.
    QVERIFY(!_tab->isEditMode());
    QCOMPARE(storedRecords().first().value(u"reason"_s).toString(), u"家中有事"_s);

    // "取消" in the delete dialog deletes nothing; "删除" does.
    QTRY_COMPARE(table->model()->rowCount(), 1);
    clickRowButton(0, LeaveRecordsTable::DeleteAction);
    QDialog* question = nullptr;
    QTRY_VERIFY((question = openDialog(u"yesNoDialog"_s)));
    QCOMPARE(question->findChild<QLabel*>(u"dialogText"_s)->text(), u"确定要删除 李四 的请假记录吗？"_s);
    clickButton(question->findChild<QPushButton*>(u"noButton"_s));
    QTRY_VERIFY(!openDialog(u"yesNoDialog"_s));
    QCOMPARE(storedRecords().size(), 1);

    // The first question may be deleted by now, so the pointer is fetched anew and the old one is
    // not used again.
    clickRowButton(0, LeaveRecordsTable::DeleteAction);
    QTRY_VERIFY((question = openDialog(u"yesNoDialog"_s)));
    clickButton(question->findChild<QPushButton*>(u"yesButton"_s));
    QTRY_COMPARE(banner(), u"请假记录删除成功"_s);
    QCOMPARE(storedRecords().size(), 0);
    QTRY_COMPARE(table->model()->rowCount(), 0);
}

// An update whose record has vanished must neither store it anew nor throw away what the clerk
// typed. Edit mode, the id and the empty table are compared after the tab is idle, when nothing
// more can change them.
void TestLeaveRegistrationTab::editOfRecordDeletedMeanwhileKeepsTheForm()
{
    wait(corvane::test::storage().addLeaveRecord(
        storedLeave(u"E03"_s, u"李四"_s, u"事假"_s, QDate(2024, 3, 5), QDate(2024, 3, 5), 1)));
    const QList<LeaveRecord> stored = wait(corvane::test::database().getAllLeaveRecords());
    // The record is handed over directly, without a click in the table, so no row has to be on
    // screen.
    _tab->editLeaveRecord(stored.first());
    QTRY_VERIFY(_tab->isEditMode());
    // Deleted from elsewhere (the query tab) while the clerk edits it.
    _files->exec(u"DELETE FROM leave_records"_s);
    child<QPlainTextEdit>(_tab.get(), u"reasonField"_s)->setPlainText(u"改"_s);
    submit();
    QTRY_COMPARE(banner(), kEditedRecordGone);
    QTRY_VERIFY(!_tab->isBusy());
    // Unlike a successful update, which leaves edit mode, this refusal stays in it with the fields
    // filled.
    QVERIFY(_tab->isEditMode());
    QCOMPARE(line(u"employeeIdField"_s)->text(), u"E03"_s);
    QCOMPARE(storedRecords().size(), 0);
}

// The submission must work on the values taken when it started. If it read the form again after
// its reads, it would find the form emptied by the cancel and could store that instead.
void TestLeaveRegistrationTab::editSubmittedThenCancelledSavesWhatWasSubmitted()
{
    wait(corvane::test::storage().addLeaveRecord(
        storedLeave(u"E03"_s, u"李四"_s, u"事假"_s, QDate(2024, 3, 5), QDate(2024, 3, 5), 1)));
    _tab->editLeaveRecord(wait(corvane::test::database().getAllLeaveRecords()).first());
    QTRY_VERIFY(_tab->isEditMode());
    child<QPlainTextEdit>(_tab.get(), u"reasonField"_s)->setPlainText(u"改"_s);
    submit();
    // "取消编辑" while the submission still waits for its reads.
    emit child<QPushButton>(_tab.get(), u"clearButton"_s)->clicked();
    // Checked straight after the signal, without a turn of the event loop: the cancel takes effect
    // at once, although the submission goes on behind it.
    QVERIFY(!_tab->isEditMode());
    QCOMPARE(banner(), QString()); // the edit's banner goes with the form
    // The success told after the cancel belongs to the submission started before it, and the
    // stored reason below shows that the typed text went with it.
    QTRY_COMPARE(banner(), u"请假记录更新成功"_s);
    QTRY_VERIFY(!_tab->isBusy());
    QCOMPARE(storedRecords().first().value(u"reason"_s).toString(), u"改"_s);
}

// Names the way the form is prepared. A data row can carry just a value, so it carries the case,
// and the switch in the test performs the steps.
enum class FormCase { UnknownId, BlankDepartment, CrossYearShiftFlex, NoDates };

// Each message belongs to a different check, so a form that fell at an earlier check than intended
// would show the wrong text and fail the row.
void TestLeaveRegistrationTab::employeeAndFormChecksWriteNothing_data()
{
    QTest::addColumn<FormCase>("which");
    QTest::addColumn<QString>("message");
    QTest::addRow("id of nobody, name of somebody") << FormCase::UnknownId << u"员工ID不存在，请检查员工ID"_s;
    QTest::addRow("employee stored without a department")
        << FormCase::BlankDepartment << u"部门信息缺失，请完善员工信息"_s;
    QTest::addRow("shift/flexible-work annual leave across the new year")
        << FormCase::CrossYearShiftFlex
        << u"轮班/弹性工作人员除探亲假、产假外，其他假期类型不得跨年度登记，请拆分到各年度分别登记。"_s;
    QTest::addRow("days typed, no dates") << FormCase::NoDates << u"请选择开始和结束日期"_s;
}

void TestLeaveRegistrationTab::employeeAndFormChecksWriteNothing()
{
    QFETCH(FormCase, which);
    QFETCH(QString, message);
    switch (which) {
    case FormCase::UnknownId:
        // A complete and valid form comes first, so that the id changed afterwards is the one
        // thing left to refuse.
        fillLeave(u"E01"_s, u"事假"_s, QDate(2024, 3, 5), QDate(2024, 3, 5));
        // The name stays when the id no longer matches anybody.
        typeInto(line(u"employeeIdField"_s), u"X9"_s);
        QTRY_COMPARE(line(u"departmentField"_s)->text(), QString());
        QCOMPARE(line(u"employeeNameField"_s)->text(), u"张三"_s);
        break;
    case FormCase::BlankDepartment:
        wait(corvane::test::database().insertEmployee(employee(u"E07"_s, u"孙七"_s, QString())));
        // The tab was opened before E07 was stored, so it reads its lists again. Typing waits for
        // that read to end, or the id could be looked up in the old list.
        _tab->refreshDropdownData();
        QTRY_VERIFY(!_tab->isBusy());
        typeInto(line(u"employeeIdField"_s), u"E07"_s);
        // The name is awaited here, since the department of this employee stays empty and could
        // not show that the look-up has ended.
        QTRY_COMPARE(line(u"employeeNameField"_s)->text(), u"孙七"_s);
        chooseType(u"事假"_s);
        pickDay(u"startDateField"_s, QDate(2024, 3, 5));
        pickDay(u"endDateField"_s, QDate(2024, 3, 5));
        // Submitting before the count has ended could be refused for the missing days instead of
        // the missing department.
        QTRY_VERIFY(!line(u"leaveDaysField"_s)->text().isEmpty());
        break;
    case FormCase::CrossYearShiftFlex:
        typeInto(line(u"employeeIdField"_s), u"E03"_s);
        QTRY_COMPARE(line(u"departmentField"_s)->text(), u"人事科"_s);
        // The tick stores E03 as a member. It is awaited before the dates are picked, because the
        // count and the new-year check both depend on the membership.
        clickButton(child<QCheckBox>(_tab.get(), u"shiftFlexCheck"_s));
        QTRY_COMPARE(banner(), kShiftFlexAdded);
        chooseType(u"年假"_s);
        pickDay(u"startDateField"_s, QDate(2024, 12, 30));
        pickDay(u"endDateField"_s, QDate(2025, 1, 2));
        // 30 and 31 December with 1 and 2 January make 4.0, New Year's Day among them.
        QTRY_COMPARE(line(u"leaveDaysField"_s)->text(), u"4.0"_s); // holidays included for the member
        break;
    case FormCase::NoDates:
        typeInto(line(u"employeeIdField"_s), u"E01"_s);
        QTRY_COMPARE(line(u"departmentField"_s)->text(), u"办公室"_s);
        chooseType(u"事假"_s);
        // Without dates nothing counts the days, so they are typed by hand; the missing dates are
        // then what stops the submission.
        typeInto(line(u"leaveDaysField"_s), u"1"_s);
        break;
    }
    submit();
    QTRY_COMPARE(banner(), message);
    QTRY_VERIFY(!_tab->isBusy());
    QCOMPARE(storedRecords().size(), 0);
}

// The list of members is one stored value that other parts of the program write too, so a tick has
// to change the list as it is stored now and not the copy read when the tab was opened.
void TestLeaveRegistrationTab::shiftFlexTickKeepsMembersStoredElsewhere()
{
    // Ticking without an id: the refusal, and nothing stored.
    auto* box = child<QCheckBox>(_tab.get(), u"shiftFlexCheck"_s);
    clickButton(box);
    QTRY_COMPARE(banner(), kShiftFlexNeedsId);
    // The refusal does not take the tick back; the second click below does, so that the click
    // after the id is typed ticks the box again.
    QVERIFY(box->isChecked());
    // No value at all, not an empty list: the refused tick has not written the key.
    QCOMPARE(wait(corvane::test::database().getSystemConfig(corvane::config::shiftFlexMembers)),
             std::nullopt);
    clickButton(box);

    typeInto(line(u"employeeIdField"_s), u"E01"_s);
    QTRY_COMPARE(line(u"departmentField"_s)->text(), u"办公室"_s);
    // System management stores a member after this tab read the list.
    wait(corvane::test::database().setSystemConfig(corvane::config::shiftFlexMembers, u"[\"E02\"]"_s));
    // Working from the list read earlier, the tick would store ["E01"] and lose E02. The expected
    // text keeps E02 and appends E01 behind it.
    clickButton(box);
    QTRY_COMPARE(banner(), kShiftFlexAdded);
    QCOMPARE(wait(corvane::test::database().getSystemConfig(corvane::config::shiftFlexMembers)),
             std::optional<QString>(u"[\"E02\",\"E01\"]"_s));
    // Ticking membership also ticks the counting of holidays, as such members have holidays
    // counted in their leave.
    QVERIFY(child<QCheckBox>(_tab.get(), u"includeHolidaysCheck"_s)->isChecked());

    // Unticking takes out E01 alone; the member stored from elsewhere stays.
    clickButton(box);
    QTRY_COMPARE(banner(), kShiftFlexRemoved);
    QCOMPARE(wait(corvane::test::database().getSystemConfig(corvane::config::shiftFlexMembers)),
             std::optional<QString>(u"[\"E02\"]"_s));
}

void TestLeaveRegistrationTab::renamedEmployeeStillConflicts()
{
    // Stored under an earlier spelling of the name: the search by id alone still finds it.
    wait(corvane::test::storage().addLeaveRecord(
        storedLeave(u"E01"_s, u"张叁"_s, u"事假"_s, QDate(2024, 3, 5), QDate(2024, 3, 5), 1)));
    fillLeave(u"E01"_s, u"病假"_s, QDate(2024, 3, 5), QDate(2024, 3, 5));
    submit();
    // The message names the type of the stored record, 事假, and not the 病假 being entered, so the
    // clerk can tell which leave is in the way.
    QTRY_COMPARE(banner(),
                 u"时间冲突：该员工在此时间段已有请假记录\n冲突记录：2024-03-05 至 2024-03-05 (事假)"_s);
    QCOMPARE(storedRecords().size(), 1);
}

// A count that outlives the form it was started for must drop its result. The clear therefore
// comes while the count is still waiting, and the test then waits until a late result would have
// had its chance.
void TestLeaveRegistrationTab::countStillRunningNeverWritesIntoAClearedForm()
{
    fillLeave(u"E01"_s, u"事假"_s, QDate(2024, 3, 5), QDate(2024, 3, 6));
    // A new end period starts a count at once; the form is cleared (the click signalled
    // without a turn of the event loop) before its reads return.
    chooseItem(u"endPeriodBox"_s, u"上午"_s);
    emit child<QPushButton>(_tab.get(), u"clearButton"_s)->clicked();
    // Empties at once, before the running count has returned; the same check after the wait is the
    // one that catches a late write.
    QCOMPARE(line(u"leaveDaysField"_s)->text(), QString());
    // The same count started now has its reads queued behind those of the running one, so
    // when it ends the running one has ended too.
    QCOMPARE(wait(LeaveCalculationService::calculateLeaveDays(
                 corvane::test::storage(), {Moment::fromDate(QDate(2024, 3, 5)), kFullDay,
                                            Moment::fromDate(QDate(2024, 3, 6)), kMorning, false})),
             1.5);
    // The awaited count gives 1 for 5 March and 0.5 for the morning of the 6th, so a late result
    // would show here as "1.5".
    QCOMPARE(line(u"leaveDaysField"_s)->text(), QString());
}

// "育儿假信息登记" opens the editor the data sub-tab put in the shared slot, and nothing while
// the slot is empty (no data sub-tab: not an administrator).
void TestLeaveRegistrationTab::parentalButtonOpensTheSharedEditor()
{
    auto* parental = _tab->findChild<QPushButton*>(u"parentalButton"_s);
    QVERIFY(parental);
    clickButton(parental);
    // The slot has not been filled yet, so the click must pass without opening a window or
    // failing.
    QVERIFY(!visibleWindow(u"parentalLeaveDialog"_s));

    // The editor belongs to this window and not to the tab, as it does when another sub-tab has
    // created it.
    QWidget host;
    TabServices services = TabServices::standard(corvane::test::storage(), corvane::test::accounts(),
                                                 std::make_shared<Session>());
    // Snack messages are swallowed, so the outcome can be looked for on the tab's banner.
    services.showSnack = [](const QWidget*, const QString&, SnackStyle) {};
    *_parentalLeave = new ParentalLeaveEditor(services, &host);
    clickButton(parental);
    QTRY_VERIFY(visibleWindow(u"parentalLeaveDialog"_s));
    QWidget* dialog = visibleWindow(u"parentalLeaveDialog"_s);
    // The dialog opens over the editor's own host, even though the button pressed belongs to the
    // tab.
    QCOMPARE(dialog->parentWidget(), &host);
    clickButton(dialog->findChild<QPushButton*>(u"parentalCloseButton"_s));
    QTRY_VERIFY(!visibleWindow(u"parentalLeaveDialog"_s));

    // Its save, which closes it, is told on this tab's banner, where the user opened it.
    clickButton(parental);
    QTRY_VERIFY(visibleWindow(u"parentalLeaveDialog"_s));
    clickButton(visibleWindow(u"parentalLeaveDialog"_s)->findChild<QPushButton*>(u"parentalSaveButton"_s));
    QTRY_VERIFY(!visibleWindow(u"parentalLeaveDialog"_s));
    QTRY_COMPARE(_tab->findChild<QLabel*>(u"registrationBanner"_s)->text(), u"育儿假信息保存成功"_s);
}

// "加(值)班信息登记" opens the overtime list over the tab; its save, which closes it, is told on
// this tab's banner.
void TestLeaveRegistrationTab::overtimeListSaveIsToldOnTheBanner()
{
    clickButton(_tab->findChild<QPushButton*>(u"overtimeButton"_s));
    QWidget* dialog = nullptr;
    // The dialog appears after the stored list has been read, so it is awaited. Saving it
    // unchanged is enough here, as the message is what counts.
    QTRY_VERIFY((dialog = visibleWindow(u"overtimeListDialog"_s)));
    clickButton(dialog->findChild<QPushButton*>(u"saveButton"_s));
    QTRY_VERIFY(!visibleWindow(u"overtimeListDialog"_s));
    QTRY_COMPARE(_tab->findChild<QLabel*>(u"registrationBanner"_s)->text(), u"加(值)班记录已保存"_s);
}

// The class is declared in a .cpp file, so its Q_OBJECT code is generated into the .moc included
// below; without that include the program would not link.
CORVANE_GUI_TEST_MAIN(TestLeaveRegistrationTab)
#include "test_leave_registration_tab.moc"
