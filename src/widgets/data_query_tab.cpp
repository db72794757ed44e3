#include "widgets/data_query_tab.h"

#include "core/background_pool.h"
#include "core/clock.h"
#include "core/errors.h"
#include "utils/next_frame.h"
#include "widgets/busy_indicator.h"
#include "widgets/data_query/query_exports.h"
#include "widgets/data_query/query_form_card.h"
#include "widgets/data_query/query_results_model.h"
#include "widgets/data_query/query_statistics_view.h"
#include "widgets/leave_records_table.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/scroll_paging.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroFuture>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using namespace data_query;

namespace {

constexpr int kMessageMsecs = 3000;

QLabel* cardTitle(const QString& text, const QString& name)
{
    auto* title = new QLabel(text);
    title->setObjectName(name);
    title->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    return title;
}

QFrame* card(const QString& name)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setProperty("card", true);
    return frame;
}

// The height of the page a stack shows, as a layout would give it.
int shownHeight(const QStackedWidget* stack)
{
    const QWidget* page = stack->currentWidget();
    return std::clamp(page->sizeHint().height(), page->minimumHeight(), page->maximumHeight());
}

// Sets a field's text only when it differs, so that the cursor of a field being typed in
// stays where it is.
void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

DataQueryTab::DataQueryTab(DataQueryServices services, QWidget* parent)
    // Page keys move by 0.8 of the window's height, without animation.
    : TabPage(QStringLiteral("dataQueryTab"), newPageScrollArea(QStringLiteral("dataQueryScroll")),
              PageKeyMotion{}, parent)
    , _services(std::move(services))
    , _currentYear(corvane::Clock::today().year())
    , _conditions(QueryConditions::defaults(_currentYear))
    , _data(std::make_shared<const QueryData>())
{
    _buildLayout();
    _connectForm();
    _connectResults();
    QueryExports::attach(this, _services.fileChooser);
    _applyState();
    _loadData(false);
}

DataQueryTab::~DataQueryTab()
{
    // A computation still running is of no use any more.
    if (_statisticsCancel)
        _statisticsCancel->store(true);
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

    auto* title = new QLabel(QStringLiteral("数据查询"));
    title->setObjectName(QStringLiteral("dataQueryTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("font-size: 22px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    column->addWidget(title);

    _form = new QueryFormCard;
    column->addWidget(_form, 0, Qt::AlignHCenter);

    // Statistics: a progress indicator while a computation runs, else the cards.
    QFrame* statistics = card(QStringLiteral("statisticsCard"));
    statistics->setMaximumWidth(1200);
    statistics->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* statisticsLayout = new QVBoxLayout(statistics);
    statisticsLayout->setContentsMargins(24, 24, 24, 24);
    statisticsLayout->addWidget(cardTitle(QStringLiteral("统计信息"), QStringLiteral("statisticsTitle")));
    _statisticsPages = new QStackedWidget;
    _statisticsPages->setObjectName(QStringLiteral("statisticsPages"));
    auto* computing = new QWidget;
    computing->setObjectName(QStringLiteral("statisticsComputing"));
    auto* computingLayout = new QVBoxLayout(computing);
    computingLayout->addWidget(new BusyIndicator, 0, Qt::AlignCenter);
    _statisticsPages->addWidget(computing);
    _statisticsView = new StatisticsCardsView;
    _statisticsPages->addWidget(_statisticsView);
    statisticsLayout->addWidget(_statisticsPages);
    _statisticsCard = statistics;
    // As wide as the page allows up to its largest width, centred.
    auto* statisticsRow = new QHBoxLayout;
    statisticsRow->addStretch(1);
    statisticsRow->addWidget(statistics, 1000);
    statisticsRow->addStretch(1);
    column->addLayout(statisticsRow);

    // Results: "暂无查询结果" or the table, which scrolls sideways inside its card.
    QFrame* results = card(QStringLiteral("resultsCard"));
    _resultsCard = results;
    results->setMinimumWidth(1200);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(24, 24, 24, 24);
    auto* header = new QHBoxLayout;
    header->addWidget(cardTitle(QStringLiteral("查询结果"), QStringLiteral("resultsTitle")));
    header->addStretch();
    _resultsCount = new QLabel;
    _resultsCount->setObjectName(QStringLiteral("resultsCount"));
    _resultsCount->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::secondaryText)));
    header->addWidget(_resultsCount);
    resultsLayout->addLayout(header);
    _resultsPages = new QStackedWidget;
    _resultsPages->setObjectName(QStringLiteral("resultsPages"));
    auto* empty = new QLabel(QStringLiteral("暂无查询结果"));
    empty->setObjectName(QStringLiteral("noResultsLabel"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setMinimumHeight(120);
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::secondaryText)));
    _resultsPages->addWidget(empty);
    _resultsModel = new QueryResultsModel(this);
    _resultsView = new QueryResultsView;
    _resultsView->setObjectName(QStringLiteral("queryResultsTable"));
    _resultsView->setModel(_resultsModel);
    _resultsPages->addWidget(_resultsView);
    resultsLayout->addWidget(_resultsPages);
    column->addWidget(results);
    column->addStretch();
    // Qt never lets the page be taller than this; the table's budget keeps it inside.
    content->setMaximumHeight(QueryResultsView::heightCap());
    connect(_resultsView, &QueryResultsView::heightFitted, this,
            [this] { _resultsPages->setFixedHeight(shownHeight(_resultsPages)); });
    connect(_statisticsView, &StatisticsCardsView::gridFitted, this, [this] { _fitPageHeights(); });
    // What lies above the results card moves it: the rest of the page has changed.
    _resultsCard->installEventFilter(this);

    scrollArea()->setWidget(content);
    _pages->addWidget(scrollArea());
}

void DataQueryTab::_applyState()
{
    // Only a busy tab without any employee shows the progress indicator alone.
    _pages->setCurrentIndex(isLoading() && _data->employees().isEmpty() ? 0 : 1);

    QueryFormCard& form = *_form;
    const QueryConditions& c = _conditions;
    {
        const QSignalBlocker idBlocker(form.employeeId);
        const QSignalBlocker nameBlocker(form.employeeName);
        const QSignalBlocker daysBlocker(form.daysCondition);
        showText(form.employeeId, c.employeeIdText);
        showText(form.employeeName, c.employeeNameText);
        showText(form.daysCondition, c.daysConditionText);
    }
    const QList<std::tuple<QComboBox*, const QStringList*, const std::optional<QString>*>> choices = {
        {form.gender, &_genderOptions, &c.selectedGender},
        {form.department, &_departmentOptions, &c.selectedDepartment},
        {form.position, &_positionOptions, &c.selectedPosition},
        {form.identity, &_identityOptions, &c.selectedIdentity},
        {form.politicalStatus, &_politicalStatusOptions, &c.selectedPoliticalStatus},
        {form.leaveType, &_leaveTypeOptions, &c.selectedLeaveType}};
    for (const auto& [box, options, choice] : choices) {
        const QSignalBlocker blocker(box);
        QueryFormCard::setOptions(box, *options);
        QueryFormCard::setChoice(box, *choice);
    }
    form.startDate->setText(c.queryStartDate ? c.queryStartDate->toString(QStringLiteral("yyyy-MM-dd"))
                                             : QString());
    form.endDate->setText(c.queryEndDate ? c.queryEndDate->toString(QStringLiteral("yyyy-MM-dd"))
                                         : QString());
    {
        const QSignalBlocker strictBlocker(form.strictRange);
        const QSignalBlocker yearBlocker(form.yearFilter);
        form.strictRange->setChecked(c.strictRangeMatch);
        form.yearFilter->setChecked(c.yearFilterEnabled);
    }
    form.setYearChips(c.selectedYears, c.yearFilterEnabled);

    const bool busy = isLoading();
    form.query->setBusy(busy);
    form.reset->setEnabled(!busy);
    form.exportResults->setEnabled(!busy && !_results.empty());
    form.exportAllEmployees->setEnabled(!busy);
    form.setStatus(_statusMessage, _statusIsSuccess);

    _statisticsCard->setVisible(!_results.empty());
    _resultsCount->setText(QStringLiteral("共 ") + QString::number(_results.size()) +
                           QStringLiteral(" 条记录"));
    _resultsPages->setCurrentIndex(_results.empty() ? 0 : 1);
    _fitPageHeights();
}

void DataQueryTab::_fitPageHeights()
{
    _statisticsPages->setFixedHeight(shownHeight(_statisticsPages));
    if (_resultsPages->currentIndex() == 1) {
        // Past Qt's cap the page would be cut off and its last rows out of reach: the table
        // gets the cap less the rest of the page, as laid out (the part above the results
        // card, the card's header and margins, the end of the page). A layout's size hint
        // would not do: Qt clamps it at the cap too.
        const auto* column = static_cast<const QBoxLayout*>(scrollArea()->widget()->layout());
        const auto* card = static_cast<const QBoxLayout*>(_resultsCard->layout());
        const QMargins margins = card->contentsMargins();
        const int cardChrome = _resultsCard->height() - _resultsCard->contentsRect().height() +
                               margins.top() + margins.bottom() + card->itemAt(0)->sizeHint().height() +
                               card->spacing();
        const int rest =
            _resultsCard->y() + cardChrome + column->spacing() + column->contentsMargins().bottom();
        _resultsView->setHeightBudget(QueryResultsView::heightCap() - rest);
    }
    _resultsPages->setFixedHeight(shownHeight(_resultsPages));
}

bool DataQueryTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _resultsCard && event->type() == QEvent::Move)
        _fitPageHeights();
    return TabPage::eventFilter(watched, event);
}

std::unique_ptr<BusyGuard> DataQueryTab::holdBusy()
{
    return std::make_unique<BusyGuard>(this, [this](bool on) {
        _busyHolds += on ? 1 : -1;
        _applyState();
        _scheduleStatistics();
    });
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
        QueryTabLists lists = co_await _services.loadLists();
        if (!self)
            co_return;
        // The look-ups of half a million records take longer than a frame: they are built
        // away from the user-interface thread, with the keys of the current sort; the other
        // columns' keys follow in the background (a sort that comes first builds its own).
        const int sortColumn = _sortColumnIndex;
        auto build = [employees = std::move(lists.employees), records = std::move(lists.leaveRecords),
                      sortColumn]() mutable {
            auto data = std::make_shared<const QueryData>(std::move(employees), std::move(records));
            data->prepareSortKeys({sortColumn});
            return data;
        };
        std::shared_ptr<const QueryData> data =
            co_await QtConcurrent::run(&corvane::backgroundPool(), std::move(build));
        if (!self)
            co_return;
        auto prepare = [data] { data->prepareSortKeys(); };
        corvane::backgroundPool().start(std::move(prepare));
        // The previous load's lists are freed away from the user-interface thread too.
        std::shared_ptr<const QueryData> previous = std::exchange(_data, std::move(data));
        _leaveTypeOptions = std::move(lists.leaveTypes);
        _departmentOptions = std::move(lists.departments);
        _positionOptions = std::move(lists.positions);
        _identityOptions = std::move(lists.identities);
        _politicalStatusOptions = std::move(lists.politicalStatuses);
        _shiftFlexMemberIds = std::move(lists.shiftFlexMemberIds);
        _loadedParentalLeaveInfos = std::move(lists.parentalLeaveInfos);
        _form->setEmployees(_data->employees());
        _setResults({});
        auto release = [previous = std::move(previous)]() mutable { previous.reset(); };
        corvane::backgroundPool().start(std::move(release));
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        _showMessage(QStringLiteral("加载数据失败：") + corvane::errorText(error), false);
    }
    if (announce)
        emit dataRefreshed();
}

void DataQueryTab::_setResults(std::vector<int> results)
{
    _results = std::move(results);
    _resultsModel->setResults(_data, _results);
    _resultsView->fitHeightToRows();
    _applyState();
    _scheduleStatistics(true);
}

void DataQueryTab::_showMessage(const QString& text, bool isSuccess)
{
    _statusMessage = text;
    _statusIsSuccess = isSuccess;
    _applyState();
    _scheduleStatistics();
    // A newer message does not stop this timer: it empties the box whatever shows then.
    QTimer::singleShot(kMessageMsecs, this, [this] {
        _statusMessage.clear();
        _applyState();
        _scheduleStatistics();
    });
}

QList<Employee> DataQueryTab::loadedEmployees() const
{
    return _data->employees();
}

QList<LeaveRecord> DataQueryTab::allLeaveRecords() const
{
    return _data->records();
}

QList<LeaveRecord> DataQueryTab::queryResults() const
{
    QList<LeaveRecord> records;
    records.reserve(qsizetype(_results.size()));
    for (const int at : _results)
        records.append(_data->records().at(at));
    return records;
}

QList<int> DataQueryTab::_getAvailableYears() const
{
    return _data->availableYears(_currentYear);
}
