#pragma once

#include "core/clock.h"
#include "models/overtime_record.h"
#include "widgets/row_actions_delegate.h"

#include <QAbstractListModel>
#include <QList>

// The visible list of the overtime list dialog: positions into the working copy, which
// the model reads but never changes. Each row is the very entry of the working copy.
class OvertimeListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OvertimeListModel)

public:
    enum Role { TitleRole = Qt::UserRole + 1, PeriodRole, DaysRole, ReasonRole, WorkingIndexRole };

    // `clock` gives the moment shown for a moment that cannot be read.
    OvertimeListModel(const QList<OvertimeRecord>* working, corvane::Clock clock, QObject* parent = nullptr);

    // Replaces the visible list (after every change of the working copy or the search).
    void setVisibleRows(QList<qsizetype> workingIndices);
    const QList<qsizetype>& visibleRows() const { return _visible; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const QList<OvertimeRecord>* _working;
    corvane::Clock _clock;
    QList<qsizetype> _visible;
};

// Draws one record per row (its position from 1, the title, three lines) with the text
// buttons "编辑" and "删除" at the right; their clicks arrive as actionTriggered.
class OvertimeRowDelegate final : public RowActionsDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OvertimeRowDelegate)

public:
    enum Action { EditAction, DeleteAction };

    explicit OvertimeRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
