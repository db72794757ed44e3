// The data-settings file: its rows and cells in both forms, and what a file reads as.

#include "core/csv.h"
#include "core/json.h"
#include "core/sample_file.h"
#include "exchange/data_settings_csv.h"

#include <QTest>

using corvane::Json;
using corvane::parseJson;
using namespace system_management;
using namespace Qt::StringLiterals;

namespace {

// Handed to the reader as today's date, which fixes the active flag of parental entries: an end of
// 2024-05-31 lies before it, 2099-12-31 after it.
const QDate kToday(2024, 6, 1);

// A constant clock makes the ids predictable. An imported entry's id is this number, "_" and a
// count, and each list of entries starts its count at 1.
qint64 fixedMs()
{
    return 1700000000000;
}

QByteArray file(const QString& text)
{
    return corvane::csv::utf8Bom() + text.toUtf8();
}

// Splits written bytes back into cells, so that a test can check one cell without spelling out the
// whole file.
corvane::csv::Rows rowsOf(const QByteArray& bytes)
{
    corvane::csv::Format format;
    // Cells may hold a bare LF, so just CR LF may end a row here, as in the files these tests read
    // and write.
    format.rowEndsAtCrLfOnly = true;
    return corvane::csv::read(corvane::csv::decodeUtf8(bytes, corvane::csv::Bom::Strip), format);
}

// Positions, identities and political status stay empty to show blank cells. The values are picked
// for their edge cases: an end moment that cannot be read, a reason with a bar, a comma and
// quotes, and remarks with a bar.
DataSettings oneOfEach()
{
    DataSettings s;
    s.departments = {u"办公室"_s};
    s.leaveTypes = {u"年假"_s};
    // Two weekdays against one entry of the other kinds force a second data row, whose other cells
    // must be blank.
    s.workdays = parseJson(u"{\"周一\":true,\"周六\":false}"_s);
    s.holidayRecords = parseJson(
        u"[{\"id\":\"1\",\"startDate\":\"2024-10-01\",\"endDate\":\"2024-10-07\",\"type\":\"休息日\",\"description\":\"国庆\"}]"_s);
    s.shiftFlexMemberIds = {u"007"_s};
    s.overtimeRecords = parseJson(
        u"[{\"id\":\"o\",\"employeeId\":\"E1\",\"employeeName\":\"张三\",\"startDateTime\":\"2024-05-01T18:00:00.000\",\"endDateTime\":\"bad\",\"overtimeDays\":1.0,\"compensatoryDays\":0.5,\"reason\":\"a|b, \\\"c\\\"\"}]"_s);
    s.parentalLeaveInfos = parseJson(
        u"[{\"id\":\"p\",\"employeeId\":\"E1\",\"employeeName\":\"张三\",\"childName\":\"小明\",\"birthDate\":\"2022-01-01\",\"startDate\":\"2022-01-01\",\"endDate\":\"2099-12-31\",\"quota\":\"10\",\"remarks\":\"x|y\",\"active\":true}]"_s);
    return s;
}

} // namespace

// A slot with a matching _data slot runs once for each row added there, and QFETCH picks up that
// row's columns by name, so the names must agree in both.
class TestDataSettingsCsv : public QObject {
    Q_OBJECT

private slots:
    void writesBothForms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("text");
        const QString header =
            u"部门,职位,身份,政治面貌,请假类型,工作日设置,放假调休,轮班/弹性工作人员,加(值)班记录,育儿假信息"_s;
        // The overtime cell has nine fields: id, name, start date and time, end date and time, two
        // day counts and the reason. The end "bad" leaves two of them empty. The comma in the
        // reason puts the whole cell in quotes and doubles the inner ones.
        QTest::addRow("export") << int(DataSettingsForm::Export)
                                << header +
                                       u"\r\n办公室,,,,年假,周一:工作日,2024-10-01至2024-10-07:休息日,007,"
                                       u"\"E1|张三|2024-05-01|18:00|||1.0|0.5|a／b, \"\"c\"\"\","
                                       u"E1|张三|小明|2022-01-01|2022-01-01|2099-12-31|10|x／y|是\r\n"
                                       u",,,,,周六:休息日,,,,"_s;
        // This form differs in two places: the reason keeps its "|" and the active flag is 1
        // instead of 是. The reason can keep its bar because it is the last field; the remarks are
        // followed by the flag, so their bar is still replaced.
        QTest::addRow("backup") << int(DataSettingsForm::Backup)
                                << header +
                                       u"\r\n办公室,,,,年假,周一:工作日,2024-10-01至2024-10-07:休息日,007,"
                                       u"\"E1|张三|2024-05-01|18:00|||1.0|0.5|a|b, \"\"c\"\"\","
                                       u"E1|张三|小明|2022-01-01|2022-01-01|2099-12-31|10|x／y|1\r\n"
                                       u",,,,,周六:休息日,,,,"_s;
    }
    void writesBothForms()
    {
        QFETCH(int, form);
        QFETCH(QString, text);
        // Whole files are compared, so the byte-order mark, the CR LF between rows and the lack of
        // a line end after the last row all count.
        QCOMPARE(dataSettingsCsv(oneOfEach(), DataSettingsForm(form)), file(text));
        if (DataSettingsForm(form) == DataSettingsForm::Export)
            QCOMPARE(corvane::test::sampleFile(u"data_settings_export.csv"_s), file(text));
        // Empty settings still give the header row, with no line end behind it.
        QCOMPARE(dataSettingsCsv({}, DataSettingsForm(form)), file(dataSettingsCsvHeader().join(u',')));
        QCOMPARE(dataSettingsCsvFileName(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))),
                 u"数据设置_20240305_080910.csv"_s);
    }

    // Entries of every shape give their fields' texts: numbers in JSON's form, absent and
    // null fields empty, a zoned or numeric moment as read, an array's or object's text.
    void entriesOfEveryShape_data()
    {
        QTest::addColumn<QString>("overtime");
        QTest::addColumn<QString>("overtimeItem");
        QTest::addColumn<QString>("parental");
        QTest::addColumn<QString>("parentalItem");
        // An active value of 1 is not the boolean true and gives 否. The number 1e20 comes out as
        // 1e+20.
        QTest::addRow("numbers")
            << u"{\"employeeId\":7,\"overtimeDays\":0.3,\"compensatoryDays\":2,\"reason\":true}"_s
            << u"7||||||0.3|2|true"_s << u"{\"quota\":1e20,\"employeeId\":-4.5,\"active\":1}"_s
            << u"-4.5||||||1e+20||否"_s;
        // Null and absent differ for the active flag: null gives 否 here, while entries without the
        // field give 是 in the rows below.
        QTest::addRow("absent, null and out of order")
            << u"{\"reason\":null,\"employeeName\":\"李\",\"employeeId\":null}"_s << u"|李|||||||"_s
            << u"{\"remarks\":\"r\",\"active\":null,\"employeeId\":\"E\"}"_s << u"E|||||||r|否"_s;
        // The expected date and time of the zoned moment come from readIsoMoment itself, which
        // spares the row an assumption about the time zone. Skipping 11 characters passes
        // "2024-05-01T", and the next 5 are hours and minutes. The number 20240502 reads as that
        // day at 00:00.
        QTest::addRow("moments of every form")
            << u"{\"startDateTime\":\"2024-05-01T18:00:00Z\",\"endDateTime\":20240502}"_s
            << QString(u"||"_s + corvane::readIsoMoment(u"2024-05-01T18:00:00Z"_s).dateText() + u'|' +
                       corvane::readIsoMoment(u"2024-05-01T18:00:00Z"_s).toText().mid(11, 5) +
                       u"|2024-05-02|00:00|||"_s)
            << u"{}"_s << u"||||||||是"_s;
        // The bar is replaced in the text of the reason's object but stays in the child's name.
        QTest::addRow("arrays and objects") << u"{\"employeeId\":[1,\"a\"],\"reason\":{\"k\":\"v|w\"}}"_s
                                            << u"[1,\"a\"]||||||||{\"k\":\"v／w\"}"_s
                                            << u"{\"childName\":[\"x|y\"]}"_s << u"||[\"x|y\"]||||||是"_s;
        // An entry that is no object still gives nine fields, eight bars in all, and its flag
        // counts as absent.
        QTest::addRow("not objects") << u"\"text\""_s << u"||||||||"_s << u"[1]"_s << u"||||||||是"_s;
        // A stored text that begins with a byte-order mark reads without it, as before.
        QTest::addRow("a byte-order mark in a text")
            << u"{\"employeeName\":\"\uFEFF张\",\"reason\":\"a|\uFEFF\"}"_s << u"|张|||||||a／\uFEFF"_s
            << u"{\"remarks\":\"\uFEFF|\"}"_s << u"|||||||／|是"_s;
        // One leading mark is dropped. The end moment has two, so one remains, the text cannot be
        // read and both end fields stay empty.
        QTest::addRow("a byte-order mark before a moment")
            << u"{\"startDateTime\":\"\uFEFF2024-05-01T18:00:00.000\",\"endDateTime\":\"\uFEFF\uFEFF2024-05-01T20:00\"}"_s
            << u"||2024-05-01|18:00|||||"_s << u"{}"_s << u"||||||||是"_s;
    }
    void entriesOfEveryShape()
    {
        QFETCH(QString, overtime);
        QFETCH(QString, overtimeItem);
        QFETCH(QString, parental);
        QFETCH(QString, parentalItem);
        DataSettings s;
        // The explicit array call keeps the parsed value as one entry, which matters for "[1]",
        // itself an array.
        s.overtimeRecords = Json::array({parseJson(overtime)});
        s.parentalLeaveInfos = Json::array({parseJson(parental)});
        const corvane::csv::Rows rows = rowsOf(dataSettingsCsv(s, DataSettingsForm::Export));
        QCOMPARE(rows.size(), 2);
        // Cells 8 and 9, counted from zero, are the overtime and parental columns of the header.
        QCOMPARE(rows[1].value(8), overtimeItem);
        QCOMPARE(rows[1].value(9), parentalItem);
    }

    void longestKindSetsTheRows()
    {
        DataSettings s;
        s.departments = {u"a"_s, u"b"_s, u"c"_s};
        // Twelve holidays against three departments: the longer list decides, giving twelve data
        // rows and the header, 13 in all.
        for (int day = 1; day <= 12; ++day)
            s.holidayRecords.push_back(
                Json{{"startDate", "2024-01-01"}, {"endDate", "2024-01-02"}, {"type", "工作日"}});
        const corvane::csv::Rows rows = rowsOf(dataSettingsCsv(s, DataSettingsForm::Export));
        QCOMPARE(rows.size(), 13);
        QCOMPARE(rows[3].first(), u"c"_s);
        // Row 3 holds the last department, so rows 4 to 12 exist for the holidays and must leave
        // this cell blank.
        for (int r = 4; r < 13; ++r)
            QVERIFY(rows[r].first().isEmpty());
    }

    // Each kind comes back from the backup form: ids new, member 007 as text, the overtime
    // moments joined by a blank, the reason's "|" kept, the description dropped.
    void backupReadsBack()
    {
        const DataSettingsCsvOutcome outcome =
            readDataSettingsCsv(dataSettingsCsv(oneOfEach(), DataSettingsForm::Backup), &fixedMs, kToday);
        QVERIFY(!outcome.refusal);
        const DataSettings& s = outcome.settings;
        QCOMPARE(s.departments, QStringList{u"办公室"_s});
        QCOMPARE(s.leaveTypes, QStringList{u"年假"_s});
        QCOMPARE(corvane::dumpJson(s.workdays), u"{\"周一\":true,\"周六\":false}"_s);
        QCOMPARE(
            corvane::dumpJson(s.holidayRecords),
            u"[{\"id\":\"1700000000000_1\",\"startDate\":\"2024-10-01\",\"endDate\":\"2024-10-07\",\"type\":\"休息日\",\"description\":\"\"}]"_s);
        QCOMPARE(s.shiftFlexMemberIds, QStringList{u"007"_s});
        // The start returns without seconds or "T", since the cell holds hours and minutes alone.
        // The end "bad" was written as empty fields and so returns as an empty text.
        QCOMPARE(
            corvane::dumpJson(s.overtimeRecords),
            u"[{\"id\":\"1700000000000_1\",\"employeeId\":\"E1\",\"employeeName\":\"张三\",\"startDateTime\":\"2024-05-01 18:00\",\"endDateTime\":\"\",\"overtimeDays\":1.0,\"compensatoryDays\":0.5,\"reason\":\"a|b, \\\"c\\\"\"}]"_s);
        // Reading does not turn the full-width bar back, so the remarks differ from the ones
        // written.
        QCOMPARE(
            corvane::dumpJson(s.parentalLeaveInfos),
            u"[{\"id\":\"1700000000000_1\",\"employeeId\":\"E1\",\"employeeName\":\"张三\",\"childName\":\"小明\",\"birthDate\":\"2022-01-01\",\"startDate\":\"2022-01-01\",\"endDate\":\"2099-12-31\",\"quota\":\"10\",\"remarks\":\"x／y\",\"active\":true}]"_s);
        // The message counts three kinds, although departments, leave types, workdays and holidays
        // were read as well.
        QCOMPARE(dataSettingsImportedText(s), u"数据设置导入成功（轮班/弹性:1，加(值)班:1，育儿假:1）"_s);
    }

    void readsFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // the refusal, or a summary of what was read
        QTest::addRow("no row") << QByteArray() << kDataSettingsCsvEmptyMessage;
        // Without CR LF the whole text is one row, with cells such as "职位\n办公室". It is refused
        // although its first cell is 部门.
        QTest::addRow("bare LF line ends: one header row with LFs")
            << file(u"部门,职位\n办公室,科员\n"_s) << kDataSettingsCsvFormatMessage;
        QTest::addRow("a leave-record file: no kind named")
            << file(u"导出时间,2024-06-01 10:00:00\r\n\r\n员工编号,姓名"_s) << kDataSettingsCsvFormatMessage;
        // Rows are numbered from 1 with the header included, so the second data row is row 3. One
        // bad date refuses the whole file, and month 13 is not carried into the next year.
        QTest::addRow("unreadable holiday date")
            << file(
                   u"部门,放假调休\r\n办公室,2024-10-01至2024-10-07:休息日\r\n,2024-13-45至2024-10-07:休息日"_s)
            << u"导入失败第 3 行的日期无法识别: 2024-13-45"_s;
        // Header and cells are trimmed and the blank row adds nothing, but a repeated department
        // is kept. The bare LF stays inside the last cell.
        QTest::addRow("部门 only; blanks and repeats")
            << file(u" 部门 \r\n 办公室 \r\n\r\n办公室\r\n财务\nX"_s) << u"办公室;办公室;财务\nX|0|0|0|0"_s;
    }
    void readsFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const DataSettingsCsvOutcome outcome = readDataSettingsCsv(bytes, &fixedMs, kToday);
        // Refusals and summaries share the expected column, so a file that is wrongly accepted or
        // refused fails on the differing text.
        if (outcome.refusal) {
            QCOMPARE(*outcome.refusal, expected);
            return;
        }
        const DataSettings& s = outcome.settings;
        QCOMPARE(s.departments.join(u';') + u'|' + QString::number(s.positions.size()) + u'|' +
                     QString::number(s.shiftFlexMemberIds.size()) + u'|' +
                     QString::number(s.overtimeRecords.size()) + u'|' +
                     QString::number(s.parentalLeaveInfos.size()),
                 expected);
    }
    // A description in brackets is taken, a ")" before "(" drops the cell, the overtime
    // reason keeps its "|", an entry past its end is inactive despite 是, an unreadable end
    // leaves the flag, a weekday met again takes the later value.
    void readsHandWrittenCells()
    {
        // The columns stand in another order than in a written file, so they have to be found by
        // their header names.
        const QByteArray bytes =
            file(u"放假调休,加(值)班记录,育儿假信息,工作日设置\r\n"
                 u"2024-10-01至2024-10-07:休息日(国庆节),E|n|||||x|2|a|b,E|n|c|b|s|2024-05-31|q|r|是,周一:"
                 u"工作日\r\n"
                 u"2024-10-01至2024-10-07:休息日)x(,too|few,E|n|c|b|s|bad|q|r|是,周一:休息日"_s);
        const DataSettings s = readDataSettingsCsv(bytes, &fixedMs, kToday).settings;
        QCOMPARE(s.holidayRecords.size(), size_t(1));
        QCOMPARE(corvane::jsonString(s.holidayRecords[0]["type"]), u"休息日"_s);
        QCOMPARE(corvane::jsonString(s.holidayRecords[0]["description"]), u"国庆节"_s);
        // "too|few" has two fields instead of nine and is dropped without refusing the file.
        QCOMPARE(s.overtimeRecords.size(), size_t(1));
        QCOMPARE(corvane::jsonString(s.overtimeRecords[0]["reason"]), u"a|b"_s);
        QCOMPARE(corvane::jsonString(s.overtimeRecords[0]["startDateTime"]), QString());
        // The day count "x" is no number and reads as 0, while the entry itself is kept.
        QCOMPARE(s.overtimeRecords[0]["overtimeDays"].get<double>(), 0.0);
        QCOMPARE(s.parentalLeaveInfos.size(), size_t(2));
        // The end 2024-05-31 is one day before kToday, which overrides the 是 in the cell.
        QCOMPARE(s.parentalLeaveInfos[0]["active"].get<bool>(), false);
        QCOMPARE(s.parentalLeaveInfos[1]["active"].get<bool>(), true);
        QCOMPARE(corvane::dumpJson(s.workdays), u"{\"周一\":false}"_s);
    }
};

// Runs the slots without a GUI application. The moc output is included below because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestDataSettingsCsv)
#include "test_data_settings_csv.moc"
