#pragma once

// The service calls of the registration tab that no service offers in this form yet.

#include "models/leave_record.h"
#include "models/overtime_record.h"
#include "services/leave_statistics.h"
#include "widgets/leave_registration/leave_submission_rules.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// The employee's annual leave of the year; raises "员工不存在" for an unknown id. Reads the
// employee's own records through the indexed search, which holds every record that the
// statistics count (those with exactly the id).
QCoro::Task<AnnualLeaveStats> annualLeaveStats(QString employeeId, int year);

// The compensatory days that the stored overtime entries (as StorageService::
// getOvertimeRecords gives them) earn an owner inside the window. One job on the database
// worker reads the stored text, decodes it only when it differs from the text decoded
// last, and sums there, so a change of the form neither decodes the whole list again nor
// walks it on the user-interface thread.
QCoro::Task<double> storedEarnedCompensatoryDays(leave_registration::Owner owner,
                                                 leave_registration::OvertimeMatch match,
                                                 leave_registration::BalanceWindow window);
