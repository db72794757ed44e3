/*
 * Checks how the storage service reads and writes settings that can live in two places, a
 * system_config row and a preferences entry. Helpers turn a key name into the matching service
 * call, so data tables can prepare both stores, read or save, and compare the results as JSON.
 * With the file database a read tries the row first and then the preferences, and a save writes
 * both. With a test server most settings use the database alone, so the tables and tests carry
 * separate expectations for it. Captured console lines are part of the expected outcome.
 */
#include "core/clock.h"
#include "core/console.h"
#include "core/console_capture.h"
#include "core/json.h"
#include "core/storage_fixture.h"
#include "core/wait.h"
#include "services/database_service.h"
#include "services/storage_service.h"

#include <QTest>

#include <memory>

using corvane::Json;
using corvane::parseJson;
using corvane::test::ConsoleCapture;
using corvane::test::L;
using corvane::test::onTestServer;
using corvane::test::StorageFixture;
using corvane::test::texts;
using corvane::test::wait;
namespace prefs = corvane::prefs;

// Lets QTest::addColumn and QFETCH carry Json values through QVariant. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Json)

namespace {

// Markers of the table below: a database row that is not there, a preferences entry that
// is not there.
const QString kNoRow = QStringLiteral("<no row>");
// Markers of a read that gives with a server what it gives with the file.
const Json kSame = Json("<as with the file>");
// An empty text could not serve as this marker, because in the line columns it means that nothing
// is printed. Likewise null could not replace kSame, since a read of the current user may rightly
// give null.
const QString kSameLine = QStringLiteral("<as with the file>");

// Finds the preferences key object whose name equals the text. The returned reference points to
// one of the prefs constants, so it stays valid after the call.
const corvane::PreferenceKey& preferenceKey(const QString& key)
{
    // A key used in a table that prepares or checks the preferences has to be listed here,
    // otherwise the lookup below ends in qFatal().
    static const corvane::PreferenceKey* const keys[] = {
        &prefs::departments,
        &prefs::positions,
        &prefs::identities,
        &prefs::politicalStatus,
        &prefs::leaveTypes,
        &prefs::workdays,
        &prefs::customWorkDays,
        &prefs::holidayRecords,
        &prefs::overtimeRecords,
        &prefs::parentalLeaveInfos,
        &prefs::includeHolidaysMemory,
        &prefs::hidePoliticalStatus,
        &prefs::currentUser,
    };
    for (const auto* candidate : keys) {
        if (key == QLatin1String(candidate->name))
            return *candidate;
    }
    // Ends the process, so a mistyped key in a table cannot pass as a setting that is merely
    // absent.
    qFatal("unknown key");
}

// Gives list reads the same type as the other reads, so one comparison in readOrder() serves them
// all.
Json listJson(const QStringList& list)
{
    return corvane::toJson(list);
}

// The value the read operation of a key gives, as JSON (none as null).
Json readValue(const QString& key)
{
    // Each branch goes through the public read operation and not through a store, so the result
    // includes the choice of store, the fallback and any normalising.
    if (key == u"departments")
        return listJson(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)));
    if (key == u"positions")
        return listJson(wait(corvane::test::storage().getOptionList(OptionListKind::Positions)));
    if (key == u"political_status")
        return listJson(wait(corvane::test::storage().getOptionList(OptionListKind::PoliticalStatuses)));
    if (key == u"leave_types")
        return listJson(wait(corvane::test::storage().getOptionList(OptionListKind::LeaveTypes)));
    if (key == u"workdays")
        return wait(corvane::test::storage().getWorkdayMap());
    if (key == u"custom_work_days")
        return listJson(wait(corvane::test::storage().getCustomWorkDays()));
    if (key == u"holiday_records")
        return wait(corvane::test::storage().getHolidayRecords());
    if (key == u"overtime_records")
        return wait(corvane::test::storage().getOvertimeRecords());
    if (key == u"parental_leave_infos")
        return wait(corvane::test::storage().getParentalLeaveInfos());
    if (key == u"include_holidays_memory")
        return wait(corvane::test::storage().getIncludeHolidaysMemory());
    if (key == u"hide_political_status")
        return wait(corvane::test::storage().getHidePoliticalStatus());
    // An absent user becomes JSON null, which is what a table row states with an empty Json().
    if (key == u"current_user") {
        const auto user = wait(corvane::test::storage().getCurrentUser());
        return user ? corvane::toJson(*user) : Json(nullptr);
    }
    qFatal("unknown key");
}

// Saves a value through the key's write operation.
void saveValue(const QString& key, const Json& value)
{
    // Accepts fewer keys than readValue(); positions or current_user, for example, end in
    // qFatal(). A new row in the save table may need a branch here first. Exceptions from the
    // service pass through to the caller, which the save tests rely on.
    if (key == u"departments")
        return wait(
            corvane::test::storage().saveOptionList(OptionListKind::Departments, corvane::stringList(value)));
    if (key == u"leave_types")
        return wait(
            corvane::test::storage().saveOptionList(OptionListKind::LeaveTypes, corvane::stringList(value)));
    if (key == u"workdays")
        return wait(corvane::test::storage().saveWorkdayMap(value));
    if (key == u"custom_work_days")
        return wait(corvane::test::storage().saveCustomWorkDays(corvane::stringList(value)));
    if (key == u"holiday_records")
        return wait(corvane::test::storage().saveHolidayRecords(value));
    if (key == u"parental_leave_infos")
        return wait(corvane::test::storage().saveParentalLeaveInfos(value));
    if (key == u"hide_political_status")
        return wait(corvane::test::storage().setHidePoliticalStatus(value.get<bool>()));
    qFatal("unknown key");
}

} // namespace

// Each test gets its own fixture and fills the stores itself, so what a read returns can be traced
// to the few values set in that test.
class TestStorageConfig : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> _fixture;

    // kNoRow deletes the row, while an empty text stores a row with an empty value. The two are
    // kept apart because the reads are tested for both. Deleting matters even in a new database,
    // which already holds a hide_political_status row.
    void setDatabaseText(const QString& key, const QString& text)
    {
        if (text == kNoRow)
            _fixture->exec(QStringLiteral("DELETE FROM system_config WHERE key = ?"), {key});
        else
            wait(corvane::test::database().setSystemConfig(key, text));
    }

    // Gives no value when the row does not exist and an empty string when the row exists but is
    // empty; clearCurrentUser() depends on that difference.
    std::optional<QString> databaseText(const QString& key)
    {
        return wait(corvane::test::database().getSystemConfig(key));
    }

    // A JSON array sets a list entry (or a JSON text for keys kept as text), a string a
    // text entry, a boolean a boolean entry; null leaves the entry absent.
    void setPreference(const QString& key, const Json& value)
    {
        // The kind of the key decides how the value is stored. For text entries a JSON string is
        // stored as it stands, so Json("{") puts the undecodable text { into the entry, and
        // Json(R"({"周六":true})") is a string holding JSON text, not an object. Other values are
        // dumped to text first.
        const corvane::PreferenceKey& entry = preferenceKey(key);
        auto& store = corvane::test::storage().preferences();
        if (value.is_null())
            store.remove(entry);
        else if (entry.kind == corvane::PreferenceKind::TextList)
            store.setTextList(entry, corvane::stringList(value));
        else if (entry.kind == corvane::PreferenceKind::Boolean)
            store.setBoolean(entry, value.get<bool>());
        else
            store.setText(entry, value.is_string() ? corvane::jsonString(value) : corvane::dumpJson(value));
    }

    // Reopens the database read-only (the file exists and is complete by then).
    void makeDatabaseReadOnly()
    {
        // Opening the database once makes sure its file is created, since SQLite opened read-only
        // does not create one.
        wait(corvane::test::database().database());
        DatabaseEnvironment environment = _fixture->environment();
        // Only the connect options differ from the fixture's own environment, so the rows written
        // earlier are still there to be read.
        environment.connectOptions = [] { return QStringLiteral("QSQLITE_OPEN_READONLY"); };
        _fixture->reinstallDatabase(environment);
    }

private slots:
    // startStorage() is not called: it copies lists from the preferences into the database, which
    // would hide which of the two stores a read took its value from.
    void init() { _fixture = std::make_unique<StorageFixture>(); }
    // Ends the fixture before the next init() constructs its successor, so two of them do not
    // exist at once.
    void cleanup() { _fixture.reset(); }

    // Each row fills the database and the preferences, then names the value and the console line
    // the read must give. The rows cover which store wins, what counts as absent, and how damaged
    // content is handled.
    void readOrder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("database");
        QTest::addColumn<Json>("preference");
        QTest::addColumn<Json>("expected");
        // When this is empty, readOrder() requires that the console stays completely silent.
        QTest::addColumn<QString>("line"); // a console line printed, or ""
        // With a server the preferences hold no copy: what the read gives there and the line
        // it prints, where they differ from the file's.
        QTest::addColumn<Json>("serverExpected");
        // kSameLine keeps the file's expectation, while an empty text states that the server case
        // prints nothing.
        QTest::addColumn<QString>("serverLine");

        // Differs from the ["甲"] used for the database, so the result shows which store answered.
        const Json other = Json::array({"乙"});
        const QString noLine;
        const QString deptLine = QStringLiteral("从数据库获取部门列表失败: ");
        // The map that a read gives when neither store has one: Monday to Friday true, Saturday
        // and Sunday false.
        const Json kDefaultWorkdays = parseJson(QStringLiteral(
            R"({"周一":true,"周二":true,"周三":true,"周四":true,"周五":true,"周六":false,"周日":false})"));
        QTest::addRow("list: database text wins") << L("departments") << L(R"(["甲"])") << other
                                                  << Json::array({"甲"}) << noLine << kSame << kSameLine;
        // An empty array is a stored choice, so the read stops there and does not go on to ["乙"].
        // The next row shows the contrast: an empty text counts as nothing stored.
        QTest::addRow("list: empty database array is a value")
            << L("departments") << L("[]") << other << Json::array() << noLine << kSame << kSameLine;
        QTest::addRow("list: empty database text is absent")
            << L("departments") << L("") << other << other << noLine << Json::array() << kSameLine;
        QTest::addRow("list: no row, preferences")
            << L("departments") << kNoRow << other << other << noLine << Json::array() << kSameLine;
        QTest::addRow("list: no row, empty preferences list")
            << L("departments") << kNoRow << Json::array() << Json::array() << noLine << kSame << kSameLine;
        // The closing bracket is left off. The failure is printed, then the preferences supply the
        // value; with a server the same line is printed and the list is empty.
        QTest::addRow("list: undecodable database text")
            << L("departments") << L("[\"甲\"") << other << other << deptLine << Json::array() << kSameLine;
        // The text is valid JSON but an object where a list is needed, and it is treated just like
        // text that cannot be decoded.
        QTest::addRow("list: database text of another shape")
            << L("departments") << L(R"({"a":1})") << other << other << deptLine << Json::array()
            << kSameLine;
        QTest::addRow("list: nothing stored")
            << L("departments") << kNoRow << Json() << Json::array() << noLine << kSame << kSameLine;
        // Unlike departments, an empty leave type list in the database does not count as a value.
        // The preferences list is normalised on the way out: " 年假" is trimmed, 调休 becomes 补休, and
        // the second 年假 is dropped, which gives 年假, 补休.
        QTest::addRow("leave types: empty database array falls through")
            << L("leave_types") << L("[]") << Json::array({" 年假", "调休", "年假"})
            << Json::array({"年假", "补休"}) << noLine << Json::array() << kSameLine;
        // 补休假 is renamed to 补休 and 丧假 is moved to the end, so the two entries come back in the
        // other order.
        QTest::addRow("leave types: database list normalised")
            << L("leave_types") << L(R"(["丧假","补休假"])") << Json() << Json::array({"补休", "丧假"})
            << noLine << kSame << kSameLine;
        QTest::addRow("workdays: nothing stored gives the default map")
            << L("workdays") << kNoRow << Json() << kDefaultWorkdays << noLine << kSame << kSameLine;
        // One wrong value rejects the whole database map. Nothing of it is merged: the result
        // holds only 周六 from the preferences, or the default map with a server.
        QTest::addRow("workdays: a value that is no boolean fails the database copy")
            << L("workdays") << L(R"({"周一":"是"})") << Json(R"({"周六":true})")
            << parseJson(QStringLiteral(R"({"周六":true})")) << QStringLiteral("从数据库获取工作日设置失败: ")
            << kDefaultWorkdays << kSameLine;
        // An empty object counts as stored, so neither the preferences nor the default map is
        // used.
        QTest::addRow("workdays: empty database object is a value")
            << L("workdays") << L("{}") << Json(R"({"周六":true})") << Json::object() << noLine << kSame
            << kSameLine;
        // This read catches the bad text, prints a line and gives an empty list. With a server no
        // line is expected, since the preferences are not consulted for this value.
        QTest::addRow("custom work days: undecodable preferences text")
            << L("custom_work_days") << kNoRow << Json("[周六") << Json::array()
            << QStringLiteral("Error loading custom work days: ") << Json::array() << noLine;
        QTest::addRow("holiday records: empty database text, preferences text")
            << L("holiday_records") << L("") << Json(R"([{"id":"1","type":"休息日"}])")
            << parseJson(QStringLiteral(R"([{"id":"1","type":"休息日"}])")) << noLine << Json::array()
            << kSameLine;
        QTest::addRow("overtime records: nothing stored")
            << L("overtime_records") << kNoRow << Json() << Json::array() << noLine << kSame << kSameLine;
        // A missing active reads as true, and a value that is not a boolean reads as false. So the
        // string "true" on a becomes false, b without the field becomes true, and c stays true.
        QTest::addRow("parental leave: active normalised")
            << L("parental_leave_infos")
            << L(R"([{"id":"a","active":"true"},{"id":"b"},{"id":"c","active":true}])") << Json()
            << parseJson(QStringLiteral(
                   R"([{"id":"a","active":false},{"id":"b","active":true},{"id":"c","active":true}])"))
            << noLine << kSame << kSameLine;
        // Texts of 64 KiB and more are decoded on the pool: the same outcome, and the same line.
        Json longStored = Json::array();
        // Holds the expected result, built next to the stored list so that both have the same
        // elements in the same order.
        Json longRead = Json::array();
        // Repeats the three cases of the short row in turn: n = 0 stores no active and reads true,
        // n = 1 stores the string "true" and reads false, n = 2 stores true and reads true.
        for (int n = 0; n < 2000; ++n) {
            Json info = {{"id", QStringLiteral("p%1").arg(n).toStdString()}, {"note", std::string(24, 'x')}};
            // Copied before info gets its own active, so the expected element takes that field
            // only from the next line.
            Json read = info;
            read["active"] = n % 3 != 1;
            if (n % 3 == 1)
                info["active"] = "true";
            else if (n % 3 == 2)
                info["active"] = true;
            longStored.push_back(std::move(info));
            longRead.push_back(std::move(read));
        }
        const QString longText = corvane::dumpJson(longStored);
        // Guards the purpose of the long rows. The shortest element takes 46 characters with its
        // comma, so 2000 of them come to at least about 92000, above the limit of 65536. Smaller
        // data would pass the test without reaching the pool.
        QVERIFY(longText.size() >= 64 * 1024);
        QTest::addRow("parental leave: a long list, active normalised")
            << L("parental_leave_infos") << longText << Json() << longRead << noLine << kSame << kSameLine;
        // Dropping the last character removes the closing bracket, so the text is broken only at
        // its very end.
        QTest::addRow("list: a long undecodable database text")
            << L("departments") << longText.chopped(1) << other << other << deptLine << Json::array()
            << kSameLine;
        // An empty text is taken as no entry at all, so no parse failure is printed, in contrast
        // to the row after it.
        QTest::addRow("parental leave: empty preferences text is absent")
            << L("parental_leave_infos") << kNoRow << Json("") << Json::array() << noLine << kSame
            << kSameLine;
        QTest::addRow("parental leave: undecodable preferences text")
            << L("parental_leave_infos") << kNoRow << Json("{") << Json::array()
            << QStringLiteral("从偏好设置解析育儿假信息失败: ") << Json::array() << noLine;
        // The number 1 and the string "true" both read as false, but their keys stay in the map.
        QTest::addRow("include-holidays memory: only true is true")
            << L("include_holidays_memory") << L(R"({"年假":true,"病假":1,"事假":"true"})") << Json()
            << parseJson(QStringLiteral(R"({"年假":true,"病假":false,"事假":false})")) << noLine << kSame
            << kSameLine;
        QTest::addRow("include-holidays memory: undecodable preferences text")
            << L("include_holidays_memory") << kNoRow << Json("x") << Json::object()
            << QStringLiteral("解析包含假日记忆失败: ") << Json::object() << noLine;
        // The case of the letters does not matter, and the row wins over the false in the
        // preferences.
        QTest::addRow("hide flag: TRUE in capitals") << L("hide_political_status") << L("TRUE") << Json(false)
                                                     << Json(true) << noLine << kSame << kSameLine;
        // Any text in a row settles the matter: yes is not recognised as true and gives false,
        // without a look at the true in the preferences.
        QTest::addRow("hide flag: other text") << L("hide_political_status") << L("yes") << Json(true)
                                               << Json(false) << noLine << kSame << kSameLine;
        // With a server the entry in the preferences is ignored, so the flag falls back to false.
        QTest::addRow("hide flag: no row, preferences") << L("hide_political_status") << kNoRow << Json(true)
                                                        << Json(true) << noLine << Json(false) << kSameLine;
        QTest::addRow("hide flag: nothing stored")
            << L("hide_political_status") << kNoRow << Json() << Json(false) << noLine << kSame << kSameLine;
        QTest::addRow("current user: empty database text, no entry")
            << L("current_user") << L("") << Json() << Json() << noLine << kSame << kSameLine;
        // The empty row is skipped and the preferences answer. That holds with a server too,
        // because the current user is kept in the preferences there.
        QTest::addRow("current user: empty database text, preferences")
            << L("current_user") << L("") << Json("甲") << Json("甲") << noLine << kSame << kSameLine;
    }

    // Prepares both stores as the row says, reads once through the service, and checks the value
    // and the console output together.
    void readOrder()
    {
        QFETCH(QString, key);
        QFETCH(QString, database);
        QFETCH(Json, preference);
        QFETCH(Json, expected);
        QFETCH(QString, line);
        QFETCH(Json, serverExpected);
        QFETCH(QString, serverLine);
        // Replaces an expectation only where the row gives one of its own for the server; the
        // markers leave the file's in place.
        if (corvane::test::onTestServer()) {
            if (serverExpected != kSame)
                expected = serverExpected;
            if (serverLine != kSameLine)
                line = serverLine;
        }
        setDatabaseText(key, database);
        setPreference(key, preference);
        // Starts after both stores are filled, so anything printed while preparing them is not
        // counted.
        ConsoleCapture console;
        QCOMPARE(corvane::dumpJson(readValue(key)), corvane::dumpJson(expected));
        // An expected line need only be contained in the output, since the text of the error
        // follows it. Without one, no output of any kind is accepted.
        if (!line.isEmpty())
            QVERIFY2(console.contains(line), qPrintable(console.lines().join(u'\n')));
        else
            QCOMPARE(console.lines(), QStringList());
    }

    void preferencesErrorsReachTheCaller_data()
    {
        // For these keys damaged preferences text is thrown to the caller. Custom work days,
        // parental leave and the include-holidays memory print a line and give an empty value
        // instead.
        QTest::addColumn<QString>("key");
        QTest::addRow("workdays") << L("workdays");
        QTest::addRow("holiday records") << L("holiday_records");
        QTest::addRow("overtime records") << L("overtime_records");
    }

    void preferencesErrorsReachTheCaller()
    {
        QFETCH(QString, key);
        // The row has to be absent, otherwise the database would answer and the damaged
        // preferences text would not be reached.
        setDatabaseText(key, kNoRow);
        setPreference(key, Json("not json"));
        if (onTestServer()) {
            // The preferences are not read for values there.
            QVERIFY(!readValue(key).is_null());
            return;
        }
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError, readValue(key));
    }

    void normalizeLeaveTypes_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("expected");
        // " 调休 " is trimmed and renamed to 补休, so the following 补休 and the later 补休假 are
        // duplicates. The empty entry is dropped and 丧假 moves behind 年假, which leaves 补休, 年假, 丧假.
        QTest::addRow("renames, blanks and duplicates")
            << texts({" 调休 ", "补休", "丧假", "年假", "补休假", ""}) << texts({"补休", "年假", "丧假"});
        // Once both characters are removed the first two entries are equal and become one.
        // QString::trimmed() alone would leave U+FEFF in place, as it is not a white-space
        // character.
        QTest::addRow("ideographic space and byte-order mark trimmed")
            << QStringList{QStringLiteral("\u3000年假"), QStringLiteral("\uFEFF年假"),
                           QStringLiteral("调休假")}
            << texts({"年假", "补休"});
        // 丧假 is only moved when it is in the list; it is not added.
        QTest::addRow("without 丧假, order kept") << texts({"病假", "事假"}) << texts({"病假", "事假"});
        QTest::addRow("丧假 already last") << texts({"事假", "丧假"}) << texts({"事假", "丧假"});
        QTest::addRow("case-sensitive comparison") << texts({"a", "A"}) << texts({"a", "A"});
    }

    // normalizeLeaveTypes() is static and works on its argument alone, so neither store is
    // touched.
    void normalizeLeaveTypes()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QCOMPARE(StorageService::normalizeLeaveTypes(input), expected);
    }

    // Follows saved values into the database row, into the preferences and back through the read
    // operation.
    void saveWritesBothStores()
    {
        // Leave types are normalised before they are written, so both stores receive the cleaned
        // list and not the six entries passed in.
        wait(corvane::test::storage().saveOptionList(
            OptionListKind::LeaveTypes, texts({" 调休 ", "补休", "丧假", "年假", "补休假", ""})));
        const QStringList expected = texts({"补休", "年假", "丧假"});
        QCOMPARE(databaseText(QStringLiteral("leave_types")),
                 std::optional<QString>(corvane::dumpJson(corvane::toJson(expected))));
        // With a server the preferences get no copy.
        const bool mirrored = !onTestServer();
        // No value, rather than an empty list, is expected with a server: the entry must not be
        // created at all.
        QCOMPARE(corvane::test::storage().preferences().getTextList(prefs::leaveTypes),
                 mirrored ? std::optional<QStringList>(expected) : std::nullopt);
        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::LeaveTypes)), expected);

        wait(corvane::test::storage().saveOptionList(OptionListKind::Departments,
                                                     texts({"b", "", "b"}))); // stored as passed
        // Departments are not normalised: the duplicate and the empty entry survive the round
        // trip.
        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)),
                 texts({"b", "", "b"}));

        // The row holds the flag as the text true, while the preferences entry is a real boolean.
        wait(corvane::test::storage().setHidePoliticalStatus(true));
        QCOMPARE(databaseText(QStringLiteral("hide_political_status")),
                 std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(corvane::test::storage().preferences().getBoolean(prefs::hidePoliticalStatus),
                 mirrored ? std::optional<bool>(true) : std::nullopt);

        // The number 1 is not accepted in place of true, so a map with a wrong type is refused on
        // saving and the caller gets the exception.
        QVERIFY_THROWS_EXCEPTION(corvane::TypeError, wait(corvane::test::storage().saveWorkdayMap(
                                                         parseJson(QStringLiteral(R"({"周一":1})")))));
    }

    // A read-only database: the save prints its line, the preferences copy is written, and
    // the caller learns that the value lives in the preferences only. Reads give the older
    // database value while its row exists. With a server, whose writes are refused here, the
    // save fails with the database's error and the preferences get nothing.
    void saveOnReadOnlyDatabase_data()
    {
        // line is expected both with the file and with a server, since the database failure is
        // printed before the exception reaches the caller.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("oldRow"); // kNoRow: none
        QTest::addColumn<Json>("value");
        QTest::addColumn<Json>("readAfter");
        QTest::addColumn<QString>("line");
        // The read after the save still gives the old list, because the row wins over the newer
        // preferences copy.
        QTest::addRow("list with a row")
            << L("departments") << L(R"(["旧"])") << Json::array({"新"}) << Json::array({"旧"})
            << QStringLiteral("保存部门列表到数据库失败: ");
        // With no row in the way, the same save can be read back at once from the preferences.
        QTest::addRow("list without a row")
            << L("departments") << kNoRow << Json::array({"新"}) << Json::array({"新"})
            << QStringLiteral("保存部门列表到数据库失败: ");
        QTest::addRow("holiday records")
            << L("holiday_records") << kNoRow << parseJson(QStringLiteral(R"([{"id":"1"}])"))
            << parseJson(QStringLiteral(R"([{"id":"1"}])"))
            << QStringLiteral("保存放假调休记录到数据库失败: ");
        QTest::addRow("custom work days")
            << L("custom_work_days") << L(R"(["周六"])") << Json::array({"周日-上午"})
            << Json::array({"周六"}) << QStringLiteral("保存自定义工作日设置到数据库失败: ");
        // The row says false and wins, so the flag still reads false although true was saved to
        // the preferences.
        QTest::addRow("hide flag") << L("hide_political_status") << L("false") << Json(true) << Json(false)
                                   << QStringLiteral("保存政治面貌显示设置到数据库失败: ");
    }

    void saveOnReadOnlyDatabase()
    {
        QFETCH(QString, key);
        QFETCH(QString, oldRow);
        QFETCH(Json, value);
        QFETCH(Json, readAfter);
        QFETCH(QString, line);
        // The old row must be written while the database still accepts writes, before either
        // branch below blocks them.
        setDatabaseText(key, oldRow);
        const auto& entry = preferenceKey(key);
        if (onTestServer()) {
            _fixture->refuseSettingWrites();
            ConsoleCapture console;
            QVERIFY_THROWS_EXCEPTION(corvane::DatabaseError, saveValue(key, value));
            QVERIFY(console.contains(line));
            // Without a row the server has nothing to give and the preferences were not written,
            // so the list is empty. With a row the old value is read, the same as with the file.
            QCOMPARE(corvane::dumpJson(readValue(key)),
                     corvane::dumpJson(oldRow == kNoRow ? Json::array() : readAfter));
            QVERIFY(!corvane::test::storage().preferences().contains(entry));
            return;
        }
        // Capturing starts only after the reopening, so the console check concerns the save and
        // not the change of database.
        makeDatabaseReadOnly();
        ConsoleCapture console;
        // The exception type tells the caller that the value was kept after all, in contrast to
        // the DatabaseError of the server branch.
        QVERIFY_THROWS_EXCEPTION(PreferencesOnlyError, saveValue(key, value));
        QVERIFY(console.contains(line));
        QCOMPARE(corvane::dumpJson(readValue(key)), corvane::dumpJson(readAfter));
        QVERIFY(corvane::test::storage().preferences().contains(entry));
    }

    // With a server the current user is the desk's own and never reaches the database.
    void currentUserAndMemoryGoOnWhenTheDatabaseFails()
    {
        // Covers three operations that do not throw when the database refuses the write, unlike
        // the saves in the table above.
        const bool mirrored = !onTestServer();
        if (mirrored)
            makeDatabaseReadOnly();
        else
            _fixture->refuseSettingWrites();
        ConsoleCapture console;
        wait(corvane::test::storage().setCurrentUser(QStringLiteral("甲")));
        // The line appears exactly when the operation tries the database; with a server it does
        // not, so nothing may be printed.
        QCOMPARE(console.contains(QStringLiteral("保存当前用户到数据库失败: ")), mirrored);
        QCOMPARE(corvane::test::storage().preferences().getText(prefs::currentUser),
                 std::optional<QString>(QStringLiteral("甲")));
        wait(corvane::test::storage().clearCurrentUser());
        QCOMPARE(console.contains(QStringLiteral("从数据库清除当前用户失败: ")), mirrored);
        QVERIFY(!corvane::test::storage().preferences().contains(prefs::currentUser));

        // This save also swallows the failure, but it leaves the preferences without a copy, so
        // the value is not kept anywhere. That holds with the file and with a server.
        wait(corvane::test::storage().saveIncludeHolidaysMemory(
            parseJson(QStringLiteral(R"({"年假":true})"))));
        QVERIFY(console.contains(QStringLiteral("保存包含假日记忆失败: ")));
        QVERIFY(!corvane::test::storage().preferences().contains(prefs::includeHolidaysMemory));
    }

    // With the file database, clearing leaves the row with an empty text instead of deleting it,
    // which is why the read has to treat an empty row as no user. With a server no row is written
    // in the first place.
    void clearCurrentUser()
    {
        wait(corvane::test::storage().setCurrentUser(QStringLiteral("甲")));
        QCOMPARE(wait(corvane::test::storage().getCurrentUser()),
                 std::optional<QString>(QStringLiteral("甲")));
        wait(corvane::test::storage().clearCurrentUser());
        QCOMPARE(wait(corvane::test::storage().getCurrentUser()), std::nullopt);
        QCOMPARE(databaseText(QStringLiteral("current_user")),
                 onTestServer() ? std::nullopt : std::optional<QString>(QStringLiteral("")));
    }

    void userAccountsRoundTrip()
    {
        // The account service was not initialised in this test, so there is no admin or cx yet.
        QCOMPARE(wait(corvane::test::storage().getUserAccounts()).size(), 0);
        UserAccount first;
        first.id = QStringLiteral("1_1");
        first.username = QStringLiteral("张三");
        first.createTime = corvane::Clock().now();
        // The copy shares every field with the first account, including the creation time; only id
        // and name are then replaced.
        UserAccount second = first;
        second.id = QStringLiteral("2_2");
        second.username = QStringLiteral("李四");
        // The two accounts must come back in the order in which they were passed.
        wait(corvane::test::storage().saveUserAccounts({first, second}));
        const QList<UserAccount> read = wait(corvane::test::storage().getUserAccounts());
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].username, QStringLiteral("张三"));
        QCOMPARE(read[1].username, QStringLiteral("李四"));

        // A damaged list where the accounts live (with a server, the database) is an error.
        if (onTestServer())
            setDatabaseText(QStringLiteral("user_accounts"), QStringLiteral("[{"));
        else
            corvane::test::storage().preferences().setText(prefs::userAccounts, QStringLiteral("[{"));
        // A damaged account list is not read as an empty one, in contrast to the option lists,
        // which print a line and go on.
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError, wait(corvane::test::storage().getUserAccounts()));
    }

    // The id arrives as text. One that is not a number is printed and thrown as a FormatError,
    // while a number without a matching row is accepted silently.
    void deleteLeaveRecord()
    {
        ConsoleCapture console;
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError,
                                 wait(corvane::test::storage().deleteLeaveRecord(QStringLiteral("abc"))));
        QVERIFY(console.contains(QStringLiteral("删除请假记录失败: ")));
        wait(corvane::test::storage().deleteLeaveRecord(QStringLiteral("424242"))); // no such row: no failure
    }
};

// Supplies a main() with a QCoreApplication, which needs no display. The moc file follows because
// the test class is declared in this source.
QTEST_GUILESS_MAIN(TestStorageConfig)
#include "test_storage_config.moc"
