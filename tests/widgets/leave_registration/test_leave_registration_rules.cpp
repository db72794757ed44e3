/*
 * Checks the plain rule functions behind a leave registration form with fixed inputs: period
 * order, date picking, reading and printing day counts, the include-holidays tick, building
 * records and choosing labels. Table tests come in pairs: the _data slot fills rows, and Qt Test
 * runs the slot of the same name once per row, fetching columns by name. Inputs are built inside
 * each slot or by two small helpers, so no state passes between tests and each can run alone.
 * Within newRecord, one draft is changed step by step, so its checks depend on their order.
 */
#include "core/json.h"
#include "core/record_fixtures.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/leave_registration/leave_registration_rules_internal.h"

#include <QTest>

using namespace leave_registration;
using corvane::test::localMoment;

namespace {

// Fields not set here keep their defaults. The default department is the text newRecord expects to
// find copied into the record.
Employee employee(const QString& id, const QString& name,
                  const QString& department = QStringLiteral("财务部"))
{
    Employee e;
    e.id = id;
    e.name = name;
    e.department = department;
    return e;
}

// Lets a table hold an optional bool as a plain int column. Codes other than 1 that are not
// negative give false, so 2 would read the same as 0.
std::optional<bool> remembered(int code)
{
    // The explicit std::optional<bool> is needed because std::nullopt and a bool have no common
    // type for the conditional operator.
    return code < 0 ? std::nullopt : std::optional<bool>(code == 1);
}

} // namespace

// Qt Test finds tests through the meta-object, so a test has to be a private slot; an ordinary
// method would compile but not run.
class TestLeaveRegistrationRules : public QObject {
    Q_OBJECT

private slots:
    // The numbers give the periods an order, 上午 1, 下午 2, 全天 3. Unknown and null text both give 0,
    // below every known period.
    void periodToNumber()
    {
        QCOMPARE(_periodToNumber(QStringLiteral("上午")), 1);
        QCOMPARE(_periodToNumber(QStringLiteral("下午")), 2);
        QCOMPARE(_periodToNumber(QStringLiteral("全天")), 3);
        QCOMPARE(_periodToNumber(QStringLiteral("晚上")), 0);
        QCOMPARE(_periodToNumber(QString()), 0);
    }

    // Covers all nine pairs. A pair passes exactly when the start's number is not above the end's:
    // 下午 to 全天 is 2 to 3 and passes, 全天 to 下午 is 3 to 2 and fails.
    void sameDayOrder_data()
    {
        QTest::addColumn<QString>("startPeriod");
        QTest::addColumn<QString>("endPeriod");
        QTest::addColumn<bool>("passes");
        const QString am = QStringLiteral("上午"), pm = QStringLiteral("下午"), full = QStringLiteral("全天");
        QTest::addRow("上午 to 上午") << am << am << true;
        QTest::addRow("上午 to 下午") << am << pm << true;
        QTest::addRow("上午 to 全天") << am << full << true;
        QTest::addRow("下午 to 上午") << pm << am << false;
        QTest::addRow("下午 to 下午") << pm << pm << true;
        QTest::addRow("下午 to 全天") << pm << full << true;
        QTest::addRow("全天 to 上午") << full << am << false;
        QTest::addRow("全天 to 下午") << full << pm << false;
        QTest::addRow("全天 to 全天") << full << full << true;
    }
    void sameDayOrder()
    {
        QFETCH(QString, startPeriod);
        QFETCH(QString, endPeriod);
        QFETCH(bool, passes);
        const QDate day(2024, 3, 5);
        // Both ends are the same day, so the periods alone decide the result. The checks after it
        // reuse the row's periods, which shows that even 下午 to 上午 passes once the days differ or
        // one is missing.
        QCOMPARE(_validateDateAndPeriod(day, day, startPeriod, endPeriod), passes);
        // Different days, or a missing date, always pass.
        QVERIFY(_validateDateAndPeriod(day, day.addDays(1), startPeriod, endPeriod));
        QVERIFY(_validateDateAndPeriod(std::nullopt, day, startPeriod, endPeriod));
        QVERIFY(_validateDateAndPeriod(day, std::nullopt, startPeriod, endPeriod));
    }

    // In both fit checks the candidate day comes first and the opposite end second. Equal days
    // fit, and an opposite end that is not chosen yet sets no limit.
    void pickerOrderAndRange()
    {
        const QDate day(2024, 3, 5);
        QVERIFY(!endDateFits(QDate(2024, 3, 4), day));
        QVERIFY(endDateFits(day, day));
        QVERIFY(!startDateFits(QDate(2024, 3, 6), day));
        QVERIFY(startDateFits(QDate(2024, 3, 6), std::nullopt));
        // The chosen day wins over the fallback in the second argument, and the result is then
        // held within limits: 2019-06-01 moves up to 2020-01-01, and 2031-02-02 moves back to
        // 2030-01-01, the first day of that year and not its last.
        QCOMPARE(pickerInitialDay(std::nullopt, day), day);
        QCOMPARE(pickerInitialDay(QDate(2019, 6, 1), day), QDate(2020, 1, 1));
        QCOMPARE(pickerInitialDay(std::nullopt, QDate(2031, 2, 2)), QDate(2030, 1, 1));
        QCOMPARE(dayText(day), QStringLiteral("2024-03-05"));
        QCOMPARE(dayText(std::nullopt), QString());
    }

    void daysReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("value");
        QTest::addRow("plain") << QStringLiteral("2") << true << 2.0;
        QTest::addRow("blanks around") << QStringLiteral(" 2 ") << true << 2.0;
        QTest::addRow("half") << QStringLiteral("1.5") << true << 1.5;
        // Number parsers may accept the words inf and nan, so a successful parse is not enough;
        // the reader must also turn down values that are not finite.
        QTest::addRow("inf") << QStringLiteral("inf") << false << 0.0;
        QTest::addRow("nan") << QStringLiteral("nan") << false << 0.0;
        QTest::addRow("overflow to infinity") << QStringLiteral("1e999") << false << 0.0;
        QTest::addRow("letters") << QStringLiteral("abc") << false << 0.0;
        QTest::addRow("empty") << QString() << false << 0.0;
    }
    void daysReader()
    {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(double, value);
        QCOMPARE(readDays(text).has_value(), reads);
        // Unreadable text gives 0 here, so this call cannot tell "abc" from "0"; readDays can.
        // Expecting 0.0 demands an exact zero, because the fuzzy double comparison allows no
        // margin around it.
        QCOMPARE(daysOrZero(text), value);
    }

    void daysValidator_data()
    {
        QTest::addColumn<bool>("datesSet");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addRow("positive") << true << QStringLiteral("0.5") << QString();
        // Zero is refused like a negative number, so the count must be strictly positive.
        QTest::addRow("zero") << true << QStringLiteral("0") << kDaysInvalid;
        QTest::addRow("negative") << true << QStringLiteral("-1") << kDaysInvalid;
        QTest::addRow("not a number") << true << QStringLiteral("abc") << kDaysInvalid;
        QTest::addRow("infinite") << true << QStringLiteral("inf") << kDaysInvalid;
        // Blanks count as nothing typed and get the "required" text, while "abc" gets the
        // "invalid" one.
        QTest::addRow("blanks only") << true << QStringLiteral("   ") << kDaysRequired;
        QTest::addRow("without dates anything passes") << false << QStringLiteral("abc") << QString();
    }
    void daysValidator()
    {
        QFETCH(bool, datesSet);
        QFETCH(QString, text);
        QFETCH(QString, error);
        // An empty expected text stands for no error, since a missing result is turned into an
        // empty string before comparing.
        QCOMPARE(daysFieldError(datesSet, text).value_or(QString()), error);
    }

    void numberTexts()
    {
        // The field text keeps one decimal for whole numbers, while the preview text drops
        // decimals for them and otherwise prints two.
        QCOMPARE(daysFieldText(2), QStringLiteral("2.0"));
        QCOMPARE(daysFieldText(1.5), QStringLiteral("1.5"));
        QCOMPARE(previewNumberText(10), QStringLiteral("10"));
        QCOMPARE(previewNumberText(1.5), QStringLiteral("1.50"));
        QCOMPARE(previewNumberText(2.25), QStringLiteral("2.25"));
        // 0.125 is exact in binary and lies halfway between 0.12 and 0.13, so this row fixes the
        // rounding of ties: away from zero, not to the even digit.
        QCOMPARE(previewNumberText(0.125), QStringLiteral("0.13"));
        QCOMPARE(previewNumberText(-1.5), QStringLiteral("-1.50"));
    }

    // Memory codes: -1 nothing remembered, 0 false, 1 true.
    void includeHolidays_data()
    {
        // One table serves four functions, and rule selects which one runs. Some columns do not
        // reach every function: current is not passed for "type" and "edit", and member is not
        // passed for "untick".
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("type"); // "" for none chosen
        QTest::addColumn<int>("memory");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("expected");
        const QString annual = QStringLiteral("年假"), home = QStringLiteral("探亲假"),
                      sick = QStringLiteral("病假");
        QTest::addRow("type change: 探亲假 ticks")
            << QStringLiteral("type") << home << 0 << false << false << true;
        QTest::addRow("type change: remembered")
            << QStringLiteral("type") << annual << 1 << false << false << true;
        // With nothing remembered, a type change and an untick both end unticked, but a lookup
        // keeps the current tick, as its own row below shows.
        QTest::addRow("type change: nothing remembered unticks")
            << QStringLiteral("type") << annual << -1 << true << false << false;
        // Membership outweighs the memory: false is remembered, yet the box ends ticked.
        QTest::addRow("type change: member ticks")
            << QStringLiteral("type") << sick << 0 << false << true << true;
        QTest::addRow("lookup: member ticks")
            << QStringLiteral("lookup") << sick << 0 << false << true << true;
        QTest::addRow("lookup: remembered")
            << QStringLiteral("lookup") << sick << 0 << true << false << false;
        QTest::addRow("lookup: nothing remembered keeps")
            << QStringLiteral("lookup") << sick << -1 << true << false << true;
        // For 探亲假 the lookup returns the current tick and ignores the remembered false.
        QTest::addRow("lookup: 探亲假 keeps")
            << QStringLiteral("lookup") << home << 0 << true << false << true;
        QTest::addRow("lookup: no type keeps")
            << QStringLiteral("lookup") << QStringLiteral("") << 0 << true << false << true;
        QTest::addRow("untick: remembered")
            << QStringLiteral("untick") << annual << 1 << false << false << true;
        QTest::addRow("untick: nothing remembered unticks")
            << QStringLiteral("untick") << annual << -1 << true << false << false;
        QTest::addRow("untick: 探亲假 keeps")
            << QStringLiteral("untick") << home << 0 << true << false << true;
        QTest::addRow("edit: 产假 ticks whatever remembered")
            << QStringLiteral("edit") << QStringLiteral("产假") << 0 << false << false << true;
        QTest::addRow("edit: nothing remembered")
            << QStringLiteral("edit") << sick << -1 << true << false << false;
        QTest::addRow("edit: member") << QStringLiteral("edit") << sick << 0 << false << true << true;
    }
    void includeHolidays()
    {
        QFETCH(QString, rule);
        QFETCH(QString, type);
        QFETCH(int, memory);
        QFETCH(bool, current);
        QFETCH(bool, member);
        QFETCH(bool, expected);
        // The lookup and untick rules accept a missing type, so the empty table text becomes
        // std::nullopt for them; the other two receive the text itself.
        const std::optional<QString> chosen = type.isEmpty() ? std::nullopt : std::optional<QString>(type);
        bool result = false;
        // Any name other than the first three falls through to the edit rule, so a new rule name
        // in the table needs its own branch here.
        if (rule == u"type")
            result = includeHolidaysOnTypeChange(type, remembered(memory), member);
        else if (rule == u"lookup")
            result = includeHolidaysAfterLookup(chosen, remembered(memory), current, member);
        else if (rule == u"untick")
            result = includeHolidaysAfterUntick(chosen, remembered(memory), current);
        else
            result = includeHolidaysForEdit(type, remembered(memory), member);
        QCOMPARE(result, expected);
    }

    // The arguments are the type, the memory, the current tick, the membership, which may be
    // unknown, and whether a record is being edited.
    void includeHolidaysAfterReload()
    {
        const QString annual = QStringLiteral("年假"), personal = QStringLiteral("事假");
        // "年假", memory false, a member's id typed, not editing: ticked.
        QVERIFY(includeHolidaysAfterLoad(annual, false, false, true, false));
        // Editing "事假" for a member with nothing remembered: unchanged.
        QVERIFY(!includeHolidaysAfterLoad(personal, std::nullopt, false, true, true));
        // Differs from the call before it only in the current tick; the two together show that the
        // tick is handed back, not set to a fixed value.
        QVERIFY(includeHolidaysAfterLoad(personal, std::nullopt, true, true, true));
        // Editing "年假" for a member: ticked.
        QVERIFY(includeHolidaysAfterLoad(annual, false, false, true, true));
        // "探亲假": the memory is ignored.
        QVERIFY(includeHolidaysAfterLoad(QStringLiteral("探亲假"), false, true, std::nullopt, false));
        // The box is locked for 探亲假 and while no type is chosen.
        QVERIFY(!_isIncludeHolidaysEnabled(QStringLiteral("探亲假")));
        QVERIFY(!_isIncludeHolidaysEnabled(std::nullopt));
        QVERIFY(_isIncludeHolidaysEnabled(annual));
    }

    void newRecord()
    {
        const Employee staff = employee(QStringLiteral("E01"), QStringLiteral("张伟"));
        // Values are given by position: type, span, days, reason, revocation flag. Reordering the
        // struct's members would silently change or break this.
        LeaveDraft draft{
            QStringLiteral("事假"),
            {QDate(2024, 3, 5), QStringLiteral("下午"), QDate(2024, 3, 6), QStringLiteral("全天")},
            1.5,
            QStringLiteral("  家中有事 "),
            false};
        const corvane::Moment now = localMoment(2024, 3, 1, 9, 30, 0, 250);
        LeaveRecord record = buildNewRecord(draft, staff, QStringLiteral("clerk"), now);
        // The id is the given moment in epoch milliseconds written as decimal text, so it depends
        // on the time passed in and not on a clock read inside.
        QCOMPARE(record.id, QString::number(now.dateTime().toMSecsSinceEpoch()));
        QCOMPARE(record.employeeId, QStringLiteral("E01"));
        QCOMPARE(record.department, QStringLiteral("财务部"));
        QCOMPARE(record.startDate, corvane::Moment::fromDate(QDate(2024, 3, 5)));
        QCOMPARE(record.endPeriod, QStringLiteral("全天"));
        QCOMPARE(record.days, 1.5);
        QCOMPARE(record.reason, QStringLiteral("家中有事"));
        QCOMPARE(record.isRevoked, false);
        // The fallback makes a missing value fail the comparison, where dereferencing an empty
        // optional would be undefined behaviour.
        QCOMPARE(record.editedBy.value_or(QString()), QStringLiteral("clerk"));
        QCOMPARE(record.editedAt.value_or(corvane::Moment()), now);
        QVERIFY(!record.createdAt);

        // From here the same draft is a revocation. A typed reason is trimmed and the marker text
        // follows it after a full-width semicolon; a blank reason leaves the marker alone, without
        // the semicolon.
        draft.isRevocation = true;
        QCOMPARE(buildNewRecord(draft, staff, QStringLiteral("clerk"), now).reason,
                 QStringLiteral("家中有事；撤销请休假记录"));
        draft.reason = QStringLiteral("  ");
        LeaveRecord revocation = buildNewRecord(draft, staff, QStringLiteral("clerk"), now);
        QCOMPARE(revocation.reason, QStringLiteral("撤销请休假记录"));
        QVERIFY(revocation.isRevoked);
        QCOMPARE(revocation.days, 1.5); // revocations keep positive days

        // The draft is still the revocation with a blank reason. The id is handed in, and as
        // neither a user nor a time is given, the three stamp fields stay empty.
        LeaveRecord edited = buildEditedRecord(draft, staff, QStringLiteral("42"));
        QCOMPARE(edited.id, QStringLiteral("42"));
        QCOMPARE(edited.reason, QString()); // an edited revocation keeps its reason as typed
        QVERIFY(!edited.editedBy && !edited.editedAt && !edited.createdAt);
    }

    void unchangedEdit_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("unchanged");
        QTest::addRow("nothing") << QStringLiteral("") << true;
        QTest::addRow("blanks around the reason") << QStringLiteral("reason blanks") << true;
        // The slot adds 1e-10, which is below the tolerance of 1e-9, so the day counts still count
        // as equal.
        QTest::addRow("days within 1e-9") << QStringLiteral("days tiny") << true;
        QTest::addRow("days") << QStringLiteral("days") << false;
        QTest::addRow("reason") << QStringLiteral("reason") << false;
        QTest::addRow("end period") << QStringLiteral("end period") << false;
        QTest::addRow("start day") << QStringLiteral("start day") << false;
        QTest::addRow("type") << QStringLiteral("type") << false;
        // The draft is untouched, but the record holds the old name and the employee now has a new
        // one, so the edit counts as a change.
        QTest::addRow("employee renamed since") << QStringLiteral("name") << false;
    }
    void unchangedEdit()
    {
        QFETCH(QString, change);
        QFETCH(bool, unchanged);
        Employee staff = employee(QStringLiteral("E01"), QStringLiteral("张伟"));
        LeaveDraft draft{
            QStringLiteral("年假"),
            {QDate(2024, 3, 5), QStringLiteral("全天"), QDate(2024, 3, 6), QStringLiteral("下午")},
            2,
            QStringLiteral("休假"),
            false};
        // The baseline must be built before the change is applied; built afterwards, it would
        // contain the change and each row would look unchanged.
        const LeaveRecord editing = buildEditedRecord(draft, staff, QStringLiteral("7"));
        if (change == u"reason blanks")
            draft.reason = QStringLiteral(" 休假  ");
        else if (change == u"days tiny")
            draft.days += 1e-10;
        else if (change == u"days")
            draft.days = 3;
        else if (change == u"reason")
            draft.reason = QStringLiteral("另有安排");
        else if (change == u"end period")
            draft.span.endPeriod = QStringLiteral("上午");
        else if (change == u"start day")
            draft.span.startDate = QDate(2024, 3, 4);
        else if (change == u"type")
            draft.leaveType = QStringLiteral("事假");
        else if (change == u"name")
            staff.name = QStringLiteral("张伟伟");
        QCOMPARE(editUnchanged(editing, staff, draft), unchanged);
    }

    // Editing takes priority over revoking in the submit label, and for an edit the revocation
    // flag still selects the wording of the saved message.
    void labelsAndBanners()
    {
        QCOMPARE(submitLabel(true, true), QStringLiteral("更新记录"));
        QCOMPARE(submitLabel(false, true), QStringLiteral("提交撤销"));
        QCOMPARE(submitLabel(false, false), QStringLiteral("提交表单"));
        QCOMPARE(formTitle(true), QStringLiteral("编辑请假记录"));
        QCOMPARE(savedMessage(SubmissionCase::Edit, true), QStringLiteral("撤销请假记录更新成功"));
        QCOMPARE(savedMessage(SubmissionCase::Edit, false), QStringLiteral("请假记录更新成功"));
        QCOMPARE(savedMessage(SubmissionCase::NewLeave, false), QStringLiteral("请假申请提交成功"));
        QCOMPARE(savedMessage(SubmissionCase::NewRevocation, true), QStringLiteral("撤销请假申请成功"));
        QCOMPARE(submissionCase(true, false), SubmissionCase::Edit);
        QCOMPARE(submissionCase(false, true), SubmissionCase::NewRevocation);
        QCOMPARE(deleteConfirmText(QStringLiteral("张伟")), QStringLiteral("确定要删除 张伟 的请假记录吗？"));
    }
};

// Runs without a GUI application, as no widget is created. The moc output is included below
// because the Q_OBJECT class is declared in this source file, and its meta-object code would
// otherwise not be built in.
QTEST_GUILESS_MAIN(TestLeaveRegistrationRules)
#include "test_leave_registration_rules.moc"
