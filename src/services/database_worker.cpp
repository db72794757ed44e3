#include "services/database_worker.h"

#include "services/config_keys.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/sql.h"
#include "core/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

using corvane::consoleLine;
using corvane::errorText;
using corvane::execSql;
using corvane::selectRows;
using corvane::tableColumns;

namespace {

const int kSchemaVersion = 6;
const QString kFileName = QStringLiteral("corvane.db");

const char* const kCreateStatements[] = {
    "CREATE TABLE employees (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  name TEXT NOT NULL,\n"
    "  gender TEXT NOT NULL,\n"
    "  department TEXT NOT NULL,\n"
    "  position TEXT NOT NULL,\n"
    "  identity TEXT NOT NULL,\n"
    "  political_status TEXT NOT NULL,\n"
    "  work_start_date TEXT NOT NULL,\n"
    "  break_months INTEGER DEFAULT 0,\n"
    "  annual_leave_quota INTEGER DEFAULT 0,\n"
    "  remarks TEXT DEFAULT '',\n"
    "  is_resigned INTEGER DEFAULT 0,\n"
    "  original_id TEXT\n"
    ")",
    "CREATE TABLE leave_records (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  employee_id TEXT NOT NULL,\n"
    "  employee_name TEXT NOT NULL,\n"
    "  department TEXT NOT NULL,\n"
    "  leave_type TEXT NOT NULL,\n"
    "  start_date TEXT NOT NULL,\n"
    "  start_period TEXT NOT NULL,\n"
    "  end_date TEXT NOT NULL,\n"
    "  end_period TEXT NOT NULL,\n"
    "  days REAL NOT NULL,\n"
    "  reason TEXT DEFAULT '',\n"
    "  created_at TEXT NOT NULL,\n"
    "  is_revoked INTEGER DEFAULT 0,\n"
    "  include_holidays INTEGER DEFAULT 0,\n"
    "  FOREIGN KEY (employee_id) REFERENCES employees (id)\n"
    ")",
    "CREATE TABLE workdays (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  date TEXT NOT NULL UNIQUE,\n"
    "  type TEXT NOT NULL\n"
    ")",
    "CREATE TABLE leave_types (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  name TEXT NOT NULL UNIQUE\n"
    ")",
    "CREATE TABLE system_config (\n"
    "  key TEXT PRIMARY KEY,\n"
    "  value TEXT NOT NULL\n"
    ")",
};

const char* const kDefaultLeaveTypes[] = {"年假",   "事假",   "病假",   "婚假", "产假", "陪产假",
                                          "育儿假", "护理假", "探亲假", "补休", "丧假"};

// Cleared in this order by clearing all data.
const char* const kTables[] = {"employees", "leave_records", "workdays", "leave_types", "system_config"};

const QString kEditedByColumn =
    QStringLiteral("ALTER TABLE leave_records ADD COLUMN edited_by TEXT DEFAULT NULL");
const QString kEditedAtColumn =
    QStringLiteral("ALTER TABLE leave_records ADD COLUMN edited_at TEXT DEFAULT NULL");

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
    execSql(_db, QStringLiteral("PRAGMA user_version = 6"));
    transaction.commit();
}

QSqlDatabase& DatabaseWorker::database()
{
    if (_open)
        return _db;
    const QString path = databasePath();
    copyFromWorkingDirectory(path);
    testWriteAccess(path);
    openConnection(path);
    try {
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

void DatabaseWorker::_createTables(int /*version*/)
{
    for (const char* statement : kCreateStatements)
        execSql(_db, QString::fromUtf8(statement));
    _insertDefaultData();
}

void DatabaseWorker::_upgradeDatabase(int oldVersion, int newVersion)
{
    if (oldVersion < 2 && newVersion > 1)
        execSql(_db,
                QStringLiteral("ALTER TABLE leave_records ADD COLUMN include_holidays INTEGER DEFAULT 0"));
    if (oldVersion < 3 && newVersion > 2)
        execSql(_db, QStringLiteral("ALTER TABLE employees ADD COLUMN annual_leave_quota INTEGER DEFAULT 0"));
    if (oldVersion < 4 && newVersion > 3) {
        execSql(_db, kEditedByColumn);
        execSql(_db, kEditedAtColumn);
    }
    if (oldVersion < 5 && newVersion > 4) {
        execSql(_db, QStringLiteral("ALTER TABLE employees ADD COLUMN is_resigned INTEGER DEFAULT 0"));
        execSql(_db, QStringLiteral("ALTER TABLE employees ADD COLUMN original_id TEXT"));
    }
    corvane::writeConfigValue(_db, corvane::config::databaseVersion, QString::number(newVersion));
}

void DatabaseWorker::_insertDefaultData()
{
    for (const char* name : kDefaultLeaveTypes)
        execSql(_db, QStringLiteral("INSERT INTO leave_types (name) VALUES (?)"), {QString::fromUtf8(name)});
    const QString insertConfig = QStringLiteral("INSERT INTO system_config (key, value) VALUES (?, ?)");
    execSql(_db, insertConfig,
            {corvane::config::keyOf(corvane::prefs::hidePoliticalStatus), QStringLiteral("false")});
    execSql(_db, insertConfig, {corvane::config::defaultUsername, QStringLiteral("admin")});
}

void DatabaseWorker::addEditorColumns()
{
    database();
    execSql(_db, kEditedByColumn);
    execSql(_db, kEditedAtColumn);
}

void DatabaseWorker::_ensureDatabaseStructure()
{
    try {
        // One transaction: one commit at every start instead of one per step, and a check
        // that fails half-way leaves the file as it was for the next start to try again.
        corvane::SqlTransaction transaction(_db);
        const QStringList columns = tableColumns(_db, QStringLiteral("leave_records"));
        if (!columns.contains(QStringLiteral("edited_by"))) {
            consoleLine(QStringLiteral("数据库缺少edited_by列，正在添加..."));
            execSql(_db, kEditedByColumn);
        }
        if (!columns.contains(QStringLiteral("edited_at"))) {
            consoleLine(QStringLiteral("数据库缺少edited_at列，正在添加..."));
            execSql(_db, kEditedAtColumn);
        }
        // The registration checks look up one employee's records by id at every change of
        // the form; without this index each lookup reads the whole table.
        execSql(_db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_leave_records_employee_id_nocase"
                                    " ON leave_records(employee_id COLLATE NOCASE)"));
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

void DatabaseWorker::clearTables()
{
    // Deleting and writing the default rows is one transaction: a failure between them
    // must not leave the tables without their default rows.
    corvane::SqlTransaction transaction(_db);
    for (const char* table : kTables)
        execSql(_db, QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
    _insertDefaultData();
    transaction.commit();
}

void DatabaseWorker::clearAllData()
{
    try {
        database();
        clearTables();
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
                clearTables();
                consoleLine(QStringLiteral("数据清空成功（第二次尝试）"));
                return;
            } catch (const std::exception& error) {
                consoleLine(QStringLiteral("修改权限或第二次尝试清空数据失败: ") + errorText(error));
            }
        }
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("恢复过程中出错: ") + errorText(error));
    }
    throw corvane::Error(
        QStringLiteral("清空数据失败，数据库可能是只读的。请确保应用有足够的权限或重新启动应用。"));
}
