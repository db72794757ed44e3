/*
 * Turns a list of record positions into table cells, marks revoked leave with a badge and sizes
 * the table to its rows. Cell text goes from row to position to record, and on to the employee for
 * the columns the record lacks; the badge delegate asks the same model through RevokedRole. The
 * view does not refit itself when the model is reset, so fitHeightToRows has to follow setResults.
 * Its result is a fixed height, announced by heightFitted so that the surrounding page can adapt.
 */
#include "widgets/data_query/query_results_model.h"

#include "widgets/leave_records_table.h"
#include "widgets/theme.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>

namespace {

// One shared blank employee, so text() can bind a reference in both cases without copying.
const Employee& noEmployee()
{
    static const Employee empty;
    return empty;
}

} // namespace

QueryResultsModel::QueryResultsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Data and positions change inside one reset, because positions mean nothing in another load's
// records. The shared pointer keeps that load alive while the model shows it.
void QueryResultsModel::setResults(std::shared_ptr<const data_query::QueryData> data,
                                   std::vector<int> results)
{
    beginResetModel();
    _data = std::move(data);
    _results = std::move(results);
    endResetModel();
}

// Needs data and a row within the results. The reference holds only while the model keeps this
// data, so callers that wait must copy.
const LeaveRecord& QueryResultsModel::record(int row) const
{
    return _data->records().at(_results.at(size_t(row)));
}

int QueryResultsModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gives 0, as does a model without data.
    return parent.isValid() || !_data ? 0 : int(_results.size());
}

int QueryResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString QueryResultsModel::text(int row, int column) const
{
    // With results {7, 2}, row 0 shows record 7 and row 1 record 2.
    const int at = _results.at(size_t(row));
    const LeaveRecord& r = _data->records().at(at);
    // Negative when no loaded employee has the record's id; gender, position, identity and
    // political status are then blank, while name and department still come from the record.
    const int employee = _data->rowEmployee(at);
    const Employee& e = employee < 0 ? noEmployee() : _data->employees().at(employee);
    switch (column) {
    case EmployeeId:
        return r.employeeId;
    case EmployeeName:
        return r.employeeName;
    case Gender:
        return e.gender;
    case Department:
        return r.department;
    case LeaveType:
        return r.leaveType;
    case StartTime:
        return r.getFormattedStartTime();
    case EndTime:
        return r.getFormattedEndTime();
    case Days:
        return r.getFormattedDays();
    case Position:
        return e.position;
    case Identity:
        return e.identity;
    case PoliticalStatus:
        return e.politicalStatus;
    case Reason:
        return r.reason;
    case Editor:
        return r.editedBy.value_or(QString());
    case ChangedAt:
        return LeaveRecordsModel::changedAtText(r);
    default:
        return {};
    }
}

QVariant QueryResultsModel::data(const QModelIndex& index, int role) const
{
    // Also turns away an index kept from a longer result list, which would make the lookup in
    // text() throw.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // The actions column has no text; its delegate draws the buttons.
        return index.column() == Actions ? QVariant() : QVariant(text(index.row(), index.column()));
    case Qt::ToolTipRole:
        // Stored text stays text: a tooltip would otherwise render markup.
        if (index.column() == Department || index.column() == Reason)
            return Qt::convertFromPlainText(text(index.row(), index.column()), Qt::WhiteSpaceNormal);
        return {};
    case RevokedRole:
        return index.column() == LeaveType ? QVariant(record(index.row()).isRevoked) : QVariant();
    default:
        return {};
    }
}

QVariant QueryResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must follow the Column enum, since the section number is the index.
    static const QStringList headers = {
        QStringLiteral("员工ID"),   QStringLiteral("姓名"),          QStringLiteral("性别"),
        QStringLiteral("部门"),     QStringLiteral("请休假类型"),    QStringLiteral("开始时间"),
        QStringLiteral("结束时间"), QStringLiteral("天数"),          QStringLiteral("职位"),
        QStringLiteral("身份"),     QStringLiteral("政治面貌"),      QStringLiteral("说明"),
        QStringLiteral("记录人"),   QStringLiteral("登记/修改时间"), QStringLiteral("操作")};
    return section >= 0 && section < headers.size() ? QVariant(headers.at(section)) : QVariant();
}

Qt::ItemFlags QueryResultsModel::flags(const QModelIndex& index) const
{
    // Enabled but neither selectable nor editable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- The badge ----

namespace {

const QString& badgeText()
{
    static const QString text = QStringLiteral("撤销");
    return text;
}

// Measures the type in the cell's font and the badge in its own 11-pixel font, which paint() must
// use too or the text would not fit the box. With the cell's left at 400 and a type 52 wide, the
// box starts at 400 + 10 + 52 + 6 = 468.
QRect badgeRect(const QStyleOptionViewItem& option, const QString& type)
{
    QFont font = option.font;
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const int typeWidth = option.fontMetrics.horizontalAdvance(type);
    const int width = metrics.horizontalAdvance(badgeText()) + 8;
    const int height = metrics.height() + 2;
    return {option.rect.left() + 10 + typeWidth + 6, option.rect.center().y() - height / 2, width, height};
}

} // namespace

void RevokedBadgeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // The cell goes first, or its background would cover the badge.
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(QueryResultsModel::RevokedRole).toBool())
        return;
    const QRect box = badgeRect(option, index.data(Qt::DisplayRole).toString());
    // The view shares this painter between cells, so font, pen and brush must be restored.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(theme::error));
    painter->drawRoundedRect(box, 4, 4);
    QFont font = option.font;
    font.setPixelSize(11);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(box, Qt::AlignCenter, badgeText());
    painter->restore();
}

QSize RevokedBadgeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only the badge's width is used, and that does not depend on the type, so an empty one will
    // do.
    if (index.data(QueryResultsModel::RevokedRole).toBool())
        size.rwidth() += badgeRect(option, QString()).width() + 6;
    return size;
}

// ---- The view ----

QueryResultsView::QueryResultsView(QWidget* parent)
    : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The header's default minimum depends on the style and could keep rows from shrinking to 24.
    verticalHeader()->setMinimumSectionSize(kLowestRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A horizontal scroll bar that comes or goes changes the height left for rows.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitHeightToRows(); });
}

void QueryResultsView::setHeightCap(int pixels)
{
    _heightCap = pixels;
    // Clips the stored budget to the new cap. Raising the cap does not bring back a clipped
    // budget: 9000 under a cap of 5000 stays 5000 until the owner, told by the signal, sets a new
    // one.
    setHeightBudget(_heightBudget);
    emit heightCapChanged();
}

void QueryResultsView::setHeightBudget(int pixels)
{
    _heightBudget = std::min(pixels, _heightCap);
    fitHeightToRows();
}

// Rounds down, so the rows never exceed the space unless the lower limit applies. In 300,000
// pixels, 1,000 rows get 48 (300 clamped), 10,000 get 30 and 100,000 get 24 (3 clamped), which no
// longer fit. No rows returns early to avoid dividing by zero.
int QueryResultsView::rowHeightFor(int rows, int space)
{
    if (rows <= 0)
        return kRowHeight;
    return std::clamp(space / rows, kLowestRowHeight, kRowHeight);
}

// With 40 pixels of chrome and a budget of 400, 10 rows get 360 / 10 = 36 each and fill it
// exactly; 50 rows stay at 24, want 1,240 and scroll within 400.
void QueryResultsView::fitHeightToRows()
{
    const int rows = model() ? model()->rowCount() : 0;
    int chrome = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
    // A maximum above 0 means the columns are wider than the viewport, so the bar takes height.
    if (horizontalScrollBar()->maximum() > 0)
        chrome += horizontalScrollBar()->sizeHint().height();
    // Room for one row at least, whatever the rest of the page takes.
    const int budget = std::max(_heightBudget, chrome + kLowestRowHeight);
    const int rowHeight = rowHeightFor(rows, budget - chrome);
    if (verticalHeader()->defaultSectionSize() != rowHeight)
        verticalHeader()->setDefaultSectionSize(rowHeight);
    // In 64 bits, as rows times height could overflow an int.
    const qint64 wanted = qint64(rows) * rowHeight + chrome;
    const bool capped = wanted > budget;
    // Past the budget the table scrolls the remaining rows itself.
    setVerticalScrollBarPolicy(capped ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int height = int(std::min<qint64>(wanted, budget));
    // Stops here when nothing changed: resizing can move the scroll range and call this again, and
    // heightFitted should tell of real changes only.
    if (minimumHeight() == height && maximumHeight() == height)
        return;
    setFixedHeight(height);
    emit heightFitted();
}
