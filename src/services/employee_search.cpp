/*
 * All lookups run through one case-insensitive scan that keeps the order of the list and copies
 * the employees it finds. The public functions choose the field and whether it must equal the text
 * or only contain it. lookupByName asks for equal names first and turns to partial ones only when
 * there are none. No state is kept between calls.
 */
#include "services/employee_search.h"

namespace employee_search {

namespace {

// Id and name comparisons of the lookups: both sides lower-cased, blanks kept.
QList<Employee> matching(const QList<Employee>& employees, const QString& text, QString Employee::*field,
                         bool exact)
{
    QList<Employee> found;
    // Every string contains the empty one, so without this return an empty field would suggest the
    // whole list.
    if (text.isEmpty())
        return found;
    const QString wanted = text.toLower();
    for (const Employee& employee : employees) {
        const QString value = (employee.*field).toLower();
        if (exact ? value == wanted : value.contains(wanted))
            found.append(employee);
    }
    return found;
}

} // namespace

QList<Employee> idSuggestions(const QList<Employee>& employees, const QString& text)
{
    return matching(employees, text, &Employee::id, false);
}

QList<Employee> nameSuggestions(const QList<Employee>& employees, const QString& text)
{
    return matching(employees, text, &Employee::name, false);
}

QList<Employee> namesakes(const QList<Employee>& employees, const QString& text)
{
    return matching(employees, text, &Employee::name, true);
}

std::optional<Employee> findEmployeeById(const QList<Employee>& employees, const QString& id)
{
    const QList<Employee> found = matching(employees, id, &Employee::id, true);
    if (found.isEmpty())
        return std::nullopt;
    // Ids that differ only in case both match; the earlier one in the list wins.
    return found.first();
}

NameLookup lookupByName(const QList<Employee>& employees, const QString& text)
{
    const QList<Employee> exact = namesakes(employees, text);
    // An equal name settles the lookup even if longer names contain it: "Li" finds "Li" at once
    // although "Lina" is listed too.
    if (exact.size() == 1)
        return {NameLookup::One, exact};
    if (exact.size() > 1)
        return {NameLookup::Several, exact};
    const QList<Employee> partial = nameSuggestions(employees, text);
    if (partial.isEmpty())
        return {NameLookup::Nobody, {}};
    if (partial.size() == 1)
        return {NameLookup::One, partial};
    // The size counts UTF-16 units of the text as passed, blanks included.
    if (text.size() < 2)
        return {NameLookup::TooMany, {}};
    return {NameLookup::Several, partial};
}

QString choiceDetail(const Employee& employee)
{
    return QStringLiteral("ID: ") + employee.id + QStringLiteral(", 部门: ") + employee.department;
}

} // namespace employee_search
