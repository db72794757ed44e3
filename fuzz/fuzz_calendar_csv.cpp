// The holiday and working-day files: what a file imports as exports as a file that imports
// as the same entries (ids aside: each import gives new ones), and a refusal reads nothing.

#include "fuzz_support.h"

#include "core/errors.h"
#include "core/holiday_summary.h"
#include "exchange/calendar_csv.h"

using namespace corvane;
using namespace system_management;

namespace {

// A constant clock for the holiday reader, so the result of an input does not hang on when it is
// run.
qint64 fixedMs()
{
    return 1700000000000;
}

void holidayRoundTrip(const QByteArray& bytes)
{
    const auto read = fuzz::readOrNone([&] { return readHolidayCsv(bytes, fixedMs); });
    if (!read)
        return;
    const CalendarCsvOutcome<Json>& first = *read;
    if (first.refusal) {
        FUZZ_CHECK(first.entries.empty(), *first.refusal);
        return;
    }
    const QByteArray exported = holidayCsv(first.entries);
    // Called outside readOrNone, unlike the first read: a file written by our own exporter has to
    // be readable.
    const CalendarCsvOutcome<Json> second = readHolidayCsv(exported, fixedMs);
    const QString detail =
        corvane::test::holidaySummary(first.entries) + QStringLiteral("---\n") + QString::fromUtf8(exported);
    FUZZ_CHECK(!second.refusal, detail + *second.refusal);
    FUZZ_CHECK(corvane::test::holidaySummary(second.entries) == corvane::test::holidaySummary(first.entries),
               detail);
    // Compares export with export, not with the input bytes, which may spell the same entries
    // differently.
    FUZZ_CHECK(holidayCsv(second.entries) == exported, detail);
}

// The same round trip for working days. This reader takes no clock, and the entries are compared
// directly instead of through a summary.
void workDayRoundTrip(const QByteArray& bytes)
{
    const auto read = fuzz::readOrNone([&] { return readWorkDayCsv(bytes); });
    if (!read)
        return;
    const CalendarCsvOutcome<QList<WorkDayPair>>& first = *read;
    if (first.refusal) {
        FUZZ_CHECK(first.entries.isEmpty(), *first.refusal);
        return;
    }
    const QByteArray exported = workDayCsv(first.entries);
    const CalendarCsvOutcome<QList<WorkDayPair>> second = readWorkDayCsv(exported);
    FUZZ_CHECK(!second.refusal, QString::fromUtf8(exported));
    FUZZ_CHECK(second.entries == first.entries, QString::fromUtf8(exported));
}

} // namespace

// An empty input has no byte to choose with and is skipped. An odd first byte tests the
// working-day file, an even one the holiday file; a one-byte input hands the chosen reader an
// empty file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the file.
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    if (data[0] % 2)
        workDayRoundTrip(bytes);
    else
        holidayRoundTrip(bytes);
    return 0;
}
