#include "widgets/data_query_tab.h"

#include "core/background_pool.h"
#include "core/errors.h"
#include "utils/next_frame.h"
#include "widgets/busy_indicator.h"
#include "widgets/data_query/query_exports.h"
#include "widgets/data_query/query_form_card.h"
#include "widgets/data_query/query_form_panel.h"
#include "widgets/data_query/query_results_model.h"
#include "widgets/data_query/query_results_panel.h"
#include "widgets/data_query/query_statistics_panel.h"
#include "widgets/data_query/query_statistics_rules.h"
#include "widgets/scroll_paging.h"
#include "widgets/theme.h"
#include "widgets/visible_width_fit.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using namespace data_query;

namespace {

constexpr int kCardMaxWidth = 1200;

} // namespace

DataQueryTab::DataQueryTab(TabServices services, QWidget* parent)
    // Page keys move by 0.8 of the window's height, without animation.
    : TabPage(QStringLiteral("dataQueryTab"), newPageScrollArea(QStringLiteral("dataQueryScroll")),
              PageKeyMotion{}, parent)
    , _services(std::move(services))
    , _state(new QueryState(_services.clock.today().year(), this))
{
    _buildLayout();
    _connectPanels();
    auto* exports = new QueryExports(_state, _services, this);
    connect(this, &DataQueryTab::exportQueryResultsRequested, exports, &QueryExports::exportQueryResults);
    connect(this, &DataQueryTab::exportAllEmployeesRequested, exports, &QueryExports::exportAllEmployees);
    _applyState();
    _loadData(false);
}

DataQueryTab::~DataQueryTab()
{
    // The other columns' keys are of no use any more.
    _stopPreparing->store(true);
}

void DataQueryTab::_buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("dataQueryPages"));
    outer->addWidget(_pages);

    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("dataQueryLoading"));
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new BusyIndicator, 0, Qt::AlignCenter);
    _pages->addWidget(loading);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dataQueryContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    _title = new QLabel(QStringLiteral("数据查询"));
    _title->setObjectName(QStringLiteral("dataQueryTitle"));
    _title->setAlignment(Qt::AlignCenter);
    _title->setStyleSheet(
        QStringLiteral("font-size: 22px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    column->addWidget(_title);

    // Each part follows the state in the order made here: the form and the table first, then
    // the page (its heights need the table's), then the statistics.
    _form = new QueryFormPanel(_state, _services.clock, this);
    _results = new QueryResultsPanel(_services, _state, this);
    connect(_state, &QueryState::resultsChanged, this, &DataQueryTab::_applyState);
    connect(_state, &QueryState::busyChanged, this, &DataQueryTab::_applyState);
    _statistics = new QueryStatisticsPanel(_services, _state, this);

    column->addWidget(_form->card(), 0, Qt::AlignHCenter);
    column->addWidget(_statistics, 0, Qt::AlignHCenter);
    column->addWidget(_results);
    column->addStretch();
    // Qt never lets the page be taller than this; the table's budget keeps it inside.
    content->setMaximumHeight(_results->view()->heightCap());

    scrollArea()->setWidget(content);
    _pages->addWidget(scrollArea());
    // The results card keeps its 1200 and makes the page scroll sideways in a narrow window;
    // the title and the two cards above follow the visible width, their export buttons in view.
    new VisibleWidthFit(scrollArea(), column, {_title, _form->card(), _statistics}, kCardMaxWidth);
}

void DataQueryTab::_connectPanels()
{
    connect(_form, &QueryFormPanel::queryRequested, this, [this] { _performQuery(); });
    connect(_form, &QueryFormPanel::resetRequested, this, [this] { _clearQuery(); });
    connect(_form, &QueryFormPanel::exportResultsRequested, this, &DataQueryTab::exportQueryResultsRequested);
    connect(_form, &QueryFormPanel::exportAllEmployeesRequested, this,
            &DataQueryTab::exportAllEmployeesRequested);

    connect(_statistics, &QueryStatisticsPanel::heightChanged, this, [this] { _fitPageHeights(); });
    connect(_statistics, &QueryStatisticsPanel::statisticsShown, this, &DataQueryTab::statisticsShown);

    connect(_results, &QueryResultsPanel::moved, this, [this] { _fitPageHeights(); });
    connect(_results->view(), &QueryResultsView::heightCapChanged, this, [this] {
        scrollArea()->widget()->setMaximumHeight(_results->view()->heightCap());
        _fitPageHeights();
    });
    connect(_results, &QueryResultsPanel::editRecordRequested, this, &TabPage::editRecordRequested);
    connect(_results, &QueryResultsPanel::deleteFailed, this,
            [this](const QString& message) { _showMessage(message, false); });
    connect(_results, &QueryResultsPanel::recordDeleted, this,
            [this](const LeaveRecord& record) { _onRecordDeleted(record); });
}

void DataQueryTab::_applyState()
{
    // Only a busy tab without any employee shows the progress indicator alone.
    _pages->setCurrentIndex(isLoading() && _state->data()->employees().isEmpty() ? 0 : 1);
    _statistics->setVisible(_state->hasResults());
    _fitPageHeights();
}

void DataQueryTab::_fitPageHeights()
{
    _statistics->fitHeight();
    const auto* column = static_cast<const QBoxLayout*>(scrollArea()->widget()->layout());
    _results->fitHeight(column->spacing() + column->contentsMargins().bottom());
}

bool DataQueryTab::isLoading() const
{
    return _state->isBusy();
}

std::unique_ptr<BusyGuard> DataQueryTab::holdBusy()
{
    return _state->holdBusy();
}

void DataQueryTab::refreshData()
{
    _loadData(true);
}

void DataQueryTab::resetQueryConditions()
{
    _clearQuery();
    emit queryConditionsReset();
}

void DataQueryTab::tabShown()
{
    afterNextFrame(this, [this] { refreshData(); });
}

void DataQueryTab::tabHidden()
{
    afterNextFrame(this, [this] { resetQueryConditions(); });
}

QCoro::Task<void> DataQueryTab::_loadData(bool announce)
{
    QPointer<DataQueryTab> self(this);
    // Held until the coroutine's end, whichever way it leaves.
    const std::unique_ptr<BusyGuard> busy = holdBusy();
    try {
        // The look-ups of half a million records take longer than a frame: they are built
        // away from the user-interface thread, with the keys of the current sort; the other
        // columns' keys follow in the background (a sort that comes first builds its own).
        // The records' own look-ups are built as soon as the records are read, while the other
        // lists are read; those of their employees follow, beside the measuring of the
        // employees' texts for the columns.
        const int sortColumn = _results->sortColumn();
        std::optional<QFuture<std::shared_ptr<QueryData>>> recordsBuilt;
        QList<LeaveRecord> toldRecords;
        auto recordsRead = [this, self, &recordsBuilt, &toldRecords,
                            sortColumn](const QList<LeaveRecord>& records) {
            if (!self)
                return;
            toldRecords = records;
            recordsBuilt =
                _work.run([records, sortColumn] { return std::make_shared<QueryData>(records, sortColumn); });
        };
        QueryTabLists lists = co_await _services.loadQueryLists(std::move(recordsRead));
        if (!self)
            co_return;
        auto measure = [employees = lists.employees, font = _results->tableFont(),
                        known = _results->measuredTexts()] {
            return QueryResultsPanel::measureEmployeeTexts(font, employees, known);
        };
        QFuture<ColumnTexts> measured = _work.run(std::move(measure));
        std::shared_ptr<QueryData> early = recordsBuilt ? co_await *recordsBuilt : nullptr;
        if (!self)
            co_return;
        // Lists that hold other records than those they told of are built afresh.
        if (early && (toldRecords.constData() != lists.leaveRecords.constData() ||
                      toldRecords.size() != lists.leaveRecords.size())) {
            _work.run([stale = std::move(early)]() mutable { stale.reset(); });
            early = nullptr;
        }
        toldRecords = {};
        auto build = [early = std::move(early), employees = std::move(lists.employees),
                      records = std::move(lists.leaveRecords), sortColumn]() mutable {
            std::shared_ptr<QueryData> data = std::move(early);
            if (data) {
                records = {};
                data->takeEmployees(std::move(employees));
            } else {
                data = std::make_shared<QueryData>(std::move(employees), std::move(records));
            }
            data->prepareSortKeys({sortColumn});
            return std::shared_ptr<const QueryData>(std::move(data));
        };
        std::shared_ptr<const QueryData> data = co_await _work.run(std::move(build));
        ColumnTexts employeeTexts = co_await measured;
        if (!self)
            co_return;
        auto prepare = [data, stop = _stopPreparing] { data->prepareSortKeys({}, stop); };
        _work.run(std::move(prepare));
        // The previous load's lists are freed away from the user-interface thread too, once
        // no panel holds them any more.
        std::shared_ptr<const QueryData> previous = _state->setLists(
            std::move(data), std::move(lists.shiftFlexMemberIds), std::move(lists.parentalLeaveInfos));
        _form->setLoaded(QueryFormOptions{std::move(lists.leaveTypes), std::move(lists.departments),
                                          std::move(lists.positions), std::move(lists.identities),
                                          std::move(lists.politicalStatuses)});
        _results->fitEmployeeColumns(std::move(employeeTexts));
        _state->setResults({});
        auto release = [previous = std::move(previous)]() mutable { previous.reset(); };
        _work.run(std::move(release));
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        _showMessage(QStringLiteral("加载数据失败：") + corvane::errorText(error), false);
    }
    if (announce)
        emit dataRefreshed();
}

void DataQueryTab::_performQuery()
{
    try {
        SearchOutcome outcome = performSearch(*_state->data(), std::as_const(*_state).conditions());
        if (outcome.kind == SearchOutcome::DateOrderError) {
            _showMessage(outcome.message(), false);
            return;
        }
        const QString message = outcome.message();
        _results->setSearchResults(std::move(outcome.results));
        _showMessage(message, outcome.isSuccess());
    } catch (const std::exception& error) {
        _showMessage(QStringLiteral("查询失败：") + corvane::errorText(error), false);
    }
}

void DataQueryTab::_clearQuery()
{
    _form->resetConditions();
    _state->setResults({});
}

void DataQueryTab::_onRecordDeleted(const LeaveRecord& record)
{
    if (changedOn(record, _services.clock.today()))
        emit todayRecordsChanged();
    _loadData(false);
    _showMessage(kDeleted, true);
}

void DataQueryTab::_showMessage(const QString& text, bool isSuccess)
{
    _state->showMessage(text, isSuccess);
}

QString DataQueryTab::statusMessage() const
{
    return _state->statusMessage();
}

const QueryConditions& DataQueryTab::queryConditions() const
{
    return std::as_const(*_state).conditions();
}

const std::vector<int>& DataQueryTab::resultPositions() const
{
    return _state->results();
}

QList<Employee> DataQueryTab::loadedEmployees() const
{
    return _state->data()->employees();
}

QList<LeaveRecord> DataQueryTab::allLeaveRecords() const
{
    return _state->data()->records();
}

QList<LeaveRecord> DataQueryTab::queryResults() const
{
    return _state->resultRecords();
}

QStringList DataQueryTab::shiftFlexMemberIds() const
{
    return _state->shiftFlexMemberIds();
}

QList<int> DataQueryTab::_getAvailableYears() const
{
    return _state->availableYears();
}

std::optional<int> DataQueryTab::lastExportYear() const
{
    return _state->lastExportYear();
}

bool DataQueryTab::exportIncludeDetails() const
{
    return _state->exportIncludeDetails();
}
