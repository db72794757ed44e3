// The data sub-tab's shift/flexible-work members: the card, the members dialog and its
// picker, as an administrator opens, filters, picks and saves them.

#include "core/json.h"
#include "gui/gui_test.h"
#include "gui/system_management_test.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/system_management/system_data_management_sub_tab.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace corvane::test;

namespace {

// Exercises the list of shift and flexible-work members from the stored JSON text up to the card's
// count, the members dialog and the picker opened from it. A test seeds the store with
// storeMembers, has the sub-tab load it or opens the dialog, then changes the picked set in the
// picker. The picker's OK button passes the set to the dialog, and only the dialog's save button
// writes it back, so tests compare the stored text after both saving and cancelling. Order
// matters: the dialog must be open before the picker, and a picker has to close before the dialog
// is saved or cancelled.
Employee member(const char* id, const char* name, const char* department, QDate joinDate = QDate(2010, 1, 1),
                bool resigned = false)
{
    Employee e = staffMember(QString::fromUtf8(id), QString::fromUtf8(name), joinDate);
    e.department = QString::fromUtf8(department);
    e.isResigned = resigned;
    return e;
}

} // namespace

// Helpers find widgets by object name and read tables through their models, so expectations follow
// the displayed row order. The store is read and written past the sub-tab, which lets a test tell
// what the screen shows from what is saved.
class TestDataSubTabMembers : public SystemManagementTest {
    Q_OBJECT

private slots:
    void cleanup() { closeTab(); }

    void storedListShownAndWrittenBack();
    void idsMatchingNobodyAndClearing();
    void pickerFiltersSelectAllAndSearch();
    void registrationAdditionSurvivesSave();
    void loadAndSaveFailures();

private:
    void openData(const QList<Employee>& employees)
    {
        openTab(employees);
        selectSubTab(1);
    }
    // Writes the raw text, so a test can store broken JSON or JSON of the wrong shape. The card
    // does not follow by itself: the sub-tab has to load the list or open the dialog first.
    void storeMembers(const char* json)
    {
        wait(corvane::test::database().setSystemConfig(corvane::config::shiftFlexMembers,
                                                       QString::fromUtf8(json)));
    }
    // An absent key reads as "(none)" and an emptied list as "[]"; the tests need to tell these
    // two apart.
    static QString stored()
    {
        return wait(corvane::test::database().getSystemConfig(corvane::config::shiftFlexMembers))
            .value_or(QStringLiteral("(none)"));
    }
    QString count() const { return child<QLabel>(data(), QStringLiteral("shiftFlexCount"))->text(); }
    // Returns null if the dialog does not appear within five seconds. The result of the wait is
    // dropped because the window is looked up again right after it.
    QWidget* openMembers()
    {
        clickButton(child<QPushButton>(data(), QStringLiteral("shiftFlexCard")));
        (void)QTest::qWaitFor([] { return visibleWindow(QStringLiteral("shiftFlexDialog")) != nullptr; },
                              5000);
        QWidget* dialog = visibleWindow(QStringLiteral("shiftFlexDialog"));
        // The model tester reports broken model signals or indexes as test failures for as long as
        // the dialog lives. The dialog is its parent and deletes it.
        if (dialog)
            new QAbstractItemModelTester(table(dialog, "shiftFlexMembersTable")->model(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest, dialog);
        return dialog;
    }
    // Works like openMembers, but starts from the edit button inside an open members dialog and
    // watches the picker's own model.
    static QWidget* openPicker(QWidget* dialog)
    {
        press(dialog, "shiftFlexEditButton");
        (void)QTest::qWaitFor([] { return visibleWindow(QStringLiteral("shiftFlexAddDialog")) != nullptr; },
                              5000);
        QWidget* picker = visibleWindow(QStringLiteral("shiftFlexAddDialog"));
        if (picker)
            new QAbstractItemModelTester(table(picker, "shiftFlexPickerTable")->model(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest, picker);
        return picker;
    }
    static QTableView* table(QWidget* dialog, const char* name)
    {
        return child<QTableView>(dialog, QString::fromLatin1(name));
    }
    // The rows as "id 姓名 部门 职位 身份 工龄", from the first member column on.
    static QStringList rows(QWidget* dialog, const char* name, int first = 0)
    {
        // With first = 1 the picker's checkbox column is skipped, so a picker row and a dialog row
        // read alike, for example "E1 张三 技术部 工程师 员工 13".
        QStringList texts;
        QAbstractItemModel* model = table(dialog, name)->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = first; c < model->columnCount(); ++c)
                cells.append(model->index(r, c).data().toString());
            texts.append(cells.join(u' '));
        }
        return texts;
    }
    // The id sits in column 0 of the dialog's table but in column 1 of the picker's, behind the
    // checkbox, so callers pass the column.
    static QStringList ids(QWidget* dialog, const char* name, int idColumn)
    {
        QStringList texts;
        QAbstractItemModel* model = table(dialog, name)->model();
        for (int r = 0; r < model->rowCount(); ++r)
            texts.append(model->index(r, idColumn).data().toString());
        return texts;
    }
    // The ids of the picker's ticked rows, in display order.
    static QStringList ticked(QWidget* picker)
    {
        QStringList texts;
        QAbstractItemModel* model = table(picker, "shiftFlexPickerTable")->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                texts.append(model->index(r, 1).data().toString());
        }
        return texts;
    }
    static void tick(QWidget* picker, int row)
    {
        QTableView* view = table(picker, "shiftFlexPickerTable");
        const QModelIndex index = view->model()->index(row, 0);
        // The row must be scrolled into view first: visualRect gives viewport coordinates, and a
        // click outside the visible area would miss the cell. Item views take mouse events on the
        // viewport, not on the view itself.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    static void clickHeader(QWidget* dialog, const char* name, int section)
    {
        QHeaderView* header = table(dialog, name)->horizontalHeader();
        // The middle of the section is clicked because its edges act as resize handles.
        // sectionViewportPosition already allows for horizontal scrolling.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
    }
    static void choose(QWidget* dialog, const char* combo, const QString& text)
    {
        auto* box = child<QComboBox>(dialog, QString::fromLatin1(combo));
        const int index = box->findText(text);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand to act like a real selection.
        emit box->activated(index);
    }
    static QStringList options(QWidget* dialog, const char* combo)
    {
        auto* box = child<QComboBox>(dialog, QString::fromLatin1(combo));
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        return texts;
    }
    static void press(QWidget* dialog, const char* button)
    {
        // Looking for QAbstractButton lets the same helper press push buttons and the select-all
        // checkbox.
        clickButton(child<QAbstractButton>(dialog, QString::fromLatin1(button)));
    }
    static void closedAfter(QWidget* dialog, const char* button, const char* name)
    {
        press(dialog, button);
        // Closing may take a few event loop turns. Callers read the store or the parent dialog
        // next, so the window has to be gone first.
        QTRY_VERIFY(!visibleWindow(QString::fromLatin1(name)));
    }
};

void TestDataSubTabMembers::storedListShownAndWrittenBack()
{
    // One active and one resigned employee: the members dialog may show both, while the picker may
    // offer only the first.
    openData({member("E1", "张三", "技术部", QDate(2010, 6, 1)),
              member("E2", "李四", "财务部", QDate(2020, 1, 1), true)});
    // Unknown, repeated, blank-padded and other-case ids all count on the card.
    storeMembers(R"(["NOBODY","E2","E2"," E1","e1"])");
    data()->loadShiftFlexMembers();
    QTRY_COMPARE(count(), QStringLiteral("5 项"));
    QWidget* dialog = openMembers();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("轮班制/弹性工作人员设置（自然天计假）"));
    // Only the exact id shows, the resigned member among them; working years as of today.
    QCOMPARE(rows(dialog, "shiftFlexMembersTable"),
             QStringList{QStringLiteral("E2 李四 财务部 工程师 员工 4")});
    QAbstractItemModel* model = table(dialog, "shiftFlexMembersTable")->model();
    QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("工龄"));
    QCOMPARE(model->index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!child<QLabel>(dialog, QStringLiteral("shiftFlexEmpty"))->isVisible());

    // The picker offers only the active employee; cancelling it changes nothing.
    QWidget* picker = openPicker(dialog);
    QVERIFY(picker);
    // E1 is offered although " E1" and "e1" are in the list, and it starts unticked, so the picker
    // compares ids exactly too.
    QCOMPARE(rows(picker, "shiftFlexPickerTable", 1),
             QStringList{QStringLiteral("E1 张三 技术部 工程师 员工 13")});
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("人员ID"));
    QCOMPARE(table(picker, "shiftFlexPickerTable")->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("选择"));
    QVERIFY(ticked(picker).isEmpty());
    tick(picker, 0);
    QCOMPARE(ticked(picker), QStringList{QStringLiteral("E1")});
    // Escape has to discard the tick just made; the dialog's ids are compared afterwards to show
    // that E1 was not taken over.
    QTest::keyClick(picker, Qt::Key_Escape);
    QTRY_VERIFY(!visibleWindow(QStringLiteral("shiftFlexAddDialog")));
    QCOMPARE(ids(dialog, "shiftFlexMembersTable", 0), QStringList{QStringLiteral("E2")});

    // The first save writes the repeat once, in the list's order.
    closedAfter(dialog, "shiftFlexSaveButton", "shiftFlexDialog");
    QTRY_COMPARE(lastBanner(), QStringLiteral("自然天计假名单已保存"));
    // Five entries become four because the second E2 is dropped. Ids without a visible row are
    // kept, so saving does not lose entries the dialog cannot show.
    QCOMPARE(stored(), QStringLiteral(R"(["NOBODY","E2"," E1","e1"])"));
    QCOMPARE(count(), QStringLiteral("4 项"));
    // Saving this list must not announce changed data.
    QCOMPARE(_dataUpdates, 0);
}

void TestDataSubTabMembers::idsMatchingNobodyAndClearing()
{
    openData({member("E1", "张三", "技术部")});
    storeMembers(R"(["X9","X8"])");
    data()->loadShiftFlexMembers();
    QTRY_COMPARE(count(), QStringLiteral("2 项"));
    QWidget* dialog = openMembers();
    QVERIFY(dialog);
    auto* empty = child<QLabel>(dialog, QStringLiteral("shiftFlexEmpty"));
    // The card counts 2 while the dialog shows the empty text, because the count comes from stored
    // ids and the rows from matching employees.
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), QStringLiteral("当前名单为空，点击左下角“添加”选择在职人员"));
    QVERIFY(!table(dialog, "shiftFlexMembersTable")->isVisible());
    // Saving writes them back unchanged.
    closedAfter(dialog, "shiftFlexSaveButton", "shiftFlexDialog");
    QTRY_COMPARE(lastBanner(), QStringLiteral("自然天计假名单已保存"));
    QCOMPARE(stored(), QStringLiteral(R"(["X9","X8"])"));

    // Only "清空" in the picker drops them; "取消" in the dialog leaves the store alone.
    dialog = openMembers();
    QWidget* picker = openPicker(dialog);
    // A row is ticked first so that the clear button has something to untick; otherwise the empty
    // result would prove nothing.
    tick(picker, 0);
    press(picker, "shiftFlexClearButton");
    QVERIFY(ticked(picker).isEmpty());
    closedAfter(picker, "shiftFlexPickerOkButton", "shiftFlexAddDialog");
    closedAfter(dialog, "shiftFlexCancelButton", "shiftFlexDialog");
    // The picker was confirmed but the dialog cancelled, so the emptied set never reached the
    // store.
    QCOMPARE(stored(), QStringLiteral(R"(["X9","X8"])"));
    dialog = openMembers();
    picker = openPicker(dialog);
    press(picker, "shiftFlexClearButton");
    closedAfter(picker, "shiftFlexPickerOkButton", "shiftFlexAddDialog");
    closedAfter(dialog, "shiftFlexSaveButton", "shiftFlexDialog");
    QTRY_COMPARE(count(), QStringLiteral("0 项"));
    // Clearing and saving stores an empty list and keeps the key.
    QCOMPARE(stored(), QStringLiteral("[]"));
}

void TestDataSubTabMembers::pickerFiltersSelectAllAndSearch()
{
    // The join dates are chosen for the sorting steps: E2 and E3 share one date and so tie, E1 has
    // more working years and E4 the most.
    openData({member("E1", "张三", "技术部", QDate(2010, 1, 1)),
              member("E2", "李四", "财务部", QDate(2015, 1, 1)),
              member("E3", "王五", "技术部", QDate(2015, 1, 1)),
              member("E4", "张四", "财务部", QDate(2000, 1, 1))});
    QWidget* dialog = openMembers();
    QVERIFY(dialog);
    QVERIFY(child<QLabel>(dialog, QStringLiteral("shiftFlexEmpty"))->isVisible());
    QWidget* picker = openPicker(dialog);
    QVERIFY(picker);
    QCOMPARE(picker->windowTitle(), QStringLiteral("添加在职人员（可筛选并全选当前列表）"));
    // Departments follow the order in which employees first bring them, after the entry for all of
    // them. Positions hold one value because the four employees share it.
    QCOMPARE(options(picker, "shiftFlexDepartmentCombo"),
             QStringList({QStringLiteral("全部"), QStringLiteral("技术部"), QStringLiteral("财务部")}));
    QCOMPARE(options(picker, "shiftFlexPositionCombo"),
             QStringList({QStringLiteral("全部"), QStringLiteral("工程师")}));

    // Select-all over one department, then another: both stay picked; unticking takes the
    // department shown last.
    choose(picker, "shiftFlexDepartmentCombo", QStringLiteral("技术部"));
    QCOMPARE(ids(picker, "shiftFlexPickerTable", 1),
             QStringList({QStringLiteral("E1"), QStringLiteral("E3")}));
    press(picker, "shiftFlexSelectAll");
    choose(picker, "shiftFlexDepartmentCombo", QStringLiteral("财务部"));
    // Select-all was pressed only once, for the first department. The box stays checked, and E2
    // and E4 are picked as soon as the filter brings them in.
    QCOMPARE(ticked(picker), QStringList({QStringLiteral("E2"), QStringLiteral("E4")}));
    QVERIFY(child<QCheckBox>(picker, QStringLiteral("shiftFlexSelectAll"))->isChecked());
    press(picker, "shiftFlexSelectAll");
    QVERIFY(ticked(picker).isEmpty());

    // Typing alone filters nothing; "搜索" and Enter apply the name.
    auto* name = child<QLineEdit>(picker, QStringLiteral("shiftFlexNameField"));
    QCOMPARE(name->placeholderText(), QStringLiteral("输入姓名后点击搜索"));
    typeInto(name, QStringLiteral(" 张 "));
    choose(picker, "shiftFlexDepartmentCombo", QStringLiteral("全部"));
    // The second press removed only the rows then on show, E2 and E4. E1 and E3 were hidden and
    // kept their ticks, and widening the filter with the box unchecked does not drop them.
    QCOMPARE(ticked(picker), QStringList({QStringLiteral("E1"), QStringLiteral("E3")}));
    QCOMPARE(ids(picker, "shiftFlexPickerTable", 1).size(), 4);
    press(picker, "shiftFlexSearchButton");
    // The blanks typed around 张 are ignored, and the name matches in part: 张三 and 张四 remain.
    QCOMPARE(ids(picker, "shiftFlexPickerTable", 1),
             QStringList({QStringLiteral("E1"), QStringLiteral("E4")}));
    typeInto(name, QStringLiteral("李"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(ids(picker, "shiftFlexPickerTable", 1), QStringList{QStringLiteral("E2")});
    QVERIFY(picker->isVisible()); // Enter searched and pressed no button
    tick(picker, 0);

    // The picker's headers sort; the checkbox column does not.
    typeInto(name, QString());
    // Searching with an empty name lifts the name filter, so four rows are back for the sorting
    // checks.
    press(picker, "shiftFlexSearchButton");
    clickHeader(picker, "shiftFlexPickerTable", 6); // 工龄 ascending, ties by id
    // E2 and E3 have 9 years, E1 has 14 and E4 has 24.
    QCOMPARE(ids(picker, "shiftFlexPickerTable", 1),
             QStringList(
                 {QStringLiteral("E2"), QStringLiteral("E3"), QStringLiteral("E1"), QStringLiteral("E4")}));
    clickHeader(picker, "shiftFlexPickerTable", 0);
    QCOMPARE(table(picker, "shiftFlexPickerTable")->horizontalHeader()->sortIndicatorSection(), 6);
    // Ticks belong to ids and not to row numbers, so they move with the rows when the order
    // changes.
    QCOMPARE(ticked(picker), QStringList({QStringLiteral("E2"), QStringLiteral("E3"), QStringLiteral("E1")}));

    // "确定" hands the picked set to the dialog, sorted by its own column.
    closedAfter(picker, "shiftFlexPickerOkButton", "shiftFlexAddDialog");
    QCOMPARE(ids(dialog, "shiftFlexMembersTable", 0),
             QStringList({QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3")}));
    // Working years are column 5 here and 6 in the picker, which has the checkbox column in front.
    // The first click sorts ascending, which would give E2, E3, E1; the second turns it round,
    // with the tie still ordered by ascending id.
    clickHeader(dialog, "shiftFlexMembersTable", 5);
    clickHeader(dialog, "shiftFlexMembersTable", 5); // 工龄 descending, ties by id ascending
    QCOMPARE(ids(dialog, "shiftFlexMembersTable", 0),
             QStringList({QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3")}));
    QCOMPARE(table(dialog, "shiftFlexMembersTable")->horizontalHeader()->sortIndicatorOrder(),
             Qt::DescendingOrder);
    closedAfter(dialog, "shiftFlexSaveButton", "shiftFlexDialog");
    QTRY_COMPARE(lastBanner(), QStringLiteral("自然天计假名单已保存"));
    // The order of picking: E1 and E3 by select-all, then E2.
    QCOMPARE(stored(), QStringLiteral(R"(["E1","E3","E2"])"));
    QCOMPARE(count(), QStringLiteral("3 项"));
}

void TestDataSubTabMembers::registrationAdditionSurvivesSave()
{
    openData({member("E1", "张三", "技术部"), member("E2", "李四", "财务部")});
    storeMembers(R"(["E1"])");
    data()->loadShiftFlexMembers();
    QTRY_COMPARE(count(), QStringLiteral("1 项"));
    // The registration tab's checkbox adds E2 behind the sub-tab's back.
    wait(corvane::test::storage().applyShiftFlexClick(QStringLiteral("E2"), true));
    // The card still shows its own copy after the store has changed; it catches up when the dialog
    // is opened, as the count of 2 below shows.
    QCOMPARE(count(), QStringLiteral("1 项"));
    QWidget* dialog = openMembers();
    QVERIFY(dialog);
    QCOMPARE(ids(dialog, "shiftFlexMembersTable", 0),
             QStringList({QStringLiteral("E1"), QStringLiteral("E2")}));
    QCOMPARE(count(), QStringLiteral("2 项"));
    closedAfter(dialog, "shiftFlexSaveButton", "shiftFlexDialog");
    QTRY_COMPARE(lastBanner(), QStringLiteral("自然天计假名单已保存"));
    QCOMPARE(stored(), QStringLiteral(R"(["E1","E2"])"));

    // A list emptied elsewhere is not written back from the card's copy.
    _files->exec(QStringLiteral("DELETE FROM system_config WHERE key = ?"),
                 {corvane::config::shiftFlexMembers});
    dialog = openMembers();
    QVERIFY(child<QLabel>(dialog, QStringLiteral("shiftFlexEmpty"))->isVisible());
    QCOMPARE(count(), QStringLiteral("0 项"));
    closedAfter(dialog, "shiftFlexCancelButton", "shiftFlexDialog");
    QCOMPARE(stored(), QStringLiteral("(none)"));
}

void TestDataSubTabMembers::loadAndSaveFailures()
{
    openData({member("E1", "张三", "技术部")});
    storeMembers(R"(["E1"])");
    data()->loadShiftFlexMembers();
    QTRY_COMPARE(count(), QStringLiteral("1 项"));
    // Text that is not JSON: the message with the parser's words; the copy stays.
    storeMembers("[E1");
    data()->loadShiftFlexMembers();
    QTRY_VERIFY(lastBanner().startsWith(QStringLiteral("加载自然天计假名单失败")));
    // The banner must be longer than the fixed words, which shows that a reason follows without
    // tying the test to its wording.
    QVERIFY(lastBanner().size() > QStringLiteral("加载自然天计假名单失败").size());
    QCOMPARE(count(), QStringLiteral("1 项"));
    // Valid JSON that is no list: no message, no change.
    storeMembers(R"({"E1":true})");
    data()->loadShiftFlexMembers();
    // Jobs run in order: once this read is back, the load's has been handled.
    QCOMPARE(stored(), QStringLiteral(R"({"E1":true})"));
    // Runs what is still queued for the interface before the count is compared, so a late change
    // to the card would be caught.
    runQueuedFrames();
    QCOMPARE(count(), QStringLiteral("1 项"));

    // A write the database refuses: the message, the dialog closes, the copy stays.
    storeMembers(R"(["E1"])");
    DatabaseEnvironment readOnly = _files->environment();
    readOnly.connectOptions = [] { return corvane::test::readOnlyConnectOptions(); };
    _files->reinstallDatabase(readOnly);
    QWidget* dialog = openMembers();
    QVERIFY(dialog);
    QWidget* picker = openPicker(dialog);
    press(picker, "shiftFlexClearButton");
    closedAfter(picker, "shiftFlexPickerOkButton", "shiftFlexAddDialog");
    closedAfter(dialog, "shiftFlexSaveButton", "shiftFlexDialog");
    QTRY_VERIFY(lastBanner().startsWith(QStringLiteral("保存失败")));
    QVERIFY(lastBanner().size() > QStringLiteral("保存失败").size());
    // The save tried to write an empty list, so a count of 1 means the card's copy was not
    // replaced before the write had succeeded.
    QCOMPARE(count(), QStringLiteral("1 项"));
    QCOMPARE(stored(), QStringLiteral(R"(["E1"])"));
}

CORVANE_GUI_TEST_MAIN(TestDataSubTabMembers)
#include "test_data_sub_tab_members.moc"
