/*
 * Builds the parts a list dialog is put together from: coloured buttons, an error line, a table
 * with a text column and a button column, the bottom button row and a reporter for file exchange.
 * The functions create and style the widgets and return pointers to them; the dialog places them
 * in its layouts, which then own them, and connects what is left open, such as the save button and
 * the error line's close button.
 */
#include "widgets/system_management/list_dialog_parts.h"

#include "widgets/icons.h"
#include "widgets/message_slot.h"
#include "widgets/page_parts.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/theme.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace list_dialog {

QPushButton* actionButton(const QString& text, const QString& objectName, quint32 colour)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press one of
    // them.
    button->setAutoDefault(false);
    // Colour 0 means no style of its own; the save and dismiss buttons use this.
    if (colour)
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; }").arg(theme::css(colour)));
    return button;
}

ErrorLine buildErrorLine(const QString& prefix)
{
    // `place` starts as null because the slot made at the end needs the finished frame and text
    // label.
    ErrorLine line{new QFrame, new QLabel,
                   buildTextButton(QStringLiteral("×"), prefix + QStringLiteral("ErrorClose")), nullptr};
    const QString name = prefix + QStringLiteral("ErrorLine");
    line.frame->setObjectName(name);
    // The rule names the frame by its object name. QLabel is a QFrame too, so a plain QFrame rule
    // would also draw the border around the icon and the text.
    line.frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 6px; }")
            .arg(name, theme::css(theme::error, 0.08), theme::css(theme::error, 0.4)));
    auto* layout = new QHBoxLayout(line.frame);
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap(icons::Kind::Error, QColor::fromRgba(theme::error), 18));
    layout->addWidget(icon);
    line.text->setObjectName(prefix + QStringLiteral("ErrorText"));
    // Shows the message literally; automatic detection could take parts of it for markup.
    line.text->setTextFormat(Qt::PlainText);
    line.text->setWordWrap(true);
    line.text->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::css(theme::error)));
    layout->addWidget(line.text, 1);
    layout->addWidget(line.close);
    line.place = new MessageSlot(line.frame, line.text);
    return line;
}

RowActionsDelegate* setUpTable(QTableView* table, int rowHeight)
{
    // The usual case of a single delete button per row; the caller connects the returned delegate
    // to learn which row was clicked.
    return setUpTable(table, rowHeight, {{QStringLiteral("删除"), theme::error, icons::Kind::Delete}});
}

RowActionsDelegate* setUpTable(QTableView* table, int rowHeight, const QList<RowAction>& actions)
{
    // Rows can be neither selected nor focused, so the buttons in column 1 are what responds to
    // the user.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setIconSize(QSize(24, 24));
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Sections 0 and 1 must already exist here, so the table needs its model, with at least two
    // columns, before this function is called.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    table->setStyleSheet(
        QStringLiteral(
            "QTableView { border: none; } QTableView::item { border-bottom: 1px solid %1; padding: 0 8px; }")
            .arg(theme::css(theme::divider)));
    // The table is the delegate's parent because setItemDelegateForColumn() does not take
    // ownership.
    auto* buttons = new RowActionsDelegate(actions, iconButtonsPlacement, table);
    // At least 48 pixels: buttons 40 wide still get 48, buttons 90 wide get 90.
    table->horizontalHeader()->resizeSection(1, std::max(48, buttons->actionsWidth()));
    table->setItemDelegateForColumn(1, buttons);
    return buttons;
}

Buttons buildButtons(QDialog* dialog, const QString& prefix, const QString& dismissText,
                     const QString& dismissName, std::function<QCoro::Task<void>()> exportFile,
                     std::function<QCoro::Task<void>()> importFile)
{
    Buttons buttons{
        new QHBoxLayout,
        actionButton(QStringLiteral("导出"), prefix + QStringLiteral("ExportButton"), theme::primary),
        actionButton(QStringLiteral("导入"), prefix + QStringLiteral("ImportButton"), theme::success),
        actionButton(QStringLiteral("保存"), prefix + QStringLiteral("SaveButton"), 0)};
    QPushButton* dismiss = actionButton(dismissText, prefix + dismissName + QStringLiteral("Button"), 0);
    // The dialog is the context object, so the connection ends with it. The click only starts the
    // coroutine, which continues by itself after the handler returns.
    QObject::connect(buttons.exportButton, &QPushButton::clicked, dialog,
                     [exportFile = std::move(exportFile)] {
                         QCoro::Task<void> run = exportFile();
                         Q_UNUSED(run);
                     });
    QObject::connect(buttons.importButton, &QPushButton::clicked, dialog,
                     [importFile = std::move(importFile)] {
                         QCoro::Task<void> run = importFile();
                         Q_UNUSED(run);
                     });
    // Goes through reject(), the same way Esc closes a dialog.
    QObject::connect(dismiss, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons.row->addWidget(buttons.exportButton);
    buttons.row->addWidget(buttons.importButton);
    // The stretch keeps export and import at the left and pushes dismiss and save to the right.
    buttons.row->addStretch(1);
    buttons.row->addWidget(dismiss);
    buttons.row->addWidget(buttons.save);
    return buttons;
}

ExchangeReport snackReport(QWidget* dialog, TabServices services)
{
    return [dialog, services = std::move(services)](const QString& text, bool success) {
        // An empty text means there is nothing to report, as when the editor has gone before an
        // import could be applied.
        if (!text.isEmpty())
            services.showSnack(dialog, text, success ? SnackStyle::Success : SnackStyle::Error);
    };
}

} // namespace list_dialog
