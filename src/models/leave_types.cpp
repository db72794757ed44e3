/*
 * Checks a leave type against two shared constants that the starting list also uses, so changing a
 * constant's text alters both the rule and the list.
 */
#include "models/leave_types.h"

namespace leave_types {

bool alwaysIncludesHolidays(const QString& leaveType)
{
    return leaveType == kHomeLeave || leaveType == kMaternityLeave;
}

QStringList defaultLeaveTypes()
{
    return {QStringLiteral("年假"),   QStringLiteral("事假"),   QStringLiteral("病假"),
            QStringLiteral("婚假"),   kMaternityLeave,          QStringLiteral("陪产假"),
            QStringLiteral("育儿假"), QStringLiteral("护理假"), kHomeLeave,
            QStringLiteral("补休"),   QStringLiteral("丧假")};
}

} // namespace leave_types
