#include "widgets/data_query/query_statistics_rules.h"

#include "core/background_pool.h"
#include "core/parts.h"
#include "core/text.h"
#include "services/parental_entitlement.h"
#include "services/shift_flex_members.h"
#include "widgets/leave_registration/leave_registration_rules.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace data_query {

namespace {

using leave_registration::kParentalLeave;

bool windowTouchesYear(const parental_leave::EntitlementWindow& window, int year)
{
    return window.start && window.end && !(*window.start > QDate(year, 12, 31)) &&
           !(*window.end < QDate(year, 1, 1));
}

} // namespace

QList<EmployeeStatistics> computeEmployeeStatistics(const StatisticsInput& input)
{
    QList<EmployeeStatistics> statistics;
    if (!input.data)
        return statistics;
    const QueryData& data = *input.data;
    const year_figures::MemberSet members(input.shiftFlexMemberIds);
    const int referenceYear = input.today.year();
    const bool byYears = input.yearFilterEnabled && !input.selectedYears.isEmpty();
    const QList<int> shareYears = byYears ? input.selectedYears : QList<int>();
    const QList<int> annualYears = byYears ? input.selectedYears : QList<int>{referenceYear};
    const compensatory_balance::BalanceWindow window = compensatory_balance::balanceWindow(input.today);
    // Indexed once: looking each employee up in the whole list grows with employees times
    // entries.
    const parental_leave::ActiveEntitlements entitlements(input.parentalLeaveInfos,
                                                          parental_leave::NameFallback::OnlyEntriesWithoutId);

    // The compensatory leave taken, by lower-cased id, and by lower-cased name for the
    // records without an id.
    QHash<QString, double> compById;
    QHash<QString, double> compByName;
    const auto sumCompensatory = [&] {
        for (const LeaveRecord& record : input.compensatoryRecords) {
            const double days = leave_statistics::signedDays(record);
            if (!corvane::trimText(record.employeeId).isEmpty())
                compById[record.employeeId.toLower()] += days;
            else if (!corvane::trimText(record.employeeName).isEmpty())
                compByName[record.employeeName.toLower()] += days;
        }
    };

    // Each employee's records in table order, the employees in the order of their first
    // record. A record's first employee with exactly its id stands for that id, so only the
    // ids without an employee are looked up by their text. The employees are independent of
    // one another, so they are counted in parallel; each one's sums still add its records in
    // table order.
    std::vector<std::vector<int>> recordsOf;
    const auto groupByEmployee = [&] {
        std::vector<qsizetype> slotOfEmployee(size_t(data.employees().size()), -1);
        QHash<QString, qsizetype> slotOfOtherId;
        for (const int at : input.results) {
            const int employee = data.rowEmployee(at);
            qsizetype* slot = nullptr;
            if (employee >= 0) {
                slot = &slotOfEmployee[size_t(employee)];
            } else {
                const QString& id = data.records().at(at).employeeId;
                auto found = slotOfOtherId.find(id);
                if (found == slotOfOtherId.end())
                    found = slotOfOtherId.insert(id, -1);
                slot = &found.value();
            }
            if (*slot < 0) {
                *slot = qsizetype(recordsOf.size());
                recordsOf.emplace_back();
            }
            recordsOf[size_t(*slot)].push_back(at);
        }
    };
    // Both walk long lists: they run at once.
    corvane::runEach(2, [&](std::size_t part) {
        if (part == 0)
            groupByEmployee();
        else
            sumCompensatory();
    });
    statistics.resize(qsizetype(recordsOf.size()));

    const auto countEmployee = [&](qsizetype position) {
        if (input.cancelled && input.cancelled->load(std::memory_order_relaxed))
            return;
        const std::vector<int>& own = recordsOf[size_t(position)];
        const LeaveRecord& first = data.records().at(own.front());
        EmployeeStatistics& entry = statistics[position];
        entry.employeeId = first.employeeId;
        entry.name = first.employeeName;
        entry.department = first.department;
        const int employee = data.rowEmployee(own.front());
        entry.annualQuota = employee < 0 ? 15 : data.employees().at(employee).annualLeaveQuota;

        const own_records::Owner owner{first.employeeId, first.employeeName};
        if (const ParentalLeaveInfo* info = entitlements.find(owner)) {
            entry.parentalQuota = parental_leave::entitlementQuota(*info);
            const auto entitlement = parental_leave::entitlementWindow(*info);
            entry.parentalEligible = std::any_of(annualYears.begin(), annualYears.end(), [&](int year) {
                return windowTouchesYear(entitlement, year);
            });
        }
        if (input.overtime) {
            const auto match = compensatory_balance::OvertimeMatch::IdElseNameWithoutId;
            entry.compQuota = input.overtime->earnedCompensatoryDays(owner, match, window);
            entry.hasOvertime = input.overtime->anyInWindow(owner, match, window);
        }
        if (!corvane::trimText(owner.id).isEmpty())
            entry.compUsed += compById.value(owner.id.toLower());
        if (!corvane::trimText(owner.name).isEmpty())
            entry.compUsed += compByName.value(owner.name.toLower());

        // The records of one entry share its id, and with it the membership.
        entry.member = members.contains(first.employeeId);
        for (const int at : own) {
            const LeaveRecord& record = data.records().at(at);
            entry.add(input.calendar, record, shareYears, annualYears, year_figures::kCardsRule);
            if (record.leaveType == kParentalLeave && year_figures::touchesAnyYear(record, annualYears))
                entry.parentalUsed += leave_statistics::signedDays(record);
        }
    };
    // Every task writes only its own entry; the inputs are read-only meanwhile. Pieces of
    // entries are taken in turn by the threads free at once and this one: a pool thread that
    // waited here for work queued behind busy threads could wait for ever.
    const size_t count = size_t(statistics.size());
    const size_t threads = corvane::partsFor(count, 2);
    corvane::runInPieces(count, threads, std::min(count, 8 * threads),
                         [&](size_t, size_t first, size_t last) {
                             for (size_t at = first; at < last; ++at)
                                 countEmployee(qsizetype(at));
                         });
    return statistics;
}

QString wholeOrOneDecimal(double value)
{
    return value == std::floor(value) ? corvane::fixedText(value, 0) : corvane::fixedText(value, 1);
}

QList<CardLine> cardLines(const EmployeeStatistics& s)
{
    const auto days = [](const QString& label, const QString& value) -> QString {
        return label + value + QStringLiteral("天");
    };
    const auto one = [](double value) -> QString { return corvane::fixedText(value, 1); };
    QList<CardLine> lines;
    lines.append({s.name, 0, true});
    lines.append({QStringLiteral("员工ID: ") + s.employeeId, 0});
    lines.append({QStringLiteral("部门: ") + s.department, 0});
    lines.append({days(QStringLiteral("今年可休年假: "), QString::number(s.annualQuota)), 1});
    lines.append({days(QStringLiteral("已休年假: "), one(s.currentYearUsed)), 1});
    lines.append({days(QStringLiteral("剩余年假: "), one(s.annualRemaining())), 1});
    if (s.hasOvertime)
        lines.append({days(QStringLiteral("剩余可补休天数: "), wholeOrOneDecimal(s.compRemaining())), 2});
    if (s.parentalEligible) {
        lines.append({days(QStringLiteral("本周期可休育儿假: "), wholeOrOneDecimal(s.parentalQuota)), 3});
        lines.append({days(QStringLiteral("已休育儿假: "), one(s.parentalUsed)), 3});
        lines.append({days(QStringLiteral("剩余育儿假: "), one(s.parentalRemaining())), 3});
    }
    lines.append({days(QStringLiteral("总请休假: "), one(s.totalQueryDays)), 4});
    for (const auto& [type, total] : s.leaveTypeStats)
        lines.append({days(type + QStringLiteral(": "), one(total)), 4});
    return lines;
}

int cardColumns(int availableWidth)
{
    return std::clamp(availableWidth / 180, 1, 8);
}

double cardAspectRatio(int columns)
{
    return columns < 4 ? 1.0 : columns <= 5 ? 0.9 : 0.8;
}

} // namespace data_query
