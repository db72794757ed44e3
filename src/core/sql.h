#pragma once

#include <optional>

#include "core/errors.h"
#include "core/row.h"
#include "core/server_copy.h"
#include "core/sqlite_statement.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace corvane {

// A write the database refuses whatever the row holds: a read-only file, a full disk, an
// input/output error. A bulk write stops at the first one instead of trying every row.
class StoreUnwritableError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// Small helpers over QSqlQuery used by every job that runs on the database worker.
// Failures raise DatabaseError with the driver's text; values are always bound.
//
// The program's SQL is SQLite's. A connection may also be to the database server (Qt's
// QPSQL driver); the few forms the server spells differently are chosen here and in the
// callers that ask onServer(). "?" marks work on both (the driver numbers them).

// Whether the connection is to the database server rather than a SQLite file.
bool onServer(const QSqlDatabase& db);
enum class SqlDialect { Sqlite, Server };
SqlDialect dialectOf(const QSqlDatabase& db);
// SQLite's `expression LIKE ?` (ASCII letters without regard to case, "%" and "_" the only
// wildcards, no escape character) in the dialect.
QString likeMark(SqlDialect dialect, const QString& expression);
// SQLite's `expression = ? COLLATE NOCASE` (ASCII letters folded) in the dialect; on the
// server it is the expression of the case-folded id index.
QString equalsNoCaseMark(SqlDialect dialect, const QString& expression);
// SQLite's date(expression) of a stored moment text ("yyyy-MM-ddTHH:mm:ss..."): its day.
QString dayOf(SqlDialect dialect, const QString& expression);
// The server form of SQLite's NOCASE folding of a text expression: lower() under the "C"
// collation folds ASCII letters only, whatever the database's own collation.
QString serverCaseFolded(const QString& expression);
// After rows were written with their own ids: the server's identity of `table` continues
// one past the largest id, or past the last id it gave if that is larger, as SQLite's
// AUTOINCREMENT does. Nothing on SQLite.
void resyncIdentity(const QSqlDatabase& db, const QString& table);
QString serverResyncIdentityStatement(const QString& table, const QString& column);

// The message of a failed call: SQLite's text when the driver has it; the server's message
// without its severity, context and state when the server refused a statement.
QString sqlErrorText(const QSqlError& error);

// Prepares the statement or raises.
QSqlQuery prepareQuery(const QSqlDatabase& db, const QString& sql);

// Binds text at a position. A null QString is bound as "" (the driver would bind NULL,
// which breaks NOT NULL columns and turns "" into NULL).
void bindText(QSqlQuery& query, int index, const QString& text);
// Binds a value as the driver stores it: text through bindText, every integer kind as
// qint64 (never as double), reals as double, a null QVariant as NULL.
void bindValue(QSqlQuery& query, int index, const QVariant& value);
void bindValues(QSqlQuery& query, const QVariantList& values);

// Executes a prepared query or raises.
void execQuery(QSqlQuery& query);
// Prepares, binds and executes one statement.
QSqlQuery execSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// The same, giving the count of changed rows.
int execCount(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// The current row: NULL as a null QVariant, integers as qint64, reals as double, the
// rest as QString.
Row readRow(const QSqlQuery& query);
// Every remaining row; the query is finished afterwards.
QList<Row> readRows(QSqlQuery& query);
QList<Row> selectRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// The key-value table, for jobs that already run on the worker: the value text of a key
// (none when the key has no row), and an INSERT OR REPLACE giving the row id.
std::optional<QString> selectConfigValue(const QSqlDatabase& db, const QString& key);
qint64 writeConfigValue(const QSqlDatabase& db, const QString& key, const QString& value);

// The column names of a table in their order (PRAGMA table_info).
QStringList tableColumns(const QSqlDatabase& db, const QString& table);

// An exclusive transaction issued as statements. Rolls back unless committed. On the server
// every such transaction first takes one transaction-scoped lock, so the program's writing
// transactions run one after another across every clerk's program, as SQLite's exclusive
// lock makes them run on one file: a check and the write it allows see the same data.
class SqlTransaction {
public:
    explicit SqlTransaction(const QSqlDatabase& db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;
    void commit();

private:
    QSqlDatabase _db;
    bool _done = false;
};

// The keys of the rows in one pending group of a replacing writer on the server. The server
// refuses an ON CONFLICT DO UPDATE statement that meets one key twice, where SQLite's INSERT
// OR REPLACE lets the later row win: a group ends before a row whose key it already holds, so
// each statement meets a key once and the later row still wins. Inactive elsewhere.
class GroupKeys {
public:
    // Whether `key` is in the group already; otherwise it is added. Never for a NULL key.
    bool clashes(const QVariant& key);
    void clear() { _seen.clear(); }

private:
    friend GroupKeys groupKeysFor(const QSqlDatabase& db, const QString& verb);
    bool _active = false;
    std::set<QString> _seen;
};
GroupKeys groupKeysFor(const QSqlDatabase& db, const QString& verb);
// Runs one step of a transaction so that its failure undoes that step alone and the
// transaction goes on. SQLite undoes a failed statement by itself; the server aborts the
// whole transaction, so there the step runs inside a savepoint of its own.
void runStepAlone(const QSqlDatabase& db, const std::function<void()>& step);

// Writes rows into one table with "<verb> INTO table (columns) VALUES (?, ...)", each value
// bound. One prepared statement per column set (and group size), reused for every row.
class RowWriter {
public:
    RowWriter(const QSqlDatabase& db, QString verb, QString table);
    // Writes one row now and gives its rowid.
    qint64 write(const Row& row);
    // Bulk form: rows that follow each other with the same columns are written together,
    // several to one statement, in the order added. flush() writes what is still pending;
    // call it before committing (rows still pending when the writer goes are dropped).
    void add(Row row);
    void flush();

private:
    QSqlQuery& statement(const QStringList& columns, int rows);
    void writePending();

    QSqlDatabase _db;
    QString _verb;
    QString _table;
    bool _explicitIds = false;
    GroupKeys _keys;
    QString _keyColumn;
    std::map<std::pair<QStringList, int>, std::unique_ptr<QSqlQuery>> _statements;
    QStringList _pendingColumns;
    std::vector<Row> _pending;
};

// Writes rows given as values by column position (the columns named at construction) into
// one table with "<verb> INTO table (...) VALUES (...)": the columns whose bit is set in a
// row's mask are written. Rows that follow each other with the same mask go several to one
// statement; one prepared statement per mask and group size, reused for every group. On the
// server they are copied, with the verb's meaning; nothing else may use the connection
// between the first add() and flush().
class CopySender;

class ColumnWriter {
public:
    ColumnWriter(const QSqlDatabase& db, QString verb, QString table, QStringList columns);
    ~ColumnWriter();
    ColumnWriter(const ColumnWriter&) = delete;
    ColumnWriter& operator=(const ColumnWriter&) = delete;
    // Takes the values of the set columns (they are moved out).
    void add(std::span<QVariant> values, quint32 mask);
    // Writes what is still pending; call it before committing.
    void flush();

private:
    SqliteStatement& statement(quint32 mask, int rows);
    void writeGroup();
    // On the server the rows go through COPY: straight into the table where the verb
    // resolves no conflict, else into a temporary table and from it with the verb's clause.
    void addOnServer(std::span<QVariant> values, quint32 mask);
    void beginCopy(quint32 mask);
    void sendRows();
    void endCopy();

    QSqlDatabase _db;
    QString _verb;
    QString _table;
    QStringList _columns;
    std::map<std::pair<quint32, int>, std::unique_ptr<SqliteStatement>> _statements;
    bool _server = false;
    std::unique_ptr<CopyIn> _copy;
    // Sends the open copy's full chunks while the next are encoded; ends before the copy.
    std::unique_ptr<CopySender> _sender;
    QByteArray _copyRows;
    QStringList _copyColumns;
    QString _copyConflict; // the clause of the open copy; empty: straight into the table
    int _copyKey = -1;     // where the clause replaces rows: the key's place in the mask's columns
    std::unordered_set<size_t> _copiedKeys;
    bool _explicitIds = false; // the open copy carries ids: resync the identity after it
    quint32 _pendingMask = 0;
    int _pendingRows = 0;
    std::vector<QVariant> _pending;
};

// "UPDATE table SET c1 = ?, ... WHERE <where>" with the row's columns, then whereValues.
int updateRow(const QSqlDatabase& db, const QString& table, const Row& row, const QString& where,
              const QVariantList& whereValues);

} // namespace corvane
