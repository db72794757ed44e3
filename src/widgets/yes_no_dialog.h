#pragma once

#include "widgets/button_closed_dialog.h"

#include <QCoroTask>
#include <QRgb>

#include <optional>

// A yes-or-no question. Its yes-button closes it with true, "取消" with false; a tap outside
// it, Esc and the window's close button close it without a value. Callers go on only on true.
// A question before an irreversible removal stays until answered, its yes-button white on
// the colour.
class YesNoDialog final : public ButtonClosedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(YesNoDialog)

public:
    enum Result { NoValue = QDialog::Rejected, Yes = 1, No = 2 };
    enum class Kind { Question, Removal };

    YesNoDialog(const QString& title, const QString& text, const QString& yesText, QRgb yesColour,
                QWidget* parent, Kind kind = Kind::Question);

    void reject() override;
    static std::optional<bool> answerOf(int result);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Kind _kind;
};

// Opens the question with open() and awaits its closing; the dialog is deleted afterwards.
QCoro::Task<std::optional<bool>> askYesNo(QWidget* parent, QString title, QString text, QString yesText,
                                          QRgb yesColour,
                                          YesNoDialog::Kind kind = YesNoDialog::Kind::Question);
