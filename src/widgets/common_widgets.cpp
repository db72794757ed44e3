/*
 * Builds the status box, the leave records table and the submit confirmation that screens share. A
 * StatusBox gets its object names once, in the constructor; setMessage then replaces style sheet,
 * icon and text together, so the look and the stored flag agree. The table builder joins plain
 * callbacks to the table's signals, and the confirmation hands fixed wording to askYesNo.
 */
#include "widgets/common_widgets.h"

#include "widgets/icons.h"
#include "widgets/leave_records_table.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QHBoxLayout>
#include <QLabel>

StatusBox::StatusBox(QWidget* parent)
    : QFrame(parent)
    , _icon(new QLabel)
    , _text(new QLabel)
{
    // The selectors in setMessage's style sheet match these three names; a name changed on one
    // side only loses its styling silently.
    setObjectName(QStringLiteral("statusBox"));
    _icon->setObjectName(QStringLiteral("statusBoxIcon"));
    _text->setObjectName(QStringLiteral("statusBoxText"));
    // Plain text shows a message such as "a<b>c" as it is, where the label's automatic format
    // could take it for markup.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(_icon, 0, Qt::AlignTop);
    layout->addWidget(_text, 1);
    // An empty success message gives the box a style and an icon before its owner sets a real one.
    setMessage(QString(), true);
}

void StatusBox::setMessage(const QString& message, bool isSuccess)
{
    _isSuccess = isSuccess;
    const QRgb colour = isSuccess ? theme::success : theme::error;
    const double opacity = isSuccess ? 0.08 : 0.10;
    setStyleSheet(
        QStringLiteral("QFrame#statusBox { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       " QLabel#statusBoxText { color: %2; font-size: 14px; background: transparent; }"
                       " QLabel#statusBoxIcon { background: transparent; }")
            .arg(theme::css(colour, opacity), theme::css(colour)));
    _icon->setPixmap(icons::pixmap(isSuccess ? icons::Kind::CheckCircle : icons::Kind::Error,
                                   QColor::fromRgba(colour), 20));
    _text->setText(message);
}

QString StatusBox::text() const
{
    return _text->text();
}

StatusBox* CommonWidgets::buildMessage(const QString& message, bool isSuccess)
{
    // Returned without a parent, so the caller must place it in a layout or otherwise own it.
    auto* box = new StatusBox;
    box->setMessage(message, isSuccess);
    return box;
}

LeaveRecordsTable* CommonWidgets::buildLeaveRecordsTable(QList<LeaveRecord> records,
                                                         std::function<void(LeaveRecord)> onDelete,
                                                         std::function<void(LeaveRecord)> onEdit)
{
    auto* table = new LeaveRecordsTable;
    table->setRecords(std::move(records));
    // With the table as receiver too, the callbacks are freed along with it; whatever they capture
    // must stay valid while the table can emit.
    QObject::connect(table, &LeaveRecordsTable::deleteRequested, table,
                     [onDelete = std::move(onDelete)](const LeaveRecord& record) {
                         // Calling an empty std::function throws, so a caller may pass none for an
                         // action it does not handle.
                         if (onDelete)
                             onDelete(record);
                     });
    QObject::connect(table, &LeaveRecordsTable::editRequested, table,
                     [onEdit = std::move(onEdit)](const LeaveRecord& record) {
                         if (onEdit)
                             onEdit(record);
                     });
    return table;
}

QCoro::Task<std::optional<bool>> CommonWidgets::showConfirmDialog(QWidget* parent)
{
    co_return co_await askYesNo(
        parent, QStringLiteral("确认提交"),
        QStringLiteral("可补休额度不足，请修改请休假天数。您也可以无视警告继续提交表单。确认提交表单吗？"),
        QStringLiteral("确定"), theme::primary);
}
