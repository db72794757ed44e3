#include "core/clock.h"
#include "core/csv.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/file_mode.h"
#include "core/json.h"
#include "core/storage_fixture.h"
#include "core/wait.h"
#include "gui/fixed_chooser.h"
#include "gui/gui_test.h"
#include "services/storage_service.h"
#include "widgets/common_widgets.h"
#include "widgets/overtime/overtime_entry_dialog.h"
#include "widgets/overtime/overtime_list_dialog.h"
#include "widgets/overtime/overtime_list_view.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCompleter>
#include <QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using namespace corvane;
using namespace Qt::StringLiterals;

using corvane::test::FixedChooser;

namespace {

// Two employees named 张三 call for a choice, 李四 is found by name alone, and the one without an id
// must not be matched by an emptied id field.
QList<Employee> staff()
{
    auto employee = [](const QString& id, const QString& name, const QString& department) {
        Employee e;
        e.id = id;
        e.name = name;
        e.department = department;
        return e;
    };
    return {employee(u"E001"_s, u"张三"_s, u"办公室"_s), employee(u"E002"_s, u"张三"_s, u"财务科"_s),
            employee(u"E004"_s, u"李四"_s, u"办公室"_s), employee(QString(), u"无号"_s, u"办公室"_s)};
}

// Finds a dialog by name below the given parent and skips hidden ones, since a closed dialog can
// stay among the children until it is deleted. Returns null when none is visible, which lets a
// retrying check poll it.
template <typename T = QDialog> T* openDialog(QObject* parent, const QString& objectName)
{
    for (T* dialog : parent->findChildren<T*>(objectName)) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Checks that the button exists and is enabled before clicking, because a click on a disabled
// button has no effect and would show up later as an unexplained timeout. A failed QVERIFY leaves
// just this helper: the failure is recorded and the calling test goes on.
void click(QWidget* parent, const char* objectName)
{
    auto* button = parent->findChild<QPushButton*>(QString::fromLatin1(objectName));
    QVERIFY2(button, objectName);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Searches the whole tree of children, so nested layouts do not matter; null when no line edit has
// that name.
QLineEdit* field(QWidget* parent, const char* objectName)
{
    return parent->findChild<QLineEdit*>(QString::fromLatin1(objectName));
}

// Opens the picker behind a read-only field, checks the day it opens on and picks one.
void pickDay(QWidget* entry, const char* fieldName, QDate opensOn, QDate day)
{
    QTest::mouseClick(field(entry, fieldName), Qt::LeftButton);
    QDialog* picker = nullptr;
    // The picker is a child of the entry dialog, so it is searched for there and not under the
    // host.
    QTRY_VERIFY((picker = openDialog(entry, u"datePicker"_s)));
    auto* calendar = picker->findChild<QCalendarWidget*>(u"datePickerCalendar"_s);
    // Compared before the new day is set, as setting it would overwrite the day the picker opened
    // on.
    QCOMPARE(calendar->selectedDate(), opensOn);
    calendar->setSelectedDate(day);
    // Taken before the click: afterwards the raw pointer may point to a deleted dialog.
    QPointer<QDialog> guard(picker);
    click(picker, "pickerOkButton");
    QTRY_VERIFY(!guard); // deleted once the dialog has taken the value
}

// Works like pickDay(), without checking the time the picker opens on.
void pickClock(QWidget* entry, const char* fieldName, QTime time)
{
    QTest::mouseClick(field(entry, fieldName), Qt::LeftButton);
    QDialog* picker = nullptr;
    QTRY_VERIFY((picker = openDialog(entry, u"timePicker"_s)));
    picker->findChild<QTimeEdit*>(u"timePickerEdit"_s)->setTime(time);
    QPointer<QDialog> guard(picker);
    click(picker, "pickerOkButton");
    // Waiting for the deletion ensures that the field has its value and that the next search for a
    // picker cannot find this one.
    QTRY_VERIFY(!guard);
}

// Builds a record from JSON as a store could hold it, so tests can leave out keys or use other
// spellings of a moment than the program writes.
OvertimeRecord record(const char* json)
{
    return OvertimeRecord(parseJson(QByteArray(json)));
}

// Holds a save until it opens.
class Gate final : public QObject {
    Q_OBJECT
signals:
    // A signal is not kept for later listeners: it has to be emitted after heldSave() has begun to
    // wait, or the save would stay held.
    void opened();
};

} // namespace

// The services write into the members below and the tests read them, so init() resets them for
// each test. The lambdas in services() hold a pointer to this object, while the chooser is shared,
// so a test can change its answer with the dialog already open.
class TestOvertimeDialogs : public QObject {
    Q_OBJECT

    struct Message {
        QString text;
        bool success = false;
    };

    // Parent of the dialogs under test, so deleting it also removes dialogs a failed test left
    // open.
    QWidget* _host = nullptr;
    QTemporaryDir* _dir = nullptr;
    QList<Message> _messages;
    // The lists that were saved, in order. A failed save adds nothing, so the size counts the
    // successful ones.
    QList<Json> _saved;
    // While set, saveInto() throws it as the error text; reset, saving works again.
    std::optional<QString> _saveFailure;
    std::shared_ptr<test::FixedChooser> _chooser;
    // The dialogs' time: the entries' creation moment and the export's name.
    const Clock _clock{[] { return Moment(QDateTime(QDate(2025, 6, 1), QTime(9, 30, 15, 250)), 500); }};

    // The failure is thrown before the list is noted, as a store that refuses a write keeps
    // nothing of it.
    QCoro::Task<void> saveInto(Json records)
    {
        if (_saveFailure)
            throw Error(*_saveFailure);
        _saved.append(records);
        // Makes this function a coroutine. Its error therefore reaches whoever awaits the task and
        // does not escape from the call itself.
        co_return;
    }

    // Parks the save at the gate and then saves as usual. The records are taken by value, so they
    // live in the coroutine while it waits; the gate is a plain pointer and must outlive the wait.
    QCoro::Task<void> heldSave(Gate* gate, Json records)
    {
        co_await qCoro(gate, &Gate::opened);
        co_await saveInto(std::move(records));
    }

    // An empty optional plays a store that cannot be read, which is different from an empty list.
    // The parameter is a copy, so the coroutine does not depend on its caller's variable.
    static QCoro::Task<Json> loadFrom(std::optional<Json> stored)
    {
        if (!stored)
            throw Error(u"读取失败"_s);
        co_return *stored;
    }

    // Without an argument the store holds an empty list; std::nullopt makes reading it fail.
    TabServices services(std::optional<Json> stored = Json::array())
    {
        TabServices s;
        // Captured by value, since the dialog calls this after the function and its parameter are
        // gone.
        s.loadOvertimeRecords = [stored] { return loadFrom(stored); };
        s.saveOvertimeRecords = [this](Json records) { return saveInto(std::move(records)); };
        s.fileChooser = _chooser;
        s.clock = _clock;
        return s;
    }

    // The dialog over the services, its messages recorded; null when it did not open.
    OvertimeListDialog* openWith(TabServices given)
    {
        // Waits until the stored list has been read, which decides whether a dialog comes at all.
        OvertimeListDialog* dialog =
            test::waitFor(OvertimeListDialog::openWithStoredList(_host, staff(), std::move(given)));
        // Connected once the dialog is open, so _messages holds what it tells from then on.
        if (dialog)
            connect(dialog, &OvertimeListDialog::messageRequested, this,
                    [this](const QString& text, bool success) {
                        _messages.append({text, success});
                    });
        return dialog;
    }

    // Returns the dialog found on screen by its name, not the pointer openWith() gives, so a
    // dialog that was created but not shown comes back as null.
    OvertimeListDialog* openList(const QList<OvertimeRecord>& records)
    {
        openWith(services(OvertimeRecord::listToJson(records)));
        return openDialog<OvertimeListDialog>(_host, u"overtimeListDialog"_s);
    }

    static QListView* listView(QWidget* dialog) { return dialog->findChild<QListView*>(u"overtimeList"_s); }

    // Page 0 of the stack is the notice for an empty list and counts as no rows, whatever the
    // model holds; the result is what the user sees.
    static int visibleRows(QWidget* dialog)
    {
        auto* stack = dialog->findChild<QStackedWidget*>(u"listArea"_s);
        return stack->currentIndex() == 0 ? 0 : listView(dialog)->model()->rowCount();
    }

    // The buttons of a row are painted by the delegate and are no widgets, so the click is aimed
    // at the rectangle the delegate reports for the action. The row counts visible rows: under a
    // search it differs from the place in the working copy.
    static void clickRow(QWidget* dialog, int row, OvertimeRowDelegate::Action action)
    {
        QListView* view = listView(dialog);
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        auto* delegate = qobject_cast<OvertimeRowDelegate*>(view->itemDelegate());
        QVERIFY(delegate);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, delegate->buttonRect(rect, action).center());
    }

    // Draws one field from the records in their order, so a single compare checks contents, number
    // and order together.
    static QStringList column(const QList<OvertimeRecord>& records, const char* key)
    {
        QStringList values;
        for (const OvertimeRecord& r : records)
            values.append(r.text(key));
        return values;
    }

    // The failed save is told inside the dialog, in the failure style, since the tab's
    // banner lies under it.
    static void expectSaveFailureShown(QWidget* dialog, const QString& text)
    {
        auto* box = dialog->findChild<StatusBox*>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), text);
        QCOMPARE(box->isSuccess(), false);
    }

    // An empty string before the first message, so a retrying compare can poll from the start.
    QString lastMessage() const { return _messages.isEmpty() ? QString() : _messages.last().text; }

private slots:
    // New files get 0666 without the bits of 027, which is 0640; the export test checks exactly
    // this mode.
    void initTestCase() { test::startWithUserMask(027); }
    // Builds a new host, folder and chooser and empties the recorded results, so neither a failure
    // text nor a message carries over to the next test.
    void init()
    {
        _host = new QWidget;
        _host->resize(900, 700);
        _host->show();
        _dir = new QTemporaryDir;
        _messages.clear();
        _saved.clear();
        _saveFailure.reset();
        _chooser = std::make_shared<test::FixedChooser>();
    }
    // Also runs when a test stopped halfway. The host goes first, and with it dialogs still open.
    void cleanup()
    {
        delete _host;
        delete _dir;
    }

    // --- entry dialog ---

    void entryBuildsRecordFromPickedMoments()
    {
        // The call returns while the dialog is open; the task ends when the dialog does and then
        // holds the record, or nothing after a cancel.
        auto task = OvertimeEntryDialog::enterRecord(_host, staff(), _clock);
        QWidget* entry = nullptr;
        QTRY_VERIFY((entry = openDialog(_host, u"overtimeEntryDialog"_s)));
        QCOMPARE(entry->windowTitle(), u"录入加(值)班信息"_s);

        // An id in another case fills that employee's name.
        QTest::keyClicks(field(entry, "employeeIdField"), u"e004"_s);
        // No retry is needed: the staff list was handed to the dialog, so the name is filled while
        // the id is being typed.
        QCOMPARE(field(entry, "employeeNameField")->text(), u"李四"_s);
        // Clearing the id fills in nobody, not even the employee without an id.
        field(entry, "employeeIdField")->selectAll();
        // Emptied with keys and not with clear(), so the field sees the edit as the user makes it.
        QTest::keyClick(field(entry, "employeeIdField"), Qt::Key_Backspace);
        QCOMPARE(field(entry, "employeeNameField")->text(), u"李四"_s);
        QTest::keyClicks(field(entry, "employeeIdField"), u"E004"_s);

        const QDate today(2025, 6, 1);
        pickDay(entry, "startDateField", today, QDate(2025, 5, 1));
        QCOMPARE(field(entry, "startDateField")->text(), u"2025-05-01"_s);
        pickDay(entry, "endDateField", QDate(2025, 5, 1), QDate(2025, 5, 2)); // opens on the start date
        pickDay(entry, "startDateField", today, QDate(2025, 5, 1));           // opens on today again
        pickClock(entry, "startTimeField", QTime(20, 15));
        pickClock(entry, "endTimeField", QTime(8, 0));
        // Just checks that a time is shown; its exact value is checked in the saved record.
        QVERIFY(!field(entry, "startTimeField")->text().isEmpty());

        // The three texts try the clean-up on saving: blanks around 1.5 are dropped, "abc" is no
        // number and becomes 0.0, and the reason loses its outer blanks.
        QTest::keyClicks(field(entry, "overtimeDaysField"), u" 1.5 "_s);
        QTest::keyClicks(field(entry, "compensatoryDaysField"), u"abc"_s);
        test::typeInto(field(entry, "reasonField"), u"  防汛值班 "_s);
        // Enter in a text field does not press "保存".
        QTest::keyClick(field(entry, "reasonField"), Qt::Key_Return);
        QTest::keyClick(entry, Qt::Key_Escape);
        // Covers both keys pressed above: neither Return nor Escape may end the dialog and lose
        // the input.
        QVERIFY(entry->isVisible());
        click(entry, "saveButton");

        const auto saved = test::waitFor(std::move(task));
        QVERIFY(saved);
        // The clock stands still at 09:30:15.250 plus 500 microseconds. createdAt therefore ends
        // in .250500, and the id is the same moment in microseconds since the epoch, which the
        // test can work out again from the clock.
        QCOMPARE(
            dumpJson(saved->json()),
            QStringLiteral(
                R"({"id":"%1","employeeId":"E004","employeeName":"李四",)"
                R"("startDateTime":"2025-05-01T20:15:00.000","endDateTime":"2025-05-02T08:00:00.000",)"
                R"("overtimeDays":1.5,"compensatoryDays":0.0,"reason":"防汛值班","createdAt":"2025-06-01T09:30:15.250500"})")
                .arg(_clock.now().toUsecsSinceEpoch()));
    }

    void entryShowsErrorsUntilCleared()
    {
        auto task = OvertimeEntryDialog::enterRecord(_host, staff(), _clock);
        QWidget* entry = nullptr;
        QTRY_VERIFY((entry = openDialog(_host, u"overtimeEntryDialog"_s)));
        auto* error = entry->findChild<QLabel*>(u"errorLabel"_s);
        QVERIFY(!error->isVisible());

        // X9 belongs to nobody, yet it is no error of its own: once the moments are complete, the
        // complaint below is about their order and not about the employee.
        QTest::keyClicks(field(entry, "employeeIdField"), u"X9"_s);
        pickDay(entry, "startDateField", QDate(2025, 6, 1), QDate(2025, 6, 1));
        click(entry, "saveButton");
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), u"请完整填写员工信息及开始/结束日期时间"_s);

        // Start and end are both 09:00 on 1 June, which shows that equal moments are refused and
        // not just reversed ones.
        pickClock(entry, "startTimeField", QTime(9, 0));
        pickDay(entry, "endDateField", QDate(2025, 6, 1), QDate(2025, 6, 1));
        pickClock(entry, "endTimeField", QTime(9, 0));
        click(entry, "saveButton");
        QCOMPARE(error->text(), u"输入时间错误，请重新输入：开始时间必须早于结束时间"_s);
        // Correcting the fields alone leaves the error shown.
        pickClock(entry, "endTimeField", QTime(10, 0));
        // An error is not taken back while typing; "清空" or the next attempt to save decides about
        // it.
        QVERIFY(error->isVisible());

        click(entry, "clearButton");
        QVERIFY(!error->isVisible());
        for (const char* name : {"employeeIdField", "employeeNameField", "startDateField", "startTimeField",
                                 "endDateField", "endTimeField", "overtimeDaysField", "reasonField"})
            QCOMPARE(field(entry, name)->text(), QString());
        // Clearing starts the entry over and does not end it.
        QVERIFY(entry->isVisible());
        click(entry, "cancelButton");
        // A cancelled entry gives an empty optional, which the caller can tell from a saved
        // record.
        QCOMPARE(test::waitFor(std::move(task)).has_value(), false);
    }

    void entryNameLookupOpensChooser()
    {
        auto task = OvertimeEntryDialog::enterRecord(_host, staff(), _clock);
        QWidget* entry = nullptr;
        QTRY_VERIFY((entry = openDialog(_host, u"overtimeEntryDialog"_s)));
        // One character shared by two names opens nothing.
        test::typeInto(field(entry, "employeeNameField"), u"张"_s);
        // To show that nothing opens, queued work has to run first; checked at once, a chooser
        // still on its way would be missed.
        test::runQueuedFrames();
        QVERIFY(!openDialog(entry, u"employeeChooser"_s));
        QCOMPARE(field(entry, "employeeIdField")->text(), QString());
        // The full name of two namesakes opens the chooser listing both.
        test::typeInto(field(entry, "employeeNameField"), u"张三"_s);
        QDialog* chooser = nullptr;
        QTRY_VERIFY((chooser = openDialog(entry, u"employeeChooser"_s)));
        QCOMPARE(chooser->windowTitle(), u"选择员工"_s);
        // The field's suggestions do not stay over the chooser, where they would take its
        // first click.
        QWidget* suggestions = field(entry, "employeeNameField")->completer()->popup();
        // The popup is the completer's own window and does not close merely because a dialog
        // opens.
        QTRY_VERIFY(!suggestions->isVisible());
        test::runQueuedFrames();
        // Checked a second time after the queued work, because the popup could be shown again by
        // an event that was still waiting when it was first hidden.
        QVERIFY(!suggestions->isVisible());
        auto* list = chooser->findChild<QListWidget*>(u"employeeChoiceList"_s);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), u"张三\nID: E002, 部门: 财务科"_s);
        QPointer<QDialog> guard(chooser);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        // The deletion of the chooser marks the end of the choice; id and name are compared
        // directly after it.
        QTRY_VERIFY(!guard);
        QCOMPARE(field(entry, "employeeIdField")->text(), u"E002"_s);
        QCOMPARE(field(entry, "employeeNameField")->text(), u"张三"_s);
        click(entry, "cancelButton");
        // Lets the task finish before cleanup deletes the host the dialog belongs to.
        test::waitFor(std::move(task));
    }

    void entryEditsRecord()
    {
        // An old record with gaps: an empty start, an end without seconds, no compensatoryDays and
        // a key the program does not know.
        const OvertimeRecord old = record(
            R"({"id":"42","employeeId":"E001","employeeName":"张三","startDateTime":"","endDateTime":"2024-03-05T17:00","overtimeDays":1.0,"reason":"旧","createdAt":"2024-03-05T20:00:00.000","extra":1})");
        auto task = OvertimeEntryDialog::enterRecord(_host, staff(), _clock, old);
        QWidget* entry = nullptr;
        QTRY_VERIFY((entry = openDialog(_host, u"overtimeEntryDialog"_s)));
        QCOMPARE(field(entry, "employeeIdField")->text(), u"E001"_s);
        QCOMPARE(field(entry, "overtimeDaysField")->text(), u"1.0"_s);
        // A number that is missing from the record shows as an empty field and not as 0.0, though
        // saving the empty field writes 0.0.
        QCOMPARE(field(entry, "compensatoryDaysField")->text(), QString());
        QCOMPARE(field(entry, "startDateField")->text(), QString()); // "" cannot be read
        QCOMPARE(field(entry, "endDateField")->text(), u"2024-03-05"_s);
        click(entry, "saveButton");
        QCOMPARE(entry->findChild<QLabel*>(u"errorLabel"_s)->text(),
                 u"请完整填写员工信息及开始/结束日期时间"_s);
        // With no readable start date the picker opens on today, 1 June 2025, from where 5 March
        // 2024 is picked.
        pickDay(entry, "startDateField", QDate(2025, 6, 1), QDate(2024, 3, 5));
        pickClock(entry, "startTimeField", QTime(8, 0));
        click(entry, "saveButton");
        const auto saved = test::waitFor(std::move(task));
        QVERIFY(saved);
        // Editing keeps the id and the creation moment of the old record. The moments are written
        // out to milliseconds, the missing number becomes 0.0, and the unknown key "extra" is
        // dropped.
        QCOMPARE(
            dumpJson(saved->json()),
            QStringLiteral(
                R"({"id":"42","employeeId":"E001","employeeName":"张三","startDateTime":"2024-03-05T08:00:00.000",)"
                R"("endDateTime":"2024-03-05T17:00:00.000","overtimeDays":1.0,"compensatoryDays":0.0,"reason":"旧",)"
                R"("createdAt":"2024-03-05T20:00:00.000"})"));
    }

    // --- list dialog ---

    void listOpensOnlyWhenTheReadSucceeds()
    {
        // Opening with an empty list after a failed read would let "保存" overwrite the stored
        // records, so no dialog may come.
        QVERIFY(!openWith(services(std::nullopt)));
        QVERIFY(!openDialog(_host, u"overtimeListDialog"_s));
        QVERIFY(_messages.isEmpty());

        OvertimeListDialog* dialog = openList({});
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"加(值)班列表"_s);
        auto* empty = dialog->findChild<QLabel*>(u"emptyLabel"_s);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), u"暂无加(值)班记录"_s);
        // Escape must not close the list, as changes not yet saved would be lost with it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        click(dialog, "saveButton");
        QTRY_VERIFY(!dialog->isVisible());
        // An empty list is saved like any other: the store receives "[]" and the write is not
        // skipped.
        QCOMPARE(_saved.size(), 1);
        QCOMPARE(dumpJson(_saved.first()), u"[]"_s);
        QCOMPARE(lastMessage(), u"加(值)班记录已保存"_s);
        QVERIFY(_messages.last().success);
    }

    void listSearchesAndSavesEverything()
    {
        // The second record separates day and time with a blank instead of a T; both spellings
        // have to be read.
        OvertimeListDialog* dialog = openList(
            {record(
                 R"({"id":"1","employeeId":"AB7","employeeName":"张三","startDateTime":"2024-03-05T08:00","endDateTime":"2024-03-05T18:00"})"),
             record(
                 R"({"id":"2","employeeId":"C2","employeeName":"李四","startDateTime":"2024-03-06 08:00","endDateTime":"2024-03-06 18:00","reason":"值班"})")});
        QCOMPARE(visibleRows(dialog), 2);
        // The model stays consistent through every change of the visible rows.
        QAbstractItemModelTester tester(listView(dialog)->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto* search = field(dialog, "searchField");
        // A search of blanks alone counts as no search and hides nothing.
        QTest::keyClicks(search, u"   "_s);
        QCOMPARE(visibleRows(dialog), 2);
        search->clear();
        // Finds AB7, so the search ignores case.
        QTest::keyClicks(search, u"ab"_s);
        QCOMPARE(visibleRows(dialog), 1);
        QCOMPARE(listView(dialog)->model()->index(0, 0).data().toString(), u"AB7 张三"_s);
        search->clear();
        // A moment is found in the form shown to the user, day and time with a blank between them.
        QTest::keyClicks(search, u"2024-03-06 08:00"_s);
        QCOMPARE(visibleRows(dialog), 1);
        search->clear();
        QTest::keyClicks(search, u"zz"_s);
        QCOMPARE(visibleRows(dialog), 0);
        // Enter in the search field presses no button.
        QTest::keyClick(search, Qt::Key_Return);
        // Return could trigger a default button of the dialog, which would close it or save it;
        // the two checks rule out both.
        QVERIFY(dialog->isVisible());
        QVERIFY(_saved.isEmpty());
        QVERIFY(dialog->findChild<QLabel*>(u"emptyLabel"_s)->isVisible());
        // Pressed while the search shows no row at all. The save must still hold both records,
        // since a search limits the view and not the list.
        click(dialog, "saveButton");
        QTRY_COMPARE(_saved.size(), 1);
        QCOMPARE(column(OvertimeRecord::listFromJson(_saved.first()), "id"), (QStringList{u"1"_s, u"2"_s}));
    }

    void listAddsEditsAndDeletesTheRowsEntry()
    {
        // Two entries without id for the same employee and moments: editing the second
        // must change the second, not the first.
        OvertimeListDialog* dialog = openList(
            {record(
                 R"({"employeeId":"E001","startDateTime":"2024-03-05T08:00","endDateTime":"2024-03-05T18:00","reason":"甲"})"),
             record(
                 R"({"employeeId":"E001","startDateTime":"2024-03-05T08:00","endDateTime":"2024-03-05T18:00","reason":"乙"})"),
             record(
                 R"({"id":"3","employeeId":"E004","startDateTime":"2024-03-07T08:00","endDateTime":"2024-03-07T18:00","reason":"丙"})")});

        // Both E001 entries have no id and the same moments, so nothing but the row itself can
        // tell which one is meant.
        clickRow(dialog, 1, OvertimeRowDelegate::EditAction);
        QWidget* entry = nullptr;
        QTRY_VERIFY((entry = openDialog(dialog, u"overtimeEntryDialog"_s)));
        QCOMPARE(field(entry, "reasonField")->text(), u"乙"_s);
        test::typeInto(field(entry, "reasonField"), u"乙改"_s);
        click(entry, "saveButton");
        QTRY_COMPARE(column(dialog->workingCopy(), "reason"), (QStringList{u"甲"_s, u"乙改"_s, u"丙"_s}));
        QVERIFY(!dialog->workingCopy().at(1).id().isEmpty()); // a new id
        // The untouched neighbour gets no id: an entry is changed by its own edit alone.
        QCOMPARE(dialog->workingCopy().at(0).id(), QString());

        // An edit that leaves the search keeps its place in the working copy.
        QTest::keyClicks(field(dialog, "searchField"), u"E004"_s);
        QCOMPARE(visibleRows(dialog), 1);
        // Visible row 0 is the third entry of the working copy, so the dialog has to map the row
        // back through the search.
        clickRow(dialog, 0, OvertimeRowDelegate::EditAction);
        QTRY_VERIFY((entry = openDialog(dialog, u"overtimeEntryDialog"_s)));
        field(entry, "employeeIdField")->clear();
        QTest::keyClicks(field(entry, "employeeIdField"), u"E009"_s);
        click(entry, "saveButton");
        // E009 does not match the search for E004, so the edited entry leaves the view; the next
        // compare shows that it still stands third in the list.
        QTRY_COMPARE(visibleRows(dialog), 0);
        QCOMPARE(column(dialog->workingCopy(), "employeeId"), (QStringList{u"E001"_s, u"E001"_s, u"E009"_s}));
        QCOMPARE(dialog->workingCopy().at(2).id(), u"3"_s);
        field(dialog, "searchField")->clear();

        // "添加" appends.
        click(dialog, "addButton");
        QTRY_VERIFY((entry = openDialog(dialog, u"overtimeEntryDialog"_s)));
        // One employee has this name, so the id fills itself without a chooser; the E004 checked
        // below comes from there.
        test::typeInto(field(entry, "employeeNameField"), u"李四"_s);
        pickDay(entry, "startDateField", QDate(2025, 6, 1), QDate(2025, 6, 1));
        pickClock(entry, "startTimeField", QTime(18, 0));
        pickDay(entry, "endDateField", QDate(2025, 6, 1), QDate(2025, 6, 1));
        pickClock(entry, "endTimeField", QTime(22, 0));
        click(entry, "saveButton");
        QTRY_COMPARE(visibleRows(dialog), 4);
        QCOMPARE(dialog->workingCopy().last().employeeId(), u"E004"_s);

        // "删除" removes the row's own entry; its namesake with equal contents stays.
        clickRow(dialog, 0, OvertimeRowDelegate::DeleteAction);
        // Compared without a retry, as a row is deleted at once and without a question. The empty
        // text at the end is the added entry, for which no reason was typed.
        QCOMPARE(column(dialog->workingCopy(), "reason"), (QStringList{u"乙改"_s, u"丙"_s, QString()}));

        click(dialog, "cancelButton");
        QTRY_VERIFY(!dialog->isVisible());
        // Edits, an addition and a deletion were made, and "取消" drops them without a write.
        QVERIFY(_saved.isEmpty());
    }

    void listDeletesOneOfTwoEqualRecords()
    {
        // The two records agree even in their id. A deletion that searched by id or by contents
        // would remove both, or could not tell them apart.
        const char* same =
            R"({"id":"5","employeeId":"E001","startDateTime":"2024-03-05T08:00","endDateTime":"2024-03-05T18:00"})";
        OvertimeListDialog* dialog = openList({record(same), record(same)});
        clickRow(dialog, 1, OvertimeRowDelegate::DeleteAction);
        QCOMPARE(visibleRows(dialog), 1);
        click(dialog, "saveButton");
        QTRY_COMPARE(_saved.size(), 1);
        QCOMPARE(OvertimeRecord::listFromJson(_saved.first()).size(), 1);
    }

    // "取消" while the save is on its way closes the dialog at once; the save still ends
    // and tells its outcome, and the dialog goes after it.
    void aCancelDuringTheSaveStillTellsItsOutcome()
    {
        // Declared before the dialog and alive to the end of the test, because the held save keeps
        // a pointer to it.
        Gate gate;
        TabServices held = services();
        held.saveOvertimeRecords = [this, &gate](Json records) {
            return heldSave(&gate, std::move(records));
        };
        // Guarded, because the test asks twice whether the dialog still exists: it must while the
        // save is held and must not once the save is over.
        const QPointer<OvertimeListDialog> dialog = openWith(held);
        QVERIFY(dialog);
        // The save stops at the gate, so the cancel that follows meets a save that has begun and
        // cannot finish yet.
        click(dialog, "saveButton");
        click(dialog, "cancelButton");
        QVERIFY(!dialog->isVisible());
        // The deletions the event loop runs next: the closed dialog waits for its save.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Were the dialog deleted here, nobody would be left to tell how the save ended.
        QVERIFY(dialog);
        QVERIFY(_messages.isEmpty());
        // Lets the save run on to its end; the message, the saved list and the deletion follow
        // from it.
        emit gate.opened();
        QTRY_COMPARE(lastMessage(), u"加(值)班记录已保存"_s);
        QCOMPARE(_saved.size(), 1);
        QTRY_VERIFY(!dialog);
    }

    void listKeepsEverythingWhenTheSaveFails()
    {
        OvertimeListDialog* dialog = openList({record(
            R"({"id":"1","employeeId":"E001","startDateTime":"2024-03-05T08:00","endDateTime":"2024-03-05T18:00"})")});
        // Leaves the working copy empty, a change the later checks can follow through the failed
        // save and into the successful one.
        clickRow(dialog, 0, OvertimeRowDelegate::DeleteAction);
        QVERIFY(!dialog->findChild<StatusBox*>()->isVisible());
        _saveFailure = u"数据库只读"_s;
        click(dialog, "saveButton");
        QTRY_COMPARE(lastMessage(), u"保存失败：数据库只读"_s);
        QVERIFY(!_messages.last().success);
        QVERIFY(dialog->isVisible());
        expectSaveFailureShown(dialog, u"保存失败：数据库只读"_s);
        // The deletion survives the failure, so the user can try again without repeating the work.
        QCOMPARE(dialog->workingCopy().size(), 0);
        // A later save that succeeds writes the kept working copy.
        _saveFailure.reset();
        click(dialog, "saveButton");
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dumpJson(_saved.last()), u"[]"_s);
    }

    // The registration tab's services: the list comes from the store, and "保存" writes the
    // whole working copy back, read again through the storage service.
    void storageBackedListSavesAndReadsBack()
    {
        // Puts a storage service with its own database behind test::storage() for the length of
        // this test.
        test::StorageFixture storage;
        const QList<OvertimeRecord> stored{
            record(
                R"({"id":"1","employeeId":"E001","employeeName":"张三","startDateTime":"2024-03-05T08:00","endDateTime":"2024-03-05T18:00","overtimeDays":1.0,"compensatoryDays":1.0,"reason":"甲"})"),
            record(
                R"({"id":"2","employeeId":"E004","employeeName":"李四","startDateTime":"2024-03-06T08:00","endDateTime":"2024-03-06T18:00","overtimeDays":0.5,"compensatoryDays":0.5,"reason":"乙","createdAt":"2024-03-06T20:00:00.000"})")};
        test::wait(corvane::test::storage().saveOvertimeRecords(OvertimeRecord::listToJson(stored)));
        // Opens the list with the standard services, so reading and saving go through the storage
        // service; it is used again after the database has been replaced.
        auto openStored = [this] {
            openWith(TabServices::standard(corvane::test::storage(), corvane::test::accounts(),
                                           std::make_shared<Session>()));
            return openDialog<OvertimeListDialog>(_host, u"overtimeListDialog"_s);
        };

        OvertimeListDialog* dialog = openStored();
        QVERIFY(dialog);
        QCOMPARE(column(dialog->workingCopy(), "reason"), (QStringList{u"甲"_s, u"乙"_s}));
        clickRow(dialog, 0, OvertimeRowDelegate::DeleteAction);
        // The deletion has moved E004 up, so the same row number now means the other record.
        clickRow(dialog, 0, OvertimeRowDelegate::EditAction);
        QWidget* entry = nullptr;
        QTRY_VERIFY((entry = openDialog(dialog, u"overtimeEntryDialog"_s)));
        test::typeInto(field(entry, "reasonField"), u"乙改"_s);
        click(entry, "saveButton");
        QTRY_COMPARE(column(dialog->workingCopy(), "reason"), (QStringList{u"乙改"_s}));
        QPointer<OvertimeListDialog> guard(dialog);
        click(dialog, "saveButton");
        QTRY_COMPARE(lastMessage(), u"加(值)班记录已保存"_s);
        QTRY_VERIFY(!guard); // closed, and deleted once closed
        // Read back from the store: the deleted record is gone and the edited one keeps its id and
        // creation moment. Its moments, stored without seconds, now carry seconds and
        // milliseconds.
        QCOMPARE(dumpJson(test::wait(corvane::test::storage().getOvertimeRecords())),
                 u"[{\"id\":\"2\",\"employeeId\":\"E004\",\"employeeName\":\"李四\",\"startDateTime\":\"2024-"
                 u"03-06T08:00:00.000\","
                 "\"endDateTime\":\"2024-03-06T18:00:00.000\",\"overtimeDays\":0.5,\"compensatoryDays\":0.5,"
                 "\"reason\":\"乙改\","
                 "\"createdAt\":\"2024-03-06T20:00:00.000\"}]"_s);

        // A database that refuses the write: the dialog stays open with its working copy and
        // says why; the stored list is the one saved before.
        const QString before = dumpJson(test::wait(corvane::test::storage().getOvertimeRecords()));
        // A copy of the current environment with other connect options: the same stored list is
        // opened again, but writes to it fail.
        DatabaseEnvironment readOnly = storage.environment();
        readOnly.connectOptions = [] { return corvane::test::readOnlyConnectOptions(); };
        storage.reinstallDatabase(readOnly);
        dialog = openStored();
        QVERIFY(dialog);
        clickRow(dialog, 0, OvertimeRowDelegate::DeleteAction);
        click(dialog, "saveButton");
        // Just the beginning is compared, as the rest is the database's own error text; a later
        // check makes sure that some reason follows it.
        QTRY_VERIFY(lastMessage().startsWith(u"保存失败："_s));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->workingCopy().isEmpty());
        expectSaveFailureShown(dialog, lastMessage());
        QVERIFY(lastMessage().size() > u"保存失败："_s.size());
        // Reading still works on this connection, which shows that the refused save has left the
        // stored list as it was.
        QCOMPARE(dumpJson(test::wait(corvane::test::storage().getOvertimeRecords())), before);
        click(dialog, "cancelButton");
    }

    void listExportsVisibleAndImportsMerging()
    {
        // The contents are chosen for the CSV format: an id with leading zeros, a reason with a
        // comma and one with quotation marks.
        OvertimeListDialog* dialog = openList(
            {record(
                 R"({"id":"1","employeeId":"007","employeeName":"张三","startDateTime":"2024-03-05T08:00","endDateTime":"2024-03-05T18:00","overtimeDays":1.0,"compensatoryDays":1.0,"reason":"a,b"})"),
             record(
                 R"({"id":"2","employeeId":"E2","employeeName":"李四","startDateTime":"2024-03-06T08:00","endDateTime":"2024-03-06T18:00","overtimeDays":0.5,"compensatoryDays":0.5,"reason":"他说\"好\""})")});
        // The search leaves one record in view, and the export is to hold that one alone.
        QTest::keyClicks(field(dialog, "searchField"), u"007"_s);
        const QString path = _dir->filePath(u"out.csv"_s);
        _chooser->path = path;
        click(dialog, "exportButton");
        QTRY_COMPARE(lastMessage(), u"导出成功"_s);
        QCOMPARE(_chooser->lastTitle, u"导出加(值)班记录CSV"_s);
        // The name carries the moment of the dialogs' clock: 1 June 2025, 09:30:15 becomes
        // 20250601_093015.
        QCOMPARE(_chooser->lastDefaultName, u"加(值)班信息列表20250601_093015.csv"_s);
        // The CSV chooser keeps its own filter and adds the extension to a bare name.
        QCOMPARE(_chooser->lastExtension, u"csv"_s);
        QVERIFY(_chooser->lastOptions.filterLabel.isEmpty());
        QVERIFY(_chooser->lastOptions.acceptText.isEmpty());
        QVERIFY(_chooser->lastOptions.addExtension);
        QCOMPARE(test::fileMode(path), 0640); // for colleagues, as the user's own mask has it
        // Compared byte by byte: the mark for UTF-8 comes first, lines are parted by CR LF with
        // none after the last, the zeros of 007 stay, and the reason is quoted because of its
        // comma.
        QCOMPARE(
            readWholeFile(path),
            csv::utf8Bom() +
                u"员工ID,姓名,开始日期,开始时间,结束日期,结束时间,加(值)班天数,可补休天数,原因/事项\r\n007,张三,2024-03-05,08:00,2024-03-05,18:00,1.0,1.0,\"a,b\""_s
                    .toUtf8());

        // The program's own file comes back as the same record; a new row is appended.
        writeWholeFile(
            path, readWholeFile(path) +
                      u"\r\nE3,王五,2024-03-07,08:00,2024-03-07,12:00,0.5,x,\"多行\r\n事由\""_s.toUtf8());
        click(dialog, "importButton");
        // The message counts the rows of the file, not the new ones: 007 is known already and E3
        // is added, so two rows are told while the working copy grows from two entries to three.
        QTRY_COMPARE(lastMessage(), u"导入成功，共2条"_s);
        QVERIFY(_messages.last().success);
        QCOMPARE(column(dialog->workingCopy(), "employeeId"), (QStringList{u"007"_s, u"E2"_s, u"E3"_s}));
        // A line break inside quotation marks belongs to the field and does not start a new row.
        QCOMPARE(dialog->workingCopy().last().reason(), u"多行\r\n事由"_s);
        QCOMPARE(visibleRows(dialog), 1); // the search still applies
        // Importing the file again adds nothing, as E3 is now recognised too. The number of
        // messages is awaited because the text is the same as after the first import.
        click(dialog, "importButton");
        QTRY_COMPARE(_messages.size(), 3);
        QCOMPARE(lastMessage(), u"导入成功，共2条"_s);
        QCOMPARE(dialog->workingCopy().size(), 3);

        // Cancelling the chooser says nothing: once both choosers have answered, no message.
        _chooser->path.reset();
        // A cancel leaves no message to wait for, so the count of requests shows when both
        // choosers have been asked.
        const int asked = _chooser->requests;
        click(dialog, "importButton");
        click(dialog, "exportButton");
        QTRY_COMPARE(_chooser->requests, asked + 2);
        QCOMPARE(_messages.size(), 3);
        click(dialog, "cancelButton");
        // Exports and imports touch files and the working copy; the store is reached by "保存"
        // alone, which was not pressed here.
        QVERIFY(_saved.isEmpty());
    }

    // The rows follow the order in which a file can fail: nothing in it, a wrong header, a row
    // with too few columns, and bytes that are no text.
    void listImportRefusesMalformedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray header =
            u"员工ID,姓名,开始日期,开始时间,结束日期,结束时间,加(值)班天数,可补休天数,原因/事项"_s.toUtf8();
        QTest::addRow("empty file") << QByteArray() << u"CSV为空"_s;
        QTest::addRow("wrong header") << u"姓名,员工ID"_s.toUtf8() << u"CSV表头不匹配"_s;
        // Seven commas make eight columns, one short of the nine in the header. The row is told as
        // the second because the header counts as the first.
        QTest::addRow("short row") << header + "\r\nE1,x,,,,,,"_ba << u"导入失败: 第2行只有8列，需要9列"_s;
        // This row has its nine columns, so the byte 0xFF, which cannot occur in UTF-8, is the one
        // thing to refuse.
        QTest::addRow("invalid utf-8")
            << header + "\r\nE1,\xff,,,,,,,"_ba << u"导入失败: 文件不是有效的UTF-8编码"_s;
    }
    void listImportRefusesMalformedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        OvertimeListDialog* dialog = openList({record(R"({"id":"1","employeeId":"E001"})")});
        const QString path = _dir->filePath(u"in.csv"_s);
        writeWholeFile(path, bytes);
        _chooser->path = path;
        click(dialog, "importButton");
        QTRY_COMPARE(lastMessage(), message);
        QVERIFY(!_messages.last().success);
        // The record from before is still there and nothing was added: a refused file leaves the
        // working copy as it was.
        QCOMPARE(dialog->workingCopy().size(), 1);
    }

    void listReportsUnwritableExport()
    {
        OvertimeListDialog* dialog = openList({});
        // The folder does not exist and the export does not create it, so opening the file fails.
        _chooser->path = _dir->filePath(u"missing/folder/out.csv"_s);
        click(dialog, "exportButton");
        // The prefix is the dialog's own text; what follows depends on the system and is not
        // compared.
        QTRY_VERIFY(lastMessage().startsWith(u"导出失败: "_s));
        QVERIFY(!_messages.last().success);
    }
};

// Gate and the test class are both declared in this .cpp file, so the .moc included below has to
// supply the generated code for their signals and slots.
CORVANE_GUI_TEST_MAIN(TestOvertimeDialogs)
#include "test_overtime_dialogs.moc"
