#pragma once

#include "core/json.h"
#include "models/employee.h"
#include "models/leave_record.h"

#include <QDate>
#include <QList>

namespace corvane::bench {

// A synthetic workplace for benchmarks: the same input for the same shape on every machine.
struct WorkplaceShape {
    int employees = 800;
    int leaveRecords = 100000;
    quint32 seed = 20240501;
    QDate today = QDate(2025, 6, 30); // start dates reach 40 years back, leave ten years
};

struct Workplace {
    QList<Employee> employees;
    QList<LeaveRecord> leaveRecords;
};

// Employees spread over departments with their own positions, start dates over 40 years,
// a few interruptions and resignations; leave records over the last ten years with the
// usual mix of types, half and whole days, short and long leaves, a few revocations and
// edits. Record ids are the creation time in milliseconds, as the registration tab hands
// them to the insert.
Workplace generateWorkplace(const WorkplaceShape& shape = {});

// A holiday calendar of the ten years that end with `lastYear`: seven holiday periods a
// year and six adjusted working days, as a real calendar has them.
corvane::Json holidayCalendar(int lastYear = WorkplaceShape{}.today.year());

// Active parental-leave entitlements for `count` employees, every `stride`-th one (wrapping),
// each with its id and name, 10 days a year from 2024 to 2026.
corvane::Json parentalEntitlements(const QList<Employee>& employees, int count, int stride);

} // namespace corvane::bench
