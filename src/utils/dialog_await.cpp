/*
 * Suspends on the dialog's finished signal; the guarded pointer skips the deletion if the dialog
 * is gone by then.
 */
#include "utils/dialog_await.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

QCoro::Task<int> openAndAwait(QDialog* dialog)
{
    QPointer<QDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (guard)
        guard->deleteLater();
    co_return result;
}
