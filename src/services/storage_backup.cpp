// Whole-data backup (BackupData) and its restore.
//
// A restore checks everything before it writes: the duplicate refusal first, then every
// present section. Then it writes all or nothing: both tables, the settings' key-value rows
// and the changes of the preferences store (the accounts among them) in one transaction,
// then the preferences file from the committed changes (storage_pending.cpp); with a
// server the accounts are one more key-value row and no file is written. Keys of
// restored rows become column names only when they name a real column; every value is bound.

#include "services/storage_service.h"

#include "core/console.h"
#include "core/json_writer.h"
#include "core/large_pages.h"
#include "core/off_ui_thread.h"
#include "core/parts.h"
#include "core/sql.h"
#include "core/sqlite_statement.h"
#include "core/text.h"
#include "models/record_reads.h"
#include "models/schema.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/duplicate_employees_error.h"
#include "services/storage_internal.h"

#include <QSet>
#include <QSqlDatabase>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using corvane::Json;
using corvane::Row;
using corvane::storage::checkShape;
using corvane::storage::Duplicates;
using corvane::storage::PreparedRow;
using corvane::storage::Shape;
using corvane::storage::TablePlan;

namespace {

// The parts a table section of `count` rows is checked or freed in side by side.
size_t partsOf(size_t count)
{
    return corvane::partsFor(count, 20'000);
}

using corvane::schema::SqlType;

// What the table demands of a column beyond its affinity: NOT NULL without a default, or
// the integer key (which refuses any other value than an integer or NULL).
enum class Demand { None, Required, IntegerKey };

struct Column {
    QString name;
    QString quoted; // as written into the statement
    SqlType affinity;
    Demand demand;
};

// The restore's view of a table of the schema: the only keys it accepts are its columns.
std::vector<Column> columnsOf(const corvane::schema::Table& table)
{
    std::vector<Column> result;
    for (const corvane::schema::Column& column : table.columns) {
        const QString text = column.nameText();
        const bool integerKey = column.constraint != nullptr && column.type == SqlType::Integer;
        const Demand demand = integerKey          ? Demand::IntegerKey
                              : column.required() ? Demand::Required
                                                  : Demand::None;
        result.push_back({text, u'"' + text + u'"', column.type, demand});
    }
    return result;
}

const std::vector<Column>& employeeColumns()
{
    static const std::vector<Column> list = columnsOf(corvane::schema::employees());
    return list;
}

const std::vector<Column>& leaveRecordColumns()
{
    static const std::vector<Column> list = columnsOf(corvane::schema::leaveRecords());
    return list;
}

QStringList quotedNames(const std::vector<Column>& table)
{
    QStringList names;
    for (const Column& column : table)
        names.append(column.quoted);
    return names;
}

// SQLite compares identifiers folding ASCII letters only.
bool sameIdentifier(const std::string& key, const QString& column)
{
    if (key.size() != size_t(column.size()))
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        const char a = key[i];
        const char b = char(column.at(qsizetype(i)).unicode());
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(a) != fold(b))
            return false;
    }
    return true;
}

// The index of the column a key names, or -1.
int findColumn(const std::vector<Column>& table, const std::string& key)
{
    for (size_t i = 0; i < table.size(); ++i) {
        if (sameIdentifier(key, table[i].name))
            return int(i);
    }
    return -1;
}

QString keyText(const std::string& key)
{
    return QString::fromStdString(key);
}

// The value bound for a JSON value: text, integer (qint64), real, NULL, a boolean as 1 or 0.
QVariant boundValue(const Json& value, const std::string& key)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QVariant();
    case Json::value_t::boolean:
        return qint64(value.get<bool>() ? 1 : 0);
    case Json::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return double(number);
        return qint64(number);
    }
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return corvane::jsonString(value);
    default:
        throw corvane::TypeError(QStringLiteral("%1 的值不能是数组或对象").arg(keyText(key)));
    }
}

bool isDecimalInteger(const QString& text)
{
    const QString body = text.trimmed();
    qsizetype at = body.startsWith(u'+') || body.startsWith(u'-') ? 1 : 0;
    if (at >= body.size())
        return false;
    for (; at < body.size(); ++at) {
        if (body.at(at) < u'0' || body.at(at) > u'9')
            return false;
    }
    return true;
}

// A real that holds a whole number within the 64-bit range, as SQLite keeps it.
std::optional<qint64> wholeNumber(double value)
{
    if (std::trunc(value) != value || std::abs(value) >= 9.2e18)
        return std::nullopt;
    return qint64(value);
}

// SQLite's text of a real ("%!.15g"): always with a fraction or an exponent.
QString sqliteRealText(double value)
{
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// What SQLite stores for a bound value in a column of that affinity, so the readers
// can be asked about the row before it is written.
QVariant storedValue(const QVariant& bound, SqlType affinity)
{
    const int type = bound.typeId();
    if (bound.isNull())
        return bound;
    switch (affinity) {
    case SqlType::Text:
        if (type == QMetaType::LongLong)
            return QString::number(bound.toLongLong());
        if (type == QMetaType::Double)
            return sqliteRealText(bound.toDouble());
        return bound;
    case SqlType::Integer:
    case SqlType::Real: {
        std::optional<qint64> integer;
        std::optional<double> real;
        if (type == QMetaType::QString) {
            // Text that reads as a number is stored as one; other text stays text.
            const QString text = bound.toString();
            bool ok = false;
            const qint64 number = text.trimmed().toLongLong(&ok);
            if (ok && isDecimalInteger(text))
                integer = number;
            else if (!(real = corvane::parseReal(text)))
                return bound;
        } else if (type == QMetaType::LongLong) {
            integer = bound.toLongLong();
        } else {
            real = bound.toDouble();
        }
        if (affinity == SqlType::Real)
            return integer ? double(*integer) : *real;
        if (!real)
            return *integer;
        if (const auto whole = wholeNumber(*real))
            return *whole;
        return *real;
    }
    }
    return bound;
}

QString elementLabel(const char* section, qsizetype position)
{
    return QStringLiteral("%1 第%2项").arg(QString::fromLatin1(section)).arg(position);
}

// Checks one element: every key must name a column of the table, once; each value must be
// bindable; the row as SQLite would store it must be one the table accepts and the record
// reader reads. The element is kept as it is for the table step.
template <typename Columns, typename Reader>
PreparedRow prepareRow(Json&& element, const std::vector<Column>& table, const char* section,
                       qsizetype position, Reader read)
{
    Columns stored;
    quint32 seen = 0; // one bit per column
    try {
        for (const auto& [key, value] : element.items()) {
            const int index = findColumn(table, key);
            if (index < 0)
                throw corvane::FormatError(QStringLiteral("未知的列 %1").arg(keyText(key)));
            if (seen & (1u << index))
                throw corvane::FormatError(QStringLiteral("重复的列 %1").arg(keyText(key)));
            seen |= 1u << index;
            const Column& column = table[size_t(index)];
            stored[size_t(index)] = storedValue(boundValue(value, key), column.affinity);
        }
        // What the table itself would refuse, found here so that the refusal names its
        // element and the table step has nothing left to refuse but a failing database.
        for (size_t i = 0; i < table.size(); ++i) {
            const Column& column = table[i];
            const bool missing = stored[i].isNull();
            if (column.demand == Demand::Required && missing)
                throw corvane::FormatError(QStringLiteral("缺少 %1").arg(column.name));
            if (column.demand == Demand::IntegerKey && !missing && !corvane::records::integerValue(stored[i]))
                throw corvane::FormatError(QStringLiteral("%1 不是整数").arg(column.name));
        }
    } catch (const corvane::Error& error) {
        throw corvane::FormatError(elementLabel(section, position) + QStringLiteral(": ") + error.message());
    }
    try {
        read(stored);
    } catch (const std::exception& error) {
        // The reader reads each column on its own, so the first column that fails alone
        // is the one to name (in the element's key order).
        QString name;
        for (const auto& [key, value] : element.items()) {
            const size_t index = size_t(findColumn(table, key));
            Columns single;
            single[index] = stored[index];
            try {
                read(single);
            } catch (const std::exception&) {
                name = table[index].name;
                break;
            }
        }
        throw corvane::FormatError(elementLabel(section, position) + QStringLiteral(" 的 ") + name +
                                   QStringLiteral(": ") + corvane::errorText(error));
    }
    return PreparedRow{std::move(element), position, stored[0]};
}

// The elements of a table section: objects, and texts holding an object (decoded);
// elements of any other kind are skipped.
std::vector<std::pair<Json, qsizetype>> sectionElements(Json& section, const char* name)
{
    if (!section.is_array())
        throw corvane::TypeError(
            corvane::typeMismatchMessage(QString::fromLatin1(name), QStringLiteral("数组")));
    std::vector<std::pair<Json, qsizetype>> elements;
    elements.reserve(section.size());
    qsizetype position = 0;
    for (Json& element : section) {
        ++position;
        if (element.is_string()) {
            try {
                Json decoded = corvane::parseJson(corvane::jsonString(element));
                if (decoded.is_object())
                    elements.emplace_back(std::move(decoded), position);
            } catch (const corvane::Error& error) {
                throw corvane::FormatError(elementLabel(name, position) + QStringLiteral(": ") +
                                           error.message());
            }
        } else if (element.is_object()) {
            elements.emplace_back(std::move(element), position);
        }
        element = nullptr; // consumed: the document is not held twice
    }
    section = nullptr;
    return elements;
}

// The text of a key of an element for the duplicate list and id comparison.
QString elementText(const Json& element, const char* key)
{
    const auto it = element.find(key);
    if (it == element.end() || it->is_null())
        return {};
    if (it->is_string())
        return corvane::jsonString(*it);
    return QString::fromStdString(it->dump());
}

// The clashing employees as the refusal lists them after its prefix.
QString duplicateList(const std::vector<const Json*>& duplicates)
{
    const qsizetype count = qsizetype(duplicates.size());
    QString text = QStringLiteral("发现%1个重复ID的员工：\n").arg(count);
    for (qsizetype i = 0; i < count && i < 10; ++i) {
        const Json& element = *duplicates[size_t(i)];
        text += QStringLiteral("\nID: ") + elementText(element, "id") + QStringLiteral(", 姓名: ") +
                elementText(element, "name") + QStringLiteral(", 部门: ") +
                elementText(element, "department");
    }
    if (count > 10)
        text += QStringLiteral("\n...等%1个重复ID员工").arg(count);
    return text;
}

// Renames the lowerCamelCase keys of a leave-record element and gives it a creation time.
void adjustLeaveRecord(Json& element, const QString& now)
{
    // The lowerCamelCase keys of the JSON form of a leave record go under their columns.
    for (const corvane::schema::Column& column : corvane::schema::leaveRecords().columns) {
        if (column.jsonKey == nullptr)
            continue;
        const char* camel = column.jsonKey;
        const char* snake = column.name;
        const auto it = element.find(camel);
        if (it == element.end())
            continue;
        Json value = std::move(*it);
        element.erase(camel);
        if (std::string_view(camel) == "isRevoked") {
            if (!value.is_boolean())
                throw corvane::TypeError(
                    corvane::typeMismatchMessage(QStringLiteral("isRevoked"), QStringLiteral("布尔值")));
            value = value.get<bool>() ? 1 : 0;
        }
        element[snake] = std::move(value);
    }
    bool hasCreated = false;
    for (const auto& [key, value] : element.items())
        hasCreated = hasCreated || (sameIdentifier(key, QStringLiteral("created_at")) && !value.is_null());
    if (!hasCreated)
        element["created_at"] = corvane::toJson(now);
}

// The whole-data key of each option list, in the order of kOptionListKinds.
const char* const kOptionListKeys[] = {"departments", "positions", "identities", "politicalStatus",
                                       "leaveTypes"};
static_assert(std::size(kOptionListKeys) == std::size(kOptionListKinds));

// The settings sections in restore order, with the shape each must have.
struct SettingSection {
    const char* key;
    Shape shape;
};
const SettingSection kListSections[] = {
    {"departments", Shape::TextArray},          {"positions", Shape::TextArray},
    {"identities", Shape::TextArray},           {"politicalStatus", Shape::TextArray},
    {"leaveTypes", Shape::TextArray},           {"workdays", Shape::BoolObject},
    {"customWorkDays", Shape::TextArray},       {"holidayRecords", Shape::ObjectArray},
    {"parentalLeaveInfos", Shape::ObjectArray},
};

bool present(const Json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && !it->is_null();
}

// A section's write, as the save of its store builds it.
corvane::storage::SettingWrite sectionWrite(const char* key, const Json& value)
{
    using namespace corvane::storage;
    const std::string_view name(key);
    for (std::size_t i = 0; i < std::size(kOptionListKinds); ++i) {
        if (name == kOptionListKeys[i])
            return optionListWrite(kOptionListKinds[i], corvane::stringList(value));
    }
    if (name == "workdays")
        return jsonTextWrite(corvane::prefs::workdays, value, Shape::BoolObject);
    if (name == "customWorkDays")
        return customWorkDaysWrite(corvane::stringList(value));
    if (name == "holidayRecords")
        return jsonTextWrite(corvane::prefs::holidayRecords, value, Shape::ObjectArray);
    return jsonTextWrite(corvane::prefs::parentalLeaveInfos, value, Shape::ObjectArray);
}

bool isLowerHex64(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// The accounts of a file must let their owners sign in and stay apart: the account list
// replaces the stored one whole, and start-up recreates only a missing `admin`, so an
// `admin` without its hash would lock every administrator out.
void checkAccount(const UserAccount& account, const QSet<QString>& ids, const QSet<QString>& names)
{
    if (account.id.isEmpty())
        throw corvane::FormatError(QStringLiteral("缺少 id"));
    if (account.username.isEmpty())
        throw corvane::FormatError(QStringLiteral("缺少 username"));
    if (account.salt.isEmpty())
        throw corvane::FormatError(QStringLiteral("缺少 salt"));
    if (!isLowerHex64(account.passwordHash))
        throw corvane::FormatError(QStringLiteral("passwordHash 不是64位小写十六进制"));
    // Deleting an account removes every account of its id.
    if (ids.contains(account.id))
        throw corvane::FormatError(QStringLiteral("重复的 id ") + account.id);
    if (names.contains(account.username))
        throw corvane::FormatError(QStringLiteral("重复的 username ") + account.username);
}

// The file's accounts replace the stored ones: they must leave someone who reaches system
// management, and the built-in `admin` stays an administrator.
void checkAdministrators(const QList<UserAccount>& accounts)
{
    bool any = false;
    for (const UserAccount& account : accounts) {
        if (account.username == u"admin" && !account.isAdmin)
            throw corvane::Error(QStringLiteral("备份中的账户 admin 不是管理员，无法恢复"));
        any = any || account.isAdmin;
    }
    if (!any)
        throw corvane::Error(QStringLiteral("备份中没有管理员账户，无法恢复"));
}

QCoro::Task<QSet<QString>> storedEmployeeIds(DatabaseService& database)
{
    std::function<QSet<QString>(QSqlDatabase&)> job = [](QSqlDatabase& db) {
        QSet<QString> ids;
        for (const Row& row : corvane::selectRows(db, QStringLiteral("SELECT id FROM employees")))
            ids.insert(row.textOr(QStringLiteral("id"), QString()));
        return ids;
    };
    co_return co_await database.run<QSet<QString>>(std::move(job));
}

} // namespace

namespace corvane::storage {

TablePlan prepareTables(Json& data, Duplicates mode, const QSet<QString>& storedIds, const Clock& clock)
{
    TablePlan plan;
    plan.mode = mode;
    if (present(data, "employees")) {
        auto elements = sectionElements(data["employees"], "employees");
        std::vector<const Json*> duplicates;
        for (const auto& element : elements) {
            const QString id = elementText(element.first, "id");
            if (!id.isEmpty() && storedIds.contains(id))
                duplicates.push_back(&element.first);
        }
        if (mode == Duplicates::Refuse && !duplicates.empty())
            throw DuplicateEmployeesError(duplicateList(duplicates));
        if (mode == Duplicates::Keep && !duplicates.empty()) {
            std::erase_if(elements, [&storedIds](const auto& element) {
                const QString id = elementText(element.first, "id");
                return !id.isEmpty() && storedIds.contains(id);
            });
        }
        plan.employees.emplace();
        plan.employees->reserve(elements.size());
        const QDate today = clock.today();
        QSet<QString> ids; // a plain INSERT refuses a second row with one id
        for (auto& [element, position] : elements) {
            PreparedRow row =
                prepareRow<Employee::Columns>(std::move(element), employeeColumns(), "employees", position,
                                              [today, &clock](const Employee::Columns& columns) {
                                                  Employee::fromColumns(columns, today, clock);
                                              });
            if (mode != Duplicates::Keep && !row.storedId.isNull()) {
                const QString id = row.storedId.toString();
                if (ids.contains(id))
                    throw corvane::FormatError(elementLabel("employees", position) +
                                               QStringLiteral(": 重复的 id ") + id);
                ids.insert(id);
            }
            plan.employees->push_back(std::move(row));
        }
    }
    if (present(data, "leaveRecords")) {
        auto elements = sectionElements(data["leaveRecords"], "leaveRecords");
        const QString now = clock.now().toText();
        plan.leaveRecords.emplace(elements.size());
        // Each element is checked on its own, so the parts of a large section are checked
        // side by side. A part stops at its first failure; the failure first in the section
        // is the one raised, as a check in order would raise it.
        const size_t count = elements.size();
        const size_t parts = partsOf(count);
        std::mutex failed;
        size_t firstFailure = count;
        std::exception_ptr failure;
        corvane::runInParts(count, parts, [&](size_t first, size_t last) {
            for (size_t at = first; at < last; ++at) {
                auto& [element, position] = elements[at];
                try {
                    try {
                        adjustLeaveRecord(element, now);
                    } catch (const corvane::Error& error) {
                        throw corvane::FormatError(elementLabel("leaveRecords", position) +
                                                   QStringLiteral(": ") + error.message());
                    }
                    (*plan.leaveRecords)[at] = prepareRow<LeaveRecord::Columns>(
                        std::move(element), leaveRecordColumns(), "leaveRecords", position,
                        [&clock](const LeaveRecord::Columns& columns) {
                            LeaveRecord::fromColumns(columns, clock);
                        });
                } catch (...) {
                    const std::lock_guard lock(failed);
                    if (at < firstFailure) {
                        firstFailure = at;
                        failure = std::current_exception();
                    }
                    return;
                }
            }
        });
        if (failure)
            std::rethrow_exception(failure);
        // Rows written in key order fill the table's tree from one end, which is faster
        // than in the backup's order (newest first). Only when every row has its key: a row
        // without one gets the next free key, which depends on what came before it. The sort
        // is stable, so of two rows with one key the later still wins.
        auto& rows = *plan.leaveRecords;
        if (std::none_of(rows.begin(), rows.end(),
                         [](const PreparedRow& row) { return row.storedId.isNull(); })) {
            std::stable_sort(rows.begin(), rows.end(), [](const PreparedRow& a, const PreparedRow& b) {
                return a.storedId.toLongLong() < b.storedId.toLongLong();
            });
            // Of a run of one id the last one stays, which is the row a replacing insert
            // would leave in the emptied table.
            std::vector<PreparedRow> distinct;
            distinct.reserve(rows.size());
            for (size_t at = 0; at < rows.size(); ++at) {
                if (at + 1 < rows.size() &&
                    rows[at + 1].storedId.toLongLong() == rows[at].storedId.toLongLong())
                    continue;
                distinct.push_back(std::move(rows[at]));
            }
            rows = std::move(distinct);
            plan.leaveRecordIdsDistinct = true;
        }
    }
    return plan;
}

namespace {

// Whether the restore empties its tables on the server with TRUNCATE, and if so their locks
// taken. DELETE marks every old row, which the copy then writes behind and the vacuum clears
// later, and the key's index keeps every old entry that the new rows' checks step over;
// TRUNCATE gives the table fresh files, inside the transaction (a failed restore leaves the
// old rows). It holds the tables until the commit: other desks' reads wait for the restore
// instead of seeing the old rows, then see the restored ones whole. The locks are taken
// first and in the order of the reads that join the tables (records, then employees), so
// that no such read holds one while it waits for the other. A role that may not truncate
// (a table another role owns) deletes.
bool truncatesTables(const QSqlDatabase& db, const QStringList& tables)
{
    if (tables.isEmpty() || !corvane::onServer(db))
        return false;
    for (const QString& table : tables) {
        corvane::SqliteStatement may(
            db, QStringLiteral("SELECT CASE WHEN has_table_privilege(?, 'TRUNCATE') THEN 1 ELSE 0 END"));
        may.bind({table});
        if (!may.step() || may.value(0).toLongLong() != 1)
            return false;
    }
    corvane::execSql(db, QStringLiteral("LOCK TABLE ") + tables.join(QStringLiteral(", ")) +
                             QStringLiteral(" IN ACCESS EXCLUSIVE MODE"));
    return true;
}

} // namespace

QCoro::Task<void> replaceTables(DatabaseService& database, std::shared_ptr<const TablePlan> plan,
                                std::vector<std::pair<QString, QString>> configRows)
{
    DatabaseService* steps = &database;
    std::function<void(QSqlDatabase&)> job = [plan, configRows = std::move(configRows),
                                              steps](QSqlDatabase& db) {
        // Several rows to one statement; each statement row is bound from its element when
        // it is written.
        const auto writeAll = [&db](const std::vector<PreparedRow>& list, const std::vector<Column>& columns,
                                    const QString& verb, const char* table, const char* section) {
            try {
                corvane::ColumnWriter writer(db, verb, QString::fromLatin1(table), quotedNames(columns));
                std::vector<QVariant> values(columns.size());
                for (const PreparedRow& prepared : list) {
                    quint32 mask = 0;
                    for (const auto& [key, value] : prepared.element.items()) {
                        const int index = findColumn(columns, key);
                        values[size_t(index)] = boundValue(value, key);
                        mask |= 1u << index;
                    }
                    writer.add(values, mask);
                }
                writer.flush();
            } catch (const corvane::Error& error) {
                throw corvane::DatabaseError(QString::fromLatin1(section) + QStringLiteral(": ") +
                                             error.message());
            }
        };
        corvane::SqlTransaction transaction(db);
        const bool keep = plan->mode == Duplicates::Keep;
        QStringList emptied;
        if (plan->leaveRecords)
            emptied.append(QStringLiteral("leave_records"));
        if (plan->employees && !keep)
            emptied.append(QStringLiteral("employees"));
        const bool truncate = truncatesTables(db, emptied);
        const auto empty = [&db, truncate](const QString& table) {
            corvane::execSql(db, (truncate ? QStringLiteral("TRUNCATE ") : QStringLiteral("DELETE FROM ")) +
                                     table);
        };
        if (plan->employees) {
            if (!keep)
                empty(QStringLiteral("employees"));
            writeAll(*plan->employees, employeeColumns(),
                     keep ? QStringLiteral("INSERT OR IGNORE") : QStringLiteral("INSERT"), "employees",
                     "employees");
            steps->writeStep("employees replaced");
        }
        if (plan->leaveRecords) {
            empty(QStringLiteral("leave_records"));
            writeAll(*plan->leaveRecords, leaveRecordColumns(),
                     plan->leaveRecordIdsDistinct ? QStringLiteral("INSERT")
                                                  : QStringLiteral("INSERT OR REPLACE"),
                     "leave_records", "leaveRecords");
        }
        steps->writeStep("tables replaced");
        for (const auto& [key, text] : configRows)
            corvane::writeConfigValue(db, key, text);
        steps->writeStep("settings rows written");
        transaction.commit();
    };
    co_await database.run<void>(std::move(job));
}

} // namespace corvane::storage

namespace {

QCoro::Task<void> restore(StorageService& storage, Json data, Duplicates mode)
{
    if (!data.is_object())
        throw corvane::TypeError(QStringLiteral("备份数据不是 JSON 对象"));

    // 1. Duplicate employee ids, before anything else; 2. every present section checked
    // before anything is written.
    QSet<QString> storedIds;
    if (present(data, "employees"))
        storedIds = co_await storedEmployeeIds(storage.database());
    // The checked elements stay until the restore ends: the table step only reads them.
    // The check reads every row of a large file: away from the user-interface thread, while
    // nothing else touches the document.
    std::shared_ptr<TablePlan> tables =
        co_await offUiThread([&data, mode, &storedIds, clock = storage.clock()] {
            return std::make_shared<TablePlan>(prepareTables(data, mode, storedIds, clock));
        });
    std::optional<QList<UserAccount>> accounts;
    if (present(data, "userAccounts")) {
        const Json& list = data["userAccounts"];
        checkShape(list, Shape::ObjectArray, QStringLiteral("userAccounts"));
        accounts.emplace();
        qsizetype position = 0;
        QSet<QString> ids;
        QSet<QString> names;
        for (const Json& account : list) {
            ++position;
            try {
                UserAccount read = UserAccount::fromJson(account, storage.clock());
                checkAccount(read, ids, names);
                ids.insert(read.id);
                names.insert(read.username);
                accounts->append(std::move(read));
            } catch (const corvane::Error& error) {
                throw corvane::FormatError(elementLabel("userAccounts", position) + QStringLiteral(": ") +
                                           error.message());
            }
        }
    }
    if (accounts)
        checkAdministrators(*accounts);
    for (const SettingSection& section : kListSections) {
        if (present(data, section.key))
            checkShape(data[section.key], section.shape, QString::fromLatin1(section.key));
    }
    if (present(data, "hidePoliticalStatus") && !data["hidePoliticalStatus"].is_boolean())
        throw corvane::TypeError(
            corvane::typeMismatchMessage(QStringLiteral("hidePoliticalStatus"), QStringLiteral("布尔值")));

    // 3. The writes of the accounts and the settings, built as their saves build them.
    const bool mirrored = corvane::storage::mirrorsValues(storage.database());
    corvane::storage::SettingWrites writes;
    if (accounts)
        writes.push_back(corvane::storage::accountsWrite(*accounts, mirrored));
    for (const SettingSection& section : kListSections) {
        if (present(data, section.key))
            writes.push_back(sectionWrite(section.key, data[section.key]));
    }
    if (present(data, "hidePoliticalStatus"))
        writes.push_back(corvane::storage::hidePoliticalStatusWrite(data["hidePoliticalStatus"].get<bool>()));

    // 4. Both tables, the key-value rows and the preferences changes in one transaction;
    // then the preferences file from the committed changes. The new file is staged first,
    // so that a file or a disk that cannot take it stops the restore before anything
    // changes. With a server the accounts are key-value rows too and the preferences file
    // is not written.
    corvane::storage::SettingCommit commit = corvane::storage::settingCommit(storage, writes);
    std::vector<std::pair<QString, QString>> configRows = std::move(commit.configRows);
    const std::optional<QString> pending = std::move(commit.pending);
    std::optional<corvane::PreferencesStore::Staged> staged = std::move(commit.staged);
    corvane::PreferencesStore& store = storage.preferences();
    if (tables->employees || tables->leaveRecords || !configRows.empty())
        co_await replaceTables(storage.database(), tables, std::move(configRows));
    storage.database().writeStep("restore committed");
    if (pending)
        co_await corvane::storage::finishPendingPreferences(storage.database(), store, *pending,
                                                            std::move(staged));
    // A large document and its checked rows take long to free: not on this thread either.
    // The rows of a large section are freed in parts side by side.
    co_await offUiThread([document = std::move(data), plan = std::move(tables)]() mutable {
        document = Json();
        for (auto* rows : {&plan->employees, &plan->leaveRecords}) {
            if (!*rows)
                continue;
            corvane::runInParts((*rows)->size(), partsOf((*rows)->size()), [rows](size_t first, size_t last) {
                for (size_t at = first; at < last; ++at)
                    (**rows)[at].element = Json();
            });
        }
        plan.reset();
    });
}

void writeCell(corvane::JsonWriter& writer, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        writer.integer(value.toLongLong());
        return;
    case QMetaType::Double:
        writer.real(value.toDouble());
        return;
    case QMetaType::QString:
        writer.text(*static_cast<const QString*>(value.constData()));
        return;
    default:
        writer.raw("null");
    }
}

// A row of the whole-data file: the given columns of the table, in that order, under their
// column names; `extra` ends the object (a member text with its leading comma, or empty).
template <typename Columns, typename Order>
void writeRow(corvane::JsonWriter& writer, const Columns& values, const Order& order, quint32 present,
              const corvane::schema::Table& table, std::string_view extra = {})
{
    writer.raw('{');
    bool first = true;
    for (const auto column : order) {
        if (!(present & (1u << column)))
            continue;
        if (!first)
            writer.raw(',');
        first = false;
        writer.string(table.columns[size_t(column)].name);
        writer.raw(':');
        writeCell(writer, values[size_t(column)]);
    }
    writer.raw(first && !extra.empty() ? extra.substr(1) : extra);
    writer.raw('}');
}

// "<name>": of each column of leave_records, as writeRow writes it.
const std::array<std::string, corvane::schema::LeaveRecordColumnCount>& leaveRecordMembers()
{
    static const auto members = [] {
        std::array<std::string, corvane::schema::LeaveRecordColumnCount> all;
        for (size_t column = 0; column < all.size(); ++column) {
            QByteArray member;
            corvane::JsonWriter writer(member);
            writer.string(corvane::schema::leaveRecords().columns[column].name);
            writer.raw(':');
            all[column] = member.toStdString();
        }
        return all;
    }();
    return members;
}

// The row of a record that writeRow writes of its toColumns(), read from the record in place:
// values would take copies of its texts, whose shared counts every writing thread would
// then move up and down at once. `createdNow` ends a record stored without its creation
// moment (writeRow's `extra`).
void writeRecordRow(corvane::JsonWriter& writer, const LeaveRecord& record, std::string_view createdNow)
{
    using namespace corvane::schema;
    const auto& members = leaveRecordMembers();
    const auto member = [&](LeaveRecordColumn column, bool first = false) {
        if (!first)
            writer.raw(',');
        writer.raw(members[column]);
    };
    const auto text = [&](LeaveRecordColumn column, const QString& value) {
        member(column);
        writer.text(value);
    };
    writer.raw('{');
    member(LeaveId, true);
    writer.text(record.id);
    text(LeaveEmployeeId, record.employeeId);
    text(LeaveEmployeeName, record.employeeName);
    text(LeaveDepartment, record.department);
    text(LeaveType, record.leaveType);
    text(LeaveStartDate, record.startDate.dateText());
    text(LeaveStartPeriod, record.startPeriod);
    text(LeaveEndDate, record.endDate.dateText());
    text(LeaveEndPeriod, record.endPeriod);
    member(LeaveDays);
    writer.real(record.days);
    text(LeaveReason, record.reason);
    member(LeaveIsRevoked);
    writer.integer(record.isRevoked ? 1 : 0);
    // The include-holidays choice is remembered per leave type, not per record.
    member(LeaveIncludeHolidays);
    writer.integer(0);
    if (record.createdAt)
        text(LeaveCreatedAt, record.createdAt->toText());
    if (record.editedBy)
        text(LeaveEditedBy, *record.editedBy);
    if (record.editedAt)
        text(LeaveEditedAt, record.editedAt->toText());
    if (!record.createdAt)
        writer.raw(createdNow);
    writer.raw('}');
}

// The whole-data keys after the two tables, in the file's order.
QCoro::Task<Json> settingsPart(StorageService& storage)
{
    Json part = Json::object();
    Json& accountList = part["userAccounts"] = Json::array();
    for (const UserAccount& account : co_await storage.getUserAccounts())
        accountList.push_back(account.toJson());
    for (std::size_t i = 0; i < std::size(kOptionListKinds); ++i)
        part[kOptionListKeys[i]] = corvane::toJson(co_await storage.getOptionList(kOptionListKinds[i]));
    part["workdays"] = co_await storage.getWorkdayMap();
    part["customWorkDays"] = corvane::toJson(co_await storage.getCustomWorkDays());
    part["holidayRecords"] = co_await storage.getHolidayRecords();
    part["parentalLeaveInfos"] = co_await storage.getParentalLeaveInfos();
    part["hidePoliticalStatus"] = co_await storage.getHidePoliticalStatus();
    co_return part;
}

} // namespace

QCoro::Task<QByteArray> StorageService::backupDataUtf8()
{
    // The text is written as the worker reads the records: no document of the records, and
    // no list of them, is held beside it.
    auto text = std::make_shared<QByteArray>();
    text->append("{\"employees\":[");
    std::function<void(Employee &&)> addEmployee = [text, first = true](Employee&& employee) mutable {
        static constexpr std::array<int, corvane::schema::EmployeeColumnCount> order = [] {
            std::array<int, corvane::schema::EmployeeColumnCount> all{};
            for (int i = 0; i < int(all.size()); ++i)
                all[size_t(i)] = i;
            return all;
        }();
        corvane::JsonWriter writer(*text);
        if (!first)
            writer.raw(',');
        first = false;
        writeRow(writer, employee.toColumns(), order, ~0u, corvane::schema::employees());
    };
    co_await _database->visitAllEmployees(std::move(addEmployee));

    text->append("],\"leaveRecords\":[");
    // A record stored without its creation moment is given the moment of the backup.
    QByteArray createdMember(",\"created_at\":");
    corvane::JsonWriter(createdMember).text(clock().now().toText());
    const auto writeRecord =
        [createdNow = createdMember.toStdString()](QByteArray& into, const LeaveRecord& record, bool first) {
            corvane::JsonWriter writer(into);
            if (!first)
                writer.raw(',');
            writeRecordRow(writer, record, createdNow);
        };
    if (_database->onServer()) {
        // The server's records come in one list, decoded on the pool while they arrive; their
        // text is written there too, a part of the list on each free thread.
        auto records = std::make_shared<QList<LeaveRecord>>(co_await _database->getAllLeaveRecords());
        co_await offUiThread([text, records, writeRecord] {
            // Short pieces taken in turn by every thread that starts: even parts, one per
            // thread asked for, left the parts of the threads that were busy to this one,
            // after its own.
            constexpr size_t kPieceRecords = 2048;
            const size_t count = size_t(records->size());
            std::vector<QByteArray> parts((count + kPieceRecords - 1) / kPieceRecords);
            const size_t threads = size_t(std::max(1, QThread::idealThreadCount()));
            corvane::runTakenInTurn(parts.size(), threads, [&](size_t, size_t part) {
                const size_t end = std::min(count, (part + 1) * kPieceRecords);
                for (size_t at = part * kPieceRecords; at < end; ++at)
                    writeRecord(parts[part], records->at(qsizetype(at)), at == 0);
            });
            // One growth of the text for all parts, not a copy of it at each; the parts are
            // copied in and freed on several threads, each part at its own place.
            std::vector<qsizetype> at(parts.size() + 1, text->size());
            for (size_t part = 0; part < parts.size(); ++part)
                at[part + 1] = at[part] + parts[part].size();
            text->reserve(at.back());
            corvane::preferLargePages(text->constData() + text->size(), size_t(at.back() - text->size()));
            text->resize(at.back());
            char* const into = text->data();
            corvane::runTakenInTurn(parts.size(), threads, [&](size_t, size_t part) {
                std::memcpy(into + at[part], parts[part].constData(), size_t(parts[part].size()));
                parts[part] = QByteArray();
            });
            *records = QList<LeaveRecord>();
        });
    } else {
        // Once the first records show how long a record's text is, the text is made large
        // enough for all of them (and some more): grown by doubling, its last growth held
        // the text twice, where the allocator copies a large block to grow it.
        struct Sizing {
            qsizetype records = 0;
            qsizetype seen = 0;
            qsizetype from = 0;
        };
        static constexpr qsizetype kSample = 1000;
        auto sizing = std::make_shared<Sizing>();
        std::function<void(qsizetype)> counted = [text, sizing](qsizetype records) {
            sizing->records = records;
            sizing->from = text->size();
        };
        std::function<void(LeaveRecord &&)> addRecord = [text, writeRecord, sizing,
                                                         first = true](LeaveRecord&& record) mutable {
            writeRecord(*text, record, first);
            first = false;
            if (++sizing->seen == kSample && sizing->records > kSample) {
                const qsizetype each = (text->size() - sizing->from) / kSample + 1;
                text->reserve(text->size() + (sizing->records - kSample) * each * 5 / 4);
            }
        };
        co_await _database->visitAllLeaveRecords(std::move(addRecord), std::move(counted));
    }
    text->append(']');

    const Json settings = co_await settingsPart(*this);
    corvane::JsonWriter writer(*text);
    for (const auto& [key, value] : settings.get_ref<const Json::object_t&>()) {
        writer.raw(',');
        writer.string(key);
        writer.raw(':');
        writer.value(value);
    }
    writer.raw('}');
    co_return std::move(*text);
}

QCoro::Task<Json> StorageService::backupData()
{
    co_return corvane::parseJson(co_await backupDataUtf8());
}

QCoro::Task<void> StorageService::restoreData(Json data)
{
    co_await restore(*this, std::move(data), Duplicates::Refuse);
}

QCoro::Task<void> StorageService::restoreDataWithDuplicates(Json data, bool overwrite)
{
    co_await restore(*this, std::move(data), overwrite ? Duplicates::Overwrite : Duplicates::Keep);
}
