// The second half of a registration on the tab: the annual quota, the parental-leave
// entitlement, the compensatory balance and its confirmation, revocation bounds and the
// one-submission-at-a-time guard, driven as the clerk drives the form.

#include "core/json.h"
#include "core/storage_fixture.h"
#include "gui/gui_test.h"
#include "gui/registration_tab_test.h"
#include "models/overtime_record.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/leave_registration_tab.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace corvane;
using namespace corvane::test;
using namespace Qt::StringLiterals;

// Allows QList<LeaveRecord> as the type of the "stored" column in annualQuota_data.
Q_DECLARE_METATYPE(LeaveRecord)

namespace {

// Started in mid-2018: 5 days of annual leave in 2024 and in 2025.
const QDate kQuotaFiveJoin(2018, 6, 1);

// A preview's error line holds the submit button for 5 seconds.
constexpr int kPastErrorLine = 8000;

// Builds the whole refusal text, line breaks included, because the tests compare the banner
// exactly. The figures are passed as text with one decimal, such as "5.0", and the available days
// are given by the caller, not calculated from the other two.
QString annualRefusal(const QString& quota, const QString& used, const QString& available)
{
    return u"该员工可休年假天数不足，请核对清楚后再登记。\n年假额度："_s + quota + u" 天\n已休年假天数："_s +
           used + u" 天\n可休年假天数："_s + available + u" 天"_s;
}

// One day of overtime from 09:00 to 18:00. Only the compensatory days follow the earned argument;
// overtimeDays stays 1 even when 1.5 or 3 days are earned. The record id is fixed at "1", so a
// list built from this helper should hold a single entry.
OvertimeRecord overtime(const QString& id, const QString& name, const QString& day, double earned)
{
    OvertimeRecord::Fields fields;
    fields.id = u"1"_s;
    fields.employeeId = id;
    fields.employeeName = name;
    fields.startDateTime = day + u"T09:00:00.000"_s;
    fields.endDateTime = day + u"T18:00:00.000"_s;
    fields.overtimeDays = 1;
    fields.compensatoryDays = earned;
    return OvertimeRecord::make(fields);
}

// Answers the open confirmation of a compensatory leave beyond the balance.
void answerConfirmation(const char* buttonName)
{
    // A failed check in here returns from this helper only, so the calling test goes on to its
    // next line. A null buttonName means Esc instead of a button.
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog(u"yesNoDialog"_s)));
    QCOMPARE(dialog->windowTitle(), u"确认提交"_s);
    QCOMPARE(dialog->findChild<QLabel*>(u"dialogText"_s)->text(),
             u"可补休额度不足，请修改请休假天数。您也可以无视警告继续提交表单。确认提交表单吗？"_s);
    // Closing may delete the dialog, so the wait below goes through a QPointer and accepts either
    // a deleted or a hidden dialog.
    QPointer<QDialog> guard(dialog);
    if (buttonName)
        clickButton(dialog->findChild<QPushButton*>(QString::fromLatin1(buttonName)));
    else
        QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!guard || !guard->isVisible());
}

} // namespace

class TestLeaveRegistrationSubmission final : public RegistrationTabTest {
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around each data row, not just once per test function. E04 and
    // E05 share a join date and so have the same quota, which lets a row move a leave from one to
    // the other without the quota changing. E06 has an empty name on purpose.
    void init()
    {
        openTab({employee(u"E04"_s, u"王五"_s, u"综合科"_s, kQuotaFiveJoin),
                 employee(u"E05"_s, u"赵六"_s, u"后勤科"_s, kQuotaFiveJoin),
                 employee(u"E06"_s, QString(), u"综合科"_s)});
    }
    void cleanup() { closeTab(); }

    void annualQuota_data();
    void annualQuota();
    void parentalEntitlement_data();
    void parentalEntitlement();
    void compensatoryConfirmation();
    void employeeWithoutNameEarnsNothingFromNamelessOvertime();
    void secondSubmissionWhileOneRunsReturnsAtOnce();
    void revocationBounds_data();
    void revocationBounds();

private:
    // Stores the records one by one; the last one stored, with its assigned id.
    LeaveRecord store(const QList<LeaveRecord>& records);
    // Opens a stored record in the form and returns once the form is in edit mode.
    void loadForEdit(const LeaveRecord& record);
};

// The ids are assigned on saving, so the records passed in cannot be used for editing. The id of
// the last stored row is read back first, then the full record with that id is fetched from the
// database service. At least one record must be stored by then, since last() needs a non-empty
// list.
LeaveRecord TestLeaveRegistrationSubmission::store(const QList<LeaveRecord>& records)
{
    for (const LeaveRecord& record : records)
        wait(corvane::test::storage().addLeaveRecord(record));
    const QString lastId = storedRecords().last().value(u"id"_s).toString();
    for (const LeaveRecord& record : wait(corvane::test::database().getAllLeaveRecords())) {
        if (record.id == lastId)
            return record;
    }
    // qFail only marks the test as failed and does not leave the function, so an empty record is
    // still returned.
    QTest::qFail("the stored record is not found", __FILE__, __LINE__);
    return {};
}

void TestLeaveRegistrationSubmission::loadForEdit(const LeaveRecord& record)
{
    // The switch to edit mode may finish after this call returns, so it is awaited before the
    // button text is checked.
    _tab->editLeaveRecord(record);
    QTRY_VERIFY(_tab->isEditMode());
    QCOMPARE(submitButton()->text(), u"更新记录"_s);
}

// In the edit rows an empty typedId or an invalid date means that the field keeps what the record
// loaded into it. The expected message also decides whether the test looks for a saved record or
// for an unchanged table.
void TestLeaveRegistrationSubmission::annualQuota_data()
{
    QTest::addColumn<QList<LeaveRecord>>("stored");
    QTest::addColumn<bool>("editLast"); // edit the last stored record, else register a new leave
    QTest::addColumn<QString>("typedId");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("days"); // the count the form shows before submitting
    QTest::addColumn<QString>("message");

    const auto annual = [](const QString& id, const QString& name, QDate start, QDate end, double days) {
        return storedLeave(id, name, u"年假"_s, start, end, days);
    };
    const LeaveRecord february = annual(u"E04"_s, u"王五"_s, QDate(2024, 2, 5), QDate(2024, 2, 7), 3);
    const LeaveRecord march = annual(u"E04"_s, u"王五"_s, QDate(2024, 3, 11), QDate(2024, 3, 12), 2);
    const LeaveRecord marchThree = annual(u"E04"_s, u"王五"_s, QDate(2024, 3, 11), QDate(2024, 3, 13), 3);

    // 3 of the 5 days are used, 2 remain and 3 are asked for, so the leave is refused.
    QTest::addRow("new leave beyond the remaining days")
        << QList<LeaveRecord>{february} << false << u"E04"_s << QDate(2024, 3, 5) << QDate(2024, 3, 7)
        << QString() << u"3.0"_s << annualRefusal(u"5.0"_s, u"3.0"_s, u"2.0"_s);
    // February's 3 days and March's 2 fill the quota. The edited March record's own 2 days are
    // taken out of the use, which leaves 3 used and 2 available; stretching it to 3 days is one
    // too many.
    QTest::addRow("edit beyond the quota less its own days")
        << QList<LeaveRecord>{february, march} << true << QString() << QDate(2024, 3, 11)
        << QDate(2024, 3, 13) << QString() << u"3.0"_s << annualRefusal(u"5.0"_s, u"3.0"_s, u"2.0"_s);
    // The dates stay as they are, so the record needs 2 days and exactly 2 are available beside
    // February's 3. Using the quota up to its last day is accepted.
    QTest::addRow("edit within the quota with another reason")
        << QList<LeaveRecord>{february, march} << true << QString() << QDate() << QDate() << u"改期"_s
        << u"2.0"_s << u"请假记录更新成功"_s;
    // The edited record was counted for 2024: nothing of it comes out of 2025's use.
    QTest::addRow("edit moved into a year whose quota is used up")
        << QList<LeaveRecord>{annual(u"E04"_s, u"王五"_s, QDate(2025, 3, 3), QDate(2025, 3, 7), 5),
                              marchThree}
        << true << QString() << QDate(2025, 3, 10) << QDate(2025, 3, 12) << QString() << u"3.0"_s
        << annualRefusal(u"5.0"_s, u"5.0"_s, u"0.0"_s);
    // Corrected to another employee: checked against that employee's use, of which the
    // edited record is no part.
    QTest::addRow("edit corrected to an employee whose quota is used up")
        << QList<LeaveRecord>{annual(u"E05"_s, u"赵六"_s, QDate(2024, 2, 5), QDate(2024, 2, 9), 5),
                              marchThree}
        << true << u"E05"_s << QDate() << QDate() << QString() << u"3.0"_s
        << annualRefusal(u"5.0"_s, u"5.0"_s, u"0.0"_s);
}

void TestLeaveRegistrationSubmission::annualQuota()
{
    QFETCH(QList<LeaveRecord>, stored);
    QFETCH(bool, editLast);
    QFETCH(QString, typedId);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, reason);
    QFETCH(QString, days);
    QFETCH(QString, message);
    const LeaveRecord last = store(stored);
    // Taken after the setup records are stored, so a refused submission can be compared with it
    // row by row, column by column.
    const QStringList before = _files->snapshot(u"SELECT * FROM leave_records ORDER BY id"_s);

    if (editLast) {
        loadForEdit(last);
        if (!typedId.isEmpty()) {
            typeInto(line(u"employeeIdField"_s), typedId);
            // The name follows from the typed id and may arrive later. The expected name is fixed
            // because E05 is the only id typed in an edit row.
            QTRY_COMPARE(line(u"employeeNameField"_s)->text(), u"赵六"_s);
        }
        if (end.isValid()) {
            // The last day first, so that the first day never lies after it.
            pickDay(u"endDateField"_s, end);
            // In the row moved to 2025 the form passes through 2024-03-11 to 2025-03-12. Setting
            // the first day before the last would have put 2025-03-10 after the old end of
            // 2024-03-13.
            pickDay(u"startDateField"_s, start);
        }
    } else {
        fillLeave(typedId, u"年假"_s, start, end);
    }
    if (!reason.isEmpty())
        child<QPlainTextEdit>(_tab.get(), u"reasonField"_s)->setPlainText(reason);
    // The day count may lag behind the date changes. Waiting for it ensures that the submission is
    // made with the count the row expects.
    QTRY_COMPARE(line(u"leaveDaysField"_s)->text(), days);
    submit();
    QTRY_COMPARE(banner(), message);
    // The banner can appear before the submission has wound up, so the stored rows and the edit
    // mode are read only once the tab is idle.
    QTRY_VERIFY(!_tab->isBusy());

    // Derived from the expected banner: a text that starts with the quota refusal means nothing
    // may have been written.
    const bool saved = !message.startsWith(u"该员工可休年假天数不足"_s);
    if (saved) {
        // Reading the last row works because the edited record is also the last one stored. A
        // successful edit leaves edit mode.
        QCOMPARE(storedRecords().last().value(u"reason"_s).toString(), reason);
        QVERIFY(!_tab->isEditMode());
    } else {
        // Comparing full rows also catches a change to an existing record, which a row count would
        // miss.
        QCOMPARE(_files->snapshot(u"SELECT * FROM leave_records ORDER BY id"_s), before);
        QCOMPARE(_tab->isEditMode(), editLast); // a refused edit stays in edit mode
        QCOMPARE(line(u"leaveDaysField"_s)->text(), days);
    }
}

void TestLeaveRegistrationSubmission::parentalEntitlement_data()
{
    QTest::addColumn<QString>("infos");
    QTest::addColumn<QString>("message");
    QTest::addRow("no entitlement at all") << u"[]"_s << u"该员工没有可休的育儿假信息或已超出可休时限。"_s;
    // The lapsed entitlement's notice is replaced by the success banner.
    QTest::addRow("only a lapsed entitlement whose window covers the leave")
        << uR"([{"employeeId":"E01","employeeName":"张三","startDate":"2022-01-01","endDate":"2024-12-31","quota":"10.0","active":false}])"_s
        << u"请假申请提交成功"_s;
}

// The lapsed entitlement has active set to false, but its window from 2022-01-01 to 2024-12-31
// covers 5 and 6 March 2024, and the leave is expected to be saved. Only the empty list leads to a
// refusal.
void TestLeaveRegistrationSubmission::parentalEntitlement()
{
    QFETCH(QString, infos);
    QFETCH(QString, message);
    wait(corvane::test::storage().saveParentalLeaveInfos(parseJson(infos)));
    // The tab was already open when the entitlements were saved, so it is told to reload before
    // the form is filled.
    _tab->refreshDropdownData();
    QTRY_VERIFY(!_tab->isBusy());

    fillLeave(u"E01"_s, u"育儿假"_s, QDate(2024, 3, 5), QDate(2024, 3, 6));
    // The preview may show an error line here, so the longer limit of 8000 ms is passed, 3 seconds
    // more than the line holds the button.
    submit(kPastErrorLine);
    QTRY_COMPARE(banner(), message);
    QTRY_VERIFY(!_tab->isBusy());
    const QList<Row> rows = storedRecords();
    if (message == u"请假申请提交成功"_s) {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(u"leave_type"_s).toString(), u"育儿假"_s);
    } else {
        // A refusal stores nothing and keeps the typed employee, so the clerk can correct the form
        // without starting over.
        QCOMPARE(rows.size(), 0);
        QCOMPARE(line(u"employeeIdField"_s)->text(), u"E01"_s);
    }
}

void TestLeaveRegistrationSubmission::compensatoryConfirmation()
{
    // 1.5 days earned last year, nothing taken; 2 days asked.
    wait(corvane::test::storage().saveOvertimeRecords(
        OvertimeRecord::listToJson({overtime(u"E01"_s, u"张三"_s, u"2023-06-03"_s, 1.5)})));
    // 5 and 6 March make 2 days against a balance of 1.5. Being half a day short is what brings up
    // the confirmation.
    fillLeave(u"E01"_s, u"补休"_s, QDate(2024, 3, 5), QDate(2024, 3, 6));
    QCOMPARE(line(u"leaveDaysField"_s)->text(), u"2.0"_s);
    // The banner may already show something, so the declined attempts are checked against this
    // text and not against an empty one.
    const QString bannerBefore = banner();

    // "取消", then Esc: nothing saved, no banner, the form as it was.
    for (const char* answer : {"noButton", static_cast<const char*>(nullptr)}) {
        // The second pass submits the same form untouched, which also shows that declining once
        // leaves it ready to be sent again.
        submit(kPastErrorLine);
        answerConfirmation(answer);
        // A declined confirmation sets no banner that could be awaited, so the end of the busy
        // state is the signal that the flow is over.
        QTRY_VERIFY(!_tab->isBusy());
        QCOMPARE(banner(), bannerBefore);
        QCOMPARE(storedRecords().size(), 0);
        QCOMPARE(line(u"employeeIdField"_s)->text(), u"E01"_s);
        QCOMPARE(line(u"leaveDaysField"_s)->text(), u"2.0"_s);
    }

    submit();
    // Accepting the warning saves the full 2 days, although only 1.5 were earned.
    answerConfirmation("yesButton");
    QTRY_COMPARE(banner(), u"请假申请提交成功"_s);
    const QList<Row> rows = storedRecords();
    // One row in total: the two declined attempts left nothing behind.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(u"leave_type"_s).toString(), u"补休"_s);
    QCOMPARE(rows.first().value(u"days"_s).toDouble(), 2.0);
}

void TestLeaveRegistrationSubmission::employeeWithoutNameEarnsNothingFromNamelessOvertime()
{
    // E06 is stored without a name; its record carries the name it was registered under, so
    // the form passes its name check. An entry of someone else, also without a name, must
    // not count for E06.
    wait(corvane::test::storage().saveOvertimeRecords(
        OvertimeRecord::listToJson({overtime(u"X9"_s, QString(), u"2023-06-03"_s, 3)})));
    const LeaveRecord record =
        store({storedLeave(u"E06"_s, u"孙七"_s, u"补休"_s, QDate(2024, 3, 5), QDate(2024, 3, 5), 1)});
    loadForEdit(record);
    // Moving the last day from 5 to 6 March raises the record from 1 day to 2 while the employee
    // fields stay as loaded.
    pickDay(u"endDateField"_s, QDate(2024, 3, 6));
    QTRY_COMPARE(line(u"leaveDaysField"_s)->text(), u"2.0"_s);

    submit(kPastErrorLine);
    // The dialog appearing is itself the proof. Had the other person's 3 earned days been counted
    // for E06, they would have covered the 2 days and no question would have been asked.
    answerConfirmation("noButton");
    QTRY_VERIFY(!_tab->isBusy());
    // Declining keeps the edit open, and the stored record still has its original 1 day.
    QVERIFY(_tab->isEditMode());
    QCOMPARE(storedRecords().first().value(u"days"_s).toDouble(), 1.0);
}

// The signal is emitted directly because a real click on a disabled button does nothing, so it
// would never reach the submission a second time.
void TestLeaveRegistrationSubmission::secondSubmissionWhileOneRunsReturnsAtOnce()
{
    fillLeave(u"E01"_s, u"事假"_s, QDate(2024, 3, 5), QDate(2024, 3, 6));
    QPushButton* button = submitButton();
    QTRY_VERIFY(button->isEnabled());
    // The second click stands for a button enabled again by another operation ending
    // while the first submission still waits for the database.
    emit button->clicked();
    // No event loop runs in the test between the two emits, so the second one arrives before the
    // test has given the first submission a chance to finish.
    emit button->clicked();
    QTRY_COMPARE(banner(), u"请假申请提交成功"_s);
    QTRY_VERIFY(!_tab->isBusy());
    // The call that returned early must not leave the tab stuck: it becomes idle, the button works
    // again and a single record is stored.
    QTRY_VERIFY(button->isEnabled());
    QCOMPARE(storedRecords().size(), 1);
}

// The stored leave and the revocation both span 5 to 6 March; the rows vary only the half of the
// first day on which each begins. The days column is what the form counts for the revocation.
void TestLeaveRegistrationSubmission::revocationBounds_data()
{
    QTest::addColumn<QString>("targetStartPeriod");
    QTest::addColumn<QString>("startPeriod");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("message");
    QTest::addRow("whole first day, revoked from its morning")
        << u"全天"_s << u"上午"_s << u"2.0"_s << u"撤销请假申请成功"_s;
    // Beginning in the afternoon drops half of the first day: 2 - 0.5 = 1.5 days. That still lies
    // within the leave, so it is accepted.
    QTest::addRow("whole first day, revoked from its afternoon")
        << u"全天"_s << u"下午"_s << u"1.5"_s << u"撤销请假申请成功"_s;
    // The morning of 5 March comes before the leave begins that afternoon, so the revocation is
    // refused although the dates match. The form still shows 2.0, because it counts its own range
    // and not the overlap with the record.
    QTest::addRow("first day from the afternoon, revoked from its morning")
        << u"下午"_s << u"上午"_s << u"2.0"_s
        << u"没有符合条件的请休假记录！撤销日期必须在原请假记录的时间范围内\n原记录时间：2024-03-05 下午 至 2024-03-06 全天"_s;
}

void TestLeaveRegistrationSubmission::revocationBounds()
{
    QFETCH(QString, targetStartPeriod);
    QFETCH(QString, startPeriod);
    QFETCH(QString, days);
    QFETCH(QString, message);
    LeaveRecord target = storedLeave(u"E01"_s, u"张三"_s, u"病假"_s, QDate(2024, 3, 5), QDate(2024, 3, 6), 2);
    // Set before storing, so that the record in the database already begins at the half day the
    // row asks for.
    target.startPeriod = targetStartPeriod;
    store({target});

    fillLeave(u"E01"_s, u"病假"_s, QDate(2024, 3, 5), QDate(2024, 3, 6));
    chooseItem(u"startPeriodBox"_s, startPeriod);
    clickButton(child<QCheckBox>(_tab.get(), u"revocationCheck"_s));
    // The count is awaited after both the period and the revocation box are set, so the submission
    // uses the final state of the form.
    QTRY_COMPARE(line(u"leaveDaysField"_s)->text(), days);
    submit();
    QTRY_COMPARE(banner(), message);
    QTRY_VERIFY(!_tab->isBusy());
    const QList<Row> rows = storedRecords();
    if (message == u"撤销请假申请成功"_s) {
        // A revocation is stored as a row of its own beside the leave it revokes, marked by
        // is_revoked and carrying the start period chosen in the form.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.last().value(u"is_revoked"_s).toInt(), 1);
        QCOMPARE(rows.last().value(u"start_period"_s).toString(), startPeriod);
    } else {
        // After a refusal only the original leave is in the table.
        QCOMPARE(rows.size(), 1);
    }
}

CORVANE_GUI_TEST_MAIN(TestLeaveRegistrationSubmission)
#include "test_leave_registration_submission.moc"
