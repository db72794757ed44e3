/*
 * Carries a leave record between a database row, JSON and display text. Rows are read through
 * fromMap into fromColumns and written through toColumns into toMap, with a bit mask telling which
 * optional columns belong in the row. Both readers, from columns and from JSON, fall back to the
 * same defaults: morning for the start, afternoon for the end and zero days. The creation time,
 * editor and edit time stay optional throughout, so unset values are left out on writing.
 */
#include "models/leave_record.h"

#include "core/errors.h"
#include "core/text.h"
#include "models/record_reads.h"

using namespace corvane;
using corvane::records::storedText;

namespace {

const QString kEmpty = QStringLiteral("");
// The default periods make a leave without stated halves run from the morning of its first day
// through the afternoon of its last.
const QString kMorning = QStringLiteral("上午");
const QString kAfternoon = QStringLiteral("下午");

// 2024/03/05 上午
QString formattedDay(const Moment& day, const QString& period)
{
    // Month and day are padded to two digits and the year is written as it is, so 5 March 2024
    // gives 2024/03/05.
    const QDate date = day.date();
    return QString::number(date.year()) + u'/' +
           QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) + u'/' +
           QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')) + u' ' + period;
}

} // namespace

namespace {

// toMap walks this list, so a column missing here would never reach the row, even with its bit set
// in the mask. Each column appears once, which matters because toMap moves the values out.
constexpr schema::LeaveRecordColumn kMapOrder[] = {
    schema::LeaveId,
    schema::LeaveEmployeeId,
    schema::LeaveEmployeeName,
    schema::LeaveDepartment,
    schema::LeaveType,
    schema::LeaveStartDate,
    schema::LeaveStartPeriod,
    schema::LeaveEndDate,
    schema::LeaveEndPeriod,
    schema::LeaveDays,
    schema::LeaveReason,
    schema::LeaveIsRevoked,
    schema::LeaveIncludeHolidays,
    schema::LeaveCreatedAt,
    schema::LeaveEditedBy,
    schema::LeaveEditedAt,
};

} // namespace

std::span<const schema::LeaveRecordColumn> LeaveRecord::mapOrder()
{
    // The span points at a static array, so it stays valid after the call.
    return kMapOrder;
}

LeaveRecord LeaveRecord::fromMap(const Row& row, const Clock& clock)
{
    const schema::Table& table = schema::leaveRecords();
    Columns values;
    for (const auto& [column, value] : row) {
        // Names the table does not know are skipped, and columns the row lacks stay null, which
        // fromColumns turns into defaults.
        const int index = table.indexOf(column);
        if (index >= 0)
            values[size_t(index)] = value;
    }
    return fromColumns(values, clock);
}

LeaveRecord LeaveRecord::fromColumns(const Columns& values, const Clock& clock)
{
    // Both pointers are null here, so both dates are read from their columns.
    return fromColumns(values, clock, KnownDates{});
}

// The known dates are copied into the record, so the caller's moments need to live only until this
// returns.
LeaveRecord LeaveRecord::fromColumns(const Columns& values, const Clock& clock, KnownDates known)
{
    using namespace corvane::schema;
    const auto& columns = leaveRecords().columns;
    const auto text = [&](LeaveRecordColumn column) {
        // Stays optional so that each field can choose its own fallback, or none at all.
        return optionalTextValue(values[column], QLatin1StringView(columns[column].name));
    };
    LeaveRecord record;
    // The row key is an INTEGER column; records carry it as decimal text.
    if (const auto number = records::integerValue(values[LeaveId]))
        record.id = QString::number(*number);
    else
        record.id = text(LeaveId).value_or(kEmpty); // a text, or TypeError for another kind
    record.employeeId = text(LeaveEmployeeId).value_or(kEmpty);
    record.employeeName = text(LeaveEmployeeName).value_or(kEmpty);
    record.department = text(LeaveDepartment).value_or(kEmpty);
    record.leaveType = text(LeaveType).value_or(kEmpty);
    // A known date wins outright: the column's text is not even looked at, so the caller must pass
    // the moment that belongs to this row. The end date works the same way.
    record.startDate = known.start ? *known.start : records::momentOrNow(text(LeaveStartDate), clock);
    record.startPeriod = text(LeaveStartPeriod).value_or(kMorning);
    record.endDate = known.end ? *known.end : records::momentOrNow(text(LeaveEndDate), clock);
    record.endPeriod = text(LeaveEndPeriod).value_or(kAfternoon);
    record.days =
        optionalRealValue(values[LeaveDays], QLatin1StringView(columns[LeaveDays].name)).value_or(0);
    record.reason = text(LeaveReason).value_or(kEmpty);
    record.isRevoked = records::isIntegerOne(values[LeaveIsRevoked]);
    // No fallback here, so a record never edited stays distinct from one whose editor is an empty
    // text.
    record.editedBy = text(LeaveEditedBy);
    record.editedAt = records::optionalMoment(text(LeaveEditedAt));
    record.createdAt = records::optionalMoment(text(LeaveCreatedAt));
    return record;
}

// `present` is written unconditionally and must not be null.
LeaveRecord::Columns LeaveRecord::toColumns(quint32* present) const
{
    using namespace corvane::schema;
    Columns values;
    values[LeaveId] = storedText(id);
    values[LeaveEmployeeId] = storedText(employeeId);
    values[LeaveEmployeeName] = storedText(employeeName);
    values[LeaveDepartment] = storedText(department);
    values[LeaveType] = storedText(leaveType);
    values[LeaveStartDate] = startDate.dateText();
    values[LeaveStartPeriod] = storedText(startPeriod);
    values[LeaveEndDate] = endDate.dateText();
    values[LeaveEndPeriod] = storedText(endPeriod);
    values[LeaveDays] = days;
    values[LeaveReason] = storedText(reason);
    values[LeaveIsRevoked] = qint64(isRevoked ? 1 : 0);
    // The include-holidays choice is remembered per leave type, not per record.
    values[LeaveIncludeHolidays] = qint64(0);
    // One bit per column, all set at first: 16 columns give 0xFFFF. The unset optional columns
    // then clear their own bits. The shift needs the column count to stay below 32.
    quint32 mask = (1u << LeaveRecordColumnCount) - 1;
    if (createdAt)
        values[LeaveCreatedAt] = createdAt->toText();
    else
        mask &= ~(1u << LeaveCreatedAt);
    // Tests whether an editor is set, not whether the text is empty, so an empty name keeps its
    // bit.
    if (editedBy)
        values[LeaveEditedBy] = storedText(*editedBy);
    else
        mask &= ~(1u << LeaveEditedBy);
    if (editedAt)
        values[LeaveEditedAt] = editedAt->toText();
    else
        mask &= ~(1u << LeaveEditedAt);
    *present = mask;
    return values;
}

Row LeaveRecord::toMap() const
{
    quint32 present = 0;
    Columns values = toColumns(&present);
    const auto& columns = schema::leaveRecords().columns;
    Row row;
    for (const schema::LeaveRecordColumn column : kMapOrder) {
        // The mask decides, not the value: a null value whose bit is set is still written to the
        // row, while a cleared bit leaves the column out altogether.
        if (present & (1u << column))
            row.set(columns[column].nameText(), std::move(values[column]));
    }
    return row;
}

Json LeaveRecord::toJson() const
{
    // The include-holidays column has no key here, as the record itself does not hold that choice.
    Json json = Json::object();
    json["id"] = corvane::toJson(id);
    json["employeeId"] = corvane::toJson(employeeId);
    json["employeeName"] = corvane::toJson(employeeName);
    json["department"] = corvane::toJson(department);
    json["leaveType"] = corvane::toJson(leaveType);
    json["startDate"] = corvane::toJson(startDate.toText());
    json["startPeriod"] = corvane::toJson(startPeriod);
    json["endDate"] = corvane::toJson(endDate.toText());
    json["endPeriod"] = corvane::toJson(endPeriod);
    json["days"] = days;
    json["reason"] = corvane::toJson(reason);
    json["isRevoked"] = isRevoked;
    // Written under the keys fromJson reads, so the form reads back.
    if (editedBy)
        json["editedBy"] = corvane::toJson(*editedBy);
    // An unset time gets no key rather than a null.
    if (editedAt)
        json["editedAt"] = corvane::toJson(editedAt->toText());
    if (createdAt)
        json["createdAt"] = corvane::toJson(createdAt->toText());
    return json;
}

// A missing field takes its default instead of failing, with the same defaults as a row read.
LeaveRecord LeaveRecord::fromJson(const Json& object, const Clock& clock)
{
    LeaveRecord record;
    record.id = textOr(object, "id", kEmpty);
    record.employeeId = textOr(object, "employeeId", kEmpty);
    record.employeeName = textOr(object, "employeeName", kEmpty);
    record.department = textOr(object, "department", kEmpty);
    record.leaveType = textOr(object, "leaveType", kEmpty);
    record.startDate = records::momentOrNow(optionalText(object, "startDate"), clock);
    record.startPeriod = textOr(object, "startPeriod", kMorning);
    record.endDate = records::momentOrNow(optionalText(object, "endDate"), clock);
    record.endPeriod = textOr(object, "endPeriod", kAfternoon);
    record.days = realOr(object, "days", 0);
    record.reason = textOr(object, "reason", kEmpty);
    record.isRevoked = boolOr(object, "isRevoked", false);
    record.editedBy = optionalText(object, "editedBy");
    record.editedAt = records::optionalMoment(optionalText(object, "editedAt"));
    // Older stored records spell the creation time in the column's form.
    const char* createdKey = isMissing(object, "createdAt") ? "created_at" : "createdAt";
    // The older key is consulted only when "createdAt" is missing, so with both present
    // "createdAt" wins.
    record.createdAt = records::optionalMoment(optionalText(object, createdKey));
    return record;
}

QString LeaveRecord::getFormattedDays() const
{
    return wholeOrRealText(days);
}

QString LeaveRecord::getFormattedStartTime() const
{
    // Shows the date and its half day only; a time of day in the moment is dropped.
    return formattedDay(startDate, startPeriod);
}

QString LeaveRecord::getFormattedEndTime() const
{
    return formattedDay(endDate, endPeriod);
}

QString LeaveRecord::toString() const
{
    // Uses realText for the days, not the whole-number form that getFormattedDays shows.
    return u"LeaveRecord{id: " + id + u", employeeId: " + employeeId + u", leaveType: " + leaveType +
           u", days: " + realText(days) + u'}';
}
