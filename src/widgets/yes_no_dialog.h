#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QRgb>

#include <optional>

// A yes-or-no question. Its yes-button closes it with true, "取消" with false; Esc and the
// window's close button close it without a value. Callers go on only on true.
class YesNoDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(YesNoDialog)

public:
    enum Result { NoValue = QDialog::Rejected, Yes = 1, No = 2 };

    YesNoDialog(const QString& title, const QString& text, const QString& yesText, QRgb yesColour,
                QWidget* parent);

    static std::optional<bool> answerOf(int result);
};

// Opens the question with open() and awaits its closing; the dialog is deleted afterwards.
QCoro::Task<std::optional<bool>> askYesNo(QWidget* parent, QString title, QString text, QString yesText,
                                          QRgb yesColour);
