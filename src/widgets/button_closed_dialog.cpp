#include "widgets/button_closed_dialog.h"

#include <QCloseEvent>

ButtonClosedDialog::ButtonClosedDialog(QWidget* parent)
    : QDialog(parent)
{
    setModal(true);
}

void ButtonClosedDialog::done(int result)
{
    _closing = true;
    QDialog::done(result);
    _closing = false;
}

void ButtonClosedDialog::closeEvent(QCloseEvent* event)
{
    // done() may close through here as well; only that close is let through.
    if (_closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
