// The query tab's search without a widget: the days grammar, each filter at its bounds,
// the available years and the sort keys.

#include "core/record_fixtures.h"
#include "widgets/data_query/query_search_rules.h"
#include "widgets/data_query/query_search_rules_internal.h"

#include <QTest>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <stdexcept>
#include <vector>

using namespace data_query;
using corvane::test::leaveBetween;
using corvane::test::localMoment;

// Lets whole condition sets be a test data column; QTest::addColumn and QFETCH need a known
// meta-type.
Q_DECLARE_METATYPE(QueryConditions)

namespace {

// Identity and political status are the same for everyone, so only the four parameters tell two
// employees apart.
Employee employee(const QString& id, const QString& name, const QString& gender, const QString& position)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.gender = gender;
    e.position = position;
    e.identity = QStringLiteral("干部");
    e.politicalStatus = QStringLiteral("群众");
    return e;
}

// The results are positions in data.records(). Their order is kept, so comparing the ids checks
// the order of a result as well as its content.
QStringList idsOf(const QueryData& data, const std::vector<int>& results)
{
    QStringList ids;
    for (const int at : results)
        ids << data.records().at(at).id;
    return ids;
}

// Conditions with no filter set at all (the year filter off).
QueryConditions none()
{
    QueryConditions c;
    c.yearFilterEnabled = false;
    return c;
}

} // namespace

class TestQuerySearchRules final : public QObject {
    Q_OBJECT

private slots:
    // The texts cover an optional operator followed by a plain decimal number, which may be
    // negative. Blanks around either part are ignored, ideographic ones included, but digits and
    // operators must be half-width.
    void daysCondition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("days");
        QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 invalid
        QTest::addRow("bare number equals") << u"2"_s << 2.0 << 1;
        QTest::addRow("bare number differs") << u"2"_s << 2.5 << 0;
        QTest::addRow("blank after operator, above") << u"> 1.5"_s << 2.0 << 1;
        QTest::addRow("above excludes equal") << u"> 1.5"_s << 1.5 << 0;
        QTest::addRow("at least takes equal") << u">=1.5"_s << 1.5 << 1;
        // 1.5 - 1e-10 lies just below the bound and still passes, so rounding errors of that size
        // in stored days do not lose a record.
        QTest::addRow("at least within tolerance") << u">=1.5"_s << 1.5 - 1e-10 << 1;
        QTest::addRow("at most") << u"<=0.5"_s << 0.5 << 1;
        QTest::addRow("below") << u"<1"_s << 0.5 << 1;
        QTest::addRow("below excludes equal") << u"<1"_s << 1.0 << 0;
        QTest::addRow("equals operator") << u"=3"_s << 3.0 << 1;
        QTest::addRow("negative number") << u"-1"_s << -1.0 << 1;
        QTest::addRow("ideographic spaces") << QStringLiteral("\u3000>\u30003\u3000") << 4.0 << 1;
        QTest::addRow("letters") << u"abc"_s << 1.0 << -1;
        QTest::addRow("no digit before the point") << u".5"_s << 0.5 << -1;
        QTest::addRow("plus sign") << u"+2"_s << 2.0 << -1;
        // The days are 100, which 1e2 would equal, so the row shows that the notation itself is
        // refused and not that the numbers differ.
        QTest::addRow("exponent") << u"1e2"_s << 100.0 << -1;
        QTest::addRow("unit after the number") << u"3天"_s << 3.0 << -1;
        QTest::addRow("full-width digit") << QStringLiteral("\uFF13") << 3.0 << -1;
        QTest::addRow("full-width operator") << QStringLiteral("\uFF1E3") << 4.0 << -1;
        QTest::addRow("two operators") << u">>3"_s << 4.0 << -1;
    }
    void daysCondition()
    {
        QFETCH(QString, text);
        QFETCH(double, days);
        QFETCH(int, expected);
        // An invalid text is reported in two ways that must agree: the parser returns nothing, and
        // the evaluation throws.
        if (expected < 0) {
            QVERIFY(!parseDaysCondition(text));
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, _evaluateNumericCondition(text, days));
        } else {
            QCOMPARE(_evaluateNumericCondition(text, days), expected == 1);
        }
    }

    // Most rows change one condition and list the ids that must remain, in loaded order. The
    // records, defined in filters(), lie around the range from s to e, 10 to 20 March 2024, so
    // that each bound has a record on it or next to it.
    void filters_data()
    {
        QTest::addColumn<QueryConditions>("conditions");
        QTest::addColumn<QStringList>("expected");
        const QDate s(2024, 3, 10);
        const QDate e(2024, 3, 20);
        // Starts from no filter at all, so the row's result comes from its own change alone. The
        // change runs at once, which lets the rows below capture s and e by reference.
        const auto with = [](auto change) {
            QueryConditions c = none();
            change(c);
            return c;
        };
        QTest::addRow("nothing set finds all")
            << none() << QStringList{u"inS"_s,   u"endS"_s,    u"endBefore"_s, u"startE"_s,
                                     u"cover"_s, u"partial"_s, u"gone"_s,      u"y23"_s};
        // The blanks around the text are dropped and case is ignored, so " ab " finds AB1. The
        // name filter in the next row does not ignore case.
        QTest::addRow("lower-case id finds capitals")
            << with([](QueryConditions& c) { c.employeeIdText = QStringLiteral(" ab "); })
            << QStringList{u"inS"_s, u"endS"_s, u"endBefore"_s, u"startE"_s, u"cover"_s, u"partial"_s};
        QTest::addRow("name is case-sensitive")
            << with([](QueryConditions& c) { c.employeeNameText = QStringLiteral("zhang"); })
            << QStringList{};
        QTest::addRow("name contains")
            << with([](QueryConditions& c) { c.employeeNameText = QStringLiteral("Zha"); })
            << QStringList{u"inS"_s, u"endS"_s, u"endBefore"_s, u"startE"_s, u"cover"_s, u"partial"_s};
        QTest::addRow("leave type") << with([](QueryConditions& c) {
            c.selectedLeaveType = QStringLiteral("年假");
        }) << QStringList{u"y23"_s};
        QTest::addRow("empty leave type is no condition")
            << with([](QueryConditions& c) { c.selectedLeaveType = QString(); })
            << QStringList{u"inS"_s,   u"endS"_s,    u"endBefore"_s, u"startE"_s,
                           u"cover"_s, u"partial"_s, u"gone"_s,      u"y23"_s};
        // The position is read from the employee list, not from the record. X9 is not in that
        // list, so `gone` has no position to match, and y23 belongs to C2, a 主任.
        QTest::addRow("position excludes a deleted employee's record")
            << with([](QueryConditions& c) { c.selectedPosition = QStringLiteral("科员"); })
            << QStringList{u"inS"_s, u"endS"_s, u"endBefore"_s, u"startE"_s, u"cover"_s, u"partial"_s};
        QTest::addRow("gender of the other employee")
            << with([](QueryConditions& c) { c.selectedGender = QStringLiteral("女"); })
            << QStringList{u"y23"_s};
        // Keeps records that end on or after 10 March: endS ends on that day and stays, endBefore
        // ends on the 9th and goes, and y23 ended in January.
        QTest::addRow("only a start: a record ending on it")
            << with([&](QueryConditions& c) { c.queryStartDate = s; })
            << QStringList{u"inS"_s, u"endS"_s, u"startE"_s, u"cover"_s, u"partial"_s, u"gone"_s};
        // Keeps records that start on or before 20 March: startE starts on that day and stays,
        // while `gone` starts on 1 April.
        QTest::addRow("only an end: a record starting on it")
            << with([&](QueryConditions& c) { c.queryEndDate = e; })
            << QStringList{u"inS"_s,   u"endS"_s,    u"endBefore"_s, u"startE"_s,
                           u"cover"_s, u"partial"_s, u"y23"_s};
        // Both bounds together keep what passes each of the two rows above: `gone` fails at the
        // end, endBefore and y23 at the start.
        QTest::addRow("both, overlapping") << with([&](QueryConditions& c) {
            c.queryStartDate = s;
            c.queryEndDate = e;
        }) << QStringList{u"inS"_s, u"endS"_s, u"startE"_s, u"cover"_s, u"partial"_s};
        // A strict match spans the whole range and need not lie within it. inS runs exactly from
        // the 10th to the 20th and cover from the 9th to the 21st, so both stay; partial ends on
        // the 11th and goes.
        QTest::addRow("both, strict") << with([&](QueryConditions& c) {
            c.queryStartDate = s;
            c.queryEndDate = e;
            c.strictRangeMatch = true;
        }) << QStringList{u"inS"_s, u"cover"_s};
        // y23 runs from 29 December 2023 to 2 January 2024 and is found by its start year; the
        // others lie wholly in 2024.
        QTest::addRow("year filter: start year to end year") << with([](QueryConditions& c) {
            c.yearFilterEnabled = true;
            c.selectedYears = {2023};
        }) << QStringList{u"y23"_s};
        QTest::addRow("year filter ticked without years filters nothing")
            << with([](QueryConditions& c) { c.yearFilterEnabled = true; })
            << QStringList{u"inS"_s,   u"endS"_s,    u"endBefore"_s, u"startE"_s,
                           u"cover"_s, u"partial"_s, u"gone"_s,      u"y23"_s};
        // y23 with exactly 3 days is kept, partial with 2.5 is not.
        QTest::addRow("days") << with([](QueryConditions& c) { c.daysConditionText = QStringLiteral(">=3"); })
                              << QStringList{u"startE"_s, u"cover"_s, u"gone"_s, u"y23"_s};
        // The id is compared with the record's own, so X9 is found although no such employee
        // exists. startE also has 4 days but belongs to AB1.
        QTest::addRow("deleted employee's record by id and days") << with([](QueryConditions& c) {
            c.employeeIdText = QStringLiteral("x9");
            c.daysConditionText = QStringLiteral("4");
        }) << QStringList{u"gone"_s};
    }
    void filters()
    {
        QFETCH(QueryConditions, conditions);
        QFETCH(QStringList, expected);
        // X9 is left out of the employees on purpose: its record stands for one whose employee has
        // been deleted.
        const QueryData data(
            {employee(QStringLiteral("AB1"), QStringLiteral("Zhang"), QStringLiteral("男"),
                      QStringLiteral("科员")),
             employee(QStringLiteral("C2"), QStringLiteral("李娜"), QStringLiteral("女"),
                      QStringLiteral("主任"))},
            {leaveBetween(u"inS"_s, u"AB1"_s, u"Zhang"_s, {2024, 3, 10}, {2024, 3, 20}, 1),
             leaveBetween(u"endS"_s, u"AB1"_s, u"Zhang"_s, {2024, 3, 7}, {2024, 3, 10}, 2),
             leaveBetween(u"endBefore"_s, u"AB1"_s, u"Zhang"_s, {2024, 3, 7}, {2024, 3, 9}, 2),
             leaveBetween(u"startE"_s, u"AB1"_s, u"Zhang"_s, {2024, 3, 20}, {2024, 3, 25}, 4),
             leaveBetween(u"cover"_s, u"AB1"_s, u"Zhang"_s, {2024, 3, 9}, {2024, 3, 21}, 9),
             leaveBetween(u"partial"_s, u"AB1"_s, u"Zhang"_s, {2024, 3, 9}, {2024, 3, 11}, 2.5),
             leaveBetween(u"gone"_s, u"X9"_s, u"王五"_s, {2024, 4, 1}, {2024, 4, 4}, 4),
             leaveBetween(u"y23"_s, u"C2"_s, u"李娜"_s, {2023, 12, 29}, {2024, 1, 2}, 3,
                          QStringLiteral("年假"))});
        const SearchOutcome outcome = performSearch(data, conditions);
        QCOMPARE(outcome.kind, SearchOutcome::Found);
        QCOMPARE(idsOf(data, outcome.results), expected);
        // The count in the message is taken from the expected list, so it is checked apart from
        // the results' own size.
        QCOMPARE(outcome.message(), foundMessage(expected.size()));
    }

    void outcomeMessages()
    {
        const QueryData data({}, {leaveBetween(u"a"_s, u"1"_s, u"甲"_s, {2024, 1, 2}, {2024, 1, 2}, 1),
                                  leaveBetween(u"b"_s, u"2"_s, u"乙"_s, {2024, 1, 3}, {2024, 1, 3}, 2)});
        QueryConditions c = none();
        // The start lies one day after the end. The search refuses such a range with an outcome of
        // its own instead of finding nothing.
        c.queryStartDate = QDate(2024, 2, 1);
        c.queryEndDate = QDate(2024, 1, 31);
        const SearchOutcome refused = performSearch(data, c);
        QCOMPARE(refused.kind, SearchOutcome::DateOrderError);
        QCOMPARE(refused.message(), kDateOrderError);
        QVERIFY(!refused.isSuccess());

        // An invalid condition drops the days filter once a record reaches it...
        c = none();
        // The message below quotes the condition without its blanks, as abc.
        c.daysConditionText = QStringLiteral(" abc ");
        const SearchOutcome invalid = performSearch(data, c);
        QCOMPARE(idsOf(data, invalid.results), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(invalid.message(), QStringLiteral("请休假天数条件无效：abc"));
        QVERIFY(!invalid.isSuccess());
        // ...and says nothing when the other filters left no record.
        c.employeeIdText = QStringLiteral("nobody");
        const SearchOutcome empty = performSearch(data, c);
        QCOMPARE(empty.message(), QStringLiteral("查询完成，共找到 0 条记录"));
        QVERIFY(empty.isSuccess());
    }

    // A record counts for 2025 when the year lies between its start year and its end year, both
    // included. `in` only reaches into 2025 and `spans` neither starts nor ends there, yet both
    // are found; `before` ends on the last day of 2024 and `after` starts on the first of 2026.
    void defaultsFindTheCurrentYear()
    {
        const QueryData data({},
                             {leaveBetween(u"in"_s, u"1"_s, u"甲"_s, {2024, 12, 30}, {2025, 1, 2}, 2),
                              leaveBetween(u"spans"_s, u"1"_s, u"甲"_s, {2023, 12, 1}, {2026, 1, 1}, 2),
                              leaveBetween(u"before"_s, u"1"_s, u"甲"_s, {2024, 12, 30}, {2024, 12, 31}, 2),
                              leaveBetween(u"after"_s, u"1"_s, u"甲"_s, {2026, 1, 1}, {2026, 1, 1}, 1)});
        const SearchOutcome outcome = performSearch(data, QueryConditions::defaults(2025));
        QCOMPARE(idsOf(data, outcome.results), (QStringList{u"in"_s, u"spans"_s}));
    }

    void availableYears()
    {
        // The year passed in is used only when there are no records; below, 2025 is not added to
        // the years found.
        QCOMPARE(QueryData().availableYears(2025), QList<int>{2025});
        const QueryData data({}, {leaveBetween(u"a"_s, u"1"_s, u"甲"_s, {2021, 12, 30}, {2024, 1, 2}, 2),
                                  leaveBetween(u"b"_s, u"1"_s, u"甲"_s, {2019, 5, 1}, {2019, 5, 1}, 1)});
        // Start and end years are both offered, each once and in ascending order: 2021 and 2024
        // from a, 2019 from b. A search for 2022 would still match a, though the list does not
        // offer it.
        QCOMPARE(data.availableYears(2025), (QList<int>{2019, 2021, 2024})); // no years in between
    }

    void sorting_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        // Ties keep the loaded order in both directions.
        QTest::addRow("days ascending") << 7 << true << QStringList{u"half"_s, u"one"_s, u"b"_s, u"c"_s};
        // b and c both have 2 days and b was loaded first, so it leads here as well. Reversing the
        // ascending result would put c first.
        QTest::addRow("days descending") << 7 << false << QStringList{u"b"_s, u"c"_s, u"one"_s, u"half"_s};
        // one and b start on the same day, one in the afternoon and b in the morning. If the
        // period counted, b would come first; as a tie they keep the loaded order.
        QTest::addRow("start date ignores the period")
            << 5 << true << QStringList{u"one"_s, u"b"_s, u"half"_s, u"c"_s};
        // The change time is the edit time, or the creation time when there was no edit: half 1
        // May, one 6 May, b 1 June although created in January. c has neither.
        QTest::addRow("change time: none first")
            << 13 << true << QStringList{u"c"_s, u"half"_s, u"one"_s, u"b"_s};
        QTest::addRow("change time newest first")
            << 13 << false << QStringList{u"b"_s, u"one"_s, u"half"_s, u"c"_s};
        // half has no editor and c an empty one. The two count as equal and keep the loaded order,
        // ahead of li and zhao.
        QTest::addRow("editor: none first") << 12 << true << QStringList{u"half"_s, u"c"_s, u"one"_s, u"b"_s};
        // Bo is a prefix of Bob, capital B comes before small b, and 李 has a higher code than any
        // Latin letter.
        QTest::addRow("names by code units") << 1 << true << QStringList{u"half"_s, u"one"_s, u"b"_s, u"c"_s};
        // half carries the id e1 and still gets the position of E1, so it ties with one and b. c
        // belongs to nobody and comes first.
        QTest::addRow("position of the case-blind employee")
            << 8 << true << QStringList{u"c"_s, u"one"_s, u"half"_s, u"b"_s};
    }
    void sorting()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        Employee boss =
            employee(QStringLiteral("E1"), QStringLiteral("a"), QStringLiteral("男"), QStringLiteral("主任"));
        LeaveRecord one = leaveBetween(u"one"_s, u"E1"_s, u"Bob"_s, {2024, 5, 6}, {2024, 5, 6}, 1);
        one.startPeriod = QStringLiteral("下午");
        one.editedBy = QStringLiteral("li");
        one.editedAt = localMoment(2024, 5, 6, 9);
        LeaveRecord half = leaveBetween(u"half"_s, u"e1"_s, u"Bo"_s, {2024, 5, 7}, {2024, 5, 7}, 0.5);
        half.createdAt = localMoment(2024, 5, 1, 9);
        LeaveRecord b = leaveBetween(u"b"_s, u"E1"_s, u"bob"_s, {2024, 5, 6}, {2024, 5, 6}, 2);
        b.startPeriod = QStringLiteral("上午");
        b.editedBy = QStringLiteral("zhao");
        b.createdAt = localMoment(2024, 1, 1);
        b.editedAt = localMoment(2024, 6, 1);
        LeaveRecord c = leaveBetween(u"c"_s, u"Z"_s, u"李"_s, {2024, 5, 8}, {2024, 5, 8}, 2);
        c.editedBy = QString();
        const QueryData data({boss}, {one, half, b, c});
        // Starts in loaded order, which is what ties are expected to keep.
        std::vector<int> results{0, 1, 2, 3};
        sortResults(data, results, column, ascending);
        QCOMPARE(idsOf(data, results), expected);
        // The row's employee needs the exact id; the sort's employee does not.
        QCOMPARE(data.rowEmployee(1), -1);
        QCOMPARE(data.sortEmployee(1), 0);
    }

    // A load large enough to be filled by several threads: each record's look-ups and the
    // change times' ranks (mostly newest first, some edited later, one without a time early
    // on, ties) as a plain walk and a plain sort give them.
    void largeLoadLookUpsAndRanks()
    {
        // The second id is in lower case while the records below write E2, so the exact look-up
        // and the case-blind one give different answers for it.
        const QList<Employee> staff{employee(u"E1"_s, u"甲"_s, u"男"_s, u"主任"_s),
                                    employee(u"e2"_s, u"乙"_s, u"女"_s, u"科员"_s)};
        QList<LeaveRecord> records;
        // One start day for each record takes the dates from 1895 into 2223, and ranges of up to
        // four days make some records end in the year after they start.
        const QDate first(1895, 1, 1);
        // Two ids over the same characters, of different lengths.
        static const char16_t sharedCharacters[] = u"E2X";
        for (int at = 0; at < 120000; ++at) {
            QString id = at % 3 == 0 ? u"E1"_s : at % 3 == 1 ? u"E2"_s : u"X%1"_s.arg(at % 7);
            // Both strings point at the same static characters without copying them and differ
            // only in length. A look-up that compared addresses alone would take E2X for E2.
            if (at % 11 == 4 || at % 11 == 5)
                id = QString::fromRawData(reinterpret_cast<const QChar*>(sharedCharacters),
                                          at % 11 == 4 ? 3 : 2);
            const QDate day = first.addDays(at);
            LeaveRecord r = leaveBetween(QString::number(at), id, u"某"_s, day, day.addDays(at % 4), 1);
            if (at == 10)
                r.startDate = corvane::Moment();                    // no date: no year
            // The division drops the fraction, so records 0 and 1 get the same day, 2 and 3 the
            // day before, and so on.
            r.createdAt = localMoment(2030, 1, 1).addDays(-at / 2); // ties in pairs
            // An edit replaces the creation time as the sort key. Only 97 different days are used,
            // which adds many more ties.
            if (at % 10 == 3)
                r.editedAt = localMoment(2031, 1, 1).addDays(at % 97);
            if (at == 5)
                r.createdAt.reset();
            records.append(r);
        }
        const QueryData data(staff, records);
        for (qsizetype at = 0; at < records.size(); ++at) {
            const LeaveRecord& r = records.at(at);
            QCOMPARE(data.lowerId(at), r.employeeId.toLower());
            QCOMPARE(data.rowEmployee(at), r.employeeId == u"E1"_s ? 0 : -1);
            // For an id E2 the row look-up above gives -1 and this one gives 1, the position of e2
            // in the staff list.
            QCOMPARE(data.sortEmployee(at), r.employeeId == u"E1"_s ? 0 : r.employeeId == u"E2"_s ? 1 : -1);
            QCOMPARE(data.startDay(at), r.startDate.date().toJulianDay());
            QCOMPARE(data.endDay(at), r.endDate.date().toJulianDay());
            // Record 10 has no start date; the year of an invalid QDate is 0, and the look-up must
            // give the same.
            QCOMPARE(data.startYear(at), r.startDate.date().year());
            QCOMPARE(data.endYear(at), r.endDate.date().year());
        }
        const auto times = data.sortKeys(13);
        std::vector<double> seen;
        for (const LeaveRecord& r : records) {
            // Record 5 has no time and counts as 1 January 1900. The creation times reach back to
            // 1865, so it ranks among them and not at the front.
            const corvane::Moment m =
                r.editedAt ? *r.editedAt : r.createdAt.value_or(localMoment(1900, 1, 1));
            // A double holds whole microseconds exactly up to 2^53, about 285 years either side of
            // 1970, so these times lose nothing.
            seen.push_back(double(m.toUsecsSinceEpoch()));
        }
        std::vector<double> distinct = seen;
        std::sort(distinct.begin(), distinct.end());
        // unique() drops only neighbouring duplicates, so the sort must come first. A rank is then
        // the position among the distinct values: times 5, 3, 5 give 3, 5 and the ranks 1, 0, 1.
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        QCOMPARE(times->distinct, quint32(distinct.size()));
        for (size_t at = 0; at < seen.size(); ++at) {
            const auto rank = std::lower_bound(distinct.begin(), distinct.end(), seen[at]) - distinct.begin();
            QCOMPARE(times->ranks[at], quint32(rank));
        }
        // The same keys built beside the look-ups, as a load whose records come first builds them.
        const QueryData beside(records, 13);
        QCOMPARE(beside.sortKeys(13)->ranks, times->ranks);
        QCOMPARE(beside.startYear(11), data.startYear(11));
    }

    void employeesTakenAfterTheRecords()
    {
        // A load that reads its records first: the employees taken afterwards give the same
        // look-ups as both at once, and keys of an employee's column built before them are
        // built again.
        const QList<Employee> staff{employee(u"E1"_s, u"甲"_s, u"女"_s, u"主任"_s),
                                    employee(u"e2"_s, u"乙"_s, u"男"_s, u"科员"_s)};
        QList<LeaveRecord> records;
        for (const QString& id : {u"E2"_s, u"E1"_s, u"X"_s, u"e2"_s})
            records.append(leaveBetween(id, id, u"某"_s, {2024, 3, 1}, {2024, 3, 1}, 1));
        QueryData later(records);
        QCOMPARE(later.rowEmployee(0), -1);
        // Besides checking the value, this call builds the column's keys before the employees
        // arrive, which is the case the comparison after takeEmployees() needs.
        QCOMPARE(later.sortKeys(2)->distinct, quint32(1)); // 性别: no employee, all alike
        later.takeEmployees(staff);
        const QueryData atOnce(staff, records);
        for (qsizetype at = 0; at < records.size(); ++at) {
            QCOMPARE(later.rowEmployee(at), atOnce.rowEmployee(at));
            QCOMPARE(later.sortEmployee(at), atOnce.sortEmployee(at));
            QCOMPARE(later.lowerId(at), atOnce.lowerId(at));
        }
        QCOMPARE(later.employeeIndex(u"e2"_s), 1);
        QCOMPARE(later.sortKeys(2)->ranks, atOnce.sortKeys(2)->ranks);
        // No employee ranks 0, then 女 before 男 by code unit. The records E2, E1, X and e2
        // therefore get 2, 1, 0 and 2, with E2 finding e2 regardless of case.
        QCOMPARE(later.sortKeys(2)->ranks, (std::vector<quint32>{2, 1, 0, 2}));
    }

    void headerClicks()
    {
        // A click on another column starts ascending, whatever the direction was before; a click
        // on the same column turns the direction round.
        QCOMPARE(ascendingAfterClick(13, false, 7), true);
        QCOMPARE(ascendingAfterClick(7, true, 7), false);
        QCOMPARE(ascendingAfterClick(7, false, 7), true);
    }
};

QTEST_GUILESS_MAIN(TestQuerySearchRules)
#include "test_query_search_rules.moc"
