/*
 * Checks what one click on the checkbox does to the stored list of members. Each data row puts a
 * text into the configuration table, or leaves the entry out, applies the click through the
 * database, and then compares the outcome, the members reported back and the text found in the
 * table afterwards. The decision has to rest on the list as stored at that moment, not on what a
 * form showed earlier. Rows that expect no change also check that the text was not rewritten.
 */
#include "core/fixture.h"
#include "core/wait.h"
#include "widgets/leave_registration/shift_flex_rules.h"

#include <QTest>

#include <optional>

using namespace leave_registration;
using corvane::test::Fixture;

// The checkbox's click against the stored list: read, decided and written in one job.
class TestShiftFlexClick : public QObject {
    Q_OBJECT

private slots:
    // A new fixture for each row, so a list stored by one row is not there for the next.
    void init() { _fixture.emplace(); }
    void cleanup() { _fixture.reset(); }

    void click_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>": no row
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("storedAfter");
        QTest::addRow("tick keeps a member added elsewhere meanwhile")
            << QStringLiteral(R"(["E01"])") << QStringLiteral("E07") << true << int(ShiftFlexChange::Added)
            << QStringList{QStringLiteral("E01"), QStringLiteral("E07")}
            << QStringLiteral(R"(["E01","E07"])");
        QTest::addRow("tick without a stored list")
            << QStringLiteral("<none>") << QStringLiteral("E07") << true << int(ShiftFlexChange::Added)
            << QStringList{QStringLiteral("E07")} << QStringLiteral(R"(["E07"])");
        // The text is not JSON. It counts as an empty list and is replaced, so E01 and E02 are not
        // carried over.
        QTest::addRow("tick over a damaged text")
            << QStringLiteral("E01,E02") << QStringLiteral("E07") << true << int(ShiftFlexChange::Added)
            << QStringList{QStringLiteral("E07")} << QStringLiteral(R"(["E07"])");
        // Matching ignores case, and the number 7 is reported as the text "7". The odd spacing in
        // the stored text must survive, which shows that nothing was written.
        QTest::addRow("tick when already stored in another case writes nothing")
            << QStringLiteral(R"([ "e07", 7 ])") << QStringLiteral("E07") << true
            << int(ShiftFlexChange::Unchanged) << QStringList{QStringLiteral("e07"), QStringLiteral("7")}
            << QStringLiteral(R"([ "e07", 7 ])");
        // " e07" matches E07 although it has a blank in front and another case, so both entries go
        // and E02 is left.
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
        // Without this insert the key has no row at all, which is a different case from an empty
        // list.
        if (stored != u"<none>")
            _fixture->exec(QStringLiteral("INSERT OR REPLACE INTO system_config (key, value) VALUES (?, ?)"),
                           {kShiftFlexMembersKey, stored});
        const ShiftFlexChange change =
            corvane::test::waitFor(applyShiftFlexClick(_fixture->database(), id, ticked));
        QCOMPARE(int(change.outcome), outcome);
        QCOMPARE(change.members, members);
        // Compared as text and not as a parsed list, so a rewrite that only changed the blanks
        // would show.
        QCOMPARE(corvane::test::waitFor(_fixture->database().getSystemConfig(kShiftFlexMembersKey))
                     .value_or(QString()),
                 storedAfter);
    }

private:
    std::optional<Fixture> _fixture;
};

QTEST_GUILESS_MAIN(TestShiftFlexClick)
#include "test_leave_registration_rules_shift_flex.moc"
