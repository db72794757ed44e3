// The parental-leave file: what a file imports exports as a file that imports as the same
// entries (as far as the file carries them: the eight texts and whether an entry is on),
// and exporting those gives the same file again.

#include "fuzz_support.h"

#include "exchange/parental_leave_csv.h"

using namespace corvane;

namespace {

const QDate kToday(2025, 3, 10);

qint64 fixedNow()
{
    return 1741564800000;
}

} // namespace

FUZZ_IN_FIXED_ZONE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto read = fuzz::readOrNone(
        [&] { return parental_leave::importCsv(fuzz::bytes(data, size), fixedNow, kToday); });
    if (!read)
        return 0;
    if (read->refusal) {
        FUZZ_CHECK(read->records.isEmpty(), *read->refusal);
        return 0;
    }
    const QByteArray exported = parental_leave::exportCsv(read->records);
    const auto second = parental_leave::importCsv(exported, fixedNow, kToday);
    const QString detail = QString::fromUtf8(exported);
    FUZZ_CHECK(!second.refusal, detail + QStringLiteral("\n---\n") + *second.refusal);
    FUZZ_CHECK(second.records.size() == read->records.size(), detail);
    FUZZ_CHECK(parental_leave::exportCsv(second.records) == exported,
               detail + QStringLiteral("\n---\n") +
                   QString::fromUtf8(parental_leave::exportCsv(second.records)));
    return 0;
}
