#pragma once

#include "widgets/icons.h"

#include <QList>
#include <QRgb>
#include <QStyledItemDelegate>

#include <functional>

// Draws a row's icon buttons in one column and turns a click on an enabled one into
// actionClicked(row, action index). Whether a button is enabled is asked per row.
class RowActionsDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowActionsDelegate)

public:
    struct Action {
        icons::Kind icon;
        QRgb colour;
        QString tooltip;
    };

    RowActionsDelegate(QList<Action> actions, QObject* parent = nullptr);

    // Asked for each row and action; every button is enabled without it.
    std::function<bool(int row, int action)> isEnabled;

    // Where a button sits inside its cell.
    QRect buttonRect(const QRect& cell, int action) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void actionClicked(int row, int action);

private:
    bool enabled(int row, int action) const { return !isEnabled || isEnabled(row, action); }

    QList<Action> _actions;
};
