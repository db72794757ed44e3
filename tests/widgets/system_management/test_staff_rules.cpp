// The staff sub-tab's rules: numeric conditions, the search over the loaded employees, the
// sort keys and the form's checks and computed years and quota.

#include "core/storage_fixture.h"
#include "widgets/system_management/employee_form_rules.h"
#include "widgets/system_management/employee_form_rules_internal.h"
#include "widgets/system_management/employee_list_rules.h"
#include "widgets/system_management/employee_list_rules_internal.h"

#include <QtTest>

using corvane::Moment;
using corvane::test::L;
using corvane::test::texts;
using namespace system_management;

namespace {

// The defaults make a person who passes every condition a test does not set, so a test only
// changes the field it is about.
Employee person(const QString& id, const QString& name, QDate joinDate = QDate(2015, 6, 1),
                bool resigned = false)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.gender = L("男");
    e.department = L("技术部");
    e.position = L("工程师");
    e.identity = L("员工");
    e.joinDate = Moment::fromDate(joinDate);
    e.isResigned = resigned;
    return e;
}

// The ids keep the list's order, so one comparison checks both who was selected and how they were
// sorted.
QStringList idsOf(const QList<Employee>& employees)
{
    QStringList ids;
    for (const Employee& e : employees)
        ids.append(e.id);
    return ids;
}

} // namespace

// The tests call the rules directly with small lists and fixed dates, so none of them depends on
// the current day or on stored data. The functions whose names start with an underscore come from
// the internal headers and are tested here apart from the rules that use them.
class TestStaffRules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds a table by name: the slot with _data fills the rows and the slot without it
    // runs once for each. Both must be declared under private slots, or the macro-generated code
    // does not see them.
    void numericCondition_data();
    void numericCondition();
    void joinDateCondition_data();
    void joinDateCondition();
    void filterJoinsConditionsAndHidesResigned();
    void sortByTextUsesCodeUnits();
    void sortByDateAndNumberAndDescending();
    void workingYearsAndQuota_data();
    void workingYearsAndQuota();
    void formChecks_data();
    void formChecks();
    void integersReadFromTheForm_data();
    void integersReadFromTheForm();
    void optionAdditionsAndIds();
};

void TestStaffRules::numericCondition_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("holds");
    // A number without an operator means equality, as the next row confirms with 6 against 5.
    QTest::addRow("plain number equal") << 5 << QStringLiteral("5") << true;
    QTest::addRow("plain number other") << 6 << QStringLiteral("5") << false;
    QTest::addRow(">= at the bound") << 5 << QStringLiteral(">=5") << true;
    QTest::addRow(">= below") << 4 << QStringLiteral(">=5") << false;
    QTest::addRow("<= at the bound") << 15 << QStringLiteral("<=15") << true;
    QTest::addRow("> with a blank after it") << 11 << QStringLiteral("> 10") << true;
    QTest::addRow("> at the bound") << 10 << QStringLiteral("> 10") << false;
    // Blanks are dropped around the whole condition as well as after the operator.
    QTest::addRow("< below") << 2 << QStringLiteral(" <3 ") << true;
    QTest::addRow("signed number") << -3 << QStringLiteral("-3") << true;
    // The value is 5, so this would hold if "=" were understood. Text that cannot be read as a
    // condition matches nobody instead of being ignored.
    QTest::addRow("leading = is no operator") << 5 << QStringLiteral("=5") << false;
    QTest::addRow("a decimal point") << 5 << QStringLiteral("5.5") << false;
    QTest::addRow("letters") << 5 << QStringLiteral("abc") << false;
    // Numbers are read as decimal only; with base detection "0x5" would be 5 and the row would
    // match.
    QTest::addRow("hexadecimal") << 5 << QStringLiteral("0x5") << false;
    QTest::addRow("operator alone") << 5 << QStringLiteral(">=") << false;
    // By arithmetic 5 is smaller, but the bound does not fit an integer, so the condition counts
    // as unreadable and fails.
    QTest::addRow("overflow") << 5 << QStringLiteral("<99999999999999999999") << false;
    QTest::addRow("a unit") << 5 << QStringLiteral("5年") << false;
}

void TestStaffRules::numericCondition()
{
    QFETCH(int, value);
    QFETCH(QString, condition);
    QFETCH(bool, holds);
    QCOMPARE(_evaluateNumericCondition(value, condition), holds);
}

void TestStaffRules::joinDateCondition_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("found");
    // The condition is compared with the date as text, so the unfinished "2020-" already finds the
    // whole year.
    QTest::addRow("year with dash") << QStringLiteral("2020-")
                                    << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::addRow("year and month") << QStringLiteral("2020-05") << QStringList{QStringLiteral("a")};
    // Dates are written with two-digit months, so "2020-5" is no part of "2020-05-09", although
    // May 2020 is in the list.
    QTest::addRow("one-digit month matches nothing") << QStringLiteral("2020-5") << QStringList{};
}

void TestStaffRules::joinDateCondition()
{
    QFETCH(QString, condition);
    QFETCH(QStringList, found);
    // The second and third persons are near misses for "2020-05": one joined on the 5th of another
    // month, the other in May of another year.
    const QList<Employee> all{person(QStringLiteral("a"), L("甲"), QDate(2020, 5, 9)),
                              person(QStringLiteral("b"), L("乙"), QDate(2020, 11, 5)),
                              person(QStringLiteral("c"), L("丙"), QDate(2019, 5, 20))};
    EmployeeConditions conditions;
    conditions.joinDate = condition;
    // The last argument is false, which leaves resigned staff out; nobody in this list has
    // resigned, so the date alone decides.
    QCOMPARE(idsOf(filterEmployees(all, conditions, false)), found);
}

void TestStaffRules::filterJoinsConditionsAndHidesResigned()
{
    // The third person is resigned and carries "EMP" in the middle of the id, which serves both
    // the hiding and the partial match below.
    QList<Employee> all{person(QStringLiteral("EMP001"), L("张三")),
                        person(QStringLiteral("EMP002"), L("李四")),
                        person(QStringLiteral("LZEMP003A"), L("张五"), QDate(2015, 6, 1), true)};
    all[1].gender = L("女");
    EmployeeConditions none;
    // Empty conditions restrict nothing, so the difference between these two results comes from
    // the flag alone.
    QCOMPARE(idsOf(filterEmployees(all, none, false)), texts({"EMP001", "EMP002"}));
    QCOMPARE(idsOf(filterEmployees(all, none, true)), texts({"EMP001", "EMP002", "LZEMP003A"}));

    EmployeeConditions id;
    // The text is trimmed, compared without regard to case and found anywhere in the id: with
    // resigned staff included, it also matches "LZEMP003A".
    id.id = QStringLiteral(" emp ");
    QCOMPARE(idsOf(filterEmployees(all, id, false)), texts({"EMP001", "EMP002"}));
    id.name = L("张");
    // Conditions are joined by "and": all three ids contain "emp", but 李四 fails the name.
    QCOMPARE(idsOf(filterEmployees(all, id, true)), texts({"EMP001", "LZEMP003A"}));
    EmployeeConditions gender;
    gender.gender = L("女");
    QCOMPARE(idsOf(filterEmployees(all, gender, false)), texts({"EMP002"}));
}

void TestStaffRules::sortByTextUsesCodeUnits()
{
    // 张 (U+5F20) before 李 (U+674E) by code units, the other way by pronunciation.
    QList<Employee> list{person(QStringLiteral("2"), L("李四")), person(QStringLiteral("1"), L("张三")),
                         person(QStringLiteral("3"), QStringLiteral("Zoe")),
                         person(QStringLiteral("4"), QStringLiteral("adam"))};
    sortEmployees(list, NameColumn, true);
    // Upper case comes before lower case, so "Zoe" (Z is U+005A) precedes "adam" (a is U+0061),
    // and both come before the Chinese names.
    QCOMPARE(idsOf(list), texts({"3", "4", "1", "2"}));
    sortEmployees(list, NameColumn, false);
    QCOMPARE(idsOf(list), texts({"2", "1", "4", "3"}));
}

void TestStaffRules::sortByDateAndNumberAndDescending()
{
    QList<Employee> list{person(QStringLiteral("b"), L("乙"), QDate(2001, 1, 2)),
                         person(QStringLiteral("a"), L("甲"), QDate(2010, 3, 4)),
                         person(QStringLiteral("c"), L("丙"), QDate(1999, 12, 31))};
    // As text the three values would ascend as "10", "100", "9"; by value they are 9, 10, 100.
    list[0].workInterruptionMonths = 10;
    list[1].workInterruptionMonths = 9;
    list[2].workInterruptionMonths = 100;
    // The join dates are 1999, 2001 and 2010 for c, b and a, and the sort changes the list in
    // place, so each later sort starts from the result of the one before.
    sortEmployees(list, JoinDateColumn, true);
    QCOMPARE(idsOf(list), texts({"c", "b", "a"}));
    // Numbers by value, not as text ("100" < "9" as text).
    sortEmployees(list, InterruptionColumn, false);
    QCOMPARE(idsOf(list), texts({"c", "b", "a"}));
    // An index outside the sortable columns sorts by id.
    sortEmployees(list, ActionsColumn, true);
    QCOMPARE(idsOf(list), texts({"a", "b", "c"}));
}

void TestStaffRules::workingYearsAndQuota_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("breakMonths");
    QTest::addColumn<int>("years");
    QTest::addColumn<int>("quota");
    // Only completed years count. One day short of the anniversary gives 19 years, and the quota
    // rises from 10 to 15 only at 20.
    QTest::addRow("a day before twenty years") << QDate(2020, 3, 14) << 0 << 19 << 10;
    QTest::addRow("twenty years to the day") << QDate(2020, 3, 15) << 0 << 20 << 15;
    // From 15 March 2000 to 14 March 2020 there are 239 full months; less 24 that leaves 215,
    // which is 17 full years.
    QTest::addRow("with 24 months of interruption") << QDate(2020, 3, 14) << 24 << 17 << 10;
    // 239 months less 300 would be negative; the years stop at zero, and zero years give no quota.
    QTest::addRow("interruption beyond the months worked") << QDate(2020, 3, 14) << 300 << 0 << 0;
    QTest::addRow("start in the future") << QDate(1999, 1, 1) << 0 << 0 << 0;
}

void TestStaffRules::workingYearsAndQuota()
{
    QFETCH(QDate, today);
    QFETCH(int, breakMonths);
    QFETCH(int, years);
    QFETCH(int, quota);
    const int computed = _calculateWorkingYears(QDate(2000, 3, 15), breakMonths, today);
    QCOMPARE(computed, years);
    // The quota is taken from the years just computed, not from the table's column, so the two
    // functions are checked as a chain.
    QCOMPARE(_calculateAnnualLeaveQuota(computed), quota);
}

void TestStaffRules::formChecks_data()
{
    QTest::addColumn<QString>("months");
    QTest::addColumn<bool>("refused");
    QTest::addRow("negative") << QStringLiteral("-3") << true;
    QTest::addRow("letters") << QStringLiteral("abc") << true;
    QTest::addRow("hexadecimal") << QStringLiteral("0x1F") << true;
    // A blank field is allowed and means no interruption, unlike "abc", which is refused.
    QTest::addRow("empty counts as 0") << QString() << false;
    QTest::addRow("zero") << QStringLiteral("0") << false;
    QTest::addRow("blanks around") << QStringLiteral(" 12 ") << false;
}

void TestStaffRules::formChecks()
{
    QFETCH(QString, months);
    QFETCH(bool, refused);
    // The fields are filled by position. The flag before the months says whether a start date was
    // chosen: with false, as in the empty form below, its message appears.
    EmployeeFormInput input{QStringLiteral("E1"), L("张三"), L("男"), L("技术部"),
                            L("工程师"),          L("员工"), true,    months};
    const QList<FormCheck> checks = checkEmployeeForm(input);
    QCOMPARE(checks.size(), refused ? 1 : 0);
    // The list is empty for accepted input, and first() may only be called on a list with an
    // element.
    if (refused) {
        QCOMPARE(checks.first().field, FormCheckField::Interruption);
        QCOMPARE(checks.first().message, L("请输入有效的月数"));
    }

    // An empty form names every required field in the form's order.
    QStringList messages;
    // An id of two blanks counts as missing. The checks do not stop at the first failure, so the
    // user sees all messages at once.
    for (const FormCheck& check :
         checkEmployeeForm({QStringLiteral("  "), {}, {}, {}, {}, {}, false, months}))
        messages.append(check.message);
    QStringList expected{L("请输入员工ID"), L("请输入姓名"), L("请选择性别"),        L("请输入部门"),
                         L("请输入职位"),   L("请输入身份"), L("请选择参加工作时间")};
    // The months come last in the form, so a refused value adds an eighth message after the seven
    // for missing fields.
    if (refused)
        expected.append(L("请输入有效的月数"));
    QCOMPARE(messages, expected);
}

void TestStaffRules::integersReadFromTheForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addRow("number") << QStringLiteral("19") << 19;
    QTest::addRow("empty") << QString() << 0;
    // Unreadable text and a real zero give the same result, so a caller that must tell them apart
    // needs the form check, which refuses "abc".
    QTest::addRow("unreadable") << QStringLiteral("abc") << 0;
    QTest::addRow("hexadecimal is unreadable") << QStringLiteral("0x1F") << 0;
}

void TestStaffRules::integersReadFromTheForm()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(integerOrZero(text), value);
}

void TestStaffRules::optionAdditionsAndIds()
{
    const QStringList departments{L("技术部")};
    // The new option is trimmed and put at the end; the existing ones keep their places. An empty
    // optional, as in the next two checks, means there is nothing to add, either because the
    // option exists or because the text is blank.
    QCOMPARE(withNewOption(departments, L(" 人事部 ")),
             std::optional<QStringList>({L("技术部"), L("人事部")}));
    QCOMPARE(withNewOption(departments, L("技术部")), std::nullopt);
    QCOMPARE(withNewOption(departments, QStringLiteral("  ")), std::nullopt);
    QCOMPARE(duplicateIdMessage(QStringLiteral("E1")), L("员工ID \"E1\" 已存在请使用其他ID"));
    // Ids are compared exactly, so "emp1" and "EMP1" can exist side by side, although the search
    // treats them alike.
    QVERIFY(idIsTaken({QStringLiteral("emp1")}, QStringLiteral("emp1")));
    QVERIFY(!idIsTaken({QStringLiteral("emp1")}, QStringLiteral("EMP1")));
    // The picker starts at 1990 unless the employee's own date is earlier. A date from 1985 moves
    // the start back so that it stays selectable; one from 2001 does not move it forward.
    QCOMPARE(hireDatePickerFirstDay(std::nullopt), QDate(1990, 1, 1));
    QCOMPARE(hireDatePickerFirstDay(QDate(1985, 7, 1)), QDate(1985, 7, 1));
    QCOMPARE(hireDatePickerFirstDay(QDate(2001, 7, 1)), QDate(1990, 1, 1));
}

// This main function creates a QCoreApplication, so the test needs no display. The moc output has
// to be included after it because the class with Q_OBJECT is declared in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestStaffRules)
#include "test_staff_rules.moc"
