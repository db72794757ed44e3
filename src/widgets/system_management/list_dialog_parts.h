#pragma once

// What the list-editing dialogs of the data sub-tab (reference lists, working pattern,
// holiday calendar) share: their list table, their row of buttons and their file exchange.

#include "widgets/file_exchange.h"
#include "widgets/system_management/system_management_services.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QTableView;
class QWidget;
class RowActionsDelegate;

namespace list_dialog {

// A button that Enter in a field does not press; filled with the colour unless it is 0.
QPushButton* actionButton(const QString& text, const QString& objectName, quint32 colour);

// A table of one text column and a delete button per row, rows of the given height, no
// selection; gives the delete button's delegate.
RowActionsDelegate* setUpTable(QTableView* table, int rowHeight);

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
ExchangeReport snackReport(QWidget* dialog, SystemManagementServices services);

} // namespace list_dialog
