/*
 * Selects the employees that meet the search conditions and sorts a list by a table column.
 * filterEmployees() prepares the conditions once in an EmployeeFilter and then tests the employees
 * against it. An empty condition lets everyone through, and the others must all hold. Sorting is
 * independent of the filter: sortEmployees() works in place and compares through compareBy().
 */
#include "widgets/system_management/employee_list_rules.h"
#include "widgets/system_management/employee_list_rules_internal.h"

#include "core/text.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace system_management {

namespace {

// Decimal digits with an optional sign and nothing else; none on overflow of int.
std::optional<int> readDecimal(const QString& text)
{
    // Trimming here also allows blanks after an operator: "> 10" leaves " 10", which reads as 10.
    const QString digits = corvane::trimText(text);
    qsizetype at = 0;
    bool negative = false;
    if (at < digits.size() && (digits[at] == QLatin1Char('+') || digits[at] == QLatin1Char('-'))) {
        negative = digits[at] == QLatin1Char('-');
        ++at;
    }
    if (at == digits.size())
        return std::nullopt;
    qint64 value = 0;
    for (; at < digits.size(); ++at) {
        const char16_t c = digits[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // The limit is one above the largest int, so that the digits of -2147483648 still get
        // through. Testing after each digit keeps the qint64 from overflowing, however long the
        // text is.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Only now is the sign known to count: 2147483648 is refused, while -2147483648 fits.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

// The needle must already be lowercase, as EmployeeFilter makes it; only the text is lowered here.
bool containsLower(const QString& text, const QString& lowerNeedle)
{
    return lowerNeedle.isEmpty() || text.toLower().contains(lowerNeedle);
}

} // namespace

// Reads an optional operator and a number; a number alone asks for equality. For the value 12,
// ">10", "<=12" and "12" hold, and ">12" does not. Empty or unreadable conditions are false, so
// callers must test for an empty one first.
bool _evaluateNumericCondition(int value, const QString& condition)
{
    const QString text = corvane::trimText(condition);
    struct Operator {
        const char* sign;
        bool (*holds)(int, int);
    };
    // The two-character signs come first. Otherwise ">=10" would be taken as ">" followed by
    // "=10", which is no number, and would match nobody.
    static const Operator operators[] = {
        {">=", [](int v, int n) { return v >= n; }},
        {"<=", [](int v, int n) { return v <= n; }},
        {">", [](int v, int n) { return v > n; }},
        {"<", [](int v, int n) { return v < n; }},
    };
    for (const Operator& op : operators) {
        const QString sign = QString::fromLatin1(op.sign);
        if (text.startsWith(sign)) {
            const std::optional<int> n = readDecimal(text.mid(sign.size()));
            return n && op.holds(value, *n);
        }
    }
    const std::optional<int> n = readDecimal(text);
    return n && value == *n;
}

// Trims and lowercases once, so this is not repeated for each employee. Gender keeps its case
// because matches() compares it whole and exactly.
EmployeeFilter::EmployeeFilter(const EmployeeConditions& conditions)
{
    auto lower = [](const QString& text) { return corvane::trimText(text).toLower(); };
    _c.id = lower(conditions.id);
    _c.name = lower(conditions.name);
    _c.gender = corvane::trimText(conditions.gender);
    _c.department = lower(conditions.department);
    _c.position = lower(conditions.position);
    _c.identity = lower(conditions.identity);
    _c.politicalStatus = lower(conditions.politicalStatus);
    _c.joinDate = corvane::trimText(conditions.joinDate);
    _c.workInterruptionMonths = corvane::trimText(conditions.workInterruptionMonths);
    _c.workingYears = corvane::trimText(conditions.workingYears);
    _c.annualLeaveQuota = corvane::trimText(conditions.annualLeaveQuota);
    _c.remarks = lower(conditions.remarks);
}

// The conditions are trimmed already, so a field holding only blanks counts as empty.
bool EmployeeFilter::isEmpty() const
{
    return _c.id.isEmpty() && _c.name.isEmpty() && _c.gender.isEmpty() && _c.department.isEmpty() &&
           _c.position.isEmpty() && _c.identity.isEmpty() && _c.politicalStatus.isEmpty() &&
           _c.joinDate.isEmpty() && _c.workInterruptionMonths.isEmpty() && _c.workingYears.isEmpty() &&
           _c.annualLeaveQuota.isEmpty() && _c.remarks.isEmpty();
}

// All conditions are joined by "and", and the first that fails ends the test. The date condition
// may sit anywhere in the date text, so 2020-05 finds 2020-05-17. The numeric ones are skipped
// when empty, because _evaluateNumericCondition() would answer false.
bool EmployeeFilter::matches(const Employee& e) const
{
    return containsLower(e.id, _c.id) && containsLower(e.name, _c.name) &&
           (_c.gender.isEmpty() || e.gender == _c.gender) && containsLower(e.department, _c.department) &&
           containsLower(e.position, _c.position) && containsLower(e.identity, _c.identity) &&
           containsLower(e.politicalStatus, _c.politicalStatus) &&
           (_c.joinDate.isEmpty() || e.joinDate.dateText().contains(_c.joinDate)) &&
           (_c.workInterruptionMonths.isEmpty() ||
            _evaluateNumericCondition(e.workInterruptionMonths, _c.workInterruptionMonths)) &&
           (_c.workingYears.isEmpty() || _evaluateNumericCondition(e.workingYears, _c.workingYears)) &&
           (_c.annualLeaveQuota.isEmpty() ||
            _evaluateNumericCondition(e.annualLeaveQuota, _c.annualLeaveQuota)) &&
           containsLower(e.remarks, _c.remarks);
}

QList<Employee> filterEmployees(const QList<Employee>& all, const EmployeeConditions& conditions,
                                bool showResigned)
{
    const EmployeeFilter filter(conditions);
    // With no condition set, the per-employee test is skipped; it would accept everyone anyway.
    const bool everyone = filter.isEmpty();
    QList<Employee> result;
    result.reserve(all.size());
    for (const Employee& employee : all) {
        // Resignation is tested apart from the conditions, so a search without any still leaves
        // resigned employees out unless they are asked for.
        if (employee.isResigned && !showResigned)
            continue;
        if (everyone || filter.matches(employee))
            result.append(employee);
    }
    return result;
}

namespace {

// Negative, zero or positive as a is before, level with or after b.
int compareBy(const Employee& a, const Employee& b, int column)
{
    // QString's operator compares UTF-16 code units, not by locale: "B" sorts before "a", and
    // Chinese names do not follow pronunciation.
    auto text = [](const QString& x, const QString& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Compares instead of subtracting, since a difference of two qint64 values need not fit the
    // int returned.
    auto number = [](qint64 x, qint64 y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case NameColumn:
        return text(a.name, b.name);
    case GenderColumn:
        return text(a.gender, b.gender);
    case DepartmentColumn:
        return text(a.department, b.department);
    case PositionColumn:
        return text(a.position, b.position);
    case IdentityColumn:
        return text(a.identity, b.identity);
    case PoliticalStatusColumn:
        return text(a.politicalStatus, b.politicalStatus);
    case JoinDateColumn:
        // Local midnights of days: the day order is the time order, without asking the zone.
        return number(a.joinDate.date().toJulianDay(), b.joinDate.date().toJulianDay());
    case WorkingYearsColumn:
        return number(a.workingYears, b.workingYears);
    case InterruptionColumn:
        return number(a.workInterruptionMonths, b.workInterruptionMonths);
    case QuotaColumn:
        return number(a.annualLeaveQuota, b.annualLeaveQuota);
    case RemarksColumn:
        return text(a.remarks, b.remarks);
    // The id column and any index without a case of its own sort by id.
    default:
        return text(a.id, b.id);
    }
}

} // namespace

// Sorts in place and leaves employees that compare equal in their earlier order, in both
// directions. Sorting by name and then by department thus keeps the names in order within each
// department.
void sortEmployees(QList<Employee>& employees, int columnIndex, bool ascending)
{
    const auto before = [columnIndex, ascending](const Employee& a, const Employee& b) {
        const int order = compareBy(a, b, columnIndex);
        // Both comparisons are strict, as the standard algorithms require; accepting equality
        // would break their ordering rule and disturb ties. Descending tests order > 0 rather than
        // reversing an ascending result, which would turn ties around.
        return ascending ? order < 0 : order > 0;
    };
    // A reload comes ordered by id already: one pass tells, and nothing moves.
    if (std::is_sorted(employees.cbegin(), employees.cend(), before))
        return;
    std::stable_sort(employees.begin(), employees.end(), before);
}

} // namespace system_management
