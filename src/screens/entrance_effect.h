#pragma once

#include <QGraphicsEffect>

// Fades and slides a widget in: draws it with an opacity and a downward offset given as a
// fraction of its own height.
class EntranceEffect final : public QGraphicsEffect {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntranceEffect)

public:
    explicit EntranceEffect(QObject* parent = nullptr);

    void setState(qreal opacity, qreal offsetFraction);

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    qreal _opacity = 0.0;
    qreal _offsetFraction = 0.3;
};
