/*
 * Holds the ordered id set, the sort and the picker state behind the two dialogs, without any
 * widgets. Employees stay where they are: shownMembers and ShiftFlexPicker build lists of
 * positions in an employee list, and sortMembers orders those positions. In the picker a change of
 * filter goes through _applyFilters, which rebuilds the displayed positions from the active ones,
 * sorts them and, with select-all on, adds their ids to the picked set.
 */
#include "widgets/system_management/shift_flex_rules.h"

#include "core/text.h"
#include "services/shift_flex_members.h"

#include <algorithm>

namespace system_management {

OrderedIdSet::OrderedIdSet(const QStringList& ids)
{
    for (const QString& id : ids)
        append(id);
}

// The list keeps the order and the hash set answers contains, so the two must change together and
// hold the same ids. For A, B, A the second A is dropped and the order stays A, B.
void OrderedIdSet::append(const QString& id)
{
    if (contains(id))
        return;
    _index.insert(id);
    _ids.append(id);
}

void OrderedIdSet::remove(const QString& id)
{
    if (_index.remove(id))
        _ids.removeOne(id);
}

void OrderedIdSet::removeAll(const QSet<QString>& ids)
{
    if (ids.isEmpty())
        return;
    // One pass over the list for the whole batch, where remove would search it once per id.
    _ids.removeIf([&ids](const QString& id) { return ids.contains(id); });
    for (const QString& id : ids)
        _index.remove(id);
}

void OrderedIdSet::clear()
{
    _ids.clear();
    _index.clear();
}

namespace {

const QString& memberText(const Employee& e, MemberColumn column)
{
    switch (column) {
    case MemberColumn::Name:
        return e.name;
    case MemberColumn::Department:
        return e.department;
    case MemberColumn::Position:
        return e.position;
    case MemberColumn::Identity:
        return e.identity;
    // WorkingYears has no text to refer to; memberCellText and sortMembers deal with it before
    // calling, so only Id is meant to reach the return below.
    case MemberColumn::Id:
    case MemberColumn::WorkingYears:
        break;
    }
    return e.id;
}

} // namespace

QString memberCellText(const Employee& employee, MemberColumn column)
{
    if (column == MemberColumn::WorkingYears)
        return QString::number(employee.workingYears);
    return memberText(employee, column);
}

MemberSort nextSort(MemberSort current, MemberColumn clicked)
{
    if (clicked == current.column)
        return {clicked, !current.ascending};
    return {clicked, true};
}

namespace {

// Texts by UTF-16 code units (no collation; a text before its own continuations); numbers
// by value. Negative, zero or positive.
int _compareString(const QString& a, const QString& b)
{
    // By this order the id "10" comes before "9", while _compareNum puts 9 working years before
    // 10.
    return QString::compare(a, b, Qt::CaseSensitive);
}

int _compareNum(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

void sortMembers(QList<int>& rows, const QList<Employee>& employees, MemberSort sort)
{
    const auto key = [&](const Employee& a, const Employee& b) {
        return sort.column == MemberColumn::WorkingYears
                   ? _compareNum(a.workingYears, b.workingYears)
                   : _compareString(memberText(a, sort.column), memberText(b, sort.column));
    };
    // Descending turns only the column's result: years 5, 7, 5 for ids b, c, a give c, a, b. Equal
    // elements must yield false in both directions, as std::stable_sort requires, so the
    // descending test is `>` and not a negated `<`.
    std::stable_sort(rows.begin(), rows.end(), [&](int left, int right) {
        const Employee& a = employees.at(left);
        const Employee& b = employees.at(right);
        const int order = key(a, b);
        if (order != 0)
            return sort.ascending ? order < 0 : order > 0;
        return _compareString(a.id, b.id) < 0;
    });
}

QList<int> shownMembers(const QList<Employee>& employees, const OrderedIdSet& workingSet, MemberSort sort)
{
    QList<int> rows;
    for (int i = 0; i < employees.size(); ++i) {
        if (workingSet.contains(employees.at(i).id))
            rows.append(i);
    }
    sortMembers(rows, employees, sort);
    return rows;
}

QStringList membersAtOpening(const std::optional<QString>& storedText, const QStringList& copy)
{
    // Neither case reaches the fallback below: `copy` is used only when decoding a non-empty text
    // fails.
    if (!storedText || storedText->isEmpty())
        return {};
    return shift_flex::decodeMemberList(storedText).value_or(copy);
}

const QString ShiftFlexPicker::all = QStringLiteral("全部");

ShiftFlexPicker::ShiftFlexPicker(QList<Employee> employees, OrderedIdSet workingSet)
    : _employees(std::move(employees))
    , _picked(std::move(workingSet))
{
    _lowerNames.reserve(_employees.size());
    std::array<QSet<QString>, kChoiceCount> seen;
    for (int i = 0; i < _employees.size(); ++i) {
        const Employee& e = _employees.at(i);
        // Filled before the resigned are skipped, so that a position in _employees finds its own
        // name here; _applyFilters relies on that.
        _lowerNames.append(e.name.toLower());
        if (e.isResigned)
            continue;
        _active.append(i);
        const QString* values[kChoiceCount] = {&e.department, &e.position, &e.identity};
        for (int c = 0; c < kChoiceCount; ++c) {
            if (!values[c]->isEmpty() && !seen[c].contains(*values[c])) {
                seen[c].insert(*values[c]);
                _options[c].append(*values[c]);
            }
        }
    }
    for (int c = 0; c < kChoiceCount; ++c) {
        // Added after the loop so that it is entry 0, which the dialog falls back to for an
        // unknown value.
        _options[c].prepend(all);
        _choices[c] = all;
    }
    _sort = {MemberColumn::Id, true};
    _displayed = _active;
    sortMembers(_displayed, _employees, _sort);
}

void ShiftFlexPicker::choose(Choice choice, const QString& value)
{
    _choices[choice] = value.isEmpty() ? all : value;
    _applyFilters();
}

void ShiftFlexPicker::search(const QString& fieldText)
{
    _appliedName = corvane::trimText(fieldText);
    _applyFilters();
}

void ShiftFlexPicker::_applyFilters()
{
    const QString name = _appliedName.toLower();
    const QString* wanted[kChoiceCount];
    for (int c = 0; c < kChoiceCount; ++c)
        wanted[c] = _choices[c] == all ? nullptr : &_choices[c];
    _displayed.clear();
    for (int i : std::as_const(_active)) {
        const Employee& e = _employees.at(i);
        if ((wanted[Department] && e.department != *wanted[Department]) ||
            (wanted[Position] && e.position != *wanted[Position]) ||
            (wanted[Identity] && e.identity != *wanted[Identity]))
            continue;
        if (!name.isEmpty() && !_lowerNames.at(i).contains(name))
            continue;
        _displayed.append(i);
    }
    sortMembers(_displayed, _employees, _sort);
    if (_selectAll) {
        // Picks pile up across filters: with select-all on, a filter showing 3 employees followed
        // by one showing 2 others adds all 5.
        for (int i : std::as_const(_displayed))
            _picked.append(_employees.at(i).id);
    }
}

void ShiftFlexPicker::setSelectAll(bool on)
{
    _selectAll = on;
    if (on) {
        for (int i : std::as_const(_displayed))
            _picked.append(_employees.at(i).id);
        return;
    }
    QSet<QString> shown;
    shown.reserve(_displayed.size());
    for (int i : std::as_const(_displayed))
        shown.insert(_employees.at(i).id);
    _picked.removeAll(shown);
}

void ShiftFlexPicker::setPicked(const QString& id, bool on)
{
    if (on)
        _picked.append(id);
    else
        _picked.remove(id);
}

void ShiftFlexPicker::clear()
{
    // Must be off before _applyFilters runs, or that would pick all displayed employees again
    // right after the picked set was emptied. The sort is kept.
    _selectAll = false;
    _choices.fill(all);
    _appliedName.clear();
    _picked.clear();
    _applyFilters();
}

void ShiftFlexPicker::sortBy(MemberColumn column)
{
    _sort = nextSort(_sort, column);
    sortMembers(_displayed, _employees, _sort);
}

} // namespace system_management
