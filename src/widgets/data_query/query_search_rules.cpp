#include "widgets/data_query/query_search_rules.h"

#include "core/text.h"
#include "services/employee_search.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace data_query {

namespace {

constexpr double kSlack = 1e-9;

// Columns of the results table whose key is a text of the record or of its sort employee.
enum SortColumn {
    EmployeeIdColumn,
    NameColumn,
    GenderColumn,
    DepartmentColumn,
    LeaveTypeColumn,
    StartColumn,
    EndColumn,
    DaysColumn,
    PositionColumn,
    IdentityColumn,
    PoliticalStatusColumn,
    ReasonColumn,
    EditorColumn,
    ChangedAtColumn,
    SortableColumns
};

QString present(const std::optional<QString>& condition)
{
    return condition ? *condition : QString();
}

// Wall-clock milliseconds of a local moment: the order of the stored texts, without asking
// the zone rules for an instant.
double wallClockMsecs(const corvane::Moment& moment)
{
    const QDateTime local = moment.dateTime();
    return double(local.date().toJulianDay()) * 86400000.0 + double(local.time().msecsSinceStartOfDay()) +
           double(moment.extraMicros()) / 1000.0;
}

// Ranks of texts in UTF-16 code-unit order; equal texts share a rank.
std::vector<double> textRanks(const std::vector<QString>& texts)
{
    QHash<QString, int> distinct;
    for (const QString& text : texts)
        distinct.insert(text, 0);
    QStringList ordered = distinct.keys();
    std::sort(ordered.begin(), ordered.end());
    for (int rank = 0; rank < ordered.size(); ++rank)
        distinct[ordered.at(rank)] = rank;
    std::vector<double> ranks(texts.size());
    for (size_t at = 0; at < texts.size(); ++at)
        ranks[at] = distinct.value(texts[at]);
    return ranks;
}

} // namespace

// ---- Days condition ----

bool DaysCondition::accepts(double days) const
{
    const bool equal = std::abs(days - value) < kSlack;
    switch (op) {
    case AtLeast:
        return days > value - kSlack || equal;
    case AtMost:
        return days < value + kSlack || equal;
    case Above:
        return days > value + kSlack;
    case Below:
        return days < value - kSlack;
    case Equal:
        return equal;
    }
    return false;
}

std::optional<DaysCondition> parseDaysCondition(const QString& text)
{
    // \s with Unicode properties takes U+3000; the digits are spelled out, because \d with
    // them would take full-width digits too.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
                                                "\\s*(>=|<=|>|<|=)?\\s*(-?[0-9]+(?:\\.[0-9]+)?)\\s*")),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(2).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const QString op = match.captured(1);
    DaysCondition condition;
    condition.value = value;
    if (op == QStringLiteral(">="))
        condition.op = DaysCondition::AtLeast;
    else if (op == QStringLiteral("<="))
        condition.op = DaysCondition::AtMost;
    else if (op == QStringLiteral(">"))
        condition.op = DaysCondition::Above;
    else if (op == QStringLiteral("<"))
        condition.op = DaysCondition::Below;
    else
        condition.op = DaysCondition::Equal;
    return condition;
}

bool _evaluateNumericCondition(const QString& text, double days)
{
    const std::optional<DaysCondition> condition = parseDaysCondition(text);
    if (!condition)
        throw std::invalid_argument("invalid days condition");
    return condition->accepts(days);
}

// ---- Conditions ----

QueryConditions QueryConditions::defaults(int currentYear)
{
    QueryConditions conditions;
    conditions.selectedYears = {currentYear};
    return conditions;
}

// ---- Loaded data ----

QueryData::QueryData(QList<Employee> employees, QList<LeaveRecord> records)
    : _employees(std::move(employees))
    , _records(std::move(records))
    , _sortKeys(SortableColumns)
{
    // The first employee of an id wins: filled from the back, earlier ones overwrite.
    QHash<QString, int> byLowerId;
    for (int at = int(_employees.size()) - 1; at >= 0; --at) {
        _byId[_employees.at(at).id] = at;
        byLowerId[_employees.at(at).id.toLower()] = at;
    }
    const size_t count = size_t(_records.size());
    _rowEmployee.resize(count);
    _sortEmployee.resize(count);
    _startDay.resize(count);
    _endDay.resize(count);
    _lowerId.resize(count);
    for (size_t at = 0; at < count; ++at) {
        const LeaveRecord& record = _records.at(qsizetype(at));
        _rowEmployee[at] = _byId.value(record.employeeId, -1);
        _lowerId[at] = record.employeeId.toLower();
        _sortEmployee[at] = byLowerId.value(_lowerId[at], -1);
        _startDay[at] = record.startDate.date().toJulianDay();
        _endDay[at] = record.endDate.date().toJulianDay();
    }
}

QList<int> QueryData::availableYears(int currentYear) const
{
    QSet<int> years;
    for (size_t at = 0; at < _startDay.size(); ++at) {
        const QDate start = QDate::fromJulianDay(_startDay[at]);
        const QDate end = QDate::fromJulianDay(_endDay[at]);
        if (start.isValid())
            years.insert(start.year());
        if (end.isValid())
            years.insert(end.year());
    }
    if (years.isEmpty())
        return {currentYear};
    QList<int> ordered(years.begin(), years.end());
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

const std::vector<double>& QueryData::sortKeys(int column) const
{
    if (_sortKeys.size() != size_t(SortableColumns))
        _sortKeys.resize(SortableColumns);
    std::vector<double>& keys = _sortKeys[size_t(std::clamp(column, 0, int(SortableColumns) - 1))];
    if (!keys.empty() || _records.isEmpty())
        return keys;
    const size_t count = size_t(_records.size());
    const auto employeeText = [this](size_t at, QString Employee::*field) {
        const int employee = _sortEmployee[at];
        return employee < 0 ? QString() : _employees.at(employee).*field;
    };
    std::vector<QString> texts;
    const auto collect = [&](auto&& text) {
        texts.resize(count);
        for (size_t at = 0; at < count; ++at)
            texts[at] = text(at, _records.at(qsizetype(at)));
        keys = textRanks(texts);
    };
    switch (column) {
    case EmployeeIdColumn:
        collect([](size_t, const LeaveRecord& r) { return r.employeeId; });
        break;
    case NameColumn:
        collect([](size_t, const LeaveRecord& r) { return r.employeeName; });
        break;
    case GenderColumn:
        collect([&](size_t at, const LeaveRecord&) { return employeeText(at, &Employee::gender); });
        break;
    case DepartmentColumn:
        collect([](size_t, const LeaveRecord& r) { return r.department; });
        break;
    case LeaveTypeColumn:
        collect([](size_t, const LeaveRecord& r) { return r.leaveType; });
        break;
    case PositionColumn:
        collect([&](size_t at, const LeaveRecord&) { return employeeText(at, &Employee::position); });
        break;
    case IdentityColumn:
        collect([&](size_t at, const LeaveRecord&) { return employeeText(at, &Employee::identity); });
        break;
    case PoliticalStatusColumn:
        collect([&](size_t at, const LeaveRecord&) { return employeeText(at, &Employee::politicalStatus); });
        break;
    case ReasonColumn:
        collect([](size_t, const LeaveRecord& r) { return r.reason; });
        break;
    case EditorColumn:
        collect([](size_t, const LeaveRecord& r) { return r.editedBy.value_or(QString()); });
        break;
    case StartColumn:
    case EndColumn:
        keys.resize(count);
        for (size_t at = 0; at < count; ++at)
            keys[at] = double(column == StartColumn ? _startDay[at] : _endDay[at]);
        break;
    case DaysColumn:
        keys.resize(count);
        for (size_t at = 0; at < count; ++at)
            keys[at] = _records.at(qsizetype(at)).days;
        break;
    default: {
        static const corvane::Moment kNoTime = corvane::Moment(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        keys.resize(count);
        for (size_t at = 0; at < count; ++at) {
            const LeaveRecord& record = _records.at(qsizetype(at));
            keys[at] =
                wallClockMsecs(record.editedAt ? *record.editedAt : record.createdAt.value_or(kNoTime));
        }
        break;
    }
    }
    return keys;
}

// ---- The search ----

QString foundMessage(qsizetype count)
{
    return QStringLiteral("查询完成，共找到 ") + QString::number(count) + QStringLiteral(" 条记录");
}

QString SearchOutcome::message() const
{
    if (kind == DateOrderError)
        return kDateOrderError;
    if (invalidDaysCondition)
        return kInvalidDaysPrefix + *invalidDaysCondition;
    return foundMessage(qsizetype(results.size()));
}

SearchOutcome performSearch(const QueryData& data, const QueryConditions& c)
{
    SearchOutcome outcome;
    if (c.queryStartDate && c.queryEndDate && *c.queryStartDate > *c.queryEndDate) {
        outcome.kind = SearchOutcome::DateOrderError;
        return outcome;
    }
    const QString idText = corvane::trimText(c.employeeIdText).toLower();
    const QString nameText = corvane::trimText(c.employeeNameText);
    const QString leaveType = present(c.selectedLeaveType);
    const QString department = present(c.selectedDepartment);
    // Filters 5 to 8 in their order, each with the employee field it compares.
    struct EmployeeFilter {
        QString Employee::*field;
        QString wanted;
    };
    std::vector<EmployeeFilter> employeeFilters;
    for (const auto& [field, condition] : {std::pair{&Employee::position, &c.selectedPosition},
                                           std::pair{&Employee::identity, &c.selectedIdentity},
                                           std::pair{&Employee::politicalStatus, &c.selectedPoliticalStatus},
                                           std::pair{&Employee::gender, &c.selectedGender}}) {
        if (!present(*condition).isEmpty())
            employeeFilters.push_back({field, **condition});
    }
    const std::optional<qint64> from =
        c.queryStartDate ? std::optional<qint64>(c.queryStartDate->toJulianDay()) : std::nullopt;
    const std::optional<qint64> to =
        c.queryEndDate ? std::optional<qint64>(c.queryEndDate->toJulianDay()) : std::nullopt;
    const bool byYears = c.yearFilterEnabled && !c.selectedYears.isEmpty();
    const QString daysText = corvane::trimText(c.daysConditionText);
    const std::optional<DaysCondition> days =
        daysText.isEmpty() ? std::nullopt : parseDaysCondition(daysText);
    const bool daysInvalid = !daysText.isEmpty() && !days;

    const QList<LeaveRecord>& records = data.records();
    const QList<Employee>& employees = data.employees();
    for (qsizetype at = 0; at < records.size(); ++at) {
        const LeaveRecord& record = records.at(at);
        if (!idText.isEmpty() && !data.lowerId(at).contains(idText))
            continue;
        if (!nameText.isEmpty() && !record.employeeName.contains(nameText))
            continue;
        if (!leaveType.isEmpty() && record.leaveType != leaveType)
            continue;
        if (!department.isEmpty() && record.department != department)
            continue;
        if (!employeeFilters.empty()) {
            const int employee = data.rowEmployee(at);
            const bool passes =
                std::all_of(employeeFilters.begin(), employeeFilters.end(), [&](const auto& f) {
                    return employee >= 0 && employees.at(employee).*(f.field) == f.wanted;
                });
            if (!passes)
                continue;
        }
        const qint64 start = data.startDay(at);
        const qint64 end = data.endDay(at);
        if (from && to) {
            const bool passes = c.strictRangeMatch
                                    ? (start >= *from && end <= *to) || (start <= *from && end >= *to)
                                    : start <= *to && end >= *from;
            if (!passes)
                continue;
        } else if (from && end < *from) {
            continue;
        } else if (to && start > *to) {
            continue;
        }
        if (byYears) {
            const int startYear = QDate::fromJulianDay(start).year();
            const int endYear = QDate::fromJulianDay(end).year();
            if (std::none_of(c.selectedYears.begin(), c.selectedYears.end(),
                             [&](int year) { return startYear <= year && year <= endYear; }))
                continue;
        }
        if (daysInvalid)
            outcome.invalidDaysCondition = daysText;
        else if (days && !days->accepts(record.days))
            continue;
        outcome.results.push_back(int(at));
    }
    return outcome;
}

void sortResults(const QueryData& data, std::vector<int>& results, int column, bool ascending)
{
    const std::vector<double>& keys = data.sortKeys(column);
    if (keys.empty())
        return;
    if (ascending)
        std::stable_sort(results.begin(), results.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    else
        std::stable_sort(results.begin(), results.end(), [&](int a, int b) { return keys[b] < keys[a]; });
}

bool ascendingAfterClick(int sortColumn, bool ascending, int clickedColumn)
{
    return clickedColumn == sortColumn ? !ascending : true;
}

QString idAfterNameChange(const QList<Employee>& employees, const QString& typed, const QString& currentId)
{
    if (typed.isEmpty())
        return {};
    const QList<Employee> named = employee_search::namesakes(employees, typed);
    if (named.size() == 1)
        return named.first().id;
    if (named.size() > 1)
        return currentId;
    const QList<Employee> partly = employee_search::nameSuggestions(employees, typed);
    if (partly.isEmpty())
        return {};
    return partly.size() == 1 ? partly.first().id : currentId;
}

bool changedOn(const LeaveRecord& record, QDate today)
{
    const std::optional<corvane::Moment>& changed = record.editedAt ? record.editedAt : record.createdAt;
    return changed && changed->date() == today;
}

QString deleteQuestion(const LeaveRecord& record)
{
    return QStringLiteral("确定要删除 ") + record.employeeName +
           QStringLiteral(" 的请假记录吗？\n\n请休假类型：") + record.leaveType +
           QStringLiteral("\n开始时间：") + record.getFormattedStartTime() + QStringLiteral("\n结束时间：") +
           record.getFormattedEndTime();
}

} // namespace data_query
