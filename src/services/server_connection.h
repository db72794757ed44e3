#pragma once

#include "core/errors.h"
#include "core/server_copy.h"
#include "services/installation_settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

// One connection to the database server over libpq. It owns its connection (one thread
// at a time, as a QSqlDatabase), binds every value as a parameter, and turns every failure
// into a ServerError with the server's own text; the password is read from its file for
// each connect and wiped after it, and no message carries it.

struct pg_conn;
struct pg_result;

namespace corvane {

// A failed connect, statement or copy. sqlState() is the server's five-character code
// ("23505" for a unique violation), empty when the connection failed.
class ServerError : public DatabaseError {
public:
    ServerError(QString message, QString sqlState)
        : DatabaseError(std::move(message))
        , _sqlState(std::move(sqlState))
    {
    }
    const QString& sqlState() const noexcept { return _sqlState; }

private:
    QString _sqlState;
};

// A statement's rows. Values come as text or, from ServerConnection::execBinary, in the
// server's binary form; the readers below read either.
class ServerResult {
public:
    explicit ServerResult(pg_result* result);
    ~ServerResult();
    ServerResult(ServerResult&& other) noexcept;
    ServerResult& operator=(ServerResult&& other) noexcept;
    ServerResult(const ServerResult&) = delete;
    ServerResult& operator=(const ServerResult&) = delete;

    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    // The number of rows an INSERT, UPDATE or DELETE touched.
    qint64 affectedRows() const;

    bool isNull(int row, int column) const;
    // The stored bytes of a text column (UTF-8), with no copy.
    QByteArrayView bytes(int row, int column) const;
    QString text(int row, int column) const;
    qint64 integer(int row, int column) const;
    double real(int row, int column) const;

private:
    pg_result* _result;
};

class ServerConnection {
public:
    // Connects at once; a server that cannot be reached raises ServerError.
    explicit ServerConnection(ServerSettings settings);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Runs one statement; `values` fill $1, $2, ... (a null QVariant is NULL; integers,
    // reals and booleans are written in the stored text forms). A connection lost since the
    // last statement is made again first; one lost during it fails this statement only.
    ServerResult exec(const QString& sql, const QVariantList& values = {});
    // The same with the rows in the binary form: no number is printed and parsed again.
    ServerResult execBinary(const QString& sql, const QVariantList& values = {});
    // Runs "COPY ... TO STDOUT" and hands each row's line (text format, with its line end)
    // to `row`, as the server sends it: the rows are never all in memory.
    qint64 copyOut(const QString& sql, const std::function<void(QByteArrayView line)>& row);
    // Runs "COPY ... FROM STDIN", asking `next` for chunks of rows in the text format
    // (appendCopyField) until it gives an empty one; returns the number of rows. A refusal
    // by the server raises ServerError and stores none of the rows.
    qint64 copyIn(const QString& sql, const std::function<QByteArray()>& next);

    bool isConnected() const;

private:
    void _connect();
    void _ensureConnected();
    ServerResult _exec(const QString& sql, const QVariantList& values, int resultFormat);
    [[noreturn]] void _fail(const QString& what, pg_result* result = nullptr);

    ServerSettings _settings;
    pg_conn* _conn = nullptr;
};

// A QtSql connection (the QPSQL driver) named `connectionName` to the server, opened, with the
// session settings the program's jobs expect. The password is read from its file and wiped
// after the connect; a refusal raises DatabaseError in the program's words with the
// driver's reason, and leaves no connection of that name behind. `extraOptions` are more
// connect options ("key=value", joined by ';'), e.g. a test's read-only default.
QSqlDatabase openServerDatabase(const ServerSettings& settings, const QString& connectionName,
                                const QString& extraOptions = {});

// The fields of one COPY text line (its line end removed; the form of appendCopyField in
// core/server_copy.h), unescaped; a NULL gives a null QByteArray.
void splitCopyLine(QByteArrayView line, QList<QByteArray>& fields);

} // namespace corvane
