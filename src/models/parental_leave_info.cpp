/*
 * Keeps one stored JSON object and reads its keys on demand; set() changes a single key and leaves
 * the others alone. The object need not be a JSON object, because the list reader wraps each array
 * element as it comes, so set(), has() and active() check for that themselves.
 */
#include "models/parental_leave_info.h"

#include "models/record_reads.h"

using corvane::Json;

ParentalLeaveInfo::ParentalLeaveInfo()
    : _object(Json::object())
{
}

ParentalLeaveInfo::ParentalLeaveInfo(Json object)
    : _object(std::move(object))
{
}

ParentalLeaveInfo ParentalLeaveInfo::make(const Fields& fields)
{
    Json object = Json::object();
    object["id"] = corvane::toJson(fields.id);
    object["employeeId"] = corvane::toJson(fields.employeeId);
    object["employeeName"] = corvane::toJson(fields.employeeName);
    object["childName"] = corvane::toJson(fields.childName);
    object["birthDate"] = corvane::toJson(fields.birthDate);
    object["startDate"] = corvane::toJson(fields.startDate);
    object["endDate"] = corvane::toJson(fields.endDate);
    object["quota"] = corvane::toJson(fields.quota);
    object["remarks"] = corvane::toJson(fields.remarks);
    object["active"] = fields.active;
    return ParentalLeaveInfo(std::move(object));
}

void ParentalLeaveInfo::set(const char* key, Json value)
{
    // A wrapped value that is no object is discarded here, so the result holds just this key.
    if (!_object.is_object())
        _object = Json::object();
    _object[key] = std::move(value);
}

QString ParentalLeaveInfo::text(const char* key) const
{
    return corvane::records::valueText(_object, key);
}

bool ParentalLeaveInfo::has(const char* key) const
{
    return _object.is_object() && !corvane::isMissing(_object, key);
}

bool ParentalLeaveInfo::active() const
{
    // Tests presence with contains(), not has(), because a stored null must count as inactive
    // while an absent key counts as active. The number 1 and the text "true" also give false.
    if (!_object.is_object() || !_object.contains("active"))
        return true;
    const Json& active = _object.at("active");
    return active.is_boolean() && active.get<bool>();
}

QList<ParentalLeaveInfo> ParentalLeaveInfo::listFromJson(const Json& array)
{
    return corvane::records::recordsFromArray<ParentalLeaveInfo>(array);
}

Json ParentalLeaveInfo::listToJson(const QList<ParentalLeaveInfo>& infos)
{
    return corvane::records::arrayOfRecords(infos);
}
