/*
 * Checks that a backup reproduces the stored data and that a restore either applies completely or
 * changes nothing. Each run starts from data seeded through the restore itself; the tests then
 * alter a backup document, restore it and compare state(), a text of the whole backup and the
 * preferences, before and after. Failures come from malformed documents, refusing database
 * triggers, an unwritable folder or a full disk. Several tests branch on onTestServer(), because
 * with a server the restore writes no preferences file.
 */
#include "core/clock.h"
#include "core/faulty_writer.h"
#include "core/file_io.h"
#include "core/json.h"
#include "core/record_fixtures.h"
#include "core/storage_fixture.h"
#include "models/schema.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/duplicate_employees_error.h"
#include "services/storage_service.h"

#include <QTest>

#include <cerrno>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

using corvane::Json;
using corvane::parseJson;
using corvane::test::L;
using corvane::test::StorageFixture;
using corvane::test::texts;
using corvane::test::wait;
namespace prefs = corvane::prefs;

// Lets a Json value be held in a QVariant, which addColumn<Json> and QFETCH(Json, data) need.
Q_DECLARE_METATYPE(Json)

namespace {

// Builds a complete employee element that the restore accepts, so a test can spoil exactly one key
// and know what caused the refusal.
Json employeeRow(const QString& id, const char* name = "张三", const char* department = "办公室")
{
    Json row = parseJson(QStringLiteral(
        R"({"gender":"男","position":"科员","identity":"在编","political_status":"群众","work_start_date":"2015-07-01",)"
        R"("break_months":0,"annual_leave_quota":5,"remarks":"","is_resigned":0,"original_id":""})"));
    // The three arguments go into a separate object first, so they lead the element; update then
    // appends the fixed keys, none of which repeats id, name or department.
    Json result = Json::object();
    result["id"] = id.toStdString();
    result["name"] = name;
    result["department"] = department;
    result.update(row);
    return result;
}

// Only the two ids vary. Name and department stay 张三 and 办公室 even for a record of E2 or E3, so
// they need not agree with the employee row.
Json leaveRow(const char* id, const char* employeeId = "E1")
{
    Json row = parseJson(QStringLiteral(
        R"({"employee_name":"张三","department":"办公室","leave_type":"事假","start_date":"2024-03-05","start_period":"上午",)"
        R"("end_date":"2024-03-05","end_period":"下午","days":1.0,"reason":"","is_revoked":0,"include_holidays":0,)"
        R"("created_at":"2024-03-01T08:00:00.000"})"));
    Json result = Json::object();
    result["id"] = id;
    result["employee_id"] = employeeId;
    result.update(row);
    return result;
}

// Runs the task to its end and turns a std::exception into its text. Success gives the marker "<no
// error>", which callers compare with, so a test can go on and check the state after a refusal.
QString errorOf(QCoro::Task<void>&& task)
{
    try {
        wait(std::move(task));
    } catch (const std::exception& error) {
        return corvane::errorText(error);
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Qt Test runs private slots as tests, so the helpers seed, state, changedBackup and employeeIds
// stand above that section. A slot ending in _data supplies the rows for the slot of the same name
// without the suffix.
class TestStorageBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> _fixture;

    // Employees E1..E3, three leave records, two accounts and every setting.
    void seed()
    {
        Json data = Json::object();
        data["employees"] = Json::array(
            {employeeRow(L("E1")), employeeRow(L("E2"), "李四", "财务部"), employeeRow(L("E3"), "王五")});
        // The ids 1 to 3 matter beyond this function: newRecordIdAfterRestore expects 4 as the
        // next id after them.
        data["leaveRecords"] = Json::array({leaveRow("1"), leaveRow("2", "E2"), leaveRow("3", "E3")});
        // Only the third record carries edited_by and edited_at, so the backups hold records both
        // with and without these optional columns.
        data["leaveRecords"][2]["edited_by"] = "admin";
        data["leaveRecords"][2]["edited_at"] = "2024-03-02T09:00:00.123456";
        data["userAccounts"] = parseJson(QStringLiteral(
            R"([{"id":"1_1","username":"admin","passwordHash":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","salt":"s","isAdmin":true,"accountType":0,)"
            R"("createTime":"2024-01-01T00:00:00.000","lastLoginTime":null,"securityQuestion":"问","securityAnswerHash":"a",)"
            R"("securitySalt":"b","firstLogin":false},{"id":"2_2","username":"clerk","passwordHash":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","salt":"s2",)"
            R"("isAdmin":false,"accountType":1,"createTime":"2024-01-02T00:00:00.000","lastLoginTime":null,)"
            R"("securityQuestion":null,"securityAnswerHash":null,"securitySalt":null,"firstLogin":true}])"));
        data["departments"] = Json::array({"办公室", "财务部"});
        data["positions"] = Json::array({"科员"});
        data["identities"] = Json::array({"在编"});
        data["politicalStatus"] = Json::array({"群众"});
        data["leaveTypes"] = Json::array({"年假", "丧假"});
        data["workdays"] = parseJson(QStringLiteral(R"({"周一":true,"周六":true})"));
        data["customWorkDays"] = Json::array({"周六-上午"});
        data["holidayRecords"] = parseJson(QStringLiteral(
            R"([{"id":"h1","startDate":"2024-10-01","endDate":"2024-10-07","type":"休息日"}])"));
        data["parentalLeaveInfos"] =
            parseJson(QStringLiteral(R"([{"id":"p1","employeeId":"E1","active":true}])"));
        data["hidePoliticalStatus"] = true;
        // The second argument true lets the document overwrite stored employees instead of being
        // refused for duplicate ids.
        wait(corvane::test::storage().restoreDataWithDuplicates(data, true));
    }

    // Everything a restore may change: the whole-data object and the raw preferences.
    QString state()
    {
        QString text = corvane::dumpJson(wait(corvane::test::storage().backupData()));
        // Both conversions are appended because a preference may be a single value or a list; the
        // string list joined with bars makes a change inside a list visible too.
        for (const auto& [key, value] : corvane::test::storage().preferences().snapshot())
            text += u'\n' + key + u'=' + value.toString() + value.toStringList().join(u'|');
        return text;
    }

    // A backup of the seeded data with every store's part changed.
    Json changedBackup()
    {
        // Starting from a real backup keeps the sections that are not touched valid. The renamed
        // account keeps isAdmin true, so the document still has the administrator that a restore
        // demands.
        Json data = wait(corvane::test::storage().backupData());
        data["employees"] = Json::array({employeeRow(L("NEW"))});
        data["leaveRecords"] = Json::array({leaveRow("9", "NEW")});
        data["userAccounts"][0]["username"] = "renamed";
        data["departments"] = Json::array({"新部门"});
        data["hidePoliticalStatus"] = false;
        return data;
    }

    // Returns the ids in the order getEmployees delivers them; the expected lists in the tests
    // depend on that order and not on the order of insertion.
    QStringList employeeIds()
    {
        QStringList ids;
        for (const Employee& employee : wait(corvane::test::database().getEmployees()))
            ids.append(employee.id);
        return ids;
    }

private slots:
    void init()
    {
        _fixture = std::make_unique<StorageFixture>();
        seed();
    }
    void cleanup() { _fixture.reset(); }

    void backupThenRestore()
    {
        const Json backup = wait(corvane::test::storage().backupData());
        QStringList keys;
        for (const auto& [key, value] : backup.items())
            keys.append(L(key.c_str()));
        // The comparison covers the order of the sections as well as their names, with the two
        // tables first.
        QCOMPARE(keys, texts({"employees", "leaveRecords", "userAccounts", "departments", "positions",
                              "identities", "politicalStatus", "leaveTypes", "workdays", "customWorkDays",
                              "holidayRecords", "parentalLeaveInfos", "hidePoliticalStatus"}));
        QCOMPARE(backup["employees"].size(), size_t(3));
        // Compared as text to pin the key order and the form of the values: days stays 1.0 and not
        // 1, and the unset edited_by and edited_at do not appear at all.
        QCOMPARE(
            corvane::dumpJson(backup["leaveRecords"][0]),
            L(R"({"id":"1","employee_id":"E1","employee_name":"张三","department":"办公室","leave_type":"事假",)"
              R"("start_date":"2024-03-05","start_period":"上午","end_date":"2024-03-05","end_period":"下午",)"
              R"("days":1.0,"reason":"","is_revoked":0,"include_holidays":0,"created_at":"2024-03-01T08:00:00.000"})"));

        // The same data refuses the restore, then overwriting reproduces it.
        const QString before = state();
        // restoreData has no overwrite choice, so E1 to E3, which are still stored, make it
        // refuse.
        QVERIFY(errorOf(corvane::test::storage().restoreData(backup))
                    .startsWith(QStringLiteral("重复ID员工信息：")));
        QCOMPARE(state(), before);

        // Something is removed or changed in the employees, the records, an option list, the flag
        // and the accounts, so the final comparison can only hold if the restore brings them all
        // back.
        wait(corvane::test::database().deleteEmployee(QStringLiteral("E2")));
        wait(corvane::test::storage().deleteLeaveRecord(QStringLiteral("1")));
        wait(corvane::test::storage().saveOptionList(OptionListKind::Departments, {}));
        wait(corvane::test::storage().setHidePoliticalStatus(false));
        wait(corvane::test::storage().saveUserAccounts({}));
        wait(corvane::test::storage().restoreDataWithDuplicates(backup, true));
        QCOMPARE(corvane::dumpJson(wait(corvane::test::storage().backupData())), corvane::dumpJson(backup));
    }

    // The streamed text is the text of the document built from the stored rows: every
    // column in the file's order, a NULL column left out, texts that need escapes, reals.
    void backupTextIsTheDocumentsText()
    {
        // Quote, backslash, newline and slash here, and tab and control characters in remarks,
        // exercise the escaping of the streamed text.
        Json odd = employeeRow(L("E4"), "引号\"与\\换行\n", "部/门");
        odd["break_months"] = 3;
        odd["remarks"] = "tab\there \x01\x7f";
        Json half = leaveRow("4", "E4");
        half["days"] = 0.5;
        // The first character lies outside the basic plane, so a QString holds it as two code
        // units while UTF-8 needs one four-byte sequence.
        half["reason"] = "𝄞 a\r";
        Json data = wait(corvane::test::storage().backupData());
        data["employees"].push_back(odd);
        data["leaveRecords"].push_back(half);
        wait(corvane::test::storage().restoreDataWithDuplicates(data, true));
        // The column is set to NULL directly in the table, so record 3 keeps edited_at while
        // edited_by must vanish from the text.
        _fixture->exec(QStringLiteral("UPDATE leave_records SET edited_by = NULL WHERE id = '3'"));

        Json expected = Json::object();
        // Maps a column value to JSON by its stored type, so integers stay without a fraction and
        // reals stay reals; a type not listed becomes null.
        const auto cell = [](const QVariant& value) -> Json {
            switch (value.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
                return value.toLongLong();
            case QMetaType::Double:
                return value.toDouble();
            case QMetaType::QString:
                return value.toString().toStdString();
            default:
                return nullptr;
            }
        };
        Json& employees = expected["employees"] = Json::array();
        for (const Employee& employee : wait(corvane::test::database().getEmployees())) {
            Json row = Json::object();
            const Employee::Columns columns = employee.toColumns();
            // The values of toColumns and the columns of the schema share one order, so the index
            // alone pairs a name with its value.
            for (size_t i = 0; i < columns.size(); ++i)
                row[corvane::schema::employees().columns[i].name] = cell(columns[i]);
            employees.push_back(row);
        }
        Json& records = expected["leaveRecords"] = Json::array();
        for (const LeaveRecord& record : wait(corvane::test::database().getAllLeaveRecords())) {
            Json row = Json::object();
            // toColumns sets one bit per column that has a value. A clear bit leaves the key out,
            // which is how the NULL edited_by is expected to disappear.
            quint32 present = 0;
            const LeaveRecord::Columns columns = record.toColumns(&present);
            // The keys are written in the order of mapOrder, while column still indexes both the
            // schema and the values, so the two orders may differ.
            for (const auto column : LeaveRecord::mapOrder()) {
                if (present & (1u << column))
                    row[corvane::schema::leaveRecords().columns[size_t(column)].name] =
                        cell(columns[size_t(column)]);
            }
            records.push_back(row);
        }
        QCOMPARE(records.size(), size_t(4));
        const QByteArray text = wait(corvane::test::storage().backupDataUtf8());
        Json rest = parseJson(text);
        // The other sections are taken from the streamed text itself, so this test builds
        // independently only the two tables. update appends them behind employees and
        // leaveRecords, which matches the order of the sections in a backup.
        rest.erase("employees");
        rest.erase("leaveRecords");
        expected.update(rest);
        QCOMPARE(text, corvane::dumpJsonUtf8(expected));
        QVERIFY(text.contains(R"(,"edited_at":"2024-03-02T09:00:00.123456")"));
        QVERIFY(!text.contains("edited_by"));
        // The object form and the streamed form of the backup must give the same bytes.
        QCOMPARE(corvane::dumpJsonUtf8(wait(corvane::test::storage().backupData())), text);
    }

    void duplicateMessage()
    {
        Json data = Json::object();
        data["employees"] = Json::array();
        for (int i = 1; i <= 12; ++i)
            data["employees"].push_back(employeeRow(QStringLiteral("D%1").arg(i)));
        // Stores D1 to D12 first, so the restore further down meets twelve ids that already exist.
        wait(corvane::test::storage().restoreDataWithDuplicates(data, true));
        // Index 1 is D2, and the department is dropped only from the document. The message then
        // shows an empty department for D2, so its details come from the document and not from the
        // stored row, which still has 办公室.
        data["employees"][1].erase("department");

        // NEW is not stored yet, so it must not be counted: the message still says 12.
        data["employees"].push_back(employeeRow(QStringLiteral("NEW")));
        QString expected = QStringLiteral("重复ID员工信息：发现12个重复ID的员工：\n");
        // Only the first ten duplicates are listed; with 12 of them, D11 and D12 are covered by
        // the closing line with the total.
        for (int i = 1; i <= 10; ++i)
            expected += QStringLiteral("\nID: D%1, 姓名: 张三, 部门: %2")
                            .arg(i)
                            .arg(i == 2 ? QString() : QStringLiteral("办公室"));
        expected += QStringLiteral("\n...等12个重复ID员工");
        QCOMPARE(errorOf(corvane::test::storage().restoreData(data)), expected);
        // The refusal is typed: the question lists the employees without the prefix.
        try {
            // A refusal has to leave this call as an exception; if it returns, QFAIL ends the
            // test.
            wait(corvane::test::storage().restoreData(data));
            QFAIL("the restore was not refused");
        } catch (const DuplicateEmployeesError& error) {
            QCOMPARE(QStringLiteral("重复ID员工信息：") + error.list(), expected);
        }
    }

    void employeesSection()
    {
        Json data = Json::object();
        Json noId = employeeRow(L("X"));
        noId.erase("id");
        // Of the six elements three are restored: N1, the empty id and N2, which is given as a
        // text. "[1]" is valid JSON but no object, and 5 and null are no employees either.
        data["employees"] = Json::array({employeeRow(L("N1")), employeeRow(L("")), "[1]", 5, nullptr,
                                         corvane::dumpJson(employeeRow(L("N2"))).toStdString()});
        // An empty id is never a duplicate; texts holding an object are decoded; other kinds skipped.
        wait(corvane::test::storage().restoreData(data));
        // The seeded E1 to E3 are gone, so an employees section replaces the table and does not
        // merge into it.
        QCOMPARE(employeeIds(), texts({"", "N1", "N2"}));

        // Keeping: stored employees stay, new ids are added, the first of two wins.
        Json keep = Json::object();
        // N1 is already stored as 张三, so 改名 must not appear. K1 is new but occurs twice, and the
        // first, 甲, is kept.
        keep["employees"] = Json::array(
            {employeeRow(L("N1"), "改名"), employeeRow(L("K1"), "甲"), employeeRow(L("K1"), "乙")});
        // With false the repeated K1 is tolerated, whereas a restore with true refuses two
        // elements with one id, as a row of failingRestoreChangesNothing_data shows.
        wait(corvane::test::storage().restoreDataWithDuplicates(keep, false));
        QCOMPARE(employeeIds(), texts({"", "K1", "N1", "N2"}));
        for (const Employee& employee : wait(corvane::test::database().getEmployees())) {
            if (employee.id == u"N1")
                QCOMPARE(employee.name, QStringLiteral("张三"));
            if (employee.id == u"K1")
                QCOMPARE(employee.name, QStringLiteral("甲"));
        }
    }

    void otherSectionsAlone()
    {
        Json data = Json::object();
        data["hidePoliticalStatus"] = false;
        const Json before = wait(corvane::test::storage().backupData());
        wait(corvane::test::storage().restoreData(data));
        Json after = wait(corvane::test::storage().backupData());
        QCOMPARE(after["hidePoliticalStatus"].get<bool>(), false);
        // Puts back the one value that was meant to change, so the comparison covers every other
        // section and would show a side effect on it.
        after["hidePoliticalStatus"] = true;
        QCOMPARE(corvane::dumpJson(after), corvane::dumpJson(before));

        data = Json::object();
        data["leaveTypes"] = Json::array({"调休", "年假"});
        data["employees"] = nullptr; // null leaves the section as it is
        wait(corvane::test::storage().restoreData(data));
        // The stored list comes back with 补休 in place of 调休, while 年假 is left as it is.
        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::LeaveTypes)),
                 texts({"补休", "年假"}));
        QCOMPARE(employeeIds(), texts({"E1", "E2", "E3"}));
    }

    void leaveRecordKeys()
    {
        Json record = leaveRow("7");
        // leaveRow has already set employee_id to E1, so both spellings are present and the row
        // read back shows which one counts.
        record["employeeId"] = "E2"; // wins over employee_id
        record["isRevoked"] = true;
        record["startDate"] = "2024-04-01";
        record.erase("created_at");
        record["DAYS"] = "1.5"; // a column in another case, a number as text
        // The lower-case key has to go, as otherwise the record would name the same column twice.
        record.erase("days");
        Json data = Json::object();
        data["leaveRecords"] = Json::array({record});
        // Taken before the restore, so the creation time that is filled in for the missing
        // created_at cannot be earlier; the check at the end compares the two as texts.
        const QString before = corvane::Clock().now().toText();
        wait(corvane::test::storage().restoreData(data));
        const auto rows = _fixture->select(QStringLiteral("SELECT * FROM leave_records"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("employee_id")), QVariant(QStringLiteral("E2")));
        // The boolean true arrives in the table as the integer 1.
        QCOMPARE(rows[0].value(QStringLiteral("is_revoked")), QVariant(qint64(1)));
        QCOMPARE(rows[0].value(QStringLiteral("start_date")), QVariant(QStringLiteral("2024-04-01")));
        QCOMPARE(rows[0].value(QStringLiteral("days")), QVariant(1.5));
        QVERIFY(rows[0].textOr(QStringLiteral("created_at"), QString()) >= before);
    }

    // Every refused restore names the element and the key, and leaves everything as it was.
    void failingRestoreChangesNothing_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<QString>("fragment");
        // A valid NEW goes in front of the spoiled employee, so messages must say 第2项 and a
        // half-done restore would leave NEW behind. The changed departments would show a settings
        // write in the same way.
        const auto withEmployees = [](Json employee) {
            Json data = Json::object();
            data["employees"] = Json::array({employeeRow(L("NEW")), std::move(employee)});
            data["departments"] = Json::array({"新部门"});
            return data;
        };
        // Does the same for leave records: record 8 is valid, the spoiled one is second, and the
        // new employee would reveal a table step that was not undone.
        const auto withRecord = [](Json record) {
            Json data = Json::object();
            data["employees"] = Json::array({employeeRow(L("NEW"))});
            data["leaveRecords"] = Json::array({leaveRow("8"), std::move(record)});
            return data;
        };
        Json employee = employeeRow(L("BAD"));
        employee["break_months"] = "abc";
        QTest::addRow("break_months no integer")
            << withEmployees(employee) << L("employees 第2项 的 break_months");
        employee = employeeRow(L("BAD"));
        employee["work_start_date"] = "2024/3/5";
        QTest::addRow("work_start_date no date")
            << withEmployees(employee) << L("employees 第2项 的 work_start_date");
        employee = employeeRow(L("BAD"));
        employee["color"] = "red";
        QTest::addRow("unknown key") << withEmployees(employee) << L("employees 第2项: 未知的列 color");
        employee = employeeRow(L("BAD"));
        // A key has to name a known column before it can become part of a statement, so this one
        // is refused as an unknown column and its text only appears in the message.
        employee["name\"; DROP TABLE employees; --"] = "x";
        QTest::addRow("key that would change the statement")
            << withEmployees(employee) << L("未知的列 name\"; DROP TABLE");
        employee = employeeRow(L("BAD"));
        employee["remarks"] = Json::array({"a"});
        QTest::addRow("array value") << withEmployees(employee) << L("employees 第2项: remarks");
        employee = employeeRow(L("BAD"));
        // Column names are matched without regard to case, so ID and id are one column given
        // twice, with two different values.
        employee["ID"] = "BAD2";
        QTest::addRow("one column twice") << withEmployees(employee) << L("重复的列 ID");
        employee = employeeRow(L("BAD"));
        employee.erase("name");
        QTest::addRow("required column missing")
            << withEmployees(employee) << L("employees 第2项: 缺少 name");
        employee = employeeRow(L("BAD"));
        // For a required column null counts the same as a missing key, hence the same message as
        // in the row above.
        employee["gender"] = nullptr;
        QTest::addRow("required column null") << withEmployees(employee) << L("employees 第2项: 缺少 gender");
        // Both elements are new to the table. Overwriting settles clashes with stored employees,
        // not clashes inside the document.
        QTest::addRow("two elements with one id")
            << withEmployees(employeeRow(L("NEW"))) << L("employees 第2项: 重复的 id NEW");
        QTest::addRow("employee text no JSON") << withEmployees(Json("{")) << L("employees 第2项");
        // An employee given as text is parsed too, and here its 100000 nested arrays run into the
        // limit of 256 levels.
        QTest::addRow("employee text nested too deeply")
            << withEmployees(Json(std::string(100000, '[') + std::string(100000, ']')))
            << L("employees 第2项: JSON 嵌套层数超过 256 层");

        Json record = leaveRow("9");
        record["start_date"] = "2024/3/5";
        QTest::addRow("start_date no date") << withRecord(record) << L("leaveRecords 第2项 的 start_date");
        record = leaveRow("9");
        // isRevoked, startDate and employeeId are accepted as other spellings, but createdAt is
        // not, so it counts as an unknown column.
        record["createdAt"] = "2024-03-01T08:00:00.000";
        QTest::addRow("createdAt is no column")
            << withRecord(record) << L("leaveRecords 第2项: 未知的列 createdAt");
        record = leaveRow("9");
        record["isRevoked"] = "yes";
        QTest::addRow("isRevoked no boolean")
            << withRecord(record) << L("leaveRecords 第2项: 字段 isRevoked");
        // Record ids are texts in the document but must read as integers; x9 does not.
        record = leaveRow("x9");
        QTest::addRow("id no integer") << withRecord(record) << L("leaveRecords 第2项: id 不是整数");
        record = leaveRow("9");
        // After its zone, later than 9999-12-31 in every zone east of UTC-13:30.
        record["edited_at"] = "9999-12-31T23:30:00-14:00";
        // 23:30 at offset -14:00 is 13:30 UTC on 1 January 10000, past the last year with four
        // digits.
        QTest::addRow("edited_at beyond 9999 after its zone")
            << withRecord(record)
            << L("leaveRecords 第2项 的 edited_at: 无效的日期格式: 9999-12-31T23:30:00-14:00");
        record = leaveRow("9");
        record["days"] = nullptr;
        QTest::addRow("days null") << withRecord(record) << L("leaveRecords 第2项: 缺少 days");

        // A long section is checked in parts side by side: of several failing elements, the
        // first in the section is named, whichever part it falls in.
        const auto longSection = [](std::initializer_list<std::pair<int, const char*>> spoiled) {
            // Builds 30000 valid records and spoils the given ones. Positions count from 1 as in
            // the messages, so position 3 is index 2; "flag" gives a bad isRevoked, any other kind
            // an unknown column.
            Json records = Json::array();
            for (int i = 1; i <= 30'000; ++i)
                records.push_back(leaveRow(std::to_string(i).c_str()));
            for (const auto& [position, kind] : spoiled) {
                Json& element = records[size_t(position - 1)];
                if (std::string_view(kind) == "flag")
                    element["isRevoked"] = "yes";
                else
                    element["color"] = "red";
            }
            Json data = Json::object();
            data["leaveRecords"] = std::move(records);
            return data;
        };
        // The positions are listed out of order on purpose. 12001 is the smallest, and its bad
        // flag differs from the unknown column at the other two, so the message shows which
        // element was reported.
        QTest::addRow("long section, first failure in a later part")
            << longSection({{29'000, "column"}, {12'001, "flag"}, {20'500, "column"}})
            << L("leaveRecords 第12001项: 字段 isRevoked");
        // Two failures share the first part: position 3 must win over 7 although 7 is listed
        // first, and over 25000 in a later part.
        QTest::addRow("long section, failures in the first part")
            << longSection({{7, "column"}, {3, "column"}, {25'000, "flag"}})
            << L("leaveRecords 第3项: 未知的列 color");

        Json data = withRecord(leaveRow("9"));
        data["userAccounts"] = Json::array({1});
        QTest::addRow("account no object") << data << L("userAccounts");
        data = withRecord(leaveRow("9"));
        // The fragment ends after the colon because the rest of the message is the account
        // reader's own wording.
        data["userAccounts"] = parseJson(QStringLiteral(R"([{"id":"1","username":"u","isAdmin":"yes"}])"));
        QTest::addRow("account refused by its reader") << data << L("userAccounts 第1项: ");
        // Accounts that could not sign in, or that a deletion could not tell apart.
        const std::string hashA(64, 'a');
        const std::string hashB(64, 'b');
        // A null argument leaves its key out entirely, so each row can drop one required field and
        // keep the others valid.
        const auto account = [](const char* id, const char* username, const char* salt,
                                const std::string* hash) {
            Json result = Json::object();
            if (id)
                result["id"] = id;
            if (username)
                result["username"] = username;
            if (salt)
                result["salt"] = salt;
            if (hash)
                result["passwordHash"] = *hash;
            return result;
        };
        // The records and employees around the accounts are valid, so the refusal must come from
        // the account list and must still keep the tables unchanged.
        const auto withAccounts = [&](Json list) {
            Json result = withRecord(leaveRow("9"));
            result["userAccounts"] = std::move(list);
            return result;
        };
        // A is a hexadecimal digit as well and the length is right, so only the case makes this
        // hash unacceptable.
        const std::string capitals(64, 'A');
        QTest::addRow("account without hash")
            << withAccounts(Json::array({account("1", "admin", "s", nullptr)}))
            << L("userAccounts 第1项: passwordHash 不是64位小写十六进制");
        QTest::addRow("hash in capitals")
            << withAccounts(Json::array({account("1", "admin", "s", &capitals)}))
            << L("userAccounts 第1项: passwordHash");
        QTest::addRow("account without salt")
            << withAccounts(Json::array({account("1", "admin", nullptr, &hashA)}))
            << L("userAccounts 第1项: 缺少 salt");
        QTest::addRow("account without id")
            << withAccounts(Json::array({account(nullptr, "admin", "s", &hashA)}))
            << L("userAccounts 第1项: 缺少 id");
        QTest::addRow("account without user name")
            << withAccounts(Json::array({account("1", nullptr, "s", &hashA)}))
            << L("userAccounts 第1项: 缺少 username");
        QTest::addRow("two accounts with one id")
            << withAccounts(
                   Json::array({account("1", "admin", "s", &hashA), account("1", "clerk", "s", &hashB)}))
            << L("userAccounts 第2项: 重复的 id 1");
        QTest::addRow("two accounts with one user name")
            << withAccounts(
                   Json::array({account("1", "admin", "s", &hashA), account("2", "admin", "s", &hashB)}))
            << L("userAccounts 第2项: 重复的 username admin");
        // Accounts that would leave nobody to reach system management.
        const auto administrator = [&](const char* id, const char* username) {
            Json result = account(id, username, "s", &hashB);
            result["isAdmin"] = true;
            result["accountType"] = 0;
            return result;
        };
        // boss is an administrator, yet the restore is refused, because an account named admin
        // must itself be one.
        QTest::addRow("admin demoted")
            << withAccounts(Json::array({account("1", "admin", "s", &hashA), administrator("2", "boss")}))
            << L("备份中的账户 admin 不是管理员，无法恢复");
        // Without an account named admin the other rule applies: at least one administrator has to
        // be in the list.
        QTest::addRow("no administrator") << withAccounts(Json::array({account("2", "clerk", "s", &hashA)}))
                                          << L("备份中没有管理员账户，无法恢复");
        // An empty list is still a given section and fails the administrator rule; leaving
        // userAccounts out, as otherSectionsAlone does, is accepted.
        QTest::addRow("no account") << withAccounts(Json::array()) << L("备份中没有管理员账户，无法恢复");
        data = withRecord(leaveRow("9"));
        // The text "true" is not taken for the boolean, neither here nor for hidePoliticalStatus
        // below.
        data["workdays"] = parseJson(QStringLiteral(R"({"周一":"true"})"));
        QTest::addRow("workdays value no boolean") << data << L("workdays");
        data = withRecord(leaveRow("9"));
        data["positions"] = Json::array({"a", 1});
        QTest::addRow("option list with a number") << data << L("positions");
        data = withRecord(leaveRow("9"));
        data["holidayRecords"] = Json::array({"h"});
        QTest::addRow("holiday list with a text") << data << L("holidayRecords");
        data = withRecord(leaveRow("9"));
        data["hidePoliticalStatus"] = "true";
        QTest::addRow("flag no boolean") << data << L("hidePoliticalStatus");
        data = withRecord(leaveRow("9"));
        data["employees"] = Json::object();
        QTest::addRow("employees no list") << data << L("employees");
    }

    // A database that refuses the table step: both tables and everything else stay.
    void refusedTableStepChangesNothing()
    {
        // The seeded backup holds three records, so the restore is bound to insert into
        // leave_records and meet the refusal.
        _fixture->refuse(QStringLiteral("INSERT"), QStringLiteral("leave_records"));
        Json data = wait(corvane::test::storage().backupData());
        data["departments"] = Json::array({"新部门"});
        const QString before = state();
        const QString error = errorOf(corvane::test::storage().restoreDataWithDuplicates(data, true));
        // The server's refusal comes with its own words around the trigger's text.
        QVERIFY2(error.startsWith(QStringLiteral("leaveRecords: ")) &&
                     error.contains(QStringLiteral("refused")),
                 qPrintable(error));
        QCOMPARE(state(), before);
    }

    // On the server a restore empties the tables it replaces by truncating them; a role that
    // may delete their rows but not truncate them replaces them all the same.
    void restoreWithoutTheTruncatePrivilege()
    {
        if (!corvane::test::onTestServer())
            QSKIP("a privilege of the database server; this run uses the SQLite file");
        // Takes away only the right to truncate; the role can still delete the rows, which is the
        // way left to empty both tables.
        _fixture->exec(QStringLiteral("REVOKE TRUNCATE ON employees, leave_records FROM CURRENT_USER"));
        wait(corvane::test::storage().restoreDataWithDuplicates(changedBackup(), true));
        QCOMPARE(employeeIds(), texts({"NEW"}));
        const QList<LeaveRecord> records = wait(corvane::test::database().getAllLeaveRecords());
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).employeeId, L("NEW"));
    }

    // A restore writes both stores or neither: when the preferences file cannot be written,
    // or the database refuses a settings row, both tables and every entry stay as they were.
    // With a server the restore writes no preferences, so the file stops nothing.
    void unwritablePreferencesChangesNothing()
    {
        // The preferences get a folder of their own, so taking away write access hits that file
        // and not the database next to it.
        const QString folder = _fixture->movePreferencesToOwnFolder();
        // The document and the state are read while the folder is still writable, so the restore
        // is the only step that runs under the fault.
        const Json data = changedBackup();
        const QString before = state();
        corvane::test::makeUnwritable(folder);
        const QString error = errorOf(corvane::test::storage().restoreDataWithDuplicates(data, true));
        if (corvane::test::onTestServer()) {
            // The restore writes no preferences there: the folder does not matter.
            corvane::test::makeWritable(folder);
            // With a server the restore must succeed, and the new department shows that the
            // settings were really written.
            QCOMPARE(error, QStringLiteral("<no error>"));
            QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)),
                     texts({"新部门"}));
            return;
        }
        QCOMPARE(state(), before);
        corvane::test::makeWritable(folder);
        QVERIFY2(error != QStringLiteral("<no error>"), qPrintable(error));
    }
    // A disk too full for the new preferences file, wholly or after a short write, refuses
    // the restore as a whole: the database, the file and the store stay as they were, also
    // at the next start, and the reason is given. A server's restore writes no preferences.
    void fullDiskRefusesTheRestore_data()
    {
        // 0 refuses the write from the start; 40 lets it begin and then stop, which would leave a
        // cut-off file if the old one were overwritten in place.
        QTest::addColumn<qint64>("room");
        QTest::addRow("no space at all") << qint64(0);
        QTest::addRow("short write, then no space") << qint64(40);
    }
    void fullDiskRefusesTheRestore()
    {
        QFETCH(qint64, room);
        const Json data = changedBackup();
        const QString before = state();
        corvane::PreferencesStore& store = corvane::test::storage().preferences();
        // The bytes of the file are kept besides state(), which sees only the values held by the
        // store. With a server there is no file to compare.
        const QByteArray bytes =
            corvane::test::onTestServer() ? QByteArray() : corvane::readWholeFile(store.filePath());
        auto fault = std::make_shared<corvane::test::FaultyWriter>();
        fault->room = room;
        store.useWriter(fault);
        const QString error = errorOf(corvane::test::storage().restoreDataWithDuplicates(data, true));
        // The normal writer returns right after the restore, before any check can leave the test
        // early and before the storage is started again.
        store.useWriter({});
        if (corvane::test::onTestServer()) {
            QCOMPARE(error, QStringLiteral("<no error>"));
            QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)),
                     texts({"新部门"}));
            return;
        }
        QVERIFY2(error.contains(corvane::test::systemReason(ENOSPC)), qPrintable(error));
        // The message of a refused restore must not contain the word for success.
        QVERIFY(!error.contains(QStringLiteral("成功")));
        QCOMPARE(state(), before);
        QCOMPARE(corvane::readWholeFile(store.filePath()), bytes);
        // A refused restore must not leave a pendingPreferences row behind. This is checked before
        // the restart, so a start that removes such a row cannot hide it.
        QVERIFY(!_fixture->configKeys().contains(corvane::config::pendingPreferences));
        const QString stored = corvane::dumpJson(wait(corvane::test::storage().backupData()));
        // Starting the storage again shows that the refused document does not come through later:
        // the backup must equal the one taken just before.
        _fixture->startStorage();
        QCOMPARE(corvane::dumpJson(wait(corvane::test::storage().backupData())), stored);
    }
    void refusedSettingsRowChangesNothing()
    {
        // A settings row may be written by an insert or by an update, depending on whether it
        // exists, so both are refused.
        _fixture->refuse(QStringLiteral("INSERT"), QStringLiteral("system_config"));
        _fixture->refuse(QStringLiteral("UPDATE"), QStringLiteral("system_config"));
        const Json data = changedBackup();
        const QString before = state();
        const QString error = errorOf(corvane::test::storage().restoreDataWithDuplicates(data, true));
        QVERIFY2(error.contains(QStringLiteral("refused")), qPrintable(error));
        QCOMPARE(state(), before);
    }

    // A record registered after a restore gets the id that SQLite's numbering gives it: past
    // every restored id and past every id given before, also when the restore rolled back
    // after writing its records (an id given twice would refuse the record).
    void newRecordIdAfterRestore_data()
    {
        QTest::addColumn<QList<int>>("restoredIds");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<qint64>("expectedId");
        // The seeding has used the ids 1 to 3. Restoring 7 and 40 moves the next id to 41;
        // restoring only 2 leaves it at 4, since 3 was given before; the restore that is rolled
        // back also ends at 4.
        QTest::addRow("past the largest restored id") << QList<int>{7, 40} << false << qint64(41);
        QTest::addRow("restored ids below ids given before") << QList<int>{2} << false << qint64(4);
        QTest::addRow("restore rolled back after its records") << QList<int>{1} << true << qint64(4);
    }
    void newRecordIdAfterRestore()
    {
        QFETCH(QList<int>, restoredIds);
        QFETCH(bool, refused);
        QFETCH(qint64, expectedId);
        Json data = wait(corvane::test::storage().backupData());
        data["leaveRecords"] = Json::array();
        for (const int id : restoredIds)
            data["leaveRecords"].push_back(leaveRow(std::to_string(id).c_str()));
        // Refusing the settings rows and not the records lets the restore write its records before
        // it fails, which is the case the third row is about.
        if (refused) {
            _fixture->refuse(QStringLiteral("INSERT"), QStringLiteral("system_config"));
            _fixture->refuse(QStringLiteral("UPDATE"), QStringLiteral("system_config"));
        }
        const QString error = errorOf(corvane::test::storage().restoreDataWithDuplicates(data, true));
        // Makes sure that the restore failed exactly in the row that asks for it, as otherwise the
        // id below would prove nothing.
        QCOMPARE(error != QStringLiteral("<no error>"), refused);
        // E1 is still stored in every row, because the document keeps the employees of the backup
        // and changes only the records.
        const qint64 id = wait(corvane::test::database().insertLeaveRecord(
            corvane::test::oneDayLeave({}, L("E1"), L("事假"), L("2024-05-06"), 1)));
        QCOMPARE(id, expectedId);
    }

    void failingRestoreChangesNothing()
    {
        QFETCH(Json, data);
        QFETCH(QString, fragment);
        const QString before = state();
        // Overwriting is allowed here, so a refusal stems from the spoiled element and not from
        // employees that are already stored.
        const QString error = errorOf(corvane::test::storage().restoreDataWithDuplicates(data, true));
        // Only a fragment is compared, because the rows give just the part of the message that
        // names the element and the key.
        QVERIFY2(error.contains(fragment), qPrintable(error));
        QCOMPARE(state(), before);
    }
};

QTEST_GUILESS_MAIN(TestStorageBackup)
#include "test_storage_backup.moc"
