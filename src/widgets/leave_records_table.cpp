/*
 * Shows leave records as a table that grows with its rows, or a label when there are none. Records
 * enter through the widget's setRecords(), which hands them to the model, picks the label or the
 * view and then recomputes the height; calling the model's setRecords() directly would skip the
 * last two steps. The model turns each record into cell texts, while the delegate handles the last
 * column and reports a row and an action number. The widget translates that pair back into a
 * record and emits it, so the owner never deals with row numbers.
 */
#include "widgets/leave_records_table.h"

#include "widgets/icons.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>

namespace {

// Room for the text alone in the two columns of fixed width; the gap is added when the sections
// are sized.
constexpr int clippedWidth = 120;
constexpr int buttonSize = 32;
// Half of the gap goes to either side of a cell, so the texts of two neighbouring columns stand 10
// + 10 = 20 pixels apart.
constexpr int columnGap = 20;

} // namespace

LeaveRecordsModel::LeaveRecordsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void LeaveRecordsModel::setRecords(QList<LeaveRecord> records)
{
    // The list may be swapped only between these two calls: the reset makes attached views drop
    // their old indexes and ask for the row count again.
    beginResetModel();
    _records = std::move(records);
    endResetModel();
}

int LeaveRecordsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : int(_records.size());
}

int LeaveRecordsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString LeaveRecordsModel::changedAtText(const LeaveRecord& record)
{
    // The edit time wins over the creation time: a record created at 09:00 and edited at 14:30
    // shows 14:30.
    const auto& moment = record.editedAt ? record.editedAt : record.createdAt;
    // An unset optional and a null moment both give an empty cell.
    if (!moment || moment->isNull())
        return {};
    return moment->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QVariant LeaveRecordsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _records.size())
        return {};
    const LeaveRecord& record = _records.at(index.row());
    // Both roles share one switch, so a tooltip holds in full the text that its cell may show
    // shortened.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        QString text;
        switch (index.column()) {
        case EmployeeId:
            text = record.employeeId;
            break;
        case EmployeeName:
            text = record.employeeName;
            break;
        case Department:
            text = record.department;
            break;
        case LeaveType:
            text = record.leaveType;
            break;
        case StartTime:
            text = record.getFormattedStartTime();
            break;
        case EndTime:
            text = record.getFormattedEndTime();
            break;
        case Days:
            text = record.getFormattedDays();
            break;
        case Reason:
            text = record.reason;
            break;
        case ChangedAt:
            text = changedAtText(record);
            break;
        // The actions column has no text of its own; its delegate supplies the buttons.
        default:
            return {};
        }
        // Only the two columns of fixed width get a tooltip, because the others are sized to their
        // contents. An empty QVariant means no tooltip.
        if (role == Qt::ToolTipRole)
            // Stored text stays text: a tooltip would otherwise render markup.
            return (index.column() == Department || index.column() == Reason)
                       ? QVariant(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal))
                       : QVariant();
        return text;
    }
    if (role == Qt::ForegroundRole && index.column() == LeaveType)
        return QColor(Qt::black);
    return {};
}

QVariant LeaveRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The captions stand in the order of the Column enum and are looked up by section number, so a
    // column added or moved there needs the same change here.
    static const QStringList headers = {QStringLiteral("员工ID"),        QStringLiteral("姓名"),
                                        QStringLiteral("部门"),          QStringLiteral("请假类型"),
                                        QStringLiteral("开始时间"),      QStringLiteral("结束时间"),
                                        QStringLiteral("天数"),          QStringLiteral("说明"),
                                        QStringLiteral("登记/修改时间"), QStringLiteral("操作")};
    return section >= 0 && section < headers.size() ? QVariant(headers.at(section)) : QVariant();
}

Qt::ItemFlags LeaveRecordsModel::flags(const QModelIndex& index) const
{
    // Rows cannot be selected; cells are only shown.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// The buttons are listed in the order of the Action enum, since the delegate's action number is
// compared with it. The view has to exist before the delegate that receives it, which holds
// because members are initialised in the order of their declaration.
LeaveRecordsTable::LeaveRecordsTable(QWidget* parent)
    : QWidget(parent)
    , _model(new LeaveRecordsModel(this))
    , _view(new QTableView)
    , _actions(new RowActionsDelegate({{QStringLiteral("编辑"), theme::primary, icons::Kind::Pencil},
                                       {QStringLiteral("删除"), theme::error, icons::Kind::Delete}},
                                      {Qt::AlignLeft, QSize(buttonSize, buttonSize), columnGap / 2, 0, 16},
                                      _view))
    , _emptyLabel(new QLabel(QStringLiteral("暂无请假记录")))
    , _stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("leaveRecordsTable"));
    _emptyLabel->setObjectName(QStringLiteral("leaveRecordsEmpty"));
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _emptyLabel->setContentsMargins(32, 32, 32, 32);
    _emptyLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px;").arg(theme::css(theme::secondaryText)));

    _view->setObjectName(QStringLiteral("leaveRecordsView"));
    _view->setModel(_model);
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setFocusPolicy(Qt::NoFocus);
    _view->setSortingEnabled(false);
    // The grid is replaced by the bottom border that the style sheet gives each item.
    _view->setShowGrid(false);
    _view->setWordWrap(false);
    _view->setTextElideMode(Qt::ElideRight);
    _view->verticalHeader()->hide();
    // The height is fixed to fit all the rows, so there is nothing to scroll vertically.
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _view->setStyleSheet(
        QStringLiteral("QTableView { background: white; border: none; }"
                       " QTableView::item { padding: 0 %1px; border-bottom: 1px solid %2; }"
                       " QHeaderView { background: white; border: none; }"
                       " QHeaderView::section { background: white; border: none;"
                       " border-bottom: 1px solid %2; padding: 8px %1px; font-weight: bold; }")
            .arg(columnGap / 2)
            .arg(theme::css(theme::divider)));
    auto* header = _view->horizontalHeader();
    // This call sets the mode of all sections and would undo the two exceptions if it came after
    // them. Those need existing sections, so the model must already be set.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(LeaveRecordsModel::Department, QHeaderView::Fixed);
    header->setSectionResizeMode(LeaveRecordsModel::Reason, QHeaderView::Fixed);
    // 120 + 20 = 140 pixels, of which the padding of 10 on each side leaves 120 for the text.
    header->resizeSection(LeaveRecordsModel::Department, clippedWidth + columnGap);
    header->resizeSection(LeaveRecordsModel::Reason, clippedWidth + columnGap);
    header->setStretchLastSection(false);
    // Headers stand over the start of their cells, as the cells' texts do.
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    _view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // fitHeightToRows() multiplies this one height by the row count, which is right only while no
    // row can be resized.
    _view->verticalHeader()->setDefaultSectionSize(48);

    _view->setItemDelegateForColumn(LeaveRecordsModel::Actions, _actions);
    connect(_actions, &RowActionsDelegate::actionTriggered, this, [this](int row, int action) {
        if (row < 0 || row >= _model->records().size())
            return;
        // A copy, not a reference: a slot may call setRecords() during the emit, which would
        // replace the list a reference points into.
        const LeaveRecord record = _model->records().at(row);
        if (action == EditAction)
            emit editRequested(record);
        else
            emit deleteRequested(record);
    });
    // A horizontal scroll bar appearing or going changes the height the rows need.
    connect(_view->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitHeightToRows(); });

    _stack->addWidget(_emptyLabel);
    _stack->addWidget(_view);
    // Starts on the empty label and gives the view its first height.
    setRecords({});
}

void LeaveRecordsTable::setRecords(QList<LeaveRecord> records)
{
    _model->setRecords(std::move(records));
    // The label and the view are different pointer types, so one of them is cast to give the
    // conditional a common type.
    _stack->setCurrentWidget(_model->rowCount() == 0 ? static_cast<QWidget*>(_emptyLabel) : _view);
    fitHeightToRows();
}

void LeaveRecordsTable::fitHeightToRows()
{
    // Sized to its rows: the page around it scrolls, not the table.
    int height = _view->horizontalHeader()->sizeHint().height() + 2 * _view->frameWidth();
    // Three rows add 3 * 48 = 144 pixels to the header and the frame.
    height += _model->rowCount() * _view->verticalHeader()->defaultSectionSize();
    // A maximum above zero means that the columns are wider than the view and the bar is shown;
    // without its height it would cover part of the last row.
    if (_view->horizontalScrollBar()->maximum() > 0)
        height += _view->horizontalScrollBar()->sizeHint().height();
    _view->setFixedHeight(height);
}
