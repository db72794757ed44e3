#include "widgets/yes_no_dialog.h"

#include "widgets/page_parts.h"
#include "widgets/theme.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

YesNoDialog::YesNoDialog(const QString& title, const QString& text, const QString& yesText, QRgb yesColour,
                         QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("yesNoDialog"));
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto* textLabel = new QLabel(text);
    textLabel->setObjectName(QStringLiteral("dialogText"));
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);
    textLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::secondaryText)));
    layout->addWidget(buildDialogTitle(title));
    layout->addWidget(textLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* no = new QPushButton(QStringLiteral("取消"));
    no->setObjectName(QStringLiteral("noButton"));
    no->setProperty("variant", QStringLiteral("text"));
    no->setAutoDefault(false);
    auto* yes = new QPushButton(yesText);
    yes->setObjectName(QStringLiteral("yesButton"));
    yes->setProperty("variant", QStringLiteral("text"));
    yes->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(yesColour)));
    yes->setAutoDefault(false);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    layout->addLayout(buttons);

    connect(no, &QPushButton::clicked, this, [this] { done(No); });
    connect(yes, &QPushButton::clicked, this, [this] { done(Yes); });
}

std::optional<bool> YesNoDialog::answerOf(int result)
{
    if (result == Yes)
        return true;
    if (result == No)
        return false;
    return std::nullopt;
}

QCoro::Task<std::optional<bool>> askYesNo(QWidget* parent, QString title, QString text, QString yesText,
                                          QRgb yesColour)
{
    QPointer<YesNoDialog> dialog = new YesNoDialog(title, text, yesText, yesColour, parent);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return YesNoDialog::answerOf(result);
}
