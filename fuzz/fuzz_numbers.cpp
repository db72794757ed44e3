// The integer and real readers and the fixed-decimals writer: an accepted number's text
// reads back as the same number; a fixed-decimals text has the asked decimals and lies
// within half a unit of its last place of the number (from 1e21 on it is the shortest text).

#include "fuzz_support.h"

#include "core/errors.h"
#include "core/text.h"

#include <cmath>
#include <cstring>

using namespace corvane;

namespace {

bool sameReal(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

void checkReal(double value, int decimals, const QString& input)
{
    const QString shortest = realText(value);
    const std::optional<double> back = parseReal(shortest);
    FUZZ_CHECK(back && sameReal(*back, value), input + QStringLiteral(" -> ") + shortest);
    const std::optional<double> whole = parseReal(wholeOrRealText(value));
    FUZZ_CHECK(whole && *whole == value, input + QStringLiteral(" -> ") + wholeOrRealText(value));

    const QString fixed = fixedText(value, decimals);
    if (std::abs(value) >= 1e21) {
        // Beyond 1e21 the fixed form is the shortest text, as in the program's other forms.
        FUZZ_CHECK(fixed == shortest, input + QStringLiteral(" -> ") + fixed);
        return;
    }
    const qsizetype point = fixed.indexOf(u'.');
    FUZZ_CHECK(decimals == 0 ? point < 0 : point >= 0 && fixed.size() - point - 1 == decimals,
               input + QStringLiteral(" -> ") + fixed);
    const std::optional<double> rounded = parseReal(fixed);
    FUZZ_CHECK(rounded.has_value(), input + QStringLiteral(" -> ") + fixed);
    // Half a unit of the last place, and the rounding error of reading a long text back.
    const double allowed = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::abs(value) * 4e-16;
    FUZZ_CHECK(std::abs(*rounded - value) <= allowed, input + QStringLiteral(" -> ") + fixed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int decimals = data[0] % 7;
    const QString text = fuzz::text(data + 1, size - 1);

    const std::optional<qint64> integer = parseInteger(text);
    if (integer) {
        FUZZ_CHECK(parseInteger(QString::number(*integer)) == integer, text);
        FUZZ_CHECK(readInteger(text) == *integer, text);
    } else {
        try {
            readInteger(text);
            fuzz::fail("readInteger accepted what parseInteger refused", text);
        } catch (const FormatError& error) {
            FUZZ_CHECK(error.message() == QStringLiteral("无效的整数: ") + text, error.message());
        }
    }

    if (const std::optional<double> real = parseReal(text)) {
        FUZZ_CHECK(std::isfinite(*real), text);
        checkReal(*real, decimals, text);
    }
    if (size >= 9) {
        double raw = 0;
        std::memcpy(&raw, data + 1, sizeof raw);
        if (std::isfinite(raw))
            checkReal(raw, decimals, QString::number(raw, 'g', 17));
    }
    return 0;
}
