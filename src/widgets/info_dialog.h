#pragma once

#include <QCoroTask>
#include <QDialog>

// A dialog that only informs: a title, a text and one "确定" button; Esc and the window's
// close button close it too.
class InfoDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoDialog)

public:
    InfoDialog(const QString& title, const QString& text, QWidget* parent);
};

// Opens the dialog with open() and awaits its closing; the dialog is deleted afterwards.
QCoro::Task<void> showInfoDialog(QWidget* parent, QString title, QString text);
