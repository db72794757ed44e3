// The data sub-tab's personnel, leave-record and data-settings files as an administrator
// exports, imports and clears them.

#include "core/csv.h"
#include "core/file_io.h"
#include "core/file_mode.h"
#include "gui/gui_test.h"
#include "gui/system_management_test.h"
#include "services/automatic_backup.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/system_management/system_data_management_sub_tab.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace corvane::test;
using namespace Qt::StringLiterals;

// Clicks the data sub-tab's cards and buttons as a user would, then judges the result from the
// banner, the file on disk, the rows read back from the database and the count of data updates. A
// test first calls openData, then run for an action that needs a file path or confirm for a clear;
// both go through tap, which waits until the sub-tab is idle. Backups made by a clear are found
// with backup and imported again, so export format, clearing and import are checked against one
// another. The chooser, the test files and the update counter come from the base fixture, and
// cleanup closes the tab after each test.
class TestDataSubTabCsv : public SystemManagementTest {
    Q_OBJECT

private slots:
    // The mask decides the mode of exported files: 0666 with the bits of 027 taken away gives
    // 0640, which the personnel export test compares. A different mask here breaks that check.
    void initTestCase() { startWithUserMask(027); }
    void cleanup() { closeTab(); }

    void personnelExportImportClear();
    void leaveRecordsImportAgainAndAfterClear();
    void leaveRecordsImportIntoUnwritableStore();
    void dataSettingsImportClearRestore();
    void dataSettingsImportRefusedWhole();

private:
    void openData(const QList<Employee>& employees = {})
    {
        openTab(employees);
        selectSubTab(1);
    }
    QPushButton* card(const char* name) { return child<QPushButton>(data(), QString::fromLatin1(name)); }
    // A card tapped while the sub-tab is busy does nothing, and an action may show its banner
    // before its last reload ends: each tap waits until the previous action is over.
    void tap(const char* name)
    {
        // A timeout here marks the test as failed and leaves this helper before the click; it does
        // not by itself end the calling test.
        QTRY_VERIFY_WITH_TIMEOUT(!data()->isBusy(), kFileWorkWait);
        clickButton(card(name));
    }
    void run(const char* name, const QString& path)
    {
        // The path must be in place before the tap, since the click may ask the chooser for it
        // straight away. It stays set until the next run.
        _chooser->path = path;
        tap(name);
    }
    void confirm(const char* name)
    {
        tap(name);
        // The dialog may open some time after the click, so it is awaited before its button is
        // looked up. The "yes" button is searched inside that window, not in the sub-tab.
        QTRY_VERIFY(visibleWindow(u"yesNoDialog"_s));
        clickButton(visibleWindow(u"yesNoDialog"_s)->findChild<QPushButton*>(u"yesButton"_s));
    }
    // Gives the full path of a CSV file in the backup folder whose name starts with the prefix, or
    // an empty string if there is none. QDir sorts by name by default, so with several matches the
    // first by name is returned.
    QString backup(const QString& prefix)
    {
        const QStringList files =
            QDir(automatic_backup::folder()).entryList({prefix + u"*.csv"_s}, QDir::Files);
        return files.isEmpty() ? QString() : automatic_backup::folder() + u'/' + files.first();
    }
    QStringList storedIds()
    {
        // A resigned employee is written with the original id, as in "LZ101A(离职:101)", so one
        // comparison covers the id, the flag and the original id. Sorting frees callers from the
        // order in which the database returns rows.
        QStringList ids;
        for (const Employee& e : wait(corvane::test::database().getAllEmployees()))
            ids.append(e.id + (e.isResigned ? u"(离职:"_s + e.originalId + u')' : QString()));
        ids.sort();
        return ids;
    }
};

void TestDataSubTabCsv::personnelExportImportClear()
{
    openData();
    // An empty table gets the three samples first.
    const QString path = filePath(u"staff.csv"_s);
    run("exportPersonnelCard", path);
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"人员信息导出成功"_s + path + u"共3条记录"_s, kFileWorkWait);
    // The suggested name holds 2024-03-04 09:00:00, so the test depends on the clock standing at
    // that moment. The file itself goes to the path the chooser was given.
    QCOMPARE(_chooser->lastDefaultName, u"人员信息_20240304_090000.csv"_s);
    QCOMPARE(_chooser->lastExtension, u"csv"_s);
    QVERIFY(!_chooser->lastOptions.addExtension);
    QCOMPARE(fileMode(path), 0640); // for colleagues, as the user's own mask has it
    const QByteArray exported = corvane::readWholeFile(path);
    const QByteArray start = corvane::csv::utf8Bom() + QByteArray("员工编号,姓名,性别");
    QVERIFY(exported.startsWith(start));
    // The last record ends without a line break, so a reader that splits on line breaks finds no
    // empty row at the end.
    QVERIFY(!exported.endsWith('\n'));
    const QStringList samples = storedIds();
    QCOMPARE(samples.size(), 3);

    // Every line clashes: overwrite writes them all again.
    run("importPersonnelCard", path);
    QTRY_VERIFY(visibleWindow(u"duplicatesDialog"_s));
    QVERIFY(child<QLabel>(visibleWindow(u"duplicatesDialog"_s), u"duplicatesText"_s)
                ->text()
                .startsWith(u"发现3个重复ID的员工：\n\nID: "_s));
    clickButton(child<QPushButton>(visibleWindow(u"duplicatesDialog"_s), u"duplicatesOverwriteButton"_s));
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"成功导入 3 条人员信息（覆盖原有数据）"_s, kFileWorkWait);
    // The count is 1 after an export and an import, so the export raised no update.
    QCOMPARE(_dataUpdates, 1);

    // A resigned employee survives the backup of a clear and its re-import.
    Employee gone = staffMember(u"LZ101A"_s, u"离职者"_s);
    gone.isResigned = true;
    gone.originalId = u"101"_s;
    // The comma is there on purpose: unless the field is quoted in the file, it would split into
    // two columns on the way back.
    gone.remarks = u"借调,1"_s;
    // Inserted straight into the database, this row joins the three samples, which is why the
    // import further down reports 4.
    wait(corvane::test::database().batchInsertEmployees({gone}));
    confirm("clearEmployeesCard");
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"人员信息已清空"_s, kFileWorkWait);
    QVERIFY(storedIds().isEmpty());
    const QString copy = backup(u"人员信息_"_s);
    QVERIFY(!copy.isEmpty());
    // The table is empty by now, so no id clashes and the import runs through without the
    // duplicates dialog.
    run("importPersonnelCard", copy);
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"成功导入 4 条人员信息"_s, kFileWorkWait);
    QVERIFY(storedIds().contains(u"LZ101A(离职:101)"_s));
    const QList<Employee> back = wait(corvane::test::database().getAllEmployees());
    const auto it =
        std::find_if(back.begin(), back.end(), [](const Employee& e) { return e.id == u"LZ101A"; });
    // The iterator is valid here because the earlier check for LZ101A would have ended the test if
    // the row were absent.
    QCOMPARE(it->remarks, u"借调,1"_s);
}

void TestDataSubTabCsv::leaveRecordsImportAgainAndAfterClear()
{
    openData({staffMember(u"E1"_s, u"张三"_s)});
    run("exportLeaveRecordsCard", filePath(u"none.csv"_s));
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"没有请休假记录可导出"_s, kFileWorkWait);
    LeaveRecord record;
    record.employeeId = u"E1"_s;
    record.employeeName = u"张三"_s;
    record.leaveType = u"年假"_s;
    record.startDate = corvane::Moment::fromDate(QDate(2024, 3, 4));
    record.endDate = record.startDate;
    record.days = 1;
    // The line break inside the reason makes one record span two lines of the file, so an importer
    // that splits blindly at line breaks would fail the comparison at the end.
    record.reason = u"外出\n就医"_s;
    wait(corvane::test::database().insertLeaveRecord(record));

    const QString path = filePath(u"leave.csv"_s);
    run("exportLeaveRecordsCard", path);
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"请休假记录导出成功"_s + path, kFileWorkWait);
    QCOMPARE(_chooser->lastDefaultName, u"请休假记录_20240304_090000.csv"_s);

    run("importLeaveRecordsCard", path);
    QTRY_COMPARE_WITH_TIMEOUT(
        lastBanner(), u"导入完成: 成功 0 条, 失败 1 条\n错误信息: 第 4 行的记录与现有记录重复跳过导入"_s,
        kFileWorkWait);
    QCOMPARE(_chooser->lastTitle, u"选择要导入的请休假记录文件"_s);
    // Nothing was stored, so an import made up only of duplicates must not announce changed data.
    QCOMPARE(_dataUpdates, 0);

    confirm("clearLeaveRecordsCard");
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"请休假记录已清空"_s, kFileWorkWait);
    QVERIFY(wait(corvane::test::database().getAllLeaveRecords()).isEmpty());
    QVERIFY(!backup(u"请休假记录_"_s).isEmpty());
    run("importLeaveRecordsCard", backup(u"请休假记录_"_s));
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"导入完成: 成功 1 条, 失败 0 条"_s, kFileWorkWait);
    const QList<LeaveRecord> stored = wait(corvane::test::database().getAllLeaveRecords());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().reason, u"外出\n就医"_s);
    // The counter was still 0 before the clear, so at least one update came from the clear or the
    // import; the exact number is left open.
    QVERIFY(_dataUpdates >= 1);
}

// A store that takes no write fails every row alike: the import stops and says why once.
void TestDataSubTabCsv::leaveRecordsImportIntoUnwritableStore()
{
    openData({staffMember(u"E1"_s, u"张三"_s)});
    LeaveRecord record;
    record.employeeId = u"E1"_s;
    record.employeeName = u"张三"_s;
    record.leaveType = u"年假"_s;
    // Three rows are needed to tell one stop from a failure reported per row: with a single record
    // both would look the same.
    for (int day = 4; day <= 6; ++day) {
        record.startDate = corvane::Moment::fromDate(QDate(2024, 3, day));
        record.endDate = record.startDate;
        wait(corvane::test::database().insertLeaveRecord(record));
    }
    const QString path = filePath(u"leave.csv"_s);
    run("exportLeaveRecordsCard", path);
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"请休假记录导出成功"_s + path, kFileWorkWait);
    // The rows must be gone before the import, or they would be skipped as duplicates and no
    // insert would be tried.
    wait(corvane::test::database().deleteAllLeaveRecords());

    // The switch to read-only comes after the last setup write. Only the connect options of the
    // copied environment change, so the sub-tab still works on the same store.
    DatabaseEnvironment readOnly = _files->environment();
    readOnly.connectOptions = [] { return corvane::test::readOnlyConnectOptions(); };
    _files->reinstallDatabase(readOnly);
    run("importLeaveRecordsCard", path);
    QTRY_VERIFY_WITH_TIMEOUT(!data()->isBusy(), kFileWorkWait);
    // The store's own reason follows the program's words.
    const QString reason = corvane::test::onTestServer()
                               ? u"cannot execute INSERT in a read-only transaction"_s
                               : u"attempt to write a readonly database"_s;
    QCOMPARE(lastBanner(), u"导入中止，数据库无法写入: "_s + reason);
    QCOMPARE(_dataUpdates, 0);
}

void TestDataSubTabCsv::dataSettingsImportClearRestore()
{
    openData();
    // This list is absent from the file imported below and must come through that import
    // untouched.
    wait(corvane::test::storage().saveOptionList(OptionListKind::Positions, {u"科员"_s}));
    // A bare-LF file is refused whole; nothing is written.
    const QString lfOnly = filePath(u"lf.csv"_s);
    corvane::writeWholeFile(lfOnly, corvane::csv::utf8Bom() + "部门\n甲\n乙");
    run("importDataSettingsButton", lfOnly);
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"导入失败文件格式不正确请确保是导出的数据设置CSV文件"_s,
                              kFileWorkWait);
    QCOMPARE(_chooser->lastTitle, u"选择要导入的数据设置文件"_s);

    const QString departments = filePath(u"dept.csv"_s);
    // Same content as the refused file except for CRLF line ends, so the line ends alone decide
    // between refusal and success.
    corvane::writeWholeFile(departments, corvane::csv::utf8Bom() + "部门\r\n甲\r\n乙");
    run("importDataSettingsButton", departments);
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"数据设置导入成功（轮班/弹性:0，加(值)班:0，育儿假:0）"_s,
                              kFileWorkWait);
    // The update may arrive after the banner, hence the wait. A count of 1 also shows that the
    // refused import raised none.
    QTRY_COMPARE(_dataUpdates, 1);
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)),
             (QStringList{u"甲"_s, u"乙"_s}));
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Positions)), QStringList{u"科员"_s});

    confirm("clearDataSettingsButton");
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), u"数据设置已清空"_s, kFileWorkWait);
    QVERIFY(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)).isEmpty());
    const QString copy = backup(u"数据设置_"_s);
    QVERIFY(!copy.isEmpty());
    run("importDataSettingsButton", copy);
    // The clear's banner was seen last, so this match cannot come from the earlier import's
    // success message.
    QTRY_VERIFY(lastBanner().startsWith(u"数据设置导入成功"_s));
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)),
             (QStringList{u"甲"_s, u"乙"_s}));
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Positions)), QStringList{u"科员"_s});
}

// A kind that the database refuses fails the whole import: the kind written before it keeps
// its stored list too.
void TestDataSubTabCsv::dataSettingsImportRefusedWhole()
{
    openData();
    // The stored values differ from those in the file, so a list that was overwritten and not
    // rolled back would show.
    wait(corvane::test::storage().saveOptionList(OptionListKind::Departments, {u"办公室"_s}));
    wait(corvane::test::storage().saveOptionList(OptionListKind::Positions, {u"科员"_s}));
    // Only the positions key refuses writes; departments can still be written, which is what makes
    // a half-finished import possible.
    _files->refuseSettingWrites(corvane::config::keyOf(corvane::prefs::positions));
    const QString path = filePath(u"settings.csv"_s);
    corvane::writeWholeFile(path, corvane::csv::utf8Bom() + "部门,职位\r\n甲,主任\r\n乙,科长");
    run("importDataSettingsButton", path);
    QTRY_VERIFY_WITH_TIMEOUT(!data()->isBusy(), kFileWorkWait);
    QVERIFY2(lastBanner().startsWith(u"导入失败"_s), qPrintable(lastBanner()));
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)),
             QStringList{u"办公室"_s});
    QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Positions)), QStringList{u"科员"_s});
    QCOMPARE(_dataUpdates, 0);
}

// The moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
CORVANE_GUI_TEST_MAIN(TestDataSubTabCsv)
#include "test_data_sub_tab_csv.moc"
