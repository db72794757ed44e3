#pragma once

// The workload of the concurrent-registration test, shared by the test and the clerk
// program it starts several times: the employees, and the registration each clerk tries at
// each slot. Every clerk tries the same slots, so that clerks collide on each of them, and
// the "年假" and "补休" slots ask for more than the quota and the balance hold.

#include "core/fixture.h"
#include "core/record_fixtures.h"
#include "models/employee.h"
#include "services/registration_checks.h"

#include <QDate>
#include <QList>
#include <QString>

namespace clerks {

inline const QList<Employee>& employees()
{
    // Five working years at the end of any year up to 2029: a quota of 5 days.
    static const QList<Employee> list{
        corvane::test::officeEmployee(QStringLiteral("E1"), QStringLiteral("赵一"), QDate(2020, 1, 1)),
        corvane::test::officeEmployee(QStringLiteral("E2"), QStringLiteral("钱二"), QDate(2020, 1, 1)),
        corvane::test::officeEmployee(QStringLiteral("E3"), QStringLiteral("孙三"), QDate(2020, 1, 1))};
    return list;
}

// The compensatory days every employee has earned by overtime.
inline constexpr double kEarnedDays = 2;
inline constexpr double kAnnualQuota = 5;
inline constexpr int kSlots = 36;
// The start of every line the clerk program prints for the test.
inline constexpr const char* kLineMark = "clerk\t";

struct Attempt {
    Employee employee;
    registration::LeaveDraft draft;
};

// Slot i: employee i % 3, the whole of day i / 3 of a run of days in March of the year, of
// the type of that day (two days of "年假", one of "补休", one of "事假" in turn). Every
// clerk tries every slot; the reason names the clerk and the slot, so that each saved
// record can be found again.
inline Attempt attempt(int clerk, int slot, int year)
{
    static const QStringList types{registration::kAnnualLeave, registration::kAnnualLeave,
                                   registration::kCompensatoryLeave, QStringLiteral("事假")};
    const int day = slot / 3;
    const QDate date = QDate(year, 3, 2).addDays(day);
    Attempt a;
    a.employee = employees().at(slot % 3);
    a.draft.leaveType = types.at(day % types.size());
    a.draft.span = {date, QStringLiteral("全天"), date, QStringLiteral("全天")};
    a.draft.days = 1;
    a.draft.reason = QStringLiteral("c%1-s%2").arg(clerk).arg(slot);
    return a;
}

// Per employee, of the 12 days the clerks try: "年假" up to the quota (5 of 6 days), "补休" up
// to the balance (2 of 3), every "事假" day (3).
inline constexpr int kSavedPerEmployee = 5 + 2 + 3;

} // namespace clerks
