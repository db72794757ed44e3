#include "core/server_copy.h"

#include "core/errors.h"
#include "core/sql.h"
#include "core/sqlite_statement.h"

#include <QLocale>

#include <postgresql/libpq-fe.h>

namespace corvane {

pg_conn* serverHandle(const QSqlDatabase& db)
{
    auto* connection = static_cast<pg_conn*>(driverHandle(db, "pg_conn*"));
    if (!connection)
        throw DatabaseError(QStringLiteral("数据库连接不可用"));
    return connection;
}

bool serverRefusesEveryWrite(QStringView sqlState)
{
    return sqlState.startsWith(QLatin1String("53")) || sqlState == QLatin1String("25006");
}

void raiseServerFailure(const char* message, pg_result* failed)
{
    // The server's primary message alone: its "ERROR:" prefix, context lines and code would
    // break the texts the program puts around it. libpq's own message may run over indented
    // lines: it becomes one line.
    const char* state = failed ? PQresultErrorField(failed, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = failed ? PQresultErrorField(failed, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString text = QString::fromUtf8(primary != nullptr ? primary : message).simplified();
    const QString code = state ? QString::fromLatin1(state) : QString();
    if (failed)
        PQclear(failed);
    if (serverRefusesEveryWrite(code))
        throw StoreUnwritableError(text);
    throw DatabaseError(text);
}

void appendCopyField(QByteArray& line, QStringView text)
{
    // Runs without an escape go on whole. No reserve here: it would size the line to this
    // field exactly, and a line of many fields would be copied again at every one.
    const QByteArray utf8 = text.toUtf8();
    const char* at = utf8.constData();
    const char* const end = at + utf8.size();
    while (at < end) {
        const char* run = at;
        while (at < end && *at != '\\' && *at != '\t' && *at != '\n' && *at != '\r')
            ++at;
        line.append(run, at - run);
        if (at == end)
            break;
        switch (*at++) {
        case '\\':
            line.append("\\\\", 2);
            break;
        case '\t':
            line.append("\\t", 2);
            break;
        case '\n':
            line.append("\\n", 2);
            break;
        default:
            line.append("\\r", 2);
        }
    }
}

void appendCopyNull(QByteArray& line)
{
    line.append("\\N", 2);
}

void appendCopyValue(QByteArray& line, const QVariant& value)
{
    const int kind = value.metaType().id();
    if (kind == QMetaType::QString) {
        // A null text is "", as the statements bind it.
        appendCopyField(line, *static_cast<const QString*>(value.constData()));
        return;
    }
    if (value.isNull()) {
        appendCopyNull(line);
        return;
    }
    const QVariant stored = storedForm(value);
    switch (stored.metaType().id()) {
    case QMetaType::LongLong:
        line.append(QByteArray::number(stored.toLongLong()));
        break;
    case QMetaType::Double:
        line.append(QByteArray::number(stored.toDouble(), 'g', QLocale::FloatingPointShortest));
        break;
    case QMetaType::QByteArray:
        appendCopyField(line, QString::fromUtf8(stored.toByteArray()));
        break;
    default:
        appendCopyField(line, stored.toString());
    }
}

namespace {

// Runs the statement that starts a copy; one that starts none raises. A statement that is no
// copy may have started one that is not ours to end.
void startCopy(pg_conn* connection, const QString& sql, ExecStatusType started)
{
    pg_result* start = PQexec(connection, sql.toUtf8().constData());
    if (start == nullptr || PQresultStatus(start) != started)
        raiseServerFailure(start ? PQresultErrorMessage(start) : PQerrorMessage(connection), start);
    PQclear(start);
}

// The outcome of a copy that has ended: the number of rows it moved. A failed copy (or one
// whose connection failed) raises with the server's reason; the failed result is kept for
// its code, and the rest of the copy's results are read.
qint64 copyOutcome(pg_conn* connection, bool connectionFailed)
{
    const QByteArray before = PQerrorMessage(connection);
    pg_result* end = PQgetResult(connection);
    const QByteArray after = PQerrorMessage(connection);
    const QByteArray lost = after.isEmpty() ? before : after;
    const bool ok = !connectionFailed && end != nullptr && PQresultStatus(end) == PGRES_COMMAND_OK;
    const qint64 rows = ok ? QByteArray(PQcmdTuples(end)).toLongLong() : 0;
    const QByteArray reason = end ? QByteArray(PQresultErrorMessage(end)) : QByteArray();
    pg_result* failed = ok ? nullptr : end;
    if (ok)
        PQclear(end);
    while (pg_result* rest = PQgetResult(connection))
        PQclear(rest);
    if (!ok)
        raiseServerFailure(reason.isEmpty() ? lost.constData() : reason.constData(), failed);
    return rows;
}

} // namespace

CopyIn::CopyIn(pg_conn* connection, const QString& sql)
    : _connection(connection)
{
    startCopy(_connection, sql, PGRES_COPY_IN);
}

CopyIn::~CopyIn()
{
    if (_open)
        cancel();
}

void CopyIn::send(QByteArrayView rows)
{
    if (rows.isEmpty())
        return;
    if (PQputCopyData(_connection, rows.constData(), int(rows.size())) != 1) {
        const QByteArray message = PQerrorMessage(_connection);
        cancel();
        raiseServerFailure(message.constData(), nullptr);
    }
}

qint64 CopyIn::finish()
{
    _open = false;
    if (PQputCopyEnd(_connection, nullptr) != 1) {
        const QByteArray message = PQerrorMessage(_connection);
        while (pg_result* rest = PQgetResult(_connection))
            PQclear(rest);
        raiseServerFailure(message.constData(), nullptr);
    }
    return copyOutcome(_connection, false);
}

void CopyIn::cancel()
{
    _open = false;
    PQputCopyEnd(_connection, "cancelled by the client");
    while (pg_result* rest = PQgetResult(_connection))
        PQclear(rest);
}

namespace {

// The binary form's header: its signature, its flags and the length of what follows them.
constexpr qsizetype kBinarySignatureBytes = 11;
constexpr qsizetype kBinaryHeaderBytes = kBinarySignatureBytes + 8;

quint32 bigEndian32(const char* at)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

bool isBinaryTrailer(const char* data, qsizetype size)
{
    return size == 2 && data[0] == char(0xff) && data[1] == char(0xff);
}

} // namespace

CopyOut::CopyOut(pg_conn* connection, const QString& sql, CopyFormat format)
    : _connection(connection)
    , _format(format)
{
    startCopy(_connection, sql, PGRES_COPY_OUT);
}

CopyOut::~CopyOut()
{
    if (_open)
        drain();
}

qsizetype CopyOut::next(std::string& part, qsizetype rows)
{
    qsizetype got = 0;
    while (_open && got < rows) {
        char* buffer = nullptr;
        const int length = PQgetCopyData(_connection, &buffer, 0);
        if (length < 0) {
            // -1: the copy has ended, its outcome in the result; -2: the connection failed.
            _open = false;
            copyOutcome(_connection, length != -1);
            break;
        }
        // Each buffer is one whole row; in the binary form the header comes before the
        // first and the trailer after the last, in buffers of their own or not.
        const char* data = buffer;
        qsizetype size = length;
        if (_format == CopyFormat::Binary && !_headerRead) {
            const qsizetype header =
                size >= kBinaryHeaderBytes
                    ? kBinaryHeaderBytes + qsizetype(bigEndian32(data + kBinaryHeaderBytes - 4))
                    : size + 1;
            if (header > size) {
                PQfreemem(buffer);
                drain();
                throw DatabaseError(QStringLiteral("数据库服务器发来的数据不完整"));
            }
            _headerRead = true;
            data += header;
            size -= header;
        }
        if (size > 0 && !(_format == CopyFormat::Binary && isBinaryTrailer(data, size))) {
            part.append(data, size_t(size));
            ++got;
        }
        PQfreemem(buffer);
    }
    return got;
}

void CopyOut::drain()
{
    _open = false;
    char* buffer = nullptr;
    while (PQgetCopyData(_connection, &buffer, 0) >= 0)
        PQfreemem(buffer);
    while (pg_result* rest = PQgetResult(_connection))
        PQclear(rest);
}

} // namespace corvane
