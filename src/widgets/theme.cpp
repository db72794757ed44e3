/*
 * Writes a colour as style-sheet text: 0xFF165DFF gives "rgba(22, 93, 255, 255)", alpha in 0..255.
 */
#include "widgets/theme.h"

#include <QString>

namespace theme {

QString css(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

} // namespace theme
