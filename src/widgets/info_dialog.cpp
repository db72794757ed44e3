/*
 * Builds a message dialog from the shared page parts, with one button that accepts it, and offers
 * a coroutine that opens it and resumes once it has closed.
 */
#include "widgets/info_dialog.h"

#include "utils/dialog_await.h"
#include "widgets/outside_tap.h"
#include "widgets/page_parts.h"

#include <QHBoxLayout>
#include <QPushButton>

InfoDialog::InfoDialog(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent)
{
    closeOnOutsideTap(this);
    QHBoxLayout* buttons = buildMessageDialog(this, QStringLiteral("infoDialog"), title, text);
    auto* ok = buildTextButton(QStringLiteral("确定"), QStringLiteral("okButton"));
    buttons->addWidget(ok);
    // No result is read, so accepting serves only to close it.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<void> showInfoDialog(QWidget* parent, QString title, QString text)
{
    co_await openAndAwait(new InfoDialog(title, text, parent));
}
