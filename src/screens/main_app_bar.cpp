/*
 * Lays out a fixed bar with the title in a middle column and the help button, user chip and logout
 * button at the right. Clicks leave as the bar's own signals, so it knows nothing of dialogs or
 * sessions. The three labels made in the constructor are the only parts that change later, and
 * setUser is the one place that changes them.
 */
#include "screens/main_app_bar.h"

#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

// The button has no parent yet; the layout it is added to hands it to the bar, which then owns it.
QToolButton* iconButton(icons::Kind kind, const QString& toolTip, const QString& objectName)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(icons::icon(kind, Qt::white, 24));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The icon's 24 pixels and 8 of padding on each side make 40, so the radius of 20 turns the
    // hover background into a circle.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; padding: 8px; }"
                                         " QToolButton:hover { background: %1; }")
                              .arg(theme::css(0xFFFFFFFF, 0.15)));
    return button;
}

} // namespace

MainAppBar::MainAppBar(QWidget* parent)
    : QFrame(parent)
    , _userIcon(new QLabel)
    , _userName(new QLabel)
    , _adminBadge(new QLabel(QStringLiteral("管理员")))
{
    // The application style sheet paints every "appBar" frame in the theme's blue.
    setObjectName(QStringLiteral("appBar"));
    setFixedHeight(56);
    // The title in the bar's middle: the two sides share the rest alike, the actions at the
    // right end of theirs.
    auto* bar = new QGridLayout(this);
    bar->setContentsMargins(16, 0, 8, 0);
    bar->setSpacing(0);
    // Equal stretch on columns 0 and 2 keeps the title from being pushed aside by the actions,
    // which fill column 2 alone.
    bar->setColumnStretch(0, 1);
    bar->setColumnStretch(2, 1);
    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    layout->addStretch(1);

    auto* title = new QLabel(QStringLiteral("Corvane"));
    title->setObjectName(QStringLiteral("appBarTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: white;"));
    bar->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    bar->addWidget(title, 0, 1, Qt::AlignCenter);
    bar->addLayout(layout, 0, 2);

    auto* help = iconButton(icons::Kind::Help, QStringLiteral("帮助"), QStringLiteral("helpButton"));
    layout->addWidget(help);

    auto* chip = new QWidget;
    chip->setObjectName(QStringLiteral("userChip"));
    auto* chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(16, 8, 16, 8);
    chipLayout->setSpacing(0);
    _userIcon->setObjectName(QStringLiteral("userIcon"));
    _userIcon->setFixedSize(20, 20);
    chipLayout->addWidget(_userIcon);
    chipLayout->addSpacing(8);
    _userName->setObjectName(QStringLiteral("userNameLabel"));
    // A user name is outside data: as plain text, a name with markup in it shows its characters
    // instead of being rendered.
    _userName->setTextFormat(Qt::PlainText);
    _userName->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    chipLayout->addWidget(_userName, 0, Qt::AlignVCenter);
    _adminBadge->setObjectName(QStringLiteral("adminBadge"));
    _adminBadge->setTextFormat(Qt::PlainText);
    _adminBadge->setStyleSheet(
        QStringLiteral("color: white; font-size: 10px; font-weight: bold; background: %1;"
                       " border-radius: 10px; padding: 2px 6px; margin-left: 4px;")
            .arg(theme::css(theme::warning)));
    // Qt drops a corner radius above half the height: 20 high keeps the radius of 10.
    _adminBadge->setFixedHeight(20);
    chipLayout->addWidget(_adminBadge, 0, Qt::AlignVCenter);
    layout->addWidget(chip);

    auto* logout =
        iconButton(icons::Kind::Logout, QStringLiteral("退出登录"), QStringLiteral("logoutButton"));
    layout->addWidget(logout);

    connect(help, &QToolButton::clicked, this, &MainAppBar::helpClicked);
    connect(logout, &QToolButton::clicked, this, &MainAppBar::logoutClicked);
    // Starts with no name, the person icon and no badge until the owner calls setUser. The badge
    // lies in the chip by now, so showing it later does not open it as a window.
    setUser(QString(), false);
}

void MainAppBar::setUser(const QString& userName, bool isAdmin)
{
    _userIcon->setPixmap(
        icons::pixmap(isAdmin ? icons::Kind::AdminPanel : icons::Kind::Person, Qt::white, 20));
    // A pixmap does not tell which icon it came from, so the label records the choice.
    _userIcon->setProperty("isAdminIcon", isAdmin);
    _userName->setText(userName);
    // The badge's margin is the gap before it, so it goes with the badge.
    _adminBadge->setVisible(isAdmin);
}
