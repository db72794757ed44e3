/*
 * Decides which overtime entries a search shows and composes the texts of a row. The filter
 * returns ascending positions instead of copies, so a caller can get from a row to its very entry
 * even when two entries are equal. Neither function keeps state or changes a record.
 */
#include "widgets/overtime/overtime_list_rules.h"

#include "core/text.h"

using corvane::Moment;

namespace overtime {

QList<qsizetype> applyFilter(const QList<OvertimeRecord>& working, const QString& searchText)
{
    const QString query = corvane::trimText(searchText).toLower();
    QList<qsizetype> visible;
    visible.reserve(working.size());
    for (qsizetype i = 0; i < working.size(); ++i) {
        const OvertimeRecord& record = working.at(i);
        if (query.isEmpty()) {
            visible.append(i);
            continue;
        }
        // Moments are matched as stored, not as displayed: a query with a blank between day and
        // time misses a stored text that has a "T" there.
        for (const char* key : {"employeeId", "employeeName", "reason", "startDateTime", "endDateTime"}) {
            if (record.text(key).toLower().contains(query)) {
                visible.append(i);
                // One matching field is enough; going on could list the same position twice.
                break;
            }
        }
    }
    return visible;
}

namespace {

// yyyy-MM-dd HH:mm of a moment text; one the date-time reader refuses shows `now`.
QString _fmtDT(const QString& momentText, const Moment& now)
{
    const Moment shown = corvane::parseIsoMoment(momentText).value_or(now);
    return shown.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

RowTexts rowTexts(const OvertimeRecord& record, const Moment& now)
{
    RowTexts texts;
    texts.title = record.employeeId() + QLatin1Char(' ') + record.employeeName();
    texts.period =
        _fmtDT(record.startDateTime(), now) + QStringLiteral(" - ") + _fmtDT(record.endDateTime(), now);
    texts.days = QStringLiteral("加(值)班天数: ") + record.text("overtimeDays") +
                 QStringLiteral(" | 可补休天数: ") + record.text("compensatoryDays");
    texts.reason = QStringLiteral("原因/事项: ") + record.reason();
    return texts;
}

} // namespace overtime
