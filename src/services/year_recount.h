#pragma once

#include "core/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class StorageService;

// The recount of the stored day counts of one year's leave records after the holiday
// calendar or the data settings changed.
namespace year_recount {

struct Outcome {
    int changed = 0;                // records whose days were written
    std::optional<QString> failure; // the error's text when the recount ended early
};

// Counts every leave record with at least one day in `year` (revoked ones too) over the
// calendar as stored now, and writes each count that differs from the stored days by more
// than 1e-9; nothing else of a record changes (editor and times stay as stored, to the
// microsecond). A count that fails at a record ends the count there: the changes counted
// before it are written and the outcome carries the count's error. The writes are one
// transaction: a failing write changes no record. Never raises.
QCoro::Task<Outcome> recountYear(StorageService& storage, int year);

// The holiday records saved and `year` recounted over them (as recountYear counts) in one
// transaction, the preferences copy written from it: a failed write, or a stop before the
// commit, leaves the records and every count as they were. A count that fails at a record
// ends the count there; the records and the changes counted before it are written, and the
// outcome carries the count's error. Raises the write's error.
QCoro::Task<Outcome> saveHolidaysAndRecount(StorageService& storage, corvane::Json holidayRecords, int year);

} // namespace year_recount
