#pragma once

#include <QString>

class QFrame;

// The box with the four password rules that both password dialogs show. The forced change
// adds a lead line under the title; its colours are a little lighter.
struct PasswordRulesBoxLook {
    QString title;
    QString lead; // empty: none
    double backgroundOpacity;
    double borderOpacity;
    int titleSize; // 0: the default size
};

QFrame* buildPasswordRulesBox(const PasswordRulesBoxLook& look);
