#pragma once

#include <QCoroTask>

class QDialog;

// Opens the dialog with open() (no nested event loop) and completes with its result code
// when it finishes; the dialog is deleted afterwards.
QCoro::Task<int> openAndAwait(QDialog* dialog);
