#pragma once

#include "widgets/data_query/query_statistics_rules.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

// One entry per employee card, with the lines the card shows and how far its own lines are
// scrolled (a card whose lines exceed its height scrolls them itself). Read-only.
class StatisticsCardsModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatisticsCardsModel)

public:
    static constexpr int LinesRole = Qt::UserRole + 1;      // QStringList of the card's lines
    static constexpr int BlocksRole = Qt::UserRole + 2;     // QList<int>: each line's block
    static constexpr int AnnualLeftRole = Qt::UserRole + 3; // bool: blue, else red
    static constexpr int ScrollRole = Qt::UserRole + 4;     // int: pixels scrolled

    explicit StatisticsCardsModel(QObject* parent = nullptr);

    void setStatistics(QList<data_query::EmployeeStatistics> statistics);
    const QList<data_query::EmployeeStatistics>& statistics() const { return _statistics; }
    void setScroll(int row, int pixels);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A card's lines are written when it is first painted: most of thousands of cards are
    // never scrolled into view.
    const QList<data_query::CardLine>& lines(size_t row) const;

    QList<data_query::EmployeeStatistics> _statistics;
    mutable std::vector<std::optional<QList<data_query::CardLine>>> _lines;
    std::vector<int> _scroll;
};

// Paints an employee card: its colour, the heading lines and the light blocks.
class StatisticsCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatisticsCardDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height the card's lines take, padding included.
    static int contentHeight(const QModelIndex& index, const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// All employee cards in one view, laid out in the grid's columns and sized to its rows, so
// the page scrolls and not the view. The wheel over an overfull card scrolls that card.
class StatisticsCardsView final : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatisticsCardsView)

public:
    static constexpr int kSpacing = 16;

    explicit StatisticsCardsView(QWidget* parent = nullptr);

    StatisticsCardsModel* cards() const { return _cards; }
    QSize cardSize() const { return _cardSize; }
    // The painted frames since the view was made (the timing program waits on it).
    int paintCount() const { return _paints; }

signals:
    // The grid has been laid out again, its height perhaps changed.
    void gridFitted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _fitGrid();

    StatisticsCardsModel* _cards;
    QSize _cardSize;
    int _paints = 0;
};
