#include "core/sql.h"

#include "core/errors.h"
#include "core/server_copy.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <postgresql/libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace corvane {

namespace {
// The key of the one lock the writing transactions take on the server (any number that no
// other program on the database uses).
constexpr qint64 kServerWriteLock = 7304182651;
} // namespace

bool onServer(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QString serverCaseFolded(const QString& expression)
{
    return QStringLiteral("lower(") + expression + QStringLiteral(" COLLATE \"C\")");
}

SqlDialect dialectOf(const QSqlDatabase& db)
{
    return onServer(db) ? SqlDialect::Server : SqlDialect::Sqlite;
}

QString dayOf(SqlDialect dialect, const QString& expression)
{
    if (dialect == SqlDialect::Sqlite)
        return QStringLiteral("date(") + expression + u')';
    // The stored moments begin with their day; a text of another form has no day.
    return QStringLiteral("(CASE WHEN ") + expression +
           QStringLiteral(" ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}' THEN left(") + expression +
           QStringLiteral(", 10) END)");
}

QString likeMark(SqlDialect dialect, const QString& expression)
{
    if (dialect == SqlDialect::Sqlite)
        return expression + QStringLiteral(" LIKE ?");
    return serverCaseFolded(expression) + QStringLiteral(" LIKE ") +
           serverCaseFolded(QStringLiteral("CAST(? AS TEXT)")) + QStringLiteral(" ESCAPE ''");
}

QString equalsNoCaseMark(SqlDialect dialect, const QString& expression)
{
    if (dialect == SqlDialect::Sqlite)
        return expression + QStringLiteral(" = ? COLLATE NOCASE");
    return serverCaseFolded(expression) + QStringLiteral(" = ") +
           serverCaseFolded(QStringLiteral("CAST(? AS TEXT)"));
}

QString serverResyncIdentityStatement(const QString& table, const QString& column)
{
    // The names are the schema's own constants, not values: nothing to bind. Past the largest
    // id and never back: an id handed before stays used, as AUTOINCREMENT keeps it, and a
    // transaction rolled back after this (setval is never undone) cannot leave the identity
    // behind ids that are stored again.
    return QStringLiteral(
               "SELECT setval(pg_get_serial_sequence('%1', '%2'), GREATEST(COALESCE(max(%2), 0) + 1, "
               "nextval(pg_get_serial_sequence('%1', '%2'))), false) FROM %1")
        .arg(table, column);
}

void resyncIdentity(const QSqlDatabase& db, const QString& table)
{
    if (onServer(db))
        execSql(db, serverResyncIdentityStatement(table, QStringLiteral("id")));
}

namespace {

// The message line of the server's report of an error ("ERROR:  message\nCONTEXT: ...").
QString serverPrimaryMessage(const QString& report)
{
    QString line = report.section(u'\n', 0, 0);
    const qsizetype mark = line.indexOf(QLatin1String(":  "));
    if (mark >= 0)
        line = line.mid(mark + 3);
    return line.trimmed();
}

} // namespace

QString sqlErrorText(const QSqlError& error)
{
    // SQLite's own message names the cause ("attempt to write a readonly database"); Qt's
    // part only says which call failed ("Unable to fetch row").
    // QPSQL hands over the server's whole report of a failed statement ("ERROR:  message",
    // the context lines, "(SQLSTATE)"); the user reads its message alone, as from SQLite.
    if (error.driverText().startsWith(QLatin1String("QPSQL")) && error.nativeErrorCode().size() == 5)
        return serverPrimaryMessage(error.databaseText());
    // A driver's report may run over lines, the later ones indented ("...failed\n\tIs the
    // server running..."): it is shown as one line of text.
    if (!error.databaseText().isEmpty())
        return error.databaseText().simplified();
    return (error.driverText().isEmpty() ? error.text() : error.driverText()).simplified();
}

namespace {

// SQLite's primary result codes of a store that takes no write at all.
constexpr int kReadOnly = 8;
constexpr int kIoError = 10;
constexpr int kFull = 13;
constexpr int kCannotOpen = 14;

[[noreturn]] void raise(const QSqlError& error)
{
    // SQLite's codes are numbers below 10,000; the server's SQLSTATE has five characters.
    const QString native = error.nativeErrorCode();
    if (native.size() == 5 && serverRefusesEveryWrite(native))
        throw StoreUnwritableError(sqlErrorText(error));
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (ok && (code == kReadOnly || code == kIoError || code == kFull || code == kCannotOpen))
        throw StoreUnwritableError(sqlErrorText(error));
    throw DatabaseError(sqlErrorText(error));
}

} // namespace

QSqlQuery prepareQuery(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        raise(query.lastError());
    return query;
}

void bindText(QSqlQuery& query, int index, const QString& text)
{
    query.bindValue(index, text.isNull() ? QStringLiteral("") : text);
}

void bindValue(QSqlQuery& query, int index, const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        if (static_cast<const QString*>(value.constData())->isNull())
            bindText(query, index, QString());
        else
            query.bindValue(index, value); // no copy of the value: bulk inserts bind many
        return;
    case QMetaType::LongLong:
    case QMetaType::Double:
        query.bindValue(index, value);
        return;
    default:
        // Other integer kinds as qint64, a null QVariant as NULL.
        query.bindValue(index, storedForm(value));
    }
}

void bindValues(QSqlQuery& query, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bindValue(query, i, values.at(i));
}

void execQuery(QSqlQuery& query)
{
    if (!query.exec())
        raise(query.lastError());
}

QSqlQuery execSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (values.isEmpty() && onServer(db)) {
        // The driver prepares on the server, which takes no CREATE, BEGIN or SET, and a
        // prepared statement costs two more round trips: a statement without values is sent
        // as it is.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql))
            raise(query.lastError());
        return query;
    }
    QSqlQuery query = prepareQuery(db, sql);
    bindValues(query, values);
    execQuery(query);
    return query;
}

int execCount(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return execSql(db, sql, values).numRowsAffected();
}

Row readRow(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    Row row;
    for (int i = 0; i < record.count(); ++i)
        row.set(record.fieldName(i), storedForm(query.value(i)));
    return row;
}

QList<Row> readRows(QSqlQuery& query)
{
    QList<Row> rows;
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    while (query.next()) {
        Row row;
        for (int i = 0; i < names.size(); ++i)
            row.set(names.at(i), storedForm(query.value(i)));
        rows.append(std::move(row));
    }
    query.finish();
    return rows;
}

QList<Row> selectRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query = execSql(db, sql, values);
    return readRows(query);
}

std::optional<QString> selectConfigValue(const QSqlDatabase& db, const QString& key)
{
    const QList<Row> rows =
        selectRows(db, QStringLiteral("SELECT value FROM system_config WHERE key = ?"), {key});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("value")).toString();
}

qint64 writeConfigValue(const QSqlDatabase& db, const QString& key, const QString& value)
{
    if (onServer(db)) {
        // The server's table has no row id; the key is the row, and the count of rows
        // written (1) stands for SQLite's positive rowid.
        execSql(db,
                QStringLiteral("INSERT INTO system_config (key, value) VALUES (?, ?) "
                               "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value"),
                {key, value});
        return 1;
    }
    return execSql(db, QStringLiteral("INSERT OR REPLACE INTO system_config (key, value) VALUES (?, ?)"),
                   {key, value})
        .lastInsertId()
        .toLongLong();
}

QStringList tableColumns(const QSqlDatabase& db, const QString& table)
{
    QStringList names;
    if (onServer(db)) {
        for (const Row& row :
             selectRows(db,
                        QStringLiteral("SELECT column_name FROM information_schema.columns "
                                       "WHERE table_schema = current_schema() AND table_name = ? "
                                       "ORDER BY ordinal_position"),
                        {table}))
            names.append(row.textOr(QStringLiteral("column_name"), {}));
        return names;
    }
    // PRAGMA takes no bound parameters; callers pass one of the program's table names.
    for (const Row& row : selectRows(db, QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
        names.append(row.textOr(QStringLiteral("name"), {}));
    return names;
}

void runStepAlone(const QSqlDatabase& db, const std::function<void()>& step)
{
    if (!onServer(db)) {
        step();
        return;
    }
    execSql(db, QStringLiteral("SAVEPOINT corvane_step"));
    try {
        step();
    } catch (...) {
        execSql(db, QStringLiteral("ROLLBACK TO SAVEPOINT corvane_step"));
        throw;
    }
    execSql(db, QStringLiteral("RELEASE SAVEPOINT corvane_step"));
}

SqlTransaction::SqlTransaction(const QSqlDatabase& db)
    : _db(db)
{
    if (!onServer(_db)) {
        execSql(_db, QStringLiteral("BEGIN EXCLUSIVE"));
        return;
    }
    execSql(_db, QStringLiteral("BEGIN"));
    try {
        execSql(_db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kServerWriteLock));
    } catch (...) {
        QSqlQuery(_db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

SqlTransaction::~SqlTransaction()
{
    if (_done)
        return;
    QSqlQuery query(_db);
    query.exec(QStringLiteral("ROLLBACK")); // nothing to report from a destructor
}

void SqlTransaction::commit()
{
    execSql(_db, QStringLiteral("COMMIT"));
    _done = true;
}

namespace {

// Rows per multi-row INSERT: fewer statements to run, well below SQLite's variable limit.
constexpr int kRowsPerStatement = 32;

bool hasColumns(const Row& row, const QStringList& columns)
{
    if (row.size() != columns.size())
        return false;
    int i = 0;
    for (const auto& [column, value] : row)
        if (column != columns.at(i++))
            return false;
    return true;
}

// "<verb> INTO <table> (<columns>) VALUES (?, …), …" with one group of marks per row.
QString plainInsertStatement(const QString& verb, const QString& table, const QStringList& columns, int rows)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    const QString group = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList groups;
    groups.fill(group, rows);
    return verb + QStringLiteral(" INTO ") + table + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ") +
           groups.join(QStringLiteral(", "));
}

// A column name as written in a statement, without its quotes.
QString unquoted(const QString& name)
{
    return name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"') ? name.mid(1, name.size() - 2)
                                                                            : name;
}

bool containsColumn(const QStringList& columns, const QString& name)
{
    return std::any_of(columns.begin(), columns.end(),
                       [&name](const QString& c) { return unquoted(c) == name; });
}

// The server's form of SQLite's conflict verbs: "INSERT OR IGNORE" skips a row that breaks
// any unique key, "INSERT OR REPLACE" replaces the row of the same key (the table's key:
// "key" in system_config, else "id"). Empty for a plain INSERT.
QString conflictKey(const QString& table)
{
    return table == QLatin1String("system_config") ? QStringLiteral("key") : QStringLiteral("id");
}

bool replaces(const QString& verb)
{
    return verb.endsWith(QLatin1String("OR REPLACE"));
}

QString serverConflictClause(const QString& verb, const QString& table, const QStringList& columns)
{
    if (verb.endsWith(QLatin1String("OR IGNORE")))
        return QStringLiteral(" ON CONFLICT DO NOTHING");
    if (!replaces(verb))
        return {};
    const QString key = conflictKey(table);
    if (!containsColumn(columns, key))
        return {};
    QStringList assignments;
    for (const QString& column : columns) {
        if (unquoted(column) != key)
            assignments.append(column + QStringLiteral(" = EXCLUDED.") + column);
    }
    if (assignments.isEmpty())
        return QStringLiteral(" ON CONFLICT (") + key + QStringLiteral(") DO NOTHING");
    return QStringLiteral(" ON CONFLICT (") + key + QStringLiteral(") DO UPDATE SET ") +
           assignments.join(QStringLiteral(", "));
}

// "<verb> INTO <table> (<columns>) VALUES (?, …), …" with one group of marks per row, in the
// connection's dialect.
QString insertStatement(const QSqlDatabase& db, const QString& verb, const QString& table,
                        const QStringList& columns, int rows)
{
    if (onServer(db)) {
        return plainInsertStatement(QStringLiteral("INSERT"), table, columns, rows) +
               serverConflictClause(verb, table, columns);
    }
    return plainInsertStatement(verb, table, columns, rows);
}

// Tables whose key the database numbers itself (AUTOINCREMENT, the server's identity).
bool numbersItsRows(const QString& table)
{
    return table != QLatin1String("employees") && table != QLatin1String("system_config");
}

} // namespace

bool GroupKeys::clashes(const QVariant& key)
{
    if (!_active || key.isNull())
        return false;
    return !_seen.insert(key.toString()).second;
}

GroupKeys groupKeysFor(const QSqlDatabase& db, const QString& verb)
{
    GroupKeys keys;
    keys._active = onServer(db) && replaces(verb);
    return keys;
}

RowWriter::RowWriter(const QSqlDatabase& db, QString verb, QString table)
    : _db(db)
    , _verb(std::move(verb))
    , _table(std::move(table))
    , _keys(groupKeysFor(_db, _verb))
    , _keyColumn(conflictKey(_table))
{
}

QSqlQuery& RowWriter::statement(const QStringList& columns, int rows)
{
    const auto key = std::make_pair(columns, rows);
    auto it = _statements.find(key);
    if (it == _statements.end()) {
        QString sql = insertStatement(_db, _verb, _table, columns, rows);
        // The server gives the new row's key back; SQLite's driver reads it after the insert.
        if (rows == 1 && onServer(_db) && numbersItsRows(_table))
            sql += QStringLiteral(" RETURNING id");
        it = _statements.emplace(key, std::make_unique<QSqlQuery>(prepareQuery(_db, sql))).first;
    }
    return *it->second;
}

qint64 RowWriter::write(const Row& row)
{
    QSqlQuery& query = statement(row.columns(), 1);
    int index = 0;
    for (const auto& [column, value] : row)
        bindValue(query, index++, value);
    execQuery(query);
    if (!onServer(_db))
        return query.lastInsertId().toLongLong();
    // A table keyed by a text has no row number on the server: the count of rows written
    // (1, or 0 when a conflict skipped the row) stands for it, as positive as SQLite's rowid.
    qint64 id = numbersItsRows(_table) ? 0 : qint64(query.numRowsAffected());
    if (numbersItsRows(_table) && query.next())
        id = query.value(0).toLongLong();
    query.finish();
    if (containsColumn(row.columns(), QStringLiteral("id")) && numbersItsRows(_table))
        resyncIdentity(_db, _table);
    return id;
}

void RowWriter::add(Row row)
{
    if (!_pending.empty() && !hasColumns(row, _pendingColumns))
        flush();
    if (_keys.clashes(row.value(_keyColumn))) {
        writePending();
        _keys.clashes(row.value(_keyColumn));
    }
    if (_pending.empty())
        _pendingColumns = row.columns();
    _pending.push_back(std::move(row));
    if (int(_pending.size()) == kRowsPerStatement)
        writePending();
}

void RowWriter::flush()
{
    if (!_pending.empty())
        writePending();
    if (_explicitIds) {
        resyncIdentity(_db, _table);
        _explicitIds = false;
    }
}

void RowWriter::writePending()
{
    QSqlQuery& query = statement(_pendingColumns, int(_pending.size()));
    if (onServer(_db) && numbersItsRows(_table) && containsColumn(_pendingColumns, QStringLiteral("id")))
        _explicitIds = true;
    int index = 0;
    for (const Row& row : _pending)
        for (const auto& [column, value] : row)
            bindValue(query, index++, value);
    _pending.clear();
    _keys.clear();
    execQuery(query);
}

// The chunks of one copy sent from a thread of its own, in order, so that the connection
// takes one chunk while the next is encoded: encoding and sending one after the other on the
// worker left the server waiting for rows about as long as it spent storing them. Until
// drain() returns, nothing else may use the connection.
class CopySender {
public:
    explicit CopySender(CopyIn& copy)
        : _copy(copy)
        , _thread([this] { run(); })
    {
    }
    // After the chunk being sent, if any; the chunks still waiting are dropped.
    ~CopySender()
    {
        {
            const std::lock_guard<std::mutex> locked(_lock);
            _stop = true;
        }
        _changed.notify_all();
        _thread.join();
    }
    CopySender(const CopySender&) = delete;
    CopySender& operator=(const CopySender&) = delete;

    // Waits while a few chunks wait already. A failed send before raises here.
    void push(QByteArray chunk)
    {
        std::unique_lock<std::mutex> locked(_lock);
        _changed.wait(locked, [this] { return _waiting.size() < kWaitingChunks || _failure; });
        if (_failure)
            std::rethrow_exception(_failure);
        _waiting.push_back(std::move(chunk));
        _changed.notify_all();
    }
    // Returns when every chunk pushed has been sent, or raises the failure of one.
    void drain()
    {
        std::unique_lock<std::mutex> locked(_lock);
        _changed.wait(locked, [this] { return (_waiting.empty() && !_sending) || _failure; });
        if (_failure)
            std::rethrow_exception(_failure);
    }

private:
    static constexpr size_t kWaitingChunks = 2;

    void run()
    {
        std::unique_lock<std::mutex> locked(_lock);
        for (;;) {
            _changed.wait(locked, [this] { return !_waiting.empty() || _stop; });
            if (_stop)
                return;
            const QByteArray chunk = std::move(_waiting.front());
            _waiting.pop_front();
            _sending = true;
            locked.unlock();
            std::exception_ptr failure;
            try {
                _copy.send(chunk);
            } catch (...) {
                failure = std::current_exception();
            }
            locked.lock();
            _sending = false;
            if (failure) {
                // The copy is cancelled (CopyIn::send): nothing after it is sent.
                _failure = failure;
                _waiting.clear();
            }
            _changed.notify_all();
        }
    }

    CopyIn& _copy;
    std::mutex _lock;
    std::condition_variable _changed;
    std::deque<QByteArray> _waiting;
    bool _sending = false;
    bool _stop = false;
    std::exception_ptr _failure;
    std::thread _thread; // last: it starts once the rest is ready
};

ColumnWriter::ColumnWriter(const QSqlDatabase& db, QString verb, QString table, QStringList columns)
    : _db(db)
    , _verb(std::move(verb))
    , _table(std::move(table))
    , _columns(std::move(columns))
    , _server(onServer(_db))
{
}

ColumnWriter::~ColumnWriter() = default;

SqliteStatement& ColumnWriter::statement(quint32 mask, int rows)
{
    const auto key = std::make_pair(mask, rows);
    auto it = _statements.find(key);
    if (it == _statements.end()) {
        QStringList names;
        for (int i = 0; i < _columns.size(); ++i) {
            if (mask & (1u << i))
                names.append(_columns.at(i));
        }
        const QString sql = plainInsertStatement(_verb, _table, names, rows);
        it = _statements.emplace(key, std::make_unique<SqliteStatement>(_db, sql)).first;
    }
    return *it->second;
}

void ColumnWriter::add(std::span<QVariant> values, quint32 mask)
{
    if (_server) {
        addOnServer(values, mask);
        return;
    }
    if (_pendingRows > 0 && mask != _pendingMask)
        writeGroup();
    _pendingMask = mask;
    for (size_t i = 0; i < values.size(); ++i) {
        if (mask & (1u << i))
            _pending.push_back(std::move(values[i]));
    }
    if (++_pendingRows == kRowsPerStatement)
        writeGroup();
}

void ColumnWriter::flush()
{
    // The copy resyncs the server's identity itself when it carried ids.
    if (_server)
        endCopy();
    else
        writeGroup();
}

void ColumnWriter::writeGroup()
{
    if (_pendingRows == 0)
        return;
    SqliteStatement& statement = this->statement(_pendingMask, _pendingRows);
    // The statement reads the bound texts in place: the values stay until it has run.
    for (size_t i = 0; i < _pending.size(); ++i)
        statement.bind(int(i), _pending[i]);
    _pendingRows = 0;
    try {
        statement.execute();
    } catch (...) {
        _pending.clear();
        throw;
    }
    _pending.clear();
}

namespace {

// The rows of a copy are sent in chunks of about this size: the server stores them while
// the next are encoded, and the whole never sits in memory.
constexpr qsizetype kCopyChunk = 1 << 20;
const QString kCopyStaging = QStringLiteral("corvane_copied_rows");

void execOnServer(pg_conn* connection, const QString& sql)
{
    pg_result* result = PQexec(connection, sql.toUtf8().constData());
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        raiseServerFailure(result ? PQresultErrorMessage(result) : PQerrorMessage(connection), result);
    PQclear(result);
}

} // namespace

void ColumnWriter::beginCopy(quint32 mask)
{
    _copyColumns.clear();
    for (int i = 0; i < _columns.size(); ++i) {
        if (mask & (1u << i))
            _copyColumns.append(_columns.at(i));
    }
    _pendingMask = mask;
    _copyConflict = serverConflictClause(_verb, _table, _copyColumns);
    _copyKey = -1;
    _copiedKeys.clear();
    const QString names = _copyColumns.join(QStringLiteral(", "));
    pg_conn* connection = serverHandle(_db);
    QString target = _table;
    if (!_copyConflict.isEmpty()) {
        // Of the table's columns only the copied ones, with their types; no key, so that
        // the clause meets every conflict when the rows move over.
        execOnServer(connection, QStringLiteral("DROP TABLE IF EXISTS ") + kCopyStaging);
        execOnServer(connection, QStringLiteral("CREATE TEMPORARY TABLE ") + kCopyStaging +
                                     QStringLiteral(" AS SELECT ") + names + QStringLiteral(" FROM ") +
                                     _table + QStringLiteral(" WITH NO DATA"));
        target = kCopyStaging;
        if (_copyConflict.contains(QLatin1String(" DO UPDATE "))) {
            const QString key = conflictKey(_table);
            for (int i = 0; i < _copyColumns.size(); ++i) {
                if (unquoted(_copyColumns.at(i)) == key)
                    _copyKey = i;
            }
        }
    }
    if (numbersItsRows(_table) && containsColumn(_copyColumns, QStringLiteral("id")))
        _explicitIds = true;
    _copy = std::make_unique<CopyIn>(connection, QStringLiteral("COPY ") + target + QStringLiteral(" (") +
                                                     names + QStringLiteral(") FROM STDIN"));
}

void ColumnWriter::addOnServer(std::span<QVariant> values, quint32 mask)
{
    if (_copy && mask != _pendingMask)
        endCopy();
    if (!_copy)
        beginCopy(mask);
    const qsizetype rowStart = _copyRows.size();
    int field = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!(mask & (1u << i)))
            continue;
        if (field > 0)
            _copyRows.append('\t');
        const qsizetype start = _copyRows.size();
        appendCopyValue(_copyRows, values[i]);
        if (field == _copyKey) {
            // One statement may not update a row twice: a key met again in this copy first
            // moves the rows before it over, so that the later row replaces the earlier, as
            // SQLite's REPLACE does. (A hash seen twice by chance only splits the copy.)
            const size_t hash = qHash(QByteArrayView(_copyRows).sliced(start));
            if (!_copiedKeys.insert(hash).second) {
                const QByteArray row = _copyRows.sliced(rowStart);
                _copyRows.truncate(rowStart);
                endCopy();
                beginCopy(mask);
                _copyRows = row;
                _copiedKeys.insert(hash);
            }
        }
        values[i] = QVariant();
        ++field;
    }
    _copyRows.append('\n');
    if (_copyRows.size() >= kCopyChunk)
        sendRows();
}

void ColumnWriter::sendRows()
{
    // A copy of a few rows is sent here; one that fills chunks gets its sender.
    if (!_sender)
        _sender = std::make_unique<CopySender>(*_copy);
    _sender->push(std::move(_copyRows));
    _copyRows = QByteArray();
}

void ColumnWriter::endCopy()
{
    if (!_copy)
        return;
    if (_sender) {
        sendRows();
        _sender->drain();
        _sender.reset();
    } else {
        _copy->send(_copyRows);
    }
    _copyRows.clear();
    _copy->finish();
    _copy.reset();
    if (!_copyConflict.isEmpty()) {
        const QString names = _copyColumns.join(QStringLiteral(", "));
        pg_conn* connection = serverHandle(_db);
        execOnServer(connection, QStringLiteral("INSERT INTO ") + _table + QStringLiteral(" (") + names +
                                     QStringLiteral(") SELECT ") + names + QStringLiteral(" FROM ") +
                                     kCopyStaging + _copyConflict);
        execOnServer(connection, QStringLiteral("DROP TABLE ") + kCopyStaging);
    }
    // Rows that follow without an id get the next one after these, as on SQLite.
    if (_explicitIds) {
        resyncIdentity(_db, _table);
        _explicitIds = false;
    }
}

int updateRow(const QSqlDatabase& db, const QString& table, const Row& row, const QString& where,
              const QVariantList& whereValues)
{
    QStringList assignments;
    QVariantList values;
    for (const auto& [column, value] : row) {
        assignments.append(column + QStringLiteral(" = ?"));
        values.append(value);
    }
    values.append(whereValues);
    return execCount(db,
                     QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                         assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where,
                     values);
}

} // namespace corvane
