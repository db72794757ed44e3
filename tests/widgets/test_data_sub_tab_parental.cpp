// The parental-leave entitlements dialog of the data sub-tab, as an administrator adds,
// edits, removes, saves, exports and imports entries.

#include "core/clock.h"
#include "core/csv.h"
#include "core/file_io.h"
#include "core/json.h"
#include "gui/gui_test.h"
#include "gui/system_management_test.h"
#include "services/storage_service.h"
#include "widgets/system_management/parental_leave_dialog.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/system_management/system_data_management_sub_tab.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <atomic>

using namespace corvane::test;
using namespace Qt::StringLiterals;

// Drives the parental-leave dialog through its own widgets and compares three things that may
// differ: the rows shown, the list held in memory and the JSON in storage. A test calls openWith
// first, which stores a list and has it loaded, and then openDialog. Submit, the row buttons and
// Import change only the list in memory; Save writes it. The helpers find widgets by object name,
// and the expected dates, ids and file names all follow from the test clock, which stands at
// 2024-03-04 09:00:00.
class TestDataSubTabParental : public SystemManagementTest {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, also after one that a failed check ended early,
    // so no tab or dialog is carried into the next test.
    void cleanup() { closeTab(); }

    void loadRepairsAndTheFormAddsEditsRemovesSaves();
    void closingDropsWhatWasNotSavedAndKeepsTheForm();
    void fileExportAndImport();
    void failedSaveIsShownAndTheDialogCloses();
    void rowsPaintWithoutFontWarnings();

private:
    // The tab with the entries stored and loaded; an employee E1 甲 and a resigned LZE3A 丙.
    void openWith(const QString& stored)
    {
        // The only employee whose id contains "lz", which the suggestion test needs to get exactly
        // one match.
        Employee resigned = staffMember(u"LZE3A"_s, u"丙"_s);
        resigned.isResigned = true;
        resigned.originalId = u"E3"_s;
        openTab({staffMember(u"E1"_s, u"甲"_s), resigned});
        // The tab is already open at this point, so the list is stored first and then loaded
        // explicitly. The other way round, the reload could read storage before the entries are
        // there.
        wait(corvane::test::storage().saveParentalLeaveInfos(corvane::parseJson(stored)));
        data()->parentalLeave().reload();
        // The reload finishes later, so the number of entries is polled. Only the count is
        // compared; the contents are left to each test.
        QTRY_COMPARE(data()->parentalLeave().infos().size(), qsizetype(corvane::parseJson(stored).size()));
    }
    QWidget* openDialog()
    {
        // As the registration tab opens it: through the slot its services share.
        ParentalLeaveDialog::openOver(**_parentalLeave);
        (void)QTest::qWaitFor([] { return visibleWindow(u"parentalLeaveDialog"_s) != nullptr; }, 5000);
        // Null when no dialog showed within five seconds. The result of the wait is dropped
        // because this second lookup gives the same answer.
        return visibleWindow(u"parentalLeaveDialog"_s);
    }
    // Reads the model behind the view rather than the list in memory, so entries hidden by the
    // active-only switch are missing here. Each row's text has several lines; they are joined with
    // '/' so that a row compares as one string and section() can pick out a part.
    static QStringList rows(QWidget* dialog)
    {
        QStringList texts;
        QAbstractItemModel* model = child<QTableView>(dialog, u"parentalRows"_s)->model();
        for (int r = 0; r < model->rowCount(); ++r)
            texts.append(model->index(r, 0).data().toString().replace(u'\n', u'/'));
        return texts;
    }
    // The name is the middle of the object name: "BirthDate" finds parentalBirthDateField.
    static QLineEdit* field(QWidget* dialog, const char* name)
    {
        return child<QLineEdit>(dialog, u"parental"_s + QString::fromLatin1(name) + u"Field"_s);
    }
    // "Save" finds parentalSaveButton. The click returns at once; whatever the button starts may
    // still be running, so callers poll for its outcome.
    static void press(QWidget* dialog, const char* button)
    {
        clickButton(child<QPushButton>(dialog, u"parental"_s + QString::fromLatin1(button) + u"Button"_s));
    }
    // Picks the day as a user does, through the calendar window. A failed check in here leaves
    // only this helper, and the calling test goes on with its next line.
    void pickBirthDate(QWidget* dialog, QDate day)
    {
        child<QAction>(dialog, u"parentalBirthDateFieldPick"_s)->trigger();
        QTRY_VERIFY(visibleWindow(u"datePicker"_s));
        QWidget* picker = visibleWindow(u"datePicker"_s);
        auto* calendar = picker->findChild<QCalendarWidget*>(u"datePickerCalendar"_s);
        // The picker opens on today and offers 1900-01-01 to 1 January five years on.
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 4));
        QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
        // The limit is worked out from the test clock: 2024 plus five years, on 1 January.
        QCOMPARE(calendar->maximumDate(), QDate(2029, 1, 1));
        calendar->setSelectedDate(day);
        clickButton(picker->findChild<QPushButton*>(u"pickerOkButton"_s));
        // The field takes the day after the OK button is clicked, so its text is polled.
        QTRY_COMPARE(field(dialog, "BirthDate")->text(), day.toString(u"yyyy-MM-dd"_s));
    }
    // Reads as empty when the strip is hidden, even if its label still holds an older message.
    QString errorStrip(QWidget* dialog)
    {
        auto* strip = child<QWidget>(dialog, u"parentalErrorLine"_s);
        return strip->isVisible() ? child<QLabel>(dialog, u"parentalErrorText"_s)->text() : QString();
    }
    // Goes to storage and not to the list in memory, so it shows what was really written. The dump
    // keeps the order of keys, which the expected texts rely on.
    QString storedJson() { return corvane::dumpJson(wait(corvane::test::storage().getParentalLeaveInfos())); }
    QString lastSnack() const { return _snacks.isEmpty() ? QString() : _snacks.last().text; }
    // Ids made by the program begin with the clock's milliseconds. Comparing with a later reading
    // works only because the test clock has not moved since the id was made.
    QString msNow() const { return QString::number(_clock->clock().currentMsecsSinceEpoch()); }
};

// Follows one list from load to save. In between, an add, an edit and a removal must each show in
// the rows while storage keeps the text written by the load; only Save may change it.
void TestDataSubTabParental::loadRepairsAndTheFormAddsEditsRemovesSaves()
{
    // An entry without id whose end has passed, and an inactive one that ends later.
    openWith(
        uR"([{"employeeId":"E1","employeeName":"甲","endDate":"2024-03-03","active":true},)"
        uR"({"id":"9","employeeId":"E2","employeeName":"乙","childName":"小红","birthDate":"2023-01-01",)"
        uR"("startDate":"2022-12-31","endDate":"2030-01-01","quota":"5.0","active":false}])"_s);
    // The load gave the first an id, switched it off and stored the list again.
    const QString repaired =
        uR"([{"employeeId":"E1","employeeName":"甲","endDate":"2024-03-03","active":false,)"
        uR"("id":")"_s +
        msNow() +
        uR"(_0"},{"id":"9","employeeId":"E2","employeeName":"乙",)"
        uR"("childName":"小红","birthDate":"2023-01-01","startDate":"2022-12-31",)"
        uR"("endDate":"2030-01-01","quota":"5.0","active":false}])"_s;
    // The end date 2024-03-03 is one day before the test clock's date, hence the switch to
    // inactive. The new id ends in _0, the entry's position in the list, and comes last because
    // the entry had no such key.
    QCOMPARE(storedJson(), repaired);
    QWidget* dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), u"育儿假信息设置"_s);
    // The expired mark follows the end date and not the flag: the second entry is inactive too but
    // ends in 2030 and carries no mark. Missing values leave their labels in place with nothing
    // after them.
    QCOMPARE(rows(dialog),
             (QStringList{
                 u"甲 (E1)  已过期/子女:  | 出生:  | 额度: 天/ ~ 2024-03-03 | 备注: "_s,
                 u"乙 (E2)/子女: 小红 | 出生: 2023-01-01 | 额度: 5.0天/2022-12-31 ~ 2030-01-01 | 备注: "_s}));
    // Both entries are inactive, so the filtered view is empty. The second click below brings them
    // back, which the row numbers and counts further down depend on.
    clickButton(child<QCheckBox>(dialog, u"parentalActiveOnlySwitch"_s));
    QCOMPARE(rows(dialog), QStringList());
    clickButton(child<QCheckBox>(dialog, u"parentalActiveOnlySwitch"_s));
    // Esc leaves the dialog open.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());

    // A refusal stays in the strip until its close button.
    press(dialog, "Submit");
    QCOMPARE(errorStrip(dialog), u"请填写员工编号和姓名"_s);
    QCOMPARE(child<QWidget>(dialog, u"parentalErrorClose"_s)->toolTip(), u"清除提示"_s);
    clickButton(child<QPushButton>(dialog, u"parentalErrorClose"_s));
    QCOMPARE(errorStrip(dialog), QString());

    // "lz" offers the resigned employee; choosing it fills both fields.
    QLineEdit* id = field(dialog, "EmployeeId");
    id->setFocus();
    typeInto(id, u"lz"_s);
    QWidget* suggestions = nullptr;
    // The macro evaluates its expression again and again, so the assignment inside it keeps the
    // window as soon as one is found. The extra parentheses mark the assignment as intended.
    QTRY_VERIFY((suggestions = visibleWindow(u"parentalEmployeeIdFieldSuggestions"_s)));
    auto* list = qobject_cast<QAbstractItemView*>(suggestions);
    QVERIFY(list);
    // The match ignores case, as "lz" finds LZE3A, and it includes resigned staff. E1 does not
    // match.
    QCOMPARE(list->model()->rowCount(), 1);
    QCOMPARE(list->model()->index(0, 0).data().toString(), u"LZE3A"_s);
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    QTRY_COMPARE(field(dialog, "EmployeeName")->text(), u"丙"_s);
    QCOMPARE(id->text(), u"LZE3A"_s);
    pickBirthDate(dialog, QDate(2021, 4, 1));
    // Nobody typed this date. It is the day before the third birthday: 2021-04-01 plus three years
    // is 2024-04-01, less one day 2024-03-31. The start date is filled in as well, with the birth
    // date, as the new row shows below.
    QCOMPARE(field(dialog, "EndDate")->text(), u"2024-03-31"_s);
    typeInto(field(dialog, "Quota"), u"7.5"_s);
    QCOMPARE(child<QPushButton>(dialog, u"parentalSubmitButton"_s)->text(), u"添加到列表"_s);
    press(dialog, "Submit");
    QCOMPARE(lastSnack(), u"已添加到列表，点击“保存”后才会写入数据"_s);
    QCOMPARE(rows(dialog).size(), 3);
    QCOMPARE(rows(dialog).last(),
             u"丙 (LZE3A)/子女:  | 出生: 2021-04-01 | 额度: 7.5天/2021-04-01 ~ 2024-03-31 | 备注: "_s);
    // A successful add empties the form, so the next entry does not start from old values.
    QCOMPARE(field(dialog, "EmployeeId")->text(), QString());
    QCOMPARE(field(dialog, "Quota")->text(), QString());

    // Editing the inactive entry switches it on and puts its start at the birth date.
    clickRowButton(child<QTableView>(dialog, u"parentalRows"_s), 1, 0);
    // In clickRowButton the first number is the row and the second the button: 0 edits, 1 removes.
    // Row 1 is the entry of E2.
    QCOMPARE(field(dialog, "EmployeeId")->text(), u"E2"_s);
    QCOMPARE(field(dialog, "EndDate")->text(), u"2030-01-01"_s);
    // The button's caption tells whether the form adds or edits. It goes back to the adding text
    // once the change is accepted.
    QCOMPARE(child<QPushButton>(dialog, u"parentalSubmitButton"_s)->text(), u"保存修改"_s);
    press(dialog, "Submit");
    QCOMPARE(lastSnack(), u"已保存修改，点击“保存”后才会写入数据"_s);
    QCOMPARE(child<QPushButton>(dialog, u"parentalSubmitButton"_s)->text(), u"添加到列表"_s);
    QVERIFY(data()->parentalLeave().infos().at(1).active());
    // The stored start, 2022-12-31, lay one day before the birth.
    QCOMPARE(data()->parentalLeave().infos().at(1).startDate(), u"2023-01-01"_s);

    // Removing asks nothing; the snack bar warns.
    clickRowButton(child<QTableView>(dialog, u"parentalRows"_s), 0, 1);
    QCOMPARE(rows(dialog).size(), 2);
    QCOMPARE(_snacks.last().style, SnackStyle::Warning);
    QCOMPARE(lastSnack(), u"已从列表移除，点击“保存”后才会写入数据"_s);
    // Three changes so far and storage still holds exactly what the load wrote.
    QCOMPARE(storedJson(), repaired);

    press(dialog, "Save");
    // Save closes the dialog by itself, and the result is reported in the tab's banner.
    QTRY_VERIFY(!visibleWindow(u"parentalLeaveDialog"_s));
    QCOMPARE(lastBanner(), u"育儿假信息保存成功"_s);
    QCOMPARE(_dataUpdates, 1);
    const corvane::Json stored = wait(corvane::test::storage().getParentalLeaveInfos());
    QCOMPARE(stored.size(), size_t(2));
    // The entry of E1 was removed, so the edited one moves to the front and the added one follows
    // it.
    QCOMPARE(stored[0]["id"].get<std::string>(), std::string("9"));
    QCOMPARE(stored[0]["active"].get<bool>(), true);
    QCOMPARE(stored[1]["employeeId"].get<std::string>(), std::string("LZE3A"));
}

// Closing without saving must bring the stored list back but keep what belongs to the form: its
// fields, the entry being edited and the refusal in the strip.
void TestDataSubTabParental::closingDropsWhatWasNotSavedAndKeepsTheForm()
{
    openWith(uR"([{"id":"1","employeeId":"E1","employeeName":"甲","birthDate":"2023-01-02",)"
             uR"("startDate":"2023-01-02","endDate":"2026-01-01","quota":"10.0","active":true}])"_s);
    QWidget* dialog = openDialog();
    typeInto(field(dialog, "EmployeeId"), u"E9"_s);
    typeInto(field(dialog, "EmployeeName"), u"某"_s);
    pickBirthDate(dialog, QDate(2020, 2, 29));
    // A leap day has no third birthday in 2023. The end is the last day of February, 28, and not
    // 27 as it would be if the birthday were first moved to the 28th and a day then taken off.
    QCOMPARE(field(dialog, "EndDate")->text(), u"2023-02-28"_s);
    press(dialog, "Submit");
    QCOMPARE(rows(dialog).size(), 2);
    // Editing an entry that is then removed: the change finds nothing.
    clickRowButton(child<QTableView>(dialog, u"parentalRows"_s), 0, 0);
    // Removing the entry does not take the form out of editing, so it still refers to id 1 and the
    // submit below has nothing to change.
    clickRowButton(child<QTableView>(dialog, u"parentalRows"_s), 0, 1);
    press(dialog, "Submit");
    QCOMPARE(errorStrip(dialog), u"未找到正在编辑的记录"_s);
    typeInto(field(dialog, "ChildName"), u"小明"_s);
    press(dialog, "Close");
    QTRY_VERIFY(!visibleWindow(u"parentalLeaveDialog"_s));
    // Closing announces an update even though nothing was saved.
    QCOMPARE(_dataUpdates, 1);
    // The stored list comes back; the form, its mode, the strip and the switch stay.
    dialog = openDialog();
    // The list is loaded again after the dialog closes, so the row is polled. value(0) gives an
    // empty string while there are no rows, where first() would be invalid.
    QTRY_COMPARE(rows(dialog).value(0).section(u'/', 0, 0), u"甲 (E1)"_s);
    // The unsaved entry of E9 is gone and the removed one is back.
    QCOMPARE(rows(dialog).size(), 1);
    QCOMPARE(field(dialog, "EmployeeId")->text(), u"E1"_s);
    QCOMPARE(field(dialog, "ChildName")->text(), u"小明"_s);
    QCOMPARE(child<QPushButton>(dialog, u"parentalSubmitButton"_s)->text(), u"保存修改"_s);
    QCOMPARE(errorStrip(dialog), u"未找到正在编辑的记录"_s);
    // The stored entry carries the same id: now the change finds it.
    press(dialog, "Submit");
    // A change that succeeds also clears the earlier refusal.
    QCOMPARE(errorStrip(dialog), QString());
    QCOMPARE(rows(dialog).first().section(u'/', 0, 1),
             u"甲 (E1)/子女: 小明 | 出生: 2023-01-02 | 额度: 10.0天"_s);
    press(dialog, "ClearForm");
    QCOMPARE(field(dialog, "ChildName")->text(), QString());
    press(dialog, "Close");
    QTRY_COMPARE(_dataUpdates, 2);
}

// Exports, imports the same path with new content and then tries files and answers that must be
// refused. Export takes the list in memory, import replaces it, and storage stays as it was
// throughout.
void TestDataSubTabParental::fileExportAndImport()
{
    openWith(
        uR"([{"id":"1","employeeId":"E1","employeeName":"甲","childName":"小明","birthDate":"2023-01-02",)"
        uR"("startDate":"2023-01-02","endDate":"2026-01-01","quota":10,"remarks":"借调,1","active":true},)"
        uR"({"id":"2","employeeId":"E2","employeeName":"乙","endDate":"2030-01-01","active":false}])"_s);
    // Taken after the load, so that anything the load itself writes is already included.
    const QString stored = storedJson();
    QWidget* dialog = openDialog();
    // The export writes the whole list whatever the switch shows.
    clickButton(child<QCheckBox>(dialog, u"parentalActiveOnlySwitch"_s));
    const QString path = filePath(u"parental.csv"_s);
    _chooser->path = path;
    press(dialog, "Export");
    QTRY_COMPARE_WITH_TIMEOUT(lastSnack(), u"育儿假信息已导出到: "_s + path, kFileWorkWait);
    QCOMPARE(_snacks.last().style, SnackStyle::Success);
    QCOMPARE(_chooser->lastTitle, u"选择保存位置"_s);
    // The default name carries the test clock's date and time, 2024-03-04 09:00:00.
    QCOMPARE(_chooser->lastDefaultName, u"育儿假信息_20240304_090000.csv"_s);
    QCOMPARE(_chooser->lastExtension, u"csv"_s);
    // The second entry is hidden by the switch and still written. A remark with a comma is quoted,
    // missing values become empty cells, and the flag is written as a word. The mark at the start
    // is part of the expected bytes.
    QCOMPARE(corvane::readWholeFile(path),
             corvane::csv::utf8Bom() + u"员工编号,姓名,子女姓名,出生日期,开始日期,结束日期,额度,备注,启用\n"
                                       u"E1,甲,小明,2023-01-02,2023-01-02,2026-01-01,10,\"借调,1\",是\n"
                                       u"E2,乙,,,,2030-01-01,,,否\n"_s.toUtf8());

    // An untitled open chooser; blank lines count in the ids; nothing is stored.
    corvane::writeWholeFile(path, u"姓名,结束日期,启用\n丙,2024-03-03,是\n\n丁,2027-01-01,TRUE\n"_s.toUtf8());
    // A value no call would pass, so that an empty title afterwards proves the chooser was asked
    // with an empty one.
    _chooser->lastTitle = u"untouched"_s;
    press(dialog, "Import");
    QTRY_COMPARE_WITH_TIMEOUT(lastSnack(), u"成功导入2条育儿假信息"_s, kFileWorkWait);
    QCOMPARE(_chooser->lastTitle, QString());
    QCOMPARE(data()->parentalLeave().infos().size(), qsizetype(2));
    QVERIFY(data()->parentalLeave().infos().at(0).id().endsWith(u"_1"_s));
    QVERIFY(data()->parentalLeave().infos().at(1).id().endsWith(u"_3"_s));
    // The first has expired: imported inactive, so the switch hides it.
    QCOMPARE(rows(dialog), QStringList{u"丁 ()/子女:  | 出生:  | 额度: 天/ ~ 2027-01-01 | 备注: "_s});
    QCOMPARE(storedJson(), stored);

    // Refusals leave the list as it was.
    const auto refused = [&](const QByteArray& bytes, const QString& snack) {
        corvane::writeWholeFile(path, bytes);
        // Waiting for one more message, and not for a text, makes sure the message belongs to this
        // import and is not left over from an earlier one.
        const qsizetype before = _snacks.size();
        press(dialog, "Import");
        QTRY_COMPARE_WITH_TIMEOUT(_snacks.size(), before + 1, kFileWorkWait);
        QCOMPARE(lastSnack(), snack);
        QCOMPARE(_snacks.last().style, SnackStyle::Error);
        QCOMPARE(data()->parentalLeave().infos().size(), qsizetype(2));
    };
    // An empty file has no header, so it fails the check for the required columns.
    refused(QByteArray(), u"导入失败: 文件格式不正确请确保CSV包含姓名和开始/结束日期列"_s);
    // The byte FF never occurs in valid UTF-8, so the whole file is refused although its beginning
    // is well formed.
    refused("\xEF\xBB\xBF\xe5\xa7\x93\xe5\x90\x8d,\xff\n", u"导入失败: 文件不是有效的UTF-8编码"_s);
    _chooser->path = filePath(u"missing/folder/out.csv"_s);
    const qsizetype before = _snacks.size();
    press(dialog, "Export");
    QTRY_COMPARE_WITH_TIMEOUT(_snacks.size(), before + 1, kFileWorkWait);
    QVERIFY(lastSnack().startsWith(u"导出失败: "_s));
    // A cancelled chooser says nothing.
    _chooser->path.reset();
    const int asked = _chooser->requests;
    press(dialog, "Import");
    press(dialog, "Export");
    // Both actions must have reached the chooser before their silence means anything.
    QTRY_COMPARE(_chooser->requests, asked + 2);
    // A check that nothing was reported needs the started work to be finished; otherwise a late
    // message would go unnoticed.
    settleStartedWork();
    // The one extra message is that of the failed export above.
    QCOMPARE(_snacks.size(), before + 1);
    press(dialog, "Close");
}

// Removes the only entry in memory and lets the save fail. Memory then has none and storage still
// has one, so the final count shows which of them the tab displays.
void TestDataSubTabParental::failedSaveIsShownAndTheDialogCloses()
{
    openWith(uR"([{"id":"1","employeeId":"E1","employeeName":"甲","endDate":"2026-01-01","active":true}])"_s);
    QWidget* dialog = openDialog();
    clickRowButton(child<QTableView>(dialog, u"parentalRows"_s), 0, 1);
    // The database refuses the write; on the file the preferences copy alone is a failure.
    DatabaseEnvironment readOnly = _files->environment();
    readOnly.connectOptions = [] { return corvane::test::readOnlyConnectOptions(); };
    // The read-only connection comes after openWith, which itself has to write the list.
    _files->reinstallDatabase(readOnly);
    press(dialog, "Save");
    // The dialog closes on failure too; the reason is left to the banner.
    QTRY_VERIFY(!visibleWindow(u"parentalLeaveDialog"_s));
    // A server keeps no preferences copy: the save failed, with the server's reason.
    if (corvane::test::onTestServer())
        QVERIFY2(lastBanner().startsWith(u"保存失败"_s) && !lastBanner().contains(u"偏好设置"_s),
                 qPrintable(lastBanner()));
    else
        QVERIFY2(lastBanner().startsWith(u"保存失败仅保存在偏好设置中，未能写入数据库: "_s),
                 qPrintable(lastBanner()));
    // A failed save is announced once, just like a successful one.
    QCOMPARE(_dataUpdates, 1);
    // The reload shows what storage holds: the database copy, which still has the entry.
    QTRY_COMPARE(data()->parentalLeave().infos().size(), qsizetype(1));
}

namespace {
// Atomic because Qt may call a message handler from any thread.
std::atomic<int> fontWarnings{0};
// While this handler is installed, other messages are dropped and not passed on to the previous
// one.
void countFontWarnings(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(u"QFont::"_s))
        ++fontWarnings;
}
} // namespace

// A font set in pixels has a point size of -1. Deriving a smaller font from that number makes Qt
// print a QFont warning, which is what gets counted here.
void TestDataSubTabParental::rowsPaintWithoutFontWarnings()
{
    // The rows' detail lines are drawn smaller than the view's font, which the style sheet
    // gives in pixels.
    openWith(uR"([{"id":"1","employeeId":"E1","employeeName":"甲","childName":"小红",)"
             uR"("birthDate":"2023-01-01","startDate":"2023-01-01","endDate":"2030-01-01",)"
             uR"("quota":"5","active":true}])"_s);
    QWidget* dialog = openDialog();
    QVERIFY(dialog);
    // Reset just before the grab, so only warnings from painting the rows count.
    fontWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countFontWarnings);
    const QImage image = child<QTableView>(dialog, u"parentalRows"_s)->viewport()->grab().toImage();
    // Put back before the checks, since a failed check returns at once and would leave the
    // counting handler installed.
    qInstallMessageHandler(previous);
    QVERIFY(!image.isNull());
    QCOMPARE(fontWarnings.load(), 0);
    press(dialog, "Close");
}

CORVANE_GUI_TEST_MAIN(TestDataSubTabParental)
#include "test_data_sub_tab_parental.moc"
