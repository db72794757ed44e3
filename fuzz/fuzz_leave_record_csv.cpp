// The leave-record file: what a file imports as exports as a file that imports as the same
// records, and against those records stored every row of it is a duplicate. Dates are the
// file's days, edit times its seconds; a record without an edit time comes back with the
// import moment, as the reader's fallback gives.

#include "fuzz_support.h"

#include "core/errors.h"
#include "core/text.h"
#include "exchange/leave_record_csv.h"

using namespace corvane;
using namespace system_management;

namespace {

const Moment& now()
{
    static const Moment moment = Moment::fromLocal(QDate(2025, 3, 10), QTime(12, 30, 0));
    return moment;
}

QString shown(const LeaveRecord& r, bool editTimeAsNow)
{
    const std::optional<Moment>& editedAt = r.editedAt;
    const auto clock = [](const Moment& moment) -> QString {
        return moment.dateText() + u' ' + moment.time().toString(QStringLiteral("HH:mm:ss"));
    };
    const QString edited = editedAt ? clock(*editedAt) : editTimeAsNow ? clock(now()) : QStringLiteral("-");
    return QStringList{r.employeeId,
                       r.employeeName,
                       r.department,
                       r.leaveType,
                       r.startDate.dateText(),
                       r.startPeriod,
                       r.endDate.dateText(),
                       r.endPeriod,
                       realText(r.days),
                       r.reason,
                       r.editedBy.value_or(QString()),
                       edited,
                       r.isRevoked ? QStringLiteral("是") : QStringLiteral("否")}
        .join(u'|');
}

QString shown(const QList<LeaveRecord>& records, bool editTimeAsNow)
{
    QString text;
    for (const LeaveRecord& r : records)
        text += shown(r, editTimeAsNow) + u'\n';
    return text;
}

} // namespace

FUZZ_IN_FIXED_ZONE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<LeaveRecordCsvOutcome> read =
        fuzz::readOrNone([&] { return readLeaveRecordCsv(fuzz::bytes(data, size), {}, now()); });
    if (!read)
        return 0;
    const LeaveRecordCsvOutcome& first = *read;
    if (first.refusal) {
        FUZZ_CHECK(first.records.isEmpty() && first.errors.isEmpty(), *first.refusal);
        return 0;
    }
    const QDateTime exportedAt(QDate(2025, 3, 11), QTime(8, 0));
    const QByteArray exported = leaveRecordCsv(first.records, exportedAt);
    const LeaveRecordCsvOutcome second = readLeaveRecordCsv(exported, {}, now());
    const QString detail = shown(first.records, true) + QStringLiteral("---\n") + QString::fromUtf8(exported);
    FUZZ_CHECK(!second.refusal, detail);
    FUZZ_CHECK(second.errors.isEmpty(), detail + QStringLiteral("---\n") + second.errors.join(u'\n'));
    FUZZ_CHECK(shown(second.records, false) == shown(first.records, true),
               detail + QStringLiteral("---\n") + shown(second.records, false));
    // Once every record has its edit time, the file is written again as it was read.
    const QByteArray again = leaveRecordCsv(second.records, exportedAt);
    FUZZ_CHECK(leaveRecordCsv(readLeaveRecordCsv(again, {}, now()).records, exportedAt) == again, detail);

    const LeaveRecordCsvOutcome stored = readLeaveRecordCsv(exported, first.records, now());
    FUZZ_CHECK(stored.records.isEmpty() && stored.errors.size() == first.records.size(),
               detail + QStringLiteral("---\n") + stored.errors.join(u'\n'));
    return 0;
}
