/*
 * Talks to a PostgreSQL server in two ways: directly through libpq, and through Qt's QPSQL driver
 * in openServerDatabase. On the libpq side each statement first makes sure of a connection, sends
 * its parameters as text and either returns a ServerResult that owns the rows or ends in _fail,
 * which throws. Results may be in text or binary form, and the cell readers decode both. Bulk data
 * goes through copyOut and copyIn, which must bring the COPY to its end before the connection can
 * take another statement; splitCopyLine takes such a text row apart. The password is read anew for
 * each connection and overwritten after use.
 */
#include "services/server_connection.h"

#include "core/server_types.h"
#include "core/sql.h"
#include "core/text.h"

#include <QSqlError>
#include <QStringList>

#include <QtEndian>

#include <postgresql/libpq-fe.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

namespace corvane {

namespace {

using namespace server_types;

// One line: libpq continues a message on an indented line ("...failed: ...\n\tIs the server
// running...?"), which would show as a loose fragment under the first.
QString libpqText(const char* text)
{
    return QString::fromUtf8(text).simplified();
}

// libpq's messages name the host and the user, never the password; this keeps it so
// should one ever quote a connection parameter.
QString withoutSecret(QString message, const QByteArray& secret)
{
    // Replacing an empty text would put the asterisks between all characters of the message.
    if (!secret.isEmpty())
        message.replace(QString::fromUtf8(secret), QStringLiteral("******"));
    return message;
}

void wipe(QByteArray& secret)
{
    // Overwritten first, because clear() alone lets go of the buffer with its characters still in
    // it. The array should not be shared: fill() would then detach and overwrite only its own
    // copy.
    secret.fill('\0');
    secret.clear();
}

// Parameter texts and the pointers libpq reads them through.
struct Parameters {
    std::vector<QByteArray> texts;
    // These point into `texts`, which must stay alive and unchanged until libpq has read them.
    std::vector<const char*> pointers;
};

Parameters parameterTexts(const QVariantList& values)
{
    Parameters parameters;
    parameters.texts.reserve(size_t(values.size()));
    for (const QVariant& value : values) {
        if (value.isNull()) {
            // A null array stands for SQL NULL: the last loop turns it into a null pointer. An
            // empty text that is not null keeps its pointer and is sent as an empty value.
            parameters.texts.emplace_back();
            continue;
        }
        // Every parameter travels in text form, so each supported type is written out as the
        // server would read it in a statement.
        switch (value.metaType().id()) {
        case QMetaType::QString:
            parameters.texts.push_back(value.toString().toUtf8());
            break;
        case QMetaType::QByteArray:
            // Sent in text form without a length, so libpq reads it up to the first zero byte.
            parameters.texts.push_back(value.toByteArray());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            parameters.texts.push_back(QByteArray::number(value.toLongLong()));
            break;
        case QMetaType::Bool:
            // SQLite keeps flags as the integers 0 and 1; so do the tables here.
            parameters.texts.push_back(value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            parameters.texts.push_back(realText(value.toDouble()).toLatin1());
            break;
        default:
            // Thrown while the parameters are being built, so the statement has not been sent.
            throw DatabaseError(QStringLiteral("不支持的参数类型: ") + QString::fromLatin1(value.typeName()));
        }
    }
    for (const QByteArray& text : parameters.texts)
        parameters.pointers.push_back(text.isNull() ? nullptr : text.constData());
    return parameters;
}

// A number in the server's text form, the whole text or a TypeError naming the column.
template <typename T> T parsedText(QByteArrayView text, const QString& column, const QString& kind)
{
    T value{};
    // from_chars ignores the locale and skips no leading spaces. It may stop early without an
    // error, hence the comparison with the end: "12" gives 12, but "12.5" read as an integer stops
    // at the point and raises. An empty text and a number out of range raise as well.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw TypeError(typeMismatchMessage(column, kind));
    return value;
}

template <typename T> T bigEndian(const char* data)
{
    // Binary results come in network byte order: the bytes 00 00 01 02 are 258 as a 32-bit integer
    // on any host.
    return qFromBigEndian<T>(data);
}

} // namespace

// --- ServerResult ---

ServerResult::ServerResult(pg_result* result)
    : _result(result)
{
}

ServerResult::~ServerResult()
{
    if (_result != nullptr)
        PQclear(_result);
}

// The source is left with a null pointer, so that its destructor does not clear the result a
// second time.
ServerResult::ServerResult(ServerResult&& other) noexcept
    : _result(std::exchange(other._result, nullptr))
{
}

ServerResult& ServerResult::operator=(ServerResult&& other) noexcept
{
    // Moving a result onto itself would otherwise clear it and then store the freed pointer again.
    if (this != &other) {
        if (_result != nullptr)
            PQclear(_result);
        _result = std::exchange(other._result, nullptr);
    }
    return *this;
}

int ServerResult::rowCount() const
{
    return PQntuples(_result);
}

int ServerResult::columnCount() const
{
    return PQnfields(_result);
}

QString ServerResult::columnName(int column) const
{
    return QString::fromUtf8(PQfname(_result, column));
}

qint64 ServerResult::affectedRows() const
{
    const char* text = PQcmdTuples(_result);
    // The count comes as text, which is empty for statements that affect no rows by nature;
    // from_chars then fails and leaves the 0.
    qint64 count = 0;
    std::from_chars(text, text + std::strlen(text), count);
    return count;
}

bool ServerResult::isNull(int row, int column) const
{
    return PQgetisnull(_result, row, column) != 0;
}

QByteArrayView ServerResult::bytes(int row, int column) const
{
    // A view into the result's own memory, valid only while this result lives and is not assigned
    // to. A NULL has length 0 just like an empty value; isNull tells them apart.
    return QByteArrayView(PQgetvalue(_result, row, column), PQgetlength(_result, row, column));
}

QString ServerResult::text(int row, int column) const
{
    // NULL becomes a null QString, so a caller can still tell it from an empty text.
    if (isNull(row, column))
        return {};
    // Format 1 is binary. Numbers and flags must be decoded then, while text columns have the same
    // bytes in both forms and fall through to the end.
    if (PQfformat(_result, column) == 1) {
        switch (PQftype(_result, column)) {
        case kBool:
        case kInt2:
        case kInt4:
        case kInt8:
            return QString::number(integer(row, column));
        case kFloat4:
        case kFloat8:
            return realText(real(row, column));
        default:
            break;
        }
    }
    return QString::fromUtf8(bytes(row, column));
}

// Needs a cell that is not NULL. Binary cells are decoded by their column type and text cells
// parsed as a whole, with a TypeError when the text is no integer.
qint64 ServerResult::integer(int row, int column) const
{
    const char* data = PQgetvalue(_result, row, column);
    if (PQfformat(_result, column) == 1) {
        switch (PQftype(_result, column)) {
        case kBool:
            return data[0] != 0 ? 1 : 0;
        case kInt2:
            return bigEndian<qint16>(data);
        case kInt4:
            return bigEndian<qint32>(data);
        case kInt8:
            return bigEndian<qint64>(data);
        case kFloat4:
        case kFloat8:
            // Cuts off the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. integer() and
            // real() call each other here, but without a loop, since real() decodes both float
            // types itself.
            return qint64(real(row, column));
        default:
            break;
        }
    }
    return parsedText<qint64>(QByteArrayView(data, PQgetlength(_result, row, column)), columnName(column),
                              QStringLiteral("整数"));
}

double ServerResult::real(int row, int column) const
{
    const char* data = PQgetvalue(_result, row, column);
    if (PQfformat(_result, column) == 1) {
        switch (PQftype(_result, column)) {
        case kFloat8:
            // The byte order is put right on an integer of the same size, and only then are the
            // bits taken as a floating-point number: 3FF0000000000000 is 1.0.
            return std::bit_cast<double>(bigEndian<quint64>(data));
        case kFloat4:
            return double(std::bit_cast<float>(bigEndian<quint32>(data)));
        default:
            return double(integer(row, column));
        }
    }
    return parsedText<double>(QByteArrayView(data, PQgetlength(_result, row, column)), columnName(column),
                              QStringLiteral("数字"));
}

// --- ServerConnection ---

ServerConnection::ServerConnection(ServerSettings settings)
    : _settings(std::move(settings))
{
    // Connects at once and throws on failure. The destructor does not run for an object whose
    // constructor threw, so _connect releases a failed connection itself.
    _connect();
}

ServerConnection::~ServerConnection()
{
    if (_conn != nullptr)
        PQfinish(_conn);
}

bool ServerConnection::isConnected() const
{
    // PQstatus tells what libpq last knew and sends nothing. A connection the server has dropped
    // can look good until a statement fails on it.
    return _conn != nullptr && PQstatus(_conn) == CONNECTION_OK;
}

void ServerConnection::_connect()
{
    // The old session ends here, and with it its settings, temporary tables and any open
    // transaction.
    if (_conn != nullptr) {
        PQfinish(_conn);
        _conn = nullptr;
    }
    QByteArray password = readServerPassword(_settings);
    // Named variables, because `values` holds bare pointers into them that must last through the
    // connect call.
    const QByteArray host = _settings.host.toUtf8();
    const QByteArray port = QByteArray::number(_settings.port);
    const QByteArray database = _settings.database.toUtf8();
    const QByteArray user = _settings.user.toUtf8();
    // Every parameter given here, so that no PG* variable of the environment and no
    // ~/.pgpass changes where the data goes.
    const std::array<const char*, 10> keys = {"host",
                                              "port",
                                              "dbname",
                                              "user",
                                              "password",
                                              "sslmode",
                                              "connect_timeout",
                                              "client_encoding",
                                              "application_name",
                                              nullptr};
    // Matched to `keys` by position, with a null pointer ending both; a new parameter needs an
    // entry at the same place in each and a larger size. "prefer" tries TLS first and goes on
    // without it if the server offers none.
    const std::array<const char*, 10> values = {host.constData(),
                                                port.constData(),
                                                database.constData(),
                                                user.constData(),
                                                password.constData(),
                                                _settings.requireTls ? "require" : "prefer",
                                                "10",
                                                "UTF8",
                                                "Corvane",
                                                nullptr};
    // The final 0 keeps libpq from expanding the database name as a connection string, so a name
    // containing "=" is taken literally.
    _conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (_conn == nullptr || PQstatus(_conn) != CONNECTION_OK) {
        // The message is complete before the password is wiped and the connection finished:
        // masking needs the first and PQerrorMessage the second. A null connection means that
        // libpq could not allocate one.
        const QString detail =
            _conn != nullptr ? libpqText(PQerrorMessage(_conn)) : QStringLiteral("内存不足");
        const QString message = withoutSecret(
            QStringLiteral("无法连接数据库服务器 %1:%2（数据库 %3）：%4")
                .arg(_settings.host, QString::number(_settings.port), _settings.database, detail),
            password);
        wipe(password);
        if (_conn != nullptr) {
            PQfinish(_conn);
            _conn = nullptr;
        }
        throw ServerError(message, {});
    }
    wipe(password);
    // libpq writes the server's notices ("... does not exist, skipping") to stderr; none of
    // them is for the user.
    PQsetNoticeProcessor(
        _conn, [](void*, const char*) {}, nullptr);
}

// Reconnects only ahead of a statement. One that fails with the connection is not repeated, as it
// may already have taken effect; its error goes to the caller and the next call connects again.
void ServerConnection::_ensureConnected()
{
    if (!isConnected())
        _connect();
}

// Takes ownership of `result`, which may be null, and leaves only by throwing, so callers must not
// use or clear the result afterwards.
void ServerConnection::_fail(const QString& what, pg_result* result)
{
    QString state;
    QString detail;
    if (result != nullptr) {
        // The state and the message are copied into strings before PQclear frees the memory they
        // come from.
        state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        detail = libpqText(primary != nullptr ? primary : PQresultErrorMessage(result));
        PQclear(result);
    }
    if (detail.isEmpty())
        detail = libpqText(PQerrorMessage(_conn));
    // A lost connection gets its own wording, whatever the statement was, so that it does not read
    // as a fault of the statement.
    if (PQstatus(_conn) != CONNECTION_OK)
        throw ServerError(QStringLiteral("与数据库服务器的连接已断开：") + detail, state);
    throw ServerError(what + detail, state);
}

ServerResult ServerConnection::_exec(const QString& sql, const QVariantList& values, int resultFormat)
{
    _ensureConnected();
    const Parameters parameters = parameterTexts(values);
    // The null arguments leave the parameter types for the server to infer and mark all parameters
    // as text. The last argument selects the form of the results, 0 for text and 1 for binary.
    pg_result* result = PQexecParams(_conn, sql.toUtf8().constData(), int(parameters.pointers.size()),
                                     nullptr, parameters.pointers.data(), nullptr, nullptr, resultFormat);
    // A null result counts as a fatal error, so both kinds of failure take the same way through
    // _fail.
    const ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        _fail(QStringLiteral("数据库服务器执行失败："), result);
    return ServerResult(result);
}

ServerResult ServerConnection::exec(const QString& sql, const QVariantList& values)
{
    return _exec(sql, values, 0);
}

ServerResult ServerConnection::execBinary(const QString& sql, const QVariantList& values)
{
    return _exec(sql, values, 1);
}

// `sql` must be a COPY ... TO STDOUT. The view passed to `row` is valid only during that call,
// because the buffer is freed right after it; a callback that keeps the data must copy it.
qint64 ServerConnection::copyOut(const QString& sql, const std::function<void(QByteArrayView line)>& row)
{
    _ensureConnected();
    pg_result* start = PQexec(_conn, sql.toUtf8().constData());
    if (start == nullptr || PQresultStatus(start) != PGRES_COPY_OUT)
        _fail(QStringLiteral("数据库服务器读取失败："), start);
    PQclear(start);
    qint64 rows = 0;
    for (;;) {
        char* buffer = nullptr;
        const int length = PQgetCopyData(_conn, &buffer, 0);
        // Negative stands for both the end of the data and an error; the result fetched after the
        // loop tells which. 0 cannot occur in this blocking mode.
        if (length < 0)
            break;
        // Each buffer is one whole row.
        try {
            row(QByteArrayView(buffer, length));
        } catch (...) {
            // Freed before the draining loop reuses the pointer for the next row.
            PQfreemem(buffer);
            // The rest of the copy is read and dropped, so the connection stays usable.
            while (PQgetCopyData(_conn, &buffer, 0) >= 0)
                PQfreemem(buffer);
            while (pg_result* rest = PQgetResult(_conn))
                PQclear(rest);
            throw;
        }
        PQfreemem(buffer);
        ++rows;
    }
    // The first result carries the verdict on the copy. The others are read until null, as libpq
    // accepts no new command before that.
    pg_result* end = PQgetResult(_conn);
    const bool ok = end != nullptr && PQresultStatus(end) == PGRES_COMMAND_OK;
    while (pg_result* rest = PQgetResult(_conn))
        PQclear(rest);
    if (!ok)
        _fail(QStringLiteral("数据库服务器读取失败："), end);
    PQclear(end);
    return rows;
}

qint64 ServerConnection::copyIn(const QString& sql, const std::function<QByteArray()>& next)
{
    _ensureConnected();
    pg_result* start = PQexec(_conn, sql.toUtf8().constData());
    if (start == nullptr || PQresultStatus(start) != PGRES_COPY_IN)
        _fail(QStringLiteral("数据库服务器写入失败："), start);
    PQclear(start);
    bool sent = true;
    try {
        // An empty chunk marks the end of the data, so `next` must not return one in between.
        // Chunks need not match rows: the server joins them into one stream.
        for (QByteArray chunk = next(); !chunk.isEmpty() && sent; chunk = next())
            sent = PQputCopyData(_conn, chunk.constData(), int(chunk.size())) == 1;
    } catch (...) {
        // The caller's failure: the server drops every row of this copy.
        PQputCopyEnd(_conn, "cancelled by the client");
        // Fetches the error that the cancelled copy leaves behind, so the connection is ready for
        // the next statement before the caller's exception goes on.
        while (pg_result* rest = PQgetResult(_conn))
            PQclear(rest);
        throw;
    }
    if (sent)
        PQputCopyEnd(_conn, nullptr);
    pg_result* end = PQgetResult(_conn);
    const bool ok = sent && end != nullptr && PQresultStatus(end) == PGRES_COMMAND_OK;
    qint64 rows = 0;
    // The temporary takes over `end` and clears it once the count is read. On failure _fail clears
    // it instead, so each path frees it once.
    if (ok)
        rows = ServerResult(end).affectedRows();
    while (pg_result* rest = PQgetResult(_conn))
        PQclear(rest);
    if (!ok)
        _fail(QStringLiteral("数据库服务器写入失败："), end);
    return rows;
}

// --- the COPY text form ---

void splitCopyLine(QByteArrayView line, QList<QByteArray>& fields)
{
    // Emptied first, so a caller can pass the same list for line after line. A row of 7, tab, \N,
    // tab, a\tb gives "7", a null array and an "a" and "b" joined by a real tab.
    fields.clear();
    if (line.endsWith('\n'))
        line.chop(1);
    QByteArray field;
    bool escaped = false; // the field so far holds an escape
    qsizetype start = 0;
    auto finish = [&](qsizetype end) {
        const QByteArrayView raw = line.sliced(start, end - start);
        // Tested on the raw bytes, before escapes are resolved: a stored text of backslash and N
        // arrives with its backslash doubled and so is not taken for NULL.
        if (raw == "\\N") {
            fields.append(QByteArray());
            return;
        }
        if (!escaped) {
            // An empty field must be empty but not null, since a null array already means NULL.
            fields.append(raw.isEmpty() ? QByteArray("") : raw.toByteArray());
            return;
        }
        field.clear();
        for (qsizetype i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            // A lone backslash at the very end has nothing to escape and stays as it is.
            if (c == '\\' && i + 1 < raw.size()) {
                switch (raw[++i]) {
                case 't':
                    c = '\t';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case 'v':
                    c = '\v';
                    break;
                default:
                    // Any other escaped character stands for itself; this is how a doubled
                    // backslash becomes a single one.
                    c = raw[i];
                }
            }
            field.append(c);
        }
        fields.append(field.isEmpty() ? QByteArray("") : field);
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') {
            escaped = true;
            // Steps over the escaped character. After a doubled backslash the second one is
            // skipped, so a tab that follows still ends the field.
            ++i;
        } else if (c == '\t') {
            finish(i);
            start = i + 1;
            escaped = false;
        }
    }
    // The last field has no tab behind it. An empty line therefore gives one empty field, not
    // none.
    finish(line.size());
}

QSqlDatabase openServerDatabase(const ServerSettings& settings, const QString& connectionName,
                                const QString& extraOptions)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    // Qt wants no QSqlDatabase object using a connection when it is removed, so `db` is reset
    // before removeDatabase. Each failure below comes through here, which leaves the name free for
    // another attempt.
    const auto discard = [&db, &connectionName] {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
    };
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    // A Unix socket carries no TLS; over the network the setting asks for it.
    QStringList options{QStringLiteral("connect_timeout=10")};
    if (settings.requireTls && !settings.host.startsWith(u'/'))
        options.append(QStringLiteral("sslmode=require"));
    if (!extraOptions.isEmpty())
        options.append(extraOptions);
    db.setConnectOptions(options.join(u';'));
    QByteArray password;
    try {
        password = readServerPassword(settings);
    } catch (...) {
        discard();
        throw;
    }
    db.setPassword(QString::fromUtf8(password));
    password.fill('\0');
    const bool opened = db.open();
    // Cleared whether or not the open succeeded, so the handle does not keep the password. Opening
    // it again after a close would need the password set anew.
    db.setPassword(QString());
    if (!opened) {
        // The driver's text names the host and the cause, never the password.
        const QString error = sqlErrorText(db.lastError());
        discard();
        throw DatabaseError(QStringLiteral("无法连接数据库服务器: ") + error);
    }
    try {
        // Dates and moments are stored as texts; the session's own settings touch none of
        // them. Messages in the server's words reach the user as they are.
        execSql(db, QStringLiteral("SET client_min_messages = warning"));
    } catch (...) {
        discard();
        throw;
    }
    return db;
}

} // namespace corvane
