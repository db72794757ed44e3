#pragma once

// The compensatory balance as the registration tab asks it on every change of the form.

#include "models/leave_record.h"
#include "models/overtime_record.h"
#include "widgets/leave_registration/leave_submission_rules.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

// The compensatory days that the stored overtime entries (as StorageService::
// getOvertimeRecords gives them) earn an owner inside the window. One job on the database
// worker reads the stored text, decodes and groups it by owner only when it differs from
// the text decoded last, and sums the owner's entries there, so a change of the form
// neither decodes the whole list again nor walks it on the user-interface thread.
QCoro::Task<double> storedEarnedCompensatoryDays(leave_registration::Owner owner,
                                                 leave_registration::OvertimeMatch match,
                                                 leave_registration::BalanceWindow window);

// The stored overtime list grouped by owner, from the same cache: decoded on the database
// worker only when the stored text changed. Entries that the storage service's own
// reading gives where the cache cannot (no text, or one that is not a list of objects).
QCoro::Task<std::shared_ptr<const leave_registration::OvertimeOwnerIndex>> storedOvertimeIndex();
