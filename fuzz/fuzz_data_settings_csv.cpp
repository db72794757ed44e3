// The data-settings file: what a file imports as, written in the backup form, imports as
// the same lists, pattern, holidays and members, and that import writes the same file again
// (an overtime moment that does not read, a holiday's description and the ids are not the
// file's to keep). A refusal reads nothing.

#include "fuzz_support.h"

#include "core/errors.h"
#include "exchange/data_settings_csv.h"
#include "widgets/system_management/holiday_rules.h"

using namespace corvane;
using namespace system_management;

namespace {

qint64 fixedMs()
{
    return 1700000000000;
}

const QDate kToday(2025, 3, 10);

QString shown(const DataSettings& s)
{
    QString text = QStringList{s.departments.join(u';'),       s.positions.join(u';'),
                               s.identities.join(u';'),        s.politicalStatuses.join(u';'),
                               s.leaveTypes.join(u';'),        QString::fromStdString(s.workdays.dump()),
                               s.shiftFlexMemberIds.join(u';')}
                       .join(u'\n');
    for (const Json& entry : s.holidayRecords)
        text += u'\n' + holidayText(entry, "startDate") + u'|' + holidayText(entry, "endDate") + u'|' +
                holidayText(entry, "type");
    return text;
}

DataSettingsCsvOutcome readFile(const QByteArray& bytes)
{
    return readDataSettingsCsv(bytes, fixedMs, kToday);
}

} // namespace

FUZZ_IN_FIXED_ZONE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<DataSettingsCsvOutcome> read =
        fuzz::readOrNone([&] { return readFile(fuzz::bytes(data, size)); });
    if (!read)
        return 0;
    const DataSettingsCsvOutcome& first = *read;
    if (first.refusal) {
        FUZZ_CHECK(shown(first.settings) == shown(DataSettings{}) && first.settings.overtimeRecords.empty() &&
                       first.settings.parentalLeaveInfos.empty(),
                   *first.refusal);
        return 0;
    }
    const QByteArray backup = dataSettingsCsv(first.settings, DataSettingsForm::Backup);
    const DataSettingsCsvOutcome second = readFile(backup);
    const QString detail = shown(first.settings) + QStringLiteral("\n---\n") + QString::fromUtf8(backup);
    FUZZ_CHECK(!second.refusal, detail + *second.refusal);
    FUZZ_CHECK(shown(second.settings) == shown(first.settings),
               detail + QStringLiteral("\n---\n") + shown(second.settings));
    FUZZ_CHECK(second.settings.overtimeRecords.size() == first.settings.overtimeRecords.size() &&
                   second.settings.parentalLeaveInfos.size() == first.settings.parentalLeaveInfos.size(),
               detail);
    const QByteArray again = dataSettingsCsv(second.settings, DataSettingsForm::Backup);
    FUZZ_CHECK(again == backup, detail + QStringLiteral("\n---\n") + QString::fromUtf8(again));
    // The export form reads too; it differs only in the "|" of reasons and the active flag.
    FUZZ_CHECK(!readFile(dataSettingsCsv(first.settings, DataSettingsForm::Export)).refusal, detail);
    return 0;
}
