#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// The main screen's title bar: the product title, then on the right the help button, the
// chip of the signed-in user and the logout button.
class MainAppBar final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainAppBar)

public:
    explicit MainAppBar(QWidget* parent = nullptr);

    // Who the chip shows; an administrator gets the panel icon and the "管理员" badge.
    void setUser(const QString& userName, bool isAdmin);

signals:
    void helpClicked();
    void logoutClicked();

private:
    QLabel* _userIcon;
    QLabel* _userName;
    QLabel* _adminBadge;
};
