// The overtime CSV import: what it imports exports as a file that imports as the same
// records (the same cells), and exporting those gives the same file again.

#include "fuzz_support.h"

#include "core/errors.h"
#include "core/moment.h"
#include "exchange/overtime_csv.h"

using namespace corvane;

namespace {

// One fixed moment serves both imports and both exports, so the byte comparison at the end cannot
// depend on when the run happens. It is built on the first call, after the initialiser has set the
// zone; a namespace-scope constant would be built before that.
const Moment& now()
{
    static const Moment moment(QDateTime(QDate(2025, 3, 10), QTime(12, 30)));
    return moment;
}

// The pointers refer to the caller's own elements, so that list must outlive the result and stay
// unmodified.
QList<const OvertimeRecord*> pointers(const QList<OvertimeRecord>& records)
{
    QList<const OvertimeRecord*> list;
    for (const OvertimeRecord& record : records)
        list.append(&record);
    return list;
}

} // namespace

FUZZ_IN_FIXED_ZONE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    // Only FormatError ends the run quietly here; another exception escapes and counts as a crash.
    const auto read = fuzz::readOrNone([&] { return overtime::importCsv(bytes, 1, now); });
    if (!read)
        return 0;
    const overtime::ImportOutcome& first = *read;
    if (first.refusal) {
        FUZZ_CHECK(first.records.isEmpty(), *first.refusal);
        return 0;
    }
    const QByteArray exported = overtime::exportCsv(pointers(first.records), now());
    // Unlike the first read, a FormatError here is a failure, since the text is the exporter's
    // own.
    overtime::ImportOutcome second;
    try {
        second = overtime::importCsv(exported, 1, now);
    } catch (const FormatError& error) {
        fuzz::fail("the exported file does not import",
                   error.message() + u'\n' + QString::fromUtf8(exported));
    }
    FUZZ_CHECK(!second.refusal, QString::fromUtf8(exported));
    // Must precede the loop, which indexes both lists by the first one's size.
    FUZZ_CHECK(second.records.size() == first.records.size(), QString::fromUtf8(exported));
    for (qsizetype i = 0; i < first.records.size(); ++i) {
        const OvertimeRecord& a = first.records.at(i);
        const OvertimeRecord& b = second.records.at(i);
        FUZZ_CHECK(a.employeeId() == b.employeeId() && a.employeeName() == b.employeeName() &&
                       a.reason() == b.reason(),
                   QString::fromUtf8(exported));
        FUZZ_CHECK(a.overtimeDays() == b.overtimeDays() && a.compensatoryDays() == b.compensatoryDays(),
                   QString::fromUtf8(exported));
    }
    const QByteArray again = overtime::exportCsv(pointers(second.records), now());
    // Also catches a difference in exported cells beyond the five fields compared above.
    FUZZ_CHECK(again == exported,
               QString::fromUtf8(exported) + QStringLiteral("\n---\n") + QString::fromUtf8(again));
    return 0;
}
