#pragma once

#include <QLabel>

// A plain-text label that wraps at word boundaries and, where a word is wider than the label
// (a long name without spaces), anywhere inside it, so no text runs past its edge.
class WrappingLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WrappingLabel)

public:
    explicit WrappingLabel(const QString& text = {}, QWidget* parent = nullptr);

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text's size when its lines are at most `width` wide, without the margins.
    [[nodiscard]] QSizeF textSize(qreal width) const;
    [[nodiscard]] int marginsWidth() const;
    [[nodiscard]] int marginsHeight() const;
};
