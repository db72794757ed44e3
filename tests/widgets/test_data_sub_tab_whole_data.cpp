// The data sub-tab's whole-data file, clearing all data and the busy flag, as an
// administrator uses them.

#include "core/csv.h"
#include "core/file_io.h"
#include "core/file_mode.h"
#include "core/json.h"
#include "gui/gui_test.h"
#include "gui/system_management_test.h"
#include "services/auth_service.h"
#include "services/automatic_backup.h"
#include "services/database_service.h"
#include "services/password_hash.h"
#include "services/storage_service.h"
#include "services/whole_data_file.h"
#include "widgets/system_management/account_management_tab.h"
#include "widgets/system_management/system_data_management_sub_tab.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using corvane::Json;
using corvane::parseJson;
using namespace corvane::test;

namespace {

// A chooser that answers only when the test releases it, so an action stays running.
class GateChooser final : public QObject, public FileChooser {
    Q_OBJECT

public:
    // Empty stands for a cancelled dialog. It is read after the release, so a test may set it
    // while the action is waiting.
    std::optional<QString> path;
    // Counts the calls made and not the answers given, so a test can tell that an action has
    // reached its chooser and is waiting there.
    int requests = 0;

    // Suspends the calling action until released() is emitted and then answers with the path of
    // that moment. A release emitted before the call is waiting has no effect.
    QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget*, QString, QString, QString,
                                                       SaveFileOptions) override
    {
        ++requests;
        co_await qCoro(this, &GateChooser::released);
        co_return std::optional<QString>(path);
    }
    // Waits on the same signal as the save chooser, so one release answers every call that is
    // waiting.
    QCoro::Task<std::optional<QString>> chooseOpenFile(QWidget*, QString, QString) override
    {
        ++requests;
        co_await qCoro(this, &GateChooser::released);
        co_return std::optional<QString>(path);
    }

signals:
    void released();
};

} // namespace

// Runs the cards of the data sub-tab against a real storage and judges the outcome mostly by
// state(), the complete content as text. Actions go on after the click returns, so the tests poll
// the banner, or the busy flag where the banner may still show an earlier result.
class TestDataSubTabWholeData : public SystemManagementTest {
    Q_OBJECT

private slots:
    // File modes as the program has them: started with the user's own mask, then its own.
    void initTestCase() { startWithUserMask(027); }
    // Runs after each test, including one that stopped at a failed check.
    void cleanup() { closeTab(); }

    void exportWritesTheBackup();
    void exportCancelled();
    void import_data();
    void import();
    void duplicatesDialog_data();
    void duplicatesDialog();
    void elevenClashesListTen();
    void clearAllKeepsOnlyAdmin();
    void twoClearsInOneSecondKeepBothBackups();
    void failingBackupClearsNothing();
    void busyRefusesTaps();

private:
    // The tab opens with the given staff, and then its second sub-tab, whose cards the tests
    // click, is brought to the front.
    void openData(const QList<Employee>& employees = {})
    {
        openTab(employees);
        selectSubTab(1);
    }
    // Searches the sub-tab for any button of that name, so it also serves for the data-settings
    // buttons.
    QPushButton* card(const char* name) { return child<QPushButton>(data(), QString::fromLatin1(name)); }
    // Everything a whole-data file holds, as its text.
    QString state() { return QString::fromUtf8(wait(corvane::test::storage().backupDataUtf8())); }
    // Puts the file in the test's own folder. The backup folder has its place there too, which the
    // failing-backup test uses.
    QString writeFile(const char* name, const QByteArray& bytes)
    {
        const QString path = filePath(QString::fromUtf8(name));
        corvane::writeWholeFile(path, bytes);
        return path;
    }
    // The chooser's answer has to be set before the click. The function returns while the import
    // may still be running.
    void importFile(const QString& path)
    {
        _chooser->path = path;
        clickButton(card("importDataCard"));
    }
    // Null when the window does not appear in time, so callers check the result before using it.
    QWidget* duplicatesWindow()
    {
        (void)QTest::qWaitFor([] { return visibleWindow(QStringLiteral("duplicatesDialog")) != nullptr; },
                              kFileWorkWait);
        return visibleWindow(QStringLiteral("duplicatesDialog"));
    }
    // Answers yes and returns at once; the backup and the clearing are still to come.
    void confirmClear()
    {
        clickButton(card("clearDataCard"));
        QTRY_VERIFY(visibleWindow(QStringLiteral("clearAllDialog")));
        clickButton(visibleWindow(QStringLiteral("clearAllDialog"))
                        ->findChild<QPushButton*>(QStringLiteral("yesButton")));
    }
    // Sorted by name, which puts the plain file before its numbered sibling, because '.' sorts
    // before '_'. The list is empty when there is no folder.
    QStringList backups() { return QDir(automatic_backup::folder()).entryList(QDir::Files, QDir::Name); }
    // A whole-data object with one employee of the id and the settings left out.
    static Json fileWith(const QString& employeeId)
    {
        Json data = Json::object();
        Json employee = Json::object();
        employee["id"] = corvane::toJson(employeeId);
        // All of these columns get the same text, so name and department both read 甲 where the
        // clash dialog quotes an employee from the file.
        for (const char* column :
             {"name", "gender", "department", "position", "identity", "political_status"})
            employee[column] = "甲";
        employee["work_start_date"] = "2015-06-01";
        data["employees"] = Json::array({employee});
        return data;
    }
};

// The exported file must hold exactly the text that the backup call returns.
void TestDataSubTabWholeData::exportWritesTheBackup()
{
    openData({staffMember(QStringLiteral("E1"), QStringLiteral("张三"))});
    _chooser->path = filePath(QStringLiteral("all.json"));
    clickButton(card("exportDataCard"));
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), QStringLiteral("全部数据导出成功") + *_chooser->path,
                              kFileWorkWait);
    QCOMPARE(_chooser->lastTitle, QStringLiteral("选择保存位置"));
    QCOMPARE(_chooser->lastDefaultName, QStringLiteral("全部数据_20240304_090000.json"));
    QCOMPARE(_chooser->lastExtension, QStringLiteral("json"));
    const QByteArray written = corvane::readWholeFile(*_chooser->path);
    // Unlike the CSV export, the JSON file starts without a byte-order mark.
    QVERIFY(!written.startsWith(corvane::csv::utf8Bom()));
    QCOMPARE(QString::fromUtf8(written), state());
    // The mask 027 takes write from the group and everything from others: 0666 becomes 0640.
    QCOMPARE(fileMode(*_chooser->path), 0640); // a file for colleagues, as the user's mask has it
    QVERIFY(!data()->isBusy());
}

void TestDataSubTabWholeData::exportCancelled()
{
    openData();
    _chooser->path.reset();
    clickButton(card("exportDataCard"));
    // A cancelled export is reported, and the flag must be clear again on this path as well.
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), QStringLiteral("导出已取消"), kFileWorkWait);
    QVERIFY(!data()->isBusy());
}

void TestDataSubTabWholeData::import_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message"); // the banner, or its beginning for a refusal
    // True where the file replaces the stored data. False demands that the complete state is the
    // same as before.
    QTest::addColumn<bool>("changes");

    const QByteArray newIds = corvane::dumpJsonUtf8(fileWith(QStringLiteral("N1")));
    QTest::addRow("new ids without asking") << newIds << QStringLiteral("全部数据导入成功") << true;
    // The object's text is wrapped in a JSON string, so its quotes are escaped in the file. The
    // import has to parse twice to reach the object.
    QTest::addRow("object as an escaped JSON string")
        << corvane::dumpJsonUtf8(Json(newIds.toStdString())) << QStringLiteral("全部数据导入成功") << true;
    // The export writes no such mark, but a file that has one is accepted.
    QTest::addRow("leading byte-order mark")
        << corvane::csv::utf8Bom() + newIds << QStringLiteral("全部数据导入成功") << true;
    QTest::addRow("array refused") << QByteArray("[1,2]") << QStringLiteral("导入失败文件内容不是JSON对象")
                                   << false;
    QTest::addRow("no JSON") << QByteArray("{") << QStringLiteral("导入失败") << false;
    // The length is given because a QByteArray built from "\0" alone would stop at the NUL and be
    // empty. Positions count from 1, so after an object of 200 bytes the fault is reported at byte
    // 201.
    QTest::addRow("more after a NUL byte")
        << newIds + QByteArray("\0", 1) + newIds
        << QStringLiteral("导入失败JSON 格式错误（第 %1 字节）：文本在值之后还有内容").arg(newIds.size() + 1)
        << false;

    // A key that matches no column refuses the whole file; it is not skipped. The message gives
    // the table, the position and the key.
    Json unknown = fileWith(QStringLiteral("N1"));
    unknown["employees"][0]["salary"] = 1;
    QTest::addRow("unknown key") << corvane::dumpJsonUtf8(unknown)
                                 << QStringLiteral("导入失败employees 第1项: 未知的列 salary") << false;

    Json records = fileWith(QStringLiteral("N1"));
    records["leaveRecords"] = Json::array();
    // The first 299 rows are valid and only the last has an impossible date, with month 13 and day
    // 40. The refusal must leave no trace of the rows before it.
    for (int i = 1; i <= 300; ++i) {
        Json row = Json::object();
        row["id"] = i;
        row["employee_id"] = "N1";
        row["employee_name"] = "甲";
        row["department"] = "办公室";
        row["leave_type"] = "事假";
        row["start_date"] = i == 300 ? "2024-13-40" : "2024-03-05";
        row["start_period"] = "全天";
        row["end_date"] = "2024-03-05";
        row["end_period"] = "全天";
        row["days"] = 1;
        records["leaveRecords"].push_back(row);
    }
    QTest::addRow("bad 300th leave row")
        << corvane::dumpJsonUtf8(records) << QStringLiteral("导入失败leaveRecords 第300项 的 start_date")
        << false;

    Json account = fileWith(QStringLiteral("N1"));
    // The account has a salt but no password hash, and the message names that field.
    account["userAccounts"] =
        parseJson(QStringLiteral(R"([{"id":"1","username":"admin","salt":"s","isAdmin":true}])"));
    QTest::addRow("account without hash")
        << corvane::dumpJsonUtf8(account) << QStringLiteral("导入失败userAccounts 第1项: passwordHash")
        << false;
}

// The stored employee is E1 and the accepted files bring N1, so no id clashes and the import goes
// ahead without a question.
void TestDataSubTabWholeData::import()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(bool, changes);
    openData({staffMember(QStringLiteral("E1"), QStringLiteral("张三"))});
    // Read after the tab has opened, so only the import can account for a difference.
    const QString before = state();
    importFile(writeFile("in.json", file));
    // Compares the beginning only, since a refusal may add details after it.
    QTRY_VERIFY2(lastBanner().startsWith(message), qPrintable(lastBanner()));
    QCOMPARE(_chooser->lastTitle, QStringLiteral("选择要导入的数据文件"));
    QCOMPARE(_chooser->lastExtension, QStringLiteral("json"));
    QVERIFY(!visibleWindow(QStringLiteral("duplicatesDialog")));
    if (changes) {
        const QList<Employee> stored = wait(corvane::test::database().getEmployees());
        // An import replaces the stored staff and does not add to it: E1 is gone.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().id, QStringLiteral("N1"));
    } else {
        // Comparing the full text also catches a change outside the employees.
        QCOMPARE(state(), before);
    }
    QVERIFY(!data()->isBusy());
}

void TestDataSubTabWholeData::duplicatesDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("ids"); // stored afterwards
    QTest::addRow("cancel") << QStringLiteral("duplicatesCancelButton") << QStringLiteral("导入已取消")
                            << QStringList{QStringLiteral("E1"), QStringLiteral("E2")};
    // Keeping merges: the stored E1 and E2 stay and only the new N1 is added.
    QTest::addRow("keep") << QStringLiteral("duplicatesKeepButton")
                          << QStringLiteral("导入成功（保留原有数据）")
                          << QStringList{QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("N1")};
    // Overwriting makes the file the whole truth: E2 is not in it and so disappears.
    QTest::addRow("overwrite") << QStringLiteral("duplicatesOverwriteButton")
                               << QStringLiteral("导入成功（覆盖原有数据）")
                               << QStringList{QStringLiteral("E1"), QStringLiteral("N1")};
}

// One clash, E1, and three answers to it. The stored ids afterwards tell the answers apart.
void TestDataSubTabWholeData::duplicatesDialog()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    QFETCH(QStringList, ids);
    openData({staffMember(QStringLiteral("E1"), QStringLiteral("张三")),
              staffMember(QStringLiteral("E2"), QStringLiteral("李四"))});
    // The file: E1 renamed and a new N1; the stored E2 is not in it.
    Json file = fileWith(QStringLiteral("E1"));
    // Takes the single employee out of a second file object and adds it to the first, so the file
    // holds E1 and N1.
    file["employees"].push_back(fileWith(QStringLiteral("N1"))["employees"][0]);
    file["departments"] = Json::array({"文件部"});
    const QString before = state();
    importFile(writeFile("in.json", corvane::dumpJsonUtf8(file)));
    QWidget* dialog = duplicatesWindow();
    QVERIFY(dialog);
    QVERIFY(!data()->isBusy()); // the choice runs with the flag clear
    // The text quotes the file's employee, whose name and department are both 甲, and not the
    // stored 张三.
    QCOMPARE(child<QLabel>(dialog, QStringLiteral("duplicatesText"))->text(),
             QStringLiteral("发现1个重复ID的员工：\n\nID: E1, 姓名: 甲, 部门: 甲"));
    // Only its buttons close it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Escape must not count as an answer, because the import is still waiting for one of the three
    // buttons.
    QVERIFY(dialog->isVisible());
    clickButton(child<QPushButton>(dialog, button));
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), message, kFileWorkWait);
    QStringList stored;
    for (const Employee& e : wait(corvane::test::database().getEmployees()))
        stored.append(e.id);
    QCOMPARE(stored, ids);
    // A cancelled import leaves everything as it was. Both other answers take over the file's
    // departments, even when the stored staff is kept, and the shown list follows a little later.
    if (button == QStringLiteral("duplicatesCancelButton"))
        QCOMPARE(state(), before);
    else
        QTRY_COMPARE(data()->shownList(system_management::OptionListKind::Departments),
                     QStringList{QStringLiteral("文件部")});
}

void TestDataSubTabWholeData::elevenClashesListTen()
{
    QList<Employee> staff;
    // The number is padded to two digits, E01 to E11, so that sorting by id gives the order of the
    // numbers.
    for (int i = 1; i <= 11; ++i)
        staff.append(
            staffMember(QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("员工")));
    openData(staff);
    _chooser->path = filePath(QStringLiteral("all.json"));
    clickButton(card("exportDataCard"));
    QTRY_VERIFY_WITH_TIMEOUT(lastBanner().startsWith(QStringLiteral("全部数据导出成功")), kFileWorkWait);
    const QString before = state();
    // The file was exported from this very storage, so all eleven ids clash.
    importFile(*_chooser->path);
    QWidget* dialog = duplicatesWindow();
    QVERIFY(dialog);
    const QString text = child<QLabel>(dialog, QStringLiteral("duplicatesText"))->text();
    QVERIFY2(text.startsWith(QStringLiteral("发现11个重复ID的员工：\n\nID: E01, 姓名: 员工, 部门: 技术部")),
             qPrintable(text));
    // Each listed employee starts a new line with the id label, so ten matches mean ten employees.
    // The eleventh is covered only by the closing line, which gives the total.
    QCOMPARE(text.count(QStringLiteral("\nID: ")), 10);
    QVERIFY(!text.contains(QStringLiteral("E11")));
    QVERIFY(text.endsWith(QStringLiteral("\n...等11个重复ID员工")));
    // Overwriting with the file's own content restores the state of the file.
    clickButton(child<QPushButton>(dialog, QStringLiteral("duplicatesOverwriteButton")));
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), QStringLiteral("导入成功（覆盖原有数据）"), kFileWorkWait);
    // An export followed by an overwriting import must come back to the same text, with nothing
    // lost or added on the way.
    QCOMPARE(state(), before);
}

// Clearing first writes a backup and then removes everything except the admin account, whose
// password is the fixture's and which is marked for a first login.
void TestDataSubTabWholeData::clearAllKeepsOnlyAdmin()
{
    openData({staffMember(QStringLiteral("E1"), QStringLiteral("张三"))});
    // A second account, so that the test can see accounts being removed and not just staff.
    QVERIFY(wait(
        corvane::test::accounts().createAccount(QStringLiteral("clerk"), QStringLiteral("Passw0rd!x"), 1)));
    // Includes the second account. It is compared twice: after the dismissed question and with the
    // content of the backup.
    const QString before = state();
    // Dismissing the question clears nothing.
    clickButton(card("clearDataCard"));
    QTRY_VERIFY(visibleWindow(QStringLiteral("clearAllDialog")));
    // Here Escape does close the window and counts as no, unlike in the clash dialog.
    QTest::keyClick(visibleWindow(QStringLiteral("clearAllDialog")), Qt::Key_Escape);
    QTRY_VERIFY(!visibleWindow(QStringLiteral("clearAllDialog")));
    QCOMPARE(state(), before);
    QVERIFY(!data()->isBusy());

    confirmClear();
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), QStringLiteral("数据清空成功"), kFileWorkWait);
    // Checked first, because first() on an empty list is invalid.
    QVERIFY(_snacks.size() >= 1);
    QCOMPARE(_snacks.first().text, QStringLiteral("将自动备份到：安装目录\\数据备份\\清空数据自动备份"));
    const QList<UserAccount> left = wait(corvane::test::storage().getUserAccounts());
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().username, QStringLiteral("admin"));
    QVERIFY(left.first().firstLogin);
    // The hash depends on the salt, so it is worked out again with the stored one. Equal hashes
    // mean that the fixture's password still opens the account.
    QCOMPARE(left.first().passwordHash,
             corvane::hashSecret(StorageFixture::adminPassword(), left.first().salt));
    QVERIFY(wait(corvane::test::database().getEmployees()).isEmpty());
    // The account tab refreshes after the clearing, so its list is polled.
    QTRY_COMPARE(accounts()->shownAccounts().size(), 1);
    QCOMPARE(_dataUpdates, 1);
    // The backup holds what was cleared, as the export writes it.
    const QStringList files = backups();
    QCOMPARE(files, QStringList{QStringLiteral("全部数据_20240304_090000.json")});
    QCOMPARE(
        QString::fromUtf8(corvane::readWholeFile(QDir(automatic_backup::folder()).filePath(files.first()))),
        before);
    // Stricter than the 0640 of an exported file: only the owner may read a backup.
    QCOMPARE(fileMode(QDir(automatic_backup::folder()).filePath(files.first())), 0600); // the program's own
    QVERIFY(!data()->isBusy());
}

// The clock gives both backups the same time stamp. The second must take another name and not
// overwrite the first, which holds the only copy of the cleared data.
void TestDataSubTabWholeData::twoClearsInOneSecondKeepBothBackups()
{
    openData({staffMember(QStringLiteral("E1"), QStringLiteral("张三"))});
    const QString full = state();
    confirmClear();
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), QStringLiteral("数据清空成功"), kFileWorkWait);
    // A click while the flag is set would be ignored, and the second clearing would never start.
    QTRY_VERIFY(!data()->isBusy());
    // What is left after the first clearing, and so what the second backup has to contain.
    const QString emptied = state();
    confirmClear();
    // The banner already shows success from the first clearing and cannot signal the second, so
    // the number of files is awaited.
    QTRY_VERIFY(backups().size() == 2);
    QTRY_VERIFY(!data()->isBusy());
    const QDir folder(automatic_backup::folder());
    QCOMPARE(backups(), QStringList({QStringLiteral("全部数据_20240304_090000.json"),
                                     QStringLiteral("全部数据_20240304_090000_2.json")}));
    QCOMPARE(QString::fromUtf8(corvane::readWholeFile(folder.filePath(backups().at(0)))), full);
    QCOMPARE(QString::fromUtf8(corvane::readWholeFile(folder.filePath(backups().at(1)))), emptied);
}

void TestDataSubTabWholeData::failingBackupClearsNothing()
{
    openData({staffMember(QStringLiteral("E1"), QStringLiteral("张三"))});
    // A file where the backup folder belongs: the folder cannot be made.
    writeFile("数据备份", QByteArray("x"));
    // The backup has to succeed before anything is deleted, so this text must still hold after the
    // failure.
    const QString before = state();
    confirmClear();
    QTRY_VERIFY2(lastBanner().startsWith(QStringLiteral("清空失败：自动备份失败，未删除任何数据：")),
                 qPrintable(lastBanner()));
    QTRY_VERIFY(!data()->isBusy());
    QCOMPARE(state(), before);
    // Nothing changed, so no update may be announced.
    QCOMPARE(_dataUpdates, 0);
}

// Holds an export open at its save dialog and checks that the other buttons are refused until that
// dialog is answered.
void TestDataSubTabWholeData::busyRefusesTaps()
{
    auto gate = std::make_shared<GateChooser>();
    // Set before the tab opens, so that the export asks the gate and not the chooser that answers
    // at once. The test keeps its own reference to release it later.
    _otherChooser = gate;
    openData({staffMember(QStringLiteral("E1"), QStringLiteral("张三"))});
    clickButton(card("exportDataCard"));
    // Once the request is counted, the export is suspended in the chooser and the busy flag can be
    // relied on.
    QTRY_COMPARE(gate->requests, 1);
    QVERIFY(data()->isBusy());
    // Every action card and the data-settings buttons do nothing while it runs.
    for (const char* name : {"importDataCard", "exportDataCard", "clearDataCard", "importPersonnelCard",
                             "clearLeaveRecordsCard"})
        clickButton(card(name));
    for (const char* name :
         {"importDataSettingsButton", "exportDataSettingsButton", "clearDataSettingsButton"})
        clickButton(card(name));
    // Gives a wrongly accepted click the time to show itself; without this the checks below could
    // pass too early.
    settleStartedWork();
    // Still the one request of the first export: neither the import nor a second export got as far
    // as a chooser.
    QCOMPARE(gate->requests, 1);
    QVERIFY(!visibleWindow(QStringLiteral("clearAllDialog")));
    // Cancelling the save dialog frees the cards.
    emit gate->released();
    // The gate's path was never set, so the release answers as a cancelled dialog does.
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), QStringLiteral("导出已取消"), kFileWorkWait);
    QVERIFY(!data()->isBusy());
    clickButton(card("clearDataCard"));
    QTRY_VERIFY(visibleWindow(QStringLiteral("clearAllDialog")));
    // Answering no ends the test without clearing anything. The question having appeared is enough
    // to show that the card works again.
    clickButton(
        visibleWindow(QStringLiteral("clearAllDialog"))->findChild<QPushButton*>(QStringLiteral("noButton")));
    QTRY_VERIFY(!visibleWindow(QStringLiteral("clearAllDialog")));
}

CORVANE_GUI_TEST_MAIN(TestDataSubTabWholeData)
#include "test_data_sub_tab_whole_data.moc"
