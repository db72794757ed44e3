#include "widgets/page_parts.h"

#include "utils/next_frame.h"
#include "widgets/theme.h"
#include "widgets/wrapping_label.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

QFrame* buildAppBar(const QString& title, QWidget* leading)
{
    auto* appBar = new QFrame;
    appBar->setObjectName(QStringLiteral("appBar"));
    appBar->setFixedHeight(56);
    auto* layout = new QHBoxLayout(appBar);
    layout->setContentsMargins(leading ? 4 : 16, 0, 16, 0);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("appBarTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    if (leading)
        layout->addWidget(leading);
    layout->addWidget(label, 1, Qt::AlignCenter);
    if (leading)
        layout->addSpacing(leading->sizeHint().width()); // keeps the title centred
    return appBar;
}

QLabel* buildDialogTitle(const QString& title)
{
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 20px;"));
    return label;
}

QHBoxLayout* buildMessageDialog(QDialog* dialog, const QString& objectName, const QString& title,
                                const QString& text)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(360);
    // A long text (a 300-character name) wraps into more lines instead of widening the dialog
    // past the screen, where it would be cut.
    dialog->setMaximumWidth(560);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto* textLabel = new WrappingLabel(text);
    textLabel->setObjectName(QStringLiteral("dialogText"));
    // The window's height is taken for the text's preferred width: held to the dialog's
    // widest, it counts every wrapped line.
    textLabel->setMaximumWidth(560 - 24 - 24);
    textLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::secondaryText)));
    layout->addWidget(buildDialogTitle(title));
    layout->addWidget(textLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    layout->addLayout(buttons);
    return buttons;
}

namespace {

// A press on a field's caption puts the cursor into the field, so what is typed next goes
// where the user aimed.
class CaptionFocus final : public QObject {
public:
    CaptionFocus(QLabel* caption, QWidget* field)
        : QObject(caption)
        , _field(field)
    {
        caption->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !_field)
            return QObject::eventFilter(watched, event);
        QWidget* target = _field;
        while (target->focusProxy())
            target = target->focusProxy();
        if (target->isEnabled() && (target->focusPolicy() & Qt::ClickFocus))
            target->setFocus(Qt::MouseFocusReason);
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> _field;
};

} // namespace

QWidget* buildLabelledField(const QString& label, QWidget* field, QWidget* below, int bottomMargin)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, bottomMargin);
    layout->setSpacing(4);
    auto* caption = new QLabel(label);
    caption->setProperty("role", QStringLiteral("fieldLabel"));
    new CaptionFocus(caption, field);
    layout->addWidget(caption);
    layout->addWidget(field);
    if (below)
        layout->addWidget(below);
    if (bottomMargin > 0)
        layout->addStretch();
    return box;
}

QPushButton* buildTextButton(const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("text"));
    button->setAutoDefault(false);
    return button;
}

QVBoxLayout* addScrollingColumn(QVBoxLayout* into)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column sits on the dialog's own background, not on the style's grey window colour.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(0);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    into->addWidget(scroll, 1);
    return column;
}

namespace {

// The scrolling area around a column made by addScrollingColumn (content, viewport, area).
QScrollArea* scrollAreaOf(const QVBoxLayout* column)
{
    QWidget* content = column->parentWidget();
    QWidget* viewport = content ? content->parentWidget() : nullptr;
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

} // namespace

void growToContent(QDialog* dialog, QVBoxLayout* column)
{
    QScrollArea* scroll = scrollAreaOf(column);
    if (!scroll || !dialog->layout())
        return;
    QWidget* content = column->parentWidget();
    dialog->layout()->activate();
    // A wrapped text (an error box) is as tall as the column's width makes it.
    int contentHeight = content->sizeHint().height();
    if (content->hasHeightForWidth())
        contentHeight = qMax(contentHeight, content->heightForWidth(scroll->viewport()->width()));
    const int wanted = dialog->sizeHint().height() - scroll->sizeHint().height() + contentHeight;
    const QScreen* screen = dialog->screen();
    const int room = screen ? screen->availableGeometry().height() - 80 : wanted;
    dialog->resize(dialog->width(), qMax(dialog->height(), qMin(wanted, room)));
}

void revealInColumn(QVBoxLayout* column, QWidget* child)
{
    QScrollArea* scroll = scrollAreaOf(column);
    if (!scroll)
        return;
    // After the layout has placed the child (it may have just been shown).
    afterNextFrame(child, [scroll = QPointer<QScrollArea>(scroll), child] {
        if (scroll)
            scroll->ensureWidgetVisible(child, 0, 0);
    });
}
