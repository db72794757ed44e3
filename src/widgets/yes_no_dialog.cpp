/*
 * Asks a yes-or-no question and turns the dialog's result code into true, false or no value.
 * askYesNo opens the dialog, suspends until finished, and hands the code to answerOf; the kind
 * decides which ways of closing work besides the buttons.
 */
#include "widgets/yes_no_dialog.h"

#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"
#include "widgets/theme.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

YesNoDialog::YesNoDialog(const QString& title, const QString& text, const QString& yesText, QRgb yesColour,
                         QWidget* parent, Kind kind)
    : ButtonClosedDialog(parent)
    , _kind(kind)
{
    if (kind == Kind::Question)
        closeOnOutsideTap(this);
    QHBoxLayout* buttons = buildMessageDialog(this, QStringLiteral("yesNoDialog"), title, text);
    auto* no = buildTextButton(QStringLiteral("取消"), QStringLiteral("noButton"));
    auto* yes = buildTextButton(yesText, QStringLiteral("yesButton"));
    if (kind == Kind::Removal)
        yes->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background: %1; }").arg(theme::css(yesColour)));
    else
        yes->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(yesColour)));
    buttons->addWidget(no);
    buttons->addWidget(yes);

    // No is 2, not QDialog::Rejected, so "取消" stays distinct from a dismissal.
    connect(no, &QPushButton::clicked, this, [this] { done(No); });
    connect(yes, &QPushButton::clicked, this, [this] { done(Yes); });
}

void YesNoDialog::reject()
{
    // QDialog calls this on Esc; for a removal nothing happens and the dialog stays open.
    if (_kind == Kind::Question)
        QDialog::reject();
}

void YesNoDialog::closeEvent(QCloseEvent* event)
{
    if (_kind == Kind::Question)
        QDialog::closeEvent(event);
    else
        ButtonClosedDialog::closeEvent(event);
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
                                          QRgb yesColour, YesNoDialog::Kind kind)
{
    // The parent can delete the dialog while the coroutine waits, so the pointer is checked again
    // before deleteLater.
    QPointer<YesNoDialog> dialog = new YesNoDialog(title, text, yesText, yesColour, parent, kind);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return YesNoDialog::answerOf(result);
}
