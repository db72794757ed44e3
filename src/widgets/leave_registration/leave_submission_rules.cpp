#include "widgets/leave_registration/leave_submission_rules.h"

#include "core/text.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace leave_registration {

namespace {

constexpr double kSlack = 1e-9;

bool sameTextIgnoringCase(const QString& a, const QString& b)
{
    return a.toLower() == b.toLower();
}

// A text that means somebody: blank texts name nobody.
bool names(const QString& text)
{
    return !corvane::trimText(text).isEmpty();
}

// A value of a stored map in its text form; a missing value is the empty text.
QString mapText(const corvane::Json& map, const char* key)
{
    if (!map.is_object() || corvane::isMissing(map, key))
        return {};
    const corvane::Json& value = map.at(key);
    return value.is_string() ? corvane::jsonString(value) : corvane::dumpJson(value);
}

bool isActive(const corvane::Json& info)
{
    // Loading normalises the flag; an entry that never had one counts as active.
    if (!info.is_object() || !info.contains("active"))
        return true;
    const corvane::Json& active = info.at("active");
    return active.is_boolean() && active.get<bool>();
}

bool entitlementOf(const corvane::Json& info, const Owner& typed, bool byId)
{
    if (byId)
        return !typed.id.isEmpty() && sameTextIgnoringCase(mapText(info, "employeeId"), typed.id);
    return !typed.name.isEmpty() && sameTextIgnoringCase(mapText(info, "employeeName"), typed.name);
}

QDate firstOfYear(int year)
{
    return QDate(year, 1, 1);
}
QDate lastOfYear(int year)
{
    return QDate(year, 12, 31);
}

} // namespace

// ---- The employee's own records ----

LeaveRecordQuery ownRecordsQuery(const Owner& owner, const std::optional<QString>& leaveType,
                                 std::optional<int> fromYear, std::optional<int> toYear)
{
    LeaveRecordQuery query;
    if (!owner.id.isEmpty())
        query.employeeId = owner.id;
    else
        query.employeeName = owner.name;
    if (leaveType)
        query.leaveTypes = QStringList{*leaveType};
    if (fromYear)
        query.startDate = corvane::Moment::fromDate(firstOfYear(*fromYear));
    if (toYear)
        query.endDate = corvane::Moment::fromDate(lastOfYear(*toYear));
    return query;
}

QList<LeaveRecord> ownRecords(const QList<LeaveRecord>& rows, const Owner& owner)
{
    QList<LeaveRecord> own;
    for (const LeaveRecord& record : rows) {
        const bool mine = owner.id.isEmpty() ? sameTextIgnoringCase(record.employeeName, owner.name)
                                             : sameTextIgnoringCase(record.employeeId, owner.id);
        if (mine)
            own.append(record);
    }
    return own;
}

double signedDaysSum(const QList<LeaveRecord>& records, const std::optional<QString>& skipId)
{
    double sum = 0;
    for (const LeaveRecord& record : records) {
        if (skipId && record.id == *skipId)
            continue;
        sum += leave_statistics::signedDays(record);
    }
    return sum;
}

// ---- Cross-year rule ----

bool crossYearRefused(bool isRevocation, bool shiftFlexActive, const QString& leaveType, QDate startDate,
                      QDate endDate)
{
    return !isRevocation && shiftFlexActive && !alwaysIncludesHolidays(leaveType) &&
           startDate.year() != endDate.year();
}

// ---- Overlap ----

bool _isTimePeriodOverlap(const QString& startPeriod1, const QString& endPeriod1, const QString& startPeriod2,
                          const QString& endPeriod2)
{
    for (const QString* period : {&startPeriod1, &endPeriod1, &startPeriod2, &endPeriod2}) {
        if (*period == kFullDay)
            return true;
    }
    return !(_periodToNumber(endPeriod1) < _periodToNumber(startPeriod2) ||
             _periodToNumber(endPeriod2) < _periodToNumber(startPeriod1));
}

bool _isDateRangeOverlap(QDate start1, QDate end1, const QString& startPeriod1, const QString& endPeriod1,
                         QDate start2, QDate end2, const QString& startPeriod2, const QString& endPeriod2)
{
    if (end1 < start2 || start1 > end2)
        return false;
    const bool singleDays = _isSameDay(start1, end1) && _isSameDay(start2, end2);
    if (singleDays && _isSameDay(start1, start2))
        return _isTimePeriodOverlap(startPeriod1, endPeriod1, startPeriod2, endPeriod2);
    return true;
}

bool spansOverlap(const LeaveSpan& a, const LeaveSpan& b)
{
    return _isDateRangeOverlap(a.startDate, a.endDate, a.startPeriod, a.endPeriod, b.startDate, b.endDate,
                               b.startPeriod, b.endPeriod);
}

LeaveSpan spanOf(const LeaveRecord& record)
{
    return {record.startDate.date(), record.startPeriod, record.endDate.date(), record.endPeriod};
}

std::optional<LeaveRecord> findConflict(const QList<LeaveRecord>& ownRecords, const LeaveSpan& span,
                                        bool isRevocation, const std::optional<QString>& skipId)
{
    for (const LeaveRecord& record : ownRecords) {
        if ((skipId && record.id == *skipId) || record.isRevoked != isRevocation)
            continue;
        if (spansOverlap(span, spanOf(record)))
            return record;
    }
    return std::nullopt;
}

QString conflictMessage(const LeaveRecord& conflict, bool isRevocation)
{
    return QStringLiteral("时间冲突：该员工在此时间段已有") +
           (isRevocation ? QStringLiteral("撤销") : QString()) + QStringLiteral("请假记录\n冲突记录：") +
           conflict.startDate.dateText() + QStringLiteral(" 至 ") + conflict.endDate.dateText() +
           QStringLiteral(" (") + conflict.leaveType + QStringLiteral(")");
}

// ---- Revocation ----

std::optional<LeaveRecord> revocationTarget(const QList<LeaveRecord>& ownRecords, const QString& leaveType)
{
    for (const LeaveRecord& record : ownRecords) {
        if (record.leaveType == leaveType && !record.isRevoked)
            return record;
    }
    return std::nullopt;
}

bool revocationFits(const LeaveSpan& revocation, const LeaveRecord& target)
{
    const LeaveSpan bounds = spanOf(target);
    if (revocation.startDate < bounds.startDate || revocation.endDate > bounds.endDate)
        return false;
    // A whole first day holds both of its halves, so any start period on it lies inside.
    if (_isSameDay(revocation.startDate, bounds.startDate) && bounds.startPeriod != kFullDay &&
        _periodToNumber(revocation.startPeriod) < _periodToNumber(bounds.startPeriod))
        return false;
    if (_isSameDay(revocation.endDate, bounds.endDate) &&
        _periodToNumber(revocation.endPeriod) > _periodToNumber(bounds.endPeriod))
        return false;
    return true;
}

QString noRevocationTargetMessage(const QString& leaveType)
{
    return QStringLiteral("撤销失败：该员工没有 ") + leaveType + QStringLiteral(" 类型的请假记录");
}

QString revocationBoundsMessage(const LeaveRecord& target)
{
    return QStringLiteral("没有符合条件的请休假记录！撤销日期必须在原请假记录的时间范围内\n原记录时间：") +
           target.startDate.dateText() + QStringLiteral(" ") + target.startPeriod + QStringLiteral(" 至 ") +
           target.endDate.dateText() + QStringLiteral(" ") + target.endPeriod;
}

// ---- Parental leave ----

std::optional<QDate> _parseDateStr(const QString& text)
{
    const QDate day = QDate::fromString(corvane::trimText(text), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    return day;
}

std::optional<corvane::Json> activeEntitlement(const QList<corvane::Json>& infos, const Owner& typed,
                                               NameFallback fallback)
{
    for (const bool byId : {true, false}) {
        for (const corvane::Json& info : infos) {
            if (!byId && fallback == NameFallback::OnlyEntriesWithoutId && names(mapText(info, "employeeId")))
                continue;
            if (isActive(info) && entitlementOf(info, typed, byId))
                return info;
        }
    }
    return std::nullopt;
}

std::optional<corvane::Json> lapsedEntitlement(const QList<corvane::Json>& infos, const Owner& typed)
{
    for (const corvane::Json& info : infos) {
        if ((entitlementOf(info, typed, true) || entitlementOf(info, typed, false)) && windowStart(info))
            return info;
    }
    return std::nullopt;
}

bool EntitlementWindow::contains(QDate startDate, QDate endDate) const
{
    return start && end && !(startDate < *start) && !(endDate > *end);
}

std::optional<QDate> windowStart(const corvane::Json& info)
{
    // Only an entry without any start value falls back to the birth date; an empty start
    // text leaves the window without a start.
    const bool hasStart = info.is_object() && !corvane::isMissing(info, "startDate");
    return _parseDateStr(mapText(info, hasStart ? "startDate" : "birthDate"));
}

EntitlementWindow entitlementWindow(const corvane::Json& info)
{
    EntitlementWindow window{windowStart(info), _parseDateStr(mapText(info, "endDate"))};
    if (!window.end && window.start) {
        // Counted from the first of the month, so that 29 February rolls over to 1 March.
        const QDate start = *window.start;
        window.end = QDate(start.year() + 3, start.month(), 1).addDays(start.day() - 1).addDays(-1);
    }
    return window;
}

double entitlementQuota(const corvane::Json& info)
{
    return corvane::parseReal(mapText(info, "quota")).value_or(0); // the reader trims
}

Verdict parentalWindowVerdict(const QList<corvane::Json>& infos, const Owner& typed, QDate startDate,
                              QDate endDate)
{
    if (const std::optional<corvane::Json> active = activeEntitlement(infos, typed)) {
        const EntitlementWindow window = entitlementWindow(*active);
        if (!window.start)
            return {Verdict::Refuse, kParentalStartMissing};
        if (!window.contains(startDate, endDate))
            return {Verdict::Refuse, kParentalOutsideWindow};
        return {Verdict::Pass, {}};
    }
    const std::optional<corvane::Json> lapsed = lapsedEntitlement(infos, typed);
    if (!lapsed)
        return {Verdict::Refuse, kParentalNone};
    if (entitlementWindow(*lapsed).contains(startDate, endDate))
        return {Verdict::Notice, kParentalLapsedAllowed};
    return {Verdict::Refuse, kParentalOutsideWindow};
}

// ---- Annual quota ----

std::optional<QString> annualQuotaRefusal(const AnnualLeaveStats& stats, double days,
                                          const std::optional<QString>& editedId)
{
    if (!editedId) {
        if (days > stats.remaining)
            return annualQuotaMessage(stats.quota, stats.used, stats.remaining);
        return std::nullopt;
    }
    // Only what the edited record adds to this year's count comes out: nothing when it
    // was counted for another year or another employee.
    double own = 0;
    for (const LeaveRecord& record : stats.records) {
        if (record.id == *editedId) {
            own = leave_statistics::signedDays(record);
            break;
        }
    }
    const double usedWithout = stats.used - own;
    const double available = stats.quota - usedWithout;
    if (days > available)
        return annualQuotaMessage(stats.quota, usedWithout, available);
    return std::nullopt;
}

QString annualQuotaMessage(double quota, double used, double available)
{
    return QStringLiteral("该员工可休年假天数不足，请核对清楚后再登记。\n年假额度：") +
           corvane::realText(quota) + QStringLiteral(" 天\n已休年假天数：") + corvane::realText(used) +
           QStringLiteral(" 天\n可休年假天数：") + corvane::realText(available) + QStringLiteral(" 天");
}

// ---- Compensatory balance ----

BalanceWindow balanceWindow(QDate today)
{
    const int year = today.year();
    return {corvane::Moment(QDateTime(firstOfYear(year - 1), QTime(0, 0, 0))),
            corvane::Moment(QDateTime(lastOfYear(year), QTime(23, 59, 59)))};
}

bool touchesWindow(const OvertimeRecord& entry, const BalanceWindow& window)
{
    const corvane::Moment start = entry.startMoment().value_or(window.start);
    const corvane::Moment end = entry.endMoment().value_or(window.end);
    return !(end < window.start || start > window.end);
}

bool ownsOvertime(const OvertimeRecord& entry, const Owner& owner, OvertimeMatch match)
{
    const bool byId = names(owner.id) && sameTextIgnoringCase(entry.employeeId(), owner.id);
    const bool byName = names(owner.name) && sameTextIgnoringCase(entry.employeeName(), owner.name);
    if (match == OvertimeMatch::TypedIdElseName)
        return owner.id.isEmpty() ? byName : byId;
    if (match == OvertimeMatch::IdElseNameWithoutId)
        return byId || (byName && !names(entry.employeeId()));
    return byId || byName;
}

namespace {

// What one entry adds to the owner's earned days.
double earnedFrom(const OvertimeRecord& entry, const Owner& owner, OvertimeMatch match,
                  const BalanceWindow& window)
{
    return ownsOvertime(entry, owner, match) && touchesWindow(entry, window) ? entry.compensatoryDays() : 0.0;
}

} // namespace

double earnedCompensatoryDays(const QList<OvertimeRecord>& entries, const Owner& owner, OvertimeMatch match,
                              const BalanceWindow& window)
{
    double earned = 0;
    for (const OvertimeRecord& entry : entries)
        earned += earnedFrom(entry, owner, match, window);
    return earned;
}

OvertimeOwnerIndex::OvertimeOwnerIndex(QList<OvertimeRecord> entries)
    : _entries(std::move(entries))
{
    for (qsizetype at = 0; at < _entries.size(); ++at) {
        _byId[_entries.at(at).employeeId().toLower()].append(at);
        _byName[_entries.at(at).employeeName().toLower()].append(at);
    }
}

double OvertimeOwnerIndex::earnedCompensatoryDays(const Owner& owner, OvertimeMatch match,
                                                  const BalanceWindow& window) const
{
    double earned = 0;
    for (const qsizetype at : candidates(owner))
        earned += earnedFrom(_entries.at(at), owner, match, window);
    return earned;
}

bool OvertimeOwnerIndex::anyInWindow(const Owner& owner, OvertimeMatch match,
                                     const BalanceWindow& window) const
{
    const QList<qsizetype> found = candidates(owner);
    return std::any_of(found.begin(), found.end(), [&](qsizetype at) {
        return ownsOvertime(_entries.at(at), owner, match) && touchesWindow(_entries.at(at), window);
    });
}

QList<qsizetype> OvertimeOwnerIndex::candidates(const Owner& owner) const
{
    // A blank text names nobody (ownsOvertime), so its group, the entries without an id or
    // a name, is not visited.
    QList<qsizetype> found;
    if (names(owner.id))
        found += _byId.value(owner.id.toLower());
    if (names(owner.name))
        found += _byName.value(owner.name.toLower());
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool exceedsBalance(double days, double balance)
{
    return days > balance + kSlack;
}

// ---- Preview lines ----

ParentalPreviewStart parentalPreviewStart(const PreviewForm& form, const QList<corvane::Json>& infos,
                                          QDate today)
{
    ParentalPreviewStart start;
    if (form.isRevocation || form.leaveType != kParentalLeave) {
        start.done = PreviewLines{.clearBoth = true};
        return start;
    }
    if (form.typed.id.isEmpty() && form.typed.name.isEmpty()) {
        start.done = PreviewLines{.error = kPreviewNeedsEmployee};
        return start;
    }
    const std::optional<corvane::Json> active = activeEntitlement(infos, form.typed);
    if (!active) {
        const std::optional<corvane::Json> lapsed = lapsedEntitlement(infos, form.typed);
        if (lapsed && form.startDate && form.endDate &&
            entitlementWindow(*lapsed).contains(*form.startDate, *form.endDate))
            start.done = PreviewLines{.clearError = true, .unblock = true, .info = kParentalLapsedAllowed};
        else
            start.done = PreviewLines{.error = kParentalNoQuota};
        return start;
    }
    // The preview asks for an explicit end; the submission falls back to the default one.
    start.window = {windowStart(*active), _parseDateStr(mapText(*active, "endDate"))};
    if (!start.window.start || !start.window.end) {
        start.done = PreviewLines{.error = kParentalIncomplete};
        return start;
    }
    start.quota = entitlementQuota(*active);
    const int year = form.startDate ? form.startDate->year() : today.year();
    start.usedQuery = ownRecordsQuery(form.typed, kParentalLeave, year, year);
    return start;
}

PreviewLines parentalPreviewFinish(const ParentalPreviewStart& start, const PreviewForm& form, double used,
                                   double days)
{
    if (start.done)
        return *start.done;
    const double remaining = start.quota - used;
    if (!(remaining > 0))
        return {.error = parentalUsedUpText(start.quota)};
    const QString summary = parentalSummaryText(start.quota, used, remaining);
    if (!form.startDate || !form.endDate)
        return {.info = summary};
    if (!start.window.contains(*form.startDate, *form.endDate))
        return {.error = kParentalOutsideWindow};
    if (exceedsBalance(days, remaining))
        return {.info = summary, .error = kParentalOverRemaining};
    return {.clearError = true, .info = summary};
}

QString parentalSummaryText(double quota, double used, double remaining)
{
    return QStringLiteral("该员工当前可休育儿假") + previewNumberText(quota) + QStringLiteral("天，已休") +
           previewNumberText(used) + QStringLiteral("天，剩余") + previewNumberText(remaining) +
           QStringLiteral("天。");
}

QString parentalUsedUpText(double quota)
{
    return QStringLiteral("该员工当前可休育儿假") + previewNumberText(quota) +
           QStringLiteral("天，今年额度已经休完。");
}

bool compensatoryPreviewRuns(const PreviewForm& form)
{
    return !form.isRevocation && form.leaveType == kCompensatoryLeave &&
           !(form.typed.id.isEmpty() && form.typed.name.isEmpty());
}

PreviewLines compensatoryPreviewLines(double balance, double days)
{
    PreviewLines lines{.clearError = true};
    lines.info = balance > kSlack ? compensatoryBalanceText(balance) : kCompensatoryNone;
    if (exceedsBalance(days, balance))
        lines.error = kCompensatoryInsufficient;
    return lines;
}

QString compensatoryBalanceText(double balance)
{
    return QStringLiteral("该员工还可以补休") + previewNumberText(balance) + QStringLiteral("天。");
}

} // namespace leave_registration
