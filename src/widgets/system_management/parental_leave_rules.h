#pragma once

// The parental-leave entitlements as the data sub-tab's dialog edits them: the repair of
// loaded entries, the entry the form adds or changes, removal and the listed rows.

#include "models/parental_leave_info.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace system_management {

// The form's seven texts, as typed; they outlive the dialog.
struct ParentalForm {
    QString employeeId;
    QString employeeName;
    QString childName;
    QString birthDate;
    QString endDate;
    QString quota;
    QString remarks;

    bool operator==(const ParentalForm&) const = default;
};

// The form holding an entry's texts (absent values empty), for editing it.
ParentalForm parentalFormOf(const ParentalLeaveInfo& info);

// The default end date of a birth-date text read leniently, as "yyyy-MM-dd"; FormatError
// "无法识别的日期格式: " + text when it cannot be read.
QString defaultParentalEndText(const QString& birthDate);

// Gives every entry without an id (absent, null or "") the id nowMs + "_" + a counter from
// 0, and switches off every active entry that is expired on `today`; never switches one on.
// Whether anything changed.
bool repairParentalLeaveInfos(QList<ParentalLeaveInfo>& infos, qint64 nowMs, QDate today);

// The entry the form adds or changes, or the message for the dialog's error strip. On an
// update `position` is where the changed entry replaces the one being edited.
struct ParentalChange {
    std::optional<ParentalLeaveInfo> entry;
    qsizetype position = -1;
    QString refusal;
};
// A new entry: id nowMs, the trimmed texts, the start equal to the birth date, the end as
// typed or by default, the quota as a non-negative real's text (empty or no number: 0.0),
// active unless expired on `today`.
ParentalChange parentalAddition(const ParentalForm& form, qint64 nowMs, QDate today);
// The entry whose id text is `editingId`, copied with the form's texts set as for an
// addition (its id and other keys kept), active unless expired.
ParentalChange parentalUpdate(const QList<ParentalLeaveInfo>& infos, const std::optional<QString>& editingId,
                              const ParentalForm& form, QDate today);

// Removes every entry whose id text equals that of the entry at the position.
void removeParentalLeaveInfo(QList<ParentalLeaveInfo>& infos, qsizetype position);

// The positions listed: all, or with the switch on those whose flag is set.
QList<qsizetype> shownParentalLeaveInfos(const QList<ParentalLeaveInfo>& infos, bool activeOnly);

// A listed row's texts: "name (id)", and the two lines "子女: … | 出生: … | 额度: …天" and
// "start ~ end | 备注: …".
QString parentalRowTitle(const ParentalLeaveInfo& info);
QString parentalRowDetails(const ParentalLeaveInfo& info);

} // namespace system_management
