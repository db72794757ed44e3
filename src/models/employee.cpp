/*
 * Carries a staff member between a database row, JSON and a CSV line, and works out the two
 * figures that depend on the reference day. Reading a row goes from fromMap, which places values
 * by column position, to fromColumns; writing goes from toColumns to toMap. Both fromColumns and
 * fromCsvRow call deriveWorkingYears, which needs the start date and the interruption months set
 * first. JSON is written here but not read.
 */
#include "models/employee.h"

#include "core/errors.h"
#include "core/text.h"
#include "models/record_reads.h"
#include "models/working_years.h"

using namespace corvane;
using corvane::records::storedText;

namespace {

const QString kEmpty = QStringLiteral("");

} // namespace

void Employee::deriveWorkingYears(QDate today)
{
    // The years come first because the quota is computed from them. Call this again after changing
    // the start date or the interruption months, or both figures stay stale.
    workingYears = working_years::workingYearsAt(joinDate.date(), today, workInterruptionMonths);
    annualLeaveQuota = working_years::annualLeaveQuota(workingYears);
}

Employee Employee::fromMap(const Row& row, const Clock& clock)
{
    const schema::Table& table = schema::employees();
    Columns values;
    for (const auto& [column, value] : row) {
        // A column name unknown to the table gets a negative index and is skipped; a column the
        // row lacks stays a null QVariant.
        const int index = table.indexOf(column);
        if (index >= 0)
            values[size_t(index)] = value;
    }
    return fromColumns(values, clock.today(), clock);
}

// `today` is used for counting the working years, while `clock` only fills in a missing start
// date.
Employee Employee::fromColumns(const Columns& values, QDate today, const Clock& clock)
{
    using namespace corvane::schema;
    const auto& columns = employees().columns;
    const auto name = [&](EmployeeColumn column) { return QLatin1StringView(columns[column].name); };
    const auto text = [&](EmployeeColumn column) {
        // A NULL text column becomes empty text, so the text fields need no separate unset state.
        return optionalTextValue(values[column], name(column)).value_or(kEmpty);
    };
    Employee employee;
    // The start date and the interruption months are read ahead of the other fields because
    // deriveWorkingYears uses both.
    employee.joinDate = records::momentOrNow(
        optionalTextValue(values[EmployeeWorkStartDate], name(EmployeeWorkStartDate)), clock);
    employee.workInterruptionMonths = records::checkedInt(
        optionalIntegerValue(values[EmployeeBreakMonths], name(EmployeeBreakMonths)).value_or(0),
        QStringLiteral("break_months"));
    // The stored annual_leave_quota is never read back.
    employee.deriveWorkingYears(today);
    employee.id = text(EmployeeId);
    employee.name = text(EmployeeName);
    employee.gender = text(EmployeeGender);
    employee.department = text(EmployeeDepartment);
    employee.position = text(EmployeePosition);
    employee.identity = text(EmployeeIdentity);
    employee.politicalStatus = text(EmployeePoliticalStatus);
    employee.remarks = text(EmployeeRemarks);
    employee.originalId = text(EmployeeOriginalId);
    employee.isResigned = records::isIntegerOne(values[EmployeeIsResigned]);
    return employee;
}

Employee::Columns Employee::toColumns() const
{
    using namespace corvane::schema;
    // Each value is placed by its enum position, so the order of these lines does not matter. The
    // working years have no column and are left out.
    Columns values;
    values[EmployeeId] = storedText(id);
    values[EmployeeName] = storedText(name);
    values[EmployeeGender] = storedText(gender);
    values[EmployeeDepartment] = storedText(department);
    values[EmployeePosition] = storedText(position);
    values[EmployeeIdentity] = storedText(identity);
    values[EmployeePoliticalStatus] = storedText(politicalStatus);
    values[EmployeeWorkStartDate] = joinDate.dateText();
    values[EmployeeBreakMonths] = qint64(workInterruptionMonths);
    values[EmployeeAnnualLeaveQuota] = qint64(annualLeaveQuota);
    values[EmployeeRemarks] = storedText(remarks);
    values[EmployeeIsResigned] = qint64(isResigned ? 1 : 0);
    values[EmployeeOriginalId] = storedText(originalId);
    return values;
}

Row Employee::toMap() const
{
    Columns values = toColumns();
    const auto& columns = schema::employees().columns;
    Row row;
    // The index counts values and table columns alike, which pairs each value with its name and
    // gives the row the table's order.
    for (size_t i = 0; i < values.size(); ++i)
        row.set(columns[i].nameText(), std::move(values[i]));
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
    // The full moment text goes here, whereas the row keeps the date text alone.
    json["joinDate"] = corvane::toJson(joinDate.toText());
    json["workingYears"] = workingYears;
    json["workInterruptionMonths"] = workInterruptionMonths;
    json["annualLeaveQuota"] = annualLeaveQuota;
    json["remarks"] = corvane::toJson(remarks);
    json["isResigned"] = isResigned;
    json["originalId"] = corvane::toJson(originalId);
    return json;
}

Employee Employee::fromCsvRow(const QStringList& cells, QDate today)
{
    // Guards the fixed indexes 0 to 9 below. Cells 10 and 11 are optional: a line of ten cells
    // gives someone not resigned with an empty originalId.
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
    // The cell's own text goes along with the number read from it.
    employee.workInterruptionMonths = records::checkedInt(readInteger(cells[8]), cells[8]);
    employee.remarks = cells[9];
    if (cells.size() > 10) {
        const QString flag = trimText(cells[10]);
        const QString lower = flag.toLower();
        // "TRUE" matches through its lower-case form; a blank cell, "0" or other text leaves the
        // person not resigned.
        employee.isResigned = lower == u"是" || lower == u"true" || flag == u"1";
    }
    employee.originalId = cells.size() > 11 ? cells[11] : kEmpty;
    // Runs once cells 7 and 8 are in place, since the years are counted from them.
    employee.deriveWorkingYears(today);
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
