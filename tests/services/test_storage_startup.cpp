/*
 * Starts the storage service on prepared worlds and checks what the start leaves in the
 * preferences, in the system_config and leave_records tables and on the console. Each test first
 * puts its state in place (SQL rows, preference values, refused writes), then opens a
 * ConsoleCapture where it needs the printed lines, and then calls startStorage, since the defaults
 * and the migrations run during that call. All of them share _fixture, which is new for each test
 * function and each data row. Where a server changes the outcome the tests branch on onTestServer:
 * the lists then live in the database alone and the preferences are not copied.
 */
#include "core/console.h"
#include "core/console_capture.h"
#include "core/json.h"
#include "core/storage_fixture.h"
#include "services/database_service.h"
#include "services/storage_service.h"

#include <QTest>

#include <memory>

using corvane::Json;
using corvane::test::ConsoleCapture;
using corvane::test::L;
using corvane::test::onTestServer;
using corvane::test::StorageFixture;
using corvane::test::storedAccount;
using corvane::test::texts;
using corvane::test::wait;
namespace prefs = corvane::prefs;

namespace {

// A legacy leave record in the JSON form of earlier versions.
Json legacyRecord(const char* id, bool withCreationTime = true)
{
    // The text holds neither id nor createdAt; both are added below, so a record without a
    // creation time lacks the key altogether instead of holding null.
    Json record = corvane::parseJson(QStringLiteral(
        R"({"employeeId":"E1","employeeName":"张三","department":"办公室","leaveType":"事假","startDate":"2024-03-05",)"
        R"("startPeriod":"上午","endDate":"2024-03-05","endPeriod":"下午","days":1,"reason":"","isRevoked":false})"));
    // Stored as JSON text even when it is all digits, which lets a row use an id such as "x1" that
    // no integer column can take.
    record["id"] = id;
    if (withCreationTime)
        record["createdAt"] = "2024-03-01T08:00:00.000";
    return record;
}

// The expected defaults, in order: they are compared as lists and as JSON text, so a reordered
// default fails as well as a changed one.
const QStringList kDefaultDepartments = texts({"办公室", "人事部", "财务部", "技术部", "市场部"});
const QStringList kDefaultPositions = texts({"主任", "副主任", "科长", "副科长", "科员", "职员"});
const QStringList kDefaultIdentities = texts({"在编", "聘用", "临时", "实习"});
const QStringList kDefaultStatuses = corvane::test::defaultPoliticalStatuses();
const QStringList kDefaultLeaveTypes = corvane::test::defaultLeaveTypes();

} // namespace

// The fixture sits behind a pointer so that it can be replaced between tests; outside a running
// test the pointer is null.
class TestStorageStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> _fixture;

    // The fixed order lets two snapshots be compared with ==, which is how a second start is shown
    // to have changed no key and no value.
    QList<corvane::Row> configRows() const
    {
        return _fixture->select(QStringLiteral("SELECT key, value FROM system_config ORDER BY key"));
    }

    // The ids are returned as texts so that they compare directly with the expected lists of the
    // data rows; a row without a readable id would show up as "0".
    QStringList leaveRecordIds() const
    {
        QStringList ids;
        for (const auto& row : _fixture->select(QStringLiteral("SELECT id FROM leave_records ORDER BY id")))
            ids.append(QString::number(row.integerOr(QStringLiteral("id"), 0)));
        return ids;
    }

private slots:
    // QTest calls init before and cleanup after each test function and each data row. The reset in
    // cleanup matters: assigning in init alone would build the new world while the old one still
    // existed.
    void init() { _fixture = std::make_unique<StorageFixture>(); }
    void cleanup() { _fixture.reset(); }

    // The first start on an empty world writes the defaults; the second, after the preferences are
    // reopened, has to leave system_config exactly as it was.
    void firstAndSecondStart()
    {
        ConsoleCapture first;
        _fixture->startStorage();
        auto& store = corvane::test::storage().preferences();
        const std::pair<const corvane::PreferenceKey*, QStringList> defaults[] = {
            {&prefs::departments, kDefaultDepartments}, {&prefs::positions, kDefaultPositions},
            {&prefs::identities, kDefaultIdentities},   {&prefs::politicalStatus, kDefaultStatuses},
            {&prefs::leaveTypes, kDefaultLeaveTypes},
        };
        // With a server the lists live in the database alone, and nothing is copied there
        // from the desk's preferences.
        const bool mirrored = !onTestServer();
        // The database row goes by the preference key's own name and holds the list as JSON text
        // in both setups. The preferences hold the list itself on a file database and nothing with
        // a server.
        for (const auto& [key, list] : defaults) {
            QCOMPARE(store.getTextList(*key), mirrored ? std::optional<QStringList>(list) : std::nullopt);
            QCOMPARE(wait(corvane::test::database().getSystemConfig(L(key->name))),
                     std::optional<QString>(corvane::dumpJson(corvane::toJson(list))));
        }
        // The flag is set even though there was nothing to move, so an empty world counts as
        // migrated too.
        QCOMPARE(store.getBoolean(prefs::leaveRecordsMigrated), std::optional<bool>(true));
        QVERIFY(first.contains(QStringLiteral("没有旧的请休假记录需要迁移")));
        if (!mirrored) {
            // Absent, not false: with a server the configuration copy is not merely unfinished, it
            // does not run. For the same reason the key list below has no workdays row.
            QCOMPARE(store.getBoolean(prefs::configMigrated), std::nullopt);
            QVERIFY(!first.contains(QStringLiteral("开始迁移配置数据到数据库...")));
            QCOMPARE(_fixture->configKeys(),
                     texts({"database_version", "default_username", "departments", "hide_political_status",
                            "identities", "leave_types", "political_status", "positions"}));
            const auto rows = configRows();
            _fixture->reopenPreferences();
            _fixture->startStorage();
            QCOMPARE(configRows(), rows);
            return;
        }
        QCOMPARE(store.getBoolean(prefs::configMigrated), std::optional<bool>(true));
        QVERIFY(first.contains(QStringLiteral("开始迁移配置数据到数据库...")));
        // The five lists and the weekday map make six items; the seventh is the flag that
        // configurationCopyFromThePreferences also counts.
        QVERIFY(first.contains(QStringLiteral("成功迁移7项配置数据到数据库")));
        // Besides the rows of a new database: the five lists and the default weekday map.
        QCOMPARE(_fixture->configKeys(),
                 texts({"database_version", "default_username", "departments", "hide_political_status",
                        "identities", "leave_types", "political_status", "positions", "workdays"}));
        // Compared as text, so the order of the weekdays and the absence of blanks count as well
        // as the values.
        QCOMPARE(
            wait(corvane::test::database().getSystemConfig(QStringLiteral("workdays"))),
            std::optional<QString>(L(
                R"({"周一":true,"周二":true,"周三":true,"周四":true,"周五":true,"周六":false,"周日":false})")));

        // The snapshot is taken before the preferences are reopened, and the second start gets a
        // capture of its own so that its messages are looked for apart from those of the first.
        const auto rows = configRows();
        _fixture->reopenPreferences();
        ConsoleCapture second;
        _fixture->startStorage();
        QVERIFY(second.contains(QStringLiteral("请休假记录已经迁移到数据库，无需重复迁移")));
        QVERIFY(second.contains(QStringLiteral("配置数据已经迁移到数据库，无需重复迁移")));
        QCOMPARE(configRows(), rows);
    }

    // An emptied list and a list that was never set are different things: departments, present but
    // empty, must not be refilled, while positions, absent, must get the defaults in the same
    // start.
    void emptiedListStaysEmpty()
    {
        // The emptied list is where the values live: the preferences, or with a server the database.
        if (onTestServer())
            _fixture->exec(
                QStringLiteral("INSERT INTO system_config (key, value) VALUES ('departments', '[]')"));
        else
            corvane::test::storage().preferences().setTextList(prefs::departments, {});
        _fixture->startStorage();
        // The expected value is an optional that holds an empty list; nullopt would mean that the
        // start had removed the setting.
        if (!onTestServer())
            QCOMPARE(corvane::test::storage().preferences().getTextList(prefs::departments),
                     std::optional<QStringList>(QStringList{}));
        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)), QStringList{});
        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Positions)), kDefaultPositions);
    }

    // The defaults written at a start whose database cannot be written live in the
    // preferences store; the start goes on. With a server they live nowhere: the lists read
    // empty and the preferences stay without them.
    void defaultsOnReadOnlyDatabase()
    {
        // Two lists are looked for so that one failed write is shown not to keep another from
        // being tried. The messages are matched up to the colon, which leaves the database's
        // reason open.
        if (onTestServer()) {
            _fixture->refuseSettingWrites();
            ConsoleCapture console;
            _fixture->startStorage();
            QVERIFY(console.contains(QStringLiteral("保存部门列表到数据库失败: ")));
            QVERIFY(console.contains(QStringLiteral("保存请假类型列表到数据库失败: ")));
            QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::LeaveTypes)), QStringList{});
            QVERIFY(!corvane::test::storage().preferences().contains(prefs::leaveTypes));
            QVERIFY(!corvane::test::storage().preferences().contains(prefs::departments));
            return;
        }
        // Opens the database once while it is still writable, so that the file exists: a read-only
        // SQLite connection cannot create it. Only then is it reinstalled with the read-only
        // option.
        wait(corvane::test::database().database());
        DatabaseEnvironment environment = _fixture->environment();
        environment.connectOptions = [] { return QStringLiteral("QSQLITE_OPEN_READONLY"); };
        _fixture->reinstallDatabase(environment);
        ConsoleCapture console;
        _fixture->startStorage();
        QVERIFY(console.contains(QStringLiteral("保存部门列表到数据库失败: ")));
        QVERIFY(console.contains(QStringLiteral("保存请假类型列表到数据库失败: ")));
        // The database took nothing, so this list can only come from the preferences.
        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::LeaveTypes)),
                 kDefaultLeaveTypes);
        QVERIFY(console.contains(QStringLiteral("迁移部门列表失败: ")));
        // Each item is tried and fails by itself, so the copy still reaches its closing line, with
        // a count of 0.
        QVERIFY(console.contains(QStringLiteral("成功迁移0项配置数据到数据库")));
    }

    // One refused item of the configuration copy fails alone; the others are written. With
    // a server, where nothing is copied, the refused default fails alone.
    void configurationCopyWithOneItemRefused()
    {
        // Only writes of the positions key are refused, which leaves its neighbours to show
        // whether one failure spreads.
        _fixture->refuseSettingWrites(QStringLiteral("positions"));
        ConsoleCapture console;
        _fixture->startStorage();
        if (onTestServer()) {
            QVERIFY2(console.contains(QStringLiteral("保存职务列表到数据库失败: ")),
                     qPrintable(console.lines().join(u'\n')));
            // The word is searched in all lines joined together, because a server may wrap its
            // error text; on the file database it is expected right after the colon.
            QVERIFY(console.lines().join(u'\n').contains(QStringLiteral("refused")));
        } else {
            QVERIFY(console.contains(QStringLiteral("迁移职务列表失败: refused")));
            // One less than the seven items that firstAndSecondStart counts. The console lines are
            // printed if the check fails.
            QVERIFY2(console.contains(QStringLiteral("成功迁移6项配置数据到数据库")),
                     qPrintable(console.lines().join(u'\n')));
        }
        // nullopt means there is no row at all; the two checks after it need a row, whatever its
        // value.
        QCOMPARE(wait(corvane::test::database().getSystemConfig(QStringLiteral("positions"))), std::nullopt);
        QVERIFY(wait(corvane::test::database().getSystemConfig(QStringLiteral("departments"))));
        QVERIFY(wait(corvane::test::database().getSystemConfig(QStringLiteral("leave_types"))));
    }

    // countLine is the summary the start prints, tableIds the content of leave_records afterwards,
    // and keptIds the refused records in the order of the legacy list.
    void legacyLeaveRecords_data()
    {
        QTest::addColumn<Json>("legacy");
        QTest::addColumn<QString>("countLine");
        QTest::addColumn<QStringList>("tableIds");
        QTest::addColumn<QStringList>("keptIds");
        // The test puts id 2 into the table beforehand, so 1 and 3 go in and 2 is refused: 2 of 3
        // moved, and the table holds 1, 2 and 3.
        QTest::addRow("one id already in the table")
            << Json::array({legacyRecord("1"), legacyRecord("2"), legacyRecord("3")})
            << QStringLiteral("成功迁移2/3条请休假记录到数据库") << texts({"1", "2", "3"}) << texts({"2"});
        // Record 5 lacks its creation time and x1 is no integer, so 6 alone goes in: 1 of 3 moved.
        // The table then holds 6 and the row 2 that was there before.
        QTest::addRow("no creation time, id no integer")
            << Json::array({legacyRecord("5", false), legacyRecord("x1"), legacyRecord("6")})
            << QStringLiteral("成功迁移1/3条请休假记录到数据库") << texts({"2", "6"}) << texts({"5", "x1"});
    }

    // Both the occupied table row and the legacy text have to be in place before the start, which
    // moves what it can and sets the rest aside.
    void legacyLeaveRecords()
    {
        QFETCH(Json, legacy);
        QFETCH(QString, countLine);
        QFETCH(QStringList, tableIds);
        QFETCH(QStringList, keptIds);
        _fixture->exec(QStringLiteral(
            "INSERT INTO leave_records (id, employee_id, employee_name, department, leave_type, start_date, "
            "start_period, end_date, end_period, days, created_at) VALUES "
            "(2, 'E9', '李四', '财务部', '病假', '2024-01-02', '上午', '2024-01-02', '下午', 1, "
            "'2024-01-01T00:00:00.000')"));
        corvane::test::storage().preferences().setText(prefs::legacyLeaveRecords, corvane::dumpJson(legacy));

        ConsoleCapture console;
        _fixture->startStorage();
        QVERIFY(console.contains(QStringLiteral("开始迁移3条请休假记录到数据库...")));
        QVERIFY2(console.contains(countLine), qPrintable(console.lines().join(u'\n')));
        QVERIFY(console.contains(QStringLiteral("迁移记录失败: ") + keptIds.first() +
                                 QStringLiteral(", 错误: ")));
        QCOMPARE(leaveRecordIds(), tableIds);

        auto& store = corvane::test::storage().preferences();
        QCOMPARE(store.getBoolean(prefs::leaveRecordsMigrated), std::optional<bool>(true));
        // The legacy list is emptied to "[]", not removed, and the flag is set although some
        // records were refused; those live on under unmigratedLeaveRecords.
        QCOMPARE(store.getText(prefs::legacyLeaveRecords), std::optional<QString>(QStringLiteral("[]")));
        // The refused records are kept as they were written.
        const Json kept = corvane::parseJson(*store.getText(prefs::unmigratedLeaveRecords));
        // Checked before the loop, which indexes `kept` by the positions of keptIds; on a mismatch
        // QCOMPARE leaves the test here.
        QCOMPARE(kept.size(), size_t(keptIds.size()));
        for (qsizetype i = 0; i < keptIds.size(); ++i) {
            // The original is looked up by id and compared as whole JSON text, so record 5 must be
            // kept without a creation time and not with one filled in.
            Json original;
            for (const Json& record : legacy) {
                if (corvane::jsonString(record["id"]) == keptIds[i])
                    original = record;
            }
            QCOMPARE(corvane::dumpJson(kept[size_t(i)]), corvane::dumpJson(original));
        }
    }

    void legacyTextThatIsNoJson()
    {
        corvane::test::storage().preferences().setText(prefs::legacyLeaveRecords, QStringLiteral("[{"));
        // Two starts show that unreadable text is tried again: the flag stays unset and the text
        // stays as it was, so nothing is lost in the first failure.
        for (int start = 0; start < 2; ++start) {
            ConsoleCapture console;
            _fixture->startStorage();
            QVERIFY(console.contains(QStringLiteral("迁移请休假记录到数据库失败: ")));
            QVERIFY(!corvane::test::storage().preferences().contains(prefs::leaveRecordsMigrated));
            QCOMPARE(corvane::test::storage().preferences().getText(prefs::legacyLeaveRecords),
                     std::optional<QString>(QStringLiteral("[{")));
            _fixture->reopenPreferences();
        }
        // The failed leave record migration does not hold back the configuration copy, which still
        // sets its own flag on a file database.
        QCOMPARE(corvane::test::storage().preferences().getBoolean(prefs::configMigrated),
                 onTestServer() ? std::nullopt : std::optional<bool>(true));
    }

    // The configuration copy writes what the reads give, from either store.
    void configurationCopyFromThePreferences()
    {
        auto& store = corvane::test::storage().preferences();
        // Set to empty lists, not left out, because an absent list would be filled with defaults
        // at the start and then copied.
        for (const auto* key :
             {&prefs::departments, &prefs::positions, &prefs::identities, &prefs::politicalStatus})
            store.setTextList(*key, {});
        store.setTextList(prefs::leaveTypes, texts({"调休", "年假"}));
        store.setText(prefs::holidayRecords, QStringLiteral(R"([{"id":"1"}])"));
        store.setText(prefs::currentUser, QStringLiteral(""));
        store.setText(
            prefs::userAccounts,
            QStringLiteral(R"([{"id":"1","username":"u","createTime":"2024-01-01T00:00:00.000"}])"));
        store.setText(prefs::includeHolidaysMemory, QStringLiteral(R"({"年假":true})"));
        // Broken JSON for one item: its failure must stay its own and lower the count by one.
        store.setText(prefs::workdays, QStringLiteral("{"));
        ConsoleCapture console;
        _fixture->startStorage();
        // With a server even the broken workdays text has no effect, since the preferences are not
        // read for the copy.
        if (onTestServer()) {
            // The desk's preferences give the shared database nothing: the defaults, no accounts.
            QCOMPARE(wait(corvane::test::database().getSystemConfig(QStringLiteral("leave_types"))),
                     std::optional<QString>(corvane::dumpJson(corvane::toJson(kDefaultLeaveTypes))));
            QCOMPARE(wait(corvane::test::database().getSystemConfig(QStringLiteral("departments"))),
                     std::optional<QString>(corvane::dumpJson(corvane::toJson(kDefaultDepartments))));
            for (const char* key : {"current_user", "user_accounts", "holiday_records", "workdays"})
                QCOMPARE(wait(corvane::test::database().getSystemConfig(L(key))), std::nullopt);
            QCOMPARE(wait(corvane::test::storage().getUserAccounts()).size(), 0);
            return;
        }
        // Of the items prepared above, the weekday map fails and the four empty lists are passed
        // over without being counted, which leaves the six named below.
        QVERIFY(console.contains(QStringLiteral("迁移工作日设置失败: ")));
        // leave types, holiday records, current user, flag, accounts, memory
        QVERIFY2(console.contains(QStringLiteral("成功迁移6项配置数据到数据库")),
                 qPrintable(console.lines().join(u'\n')));
        // The preferences held 调休, and the database gets 补休: the copy writes the list as the read
        // returns it, with the old name replaced.
        QCOMPARE(wait(corvane::test::database().getSystemConfig(QStringLiteral("leave_types"))),
                 std::optional<QString>(L(R"(["补休","年假"])")));
        // An empty text is a value like any other here: it is copied and counted, and the row
        // exists.
        QCOMPARE(wait(corvane::test::database().getSystemConfig(QStringLiteral("current_user"))),
                 std::optional<QString>(QStringLiteral("")));
        QVERIFY(wait(corvane::test::database().getSystemConfig(QStringLiteral("user_accounts"))));
        // An empty list leaves no row, so it cannot be told from an unset one in the database.
        QCOMPARE(wait(corvane::test::database().getSystemConfig(QStringLiteral("departments"))),
                 std::nullopt);
    }
};

// The class has Q_OBJECT in a source file, so its moc output is included right after this line.
QTEST_GUILESS_MAIN(TestStorageStartup)
#include "test_storage_startup.moc"
