/*
 * Renders the source widget to a pixmap and paints it shifted and translucent; setState() supplies
 * both values for each step of the animation.
 */
#include "screens/entrance_effect.h"

#include <QPainter>

EntranceEffect::EntranceEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

void EntranceEffect::setState(qreal opacity, qreal offsetFraction)
{
    _opacity = opacity;
    _offsetFraction = offsetFraction;
    // The bounds depend on the offset, so they are renewed before the repaint is requested.
    updateBoundingRect();
    update();
}

QRectF EntranceEffect::boundingRectFor(const QRectF& rect) const
{
    // Covers both places: height 100 with offset 0.3 gives height 130.
    return rect.united(rect.translated(0, rect.height() * _offsetFraction));
}

void EntranceEffect::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap source =
        sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    const qreal shift = sourceBoundingRect(Qt::LogicalCoordinates).height() * _offsetFraction;
    painter->save();
    painter->setOpacity(_opacity);
    painter->drawPixmap(QPointF(offset) + QPointF(0, shift), source);
    painter->restore();
}
