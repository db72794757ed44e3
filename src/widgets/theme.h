#pragma once

#include <QColor>

// The colours every screen draws with, spelled once.
namespace theme {

inline constexpr QRgb primary = 0xFF165DFF;
inline constexpr QRgb success = 0xFF00B42A;
inline constexpr QRgb error = 0xFFF53F3F;
inline constexpr QRgb warning = 0xFFFF7D00;
inline constexpr QRgb pageBackground = 0xFFE8EAED;
inline constexpr QRgb divider = 0xFFCEDCF7;
inline constexpr QRgb secondaryText = 0xFF4E5969;
inline constexpr QRgb titleText = 0xFF0A2463;
inline constexpr QRgb gradientEnd = 0xFF0CC0DF;

// The colour with the given opacity (0..1).
inline QColor withOpacity(QRgb rgb, double opacity)
{
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlphaF(float(opacity));
    return colour;
}

// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& colour);
inline QString css(QRgb rgb, double opacity = 1.0)
{
    return css(withOpacity(rgb, opacity));
}

} // namespace theme
