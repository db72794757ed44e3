#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>

class QLabel;
class QTimer;

enum class SnackStyle {
    Default,     // the toolkit's own look: light text on dark grey
    WarningBold, // white bold on orange (the sign-in screen's warnings)
    Warning,     // white on orange
    Error,       // white on red
    Success,     // white on green
};

// The toolkit's default display time of a snack bar.
inline constexpr int defaultSnackMs = 4000;

// The window's one snack bar: a first-in, first-out queue shown one message at a time at the
// bottom of the window, above the pages. While a modal dialog of the window is open and
// covers that place, the message is drawn inside the dialog at the lowest spot that hides
// nothing there (else only list rows, else no control); on the window it is drawn above a
// banner shown at its place, never over the banner's text; when the dialog closes first, the rest
// of its time is shown on the window. A
// queued message whose requesting widget is gone by its turn is dropped; a message on screen
// stays for its whole time.
class SnackBarHost final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnackBarHost)

public:
    explicit SnackBarHost(QWidget* parent);

    void enqueue(const QObject* requester, const QString& text, SnackStyle style, int durationMs);
    // The text on screen, empty while none shows.
    QString currentText() const;
    // A banner of the window came into view: the message on the window moves off its text.
    void bannerShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Message {
        QPointer<const QObject> requester;
        QString text;
        SnackStyle style;
        int durationMs;
    };
    void showNext();
    // Shows the current message over the open modal dialog of the window, or on the window.
    void showWhereSeen();
    void place();
    void placeOverDialog();
    // What of the dialog a message at that spot hides, worst last.
    enum class Covered { Nothing, Rows, Text, Control };
    Covered covered(const QRect& spot) const;

    std::deque<Message> _queue;
    QLabel* _label;
    QTimer* _timer;
    bool _showing = false;
    // The message drawn over a modal dialog, owned by that dialog.
    QPointer<QWidget> _dialog;
    QPointer<QLabel> _overDialog;
};

// Shows a snack bar in the window of requester (dropped when requester is null or belongs to
// no application window).
void showSnackBar(const QWidget* requester, const QString& text, SnackStyle style, int durationMs);
