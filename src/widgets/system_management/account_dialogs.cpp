/*
 * Builds the two modal forms for adding an account and changing a password. Neither form checks
 * its input or calls a service: the constructors lay out the fields and a cancel/confirm row, and
 * the getters hand back what the fields hold. The confirm button is exposed to the owner, which
 * connects to it, reads the getters and accepts the dialog, while cancel rejects it directly. Two
 * local helpers give both forms the same button row and field construction.
 */
#include "widgets/system_management/account_dialogs.h"

#include "widgets/form_field.h"
#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"
#include "widgets/theme.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Returns the row without a parent; the caller adds it to the dialog's layout, which makes both
// buttons children of the dialog. The confirm button goes out through the pointer and is left
// unconnected, so pressing it does no work and closes nothing until the owner connects to it.
QHBoxLayout* buttonRow(QDialog* dialog, const QString& confirmText, const QString& confirmName,
                       QPushButton** confirm)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("dialogCancelButton"));
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter in a line
    // edit could then click it. Both buttons opt out, so Enter doesn't cancel or submit a
    // half-filled form.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    *confirm = new QPushButton(confirmText);
    (*confirm)->setObjectName(confirmName);
    (*confirm)->setAutoDefault(false);
    (*confirm)->setDefault(false);
    row->addWidget(cancel);
    row->addWidget(*confirm);
    return row;
}

FormField* field(const char* name, const char* label, const char* hint, FormField::Echo echo)
{
    return new FormField(QString::fromLatin1(name), QString::fromUtf8(label), QString::fromUtf8(hint),
                         std::nullopt, echo);
}

} // namespace

AccountDialog::AccountDialog(QWidget* parent)
    : QDialog(parent)
    , _username(field("newUsername", "用户名", "请输入用户名", FormField::Plain))
    , _password(field("newPassword", "密码", "请输入密码", FormField::Hidden))
    , _confirmation(field("newPasswordConfirm", "确认密码", "请再次输入密码", FormField::Hidden))
    , _types(new QButtonGroup(this))
{
    closeOnOutsideTap(this);
    setObjectName(QStringLiteral("accountDialog"));
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    setWindowTitle(QStringLiteral("添加账户"));
    setModal(true);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildDialogTitle(QStringLiteral("添加账户")));
    layout->addWidget(_username);
    layout->addWidget(_password);
    layout->addWidget(_confirmation);
    auto* heading = new QLabel(QStringLiteral("账户类型"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(heading);
    const struct {
        const char* title;
        const char* subtitle;
    } types[] = {{"管理员", "具有所有权限"},
                 {"普通账户", "具有请休假登记和查询权限"},
                 {"查询账户", "仅具有查询请休假数据的权限"}};
    // The loop index becomes the button's id, which accountType() returns, so the order of the
    // array above matters: it has to match accountTypeText(), where 0 is 管理员, 1 is 普通账户 and 2 is
    // 查询账户.
    for (int type = 0; type < 3; ++type) {
        auto* choice = new QRadioButton(QString::fromUtf8(types[type].title));
        choice->setObjectName(QStringLiteral("accountType%1").arg(type));
        _types->addButton(choice, type);
        layout->addWidget(choice);
        auto* subtitle = new QLabel(QString::fromUtf8(types[type].subtitle));
        subtitle->setStyleSheet(
            QStringLiteral("color: %1; margin-left: 24px;").arg(theme::css(theme::secondaryText)));
        layout->addWidget(subtitle);
    }
    // With one button checked from the start, the exclusive group keeps a choice in place, so
    // checkedId() doesn't return its -1 for no choice.
    _types->button(1)->setChecked(true);
    layout->addLayout(
        buttonRow(this, QStringLiteral("创建"), QStringLiteral("accountCreateButton"), &_create));
}

// Returned as typed; the tab trims it before checking and creating.
QString AccountDialog::username() const
{
    return _username->text();
}

QString AccountDialog::password() const
{
    return _password->text();
}

QString AccountDialog::confirmation() const
{
    return _confirmation->text();
}

int AccountDialog::accountType() const
{
    return _types->checkedId();
}

PasswordDialog::PasswordDialog(const QString& username, QWidget* parent)
    : QDialog(parent)
    , _user(username)
    , _password(field("changedPassword", "新密码", "请输入新密码", FormField::Hidden))
    , _confirmation(field("changedPasswordConfirm", "确认新密码", "请再次输入新密码", FormField::Hidden))
    , _question(field("securityQuestion", "安全问题", "例如：我母亲的姓名？", FormField::Plain))
    , _answer(field("securityAnswer", "答案", "请输入答案", FormField::Plain))
{
    closeOnOutsideTap(this);
    setObjectName(QStringLiteral("passwordDialog"));
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    const QString title = QStringLiteral("修改密码 - ") + username;
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    QLabel* heading = buildDialogTitle(title);
    // The title contains the user name, and a QLabel left to detect the format would render HTML
    // tags in a name as markup.
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    layout->addWidget(_password);
    layout->addWidget(_confirmation);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::divider)));
    layout->addWidget(line);
    auto* note = new QLabel(QStringLiteral("为提高账号安全性，请设置用于找回密码的安全问题："));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::secondaryText)));
    layout->addWidget(note);
    layout->addWidget(_question);
    layout->addWidget(_answer);
    layout->addLayout(buttonRow(this, QStringLiteral("保存"), QStringLiteral("passwordSaveButton"), &_save));
}

QString PasswordDialog::password() const
{
    return _password->text();
}

QString PasswordDialog::confirmation() const
{
    return _confirmation->text();
}

QString PasswordDialog::question() const
{
    return _question->text();
}

QString PasswordDialog::answer() const
{
    return _answer->text();
}
