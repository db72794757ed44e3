// The ISO and loose date readers and the moment text: what a reader accepts lies in the
// stored years and its text reads back as the same moment (the same local date, time and
// microseconds); what it refuses is refused with its own message; the writer writes every
// moment of the stored years, and refuses the others with the reader's message.

#include "fuzz_support.h"

#include "core/errors.h"
#include "core/moment.h"
#include "core/time_text.h"

#include <cstring>
#include <string_view>

using namespace corvane;

namespace {

void checkWritten(const Moment& moment, const QString& input)
{
    FUZZ_CHECK(!moment.isNull(), input);
    FUZZ_CHECK(isStoredDate(moment.date()), input + QStringLiteral(" -> ") + moment.date().toString());
    const QString text = moment.toText();
    const std::optional<Moment> back = parseIsoMoment(text);
    FUZZ_CHECK(back.has_value(), input + QStringLiteral(" -> ") + text);
    FUZZ_CHECK(back->toText() == text,
               input + QStringLiteral(" -> ") + text + QStringLiteral(" -> ") + back->toText());
    FUZZ_CHECK(back->extraMicros() == moment.extraMicros(), text);
    const std::optional<Moment> day = parseIsoMoment(moment.dateText());
    FUZZ_CHECK(day.has_value() && day->date() == moment.date(), moment.dateText());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::useFixedZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzz::text(data, size);

    const std::optional<Moment> iso = parseIsoMoment(text);
    if (iso)
        checkWritten(*iso, text);
    try {
        const Moment read = readIsoMoment(text);
        FUZZ_CHECK(iso && read.toText() == iso->toText(), text);
    } catch (const FormatError& error) {
        FUZZ_CHECK(!iso && error.message() == isoFormatMessage(text), text);
    }

    try {
        const Moment loose = readLooseDate(text);
        checkWritten(loose, text);
        FUZZ_CHECK(!iso || loose.toText() == iso->toText(), text);
    } catch (const FormatError& error) {
        FUZZ_CHECK(error.message() == QStringLiteral("无法识别的日期格式: ") + text, error.message());
    }

    // The bytes as UTF-8 moment text: their date and minute are those of the moment read.
    const std::string_view utf8(reinterpret_cast<const char*>(data), size);
    const std::optional<Moment> utf8Moment = parseIsoMoment(utf8);
    const std::optional<MomentDateAndMinute> parts = isoMomentDateAndMinute(utf8);
    FUZZ_CHECK(parts.has_value() == utf8Moment.has_value(), text);
    if (parts) {
        char date[10];
        char minute[5];
        FUZZ_CHECK(QLatin1StringView(parts->date.data(), 10) == dateChars(utf8Moment->date(), date) &&
                       QLatin1StringView(parts->minute.data(), 5) ==
                           hourMinuteChars(utf8Moment->time(), minute),
                   text);
    }

    // Any instant: the writer writes it exactly when it lies in the stored years.
    if (size >= 8) {
        qint64 usecs = 0;
        std::memcpy(&usecs, data, sizeof usecs);
        const Moment moment = Moment::fromUsecsSinceEpoch(usecs);
        if (!moment.isNull()) {
            if (isStoredDate(moment.date())) {
                checkWritten(moment, QString::number(usecs));
            } else {
                try {
                    moment.toText();
                    fuzz::fail("a moment outside the stored years was written", QString::number(usecs));
                } catch (const FormatError& error) {
                    FUZZ_CHECK(error.message().startsWith(isoFormatMessage(QString())), error.message());
                }
            }
        }
    }
    return 0;
}
