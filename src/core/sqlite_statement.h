#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

class TextPool;

// The SQLite connection under an open Qt SQL connection. The bulk reads and writes of the
// database worker go through it directly: the same library, the same connection, the same
// transaction, without the driver's per-value QVariant copies and UTF-16 round trips.
sqlite3* sqliteHandle(const QSqlDatabase& db);
// The library connection under an open Qt SQL connection whose driver names it `typeName`
// ("sqlite3*", "pg_conn*"); null when the connection has none of that kind.
void* driverHandle(const QSqlDatabase& db, const char* typeName);

// A value in the form it is stored: NULL as a null QVariant, every integer kind as qint64,
// reals as double, texts and bytes as they are, anything else as its text.
QVariant storedForm(const QVariant& value);

// One prepared statement on that connection. On a connection to the database server the
// same statement (its "?" marks numbered for the server) runs through the server's client
// library on the driver's own connection, with the rows read in the same kinds and SQLite's
// kind codes; there the bound values are copied. Values are bound and read with the kinds
// the Qt driver gives: NULL as a null QVariant, integers as qint64, reals as double, texts
// as QString (a null QString bound as ""), blobs as QByteArray. Failures raise
// DatabaseError with SQLite's message. Bound texts are not copied: the values bound must
// outlive the next step().
class SqliteStatement final {
public:
    SqliteStatement(const QSqlDatabase& db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Position 0 is the first parameter.
    void bind(int index, const QVariant& value);
    // The values to the parameters from the first on.
    void bind(const QVariantList& values);
    // Runs to the next row: true while there is one, false when the statement is done.
    bool step();
    // Runs a statement that gives no rows, then makes it ready to run again.
    void execute();
    // Ready to run again with new values.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    // The stored value itself: its SQLite kind (SQLITE_INTEGER .. SQLITE_NULL), and the
    // number or the bytes (texts as UTF-8) that the kind has.
    int columnType(int column) const;
    qint64 columnInteger(int column) const;
    double columnReal(int column) const;
    std::string_view columnBytes(int column) const;
    // The same, a text taken from `pool` (shared with every other row of that text).
    QVariant value(int column, TextPool& pool) const;

private:
    [[noreturn]] void fail() const;

    sqlite3* _db = nullptr;
    sqlite3_stmt* _statement = nullptr;
    struct OnServer;
    std::unique_ptr<OnServer> _server;
};

} // namespace corvane
