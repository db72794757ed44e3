#pragma once

// The leave types that hold for every store: those that always count non-working days, and
// the list that a new store starts with.

#include <QString>
#include <QStringList>

namespace leave_types {

inline const QString kHomeLeave = QStringLiteral("探亲假");
inline const QString kMaternityLeave = QStringLiteral("产假");

// "探亲假" and "产假" always count non-working days, whatever a form or a record says.
bool alwaysIncludesHolidays(const QString& leaveType);

// The leave types of a new store and of a cleared one, in their order.
QStringList defaultLeaveTypes();

} // namespace leave_types
