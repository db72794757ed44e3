/*
 * Checks which leave type names always include holidays, one table row per name, where the whole
 * name has to match exactly.
 */
#include "models/leave_types.h"

#include <QTest>

class TestLeaveTypes : public QObject {
    Q_OBJECT

private slots:
    void alwaysIncludesHolidays_data()
    {
        QTest::addColumn<QString>("leaveType");
        QTest::addColumn<bool>("always");

        QTest::addRow("探亲假") << QStringLiteral("探亲假") << true;
        QTest::addRow("产假") << QStringLiteral("产假") << true;
        // 陪产假 ends in 产假, so a test for a substring or suffix would wrongly accept it.
        QTest::addRow("陪产假 holds 产假") << QStringLiteral("陪产假") << false;
        QTest::addRow("年假") << QStringLiteral("年假") << false;
        QTest::addRow("blanks are not trimmed") << QStringLiteral(" 产假") << false;
        QTest::addRow("none") << QString() << false;
    }

    void alwaysIncludesHolidays()
    {
        QFETCH(QString, leaveType);
        QFETCH(bool, always);
        QCOMPARE(leave_types::alwaysIncludesHolidays(leaveType), always);
    }
};

QTEST_GUILESS_MAIN(TestLeaveTypes)
#include "test_leave_types.moc"
