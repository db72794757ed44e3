// Whole-data backup (BackupData) and its restore.
//
// A restore checks everything before it writes: the duplicate refusal first, then every
// present section. Then it writes all or nothing: the accounts and settings to the
// preferences store (a raw copy kept), then both tables and the settings' key-value rows in
// one transaction; a failure anywhere rolls the transaction back and puts the copy back. Keys of restored
// rows become column names only when they name a real column; every value is bound.

#include "services/storage_service.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/sql.h"
#include "core/text.h"
#include "models/record_reads.h"
#include "services/database_service.h"
#include "services/storage_internal.h"

#include <QSet>
#include <QSqlDatabase>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

using corvane::Json;
using corvane::Row;
using corvane::storage::checkShape;
using corvane::storage::Duplicates;
using corvane::storage::PreparedRow;
using corvane::storage::Shape;
using corvane::storage::TablePlan;

namespace {

// Column affinity as SQLite applies it to a bound value.
enum class Affinity { Text, Integer, Real };

// What the table demands of a column beyond its affinity: NOT NULL without a default, or
// the integer key (which refuses any other value than an integer or NULL).
enum class Demand { None, Required, IntegerKey };

struct Column {
    QString name;
    QString quoted; // as written into the statement
    Affinity affinity;
    Demand demand;
};

struct ColumnSpec {
    const char* name;
    Affinity affinity;
    Demand demand = Demand::None;
};

std::vector<Column> columns(std::initializer_list<ColumnSpec> list)
{
    std::vector<Column> result;
    for (const ColumnSpec& spec : list) {
        const QString text = QString::fromLatin1(spec.name);
        result.push_back({text, u'"' + text + u'"', spec.affinity, spec.demand});
    }
    return result;
}

const std::vector<Column>& employeeColumns()
{
    static const std::vector<Column> list = columns({
        {"id", Affinity::Text},
        {"name", Affinity::Text, Demand::Required},
        {"gender", Affinity::Text, Demand::Required},
        {"department", Affinity::Text, Demand::Required},
        {"position", Affinity::Text, Demand::Required},
        {"identity", Affinity::Text, Demand::Required},
        {"political_status", Affinity::Text, Demand::Required},
        {"work_start_date", Affinity::Text, Demand::Required},
        {"break_months", Affinity::Integer},
        {"annual_leave_quota", Affinity::Integer},
        {"remarks", Affinity::Text},
        {"is_resigned", Affinity::Integer},
        {"original_id", Affinity::Text},
    });
    return list;
}

const std::vector<Column>& leaveRecordColumns()
{
    static const std::vector<Column> list = columns({
        {"id", Affinity::Integer, Demand::IntegerKey},
        {"employee_id", Affinity::Text, Demand::Required},
        {"employee_name", Affinity::Text, Demand::Required},
        {"department", Affinity::Text, Demand::Required},
        {"leave_type", Affinity::Text, Demand::Required},
        {"start_date", Affinity::Text, Demand::Required},
        {"start_period", Affinity::Text, Demand::Required},
        {"end_date", Affinity::Text, Demand::Required},
        {"end_period", Affinity::Text, Demand::Required},
        {"days", Affinity::Real, Demand::Required},
        {"reason", Affinity::Text},
        {"created_at", Affinity::Text, Demand::Required},
        {"is_revoked", Affinity::Integer},
        {"include_holidays", Affinity::Integer},
        {"edited_by", Affinity::Text},
        {"edited_at", Affinity::Text},
    });
    return list;
}

// The lowerCamelCase keys of the JSON form of a leave record and their columns.
const std::pair<const char*, const char*> kLeaveRecordRenames[] = {
    {"employeeId", "employee_id"}, {"employeeName", "employee_name"}, {"leaveType", "leave_type"},
    {"startDate", "start_date"},   {"startPeriod", "start_period"},   {"endDate", "end_date"},
    {"endPeriod", "end_period"},   {"isRevoked", "is_revoked"},       {"editedBy", "edited_by"},
    {"editedAt", "edited_at"},
};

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
QVariant boundValue(const Json& value, const QString& key)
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
        throw corvane::TypeError(QStringLiteral("%1 的值不能是数组或对象").arg(key));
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
QVariant storedValue(const QVariant& bound, Affinity affinity)
{
    const int type = bound.typeId();
    if (bound.isNull())
        return bound;
    switch (affinity) {
    case Affinity::Text:
        if (type == QMetaType::LongLong)
            return QString::number(bound.toLongLong());
        if (type == QMetaType::Double)
            return sqliteRealText(bound.toDouble());
        return bound;
    case Affinity::Integer:
    case Affinity::Real: {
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
        if (affinity == Affinity::Real)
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

// The statement row of a checked element: quoted column names, every value bound.
Row boundRow(const Json& element, const std::vector<Column>& table)
{
    Row row;
    for (const auto& [key, value] : element.items())
        row.set(table[size_t(findColumn(table, key))].quoted, boundValue(value, keyText(key)));
    return row;
}

// Checks one element: every key must name a column of the table, once; each value must be
// bindable; the row as SQLite would store it must be one the table accepts and the record
// reader reads. The element is kept as it is for the table step.
template <typename Reader>
PreparedRow prepareRow(Json&& element, const std::vector<Column>& table, const char* section,
                       qsizetype position, Reader read)
{
    Row stored;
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
            stored.set(column.name, storedValue(boundValue(value, keyText(key)), column.affinity));
        }
        // What the table itself would refuse, found here so that the refusal names its
        // element and the table step has nothing left to refuse but a failing database.
        for (size_t i = 0; i < table.size(); ++i) {
            const Column& column = table[i];
            const bool missing = !(seen & (1u << i)) || stored.isMissing(column.name);
            if (column.demand == Demand::Required && missing)
                throw corvane::FormatError(QStringLiteral("缺少 %1").arg(column.name));
            if (column.demand == Demand::IntegerKey && !missing &&
                !corvane::records::integerValue(stored.value(column.name)))
                throw corvane::FormatError(QStringLiteral("%1 不是整数").arg(column.name));
        }
    } catch (const corvane::Error& error) {
        throw corvane::FormatError(elementLabel(section, position) + QStringLiteral(": ") + error.message());
    }
    try {
        read(stored);
    } catch (const std::exception& error) {
        // The reader reads each column on its own, so the first column that fails alone
        // is the one to name.
        QString key;
        for (const auto& [name, value] : stored) {
            Row single;
            single.set(name, value);
            try {
                read(single);
            } catch (const std::exception&) {
                key = name;
                break;
            }
        }
        throw corvane::FormatError(elementLabel(section, position) + QStringLiteral(" 的 ") + key +
                                   QStringLiteral(": ") + corvane::errorText(error));
    }
    return PreparedRow{std::move(element), position, stored.value(QStringLiteral("id"))};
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

QString duplicateMessage(const std::vector<const Json*>& duplicates)
{
    const qsizetype count = qsizetype(duplicates.size());
    QString text = QStringLiteral("重复ID员工信息：发现%1个重复ID的员工：\n").arg(count);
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
    for (const auto& [camel, snake] : kLeaveRecordRenames) {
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

QCoro::Task<void> saveSetting(const char* key, Json value)
{
    const std::string_view name(key);
    if (name == "departments")
        co_await StorageService::saveDepartments(corvane::stringList(value));
    else if (name == "positions")
        co_await StorageService::savePositions(corvane::stringList(value));
    else if (name == "identities")
        co_await StorageService::saveIdentities(corvane::stringList(value));
    else if (name == "politicalStatus")
        co_await StorageService::savePoliticalStatus(corvane::stringList(value));
    else if (name == "leaveTypes")
        co_await StorageService::saveLeaveTypes(corvane::stringList(value));
    else if (name == "workdays")
        co_await StorageService::saveWorkdays(std::move(value));
    else if (name == "customWorkDays")
        co_await StorageService::saveWorkDays(corvane::stringList(value));
    else if (name == "holidayRecords")
        co_await StorageService::saveHolidayRecords(std::move(value));
    else if (name == "parentalLeaveInfos")
        co_await StorageService::saveParentalLeaveInfos(std::move(value));
}

QCoro::Task<QSet<QString>> storedEmployeeIds()
{
    std::function<QSet<QString>(QSqlDatabase&)> job = [](QSqlDatabase& db) {
        QSet<QString> ids;
        for (const Row& row : corvane::selectRows(db, QStringLiteral("SELECT id FROM employees")))
            ids.insert(row.textOr(QStringLiteral("id"), QString()));
        return ids;
    };
    co_return co_await DatabaseService::instance().run<QSet<QString>>(std::move(job));
}

} // namespace

namespace corvane::storage {

TablePlan prepareTables(Json& data, Duplicates mode, const QSet<QString>& storedIds)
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
            throw corvane::Error(duplicateMessage(duplicates));
        if (mode == Duplicates::Keep && !duplicates.empty()) {
            std::erase_if(elements, [&storedIds](const auto& element) {
                const QString id = elementText(element.first, "id");
                return !id.isEmpty() && storedIds.contains(id);
            });
        }
        plan.employees.emplace();
        plan.employees->reserve(elements.size());
        QSet<QString> ids; // a plain INSERT refuses a second row with one id
        for (auto& [element, position] : elements) {
            PreparedRow row = prepareRow(std::move(element), employeeColumns(), "employees", position,
                                         [](const Row& row) { Employee::fromMap(row); });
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
        const QString now = corvane::Clock::now().toText();
        plan.leaveRecords.emplace();
        plan.leaveRecords->reserve(elements.size());
        for (auto& [element, position] : elements) {
            try {
                adjustLeaveRecord(element, now);
            } catch (const corvane::Error& error) {
                throw corvane::FormatError(elementLabel("leaveRecords", position) + QStringLiteral(": ") +
                                           error.message());
            }
            plan.leaveRecords->push_back(prepareRow(std::move(element), leaveRecordColumns(), "leaveRecords",
                                                    position,
                                                    [](const Row& row) { LeaveRecord::fromMap(row); }));
        }
        // Rows written in key order fill the table's tree from one end, which is faster
        // than in the backup's order (newest first). Only when every row has its key: a row
        // without one gets the next free key, which depends on what came before it. The sort
        // is stable, so of two rows with one key the later still wins.
        auto& rows = *plan.leaveRecords;
        if (std::none_of(rows.begin(), rows.end(),
                         [](const PreparedRow& row) { return row.storedId.isNull(); }))
            std::stable_sort(rows.begin(), rows.end(), [](const PreparedRow& a, const PreparedRow& b) {
                return a.storedId.toLongLong() < b.storedId.toLongLong();
            });
    }
    return plan;
}

QCoro::Task<void> replaceTables(std::shared_ptr<const TablePlan> plan,
                                std::vector<std::pair<QString, QString>> configRows)
{
    std::function<void(QSqlDatabase&)> job = [plan, configRows = std::move(configRows)](QSqlDatabase& db) {
        // Several rows to one statement; each statement row is built from its element when
        // it is written.
        const auto writeAll = [&db](const std::vector<PreparedRow>& list, const std::vector<Column>& columns,
                                    const QString& verb, const char* table, const char* section) {
            try {
                corvane::RowWriter writer(db, verb, QString::fromLatin1(table));
                for (const PreparedRow& prepared : list)
                    writer.add(boundRow(prepared.element, columns));
                writer.flush();
            } catch (const corvane::Error& error) {
                throw corvane::DatabaseError(QString::fromLatin1(section) + QStringLiteral(": ") +
                                             error.message());
            }
        };
        corvane::SqlTransaction transaction(db);
        if (plan->employees) {
            const bool keep = plan->mode == Duplicates::Keep;
            if (!keep)
                corvane::execSql(db, QStringLiteral("DELETE FROM employees"));
            writeAll(*plan->employees, employeeColumns(),
                     keep ? QStringLiteral("INSERT OR IGNORE") : QStringLiteral("INSERT"), "employees",
                     "employees");
        }
        if (plan->leaveRecords) {
            corvane::execSql(db, QStringLiteral("DELETE FROM leave_records"));
            writeAll(*plan->leaveRecords, leaveRecordColumns(), QStringLiteral("INSERT OR REPLACE"),
                     "leave_records", "leaveRecords");
        }
        for (const auto& [key, text] : configRows)
            corvane::writeConfigValue(db, key, text);
        transaction.commit();
    };
    co_await DatabaseService::instance().run<void>(std::move(job));
}

} // namespace corvane::storage

namespace {

QCoro::Task<void> restore(Json data, Duplicates mode)
{
    if (!data.is_object())
        throw corvane::TypeError(QStringLiteral("备份数据不是 JSON 对象"));

    // 1. Duplicate employee ids, before anything else; 2. every present section checked
    // before anything is written.
    QSet<QString> storedIds;
    if (present(data, "employees"))
        storedIds = co_await storedEmployeeIds();
    // The checked elements stay until the restore ends: the table step only reads them.
    const auto tables = std::make_shared<const TablePlan>(prepareTables(data, mode, storedIds));
    std::optional<QList<UserAccount>> accounts;
    if (present(data, "userAccounts")) {
        const Json& list = data["userAccounts"];
        checkShape(list, Shape::ObjectArray, QStringLiteral("userAccounts"));
        accounts.emplace();
        qsizetype position = 0;
        for (const Json& account : list) {
            ++position;
            try {
                accounts->append(UserAccount::fromJson(account));
            } catch (const corvane::Error& error) {
                throw corvane::FormatError(elementLabel("userAccounts", position) + QStringLiteral(": ") +
                                           error.message());
            }
        }
    }
    for (const SettingSection& section : kListSections) {
        if (present(data, section.key))
            checkShape(data[section.key], section.shape, QString::fromLatin1(section.key));
    }
    if (present(data, "hidePoliticalStatus") && !data["hidePoliticalStatus"].is_boolean())
        throw corvane::TypeError(
            corvane::typeMismatchMessage(QStringLiteral("hidePoliticalStatus"), QStringLiteral("布尔值")));

    // 3. The writes of the accounts and the settings, gathered from their save operations,
    // which finish at once while gathering.
    std::vector<corvane::storage::SettingWrite> writes;
    {
        corvane::storage::SettingWrites gathering;
        if (accounts)
            co_await StorageService::saveUserAccounts(std::move(*accounts));
        for (const SettingSection& section : kListSections) {
            if (present(data, section.key))
                co_await saveSetting(section.key, std::move(data[section.key]));
        }
        if (present(data, "hidePoliticalStatus"))
            co_await StorageService::setHidePoliticalStatus(data["hidePoliticalStatus"].get<bool>());
        writes = std::move(gathering.writes);
    }

    // 4. The preferences first, with a raw copy kept; then both tables and the key-value rows
    // in one transaction, which commits only after the preferences were written. On any
    // failure the transaction rolls back and the copy is put back.
    corvane::PreferencesStore& store = StorageService::preferences();
    const corvane::PreferencesStore::Snapshot kept = store.snapshot();
    bool preferencesChanged = false;
    try {
        std::vector<std::pair<QString, QString>> configRows;
        for (const corvane::storage::SettingWrite& write : writes) {
            write.writePreferences(store);
            preferencesChanged = true;
            if (write.databaseText)
                configRows.emplace_back(write.key, *write.databaseText);
        }
        if (tables->employees || tables->leaveRecords || !configRows.empty())
            co_await replaceTables(tables, std::move(configRows));
    } catch (const std::exception&) {
        if (preferencesChanged) {
            try {
                store.restore(kept);
            } catch (const std::exception& restoreError) {
                corvane::consoleLine(QStringLiteral("恢复偏好设置失败: ") + corvane::errorText(restoreError));
            }
        }
        throw;
    }
}

Json jsonValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return corvane::toJson(value.toString());
    default:
        return nullptr;
    }
}

Json jsonObject(const Row& row)
{
    Json object = Json::object();
    for (const auto& [column, value] : row)
        object[column.toStdString()] = jsonValue(value);
    return object;
}

} // namespace

QCoro::Task<Json> StorageService::backupData()
{
    QList<Employee> employees = co_await DatabaseService::instance().getAllEmployees();
    QList<LeaveRecord> records = co_await getLeaveRecords();

    Json backup = Json::object();
    Json& employeeList = backup["employees"] = Json::array();
    for (const Employee& employee : employees)
        employeeList.push_back(jsonObject(employee.toMap()));
    employees.clear();

    Json& recordList = backup["leaveRecords"] = Json::array();
    const QString now = corvane::Clock::now().toText();
    for (const LeaveRecord& record : records) {
        Json row = jsonObject(record.toMap());
        if (!row.contains("created_at"))
            row["created_at"] = corvane::toJson(now);
        recordList.push_back(std::move(row));
    }
    records.clear();

    Json& accountList = backup["userAccounts"] = Json::array();
    for (const UserAccount& account : co_await getUserAccounts())
        accountList.push_back(account.toJson());
    backup["departments"] = corvane::toJson(co_await getDepartments());
    backup["positions"] = corvane::toJson(co_await getPositions());
    backup["identities"] = corvane::toJson(co_await getIdentities());
    backup["politicalStatus"] = corvane::toJson(co_await getPoliticalStatus());
    backup["leaveTypes"] = corvane::toJson(co_await getLeaveTypes());
    backup["workdays"] = co_await getWorkdays();
    backup["customWorkDays"] = corvane::toJson(co_await getWorkDays());
    backup["holidayRecords"] = co_await getHolidayRecords();
    backup["parentalLeaveInfos"] = co_await getParentalLeaveInfos();
    backup["hidePoliticalStatus"] = co_await getHidePoliticalStatus();
    co_return backup;
}

QCoro::Task<void> StorageService::restoreData(Json data)
{
    co_await restore(std::move(data), Duplicates::Refuse);
}

QCoro::Task<void> StorageService::restoreDataWithDuplicates(Json data, bool overwrite)
{
    co_await restore(std::move(data), overwrite ? Duplicates::Overwrite : Duplicates::Keep);
}
