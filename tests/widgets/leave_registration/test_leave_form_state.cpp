// The registration form's state without a widget: its transitions, its signals and the two
// timed lines.

#include "core/json.h"
#include "core/record_fixtures.h"
#include "widgets/leave_registration/leave_form_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace leave_registration;
using corvane::Json;
using corvane::test::localMoment;

Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

const QString kAnnual = QStringLiteral("年假");
const QString kPersonal = QStringLiteral("事假");

LoadedLists lists(const QStringList& members, Json memory = Json::object())
{
    LoadedLists loaded;
    Employee e;
    e.id = QStringLiteral("E01");
    e.name = QStringLiteral("张三");
    loaded.employees = {e};
    loaded.leaveTypes = {kAnnual, kPersonal, kHomeLeave};
    loaded.includeHolidaysMemory = std::move(memory);
    loaded.shiftFlexMemberIds = members;
    return loaded;
}

LeaveRecord record(const QString& type, bool revoked = false)
{
    LeaveRecord r;
    r.id = QStringLiteral("17");
    r.employeeId = QStringLiteral("E01");
    r.employeeName = QStringLiteral("张三");
    r.leaveType = type;
    r.startDate = localMoment(2024, 3, 5);
    r.startPeriod = kAfternoon;
    r.endDate = localMoment(2024, 3, 6);
    r.endPeriod = kMorning;
    r.days = 1;
    r.isRevoked = revoked;
    return r;
}

} // namespace

class TestLeaveFormState : public QObject {
    Q_OBJECT

private slots:
    // The reload's step that takes the lists: membership of the typed id, and the
    // include-holidays choice after it.
    void takeLoad_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<QString>("typedId");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("treatAsShiftFlex");
        QTest::addColumn<bool>("includeHolidays");
        QTest::addRow("member, memory says false, not editing")
            << false << kAnnual << QStringLiteral(R"({"年假":false})") << QStringLiteral(" e01 ") << false
            << true << true;
        QTest::addRow("member editing another type than 年假 keeps the choice")
            << true << kPersonal << QStringLiteral("{}") << QStringLiteral("E01") << false << true << false;
        QTest::addRow("no member, the memory's value")
            << false << kAnnual << QStringLiteral(R"({"年假":true})") << QStringLiteral("E09") << false
            << false << true;
        QTest::addRow("探亲假 ignores the memory")
            << false << kHomeLeave << QStringLiteral(R"({"探亲假":false})") << QStringLiteral("E09") << true
            << false << true;
        QTest::addRow("a memory that is no object counts as empty")
            << false << kAnnual << QStringLiteral("[true]") << QString() << false << false << false;
    }
    void takeLoad()
    {
        QFETCH(bool, editing);
        QFETCH(QString, type);
        QFETCH(QString, memory);
        QFETCH(QString, typedId);
        QFETCH(bool, before);
        QFETCH(bool, treatAsShiftFlex);
        QFETCH(bool, includeHolidays);
        LeaveFormState state;
        if (editing) {
            QVERIFY(state.loadRecordForEdit(record(type)));
        } else {
            state.chooseLeaveType(type);
            state.chooseIncludeHolidays(before);
        }
        state.setText(&FormTexts::employeeId, typedId);
        state.takeLoad(lists({QStringLiteral("E01")}, corvane::parseJson(memory)));
        QCOMPARE(state.treatAsShiftFlex(), treatAsShiftFlex);
        QCOMPARE(state.includeHolidays(), includeHolidays);
        QVERIFY(state.lists().includeHolidaysMemory().is_object());
        QCOMPARE(state.lists().employees().size(), 1);
    }

    // Only the types whose box is enabled are remembered.
    void includeHolidaysMemory()
    {
        LeaveFormState state;
        state.takeLoad(lists({}));
        state.chooseLeaveType(kAnnual);
        state.chooseIncludeHolidays(true);
        state.chooseLeaveType(kPersonal);
        QVERIFY(!state.includeHolidays());
        state.chooseLeaveType(kAnnual);
        QVERIFY(state.includeHolidays());
        state.chooseLeaveType(kHomeLeave);
        state.chooseIncludeHolidays(false);
        QCOMPARE(corvane::dumpJson(state.lists().includeHolidaysMemory()),
                 QStringLiteral(R"({"年假":true})"));
        // A typed member ticks it whatever the type.
        state.takeLoad(lists({QStringLiteral("E01")}));
        state.setText(&FormTexts::employeeId, QStringLiteral("E01"));
        state.chooseLeaveType(kPersonal);
        QVERIFY(state.includeHolidays());
    }

    // A day that does not fit the other one, and a same-day order that fails, empty both.
    void datesAndPeriods()
    {
        LeaveFormState state;
        QVERIFY(state.chooseDate(true, QDate(2024, 3, 5)));
        QVERIFY(!state.chooseDate(false, QDate(2024, 3, 4)));
        QCOMPARE(state.startDate(), std::nullopt);
        QCOMPARE(state.endDate(), std::nullopt);

        QVERIFY(state.chooseDate(true, QDate(2024, 3, 5)));
        QVERIFY(state.chooseDate(false, QDate(2024, 3, 5)));
        state.choosePeriod(true, kAfternoon);
        state.choosePeriod(false, QString());
        QCOMPARE(state.endPeriod(), kFullDay);
        QVERIFY(state.checkDateAndPeriod());
        state.choosePeriod(false, kMorning);
        QVERIFY(!state.checkDateAndPeriod());
        QCOMPARE(state.startDate(), std::nullopt);
        QCOMPARE(state.endDate(), std::nullopt);
        QCOMPARE(state.startPeriod(), kAfternoon); // the periods stay
    }

    // The end of a click on the shift/flexible-work box for the typed member E01, with
    // "年假" chosen and remembered unticked.
    void shiftFlexClickDone_data()
    {
        QTest::addColumn<bool>("value");
        QTest::addColumn<std::optional<QStringList>>("stored");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<bool>("includeHolidays");
        const QStringList e01{QStringLiteral("E01")};
        QTest::addRow("ticked and stored")
            << true << std::optional<QStringList>({QStringLiteral("E02"), e01[0]})
            << QStringList{QStringLiteral("E02"), e01[0]} << true;
        QTest::addRow("ticked, the job failed") << true << std::optional<QStringList>() << e01 << true;
        QTest::addRow("unticked and removed: the remembered choice")
            << false << std::optional<QStringList>(QStringList{}) << QStringList{} << false;
        QTest::addRow("unticked, still listed in another spelling: unchanged")
            << false << std::optional<QStringList>({QStringLiteral(" e01")})
            << QStringList{QStringLiteral(" e01")} << true;
        QTest::addRow("unticked, the job failed: unchanged")
            << false << std::optional<QStringList>() << e01 << true;
    }
    void shiftFlexClickDone()
    {
        QFETCH(bool, value);
        QFETCH(std::optional<QStringList>, stored);
        QFETCH(QStringList, members);
        QFETCH(bool, includeHolidays);
        LeaveFormState state;
        state.takeLoad(
            lists({QStringLiteral("E01")}, corvane::parseJson(QStringLiteral(R"({"年假":false})"))));
        state.setText(&FormTexts::employeeId, QStringLiteral("E01"));
        state.chooseLeaveType(kAnnual);
        QVERIFY(state.includeHolidays()); // a member counts calendar days
        state.chooseTreatAsShiftFlex(value);
        state.shiftFlexClickDone(value, QStringLiteral("E01"), stored);
        QCOMPARE(state.lists().shiftFlexMemberIds(), members);
        QCOMPARE(state.includeHolidays(), includeHolidays);
        QCOMPARE(state.treatAsShiftFlex(), value);
    }

    // An edit load, a count started before it, and clearing the form.
    void editLoadAndClear()
    {
        LeaveFormState state;
        state.takeLoad(lists({}, corvane::parseJson(QStringLiteral(R"({"探亲假":false})"))));
        const qint64 count = state.startCount();
        QVERIFY(state.isCurrentCount(count));
        QVERIFY(state.loadRecordForEdit(record(kHomeLeave, true))); // no member: read the list again
        QVERIFY(!state.isCurrentCount(count));
        QVERIFY(state.isEditMode());
        QCOMPARE(state.editedId(), std::optional<QString>(QStringLiteral("17")));
        QCOMPARE(state.selectedLeaveType(), std::optional<QString>(kHomeLeave));
        QCOMPARE(state.startDate(), std::optional<QDate>(QDate(2024, 3, 5)));
        QCOMPARE(state.startPeriod(), kAfternoon);
        QCOMPARE(state.endPeriod(), kMorning);
        QVERIFY(state.isRevocation());
        QVERIFY(state.includeHolidays()); // 探亲假 whatever the memory says
        // The record's texts go into the form with it.
        QCOMPARE(state.texts().employeeId, QStringLiteral("E01"));
        QCOMPARE(state.texts().employeeName, QStringLiteral("张三"));
        QCOMPARE(state.texts().leaveDays, QStringLiteral("1.0"));

        // The list read again lists the employee, compared as stored.
        state.takeMembersForEdit({QStringLiteral("e01")}, QStringLiteral("E01"));
        QVERIFY(state.treatAsShiftFlex());

        state.setText(&FormTexts::leaveDays, QStringLiteral(" 1.5 "));
        state.setText(&FormTexts::reason, QStringLiteral(" 事由 "));
        const LeaveDraft draft = leaveDraft(state);
        QCOMPARE(draft.days, 1.5);
        QCOMPARE(draft.reason, QStringLiteral(" 事由 "));
        QCOMPARE(draft.span.endDate, QDate(2024, 3, 6));
        QVERIFY(draft.isRevocation);
        state.setText(&FormTexts::employeeId, QStringLiteral(" E01 "));
        const PreviewInputs inputs = previewInputs(state);
        QCOMPARE(inputs.form.typed.id, QStringLiteral("E01")); // the typed texts trimmed
        QCOMPARE(inputs.form.typed.name, QStringLiteral("张三"));
        QCOMPARE(inputs.daysText, QStringLiteral(" 1.5 "));
        QCOMPARE(inputs.editedId, std::optional<QString>(QStringLiteral("17")));
        QCOMPARE(inputs.form.leaveType, std::optional<QString>(kHomeLeave));

        const qint64 later = state.startCount();
        state.clear();
        QVERIFY(!state.isCurrentCount(later));
        QVERIFY(!state.isEditMode());
        QCOMPARE(state.editedId(), std::nullopt);
        QCOMPARE(state.selectedLeaveType(), std::nullopt);
        QCOMPARE(state.startPeriod(), kFullDay);
        QVERIFY(!state.includeHolidays() && !state.isRevocation() && !state.treatAsShiftFlex());
        QCOMPARE(state.texts(), FormTexts{});
        // The lists and the memory stay.
        QCOMPARE(state.lists().shiftFlexMemberIds(), QStringList{QStringLiteral("e01")});
        QCOMPARE(corvane::dumpJson(state.lists().includeHolidaysMemory()),
                 QStringLiteral(R"({"探亲假":false})"));
    }

    // The owners follow the state: every transition says so, a text set to what it already
    // is does not, and only a load's lists are announced as such.
    void announcesItsChanges()
    {
        LeaveFormState state;
        QSignalSpy changed(&state, &LeaveFormState::changed);
        QSignalSpy lists(&state, &LeaveFormState::listsChanged);
        state.setText(&FormTexts::reason, QStringLiteral("事由"));
        state.setText(&FormTexts::reason, QStringLiteral("事由"));
        QCOMPARE(changed.size(), 1);
        state.chooseLeaveType(kAnnual);
        state.shiftFlexClickDone(true, QStringLiteral("E01"), QStringList{QStringLiteral("E01")});
        QCOMPARE(changed.size(), 3);
        QCOMPARE(lists.size(), 0);
        state.takeLoad(::lists({}));
        QCOMPARE(changed.size(), 4);
        QCOMPARE(lists.size(), 1);
    }

    // A newer line of a kind replaces the older one, whose timer then changes nothing; an
    // error line holds the submit button for its own time, even once a preview emptied it.
    void previewLines()
    {
        PreviewLinesState lines;
        const qint64 firstInfo = lines.showInfo(QStringLiteral("a"));
        const qint64 secondInfo = lines.showInfo(QStringLiteral("b"));
        QVERIFY(!lines.expireInfo(firstInfo));
        QCOMPARE(lines.info(), std::optional<QString>(QStringLiteral("b")));

        const qint64 error = lines.showError(QStringLiteral("e"));
        QVERIFY(lines.blocksSubmit());
        PreviewLinesState::Applied applied = lines.apply({.clearBoth = true});
        QVERIFY(applied.changed);
        QVERIFY(!lines.hasInfo() && !lines.hasError());
        QVERIFY(lines.blocksSubmit());
        QVERIFY(!lines.apply({.clearBoth = true}).changed);
        QVERIFY(lines.expireInfo(secondInfo)); // info and error timers are apart
        QVERIFY(lines.expireError(error));
        QVERIFY(!lines.blocksSubmit());

        // The lapsed parental entitlement's lines: the error emptied and the block lifted,
        // then an info line; a balance too small gives both lines.
        lines.showError(QStringLiteral("e2"));
        applied = lines.apply({.clearError = true, .unblock = true, .info = QStringLiteral("i")});
        QVERIFY(!lines.blocksSubmit());
        QVERIFY(applied.info && !applied.error);
        applied =
            lines.apply({.clearError = true, .info = QStringLiteral("i2"), .error = QStringLiteral("e3")});
        QVERIFY(applied.info && applied.error);
        QCOMPARE(lines.error(), std::optional<QString>(QStringLiteral("e3")));
        QVERIFY(lines.blocksSubmit());
    }
};

QTEST_GUILESS_MAIN(TestLeaveFormState)
#include "test_leave_form_state.moc"
