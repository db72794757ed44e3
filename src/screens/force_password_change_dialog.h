#pragma once

#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

class BusyButton;
class FormField;

// The forced password change of an administrator's first sign-in (the sign-in state is
// already open). It has no way out but a successful change: Esc and the window's close
// button do nothing. Its refusals go to its opener as warnings and messages; on success it
// closes and says so with passwordChanged.
class ForcePasswordChangeDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForcePasswordChangeDialog)

public:
    ForcePasswordChangeDialog(TabServices services, QString username, QWidget* parent);

    void reject() override; // no closing without a change

signals:
    void warningRaised(const QString& text);
    void messageRaised(const QString& text);
    // The password is changed and the account signed in with it; the dialog is closed.
    void passwordChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<void> _submit();

    TabServices _services;
    QString _username;
    FormField* _currentPassword;
    FormField* _newPassword;
    FormField* _confirmPassword;
    FormField* _question;
    FormField* _answer;
    BusyButton* _submitButton;
    bool _submitting = false;
};
