// The preferences half of a restore or clear-all. The database cannot share a transaction
// with the preferences file, so the writes meant for the file are committed with the
// tables, under one system_config row, and written to the file from there; the row goes
// once the file holds them. A program stopped in between finds the row at its next start
// and writes them then: the file never holds one restore's values beside another's tables.

#include "services/storage_internal.h"

#include "core/console.h"
#include "core/sql.h"
#include "services/config_keys.h"
#include "services/database_service.h"

#include <QSqlDatabase>

namespace corvane::storage {

namespace {

// Together with variantOf this decides which types survive the trip through the row, so a type
// added here needs its counterpart there. Both integer widths become one JSON integer: an Int 5 is
// written as 5 and comes back as a qint64.
Json changeValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return toJson(value.toString());
    case QMetaType::QStringList:
        return toJson(value.toStringList());
    case QMetaType::Bool:
        return Json(value.toBool());
    case QMetaType::LongLong:
    case QMetaType::Int:
        return Json(value.toLongLong());
    default:
        // An unlisted type fails the building of the whole text; no entry is silently left out of
        // the row.
        throw TypeError(QStringLiteral("偏好设置值的类型无法保存: ") + QString::fromLatin1(value.typeName()));
    }
}

QVariant variantOf(const Json& value)
{
    if (value.is_string())
        return jsonString(value);
    if (value.is_array())
        return stringList(value);
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return qint64(value.get<std::int64_t>());
    // Fractions and objects end here, and so would null, which decodePending handles before
    // calling.
    throw FormatError(QStringLiteral("待写入的偏好设置格式错误"));
}

struct Pending {
    PreferencesStore::Changes changes;
    bool replaceAll = false;
};

// Checks every entry before returning, so a malformed last entry throws before
// finishPendingPreferences has applied the first.
Pending decodePending(const QString& text)
{
    const Json document = parseJson(text);
    if (!document.is_object() || !document.contains("entries") || !document["entries"].is_array())
        throw FormatError(QStringLiteral("待写入的偏好设置格式错误"));
    Pending pending;
    pending.replaceAll = boolOr(document, "replaceAll", false);
    for (const Json& entry : document["entries"]) {
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string())
            throw FormatError(QStringLiteral("待写入的偏好设置格式错误"));
        // A null entry stays in the list as a name without a value, which keeps it distinct from
        // an empty text or an empty list.
        std::optional<QVariant> value;
        if (!entry[1].is_null())
            value = variantOf(entry[1]);
        pending.changes.emplace_back(jsonString(entry[0]), std::move(value));
    }
    return pending;
}

QCoro::Task<void> removePendingRow(DatabaseService& database)
{
    std::function<void(QSqlDatabase&)> job = [](QSqlDatabase& db) {
        execSql(db, QStringLiteral("DELETE FROM system_config WHERE key = ?"), {config::pendingPreferences});
    };
    co_await database.run<void>(std::move(job));
}

} // namespace

QString pendingPreferencesText(const PreferencesStore::Changes& changes, bool replaceAll)
{
    // Entries are pairs in an array, which keeps their order and any repeated name. A true for "a"
    // and no value for "b" give [["a",true],["b",null]].
    Json entries = Json::array();
    for (const auto& [name, value] : changes)
        entries.push_back(Json::array({toJson(name), value ? changeValue(*value) : Json(nullptr)}));
    Json document = Json::object();
    document["replaceAll"] = replaceAll;
    document["entries"] = std::move(entries);
    return dumpJson(document);
}

QCoro::Task<void> finishPendingPreferences(DatabaseService& database, PreferencesStore& store, QString text,
                                           std::optional<PreferencesStore::Staged> staged)
{
    try {
        // With a staged file the text is not decoded at all, so the caller must have staged the
        // same changes that the row holds.
        if (staged) {
            store.commit(std::move(*staged));
        } else {
            const Pending pending = decodePending(text);
            store.apply(pending.changes, pending.replaceAll);
        }
    } catch (const PreferencesError& error) {
        // Throwing here skips the removal below, and the row that stays is what makes the promised
        // write at the next start possible.
        throw PreferencesError(QStringLiteral("偏好设置未能写入，将在下次启动时补写: ") + error.message());
    }
    database.writeStep("preferences written");
    // The row may go only after the file is written. A stop between the two leaves the row, and
    // the next start applies the same changes again.
    co_await removePendingRow(database);
    database.writeStep("pending row removed");
}

QCoro::Task<void> completePendingPreferences(DatabaseService& database, PreferencesStore& store)
{
    try {
        const std::optional<QString> text = co_await database.getSystemConfig(config::pendingPreferences);
        if (!text)
            co_return;
        consoleLine(QStringLiteral("上次恢复或清空数据未完成，正在写入偏好设置"));
        // No staged file is passed, so the changes are rebuilt from the row's text.
        co_await finishPendingPreferences(database, store, *text);
        consoleLine(QStringLiteral("偏好设置写入完成"));
    } catch (const std::exception& error) {
        // The error ends here, so init still goes on to the default lists and the configuration
        // copy.
        consoleLine(QStringLiteral("写入未完成的偏好设置失败: ") + errorText(error));
    }
}

PreferencesStore::Staged stagePendingPreferences(const DatabaseService& database, PreferencesStore& store,
                                                 const PreferencesStore::Changes& changes, bool replaceAll)
{
    // The result has to be kept until the database has committed and then be handed to
    // finishPendingPreferences, which puts it in place.
    PreferencesStore::Staged staged = store.stage(changes, replaceAll);
    database.writeStep("preferences staged");
    return staged;
}

} // namespace corvane::storage
