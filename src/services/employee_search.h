#pragma once

// Finding employees in a loaded employee list by what a clerk types: the suggestions of the
// id and name fields, the look-up of one id and the look-up of a typed name.

#include "models/employee.h"

#include <QList>
#include <QString>

#include <optional>

namespace employee_search {

// The suggestions for a typed text: none while it is empty, else every employee whose id
// (or name) contains it without regard to case, in list order.
QList<Employee> idSuggestions(const QList<Employee>& employees, const QString& text);
QList<Employee> nameSuggestions(const QList<Employee>& employees, const QString& text);
// Every employee whose name equals the text without regard to case (none for an empty text).
QList<Employee> namesakes(const QList<Employee>& employees, const QString& text);
// The first employee whose id equals the text without regard to case; an empty id is
// never found. The lookup passes the text as typed, the submission trimmed.
std::optional<Employee> findEmployeeById(const QList<Employee>& employees, const QString& id);

// What a typed name leads to: one employee whose name equals it, else several such
// namesakes, else the one employee whose name contains it, else several of those for a text
// of two signs or more. Compared as namesakes() and nameSuggestions() compare.
struct NameLookup {
    enum Kind {
        Nobody,  // empty text, or no name contains it
        One,     // `employees` holds the one employee
        Several, // `employees` holds the candidates of the "选择员工" chooser
        TooMany, // several names contain a one-sign text: too many to be worth a chooser
    };
    Kind kind = Nobody;
    QList<Employee> employees;
};
NameLookup lookupByName(const QList<Employee>& employees, const QString& text);
// The second line of a row of the "选择员工" chooser.
QString choiceDetail(const Employee& employee);

} // namespace employee_search
