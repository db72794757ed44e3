// The statistics card on its own: of two computations that overlap, which one is shown.

#include "gui/gui_test.h"
#include "gui/registration_tab_test.h"
#include "widgets/data_query/query_state.h"
#include "widgets/data_query/query_statistics_panel.h"
#include "widgets/data_query/query_statistics_view.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QThreadPool>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace corvane::test;
using namespace data_query;

namespace {

// Holds one computation's reads until it opens.
class Gate final : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Counts in `resumed` when the gate has opened; the panel goes on from there at once.
QCoro::Task<QueryStatisticsReads> heldReads(QPointer<Gate> gate, int* resumed)
{
    if (gate)
        co_await qCoro(gate.data(), &Gate::opened);
    ++*resumed;
    co_return QueryStatisticsReads{};
}

// Lets every computation that has left the reads end and deliver its outcome: the
// computations run on the global pool, their outcomes come back as posted events.
void settle()
{
    QTRY_VERIFY(QThreadPool::globalInstance()->waitForDone(0));
    QCoreApplication::sendPostedEvents();
}

} // namespace

class TestQueryStatisticsPanel final : public QObject {
    Q_OBJECT

private slots:
    // The first computation shows the records of E01 (张三), the second those of E02 (李四).
    void theNewestOnCurrentInputsIsShown_data()
    {
        QTest::addColumn<bool>("inputsChanged");
        QTest::addColumn<bool>("olderEndsFirst");
        QTest::addColumn<int>("firstShows"); // once the first to end has ended
        QTest::addColumn<int>("shows");
        QTest::addRow("inputs changed, the older ends first: dropped") << true << true << 0 << 1;
        QTest::addRow("inputs changed, the newer ends first") << true << false << 1 << 1;
        QTest::addRow("same inputs, the older ends first: both shown") << false << true << 1 << 2;
        QTest::addRow("same inputs, the newer ends first: the older dropped") << false << false << 1 << 1;
    }
    void theNewestOnCurrentInputsIsShown()
    {
        QFETCH(bool, inputsChanged);
        QFETCH(bool, olderEndsFirst);
        QFETCH(int, firstShows);
        QFETCH(int, shows);
        const QDate day(2024, 3, 4);
        auto data = std::make_shared<const QueryData>(
            QList<Employee>{employee(u"E01"_s, u"张三"_s, u"办公室"_s),
                            employee(u"E02"_s, u"李四"_s, u"人事科"_s)},
            QList<LeaveRecord>{storedLeave(u"E01"_s, u"张三"_s, u"事假"_s, day, day, 1),
                               storedLeave(u"E02"_s, u"李四"_s, u"事假"_s, day, day, 1)});
        std::vector<std::unique_ptr<Gate>> gates;
        int resumed = 0;
        QueryTabOperations services;
        services.readStatistics = [&gates, &resumed](QDate) {
            gates.push_back(std::make_unique<Gate>());
            return heldReads(gates.back().get(), &resumed);
        };
        QueryState state(2024);
        state.setLists(data, {}, {});
        state.conditions().selectedYears = {2024};
        QueryStatisticsPanel panel(services, &state, corvane::Clock(), nullptr);
        QSignalSpy shown(&panel, &QueryStatisticsPanel::statisticsShown);
        // The results change behind the panel's back; it is told by hand, with or without
        // changed inputs.
        const auto showResult = [&](int position, bool changed) {
            {
                const QSignalBlocker quiet(&state);
                state.setResults({position});
            }
            panel.schedule(changed);
        };
        showResult(0, true);
        QTRY_COMPARE(gates.size(), size_t(1));
        showResult(1, inputsChanged);
        QTRY_COMPARE(gates.size(), size_t(2));
        const size_t first = olderEndsFirst ? 0 : 1;
        emit gates.at(first)->opened();
        QTRY_COMPARE(resumed, 1);
        settle();
        QTRY_COMPARE(shown.count(), firstShows);
        emit gates.at(1 - first)->opened();
        QTRY_COMPARE(resumed, 2);
        settle();
        QTRY_COMPARE(shown.count(), shows);
        StatisticsCardsModel* cards = panel.view()->cards();
        QCOMPARE(cards->rowCount(), 1);
        QCOMPARE(cards->index(0).data().toString(), u"李四"_s);
    }
};

CORVANE_GUI_TEST_MAIN(TestQueryStatisticsPanel)
#include "test_query_statistics_panel.moc"
