#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>

// Opens the dialog with open() (no nested event loop) and completes with its result code
// when it finishes; the dialog is deleted afterwards.
inline QCoro::Task<int> openAndAwait(QDialog* dialog)
{
    QPointer<QDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (guard)
        guard->deleteLater();
    co_return result;
}
