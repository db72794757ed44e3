/*
 * Lays out a row's buttons inside one cell, paints them and turns mouse events on them into
 * signals. Painting, hit testing and tool tips all take their rectangles from buttonRect, so a
 * button reacts exactly where it is drawn. Nothing is stored per row: the enabled state is asked
 * for again at each paint and each click.
 */
#include "widgets/row_actions_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

RowActionsDelegate::RowActionsDelegate(QList<RowAction> actions, RowActionsPlacement placement,
                                       QObject* parent)
    : QStyledItemDelegate(parent)
    , _actions(std::move(actions))
    , _placement(placement)
{
}

RowActionsDelegate::~RowActionsDelegate() = default;

// QRect::right() is the last pixel inside, hence the + 1 on the right-hand side. With a cell from
// 0 to 199, inset 8, gap 4 and two 32-pixel buttons, the last spans 160 to 191 and the first 124
// to 155, so the list order still reads left to right.
QRect RowActionsDelegate::buttonRect(const QRect& cell, int action) const
{
    const QSize size = _placement.buttonSize;
    const int step = size.width() + _placement.gap;
    const int top = cell.top() + (cell.height() - size.height()) / 2;
    if (_placement.side == Qt::AlignRight) {
        const int right = cell.right() - _placement.inset - int(_actions.size() - 1 - action) * step;
        return QRect(right - size.width() + 1, top, size.width(), size.height());
    }
    return QRect(cell.left() + _placement.inset + action * step, top, size.width(), size.height());
}

int RowActionsDelegate::actionsWidth() const
{
    // An empty list has no gaps rather than minus one, which leaves just the two insets. Three
    // 32-pixel buttons with inset 8 and no gap take 112.
    const int count = int(_actions.size());
    return count * _placement.buttonSize.width() + std::max(0, count - 1) * _placement.gap +
           2 * _placement.inset;
}

// A point in a gap or an inset gives -1, so the event there stays with the base class.
int RowActionsDelegate::actionAt(const QRect& cell, const QPoint& point) const
{
    for (int action = 0; action < _actions.size(); ++action) {
        if (buttonRect(cell, action).contains(point))
            return action;
    }
    return -1;
}

void RowActionsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // The base goes first, so the cell's background and selection lie beneath the buttons.
    QStyledItemDelegate::paint(painter, option, index);
    paintActions(painter, option, index.row());
}

void RowActionsDelegate::paintActions(QPainter* painter, const QStyleOptionViewItem& option, int row) const
{
    // The view's painter is shared by the cells, so the font and pen set here must not leak out.
    painter->save();
    painter->setFont(option.font);
    const int iconSize = _placement.iconSize;
    for (int action = 0; action < _actions.size(); ++action) {
        const RowAction& entry = _actions.at(action);
        const QRect box = buttonRect(option.rect, action);
        const QColor colour = enabled(row, action) ? QColor::fromRgba(entry.colour) : QColor(0xC9CDD4);
        if (entry.icon) {
            // QRect::center() rounds down for an even size, which the + 1 makes up for: an
            // 18-pixel icon in a 32-pixel box starts at 7 and leaves 7 pixels on both sides.
            const QRect iconBox(box.center().x() - iconSize / 2 + 1, box.center().y() - iconSize / 2 + 1,
                                iconSize, iconSize);
            painter->drawPixmap(iconBox, icons::pixmap(*entry.icon, colour, iconSize));
        } else {
            painter->setPen(colour);
            painter->drawText(box, Qt::AlignCenter, entry.text);
        }
    }
    painter->restore();
}

QSize RowActionsDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The item's own text is not measured. The 8 extra pixels leave 4 above and 4 below a button.
    return {actionsWidth(), _placement.buttonSize.height() + 8};
}

bool RowActionsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // A press on a button is the button's: passed on, it would make the cell current, and
    // the view scrolls a current cell fully into view a moment later.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (actionAt(option.rect, mouse->position().toPoint()) >= 0)
            return true;
    }
    // The action fires on the release, and for the left button alone; other releases go on to the
    // base class. A disabled button still consumes the release.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int action =
            mouse->button() == Qt::LeftButton ? actionAt(option.rect, mouse->position().toPoint()) : -1;
        if (action >= 0) {
            if (enabled(index.row(), action))
                emit actionTriggered(index.row(), action);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RowActionsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Icon buttons name themselves in a tool tip; elsewhere in their cell none shows.
    const bool hasIcons =
        std::any_of(_actions.cbegin(), _actions.cend(), [](const RowAction& a) { return a.icon; });
    if (event->type() != QEvent::ToolTip || !hasIcons)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Hiding the tip clears one left over from a neighbouring button once the pointer is on a gap.
    const int action = actionAt(option.rect, event->pos());
    if (action >= 0 && _actions.at(action).icon)
        QToolTip::showText(event->globalPos(), _actions.at(action).text, view);
    else
        QToolTip::hideText();
    return true;
}
