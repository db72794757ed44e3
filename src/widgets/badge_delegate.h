#pragma once

#include <QStyledItemDelegate>

// Draws a cell's text as a small rounded badge: the text in the cell's foreground colour on
// its background colour, which fills the badge rather than the whole cell.
class BadgeDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BadgeDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
