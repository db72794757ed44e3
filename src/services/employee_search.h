#pragma once

// Finding employees in a loaded employee list by what a clerk types: the suggestions of the
// id and name fields and the look-up of one id.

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

} // namespace employee_search
