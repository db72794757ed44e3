/*
 * Checks how the shift_flex member list is decoded, searched, changed and encoded, then runs the
 * same decision against the stored setting. The list functions are called directly with values,
 * while the click test goes through applyShiftFlexClick of the storage service and reads the
 * setting back from the database. The fixture is built before and dropped after each test run, and
 * the rows that expect no stored list rely on that.
 */
#include "core/fixture.h"
#include "core/wait.h"
#include "services/config_keys.h"
#include "services/shift_flex_members_internal.h"
#include "services/storage_service.h"

#include <QTest>

#include <optional>

using namespace shift_flex;
using corvane::test::Fixture;

// The member list's text form and membership tests, and a checkbox click against the
// stored list: read, decided and written in one job.
class TestShiftFlexMembers : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row, not just around each function, so every
    // row of click starts with its own fixture.
    void init() { _fixture.emplace(); }
    void cleanup() { _fixture.reset(); }

    void memberListText_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>" for a missing key
        QTest::addColumn<bool>("isList");
        QTest::addColumn<QStringList>("members");
        // A JSON number is taken over as its text, so 7 is expected back as "7"; only the outer
        // value has to be an array.
        QTest::addRow("texts and a number") << QStringLiteral(R"(["E01",7])") << true
                                            << QStringList{QStringLiteral("E01"), QStringLiteral("7")};
        QTest::addRow("empty list") << QStringLiteral("[]") << true << QStringList{};
        QTest::addRow("object") << QStringLiteral(R"({"a":1})") << false << QStringList{};
        QTest::addRow("not JSON") << QStringLiteral("E01,E02") << false << QStringList{};
        // The text is present here but empty, which is a different input from the missing key in
        // the next row; both decode to no list.
        QTest::addRow("empty text") << QString() << false << QStringList{};
        QTest::addRow("missing") << QStringLiteral("<none>") << false << QStringList{};
    }
    void memberListText()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isList);
        QFETCH(QStringList, members);
        // A data column holds plain QStrings, so the marker text stands for the missing value and
        // is turned into nullopt here.
        const std::optional<QString> text =
            stored == u"<none>" ? std::nullopt : std::optional<QString>(stored);
        const std::optional<QStringList> decoded = decodeMemberList(text);
        // has_value separates "[]", a valid list with no members, from undecodable text; the
        // value_or below would make the two look alike.
        QCOMPARE(decoded.has_value(), isList);
        QCOMPARE(decoded.value_or(QStringList{}), members);
    }

    void membershipTests()
    {
        const QStringList members = {QStringLiteral(" e07"), QStringLiteral("E01")};
        // Blanks are trimmed on both sides and case is ignored: " e07" and "E07 " both come down
        // to the same id.
        QVERIFY(_isShiftFlexMember(members, QStringLiteral("E07 ")));
        // A blank id is nobody's id, so it matches nothing, not even the empty entry in the next
        // check.
        QVERIFY(!_isShiftFlexMember(members, QStringLiteral("  ")));
        QVERIFY(!_isShiftFlexMember({QStringLiteral("")}, QString()));
        // isListedAsStored also ignores case but compares the stored entry untrimmed.
        QVERIFY(isListedAsStored(members, QStringLiteral("e01")));
        QVERIFY(!isListedAsStored(members, QStringLiteral("e07"))); // the stored entry has a blank
        // A true first argument is enough by itself, even with no members and a null id; with
        // false the member list decides.
        QVERIFY(_isShiftFlexActiveForCurrent(true, {}, QString()));
        QVERIFY(_isShiftFlexActiveForCurrent(false, members, QStringLiteral(" e01 ")));
        QVERIFY(!_isShiftFlexActiveForCurrent(false, members, QStringLiteral("E02")));
    }

    void shiftFlexChange()
    {
        const QStringList members = {QStringLiteral("e01"), QStringLiteral(" e07"), QStringLiteral("E07")};
        ShiftFlexChange present = decideShiftFlexChange(members, QStringLiteral("E01"), true);
        QCOMPARE(present.outcome, ShiftFlexChange::Unchanged);
        QCOMPARE(present.members, members);

        ShiftFlexChange added = decideShiftFlexChange(members, QStringLiteral("E09"), true);
        QCOMPARE(added.outcome, ShiftFlexChange::Added);
        // A new id goes to the end and the old entries keep their order, blanks and case.
        QCOMPARE(added.members, members + QStringList{QStringLiteral("E09")});

        // Unticking removes every entry the trimmed, case-blind test matches.
        ShiftFlexChange removed = decideShiftFlexChange(members, QStringLiteral("E07"), false);
        QCOMPARE(removed.outcome, ShiftFlexChange::Removed);
        QCOMPARE(removed.members, QStringList{QStringLiteral("e01")});
        QVERIFY(!_isShiftFlexMember(removed.members, QStringLiteral("E07")));

        // Unticking an id that no entry matches is no change, just like ticking one already
        // present.
        QCOMPARE(decideShiftFlexChange(members, QStringLiteral("E09"), false).outcome,
                 ShiftFlexChange::Unchanged);
        QCOMPARE(encodeMemberList(added.members), QStringLiteral(R"(["e01"," e07","E07","E09"])"));
    }

    void click_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>": no row
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("storedAfter");
        // The click hands over only the id and the tick, no list, so E01 survives because the
        // stored list is read when the click is applied.
        QTest::addRow("tick keeps a member added elsewhere meanwhile")
            << QStringLiteral(R"(["E01"])") << QStringLiteral("E07") << true << int(ShiftFlexChange::Added)
            << QStringList{QStringLiteral("E01"), QStringLiteral("E07")}
            << QStringLiteral(R"(["E01","E07"])");
        QTest::addRow("tick without a stored list")
            << QStringLiteral("<none>") << QStringLiteral("E07") << true << int(ShiftFlexChange::Added)
            << QStringList{QStringLiteral("E07")} << QStringLiteral(R"(["E07"])");
        // Text that does not decode counts as an empty list, so the tick replaces it and nothing
        // of "E01,E02" is kept.
        QTest::addRow("tick over a damaged text")
            << QStringLiteral("E01,E02") << QStringLiteral("E07") << true << int(ShiftFlexChange::Added)
            << QStringList{QStringLiteral("E07")} << QStringLiteral(R"(["E07"])");
        // The blanks inside the stored text are deliberate: encoding the list again would give
        // ["e07","7"], so an unchanged text shows that no write took place.
        QTest::addRow("tick when already stored in another case writes nothing")
            << QStringLiteral(R"([ "e07", 7 ])") << QStringLiteral("E07") << true
            << int(ShiftFlexChange::Unchanged) << QStringList{QStringLiteral("e07"), QStringLiteral("7")}
            << QStringLiteral(R"([ "e07", 7 ])");
        QTest::addRow("untick removes every matching entry and keeps the others")
            << QStringLiteral(R"([" e07","E02","E07"])") << QStringLiteral("E07") << false
            << int(ShiftFlexChange::Removed) << QStringList{QStringLiteral("E02")}
            << QStringLiteral(R"(["E02"])");
        QTest::addRow("untick of somebody removed elsewhere meanwhile writes nothing")
            << QStringLiteral(R"(["E02"])") << QStringLiteral("E07") << false
            << int(ShiftFlexChange::Unchanged) << QStringList{QStringLiteral("E02")}
            << QStringLiteral(R"(["E02"])");
    }
    void click()
    {
        QFETCH(QString, stored);
        QFETCH(QString, id);
        QFETCH(bool, ticked);
        QFETCH(int, outcome);
        QFETCH(QStringList, members);
        QFETCH(QString, storedAfter);
        if (stored != u"<none>")
            corvane::test::waitFor(
                _fixture->database().setSystemConfig(corvane::config::shiftFlexMembers, stored));
        const ShiftFlexChange change =
            corvane::test::waitFor(corvane::test::storage().applyShiftFlexClick(id, ticked));
        QCOMPARE(int(change.outcome), outcome);
        QCOMPARE(change.members, members);
        QCOMPARE(
            corvane::test::waitFor(_fixture->database().getSystemConfig(corvane::config::shiftFlexMembers))
                .value_or(QString()),
            storedAfter);
    }

private:
    std::optional<Fixture> _fixture;
};

QTEST_GUILESS_MAIN(TestShiftFlexMembers)
#include "test_shift_flex_members.moc"
