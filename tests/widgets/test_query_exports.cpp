#include "core/clock.h"
#include "core/file_io.h"
#include "core/file_mode.h"
#include "core/fixture.h"
#include "core/record_fixtures.h"
#include "core/storage_fixture.h"
#include "core/workbook_reader.h"
#include "gui/fixed_chooser.h"
#include "gui/gui_test.h"
#include "services/database_service.h"
#include "services/session.h"
#include "widgets/common_widgets.h"
#include "widgets/data_query/query_services.h"
#include "widgets/data_query_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::test;
using namespace Qt::StringLiterals;
using Rows = QList<QStringList>;

namespace {

const Moment kNow = localMoment(2025, 6, 30, 9, 5, 7);

Employee employee(const QString& id, const QString& name, QDate joined)
{
    return officeEmployee(id, name, joined);
}

LeaveRecord leave(const QString& employeeId, const QString& type, QDate start, QDate end, double days,
                  bool revoked = false)
{
    LeaveRecord r = officeLeave(QString(), employeeId, type, start, end, days, revoked);
    r.createdAt = kNow;
    return r;
}

// The rows of a sheet from the first one whose first cell is `title`, up to the next empty row.
Rows block(const WorkbookSheet& sheet, const QString& title)
{
    Rows rows;
    bool inside = false;
    for (const QStringList& row : sheet.rows) {
        if (!inside && !row.isEmpty() && row.first() == title)
            inside = true;
        if (!inside)
            continue;
        if (row.isEmpty())
            break;
        rows.append(row);
    }
    return rows;
}

// The row of a sheet whose first cell is `label`, or nothing.
QStringList rowOf(const Rows& rows, const QString& label)
{
    for (const QStringList& row : rows) {
        if (!row.isEmpty() && row.first() == label)
            return row;
    }
    return {};
}

} // namespace

class TestQueryExports : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> _files;
    std::unique_ptr<TestClock> _clock;
    std::unique_ptr<QTemporaryDir> _scratch;
    std::shared_ptr<FixedChooser> _chooser;
    std::unique_ptr<DataQueryTab> _tab;
    QByteArray _previousTmp;

    QString outPath(const QString& name) const { return QDir(_files->rootPath(u"out"_s)).filePath(name); }

    void store(const QList<Employee>& employees, const QList<LeaveRecord>& records)
    {
        for (const Employee& e : employees)
            wait(corvane::test::database().insertEmployee(e));
        for (const LeaveRecord& r : records)
            wait(corvane::test::database().insertLeaveRecord(r));
    }

    // Opens the tab on what is stored and waits for its first load.
    void openTab()
    {
        TabServices services = TabServices::standard(corvane::test::storage(), corvane::test::accounts(),
                                                     std::make_shared<Session>());
        services.fileChooser = _chooser;
        _tab = std::make_unique<DataQueryTab>(services);
        _tab->resize(1400, 900);
        _tab->show();
        QTRY_VERIFY(!_tab->isLoading());
    }
    void reload()
    {
        QSignalSpy reloaded(_tab.get(), &DataQueryTab::dataRefreshed);
        _tab->refreshData();
        QTRY_COMPARE(reloaded.count(), 1);
    }
    QPushButton* button(const QString& name) const { return child<QPushButton>(_tab.get(), name); }
    // Types the ID condition and runs the search, as a user does.
    void search(const QString& employeeId = QString())
    {
        auto* field = child<QLineEdit>(_tab.get(), u"queryEmployeeIdField"_s);
        typeInto(field, employeeId);
        QTest::keyClick(field, Qt::Key_Escape); // closes the suggestions
        clickButton(button(u"queryButton"_s));
        QTRY_VERIFY(_tab->statusMessage().startsWith(u"查询完成"_s));
    }
    // Presses "导出查询结果" and waits until the export has shown its outcome and let go of
    // the tab.
    void exportResults()
    {
        clickButton(button(u"exportResultsButton"_s));
        QTRY_VERIFY(!_tab->statusMessage().startsWith(u"查询完成"_s) && !_tab->statusMessage().isEmpty());
        QTRY_VERIFY(!_tab->isLoading());
    }
    void pressExportAll() { clickButton(button(u"exportAllEmployeesButton"_s)); }
    bool statusIsSuccess() const { return _tab->findChild<StatusBox*>(u"queryStatusBox"_s)->isSuccess(); }

    QWidget* exportAllDialog()
    {
        QWidget* dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = visibleWindow(u"exportAllDialog"_s))); }();
        return dialog;
    }
    QStringList offeredYears(QWidget* dialog) const
    {
        auto* combo = dialog->findChild<QComboBox*>(u"exportYearCombo"_s);
        QStringList years;
        for (int i = 0; i < combo->count(); ++i)
            years.append(combo->itemText(i));
        return years;
    }
    QString shownYear(QWidget* dialog) const
    {
        return dialog->findChild<QComboBox*>(u"exportYearCombo"_s)->currentText();
    }
    bool detailsTicked(QWidget* dialog) const
    {
        return dialog->findChild<QCheckBox*>(u"exportIncludeDetailsCheck"_s)->isChecked();
    }
    // Answers the open dialog: the year (as listed), the checkbox, then confirm or cancel.
    void answerExportAll(QWidget* dialog, std::optional<int> year, std::optional<bool> details, bool confirm)
    {
        if (year) {
            auto* combo = dialog->findChild<QComboBox*>(u"exportYearCombo"_s);
            const int index = combo->findText(QString::number(*year));
            QVERIFY(index >= 0);
            combo->setCurrentIndex(index);
        }
        if (details) {
            auto* check = dialog->findChild<QCheckBox*>(u"exportIncludeDetailsCheck"_s);
            if (check->isChecked() != *details)
                QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
            QCOMPARE(check->isChecked(), *details);
        }
        clickButton(dialog->findChild<QPushButton*>(confirm ? u"exportAllConfirmButton"_s
                                                            : u"exportAllCancelButton"_s));
        QTRY_VERIFY(!visibleWindow(u"exportAllDialog"_s));
    }

private slots:
    void initTestCase() { startWithUserMask(027); }
    void init()
    {
        _files = std::make_unique<StorageFixture>();
        _clock = std::make_unique<TestClock>(kNow, &corvane::test::storage());
        _files->startStorage();
        // The writer's temporary files go here, so a test can see that none is left.
        _scratch = std::make_unique<QTemporaryDir>(_files->rootPath(u"tmp-XXXXXX"_s));
        _previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(_scratch->path()));
        _chooser = std::make_shared<FixedChooser>();
    }
    void cleanup()
    {
        _tab.reset();
        _chooser.reset();
        qputenv("TMPDIR", _previousTmp);
        _scratch.reset();
        _clock.reset();
        _files.reset();
    }

    // The query-result workbook through the tab: the chooser's suggestion and options, one
    // sheet of text cells, the header block and the summary of the queried employee.
    void queryResultWorkbook_data()
    {
        QTest::addColumn<QString>("typedId");
        QTest::addColumn<bool>("summary");
        QTest::addRow("exact id") << u"E001"_s << true;
        QTest::addRow("id with blanks: written as typed, looked up trimmed") << u" E001 "_s << true;
        QTest::addRow("partial id: no summary") << u"E00"_s << false;
        QTest::addRow("other letter case: no summary") << u"e001"_s << false;
    }
    void queryResultWorkbook()
    {
        QFETCH(QString, typedId);
        QFETCH(bool, summary);
        // 9 working years today, 10 at 31 December: the summary's quota is the year end's.
        LeaveRecord link = leave(u"E001"_s, u"事假"_s, QDate(2025, 4, 1), QDate(2025, 4, 1), 1, true);
        link.reason = u"=HYPERLINK(\"http://x.invalid\",\"点我\")"_s;
        store({employee(u"E001"_s, u"张三"_s, QDate(2015, 9, 1))},
              {leave(u"E001"_s, u"年假"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), 1), link});
        openTab();
        search(typedId);
        _chooser->path = outPath(u"查询结果"_s); // typed without ".xlsx"
        exportResults();

        QCOMPARE(_chooser->lastDefaultName, u"请休假数据查询结果_20250630_090507.xlsx"_s);
        QCOMPARE(_chooser->lastExtension, u"xlsx"_s);
        QCOMPARE(_chooser->lastOptions.filterLabel, u"Excel"_s);
        QCOMPARE(_chooser->lastOptions.acceptText, u"导出"_s);
        QCOMPARE(_chooser->lastOptions.addExtension, false);
        QCOMPARE(_tab->statusMessage(), u"数据导出成功："_s + *_chooser->path);
        QVERIFY(statusIsSuccess());
        QCOMPARE(fileMode(*_chooser->path), 0640); // for colleagues, as the user's own mask has it

        const QList<WorkbookSheet> sheets = readWorkbook(*_chooser->path);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.first().name, u"查询结果"_s);
        for (const QStringList& row : sheets.first().rows) {
            for (const QString& cell : row)
                QVERIFY2(!cell.startsWith(u'#') && !cell.startsWith(u"formula:"_s), qPrintable(cell));
        }
        QCOMPARE(block(sheets.first(), u"导出时间"_s), (Rows{{u"导出时间"_s, u"2025-06-30 09:05:07"_s},
                                                             {u"查询条件"_s},
                                                             {u"员工ID"_s, typedId},
                                                             {u"指定年份"_s, u"2025"_s},
                                                             {u"查询结果数量"_s, u"2"_s}}));
        const Rows found = block(sheets.first(), u"查询对象汇总信息"_s);
        QCOMPARE(found.isEmpty(), !summary);
        if (summary) {
            QCOMPARE(rowOf(found, u"工龄"_s), (QStringList{u"工龄"_s, u"9"_s}));
            QCOMPARE(rowOf(found, u"可休年假天数"_s), (QStringList{u"可休年假天数"_s, u"10.0"_s}));
            QCOMPARE(rowOf(found, u"已休年假天数"_s), (QStringList{u"已休年假天数"_s, u"1.0"_s}));
            QCOMPARE(rowOf(found, u"已休事假天数"_s), (QStringList{u"已休事假天数"_s, u"-1.0"_s}));
        }
        // The statistics' quota is today's; the revoked day lowers the total.
        const Rows statistics = block(sheets.first(), u"员工统计信息"_s);
        QCOMPARE(statistics.at(2).mid(0, 7),
                 (QStringList{u"E001"_s, u"姓名E001"_s, u"办公室"_s, u"5"_s, u"1.0"_s, u"4.0"_s, u"0.0"_s}));
        // The details: the revoked day positive, the reason as text.
        const QStringList revoked = sheets.first().rows.last();
        QCOMPARE(revoked.mid(8, 7), (QStringList{u"1.0"_s, u"女"_s, u"科员"_s, u"员工"_s, u"群众"_s,
                                                 u"=HYPERLINK(\"http://x.invalid\",\"点我\")"_s, u"是"_s}));
    }

    // The yearly workbook through the tab and its dialog: typed cells, the quotas at the
    // year's end, an id without an employee, a revoked day.
    void yearlyWorkbook_data()
    {
        QTest::addColumn<bool>("details");
        QTest::addRow("with details: two sheets") << true;
        QTest::addRow("without details: one sheet") << false;
    }
    void yearlyWorkbook()
    {
        QFETCH(bool, details);
        store({employee(u"E009"_s, u"九年"_s, QDate(2015, 1, 1)),
               employee(u"E010"_s, u"十年"_s, QDate(2014, 12, 31)),
               employee(u"E100"_s, u"新人"_s, QDate(2025, 3, 1))},
              {leave(u"E009"_s, u"年假"_s, QDate(2024, 3, 4), QDate(2024, 3, 5), 2),
               leave(u"E009"_s, u"年假"_s, QDate(2024, 3, 6), QDate(2024, 3, 6), 1, true),
               leave(u"X1"_s, u"病假"_s, QDate(2023, 5, 5), QDate(2023, 5, 5), 1)});
        openTab();
        _chooser->path = outPath(u"全年.xlsx"_s);
        pressExportAll();
        QWidget* dialog = exportAllDialog();
        // No record touches 2025: it is listed in its place, and shown.
        QCOMPARE(offeredYears(dialog), (QStringList{u"2023"_s, u"2024"_s, u"2025"_s}));
        QCOMPARE(shownYear(dialog), u"2025"_s);
        answerExportAll(dialog, 2024, details, true);
        QTRY_COMPARE(_tab->statusMessage(), u"全部员工数据导出成功："_s + *_chooser->path);
        QTRY_VERIFY(!_tab->isLoading());
        QCOMPARE(_chooser->lastDefaultName, u"全部员工请休假数据_20250630_090507.xlsx"_s);
        QCOMPARE(_chooser->lastOptions.addExtension, false);

        const QList<WorkbookSheet> sheets = readWorkbook(*_chooser->path);
        QCOMPARE(sheets.size(), details ? 2 : 1);
        QCOMPARE(sheets.first().name, u"员工统计信息"_s);
        QCOMPARE(sheets.first().rows.mid(0, 6), (Rows{{u"导出时间"_s, u"2025-06-30 09:05:07"_s},
                                                      {u"统计年份"_s, u"#2024"_s},
                                                      {u"导出范围"_s, u"全部员工（忽略筛选条件）"_s},
                                                      {u"员工总数"_s, u"#3"_s},
                                                      {u"请休假记录总数"_s, u"#2"_s},
                                                      {}}));
        // Quotas at 31 December 2024: 9 years, 10 years, joined later; an id without an
        // employee gets 0. The revoked day lowers the totals once.
        QCOMPARE(block(sheets.first(), u"员工统计信息"_s).mid(1),
                 (Rows{{u"员工ID"_s, u"姓名"_s, u"部门"_s, u"统计年可休年假"_s, u"统计年已休年假"_s,
                        u"统计年剩余年假"_s, u"总请休假"_s, u"年假"_s},
                       {u"E009"_s, u"九年"_s, u"办公室"_s, u"#5"_s, u"#1"_s, u"#4"_s, u"#1"_s, u"#1"_s},
                       {u"E010"_s, u"十年"_s, u"办公室"_s, u"#10"_s, u"#0"_s, u"#10"_s, u"#0"_s, u"#0"_s},
                       {u"E100"_s, u"新人"_s, u"办公室"_s, u"#0"_s, u"#0"_s, u"#0"_s, u"#0"_s, u"#0"_s},
                       {u"X1"_s, u"姓名X1"_s, u"办公室"_s, u"#0"_s, u"#0"_s, u"#0"_s, u"#0"_s, u"#0"_s}}));
        if (!details)
            return;
        QCOMPARE(sheets.at(1).name, u"详细请休假记录"_s);
        const Rows records = sheets.at(1).rows;
        QCOMPARE(records.size(), 4); // title, header, the two records of 2024
        QCOMPARE(records.at(3).mid(8, 7), (QStringList{u"#1"_s, u"女"_s, u"科员"_s, u"员工"_s, u"群众"_s,
                                                       u""_s, u"是"_s})); // the revoked day, positive
    }

    // Without records only the current year is offered, and every employee is listed with
    // nothing taken.
    void emptyDatabase()
    {
        store({employee(u"E001"_s, u"张三"_s, QDate(2010, 1, 1))}, {});
        openTab();
        pressExportAll();
        QWidget* dialog = exportAllDialog();
        QCOMPARE(offeredYears(dialog), QStringList{u"2025"_s});
        _chooser->path = outPath(u"空.xlsx"_s);
        answerExportAll(dialog, {}, {}, true);
        QTRY_VERIFY(_tab->statusMessage().startsWith(u"全部员工数据导出成功："_s));
        const QList<WorkbookSheet> sheets = readWorkbook(*_chooser->path);
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.first().rows.at(4), (QStringList{u"请休假记录总数"_s, u"#0"_s}));
        QCOMPARE(sheets.first().rows.last(),
                 (QStringList{u"E001"_s, u"张三"_s, u"办公室"_s, u"#10"_s, u"#0"_s, u"#10"_s, u"#0"_s}));
        QCOMPARE(sheets.at(1).rows.size(), 2); // the title and the header
    }

    // The dialog's choices: remembered on confirmation, kept by a cancelled dialog and by a
    // cancelled file choice; a remembered year whose records are gone shows the current year.
    void exportAllDialogRemembersItsChoices()
    {
        store({employee(u"E001"_s, u"张三"_s, QDate(2010, 1, 1))},
              {leave(u"E001"_s, u"事假"_s, QDate(2023, 5, 5), QDate(2023, 5, 5), 1),
               leave(u"E001"_s, u"事假"_s, QDate(2025, 5, 6), QDate(2025, 5, 6), 1)});
        openTab();
        pressExportAll();
        QWidget* dialog = exportAllDialog();
        QCOMPARE(offeredYears(dialog), (QStringList{u"2023"_s, u"2025"_s}));
        QCOMPARE(shownYear(dialog), u"2025"_s);
        QVERIFY(detailsTicked(dialog));
        answerExportAll(dialog, 2023, false, false); // cancelled: nothing remembered
        QCOMPARE(_tab->lastExportYear(), std::nullopt);
        QCOMPARE(_tab->exportIncludeDetails(), true);
        QCOMPARE(_chooser->requests, 0);

        pressExportAll();
        answerExportAll(exportAllDialog(), 2023, false, true); // then the file choice is cancelled
        QTRY_COMPARE(_chooser->requests, 1);
        QCOMPARE(_tab->lastExportYear(), 2023);
        QCOMPARE(_tab->exportIncludeDetails(), false);
        QCOMPARE(_tab->statusMessage(), QString());

        // Restoring the query's defaults keeps them.
        clickButton(button(u"resetQueryButton"_s));
        pressExportAll();
        dialog = exportAllDialog();
        QCOMPARE(shownYear(dialog), u"2023"_s);
        QVERIFY(!detailsTicked(dialog));
        answerExportAll(dialog, {}, {}, false);

        // The 2023 record is deleted and the lists reloaded.
        _files->exec(u"DELETE FROM leave_records WHERE start_date = ?"_s, {u"2023-05-05"_s});
        reload();
        pressExportAll();
        dialog = exportAllDialog();
        QCOMPARE(offeredYears(dialog), (QStringList{u"2025"_s}));
        QCOMPARE(shownYear(dialog), u"2025"_s);
        _chooser->path = outPath(u"全年.xlsx"_s);
        answerExportAll(dialog, {}, {}, true);
        QTRY_VERIFY(_tab->statusMessage().startsWith(u"全部员工数据导出成功："_s));
        QCOMPARE(readWorkbook(*_chooser->path).first().rows.at(1), (QStringList{u"统计年份"_s, u"#2025"_s}));
    }

    // A cancelled chooser writes and shows nothing and leaves the tab idle; a failing one
    // says so.
    void chooserCancelledOrFailing_data()
    {
        QTest::addColumn<QString>("failure"); // empty: the user cancels
        QTest::addColumn<QString>("message"); // empty: the search's stays
        QTest::addRow("cancelled") << QString() << QString();
        QTest::addRow("failing") << u"没有桌面"_s << u"文件选择失败：没有桌面"_s;
    }
    void chooserCancelledOrFailing()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        store({employee(u"E001"_s, u"张三"_s, QDate(2010, 1, 1))},
              {leave(u"E001"_s, u"事假"_s, QDate(2025, 5, 6), QDate(2025, 5, 6), 1)});
        openTab();
        search();
        if (message.isEmpty())
            message = _tab->statusMessage();
        if (!failure.isEmpty())
            _chooser->failure = failure;
        clickButton(button(u"exportResultsButton"_s));
        QCOMPARE(_chooser->requests, 1);
        QVERIFY(!_tab->isLoading());
        QCOMPARE(_tab->statusMessage(), message);
        pressExportAll();
        answerExportAll(exportAllDialog(), {}, {}, true);
        QTRY_COMPARE(_chooser->requests, 2);
        QVERIFY(!_tab->isLoading());
        QCOMPARE(_tab->statusMessage(), message);
    }

    // The tab is busy from the chosen file until the outcome shows: the query and both
    // export buttons stay disabled meanwhile.
    void busyUntilTheExportEnds()
    {
        store({employee(u"E001"_s, u"张三"_s, QDate(2010, 1, 1))},
              {leave(u"E001"_s, u"事假"_s, QDate(2025, 5, 6), QDate(2025, 5, 6), 1)});
        openTab();
        search(u"E001"_s);
        _chooser->path = outPath(u"a.xlsx"_s);
        clickButton(button(u"exportResultsButton"_s));
        bool busyThroughout = true;
        int looks = 0;
        QTRY_VERIFY([&] {
            if (_tab->statusMessage().startsWith(u"数据导出成功"_s))
                return true;
            ++looks;
            busyThroughout =
                busyThroughout && _tab->isLoading() && !button(u"exportResultsButton"_s)->isEnabled() &&
                !button(u"exportAllEmployeesButton"_s)->isEnabled() && !button(u"queryButton"_s)->isEnabled();
            return false;
        }());
        QVERIFY(looks > 0);
        QVERIFY(busyThroughout);
        QVERIFY(QFile::exists(*_chooser->path));
        QTRY_VERIFY(!_tab->isLoading());
        QVERIFY(button(u"exportResultsButton"_s)->isEnabled());
    }

    // A failure names its cause after "导出失败："; the file that was there stays as it was
    // and no temporary file is left.
    void failedExportKeepsTheTarget_data()
    {
        QTest::addColumn<bool>("deleteEmployee");
        QTest::addColumn<QString>("message");
        QTest::addRow("a reason longer than a cell takes")
            << false << u"导出失败：请假记录（ID 1，E001 姓名E001，2025-05-06）无法写入，"_s;
        QTest::addRow("the queried employee deleted meanwhile") << true << u"导出失败：员工不存在"_s;
    }
    void failedExportKeepsTheTarget()
    {
        QFETCH(bool, deleteEmployee);
        QFETCH(QString, message);
        LeaveRecord record = leave(u"E001"_s, u"事假"_s, QDate(2025, 5, 6), QDate(2025, 5, 6), 1);
        if (!deleteEmployee)
            record.reason = QString(32768, u'长');
        store({employee(u"E001"_s, u"张三"_s, QDate(2010, 1, 1))}, {record});
        openTab();
        search(u"E001"_s);
        if (deleteEmployee)
            wait(corvane::test::database().deleteEmployee(u"E001"_s));
        _chooser->path = outPath(u"旧的.xlsx"_s);
        QVERIFY(QDir().mkpath(QFileInfo(*_chooser->path).absolutePath()));
        writeWholeFile(*_chooser->path, QByteArrayLiteral("earlier workbook"));
        exportResults();
        QVERIFY2(_tab->statusMessage().startsWith(message), qPrintable(_tab->statusMessage()));
        QVERIFY(!statusIsSuccess());
        QCOMPARE(readWholeFile(*_chooser->path), QByteArrayLiteral("earlier workbook"));
        QCOMPARE(QDir(QFileInfo(*_chooser->path).absolutePath())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{u"旧的.xlsx"_s});
        QCOMPARE(QDir(_scratch->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

CORVANE_GUI_TEST_MAIN(TestQueryExports)
#include "test_query_exports.moc"
