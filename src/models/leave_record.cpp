#include "models/leave_record.h"

#include "core/errors.h"
#include "core/text.h"
#include "models/record_reads.h"

using namespace corvane;
using corvane::records::storedText;

namespace {

const QString kEmpty = QStringLiteral("");
const QString kMorning = QStringLiteral("上午");
const QString kAfternoon = QStringLiteral("下午");

// The row key is an INTEGER column; records carry it as decimal text.
QString rowId(const Row& row)
{
    if (const auto number = records::integerValue(row.value(QStringLiteral("id"))))
        return QString::number(*number);
    return row.textOr(QStringLiteral("id"), kEmpty); // a text, or TypeError for another kind
}

// 2024/03/05 上午
QString formattedDay(const Moment& day, const QString& period)
{
    const QDate date = day.date();
    return QString::number(date.year()) + u'/' +
           QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) + u'/' +
           QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')) + u' ' + period;
}

} // namespace

LeaveRecord LeaveRecord::fromMap(const Row& row)
{
    LeaveRecord record;
    record.id = rowId(row);
    record.employeeId = row.textOr(QStringLiteral("employee_id"), kEmpty);
    record.employeeName = row.textOr(QStringLiteral("employee_name"), kEmpty);
    record.department = row.textOr(QStringLiteral("department"), kEmpty);
    record.leaveType = row.textOr(QStringLiteral("leave_type"), kEmpty);
    record.startDate = records::momentOrNow(row.optionalText(QStringLiteral("start_date")));
    record.startPeriod = row.textOr(QStringLiteral("start_period"), kMorning);
    record.endDate = records::momentOrNow(row.optionalText(QStringLiteral("end_date")));
    record.endPeriod = row.textOr(QStringLiteral("end_period"), kAfternoon);
    record.days = row.realOr(QStringLiteral("days"), 0);
    record.reason = row.textOr(QStringLiteral("reason"), kEmpty);
    record.isRevoked = records::isIntegerOne(row.value(QStringLiteral("is_revoked")));
    record.editedBy = row.optionalText(QStringLiteral("edited_by"));
    record.editedAt = records::optionalMoment(row.optionalText(QStringLiteral("edited_at")));
    record.createdAt = records::optionalMoment(row.optionalText(QStringLiteral("created_at")));
    return record;
}

Row LeaveRecord::toMap() const
{
    Row row;
    row.set(QStringLiteral("id"), storedText(id));
    row.set(QStringLiteral("employee_id"), storedText(employeeId));
    row.set(QStringLiteral("employee_name"), storedText(employeeName));
    row.set(QStringLiteral("department"), storedText(department));
    row.set(QStringLiteral("leave_type"), storedText(leaveType));
    row.set(QStringLiteral("start_date"), startDate.dateText());
    row.set(QStringLiteral("start_period"), storedText(startPeriod));
    row.set(QStringLiteral("end_date"), endDate.dateText());
    row.set(QStringLiteral("end_period"), storedText(endPeriod));
    row.set(QStringLiteral("days"), days);
    row.set(QStringLiteral("reason"), storedText(reason));
    row.set(QStringLiteral("is_revoked"), qint64(isRevoked ? 1 : 0));
    // The include-holidays choice is remembered per leave type, not per record.
    row.set(QStringLiteral("include_holidays"), qint64(0));
    if (createdAt)
        row.set(QStringLiteral("created_at"), createdAt->toText());
    if (editedBy)
        row.set(QStringLiteral("edited_by"), storedText(*editedBy));
    if (editedAt)
        row.set(QStringLiteral("edited_at"), editedAt->toText());
    return row;
}

Json LeaveRecord::toJson() const
{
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
    if (editedAt)
        json["editedAt"] = corvane::toJson(editedAt->toText());
    if (createdAt)
        json["createdAt"] = corvane::toJson(createdAt->toText());
    return json;
}

LeaveRecord LeaveRecord::fromJson(const Json& object)
{
    LeaveRecord record;
    record.id = textOr(object, "id", kEmpty);
    record.employeeId = textOr(object, "employeeId", kEmpty);
    record.employeeName = textOr(object, "employeeName", kEmpty);
    record.department = textOr(object, "department", kEmpty);
    record.leaveType = textOr(object, "leaveType", kEmpty);
    record.startDate = records::momentOrNow(optionalText(object, "startDate"));
    record.startPeriod = textOr(object, "startPeriod", kMorning);
    record.endDate = records::momentOrNow(optionalText(object, "endDate"));
    record.endPeriod = textOr(object, "endPeriod", kAfternoon);
    record.days = realOr(object, "days", 0);
    record.reason = textOr(object, "reason", kEmpty);
    record.isRevoked = boolOr(object, "isRevoked", false);
    record.editedBy = optionalText(object, "editedBy");
    record.editedAt = records::optionalMoment(optionalText(object, "editedAt"));
    // Older stored records spell the creation time in the column's form.
    const char* createdKey = isMissing(object, "createdAt") ? "created_at" : "createdAt";
    record.createdAt = records::optionalMoment(optionalText(object, createdKey));
    return record;
}

QString LeaveRecord::getFormattedDays() const
{
    return wholeOrRealText(days);
}

QString LeaveRecord::getFormattedStartTime() const
{
    return formattedDay(startDate, startPeriod);
}

QString LeaveRecord::getFormattedEndTime() const
{
    return formattedDay(endDate, endPeriod);
}

QString LeaveRecord::toString() const
{
    return u"LeaveRecord{id: " + id + u", employeeId: " + employeeId + u", leaveType: " + leaveType +
           u", days: " + realText(days) + u'}';
}
