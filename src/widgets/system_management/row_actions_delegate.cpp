/*
 * Paints a strip of icon buttons over a table cell and reports a click on one as actionClicked
 * with the row and the action's position. The buttons are not widgets: painting, clicks and
 * tooltips all take their rectangles from buttonRect, so what is drawn and what responds stay in
 * step. Painting and clicks both ask enabled() afresh.
 */
#include "widgets/system_management/row_actions_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int iconSize = 18;
constexpr int buttonSize = 32;
constexpr int padding = 8;

} // namespace

RowActionsDelegate::RowActionsDelegate(QList<Action> actions, QObject* parent)
    : QStyledItemDelegate(parent)
    , _actions(std::move(actions))
{
}

// Buttons touch without gaps and are centred vertically. In a cell at left 100, top 0 and height
// 40, action 1 starts at x 140 (100 + 8 + 32) and y 4.
QRect RowActionsDelegate::buttonRect(const QRect& cell, int action) const
{
    const int top = cell.top() + (cell.height() - buttonSize) / 2;
    return {cell.left() + padding + action * buttonSize, top, buttonSize, buttonSize};
}

void RowActionsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    for (int i = 0; i < _actions.size(); ++i) {
        const QRect box = buttonRect(option.rect, i);
        // QRect::center() rounds down for an even size, which the + 1 makes up for: in a box from
        // 0 to 31 the centre is 15, so the icon starts at 7 and leaves 7 pixels on both sides.
        const QRect iconBox(box.center().x() - iconSize / 2 + 1, box.center().y() - iconSize / 2 + 1,
                            iconSize, iconSize);
        const QColor colour =
            enabled(index.row(), i) ? QColor::fromRgba(_actions.at(i).colour) : QColor(0xC9CDD4);
        painter->drawPixmap(iconBox, icons::pixmap(_actions.at(i).icon, colour, iconSize));
    }
}

QSize RowActionsDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Two actions need 2 * 32 + 2 * 8 = 80 pixels.
    return {int(_actions.size()) * buttonSize + 2 * padding, buttonSize + 8};
}

bool RowActionsDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    for (int i = 0; i < _actions.size(); ++i) {
        if (buttonRect(option.rect, i).contains(mouse->position().toPoint())) {
            // A disabled button still consumes the click but emits nothing.
            if (enabled(index.row(), i))
                emit actionClicked(index.row(), i);
            return true;
        }
    }
    return false;
}

bool RowActionsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    for (int i = 0; i < _actions.size(); ++i) {
        if (buttonRect(option.rect, i).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), _actions.at(i).tooltip, view);
            return true;
        }
    }
    // Away from the buttons, a tip still showing is hidden and the event counts as handled, so the
    // base class shows no tip of its own.
    QToolTip::hideText();
    return true;
}
