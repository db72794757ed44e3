#pragma once

#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class FormField;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QVariantAnimation;
class EntranceEffect;

// The page of "/login": user name and password, the remembered user name, the forced
// password change of an administrator's first sign-in, the reset by security question and
// the way to the database diagnostics without signing in.
class LoginScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)

public:
    explicit LoginScreen(TabServices services, QWidget* parent = nullptr);
    ~LoginScreen() override;

    // The user-name field's text, trimmed; the password dialogs use it.
    QString trimmedUsername() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _showWarning(const QString& text);
    void _showMessage(const QString& text);
    void _initializeAnimations();
    void _loadSavedUsername();
    QCoro::Task<void> _handleLogin();
    void _showForcePasswordChangeDialog();
    void _showForgotPasswordDialog();
    bool _validateForm();
    void _updateView();

    QWidget* _buildLoginForm();
    QWidget* _buildHeader();
    QWidget* _buildRememberCheckbox();
    QWidget* _buildErrorMessage();
    QWidget* _buildFooter();

    FormField* _usernameField = nullptr;
    FormField* _passwordField = nullptr;
    QCheckBox* _rememberBox = nullptr;
    QFrame* _errorBox = nullptr;
    QLabel* _errorText = nullptr;
    BusyButton* _loginButton = nullptr;
    QPushButton* _debugButton = nullptr;
    QWidget* _cardHolder = nullptr;
    EntranceEffect* _entrance = nullptr;
    QVariantAnimation* _animation = nullptr;

    TabServices _services;
    bool _isLoading = false;
    bool _rememberUsername = false;
    QString _errorMessage;
};
