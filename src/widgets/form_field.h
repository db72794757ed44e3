#pragma once

#include "widgets/icons.h"

#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;

// An outlined text field with its label above, an icon in front, for passwords an optional
// show/hide button behind, and the line under it where a refused check shows its text.
class FormField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormField)

public:
    enum Echo { Plain, Hidden, HiddenWithToggle };

    // name is the stem of the object names: "<name>Field", "<name>Toggle", "<name>Error".
    FormField(const QString& name, const QString& label, const QString& hint,
              std::optional<icons::Kind> leading, Echo echo, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return _edit; }
    QString text() const;
    void setText(const QString& text);
    // Empty text hides the line.
    void setError(const QString& error);
    QString error() const;
    bool isObscured() const;

private:
    void setObscured(bool obscured);

    QLineEdit* _edit;
    QLabel* _error;
    QAction* _toggle = nullptr;
};

// Keeps `edit` at least as wide as its whole hint (with its frame, padding and visible side
// icons), so a layout narrower than that makes the page scroll across instead of cutting it.
void keepHintWhole(QLineEdit* edit);

// Sets a field's text only when it differs, so that the cursor of a field being typed in
// stays where it is.
void showText(QLineEdit* field, const QString& text);
