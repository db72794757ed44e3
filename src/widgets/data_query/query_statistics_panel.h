#pragma once

#include "core/background_pool.h"
#include "core/clock.h"
#include "widgets/data_query/query_services.h"
#include "widgets/data_query/query_state.h"
#include "widgets/data_query/query_statistics_rules.h"

#include <QCoroTask>
#include <QFrame>

#include <atomic>
#include <memory>

class QStackedWidget;
class StatisticsCardsView;

// The card "统计信息" of the query tab: a progress indicator while a computation runs, else
// one card per employee of the results. It computes on copies, away from the user-interface
// thread, and shows the newest request; a computation whose inputs have changed stops. It
// follows the query state: the loaded lists, the results and the year filter are copied
// from it when a computation starts.
class QueryStatisticsPanel final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryStatisticsPanel)

public:
    // New results or another year filter ask with changed inputs, the busy state and the
    // status box without.
    // `clock` gives the day the figures are counted to.
    QueryStatisticsPanel(QueryTabOperations services, const QueryState* state, corvane::Clock clock,
                         QWidget* parent = nullptr);
    ~QueryStatisticsPanel() override;

    StatisticsCardsView* view() const { return _view; }

    // Asks for a new computation; at most one starts per turn of the event loop. With
    // `inputsChanged` (results, their order, the loaded lists, the year filter or its
    // years) the cards give way to the progress indicator until it ends; otherwise (the
    // busy state or the status box changed) the cards stay until it ends.
    void schedule(bool inputsChanged = false);
    // Gives the stack the height of the page it shows.
    void fitHeight();

signals:
    // The shown page or the grid's height changed: the page's heights are due.
    void heightChanged();
    // A computation has been shown (the grid or its absence).
    void statisticsShown();

private:
    // Copies of the loaded lists, the results and the year filter; the computation adds the
    // reads, the day and its cancel flag.
    data_query::StatisticsInput _readInput() const;
    QCoro::Task<void> _compute(quint64 generation, quint64 inputs);

    QueryTabOperations _services;
    const QueryState* _state;
    corvane::Clock _clock;
    // The newest request, the newest change of the inputs, the request shown, and whether a
    // start is already queued for this turn. A computation is shown when it worked on the
    // current inputs and is newer than what shows.
    quint64 _generation = 0;
    quint64 _inputs = 0;
    quint64 _shownGeneration = 0;
    bool _queued = false;
    std::shared_ptr<std::atomic<bool>> _cancel;
    // The computations on the pool, cancelled and waited for when the panel goes.
    corvane::OwnedPoolWork _work;

    QStackedWidget* _pages = nullptr;
    StatisticsCardsView* _view = nullptr;
};
