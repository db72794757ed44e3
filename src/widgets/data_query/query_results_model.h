#pragma once

#include "models/leave_record.h"
#include "widgets/data_query/query_search_rules.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <memory>
#include <vector>

// The search results as a table model over positions into the loaded records: a search
// or a sort hands over a list of numbers, never copies of records. Read-only.
class QueryResultsModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryResultsModel)

public:
    enum Column {
        EmployeeId,
        EmployeeName,
        Gender,
        Department,
        LeaveType,
        StartTime,
        EndTime,
        Days,
        Position,
        Identity,
        PoliticalStatus,
        Reason,
        Editor,
        ChangedAt,
        Actions,
        ColumnCount
    };
    // True for a revoked record, on the 请休假类型 column.
    static constexpr int RevokedRole = Qt::UserRole + 1;

    explicit QueryResultsModel(QObject* parent = nullptr);

    void setResults(std::shared_ptr<const data_query::QueryData> data, std::vector<int> results);
    const std::vector<int>& results() const { return _results; }
    const LeaveRecord& record(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString text(int row, int column) const;

    std::shared_ptr<const data_query::QueryData> _data;
    std::vector<int> _results;
};

// The leave type with a small red "撤销" badge after it for a revoked record.
class RevokedBadgeDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RevokedBadgeDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The results table, sized to its rows so that the page scrolls and not the table. A
// widget cannot be taller than 16,777,215 pixels, and the table shares that with the rest
// of its page: the tab gives it a height budget, the cap less the rest of the page. Rows
// are 48 pixels while they fit the budget, then lower (down to 24 pixels); beyond that the
// table keeps the budget's height and scrolls the remaining rows itself.
class QueryResultsView final : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryResultsView)

public:
    static constexpr int kRowHeight = 48;
    static constexpr int kLowestRowHeight = 24;

    explicit QueryResultsView(QWidget* parent = nullptr);
    // The most height the table and the page that holds it may take: Qt's cap on a widget's
    // height unless the owner lowers it (tests do, so that a page past it takes a few hundred
    // rows instead of several hundred thousand). Refits; heightCapChanged follows.
    int heightCap() const { return _heightCap; }
    void setHeightCap(int pixels);
    // The most height the table may take, its header, frame and scroll bar included; refits.
    void setHeightBudget(int pixels);
    // Sets the row height and the fixed height for the model's rows within the budget.
    void fitHeightToRows();
    // The row height that lets `rows` rows fit into `space` pixels.
    static int rowHeightFor(int rows, int space);

signals:
    // The table's fixed height has changed.
    void heightFitted();
    void heightCapChanged();

private:
    int _heightBudget = QWIDGETSIZE_MAX;
    int _heightCap = QWIDGETSIZE_MAX;
};
