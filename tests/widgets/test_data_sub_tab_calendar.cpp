// The data sub-tab's holiday calendar and weekly working pattern, as an administrator
// edits, saves, exports and imports them.

#include "core/csv.h"
#include "core/file_io.h"
#include "core/json.h"
#include "core/wait.h"
#include "gui/gui_test.h"
#include "gui/system_management_test.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/snack_bar_host.h"
#include "widgets/system_management/holiday_calendar_editor.h"
#include "widgets/system_management/parental_leave_dialog.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/system_management/system_data_management_sub_tab.h"

#include "core/background_pool.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTableView>
#include <QTest>

#include <utility>

using corvane::Json;
using corvane::parseJson;
using namespace corvane::test;
using namespace Qt::StringLiterals;

namespace {

// Holds the background pool until release(): work handed to the pool after it waits
// meanwhile. It queues one waiting task per thread and need not see them start: the pool
// takes queued tasks in order, so every thread, free now or once its current task ends,
// takes one of these before anything queued later, and then waits here.
class PoolHold {
public:
    // The body runs once both the gate and the thread count exist, so each task can copy a ready
    // gate. The count is read a single time and kept, because release() must hand out as many
    // permits as tasks were queued here: with 4 threads, 4 tasks wait and 4 permits let them go.
    PoolHold()
        : _threads(corvane::backgroundPool().maxThreadCount())
    {
        // The tasks share the gate: they may still be leaving it when this goes.
        for (int i = 0; i < _threads; ++i)
            corvane::backgroundPool().start([gate = _gate] { gate->acquire(); });
    }
    // Runs on an early return too: a failing QCOMPARE leaves the test function at once, and
    // without this the pool's threads would stay blocked for the tests that follow.
    ~PoolHold() { release(); }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;
    // The flag is swapped before the permits go out, so an explicit call followed by the
    // destructor gives one permit per task and not two.
    void release()
    {
        if (!std::exchange(_released, true))
            _gate->release(_threads);
    }

private:
    int _threads;
    std::shared_ptr<QSemaphore> _gate = std::make_shared<QSemaphore>();
    bool _released = false;
};

} // namespace

// Each test opens the tab, works a dialog through the object names of its widgets, and compares
// what the screen shows with what the storage holds. The two differ on purpose between an edit and
// "保存". Data put straight into storage reaches the screen only after a reload, so tests store,
// reload, wait for the counter and then open the dialog.
class TestDataSubTabCalendar : public SystemManagementTest {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and every data row, failed ones included, so a
    // tab left open by an early return doesn't reach the next test.
    void cleanup() { closeTab(); }

    void holidayFormAddsAndRefuses();
    void yearFilterAndRemovalBySharedId();
    void closingDiscardsWhatWasNotSaved();
    void saveRecountsTheYear();
    void saveReportsAFailingRecount();
    void holidayFileRoundTrip();
    void workDaysAddRefuseRemoveAndSave();
    void storedTextsWithoutPeriod();
    void workDayFileRefusal();
    void exportKeepsTheListAsPressed_data();
    void exportKeepsTheListAsPressed();
    void snackBarOverADialogHidesNoHeading_data();
    void snackBarOverADialogHidesNoHeading();

private:
    // Has to come first in a test: the other helpers look up their widgets through data(), the
    // sub-tab selected here by its index 1.
    void openData(const QList<Employee>& employees = {})
    {
        openTab(employees);
        selectSubTab(1);
    }
    // Clicks the card and lets events run for up to 5 s until the dialog is visible. The result of
    // the wait is dropped because the window is looked up again afterwards; a dialog that never
    // came up gives null, which callers can check before using it.
    QWidget* openCard(const char* card, const char* dialog)
    {
        clickButton(child<QPushButton>(data(), QString::fromLatin1(card)));
        (void)QTest::qWaitFor([dialog] { return visibleWindow(QString::fromLatin1(dialog)) != nullptr; },
                              5000);
        QWidget* shown = visibleWindow(QString::fromLatin1(dialog));
        // The models of its lists checked through the loads, adds, removals and filters that
        // follow.
        if (shown) {
            // Each tester follows its model's signals and reports a broken one as a failure of the
            // running test. The dialog owns the testers, so they go when it does.
            for (QTableView* rows : shown->findChildren<QTableView*>())
                new QAbstractItemModelTester(rows->model(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest, shown);
        }
        return shown;
    }
    // The counter sits on the sub-tab, not in the dialog, and follows the list being edited: it
    // already reads "1 项" after an add that has not been saved. The key "holidays" finds the label
    // "holidaysCount".
    QString count(const char* key)
    {
        return child<QLabel>(data(), QString::fromLatin1(key) + QStringLiteral("Count"))->text();
    }
    // Reads the first column in the order shown, so an active filter shortens the result. Each row
    // holds two lines of text; the line break becomes a slash so that a row compares as one
    // string, such as "2024-05-01 至 2024-05-01/类型休息日".
    static QStringList rows(QWidget* dialog, const char* table)
    {
        QStringList texts;
        QAbstractItemModel* model = child<QTableView>(dialog, QString::fromLatin1(table))->model();
        for (int r = 0; r < model->rowCount(); ++r)
            texts.append(model->index(r, 0).data().toString().replace(QLatin1Char('\n'), QLatin1Char('/')));
        return texts;
    }
    // Goes through the date picker as a user would, then waits until the field shows the day. The
    // QTRY macros return from this helper only: if one fails, the test is marked as failed but its
    // caller carries on with the next line.
    void pick(QWidget* dialog, const char* field, QDate day)
    {
        child<QAction>(dialog, QString::fromLatin1(field) + QStringLiteral("Pick"))->trigger();
        QTRY_VERIFY(visibleWindow(QStringLiteral("datePicker")));
        QWidget* picker = visibleWindow(QStringLiteral("datePicker"));
        picker->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"))->setSelectedDate(day);
        clickButton(picker->findChild<QPushButton*>(QStringLiteral("pickerOkButton")));
        QTRY_COMPARE(child<QLineEdit>(dialog, QString::fromLatin1(field))->text(),
                     day.toString(QStringLiteral("yyyy-MM-dd")));
    }
    static void choose(QWidget* dialog, const char* combo, const QString& text)
    {
        auto* box = child<QComboBox>(dialog, QString::fromLatin1(combo));
        // A text the box does not offer gives -1, which leaves the box without a selection.
        const int index = box->findText(text);
        box->setCurrentIndex(index);
        // Qt sends activated only when a user chooses an entry, not when setCurrentIndex is
        // called, so code listening to that signal would miss the choice without this.
        emit box->activated(index);
    }
    static void press(QWidget* dialog, const char* button)
    {
        clickButton(child<QPushButton>(dialog, QString::fromLatin1(button)));
    }
    // Writes past the dialog and the sub-tab, which go on showing their old list. Callers follow
    // it with holidays().reload() and wait for the counter before they rely on the new entries.
    void storeHolidays(const char* json)
    {
        wait(corvane::test::storage().saveHolidayRecords(parseJson(QString::fromUtf8(json))));
    }
    // Texts in the order the messages came. Tests read them with value(n), which gives an empty
    // string while message n is still to come, so a QTRY_COMPARE can poll for it without indexing
    // past the end.
    QStringList snacks() const
    {
        QStringList texts;
        for (const Snack& s : _snacks)
            texts.append(s.text);
        return texts;
    }
};

void TestDataSubTabCalendar::holidayFormAddsAndRefuses()
{
    openData();
    QWidget* dialog = openCard("holidaysCard", "holidayDialog");
    QVERIFY(dialog);
    // Both empty: each field says so.
    press(dialog, "holidayAddButton");
    QVERIFY(child<QLabel>(dialog, QStringLiteral("holidayStartError"))->isVisible());
    QCOMPARE(child<QLabel>(dialog, QStringLiteral("holidayEndError"))->text(),
             QStringLiteral("开始日期和结束日期至少选择一个"));
    // Only the end date: one day. Picking it answers both complaints.
    pick(dialog, "holidayEndField", QDate(2024, 5, 1));
    QVERIFY(!child<QLabel>(dialog, QStringLiteral("holidayStartError"))->isVisible());
    QVERIFY(!child<QLabel>(dialog, QStringLiteral("holidayEndError"))->isVisible());
    choose(dialog, "holidayTypeCombo", QStringLiteral("休息日"));
    press(dialog, "holidayAddButton");
    // The single date fills both ends of the range. An accepted add also clears the date and puts
    // the type back to "工作日", as the next checks show.
    QCOMPARE(rows(dialog, "holidayRows"), QStringList{QStringLiteral("2024-05-01 至 2024-05-01/类型休息日")});
    QCOMPARE(lastBanner(), QStringLiteral("已添加到列表，点击“保存”后才会写入数据并刷新统计"));
    QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("holidayEndField"))->text(), QString());
    QCOMPARE(child<QComboBox>(dialog, QStringLiteral("holidayTypeCombo"))->currentText(),
             QStringLiteral("工作日"));
    QCOMPARE(count("holidays"), QStringLiteral("1 项"));
    // The end before the start: the message line for 5 s, nothing added.
    pick(dialog, "holidayStartField", QDate(2024, 5, 3));
    pick(dialog, "holidayEndField", QDate(2024, 5, 2));
    press(dialog, "holidayAddButton");
    auto* line = child<QLabel>(dialog, QStringLiteral("holidayErrorText"));
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("结束日期不能小于开始日期"));
    QCOMPARE(rows(dialog, "holidayRows").size(), 1);
    // A plain QTRY_VERIFY gives up after 5 s, just as long as the line stays up, so this wait
    // names its own limit.
    QTRY_VERIFY_WITH_TIMEOUT(!line->isVisible(), corvane::test::kWorkWait);
    // The form's dates outlive the dialog.
    press(dialog, "holidayCloseButton");
    dialog = openCard("holidaysCard", "holidayDialog");
    QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("holidayStartField"))->text(),
             QStringLiteral("2024-05-03"));
    press(dialog, "holidayClearButton");
    QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("holidayStartField"))->text(), QString());
    press(dialog, "holidayCloseButton");
}

void TestDataSubTabCalendar::yearFilterAndRemovalBySharedId()
{
    openData();
    // Two of the four entries share the id "a", and one of those runs over the turn of the year.
    // Only "b" lies wholly outside 2024.
    storeHolidays(R"([{"id":"a","startDate":"2023-12-30","endDate":"2024-01-02","type":"休息日"},)"
                  R"({"id":"b","startDate":"2023-10-01","endDate":"2023-10-07","type":"休息日"},)"
                  R"({"id":"a","startDate":"2024-05-01","endDate":"2024-05-05","type":"休息日"},)"
                  R"({"id":"c","startDate":"2024-09-14","endDate":"2024-09-14","type":"工作日"}])");
    data()->holidays().reload();
    QTRY_COMPARE(count("holidays"), QStringLiteral("4 项"));
    QWidget* dialog = openCard("holidaysCard", "holidayDialog");
    // The clock's year, 2024, although the offered years start at 2025.
    QCOMPARE(child<QComboBox>(dialog, QStringLiteral("holidayYearCombo"))->currentText(),
             QStringLiteral("2024"));
    // An entry belongs to a year when any part of it falls there: 2023-12-30 to 2024-01-02 is
    // listed under 2024 although it starts in 2023. Of four entries, three pass.
    QCOMPARE(rows(dialog, "holidayRows"),
             QStringList({QStringLiteral("2023-12-30 至 2024-01-02/类型休息日"),
                          QStringLiteral("2024-05-01 至 2024-05-05/类型休息日"),
                          QStringLiteral("2024-09-14 至 2024-09-14/类型工作日")}));
    clickButton(child<QCheckBox>(dialog, QStringLiteral("holidayYearFilter")));
    QCOMPARE(rows(dialog, "holidayRows").size(), 4);
    // Removal goes by id and not by row: one click on the first row takes both entries with the id
    // "a", which leaves 4 - 2 = 2.
    clickRowButton(child<QTableView>(dialog, QStringLiteral("holidayRows")), 0, 0);
    QCOMPARE(rows(dialog, "holidayRows"),
             QStringList({QStringLiteral("2023-10-01 至 2023-10-07/类型休息日"),
                          QStringLiteral("2024-09-14 至 2024-09-14/类型工作日")}));
    QCOMPARE(lastBanner(), QStringLiteral("已从列表移除，点击“保存”后才会写入数据并刷新统计"));
    press(dialog, "holidaySaveButton");
    QTRY_VERIFY(!visibleWindow(QStringLiteral("holidayDialog")));
    QCOMPARE(wait(corvane::test::storage().getHolidayRecords()).size(), size_t(2));
}

void TestDataSubTabCalendar::closingDiscardsWhatWasNotSaved()
{
    openData();
    storeHolidays(R"([{"startDate":"2024-10-01","endDate":"2024-10-07"}])");
    data()->holidays().reload();
    // The entry without id and type is repaired and written back at load.
    QTRY_COMPARE(count("holidays"), QStringLiteral("1 项"));
    // Read after the load has repaired the entry, so this is the state that closing without saving
    // must leave behind. Only the end of the made-up id is checked, "_0" for this first and single
    // entry.
    const Json stored = wait(corvane::test::storage().getHolidayRecords());
    QVERIFY(stored[0]["id"].get<std::string>().ends_with("_0"));
    QCOMPARE(stored[0]["type"].get<std::string>(), std::string("工作日"));
    QWidget* dialog = openCard("holidaysCard", "holidayDialog");
    pick(dialog, "holidayStartField", QDate(2024, 6, 1));
    press(dialog, "holidayAddButton");
    QCOMPARE(count("holidays"), QStringLiteral("2 项"));
    QTest::keyClick(dialog, Qt::Key_Escape); // counts as "关闭"
    QTRY_VERIFY(!visibleWindow(QStringLiteral("holidayDialog")));
    // The count falls from 2 back to 1 some time after the window has gone, hence the polling. The
    // comparison below uses the whole stored text, so even a newly made id would show up as a
    // change.
    QTRY_COMPARE(count("holidays"), QStringLiteral("1 项"));
    QCOMPARE(corvane::dumpJson(wait(corvane::test::storage().getHolidayRecords())),
             corvane::dumpJson(stored));
}

void TestDataSubTabCalendar::saveRecountsTheYear()
{
    openData();
    // A 事假 over the coming 1 May counts 1 day less once it is a day off; the record of
    // last year stays; editor and edit time stay as stored.
    _files->exec(QStringLiteral("INSERT INTO leave_records (id, employee_id, employee_name, department, "
                                "leave_type, start_date, start_period, "
                                "end_date, end_period, days, created_at, edited_by, edited_at) VALUES "
                                "(1, 'E1', '张三', '办公室', '事假', '2024-04-30', '全天', '2024-05-02', "
                                "'全天', 3, '2024-03-01T08:00:00.000', "
                                "'clerk', '2024-03-01T08:00:00.654321'), "
                                "(2, 'E1', '张三', '办公室', '事假', '2023-05-01', '全天', '2023-05-01', "
                                "'全天', 1, '2024-03-01T08:00:00.000', "
                                "NULL, NULL)"));
    // Taken before the save as the base of the expected result: 30 April to 2 May 2024 are a
    // Tuesday, a Wednesday and a Thursday, stored as 3 days. With 1 May off, 2 remain.
    const QStringList before = _files->snapshot(QStringLiteral("SELECT * FROM leave_records ORDER BY id"));
    QWidget* dialog = openCard("holidaysCard", "holidayDialog");
    pick(dialog, "holidayStartField", QDate(2024, 5, 1));
    choose(dialog, "holidayTypeCombo", QStringLiteral("休息日"));
    press(dialog, "holidayAddButton");
    press(dialog, "holidaySaveButton");
    QTRY_VERIFY(!visibleWindow(QStringLiteral("holidayDialog")));
    // The dialog closes before the recount has ended, so the banner is awaited separately and with
    // the longer limit for file work.
    QTRY_COMPARE_WITH_TIMEOUT(lastBanner(), QStringLiteral("放假调休设置保存成功，已刷新当年请休假天数"),
                              kFileWorkWait);
    QStringList expected = before;
    // Only the day count of the first record is replaced. Comparing full rows means that a touched
    // editor, edit time or 2023 record fails the test as well.
    expected[0].replace(QStringLiteral("|days=3|"), QStringLiteral("|days=2|"));
    QCOMPARE(_files->snapshot(QStringLiteral("SELECT * FROM leave_records ORDER BY id")), expected);
    // Saving holidays leaves this counter at 0, whereas saving the working days in
    // workDaysAddRefuseRemoveAndSave() raises it to 1.
    QCOMPARE(_dataUpdates, 0);
}

void TestDataSubTabCalendar::saveReportsAFailingRecount()
{
    openData();
    _files->exec(QStringLiteral("INSERT INTO leave_records (id, employee_id, employee_name, department, "
                                "leave_type, start_date, start_period, "
                                "end_date, end_period, days, created_at) VALUES "
                                "(1, 'E1', '张三', '办公室', '事假', '2024-04-30', '全天', '2024-04-30', "
                                "'全天', 1, '2024-03-01T08:00:00.000')"));
    // Storage and load both accept a start date that is no date, so the entry counts as 1 item and
    // the trouble appears only in the recount. The leave record of 2024 inserted above gives that
    // recount something to work on.
    storeHolidays(R"([{"id":"x","startDate":"国庆","endDate":"2024-10-07","type":"休息日"}])");
    data()->holidays().reload();
    QTRY_COMPARE(count("holidays"), QStringLiteral("1 项"));
    QWidget* dialog = openCard("holidaysCard", "holidayDialog");
    press(dialog, "holidaySaveButton");
    QTRY_VERIFY(!visibleWindow(QStringLiteral("holidayDialog")));
    QTRY_VERIFY2(lastBanner().startsWith(QStringLiteral("重新计算当年请休假记录失败")),
                 qPrintable(lastBanner()));
    // The message has to quote the text that could not be read, so that an administrator can find
    // the entry.
    QVERIFY(lastBanner().contains(QStringLiteral("国庆")));
}

void TestDataSubTabCalendar::holidayFileRoundTrip()
{
    openData();
    storeHolidays(
        R"([{"id":"1","startDate":"2025-10-01","endDate":"2025-10-07","type":"休息日","description":"休息日调整"},)"
        R"({"id":"2","startDate":"2023-09-28","endDate":"2023-09-28","type":"工作日"}])");
    data()->holidays().reload();
    QTRY_COMPARE(count("holidays"), QStringLiteral("2 项"));
    QWidget* dialog = openCard("holidaysCard", "holidayDialog");
    // The filter hides both; the file holds both.
    QCOMPARE(rows(dialog, "holidayRows").size(), 0);
    // The chooser hands back this path when a button asks for a file, so it must be set before the
    // press.
    _chooser->path = filePath(QStringLiteral("h.csv"));
    press(dialog, "holidayExportButton");
    QTRY_COMPARE(snacks().value(0), QStringLiteral("放假调休记录已导出到: ") + *_chooser->path);
    QCOMPARE(_chooser->lastTitle, QStringLiteral("选择保存位置"));
    // The name carries the test clock's time, 2024-03-04 09:00:00, which is also why the year
    // filter starts at 2024.
    QCOMPARE(_chooser->lastDefaultName, QStringLiteral("放假调休_20240304_090000.csv"));
    // Compared byte for byte: byte order mark first, then LF line ends and three columns. The id
    // and the description of the stored entries do not go into the file.
    QCOMPARE(
        corvane::readWholeFile(*_chooser->path),
        QByteArray(
            corvane::csv::utf8Bom() +
            QByteArray(
                "开始日期,结束日期,类型\n2025-10-01,2025-10-07,休息日\n2023-09-28,2023-09-28,工作日\n")));
    // A refused file leaves the list; a good one replaces it.
    corvane::writeWholeFile(filePath(QStringLiteral("bad.csv")),
                            QByteArray("开始日期,结束日期,类型\n2025-01-01,x,休息日\n"));
    _chooser->path = filePath(QStringLiteral("bad.csv"));
    press(dialog, "holidayImportButton");
    QTRY_COMPARE(snacks().value(1), QStringLiteral("导入失败: 第 2 行的日期无法识别: x"));
    QCOMPARE(count("holidays"), QStringLiteral("2 项"));
    // CRLF line ends are used here, unlike in the exported file, so the import is shown to take
    // both kinds of line end together with workDayFileRefusal().
    corvane::writeWholeFile(filePath(QStringLiteral("one.csv")),
                            QByteArray("开始日期,结束日期,类型\r\n2024-02-10,2024-02-17,休息日\r\n"));
    _chooser->path = filePath(QStringLiteral("one.csv"));
    press(dialog, "holidayImportButton");
    QTRY_COMPARE(snacks().value(2), QStringLiteral("成功导入1条放假调休记录"));
    QCOMPARE(_chooser->lastTitle, QString());
    QCOMPARE(rows(dialog, "holidayRows"), QStringList{QStringLiteral("2024-02-10 至 2024-02-17/类型休息日")});
    QCOMPARE(wait(corvane::test::storage().getHolidayRecords()).size(), size_t(2)); // stored only by "保存"
    press(dialog, "holidayCloseButton");
}

void TestDataSubTabCalendar::workDaysAddRefuseRemoveAndSave()
{
    openData();
    QCOMPARE(count("workDays"), QStringLiteral("5 项"));
    QWidget* dialog = openCard("workDaysCard", "workDayDialog");
    QCOMPARE(rows(dialog, "workDayRows").first(), QStringLiteral("周一/时间段: 全天"));
    choose(dialog, "workDayDayCombo", QStringLiteral("周六"));
    press(dialog, "workDayAddButton");
    // The second press offers the same day and period again. The full list of messages is
    // compared, which also shows that the first add raised none; the rows go from 5 to 6 and stay
    // there.
    press(dialog, "workDayAddButton");
    QCOMPARE(snacks(), QStringList{QStringLiteral("该工作日设置已存在")});
    QCOMPARE(_snacks.first().style, SnackStyle::Warning);
    QCOMPARE(rows(dialog, "workDayRows").size(), 6);
    // Removing every row and saving stores an empty list; the next load shows the defaults.
    while (!rows(dialog, "workDayRows").isEmpty())
        clickRowButton(child<QTableView>(dialog, QStringLiteral("workDayRows")), 0, 0);
    QVERIFY(child<QLabel>(dialog, QStringLiteral("workDayEmpty"))->isVisible());
    press(dialog, "workDaySaveButton");
    QTRY_COMPARE_WITH_TIMEOUT(
        lastBanner(), QStringLiteral("工作日设置保存成功。此修改不影响已保存记录，仅影响新登记记录。"),
        kFileWorkWait);
    // Empty is a valid stored value. The counter reads "0 项" until the next load, which takes an
    // empty list as the five default days without writing them back.
    QCOMPARE(wait(corvane::test::storage().getCustomWorkDays()), QStringList());
    QCOMPARE(count("workDays"), QStringLiteral("0 项"));
    QCOMPARE(_dataUpdates, 1);
    data()->loadSettings();
    QTRY_COMPARE(count("workDays"), QStringLiteral("5 项"));
    // "取消" keeps what is stored.
    dialog = openCard("workDaysCard", "workDayDialog");
    choose(dialog, "workDayDayCombo", QStringLiteral("周日"));
    press(dialog, "workDayAddButton");
    press(dialog, "workDayCancelButton");
    QTRY_VERIFY(!visibleWindow(QStringLiteral("workDayDialog")));
    QCOMPARE(count("workDays"), QStringLiteral("5 项"));
    // Storage is still empty although 5 items are shown: neither loading the defaults nor "取消" has
    // stored anything.
    QCOMPARE(wait(corvane::test::storage().getCustomWorkDays()), QStringList());
}

void TestDataSubTabCalendar::storedTextsWithoutPeriod()
{
    openData();
    // Two shapes of stored text: without a dash the day counts as a whole day, while a dash with
    // nothing after it means an empty period. The two must not be mixed up, and the save below
    // keeps them apart as "周六-全天" and "周日-".
    wait(corvane::test::storage().saveCustomWorkDays({QStringLiteral("周六"), QStringLiteral("周日-")}));
    data()->loadSettings();
    QTRY_COMPARE(count("workDays"), QStringLiteral("2 项"));
    QWidget* dialog = openCard("workDaysCard", "workDayDialog");
    QCOMPARE(rows(dialog, "workDayRows"),
             QStringList({QStringLiteral("周六/时间段: 全天"), QStringLiteral("周日/时间段: ")}));
    // A whole-day default of the dialog saves with its dash.
    press(dialog, "workDaySaveButton");
    // QTRY_COMPARE evaluates its expression again on each try, so storage is read afresh until the
    // save has arrived.
    QTRY_COMPARE(wait(corvane::test::storage().getCustomWorkDays()),
                 QStringList({QStringLiteral("周六-全天"), QStringLiteral("周日-")}));
}

void TestDataSubTabCalendar::workDayFileRefusal()
{
    openData();
    QWidget* dialog = openCard("workDaysCard", "workDayDialog");
    _chooser->path = filePath(QStringLiteral("w.csv"));
    press(dialog, "workDayExportButton");
    QTRY_COMPARE(snacks().value(0), QStringLiteral("工作日设置已导出到: ") + *_chooser->path);
    QCOMPARE(_chooser->lastDefaultName, QStringLiteral("工作日设置_20240304_090000.csv"));
    const QByteArray exported = corvane::readWholeFile(*_chooser->path);
    QVERIFY(
        exported.startsWith(QByteArray(corvane::csv::utf8Bom() + QByteArray("星期,时间段\n周一,全天\n"))));
    // "全日" is close to the accepted "全天" but is not a known period. The whole file is refused and
    // the row is quoted, so the list keeps its 5 rows.
    corvane::writeWholeFile(filePath(QStringLiteral("bad.csv")), QByteArray("星期,时间段\n周一,全日\n"));
    _chooser->path = filePath(QStringLiteral("bad.csv"));
    press(dialog, "workDayImportButton");
    QTRY_COMPARE(snacks().value(1), QStringLiteral("导入失败: 第 2 行的星期或时间段无法识别: 周一,全日"));
    QCOMPARE(rows(dialog, "workDayRows").size(), 5);
    // The file exported above is read back unchanged, byte order mark included, and gives the same
    // number of rows.
    _chooser->path = filePath(QStringLiteral("w.csv"));
    press(dialog, "workDayImportButton");
    QTRY_COMPARE(snacks().value(2), QStringLiteral("成功导入5条工作日设置"));
    press(dialog, "workDayCancelButton");
}

// Both dialogs are tried at two heights, since a lower window leaves less room between the message
// and the content. The headings are the texts that must stay readable.
void TestDataSubTabCalendar::snackBarOverADialogHidesNoHeading_data()
{
    QTest::addColumn<bool>("parental");
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("headings");
    const QStringList holiday{u"放假调休设置"_s, u"添加新记录"_s};
    const QStringList parental{u"育儿假信息设置"_s, u"添加育儿假信息"_s};
    QTest::addRow("holidays, 700") << false << u"holidayDialog"_s << 700 << holiday;
    QTest::addRow("holidays, 560") << false << u"holidayDialog"_s << 560 << holiday;
    QTest::addRow("parental leave, 700") << true << u"parentalLeaveDialog"_s << 700 << parental;
    QTest::addRow("parental leave, 560") << true << u"parentalLeaveDialog"_s << 560 << parental;
}

void TestDataSubTabCalendar::snackBarOverADialogHidesNoHeading()
{
    QFETCH(bool, parental);
    QFETCH(QString, dialogName);
    QFETCH(int, height);
    QFETCH(QStringList, headings);
    openData();
    new SnackBarHost(_tab.get());
    QWidget* dialog = nullptr;
    if (parental) {
        ParentalLeaveDialog::openOver(data()->parentalLeave());
        // The assignment is part of the polled condition, so the pointer is set by the same try
        // that finds the window.
        QTRY_VERIFY((dialog = visibleWindow(dialogName)));
    } else {
        dialog = openCard("holidaysCard", "holidayDialog");
    }
    QVERIFY(dialog);
    // The dialog covers the window's lower edge, where the window's own snack bar would show.
    _tab->resize(1000, height);
    dialog->resize(dialog->width(), height);
    dialog->move(_tab->mapToGlobal(QPoint(100, 0)));
    // Positions are measured below, so the new height has to be in effect first.
    QTRY_COMPARE(dialog->height(), height);
    showSnackBar(dialog, u"导入失败: 第 2 行的开始日期无法识别"_s, SnackStyle::Error, defaultSnackMs);
    QLabel* snack = nullptr;
    QTRY_VERIFY((snack = dialog->findChild<QLabel*>(u"snackBarText"_s)) && snack->isVisible());
    // Everything is compared in the dialog's coordinates; mapTo brings the label's own origin into
    // them.
    const QRect spot(snack->mapTo(dialog, QPoint(0, 0)), snack->size());
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!headings.contains(label->text()) || !label->isVisible())
            continue;
        // Each heading found is struck off the list. The check after the loop needs an empty list,
        // so the test cannot pass merely because a heading was missing or hidden.
        headings.removeOne(label->text());
        // visibleRegion() is given in the label's own coordinates and leaves out what a parent
        // clips away, so a heading scrolled out of view counts only with the part that still
        // shows.
        const QRect shown =
            label->visibleRegion().boundingRect().translated(label->mapTo(dialog, QPoint(0, 0)));
        QVERIFY2(!shown.intersects(spot), qPrintable(label->text()));
    }
    QVERIFY2(headings.isEmpty(), qPrintable(headings.join(u' ')));
    // The same test for every visible button, check boxes included, as they derive from
    // QAbstractButton too.
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisible())
            continue;
        const QRect shown =
            button->visibleRegion().boundingRect().translated(button->mapTo(dialog, QPoint(0, 0)));
        QVERIFY2(!shown.intersects(spot), qPrintable(button->objectName()));
    }
    dialog->close();
}

CORVANE_GUI_TEST_MAIN(TestDataSubTabCalendar)
#include "test_data_sub_tab_calendar.moc"

// The file's bytes are made on a pool thread while the dialog stays open: they come from the
// list as it was when export was pressed. The pool is held until the first row has been
// removed, so that bytes read from the dialog's own list would miss it.
void TestDataSubTabCalendar::exportKeepsTheListAsPressed_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QByteArray>("firstRows");
    // Line breaks expected in the file, heading included: 1 + 2 stored holidays = 3, and 1 + 5
    // default working days = 6. A list read after the removal would give one less.
    QTest::addColumn<int>("lines");
    QTest::addRow("holidays") << u"holidaysCard"_s << u"holidayDialog"_s << u"holiday"_s
                              << "开始日期,结束日期,类型\n2024-05-01,2024-05-05,休息日\n"_ba << 3;
    QTest::addRow("working days") << u"workDaysCard"_s << u"workDayDialog"_s << u"workDay"_s
                                  << "星期,时间段\n周一,全天\n"_ba << 6;
}

void TestDataSubTabCalendar::exportKeepsTheListAsPressed()
{
    QFETCH(QString, card);
    QFETCH(QString, dialogName);
    QFETCH(QString, stem);
    QFETCH(QByteArray, firstRows);
    QFETCH(int, lines);
    openData();
    storeHolidays(R"([{"id":"a","startDate":"2024-05-01","endDate":"2024-05-05","type":"休息日"},)"
                  R"({"id":"b","startDate":"2024-09-14","endDate":"2024-09-14","type":"工作日"}])");
    data()->holidays().reload();
    QTRY_COMPARE(count("holidays"), QStringLiteral("2 项"));
    // The temporary byte arrays live until the end of this full expression, so the pointers stay
    // valid for the whole call.
    QWidget* dialog = openCard(card.toLatin1().constData(), dialogName.toLatin1().constData());
    auto* table = child<QTableView>(dialog, stem + u"Rows"_s);
    const int shown = table->model()->rowCount();
    _chooser->path = filePath(u"list.csv"_s);
    {
        // Must be in place before export is pressed, so that the job queues behind the waiting
        // tasks. The block ends before the wait for the message, because the export cannot finish
        // while the pool is held.
        const PoolHold hold;
        clickButton(child<QPushButton>(dialog, stem + u"ExportButton"_s));
        clickRowButton(table, 0, 0);
        // Proves that the row has left the dialog's list while the export is still waiting;
        // otherwise the file's content would say nothing about when the list was taken.
        QCOMPARE(table->model()->rowCount(), shown - 1);
    }
    QTRY_VERIFY(snacks().value(0).endsWith(*_chooser->path));
    const QByteArray written = corvane::readWholeFile(*_chooser->path);
    // The first data row is the one just removed, so finding it here shows that the list was
    // copied at the press.
    QVERIFY2(written.startsWith(QByteArray(corvane::csv::utf8Bom() + firstRows)), written.constData());
    QCOMPARE(written.count('\n'), lines);
}
