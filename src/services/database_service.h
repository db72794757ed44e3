#pragma once

#include "core/clock.h"
#include "core/moment.h"
#include "core/sql.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "services/installation_settings.h"
#include "services/write_steps.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QSqlDatabase;
class QThread;
class DatabaseWorker;
namespace corvane {
struct PreferenceKey;
}

// Where the database file goes and how the write-access repair is done. Production uses
// the process's working directory, the user's Documents folder and the real file system;
// tests point both folders at their own directories and inject probes.
struct DatabaseEnvironment {
    std::function<QString()> workingDirectory;   // default: QDir::currentPath()
    std::function<QString()> documentsDirectory; // default: QStandardPaths::DocumentsLocation
    // Writes "test" into write_test.tmp in the folder and deletes it; empty text on success,
    // else the error. Default: the real file system.
    std::function<QString(const QString& folder)> writeProbe;
    // Grants the account that runs the program write access to one file. Gives the
    // command's standard output; raises corvane::IoError when the command cannot be run.
    std::function<QString(const QString& file)> grantWriteAccess;
    // Extra open options handed to the driver at each open (tests: "QSQLITE_OPEN_READONLY"
    // for the file; on a server, connection parameters added to the program's own, e.g.
    // "options='-c default_transaction_read_only=on'"). Asked at every open, so a test can
    // let a repaired file open writable the next time. Empty function: no options.
    std::function<QString()> connectOptions;
    // The database server to use instead of the file; none: the SQLite file as always. The
    // placement, the file's copy and its write-access repair do not apply to a server.
    std::optional<corvane::ServerSettings> server;

    static DatabaseEnvironment system();
};

// Filters of the leave-record search; every one optional.
struct LeaveRecordQuery {
    std::optional<QString> employeeId;        // substring (LIKE), skipped when empty
    std::optional<QString> employeeName;      // substring (LIKE), skipped when empty
    std::optional<QStringList> leaveTypes;    // IN (...), skipped when empty
    std::optional<corvane::Moment> startDate; // end_date >= date text
    std::optional<corvane::Moment> endDate;   // start_date <= date text
};

// What a leave record's day count reads of it, as LeaveRecord::fromColumns reads those columns.
struct LeaveCountColumns {
    qint64 key = 0; // the row key
    QString leaveType;
    corvane::Moment startDate;
    QString startPeriod;
    corvane::Moment endDate;
    QString endPeriod;
    double days = 0;
};

// What a resignation changed: the employee rows, and the configuration entries it moved
// whose preferences copies must follow the committed move (key and new text).
struct ResignationOutcome {
    int changed = 0;
    QList<std::pair<const corvane::PreferenceKey*, QString>> mirrors;
};

// One column of a table as PRAGMA table_info lists it.
struct TableColumn {
    QString name;
    QString type; // as declared
};

// What the diagnostics screen shows: the file's user_version and the columns of
// leave_records in their order.
struct DatabaseStructure {
    qint64 userVersion = 0;
    QList<TableColumn> leaveRecordColumns;
};

// The one owner of corvane.db. All SQL runs on one worker thread that owns the only
// connection; every operation posts one job there and is awaited on the caller's thread.
// The program has one, made by main and handed to the storage service.
class DatabaseService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatabaseService)

public:
    explicit DatabaseService(DatabaseEnvironment environment = DatabaseEnvironment::system(),
                             QObject* parent = nullptr);
    ~DatabaseService() override;

    // Closes the connection and opens the next one (at the next job) with another
    // environment, placement included, as a fresh service would: the tests' next world on
    // the one service of their process.
    void reopenWith(DatabaseEnvironment environment);

    // How many jobs have been posted to the worker so far: the round trips that a piece of
    // work costs, for the benchmarks.
    qint64 roundTrips() const { return _roundTrips.load(std::memory_order_relaxed); }

    // --- placement, opening, versions ---
    // Opens the database when it is not open yet (the whole sequence of placement, copy,
    // write-access test, open, create/upgrade, structure check). A failed open is not kept.
    QCoro::Task<void> database();
    // The file's path; with a server, where the server is ("postgresql://user@host:port/name",
    // no password).
    QCoro::Task<QString> getDatabasePath();
    // Whether the data is on the database server (set by the environment).
    bool onServer() const { return _onServer.load(std::memory_order_relaxed); }

    // Runs a job on the worker with the open connection (opening it first). The job runs
    // alone; for a transaction it issues BEGIN EXCLUSIVE / COMMIT / ROLLBACK itself or uses
    // corvane::SqlTransaction. Exceptions thrown by the job reach the awaiting caller.
    template <typename T> QCoro::Task<T> run(std::function<T(QSqlDatabase&)> job);

    // --- employees ---
    QCoro::Task<QList<Employee>> getEmployees();    // ORDER BY id ASC
    QCoro::Task<QList<Employee>> getAllEmployees(); // no order asked
    // The read of getEmployees itself, for a job that reads more beside it; `clock` as the
    // service's own.
    static QList<Employee> readEmployeesById(const QSqlDatabase& db, const corvane::Clock& clock);
    // The employees of getAllEmployees handed to `visit` one at a time on the worker as they
    // are read, for bulk work that keeps no list of them (the whole-data backup).
    QCoro::Task<void> visitAllEmployees(std::function<void(Employee&&)> visit);
    QCoro::Task<qint64> insertEmployee(Employee employee);
    QCoro::Task<int> updateEmployee(Employee employee);
    QCoro::Task<int> deleteEmployee(QString id);
    // Moves an employee under the resigned id with their records and the configuration
    // entries they own, in one transaction. The preferences copies of those entries are the
    // storage service's to write (StorageService::setEmployeeResigned).
    QCoro::Task<ResignationOutcome> setEmployeeResigned(QString oldId, QString originalId, QString newId);
    QCoro::Task<QString> getNextResignedIdSuffix(QString id);
    QCoro::Task<void> batchInsertEmployees(QList<Employee> employees);
    QCoro::Task<void> insertDefaultEmployees();
    QCoro::Task<int> deleteAllEmployees();

    // --- leave records ---
    QCoro::Task<QList<LeaveRecord>> getAllLeaveRecords(); // newest creation first
    // The records of getAllLeaveRecords handed to `visit` one at a time on the worker;
    // `counted`, when given, is told first how many there are (as counted just before).
    QCoro::Task<void> visitAllLeaveRecords(std::function<void(LeaveRecord&&)> visit,
                                           std::function<void(qsizetype)> counted = {});
    // The records of getAllLeaveRecords that may have a day from `first` to before `next`:
    // those whose dates are plain "yyyy-MM-dd" texts overlapping that range, and every record
    // with a date in another form (the reader decides about those). Same order and reading.
    QCoro::Task<void> visitLeaveRecordsBetween(QDate first, QDate next,
                                               std::function<void(LeaveRecord&&)> visit);
    // The count columns of the same records, in no set order (nothing is sorted), each row
    // handed to `visit` on the worker. A key that is no integer, or a value of a kind that
    // LeaveRecord does not read in its column, raises TypeError; a date text that does not
    // read raises FormatError.
    QCoro::Task<void> visitLeaveCountsBetween(QDate first, QDate next,
                                              std::function<void(const LeaveCountColumns&)> visit);
    QCoro::Task<QList<LeaveRecord>> queryLeaveRecords(LeaveRecordQuery query);
    // The same search; while nothing in the database has changed since the last search with
    // the same filters (corvane::ChangeStamp), its records are given again without reading.
    // The query tab's statistics ask one search at every redraw.
    QCoro::Task<QList<LeaveRecord>> queryLeaveRecordsKept(LeaveRecordQuery query);
    // The statement of that search with its values, so that its query plan can be read.
    static std::pair<QString, QVariantList>
    leaveRecordsStatement(const LeaveRecordQuery& query,
                          corvane::SqlDialect dialect = corvane::SqlDialect::Sqlite);
    // One employee's records: employee_id equal to the id without regard to ASCII case (the
    // indexed search; the LIKE search of queryLeaveRecords finds the same rows of that id
    // and more), with the type and date filters of `filters`; its id and name are ignored.
    // Newest creation first.
    QCoro::Task<QList<LeaveRecord>> queryOwnLeaveRecords(QString employeeId, LeaveRecordQuery filters = {});
    // The statement of that search with its values, so that its query plan can be read.
    static std::pair<QString, QVariantList>
    ownLeaveRecordsStatement(const QString& employeeId, const LeaveRecordQuery& filters,
                             corvane::SqlDialect dialect = corvane::SqlDialect::Sqlite);
    // The reads of queryLeaveRecords and queryOwnLeaveRecords themselves, for a job that
    // reads more beside them in the same round trip.
    static QList<LeaveRecord> readLeaveRecordsMatching(const QSqlDatabase& db, const LeaveRecordQuery& query,
                                                       const corvane::Clock& clock);
    static QList<LeaveRecord> readOwnLeaveRecords(const QSqlDatabase& db, const QString& employeeId,
                                                  const LeaveRecordQuery& filters,
                                                  const corvane::Clock& clock);
    // The records registered or last changed on the day: the edit time decides, or without
    // one the creation time. Latest change first.
    QCoro::Task<QList<LeaveRecord>> getLeaveRecordsChangedOn(QDate day);
    QCoro::Task<qint64> insertLeaveRecord(LeaveRecord record);
    QCoro::Task<int> updateLeaveRecord(LeaveRecord record, std::optional<QString> editorUsername);
    // The writes of insertLeaveRecord (the creation moment is `clock`'s, the id the key rule's)
    // and of updateLeaveRecord (the rows changed), for a job that checks stored records
    // before writing in the same transaction.
    static qint64 writeNewLeaveRecord(QSqlDatabase& db, const LeaveRecord& record,
                                      const corvane::Clock& clock);
    static int writeLeaveRecordEdit(QSqlDatabase& db, const LeaveRecord& record,
                                    const std::optional<QString>& editorUsername,
                                    const corvane::Clock& clock);
    QCoro::Task<int> deleteLeaveRecord(qint64 id);
    QCoro::Task<void> batchInsertLeaveRecords(QList<LeaveRecord> records);
    QCoro::Task<int> deleteAllLeaveRecords();

    // --- key-value table ---
    QCoro::Task<std::optional<QString>> getSystemConfig(QString key);
    QCoro::Task<qint64> setSystemConfig(QString key, QString value);

    // --- clearing ---
    // The key-value rows written after the default rows, made inside the clearing
    // transaction from what the database held before it was emptied.
    using ClearRows = std::function<std::vector<std::pair<QString, QString>>(const QSqlDatabase&)>;
    // Empties every table and writes the rows `rows` gives in the same transaction (the
    // preferences still to write, storage_pending.cpp; with a server the shared values).
    QCoro::Task<void> clearAllData(ClearRows rows = {});

    // --- the clock ---
    // The time the writes stamp (creation and edit times) and the day the employees read count
    // their working years to: the storage's (StorageService hands it on). Set and read on the
    // caller's thread; a job takes its copy when it is posted.
    const corvane::Clock& clock() const { return _clock; }
    void setClock(corvane::Clock clock) { _clock = std::move(clock); }

    // --- write steps (write_steps.h) ---
    // The hook of the named write steps; none (the program's): the steps do nothing.
    void setWriteStepHook(corvane::WriteStepHook hook);
    // Runs the hook at `step`; safe on any thread.
    void writeStep(const char* step) const;

    // --- diagnostics (database_diagnostics.cpp) ---
    QCoro::Task<DatabaseStructure> readStructure();
    // Adds edited_by and edited_at to leave_records with the statements of the start-up
    // structure check, unconditionally: a column that exists already fails with the
    // driver's text, which the diagnostics screen shows.
    QCoro::Task<void> addEditorColumns();
    // Why the open database cannot be written (SQLite's text), or "" when it can.
    QCoro::Task<QString> writeRefusal();

private:
    friend class DatabaseServiceProbe; // the tests of opening and upgrading
    QCoro::Task<int> _getDatabaseVersion();

    QCoro::Task<void> postJob(std::function<void(QSqlDatabase&)> job);   // opens first
    QCoro::Task<void> postRaw(std::function<void(DatabaseWorker&)> job); // no open
    // Posts a job that gives a value through `post` and gives that value back.
    template <typename T, typename Target>
    QCoro::Task<T> valueOf(QCoro::Task<void> (DatabaseService::*post)(std::function<void(Target&)>),
                           std::function<T(Target&)> job);

    // The worker keeps the path, the connection and whether it is open; it lives on
    // _thread and is deleted there when the thread ends.
    QThread* _thread = nullptr;
    DatabaseWorker* _worker = nullptr;
    std::atomic<qint64> _roundTrips{0};
    std::atomic<bool> _onServer{false};
    corvane::Clock _clock;
    // The last search of queryLeaveRecordsKept; touched only inside worker jobs.
    struct KeptSearch;
    std::shared_ptr<KeptSearch> _keptSearch;
    // Set on the UI thread, read where the steps run.
    mutable std::mutex _writeStepLock;
    std::shared_ptr<const corvane::WriteStepHook> _writeStepHook;
};

template <typename T, typename Target>
QCoro::Task<T>
DatabaseService::valueOf(QCoro::Task<void> (DatabaseService::*post)(std::function<void(Target&)>),
                         std::function<T(Target&)> job)
{
    auto result = std::make_shared<std::optional<T>>();
    std::function<void(Target&)> wrapped = [job = std::move(job), result](Target& target) {
        result->emplace(job(target));
    };
    co_await (this->*post)(std::move(wrapped));
    co_return std::move(**result);
}

template <typename T> QCoro::Task<T> DatabaseService::run(std::function<T(QSqlDatabase&)> job)
{
    return valueOf<T, QSqlDatabase>(&DatabaseService::postJob, std::move(job));
}

template <> inline QCoro::Task<void> DatabaseService::run<void>(std::function<void(QSqlDatabase&)> job)
{
    co_await postJob(std::move(job));
}
