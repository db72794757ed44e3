/*
 * Wraps one stored JSON object and converts its values only when they are read, so an odd value
 * stays as it is until a writer replaces the record. make() builds a new object from typed fields,
 * while listFromJson() wraps stored ones unchanged. Day values go through value(), and moments
 * through text() and then the ISO parser.
 */
#include "models/overtime_record.h"

#include "core/text.h"
#include "models/record_reads.h"

using corvane::Json;

OvertimeRecord::OvertimeRecord()
    : _object(Json::object())
{
}

OvertimeRecord::OvertimeRecord(Json object)
    : _object(std::move(object))
{
}

OvertimeRecord OvertimeRecord::make(const Fields& fields)
{
    Json object = Json::object();
    object["id"] = corvane::toJson(fields.id);
    object["employeeId"] = corvane::toJson(fields.employeeId);
    object["employeeName"] = corvane::toJson(fields.employeeName);
    object["startDateTime"] = corvane::toJson(fields.startDateTime);
    object["endDateTime"] = corvane::toJson(fields.endDateTime);
    object["overtimeDays"] = fields.overtimeDays;
    object["compensatoryDays"] = fields.compensatoryDays;
    object["reason"] = corvane::toJson(fields.reason);
    // Without a creation time the key is left out, not stored as null; text("createdAt") gives ""
    // for it.
    if (fields.createdAt)
        object["createdAt"] = corvane::toJson(*fields.createdAt);
    return OvertimeRecord(std::move(object));
}

const Json* OvertimeRecord::value(const char* key) const
{
    return corvane::isMissing(_object, key) ? nullptr : &_object.at(key);
}

QString OvertimeRecord::text(const char* key) const
{
    return corvane::records::valueText(_object, key);
}

// The number 1.5 and the text "1.5" both give 1.5; true, an object or an unreadable text gives 0.
double OvertimeRecord::dayValue(const char* key) const
{
    const Json* found = value(key);
    if (!found)
        return 0;
    if (found->is_number())
        return found->get<double>();
    if (found->is_string())
        return corvane::parseReal(corvane::jsonString(*found)).value_or(0);
    return 0;
}

std::optional<corvane::Moment> OvertimeRecord::moment(const char* key) const
{
    return corvane::parseIsoMoment(text(key));
}

QList<OvertimeRecord> OvertimeRecord::listFromJson(const Json& array)
{
    return corvane::records::recordsFromArray<OvertimeRecord>(array);
}

Json OvertimeRecord::listToJson(const QList<OvertimeRecord>& records)
{
    return corvane::records::arrayOfRecords(records);
}
