/*
 * Runs the reads and writes of employees, leave records and configuration on one worker thread and
 * hands the results back to awaiting coroutines. A public method wraps its work in a function that
 * owns copies of the arguments and the clock, and posts it; the worker's queue runs these one
 * after another, so a read sees the writes posted before it. Statements are built for the dialect
 * of the connection, a SQLite file or a server, and rows are decoded by column position. An
 * exception in a job travels back to its caller. Callbacks given to the visiting methods run on
 * the worker thread.
 */
#include "services/database_service.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/known_moments.h"
#include "core/sql.h"
#include "core/sqlite_statement.h"
#include "core/text.h"
#include "core/text_pool.h"
#include "models/schema.h"
#include "services/all_leave_records.h"
#include "services/change_stamp.h"
#include "services/database_worker.h"
#include "services/preferences_store.h"

#include <QFuture>
#include <QPromise>
#include <QSqlRecord>
#include <QThread>

#include <QCoroFuture>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <tuple>

using corvane::execCount;
using corvane::execSql;
using corvane::Row;
using corvane::RowWriter;
using corvane::selectRows;
using corvane::SqlTransaction;
namespace schema = corvane::schema;

namespace {

const QString kEmployees = QStringLiteral("employees");
const QString kLeaveRecords = QStringLiteral("leave_records");
const QString kInsert = QStringLiteral("INSERT");
const QString kInsertOrReplace = QStringLiteral("INSERT OR REPLACE");

QString nowText(const corvane::Clock& clock)
{
    return clock.now().toText();
}

// Every row of a statement read by position straight into a record and handed to `visit`:
// no Row, no look-up by name per value, no driver in between.
template <typename Record, typename Read>
void visitRecords(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                  const schema::Table& table, Read read, const std::function<void(Record&&)>& visit)
{
    corvane::SqliteStatement statement(db, sql);
    statement.bind(values);
    typename Record::Columns columns;
    // The columns are looked up once per statement, not per row. A column that the result lacks
    // gets a negative position and is read below as an invalid QVariant.
    const auto at = corvane::positionsIn<std::tuple_size_v<typename Record::Columns>>(statement, table);
    // Per column: names, departments, types and periods repeat from row to row.
    std::array<corvane::TextPool, std::tuple_size_v<typename Record::Columns>> pools;
    while (statement.step()) {
        // One array serves all rows. Each slot is assigned for each row, also when the column is
        // missing, so no value of the row before can remain in it.
        for (size_t c = 0; c < columns.size(); ++c)
            columns[c] = at[c] >= 0 ? statement.value(at[c], pools[c]) : QVariant();
        visit(read(columns));
    }
}

// The day is asked once, before the first row, so that all employees of one read are decoded
// against the same date even when it runs across midnight. The clock is held by reference, which
// works because the visit ends before this function returns.
void visitEmployees(const QSqlDatabase& db, const QString& sql, const corvane::Clock& clock,
                    const std::function<void(Employee&&)>& visit)
{
    const QDate today = clock.today();
    visitRecords<Employee>(
        db, sql, {}, schema::employees(),
        [today, &clock](const Employee::Columns& columns) {
            return Employee::fromColumns(columns, today, clock);
        },
        visit);
}

QList<Employee> readEmployees(const QSqlDatabase& db, const QString& sql, const corvane::Clock& clock)
{
    QList<Employee> employees;
    visitEmployees(db, sql, clock,
                   [&employees](Employee&& employee) { employees.append(std::move(employee)); });
    return employees;
}

void visitLeaveRecords(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                       const corvane::Clock& clock, const std::function<void(LeaveRecord&&)>& visit)
{
    visitRecords<LeaveRecord>(
        db, sql, values, schema::leaveRecords(),
        [&clock](const LeaveRecord::Columns& columns) { return LeaveRecord::fromColumns(columns, clock); },
        visit);
}

QList<LeaveRecord> readLeaveRecords(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                                    const corvane::Clock& clock)
{
    QList<LeaveRecord> records;
    visitLeaveRecords(db, sql, values, clock,
                      [&records](LeaveRecord&& record) { records.append(std::move(record)); });
    return records;
}

const QString kAllEmployees = QStringLiteral("SELECT * FROM employees");
const QString kAllLeaveRecords = QStringLiteral("SELECT * FROM leave_records ORDER BY created_at DESC");

// The server's own estimate of the rows of leave_records, as its planner makes it: the rows
// per page of the last vacuum or analyze over the pages the table has now. It reads no row,
// and it is exact after a vacuum; none while the table has no such figures (new, or just
// emptied and filled).
std::optional<qsizetype> estimatedLeaveRecords(const QSqlDatabase& db)
{
    // A negative reltuples means that the table has no figures yet, and zero pages would divide by
    // zero; both give -1, which becomes an empty result below. Otherwise the old density is
    // applied to the present size: 9000 rows on 100 pages at the last analyze and 120 pages now
    // give 90 * 120 = 10800.
    corvane::SqliteStatement estimate(
        db, QStringLiteral("SELECT CASE WHEN reltuples >= 0 AND relpages > 0 THEN "
                           "round(reltuples / relpages * (pg_relation_size(oid) / "
                           "current_setting('block_size')::integer))::bigint ELSE -1 END "
                           "FROM pg_class WHERE oid = 'leave_records'::regclass"));
    const qint64 rows = estimate.step() ? estimate.value(0).toLongLong() : -1;
    if (rows < 0)
        return std::nullopt;
    return qsizetype(rows);
}

// Every leave record, newest created first, sized by a count taken just before. On the
// server an estimate stands for the count where there is one: a count reads the whole table
// before the copy reads it again, and the read takes any other number of rows, only a little
// slower.
QList<LeaveRecord> readAllLeaveRecordsCounted(const QSqlDatabase& db, const corvane::Clock& clock)
{
    if (corvane::onServer(db)) {
        // A server table without an estimate falls through to the exact count, as a SQLite file
        // does.
        if (const std::optional<qsizetype> estimate = estimatedLeaveRecords(db))
            return corvane::readAllLeaveRecords(db, *estimate, clock);
    }
    corvane::SqliteStatement count(db, QStringLiteral("SELECT COUNT(*) FROM leave_records"));
    const qsizetype expected = count.step() ? qsizetype(count.value(0).toLongLong()) : 0;
    return corvane::readAllLeaveRecords(db, expected, clock);
}

// A text id of 1 to 8 characters that reads as an integer becomes the key; any other id
// is dropped so that SQLite assigns the next one. False when the id is dropped.
bool applyKeyRule(QVariant& id)
{
    // Only a text can become a key; an id of another type, an invalid one included, is dropped. So
    // "42" becomes the integer 42, while "abc" is dropped because it is no number and "123456789"
    // because it has nine characters.
    if (id.metaType().id() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(id.constData());
        if (!text.isEmpty() && text.size() <= 8) {
            if (const auto key = corvane::parseInteger(text)) {
                id = QVariant(qint64(*key));
                return true;
            }
        }
    }
    id = QVariant();
    return false;
}

// The same rule for a row kept by column name. A dropped id is removed from the row instead of
// being set to NULL, so that the INSERT does not name the column at all.
void applyKeyRule(Row& row)
{
    QVariant id = row.value(QStringLiteral("id"));
    if (applyKeyRule(id))
        row.set(QStringLiteral("id"), id);
    else
        row.remove(QStringLiteral("id"));
}

} // namespace

// Creates the worker without a parent, which moveToThread requires, and moves it before the thread
// starts, so that functions queued to it run on that thread, one at a time.
DatabaseService::DatabaseService(DatabaseEnvironment environment, QObject* parent)
    : QObject(parent)
    , _keptSearch(std::make_shared<KeptSearch>())
{
    // Names of Qt database connections are shared by the whole process, so each service takes the
    // next number: corvane-database-1, then corvane-database-2. The atomic counter keeps services
    // made on different threads from getting the same name.
    static std::atomic<int> serial{0};
    const QString connection = QStringLiteral("corvane-database-") + QString::number(++serial);
    // Has to be read here, because the environment is moved into the worker a few lines below.
    _onServer.store(environment.server.has_value(), std::memory_order_relaxed);
    _thread = new QThread;
    _thread->setObjectName(connection);
    _worker = new DatabaseWorker(std::move(environment), connection);
    _worker->moveToThread(_thread);
    // The worker belongs to its thread, so it is deleted there: Qt still handles this deferred
    // deletion while the thread winds up after its event loop has ended.
    connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
    _thread->start();
}

DatabaseService::~DatabaseService()
{
    // Jobs already queued run first; the connection is closed and removed on its own thread.
    DatabaseWorker* worker = _worker;
    // The call blocks so that close() has run before quit() ends the event loop; queued without
    // waiting, it could be left undone. For the same reason the service must not be destroyed on
    // its worker thread, where the wait would never end.
    QMetaObject::invokeMethod(
        _worker, [worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    _thread->quit();
    // A QThread must not be destroyed while it is running, so the deletion comes after the wait.
    _thread->wait();
    delete _thread;
}

// Puts another database under a living service. The call blocks until the worker has switched,
// which is why the function may take this frame's environment by reference, and why this method
// must not be called from the worker thread itself.
void DatabaseService::reopenWith(DatabaseEnvironment environment)
{
    // Jobs already queued run first, on the old connection.
    DatabaseWorker* worker = _worker;
    _onServer.store(environment.server.has_value(), std::memory_order_relaxed);
    QMetaObject::invokeMethod(
        _worker, [worker, &environment] { worker->reopenWith(std::move(environment)); },
        Qt::BlockingQueuedConnection);
    // Records kept from the old database must not answer a search on the new one. A fresh object
    // is put in place instead of clearing the old one, so a job that still holds the old pointer
    // is not disturbed.
    _keptSearch = std::make_shared<KeptSearch>();
    _roundTrips.store(0, std::memory_order_relaxed);
}

// The way to the worker for raw jobs and, through postJob, for those that want an open connection.
// A QCoro task starts running when it is called, so the job is queued at the call and not at the
// await; jobs therefore run in the order of the calls. The promise is shared by this frame and the
// queued function, so it lives until both have let go of it.
QCoro::Task<void> DatabaseService::postRaw(std::function<void(DatabaseWorker&)> job)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    DatabaseWorker* worker = _worker;
    // Counts jobs when they are posted, whether they succeed later or not.
    _roundTrips.fetch_add(1, std::memory_order_relaxed);
    QMetaObject::invokeMethod(
        _worker,
        [promise, worker, job = std::move(job)] {
            // Nothing may leave this function as an exception: it would run into the worker
            // thread's event loop, where nobody could pass it on to the caller.
            try {
                job(*worker);
            } catch (...) {
                // The awaiting coroutine gets the exception with its type.
                promise->setException(worker->jobFailure(std::current_exception()));
            }
            // Reached after success and after failure alike. Without it the future would not
            // complete and the awaiting coroutine would stay suspended.
            promise->finish();
        },
        Qt::QueuedConnection);
    co_await future;
}

// Fetches the connection inside the job, because a Qt database connection may be used only on the
// thread that made it. A failure to open it is thrown within postRaw's try block and so reaches
// the caller like a failure of the job.
QCoro::Task<void> DatabaseService::postJob(std::function<void(QSqlDatabase&)> job)
{
    std::function<void(DatabaseWorker&)> opened = [job = std::move(job)](DatabaseWorker& worker) {
        job(worker.database());
    };
    co_await postRaw(std::move(opened));
}

// --- placement, opening, versions ---

QCoro::Task<void> DatabaseService::database()
{
    // Asks for the connection and lets it go again: what the caller gets is that the database is
    // open, or the exception that says why not.
    return postRaw([](DatabaseWorker& worker) { worker.database(); });
}

QCoro::Task<QString> DatabaseService::getDatabasePath()
{
    return valueOf<QString, DatabaseWorker>(&DatabaseService::postRaw,
                                            [](DatabaseWorker& worker) { return worker.databasePath(); });
}

QCoro::Task<int> DatabaseService::_getDatabaseVersion()
{
    return valueOf<int, DatabaseWorker>(&DatabaseService::postRaw,
                                        [](DatabaseWorker& worker) { return worker._getDatabaseVersion(); });
}

// --- employees ---

QList<Employee> DatabaseService::readEmployeesById(const QSqlDatabase& db, const corvane::Clock& clock)
{
    return readEmployees(db, QStringLiteral("SELECT * FROM employees ORDER BY id ASC"), clock);
}

QCoro::Task<QList<Employee>> DatabaseService::getEmployees()
{
    return run<QList<Employee>>([clock = _clock](QSqlDatabase& db) { return readEmployeesById(db, clock); });
}

QCoro::Task<QList<Employee>> DatabaseService::getAllEmployees()
{
    // This statement has no ORDER BY, so callers must not count on an order; getEmployees gives
    // the same rows sorted by id.
    return run<QList<Employee>>(
        [clock = _clock](QSqlDatabase& db) { return readEmployees(db, kAllEmployees, clock); });
}

// The visitor is called on the worker thread for each employee as it is decoded, so no full list
// is held. It must not touch objects that belong to the caller's thread, and an exception from it
// ends the read and reaches the awaiting caller.
QCoro::Task<void> DatabaseService::visitAllEmployees(std::function<void(Employee&&)> visit)
{
    return run<void>([visit = std::move(visit), clock = _clock](QSqlDatabase& db) {
        visitEmployees(db, kAllEmployees, clock, visit);
    });
}

// A plain INSERT does not overwrite an existing row, unlike batchInsertEmployees, which replaces
// one that has the same key.
QCoro::Task<qint64> DatabaseService::insertEmployee(Employee employee)
{
    return run<qint64>(
        [employee](QSqlDatabase& db) { return RowWriter(db, kInsert, kEmployees).write(employee.toMap()); });
}

QCoro::Task<int> DatabaseService::updateEmployee(Employee employee)
{
    return run<int>([employee](QSqlDatabase& db) {
        return corvane::updateRow(db, kEmployees, employee.toMap(), QStringLiteral("id = ?"), {employee.id});
    });
}

QCoro::Task<int> DatabaseService::deleteEmployee(QString id)
{
    return run<int>([id](QSqlDatabase& db) {
        return execCount(db, QStringLiteral("DELETE FROM employees WHERE id = ?"), {id});
    });
}

namespace {

// The configuration rows whose entries name an employee by id: a resignation gives them the
// new id, so that a new employee who takes the old id inherits none of them.
struct OwnedConfig {
    const char* key;
    const corvane::PreferenceKey* mirror; // the preferences copy, none when the row has none
    const char* idKey;                    // the id member of each object; none: an array of ids
};
// The first two are arrays of objects that carry the id in a member and have a copy in the
// preferences; the third is a bare array of ids without a copy. A further list that names
// employees needs a row here, or its entries stay with the old id after a resignation.
const OwnedConfig kOwnedConfig[] = {
    {"overtime_records", &corvane::prefs::overtimeRecords, "employeeId"},
    {"parental_leave_infos", &corvane::prefs::parentalLeaveInfos, "employeeId"},
    {"shiftFlexMembers", nullptr, nullptr},
};

// Whether an id value (a text, or a number as stored by hand) names the employee: its text
// trimmed equals the id, case kept.
bool namesEmployee(const corvane::Json& value, const QString& id)
{
    // A stored " 001 " names the employee 001. A number is compared by its JSON text, so 42 names
    // "42" but not "042".
    if (value.is_string())
        return corvane::trimText(corvane::jsonString(value)) == id;
    if (value.is_number())
        return corvane::dumpJson(value) == id;
    return false;
}

// Gives the entries of one stored list that name oldId the new id. The new text when
// something changed; a missing or damaged text stays as it is.
std::optional<QString> moveOwnedEntries(const QSqlDatabase& db, const OwnedConfig& config,
                                        const QString& oldId, const QString& newId)
{
    const QString key = QString::fromLatin1(config.key);
    const std::optional<QString> stored = corvane::selectConfigValue(db, key);
    if (!stored || stored->isEmpty())
        return std::nullopt;
    corvane::Json list;
    try {
        list = corvane::parseJson(*stored);
    } catch (const std::exception&) {
        // Swallowed on purpose: thrown on, it would undo the whole resignation for the sake of one
        // unreadable list.
        return std::nullopt;
    }
    if (!list.is_array())
        return std::nullopt;
    bool changed = false;
    const std::string newIdText = newId.toStdString();
    for (corvane::Json& entry : list) {
        // Without an idKey the entry is itself the id. With one, the entry has to be an object
        // that has this member; entries of another shape are passed over and written back as they
        // were.
        if (!config.idKey) {
            if (namesEmployee(entry, oldId)) {
                // An id that was stored as a number turns into a text here, as the new id is
                // written as text.
                entry = newIdText;
                changed = true;
            }
        } else if (entry.is_object() && entry.contains(config.idKey) &&
                   namesEmployee(entry[config.idKey], oldId)) {
            entry[config.idKey] = newIdText;
            changed = true;
        }
    }
    // With no entry changed nothing is written, so the stored text keeps its exact form and the
    // caller reports no new preferences copy.
    if (!changed)
        return std::nullopt;
    const QString text = corvane::dumpJson(list);
    // Written on the connection of the caller's open transaction, so the change is undone with the
    // rest when that transaction is not committed.
    corvane::writeConfigValue(db, key, text);
    return text;
}

} // namespace

// Gives an employee the id for resigned staff everywhere at once: the employee's row, the leave
// records and the configuration lists change in one transaction, or not at all when something
// throws. The preferences copies of the lists are not part of the database, so they are not
// touched here; their new texts come back in the outcome, which the caller receives only after the
// commit.
QCoro::Task<ResignationOutcome> DatabaseService::setEmployeeResigned(QString oldId, QString originalId,
                                                                     QString newId)
{
    std::function<ResignationOutcome(QSqlDatabase&)> job = [oldId, originalId, newId,
                                                            clock = _clock](QSqlDatabase& db) {
        SqlTransaction transaction(db);
        const QList<Row> rows =
            selectRows(db, QStringLiteral("SELECT name FROM employees WHERE id = ?"), {oldId});
        // Tested before the first write, so an unknown id changes nothing and does not pass as a
        // resignation of zero rows.
        if (rows.isEmpty())
            throw corvane::Error(QStringLiteral("未找到员工信息"));
        // Read before the update below, after which the row can no longer be found by the old id.
        const QString name = rows.first().textOr(QStringLiteral("name"), {});
        ResignationOutcome outcome;
        outcome.changed = execCount(
            db,
            QStringLiteral(
                "UPDATE employees SET id = ?, is_resigned = ?, original_id = ?, identity = ? WHERE id = ?"),
            {newId, qint64(1), originalId, QStringLiteral("已离职"), oldId});
        // Leave records hold their own copy of the employee's name, so the mark for having left is
        // written into each of them along with the new id. The new edited_at makes
        // getLeaveRecordsChangedOn list them under the day of the resignation.
        execSql(db,
                QStringLiteral("UPDATE leave_records SET employee_id = ?, employee_name = ?, edited_at = ? "
                               "WHERE employee_id = ?"),
                {newId, QString(name + QStringLiteral("(已离职)")), nowText(clock), oldId});
        for (const OwnedConfig& config : kOwnedConfig) {
            // The list is moved whether it has a mirror or not; the mirror only decides whether
            // the new text is reported in the outcome.
            if (auto text = moveOwnedEntries(db, config, oldId, newId); text && config.mirror)
                outcome.mirrors.append({config.mirror, *text});
        }
        transaction.commit();
        return outcome;
    };
    co_return co_await run<ResignationOutcome>(std::move(job));
}

// Finds the letter that follows the greatest one in use for this id. With LZ001A and LZ001B
// stored, the id 001 gets C; with none stored it gets A. A gap is not filled: when only A and C
// exist, the answer is D.
QCoro::Task<QString> DatabaseService::getNextResignedIdSuffix(QString id)
{
    return run<QString>([id](QSqlDatabase& db) {
        const QString prefix = QStringLiteral("LZ") + id;
        // The prefix is compared as it is (case and the characters "%" and "_" included):
        // only ids of the form prefix + one character decide the letter. Resigned ids of
        // employees whose own id merely begins with this one (LZ0012A for 0012 when 001
        // resigns) would otherwise decide it and could give an id that exists already.
        const QList<Row> rows =
            selectRows(db, QStringLiteral("SELECT id FROM employees WHERE substr(id, 1, length(?)) = ?"),
                       {prefix, prefix});
        std::optional<QString> greatest;
        for (const Row& row : rows) {
            const QString taken = row.textOr(QStringLiteral("id"), {});
            // The statement also returns longer ids that begin with the prefix, and the length
            // test drops them. The remaining ids are equally long and differ in their last
            // character only, so comparing the texts compares the letters.
            if (taken.size() == prefix.size() + 1 && taken.startsWith(prefix) &&
                (!greatest || taken > *greatest))
                greatest = taken;
        }
        if (greatest)
            return QString(QChar(char16_t(greatest->back().unicode() + 1)));
        return QStringLiteral("A");
    });
}

// Stores the whole list in one transaction, so a failure at any employee leaves the table as it
// was. A row with the same key is replaced.
QCoro::Task<void> DatabaseService::batchInsertEmployees(QList<Employee> employees)
{
    return run<void>([employees](QSqlDatabase& db) {
        SqlTransaction transaction(db);
        corvane::ColumnWriter writer(db, kInsertOrReplace, kEmployees, schema::employees().columnNames());
        // One bit for each column, all of them set: four columns would give (1 << 4) - 1 = 15,
        // binary 1111. Since all columns are given, a replaced employee keeps no value of the old
        // row.
        constexpr quint32 every = (1u << schema::EmployeeColumnCount) - 1;
        for (const Employee& employee : employees) {
            Employee::Columns columns = employee.toColumns();
            writer.add(columns, every);
        }
        // Rows that the writer still holds have to go out before the commit to be part of the
        // transaction.
        writer.flush();
        transaction.commit();
    });
}

QCoro::Task<void> DatabaseService::insertDefaultEmployees()
{
    return run<void>([](QSqlDatabase& db) {
        // Any existing employee stops the insertion, so calling this again does not put the
        // samples among real entries.
        if (!selectRows(db, QStringLiteral("SELECT * FROM employees")).isEmpty())
            return;
        struct Sample {
            const char* id;
            const char* name;
            const char* gender;
            const char* department;
            const char* position;
            const char* identity;
            const char* politicalStatus;
            const char* workStartDate;
        };
        const Sample samples[] = {
            {"EMP001", "张三", "男", "技术部", "软件工程师", "员工", "群众", "2020-01-15"},
            {"EMP002", "李四", "女", "人事部", "人事专员", "员工", "党员", "2019-03-20"},
            {"EMP003", "王五", "男", "财务部", "会计", "员工", "团员", "2021-06-10"},
        };
        RowWriter writer(db, QStringLiteral("INSERT OR IGNORE"), kEmployees);
        for (const Sample& sample : samples) {
            Row row;
            row.set(QStringLiteral("id"), QString::fromUtf8(sample.id));
            row.set(QStringLiteral("name"), QString::fromUtf8(sample.name));
            row.set(QStringLiteral("gender"), QString::fromUtf8(sample.gender));
            row.set(QStringLiteral("department"), QString::fromUtf8(sample.department));
            row.set(QStringLiteral("position"), QString::fromUtf8(sample.position));
            row.set(QStringLiteral("identity"), QString::fromUtf8(sample.identity));
            row.set(QStringLiteral("political_status"), QString::fromUtf8(sample.politicalStatus));
            row.set(QStringLiteral("work_start_date"), QString::fromUtf8(sample.workStartDate));
            row.set(QStringLiteral("break_months"), QVariant(qint64(0)));
            writer.write(row);
        }
    });
}

QCoro::Task<int> DatabaseService::deleteAllEmployees()
{
    return run<int>([](QSqlDatabase& db) { return execCount(db, QStringLiteral("DELETE FROM employees")); });
}

// --- leave records ---

QCoro::Task<QList<LeaveRecord>> DatabaseService::getAllLeaveRecords()
{
    return run<QList<LeaveRecord>>(
        [clock = _clock](QSqlDatabase& db) { return readAllLeaveRecordsCounted(db, clock); });
}

// The optional `counted` is called once, before the first visit. For a file its number comes from
// a separate count just before the rows are read, so it is fit for sizing and progress but is no
// promise; for the server it is the size of the finished list. Both callbacks run on the worker
// thread.
QCoro::Task<void> DatabaseService::visitAllLeaveRecords(std::function<void(LeaveRecord&&)> visit,
                                                        std::function<void(qsizetype)> counted)
{
    return run<void>(
        [visit = std::move(visit), counted = std::move(counted), clock = _clock](QSqlDatabase& db) {
            if (!corvane::onServer(db)) {
                if (counted) {
                    corvane::SqliteStatement count(db, QStringLiteral("SELECT COUNT(*) FROM leave_records"));
                    counted(count.step() ? qsizetype(count.value(0).toLongLong()) : 0);
                }
                // A file's rows are visited as they are decoded, so this way holds one record at a
                // time and not the whole list.
                visitLeaveRecords(db, kAllLeaveRecords, {}, clock, visit);
                return;
            }
            // The server's rows come streamed and decoded on the pool, and are put in the file's
            // order here (ties in key order, records without a creation time last): the server
            // would sort every row before it sent the first. The list is held while it is visited.
            QList<LeaveRecord> records = readAllLeaveRecordsCounted(db, clock);
            if (counted)
                counted(records.size());
            for (LeaveRecord& record : records)
                visit(std::move(record));
        });
}

namespace {

// The records that may have a day from the first bound date to before the second. Plain date
// texts compare as their dates do; the range comes first, so that only the records outside
// it are tested for their form.
const QString kBetween =
    QStringLiteral(" FROM leave_records WHERE (end_date >= ? AND start_date < ?) OR NOT (start_date GLOB "
                   "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND end_date GLOB "
                   "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')");
// The same on the server, whose pattern test is a regular expression.
const QString kServerBetween =
    QStringLiteral(" FROM leave_records WHERE (end_date >= ? AND start_date < ?) OR NOT (start_date ~ "
                   "'^[0-9]{4}-[0-9]{2}-[0-9]{2}$' AND end_date ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$')");

// The values stand in the order of the marks in both conditions: the end date is compared with
// `first`, the start date with `next`, which is itself outside the range. With 2024-01-01 and
// 2024-02-01, a leave from 2023-12-30 to 2024-01-02 is selected and one that starts on 2024-02-01
// is not.
QVariantList betweenValues(QDate first, QDate next)
{
    return {first.toString(Qt::ISODate), next.toString(Qt::ISODate)};
}

// The text of a count column, or `absent` for NULL; TypeError for another kind.
QString countText(const corvane::SqliteStatement& statement, int column, corvane::TextPool& pool,
                  const QString& absent)
{
    switch (statement.columnType(column)) {
    case SQLITE_TEXT: {
        const std::string_view bytes = statement.columnBytes(column);
        return pool.text(bytes.data(), qsizetype(bytes.size()));
    }
    case SQLITE_NULL:
        return absent;
    default:
        throw corvane::TypeError(
            corvane::typeMismatchMessage(statement.columnName(column), QStringLiteral("文本")));
    }
}

// A count column's date as LeaveRecord reads it: NULL is the present moment.
corvane::Moment countDate(const corvane::SqliteStatement& statement, int column, corvane::KnownMoments& known,
                          const corvane::Clock& clock)
{
    switch (statement.columnType(column)) {
    case SQLITE_TEXT: {
        const std::string_view bytes = statement.columnBytes(column);
        // Looked up by the raw bytes, before anything is converted, because the same dates come
        // again in row after row. Only texts that could be parsed are kept, so an unreadable one
        // raises each time it is met.
        if (const corvane::Moment* moment = known.find(bytes))
            return *moment;
        const std::optional<corvane::Moment> moment = corvane::parseIsoMoment(bytes);
        if (!moment)
            throw corvane::FormatError(
                corvane::isoFormatMessage(QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))));
        known.keep(bytes, *moment);
        return *moment;
    }
    case SQLITE_NULL:
        return clock.now();
    default:
        throw corvane::TypeError(
            corvane::typeMismatchMessage(statement.columnName(column), QStringLiteral("文本")));
    }
}

} // namespace

// Records whose dates are not in the plain form are visited wherever their days lie, because the
// statement cannot compare them. The visitor therefore has to check the range itself.
QCoro::Task<void> DatabaseService::visitLeaveRecordsBetween(QDate first, QDate next,
                                                            std::function<void(LeaveRecord&&)> visit)
{
    static const QString sql =
        QStringLiteral("SELECT *") + kBetween + QStringLiteral(" ORDER BY created_at DESC");
    static const QString serverSql =
        QStringLiteral("SELECT *") + kServerBetween + QStringLiteral(" ORDER BY created_at DESC, id");
    return run<void>(
        [values = betweenValues(first, next), visit = std::move(visit), clock = _clock](QSqlDatabase& db) {
            visitLeaveRecords(db, corvane::onServer(db) ? serverSql : sql, values, clock, visit);
        });
}

QCoro::Task<void>
DatabaseService::visitLeaveCountsBetween(QDate first, QDate next,
                                         std::function<void(const LeaveCountColumns&)> visit)
{
    // The order of this list fixes the column numbers used below, from 0 for the id to 6 for the
    // days; a change here has to be made there as well. No ORDER BY follows, so the rows come in
    // no set order.
    static const QString columns =
        QStringLiteral("SELECT id, leave_type, start_date, start_period, end_date, end_period, days");
    static const QString sql = columns + kBetween;
    static const QString serverSql = columns + kServerBetween;
    return run<void>(
        [values = betweenValues(first, next), visit = std::move(visit), clock = _clock](QSqlDatabase& db) {
            // The periods assumed for NULL: a start without one begins in the morning and an end
            // without one lasts through the afternoon, so such a record covers its first and last
            // day in full.
            static const QString morning = QStringLiteral("上午");
            static const QString afternoon = QStringLiteral("下午");
            static const QString empty = QStringLiteral("");
            corvane::SqliteStatement statement(db, corvane::onServer(db) ? serverSql : sql);
            statement.bind(values);
            // Types and periods repeat from row to row, and so do the days of a year.
            corvane::TextPool types;
            corvane::TextPool periods;
            corvane::KnownMoments starts;
            corvane::KnownMoments ends;
            // One object is filled again for each row and passed by reference. A visitor that
            // wants to keep something has to copy it before it returns.
            LeaveCountColumns row;
            while (statement.step()) {
                if (statement.columnType(0) != SQLITE_INTEGER)
                    throw corvane::TypeError(
                        corvane::typeMismatchMessage(QStringLiteral("id"), QStringLiteral("整数")));
                row.key = statement.columnInteger(0);
                row.leaveType = countText(statement, 1, types, empty);
                row.startDate = countDate(statement, 2, starts, clock);
                row.startPeriod = countText(statement, 3, periods, morning);
                row.endDate = countDate(statement, 4, ends, clock);
                row.endPeriod = countText(statement, 5, periods, afternoon);
                // SQLite types each value and not the column, so a number of days can be stored as
                // an integer or as a real; both are accepted. NULL counts as zero days, and a text
                // raises instead of being read as a number.
                switch (statement.columnType(6)) {
                case SQLITE_FLOAT:
                    row.days = statement.columnReal(6);
                    break;
                case SQLITE_INTEGER:
                    row.days = double(statement.columnInteger(6));
                    break;
                case SQLITE_NULL:
                    row.days = 0;
                    break;
                default:
                    throw corvane::TypeError(
                        corvane::typeMismatchMessage(QStringLiteral("days"), QStringLiteral("数字")));
                }
                visit(row);
            }
        });
}

namespace {

// Whether the type and date filters may pick the index that SQLite uses for the search.
enum class FilterIndex { Allowed, NotUsed };

// The type and date filters of a leave-record search, appended to `condition`.

void appendTypeAndDateFilters(const LeaveRecordQuery& query, QString& condition, QVariantList& values,
                              FilterIndex index = FilterIndex::Allowed,
                              corvane::SqlDialect dialect = corvane::SqlDialect::Sqlite)
{
    // A unary plus keeps a term off SQLite's indexes: one employee's few rows are found by
    // the id, not among every record of the type and period. The server's planner weighs
    // both by their statistics and has no such plus for texts.
    const QString column = index == FilterIndex::Allowed || dialect == corvane::SqlDialect::Server
                               ? QString()
                               : QStringLiteral("+");
    // An empty list filters nothing, just like an absent one. Two types give " AND leave_type IN
    // (?,?)", with one value appended for each mark, in the same order.
    if (query.leaveTypes && !query.leaveTypes->isEmpty()) {
        QStringList marks;
        marks.fill(QStringLiteral("?"), query.leaveTypes->size());
        condition += QStringLiteral(" AND ") + column + QStringLiteral("leave_type IN (") +
                     marks.join(QLatin1Char(',')) + QLatin1Char(')');
        for (const QString& type : *query.leaveTypes)
            values.append(type);
    }
    // Selects by overlap, which is why the start of the search is compared with the record's end
    // and the end of the search with its start. A search from 10 to 20 May finds a leave from 8 to
    // 12 May. Either bound may be missing, which leaves that side open.
    if (query.startDate) {
        condition += QStringLiteral(" AND ") + column + QStringLiteral("end_date >= ?");
        values.append(query.startDate->dateText());
    }
    if (query.endDate) {
        condition += QStringLiteral(" AND ") + column + QStringLiteral("start_date <= ?");
        values.append(query.endDate->dateText());
    }
}

// Equal creation times in the file's stored order: on the server the key stands in for it.
QString newestFirst(const QString& key, corvane::SqlDialect dialect)
{
    // Continues an ORDER BY expression that the caller has already written, hence the leading
    // space: on the server "lr.created_at" becomes "lr.created_at DESC, lr.id".
    return dialect == corvane::SqlDialect::Server ? QStringLiteral(" DESC, ") + key : QStringLiteral(" DESC");
}

// The LEFT JOIN keeps records whose employee is not in the table, with NULL in the four employee
// columns. Filters may name a column without its table only while the other table has none of that
// name, or the statement becomes ambiguous. The condition goes into the statement as it stands, so
// it must hold marks, with the values bound apart.
QString leaveRecordSearch(const QString& condition, corvane::SqlDialect dialect)
{
    return QStringLiteral("SELECT lr.*, e.gender, e.position, e.identity, e.political_status\n"
                          "FROM leave_records lr\n"
                          "LEFT JOIN employees e ON lr.employee_id = e.id\n"
                          "WHERE ") +
           condition + QStringLiteral("\nORDER BY lr.created_at") +
           newestFirst(QStringLiteral("lr.id"), dialect);
}

} // namespace

std::pair<QString, QVariantList> DatabaseService::leaveRecordsStatement(const LeaveRecordQuery& query,
                                                                        corvane::SqlDialect dialect)
{
    // A condition that is true for all rows, so each filter can be appended with " AND " without
    // asking whether it is the first. With no filter set, all records are selected.
    QString condition = QStringLiteral("1=1");
    QVariantList values;
    if (query.employeeId && !query.employeeId->isEmpty()) {
        condition += QStringLiteral(" AND ") + corvane::likeMark(dialect, QStringLiteral("employee_id"));
        // The percent signs make this a search for a part of the id: 12 also finds 0123.
        // ownLeaveRecordsStatement is the one that compares the whole id.
        values.append(QString(QLatin1Char('%') + *query.employeeId + QLatin1Char('%')));
    }
    if (query.employeeName && !query.employeeName->isEmpty()) {
        condition += QStringLiteral(" AND ") + corvane::likeMark(dialect, QStringLiteral("employee_name"));
        values.append(QString(QLatin1Char('%') + *query.employeeName + QLatin1Char('%')));
    }
    appendTypeAndDateFilters(query, condition, values, FilterIndex::Allowed, dialect);
    return {leaveRecordSearch(condition, dialect), values};
}

QList<LeaveRecord> DatabaseService::readLeaveRecordsMatching(const QSqlDatabase& db,
                                                             const LeaveRecordQuery& query,
                                                             const corvane::Clock& clock)
{
    const auto [sql, values] = leaveRecordsStatement(query, corvane::dialectOf(db));
    return corvane::readLeaveRecordsInParallel(db, sql, values, clock);
}

QCoro::Task<QList<LeaveRecord>> DatabaseService::queryLeaveRecords(LeaveRecordQuery query)
{
    return run<QList<LeaveRecord>>([query = std::move(query), clock = _clock](QSqlDatabase& db) {
        return readLeaveRecordsMatching(db, query, clock);
    });
}

// The last search and its answer. Only jobs on the worker thread read and write the contents, one
// at a time, so there is no lock. An empty stamp means that nothing usable is kept.
struct DatabaseService::KeptSearch {
    std::optional<corvane::ChangeStamp> stamp;
    QString sql;
    QVariantList values;
    QList<LeaveRecord> records;
};

// Answers a repeated search from memory as long as the database has not changed. The statement is
// built before the job is posted, from the service's own server flag, since there is no connection
// on this side to ask for the dialect; its text and values then serve as the key of the kept
// answer.
QCoro::Task<QList<LeaveRecord>> DatabaseService::queryLeaveRecordsKept(LeaveRecordQuery query)
{
    auto [sql, values] =
        leaveRecordsStatement(query, onServer() ? corvane::SqlDialect::Server : corvane::SqlDialect::Sqlite);
    return run<QList<LeaveRecord>>([kept = _keptSearch, sql = std::move(sql), values = std::move(values),
                                    clock = _clock](QSqlDatabase& db) {
        // Taken before the rows are read. A commit that arrives during the read then leaves the
        // kept list with the older stamp, and the next search reads again; a stamp taken
        // afterwards would hide that commit.
        const corvane::ChangeStamp stamp = corvane::ChangeStamp::of(db);
        // All three have to match: the same state of the database, the same statement and the same
        // values. The returned QList shares its data with the kept one, so a hit copies no
        // records.
        if (kept->stamp == stamp && kept->sql == sql && kept->values == values)
            return kept->records;
        // Cleared first and set again last. If the read throws in between, the stamp stays empty,
        // the comparison above fails, and a half-replaced entry is not given out.
        kept->stamp.reset();
        kept->records = corvane::readLeaveRecordsInParallel(db, sql, values, clock);
        kept->sql = sql;
        kept->values = values;
        kept->stamp = stamp;
        return kept->records;
    });
}

// Selects one employee's records by the whole id, with the type and date filters held back from
// SQLite's choice of index: the filter reads " AND +end_date >= ?" there. The id has to be the
// first value, as its mark comes first in the condition.
std::pair<QString, QVariantList> DatabaseService::ownLeaveRecordsStatement(const QString& employeeId,
                                                                           const LeaveRecordQuery& filters,
                                                                           corvane::SqlDialect dialect)
{
    QString condition = corvane::equalsNoCaseMark(dialect, QStringLiteral("lr.employee_id"));
    QVariantList values{employeeId};
    appendTypeAndDateFilters(filters, condition, values, FilterIndex::NotUsed, dialect);
    return {leaveRecordSearch(condition, dialect), values};
}

QList<LeaveRecord> DatabaseService::readOwnLeaveRecords(const QSqlDatabase& db, const QString& employeeId,
                                                        const LeaveRecordQuery& filters,
                                                        const corvane::Clock& clock)
{
    const auto [sql, values] = ownLeaveRecordsStatement(employeeId, filters, corvane::dialectOf(db));
    return readLeaveRecords(db, sql, values, clock);
}

QCoro::Task<QList<LeaveRecord>> DatabaseService::queryOwnLeaveRecords(QString employeeId,
                                                                      LeaveRecordQuery filters)
{
    return run<QList<LeaveRecord>>(
        [employeeId = std::move(employeeId), filters = std::move(filters), clock = _clock](QSqlDatabase& db) {
            return readOwnLeaveRecords(db, employeeId, filters, clock);
        });
}

// A record belongs to the day of its last edit, and to the day of its creation only while it has
// none. One created on the 1st and edited on the 5th is found for the 5th and not for the 1st. The
// sorting uses the same choice of moment, and the day is bound twice because the condition has two
// marks.
QCoro::Task<QList<LeaveRecord>> DatabaseService::getLeaveRecordsChangedOn(QDate day)
{
    const QString dayText = corvane::dateText(day);
    return run<QList<LeaveRecord>>([dayText, clock = _clock](QSqlDatabase& db) {
        const corvane::SqlDialect dialect = corvane::dialectOf(db);
        return readLeaveRecords(
            db,
            QStringLiteral("SELECT lr.*, e.gender, e.position, e.identity, e.political_status\n"
                           "FROM leave_records lr\n"
                           "LEFT JOIN employees e ON lr.employee_id = e.id\n"
                           "WHERE ((lr.edited_at IS NOT NULL AND ") +
                corvane::dayOf(dialect, QStringLiteral("lr.edited_at")) +
                QStringLiteral(" = ?) OR (lr.edited_at IS NULL AND ") +
                corvane::dayOf(dialect, QStringLiteral("lr.created_at")) +
                QStringLiteral(" = ?))\nORDER BY COALESCE(lr.edited_at, lr.created_at)") +
                newestFirst(QStringLiteral("lr.id"), dialect),
            {dayText, dayText}, clock);
    });
}

QCoro::Task<qint64> DatabaseService::insertLeaveRecord(LeaveRecord record)
{
    // Posted to the worker itself and not to the connection, because the version check and the
    // repair of the structure are the worker's methods.
    return valueOf<qint64, DatabaseWorker>(
        &DatabaseService::postRaw, [record, clock = _clock](DatabaseWorker& worker) {
            try {
                // Brings an older database up to date before the insert; batchInsertLeaveRecords
                // ties the columns edited_by and edited_at to version 4 as well. A failure here is
                // only logged: the insert is still tried, and if it cannot work its own exception
                // reaches the caller.
                if (worker._getDatabaseVersion() < 4)
                    worker._ensureDatabaseStructure();
            } catch (const std::exception& error) {
                corvane::consoleLine(QStringLiteral("插入前版本检查异常: ") + corvane::errorText(error));
            }
            return writeNewLeaveRecord(worker.database(), record, clock);
        });
}

// Replaces whatever creation time the record carries with the present one, whereas the batch keeps
// a time it is given. With an id that the key rule accepts, an existing record of that key is
// replaced; otherwise the database assigns a key.
qint64 DatabaseService::writeNewLeaveRecord(QSqlDatabase& db, const LeaveRecord& record,
                                            const corvane::Clock& clock)
{
    Row row = record.toMap();
    row.set(QStringLiteral("created_at"), nowText(clock));
    applyKeyRule(row);
    return RowWriter(db, kInsertOrReplace, kLeaveRecords).write(row);
}

QCoro::Task<int> DatabaseService::updateLeaveRecord(LeaveRecord record, std::optional<QString> editorUsername)
{
    return run<int>([record, editorUsername, clock = _clock](QSqlDatabase& db) {
        return writeLeaveRecordEdit(db, record, editorUsername, clock);
    });
}

// With an editor given, the name and the present time overwrite the edit fields of the record.
// Without one, the row is written as the record's map has it and no new edit is noted.
int DatabaseService::writeLeaveRecordEdit(QSqlDatabase& db, const LeaveRecord& record,
                                          const std::optional<QString>& editorUsername,
                                          const corvane::Clock& clock)
{
    Row row = record.toMap();
    if (editorUsername) {
        row.set(QStringLiteral("edited_by"), *editorUsername);
        row.set(QStringLiteral("edited_at"), nowText(clock));
    }
    if (!corvane::onServer(db))
        return corvane::updateRow(db, kLeaveRecords, row, QStringLiteral("id = ?"), {record.id});
    // SQLite compares the integer key with the text as a number when it is one, and matches
    // nothing otherwise; the server's typed key takes a number only.
    bool number = false;
    // "12" gives the key 12; "abc" clears the flag, and the result is then zero changed rows
    // without asking the server.
    const qint64 id = record.id.toLongLong(&number);
    if (!number)
        return 0;
    return corvane::updateRow(db, kLeaveRecords, row, QStringLiteral("id = ?"), {id});
}

QCoro::Task<int> DatabaseService::deleteLeaveRecord(qint64 id)
{
    return run<int>([id](QSqlDatabase& db) {
        return execCount(db, QStringLiteral("DELETE FROM leave_records WHERE id = ?"), {id});
    });
}

// Stores the list in one transaction, with a bit mask per record that says which columns it has.
// The version is asked before the transaction begins and decides for the whole batch whether the
// editor columns are written.
QCoro::Task<void> DatabaseService::batchInsertLeaveRecords(QList<LeaveRecord> records)
{
    return postRaw([records, clock = _clock](DatabaseWorker& worker) {
        QSqlDatabase& db = worker.database();
        // Stands when the version cannot be read. It lies above the limit of 4 tested below, so
        // the editor columns are then kept.
        int level = 6;
        try {
            level = worker._getDatabaseVersion();
        } catch (const std::exception& error) {
            corvane::consoleLine(QStringLiteral("获取数据库版本失败，使用默认版本: ") +
                                 corvane::errorText(error));
        }
        SqlTransaction transaction(db);
        corvane::ColumnWriter writer(db, kInsertOrReplace, kLeaveRecords,
                                     schema::leaveRecords().columnNames());
        // The records without a creation moment get the batch's, asked of the clock once: a
        // local-time read per record costs more than its insert.
        std::optional<QString> batchNow;
        for (const LeaveRecord& record : records) {
            quint32 present = 0;
            LeaveRecord::Columns columns = record.toColumns(&present);
            QVariant& createdAt = columns[schema::LeaveCreatedAt];
            // The bit is tested first, because the cast takes the value to be a QString, which an
            // absent column does not hold. A present but empty text counts as no creation time.
            if (!(present & (1u << schema::LeaveCreatedAt)) ||
                static_cast<const QString*>(createdAt.constData())->isEmpty()) {
                if (!batchNow)
                    batchNow = nowText(clock);
                createdAt = *batchNow;
                // The value alone is not enough: the column counts as given only with its bit set.
                present |= 1u << schema::LeaveCreatedAt;
            }
            // An id that gives no key loses its bit, so the column is left out for this record and
            // the database assigns the key.
            if (!applyKeyRule(columns[schema::LeaveId]))
                present &= ~(1u << schema::LeaveId);
            if (level < 4) {
                // Clears two bits and leaves the others alone: for columns at positions 2 and 3
                // the mask would be the inverse of binary 1100.
                present &= ~((1u << schema::LeaveEditedBy) | (1u << schema::LeaveEditedAt));
                corvane::consoleLine(QStringLiteral("数据库版本低于4，移除edited_by和edited_at字段"));
            }
            writer.add(columns, present);
        }
        // What the writer still holds goes out inside the transaction. An exception anywhere
        // before the commit leaves none of the batch stored.
        writer.flush();
        transaction.commit();
    });
}

QCoro::Task<int> DatabaseService::deleteAllLeaveRecords()
{
    return run<int>(
        [](QSqlDatabase& db) { return execCount(db, QStringLiteral("DELETE FROM leave_records")); });
}

// --- key-value table ---

QCoro::Task<std::optional<QString>> DatabaseService::getSystemConfig(QString key)
{
    // A key without a value comes back as an empty optional, which callers can tell apart from a
    // stored empty text.
    return run<std::optional<QString>>(
        [key](QSqlDatabase& db) { return corvane::selectConfigValue(db, key); });
}

QCoro::Task<qint64> DatabaseService::setSystemConfig(QString key, QString value)
{
    return run<qint64>([key, value](QSqlDatabase& db) { return corvane::writeConfigValue(db, key, value); });
}

// --- clearing ---

QCoro::Task<void> DatabaseService::clearAllData(ClearRows rows)
{
    // Capturing this service is possible because its destructor waits until the worker has run the
    // jobs already queued, so the object is still there when the job reports its steps.
    return postRaw([this, rows = std::move(rows)](DatabaseWorker& worker) {
        worker.clearAllData(rows, [this](const char* step) { writeStep(step); });
    });
}

// May be called while a job is running. The hook is held through a shared pointer, so replacing it
// does not destroy one that is being called at that moment; an empty hook removes the present one.
void DatabaseService::setWriteStepHook(corvane::WriteStepHook hook)
{
    std::shared_ptr<const corvane::WriteStepHook> held;
    if (hook)
        held = std::make_shared<const corvane::WriteStepHook>(std::move(hook));
    const std::lock_guard guard(_writeStepLock);
    _writeStepHook = std::move(held);
}

// Copies the pointer under the lock and calls the hook after releasing it. A hook can therefore
// set another hook without locking itself out, and a slow one does not hold up setWriteStepHook.
void DatabaseService::writeStep(const char* step) const
{
    std::shared_ptr<const corvane::WriteStepHook> hook;
    {
        const std::lock_guard guard(_writeStepLock);
        hook = _writeStepHook;
    }
    if (hook)
        (*hook)(step);
}
