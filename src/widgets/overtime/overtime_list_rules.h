#pragma once

#include "core/moment.h"
#include "models/overtime_record.h"

#include <QList>
#include <QString>

namespace overtime {

// Positions in the working copy of the entries that match the search: the trimmed,
// lower-case query contained in the lower-case id, name, reason or stored moment texts.
// An empty query keeps every entry.
QList<qsizetype> applyFilter(const QList<OvertimeRecord>& working, const QString& searchText);

// What one row of the list shows.
struct RowTexts {
    QString title;  // employeeId, a blank, employeeName
    QString period; // start " - " end
    QString days;   // "加(值)班天数: " ... " | 可补休天数: " ...
    QString reason; // "原因/事项: " ...
};
RowTexts rowTexts(const OvertimeRecord& record, const corvane::Moment& now);

} // namespace overtime
