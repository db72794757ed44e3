/*
 * Runs one SQL statement on a connection borrowed from Qt, calling the SQLite or PostgreSQL C
 * library directly and hiding which of them is behind it. The constructor picks the backend:
 * SQLite compiles the text at once, while the server form keeps the text and its values until
 * something first asks for a result. The order of use is bind, step until it gives false, read
 * columns while a row is current, then reset before the next round of values. Column types from
 * the server are mapped onto SQLite's type codes, so callers read both backends through one set of
 * accessors. The connection must outlive the statement, which holds its raw handle.
 */
#include "core/sqlite_statement.h"

#include "core/errors.h"
#include "core/server_copy.h"
#include "core/server_types.h"
#include "core/sql.h"
#include "core/text_pool.h"

#include <QByteArray>
#include <QSqlDriver>

#include <postgresql/libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <vector>

namespace corvane {

using namespace server_types;

// Reduces a value to the few kinds the bind code handles: qint64, double, text, bytes or an
// invalid QVariant for null. A bool true becomes the integer 1, and a type outside the list, such
// as a date, becomes its toString() text.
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

// Gives null when there is no driver or when the handle's type name differs from the one asked
// for. That comparison is what makes the untyped cast below valid, so typeName must be spelled
// exactly as the driver registers it.
void* driverHandle(const QSqlDatabase& db, const char* typeName)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    // The driver's handle is a pointer held by value.
    return *static_cast<void* const*>(handle.constData());
}

// Raises instead of giving null, so the constructor can use the result unchecked. The Qt driver
// still owns the connection; it must not be closed here.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    auto* connection = static_cast<sqlite3*>(driverHandle(db, "sqlite3*"));
    if (!connection)
        throw DatabaseError(QStringLiteral("数据库连接不可用"));
    return connection;
}

// The server half of a statement: parameters in text form plus the whole result of one execution.
// Stepping only moves `row` through that result, with no further exchange with the server.
struct SqliteStatement::OnServer {
    pg_conn* connection = nullptr;
    QByteArray sql;
    std::vector<QByteArray> values; // a null QByteArray is NULL
    pg_result* result = nullptr;
    // -1 stands before the first row, so the first increment in step() lands on row 0; after the
    // last row it rests at the row count.
    int row = -1;

    ~OnServer() { clear(); }
    void clear()
    {
        if (result)
            PQclear(result);
        result = nullptr;
        row = -1;
    }
    bool isNull(int column) const { return PQgetisnull(result, row, column) != 0; }
    std::string_view bytes(int column) const
    {
        return {PQgetvalue(result, row, column), size_t(PQgetlength(result, row, column))};
    }
    // Answers with SQLite's type codes so that value() and the column readers can branch alike for
    // both backends. Exact numerics count as floats, and a type not listed here is handed over as
    // text.
    int kind(int column) const
    {
        if (isNull(column))
            return SQLITE_NULL;
        switch (PQftype(result, column)) {
        case kInt8:
        case kInt2:
        case kInt4:
        case kBool:
            return SQLITE_INTEGER;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return SQLITE_FLOAT;
        case kBytea:
            return SQLITE_BLOB;
        default:
            return SQLITE_TEXT;
        }
    }
    // Results arrive as text, so a boolean is the letter t or f and becomes 1 or 0, while "42" is
    // parsed to 42. A NULL has empty text, which leaves the initial 0, the same answer SQLite
    // gives for a NULL read as an integer.
    qint64 integer(int column) const
    {
        const std::string_view text = bytes(column);
        if (!text.empty() && (text.front() == 't' || text.front() == 'f'))
            return text.front() == 't' ? 1 : 0;
        qint64 value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    double real(int column) const
    {
        const std::string_view text = bytes(column);
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    // Drops the previous result, then sends the text and its parameters in one call. The pointers
    // refer into `values`, which must stay unchanged until the call returns. A null pointer is how
    // libpq is told of NULL, so an empty but non-null QByteArray remains an empty text.
    void run()
    {
        clear();
        std::vector<const char*> pointers;
        pointers.reserve(values.size());
        for (const QByteArray& value : values)
            pointers.push_back(value.isNull() ? nullptr : value.constData());
        // The null type array leaves the server to infer parameter types from the statement. The
        // final 0 asks for results in text format, which integer() and real() depend on for
        // parsing.
        pg_result* made = PQexecParams(connection, sql.constData(), int(values.size()), nullptr,
                                       pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = made ? PQresultStatus(made) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            raiseServerFailure(made ? PQresultErrorMessage(made) : PQerrorMessage(connection), made);
        result = made;
    }
};

namespace {

// "?" marks numbered as the server wants them ($1, $2, ...); marks inside quotes stay.
QByteArray numberedMarks(const QString& sql)
{
    QByteArray text;
    int next = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            text += QString(c).toUtf8();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            text += char(c.unicode());
        } else if (c == u'?') {
            text += '$' + QByteArray::number(++next);
        } else {
            text += QString(c).toUtf8();
        }
    }
    return text;
}

} // namespace

SqliteStatement::SqliteStatement(const QSqlDatabase& db, const QString& sql)
{
    // Nothing is sent here, so an error in the SQL shows up at the first step() or column query on
    // the server, but already in this constructor on SQLite.
    if (db.driverName() == QLatin1String("QPSQL")) {
        _server = std::make_unique<OnServer>();
        _server->connection = serverHandle(db);
        _server->sql = numberedMarks(sql);
        return;
    }
    _db = sqliteHandle(db);
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(_db, text.constData(), int(text.size()), &_statement, nullptr) != SQLITE_OK) {
        // The message is copied out before finalizing. The finalize has to happen here because a
        // constructor that throws gets no destructor call.
        const QString message = QString::fromUtf8(sqlite3_errmsg(_db));
        sqlite3_finalize(_statement);
        throw DatabaseError(message);
    }
}

SqliteStatement::~SqliteStatement()
{
    if (_statement)
        sqlite3_finalize(_statement);
}

void SqliteStatement::fail() const
{
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(_db)));
}

// Indexes count from 0 on both backends. On SQLite, text and bytes may be bound without a copy, so
// the caller's value must stay alive and unchanged until the statement has been stepped through
// and reset or the mark is bound again.
void SqliteStatement::bind(int index, const QVariant& value)
{
    if (_server) {
        // Marks may be bound in any order: the list grows to fit, and a skipped position holds a
        // null QByteArray, which is sent as NULL.
        if (size_t(index) >= _server->values.size())
            _server->values.resize(size_t(index) + 1);
        const int kind = value.metaType().id();
        QByteArray& text = _server->values[size_t(index)];
        if (kind == QMetaType::QString) {
            text = static_cast<const QString*>(value.constData())->toUtf8();
            if (text.isNull())
                text = QByteArray(""); // as on SQLite: a null text is ""
        } else if (value.isNull()) {
            text = QByteArray();
        } else if (kind == QMetaType::Double) {
            // Seventeen significant digits are enough for a double to survive the trip through
            // text unchanged; 0.1 is sent as 0.10000000000000001.
            text = QByteArray::number(value.toDouble(), 'g', 17);
        } else if (kind == QMetaType::QByteArray) {
            text = value.toByteArray();
        } else {
            const QVariant stored = storedForm(value);
            text = stored.metaType().id() == QMetaType::LongLong ? QByteArray::number(stored.toLongLong())
                   : stored.metaType().id() == QMetaType::Double
                       ? QByteArray::number(stored.toDouble(), 'g', 17)
                       : stored.toString().toUtf8();
        }
        return;
    }
    // SQLite numbers its parameters from 1.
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
    // SQLITE_STATIC makes SQLite keep the caller's pointer, saving a copy per value. `converted`
    // dies when this function returns, so its data needs SQLITE_TRANSIENT; otherwise the statement
    // would later read freed memory.
    const auto keep = storedKind ? SQLITE_STATIC : SQLITE_TRANSIENT;
    int status = SQLITE_OK;
    switch (stored.metaType().id()) {
    case QMetaType::QString: {
        // A null text is bound as "", as the driver path does: NOT NULL text columns take it.
        const QString& text = *static_cast<const QString*>(stored.constData());
        // The length is in bytes, two per UTF-16 unit: "abc" is passed as 6.
        status = text.isNull()
                     ? sqlite3_bind_text(_statement, at, "", 0, SQLITE_STATIC)
                     : sqlite3_bind_text16(_statement, at, text.utf16(), int(text.size() * 2), keep);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(stored.constData());
        // A QVariant holding a null QByteArray need not be null itself, so it can get past the
        // earlier check and is turned into NULL here.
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

// True means a row is current and its columns can be read; false means the statement has finished.
bool SqliteStatement::step()
{
    if (_server) {
        // The statement is sent only while there is no result, so a columnCount() made beforehand
        // does not execute it twice. reset() discards the result and thereby allows another run.
        if (!_server->result)
            _server->run();
        if (++_server->row < PQntuples(_server->result))
            return true;
        // Holds the position at the end, so further calls keep giving false without the counter
        // climbing.
        _server->row = PQntuples(_server->result);
        return false;
    }
    const int status = sqlite3_step(_statement);
    if (status == SQLITE_ROW)
        return true;
    if (status == SQLITE_DONE)
        return false;
    // The message goes with the failed step; reset() would replace it.
    const QString message = QString::fromUtf8(sqlite3_errmsg(_db));
    // Makes the statement usable again after the failure; its bindings stay in place, since
    // sqlite3_reset does not touch them.
    sqlite3_reset(_statement);
    throw DatabaseError(message);
}

// Steps to the end and discards rows the statement may give, so it suits writes. The reset
// afterwards also clears the bindings: each mark must be bound again before the next execution.
void SqliteStatement::execute()
{
    while (step()) {
    }
    reset();
}

void SqliteStatement::reset()
{
    if (_server) {
        _server->clear();
        _server->values.clear();
        return;
    }
    sqlite3_reset(_statement);
    // A separate call because sqlite3_reset keeps bindings. Clearing them also drops pointers to
    // caller-owned text, and a mark left unbound in the next round is NULL instead of an old
    // value.
    sqlite3_clear_bindings(_statement);
}

int SqliteStatement::columnCount() const
{
    if (_server) {
        // On the server this executes the statement, including its writes, so the values must be
        // bound before asking. The result is kept and step() then starts from its first row.
        if (!_server->result)
            _server->run(); // the columns are known once it has run
        return PQnfields(_server->result);
    }
    return sqlite3_column_count(_statement);
}

QString SqliteStatement::columnName(int column) const
{
    if (_server) {
        if (!_server->result)
            _server->run();
        return QString::fromUtf8(PQfname(_server->result, column));
    }
    return QString::fromUtf8(sqlite3_column_name(_statement, column));
}

// Needs a current row, that is, a step() that gave true. Text and blobs are copied into the
// QVariant, so it stays valid after the next step or reset.
QVariant SqliteStatement::value(int column) const
{
    if (_server) {
        switch (_server->kind(column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant(_server->integer(column));
        case SQLITE_FLOAT:
            return QVariant(_server->real(column));
        default: {
            const std::string_view bytes = _server->bytes(column);
            return QVariant(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
        }
        }
    }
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

// Differs from the plain form only for text, which is obtained from the pool; the other kinds go
// through value(column).
QVariant SqliteStatement::value(int column, TextPool& pool) const
{
    if (_server) {
        if (_server->kind(column) != SQLITE_TEXT)
            return value(column);
        const std::string_view bytes = _server->bytes(column);
        return QVariant(pool.text(bytes.data(), int(bytes.size())));
    }
    if (sqlite3_column_type(_statement, column) != SQLITE_TEXT)
        return value(column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    return QVariant(pool.text(text, sqlite3_column_bytes(_statement, column)));
}

int SqliteStatement::columnType(int column) const
{
    if (_server)
        return _server->kind(column);
    return sqlite3_column_type(_statement, column);
}

// A server float is parsed as a real and then truncated, because reading its text as an integer
// would stop at the first character that is not a digit: "1e+15" would give 1.
qint64 SqliteStatement::columnInteger(int column) const
{
    if (_server)
        return _server->kind(column) == SQLITE_FLOAT ? qint64(_server->real(column))
                                                     : _server->integer(column);
    return sqlite3_column_int64(_statement, column);
}

// Integer kinds pass through integer() so that a boolean's "t" becomes 1.0; parsed as a real it
// would give 0.
double SqliteStatement::columnReal(int column) const
{
    if (_server)
        return _server->kind(column) == SQLITE_INTEGER ? double(_server->integer(column))
                                                       : _server->real(column);
    return sqlite3_column_double(_statement, column);
}

// Gives a view without copying. The memory belongs to the statement, so the view must be used
// before the next step() or reset(). NULL and an empty value both come out as an empty view;
// columnType() tells them apart.
std::string_view SqliteStatement::columnBytes(int column) const
{
    if (_server)
        return _server->isNull(column) ? std::string_view() : _server->bytes(column);
    // The pointer first, then the size: asking for the text may convert the value.
    const void* data = sqlite3_column_type(_statement, column) == SQLITE_BLOB
                           ? sqlite3_column_blob(_statement, column)
                           : static_cast<const void*>(sqlite3_column_text(_statement, column));
    const int size = sqlite3_column_bytes(_statement, column);
    return data ? std::string_view(static_cast<const char*>(data), size_t(size)) : std::string_view();
}

} // namespace corvane
