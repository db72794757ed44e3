// Section "server": the client library for the database server, chosen by these figures.
// On the server that the CORVANE_TEST_PG_* variables name (scripts/pg-cluster.sh start DIR,
// then eval "$(scripts/pg-cluster.sh env DIR)"), with leave-record rows of the schema
// (500,000 by default):
//   read   every row into typed values through Qt's QPSQL driver (forward-only), libpq
//          with text results, libpq with binary results, a cursor fetched in batches of
//          binary rows, and COPY ... TO STDOUT; then the program's read of every record
//          (readAllLeaveRecords: the copy streamed in parts that the pool decodes while the
//          next arrive) in the copy's text and binary forms; beside them psql's \copy of the
//          same rows to a file (the peer)
//   insert the rows through QPSQL's prepared batches, libpq's pipelined prepared inserts
//          and COPY ... FROM STDIN; beside them psql's \copy from a file
// Each way runs in a process of its own (so that its peak memory is its own), five times;
// the figures are medians, with the ratio to psql measured in the same run.
//   corvane_bench server [ROWS]

#include "bench.h"
#include "server_peer.h"

#include "core/server_fixture.h"

#include "core/text.h"
#include "models/schema.h"
#include "services/all_leave_records.h"
#include "services/installation_settings.h"
#include "services/server_connection.h"
#include "services/server_schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <postgresql/libpq-fe.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <sys/resource.h>
#include <vector>

namespace {

using corvane::bench::median;
using corvane::bench::report;
namespace schema = corvane::schema;
namespace server = corvane::server;

constexpr int kRuns = 5;
// The read database is filled once by serverSection and afterwards only queried; the write
// database is the one runOne truncates before every insert run. Keeping them apart means the
// insert ways cannot disturb the table that the readers scan.
const QString kReadDatabase = QStringLiteral("corvane_bench_read");
const QString kWriteDatabase = QStringLiteral("corvane_bench_write");

// One leave record as the readers decode it: the texts, the integers and the days.
struct BenchRow {
    // Holds the Text columns in schema order. A null QString stands for SQL NULL and differs from
    // an empty text, so the writers below must keep the two apart.
    std::array<QString, 12> texts;
    std::array<qint64, 3> integers{};
    double days = 0;
};

// Where each column of leave_records goes in a BenchRow.
struct Slot {
    schema::SqlType type;
    // Index into texts or integers, depending on the type. It carries no meaning for Real, because
    // a row has the single field days.
    int index;
};

// Numbers the columns separately for each type, in schema order: Text, Integer, Text would give
// the indexes 0, 0, 1. A slot's position in the vector is the column's position in results, COPY
// lines and placeholders. The schema may have at most 12 Text, 3 Integer and one Real column, or
// the indexes run past the arrays of BenchRow or two columns share days.
std::vector<Slot> columnSlots()
{
    std::vector<Slot> all;
    int texts = 0;
    int integers = 0;
    for (const schema::Column& column : schema::leaveRecords().columns) {
        switch (column.type) {
        case schema::SqlType::Text:
            all.push_back({column.type, texts++});
            break;
        case schema::SqlType::Integer:
            all.push_back({column.type, integers++});
            break;
        case schema::SqlType::Real:
            all.push_back({column.type, 0});
            break;
        }
    }
    return all;
}

corvane::ServerSettings onDatabase(corvane::ServerSettings settings, const QString& database)
{
    settings.database = database;
    return settings;
}

// The rows of the run, the same in every process: realistic texts of the lengths the
// program stores, every tenth record edited, some reasons with a tab or a line end.
std::vector<BenchRow> makeRows(int count)
{
    // The moduli used on these tables must equal their lengths, 6 types and 5 departments.
    // Everything in a row derives from its index i, with no clock or random source, which is what
    // lets separate processes build identical rows.
    static const char* const kTypes[] = {"年休假", "事假", "病假", "调休", "婚假", "育儿假"};
    static const char* const kDepartments[] = {"办公室", "财务科", "人事科", "技术部", "后勤保障中心"};
    std::vector<BenchRow> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        BenchRow& row = rows[size_t(i)];
        // Employees repeat every 5000 rows, so 500,000 rows give 100 records to each.
        const int employee = i % 5000;
        // The day of the month stays within 1 to 28, so the date exists in every month. For i = 13
        // the parts are 20 + 1, 1 + 1 and 1 + 13, giving 2021-02-14.
        const QString day = QStringLiteral("20%1-%2-%3")
                                .arg(20 + i % 6)
                                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        // The order must follow the schema's Text columns, since the slots address these entries
        // by number. The last two are null QStrings except in every tenth row, so the NULL paths
        // are exercised too. Every seventh reason holds a tab and a line end, which in COPY text
        // would split the field or the row if they were not escaped.
        row.texts = {QStringLiteral("E%1").arg(employee, 5, 10, QLatin1Char('0')),
                     QStringLiteral("员工%1").arg(employee),
                     QString::fromUtf8(kDepartments[employee % 5]),
                     QString::fromUtf8(kTypes[i % 6]),
                     day,
                     QStringLiteral("上午"),
                     day,
                     QStringLiteral("下午"),
                     i % 7 == 0 ? QStringLiteral("家中有事\t需请假\n第二行") : QStringLiteral("个人事务"),
                     day + QStringLiteral("T08:30:00.123"),
                     i % 10 == 0 ? QStringLiteral("admin") : QString(),
                     i % 10 == 0 ? day + QStringLiteral("T09:00:00.000") : QString()};
        // The first integer is i + 1, distinct for each row and starting at 1.
        row.integers = {i + 1, i % 13 == 0 ? 1 : 0, i % 2};
        row.days = 0.5 * (1 + i % 6);
    }
    return rows;
}

// The COPY text of the rows, in chunks of `perChunk` rows.
QByteArray copyText(const std::vector<BenchRow>& rows, size_t from, size_t to)
{
    // Works on the half-open range from..to and returns an empty array when both are equal, which
    // copyRowsIn relies on to end its copy. The slots are computed once per process.
    static const std::vector<Slot> all = columnSlots();
    QByteArray text;
    // The 200 bytes a row are an estimate that saves reallocations; longer rows simply make the
    // array grow.
    text.reserve(qsizetype(to - from) * 200);
    for (size_t r = from; r < to; ++r) {
        const BenchRow& row = rows[r];
        for (size_t c = 0; c < all.size(); ++c) {
            if (c > 0)
                text += '\t';
            switch (all[c].type) {
            case schema::SqlType::Text:
                // NULL has its own marker in the COPY format, so a null text must not go through
                // appendCopyField, where it could not be told from an empty one.
                if (row.texts[size_t(all[c].index)].isNull())
                    corvane::appendCopyNull(text);
                else
                    corvane::appendCopyField(text, row.texts[size_t(all[c].index)]);
                break;
            case schema::SqlType::Integer:
                text += QByteArray::number(row.integers[size_t(all[c].index)]);
                break;
            case schema::SqlType::Real:
                text += corvane::realText(row.days).toLatin1();
                break;
            }
        }
        text += '\n';
    }
    return text;
}

// Wraps one field for the two insert ways that bind parameters. The final return is there for a
// type outside the three cases.
QVariant valueOf(const BenchRow& row, const Slot& slot)
{
    switch (slot.type) {
    case schema::SqlType::Text:
        return row.texts[size_t(slot.index)];
    case schema::SqlType::Integer:
        return row.integers[size_t(slot.index)];
    case schema::SqlType::Real:
        return row.days;
    }
    return {};
}

void createSchema(corvane::ServerConnection& connection)
{
    // The tables have to exist before the loop below can add the columns marked addedLater to
    // leave_records.
    for (const QString& statement : server::createStatements())
        connection.exec(statement);
    const schema::Table& records = schema::leaveRecords();
    for (size_t column = 0; column < records.columns.size(); ++column) {
        if (records.columns[column].addedLater)
            connection.exec(server::addColumnStatement(records, int(column)));
    }
}

void copyRowsIn(corvane::ServerConnection& connection, const std::vector<BenchRow>& rows)
{
    // Lives outside the lambda, which captures it by reference, so that each call resumes where
    // the previous one stopped. With 4500 rows the calls return 2000, 2000 and 500 rows, then an
    // empty chunk, the sole sign that the rows have ended.
    size_t next = 0;
    connection.copyIn(server::copyInStatement(schema::leaveRecords()), [&]() {
        const size_t to = std::min(rows.size(), next + 2000);
        QByteArray chunk = copyText(rows, next, to);
        next = to;
        return chunk;
    });
}

// --- the ways to read ---

QSqlDatabase openQpsql(const corvane::ServerSettings& settings)
{
    // The connection is registered under the fixed name "bench", so one can be open at a time.
    // Callers let the handle and its queries go out of scope and then call removeDatabase before
    // the name is used again.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench"));
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    QByteArray password = corvane::readServerPassword(settings);
    db.setPassword(QString::fromUtf8(password));
    password.fill('\0');
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    return db;
}

std::vector<BenchRow> readQpsql(const corvane::ServerSettings& settings)
{
    static const std::vector<Slot> all = columnSlots();
    std::vector<BenchRow> rows;
    {
        // The inner block destroys the query and the handle before removeDatabase runs below; Qt
        // warns and leaves queries unusable when a connection is removed while still in use.
        QSqlDatabase db = openQpsql(settings);
        QSqlQuery query(db);
        // Has to be set before exec. It tells the driver that rows are visited once in order, so
        // it need not keep them for going back.
        query.setForwardOnly(true);
        if (!query.exec(server::selectAllStatement(schema::leaveRecords())))
            throw std::runtime_error(query.lastError().text().toStdString());
        while (query.next()) {
            BenchRow& row = rows.emplace_back();
            for (size_t c = 0; c < all.size(); ++c) {
                const int i = all[c].index;
                switch (all[c].type) {
                case schema::SqlType::Text:
                    // Values are fetched by position, so the select must list the columns in
                    // schema order.
                    row.texts[size_t(i)] = query.value(int(c)).toString();
                    break;
                case schema::SqlType::Integer:
                    row.integers[size_t(i)] = query.value(int(c)).toLongLong();
                    break;
                case schema::SqlType::Real:
                    row.days = query.value(int(c)).toDouble();
                    break;
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return rows;
}

// Row `r` of a result of every column.
void readResultRow(const corvane::ServerResult& result, int r, BenchRow& row)
{
    // Serves text and binary results alike, as the accessors of ServerResult are called the same
    // way for both; readLibpq and readCursor share it.
    static const std::vector<Slot> all = columnSlots();
    for (size_t c = 0; c < all.size(); ++c) {
        const int i = all[c].index;
        switch (all[c].type) {
        case schema::SqlType::Text:
            row.texts[size_t(i)] = result.text(r, int(c));
            break;
        case schema::SqlType::Integer:
            row.integers[size_t(i)] = result.integer(r, int(c));
            break;
        case schema::SqlType::Real:
            row.days = result.real(r, int(c));
            break;
        }
    }
}

std::vector<BenchRow> readLibpq(const corvane::ServerSettings& settings, bool binary)
{
    corvane::ServerConnection connection(settings);
    const QString sql = server::selectAllStatement(schema::leaveRecords());
    // The whole result stays in memory until the function returns, beside the decoded rows, so the
    // peak of this way includes both. readCursor holds one batch at a time instead.
    const corvane::ServerResult result = binary ? connection.execBinary(sql) : connection.exec(sql);
    std::vector<BenchRow> rows(static_cast<size_t>(result.rowCount()));
    for (int r = 0; r < result.rowCount(); ++r)
        readResultRow(result, r, rows[size_t(r)]);
    return rows;
}

std::vector<BenchRow> readCopy(const corvane::ServerSettings& settings)
{
    static const std::vector<Slot> all = columnSlots();
    corvane::ServerConnection connection(settings);
    std::vector<BenchRow> rows;
    // Reused for every line, so the list is not allocated anew for each row. After the split it
    // must hold at least one field per schema column, because the loop indexes it by column
    // number.
    QList<QByteArray> fields;
    connection.copyOut(server::copyOutStatement(schema::leaveRecords()), [&](QByteArrayView line) {
        corvane::splitCopyLine(line, fields);
        BenchRow& row = rows.emplace_back();
        for (size_t c = 0; c < all.size(); ++c) {
            const QByteArray& field = fields[qsizetype(c)];
            const int i = all[c].index;
            switch (all[c].type) {
            case schema::SqlType::Text:
                // A null field is SQL NULL and leaves the text a null QString, while an empty
                // field becomes an empty text.
                if (!field.isNull())
                    row.texts[size_t(i)] = QString::fromUtf8(field);
                break;
            case schema::SqlType::Integer:
                // Parses straight from the bytes, without a locale or a temporary string. When
                // there is nothing to parse, from_chars leaves its target alone, so a NULL number
                // stays at the 0 that BenchRow starts with.
                std::from_chars(field.constData(), field.constData() + field.size(), row.integers[size_t(i)]);
                break;
            case schema::SqlType::Real:
                std::from_chars(field.constData(), field.constData() + field.size(), row.days);
                break;
            }
        }
    });
    return rows;
}

// A cursor over the rows, fetched in batches of binary rows, each decoded before the next.
std::vector<BenchRow> readCursor(const corvane::ServerSettings& settings)
{
    corvane::ServerConnection connection(settings);
    // A cursor declared without WITH HOLD exists only inside a transaction, so the BEGIN must come
    // first and the COMMIT after the last fetch.
    connection.exec(QStringLiteral("BEGIN"));
    connection.exec(QStringLiteral("DECLARE rows NO SCROLL CURSOR FOR ") +
                    server::selectAllStatement(schema::leaveRecords()) + QStringLiteral(" ORDER BY id"));
    std::vector<BenchRow> rows;
    for (;;) {
        // Each fetch continues after the previous one. For 500,000 rows there are 50 full batches,
        // and the 51st comes back empty and ends the loop.
        const corvane::ServerResult result = connection.execBinary(QStringLiteral("FETCH 10000 FROM rows"));
        if (result.rowCount() == 0)
            break;
        for (int r = 0; r < result.rowCount(); ++r)
            readResultRow(result, r, rows.emplace_back());
    }
    connection.exec(QStringLiteral("COMMIT"));
    return rows;
}

// The program's own read of every record, on a connection of the driver as the worker has.
size_t readStreamed(const corvane::ServerSettings& settings, int count, corvane::CopyFormat format)
{
    size_t seen = 0;
    {
        QSqlDatabase db = openQpsql(settings);
        // The records are a temporary, freed at the end of this statement, so the handle is the
        // last thing to go before removeDatabase.
        seen = size_t(corvane::readAllLeaveRecords(db, count, corvane::Clock(), format).size());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return seen;
}

// --- the ways to insert ---

void truncate(const corvane::ServerSettings& settings)
{
    // Gives every insert run an empty table with its sequences set back, so that later runs do not
    // write into a table grown by earlier ones. runOne calls it before starting the timer.
    corvane::ServerConnection connection(settings);
    connection.exec(QStringLiteral("TRUNCATE leave_records RESTART IDENTITY"));
}

void insertQpsql(const corvane::ServerSettings& settings, const std::vector<BenchRow>& rows)
{
    static const std::vector<Slot> all = columnSlots();
    {
        QSqlDatabase db = openQpsql(settings);
        // One transaction spans all the batches, so the cost of committing is paid once, as in the
        // pipelined way.
        db.transaction();
        QSqlQuery query(db);
        if (!query.prepare(server::insertStatement(schema::leaveRecords())))
            throw std::runtime_error(query.lastError().text().toStdString());
        constexpr size_t kBatch = 10000;
        for (size_t from = 0; from < rows.size(); from += kBatch) {
            const size_t to = std::min(rows.size(), from + kBatch);
            for (size_t c = 0; c < all.size(); ++c) {
                // execBatch wants one list per placeholder, so the rows are turned into columns
                // here. All the lists of a batch need the same length, to - from; the last batch
                // may be shorter than kBatch.
                QVariantList column;
                column.reserve(qsizetype(to - from));
                for (size_t r = from; r < to; ++r)
                    column.append(valueOf(rows[r], all[c]));
                query.bindValue(int(c), column);
            }
            if (!query.execBatch())
                throw std::runtime_error(query.lastError().text().toStdString());
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

void insertPipelined(const corvane::ServerSettings& settings, const std::vector<BenchRow>& rows)
{
    static const std::vector<Slot> all = columnSlots();
    QByteArray password = corvane::readServerPassword(settings);
    // These arrays own the bytes that values points to, so they must stay alive and unchanged
    // until the connection call returns. That is also why the password is overwritten after it and
    // not before.
    const QByteArray host = settings.host.toUtf8();
    const QByteArray port = QByteArray::number(settings.port);
    const QByteArray database = settings.database.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    // The two arrays are matched by position, and both need the closing null pointer that tells
    // libpq where the list ends.
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {host.constData(), port.constData(),     database.constData(),
                            user.constData(), password.constData(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    password.fill('\0');
    // Takes ownership of the result and clears it on both paths. A null result counts as a
    // failure, and PQclear accepts null.
    auto check = [&](PGresult* result, ExecStatusType wanted) {
        const bool ok = result != nullptr && PQresultStatus(result) == wanted;
        if (!ok) {
            const std::string message = PQerrorMessage(conn);
            PQclear(result);
            throw std::runtime_error(message);
        }
        PQclear(result);
    };
    if (PQstatus(conn) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(conn));
    // PQexec and PQprepare are synchronous calls that libpq refuses in pipeline mode, so BEGIN and
    // the preparation happen before entering it and COMMIT after leaving it.
    check(PQexec(conn, "BEGIN"), PGRES_COMMAND_OK);
    check(PQprepare(conn, "insert_record",
                    server::insertStatement(schema::leaveRecords()).toUtf8().constData(), int(all.size()),
                    nullptr),
          PGRES_COMMAND_OK);
    PQenterPipelineMode(conn);
    // A bounded number in flight: results the client does not read fill the socket, and a
    // blocking connection would then wait on a server that waits on it.
    constexpr size_t kInFlight = 1000;
    // texts owns the bytes of the current row and pointers refers to them. Both are reused for the
    // next row, which works because libpq copies the parameters into its own buffer when the query
    // is sent.
    std::vector<QByteArray> texts(all.size());
    std::vector<const char*> pointers(all.size());
    for (size_t from = 0; from < rows.size(); from += kInFlight) {
        const size_t to = std::min(rows.size(), from + kInFlight);
        for (size_t r = from; r < to; ++r) {
            for (size_t c = 0; c < all.size(); ++c) {
                const QVariant value = valueOf(rows[r], all[c]);
                if (value.isNull())
                    texts[c] = QByteArray();
                else if (all[c].type == schema::SqlType::Real)
                    texts[c] = corvane::realText(value.toDouble()).toLatin1();
                else
                    texts[c] = value.toString().toUtf8();
                // A null pointer is how libpq is told of SQL NULL; an empty text still gets a
                // pointer, to an empty string.
                pointers[c] = texts[c].isNull() ? nullptr : texts[c].constData();
            }
            // Without lengths and formats every parameter is read as null-terminated text, which
            // is why the numbers were turned into text above.
            if (PQsendQueryPrepared(conn, "insert_record", int(all.size()), pointers.data(), nullptr, nullptr,
                                    0) != 1)
                throw std::runtime_error(PQerrorMessage(conn));
        }
        // Marks the end of the group and flushes what is still buffered. It later yields a result
        // of its own, read after those of the inserts.
        PQpipelineSync(conn);
        // Results arrive in the order of sending, for each insert one command result and then a
        // null. Skipping one of these reads would shift every later check by one.
        for (size_t r = from; r < to; ++r) {
            check(PQgetResult(conn), PGRES_COMMAND_OK);
            PQclear(PQgetResult(conn)); // the end of this query's results
        }
        check(PQgetResult(conn), PGRES_PIPELINE_SYNC);
    }
    // Pipeline mode can be left only when no results are pending, which the loop above ensures by
    // reading each group up to its sync.
    PQexitPipelineMode(conn);
    check(PQexec(conn, "COMMIT"), PGRES_COMMAND_OK);
    PQfinish(conn);
}

void insertCopy(const corvane::ServerSettings& settings, const std::vector<BenchRow>& rows)
{
    // Connecting and building the COPY text both fall within the timed run, whereas psql is handed
    // a finished file.
    corvane::ServerConnection connection(settings);
    copyRowsIn(connection, rows);
}

double peakMiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    // Linux reports ru_maxrss in KiB, so 204800 becomes 200 MiB. It is a high-water mark that
    // never falls, so it covers all the runs of the process and, for inserts, the rows built
    // beforehand.
    return double(usage.ru_maxrss) / 1024.0;
}

// One way, five times, in this process: "<way> <rows> <folder>"; prints the median in
// seconds and the peak memory on one line for the parent to read.
int runOne(const QStringList& args)
{
    const QString way = args.value(0);
    const int count = args.value(1).toInt();
    const QString folder = args.value(2);
    // Dereferenced below without a test: serverSection starts this process only after finding the
    // settings itself, and the child inherits its environment.
    const std::optional<corvane::ServerSettings> cluster = corvane::test::testServerSettings();
    const corvane::ServerSettings reading = onDatabase(*cluster, kReadDatabase);
    const corvane::ServerSettings writing = onDatabase(*cluster, kWriteDatabase);
    const bool inserts = way.startsWith(QStringLiteral("insert-"));
    std::vector<BenchRow> rows;
    // The rows are built before any timing starts. psql reads its rows from the file the parent
    // wrote, so building them here would be wasted work.
    if (inserts && way != QStringLiteral("insert-psql"))
        rows = makeRows(count);
    const QString file = folder + QStringLiteral("/rows.copy");
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        if (inserts)
            truncate(writing);
        QElapsedTimer timer;
        timer.start();
        // Starts at the expected count so that ways which report none pass the check after the
        // run; the reading ways, except psql's, overwrite it.
        size_t seen = size_t(count);
        // The timed span includes opening the connection and, as the returned rows are
        // temporaries, freeing them. For psql it includes starting the process.
        if (way == QStringLiteral("read-qpsql"))
            seen = readQpsql(reading).size();
        else if (way == QStringLiteral("read-libpq-text"))
            seen = readLibpq(reading, false).size();
        else if (way == QStringLiteral("read-libpq-binary"))
            seen = readLibpq(reading, true).size();
        else if (way == QStringLiteral("read-cursor-binary"))
            seen = readCursor(reading).size();
        else if (way == QStringLiteral("read-copy"))
            seen = readCopy(reading).size();
        else if (way == QStringLiteral("read-streamed-text"))
            seen = readStreamed(reading, count, corvane::CopyFormat::Text);
        else if (way == QStringLiteral("read-streamed-binary"))
            seen = readStreamed(reading, count, corvane::CopyFormat::Binary);
        else if (way == QStringLiteral("read-psql"))
            corvane::bench::runPsql(
                reading,
                QStringLiteral("\\copy leave_records (%1) TO '%2'")
                    .arg(corvane::bench::copyColumns(QStringLiteral("leave_records")), file + u".out"));
        else if (way == QStringLiteral("insert-qpsql"))
            insertQpsql(writing, rows);
        else if (way == QStringLiteral("insert-libpq-pipeline"))
            insertPipelined(writing, rows);
        else if (way == QStringLiteral("insert-copy"))
            insertCopy(writing, rows);
        else if (way == QStringLiteral("insert-psql"))
            corvane::bench::runPsql(
                writing, QStringLiteral("\\copy leave_records (%1) FROM '%2'")
                             .arg(corvane::bench::copyColumns(QStringLiteral("leave_records")), file));
        else
            throw std::runtime_error("unknown way");
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
        if (seen != size_t(count))
            throw std::runtime_error("read " + std::to_string(seen) + " rows");
    }
    // psql's memory is its own process's (as time(1) saw it), the others' this process's.
    const bool peer = way.endsWith(QStringLiteral("-psql"));
    // measure splits this line at the space and accepts exactly two parts, so nothing else may be
    // printed to standard output in this mode.
    QTextStream(stdout) << median(times) << ' '
                        << (peer ? corvane::bench::psqlPeakMiB() : peakMiB(RUSAGE_SELF)) << Qt::endl;
    return 0;
}

int serverSection(const QStringList& args)
{
    // The section plays two roles: called with "one" it is the child that measures a single way,
    // otherwise the parent that prepares the databases and starts the children. Errors of the
    // child go to standard error, because standard output carries the figures.
    if (args.value(0) == QStringLiteral("one")) {
        try {
            return runOne(args.mid(1));
        } catch (const std::exception& error) {
            QTextStream(stderr) << "server " << args.value(1) << ": " << error.what() << Qt::endl;
            return 1;
        }
    }
    const std::optional<corvane::ServerSettings> cluster = corvane::test::testServerSettings();
    if (!cluster) {
        QTextStream(stdout)
            << "server: skipped, no database server (start one with scripts/pg-cluster.sh start "
               "DIR and eval \"$(scripts/pg-cluster.sh env DIR)\")"
            << Qt::endl;
        return 0;
    }
    const int count = args.value(0, QStringLiteral("500000")).toInt();
    // Removed with its contents when the function returns. The children use it by path, and each
    // has finished by then because measure waits for it.
    QTemporaryDir folder;
    try {
        // Connected to the cluster's own database, since PostgreSQL cannot drop a database from a
        // session inside it. FORCE ends sessions left over on the old one.
        corvane::ServerConnection maintenance(*cluster);
        for (const QString& name : {kReadDatabase, kWriteDatabase}) {
            maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name +
                             QStringLiteral(" WITH (FORCE)"));
            maintenance.exec(QStringLiteral("CREATE DATABASE ") + name);
            corvane::ServerConnection connection(onDatabase(*cluster, name));
            createSchema(connection);
        }
        const std::vector<BenchRow> rows = makeRows(count);
        corvane::ServerConnection reading(onDatabase(*cluster, kReadDatabase));
        copyRowsIn(reading, rows);
        // Done before measuring, so that the first way to read does not bear the upkeep of freshly
        // loaded rows on behalf of the later ones.
        reading.exec(QStringLiteral("VACUUM ANALYZE leave_records"));
        // psql's input: the same rows in the COPY text form.
        QFile file(folder.filePath(QStringLiteral("rows.copy")));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write psql's input");
        // The file object ends with this block, which flushes and closes it before a child reads
        // it. The rows and connections made here are released at the same point.
        file.write(copyText(rows, 0, rows.size()));
    } catch (const std::exception& error) {
        QTextStream(stdout) << "server: preparing failed: " << error.what() << Qt::endl;
        return 1;
    }

    struct Figure {
        double seconds = 0;
        double peak = 0;
    };
    // Runs this same program again for one way and waits without a time limit. A child that cannot
    // start prints nothing, so the count of parts catches it even where the exit code would not.
    auto measure = [&](const QString& way) -> std::optional<Figure> {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("server"), QStringLiteral("one"),
                                                              way, QString::number(count), folder.path()});
        child.waitForFinished(-1);
        const QStringList parts =
            QString::fromUtf8(child.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        if (child.exitCode() != 0 || parts.size() != 2) {
            QTextStream(stdout) << way << ": failed: " << child.readAllStandardError() << Qt::endl;
            return std::nullopt;
        }
        return Figure{parts[0].toDouble(), parts[1].trimmed().toDouble()};
    };
    const QString rowsText = QString::number(count) + QStringLiteral(" rows");
    int status = 0;
    corvane::bench::reportLoad();
    for (const QString& direction : {QStringLiteral("read"), QStringLiteral("insert")}) {
        // The peer goes first because the ratios below divide by its time. If it fails, this
        // direction is skipped and the other is still measured.
        const std::optional<Figure> peer = measure(direction + QStringLiteral("-psql"));
        if (!peer) {
            status = 1;
            continue;
        }
        report(direction + QStringLiteral(" psql \\copy (peer), ") + rowsText, peer->seconds,
               QStringLiteral("s"));
        report(direction + QStringLiteral(" psql \\copy peak memory"), peer->peak, QStringLiteral("MiB"));
        const QStringList ways =
            direction == QStringLiteral("read")
                ? QStringList{QStringLiteral("qpsql"),          QStringLiteral("libpq-text"),
                              QStringLiteral("libpq-binary"),   QStringLiteral("cursor-binary"),
                              QStringLiteral("copy"),           QStringLiteral("streamed-text"),
                              QStringLiteral("streamed-binary")}
                : QStringList{QStringLiteral("qpsql"), QStringLiteral("libpq-pipeline"),
                              QStringLiteral("copy")};
        for (const QString& way : ways) {
            // Builds the name that runOne compares, such as "read-" and "qpsql" for "read-qpsql";
            // a new entry in the lists needs a matching branch there.
            const std::optional<Figure> figure = measure(direction + u'-' + way);
            if (!figure) {
                // One failed way does not stop the rest, but the section still returns 1.
                status = 1;
                continue;
            }
            const QString name = direction + u' ' + way;
            report(name + QStringLiteral(", ") + rowsText, figure->seconds, QStringLiteral("s"));
            // Below 1 means faster than psql: 1.6 s against 2.0 s gives 0.8.
            report(name + QStringLiteral(" / psql"), figure->seconds / peer->seconds, QStringLiteral("x"));
            report(name + QStringLiteral(" peak memory"), figure->peak, QStringLiteral("MiB"));
        }
    }
    return status;
}

} // namespace

// The name must match the first argument that measure passes to its children, or they would not
// reach this section.
CORVANE_BENCH("server",
              "database server client: QPSQL, libpq text/binary/cursor/pipeline, COPY and the streamed read "
              "beside psql (medians of 5)",
              serverSection);
