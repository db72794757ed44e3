/*
 * Pins when the weekly version check falls due and which time is recorded for it. Each row of
 * due_data() drives one run of due(), which records lastCheck in a store of its own if the row
 * asks for it and compares the answer at a chosen moment. A second test takes one file through
 * due, recorded, reopened and due again. The moment comes from setNow() and is passed in, so the
 * system clock plays no part.
 */
#include "core/errors.h"
#include "services/preferences_store.h"
#include "services/weekly_version_check.h"

#include <QTemporaryDir>
#include <QTest>

using corvane::PreferencesStore;

namespace {

// Has to be 64-bit: 30 * day is 2,592,000,000 ms, more than a 32-bit int holds.
const qint64 day = 24LL * 60 * 60 * 1000;
const qint64 lastCheck = 1'760'000'000'000; // October 2025

} // namespace

class TestWeeklyVersionCheck : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;

    // The moment the checks are asked at.
    qint64 _now = 0;

    void setNow(qint64 ms) { _now = ms; }

private slots:
    void due_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("due");

        QTest::addRow("no check recorded yet") << false << lastCheck << true;
        QTest::addRow("six days and 23 hours later") << true << lastCheck + 6 * day + 23 * 3'600'000 << false;
        QTest::addRow("one millisecond short of seven days") << true << lastCheck + 7 * day - 1 << false;
        QTest::addRow("exactly seven days later") << true << lastCheck + 7 * day << true;
        QTest::addRow("clock set back before the last check") << true << lastCheck - 30 * day << false;
        QTest::addRow("clock set back, still before last check plus seven days")
            << true << lastCheck + 3 * day << false;
    }
    void due()
    {
        QFETCH(bool, recorded);
        QFETCH(qint64, now);
        QFETCH(bool, due);

        // The rows share one directory, so the row name makes the file name; a common file would
        // carry a recorded check into a row that expects none.
        PreferencesStore prefs(
            _dir.filePath(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".ini")));
        if (recorded)
            corvane::recordVersionCheck(prefs, lastCheck);
        setNow(now);
        QCOMPARE(corvane::dueWeeklyVersionCheck(prefs, _now), due ? std::optional(now) : std::nullopt);
    }

    // The time taken when the check became due is what is recorded, and it postpones the
    // next check by seven days, also across a reopened store.
    void recordedTimePostponesTheNextCheck()
    {
        const QString path = _dir.filePath(QStringLiteral("record.ini"));
        setNow(lastCheck);
        {
            PreferencesStore prefs(path);
            const auto due = corvane::dueWeeklyVersionCheck(prefs, _now);
            QCOMPARE(due, std::optional(lastCheck));
            setNow(lastCheck + 5000); // the check itself took a while
            // *due is still lastCheck although _now is 5,000 ms further on; recording _now instead
            // would push the next check back by that much.
            corvane::recordVersionCheck(prefs, *due);
        }
        PreferencesStore reopened(path);
        QCOMPARE(reopened.getInteger(corvane::prefs::lastVersionCheckTs), std::optional(lastCheck));
        setNow(lastCheck + 7 * day - 1);
        QCOMPARE(corvane::dueWeeklyVersionCheck(reopened, _now), std::nullopt);
        setNow(lastCheck + 7 * day);
        QCOMPARE(corvane::dueWeeklyVersionCheck(reopened, _now), std::optional(lastCheck + 7 * day));
    }
};

QTEST_GUILESS_MAIN(TestWeeklyVersionCheck)
#include "test_weekly_version_check.moc"
