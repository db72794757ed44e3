#pragma once

#include "widgets/icons.h"

#include <QList>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

// One button of a row: an icon (its text then shows as the tool tip) or, without one, its
// text, drawn in its colour.
struct RowAction {
    QString text;
    QRgb colour;
    std::optional<icons::Kind> icon;
};

// Where a row's buttons sit: side by side in the order of the actions, at the cell's left
// or right edge less `inset`, `gap` apart, centred in height.
struct RowActionsPlacement {
    Qt::AlignmentFlag side = Qt::AlignLeft;
    QSize buttonSize;
    int inset = 0;
    int gap = 0;
    int iconSize = 16;
};

// 32-pixel icon buttons side by side from 8 pixels inside the cell's left edge.
inline constexpr RowActionsPlacement iconButtonsPlacement{Qt::AlignLeft, QSize(32, 32), 8, 0, 18};

// Draws the buttons of the actions in a cell and turns clicks on them into actionTriggered
// with the row and the action's position in the list. A disabled button is drawn grey and
// takes its click without a signal. A delegate that draws the rest of the row itself
// derives from it and calls paintActions.
class RowActionsDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowActionsDelegate)

public:
    RowActionsDelegate(QList<RowAction> actions, RowActionsPlacement placement, QObject* parent = nullptr);
    ~RowActionsDelegate() override;

    // Asked for each row and action; every button is enabled without it.
    std::function<bool(int row, int action)> isEnabled;

    // Where the action's button lies inside the cell.
    QRect buttonRect(const QRect& cell, int action) const;
    // The width the buttons take, insets included.
    int actionsWidth() const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void actionTriggered(int row, int action);

protected:
    void paintActions(QPainter* painter, const QStyleOptionViewItem& option, int row) const;

private:
    // The action whose button holds the point, or -1.
    int actionAt(const QRect& cell, const QPoint& point) const;
    bool enabled(int row, int action) const { return !isEnabled || isEnabled(row, action); }

    QList<RowAction> _actions;
    RowActionsPlacement _placement;
};
