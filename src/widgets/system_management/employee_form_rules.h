#pragma once

// The staff sub-tab's form in add and edit mode: the checks on saving, the working years and
// quota it shows, the texts it reads as integers and the option lists it extends.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace system_management {

// The fields that a refused check names.
enum class FormCheckField { Id, Name, Gender, Department, Position, Identity, JoinDate, Interruption };

struct FormCheck {
    FormCheckField field;
    QString message;
};

struct EmployeeFormInput {
    QString id;
    QString name;
    QString gender;
    QString department;
    QString position;
    QString identity;
    bool hasJoinDate = false;
    QString interruptionMonths;
};

// Every refused check in the form's order; empty when the form may be saved.
QList<FormCheck> checkEmployeeForm(const EmployeeFormInput& input);

// A text of 工龄(年), 工龄中断(月) or 年假额度(天) as the record takes it: a decimal integer
// (blanks around allowed), else 0.
int integerOrZero(const QString& text);

// The banner of a refused new id: 员工ID "<id>" 已存在请使用其他ID.
QString duplicateIdMessage(const QString& id);
// Whether an employee id is taken, compared exactly (case included).
bool idIsTaken(const QStringList& storedIds, const QString& id);

// The option list with the field's trimmed text appended, when it is not empty and not
// listed exactly; none when nothing is to be added.
std::optional<QStringList> withNewOption(const QStringList& options, const QString& fieldText);

// The first day the hire-date picker offers: 1990-01-01, or an earlier stored date.
QDate hireDatePickerFirstDay(std::optional<QDate> stored);

} // namespace system_management
