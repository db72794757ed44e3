#pragma once

// The shift/flexible-work members dialog and its picker without their widgets: the working
// set, the members shown, the sort both tables share, and the picker's filters, select-all
// and picked set. Ids compare exactly here (no trimming, case kept), unlike the membership
// test of the registration and query tabs.

#include "models/employee.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace system_management {

// Ids in the order they were first added, each once.
class OrderedIdSet {
public:
    OrderedIdSet() = default;
    // The distinct ids of the list, each at its first place.
    explicit OrderedIdSet(const QStringList& ids);

    bool contains(const QString& id) const { return _index.contains(id); }
    qsizetype size() const { return _ids.size(); }
    const QStringList& ids() const { return _ids; }
    // At the end, unless the id is in the set already (it then keeps its place).
    void append(const QString& id);
    void remove(const QString& id);
    void removeAll(const QSet<QString>& ids);
    void clear();

private:
    QStringList _ids;
    QSet<QString> _index;
};

// The six columns of the members table; the picker's table has its checkbox column before
// them, so its indexes are one higher.
enum class MemberColumn { Id, Name, Department, Position, Identity, WorkingYears };
inline constexpr int kMemberColumnCount = 6;

// A cell of the members table: the field, the working years as a decimal number.
QString memberCellText(const Employee& employee, MemberColumn column);

struct MemberSort {
    MemberColumn column = MemberColumn::Id;
    bool ascending = true;
};
// A click on a header: another column becomes the sort column, ascending; the sort column
// again reverses the direction.
MemberSort nextSort(MemberSort current, MemberColumn clicked);

// Sorts positions in `employees` by the column; a descending sort reverses the column's
// comparison, and equal keys go by id ascending either way.
void sortMembers(QList<int>& rows, const QList<Employee>& employees, MemberSort sort);

// The positions of the employees whose id is in the working set (exact text), sorted.
// Ids that match no employee are simply not shown.
QList<int> shownMembers(const QList<Employee>& employees, const OrderedIdSet& workingSet, MemberSort sort);

// What the members dialog starts from: the list stored when it opens (none when the key is
// missing or empty), so that a member the registration tab added meanwhile, or a list a
// clear emptied, is not overwritten by an older copy; the sub-tab's copy when the stored
// text cannot be read as a list.
QStringList membersAtOpening(const std::optional<QString>& storedText, const QStringList& copy);

// The picker "添加在职人员": the active employees of the dialog's list, filtered by three
// choices and an applied name, sorted, with the picked set that "确定" hands back.
class ShiftFlexPicker {
public:
    enum Choice { Department, Position, Identity };
    static constexpr int kChoiceCount = 3;
    static const QString all; // "全部"

    // `employees` is the members dialog's list; the picked set starts as its working set.
    ShiftFlexPicker(QList<Employee> employees, OrderedIdSet workingSet);

    const QList<Employee>& employees() const { return _employees; }
    // "全部" and the distinct non-empty values over the active employees, in order of
    // first appearance; they never narrow each other.
    const QStringList& options(Choice choice) const { return _options[choice]; }
    const QString& choice(Choice choice) const { return _choices[choice]; }
    const QString& appliedName() const { return _appliedName; }
    bool selectAll() const { return _selectAll; }
    const OrderedIdSet& picked() const { return _picked; }
    // Positions in employees(), in display order.
    const QList<int>& displayed() const { return _displayed; }
    MemberSort sort() const { return _sort; }

    // A drop-down's value (an empty value counts as "全部"); filters again.
    void choose(Choice choice, const QString& value);
    // "搜索" or Enter: the field's text without surrounding blanks becomes the name filter.
    void search(const QString& fieldText);
    // Ticking adds the ids of all displayed employees; unticking removes them (also those
    // picked before the picker opened). Hidden employees are not touched.
    void setSelectAll(bool on);
    // A row's checkbox; the select-all flag stays as it is.
    void setPicked(const QString& id, bool on);
    // "清空": no flag, no filters, nobody picked (also ids nobody displays), all shown.
    void clear();
    void sortBy(MemberColumn column);

private:
    // The displayed employees from the filters, sorted; with select-all on, their ids
    // join the picked set (nothing is removed).
    void _applyFilters();

    QList<Employee> _employees;
    QList<int> _active;
    QStringList _lowerNames; // by position in _employees
    std::array<QStringList, kChoiceCount> _options;
    std::array<QString, kChoiceCount> _choices;
    QString _appliedName;
    bool _selectAll = false;
    OrderedIdSet _picked;
    QList<int> _displayed;
    MemberSort _sort;
};

} // namespace system_management
