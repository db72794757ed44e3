#pragma once

#include <QColor>
#include <QPushButton>
#include <QWidget>

class QTimer;

// A circular progress indicator: an arc that turns while the widget is shown.
class BusyIndicator final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyIndicator)

public:
    explicit BusyIndicator(int diameter = 36, qreal stroke = 4, QColor colour = QColor::fromRgba(0xFF165DFF),
                           QWidget* parent = nullptr);

    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int _diameter;
    qreal _stroke;
    QColor _colour;
    int _angle = 0;
    QTimer* _timer = nullptr;
};

// A push button that, while busy, is disabled and shows a progress indicator in place of
// its caption.
class BusyButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyButton)

public:
    BusyButton(const QString& caption, int indicatorSize, QColor indicatorColour, QWidget* parent = nullptr);

    void setBusy(bool busy);
    // A new caption, shown at once unless the button is busy.
    void setCaption(const QString& caption);
    bool isBusy() const { return _busy; }
    QString caption() const { return _caption; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _caption;
    BusyIndicator* _indicator;
    bool _busy = false;
    // The minimum width set from outside, given back when the busy state ends.
    int _restingMinimumWidth = 0;
};
