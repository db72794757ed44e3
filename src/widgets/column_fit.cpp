#include "widgets/column_fit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>

ColumnTexts widestColumnAdvances(const QFont& font, qsizetype rows, const QList<int>& columns,
                                 const std::function<QString(qsizetype row, int column)>& textOf,
                                 const std::shared_ptr<const MeasuredTexts>& known)
{
    const QFontMetrics metrics(font);
    const QHash<QString, int>* before = known && known->font == font ? &known->advances : nullptr;
    // A text's advance is the font's, whichever column shows it: one table for all of them.
    QHash<QString, int> advances;
    if (before)
        advances.reserve(before->size());
    QList<int> widest;
    widest.reserve(columns.size());
    for (const int column : columns) {
        int columnWidest = 0;
        for (qsizetype row = 0; row < rows; ++row) {
            QString text = textOf(row, column);
            int advance = 0;
            if (const auto seen = advances.constFind(text); seen != advances.cend()) {
                advance = *seen;
            } else {
                const auto old = before ? before->constFind(text) : QHash<QString, int>::const_iterator();
                advance = before && old != before->cend() ? *old : metrics.horizontalAdvance(text);
                advances.insert(std::move(text), advance);
            }
            columnWidest = std::max(columnWidest, advance);
        }
        widest.append(columnWidest);
    }
    auto measured = std::make_shared<MeasuredTexts>();
    measured->font = font;
    measured->advances = std::move(advances);
    return ColumnTexts{std::move(widest), std::move(measured)};
}

int wholeTextWidth(const QTableView* view, int column, int widestAdvance)
{
    // The cell's padding and margins, as the view's delegate and style sheet give them, found
    // by asking for the size of a cell with no text.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QString();
    option.widget = view;
    const int chrome =
        view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
    // A few pixels to spare: glyph overhangs and the style's rounding would otherwise cut
    // the last letter.
    const int cell = widestAdvance + chrome + 4;
    // The label, and the sort marker a clickable header shows beside it once sorted.
    const QHeaderView* header = view->horizontalHeader();
    int label = header->sectionSizeHint(column);
    if (!header->isSortIndicatorShown() && header->sectionsClickable())
        label += header->sizeHint().height() + header->style()->pixelMetric(QStyle::PM_HeaderMargin);
    return std::max(cell, label);
}
