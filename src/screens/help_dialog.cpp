/*
 * Builds a small modal dialog with a guide action, the version text, an update check and a close
 * button. The dialog does none of the work itself: the two actions become signals, and whoever
 * opened it must connect to them. All three buttons end the dialog through reject(), so its result
 * code does not tell which was pressed; the signals do.
 */
#include "screens/help_dialog.h"

#include "services/version_update_service.h"
#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the three buttons one look, on top of what buildTextButton() sets up. Without a parent
// here, the button gets its owner from the layout it is added to.
QPushButton* helpButton(const QString& text, const QString& objectName, const QString& colour)
{
    auto* button = buildTextButton(text, objectName);
    button->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: bold;").arg(colour));
    return button;
}

} // namespace

HelpDialog::HelpDialog(QWidget* parent)
    : QDialog(parent)
{
    // A click outside the dialog is a further way to close it, set up by this helper.
    closeOnOutsideTap(this);
    setObjectName(QStringLiteral("helpDialog"));
    setWindowTitle(QStringLiteral("帮助信息"));
    setModal(true);
    setMinimumWidth(320);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(0);
    layout->addWidget(buildDialogTitle(QStringLiteral("帮助信息")));
    layout->addSpacing(16);

    const QString primary = theme::css(theme::primary);
    auto* guide = helpButton(QStringLiteral("使用教程"), QStringLiteral("userGuideButton"), primary);
    // Left alignment keeps the button at its natural width; without it the layout would stretch it
    // over the full row.
    layout->addWidget(guide, 0, Qt::AlignLeft);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::divider)));
    layout->addSpacing(8);
    layout->addWidget(divider);
    layout->addSpacing(8);
    auto* version = new QLabel(QStringLiteral("版本号：") + VersionUpdateService::currentVersion());
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setTextFormat(Qt::PlainText);
    version->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(version);
    layout->addSpacing(8);
    auto* check = helpButton(QStringLiteral("检查新版本"), QStringLiteral("checkVersionButton"), primary);
    layout->addWidget(check, 0, Qt::AlignLeft);
    layout->addSpacing(16);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = helpButton(QStringLiteral("关闭"), QStringLiteral("closeButton"), primary);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // reject() comes before the signal, so a slot that opens a page or another dialog runs when
    // this modal one is already hidden.
    connect(guide, &QPushButton::clicked, this, [this] {
        reject();
        emit userGuideRequested();
    });
    connect(check, &QPushButton::clicked, this, [this] {
        reject();
        emit versionCheckRequested();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}
