#pragma once

// The query tab's search: its conditions, the days grammar, the per-load look-ups and the
// one pass over the loaded records, and the sort keys of the results table. Plain values
// only, so that the rules are tested without a widget and the search can be timed alone.

#include "models/employee.h"
#include "models/leave_record.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace data_query {

// ---- Days condition ----

struct DaysCondition {
    enum Operator { AtLeast, AtMost, Above, Below, Equal };
    Operator op = Equal;
    double value = 0;

    // Tolerance 1e-9, as the form's hint promises: ">=1.5" takes 1.5.
    bool accepts(double days) const;
};

// The whole text: optional white space (Unicode, the ideographic space included), an
// optional ">=", "<=", ">", "<" or "=", white space, an optional "-", ASCII digits with an
// optional fraction, white space. nullopt for anything else (full-width digits or
// operators, a plus sign, an exponent, a unit).
std::optional<DaysCondition> parseDaysCondition(const QString& text);

// ---- Conditions ----

struct QueryConditions {
    QString employeeIdText;
    QString employeeNameText;
    QString daysConditionText;
    std::optional<QString> selectedLeaveType;
    std::optional<QString> selectedDepartment;
    std::optional<QString> selectedPosition;
    std::optional<QString> selectedIdentity;
    std::optional<QString> selectedPoliticalStatus;
    std::optional<QString> selectedGender;
    std::optional<QDate> queryStartDate;
    std::optional<QDate> queryEndDate;
    bool strictRangeMatch = false;
    bool yearFilterEnabled = true;
    QList<int> selectedYears; // insertion order, no repeats

    // The conditions of a fresh tab: the year filter on with the given year.
    static QueryConditions defaults(int currentYear);
};

// ---- What one load gives the search ----

// The loaded lists with the look-ups every search and sort needs, built once per load.
// Records and employees are shared copies of the tab's lists; nothing here changes them.
class QueryData {
public:
    QueryData() = default;
    QueryData(QList<Employee> employees, QList<LeaveRecord> records);
    // The records' own look-ups, for a load that has its records before its employees: no
    // record has an employee until takeEmployees. The keys of `keysColumn` (none for -1 or a
    // column of the employees) are built beside them.
    explicit QueryData(QList<LeaveRecord> records, int keysColumn = -1);
    // The employees of the records given before, taken before the data is shared; the kept
    // keys of the columns taken from the employees are dropped.
    void takeEmployees(QList<Employee> employees);
    // True for the columns whose keys are taken from the records' employees.
    static bool sortsByEmployee(int column);

    const QList<Employee>& employees() const { return _employees; }
    const QList<LeaveRecord>& records() const { return _records; }
    qsizetype size() const { return _records.size(); }

    // The record's employee for the cells and filters 5 to 8: the first with exactly its id;
    // -1 for none.
    int rowEmployee(qsizetype record) const { return _facts[size_t(record)].id->row; }
    // The sort's employee: the first whose id equals it without regard to case; -1 for none.
    int sortEmployee(qsizetype record) const { return _facts[size_t(record)].id->sort; }
    // The first employee with exactly this id, -1 for none.
    int employeeIndex(const QString& id) const { return _byId.value(id, -1); }
    // Julian day numbers of the record's dates.
    qint64 startDay(qsizetype record) const { return _facts[size_t(record)].startDay; }
    qint64 endDay(qsizetype record) const { return _facts[size_t(record)].endDay; }
    // The record's employee id lower-cased (filter 1).
    const QString& lowerId(qsizetype record) const { return _facts[size_t(record)].id->lower; }

    // The years of every start and end date, ascending; the current year when none.
    QList<int> availableYears(int currentYear) const;

    // The calendar years of the record's dates (the year filter).
    int startYear(qsizetype record) const { return _facts[size_t(record)].startYear; }
    int endYear(qsizetype record) const { return _facts[size_t(record)].endYear; }

    // The sort keys of a column (0 to 13) for every record as dense ranks: equal keys share
    // a rank, a smaller key has a smaller rank. Texts compare by UTF-16 code units, dates as
    // days, days as numbers, the change time as wall-clock milliseconds.
    struct SortKeys {
        std::vector<quint32> ranks;
        quint32 distinct = 0; // the number of distinct keys (the greatest rank plus one)
    };
    // Built on first use from any thread and kept for this load. A caller never waits for
    // another thread's build of the same column (the user-interface thread must not): it
    // builds its own, and the first one ended is kept.
    std::shared_ptr<const SortKeys> sortKeys(int column) const;
    // Builds the given columns, or all, in parallel, so that a loading thread can do it before
    // the user-interface thread sorts; a column that another thread builds meanwhile is left
    // to it. Once `stop` is set, the columns not yet begun are left out.
    void prepareSortKeys(QList<int> columns = {},
                         std::shared_ptr<const std::atomic<bool>> stop = nullptr) const;

private:
    QList<Employee> _employees;
    QList<LeaveRecord> _records;
    QHash<QString, int> _byId;
    // What the records of one employee id share: the id lower-cased and its employees.
    struct IdFacts {
        QString id;
        QString lower;
        int row = -1;  // rowEmployee
        int sort = -1; // sortEmployee
    };
    // A record's look-ups side by side, in one block written first by the threads that fill
    // it: half a million records' worth of fresh pages is a good part of a load.
    struct RecordFacts {
        qint64 startDay;
        qint64 endDay;
        const IdFacts* id; // in _ids
        int startYear;
        int endYear;
    };
    std::unique_ptr<RecordFacts[]> _facts;
    // The distinct ids, one list for each thread that filled the facts.
    std::vector<std::deque<IdFacts>> _ids;
    static constexpr int kSortColumns = 14;
    SortKeys buildSortKeys(int column) const;
    std::shared_ptr<const SortKeys> keptSortKeys(size_t column) const;
    // True for the first caller while the column is neither built nor being built.
    bool claimSortKeys(size_t column) const;
    std::shared_ptr<const SortKeys> keep(size_t column, SortKeys built) const;
    // Held only to read or set the slots below, never during a build.
    mutable std::mutex _sortKeysLock;
    mutable std::array<std::shared_ptr<const SortKeys>, kSortColumns> _sortKeys;
    mutable std::array<bool, kSortColumns> _sortKeysClaimed{};
};

// ---- The search ----

struct SearchOutcome {
    enum Kind { Found, DateOrderError };
    Kind kind = Found;
    std::vector<int> results; // record positions, in the loaded order (newest created first)
    // Set when the days condition was invalid and some record reached that filter.
    std::optional<QString> invalidDaysCondition;

    // The status text and its style: the count, or the invalid condition, or the date error.
    QString message() const;
    bool isSuccess() const { return kind == Found && !invalidDaysCondition; }
};

// One pass over the loaded records with the filters in their order; the days condition is
// read once.
SearchOutcome performSearch(const QueryData& data, const QueryConditions& conditions);

// Sorts record positions by a column's key; equal keys keep their order.
void sortResults(const QueryData& data, std::vector<int>& results, int column, bool ascending);

// The direction after a click on a sortable header: the sort column again reverses it,
// another column sorts ascending.
bool ascendingAfterClick(int sortColumn, bool ascending, int clickedColumn);

// ---- The name field ----

// The employee-ID condition after the name field changed to `typed` (untrimmed): "" for an
// empty text; the id of the one employee named so without regard to case; else, when
// nobody is named so, the id of the one employee whose name contains it ("" for none);
// two or more candidates keep `currentId`.
QString idAfterNameChange(const QList<Employee>& employees, const QString& typed, const QString& currentId);

// ---- Deleting a result ----

// The record's edit time, else its creation time, falls on `today`.
bool changedOn(const LeaveRecord& record, QDate today);
// The question of "删除确认".
QString deleteQuestion(const LeaveRecord& record);

// ---- Texts ----

inline const QString kDateOrderError = QStringLiteral("输入日期错误，开始日期不能大于结束日期，请重新输入");
inline const QString kInvalidDaysPrefix = QStringLiteral("请休假天数条件无效：");
inline const QString kDeleted = QStringLiteral("删除成功");
QString foundMessage(qsizetype count);

} // namespace data_query
