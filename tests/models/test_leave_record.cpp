/*
 * Checks how a leave record travels between a database row, JSON and display text, and that
 * malformed input is refused. The data-driven slots take their rows from the function of the same
 * name ending in _data. Every read is given one fixed clock, so a missing date has a value that
 * can be compared. The writer tests start from one shared sample record, change the few fields at
 * issue and compare names, order and values. The JSON round trip compares all fields as one value,
 * because the record's own equality looks at the id alone.
 */
#include "core/errors.h"
#include "core/record_fixtures.h"
#include "models/employee.h"
#include "models/leave_record.h"

#include <QTest>

#include <concepts>
#include <optional>

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::allFields;
using corvane::test::localMoment;
using corvane::test::makeRow;

// QTest carries column values through Qt's meta type system, so a type used in addColumn and
// QFETCH must be known there. The macro specialises a template of the global namespace and
// therefore stands outside the unnamed namespace below.
Q_DECLARE_METATYPE(corvane::Row)
Q_DECLARE_METATYPE(corvane::Json)
Q_DECLARE_METATYPE(corvane::Moment)
Q_DECLARE_METATYPE(std::optional<corvane::Moment>)

namespace {

// Seconds, milliseconds and microseconds are all non-zero (12:30:05.250125), so a reader that cut
// the clock's value down to a date or to milliseconds would fail the comparisons.
const Moment kNow = localMoment(2025, 3, 10, 12, 30, 5, 250, 125);

// The order matters: toMapColumns compares this list, plus any optional columns, with the written
// row as a whole. created_at, edited_by and edited_at are left out because they are written only
// when set.
const QStringList kThirteenColumns = {
    u"id"_s,         u"employee_id"_s,  u"employee_name"_s,   u"department"_s, u"leave_type"_s,
    u"start_date"_s, u"start_period"_s, u"end_date"_s,        u"end_period"_s, u"days"_s,
    u"reason"_s,     u"is_revoked"_s,   u"include_holidays"_s};

// Leaves isRevoked at its default and editedBy, editedAt and createdAt unset, so an unchanged
// sample gives exactly the thirteen columns above. Each call returns a fresh record that a test
// may alter freely.
LeaveRecord sampleRecord()
{
    LeaveRecord r;
    r.id = u"42"_s;
    r.employeeId = u"E1"_s;
    r.employeeName = u"张三"_s;
    r.department = u"办公室"_s;
    r.leaveType = u"年休假"_s;
    r.startDate = localMoment(2024, 3, 5);
    r.startPeriod = u"上午"_s;
    r.endDate = localMoment(2024, 3, 6);
    r.endPeriod = u"下午"_s;
    r.days = 2;
    r.reason = u"探亲"_s;
    return r;
}

} // namespace

class TestLeaveRecord : public QObject {
    Q_OBJECT

    // Reads a missing date as kNow.
    const Clock _clock{[] { return kNow; }};

private slots:

    // An id may be stored as an integer or as text, and both end up as text: 42 becomes "42",
    // while digits already in text form pass through. An absent column and a null one both give an
    // empty id, not an error.
    void fromMapId_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("id");
        QTest::addRow("integer 42") << makeRow({{u"id", qint64(42)}}) << u"42"_s;
        QTest::addRow("text unchanged") << makeRow({{u"id", u"1700000000123"_s}}) << u"1700000000123"_s;
        QTest::addRow("absent") << makeRow({{u"employee_id", u"E1"_s}}) << u""_s;
        QTest::addRow("null") << makeRow({{u"id", QVariant()}}) << u""_s;
    }
    void fromMapId()
    {
        QFETCH(Row, row);
        QFETCH(QString, id);
        QCOMPARE(LeaveRecord::fromMap(row, _clock).id, id);
    }

    // is_revoked is present but null while the other columns are absent, which shows that both
    // cases take the default.
    void fromMapMissingColumns()
    {
        const LeaveRecord r =
            LeaveRecord::fromMap(makeRow({{u"id", qint64(7)}, {u"is_revoked", QVariant()}}), _clock);
        // QString treats a null string and an empty one as equal, so these comparisons accept
        // either. toMapValues checks the difference with isNull.
        QCOMPARE(r.employeeId, u""_s);
        QCOMPARE(r.leaveType, u""_s);
        QCOMPARE(r.reason, u""_s);
        // The default periods differ: a start falls back to the morning and an end to the
        // afternoon, so a row without periods covers whole days.
        QCOMPARE(r.startPeriod, u"上午"_s);
        QCOMPARE(r.endPeriod, u"下午"_s);
        QCOMPARE(r.startDate, kNow);
        QCOMPARE(r.endDate, kNow);
        QCOMPARE(r.days, 0.0);
        QCOMPARE(r.isRevoked, false);
        // Unlike the start and end dates, the editing and creation fields do not fall back to the
        // clock; a missing value stays unset.
        QCOMPARE(r.editedBy, std::nullopt);
        QCOMPARE(r.editedAt, std::nullopt);
        QCOMPARE(r.createdAt, std::nullopt);
    }

    // A row of the joined queries: extra columns and include_holidays are ignored.
    void fromMapJoinedRow()
    {
        const Row row = makeRow({{u"id", qint64(42)},
                                 {u"employee_id", u"E1"_s},
                                 {u"employee_name", u"张三"_s},
                                 {u"department", u"办公室"_s},
                                 {u"leave_type", u"事假"_s},
                                 {u"start_date", u"2024-03-05"_s},
                                 {u"start_period", u"下午"_s},
                                 {u"end_date", u"2024-03-07"_s},
                                 {u"end_period", u"上午"_s},
                                 {u"days", qint64(2)},
                                 {u"reason", u"家事"_s},
                                 {u"is_revoked", qint64(1)},
                                 {u"include_holidays", qint64(1)},
                                 {u"created_at", u"2024-03-05T09:15:22.517208"_s},
                                 {u"edited_by", u"admin"_s},
                                 {u"edited_at", u"2024-03-05T10:00:00.000"_s},
                                 {u"position", u"科员"_s}});
        const LeaveRecord r = LeaveRecord::fromMap(row, _clock);
        QCOMPARE(r.id, u"42"_s);
        QCOMPARE(r.employeeName, u"张三"_s);
        QCOMPARE(r.department, u"办公室"_s);
        QCOMPARE(r.leaveType, u"事假"_s);
        QCOMPARE(r.startDate, localMoment(2024, 3, 5));
        QCOMPARE(r.startPeriod, u"下午"_s);
        QCOMPARE(r.endDate, localMoment(2024, 3, 7));
        QCOMPARE(r.endPeriod, u"上午"_s);
        QCOMPARE(r.days, 2.0);
        QCOMPARE(r.reason, u"家事"_s);
        QCOMPARE(r.isRevoked, true);
        QCOMPARE(r.editedBy, u"admin"_s);
        QCOMPARE(r.editedAt, localMoment(2024, 3, 5, 10));
        // The six digits of the stored fraction split into 517 milliseconds and 208 microseconds.
        QCOMPARE(r.createdAt, localMoment(2024, 3, 5, 9, 15, 22, 517, 208));
        // The microseconds of a stored creation time are written back unchanged.
        QCOMPARE(r.toMap().value(u"created_at"_s), QVariant(u"2024-03-05T09:15:22.517208"_s));
        // The row came in with 1, yet the writer gives 0: the incoming value does not survive a
        // read followed by a write.
        QCOMPARE(r.toMap().value(u"include_holidays"_s), QVariant(qint64(0)));
    }

    // Days may be stored as an integer or a real, may be negative, and read as 0.0 when null. The
    // flag is not a plain non-zero test: 1 means revoked, while 0, 2 and null do not.
    void fromMapDaysAndFlag_data()
    {
        QTest::addColumn<QVariant>("days");
        QTest::addColumn<QVariant>("revoked");
        QTest::addColumn<double>("expectedDays");
        QTest::addColumn<bool>("expectedRevoked");
        QTest::addRow("integer days, revoked") << QVariant(qint64(3)) << QVariant(qint64(1)) << 3.0 << true;
        QTest::addRow("real days, not revoked") << QVariant(1.5) << QVariant(qint64(0)) << 1.5 << false;
        QTest::addRow("negative half day") << QVariant(-0.5) << QVariant(qint64(2)) << -0.5 << false;
        QTest::addRow("null days") << QVariant() << QVariant() << 0.0 << false;
    }
    void fromMapDaysAndFlag()
    {
        QFETCH(QVariant, days);
        QFETCH(QVariant, revoked);
        QFETCH(double, expectedDays);
        QFETCH(bool, expectedRevoked);
        const LeaveRecord r = LeaveRecord::fromMap(
            makeRow({{u"id", qint64(1)}, {u"days", days}, {u"is_revoked", revoked}}), _clock);
        QCOMPARE(r.days, expectedDays);
        QCOMPARE(r.isRevoked, expectedRevoked);
    }

    // typeError separates two kinds of refusal. It is true when a value has the wrong type, such
    // as text where days must be a number, and false when the type is right but the text cannot be
    // read as a moment, such as month 13 or hour 25.
    void fromMapRejectsMalformedRows_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("typeError");
        QTest::addRow("text days") << makeRow({{u"days", u"1.5"_s}}) << true;
        QTest::addRow("integer employee id") << makeRow({{u"employee_id", qint64(5)}}) << true;
        // Integers and text are accepted as ids, but a real is refused rather than rounded or
        // turned into text.
        QTest::addRow("real id") << makeRow({{u"id", 4.5}}) << true;
        QTest::addRow("integer edited_by") << makeRow({{u"edited_by", qint64(1)}}) << true;
        QTest::addRow("month 13 start date") << makeRow({{u"start_date", u"2024-13-01"_s}}) << false;
        QTest::addRow("bad edit time") << makeRow({{u"edited_at", u"昨天"_s}}) << false;
        QTest::addRow("bad creation time") << makeRow({{u"created_at", u"2024-03-05T25:00:00"_s}}) << false;
    }
    void fromMapRejectsMalformedRows()
    {
        QFETCH(Row, row);
        QFETCH(bool, typeError);
        // The read is wrapped in a lambda so that it runs inside the helper, which is told the
        // kind of refusal to expect.
        test::verifyRefused(typeError, [&] { LeaveRecord::fromMap(row, _clock); });
    }

    // The three flags set the optional fields one by one, and extra lists the columns they must
    // add. With none set the row has 13 columns, with all three 13 + 3 = 16, in the order
    // created_at, edited_by, edited_at.
    void toMapColumns_data()
    {
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("editor");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QStringList>("extra");
        QTest::addRow("none set: 13 columns") << false << false << false << QStringList();
        QTest::addRow("all set: 16 columns, created_at first")
            << true << true << true << QStringList{u"created_at"_s, u"edited_by"_s, u"edited_at"_s};
        QTest::addRow("editor only") << false << true << false << QStringList{u"edited_by"_s};
        QTest::addRow("creation and edit time")
            << true << false << true << QStringList{u"created_at"_s, u"edited_at"_s};
    }
    void toMapColumns()
    {
        QFETCH(bool, created);
        QFETCH(bool, editor);
        QFETCH(bool, edited);
        QFETCH(QStringList, extra);
        LeaveRecord r = sampleRecord();
        if (created)
            r.createdAt = localMoment(2024, 3, 1, 8, 0, 0, 5);
        if (editor)
            r.editedBy = u"admin"_s;
        if (edited)
            r.editedAt = localMoment(2024, 3, 2, 9, 30, 0, 0, 7);
        const Row row = r.toMap();
        // Comparing the full list checks order and absence together: an unset field must leave its
        // column out, not write it with a null value.
        QCOMPARE(row.columns(), kThirteenColumns + extra);
        // The fraction has three digits when there are no microseconds and six otherwise: 5
        // milliseconds give .005, and the 7 microseconds below give .000007.
        if (created)
            QCOMPARE(row.value(u"created_at"_s), QVariant(u"2024-03-01T08:00:00.005"_s));
        if (edited)
            QCOMPARE(row.value(u"edited_at"_s), QVariant(u"2024-03-02T09:30:00.000007"_s));
    }

    // Start and end are written as bare dates, the flag as integer 1 or 0, and an id made of
    // digits stays text rather than turning into a number.
    void toMapValues()
    {
        LeaveRecord r = sampleRecord();
        r.id = u"1700000000123"_s;
        // A null string goes in here, so the isNull check further down shows that the writer turns
        // it into an empty one.
        r.reason = QString();
        r.editedBy = u""_s;
        r.days = 1.5;
        r.isRevoked = true;
        const Row row = r.toMap();
        QCOMPARE(row.value(u"id"_s), QVariant(u"1700000000123"_s));
        QCOMPARE(row.value(u"start_date"_s), QVariant(u"2024-03-05"_s));
        QCOMPARE(row.value(u"end_date"_s), QVariant(u"2024-03-06"_s));
        QCOMPARE(row.value(u"days"_s), QVariant(1.5));
        QCOMPARE(row.value(u"is_revoked"_s), QVariant(qint64(1)));
        QCOMPARE(row.value(u"include_holidays"_s), QVariant(qint64(0)));
        // "" stays "", never a null text that the driver would bind as NULL.
        QVERIFY(!row.value(u"reason"_s).toString().isNull());
        QVERIFY(!row.value(u"edited_by"_s).toString().isNull());
    }

    // The comparison is on the exact text, so key order and number form count: days is 2.0, not 2.
    // Dates are written here with their time, unlike in toMap, and the three optional keys are
    // missing while unset.
    void toJsonKeysInOrder()
    {
        LeaveRecord r = sampleRecord();
        QCOMPARE(
            dumpJson(r.toJson()),
            u"{\"id\":\"42\",\"employeeId\":\"E1\",\"employeeName\":\"张三\",\"department\":\"办公室\","
            "\"leaveType\":\"年休假\",\"startDate\":\"2024-03-05T00:00:00.000\",\"startPeriod\":\"上午\","
            "\"endDate\":\"2024-03-06T00:00:00.000\",\"endPeriod\":\"下午\",\"days\":2.0,\"reason\":\"探亲\","
            "\"isRevoked\":false}"_s);
        r.createdAt = localMoment(2024, 3, 1, 8);
        r.editedBy = u"admin"_s;
        r.editedAt = localMoment(2024, 3, 2, 9);
        // The object is kept in a variable because items() only refers to it; a temporary could be
        // gone before the loop reads it.
        const Json json = r.toJson();
        QStringList keys;
        for (const auto& item : json.items())
            keys << QString::fromStdString(item.key());
        // Twelve keys are always written, at positions 0 to 11, so mid(12) leaves the optional
        // ones. Their order differs from toMap, which puts the creation time first.
        QCOMPARE(keys.mid(12), QStringList({u"editedBy"_s, u"editedAt"_s, u"createdAt"_s}));
    }

    // The values are chosen to show loss: a quarter day, a set flag and a creation time with
    // microseconds. allFields is needed since == would pass on the id alone.
    void jsonReadsBack()
    {
        LeaveRecord r = sampleRecord();
        r.days = 0.25;
        r.isRevoked = true;
        r.createdAt = localMoment(2024, 3, 1, 8, 0, 0, 517, 208);
        r.editedBy = u"admin"_s;
        r.editedAt = localMoment(2024, 3, 2, 9);
        QCOMPARE(allFields(LeaveRecord::fromJson(r.toJson(), _clock)), allFields(r));
    }

    // An empty object gives the same defaults as a row without columns, so both readers must be
    // changed together.
    void fromJsonMissingKeys()
    {
        const LeaveRecord r = LeaveRecord::fromJson(Json::object(), _clock);
        QCOMPARE(r.id, u""_s);
        QCOMPARE(r.employeeName, u""_s);
        QCOMPARE(r.startDate, kNow);
        QCOMPARE(r.endDate, kNow);
        QCOMPARE(r.startPeriod, u"上午"_s);
        QCOMPARE(r.endPeriod, u"下午"_s);
        QCOMPARE(r.days, 0.0);
        QCOMPARE(r.isRevoked, false);
        QCOMPARE(r.editedBy, std::nullopt);
        QCOMPARE(r.editedAt, std::nullopt);
        QCOMPARE(r.createdAt, std::nullopt);
    }

    // Covers the accepted date forms and the two spellings of the creation key. createdAt is
    // preferred, and created_at is used when createdAt is absent or null.
    void fromJsonDatesAndCreation_data()
    {
        QTest::addColumn<Json>("object");
        QTest::addColumn<Moment>("startDate");
        QTest::addColumn<std::optional<Moment>>("createdAt");
        const Moment march5 = localMoment(2024, 3, 5);
        // The empty optional is spelled with its full type because QTest requires each value to
        // match its column's type; nullopt has a type of its own.
        QTest::addRow("date text, no creation time")
            << Json{{"startDate", "2024-03-05"}} << march5 << std::optional<Moment>();
        QTest::addRow("compact date, creation under createdAt")
            << Json{{"startDate", "20240305"}, {"createdAt", "2024-03-01T08:00:00.000"}} << march5
            << std::optional(localMoment(2024, 3, 1, 8));
        QTest::addRow("moment with a blank, creation under created_at")
            << Json{{"startDate", "2024-03-05 14:03"}, {"created_at", "2024-03-01T08:00:00.000"}}
            << localMoment(2024, 3, 5, 14, 3) << std::optional(localMoment(2024, 3, 1, 8));
        // created_at stands first in the literal and still loses, so the key's name decides and
        // not its position.
        QTest::addRow("createdAt wins over created_at")
            << Json{{"startDate", "2024-03-05T00:00:00.000"},
                    {"created_at", "2020-01-01T00:00:00.000"},
                    {"createdAt", "2024-03-01T08:00:00.000"}}
            << march5 << std::optional(localMoment(2024, 3, 1, 8));
        QTest::addRow("null createdAt falls back to created_at")
            << Json{{"startDate", "2024-03-05"},
                    {"createdAt", nullptr},
                    {"created_at", "2024-03-01T08:00:00.000"}}
            << march5 << std::optional(localMoment(2024, 3, 1, 8));
    }
    void fromJsonDatesAndCreation()
    {
        QFETCH(Json, object);
        QFETCH(Moment, startDate);
        QFETCH(std::optional<Moment>, createdAt);
        const LeaveRecord r = LeaveRecord::fromJson(object, _clock);
        QCOMPARE(r.startDate, startDate);
        QCOMPARE(r.createdAt, createdAt);
    }

    void fromJsonIntegerDays() { QCOMPARE(LeaveRecord::fromJson(Json{{"days", 3}}, _clock).days, 3.0); }

    // The JSON reader is stricter than the row reader about ids: integer 42 is refused here but
    // accepted by fromMap. The flag must be a real boolean, not text or a number standing for one.
    void fromJsonRejectsMalformed_data()
    {
        QTest::addColumn<Json>("object");
        QTest::addColumn<bool>("typeError");
        QTest::addRow("numeric id") << Json{{"id", 42}} << true;
        QTest::addRow("text flag") << Json{{"isRevoked", "true"}} << true;
        QTest::addRow("text days") << Json{{"days", "1"}} << true;
        QTest::addRow("numeric editor") << Json{{"editedBy", 1}} << true;
        // The same digits are accepted as the text "20240305", so it is the number type that is
        // refused here.
        QTest::addRow("numeric start date") << Json{{"startDate", 20240305}} << true;
        QTest::addRow("slashed start date") << Json{{"startDate", "2024/03/05"}} << false;
        QTest::addRow("bad creation time") << Json{{"created_at", "later"}} << false;
    }
    void fromJsonRejectsMalformed()
    {
        QFETCH(Json, object);
        QFETCH(bool, typeError);
        test::verifyRefused(typeError, [&] { LeaveRecord::fromJson(object, _clock); });
    }

    // Whole values lose their fraction (2.0 gives "2"), others use the shortest digits that
    // identify the number. 0.1 has no exact binary form, yet must not show its long decimal
    // expansion.
    void formattedDays_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("text");
        QTest::addRow("2.0") << 2.0 << u"2"_s;
        QTest::addRow("1.5") << 1.5 << u"1.5"_s;
        QTest::addRow("-0.5") << -0.5 << u"-0.5"_s;
        QTest::addRow("0.0") << 0.0 << u"0"_s;
        QTest::addRow("-1.0") << -1.0 << u"-1"_s;
        QTest::addRow("0.25") << 0.25 << u"0.25"_s;
        QTest::addRow("0.1 shortest form") << 0.1 << u"0.1"_s;
    }
    void formattedDays()
    {
        QFETCH(double, days);
        QFETCH(QString, text);
        LeaveRecord r;
        r.days = days;
        QCOMPARE(r.getFormattedDays(), text);
    }

    // The start gets a clock time of 14:03, which must not show: the text is the date with slashes
    // followed by the period as stored.
    void formattedTimes()
    {
        LeaveRecord r = sampleRecord();
        r.startDate = localMoment(2024, 3, 5, 14, 3);
        QCOMPARE(r.getFormattedStartTime(), u"2024/03/05 上午"_s);
        QCOMPARE(r.getFormattedEndTime(), u"2024/03/06 下午"_s);
        r.endDate = localMoment(2024, 11, 25);
        r.endPeriod = u"全天"_s;
        QCOMPARE(r.getFormattedEndTime(), u"2024/11/25 全天"_s);
    }

    // Here a whole number keeps its decimal, so 1.0 stays "1.0", whereas getFormattedDays would
    // give "1".
    void toStringShowsRealDays()
    {
        LeaveRecord r = sampleRecord();
        r.days = 1.0;
        QCOMPARE(r.toString(), u"LeaveRecord{id: 42, employeeId: E1, leaveType: 年休假, days: 1.0}"_s);
        r.days = 0.5;
        QCOMPARE(r.toString(), u"LeaveRecord{id: 42, employeeId: E1, leaveType: 年休假, days: 0.5}"_s);
    }

    // b differs from a only in its days and is still equal; c differs only in its id and is not.
    void equalityByIdOnly()
    {
        const LeaveRecord a = sampleRecord();
        LeaveRecord b = sampleRecord();
        b.days = 9;
        LeaveRecord c = sampleRecord();
        c.id = u"43"_s;
        QCOMPARE(a == b, true);
        QCOMPARE(a == c, false);
        // Evaluated while compiling, so a record that became comparable with an employee would
        // stop the build instead of failing a test.
        static_assert(!std::equality_comparable_with<LeaveRecord, Employee>);
    }
};

// Gives the program a main with a core application, so the tests need no display. The generated
// moc code is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestLeaveRecord)
#include "test_leave_record.moc"
