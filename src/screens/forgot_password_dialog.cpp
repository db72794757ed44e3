/*
 * Runs a two-stage password reset whose whole look follows from four members: _question, _error,
 * _querying and _resetting. The handlers change these and then call _updateView(), which redraws
 * from them; an _question with a value means stage 2. checkUsername() moves the dialog to stage 2
 * by storing the question, and resetPassword() then sends the name, answer and new password to the
 * account service. Both are coroutines that check a QPointer after their wait, since the dialog
 * may be destroyed meanwhile.
 */
#include "screens/forgot_password_dialog.h"

#include "core/errors.h"
#include "core/text.h"
#include "screens/password_rules_box.h"
#include "services/auth_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/form_field.h"
#include "widgets/page_parts.h"
#include "widgets/snack_bar_host.h"
#include "widgets/theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// _opener is a QPointer to the same widget as the QObject parent, kept for the success message.
// The window flags leave a title bar without a close button.
ForgotPasswordDialog::ForgotPasswordDialog(TabServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , _services(std::move(services))
    , _opener(parent)
    , _username(new FormField(QStringLiteral("resetUsername"), QStringLiteral("用户名"),
                              QStringLiteral("请输入用户名"), std::nullopt, FormField::Plain))
    , _answer(new FormField(QStringLiteral("resetAnswer"), QStringLiteral("答案"),
                            QStringLiteral("请输入安全问题答案"), std::nullopt, FormField::Plain))
    , _newPassword(new FormField(QStringLiteral("resetNewPassword"), QStringLiteral("新密码"),
                                 QStringLiteral("请输入新密码"), std::nullopt, FormField::Hidden))
    , _confirmPassword(new FormField(QStringLiteral("resetConfirmPassword"), QStringLiteral("确认密码"),
                                     QStringLiteral("请再次输入新密码"), std::nullopt, FormField::Hidden))
    , _queryButton(new BusyButton(QStringLiteral("查询安全问题"), 20, Qt::white))
    , _resetButton(new BusyButton(QStringLiteral("重置密码"), 20, QColor::fromRgba(theme::primary)))
    , _cancelButton(buildTextButton(QStringLiteral("取消"), QStringLiteral("cancelButton")))
    , _stage2(new QWidget)
    , _questionLabel(new QLabel)
    , _errorBox(new QFrame)
    , _errorText(new QLabel)
{
    setObjectName(QStringLiteral("forgotPasswordDialog"));
    setWindowTitle(QStringLiteral("忘记密码"));
    setModal(true);
    // As tall as the stage shown needs; each stage and the error box grow it.
    resize(460, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(buildDialogTitle(QStringLiteral("忘记密码")));

    // Kept in a member because _updateView() needs the column each time to resize the dialog and
    // to scroll to the error box.
    _column = addScrollingColumn(layout);
    QVBoxLayout* column = _column;
    column->addWidget(_username);
    column->addSpacing(16);
    _queryButton->setObjectName(QStringLiteral("queryQuestionButton"));
    // Enter in a text field would otherwise be able to click an auto-default button of the dialog.
    _queryButton->setAutoDefault(false);
    column->addWidget(_queryButton);

    // All stage 2 widgets live in one container, so a single setVisible() switches the whole
    // stage.
    auto* stage2 = new QVBoxLayout(_stage2);
    stage2->setContentsMargins(0, 0, 0, 0);
    stage2->setSpacing(0);
    _stage2->setObjectName(QStringLiteral("resetStage2"));
    _questionLabel->setObjectName(QStringLiteral("securityQuestionText"));
    // The question is stored text, so it is shown literally; automatic detection could render
    // markup in it as rich text.
    _questionLabel->setTextFormat(Qt::PlainText);
    _questionLabel->setWordWrap(true);
    _questionLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    stage2->addWidget(_questionLabel);
    stage2->addSpacing(8);
    stage2->addWidget(_answer);
    stage2->addSpacing(16);
    stage2->addWidget(buildPasswordRulesBox({QStringLiteral("密码要求"), QString(), 0.10, 0.30, 14}));
    stage2->addSpacing(16);
    stage2->addWidget(_newPassword);
    stage2->addSpacing(16);
    stage2->addWidget(_confirmPassword);
    column->addWidget(_stage2);

    _errorBox->setObjectName(QStringLiteral("resetErrorBox"));
    // The selector names the box because QLabel derives from QFrame, and a bare QFrame rule would
    // style the label inside as well.
    _errorBox->setStyleSheet(QStringLiteral("QFrame#resetErrorBox { background: %1; border-radius: 4px; }"
                                            " QLabel { background: transparent; color: %2; }")
                                 .arg(theme::css(theme::error, 0.1), theme::css(theme::error)));
    auto* errorLayout = new QVBoxLayout(_errorBox);
    errorLayout->setContentsMargins(8, 8, 8, 8);
    _errorText->setObjectName(QStringLiteral("resetErrorText"));
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    errorLayout->addWidget(_errorText);
    // The error box sits below both stages, so lookup and reset errors share one place.
    column->addSpacing(16);
    column->addWidget(_errorBox);
    column->addStretch();

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    _resetButton->setObjectName(QStringLiteral("resetPasswordButton"));
    _resetButton->setProperty("variant", QStringLiteral("text"));
    _resetButton->setAutoDefault(false);
    actions->addWidget(_cancelButton);
    actions->addWidget(_resetButton);
    layout->addLayout(actions);

    // Calls done() directly, since reject() is overridden to do nothing.
    connect(_cancelButton, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Covers both ways out, cancel and success, because done() emits finished() for each. Deletion
    // waits for the event loop, so code right after done() can still use members.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    connect(_queryButton, &QPushButton::clicked, this, [this] { checkUsername(); });
    connect(_resetButton, &QPushButton::clicked, this, [this] { resetPassword(); });
    // Sets the first state, with stage 2 and the error box hidden, before the dialog is shown.
    _updateView();
}

void ForgotPasswordDialog::reject() {}

void ForgotPasswordDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

// Call it after each change of the state members; the widgets hold no state of their own except
// the typed texts. Visibility is set before growToContent(), so that the height is measured for
// the stage now shown.
void ForgotPasswordDialog::_updateView()
{
    const bool stage2 = _question.has_value();
    // The name is locked during the lookup and throughout stage 2, so resetPassword() reads the
    // same name the question was found for.
    _username->lineEdit()->setReadOnly(stage2 || _querying);
    _queryButton->setVisible(!stage2);
    _queryButton->setBusy(_querying);
    _stage2->setVisible(stage2);
    _questionLabel->setText(QStringLiteral("安全问题: ") + _question.value_or(QString()));
    _resetButton->setVisible(stage2);
    _resetButton->setBusy(_resetting);
    _errorText->setText(_error);
    _errorBox->setVisible(!_error.isEmpty());
    growToContent(this, _column); // the whole stage without scrolling
    if (!_error.isEmpty())
        revealInColumn(_column, _errorBox); // where the screen is too short for the stage
}

// Looks up the question for the trimmed name. A failure leaves _question without a value, so the
// dialog stays in stage 1 with an error and the name can be edited again.
QCoro::Task<void> ForgotPasswordDialog::checkUsername()
{
    const QString username = corvane::trimText(_username->text());
    if (username.isEmpty()) {
        _error = QStringLiteral("请输入用户名");
        _updateView();
        co_return;
    }
    QPointer<ForgotPasswordDialog> self(this);
    _querying = true;
    _error.clear();
    _updateView();
    std::optional<QString> question;
    // The text is built in the handler but applied after the QPointer check, since the dialog may
    // be gone by then. It is never empty after an exception because of its fixed prefix, so
    // isEmpty() tells the two outcomes apart.
    QString failure;
    try {
        question = co_await _services.accounts->getSecurityQuestion(username);
    } catch (const std::exception& error) {
        failure = QStringLiteral("查询失败：") + corvane::errorText(error);
    }
    if (!self)
        co_return;
    _querying = false;
    if (!failure.isEmpty()) {
        _error = failure;
    } else {
        // No value means the service found no question for the name; that is shown as an error and
        // does not open stage 2.
        _question = question;
        if (!_question)
            _error = QStringLiteral("用户不存在或未设置安全问题");
    }
    _updateView();
}

// Checks the input in order and shows just the first refusal, then makes one service call.
// Refusals return before _resetting is set, so the button never turns busy for them.
QCoro::Task<void> ForgotPasswordDialog::resetPassword()
{
    if (_resetting)
        co_return;
    const QString answer = _answer->text(); // compared exactly as typed
    const QString newPassword = _newPassword->text();
    QString refusal;
    if (answer.isEmpty())
        refusal = QStringLiteral("请输入安全问题答案");
    else if (newPassword.isEmpty())
        refusal = QStringLiteral("请输入新密码");
    else if (newPassword != _confirmPassword->text())
        refusal = QStringLiteral("两次输入的密码不一致");
    if (!refusal.isEmpty()) {
        _error = refusal;
        _updateView();
        co_return;
    }
    QPointer<ForgotPasswordDialog> self(this);
    _resetting = true;
    _error.clear();
    _updateView();
    bool ok = false;
    QString failure;
    try {
        ok = co_await _services.accounts->resetPasswordBySecurityQuestion(
            corvane::trimText(_username->text()), answer, newPassword);
    } catch (const std::exception& error) {
        failure = QStringLiteral("重置失败：") + corvane::errorText(error);
    }
    if (!self)
        co_return;
    if (ok) {
        // _resetting stays true on this path, so a further click cannot start a second reset
        // before the dialog is deleted. The message goes to the opener because this dialog is
        // already closed.
        done(QDialog::Accepted);
        if (_opener)
            showSnackBar(_opener, QStringLiteral("密码重置成功，请使用新密码登录"), SnackStyle::Success,
                         defaultSnackMs);
        co_return;
    }
    _resetting = false;
    // A false result and an exception both end here; the exception's text wins when there is one.
    _error = failure.isEmpty() ? QStringLiteral("安全问题答案错误或密码重置失败") : failure;
    _updateView();
}
