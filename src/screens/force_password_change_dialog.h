#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class BusyButton;
class FormField;
class LoginScreen;

// The forced password change of an administrator's first sign-in (the sign-in state is
// already open). It has no way out but a successful change: Esc and the window's close
// button do nothing. On success it closes and the sign-in screen gives way to "/main".
class ForcePasswordChangeDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForcePasswordChangeDialog)

public:
    explicit ForcePasswordChangeDialog(LoginScreen* loginScreen);

    void reject() override; // no closing without a change

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<void> _submit();
    void _showWarning(const QString& text);
    void _showMessage(const QString& text);

    QPointer<LoginScreen> _loginScreen;
    FormField* _currentPassword;
    FormField* _newPassword;
    FormField* _confirmPassword;
    FormField* _question;
    FormField* _answer;
    BusyButton* _submitButton;
    bool _submitting = false;
};
