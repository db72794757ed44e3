/*
 * Shows a modal dialog around a calendar or a time editor and gives the confirmed value back
 * through a coroutine, and turns clicks and Enter on a line edit into a callback. Both pickers
 * build their editor first, pass it to pickerDialog for the frame and buttons, then suspend until
 * the dialog finishes. The editor is read only after an accepted result; any other result gives an
 * empty optional.
 */
#include "widgets/date_time_pickers.h"

#include "utils/dialog_await.h"
#include "widgets/outside_tap.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The layout makes the dialog the parent of the editor and both buttons, so they are destroyed
// with it.
QDialog* pickerDialog(QWidget* parent, const QString& objectName, QWidget* editor)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setModal(true);
    closeOnOutsideTap(dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(editor);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("pickerCancelButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed in the
    // editor would then click one of them.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("确定"));
    ok->setObjectName(QStringLiteral("pickerOkButton"));
    ok->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDate(QWidget* parent, QDate initial, QDate first, QDate last)
{
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    QDialog* dialog = pickerDialog(parent, QStringLiteral("datePicker"), calendar);
    // Choosing a day by double click or Enter confirms it at once.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // The calendar belongs to the dialog and may be destroyed while the coroutine is suspended;
    // the guard is then null and the result is empty.
    QPointer<QCalendarWidget> guard(calendar);
    const int result = co_await openAndAwait(dialog);
    if (result != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return guard->selectedDate();
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget* parent, QTime initial)
{
    auto* editor = new QTimeEdit;
    editor->setObjectName(QStringLiteral("timePickerEdit"));
    editor->setDisplayFormat(QStringLiteral("HH:mm"));
    // Seconds are dropped here and again on the result, so 14:37:52 goes in as 14:37:00 and an
    // untouched editor returns 14:37:00.
    editor->setTime(QTime(initial.hour(), initial.minute()));
    QDialog* dialog = pickerDialog(parent, QStringLiteral("timePicker"), editor);
    QPointer<QTimeEdit> guard(editor);
    const int result = co_await openAndAwait(dialog);
    if (result != QDialog::Accepted || !guard)
        co_return std::nullopt;
    const QTime chosen = guard->time();
    co_return QTime(chosen.hour(), chosen.minute());
}

namespace {

class DateBoxActivation final : public QObject {
public:
    DateBoxActivation(QLineEdit* box, std::function<void()> activated)
        : QObject(box)
        , _activated(std::move(activated))
    {
        // The box is the filter's parent, so the filter lives exactly as long as the box it
        // watches.
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A release of any mouse button counts, and both Enter keys do: Key_Return is the main
        // one, Key_Enter the one on the keypad.
        const bool activates =
            event->type() == QEvent::MouseButtonRelease ||
            (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
        if (!activates)
            return QObject::eventFilter(watched, event);
        _activated();
        return true;
    }

private:
    std::function<void()> _activated;
};

} // namespace

void onDateBoxActivated(QLineEdit* box, std::function<void()> activated)
{
    new DateBoxActivation(box, std::move(activated));
}
