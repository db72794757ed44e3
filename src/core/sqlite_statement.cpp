#include "core/sqlite_statement.h"

#include "core/errors.h"
#include "core/text_pool.h"

#include <QByteArray>
#include <QSqlDriver>

#include <sqlite3.h>

namespace corvane {

QVariant storedForm(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return QVariant(qint64(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    default:
        return QVariant(value.toString());
    }
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("数据库连接不可用"));
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection)
        throw DatabaseError(QStringLiteral("数据库连接不可用"));
    return connection;
}

SqliteStatement::SqliteStatement(const QSqlDatabase& db, const QString& sql)
    : _db(sqliteHandle(db))
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(_db, text.constData(), int(text.size()), &_statement, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(_db));
        sqlite3_finalize(_statement);
        throw DatabaseError(message);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(_statement);
}

void SqliteStatement::fail() const
{
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(_db)));
}

void SqliteStatement::bind(int index, const QVariant& value)
{
    const int at = index + 1;
    const int kind = value.metaType().id();
    if (value.isNull() && kind != QMetaType::QString) {
        if (sqlite3_bind_null(_statement, at) != SQLITE_OK)
            fail();
        return;
    }
    // The stored kinds are bound in place; any other value in its stored form, a temporary
    // that SQLite copies.
    const bool storedKind = kind == QMetaType::QString || kind == QMetaType::QByteArray ||
                            kind == QMetaType::Double || kind == QMetaType::LongLong;
    const QVariant converted = storedKind ? QVariant() : storedForm(value);
    const QVariant& stored = storedKind ? value : converted;
    const auto keep = storedKind ? SQLITE_STATIC : SQLITE_TRANSIENT;
    int status = SQLITE_OK;
    switch (stored.metaType().id()) {
    case QMetaType::QString: {
        // A null text is bound as "", as the driver path does: NOT NULL text columns take it.
        const QString& text = *static_cast<const QString*>(stored.constData());
        status = text.isNull()
                     ? sqlite3_bind_text(_statement, at, "", 0, SQLITE_STATIC)
                     : sqlite3_bind_text16(_statement, at, text.utf16(), int(text.size() * 2), keep);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(stored.constData());
        status = bytes.isNull()
                     ? sqlite3_bind_null(_statement, at)
                     : sqlite3_bind_blob(_statement, at, bytes.constData(), int(bytes.size()), keep);
        break;
    }
    case QMetaType::Double:
        status = sqlite3_bind_double(_statement, at, stored.toDouble());
        break;
    default:
        status = sqlite3_bind_int64(_statement, at, stored.toLongLong());
    }
    if (status != SQLITE_OK)
        fail();
}

void SqliteStatement::bind(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i, values.at(i));
}

bool SqliteStatement::step()
{
    const int status = sqlite3_step(_statement);
    if (status == SQLITE_ROW)
        return true;
    if (status == SQLITE_DONE)
        return false;
    // The message goes with the failed step; reset() would replace it.
    const QString message = QString::fromUtf8(sqlite3_errmsg(_db));
    sqlite3_reset(_statement);
    throw DatabaseError(message);
}

void SqliteStatement::execute()
{
    while (step()) {
    }
    reset();
}

void SqliteStatement::reset()
{
    sqlite3_reset(_statement);
    sqlite3_clear_bindings(_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(_statement);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(_statement, column));
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(_statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(_statement, column));
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(_statement, column);
        return QVariant(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(_statement, column)));
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(_statement, column)));
    }
    }
}

QVariant SqliteStatement::value(int column, TextPool& pool) const
{
    if (sqlite3_column_type(_statement, column) != SQLITE_TEXT)
        return value(column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    return QVariant(pool.text(text, sqlite3_column_bytes(_statement, column)));
}

int SqliteStatement::columnType(int column) const
{
    return sqlite3_column_type(_statement, column);
}

qint64 SqliteStatement::columnInteger(int column) const
{
    return sqlite3_column_int64(_statement, column);
}

double SqliteStatement::columnReal(int column) const
{
    return sqlite3_column_double(_statement, column);
}

std::string_view SqliteStatement::columnBytes(int column) const
{
    // The pointer first, then the size: asking for the text may convert the value.
    const void* data = sqlite3_column_type(_statement, column) == SQLITE_BLOB
                           ? sqlite3_column_blob(_statement, column)
                           : static_cast<const void*>(sqlite3_column_text(_statement, column));
    const int size = sqlite3_column_bytes(_statement, column);
    return data ? std::string_view(static_cast<const char*>(data), size_t(size)) : std::string_view();
}

} // namespace corvane
