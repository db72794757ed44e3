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
    const QByteArray utf8 = text.toUtf8();
    line.reserve(line.size() + utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            line.append("\\\\", 2);
            break;
        case '\t':
            line.append("\\t", 2);
            break;
        case '\n':
            line.append("\\n", 2);
            break;
        case '\r':
            line.append("\\r", 2);
            break;
        default:
            line.append(c);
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

CopyIn::CopyIn(pg_conn* connection, const QString& sql)
    : _connection(connection)
{
    pg_result* start = PQexec(_connection, sql.toUtf8().constData());
    if (start == nullptr || PQresultStatus(start) != PGRES_COPY_IN) {
        _open = false;
        // A statement that is no copy may have started one that is not ours to end.
        raiseServerFailure(start ? PQresultErrorMessage(start) : PQerrorMessage(_connection), start);
    }
    PQclear(start);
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
    pg_result* end = PQgetResult(_connection);
    const bool ok = end != nullptr && PQresultStatus(end) == PGRES_COMMAND_OK;
    const qint64 rows = ok ? QByteArray(PQcmdTuples(end)).toLongLong() : 0;
    const QByteArray message = end ? PQresultErrorMessage(end) : PQerrorMessage(_connection);
    // The failed result is kept for its code; the rest of the copy's results are read.
    pg_result* failed = ok ? nullptr : end;
    if (ok)
        PQclear(end);
    while (pg_result* rest = PQgetResult(_connection))
        PQclear(rest);
    if (!ok)
        raiseServerFailure(message.constData(), failed);
    return rows;
}

void CopyIn::cancel()
{
    _open = false;
    PQputCopyEnd(_connection, "cancelled by the client");
    while (pg_result* rest = PQgetResult(_connection))
        PQclear(rest);
}

} // namespace corvane
