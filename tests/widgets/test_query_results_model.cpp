// The query results model over positions into the loaded records, and the table's height
// rule for very many rows.

#include "core/record_fixtures.h"
#include "gui/gui_test.h"
#include "widgets/data_query/query_results_model.h"

#include <QAbstractItemModelTester>
#include <QTextDocument>

#include <memory>

using namespace Qt::StringLiterals;
using corvane::test::leaveBetween;

// Checks what the results model hands to a view and how the view picks its row height. The model
// holds the shared query data plus a list of positions, so a test fills the data once and then
// shows, reorders or empties the rows by passing other positions. Cells are read through `data()`
// by role, while a model tester watches each reset. The height rule is a static function, checked
// from a table of row counts without building a view.
class TestQueryResultsModel final : public QObject {
    Q_OBJECT

private slots:
    void cellsOfTheResults()
    {
        Employee known;
        known.id = u"E1"_s;
        known.gender = u"女"_s;
        known.position = u"科员"_s;
        LeaveRecord revoked = leaveBetween(u"1"_s, u"E1"_s, u"甲"_s, {2024, 5, 6}, {2024, 5, 7}, 2);
        revoked.isRevoked = true;
        revoked.reason = u"<b>x</b>"_s;
        LeaveRecord caseOnly = leaveBetween(u"2"_s, u"e1"_s, u"甲"_s, {2024, 5, 8}, {2024, 5, 8}, 0.5);
        auto data = std::make_shared<const data_query::QueryData>(QList<Employee>{known},
                                                                  QList<LeaveRecord>{revoked, caseOnly});
        QueryResultsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Rows follow the positions, not the stored order: {1, 0} puts `caseOnly` in row 0 and
        // `revoked` in row 1.
        model.setResults(data, {1, 0});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 15);
        const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return model.data(model.index(row, column), role);
        };
        QCOMPARE(cell(1, QueryResultsModel::Gender).toString(), u"女"_s);
        QCOMPARE(cell(0, QueryResultsModel::Gender).toString(), QString()); // exact id only
        QCOMPARE(cell(1, QueryResultsModel::Days).toString(), u"2"_s);
        QCOMPARE(cell(1, QueryResultsModel::Reason).toString(), u"<b>x</b>"_s);
        // Qt draws a tooltip that looks like markup as rich text, so the reason has to arrive
        // escaped; otherwise the x would show in bold without its tags.
        QCOMPARE(cell(1, QueryResultsModel::Reason, Qt::ToolTipRole).toString(),
                 Qt::convertFromPlainText(u"<b>x</b>"_s, Qt::WhiteSpaceNormal));
        QVERIFY(cell(1, QueryResultsModel::LeaveType, QueryResultsModel::RevokedRole).toBool());
        QVERIFY(!cell(0, QueryResultsModel::LeaveType, QueryResultsModel::RevokedRole).toBool());
        QCOMPARE(model.headerData(13, Qt::Horizontal, Qt::DisplayRole).toString(), u"登记/修改时间"_s);
        model.setResults(data, {});
        QCOMPARE(model.rowCount(), 0);
    }

    void rowHeightUnderTheCap_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        QTest::addRow("few rows") << 10 << 48;
        QTest::addRow("the most rows of 48") << 349'000 << 48;
        QTest::addRow("half a million rows get lower") << 500'000 << 33;
        QTest::addRow("never below 24") << 2'000'000 << 24;
    }
    void rowHeightUnderTheCap()
    {
        QFETCH(int, rows);
        QFETCH(int, height);
        // The limit is 16777215 - 50 = 16777165 pixels for all rows together. 349000 rows get
        // 48.07, so 48; 500000 get 33.55, cut to 33; 2000000 would get 8 and are held at 24.
        QCOMPARE(QueryResultsView::rowHeightFor(rows, QWIDGETSIZE_MAX - 50), height);
    }
};

CORVANE_GUI_TEST_MAIN(TestQueryResultsModel)
#include "test_query_results_model.moc"
