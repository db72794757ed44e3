/*
 * Builds a modal password form and runs its submission as one coroutine. The click handler starts
 * _submit(), which copies the field texts, refuses bad input through warningRaised or
 * messageRaised, and then calls the account service step by step. Each wait gives control back to
 * the event loop, so the dialog may be gone on return; a QPointer is checked before members are
 * touched again. On success the dialog closes, schedules its own deletion and emits
 * passwordChanged.
 */
#include "screens/force_password_change_dialog.h"

#include "core/errors.h"
#include "core/text.h"
#include "screens/password_rules_box.h"
#include "services/auth_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/form_field.h"
#include "widgets/icons.h"
#include "widgets/page_parts.h"
#include "widgets/theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// CustomizeWindowHint with only the title hint gives a title bar without a close button. The
// fields and the button are created without a parent here and get one when the layouts below take
// them.
ForcePasswordChangeDialog::ForcePasswordChangeDialog(TabServices services, QString username, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , _services(std::move(services))
    , _username(std::move(username))
    , _currentPassword(new FormField(QStringLiteral("currentPassword"), QStringLiteral("当前密码"),
                                     QStringLiteral("请输入当前密码"), icons::Kind::Lock,
                                     FormField::HiddenWithToggle))
    , _newPassword(new FormField(QStringLiteral("newPassword"), QStringLiteral("新密码"),
                                 QStringLiteral("请输入新密码"), icons::Kind::Lock,
                                 FormField::HiddenWithToggle))
    , _confirmPassword(new FormField(QStringLiteral("confirmPassword"), QStringLiteral("确认新密码"),
                                     QStringLiteral("请再次输入新密码"), icons::Kind::Lock,
                                     FormField::HiddenWithToggle))
    , _question(new FormField(QStringLiteral("securityQuestion"), QStringLiteral("安全问题"),
                              QStringLiteral("例如：我母亲的姓名？"), icons::Kind::Help, FormField::Plain))
    , _answer(new FormField(QStringLiteral("securityAnswer"), QStringLiteral("答案"),
                            QStringLiteral("请输入答案"), icons::Kind::Shield, FormField::Plain))
    , _submitButton(new BusyButton(QStringLiteral("确认修改"), 16, QColor::fromRgba(theme::primary)))
{
    setObjectName(QStringLiteral("forcePasswordChangeDialog"));
    setWindowTitle(QStringLiteral("强制修改密码"));
    setModal(true);
    resize(480, 640);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    auto* shield = new QLabel;
    shield->setPixmap(icons::pixmap(icons::Kind::Shield, QColor::fromRgba(theme::warning), 24));
    titleRow->addWidget(shield);
    titleRow->addSpacing(8);
    titleRow->addWidget(buildDialogTitle(QStringLiteral("强制修改密码")), 1);
    layout->addLayout(titleRow);

    // The form scrolls while the button row stays outside the column, so the submit button remains
    // in view on a low screen.
    QVBoxLayout* column = addScrollingColumn(layout);
    column->addWidget(buildPasswordRulesBox(
        {QStringLiteral("安全提醒"),
         QStringLiteral("首次登录必须修改密码以确保账号安全。\n新密码必须满足以下要求："), 0.08, 0.35, 0}));
    column->addSpacing(20);
    column->addWidget(_currentPassword);
    column->addSpacing(16);
    column->addWidget(_newPassword);
    column->addSpacing(16);
    column->addWidget(_confirmPassword);
    column->addSpacing(16);
    auto* divider = new QFrame;
    divider->setProperty("divider", true);
    column->addWidget(divider);
    column->addSpacing(8);
    auto* securityLead = new QLabel(QStringLiteral("为提高账号安全性，请设置用于找回密码的安全问题："));
    securityLead->setWordWrap(true);
    securityLead->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px;").arg(theme::css(theme::secondaryText)));
    column->addWidget(securityLead);
    column->addSpacing(12);
    column->addWidget(_question);
    column->addSpacing(12);
    column->addWidget(_answer);
    column->addStretch();

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    _submitButton->setObjectName(QStringLiteral("confirmChangeButton"));
    _submitButton->setProperty("variant", QStringLiteral("text"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could click the
    // button.
    _submitButton->setAutoDefault(false);
    actions->addWidget(_submitButton);
    layout->addLayout(actions);

    // The returned task is dropped; a QCoro task that has started runs on without its handle.
    connect(_submitButton, &QPushButton::clicked, this, [this] { _submit(); });
    // Comes last because it measures the column, which must already hold its widgets.
    growToContent(this, column);
}

// QDialog routes Esc here, so an empty body keeps the dialog open. _submit() closes through
// done(), which does not pass through reject().
void ForcePasswordChangeDialog::reject() {}

// Catches close requests that do not come from a title bar button, such as the platform's close
// shortcut.
void ForcePasswordChangeDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

// Checks the cheap local conditions first, then asks the service, and sets _submitting just before
// the steps that change the account. The service steps form an else-if chain, so the first one
// that returns false ends it with its own message.
QCoro::Task<void> ForcePasswordChangeDialog::_submit()
{
    if (_submitting)
        co_return;
    const QString username = _username;
    const QString current = _currentPassword->text();
    const QString newPassword = _newPassword->text();
    const QString confirmation = _confirmPassword->text();
    // Question and answer lose outer blanks, so blanks alone count as empty; the three passwords
    // are taken exactly as typed.
    const QString question = corvane::trimText(_question->text());
    const QString answer = corvane::trimText(_answer->text());

    if (current.isEmpty()) {
        emit messageRaised(QStringLiteral("请输入当前密码"));
        co_return;
    }
    if (newPassword.isEmpty()) {
        emit warningRaised(QStringLiteral("请输入新密码"));
        co_return;
    }
    if (newPassword != confirmation) {
        emit warningRaised(QStringLiteral("两次输入的密码不一致"));
        co_return;
    }
    // The service is held by reference and the texts are local copies, so after a wait the
    // coroutine can go on without reading members of a destroyed dialog.
    QPointer<ForcePasswordChangeDialog> self(this);
    AuthService& accounts = *_services.accounts;
    bool same = false;
    try {
        same = co_await accounts.isSamePassword(username, newPassword);
    } catch (const std::exception& error) {
        if (self)
            emit messageRaised(QStringLiteral("操作失败：") + corvane::errorText(error));
        co_return;
    }
    if (!self)
        co_return;
    if (same) {
        emit warningRaised(QStringLiteral("新密码不能与当前密码相同"));
        co_return;
    }
    // True when just one of the two is filled: question "A" with answer "  " gives false != true
    // and is refused. Both empty passes, and the security step below is then skipped.
    if (question.isEmpty() != answer.isEmpty()) {
        emit warningRaised(QStringLiteral("请同时填写安全问题与答案，或都留空"));
        co_return;
    }

    _submitting = true;
    _submitButton->setBusy(true);
    try {
        // Copied before the first wait, because _services belongs to the dialog and could not be
        // read after its destruction.
        const SessionHandle session = _services.session;
        // Signing in with the current password serves as the check that it is right;
        // changePassword gets no old password.
        if (!co_await accounts.login(session, username, current)) {
            if (self)
                emit messageRaised(QStringLiteral("当前密码错误"));
        } else if (!co_await accounts.changePassword(username, newPassword)) {
            if (self)
                emit messageRaised(QStringLiteral("密码修改失败，请重试"));
        } else if (!question.isEmpty() && !co_await accounts.updateSecurityInfo(username, question, answer)) {
            if (self)
                emit messageRaised(QStringLiteral("设置安全问题失败，请重试"));
        } else {
            co_await accounts.markPasswordChanged(username);
            co_await accounts.login(session, username, newPassword); // renews the sign-in state and stamp
            if (!self)
                co_return;
            // deleteLater() waits for the event loop, so the object still exists for the signal
            // after it. A receiver may destroy the dialog's parent and the dialog with it, so the
            // coroutine returns without touching a member.
            done(QDialog::Accepted);
            deleteLater();
            emit passwordChanged();
            co_return;
        }
    } catch (const std::exception& error) {
        if (self)
            emit messageRaised(QStringLiteral("操作失败：") + corvane::errorText(error));
    }
    // Reached after a refused step or an exception; the button is released so the user can try
    // again.
    if (!self)
        co_return;
    _submitting = false;
    _submitButton->setBusy(false);
}
