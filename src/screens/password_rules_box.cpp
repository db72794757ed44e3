/*
 * Builds a framed box in the warning colour, with a title, an optional lead line and the rule
 * lines stacked in one vertical layout. The texts are only shown; nothing here checks a password.
 */
#include "screens/password_rules_box.h"

#include "widgets/theme.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

QFrame* buildPasswordRulesBox(const PasswordRulesBoxLook& look)
{
    // Created without a parent, so the caller has to give it one or delete it; the labels become
    // its children through the layout.
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("passwordRulesBox"));
    // QLabel derives from QFrame, so a bare QFrame selector would draw the border around each
    // label too.
    box->setStyleSheet(
        QStringLiteral("QFrame#passwordRulesBox { background: %1; border: 1px solid %2;"
                       " border-radius: 8px; } QFrame#passwordRulesBox QLabel { background: transparent; }")
            .arg(theme::css(theme::warning, look.backgroundOpacity),
                 theme::css(theme::warning, look.borderOpacity)));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    // Gaps between the labels come only from addSpacing, so without a lead its 8 pixels go as
    // well.
    layout->setSpacing(0);
    auto* title = new QLabel(look.title);
    // A titleSize of 16 appends "font-size: 16px;", while 0 appends nothing.
    title->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;%2")
            .arg(theme::css(theme::warning),
                 look.titleSize > 0 ? QStringLiteral(" font-size: %1px;").arg(look.titleSize) : QString()));
    layout->addWidget(title);
    layout->addSpacing(4);
    if (!look.lead.isEmpty()) {
        auto* lead = new QLabel(look.lead);
        lead->setWordWrap(true);
        lead->setStyleSheet(
            QStringLiteral("color: %1; font-size: 13px;").arg(theme::css(theme::warning, 0.8)));
        layout->addWidget(lead);
        layout->addSpacing(8);
    }
    const QStringList rules = {
        QStringLiteral("• 长度至少8位"),
        QStringLiteral("• 包含至少2种字符类型（数字、字母、特殊符号）"),
        QStringLiteral("• 不能使用常见弱密码（如：123456、password）"),
        QStringLiteral("• 不能使用连续字符（如：abcd、1234）"),
    };
    for (const QString& rule : rules) {
        auto* line = new QLabel(rule);
        line->setWordWrap(true);
        line->setStyleSheet(
            QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(theme::secondaryText)));
        layout->addWidget(line);
    }
    return box;
}
