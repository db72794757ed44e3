// Start-up: the default option lists and the two one-time moves from the layout of
// earlier versions, in which everything lived in the preferences store.

#include "services/storage_service.h"

#include "services/config_keys.h"

#include "core/console.h"
#include "core/sql.h"
#include "models/leave_types.h"
#include "services/database_service.h"
#include "services/storage_internal.h"

#include <QSqlDatabase>

#include <vector>

using corvane::consoleLine;
using corvane::errorText;
using corvane::Json;
namespace prefs = corvane::prefs;

namespace corvane::storage {

QStringList defaultPoliticalStatuses()
{
    return {QStringLiteral("中共党员"), QStringLiteral("群众"), QStringLiteral("共青团员"),
            QStringLiteral("民主党派")};
}

} // namespace corvane::storage

namespace {

// Writes the default when the preferences store has no entry (an empty list is an entry);
// with a server, when the database has no row. A default that reached the preferences only,
// or that the server refused, is printed by the save and start-up goes on.
QCoro::Task<void> writeDefaultWhenAbsent(StorageService& storage, corvane::PreferenceKey key,
                                         QStringList defaults, OptionListKind list)
{
    if (corvane::storage::mirrorsValues(storage.database())) {
        if (storage.preferences().contains(key))
            co_return;
    } else if (co_await storage.database().getSystemConfig(corvane::config::keyOf(key))) {
        co_return;
    }
    try {
        co_await storage.saveOptionList(list, std::move(defaults));
    } catch (const PreferencesOnlyError&) {
    } catch (const corvane::DatabaseError&) {
        // with a server: the refusal was printed by the save
    }
}

// The legacy records the database refused: their positions in the list and the errors.
using Refusals = std::vector<std::pair<qsizetype, QString>>;

// Appends the refused records' original objects to the keeping list.
void keepUnmigrated(corvane::PreferencesStore& store, const Json& legacy, const Refusals& refusals)
{
    Json kept = Json::array();
    if (const auto text = store.getText(prefs::unmigratedLeaveRecords); text && !text->isEmpty()) {
        kept = corvane::parseJson(*text);
        if (!kept.is_array())
            kept = Json::array({kept});
    }
    for (const auto& refusal : refusals)
        kept.push_back(legacy.at(size_t(refusal.first)));
    store.setText(prefs::unmigratedLeaveRecords, corvane::dumpJson(kept));
    consoleLine(QStringLiteral("%1条请休假记录未能迁移，原始记录已保存在 leave_records_unmigrated")
                    .arg(refusals.size()));
}

// The items of the configuration copy, in copy order.
struct ConfigItem {
    corvane::PreferenceKey key;
    const char* failureLine;
};

const ConfigItem kConfigItems[] = {
    {corvane::prefs::departments, "迁移部门列表失败: "},
    {corvane::prefs::positions, "迁移职务列表失败: "},
    {corvane::prefs::identities, "迁移身份列表失败: "},
    {corvane::prefs::politicalStatus, "迁移政治面貌列表失败: "},
    {corvane::prefs::leaveTypes, "迁移请假类型列表失败: "},
    {corvane::prefs::workdays, "迁移工作日设置失败: "},
    {corvane::prefs::customWorkDays, "迁移自定义工作日设置失败: "},
    {corvane::prefs::holidayRecords, "迁移放假调休记录失败: "},
    {corvane::prefs::currentUser, "迁移当前用户失败: "},
    {corvane::prefs::hidePoliticalStatus, "迁移政治面貌显示设置失败: "},
    {corvane::prefs::userAccounts, "迁移用户账户失败: "},
    {corvane::prefs::includeHolidaysMemory, "迁移包含假日记忆失败: "},
};

std::optional<QString> listText(const QStringList& list)
{
    if (list.isEmpty())
        return std::nullopt;
    return corvane::dumpJson(corvane::toJson(list));
}

std::optional<QString> nonEmptyText(const Json& value)
{
    if (value.empty())
        return std::nullopt;
    return corvane::dumpJson(value);
}

// The text the configuration copy writes for item `item`, or none when its condition
// does not hold.
QCoro::Task<std::optional<QString>> configItemText(StorageService& storage, int item)
{
    // Items 0 to 4: the option lists, in the order of kOptionListKinds.
    if (item >= 0 && item < int(std::size(kOptionListKinds)))
        co_return listText(co_await storage.getOptionList(kOptionListKinds[item]));
    switch (item) {
    case 5:
        co_return corvane::dumpJson(co_await storage.getWorkdayMap());
    case 6:
        co_return listText(co_await storage.getCustomWorkDays());
    case 7:
        co_return nonEmptyText(co_await storage.getHolidayRecords());
    case 8:
        co_return co_await storage.getCurrentUser();
    case 9:
        co_return (co_await storage.getHidePoliticalStatus()) ? QStringLiteral("true")
                                                              : QStringLiteral("false");
    case 10: {
        const QList<UserAccount> accounts = co_await storage.getUserAccounts();
        if (accounts.isEmpty())
            co_return std::nullopt;
        Json list = Json::array();
        for (const UserAccount& account : accounts)
            list.push_back(account.toJson());
        co_return corvane::dumpJson(list);
    }
    case 11:
        co_return nonEmptyText(co_await storage.getIncludeHolidaysMemory());
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<void> StorageService::init(QString preferencesPath)
{
    openPreferences(std::move(preferencesPath));
    if (!corvane::storage::mirrorsValues(*_database)) {
        // The values and accounts live on the server alone: no preferences copy is pending
        // and none is copied from this desk's preferences.
        co_await _initializeDefaultData();
        co_return;
    }
    // Before anything reads the preferences: a restore or clear-all stopped after its commit.
    co_await corvane::storage::completePendingPreferences(*_database, preferences());
    co_await _initializeDefaultData();
    co_await _migrateConfigToDatabase();
}

QCoro::Task<void> StorageService::_initializeDefaultData()
{
    co_await writeDefaultWhenAbsent(*this, prefs::departments,
                                    {QStringLiteral("办公室"), QStringLiteral("人事部"),
                                     QStringLiteral("财务部"), QStringLiteral("技术部"),
                                     QStringLiteral("市场部")},
                                    OptionListKind::Departments);
    co_await writeDefaultWhenAbsent(*this, prefs::positions,
                                    {QStringLiteral("主任"), QStringLiteral("副主任"), QStringLiteral("科长"),
                                     QStringLiteral("副科长"), QStringLiteral("科员"),
                                     QStringLiteral("职员")},
                                    OptionListKind::Positions);
    co_await _migrateLeaveRecordsToDatabase();
    co_await writeDefaultWhenAbsent(
        *this, prefs::identities,
        {QStringLiteral("在编"), QStringLiteral("聘用"), QStringLiteral("临时"), QStringLiteral("实习")},
        OptionListKind::Identities);
    co_await writeDefaultWhenAbsent(*this, prefs::politicalStatus,
                                    corvane::storage::defaultPoliticalStatuses(),
                                    OptionListKind::PoliticalStatuses);
    co_await writeDefaultWhenAbsent(*this, prefs::leaveTypes, leave_types::defaultLeaveTypes(),
                                    OptionListKind::LeaveTypes);
}

QCoro::Task<void> StorageService::_migrateLeaveRecordsToDatabase()
{
    try {
        corvane::PreferencesStore& store = preferences();
        if (store.getBoolean(prefs::leaveRecordsMigrated).value_or(false)) {
            consoleLine(QStringLiteral("请休假记录已经迁移到数据库，无需重复迁移"));
            co_return;
        }
        const std::optional<QString> text = store.getText(prefs::legacyLeaveRecords);
        Json legacy = Json::array();
        if (text && !text->isEmpty()) {
            legacy = corvane::parseJson(*text);
            corvane::storage::checkShape(legacy, corvane::storage::Shape::ObjectArray,
                                         QStringLiteral("leave_records"));
        }
        if (legacy.empty()) {
            consoleLine(QStringLiteral("没有旧的请休假记录需要迁移"));
            store.setBoolean(prefs::leaveRecordsMigrated, true);
            co_return;
        }

        std::vector<corvane::Row> rows;
        QStringList ids;
        rows.reserve(legacy.size());
        for (const Json& element : legacy) {
            const LeaveRecord record = LeaveRecord::fromJson(element, clock());
            corvane::Row row = record.toMap();
            // The key column is an integer; an id that is no integer stays text and is refused.
            bool isNumber = false;
            const qint64 key = record.id.toLongLong(&isNumber);
            if (isNumber)
                row.set(QStringLiteral("id"), key);
            rows.push_back(std::move(row));
            ids.append(record.id);
        }
        const qsizetype total = qsizetype(rows.size());
        consoleLine(QStringLiteral("开始迁移%1条请休假记录到数据库...").arg(total));

        std::function<Refusals(QSqlDatabase&)> insertAll = [rows = std::move(rows)](QSqlDatabase& db) {
            Refusals refusals;
            corvane::SqlTransaction transaction(db);
            corvane::RowWriter writer(db, QStringLiteral("INSERT"), QStringLiteral("leave_records"));
            for (size_t i = 0; i < rows.size(); ++i) {
                try {
                    corvane::runStepAlone(db, [&writer, &row = rows[i]] { writer.write(row); });
                } catch (const std::exception& error) {
                    refusals.emplace_back(qsizetype(i), errorText(error));
                }
            }
            transaction.commit();
            return refusals;
        };
        const Refusals refusals = co_await _database->run<Refusals>(std::move(insertAll));
        for (const auto& [index, error] : refusals)
            consoleLine(QStringLiteral("迁移记录失败: ") + ids[index] + QStringLiteral(", 错误: ") + error);
        consoleLine(QStringLiteral("成功迁移%1/%2条请休假记录到数据库")
                        .arg(total - qsizetype(refusals.size()))
                        .arg(total));
        // Refused records are kept before the legacy list is emptied, so none is lost.
        if (!refusals.empty())
            keepUnmigrated(store, legacy, refusals);
        store.setBoolean(prefs::leaveRecordsMigrated, true);
        store.setText(prefs::legacyLeaveRecords, QStringLiteral("[]"));
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("迁移请休假记录到数据库失败: ") + errorText(error));
    }
}

QCoro::Task<void> StorageService::_migrateConfigToDatabase()
{
    try {
        if (preferences().getBoolean(prefs::configMigrated).value_or(false)) {
            consoleLine(QStringLiteral("配置数据已经迁移到数据库，无需重复迁移"));
            co_return;
        }
        consoleLine(QStringLiteral("开始迁移配置数据到数据库..."));
        co_await _database->database();
        // Every item is read first and then all are written in one transaction: a fresh
        // start commits once instead of once per item. Items are separate keys, so no read
        // depends on a write of another item. A write that fails is that item's failure only.
        using ItemTexts = std::vector<std::pair<int, QString>>;
        ItemTexts texts;
        for (int item = 0; item < int(std::size(kConfigItems)); ++item) {
            try {
                if (const std::optional<QString> text = co_await configItemText(*this, item))
                    texts.emplace_back(item, *text);
            } catch (const std::exception& error) {
                consoleLine(QString::fromUtf8(kConfigItems[item].failureLine) + errorText(error));
            }
        }
        std::function<ItemTexts(QSqlDatabase&)> write = [texts](QSqlDatabase& db) {
            ItemTexts failures;
            corvane::SqlTransaction transaction(db);
            for (const auto& [item, text] : texts) {
                try {
                    corvane::writeConfigValue(db, corvane::config::keyOf(kConfigItems[item].key), text);
                } catch (const std::exception& error) {
                    failures.emplace_back(item, errorText(error));
                }
            }
            transaction.commit();
            return failures;
        };
        const ItemTexts failures = co_await _database->run(std::move(write));
        for (const auto& [item, error] : failures)
            consoleLine(QString::fromUtf8(kConfigItems[item].failureLine) + error);
        const qsizetype count = qsizetype(texts.size()) - qsizetype(failures.size());
        consoleLine(QStringLiteral("成功迁移%1项配置数据到数据库").arg(count));
        preferences().setBoolean(prefs::configMigrated, true);
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("迁移配置数据到数据库失败: ") + errorText(error));
    }
}
