#pragma once

// The save of a registration with its checks: the checks that read stored records (the
// overlap, the unchanged edit, the compensatory balance, the annual quota, the revocation
// target and its bounds) and the insert or update, in one transaction of one job on the database worker.
// Every clerk's writing transaction runs alone (SQLite's exclusive lock, the server's write lock), so a
// second clerk's checks see the first clerk's committed record and refuse as they would have had the two come
// one after the other.

#include "core/clock.h"
#include "core/moment.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "services/registration_checks.h"

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <optional>

class DatabaseService;
class QSqlDatabase;

namespace registration {

// What a submission saves, with what its checks need beside the stored records.
struct RegistrationSave {
    Employee employee; // the resolved employee
    LeaveDraft draft;
    // Edit mode: the record as the form holds it and the id it is stored under.
    std::optional<LeaveRecord> edited;
    std::optional<QString> editedId;
    QString editor;      // the signed-in user
    corvane::Moment now; // the new record's moment for buildNewRecord
    QDate today;         // the balance window's and its records' years run from today
    // For a "补休": the days that the overtime entries earn inside the balance window.
    double earnedCompensatory = 0;
    // The clerk has confirmed a "补休" beyond the balance.
    bool beyondBalanceConfirmed = false;
};

struct SaveOutcome {
    enum Kind {
        Saved,
        Refused,         // `message` is the refusal
        Unchanged,       // the edit changes nothing: nothing written
        BeyondBalance,   // a "补休" beyond the balance: nothing written until the clerk confirms
        EditedRecordGone // the edited record was deleted meanwhile: nothing written
    };
    Kind kind = Saved;
    QString message;
};

// The checks and the write inside one transaction on `db`; nothing is written unless the
// outcome is Saved. Raises what the reads and the write raise (the transaction rolled back).
SaveOutcome saveWithStoredChecks(QSqlDatabase& db, const RegistrationSave& save, const corvane::Clock& clock);
// The same as one job on the worker.
QCoro::Task<SaveOutcome> saveRegistration(DatabaseService& database, RegistrationSave save);

} // namespace registration
