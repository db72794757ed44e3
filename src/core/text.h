#pragma once

#include <QString>

#include <optional>

namespace corvane {

// Trim that stored data depends on: removes Unicode white space (including U+3000, the
// ideographic space) and U+FEFF from both ends. QString::trimmed() keeps U+FEFF.
QString trimText(const QString& text);

// Texts equal once both are lower-cased (the id and name comparisons of the leave rules).
bool sameTextIgnoringCase(const QString& a, const QString& b);

// The value of one hexadecimal digit (either case), or -1.
int hexValue(QChar c);

// Integer reader: blanks around it ignored, an optional sign, then decimal digits or
// hexadecimal digits after "0x" ("-0x1F" too). Anything else gives nullopt.
std::optional<qint64> parseInteger(const QString& text);
// The same, raising FormatError("无效的整数: " + text) on refusal.
qint64 readInteger(const QString& text);

// Real reader: blanks around it ignored, plain decimal and exponent forms ("2", " 1.5 ",
// "-.5", "3e2"); rejects "inf", "nan", hexadecimal and every non-finite result ("1e999").
std::optional<double> parseReal(const QString& text);

// Shortest text that reads back as the same double, written with the C locale, always with
// a fraction or exponent: 1.0 -> "1.0", 1.5 -> "1.5", 0.1 -> "0.1", 1e21 -> "1e+21".
QString realText(double value);
// realText of a whole or half number other than zero below 10^15 in magnitude (most of the
// days and hours written), written into `out` (the view is over it); empty for any other.
// JSON's shortest form of such a number is the same text.
QLatin1StringView halfNumberChars(double value, char (&out)[24]);

// The UTF-8 bytes of one UTF-16 unit that is no surrogate, written at `out`; gives where they
// end. For writers that encode text straight into their output.
inline char* writeUtf8Unit(char* out, char16_t unit)
{
    if (unit < 0x80) {
        *out++ = char(unit);
    } else if (unit < 0x800) {
        *out++ = char(0xC0 | (unit >> 6));
        *out++ = char(0x80 | (unit & 0x3F));
    } else {
        *out++ = char(0xE0 | (unit >> 12));
        *out++ = char(0x80 | ((unit >> 6) & 0x3F));
        *out++ = char(0x80 | (unit & 0x3F));
    }
    return out;
}

// Whole numbers without a fraction ("2", "0", "-1"), others as their shortest text ("1.5").
QString wholeOrRealText(double value);

// Fixed number of decimals, rounding half away from zero on the exact value
// (0.125 with 2 decimals -> "0.13").
QString fixedText(double value, int decimals);

} // namespace corvane
