#include "widgets/data_query/query_results_panel.h"

#include "core/errors.h"
#include "services/auth_service.h"
#include "widgets/column_fit.h"
#include "widgets/data_query/query_card_parts.h"
#include "widgets/data_query/query_results_model.h"
#include "widgets/leave_records_table.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace data_query;

namespace {

// Fixed widths: measuring the contents of half a million rows would take seconds. 部门 and
// 说明 are cut at 120; the employees' columns widen to their texts.
constexpr int kColumnWidths[QueryResultsModel::ColumnCount] = {110, 90,  60,  120, 130, 150, 150, 70,
                                                               120, 100, 100, 120, 90,  150, 100};

// The columns of the employees' own texts, which widen to the widest of the loaded staff.
QList<int> employeeColumns()
{
    return {QueryResultsModel::EmployeeId, QueryResultsModel::EmployeeName,
            QueryResultsModel::Gender,     QueryResultsModel::Position,
            QueryResultsModel::Identity,   QueryResultsModel::PoliticalStatus};
}

} // namespace

QueryResultsPanel::QueryResultsPanel(TabServices services, QueryState* state, QWidget* dialogParent)
    : QFrame(dialogParent)
    , _services(std::move(services))
    , _state(state)
    , _dialogParent(dialogParent)
{
    initQueryCard(this, QStringLiteral("resultsCard"));
    setMinimumWidth(1200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* header = new QHBoxLayout;
    header->addWidget(queryCardTitle(QStringLiteral("查询结果"), QStringLiteral("resultsTitle")));
    header->addStretch();
    _count = new QLabel;
    _count->setObjectName(QStringLiteral("resultsCount"));
    _count->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::secondaryText)));
    header->addWidget(_count);
    layout->addLayout(header);
    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("resultsPages"));
    auto* empty = new QLabel(QStringLiteral("暂无查询结果"));
    empty->setObjectName(QStringLiteral("noResultsLabel"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setMinimumHeight(120);
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::secondaryText)));
    _pages->addWidget(empty);
    _model = new QueryResultsModel(this);
    _view = new QueryResultsView;
    _view->setObjectName(QStringLiteral("queryResultsTable"));
    _view->setModel(_model);
    _pages->addWidget(_view);
    layout->addWidget(_pages);
    connect(_view, &QueryResultsView::heightFitted, this,
            [this] { _pages->setFixedHeight(shownPageHeight(_pages)); });
    _connectTable();
    connect(_state, &QueryState::resultsChanged, this, &QueryResultsPanel::_showResults);
    _showCount();
}

void QueryResultsPanel::_connectTable()
{
    auto* badge = new RevokedBadgeDelegate(_view);
    _view->setItemDelegateForColumn(QueryResultsModel::LeaveType, badge);
    // The same two icon buttons as the table of today's records.
    auto* actions = new RowActionsDelegate({{QStringLiteral("编辑"), theme::primary, icons::Kind::Pencil},
                                            {QStringLiteral("删除"), theme::error, icons::Kind::Delete}},
                                           iconButtonsPlacement, _view);
    _view->setItemDelegateForColumn(QueryResultsModel::Actions, actions);
    connect(actions, &RowActionsDelegate::actionTriggered, this, [this](int row, int action) {
        if (row < 0 || size_t(row) >= _state->results().size())
            return;
        const LeaveRecord record = _model->record(row);
        if (action == LeaveRecordsTable::EditAction)
            emit editRecordRequested(record);
        else
            _deleteRecord(record);
    });
    QHeaderView* header = _view->horizontalHeader();
    for (int column = 0; column < QueryResultsModel::ColumnCount; ++column)
        header->resizeSection(column, kColumnWidths[column]);
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(_sortColumnIndex, _sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { _onHeaderClicked(column); });
}

ColumnTexts QueryResultsPanel::measureEmployeeTexts(const QFont& font, const QList<Employee>& employees,
                                                    const std::shared_ptr<const MeasuredTexts>& known)
{
    // A record's name and the cells taken from its employee are the staff's texts: measuring
    // the loaded employees, not every record, keeps a load of many records quick.
    return widestColumnAdvances(
        font, employees.size(), employeeColumns(),
        [&employees](qsizetype row, int column) {
            const Employee& employee = employees.at(row);
            switch (column) {
            case QueryResultsModel::EmployeeId:
                return employee.id;
            case QueryResultsModel::EmployeeName:
                return employee.name;
            case QueryResultsModel::Gender:
                return employee.gender;
            case QueryResultsModel::Position:
                return employee.position;
            case QueryResultsModel::Identity:
                return employee.identity;
            default:
                return employee.politicalStatus;
            }
        },
        known);
}

QFont QueryResultsPanel::tableFont() const
{
    return _view->font();
}

void QueryResultsPanel::fitEmployeeColumns(ColumnTexts texts)
{
    _measured = std::move(texts.measured);
    const QList<int> columns = employeeColumns();
    for (qsizetype at = 0; at < columns.size() && at < texts.widest.size(); ++at) {
        const int column = columns.at(at);
        _view->horizontalHeader()->resizeSection(
            column, std::max(kColumnWidths[column], wholeTextWidth(_view, column, texts.widest.at(at))));
    }
}

void QueryResultsPanel::_showResults()
{
    _model->setResults(_state->data(), _state->results());
    _view->fitHeightToRows();
    _showCount();
}

void QueryResultsPanel::_showCount()
{
    const size_t count = _state->results().size();
    _count->setText(QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 条记录"));
    _pages->setCurrentIndex(count == 0 ? 0 : 1);
}

void QueryResultsPanel::setSearchResults(std::vector<int> results)
{
    sortResults(*_state->data(), results, _sortColumnIndex, _sortAscending);
    _state->setResults(std::move(results));
}

void QueryResultsPanel::fitHeight(int pageEnd)
{
    if (_pages->currentIndex() == 1) {
        // Past Qt's cap the page would be cut off and its last rows out of reach: the table
        // gets the cap less the rest of the page, as laid out (the part above this card, the
        // card's header and margins, the end of the page). A layout's size hint would not
        // do: Qt clamps it at the cap too.
        const auto* card = static_cast<const QBoxLayout*>(layout());
        const QMargins margins = card->contentsMargins();
        const int cardChrome = height() - contentsRect().height() + margins.top() + margins.bottom() +
                               card->itemAt(0)->sizeHint().height() + card->spacing();
        _view->setHeightBudget(_view->heightCap() - (y() + cardChrome + pageEnd));
    }
    _pages->setFixedHeight(shownPageHeight(_pages));
}

void QueryResultsPanel::moveEvent(QMoveEvent* event)
{
    QFrame::moveEvent(event);
    // What lies above the card moves it: the rest of the page has changed.
    emit moved();
}

void QueryResultsPanel::_onHeaderClicked(int column)
{
    if (column >= 0 && column < QueryResultsModel::Actions) {
        _sortAscending = ascendingAfterClick(_sortColumnIndex, _sortAscending, column);
        _sortColumnIndex = column;
        std::vector<int> results = _state->results();
        sortResults(*_state->data(), results, _sortColumnIndex, _sortAscending);
        _state->setResults(std::move(results));
    }
    // The header flips its marker on any click; it shows the panel's sort instead.
    _view->horizontalHeader()->setSortIndicator(_sortColumnIndex,
                                                _sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QCoro::Task<void> QueryResultsPanel::_deleteRecord(LeaveRecord record)
{
    QPointer<QueryResultsPanel> self(this);
    try {
        if (!co_await _services.accounts->canRegisterLeave(_services.session))
            co_return;
    } catch (const std::exception&) {
        co_return; // without a readable right nothing is offered
    }
    if (!self)
        co_return;
    const std::optional<bool> answer =
        co_await askYesNo(_dialogParent, QStringLiteral("删除确认"), deleteQuestion(record),
                          QStringLiteral("删除"), theme::error);
    if (!self || !answer.value_or(false))
        co_return;
    try {
        co_await _services.deleteQueryRecord(record.id);
    } catch (const std::exception& error) {
        if (self)
            emit deleteFailed(QStringLiteral("删除失败：") + corvane::errorText(error));
        co_return;
    }
    if (self)
        emit recordDeleted(record);
}
