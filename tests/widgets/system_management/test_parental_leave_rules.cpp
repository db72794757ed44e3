// The parental-leave entitlements as the dialog builds, repairs and lists them. Runs under
// TZ=Europe/Berlin (set by the test registration): 31 March 2024 is a 23-hour day there.

#include "core/errors.h"
#include "core/json.h"
#include "services/parental_entitlement.h"
#include "widgets/system_management/parental_leave_rules.h"

#include <QTest>

using corvane::parseJson;
using namespace system_management;
using namespace Qt::StringLiterals;

namespace {

// 1709539200000 ms is 4 March 2024, 08:00 UTC and 09:00 in Berlin, so the instant and the day
// below agree. Ids are built from this number, which is why it reappears as text in the expected
// JSON.
constexpr qint64 nowMs = 1709539200000;
const QDate today(2024, 3, 4);

// Entries come from stored JSON rather than setters, so a key can be missing, null or of another
// type, as it can in saved data.
QList<ParentalLeaveInfo> infos(const QString& json)
{
    return ParentalLeaveInfo::listFromJson(parseJson(json));
}

// Comparing the serialized list checks key order and value types along with the values, and keys
// the rules do not know.
QString dump(const QList<ParentalLeaveInfo>& list)
{
    return QString::fromStdString(ParentalLeaveInfo::listToJson(list).dump());
}

// Texts of the form: "id|name|child|birth|end|quota|remarks".
ParentalForm form(const QString& texts)
{
    // Empty parts are kept by the split, so each "|" holds a position: "E1|张三||2021-04-01|||" has
    // an empty child and the birth date fourth. Parts beyond the end read as empty texts through
    // value().
    const QStringList t = texts.split(u'|');
    return {t.value(0), t.value(1), t.value(2), t.value(3), t.value(4), t.value(5), t.value(6)};
}

// The entry's JSON, or the refusal when there is none.
QString outcome(const ParentalChange& change)
{
    // A table can hold both kinds of result in one text column this way, since an entry's JSON
    // starts with a brace and the refusals are plain sentences.
    return change.entry ? QString::fromStdString(change.entry->json().dump()) : change.refusal;
}

} // namespace

// Qt Test runs initTestCase first and skips the other tests if it fails. Every other slot runs
// once per row of the slot named like it with _data added, or once if there is none, so the two
// names must be changed together.
class TestParentalLeaveRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Without the zone the Berlin case below would pass without showing anything.
        QCOMPARE(QDate(2024, 3, 31).startOfDay().secsTo(QDate(2024, 4, 1).startOfDay()), 23 * 3600);
    }

    void defaultEndDate_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("end"); // "" when the birth date cannot be read
        QTest::addRow("a day before the same day") << u"2021-05-10"_s << u"2024-05-09"_s;
        // Three years on, 29 February 2023 does not exist. Rolling over gives 1 March and, less a
        // day, 28 February. QDate::addYears would clamp to 28 February instead and end a day
        // early, on the 27th.
        QTest::addRow("29 February rolls over to 1 March") << u"2020-02-29"_s << u"2023-02-28"_s;
        QTest::addRow("into a leap February") << u"2021-03-01"_s << u"2024-02-29"_s;
        QTest::addRow("end of year") << u"2023-12-31"_s << u"2026-12-30"_s;
        // Three years on is 1 April 2024. Going back 24 hours from that midnight would land at
        // 23:00 on 30 March, because the 31st has 23 hours; the day has to be taken off by the
        // calendar.
        QTest::addRow("the day before a 23-hour day's morrow") << u"2021-04-01"_s << u"2024-03-31"_s;
        QTest::addRow("lenient birth date") << u" 2021-4-1 "_s << u"2024-03-31"_s;
        // Month 13 of 2021 counts on into January 2022; three years later is 1 January 2025, and
        // the day before it is 31 December 2024.
        QTest::addRow("month 13 of a birth year") << u"2021-13-01"_s << u"2024-12-31"_s;
        QTest::addRow("slashes") << u"2021/04/01"_s << QString();
        QTest::addRow("no date") << u"abc"_s << QString();
    }
    void defaultEndDate()
    {
        QFETCH(QString, birth);
        QFETCH(QString, end);
        // An empty end marks the rows that must throw. The message has to quote the birth text
        // exactly as typed, since the add and save refusals show it to the user.
        if (end.isEmpty()) {
            try {
                defaultParentalEndText(birth);
                QFAIL("an unreadable birth date gave an end");
            } catch (const corvane::FormatError& error) {
                QCOMPARE(error.message(), u"无法识别的日期格式: "_s + birth);
            }
            return;
        }
        QCOMPARE(defaultParentalEndText(birth), end);
    }

    void loadRepair_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("repaired"); // "" when nothing changes
        // The end date itself still belongs to the leave: an entry expires only once the day is
        // later than its end, as the next row shows with 5 March.
        QTest::addRow("ending today is not expired")
            << uR"([{"id":"1","endDate":"2024-03-04","active":true}])"_s << today << QString();
        QTest::addRow("expired after midnight")
            << uR"([{"id":"1","endDate":"2024-03-04","active":true}])"_s << today.addDays(1)
            << uR"([{"id":"1","endDate":"2024-03-04","active":false}])"_s;
        // The end is read leniently for the comparison only. Its text, blanks included, is written
        // back untouched, and just the flag changes.
        QTest::addRow("expired by a lenient end")
            << uR"([{"id":"1","endDate":" 2024-3-3 ","active":true}])"_s << today
            << uR"([{"id":"1","endDate":" 2024-3-3 ","active":false}])"_s;
        QTest::addRow("unreadable, empty or missing ends never expire")
            << uR"([{"id":"1","endDate":"2024/01/05","active":true},{"id":"2","endDate":"","active":true},)"
               uR"({"id":"3","active":true},{"id":"4","endDate":20240105,"active":true}])"_s
            << today << QString();
        // Repair works in one direction: it switches expired entries off and does not switch
        // entries back on because their end lies ahead.
        QTest::addRow("an inactive entry ending later stays inactive")
            << uR"([{"id":"1","endDate":"2030-01-01","active":false}])"_s << today << QString();
        // The suffix counts ids handed out, not list positions: the fourth entry gets _2 because
        // the third keeps its 7. A missing id is added after the entry's own keys, while a null or
        // empty one is replaced where it stands.
        QTest::addRow("missing, null and empty ids get new ones; a number is an id")
            << uR"([{"employeeId":"E1","active":true},{"id":null,"active":true},{"id":7,"active":true},)"
               uR"({"id":"","active":false}])"_s
            << today
            << uR"([{"employeeId":"E1","active":true,"id":"1709539200000_0"},{"id":"1709539200000_1","active":true},)"
               uR"({"id":7,"active":true},{"id":"1709539200000_2","active":false}])"_s;
    }
    void loadRepair()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, day);
        QFETCH(QString, repaired);
        QList<ParentalLeaveInfo> list = infos(stored);
        // The return value tells the caller whether anything changed, so it must be false for
        // every row whose repaired text is empty.
        QCOMPARE(repairParentalLeaveInfos(list, nowMs, day), !repaired.isEmpty());
        // Parsing and dumping the expected text gives both sides the same spacing. When nothing is
        // to be repaired, the list must still equal what was stored.
        QCOMPARE(dump(list),
                 QString::fromStdString(parseJson(repaired.isEmpty() ? stored : repaired).dump()));
    }

    void addition_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result"); // the entry's JSON, or the refusal
        // The id is the bare millisecond count, without the suffix that repaired entries get. The
        // default end, 31 March 2024, is after today, so the entry starts active.
        QTest::addRow("trimmed texts, default end, start at birth")
            << u" E1 | 张三 | 小明 |2021-04-01|| 10 | 备注 "_s
            << uR"({"id":"1709539200000","employeeId":"E1","employeeName":"张三","childName":"小明",)"
               uR"("birthDate":"2021-04-01","startDate":"2021-04-01","endDate":"2024-03-31","quota":"10.0",)"
               uR"("remarks":"备注","active":true})"_s;
        // 3 March is one day before today. A past end is accepted rather than refused, and only
        // decides the active flag.
        QTest::addRow("an end already past gives an inactive entry")
            << u"E1|张三||2020-01-01|2024-03-03|7.5|"_s
            << uR"({"id":"1709539200000","employeeId":"E1","employeeName":"张三","childName":"",)"
               uR"("birthDate":"2020-01-01","startDate":"2020-01-01","endDate":"2024-03-03","quota":"7.5",)"
               uR"("remarks":"","active":false})"_s;
        QTest::addRow("name without id") << u"|张三||2021-04-01|||"_s << u"请填写员工编号和姓名"_s;
        // The name here is a single blank, which counts as empty after trimming.
        QTest::addRow("id without name") << u"E1| ||2021-04-01|||"_s << u"请填写员工编号和姓名"_s;
        QTest::addRow("no birth date") << u"E1|张三||||10|"_s << u"请填写出生日期"_s;
        QTest::addRow("negative quota") << u"E1|张三||2021-04-01||-1|"_s << u"额度必须为非负数"_s;
        // With no end typed, the default has to be computed from the birth date. The format error
        // from that step comes back as a refusal with a prefix instead of escaping as an
        // exception.
        QTest::addRow("unreadable birth date without an end")
            << u"E1|张三||2021/04/01|||"_s << u"添加失败: 无法识别的日期格式: 2021/04/01"_s;
    }
    void addition()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QCOMPARE(outcome(parentalAddition(form(typed), nowMs, today)), result);
    }

    void quotaText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addRow("empty") << QString() << u"0.0"_s;
        // Text that is no number is stored as zero, whereas a readable negative number is refused,
        // as the table for additions shows.
        QTest::addRow("not a number") << u"abc"_s << u"0.0"_s;
        QTest::addRow("infinity is no number") << u"inf"_s << u"0.0"_s;
        QTest::addRow("too large is no number") << u"1e999"_s << u"0.0"_s;
        // Negative zero passes the check for negative numbers, but must not keep its sign in the
        // stored text.
        QTest::addRow("negative zero") << u"-0"_s << u"0.0"_s;
        QTest::addRow("whole") << u"10"_s << u"10.0"_s;
        QTest::addRow("half") << u"7.5"_s << u"7.5"_s;
    }
    void quotaText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // All other fields are valid, so the quota alone decides the result. The closing bar
        // leaves the remarks empty.
        const ParentalChange change =
            parentalAddition(form(u"E1|张三||2021-04-01||"_s + typed + u'|'), nowMs, today);
        // Without this check a refusal would make the next line dereference an empty optional.
        QVERIFY(change.entry);
        QCOMPARE(change.entry->quota(), stored);
    }

    void update_data()
    {
        QTest::addColumn<QString>("editing"); // "-" for not editing
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result"); // the changed entry's JSON, or the refusal
        QTest::addColumn<int>("position");
        // Keys the entry lacked come after its own, which keep their places.
        QTest::addRow("reactivates, replaces the start, keeps the id and other keys")
            << u"2"_s << u"E2|李四|小红|2023-05-06||5|改"_s
            << uR"({"id":"2","employeeId":"E2","startDate":"2023-05-06","endDate":"2026-05-05","active":true,)"
               uR"("extra":1,"employeeName":"李四","childName":"小红","birthDate":"2023-05-06","quota":"5.0",)"
               uR"("remarks":"改"})"_s
            << 1;
        QTest::addRow("not editing") << u"-"_s << u"E2|李四||2023-05-06|||"_s << u"当前不在编辑状态"_s << -1;
        // An empty id counts as no editing at all. Otherwise it could match entries stored without
        // an id.
        QTest::addRow("editing an entry without id")
            << QString() << u"E2|李四||2023-05-06|||"_s << u"当前不在编辑状态"_s << -1;
        // Both the missing employee id and the unknown entry would be refused here; the message
        // shows which check comes first.
        QTest::addRow("the form is checked before the entry is looked for")
            << u"gone"_s << u"|李四||2023-05-06|||"_s << u"请填写员工编号和姓名"_s << -1;
        QTest::addRow("entry removed meanwhile")
            << u"gone"_s << u"E2|李四||2023-05-06|||"_s << u"未找到正在编辑的记录"_s << -1;
        QTest::addRow("unreadable birth date of an imported entry")
            << u"2"_s << u"E2|李四||2023.05.06|||"_s << u"保存修改失败: 无法识别的日期格式: 2023.05.06"_s
            << -1;
    }
    void update()
    {
        QFETCH(QString, editing);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(int, position);
        // The second entry starts inactive, with an old start and an unknown key, so the
        // successful row can show what an update replaces and what it leaves alone.
        const QList<ParentalLeaveInfo> list =
            infos(uR"([{"id":"1","employeeId":"E1"},{"id":"2","employeeId":"E9","startDate":"2000-01-01",)"
                  uR"("endDate":"2030-01-01","active":false,"extra":1}])"_s);
        // A text column cannot hold "no value", so "-" stands for it; an empty text stays a
        // present but empty id.
        const std::optional<QString> id = editing == u"-" ? std::nullopt : std::optional<QString>(editing);
        const ParentalChange change = parentalUpdate(list, id, form(typed), today);
        // The position is the changed entry's index in the list, and -1 goes with every refusal.
        QCOMPARE(change.position, qsizetype(position));
        QCOMPARE(outcome(change), result);
    }

    void removalAndListing()
    {
        // Indices 0 and 2 share the id "1", index 3 has no id key and index 4 an empty one. Only
        // index 1 is inactive.
        QList<ParentalLeaveInfo> list = infos(
            uR"([{"id":"1","employeeName":"甲","employeeId":"E1","childName":"小明","birthDate":"2023-01-02",)"
            uR"("startDate":"2023-01-02","endDate":"2026-01-01","quota":"10.0","remarks":"无","active":true},)"
            uR"({"id":"2","active":false},{"id":"1","active":true},{"active":true},{"id":"","active":true}])"_s);
        // The results are indices into the full list, not copies, so a row shown under the filter
        // still leads to its entry.
        QCOMPARE(shownParentalLeaveInfos(list, false), (QList<qsizetype>{0, 1, 2, 3, 4}));
        QCOMPARE(shownParentalLeaveInfos(list, true), (QList<qsizetype>{0, 2, 3, 4}));
        QCOMPARE(parentalRowTitle(list.first()), u"甲 (E1)"_s);
        QCOMPARE(parentalRowDetails(list.first()),
                 u"子女: 小明 | 出生: 2023-01-02 | 额度: 10.0天\n2023-01-02 ~ 2026-01-01 | 备注: 无"_s);
        QCOMPARE(parentalRowTitle(list.at(1)), u" ()"_s);
        // Filling the form from an entry gives back its stored texts, with the quota as "10.0"
        // rather than "10".
        QCOMPARE(parentalFormOf(list.first()), form(u"E1|甲|小明|2023-01-02|2026-01-01|10.0|无"_s));
        // Every entry with the same id goes; entries without an id share the empty one.
        removeParentalLeaveInfo(list, 2);
        QCOMPARE(dump(list), uR"([{"id":"2","active":false},{"active":true},{"id":"","active":true}])"_s);
        // Index 1 is now the entry without an id key. The one with the empty id goes with it,
        // leaving a single entry.
        removeParentalLeaveInfo(list, 1);
        QCOMPARE(dump(list), uR"([{"id":"2","active":false}])"_s);
    }
};

QTEST_GUILESS_MAIN(TestParentalLeaveRules)
#include "test_parental_leave_rules.moc"
