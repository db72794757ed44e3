// The configuration store: every list and setting kept as text in `system_config` (the
// copy that counts) and, with the file, mirrored under the same key in the preferences
// store, which holds the user accounts there too. With a server every clerk shares the
// values and the accounts, so they live in `system_config` alone and the preferences keep
// only what belongs to the desk (the current user). Leave records pass through to the
// database.

#include "services/storage_service.h"

#include "core/background_pool.h"
#include "core/console.h"
#include "core/moment.h"
#include "core/sql.h"
#include "core/text.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/storage_internal.h"

#include <QCoroFuture>
#include <QSet>
#include <QSqlDatabase>

#include <memory>

using corvane::consoleLine;
using corvane::errorText;
using corvane::Json;
using corvane::PreferenceKey;
using corvane::PreferencesStore;
using corvane::storage::Shape;
namespace prefs = corvane::prefs;

namespace corvane::storage {

namespace {

// Supplies the wording for the error checkShape raises. A value outside the four cases gives an
// empty string instead of a failure.
QString shapeName(Shape shape)
{
    switch (shape) {
    case Shape::TextArray:
        return QStringLiteral("文本数组");
    case Shape::ObjectArray:
        return QStringLiteral("对象数组");
    case Shape::Object:
        return QStringLiteral("对象");
    case Shape::BoolObject:
        return QStringLiteral("布尔值对象");
    }
    return {};
}

// Empty containers pass, because all_of holds for an empty range: [] is both a text array and an
// object array, and {} is both kinds of object. One wrong element is enough to fail, so ["a", 1]
// is no text array.
bool hasShape(const Json& value, Shape shape)
{
    switch (shape) {
    case Shape::TextArray:
        return value.is_array() &&
               std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_string(); });
    case Shape::ObjectArray:
        return value.is_array() &&
               std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
    case Shape::Object:
        return value.is_object();
    case Shape::BoolObject:
        // Iterating a JSON object visits its values, not its keys, so {"周一": true} passes and
        // {"周一": 1} does not.
        return value.is_object() &&
               std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_boolean(); });
    }
    return false;
}

} // namespace

// Used in both directions: decoding calls it after parsing and jsonTextWrite before encoding, so a
// value of the wrong shape is stopped with a TypeError that names the key.
void checkShape(const Json& value, Shape shape, const QString& key)
{
    if (!hasShape(value, shape))
        throw TypeError(typeMismatchMessage(key, shapeName(shape)));
}

// With the file, none can mean either that no value came back or that the read failed; callers
// treat both alike and turn to the preferences copy. The arguments are taken by value because the
// coroutine may be suspended after the caller's temporaries are gone.
QCoro::Task<std::optional<QString>> readDatabaseText(DatabaseService& database, QString key,
                                                     QString failureLine)
{
    try {
        co_return co_await database.getSystemConfig(key);
    } catch (const std::exception& error) {
        consoleLine(failureLine + errorText(error));
        // On a server the database is the only copy: a value it cannot give is an error,
        // not an empty list that the next save would store for every clerk.
        if (!mirrorsValues(database))
            throw;
    }
    co_return std::nullopt;
}

// Missing, empty, unparsable and wrongly shaped text all come back as none, the last two with a
// printed line, so the caller moves on to its next source or default. "[]" and "{}" are values and
// do come back.
std::optional<Json> decodeDatabaseJson(const std::optional<QString>& text, const QString& key, Shape shape,
                                       const QString& failureLine)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    try {
        Json value = parseJson(*text);
        checkShape(value, shape, key);
        return value;
    } catch (const std::exception& error) {
        consoleLine(failureLine + errorText(error));
    }
    return std::nullopt;
}

// A failed read follows the rule of readDatabaseText: rethrown with a server, none with the file.
// Only the decoding step depends on the length of the text.
QCoro::Task<std::optional<Json>> readDatabaseJson(DatabaseService& database, QString key, Shape shape,
                                                  QString failureLine)
{
    const std::optional<QString> text = co_await readDatabaseText(database, key, failureLine);
    // A long list (a thousand parental entitlements) takes longer than a frame to decode:
    // away from the user-interface thread. The short ones, most of them, cost less than the
    // hop to the pool.
    constexpr qsizetype longText = 64 * 1024;
    // The size is counted in UTF-16 units: a text of 65,535 is decoded right here, one of 65,536
    // goes to the pool.
    if (!text || text->size() < longText)
        co_return decodeDatabaseJson(text, key, shape, failureLine);
    // Handed over in a pointer: the awaited future gives a copy of its result.
    auto decode = [text, key = std::move(key), shape, failureLine = std::move(failureLine)] {
        // The job owns copies of all it uses, since it runs on another thread. Decoding errors are
        // caught and printed inside decodeDatabaseJson, so bad text reaches the awaiting side as
        // none, not as an exception.
        return std::make_shared<std::optional<Json>>(decodeDatabaseJson(text, key, shape, failureLine));
    };
    const std::shared_ptr<std::optional<Json>> decoded =
        co_await QtConcurrent::run(&corvane::backgroundPool(), std::move(decode));
    // Empties the shared object the pointer leads to. That is fine because nothing reads it after
    // this line.
    co_return std::move(*decoded);
}

// The one test that separates the two ways of working. Reads ask it whether they may fall back on
// the preferences, and writes whether there is a second copy to keep in step.
bool mirrorsValues(const DatabaseService& database)
{
    return !database.onServer();
}

// Unlike decodeDatabaseJson this lets parse and shape errors out. Accounts are read in order to be
// changed and written back, so a damaged list taken as empty would be replaced by a nearly empty
// one.
QList<UserAccount> decodeAccounts(const QString& text, const corvane::Clock& clock)
{
    QList<UserAccount> accounts;
    const Json list = parseJson(text);
    checkShape(list, Shape::ObjectArray, config::keyOf(prefs::userAccounts));
    for (const Json& account : list)
        accounts.append(UserAccount::fromJson(account, clock));
    return accounts;
}

QString encodeAccounts(const QList<UserAccount>& accounts)
{
    // Started as an array on purpose: without accounts the text is "[]", where a default Json
    // would give "null" and fail the shape check on the next read.
    Json list = Json::array();
    for (const UserAccount& account : accounts)
        list.push_back(account.toJson());
    return dumpJson(list);
}

// Works on a connection handed in, so the read can be part of a transaction the caller has already
// opened, as in changeUserAccounts. Missing and empty text both mean no accounts.
QList<UserAccount> storedAccounts(const QSqlDatabase& db, const corvane::Clock& clock)
{
    const std::optional<QString> text = selectConfigValue(db, config::keyOf(prefs::userAccounts));
    return text && !text->isEmpty() ? decodeAccounts(*text, clock) : QList<UserAccount>{};
}

// With a server a failed database write is printed and rethrown, and the preferences stay
// untouched. With the file the preferences are written whatever the database did, and a database
// failure is reported afterwards as PreferencesOnlyError. The write must carry a databaseText, and
// for the file a writePreferences as well, because both are used here without a test.
QCoro::Task<void> writeBoth(StorageService& storage, SettingWrite write, QString failureLine)
{
    if (!mirrorsValues(storage.database())) {
        try {
            co_await storage.database().setSystemConfig(write.key, *write.databaseText);
        } catch (const std::exception& error) {
            consoleLine(failureLine + errorText(error));
            throw;
        }
        co_return;
    }
    // Held back instead of thrown at once, so that the preferences copy below is still written.
    std::optional<QString> databaseError;
    try {
        co_await storage.database().setSystemConfig(write.key, *write.databaseText);
    } catch (const std::exception& error) {
        databaseError = errorText(error);
        consoleLine(failureLine + *databaseError);
    }
    // If this raises too, its own exception reaches the caller and not PreferencesOnlyError, since
    // then neither copy was saved.
    write.writePreferences(storage.preferences());
    if (databaseError)
        throw PreferencesOnlyError(QStringLiteral("仅保存在偏好设置中，未能写入数据库: ") + *databaseError);
}

// Gathers many settings into one set of database rows instead of writing them one after another.
// With the file, the matching preferences changes are added as one more row. For example, mirrored
// accounts and a department list give two rows, the list and the pending changes; with a server
// the same two settings give an accounts row and a list row.
SettingCommit settingCommit(StorageService& storage, const SettingWrites& writes)
{
    SettingCommit commit;
    for (const SettingWrite& write : writes) {
        // Mirrored accounts have no database text and so add no row.
        if (write.databaseText)
            commit.configRows.emplace_back(write.key, *write.databaseText);
    }
    if (!mirrorsValues(storage.database()))
        return commit;
    PreferencesStore& store = storage.preferences();
    // Runs the same setters writeBoth would run, but under record, which returns what they
    // changed. Settings kept in the database alone, such as the shift-flex members, have no setter
    // and are passed over.
    const PreferencesStore::Changes changes = store.record([&writes](PreferencesStore& into) {
        for (const SettingWrite& write : writes) {
            if (write.writePreferences)
                write.writePreferences(into);
        }
    });
    // Without preferences changes no pending row is added, so the commit holds the plain values
    // alone.
    if (changes.empty())
        return commit;
    // The staging and the row text are made from the same changes and the same flag, so that both
    // describe one set of changes; alter them together.
    commit.staged = stagePendingPreferences(storage.database(), store, changes, false);
    commit.pending = pendingPreferencesText(changes, false);
    commit.configRows.emplace_back(config::pendingPreferences, *commit.pending);
    return commit;
}

// The shape is checked before any text exists, so a wrong value reaches neither store. Both copies
// get the identical string, and the setter captures key and text by value because it runs later,
// after the database write has been awaited.
SettingWrite jsonTextWrite(const PreferenceKey& key, const Json& value, Shape shape)
{
    const QString name = config::keyOf(key);
    checkShape(value, shape, name);
    const QString text = dumpJson(value);
    return {name, text, [key, text](PreferencesStore& store) { store.setText(key, text); }};
}

// Needs no shape check, as a string list can only encode to an array of texts. A failure of the
// preferences write is printed here and passed on, so the caller still learns of it.
SettingWrite customWorkDaysWrite(const QStringList& workDays)
{
    const QString text = dumpJson(toJson(workDays));
    return {config::keyOf(prefs::customWorkDays), text, [text](PreferencesStore& store) {
                try {
                    store.setText(prefs::customWorkDays, text);
                } catch (const std::exception& error) {
                    consoleLine(QStringLiteral("Error saving custom work days: ") + errorText(error));
                    throw;
                }
            }};
}

// The two copies differ in form: the database holds the word "true" or "false", which
// getHidePoliticalStatus compares as text, while the preferences hold a real boolean.
SettingWrite hidePoliticalStatusWrite(bool hide)
{
    return {config::keyOf(prefs::hidePoliticalStatus),
            hide ? QStringLiteral("true") : QStringLiteral("false"),
            [hide](PreferencesStore& store) { store.setBoolean(prefs::hidePoliticalStatus, hide); }};
}

// Fills exactly one side. Mirrored accounts get a preferences setter and no database text;
// otherwise there is a database text and no setter. saveUserAccounts picks its path by testing
// databaseText, so the two must stay exclusive.
SettingWrite accountsWrite(const QList<UserAccount>& accounts, bool mirrored)
{
    const QString text = encodeAccounts(accounts);
    std::function<void(PreferencesStore&)> write = [text](PreferencesStore& store) {
        store.setText(prefs::userAccounts, text);
    };
    return {config::keyOf(prefs::userAccounts), mirrored ? std::nullopt : std::optional<QString>(text),
            mirrored ? std::move(write) : nullptr};
}

// Kept in the database in both ways of working: the empty setter means no preferences copy is
// made, even with the file.
SettingWrite shiftFlexMembersWrite(const QStringList& members)
{
    return {config::shiftFlexMembers, shift_flex::encodeMemberList(members), nullptr};
}

// The answer of getWorkdayMap when nothing is stored. All seven days are present, Monday to Friday
// as working days and the weekend not.
Json defaultWorkdays()
{
    Json map = Json::object();
    for (const char* day : {"周一", "周二", "周三", "周四", "周五"})
        map[day] = true;
    map["周六"] = false;
    map["周日"] = false;
    return map;
}

} // namespace corvane::storage

using namespace corvane::storage;

namespace {

QString keyName(const PreferenceKey& key)
{
    return corvane::config::keyOf(key);
}

// The preferences copy of a key kept as JSON text, decoded; none when absent (or, with
// emptyIsAbsent, when ""). Decoding and shape errors are raised.
std::optional<Json> preferencesJson(PreferencesStore& store, const PreferenceKey& key, Shape shape,
                                    bool emptyIsAbsent)
{
    const std::optional<QString> text = store.getText(key);
    // With emptyIsAbsent false, an empty text is handed to the parser like any other text.
    if (!text || (emptyIsAbsent && text->isEmpty()))
        return std::nullopt;
    Json value = corvane::parseJson(*text);
    checkShape(value, shape, keyName(key));
    return value;
}

// An option list: the database array (an empty array is a value unless emptyFallsThrough),
// else the preferences list, else the empty list.
QCoro::Task<QStringList> readOptionList(StorageService& storage, PreferenceKey key, QString failureLine,
                                        bool normalise)
{
    // An unreadable or wrongly shaped database list arrives here as none and takes the same way as
    // a missing one. With a server that way ends in the empty list, with the file in the
    // preferences.
    if (auto value =
            co_await readDatabaseJson(storage.database(), keyName(key), Shape::TextArray, failureLine)) {
        QStringList list = corvane::stringList(*value);
        // The flag does two things: it cleans the list, and it lets an empty result fall through
        // to the preferences. A stored [" "] of leave types cleans to nothing and falls through,
        // while a stored [] of departments is returned as it is.
        if (normalise)
            list = StorageService::normalizeLeaveTypes(list);
        // For the leave types alone an empty list from the database is no value.
        if (!normalise || !list.isEmpty())
            co_return list;
    }
    if (!mirrorsValues(storage.database()))
        co_return QStringList{};
    // Option lists are the values the preferences keep as a native text list, written by
    // setTextList in optionListWrite, so they are not read through preferencesJson.
    QStringList list = storage.preferences().getTextList(key).value_or(QStringList{});
    co_return normalise ? StorageService::normalizeLeaveTypes(list) : list;
}

// A list of objects: the database array, else (on the file, which the preferences mirror)
// the preferences array, else []. Preferences errors reach the caller.
Json objectListFrom(StorageService& storage, PreferenceKey key, const std::optional<QString>& databaseText,
                    const QString& failureLine)
{
    // Takes text that was already fetched, so readObjectList, which reads one key, and
    // getCalendarSettings, which reads two in one job, share the same order of sources.
    if (auto value = decodeDatabaseJson(databaseText, keyName(key), Shape::ObjectArray, failureLine))
        return std::move(*value);
    if (!mirrorsValues(storage.database()))
        return Json::array();
    return preferencesJson(storage.preferences(), key, Shape::ObjectArray, false).value_or(Json::array());
}

QCoro::Task<Json> readObjectList(StorageService& storage, PreferenceKey key, QString failureLine)
{
    const std::optional<QString> text =
        co_await readDatabaseText(storage.database(), keyName(key), failureLine);
    co_return objectListFrom(storage, key, text, failureLine);
}

// The type is tested first because get<bool> raises on anything but a boolean. So 1, "true" and
// null all count as false.
bool isTrue(const Json& value)
{
    return value.is_boolean() && value.get<bool>();
}

void normaliseActiveFlags(Json& infos)
{
    // A missing flag means active, but a flag that is present and not a boolean means inactive: {}
    // becomes true, {"active": "true"} becomes false. The right side is evaluated before the
    // assignment's left side, so contains still sees the entry before operator[] adds the key.
    // Elements must be objects, which the ObjectArray check ensures.
    for (Json& info : infos)
        info["active"] = info.contains("active") ? isTrue(info["active"]) : true;
}

// Rewrites the values in place, so afterwards each one is a boolean and callers need no type test
// of their own.
void normaliseMemory(Json& memory)
{
    for (auto& [type, choice] : memory.items())
        choice = isTrue(choice);
}

} // namespace

// The clock is handed on to the database service and no second one is kept here, so both services
// tell the same time. The preferences are not opened yet: openPreferences has to run before
// anything that uses them.
StorageService::StorageService(DatabaseService& database, corvane::Clock clock)
    : _database(&database)
{
    useClock(std::move(clock));
}

const corvane::Clock& StorageService::clock() const
{
    return _database->clock();
}

// Changes the time for the database service as well, not just for this object.
void StorageService::useClock(corvane::Clock clock)
{
    _database->setClock(std::move(clock));
}

StorageService::~StorageService() = default;

// --- the preferences store ---

void StorageService::openPreferences(QString preferencesPath)
{
    if (preferencesPath.isEmpty())
        preferencesPath = PreferencesStore::defaultFilePath();
    // Replaces a store that is already open, so references obtained earlier from preferences() are
    // no longer valid.
    _prefs = std::make_unique<PreferencesStore>(preferencesPath);
    // Cleared first so that the record of a moved file describes this opening and not an earlier
    // one.
    _preferencesSetAside.reset();
    // An unreadable file is moved away under a name made from the current time and its place and
    // reason are kept, so work can go on while the old contents can still be found.
    if (const std::optional<QString> reason = _prefs->unreadable()) {
        const QString kept = _prefs->setAside(clock().now().dateTime());
        corvane::consoleLine(QStringLiteral("偏好设置文件无法读取（%1），已移到 %2").arg(*reason, kept));
        _preferencesSetAside = SetAside{kept, *reason};
    }
}

// From here on preferences() raises until openPreferences is called again, and references handed
// out before are dangling.
void StorageService::closePreferences()
{
    _prefs.reset();
}

// Turns use before opening into a clear error instead of a null dereference. With a server it is
// still needed, because the current user lives there.
PreferencesStore& StorageService::preferences()
{
    if (!_prefs)
        throw corvane::Error(QStringLiteral("偏好设置尚未打开"));
    return *_prefs;
}

// --- option lists ---

namespace {

// Where each option list is kept and what its failure lines say.
struct OptionListPlace {
    PreferenceKey key;
    // String literals in UTF-8, so they outlive the struct; callers convert them with fromUtf8
    // when they need a QString.
    const char* readFailure;
    const char* saveFailure;
};

OptionListPlace placeOf(OptionListKind kind)
{
    switch (kind) {
    case OptionListKind::Departments:
        return {prefs::departments, "从数据库获取部门列表失败: ", "保存部门列表到数据库失败: "};
    case OptionListKind::Positions:
        return {prefs::positions, "从数据库获取职务列表失败: ", "保存职务列表到数据库失败: "};
    case OptionListKind::Identities:
        return {prefs::identities, "从数据库获取身份列表失败: ", "保存身份列表到数据库失败: "};
    case OptionListKind::PoliticalStatuses:
        return {prefs::politicalStatus, "从数据库获取政治面貌列表失败: ", "保存政治面貌列表到数据库失败: "};
    // Leaves the switch for the return below, which keeps every path returning a value. A kind
    // outside the list would therefore also land on the leave types.
    case OptionListKind::LeaveTypes:
        break;
    }
    return {prefs::leaveTypes, "从数据库获取请假类型列表失败: ", "保存请假类型列表到数据库失败: "};
}

} // namespace

// Not a coroutine itself: it passes on the task of readOptionList, whose key and failure text are
// taken by value, so nothing in the task refers to the local place.
QCoro::Task<QStringList> StorageService::getOptionList(OptionListKind kind)
{
    const OptionListPlace place = placeOf(kind);
    return readOptionList(*this, place.key, QString::fromUtf8(place.readFailure),
                          kind == OptionListKind::LeaveTypes);
}

QCoro::Task<void> StorageService::saveOptionList(OptionListKind kind, QStringList list)
{
    return writeBoth(*this, optionListWrite(kind, std::move(list)),
                     QString::fromUtf8(placeOf(kind).saveFailure));
}

// The cleaning happens before both forms are made, so the JSON text for the database and the
// native list for the preferences hold the same entries in the same order.
SettingWrite corvane::storage::optionListWrite(OptionListKind kind, QStringList list)
{
    const PreferenceKey key = placeOf(kind).key;
    if (kind == OptionListKind::LeaveTypes)
        list = StorageService::normalizeLeaveTypes(list);
    return {keyName(key), corvane::dumpJson(corvane::toJson(list)),
            [key, list](PreferencesStore& store) { store.setTextList(key, list); }};
}

// Trims, drops empty entries, merges the names for compensatory leave, removes duplicates and puts
// 丧假 last, otherwise keeping the order. For example [" 调休 ", "丧假", "", "补休", "年假"] becomes [补休,
// 丧假, 年假] and then [补休, 年假, 丧假]. A second pass changes nothing, which matters because it runs both
// on saving and on reading.
QStringList StorageService::normalizeLeaveTypes(const QStringList& leaveTypes)
{
    static const QSet<QString> compensatory{QStringLiteral("调休"), QStringLiteral("调休假"),
                                            QStringLiteral("补休假")};
    const QString funeral = QStringLiteral("丧假");
    QStringList result;
    QSet<QString> seen;
    for (const QString& entry : leaveTypes) {
        QString type = corvane::trimText(entry);
        if (type.isEmpty())
            continue;
        // Must come before the duplicate test: otherwise 调休 and 补休 would both pass it and leave 补休
        // in the list twice.
        if (compensatory.contains(type))
            type = QStringLiteral("补休");
        if (seen.contains(type))
            continue;
        seen.insert(type);
        result.append(type);
    }
    // One search is enough, as duplicates are already gone. The index is -1 when the entry is
    // absent, and an entry that is already last is left alone.
    const qsizetype at = result.indexOf(funeral);
    if (at >= 0 && at != result.size() - 1)
        result.move(at, result.size() - 1);
    return result;
}

// --- weekday settings ---

QCoro::Task<Json> StorageService::getWorkdayMap()
{
    // A stored map is returned as it stands: days missing from it are not filled in from the
    // defaults, and {} counts as a value. With the file, a damaged preferences copy raises to the
    // caller instead of giving the defaults.
    if (auto value = co_await readDatabaseJson(*_database, keyName(prefs::workdays), Shape::BoolObject,
                                               QStringLiteral("从数据库获取工作日设置失败: ")))
        co_return std::move(*value);
    if (!mirrorsValues(*_database))
        co_return defaultWorkdays();
    co_return preferencesJson(preferences(), prefs::workdays, Shape::BoolObject, false)
        .value_or(defaultWorkdays());
}

// The shape check in jsonTextWrite runs during this call, before a task exists, so a wrong map
// raises at the call itself and not when the result is awaited. The other savers built on
// jsonTextWrite behave the same way.
QCoro::Task<void> StorageService::saveWorkdayMap(Json workdays)
{
    return writeBoth(*this, jsonTextWrite(prefs::workdays, workdays, Shape::BoolObject),
                     QStringLiteral("保存工作日设置到数据库失败: "));
}

namespace {

// Shared by the single reads and getCalendarSettings, so a failure prints the same line whichever
// way the list was asked for.
const QString kCustomWorkDaysFailure = QStringLiteral("从数据库获取自定义工作日设置失败: ");
const QString kHolidayRecordsFailure = QStringLiteral("从数据库获取放假调休记录失败: ");

// The custom working days from the database's text, else from the preferences.
QStringList customWorkDaysFrom(StorageService& storage, const std::optional<QString>& databaseText)
{
    if (auto value = decodeDatabaseJson(databaseText, keyName(prefs::customWorkDays), Shape::TextArray,
                                        kCustomWorkDaysFailure))
        return corvane::stringList(*value);
    if (!mirrorsValues(storage.database()))
        return QStringList{};
    // Errors in the preferences copy end here as a printed line and an empty list, whereas
    // objectListFrom lets them through to its caller.
    try {
        if (auto value =
                preferencesJson(storage.preferences(), prefs::customWorkDays, Shape::TextArray, false))
            return corvane::stringList(*value);
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("Error loading custom work days: ") + errorText(error));
    }
    return QStringList{};
}

} // namespace

QCoro::Task<QStringList> StorageService::getCustomWorkDays()
{
    const std::optional<QString> text =
        co_await readDatabaseText(*_database, keyName(prefs::customWorkDays), kCustomWorkDaysFailure);
    co_return customWorkDaysFrom(*this, text);
}

// Fetches both lists in one database job, so they cost one trip instead of two. The price is that
// one failure loses both texts, which is why both failure lines are printed. With the file each
// list then finds its own fallback.
QCoro::Task<StorageService::CalendarSettings> StorageService::getCalendarSettings()
{
    const QString holidaysKey = keyName(prefs::holidayRecords);
    const QString workDaysKey = keyName(prefs::customWorkDays);
    // Stays a pair of nones when the job fails, which the code below reads as two missing values.
    std::pair<std::optional<QString>, std::optional<QString>> texts;
    try {
        std::function<std::pair<std::optional<QString>, std::optional<QString>>(QSqlDatabase&)> job =
            [holidaysKey, workDaysKey](QSqlDatabase& db) {
                return std::pair(corvane::selectConfigValue(db, holidaysKey),
                                 corvane::selectConfigValue(db, workDaysKey));
            };
        texts = co_await _database->run(std::move(job));
    } catch (const std::exception& error) {
        consoleLine(kHolidayRecordsFailure + errorText(error));
        consoleLine(kCustomWorkDaysFailure + errorText(error));
        // On a server the database is the only copy: no count from lists it could not give.
        if (!mirrorsValues(*_database))
            throw;
    }
    CalendarSettings settings{Json::array(), customWorkDaysFrom(*this, texts.second)};
    // If this raises, the empty array set above stays and the working days already found are kept.
    try {
        settings.holidayRecords =
            objectListFrom(*this, prefs::holidayRecords, texts.first, kHolidayRecordsFailure);
    } catch (const std::exception&) {
        // counted without holidays
    }
    co_return settings;
}

QCoro::Task<void> StorageService::saveCustomWorkDays(QStringList workDays)
{
    return writeBoth(*this, customWorkDaysWrite(workDays),
                     QStringLiteral("保存自定义工作日设置到数据库失败: "));
}

// --- lists of objects ---

QCoro::Task<Json> StorageService::getHolidayRecords()
{
    // A damaged preferences copy raises here, unlike in getCalendarSettings, which goes on without
    // holidays.
    return readObjectList(*this, prefs::holidayRecords, kHolidayRecordsFailure);
}

QCoro::Task<void> StorageService::saveHolidayRecords(Json records)
{
    return writeBoth(*this, jsonTextWrite(prefs::holidayRecords, records, Shape::ObjectArray),
                     QStringLiteral("保存放假调休记录到数据库失败: "));
}

QCoro::Task<Json> StorageService::getOvertimeRecords()
{
    return readObjectList(*this, prefs::overtimeRecords, QStringLiteral("从数据库获取加(值)班记录失败: "));
}

QCoro::Task<void> StorageService::saveOvertimeRecords(Json records)
{
    return writeBoth(*this, jsonTextWrite(prefs::overtimeRecords, records, Shape::ObjectArray),
                     QStringLiteral("保存加(值)班记录到数据库失败: "));
}

QCoro::Task<Json> StorageService::getParentalLeaveInfos()
{
    std::optional<Json> infos;
    try {
        infos = co_await readDatabaseJson(*_database, keyName(prefs::parentalLeaveInfos), Shape::ObjectArray,
                                          QStringLiteral("从数据库获取育儿假信息失败: "));
    } catch (const std::exception&) {
        // printed by the read; this read never fails
    }
    // An empty array from the database is a value and stops here; just a missing or undecodable
    // one leads to the preferences, where an empty text counts as absent.
    if (!infos && mirrorsValues(*_database)) {
        try {
            infos = preferencesJson(preferences(), prefs::parentalLeaveInfos, Shape::ObjectArray, true);
        } catch (const std::exception& error) {
            consoleLine(QStringLiteral("从偏好设置解析育儿假信息失败: ") + errorText(error));
        }
    }
    Json result = infos ? std::move(*infos) : Json::array();
    // Applied to whichever source answered. Saving stores the records as given, so the missing
    // flags have to be filled in on each read.
    normaliseActiveFlags(result);
    co_return result;
}

QCoro::Task<void> StorageService::saveParentalLeaveInfos(Json infos)
{
    return writeBoth(*this, jsonTextWrite(prefs::parentalLeaveInfos, infos, Shape::ObjectArray),
                     QStringLiteral("保存育儿假信息到数据库失败: "));
}

// --- include-holidays memory ---

QCoro::Task<Json> StorageService::getIncludeHolidaysMemory()
{
    std::optional<Json> memory;
    try {
        memory = co_await readDatabaseJson(*_database, keyName(prefs::includeHolidaysMemory), Shape::Object,
                                           QStringLiteral("从数据库获取包含假日记忆失败: "));
    } catch (const std::exception&) {
        // printed by the read; the memory only preselects a choice
    }
    if (!memory && mirrorsValues(*_database)) {
        try {
            memory = preferencesJson(preferences(), prefs::includeHolidaysMemory, Shape::Object, true);
        } catch (const std::exception& error) {
            consoleLine(QStringLiteral("解析包含假日记忆失败: ") + errorText(error));
        }
    }
    Json result = memory ? std::move(*memory) : Json::object();
    // The reads ask for a plain object, not one of booleans, so a single odd value does not cost
    // the whole memory: {"a": true, "b": 1} comes back as {"a": true, "b": false}.
    normaliseMemory(result);
    co_return result;
}

QCoro::Task<void> StorageService::saveIncludeHolidaysMemory(Json memory)
{
    // Both stores under one guard: the preferences copy follows a successful database write.
    try {
        // A wrong shape takes the same way as a failed write: a line is printed, neither store is
        // touched and the caller's await ends normally.
        checkShape(memory, Shape::Object, keyName(prefs::includeHolidaysMemory));
        const QString text = corvane::dumpJson(memory);
        co_await _database->setSystemConfig(keyName(prefs::includeHolidaysMemory), text);
        if (mirrorsValues(*_database))
            preferences().setText(prefs::includeHolidaysMemory, text);
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("保存包含假日记忆失败: ") + errorText(error));
    }
}

// --- flag and current user ---

QCoro::Task<bool> StorageService::getHidePoliticalStatus()
{
    const std::optional<QString> text =
        co_await readDatabaseText(*_database, keyName(prefs::hidePoliticalStatus),
                                  QStringLiteral("从数据库获取政治面貌显示设置失败: "));
    // Non-empty database text decides alone. "TRUE" gives true and "1" gives false, and neither
    // leads on to the preferences.
    if (text && !text->isEmpty())
        co_return text->compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    if (!mirrorsValues(*_database))
        co_return false;
    co_return preferences().getBoolean(prefs::hidePoliticalStatus).value_or(false);
}

QCoro::Task<void> StorageService::setHidePoliticalStatus(bool hide)
{
    return writeBoth(*this, hidePoliticalStatusWrite(hide),
                     QStringLiteral("保存政治面貌显示设置到数据库失败: "));
}

QCoro::Task<std::optional<QString>> StorageService::getCurrentUser()
{
    // Each clerk's desk has its own current user: with a server it is no shared value.
    if (!mirrorsValues(*_database))
        co_return preferences().getText(prefs::currentUser);
    const std::optional<QString> text = co_await readDatabaseText(
        *_database, keyName(prefs::currentUser), QStringLiteral("从数据库获取当前用户失败: "));
    // Empty text is how clearCurrentUser marks the database copy, so it counts as no user. After a
    // full clear the preferences key is gone too, and the result is none.
    if (text && !text->isEmpty())
        co_return text;
    co_return preferences().getText(prefs::currentUser);
}

QCoro::Task<void> StorageService::setCurrentUser(QString username)
{
    std::function<void(PreferencesStore&)> write = [username](PreferencesStore& store) {
        store.setText(prefs::currentUser, username);
    };
    if (!mirrorsValues(*_database)) {
        write(preferences());
        co_return;
    }
    // Only a failed database copy is tolerated. An error from the preferences write is of another
    // kind and still reaches the caller.
    try {
        co_await writeBoth(*this, {keyName(prefs::currentUser), username, std::move(write)},
                           QStringLiteral("保存当前用户到数据库失败: "));
    } catch (const PreferencesOnlyError&) {
        // printed by the write; the stored current user is read by nothing that matters
    }
}

QCoro::Task<void> StorageService::clearCurrentUser()
{
    std::function<void(PreferencesStore&)> write = [](PreferencesStore& store) {
        store.remove(prefs::currentUser);
    };
    if (!mirrorsValues(*_database)) {
        write(preferences());
        co_return;
    }
    try {
        // The database side is overwritten with an empty text, not removed, because writeBoth
        // needs a text to store; getCurrentUser reads it as absent.
        co_await writeBoth(*this, {keyName(prefs::currentUser), QStringLiteral(""), std::move(write)},
                           QStringLiteral("从数据库清除当前用户失败: "));
    } catch (const PreferencesOnlyError&) {
        // printed by the write
    }
}

// --- accounts ---

QCoro::Task<QList<UserAccount>> StorageService::getUserAccounts()
{
    if (mirrorsValues(*_database)) {
        // Every change of an account starts from this read: it must see what another program
        // stored since, or the write that follows would undo it.
        preferences().reread();
    }
    const QString key = keyName(prefs::userAccounts);
    // With the file the preferences hold the accounts and the database is not asked: the awaited
    // read is in the branch taken with a server, and its errors reach the caller.
    const std::optional<QString> text = mirrorsValues(*_database) ? preferences().getText(prefs::userAccounts)
                                                                  : co_await _database->getSystemConfig(key);
    if (!text || (!mirrorsValues(*_database) && text->isEmpty()))
        co_return QList<UserAccount>{};
    co_return decodeAccounts(*text, clock());
}

// Replaces the whole list without looking at what is stored. A change to existing accounts
// therefore goes through changeUserAccounts, which reads first.
QCoro::Task<void> StorageService::saveUserAccounts(QList<UserAccount> accounts)
{
    const SettingWrite write = accountsWrite(accounts, mirrorsValues(*_database));
    if (write.databaseText)
        co_await _database->setSystemConfig(write.key, *write.databaseText);
    else
        write.writePreferences(preferences());
}

// The callback edits the list in place and returns whether to keep the edit; on false nothing is
// written and the result is false. With a server it runs inside the database job, so whatever it
// refers to must live until the job has finished.
QCoro::Task<bool> StorageService::changeUserAccounts(std::function<bool(QList<UserAccount>&)> change)
{
    if (mirrorsValues(*_database)) {
        QList<UserAccount> accounts = co_await getUserAccounts();
        if (!change(accounts))
            co_return false;
        co_await saveUserAccounts(std::move(accounts));
        co_return true;
    }
    // Read, change and write in one transaction, which waits for every other clerk's
    // writing transaction: an account another clerk saved a moment ago is in the list read.
    std::function<bool(QSqlDatabase&)> job = [change = std::move(change),
                                              clock = this->clock()](QSqlDatabase& db) {
        // The read below belongs to this transaction, so it has to come after it. Commit is
        // reached only once change has agreed and the new text is written; a refusal or an
        // exception leaves before it. The job carries its own copy of the clock.
        corvane::SqlTransaction transaction(db);
        QList<UserAccount> accounts = storedAccounts(db, clock);
        if (!change(accounts))
            return false;
        corvane::writeConfigValue(db, keyName(prefs::userAccounts), encodeAccounts(accounts));
        transaction.commit();
        return true;
    };
    co_return co_await _database->run<bool>(std::move(job));
}

// --- resignation ---

QCoro::Task<int> StorageService::setEmployeeResigned(QString oldId, QString originalId, QString newId)
{
    const ResignationOutcome outcome =
        co_await _database->setEmployeeResigned(std::move(oldId), std::move(originalId), std::move(newId));
    // The preferences copies follow only a committed move; a failed write there leaves the
    // database copy, which reads prefer, and is printed.
    if (!mirrorsValues(*_database))
        co_return outcome.changed;
    for (const auto& [key, text] : outcome.mirrors) {
        // Guarded one by one, so a copy that cannot be written does not keep the others from being
        // updated, and the count from the committed move is still returned.
        try {
            preferences().setText(*key, text);
        } catch (const std::exception& error) {
            consoleLine(QStringLiteral("离职后更新偏好设置副本失败: ") + errorText(error));
        }
    }
    co_return outcome.changed;
}

// --- leave records ---

QCoro::Task<QList<LeaveRecord>> StorageService::getLeaveRecords()
{
    return _database->getAllLeaveRecords();
}

QCoro::Task<void> StorageService::addLeaveRecord(LeaveRecord record)
{
    co_await _database->insertLeaveRecord(std::move(record));
}

QCoro::Task<int> StorageService::updateLeaveRecord(LeaveRecord record, std::optional<QString> editorUsername)
{
    co_return co_await _database->updateLeaveRecord(std::move(record), std::move(editorUsername));
}

QCoro::Task<void> StorageService::deleteLeaveRecord(QString id)
{
    try {
        // Inside the try so that an id that cannot be read as a number is printed and rethrown
        // like a failed deletion, before the database is asked.
        const qint64 key = corvane::readInteger(id);
        co_await _database->deleteLeaveRecord(key);
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("删除请假记录失败: ") + errorText(error));
        throw;
    }
}
