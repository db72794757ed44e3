/*
 * Decides whether the form's input may be saved and how its texts are read, without touching
 * widgets or storage. The save check and integerOrZero() share one integer reader, so they agree
 * on what counts as a number. Years and quota come from LeaveCalculationService. The functions
 * keep no state between calls and return new values instead of changing their arguments.
 */
#include "widgets/system_management/employee_form_rules.h"
#include "widgets/system_management/employee_form_rules_internal.h"

#include "core/text.h"
#include "services/leave_calculation_service.h"

#include <algorithm>

namespace system_management {

namespace {

// Decimal digits with an optional sign, blanks around allowed; none otherwise (no "0x1F").
std::optional<int> readDecimalInteger(const QString& text)
{
    const QString t = corvane::trimText(text);
    // Steps over one sign. Empty text and a lone sign then both leave no digits and are refused.
    qsizetype at = (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) ? 1 : 0;
    if (at == t.size())
        return std::nullopt;
    for (qsizetype i = at; i < t.size(); ++i) {
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // The digits are known to be plain by now, so ok is false only when the value does not fit an
    // int, as with 2147483648.
    const int value = t.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Runs through every check instead of stopping at the first, so the form can mark all refused
// fields together.
QList<FormCheck> checkEmployeeForm(const EmployeeFormInput& input)
{
    QList<FormCheck> refused;
    auto required = [&refused](const QString& text, FormCheckField field, const char* message) {
        if (corvane::trimText(text).isEmpty())
            refused.append({field, QString::fromUtf8(message)});
    };
    required(input.id, FormCheckField::Id, "请输入员工ID");
    required(input.name, FormCheckField::Name, "请输入姓名");
    if (input.gender.isEmpty())
        refused.append({FormCheckField::Gender, QStringLiteral("请选择性别")});
    required(input.department, FormCheckField::Department, "请输入部门");
    required(input.position, FormCheckField::Position, "请输入职位");
    required(input.identity, FormCheckField::Identity, "请输入身份");
    if (!input.hasJoinDate)
        refused.append({FormCheckField::JoinDate, QStringLiteral("请选择参加工作时间")});
    // The interruption is optional: empty text passes, 6 passes, -1 and 1.5 are refused.
    if (!input.interruptionMonths.isEmpty()) {
        const std::optional<int> months = readDecimalInteger(input.interruptionMonths);
        if (!months || *months < 0)
            refused.append({FormCheckField::Interruption, QStringLiteral("请输入有效的月数")});
    }
    return refused;
}

int integerOrZero(const QString& text)
{
    return readDecimalInteger(text).value_or(0);
}

int _calculateWorkingYears(QDate date, int breakMonths, QDate today)
{
    // Rounded toward minus infinity there; raised to 0 the two roundings agree.
    return std::max(0, LeaveCalculationService::workingYearsAt(date, today, breakMonths));
}

int _calculateAnnualLeaveQuota(int workingYears)
{
    return LeaveCalculationService::annualLeaveQuota(workingYears);
}

QString duplicateIdMessage(const QString& id)
{
    return QStringLiteral("员工ID \"") + id + QStringLiteral("\" 已存在请使用其他ID");
}

bool idIsTaken(const QStringList& storedIds, const QString& id)
{
    return storedIds.contains(id, Qt::CaseSensitive);
}

std::optional<QStringList> withNewOption(const QStringList& options, const QString& fieldText)
{
    const QString text = corvane::trimText(fieldText);
    // Case counts: with "Sales" listed, "sales" is new, while " Sales " is trimmed and found.
    if (text.isEmpty() || options.contains(text, Qt::CaseSensitive))
        return std::nullopt;
    return options + QStringList{text};
}

QDate hireDatePickerFirstDay(std::optional<QDate> stored)
{
    const QDate first(1990, 1, 1);
    // A stored 1985-03-01 is returned itself, so the picker can still show it; 2005-03-01 or no
    // date gives 1990-01-01.
    return stored && stored->isValid() && *stored < first ? *stored : first;
}

} // namespace system_management
