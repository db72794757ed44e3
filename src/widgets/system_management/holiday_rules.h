#pragma once

// The holiday calendar as the data sub-tab edits it: the repair of loaded entries, the
// year filter, removal and the entry the dialog adds. Entries are HolidayRecord objects.

#include "core/json.h"
#include "models/calendar_entries.h"

#include <QList>
#include <QString>

#include <optional>

namespace system_management {

// Gives every entry without an id (or with "") the id nowMs + "_" + a counter from 0, and
// every entry without a type the type "工作日". Whether anything changed.
bool repairHolidayRecords(corvane::Json& records, qint64 nowMs);

// The positions of the entries listed: all of them with the filter off; with it on those
// whose start and end both begin with four digits and one of which is the year.
QList<int> filteredHolidayRecords(const corvane::Json& records, bool filterOn, int year);

// Removes the entry at the position and every entry with the same id; an entry without an
// id takes every entry with its start, end and type.
void removeHolidayRecord(corvane::Json& records, int position);

// The entry the form adds, or the refusal "结束日期不能小于开始日期". One date alone covers
// that one day. Both dates empty is the form's own refusal and not judged here.
struct HolidayAddition {
    std::optional<corvane::Json> entry;
    QString refusal;
};
HolidayAddition holidayAddition(const QString& startDate, const QString& endDate, const QString& type,
                                qint64 nowMs);

} // namespace system_management
