#pragma once

// What the list-editing dialogs of the data sub-tab (reference lists, working pattern,
// holiday calendar) share: their list table, their row of buttons and their file exchange.

#include "widgets/file_exchange.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/tab_services.h"

#include <QAbstractTableModel>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace list_dialog {

// A button that Enter in a field does not press; filled with the colour unless it is 0.
QPushButton* actionButton(const QString& text, const QString& objectName, quint32 colour);

// The rows of a list table: each row's text column, then the column its buttons' delegate
// draws. A row knows its position in the whole list, which a filter may show in part.
template <typename Row> class ListRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<Row> rows)
    {
        beginResetModel();
        _rows = std::move(rows);
        endResetModel();
    }
    qsizetype positionAt(int row) const
    {
        return row >= 0 && row < _rows.size() ? _rows.at(row).position : -1;
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.column() != 0 || index.row() >= _rows.size())
            return {};
        return rowData(_rows.at(index.row()), role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

protected:
    virtual QVariant rowData(const Row& row, int role) const = 0;

private:
    QList<Row> _rows;
};

// The message line of a dialog's form: an error icon, the text and a close button "×",
// in the failure colour. Object names: the prefix followed by ErrorLine, ErrorText and
// ErrorClose. The frame lies in `place`, which keeps its height while the frame is hidden, so
// the form around it does not move; the dialog lays out `place` and shows or hides `frame`.
struct ErrorLine {
    QFrame* frame;
    QLabel* text;
    QPushButton* close;
    QWidget* place;
};
ErrorLine buildErrorLine(const QString& prefix);

// A table of one text column and a delete button per row, rows of the given height, no
// selection; gives the delete button's delegate.
RowActionsDelegate* setUpTable(QTableView* table, int rowHeight);
// The same with the given buttons in place of the delete button.
RowActionsDelegate* setUpTable(QTableView* table, int rowHeight, const QList<RowAction>& actions);

// The row at the dialog's foot: "导出" (blue) and "导入" (green) at the left, the dismissing
// button (`dismissText`, which rejects) and "保存" at the right. Object names are the prefix
// followed by ExportButton, ImportButton, <dismissName>Button and SaveButton.
struct Buttons {
    QHBoxLayout* row;
    QPushButton* exportButton;
    QPushButton* importButton;
    QPushButton* save;
};
Buttons buildButtons(QDialog* dialog, const QString& prefix, const QString& dismissText,
                     const QString& dismissName, std::function<QCoro::Task<void>()> exportFile,
                     std::function<QCoro::Task<void>()> importFile);

// What a file exchange of the dialog reports, as a snack bar over it: the success or the
// error style; an empty text shows nothing.
ExchangeReport snackReport(QWidget* dialog, TabServices services);

} // namespace list_dialog
