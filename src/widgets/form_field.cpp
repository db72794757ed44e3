/*
 * Builds a labelled line edit with an optional leading icon, password hiding and an error line,
 * and offers helpers for any line edit. The constructor stacks caption, edit and error in a
 * vertical layout and derives their object names from one stem. The edit's echo mode is the only
 * record of whether the text is hidden: the toggle reads it, flips it and changes its icon to
 * match. The error label's visibility likewise tells whether there is an error.
 */
#include "widgets/form_field.h"

#include "widgets/theme.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

FormField::FormField(const QString& name, const QString& label, const QString& hint,
                     std::optional<icons::Kind> leading, Echo echo, QWidget* parent)
    : QWidget(parent)
    , _edit(new QLineEdit)
    , _error(new QLabel)
{
    setObjectName(name + QStringLiteral("Container"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(label);
    caption->setObjectName(name + QStringLiteral("Label"));
    caption->setProperty("role", QStringLiteral("fieldLabel"));
    layout->addWidget(caption);

    _edit->setObjectName(name + QStringLiteral("Field"));
    _edit->setPlaceholderText(hint);
    const QColor iconColour = QColor::fromRgba(theme::secondaryText);
    if (leading)
        _edit->addAction(icons::icon(*leading, iconColour, 20), QLineEdit::LeadingPosition);
    // Hidden and HiddenWithToggle both start obscured, which is why the toggle below is created
    // with the open eye.
    if (echo != Plain)
        _edit->setEchoMode(QLineEdit::Password);
    if (echo == HiddenWithToggle) {
        _toggle =
            _edit->addAction(icons::icon(icons::Kind::Eye, iconColour, 20), QLineEdit::TrailingPosition);
        _toggle->setObjectName(name + QStringLiteral("Toggle"));
        connect(_toggle, &QAction::triggered, this, [this] { setObscured(!isObscured()); });
    }
    layout->addWidget(_edit);

    _error->setObjectName(name + QStringLiteral("Error"));
    _error->setProperty("role", QStringLiteral("fieldError"));
    // Error text may contain characters such as < or &; as plain text they are shown literally.
    _error->setTextFormat(Qt::PlainText);
    // Hiding it explicitly keeps the line hidden when the form itself is shown.
    _error->hide();
    layout->addWidget(_error);
}

QString FormField::text() const
{
    return _edit->text();
}

void FormField::setText(const QString& text)
{
    _edit->setText(text);
}

void FormField::setError(const QString& error)
{
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
}

QString FormField::error() const
{
    // Visibility is asked relative to this widget, so an error set before the form is on screen,
    // or on a hidden page, is still returned; isVisible() would be false there.
    return _error->isVisibleTo(this) ? _error->text() : QString();
}

bool FormField::isObscured() const
{
    return _edit->echoMode() == QLineEdit::Password;
}

void FormField::setObscured(bool obscured)
{
    _edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye while the text is hidden, a crossed-out eye while it shows.
    if (_toggle)
        _toggle->setIcon(icons::icon(obscured ? icons::Kind::Eye : icons::Kind::EyeOff,
                                     QColor::fromRgba(theme::secondaryText), 20));
}

void keepHintWhole(QLineEdit* edit)
{
    edit->ensurePolished(); // the style sheet's padding and font
    // What QLineEdit adds around its text: the style's frame and padding, its own margin of
    // two on each side, and a square per visible icon with its quarter of spacing.
    QStyleOptionFrame option;
    option.initFrom(edit);
    // A line edit without a frame must count no frame width, or the minimum would come out too
    // wide.
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const int text = edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 2 * 2;
    // The style turns the bare text size into the full size of the control, including style sheet
    // padding.
    const QSize framed = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                         QSize(text, edit->fontMetrics().height()), edit);
    const int iconSize = edit->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, edit);
    int icons = 0;
    // With a small icon size of 16, each visible icon takes 16 + 6 + 4 = 26, so one in front and
    // one behind add 52. Hidden actions take no room.
    for (const QAction* action : edit->actions()) {
        if (action->isVisible())
            icons += iconSize + 6 + iconSize / 4;
    }
    edit->setMinimumWidth(framed.width() + icons);
}

void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}
