/*
 * Draws the icons from vector shapes and returns them as pixmaps or as an icon with a paler
 * disabled state. icon calls pixmap once per state; pixmap prepares a transparent surface and
 * scales the painter, and draw then puts down the shapes in grid units. Because of that scaling,
 * coordinates and pen widths in draw are independent of the requested size. Shapes share one round
 * pen in the given colour unless a case replaces it.
 */
#include "widgets/icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace icons {

namespace {

// A shield with its top edge centred at (x, top), `width` wide and `height` high.
QPainterPath shieldPath(double x, double top, double width, double height)
{
    // The proportions follow the height. For shieldPath(12, 2.5, 15, 19) the sides are at 4.5 and
    // 19.5, the shoulder at 5.54, the waist at 11.05 and the tip at 21.5.
    const double left = x - width / 2;
    const double right = x + width / 2;
    const double shoulder = top + height * 0.16;
    const double waist = top + height * 0.45;
    const double bottom = top + height;
    QPainterPath shield;
    shield.moveTo(x, top);
    shield.lineTo(right, shoulder);
    shield.lineTo(right, waist);
    // The two curves mirror each other about x: the second runs upwards from the tip, so its
    // control points come in the opposite order. Changing one without the other makes the shield
    // lopsided.
    shield.cubicTo(right, top + height * 0.71, x + width * 0.27, top + height * 0.89, x, bottom);
    shield.cubicTo(x - width * 0.27, top + height * 0.89, left, top + height * 0.71, left, waist);
    shield.lineTo(left, shoulder);
    shield.closeSubpath();
    return shield;
}

// Every icon is drawn on a 24 x 24 grid.
void draw(QPainter& p, Kind kind, const QColor& colour)
{
    // The width is in grid units and grows with the icon. Round caps also make drawPoint leave a
    // round dot two units wide, which the dots in the cases below rely on.
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // There is no default branch, so a kind without a case here yields an empty, transparent
    // pixmap.
    switch (kind) {
    case Kind::CheckCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(7.5, 12.5), QPointF(10.5, 15.5), QPointF(16.5, 9)}));
        break;
    case Kind::Error:
        // The disc is filled without an outline, so its radius of 10 reaches as far as the
        // outlined circles of radius 9 with half of the 2-unit pen outside.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        // The mark is white whatever the icon's colour, so its opacity does not follow the
        // colour's alpha either.
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.8));
        break;
    case Kind::Person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock, so 0 and
        // 180 * 16 give the upper half. The rectangle reaches down to 26, beyond the grid, but the
        // half drawn ends at its middle, y = 20.
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        break;
    case Kind::PersonAdd:
        // The person moved left, a plus at the upper right.
        p.drawEllipse(QPointF(10, 8), 4, 4);
        p.drawArc(QRectF(2.5, 14, 15, 12), 0, 180 * 16);
        p.drawLine(QPointF(19, 6), QPointF(19, 12));
        p.drawLine(QPointF(16, 9), QPointF(22, 9));
        break;
    case Kind::PersonOff:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case Kind::Group:
        // Two people, the one behind smaller and to the right.
        p.drawEllipse(QPointF(9, 8.5), 3.5, 3.5);
        p.drawArc(QRectF(2.5, 14.5, 13, 11), 0, 180 * 16);
        // Starting at six o'clock and sweeping 240 degrees ends at 150, which leaves the left side
        // open where the front head stands.
        p.drawArc(QRectF(13, 4, 6, 7), -90 * 16, 240 * 16);
        // The sweep stops at 110 degrees, just past the top, so the shoulder does not run into the
        // front person.
        p.drawArc(QRectF(14.5, 14, 8, 9), 0, 110 * 16);
        break;
    case Kind::Lock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        // The half arc ends at y = 9.5, the middle of its rectangle; the two short lines carry the
        // shackle down to the body at 10.5.
        p.drawArc(QRectF(8, 3.5, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(8, 9.5), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 9.5), QPointF(16, 10.5));
        p.drawPoint(QPointF(12, 15.5));
        break;
    case Kind::Eye:
    case Kind::EyeOff: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        // A quadratic curve goes only halfway to its control point: with ends at 12 and controls
        // at 2 and 22, the lids peak at 7 and 17.
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (kind == Kind::EyeOff)
            p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case Kind::Shield:
        p.drawPath(shieldPath(12, 2.5, 15, 19));
        break;
    case Kind::Help: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath hook;
        hook.moveTo(9.5, 9.5);
        // The first curve arches over from the left end to the right, the second brings the stroke
        // back to the centre, above the dot.
        hook.cubicTo(9.5, 6.5, 14.5, 6.5, 14.5, 9.5);
        hook.cubicTo(14.5, 11.5, 12, 11.5, 12, 14);
        p.drawPath(hook);
        p.drawPoint(QPointF(12, 17));
        break;
    }
    case Kind::Pencil:
        p.drawPolygon(QPolygonF(
            {QPointF(4, 20), QPointF(5, 15.5), QPointF(15.5, 5), QPointF(19, 8.5), QPointF(8.5, 19)}));
        p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    case Kind::Upload:
    case Kind::Download: {
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
        p.drawLine(QPointF(12, 4), QPointF(12, 16));
        // The tip sits at the end of the shaft the arrow points to, and the wings lie five units
        // back along it: 4 and 9 for upload, 16 and 11 for download.
        const double tip = kind == Kind::Upload ? 4 : 16;
        const double wing = kind == Kind::Upload ? 9 : 11;
        p.drawPolyline(QPolygonF({QPointF(7.5, wing), QPointF(12, tip), QPointF(16.5, wing)}));
        break;
    }
    case Kind::Sweep:
        p.drawLine(QPointF(17, 3), QPointF(11, 12));
        p.drawPolygon(QPolygonF({QPointF(8, 11), QPointF(14, 14), QPointF(11, 21), QPointF(3, 17)}));
        p.drawLine(QPointF(16, 17), QPointF(21, 17));
        p.drawLine(QPointF(17, 21), QPointF(21, 21));
        break;
    case Kind::Storage:
        for (int row = 0; row < 3; ++row) {
            // Boxes start at 3.5, 9.5 and 15.5 and are 5 high, so the dots at 6, 12 and 18 sit at
            // their middles.
            p.drawRoundedRect(QRectF(4, 3.5 + row * 6, 16, 5), 1.5, 1.5);
            p.drawPoint(QPointF(7.5, 6 + row * 6));
        }
        break;
    case Kind::Calendar:
    case Kind::Work:
    case Kind::Weekend:
    case Kind::Schedule:
        // These four kinds share one case, and the last branch draws Calendar. A kind added to the
        // labels without its own branch would come out as a calendar.
        if (kind == Kind::Work) {
            p.drawRoundedRect(QRectF(3, 7.5, 18, 12.5), 2, 2);
            p.drawRect(QRectF(9, 4, 6, 3.5));
            p.drawLine(QPointF(3, 13), QPointF(21, 13));
        } else if (kind == Kind::Weekend) {
            p.drawRoundedRect(QRectF(3, 10, 18, 6), 2, 2);
            p.drawLine(QPointF(5, 16), QPointF(5, 20));
            p.drawLine(QPointF(19, 16), QPointF(19, 20));
            p.drawLine(QPointF(6, 10), QPointF(6, 6));
            p.drawLine(QPointF(18, 10), QPointF(18, 6));
            p.drawLine(QPointF(6, 6), QPointF(18, 6));
        } else if (kind == Kind::Schedule) {
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
        } else {
            p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
            p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
            p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
            p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        }
        break;
    case Kind::Delete:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        p.drawPolygon(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case Kind::EditNote:
        p.drawLine(QPointF(3, 6), QPointF(14, 6));
        p.drawLine(QPointF(3, 11), QPointF(14, 11));
        p.drawLine(QPointF(3, 16), QPointF(9, 16));
        p.drawPolygon(QPolygonF(
            {QPointF(12, 20.5), QPointF(12.5, 18), QPointF(19, 11.5), QPointF(21, 13.5), QPointF(14.5, 20)}));
        break;
    case Kind::Key:
        p.drawEllipse(QPointF(7.5, 12), 4, 4);
        p.drawLine(QPointF(11.5, 12), QPointF(21, 12));
        p.drawLine(QPointF(18, 12), QPointF(18, 15.5));
        p.drawLine(QPointF(21, 12), QPointF(21, 15));
        break;
    case Kind::Building:
        p.drawRect(QRectF(5, 3, 10, 18));
        p.drawLine(QPointF(15, 9), QPointF(19, 9));
        p.drawLine(QPointF(19, 9), QPointF(19, 21));
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        // Three rows of two windows, placed evenly about the middle of the wall, which spans x
        // from 5 to 15.
        for (double y : {7.0, 11.0, 15.0}) {
            p.drawPoint(QPointF(8.5, y));
            p.drawPoint(QPointF(11.5, y));
        }
        break;
    case Kind::Briefcase:
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
        p.drawRoundedRect(QRectF(9, 3.5, 6, 3.5), 1, 1);
        p.drawLine(QPointF(3, 12.5), QPointF(21, 12.5));
        break;
    case Kind::Flag: {
        p.drawLine(QPointF(5, 3), QPointF(5, 21));
        QPainterPath cloth;
        cloth.moveTo(5, 4);
        // The upper edge runs left to right and the lower one back, with the same wave nine units
        // lower (4 to 13, 2 to 11, 6 to 15), so the cloth keeps its height. The path stays open at
        // the left, where the pole closes the shape.
        cloth.quadTo(9, 2, 12, 4);
        cloth.quadTo(15, 6, 19, 4);
        cloth.lineTo(19, 13);
        cloth.quadTo(15, 15, 12, 13);
        cloth.quadTo(9, 11, 5, 13);
        p.drawPath(cloth);
        break;
    }
    case Kind::DropDown: {
        QPainterPath arrow;
        arrow.moveTo(7, 10);
        arrow.lineTo(12, 15);
        arrow.lineTo(17, 10);
        p.drawPath(arrow);
        break;
    }
    case Kind::Search:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
        break;
    case Kind::Settings: {
        QPainterPath gear;
        const int teeth = 8;
        // Two points per tooth give 16 points, 22.5 degrees apart, alternating between radius 9.5
        // and 7. The first is (21.5, 12), the second about (18.47, 14.68); the outline is
        // therefore a star of straight edges.
        for (int i = 0; i < teeth * 2; ++i) {
            const double angle = M_PI * i / teeth;
            const double radius = (i % 2 == 0) ? 9.5 : 7.0;
            const QPointF point(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
            if (i == 0)
                gear.moveTo(point);
            else
                gear.lineTo(point);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case Kind::Back:
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
        break;
    case Kind::AdminPanel:
        // A person with a small shield at the lower right.
        p.drawEllipse(QPointF(9.5, 7.5), 3.5, 3.5);
        // This quarter runs from the top of the shoulders to the left, ending at (3, 18.5), where
        // the next line starts. The right side is left out to make room for the shield, which
        // spans 13.5 to 21.5.
        p.drawArc(QRectF(3, 13, 13, 11), 90 * 16, 90 * 16);
        p.drawLine(QPointF(3, 18.5), QPointF(3, 20.5));
        p.drawLine(QPointF(3, 20.5), QPointF(11, 20.5));
        p.drawPath(shieldPath(17.5, 11.5, 8, 10));
        break;
    case Kind::Logout:
        // A door frame open on the right and an arrow leaving through it.
        p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(5, 4), QPointF(5, 20), QPointF(13, 20)}));
        p.drawLine(QPointF(10, 12), QPointF(21, 12));
        p.drawPolyline(QPolygonF({QPointF(17, 8), QPointF(21, 12), QPointF(17, 16)}));
        break;
    case Kind::Child:
        // A round face with a tuft of hair, eyes and a smile.
        p.drawEllipse(QPointF(12, 13), 8, 8);
        // Starting at 180 degrees the sweep passes through the bottom, so this is the lower half
        // of the small circle, and the curl touches the head. The smile below uses the same
        // direction, from 200 to 340 degrees.
        p.drawArc(QRectF(10, 2.5, 4, 4), 180 * 16, 180 * 16);
        p.drawPoint(QPointF(9, 12));
        p.drawPoint(QPointF(15, 12));
        p.drawArc(QRectF(9, 13, 6, 4), 200 * 16, 140 * 16);
        break;
    case Kind::Add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Kind::Save:
        // A floppy disk: the body with a cut corner, the shutter and the label.
        p.drawPolygon(
            QPolygonF({QPointF(4, 4), QPointF(17, 4), QPointF(20, 7), QPointF(20, 20), QPointF(4, 20)}));
        p.drawRect(QRectF(8, 4, 7, 5));
        p.drawRect(QRectF(7, 13, 10, 7));
        break;
    }
}

} // namespace

QPixmap pixmap(Kind kind, const QColor& colour, int size, qreal devicePixelRatio)
{
    // The surface is allocated in device pixels: size 24 at a ratio of 1.5 gives 36 x 36.
    QPixmap result(QSize(size, size) * devicePixelRatio);
    // With the ratio set before the painter opens, painting is in logical units, and the scale
    // below must use size alone; including the ratio there would apply it twice.
    result.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, so it has to be cleared before shapes are drawn over
    // it.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto the requested size. At size 20 the factor is about 0.83, which
    // makes the 2-unit pen about 1.67 wide.
    painter.scale(size / 24.0, size / 24.0);
    draw(painter, kind, colour);
    return result;
}

QIcon icon(Kind kind, const QColor& colour, int size)
{
    QIcon result;
    result.addPixmap(pixmap(kind, colour, size), QIcon::Normal);
    // Active gets the same picture as Normal, so the icon does not change its look under the
    // pointer.
    result.addPixmap(pixmap(kind, colour, size), QIcon::Active);
    QColor disabled = colour;
    // This replaces the colour's alpha and does not multiply it: a colour already at 0.5 is drawn
    // at 0.38 when disabled.
    disabled.setAlphaF(0.38f);
    result.addPixmap(pixmap(kind, disabled, size), QIcon::Disabled);
    return result;
}

} // namespace icons
