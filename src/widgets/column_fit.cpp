#include "widgets/column_fit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>

QList<int> widestColumnAdvances(const QFont& font, qsizetype rows, const QList<int>& columns,
                                const std::function<QString(qsizetype row, int column)>& textOf)
{
    const QFontMetrics metrics(font);
    QList<int> advances;
    advances.reserve(columns.size());
    for (const int column : columns) {
        QSet<QString> texts;
        for (qsizetype row = 0; row < rows; ++row)
            texts.insert(textOf(row, column));
        int widest = 0;
        for (const QString& text : texts)
            widest = std::max(widest, metrics.horizontalAdvance(text));
        advances.append(widest);
    }
    return advances;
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
