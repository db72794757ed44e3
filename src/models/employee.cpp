#include "models/employee.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/text.h"
#include "models/record_reads.h"
#include "models/working_years.h"

using namespace corvane;
using corvane::records::storedText;

namespace {

const QString kEmpty = QStringLiteral("");

} // namespace

void Employee::deriveWorkingYears()
{
    workingYears = working_years::workingYearsAt(joinDate.date(), Clock::today(), workInterruptionMonths);
    annualLeaveQuota = working_years::annualLeaveQuota(workingYears);
}

Employee Employee::fromMap(const Row& row)
{
    Employee employee;
    employee.joinDate = records::momentOrNow(row.optionalText(QStringLiteral("work_start_date")));
    employee.workInterruptionMonths =
        records::checkedInt(row.integerOr(QStringLiteral("break_months"), 0), QStringLiteral("break_months"));
    employee.deriveWorkingYears(); // the stored annual_leave_quota is never read back
    employee.id = row.textOr(QStringLiteral("id"), kEmpty);
    employee.name = row.textOr(QStringLiteral("name"), kEmpty);
    employee.gender = row.textOr(QStringLiteral("gender"), kEmpty);
    employee.department = row.textOr(QStringLiteral("department"), kEmpty);
    employee.position = row.textOr(QStringLiteral("position"), kEmpty);
    employee.identity = row.textOr(QStringLiteral("identity"), kEmpty);
    employee.politicalStatus = row.textOr(QStringLiteral("political_status"), kEmpty);
    employee.remarks = row.textOr(QStringLiteral("remarks"), kEmpty);
    employee.originalId = row.textOr(QStringLiteral("original_id"), kEmpty);
    employee.isResigned = records::isIntegerOne(row.value(QStringLiteral("is_resigned")));
    return employee;
}

Row Employee::toMap() const
{
    Row row;
    row.set(QStringLiteral("id"), storedText(id));
    row.set(QStringLiteral("name"), storedText(name));
    row.set(QStringLiteral("gender"), storedText(gender));
    row.set(QStringLiteral("department"), storedText(department));
    row.set(QStringLiteral("position"), storedText(position));
    row.set(QStringLiteral("identity"), storedText(identity));
    row.set(QStringLiteral("political_status"), storedText(politicalStatus));
    row.set(QStringLiteral("work_start_date"), joinDate.dateText());
    row.set(QStringLiteral("break_months"), qint64(workInterruptionMonths));
    row.set(QStringLiteral("annual_leave_quota"), qint64(annualLeaveQuota));
    row.set(QStringLiteral("remarks"), storedText(remarks));
    row.set(QStringLiteral("is_resigned"), qint64(isResigned ? 1 : 0));
    row.set(QStringLiteral("original_id"), storedText(originalId));
    return row;
}

Json Employee::toJson() const
{
    Json json = Json::object();
    json["id"] = corvane::toJson(id);
    json["name"] = corvane::toJson(name);
    json["gender"] = corvane::toJson(gender);
    json["department"] = corvane::toJson(department);
    json["position"] = corvane::toJson(position);
    json["identity"] = corvane::toJson(identity);
    json["politicalStatus"] = corvane::toJson(politicalStatus);
    json["joinDate"] = corvane::toJson(joinDate.toText());
    json["workingYears"] = workingYears;
    json["workInterruptionMonths"] = workInterruptionMonths;
    json["annualLeaveQuota"] = annualLeaveQuota;
    json["remarks"] = corvane::toJson(remarks);
    json["isResigned"] = isResigned;
    json["originalId"] = corvane::toJson(originalId);
    return json;
}

Employee Employee::fromCsvRow(const QStringList& cells)
{
    if (cells.size() < 10)
        throw FormatError(QStringLiteral("列数不足: 至少需要10列，实际%1列").arg(cells.size()));
    Employee employee;
    employee.id = cells[0];
    employee.name = cells[1];
    employee.gender = cells[2];
    employee.department = cells[3];
    employee.position = cells[4];
    employee.identity = cells[5];
    employee.politicalStatus = cells[6];
    employee.joinDate = _parseDate(trimText(cells[7]));
    employee.workInterruptionMonths = records::checkedInt(readInteger(cells[8]), cells[8]);
    employee.remarks = cells[9];
    if (cells.size() > 10) {
        const QString flag = trimText(cells[10]);
        const QString lower = flag.toLower();
        employee.isResigned = lower == u"是" || lower == u"true" || flag == u"1";
    }
    employee.originalId = cells.size() > 11 ? cells[11] : kEmpty;
    employee.deriveWorkingYears();
    return employee;
}

Moment Employee::_parseDate(const QString& text)
{
    return readLooseDate(text);
}

QString Employee::toString() const
{
    return u"Employee{id: " + id + u", name: " + name + u", department: " + department + u'}';
}
