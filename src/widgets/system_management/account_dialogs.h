#pragma once

#include <QDialog>

class FormField;
class QButtonGroup;
class QPushButton;

// "添加账户": user name, password twice and the account type (普通账户 chosen at first).
// "创建" only asks: the accounts sub-tab runs the creation and closes the dialog on success.
class AccountDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountDialog)

public:
    explicit AccountDialog(QWidget* parent = nullptr);

    QString username() const;
    QString password() const;
    QString confirmation() const;
    int accountType() const;
    QPushButton* createButton() const { return _create; }

private:
    FormField* _username;
    FormField* _password;
    FormField* _confirmation;
    QButtonGroup* _types;
    QPushButton* _create;
};

// "修改密码 - <user>": the new password twice and an optional security question and answer.
class PasswordDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordDialog)

public:
    PasswordDialog(const QString& username, QWidget* parent = nullptr);

    QString username() const { return _user; }
    QString password() const;
    QString confirmation() const;
    QString question() const;
    QString answer() const;
    QPushButton* saveButton() const { return _save; }

private:
    QString _user;
    FormField* _password;
    FormField* _confirmation;
    FormField* _question;
    FormField* _answer;
    QPushButton* _save;
};
