/*
 * Turns changes of the query state into employee cards. The state's signals lead to schedule,
 * which numbers the request and queues one start; _compute then copies the inputs, awaits the
 * store reads, runs computeEmployeeStatistics on the pool and shows the outcome. Counters decide
 * whether an outcome may still be shown, while a shared flag stops work on outdated inputs.
 */
#include "widgets/data_query/query_statistics_panel.h"

#include "core/background_pool.h"
#include "widgets/busy_indicator.h"
#include "widgets/data_query/query_card_parts.h"
#include "widgets/data_query/query_services.h"
#include "widgets/data_query/query_statistics_view.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace data_query;

// `state` is not owned and is read again by each queued start, so it must outlive the panel.
QueryStatisticsPanel::QueryStatisticsPanel(TabServices services, const QueryState* state, QWidget* parent)
    : QFrame(parent)
    , _services(std::move(services))
    , _state(state)
{
    initQueryCard(this, QStringLiteral("statisticsCard"));
    setMaximumWidth(1200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(queryCardTitle(QStringLiteral("统计信息"), QStringLiteral("statisticsTitle")));
    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("statisticsPages"));
    auto* computing = new QWidget;
    computing->setObjectName(QStringLiteral("statisticsComputing"));
    auto* computingLayout = new QVBoxLayout(computing);
    computingLayout->addWidget(new BusyIndicator, 0, Qt::AlignCenter);
    // Added first, so it is page 0 and the cards are page 1; schedule and _compute pick pages by
    // these numbers.
    _pages->addWidget(computing);
    _view = new StatisticsCardsView;
    _pages->addWidget(_view);
    layout->addWidget(_pages);
    connect(_view, &StatisticsCardsView::gridFitted, this, &QueryStatisticsPanel::heightChanged);
    connect(_state, &QueryState::resultsChanged, this, [this] { schedule(true); });
    connect(_state, &QueryState::yearFilterChanged, this, [this] { schedule(true); });
    // Busy and status changes leave the inputs alone, so a running computation is not stopped for
    // them.
    connect(_state, &QueryState::busyChanged, this, [this] { schedule(); });
    connect(_state, &QueryState::statusChanged, this, [this] { schedule(); });
}

QueryStatisticsPanel::~QueryStatisticsPanel()
{
    // A computation still running is of no use any more.
    if (_cancel)
        _cancel->store(true);
}

void QueryStatisticsPanel::fitHeight()
{
    // A stacked widget otherwise asks for the room of its largest page, even while a smaller one
    // shows.
    _pages->setFixedHeight(shownPageHeight(_pages));
}

StatisticsInput QueryStatisticsPanel::_readInput() const
{
    StatisticsInput input;
    input.data = _state->data();
    input.results = _state->results();
    input.shiftFlexMemberIds = _state->shiftFlexMemberIds();
    input.parentalLeaveInfos = _state->parentalLeaveInfos();
    input.yearFilterEnabled = _state->conditions().yearFilterEnabled;
    input.selectedYears = _state->conditions().selectedYears;
    return input;
}

void QueryStatisticsPanel::schedule(bool inputsChanged)
{
    ++_generation;
    if (inputsChanged) {
        ++_inputs;
        // A computation on the old inputs would be dropped anyway: it stops.
        if (_cancel)
            _cancel->store(true);
        // The new run needs a flag of its own: resetting the shared one could let the old
        // computation carry on.
        _cancel = std::make_shared<std::atomic<bool>>(false);
    }
    if (!_state->hasResults()) {
        // No card: whatever still runs is dropped when it ends.
        _view->cards()->setStatistics({});
        return;
    }
    if (inputsChanged) {
        _pages->setCurrentIndex(0);
        emit heightChanged();
    }
    // Every change of one turn of the event loop asks once.
    if (_queued)
        return;
    _queued = true;
    // The counters are read when the timer fires: three calls in one turn that raise _generation
    // from 4 to 7 start one computation, numbered 7. Results may have been emptied since queuing,
    // hence the second check.
    QTimer::singleShot(0, this, [this] {
        _queued = false;
        if (_state->hasResults())
            _compute(_generation, _inputs);
    });
}

QCoro::Task<void> QueryStatisticsPanel::_compute(quint64 generation, quint64 inputs)
{
    // The panel may be destroyed during a co_await; this pointer then turns null, and `current`
    // tests it before touching any member.
    QPointer<QueryStatisticsPanel> self(this);
    // Copies of what the computation reads, taken now: the tab's lists may change while
    // it runs.
    StatisticsInput input = _readInput();
    input.today = _services.clock.today();
    if (!_cancel)
        _cancel = std::make_shared<std::atomic<bool>>(false);
    input.cancelled = _cancel;
    QList<EmployeeStatistics> statistics;
    // With requests 5 and 6 on the same inputs, 5 is dropped if 6 was shown first; if 5 ends
    // first, it shows until 6 replaces it.
    const auto current = [&] { return self && inputs == _inputs && generation > _shownGeneration; };
    try {
        QueryStatisticsReads reads = co_await _services.readQueryStatistics(input.today);
        if (!current())
            co_return;
        input.calendar = std::move(reads.calendar);
        input.overtime = std::move(reads.overtime);
        input.compensatoryRecords = std::move(reads.compensatoryRecords);
        // The task owns its input and reads nothing from the panel; `input` is spent after this
        // move.
        auto compute = [input = std::move(input)] { return computeEmployeeStatistics(input); };
        statistics = co_await _work.run(std::move(compute));
    } catch (const std::exception&) {
        // A failed computation leaves the grid empty, without a message; the next one tries
        // again.
        statistics.clear();
    }
    // A cancelled run returns incomplete entries; its outdated `inputs` number keeps them off the
    // cards.
    if (!current())
        co_return;
    _shownGeneration = generation;
    _view->cards()->setStatistics(std::move(statistics));
    _pages->setCurrentIndex(1);
    emit heightChanged();
    emit statisticsShown();
}
