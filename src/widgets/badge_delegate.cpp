/*
 * Paints a cell in two passes: the style draws the empty cell, then a centred rounded badge with
 * the text goes on top. Text and colours come from the index's display, background and foreground
 * roles.
 */
#include "widgets/badge_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

void BadgeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    // The cell itself as the view's other cells are drawn (its row divider, hover), without
    // its text and without the tint, which belongs to the badge alone.
    QStyleOptionViewItem cell = option;
    // Fills the text and background from the index, so both can be cleared only after this call.
    initStyleOption(&cell, index);
    cell.text.clear();
    cell.backgroundBrush = QBrush();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);

    const QString text = index.data(Qt::DisplayRole).toString();
    const QColor background = index.data(Qt::BackgroundRole).value<QColor>();
    const QColor colour = index.data(Qt::ForegroundRole).value<QColor>();
    const QFontMetrics metrics(option.font);
    // Leaves 8 pixels at each side and 3 above and below: text 40 wide and 16 high gives a badge
    // of 56 by 22.
    const QSize size(metrics.horizontalAdvance(text) + 16, metrics.height() + 6);
    QRect badge(QPoint(0, 0), size.boundedTo(option.rect.size()));
    badge.moveCenter(option.rect.center());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(badge), 4, 4);
    painter->fillPath(shape, background);
    painter->setFont(option.font);
    painter->setPen(colour);
    // Shortens the text only when the cell has cut the badge down.
    painter->drawText(badge, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, badge.width() - 8));
    painter->restore();
}
