/*
 * Reads numbers out of text and writes doubles back as text, independent of the locale. The
 * readers trim first, check the syntax by hand and refuse with an empty optional; readInteger
 * turns that refusal into an exception. The writers lean on one another: wholeOrRealText and
 * fixedText pass what they do not write themselves to realText, which tries the cheap half-number
 * path before laying out shortest digits. The functions share no state, so calls need no
 * particular order.
 */
#include "core/text.h"

#include "core/errors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>

namespace corvane {

namespace {

// The white space of Unicode (property White_Space) plus the byte-order mark, which
// files written on Windows often carry in their first cell.
bool isTrimmedChar(char16_t c)
{
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // U+200B, the zero-width space, lies just past this range and stays in the text.
        return c >= 0x2000 && c <= 0x200A;
    }
}

// QChar::isDigit would also take digits of other scripts, for which subtracting u'0' gives no
// digit value.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits, decimal exponent and sign of a real number's shortest round-trip form.
struct ShortestDigits {
    bool negative = false;
    std::string digits; // no leading or trailing zeros, at least one digit
    int exponent = 0;   // value = 0.d1d2d3... * 10^exponent
};

// `value` must be finite, since "inf" has no 'e' to find. The exponent goes up by one because the
// point moves from behind the first digit to before it: 123.25 prints as "1.2325e+02", giving
// digits "12325" and exponent 3.
ShortestDigits shortestDigits(double value)
{
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string text(buffer.data(), result.ptr);
    ShortestDigits out;
    std::size_t pos = 0;
    if (text[pos] == '-') {
        out.negative = true;
        ++pos;
    }
    const auto ePos = text.find('e');
    for (std::size_t i = pos; i < ePos; ++i) {
        if (text[i] != '.')
            out.digits.push_back(text[i]);
    }
    while (out.digits.size() > 1 && out.digits.back() == '0')
        out.digits.pop_back();
    out.exponent = std::stoi(text.substr(ePos + 1)) + 1;
    return out;
}

QString nonFiniteText(double value)
{
    // NaN compares false with 0, so without this test first it would come out as "Infinity".
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

} // namespace

int hexValue(QChar c)
{
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

QString trimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedChar(text.at(begin).unicode()))
        ++begin;
    // For an all-blank text `begin` has already reached `end`, so this loop does nothing and the
    // result is empty.
    while (end > begin && isTrimmedChar(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

bool sameTextIgnoringCase(const QString& a, const QString& b)
{
    return a.toLower() == b.toLower();
}

std::optional<qint64> parseInteger(const QString& text)
{
    const QString body = trimText(text);
    qsizetype pos = 0;
    bool negative = false;
    if (pos < body.size() && (body.at(pos) == u'+' || body.at(pos) == u'-')) {
        negative = body.at(pos) == u'-';
        ++pos;
    }
    int base = 10;
    if (pos + 1 < body.size() && body.at(pos) == u'0' &&
        (body.at(pos + 1) == u'x' || body.at(pos + 1) == u'X')) {
        base = 16;
        pos += 2;
    }
    // Refuses an empty text, a bare sign and a bare "0x".
    if (pos >= body.size())
        return std::nullopt;
    // The magnitude may reach 2^63 for the most negative value.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; pos < body.size(); ++pos) {
        const int digit = base == 16 ? hexValue(body.at(pos))
                                     : (isAsciiDigit(body.at(pos)) ? body.at(pos).unicode() - u'0' : -1);
        if (digit < 0)
            return std::nullopt;
        // Tested before multiplying, so the magnitude cannot pass the limit or wrap. For
        // "9223372036854775808" the last digit gives (limit - 8) / 10 = 922337203685477579, less
        // than the 922337203685477580 read so far, so it is refused; with a minus the limit is one
        // higher, the two are equal and it passes. Hexadecimal has the same limit:
        // "0xFFFFFFFFFFFFFFFF" is refused, not read as -1.
        if (magnitude > (limit - quint64(digit)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    // 2^63 has no positive qint64 to negate, so the minimum is returned directly.
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

qint64 readInteger(const QString& text)
{
    if (const auto value = parseInteger(text))
        return *value;
    throw FormatError(QStringLiteral("无效的整数: ") + text);
}

std::optional<double> parseReal(const QString& text)
{
    // Checked by hand first: from_chars would also take "inf", "nan" and hexadecimal.
    const QString body = trimText(text);
    std::string ascii;
    ascii.reserve(std::size_t(body.size()));
    qsizetype pos = 0;
    bool negative = false;
    if (pos < body.size() && (body.at(pos) == u'+' || body.at(pos) == u'-')) {
        negative = body.at(pos) == u'-';
        // from_chars takes a leading minus but no plus, so a plus is left out of the copy.
        if (negative)
            ascii.push_back('-');
        ++pos;
    }
    int intDigits = 0;
    int fracDigits = 0;
    int firstNonZero = 0; // decimal exponent of the leading non-zero digit, when seen
    bool seenNonZero = false;
    for (; pos < body.size() && isAsciiDigit(body.at(pos)); ++pos, ++intDigits) {
        ascii.push_back(char(body.at(pos).unicode()));
        if (!seenNonZero && body.at(pos) != u'0')
            seenNonZero = true;
        // Before the point, each digit from the first non-zero one on raises the count; after it,
        // each leading zero lowers it. "250" gives 3 (0.250 * 10^3) and "0.001" gives -2 (0.1 *
        // 10^-2).
        if (seenNonZero)
            ++firstNonZero;
    }
    if (pos < body.size() && body.at(pos) == u'.') {
        ascii.push_back('.');
        for (++pos; pos < body.size() && isAsciiDigit(body.at(pos)); ++pos, ++fracDigits) {
            ascii.push_back(char(body.at(pos).unicode()));
            if (!seenNonZero) {
                if (body.at(pos) != u'0')
                    seenNonZero = true;
                else
                    --firstNonZero;
            }
        }
    }
    // "5." and ".5" pass, a lone "." does not.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (pos < body.size() && (body.at(pos) == u'e' || body.at(pos) == u'E')) {
        ascii.push_back('e');
        ++pos;
        bool negativeExponent = false;
        if (pos < body.size() && (body.at(pos) == u'+' || body.at(pos) == u'-')) {
            negativeExponent = body.at(pos) == u'-';
            ascii.push_back(char(body.at(pos).unicode()));
            ++pos;
        }
        int exponentDigits = 0;
        for (; pos < body.size() && isAsciiDigit(body.at(pos)); ++pos, ++exponentDigits) {
            ascii.push_back(char(body.at(pos).unicode()));
            // Capped so that a long run of digits cannot overflow. from_chars reads the full
            // exponent from `ascii`; this number just tells too small from too large.
            exponent = std::min<long long>(exponent * 10 + (body.at(pos).unicode() - u'0'), 1'000'000'000);
        }
        if (exponentDigits == 0)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (pos != body.size())
        return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // from_chars reports overflow and underflow with the same code, so the magnitude decides:
    // "1e-400" gives 1 - 400 = -399 and reads as zero, "1e999" gives 1000 and is refused below.
    if (result.ec == std::errc::result_out_of_range && seenNonZero && firstNonZero + exponent <= 0)
        return negative ? -0.0 : 0.0; // too small: rounds to zero
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QLatin1StringView halfNumberChars(double value, char (&out)[24])
{
    // Their shortest digits are the whole part's and a 0 or 5 after the point.
    const double twice = value * 2;
    // The negated comparison also turns away NaN. Zero is refused because the integer below would
    // lose the sign of -0.0. Under 10^15 the doubled value fits qint64, and at most 18 characters
    // are written.
    if (value == 0 || !(std::fabs(value) < 1e15) || twice != std::trunc(twice))
        return {};
    const qint64 halves = qint64(twice);
    char* at = std::end(out);
    *--at = (halves % 2 != 0) ? '5' : '0';
    *--at = '.';
    // For -0.5, `halves` is -1 and `rest` is 0: the do loop still writes the "0", and the sign has
    // to come from `halves`.
    qint64 rest = (halves < 0 ? -halves : halves) / 2;
    do {
        *--at = char('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    if (halves < 0)
        *--at = '-';
    return QLatin1StringView(at, std::end(out) - at);
}

QString realText(double value)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    char half[24];
    if (const QLatin1StringView text = halfNumberChars(value, half); !text.isEmpty())
        return QString(text);
    const ShortestDigits s = shortestDigits(value);
    const int k = int(s.digits.size());
    const int n = s.exponent;
    std::string out = s.negative ? "-" : "";
    // The point belongs after digit n of k. 1e15 (k 1, n 16) gets fifteen zeros and ".0"; 1234.25
    // (k 6, n 4) is split into "1234" and "25"; 0.000001 (n -5) gets five zeros after the point;
    // 1e-7 (n -6) falls through to the exponent form.
    if (k <= n && n <= 21) {
        out += s.digits + std::string(std::size_t(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        out += s.digits.substr(0, std::size_t(n)) + "." + s.digits.substr(std::size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(std::size_t(-n), '0') + s.digits;
    } else {
        out += s.digits.substr(0, 1);
        if (k > 1)
            out += "." + s.digits.substr(1);
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// 9.2e18 stays under 2^63 (about 9.223e18), which keeps the cast to qint64 defined; larger whole
// numbers take realText's form.
QString wholeOrRealText(double value)
{
    // Whole numbers a 64-bit integer can hold print without a fraction; -0.0 prints "0".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return QString::number(qint64(value));
    return realText(value);
}

QString fixedText(double value, int decimals)
{
    // Below 1e21 the whole part has at most 21 digits, so the 32 spare characters of the buffer
    // hold it and the point.
    if (!std::isfinite(value) || std::fabs(value) >= 1e21)
        return realText(value);
    decimals = std::max(decimals, 0);
    // A double's exact decimal expansion has at most 1074 fraction digits, so this text is
    // exact and the digit after the last kept one decides: 5 or more rounds away from zero.
    // A multiple of 2^-20 (every sum of half days among them) has at most 20 fraction
    // digits, so those few are exact already and far cheaper to write.
    const double scaled = std::ldexp(std::fabs(value), 20);
    const int exactDigits = scaled == std::floor(scaled) ? 20 : 1074;
    // At least decimals + 1 digits, so the digit that decides the rounding is present even when
    // more decimals are asked for than the value has.
    const int precision = std::max(exactDigits + 1, decimals + 1);
    std::string exact(std::size_t(precision) + 32, '\0');
    const auto result = std::to_chars(exact.data(), exact.data() + exact.size(), std::fabs(value),
                                      std::chars_format::fixed, precision);
    exact.resize(std::size_t(result.ptr - exact.data()));
    const auto point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, std::size_t(decimals));
    const bool roundUp = exact[point + 1 + std::size_t(decimals)] >= '5';
    // Carries through trailing nines. 0.125 with 2 decimals has digits "012" and next digit '5',
    // giving "013" and so "0.13". 99.5 with 0 decimals turns "99" into "00" and gains a leading 1,
    // which is why intLength is measured afterwards.
    if (roundUp) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    const std::size_t intLength = digits.size() - std::size_t(decimals);
    // -0.0 is not below zero, so it gets no minus here.
    std::string out = value < 0 ? "-" : "";
    out += digits.substr(0, intLength);
    if (decimals > 0)
        out += "." + digits.substr(intLength);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace corvane
