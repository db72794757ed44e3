#include "widgets/data_query/query_search_rules.h"
#include "widgets/data_query/query_search_rules_internal.h"

#include "core/background_pool.h"
#include "core/day_tolerance.h"
#include "core/parts.h"
#include "core/text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace data_query {

namespace {

using corvane::kDayTolerance;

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
    return double(moment.date().toJulianDay()) * 86400000.0 + double(moment.time().msecsSinceStartOfDay()) +
           double(moment.extraMicros()) / 1000.0;
}

// The parts a pass over `count` records is split into, one per thread: large lists take
// a good part of a load.
size_t partsFor(size_t count)
{
    return corvane::partsFor(count, 50'000);
}

// The pieces such a pass is cut into for its threads to take in turn: a thread that starts
// late (the pool busy with the load's other work) or runs slower holds up none.
size_t pieces(size_t threads)
{
    return threads == 1 ? 1 : 4 * threads;
}

// Dense ranks of texts in UTF-16 code-unit order; equal texts share a rank. Texts of one
// column repeat a lot (names, types, departments): each distinct text is hashed once more
// and sorted once.
std::vector<quint32> textRanks(const std::vector<QString>& texts, quint32* distinctCount)
{
    QHash<QString, quint32> distinct;
    std::vector<quint32> first(texts.size());
    QStringList ordered;
    for (size_t at = 0; at < texts.size(); ++at) {
        auto it = distinct.constFind(texts[at]);
        if (it == distinct.constEnd()) {
            it = distinct.insert(texts[at], quint32(ordered.size()));
            ordered.append(texts[at]);
        }
        first[at] = it.value();
    }
    // Order of first occurrence to rank in code-unit order.
    std::vector<quint32> byOrder(size_t(ordered.size()));
    std::iota(byOrder.begin(), byOrder.end(), 0u);
    std::sort(byOrder.begin(), byOrder.end(),
              [&](quint32 a, quint32 b) { return ordered.at(a) < ordered.at(b); });
    std::vector<quint32> rankOf(byOrder.size());
    for (size_t rank = 0; rank < byOrder.size(); ++rank)
        rankOf[byOrder[rank]] = quint32(rank);
    for (quint32& value : first)
        value = rankOf[value];
    *distinctCount = quint32(ordered.size());
    return first;
}

// Dense ranks of numbers; equal numbers share a rank.
std::vector<quint32> numberRanks(const std::vector<double>& values, quint32* distinctCount)
{
    // The values with their positions in ascending order, ranked in one walk. A list often
    // comes nearly in order, highest first (the change times of records read newest first,
    // a few edited since): the values that go on descending are taken as they come, and
    // only the others are sorted (a large list on a few threads), then walked beside them.
    // Equal values share a rank, so their order among themselves does not matter.
    using Entry = std::pair<double, quint32>;
    std::vector<Entry> descending;
    std::vector<Entry> others;
    descending.reserve(values.size());
    for (size_t at = 0; at < values.size(); ++at) {
        const Entry entry{values[at], quint32(at)};
        if (descending.empty() || entry.first <= descending.back().first)
            descending.push_back(entry);
        else
            others.push_back(entry);
    }
    corvane::sortInParts(others.begin(), others.end(), partsFor(others.size()), std::less<>());
    std::vector<quint32> ranks(values.size());
    quint32 rank = 0;
    const Entry* previous = nullptr;
    const auto take = [&](const Entry& entry) {
        if (previous && entry.first != previous->first)
            ++rank;
        ranks[entry.second] = rank;
        previous = &entry;
    };
    auto low = descending.rbegin();
    auto other = others.begin();
    while (low != descending.rend() || other != others.end()) {
        if (other == others.end() || (low != descending.rend() && !(other->first < low->first)))
            take(*low++);
        else
            take(*other++);
    }
    *distinctCount = previous ? rank + 1 : 0;
    return ranks;
}

} // namespace

// ---- Days condition ----

bool DaysCondition::accepts(double days) const
{
    const bool equal = std::abs(days - value) < kDayTolerance;
    switch (op) {
    case AtLeast:
        return days > value - kDayTolerance || equal;
    case AtMost:
        return days < value + kDayTolerance || equal;
    case Above:
        return days > value + kDayTolerance;
    case Below:
        return days < value - kDayTolerance;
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

namespace {

// The calendar year of a date, the last year's days kept: most of the dates that one thread
// meets in turn fall in the same year. 0 for an invalid date, as QDate::year gives it.
class YearOfDay {
public:
    int operator()(QDate date)
    {
        const qint64 day = date.toJulianDay();
        if (day >= _first && day <= _last)
            return _year;
        if (!date.isValid())
            return 0;
        _year = date.year();
        _first = QDate(_year, 1, 1).toJulianDay();
        _last = QDate(_year, 12, 31).toJulianDay();
        return _year;
    }

private:
    qint64 _first = 1;
    qint64 _last = 0;
    int _year = 0;
};

} // namespace

QueryData::QueryData(QList<Employee> employees, QList<LeaveRecord> records)
    : QueryData(std::move(records))
{
    takeEmployees(std::move(employees));
}

QueryData::QueryData(QList<LeaveRecord> records, int keysColumn)
    : _records(std::move(records))
{
    static_assert(kSortColumns == SortableColumns);
    const size_t count = size_t(_records.size());
    _facts = std::make_unique_for_overwrite<RecordFacts[]>(count);
    // Half a million records take a good part of a load: large lists are filled by a few
    // threads, a piece at a time. Records share few distinct ids: each thread keeps each
    // once, and the records of it point to that.
    const size_t threads = partsFor(count);
    _ids.resize(threads);
    // A bulk read gives the records of one id a shared text: a text met before is known again
    // by where its characters are and its length, without hashing or comparing them. (Nothing
    // changes the records meanwhile, so a place and a length hold one text throughout.) A
    // slot holds the text that came to it last.
    struct SeenText {
        const QChar* characters = nullptr;
        qsizetype size = -1;
        const IdFacts* facts = nullptr;
    };
    constexpr int kSeenBits = 12;
    struct ThreadFacts {
        QHash<QString, const IdFacts*> byText;
        std::vector<SeenText> seen = std::vector<SeenText>(size_t(1) << kSeenBits);
        YearOfDay startYear;
        YearOfDay endYear;
    };
    std::vector<ThreadFacts> known(threads);
    const auto fill = [&](size_t thread, size_t first, size_t last) {
        ThreadFacts& mine = known[thread];
        std::deque<IdFacts>& ids = _ids[thread];
        for (size_t at = first; at < last; ++at) {
            const LeaveRecord& record = _records.at(qsizetype(at));
            const QString& id = record.employeeId;
            SeenText& seen = mine.seen[size_t((quintptr(id.constData()) >> 3) * 0x9E3779B97F4A7C15ULL >>
                                              (64 - kSeenBits))];
            if (seen.characters != id.constData() || seen.size != id.size()) {
                auto it = mine.byText.constFind(id);
                if (it == mine.byText.constEnd())
                    it = mine.byText.insert(id, &ids.emplace_back(IdFacts{id, id.toLower()}));
                seen = SeenText{id.constData(), id.size(), *it};
            }
            const QDate start = record.startDate.date();
            const QDate end = record.endDate.date();
            _facts[at] = RecordFacts{start.toJulianDay(), end.toJulianDay(), seen.facts,
                                     mine.startYear(start), mine.endYear(end)};
        }
    };
    // The keys take the records alone, so they are built beside the look-ups: the serial part
    // of either goes while the threads of the other fill.
    const bool keys = keysColumn >= 0 && keysColumn < kSortColumns && !sortsByEmployee(keysColumn) &&
                      claimSortKeys(size_t(keysColumn));
    corvane::runTakenInTurn(keys ? 2 : 1, keys ? 2 : 1, [&](size_t, size_t item) {
        if (item == 0)
            corvane::runInPieces(count, threads, pieces(threads), fill);
        else
            keep(size_t(keysColumn), buildSortKeys(keysColumn));
    });
}

void QueryData::takeEmployees(QList<Employee> employees)
{
    _employees = std::move(employees);
    _byId.clear();
    // The first employee of an id wins: filled from the back, earlier ones overwrite.
    QHash<QString, int> byLowerId;
    for (int at = int(_employees.size()) - 1; at >= 0; --at) {
        _byId[_employees.at(at).id] = at;
        byLowerId[_employees.at(at).id.toLower()] = at;
    }
    // Each thread that filled the facts kept its own list of ids: the lists side by side.
    corvane::runTakenInTurn(_ids.size(), _ids.size(), [&](size_t, size_t list) {
        for (IdFacts& facts : _ids[list]) {
            facts.row = std::as_const(_byId).value(facts.id, -1);
            facts.sort = std::as_const(byLowerId).value(facts.lower, -1);
        }
    });
    const std::lock_guard<std::mutex> locked(_sortKeysLock);
    for (int column = 0; column < kSortColumns; ++column) {
        if (sortsByEmployee(column)) {
            _sortKeys[size_t(column)].reset();
            _sortKeysClaimed[size_t(column)] = false;
        }
    }
}

bool QueryData::sortsByEmployee(int column)
{
    return column == GenderColumn || column == PositionColumn || column == IdentityColumn ||
           column == PoliticalStatusColumn;
}

QList<int> QueryData::availableYears(int currentYear) const
{
    // Year 0 does not exist: it is what an invalid date gives.
    QSet<int> years;
    for (size_t at = 0; at < size_t(_records.size()); ++at) {
        for (const int year : {_facts[at].startYear, _facts[at].endYear}) {
            if (year != 0)
                years.insert(year);
        }
    }
    if (years.isEmpty())
        return {currentYear};
    QList<int> ordered(years.begin(), years.end());
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

std::shared_ptr<const QueryData::SortKeys> QueryData::keptSortKeys(size_t column) const
{
    const std::lock_guard<std::mutex> locked(_sortKeysLock);
    return _sortKeys[column];
}

bool QueryData::claimSortKeys(size_t column) const
{
    const std::lock_guard<std::mutex> locked(_sortKeysLock);
    if (_sortKeys[column] || _sortKeysClaimed[column])
        return false;
    _sortKeysClaimed[column] = true;
    return true;
}

std::shared_ptr<const QueryData::SortKeys> QueryData::keep(size_t column, SortKeys built) const
{
    auto keys = std::make_shared<const SortKeys>(std::move(built));
    const std::lock_guard<std::mutex> locked(_sortKeysLock);
    if (!_sortKeys[column])
        _sortKeys[column] = std::move(keys);
    return _sortKeys[column];
}

std::shared_ptr<const QueryData::SortKeys> QueryData::sortKeys(int column) const
{
    const size_t at = size_t(std::clamp(column, 0, int(SortableColumns) - 1));
    if (std::shared_ptr<const SortKeys> kept = keptSortKeys(at))
        return kept;
    return keep(at, buildSortKeys(int(at)));
}

void QueryData::prepareSortKeys(QList<int> columns, std::shared_ptr<const std::atomic<bool>> stop) const
{
    if (columns.isEmpty()) {
        columns.resize(SortableColumns);
        std::iota(columns.begin(), columns.end(), 0);
    }
    // A column a piece, taken in turn by the threads free at once and this one: a pool thread
    // that waited here for work queued behind busy threads could wait for ever.
    const size_t count = size_t(columns.size());
    corvane::runTakenInTurn(count, std::min(count, corvane::partsFor(count, 2)), [&](size_t, size_t piece) {
        if (stop && stop->load(std::memory_order_relaxed))
            return;
        const size_t at = size_t(std::clamp(columns.at(qsizetype(piece)), 0, int(SortableColumns) - 1));
        if (claimSortKeys(at))
            keep(at, buildSortKeys(int(at)));
    });
}

QueryData::SortKeys QueryData::buildSortKeys(int column) const
{
    SortKeys built;
    if (_records.isEmpty())
        return built;
    std::vector<quint32>& keys = built.ranks;
    quint32* distinct = &built.distinct;
    const size_t count = size_t(_records.size());
    const auto employeeText = [this](size_t at, QString Employee::*field) {
        const int employee = sortEmployee(qsizetype(at));
        return employee < 0 ? QString() : _employees.at(employee).*field;
    };
    const auto texts = [&](auto&& text) {
        std::vector<QString> all(count);
        for (size_t at = 0; at < count; ++at)
            all[at] = text(at, _records.at(qsizetype(at)));
        keys = textRanks(all, distinct);
    };
    const auto numbers = [&](auto&& number) {
        std::vector<double> all(count);
        const size_t threads = partsFor(count);
        corvane::runInPieces(count, threads, pieces(threads), [&](size_t, size_t first, size_t last) {
            for (size_t at = first; at < last; ++at)
                all[at] = number(at, _records.at(qsizetype(at)));
        });
        keys = numberRanks(all, distinct);
    };
    switch (column) {
    case EmployeeIdColumn:
        texts([](size_t, const LeaveRecord& r) { return r.employeeId; });
        break;
    case NameColumn:
        texts([](size_t, const LeaveRecord& r) { return r.employeeName; });
        break;
    case GenderColumn:
        texts([&](size_t at, const LeaveRecord&) { return employeeText(at, &Employee::gender); });
        break;
    case DepartmentColumn:
        texts([](size_t, const LeaveRecord& r) { return r.department; });
        break;
    case LeaveTypeColumn:
        texts([](size_t, const LeaveRecord& r) { return r.leaveType; });
        break;
    case PositionColumn:
        texts([&](size_t at, const LeaveRecord&) { return employeeText(at, &Employee::position); });
        break;
    case IdentityColumn:
        texts([&](size_t at, const LeaveRecord&) { return employeeText(at, &Employee::identity); });
        break;
    case PoliticalStatusColumn:
        texts([&](size_t at, const LeaveRecord&) { return employeeText(at, &Employee::politicalStatus); });
        break;
    case ReasonColumn:
        texts([](size_t, const LeaveRecord& r) { return r.reason; });
        break;
    case EditorColumn:
        texts([](size_t, const LeaveRecord& r) { return r.editedBy.value_or(QString()); });
        break;
    case StartColumn:
    case EndColumn: {
        const qint64 RecordFacts::*day =
            column == StartColumn ? &RecordFacts::startDay : &RecordFacts::endDay;
        numbers([&](size_t at, const LeaveRecord&) { return double(_facts[at].*day); });
        break;
    }
    case DaysColumn:
        numbers([](size_t, const LeaveRecord& r) { return r.days; });
        break;
    default: {
        static const corvane::Moment kNoTime = corvane::Moment(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        numbers([](size_t, const LeaveRecord& r) {
            return wallClockMsecs(r.editedAt ? *r.editedAt : r.createdAt.value_or(kNoTime));
        });
        break;
    }
    }
    return built;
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
            const int startYear = data.startYear(at);
            const int endYear = data.endYear(at);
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
    const std::shared_ptr<const QueryData::SortKeys> sortKeys = data.sortKeys(column);
    const std::vector<quint32>& keys = sortKeys->ranks;
    if (keys.empty() || results.size() < 2)
        return;
    // A stable counting sort over the dense ranks: linear in the results and the ranks.
    const quint32 distinct = sortKeys->distinct;
    std::vector<quint32> starts(size_t(distinct) + 1, 0);
    for (const int at : results)
        ++starts[ascending ? keys[size_t(at)] : distinct - 1 - keys[size_t(at)]];
    quint32 sum = 0;
    for (quint32& start : starts) {
        const quint32 here = start;
        start = sum;
        sum += here;
    }
    std::vector<int> sorted(results.size());
    for (const int at : results)
        sorted[starts[ascending ? keys[size_t(at)] : distinct - 1 - keys[size_t(at)]]++] = at;
    results = std::move(sorted);
}

bool ascendingAfterClick(int sortColumn, bool ascending, int clickedColumn)
{
    return clickedColumn == sortColumn ? !ascending : true;
}

QString idAfterNameChange(const QList<Employee>& employees, const QString& typed, const QString& currentId)
{
    if (typed.isEmpty())
        return {};
    // One pass, stopping once two namesakes decide. Both sides lower-cased, as the other
    // look-ups of the employee fields compare.
    const QString wanted = typed.toLower();
    const Employee* named = nullptr;
    const Employee* partly = nullptr;
    int namedCount = 0;
    int partlyCount = 0;
    for (const Employee& employee : employees) {
        const QString name = employee.name.toLower();
        if (name == wanted) {
            named = &employee;
            if (++namedCount > 1)
                return currentId;
        }
        if (partlyCount < 2 && name.contains(wanted)) {
            partly = &employee;
            ++partlyCount;
        }
    }
    if (namedCount == 1)
        return named->id;
    if (partlyCount == 0)
        return {};
    return partlyCount == 1 ? partly->id : currentId;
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
