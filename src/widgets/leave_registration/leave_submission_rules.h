#pragma once

// The checks of a submission and of the live previews: the employee's own records, the
// cross-year rule, the overlap test at half-day granularity, the revocation target and its
// bounds, the parental-leave entitlement window, the annual quota and the compensatory
// balance. Plain functions over plain values; the tab does the reading and the showing.

#include "models/leave_record.h"
#include "models/parental_leave_info.h"
#include "services/compensatory_balance.h"
#include "services/database_service.h"
#include "services/leave_statistics.h"
#include "services/own_records.h"
#include "services/parental_entitlement.h"
#include "services/registration_checks.h"
#include "widgets/leave_registration/leave_registration_rules.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace leave_registration {

using own_records::Owner;

// ---- Cross-year rule ----

// Only shift/flexible-work staff are bound by it, and not for "探亲假", "产假" or a
// revocation.
bool crossYearRefused(bool isRevocation, bool shiftFlexActive, const QString& leaveType, QDate startDate,
                      QDate endDate);

// ---- Overlap and revocation (registration_checks.h) ----

using registration::conflictMessage;
using registration::findConflict;
using registration::noRevocationTargetMessage;
using registration::revocationBoundsMessage;
using registration::revocationFits;
using registration::revocationTarget;
using registration::spanOf;
using registration::spansOverlap;

// ---- Parental leave ----

// The outcome of a check: go on, go on after a notice in the success style, or refuse.
struct Verdict {
    enum Kind { Pass, Notice, Refuse };
    Kind kind = Pass;
    QString message;
};
// The submission's entitlement window, for a parental leave that is no revocation.
Verdict parentalWindowVerdict(const QList<ParentalLeaveInfo>& infos, const Owner& typed, QDate startDate,
                              QDate endDate);

// ---- Annual quota (registration_checks.h) ----

using registration::annualQuotaMessage;
using registration::annualQuotaRefusal;

// ---- Preview lines ----

// What a preview does to the two timed lines, applied in this order.
struct PreviewLines {
    bool clearBoth = false;       // empty both lines (nothing else done)
    bool clearError = false;      // empty the error line
    bool unblock = false;         // also lift the submit block of an earlier error line
    std::optional<QString> info;  // then an info line with this text
    std::optional<QString> error; // then an error line with this text
};

// The form as the previews read it.
struct PreviewForm {
    Owner typed; // trimmed texts of the two employee fields
    std::optional<QString> leaveType;
    bool isRevocation = false;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
};

// The parental preview up to its read of the used days: either final lines, or the active
// entitlement's quota and window and the search for the year's "育儿假" records.
struct ParentalPreviewStart {
    std::optional<PreviewLines> done;
    double quota = 0;
    parental_leave::EntitlementWindow window; // the active entitlement's, without the default end
    LeaveRecordQuery usedQuery;
};
ParentalPreviewStart parentalPreviewStart(const PreviewForm& form, const QList<ParentalLeaveInfo>& infos,
                                          QDate today);
// The rest, with the used days and the days asked for (the field's, or the count when the
// field holds no positive number).
PreviewLines parentalPreviewFinish(const ParentalPreviewStart& start, const PreviewForm& form, double used,
                                   double days);
// "该员工当前可休育儿假<quota>天，已休<used>天，剩余<remaining>天。"
QString parentalSummaryText(double quota, double used, double remaining);
QString parentalUsedUpText(double quota);

// Whether the compensatory preview runs at all ("补休", no revocation, an id or a name).
bool compensatoryPreviewRuns(const PreviewForm& form);
// The lines for a balance and the days asked for.
PreviewLines compensatoryPreviewLines(double balance, double days);
// "该员工还可以补休<balance>天。"
QString compensatoryBalanceText(double balance);

} // namespace leave_registration
