// The shift/flexible-work members dialog and its picker without widgets: which members are
// shown, the list the dialog starts from, the sort, and the picker's filters and picking.

#include "core/storage_fixture.h"
#include "widgets/system_management/shift_flex_rules.h"

#include <QtTest>

using corvane::test::L;
using corvane::test::texts;
using namespace system_management;

namespace {

Employee person(const char* id, const char* name, const char* department, int years = 5,
                bool resigned = false, const char* position = "工程师", const char* identity = "员工")
{
    Employee e;
    e.id = L(id);
    e.name = L(name);
    e.department = L(department);
    e.position = L(position);
    e.identity = L(identity);
    e.workingYears = years;
    e.isResigned = resigned;
    return e;
}

QStringList idsOf(const QList<Employee>& employees, const QList<int>& rows)
{
    QStringList ids;
    for (int row : rows)
        ids.append(employees.at(row).id);
    return ids;
}

QStringList displayedIds(const ShiftFlexPicker& picker)
{
    return idsOf(picker.employees(), picker.displayed());
}

// Two departments, one resigned member, a namesake pair told apart by id.
const QList<Employee>& staff()
{
    static const QList<Employee> all = {person("E1", "张三", "技术部", 12), person("E2", "李四", "财务部", 3),
                                        person("E3", "Wang Wu", "技术部", 12, false, "主管", ""),
                                        person("E4", "赵六", "财务部", 3, true),
                                        person("E5", "张三丰", "", 20, false, "", "干部")};
    return all;
}

} // namespace

class TestShiftFlexRules : public QObject {
    Q_OBJECT

private slots:
    void startingList_data();
    void startingList();
    void shownMembersMatchExactly();
    void sortOrders_data();
    void sortOrders();
    void pickerOffersActiveStaffOnly();
    void selectAllOverTwoFiltersThenUnticked();
    void nameFilterAppliesOnlyBySearch();
    void clearEmptiesEverything();
    void pickedOrderAndResult();
};

void TestShiftFlexRules::startingList_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("expected");
    // The copy of the sub-tab's start is OLD throughout.
    QTest::addRow("stored list, not the older copy") << true << L(R"(["E2","E1"])") << texts({"E2", "E1"});
    QTest::addRow("no row: a clear emptied it") << false << QString() << QStringList();
    QTest::addRow("empty text") << true << QString() << QStringList();
    QTest::addRow("empty array") << true << L("[]") << QStringList();
    QTest::addRow("numbers as their text, repeats and blanks kept")
        << true << L(R"([7," E1","E1","E1"])") << texts({"7", " E1", "E1", "E1"});
    QTest::addRow("not JSON: the copy") << true << L("[E1") << texts({"OLD"});
    QTest::addRow("not a list: the copy") << true << L(R"({"a":1})") << texts({"OLD"});
}

void TestShiftFlexRules::startingList()
{
    QFETCH(bool, present);
    QFETCH(QString, stored);
    QFETCH(QStringList, expected);
    QCOMPARE(membersAtOpening(present ? std::optional<QString>(stored) : std::nullopt, texts({"OLD"})),
             expected);
}

void TestShiftFlexRules::shownMembersMatchExactly()
{
    // A repeated id is one entry of the working set; blanks, case and unknown ids are kept
    // in the set but match nobody; a resigned member is shown.
    const OrderedIdSet set(texts({"E4", "NOBODY", " E1", "e2", "E3", "E4"}));
    QCOMPARE(set.ids(), texts({"E4", "NOBODY", " E1", "e2", "E3"}));
    QCOMPARE(idsOf(staff(), shownMembers(staff(), set, {})), texts({"E3", "E4"}));
    QVERIFY(shownMembers(staff(), OrderedIdSet(texts({"NOBODY"})), {}).isEmpty());
}

void TestShiftFlexRules::sortOrders_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");
    QTest::addRow("id ascending") << int(MemberColumn::Id) << true << texts({"E1", "E2", "E3", "E4", "E5"});
    QTest::addRow("id descending") << int(MemberColumn::Id) << false << texts({"E5", "E4", "E3", "E2", "E1"});
    // Latin before Han by code units; "张三" before "张三丰" as its start.
    QTest::addRow("name by code units")
        << int(MemberColumn::Name) << true << texts({"E3", "E1", "E5", "E2", "E4"});
    QTest::addRow("working years descending, ties by id ascending")
        << int(MemberColumn::WorkingYears) << false << texts({"E5", "E1", "E3", "E2", "E4"});
    QTest::addRow("working years ascending, ties by id ascending")
        << int(MemberColumn::WorkingYears) << true << texts({"E2", "E4", "E1", "E3", "E5"});
    QTest::addRow("department descending, the empty one last, ties by id")
        << int(MemberColumn::Department) << false << texts({"E2", "E4", "E1", "E3", "E5"});
    QTest::addRow("identity ascending, the empty one first")
        << int(MemberColumn::Identity) << true << texts({"E3", "E1", "E2", "E4", "E5"});
}

void TestShiftFlexRules::sortOrders()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);
    // Given in reverse, so that a sort keeping the input order for ties would show it.
    QList<int> rows = {4, 3, 2, 1, 0};
    sortMembers(rows, staff(), {MemberColumn(column), ascending});
    QCOMPARE(idsOf(staff(), rows), order);
}

void TestShiftFlexRules::pickerOffersActiveStaffOnly()
{
    ShiftFlexPicker picker(staff(), OrderedIdSet(texts({"E4"})));
    QCOMPARE(displayedIds(picker), texts({"E1", "E2", "E3", "E5"}));
    // First appearance over the active staff; no empty choice, nothing from the resigned.
    QCOMPARE(picker.options(ShiftFlexPicker::Department), texts({"全部", "技术部", "财务部"}));
    QCOMPARE(picker.options(ShiftFlexPicker::Position), texts({"全部", "工程师", "主管"}));
    QCOMPARE(picker.options(ShiftFlexPicker::Identity), texts({"全部", "员工", "干部"}));
    // The resigned member stays picked though not offered; the options never narrow.
    picker.choose(ShiftFlexPicker::Department, L("财务部"));
    QCOMPARE(displayedIds(picker), texts({"E2"}));
    QCOMPARE(picker.options(ShiftFlexPicker::Position), texts({"全部", "工程师", "主管"}));
    picker.choose(ShiftFlexPicker::Position, L("主管"));
    QVERIFY(picker.displayed().isEmpty());
    picker.choose(ShiftFlexPicker::Department, QString()); // no value counts as 全部
    QCOMPARE(picker.choice(ShiftFlexPicker::Department), L("全部"));
    QCOMPARE(displayedIds(picker), texts({"E3"}));
    QCOMPARE(picker.picked().ids(), texts({"E4"}));
}

void TestShiftFlexRules::selectAllOverTwoFiltersThenUnticked()
{
    // E2 was a member before the picker opened.
    ShiftFlexPicker picker(staff(), OrderedIdSet(texts({"E2", "NOBODY"})));
    picker.sortBy(MemberColumn::Id); // descending: the ids join in display order
    picker.choose(ShiftFlexPicker::Department, L("技术部"));
    picker.setSelectAll(true);
    QCOMPARE(picker.picked().ids(), texts({"E2", "NOBODY", "E3", "E1"}));
    picker.choose(ShiftFlexPicker::Department, L("财务部"));
    QVERIFY(picker.selectAll());
    QCOMPARE(displayedIds(picker), texts({"E2"}));
    // Unticking takes the department shown last, the former member with it.
    picker.setSelectAll(false);
    QCOMPARE(picker.picked().ids(), texts({"NOBODY", "E3", "E1"}));
    // With the flag on, a filter change adds what it shows; a row's checkbox leaves the
    // flag alone.
    picker.setSelectAll(true);
    picker.choose(ShiftFlexPicker::Department, L("全部"));
    QCOMPARE(picker.picked().ids(), texts({"NOBODY", "E3", "E1", "E2", "E5"}));
    picker.setPicked(L("E3"), false);
    QVERIFY(picker.selectAll());
    QCOMPARE(picker.picked().ids(), texts({"NOBODY", "E1", "E2", "E5"}));
}

void TestShiftFlexRules::nameFilterAppliesOnlyBySearch()
{
    ShiftFlexPicker picker(staff(), OrderedIdSet());
    picker.search(L("  wang "));
    QCOMPARE(picker.appliedName(), L("wang"));
    QCOMPARE(displayedIds(picker), texts({"E3"}));
    // A drop-down change keeps the name last applied.
    picker.choose(ShiftFlexPicker::Department, L("技术部"));
    QCOMPARE(displayedIds(picker), texts({"E3"}));
    picker.search(L("张三"));
    QCOMPARE(displayedIds(picker), texts({"E1"}));
    picker.choose(ShiftFlexPicker::Department, L("全部"));
    QCOMPARE(displayedIds(picker), texts({"E1", "E5"}));
    picker.search(QString());
    QCOMPARE(displayedIds(picker), texts({"E1", "E2", "E3", "E5"}));
}

void TestShiftFlexRules::clearEmptiesEverything()
{
    ShiftFlexPicker picker(staff(), OrderedIdSet(texts({"NOBODY", "E4", "E1"})));
    picker.sortBy(MemberColumn::Name);
    picker.choose(ShiftFlexPicker::Identity, L("干部"));
    picker.search(L("张"));
    picker.setSelectAll(true);
    picker.clear();
    QVERIFY(!picker.selectAll());
    QVERIFY(picker.picked().ids().isEmpty());
    QCOMPARE(picker.choice(ShiftFlexPicker::Identity), L("全部"));
    QVERIFY(picker.appliedName().isEmpty());
    // All active staff again, in the sort chosen before.
    QCOMPARE(picker.sort().column, MemberColumn::Name);
    QCOMPARE(displayedIds(picker), texts({"E3", "E1", "E5", "E2"}));
}

void TestShiftFlexRules::pickedOrderAndResult()
{
    // Survivors keep their order, additions follow as added; one removed and added again
    // moves to the end; a sort touches neither the set nor the flag.
    ShiftFlexPicker picker(staff(), OrderedIdSet(texts({"E3", "E1", "E2"})));
    picker.setPicked(L("E5"), true);
    picker.setPicked(L("E1"), false);
    picker.setPicked(L("E1"), true);
    picker.setPicked(L("E3"), true);
    picker.sortBy(MemberColumn::WorkingYears);
    picker.sortBy(MemberColumn::WorkingYears);
    QVERIFY(!picker.sort().ascending);
    QCOMPARE(displayedIds(picker), texts({"E5", "E1", "E3", "E2"}));
    QVERIFY(!picker.selectAll());
    QCOMPARE(picker.picked().ids(), texts({"E3", "E2", "E5", "E1"}));
}

QTEST_GUILESS_MAIN(TestShiftFlexRules)
#include "test_shift_flex_rules.moc"
