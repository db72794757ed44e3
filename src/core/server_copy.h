#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <string>

struct pg_conn;
struct pg_result;

namespace corvane {

// The database server's own connection under an open QPSQL connection: the bulk paths run
// on it directly, in the same transaction as the driver's statements.
pg_conn* serverHandle(const QSqlDatabase& db);

// Whether a server's SQLSTATE says the store takes no write at all: insufficient resources
// (class 53, a full disk) or a read-only transaction or server (25006).
bool serverRefusesEveryWrite(QStringView sqlState);

// A failed statement on the server as the program's error: a store that takes no write
// (serverRefusesEveryWrite) as StoreUnwritableError, anything else as DatabaseError,
// with the server's text. Takes the result (may be null) and clears it.
[[noreturn]] void raiseServerFailure(const char* message, pg_result* failed);

// The COPY text form: one field with the escapes of tabs, line ends and backslashes, and
// \N for NULL. A row is its fields joined by tabs and ended by "\n".
void appendCopyField(QByteArray& line, QStringView text);
void appendCopyNull(QByteArray& line);
// A value as SqliteStatement binds it on the server, in that form: a null QString as "",
// a null value as NULL, integers and reals in their shortest exact text.
void appendCopyValue(QByteArray& line, const QVariant& value);

// One "COPY ... FROM STDIN" on a connection, fed in chunks of rows in the text form. Until
// finish() the server has stored none of them; a copy that is dropped unfinished is
// cancelled, and the connection can run statements again.
class CopyIn {
public:
    CopyIn(pg_conn* connection, const QString& sql);
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    void send(QByteArrayView rows);
    // Ends the copy; the number of rows stored. A refusal raises (see raiseServerFailure).
    qint64 finish();

private:
    void cancel();

    pg_conn* _connection;
    bool _open = true;
};

// The two forms in which "COPY ... TO STDOUT" sends rows.
enum class CopyFormat { Text, Binary };

// One "COPY ... TO STDOUT" on a connection, received in parts of whole rows: the caller
// hands a part on (RowBatch::readCopyRows parses it) while the server sends the next. Until
// the end, the connection runs nothing else; a copy dropped unfinished reads and discards
// the rest, so that the connection (and its transaction) can go on.
class CopyOut {
public:
    CopyOut(pg_conn* connection, const QString& sql, CopyFormat format);
    ~CopyOut();
    CopyOut(const CopyOut&) = delete;
    CopyOut& operator=(const CopyOut&) = delete;

    // Appends up to `rows` whole rows to `part` in the copy's form (binary: without the
    // header and the trailer) and returns how many; 0 once the copy has ended. A failure on
    // the way (a refusal, a lost connection) raises as raiseServerFailure does.
    qsizetype next(std::string& part, qsizetype rows);

private:
    void drain();

    pg_conn* _connection;
    CopyFormat _format;
    bool _open = true;
    bool _headerRead = false;
};

} // namespace corvane
