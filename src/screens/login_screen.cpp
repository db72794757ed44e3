/*
 * Paints the sign-in page, fades its card in and runs the sign-in as a coroutine. State lives in
 * _isLoading, _errorMessage and _rememberUsername, and _updateView() copies it to the widgets. A
 * click on the button or Enter in a field starts _handleLogin(), which validates, asks the account
 * service, stores or removes the remembered name, and then goes to the main route or opens the
 * forced password change. That dialog reports back by signals, and its success leads to the main
 * route too.
 */
#include "screens/login_screen.h"
#include "widgets/page_parts.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/text.h"
#include "screens/entrance_effect.h"
#include "screens/force_password_change_dialog.h"
#include "screens/forgot_password_dialog.h"
#include "screens/page_frame.h"
#include "services/auth_service.h"
#include "services/storage_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/form_field.h"
#include "widgets/icons.h"
#include "widgets/snack_bar_host.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Used both to prefill the name field and in the footer hint, so the two cannot drift apart.
const QString builtInAdminName = QStringLiteral("admin");

// The progress of the curve over the part [from, to] of the whole animation.
qreal intervalProgress(qreal t, qreal from, qreal to, QEasingCurve::Type curve)
{
    // Clamped, so the curve rests at its start before the interval and at its end after it. For
    // the interval 0.2 to 1.0, t = 0.6 gives 0.5 and t = 0.1 gives 0. The interval must not be
    // empty, since its length is the divisor.
    const qreal local = qBound(0.0, (t - from) / (to - from), 1.0);
    return QEasingCurve(curve).valueForProgress(local);
}

} // namespace

// The order matters: _buildLoginForm() creates the fields and the error box, the animation needs
// _cardHolder, and _updateView() and _loadSavedUsername() write to the widgets.
LoginScreen::LoginScreen(TabServices services, QWidget* parent)
    : QWidget(parent)
    , _services(std::move(services))
{
    setObjectName(QStringLiteral("loginScreen"));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page paints its gradient on this widget itself; an opaque scroll area or body would
    // cover it.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea#loginScroll, QWidget#loginScrollBody { background: transparent; }"));
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("loginScrollBody"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(20, 20, 20, 20);
    // The holder exists to carry the entrance effect. The card inside has a shadow effect already,
    // and a widget can have just one: installing a second deletes the first.
    _cardHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(_cardHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(_buildLoginForm());
    // Equal stretches above and below centre the card; when the window is too low they shrink to
    // nothing and the area scrolls.
    bodyLayout->addStretch();
    bodyLayout->addWidget(_cardHolder, 0, Qt::AlignHCenter);
    bodyLayout->addStretch();
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    _debugButton = buildTextButton(QStringLiteral("调试数据库"), QStringLiteral("debugDbButton"));
    // Parented by hand and left out of the layouts, so that it floats over the page; resizeEvent()
    // places it.
    _debugButton->setParent(this);
    _debugButton->setStyleSheet(QStringLiteral("color: white;"));
    connect(_debugButton, &QPushButton::clicked, this, [this] {
        if (PageFrame* app = PageFrame::of(this))
            app->pushRoute(routes::debugDb);
    });

    _initializeAnimations();
    // admin first; the remembered name replaces it.
    _usernameField->setText(builtInAdminName);
    _updateView();
    _loadSavedUsername();
}

// Defined here and not in the header, where types held by the class may be only forward-declared.
LoginScreen::~LoginScreen() = default;

QString LoginScreen::trimmedUsername() const
{
    return corvane::trimText(_usernameField->text());
}

void LoginScreen::_showWarning(const QString& text)
{
    showSnackBar(this, text, SnackStyle::WarningBold, 3000);
}

void LoginScreen::_showMessage(const QString& text)
{
    showSnackBar(this, text, SnackStyle::Default, 3000);
}

// The gradient follows the current size, since both its ends are taken from rect() at each paint.
void LoginScreen::paintEvent(QPaintEvent*)
{
    // _buildGradientBackground: top left to bottom right over the whole window.
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(theme::primary));
    gradient.setColorAt(1, QColor::fromRgba(theme::gradientEnd));
    painter.fillRect(rect(), gradient);
}

// Keeps the floating button 10 pixels from the right and bottom edges. In an 800 by 600 window a
// 100 by 30 button goes to (690, 560). raise() keeps it above the scroll area, which fills the
// whole page.
void LoginScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _debugButton->adjustSize();
    _debugButton->move(width() - _debugButton->width() - 10, height() - _debugButton->height() - 10);
    _debugButton->raise();
}

// One linear run from 0 to 1 over 1500 ms drives two overlapping motions: the fade takes the first
// 900 ms, the slide runs from 300 ms to the end.
void LoginScreen::_initializeAnimations()
{
    _entrance = new EntranceEffect(_cardHolder);
    _cardHolder->setGraphicsEffect(_entrance);
    _animation = new QVariantAnimation(this);
    _animation->setDuration(1500);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        const qreal opacity = intervalProgress(t, 0.0, 0.6, QEasingCurve::OutQuad);
        const qreal slide = intervalProgress(t, 0.2, 1.0, QEasingCurve::OutCubic);
        // At t = 0.6 the fade is complete and the slide is half through its interval; OutCubic
        // gives 1 - 0.5³ = 0.875, so the offset is 0.3 * 0.125 = 0.0375.
        _entrance->setState(opacity, 0.3 * (1.0 - slide));
    });
    // The widget owns its effect and deletes it on setGraphicsEffect(nullptr), so the pointer must
    // be cleared with it. The last valueChanged comes before finished, so the lambda above does
    // not run on the deleted effect.
    connect(_animation, &QVariantAnimation::finished, this, [this] {
        // Nothing left to animate: drop the effect so the card paints directly.
        _cardHolder->setGraphicsEffect(nullptr);
        _entrance = nullptr;
    });
    // Sets the hidden start state by hand, so the card does not flash at full opacity before the
    // first animation step.
    _entrance->setState(0.0, 0.3);
    _animation->start();
}

// Reads the remembered name synchronously in the constructor. A failing store is logged to the
// console and does not stop the page from opening.
void LoginScreen::_loadSavedUsername()
{
    std::optional<QString> saved;
    try {
        saved = _services.storage->preferences().getText(corvane::prefs::savedUsername);
    } catch (const std::exception& error) {
        corvane::consoleLine(QStringLiteral("读取记住的用户名失败：") + corvane::errorText(error));
        return; // the field keeps admin
    }
    // A non-empty stored name also ticks the box, so the next sign-in keeps it. An empty stored
    // name is treated like none.
    if (saved && !saved->isEmpty()) {
        _usernameField->setText(*saved);
        _rememberUsername = true;
    } else {
        _usernameField->setText(builtInAdminName);
    }
    _updateView();
}

// Both fields are judged before either result is returned, so two missing inputs are marked at the
// same time. A name of blanks fails, while a password of blanks passes.
bool LoginScreen::_validateForm()
{
    const bool usernameOk = !corvane::trimText(_usernameField->text()).isEmpty();
    const bool passwordOk = !_passwordField->text().isEmpty(); // blanks count: never trimmed
    _usernameField->setError(usernameOk ? QString() : QStringLiteral("请输入用户名"));
    _passwordField->setError(passwordOk ? QString() : QStringLiteral("请输入密码"));
    return usernameOk && passwordOk;
}

// _isLoading guards the whole run, both waits included, and is set after validation, so a refused
// form leaves the button ready. A wrong password and an exception both end in _errorMessage, which
// the final _updateView() shows.
QCoro::Task<void> LoginScreen::_handleLogin()
{
    if (_isLoading)
        co_return; // Enter during a sign-in under way is ignored
    if (!_validateForm())
        co_return;
    // The page can be destroyed during a wait. The pointer is null then, and the coroutine must
    // leave before it touches a member.
    QPointer<LoginScreen> self(this);
    _isLoading = true;
    _errorMessage.clear();
    _updateView();

    // Copied before the wait, so that edits to the fields meanwhile do not change which account is
    // checked and remembered.
    const QString username = trimmedUsername();
    const QString password = _passwordField->text();
    try {
        const bool ok = co_await _services.accounts->login(_services.session, username, password);
        if (!self)
            co_return;
        if (ok) {
            // Done only after the service accepted the sign-in, so a mistyped name is not
            // remembered. It comes before the forced change, so the choice is kept whatever
            // happens in that dialog. An unticked box removes a name stored earlier.
            if (_rememberUsername)
                _services.storage->preferences().setText(corvane::prefs::savedUsername, username);
            else
                _services.storage->preferences().remove(corvane::prefs::savedUsername);
            const bool mustChange = co_await _services.accounts->needForcePasswordChange(username);
            if (!self)
                co_return;
            if (mustChange) {
                // The dialog opens without blocking, so the coroutine goes on to the end and
                // releases the sign-in button behind it.
                _showForcePasswordChangeDialog();
            } else if (PageFrame::isMounted(self)) {
                if (PageFrame* app = PageFrame::of(this))
                    app->replaceRoute(routes::main);
            }
        } else {
            _errorMessage = QStringLiteral("用户名或密码错误");
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        _errorMessage = QStringLiteral("登录失败：") + corvane::errorText(error);
    }
    // replaceRoute() may already have taken this page away. The check covers that case, and a page
    // about to go needs no redraw.
    if (!PageFrame::isMounted(self))
        co_return;
    _isLoading = false;
    _updateView();
}

// The dialog is a child of this page and deletes itself after a successful change. The connections
// are made before open(), so no report can be missed.
void LoginScreen::_showForcePasswordChangeDialog()
{
    auto* dialog = new ForcePasswordChangeDialog(_services, trimmedUsername(), this);
    // The dialog reports through the sign-in screen's own messages.
    connect(dialog, &ForcePasswordChangeDialog::warningRaised, this,
            [this](const QString& text) { _showWarning(text); });
    connect(dialog, &ForcePasswordChangeDialog::messageRaised, this,
            [this](const QString& text) { _showMessage(text); });
    connect(dialog, &ForcePasswordChangeDialog::passwordChanged, this, [this] {
        // The message must stay over the next page, so the frame shows it, not the sign-in
        // screen that is about to go.
        if (PageFrame* app = PageFrame::of(this)) {
            // Shown before the route changes, while this page and its link to the frame still
            // exist.
            showSnackBar(app, QStringLiteral("密码修改成功！"), SnackStyle::Default, 3000);
            if (PageFrame::isMounted(this))
                app->replaceRoute(routes::main);
        }
    });
    // open() returns at once, unlike exec(), so no nested event loop runs inside the sign-in
    // coroutine.
    dialog->open();
}

void LoginScreen::_showForgotPasswordDialog()
{
    // Passing this page as parent also makes it the place for the dialog's success message. The
    // dialog deletes itself when finished, so no pointer is kept.
    auto* dialog = new ForgotPasswordDialog(_services, this);
    dialog->open();
}

void LoginScreen::_updateView()
{
    {
        // Silences the box while it is set from code, so that signals from the box stand for a
        // user's action.
        const QSignalBlocker blocker(_rememberBox);
        _rememberBox->setChecked(_rememberUsername);
    }
    _errorText->setText(_errorMessage);
    _errorBox->setVisible(!_errorMessage.isEmpty());
    _loginButton->setBusy(_isLoading);
}

// Assembles the card from top to bottom and fills the member pointers to the fields and the button
// on the way; the remember row and the error box set theirs in their own builders. The returned
// card has no parent until the caller adds it to a layout.
QWidget* LoginScreen::_buildLoginForm()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("loginCard"));
    card->setFixedWidth(400);
    card->setStyleSheet(QStringLiteral("QFrame#loginCard { background: %1; border-radius: 15px; }")
                            .arg(theme::css(0xFFFFFFFF, 0.95)));
    // Offset 10 pixels downwards, so the card looks lit from above. It occupies the card's single
    // effect slot.
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(theme::withOpacity(0xFF000000, 0.3));
    shadow->setOffset(0, 10);
    shadow->setBlurRadius(20);
    card->setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(0);
    layout->addWidget(_buildHeader());
    layout->addSpacing(30);

    // _buildUsernameField
    _usernameField = new FormField(QStringLiteral("username"), QStringLiteral("用户名"),
                                   QStringLiteral("请输入用户名"), icons::Kind::Person, FormField::Plain);
    layout->addWidget(_usernameField);
    layout->addSpacing(20);

    // _buildPasswordField
    _passwordField =
        new FormField(QStringLiteral("password"), QStringLiteral("密码"), QStringLiteral("请输入密码"),
                      icons::Kind::Lock, FormField::HiddenWithToggle);
    layout->addWidget(_passwordField);
    layout->addSpacing(15);

    layout->addWidget(_buildRememberCheckbox());
    layout->addSpacing(10);
    layout->addWidget(_buildErrorMessage());
    layout->addSpacing(20);

    // _buildLoginButton
    _loginButton = new BusyButton(QStringLiteral("登录"), 20, Qt::white);
    _loginButton->setObjectName(QStringLiteral("loginButton"));
    _loginButton->setFixedHeight(50);
    _loginButton->setAutoDefault(false);
    _loginButton->setStyleSheet(
        QStringLiteral("QPushButton#loginButton { border-radius: 8px; font-size: 16px;"
                       " font-weight: bold; padding: 0; }"));
    layout->addWidget(_loginButton);
    layout->addSpacing(20);
    layout->addWidget(_buildFooter());

    // The three triggers share one handler, and its _isLoading check makes a second trigger during
    // a sign-in harmless.
    connect(_loginButton, &QPushButton::clicked, this, [this] { _handleLogin(); });
    connect(_usernameField->lineEdit(), &QLineEdit::returnPressed, this, [this] { _handleLogin(); });
    connect(_passwordField->lineEdit(), &QLineEdit::returnPressed, this, [this] { _handleLogin(); });
    return card;
}

// Both labels set a transparent background so that the card's own colour shows behind them.
QWidget* LoginScreen::_buildHeader()
{
    auto* header = new QWidget;
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Corvane"));
    title->setObjectName(QStringLiteral("loginTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 28px; font-weight: bold; background: transparent;")
            .arg(theme::css(theme::titleText)));
    auto* welcome = new QLabel(QStringLiteral("欢迎使用Corvane"));
    welcome->setObjectName(QStringLiteral("loginWelcome"));
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; background: transparent;")
                               .arg(theme::css(theme::secondaryText)));
    layout->addWidget(title);
    layout->addSpacing(10);
    layout->addWidget(welcome);
    return header;
}

QWidget* LoginScreen::_buildRememberCheckbox()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    _rememberBox = new QCheckBox(QStringLiteral("记住用户名"));
    _rememberBox->setObjectName(QStringLiteral("rememberUsernameCheck"));
    QPushButton* forgot =
        buildTextButton(QStringLiteral("忘记密码？"), QStringLiteral("forgotPasswordButton"));
    layout->addWidget(_rememberBox);
    layout->addStretch();
    layout->addWidget(forgot);
    // Uses clicked and not toggled: clicked is not emitted by setChecked(), so _updateView()
    // cannot write back into _rememberUsername.
    connect(_rememberBox, &QCheckBox::clicked, this, [this](bool checked) { _rememberUsername = checked; });
    connect(forgot, &QPushButton::clicked, this, [this] { _showForgotPasswordDialog(); });
    return row;
}

// Builds the box once and returns it; _updateView() later changes just its text and visibility, so
// the layout around it stays as it is.
QWidget* LoginScreen::_buildErrorMessage()
{
    _errorBox = new QFrame;
    _errorBox->setObjectName(QStringLiteral("loginErrorBox"));
    // The name in the selector keeps the border off the labels inside, which are QFrames too; the
    // second rule clears their own background and border.
    _errorBox->setStyleSheet(
        QStringLiteral("QFrame#loginErrorBox { background: %1; border: 1px solid %2; border-radius: 5px; }"
                       " QFrame#loginErrorBox QLabel { background: transparent; border: none; }")
            .arg(theme::css(theme::error, 0.1), theme::css(theme::error, 0.3)));
    auto* layout = new QHBoxLayout(_errorBox);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap(icons::Kind::Error, QColor::fromRgba(theme::error), 16));
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("loginErrorText"));
    // The message can carry exception text, which must appear literally and not be read as markup.
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    _errorText->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(theme::css(theme::error)));
    // Top alignment keeps the icon beside the first line when a long message wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(_errorText, 1);
    return _errorBox;
}

QWidget* LoginScreen::_buildFooter()
{
    auto* footer = new QFrame;
    footer->setObjectName(QStringLiteral("loginFooter"));
    // border-top follows border: none on purpose: in a style sheet the later rule wins, which
    // leaves a single line above the footer.
    footer->setStyleSheet(QStringLiteral("QFrame#loginFooter { border: none; border-top: 1px solid %1;"
                                         " background: transparent; }")
                              .arg(theme::css(theme::divider)));
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 20, 0, 20);
    auto* text = new QLabel(QStringLiteral("默认管理员账号：") + builtInAdminName +
                            QStringLiteral("，登陆后请修改密码。"));
    text->setObjectName(QStringLiteral("loginFooterText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(theme::css(theme::secondaryText)));
    layout->addWidget(text);
    return footer;
}
