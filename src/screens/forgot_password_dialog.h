#pragma once

#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

class BusyButton;
class FormField;
class QFrame;
class QLabel;
class QVBoxLayout;
class QPushButton;
class QWidget;

// The password reset by security question: stage 1 looks the question up for a user name,
// stage 2 takes the answer and the new password. It signs nobody in. Only "取消" or a
// successful reset closes it.
class ForgotPasswordDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgotPasswordDialog)

public:
    // The success message is shown over `parent`.
    ForgotPasswordDialog(TabServices services, QWidget* parent);

    void reject() override; // Esc and the close button do not close it

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<void> checkUsername();
    QCoro::Task<void> resetPassword();
    void _updateView();

    TabServices _services;
    QPointer<QWidget> _opener;
    FormField* _username;
    FormField* _answer;
    FormField* _newPassword;
    FormField* _confirmPassword;
    BusyButton* _queryButton;
    BusyButton* _resetButton;
    QPushButton* _cancelButton;
    QWidget* _stage2;
    QLabel* _questionLabel;
    QFrame* _errorBox;
    QLabel* _errorText;
    QVBoxLayout* _column = nullptr;

    std::optional<QString> _question;
    QString _error;
    bool _querying = false;
    bool _resetting = false;
};
