#include "services/database_worker.h"

#include "services/config_keys.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/sql.h"
#include "core/sqlite_statement.h"
#include "core/text.h"
#include "models/leave_types.h"
#include "models/schema.h"
#include "services/server_connection.h"
#include "services/server_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <postgresql/libpq-fe.h>

using corvane::consoleLine;
using corvane::errorText;
using corvane::execSql;
using corvane::selectRows;
using corvane::tableColumns;

namespace {

using corvane::schema::kSchemaVersion;
const QString kFileName = QStringLiteral("corvane.db");

// The clear's failure when the store takes no write; the data tab tells it apart by "只读".
const QString kClearReadOnlyMessage =
    QStringLiteral("清空数据失败，数据库可能是只读的。请确保应用有足够的权限或重新启动应用。");

// Cleared in this order by clearing all data.
const char* const kTables[] = {"employees", "leave_records", "workdays", "leave_types", "system_config"};

// "ALTER TABLE <table> ADD COLUMN <declaration>" for a column of the schema.
QString addColumn(const corvane::schema::Table& table, int column)
{
    return QStringLiteral("ALTER TABLE ") + table.nameText() + QStringLiteral(" ADD COLUMN ") +
           table.columns[size_t(column)].declaration();
}

QString addLeaveRecordColumn(int column)
{
    return addColumn(corvane::schema::leaveRecords(), column);
}

QString addEmployeeColumn(int column)
{
    return addColumn(corvane::schema::employees(), column);
}

} // namespace

DatabaseWorker::DatabaseWorker(DatabaseEnvironment environment, QString connectionName)
    : _environment(std::move(environment))
    , _connectionName(std::move(connectionName))
{
}

DatabaseWorker::~DatabaseWorker()
{
    close();
}

QString DatabaseWorker::databasePath()
{
    if (_path)
        return *_path;
    if (_environment.server) {
        const corvane::ServerSettings& server = *_environment.server;
        _path = QStringLiteral("postgresql://%1@%2:%3/%4")
                    .arg(server.user, server.host, QString::number(server.port), server.database);
        return *_path;
    }
    std::optional<QString> folder;
    try {
        const QString working = _environment.workingDirectory();
        const QString failure = _environment.writeProbe(working);
        if (failure.isEmpty()) {
            consoleLine(QStringLiteral("使用应用安装目录存储数据库: ") + working);
            folder = working;
        } else {
            consoleLine(QStringLiteral("应用目录无写入权限，将使用用户文档目录: ") + failure);
        }
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("检查应用目录权限时出错: ") + errorText(error));
    }
    if (!folder) {
        // Not caught: without a Documents folder there is nowhere to keep the data.
        const QString documents = _environment.documentsDirectory();
        if (documents.isEmpty())
            throw corvane::IoError(QStringLiteral("找不到用户文档目录"));
        const QString corvaneFolder = QDir(documents).filePath(QStringLiteral("Corvane"));
        if (!QDir().mkpath(corvaneFolder))
            throw corvane::IoError(QStringLiteral("无法创建目录: ") + corvaneFolder);
        consoleLine(QStringLiteral("使用用户文档目录存储数据库: ") + corvaneFolder);
        folder = corvaneFolder;
    }
    _path = QDir(*folder).filePath(kFileName);
    return *_path;
}

void DatabaseWorker::copyFromWorkingDirectory(const QString& path)
{
    try {
        const QString working = _environment.workingDirectory();
        if (QFileInfo::exists(path) || path.startsWith(working))
            return;
        QFile source(QDir(working).filePath(kFileName));
        if (!source.exists())
            return;
        if (source.copy(path))
            consoleLine(QStringLiteral("已将数据库从程序目录复制到用户目录: ") + path);
        else
            consoleLine(QStringLiteral("复制数据库失败: ") + source.errorString());
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("复制数据库失败: ") + errorText(error));
    }
}

void DatabaseWorker::testWriteAccess(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.close();
        return;
    }
    consoleLine(QStringLiteral("数据库文件可能是只读的: ") + file.errorString());
    try {
        const QString output = _environment.grantWriteAccess(path);
        consoleLine(QStringLiteral("修改数据库文件权限结果: ") + output);
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("修改数据库文件权限失败: ") + errorText(error));
    }
}

void DatabaseWorker::openServerConnection()
{
    _openName = _connectionName + QLatin1Char('-') + QString::number(++_opens);
    _db =
        corvane::openServerDatabase(*_environment.server, _openName,
                                    _environment.connectOptions ? _environment.connectOptions() : QString());
}

void DatabaseWorker::runServerVersionProtocol()
{
    // The schema version lives in a one-row table of its own, as user_version does in the
    // file; the change counter beside it is the server's form of SQLite's data_version.
    corvane::SqlTransaction transaction(_db);
    // Looked up before anything is written: a database at the current version opens on a
    // read-only connection too, as a read-only file does.
    const bool versioned = !selectRows(_db, QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE "
                                                           "schemaname = current_schema() AND "
                                                           "tablename = 'corvane_schema_version'"))
                                .isEmpty();
    const QList<corvane::Row> rows =
        versioned ? selectRows(_db, QStringLiteral("SELECT version FROM corvane_schema_version"))
                  : QList<corvane::Row>();
    const qint64 version = rows.isEmpty() ? 0 : rows.first().integerOr(QStringLiteral("version"), 0);
    if (version == kSchemaVersion) {
        transaction.commit();
        return;
    }
    if (!versioned)
        execSql(_db, QStringLiteral("CREATE TABLE corvane_schema_version (version BIGINT NOT NULL)"));
    if (version == 0) {
        for (const QString& statement : corvane::server::createStatements())
            execSql(_db, statement);
        for (const QString& statement : corvane::server::changeCounterStatements())
            execSql(_db, statement);
        _insertDefaultData();
    } else {
        // Every column that a later version added, as the file's upgrade adds them.
        for (const corvane::schema::Table* table : corvane::schema::tables()) {
            for (int column = 0; column < int(table->columns.size()); ++column) {
                if (table->columns[size_t(column)].addedLater)
                    execSql(_db, corvane::server::addColumnStatement(*table, column));
            }
        }
        corvane::writeConfigValue(_db, corvane::config::databaseVersion, QString::number(kSchemaVersion));
    }
    execSql(_db, QStringLiteral("DELETE FROM corvane_schema_version"));
    execSql(_db, QStringLiteral("INSERT INTO corvane_schema_version (version) VALUES (?)"),
            {qint64(kSchemaVersion)});
    transaction.commit();
}

void DatabaseWorker::openConnection(const QString& path)
{
    _openName = _connectionName + QLatin1Char('-') + QString::number(++_opens);
    _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _openName);
    _db.setDatabaseName(path);
    if (_environment.connectOptions)
        _db.setConnectOptions(_environment.connectOptions());
    if (!_db.open()) {
        const QString error = corvane::sqlErrorText(_db.lastError());
        close();
        throw corvane::DatabaseError(error);
    }
    // Statement journals of the batch inserts (several rows to a statement) and sorts stay
    // in memory: in temporary files they cost a write per page, most of a bulk insert's time.
    execSql(_db, QStringLiteral("PRAGMA temp_store = MEMORY"));
}

void DatabaseWorker::runVersionProtocol()
{
    const QList<corvane::Row> rows = selectRows(_db, QStringLiteral("PRAGMA user_version"));
    const qint64 version = rows.isEmpty() ? 0 : rows.first().integerOr(QStringLiteral("user_version"), 0);
    if (version == kSchemaVersion)
        return;
    // One exclusive transaction: a failed step leaves schema and user_version as they were.
    corvane::SqlTransaction transaction(_db);
    if (version == 0)
        _createTables(kSchemaVersion);
    else if (version < kSchemaVersion)
        _upgradeDatabase(int(version), kSchemaVersion);
    // PRAGMA takes no bound parameters; the text is the program's own constant.
    execSql(_db, QStringLiteral("PRAGMA user_version = ") + QString::number(kSchemaVersion));
    transaction.commit();
}

QSqlDatabase& DatabaseWorker::database()
{
    if (_open && _environment.server && !serverConnectionAlive())
        close(); // lost since the last job: this one connects again
    if (_open)
        return _db;
    const bool server = _environment.server.has_value();
    if (server) {
        openServerConnection();
    } else {
        const QString path = databasePath();
        copyFromWorkingDirectory(path);
        testWriteAccess(path);
        openConnection(path);
    }
    try {
        if (server)
            runServerVersionProtocol();
        else
            runVersionProtocol();
    } catch (...) {
        close();
        throw;
    }
    _ensureDatabaseStructure();
    _open = true;
    return _db;
}

void DatabaseWorker::close()
{
    _open = false;
    if (!_db.isValid())
        return;
    _db.close();
    _db = QSqlDatabase();
    QSqlDatabase::removeDatabase(_openName);
}

void DatabaseWorker::reopenWith(DatabaseEnvironment environment)
{
    close();
    _path.reset();
    _environment = std::move(environment);
}

std::exception_ptr DatabaseWorker::jobFailure(std::exception_ptr failure)
{
    if (!_environment.server || !_db.isValid() || serverConnectionAlive())
        return failure;
    QString detail;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        detail = errorText(error);
    } catch (...) {
    }
    close();
    return std::make_exception_ptr(
        corvane::DatabaseError(QStringLiteral("与数据库服务器的连接已断开：") + detail));
}

bool DatabaseWorker::serverConnectionAlive() const
{
    auto* connection = static_cast<PGconn*>(corvane::driverHandle(_db, "pg_conn*"));
    return connection != nullptr && PQstatus(connection) == CONNECTION_OK;
}

void DatabaseWorker::_createTables(int /*version*/)
{
    execSql(_db, corvane::schema::employees().createStatement());
    execSql(_db, corvane::schema::leaveRecords().createStatement());
    for (const char* statement : corvane::schema::otherTables())
        execSql(_db, QString::fromUtf8(statement));
    _insertDefaultData();
}

void DatabaseWorker::_upgradeDatabase(int oldVersion, int newVersion)
{
    using namespace corvane::schema;
    if (oldVersion < 2 && newVersion > 1)
        execSql(_db, addLeaveRecordColumn(LeaveIncludeHolidays));
    if (oldVersion < 3 && newVersion > 2)
        execSql(_db, addEmployeeColumn(EmployeeAnnualLeaveQuota));
    if (oldVersion < 4 && newVersion > 3) {
        execSql(_db, addLeaveRecordColumn(LeaveEditedBy));
        execSql(_db, addLeaveRecordColumn(LeaveEditedAt));
    }
    if (oldVersion < 5 && newVersion > 4) {
        execSql(_db, addEmployeeColumn(EmployeeIsResigned));
        execSql(_db, addEmployeeColumn(EmployeeOriginalId));
    }
    corvane::writeConfigValue(_db, corvane::config::databaseVersion, QString::number(newVersion));
}

void DatabaseWorker::_insertDefaultData()
{
    for (const QString& name : leave_types::defaultLeaveTypes())
        execSql(_db, QStringLiteral("INSERT INTO leave_types (name) VALUES (?)"), {name});
    const QString insertConfig = QStringLiteral("INSERT INTO system_config (key, value) VALUES (?, ?)");
    execSql(_db, insertConfig,
            {corvane::config::keyOf(corvane::prefs::hidePoliticalStatus), QStringLiteral("false")});
    execSql(_db, insertConfig, {corvane::config::defaultUsername, QStringLiteral("admin")});
}

void DatabaseWorker::addEditorColumns()
{
    database();
    execSql(_db, addLeaveRecordColumn(corvane::schema::LeaveEditedBy));
    execSql(_db, addLeaveRecordColumn(corvane::schema::LeaveEditedAt));
}

void DatabaseWorker::_ensureDatabaseStructure()
{
    try {
        // One transaction: one commit at every start instead of one per step, and a check
        // that fails half-way leaves the file as it was for the next start to try again.
        corvane::SqlTransaction transaction(_db);
        const corvane::schema::Table& records = corvane::schema::leaveRecords();
        const bool server = _environment.server.has_value();
        const QStringList columns = tableColumns(_db, records.nameText());
        for (int column = 0; column < int(records.columns.size()); ++column) {
            const QString name = records.columns[size_t(column)].nameText();
            if (!records.columns[size_t(column)].addedLater || columns.contains(name))
                continue;
            consoleLine(QStringLiteral("数据库缺少") + name + QStringLiteral("列，正在添加..."));
            execSql(_db, server ? corvane::server::addColumnStatement(records, column)
                                : addLeaveRecordColumn(column));
        }
        for (const corvane::schema::Index& index : corvane::schema::indexes())
            execSql(_db, server ? corvane::server::createIndexStatement(index) : index.createStatement());
        // Not the schema version: database_version is the structure level of leave_records
        // that the leave-record inserts ask for, and 4 is the level at which the table has
        // edited_by and edited_at, which the lines above have just made sure of.
        corvane::writeConfigValue(_db, corvane::config::databaseVersion, QStringLiteral("4"));
        transaction.commit();
        consoleLine(QStringLiteral("数据库结构检查完成，确保所有必要的列都存在"));
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("确保数据库结构失败: ") + errorText(error));
    }
}

int DatabaseWorker::_getDatabaseVersion()
{
    database(); // a failed open reaches the caller
    try {
        if (const auto stored = corvane::selectConfigValue(_db, corvane::config::databaseVersion))
            return int(corvane::readInteger(*stored));
        return _detectDatabaseVersion();
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("获取数据库版本失败: ") + errorText(error));
        return 1;
    }
}

int DatabaseWorker::_detectDatabaseVersion()
{
    try {
        const QStringList records = tableColumns(_db, QStringLiteral("leave_records"));
        if (records.contains(QStringLiteral("edited_by")) && records.contains(QStringLiteral("edited_at")))
            return 4;
        if (tableColumns(_db, QStringLiteral("employees")).contains(QStringLiteral("annual_leave_quota")))
            return 3;
        if (records.contains(QStringLiteral("include_holidays")))
            return 2;
        return 1;
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("检测数据库版本失败: ") + errorText(error));
        return 1;
    }
}

void DatabaseWorker::clearTables(const DatabaseService::ClearRows& rows, const corvane::WriteStepHook& step)
{
    // Deleting, writing the default rows and the preferences still to write is one
    // transaction: a failure between them must leave the tables as they were.
    corvane::SqlTransaction transaction(_db);
    const std::vector<std::pair<QString, QString>> configRows =
        rows ? rows(_db) : std::vector<std::pair<QString, QString>>{};
    for (const char* table : kTables)
        execSql(_db, QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
    step("tables emptied");
    _insertDefaultData();
    step("default rows written");
    for (const auto& [key, value] : configRows)
        corvane::writeConfigValue(_db, key, value);
    step("settings rows written");
    transaction.commit();
}

void DatabaseWorker::clearAllData(const DatabaseService::ClearRows& rows, const corvane::WriteStepHook& step)
{
    if (_environment.server) {
        // No file to repair. A server that takes no write (a read-only database or role, a
        // full disk) fails with the same words as a read-only file; any other refusal
        // reaches the caller as it is.
        try {
            database();
            clearTables(rows, step);
        } catch (const corvane::StoreUnwritableError& error) {
            consoleLine(QStringLiteral("清空数据失败，可能是数据库只读: ") + errorText(error));
            throw corvane::Error(kClearReadOnlyMessage);
        }
        consoleLine(QStringLiteral("数据清空成功"));
        return;
    }
    try {
        database();
        clearTables(rows, step);
        consoleLine(QStringLiteral("数据清空成功"));
        return;
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("清空数据失败，可能是数据库只读: ") + errorText(error));
    }
    // A connection opened on a read-only file stays read-only after the repair, so the
    // retry closes it and runs the whole open sequence again.
    close();
    try {
        const QString path = databasePath();
        if (QFileInfo::exists(path)) {
            try {
                const QString output = _environment.grantWriteAccess(path);
                consoleLine(QStringLiteral("修改数据库文件权限结果: ") + output);
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
                    throw corvane::IoError(file.errorString());
                file.close();
                consoleLine(QStringLiteral("数据库权限修复成功，重新尝试清空数据"));
                database();
                clearTables(rows, step);
                consoleLine(QStringLiteral("数据清空成功（第二次尝试）"));
                return;
            } catch (const std::exception& error) {
                consoleLine(QStringLiteral("修改权限或第二次尝试清空数据失败: ") + errorText(error));
            }
        }
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("恢复过程中出错: ") + errorText(error));
    }
    throw corvane::Error(kClearReadOnlyMessage);
}
