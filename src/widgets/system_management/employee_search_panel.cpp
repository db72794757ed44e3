/*
 * Keeps two lists, the loaded employees and those found, and shows the found ones in a table as
 * tall as its rows. A reload is prepared by a static method that needs no widget, then taken over
 * on the screen's thread. Searching, clearing and taking a reload leave the table's rows as they
 * were; applyResults must follow to show the new state. A click on a header sorts both lists, so a
 * later search, which keeps the order of the full list, comes out in the chosen order.
 */
#include "widgets/system_management/employee_search_panel.h"

#include "widgets/column_fit.h"
#include "widgets/icons.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/system_management/employee_table_model.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace system_management;

namespace {

// Used for the rows and for the table's computed height. The two must agree, or rows are cut off
// or a gap appears below them.
constexpr int rowHeight = 44;
// Column widths: at least 1368 together, so the table scrolls sideways in a narrow card.
constexpr int columnWidths[EmployeeColumnCount] = {110, 90, 60, 136, 100, 90, 90, 110, 70, 100, 80, 136, 120};

// The columns widened to show their texts whole; 部门 and 备注 keep their widths and cut theirs.
QList<int> fittedColumns()
{
    // Gives columns 0 to 10 without 3. The order matters: prepareReload measures in it and
    // takeEmployees matches the widths to the columns by position.
    QList<int> columns;
    for (int column = 0; column < ActionsColumn; ++column) {
        if (column != DepartmentColumn && column != RemarksColumn)
            columns.append(column);
    }
    return columns;
}

} // namespace

EmployeeSearchPanel::EmployeeSearchPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("employeeResultCard"));
    setStyleSheet(QStringLiteral("QFrame#employeeResultCard { background: white; border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("员工列表（搜索结果）"));
    heading->setStyleSheet(
        QStringLiteral("font-size: 16px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    header->addWidget(heading);
    header->addStretch(1);
    _resultCount = new QLabel;
    _resultCount->setObjectName(QStringLiteral("employeeResultCount"));
    header->addWidget(_resultCount);
    layout->addLayout(header);

    // Page 0 is the text for no results and page 1 the table. applyResults selects them by number,
    // so the order of the two addWidget calls must stay.
    _resultStack = new QStackedWidget;
    auto* empty = new QLabel(QStringLiteral("无匹配结果，请调整搜索条件"));
    empty->setObjectName(QStringLiteral("employeeNoResults"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: %1; padding: 24px;").arg(theme::css(theme::secondaryText)));
    _resultStack->addWidget(empty);

    _model = new EmployeeTableModel(this);
    _table = new QTableView;
    _table->setObjectName(QStringLiteral("employeeTable"));
    _table->setModel(_model);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->setTextElideMode(Qt::ElideRight);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The table is always given its full height, so it has nothing to scroll vertically.
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->setStyleSheet(QStringLiteral("QTableView { background: white; border: none; }"
                                         " QTableView::item { padding: 0 8px; border-bottom: 1px solid %1; }"
                                         " QHeaderView::section { background: white; border: none;"
                                         " border-bottom: 1px solid %1; padding: 8px; font-weight: bold; }")
                              .arg(theme::css(theme::divider)));
    QHeaderView* header2 = _table->horizontalHeader();
    // Fixed widths: measuring thousands of rows to size the columns would stall the screen.
    header2->setSectionResizeMode(QHeaderView::Fixed);
    // These are the widths before the first reload, and the lower limits after it.
    for (int c = 0; c < EmployeeColumnCount; ++c)
        header2->resizeSection(c, columnWidths[c]);
    header2->setStretchLastSection(false);
    header2->setHighlightSections(false);
    // The header emits sectionClicked only while its sections are clickable.
    header2->setSectionsClickable(true);
    connect(header2, &QHeaderView::sectionClicked, this, [this](int section) { _onHeaderClicked(section); });

    auto* actions = new RowActionsDelegate({{QStringLiteral("编辑"), theme::primary, icons::Kind::Pencil},
                                            {QStringLiteral("离职"), theme::warning, icons::Kind::PersonOff},
                                            {QStringLiteral("删除"), theme::error, icons::Kind::Delete}},
                                           iconButtonsPlacement, _table);
    // A second resignation would overwrite the id kept from before the first.
    actions->isEnabled = [this](int row, int action) {
        // Only action 1, resign, can be disabled, and only for an employee already resigned. The
        // size test comes before at(), so a row past the end is not read.
        return action != 1 || row >= _model->employees().size() || !_model->employees().at(row).isResigned;
    };
    _table->setItemDelegateForColumn(ActionsColumn, actions);
    connect(actions, &RowActionsDelegate::actionTriggered, this, [this](int row, int action) {
        if (row < 0 || row >= _model->employees().size())
            return;
        // Copied because a receiver may replace the model's list while the signal is still
        // running, for example when an edit empties the table. A reference into the list would
        // then dangle.
        const Employee employee = _model->employees().at(row);
        emit rowActionRequested(employee, action);
    });
    _resultStack->addWidget(_table);
    layout->addWidget(_resultStack);
}

// Works only on its arguments. The measuring reads the list through a reference, so the list may
// be moved into the result only afterwards.
EmployeeSearchPanel::Reload
EmployeeSearchPanel::prepareReload(QList<Employee> employees, const QFont& font,
                                   const std::shared_ptr<const MeasuredTexts>& known)
{
    sortEmployees(employees, 0, true);
    ColumnTexts texts = widestColumnAdvances(
        font, employees.size(), fittedColumns(),
        [&employees](qsizetype row, int column) {
            return EmployeeTableModel::cellText(employees.at(row), column);
        },
        known);
    return Reload{std::move(employees), std::move(texts)};
}

QFont EmployeeSearchPanel::tableFont() const
{
    return _table->font();
}

// Replaces the full list but neither the results nor the table's rows; the caller has to search
// and apply them again.
void EmployeeSearchPanel::takeEmployees(Reload reload)
{
    _allEmployees = std::move(reload.employees);
    _measured = std::move(reload.texts.measured);
    // The new list arrives sorted by id ascending, so an earlier choice of column is given up.
    // Otherwise the indicator would show an order the rows do not have.
    _sortColumnIndex = 0;
    _sortAscending = true;
    QHeaderView* header = _table->horizontalHeader();
    const QList<int> columns = fittedColumns();
    // Bounded by both lists: a column without a measured width keeps the one it has.
    for (qsizetype at = 0; at < columns.size() && at < reload.texts.widest.size(); ++at) {
        const int column = columns.at(at);
        // The lower limit is the constant, not the present width, so a column can shrink again
        // once its long text is gone. The id column, for example, stays at 110 when 95 would do,
        // and grows to 140 when 140 is needed.
        header->resizeSection(column, std::max(columnWidths[column],
                                               wholeTextWidth(_table, column, reload.texts.widest.at(at))));
    }
}

// Always starts from the full list, so a search widens the result again when a condition is
// removed.
void EmployeeSearchPanel::search(const EmployeeConditions& conditions, bool showResigned)
{
    _filteredEmployees = filterEmployees(_allEmployees, conditions, showResigned);
}

void EmployeeSearchPanel::showActive()
{
    _filteredEmployees.clear();
    for (const Employee& employee : _allEmployees) {
        if (!employee.isResigned)
            _filteredEmployees.append(employee);
    }
}

void EmployeeSearchPanel::clear()
{
    _filteredEmployees.clear();
}

// When shown, the count, page, height and sort indicator are all derived from the results. When
// hidden, only the rows are dropped; the rest is set again at the next showing.
void EmployeeSearchPanel::applyResults(bool shown)
{
    if (shown) {
        _model->setEmployees(_filteredEmployees);
        _resultCount->setText(QStringLiteral("共") + QString::number(_filteredEmployees.size()) +
                              QStringLiteral("条记录"));
        _resultStack->setCurrentIndex(_filteredEmployees.isEmpty() ? 0 : 1);
        // Sized to its rows: the page scrolls, not the table.
        int height =
            _table->horizontalHeader()->sizeHint().height() + int(_filteredEmployees.size()) * rowHeight;
        // The horizontal scroll bar takes its height from the rows' area. Without this addition it
        // would hide part of the last row.
        if (_table->horizontalScrollBar()->maximum() > 0 || _table->viewport()->width() < 1368)
            height += _table->horizontalScrollBar()->sizeHint().height();
        // With a header of 40, three rows and no scroll bar, height is 40 + 3 * 44 = 172 and the
        // table gets 174.
        _table->setFixedHeight(height + 2);
        _resultStack->setFixedHeight(_filteredEmployees.isEmpty() ? 80 : height + 2);
        // The index is -1 until the first reload, so no arrow is shown before there is an order.
        // Setting the indicator only draws it; the lists are sorted elsewhere.
        _table->horizontalHeader()->setSortIndicatorShown(_sortColumnIndex >= 0);
        if (_sortColumnIndex >= 0)
            _table->horizontalHeader()->setSortIndicator(
                _sortColumnIndex, _sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else if (_model->rowCount() > 0) {
        // Reached only if rows are left, which spares the view a reset when the table is already
        // empty.
        _model->setEmployees({});
    }
}

void EmployeeSearchPanel::_onHeaderClicked(int column)
{
    // The actions column sorts nothing; the indicator stays where it was.
    if (column >= 0 && column < ActionsColumn) {
        // Must run before _sortColumnIndex changes. After id ascending, a click on id gives
        // descending, and a click on the name then gives name ascending.
        _sortAscending = column == _sortColumnIndex ? !_sortAscending : true;
        _sortColumnIndex = column;
        // Equal keys keep their order, so sorting by name and then by department leaves the names
        // in order within each department.
        sortEmployees(_allEmployees, column, _sortAscending);
        sortEmployees(_filteredEmployees, column, _sortAscending);
    }
    // Also runs for the actions column: the header moves its own indicator on a click, and this
    // puts it back.
    applyResults(true);
}
