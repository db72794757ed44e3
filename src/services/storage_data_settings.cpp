// The data settings as one whole: the read that the file's export and backup write, and
// the import, whose kinds and the recount they cause are committed together in one
// transaction, so that an import that fails or is stopped leaves every kind as it was.

#include "services/storage_service.h"

#include "services/config_keys.h"
#include "services/storage_internal.h"

#include <optional>

using corvane::storage::Shape;
namespace prefs = corvane::prefs;

QCoro::Task<DataSettings> StorageService::getDataSettings()
{
    DataSettings s;
    for (const OptionListKind kind : kOptionListKinds)
        s.optionList(kind) = co_await getOptionList(kind);
    s.workdays = co_await getWorkdayMap();
    s.holidayRecords = co_await getHolidayRecords();
    s.shiftFlexMemberIds = (co_await getShiftFlexMembers()).value_or(QStringList());
    s.overtimeRecords = co_await getOvertimeRecords();
    s.parentalLeaveInfos = co_await getParentalLeaveInfos();
    co_return s;
}

QCoro::Task<year_recount::Outcome> StorageService::importDataSettings(DataSettings settings, int year)
{
    using namespace corvane::storage;
    const DataSettings& s = settings;
    // Each save's own write, so that the import stores every kind as its save would.
    SettingWrites writes;
    for (const OptionListKind kind : kOptionListKinds) {
        if (!s.optionList(kind).isEmpty())
            writes.push_back(optionListWrite(kind, s.optionList(kind)));
    }
    if (!s.workdays.empty())
        writes.push_back(jsonTextWrite(prefs::workdays, s.workdays, Shape::BoolObject));
    if (!s.holidayRecords.empty())
        writes.push_back(jsonTextWrite(prefs::holidayRecords, s.holidayRecords, Shape::ObjectArray));
    if (!s.shiftFlexMemberIds.isEmpty())
        writes.push_back(shiftFlexMembersWrite(s.shiftFlexMemberIds));
    if (!s.overtimeRecords.empty())
        writes.push_back(jsonTextWrite(prefs::overtimeRecords, s.overtimeRecords, Shape::ObjectArray));
    if (!s.parentalLeaveInfos.empty())
        writes.push_back(jsonTextWrite(prefs::parentalLeaveInfos, s.parentalLeaveInfos, Shape::ObjectArray));
    co_return co_await commitWithRecount(
        *this, std::move(writes), s.holidayRecords.empty() ? std::nullopt : std::optional(s.holidayRecords),
        year);
}
