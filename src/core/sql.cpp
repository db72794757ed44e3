#include "core/sql.h"

#include "core/errors.h"

#include <QSqlError>
#include <QSqlRecord>

namespace corvane {

QString sqlErrorText(const QSqlError& error)
{
    // SQLite's own message names the cause ("attempt to write a readonly database"); Qt's
    // part only says which call failed ("Unable to fetch row").
    if (!error.databaseText().isEmpty())
        return error.databaseText();
    return error.driverText().isEmpty() ? error.text() : error.driverText();
}

namespace {

// SQLite's primary result codes of a store that takes no write at all.
constexpr int kReadOnly = 8;
constexpr int kIoError = 10;
constexpr int kFull = 13;
constexpr int kCannotOpen = 14;

[[noreturn]] void raise(const QSqlError& error)
{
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
    return execSql(db, QStringLiteral("INSERT OR REPLACE INTO system_config (key, value) VALUES (?, ?)"),
                   {key, value})
        .lastInsertId()
        .toLongLong();
}

QStringList tableColumns(const QSqlDatabase& db, const QString& table)
{
    // PRAGMA takes no bound parameters; callers pass one of the program's table names.
    QStringList names;
    for (const Row& row : selectRows(db, QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
        names.append(row.textOr(QStringLiteral("name"), {}));
    return names;
}

SqlTransaction::SqlTransaction(const QSqlDatabase& db)
    : _db(db)
{
    execSql(_db, QStringLiteral("BEGIN EXCLUSIVE"));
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
QString insertStatement(const QString& verb, const QString& table, const QStringList& columns, int rows)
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

} // namespace

RowWriter::RowWriter(const QSqlDatabase& db, QString verb, QString table)
    : _db(db)
    , _verb(std::move(verb))
    , _table(std::move(table))
{
}

QSqlQuery& RowWriter::statement(const QStringList& columns, int rows)
{
    const auto key = std::make_pair(columns, rows);
    auto it = _statements.find(key);
    if (it == _statements.end()) {
        const QString sql = insertStatement(_verb, _table, columns, rows);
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
    return query.lastInsertId().toLongLong();
}

void RowWriter::add(Row row)
{
    if (!_pending.empty() && !hasColumns(row, _pendingColumns))
        flush();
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
}

void RowWriter::writePending()
{
    QSqlQuery& query = statement(_pendingColumns, int(_pending.size()));
    int index = 0;
    for (const Row& row : _pending)
        for (const auto& [column, value] : row)
            bindValue(query, index++, value);
    _pending.clear();
    execQuery(query);
}

ColumnWriter::ColumnWriter(const QSqlDatabase& db, QString verb, QString table, QStringList columns)
    : _db(db)
    , _verb(std::move(verb))
    , _table(std::move(table))
    , _columns(std::move(columns))
{
}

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
        const QString sql = insertStatement(_verb, _table, names, rows);
        it = _statements.emplace(key, std::make_unique<SqliteStatement>(_db, sql)).first;
    }
    return *it->second;
}

void ColumnWriter::add(std::span<QVariant> values, quint32 mask)
{
    if (_pendingRows > 0 && mask != _pendingMask)
        flush();
    _pendingMask = mask;
    for (size_t i = 0; i < values.size(); ++i) {
        if (mask & (1u << i))
            _pending.push_back(std::move(values[i]));
    }
    if (++_pendingRows == kRowsPerStatement)
        flush();
}

void ColumnWriter::flush()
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
