#pragma once

#include <QWidget>

class QLabel;

// A place of its own for a message that comes and goes (a banner, a status box, an error
// strip). The slot keeps the height of `lines` lines of the message whether the message shows
// or not, so nothing the user aims at above or below it moves when a message appears or
// clears. The message is drawn at the top of the slot as high as its text needs; a text longer
// than the slot is cut at its lower edge. The owner shows, hides and fills the message as before.
class MessageSlot final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageSlot)

public:
    // message becomes the slot's child; text is the label inside it (or message itself) whose
    // lines the slot makes room for.
    MessageSlot(QWidget* message, QLabel* text, int lines = 2, QWidget* parent = nullptr);

    QWidget* message() const { return _message; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The message's height with `lines` lines of text, from its own style and font.
    void measure();
    void place();

    QWidget* _message;
    QLabel* _text;
    int _lines;
    int _height = 0;
    bool _measuring = false;
};
