/*
 * Supplies the building blocks of the leave workbooks: header and cells of a detail row, the order
 * of the detail rows, the table of figures per employee and an error that names its record.
 * EmployeeTextCache looks up employees by id and converts their texts to UTF-8 once, for use in
 * all their rows. detailOrder() returns positions rather than records, and the caller fetches and
 * writes each record in that order.
 */
#include "widgets/data_query/workbook_rules.h"

#include "core/moment.h"
#include "core/parts.h"
#include "core/text.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

using corvane::WorkbookCell;

namespace data_query {

// The titles stand in the same order as the cells of detailRow(); a column added or moved in one
// must be changed in the other. The array is static, so the returned span stays valid.
std::span<const WorkbookCell> detailHeader()
{
    static const std::array<WorkbookCell, 18> header{
        QStringLiteral("员工ID"),     QStringLiteral("姓名"),          QStringLiteral("部门"),
        QStringLiteral("请休假类型"), QStringLiteral("开始日期"),      QStringLiteral("开始时段"),
        QStringLiteral("结束日期"),   QStringLiteral("结束时段"),      QStringLiteral("请假天数"),
        QStringLiteral("性别"),       QStringLiteral("职务"),          QStringLiteral("身份"),
        QStringLiteral("政治面貌"),   QStringLiteral("请假说明"),      QStringLiteral("是否撤销"),
        QStringLiteral("记录人"),     QStringLiteral("登记/修改时间"), QStringLiteral("备注")};
    return header;
}

// Stores pointers to the list's elements, so the list must outlive the cache unchanged. When an id
// occurs twice, the first employee is kept.
EmployeeTextCache::EmployeeTextCache(const QList<Employee>& employees)
{
    _employees.reserve(employees.size());
    for (const Employee& employee : employees) {
        if (!_employees.contains(employee.id))
            _employees.insert(employee.id, &employee);
    }
}

const Employee* EmployeeTextCache::employee(const QString& employeeId) const
{
    return _employees.value(employeeId, nullptr);
}

const EmployeeTexts& EmployeeTextCache::of(const QString& employeeId)
{
    const auto known = _texts.constFind(employeeId);
    if (known != _texts.cend())
        return *known;
    // An unknown id gets the shared _none and is not stored, so it is looked up again for each of
    // its records.
    const Employee* found = employee(employeeId);
    if (!found)
        return _none;
    return *_texts.insert(employeeId,
                          {found->gender.toUtf8(), found->position.toUtf8(), found->identity.toUtf8(),
                           found->politicalStatus.toUtf8(), found->remarks.toUtf8()});
}

// The caller supplies the days cell ready made, which leaves the choice between text and number to
// it.
std::array<WorkbookCell, 18> detailRow(const LeaveRecord& record, const EmployeeTexts& employee,
                                       WorkbookCell days)
{
    // Converted once, as one of the two goes into every row.
    static const QByteArray yes = QStringLiteral("是").toUtf8();
    static const QByteArray no = QStringLiteral("否").toUtf8();
    return {record.employeeId,
            record.employeeName,
            record.department,
            record.leaveType,
            record.startDate.dateText(),
            record.startPeriod,
            record.endDate.dateText(),
            record.endPeriod,
            std::move(days),
            employee.gender,
            employee.position,
            employee.identity,
            employee.politicalStatus,
            record.reason,
            record.isRevoked ? yes : no,
            record.editedBy.value_or(QString()),
            editTimeText(record),
            employee.remarks};
}

// Orders by employee id, then start date, then position. Records B on day 10, A on day 5 and B on
// day 3 get the keys (1, 10, 0), (0, 5, 1) and (1, 3, 2), and the result is {1, 2, 0}. A keep
// function runs on several threads at once when there is more than one part, so it must not change
// shared state.
QList<qsizetype> detailOrder(const QList<LeaveRecord>& records,
                             const std::function<bool(const LeaveRecord&)>& keep)
{
    // Sorting a hundred thousand records by comparing their id texts and decoding their
    // dates at every comparison took longer than writing them: each distinct id gets its rank
    // in text order once, and the records are sorted on whole numbers. The position breaks
    // ties, as a stable sort keeps them.
    struct Key {
        qsizetype rank; // first the slot of the id in its part
        qint64 day;     // QDate's own order: an invalid date first
        qsizetype position;
    };
    // Distinct ids by slot, each slot given at the id's first sight.
    struct IdSlots {
        QHash<QString, qsizetype> slotOf;
        std::vector<const QString*> ids; // by slot

        qsizetype of(const QString& id)
        {
            auto slot = slotOf.constFind(id);
            if (slot == slotOf.cend()) {
                slot = slotOf.insert(id, qsizetype(ids.size()));
                // Keeps the address of the record's own id instead of a copy; the records must not
                // change while the slots are in use.
                ids.push_back(&id);
            }
            return *slot;
        }
    };
    // Reading half a million records is the long part: it is split over a few threads, each
    // giving the distinct ids of its own part their slots. The parts meet on the ids only,
    // a few thousand.
    struct Part {
        IdSlots seen;
        std::vector<Key> keys;
    };
    const std::size_t count = std::size_t(records.size());
    const std::size_t partCount = corvane::partsFor(count, 50'000);
    std::vector<Part> parts(partCount);
    // Each call writes to its own Part and only reads the records, so the threads need no lock.
    corvane::runEach(partCount, [&](std::size_t index) {
        Part& part = parts[index];
        const std::size_t last = corvane::partStart(count, partCount, index + 1);
        for (std::size_t at = corvane::partStart(count, partCount, index); at < last; ++at) {
            const LeaveRecord& record = records.at(qsizetype(at));
            // Without a keep function no record is skipped.
            if (keep && !keep(record))
                continue;
            part.keys.push_back(
                {part.seen.of(record.employeeId), record.startDate.date().toJulianDay(), qsizetype(at)});
        }
    });

    // Gives the ids common slots across the parts. slotsOfParts[index] translates a part's slot
    // into the common one, as the same id may have different slots in different parts.
    IdSlots all;
    std::vector<std::vector<qsizetype>> slotsOfParts(partCount);
    std::size_t keyCount = 0;
    for (std::size_t index = 0; index < partCount; ++index) {
        keyCount += parts[index].keys.size();
        for (const QString* id : parts[index].seen.ids)
            slotsOfParts[index].push_back(all.of(*id));
    }
    const std::vector<const QString*>& ids = all.ids;
    // Sorts the slots by id text, then inverts the result. The ids {C, A, B} give bySlot {1, 2, 0}
    // and rank {2, 0, 1}, so that rank[slot] tells the place of an id.
    std::vector<qsizetype> bySlot(ids.size());
    std::iota(bySlot.begin(), bySlot.end(), qsizetype(0));
    std::sort(bySlot.begin(), bySlot.end(),
              [&ids](qsizetype a, qsizetype b) { return QString::compare(*ids[a], *ids[b]) < 0; });
    std::vector<qsizetype> rank(ids.size());
    for (std::size_t at = 0; at < bySlot.size(); ++at)
        rank[std::size_t(bySlot[at])] = qsizetype(at);
    std::vector<Key> keys;
    keys.reserve(keyCount);
    for (std::size_t index = 0; index < partCount; ++index) {
        for (Key key : parts[index].keys) {
            // Goes from the part's slot to the common slot to the rank. Before this step, keys of
            // different parts cannot be compared.
            key.rank = rank[std::size_t(slotsOfParts[index][std::size_t(key.rank)])];
            keys.push_back(key);
        }
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.rank, a.day, a.position) < std::tie(b.rank, b.day, b.position);
    });
    QList<qsizetype> order;
    order.reserve(qsizetype(keys.size()));
    for (const Key& key : keys)
        order.append(key.position);
    return order;
}

void FiguresTable::write(corvane::WorkbookSink& book, const std::array<QString, 7>& labels, Cells kind) const
{
    // Collects the leave types over all entries in the order of first sight. The columns must be
    // known before the title row is written, and every employee's row then follows the same list.
    QStringList types;
    QSet<QString> seen;
    for (const EmployeeFigures& entry : _entries) {
        for (const auto& [type, days] : entry.leaveTypeStats) {
            if (!seen.contains(type)) {
                seen.insert(type);
                types.append(type);
            }
        }
    }
    book.appendRow({QStringLiteral("员工统计信息")});
    std::vector<WorkbookCell> cells(labels.begin(), labels.end());
    for (const QString& type : types)
        cells.emplace_back(type);
    book.appendRow(cells);

    // Sorts pointers, as the method is const and the entries stay in their own order. Entries with
    // equal ids would keep that order too.
    std::vector<const EmployeeFigures*> sorted;
    sorted.reserve(_entries.size());
    for (const EmployeeFigures& entry : _entries)
        sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const EmployeeFigures* a, const EmployeeFigures* b) {
        return a->employeeId < b->employeeId;
    });
    const bool texts = kind == Cells::Texts;
    const auto days = [texts](double value) {
        return texts ? WorkbookCell(corvane::fixedText(value, 1)) : WorkbookCell(value);
    };
    for (const EmployeeFigures* entry : sorted) {
        // The vector of the title row is reused for each employee, which saves an allocation per
        // row.
        cells.clear();
        cells.emplace_back(entry->employeeId);
        cells.emplace_back(entry->name);
        cells.emplace_back(entry->department);
        // The quota is written without the fixed decimal that the day figures get as text.
        cells.push_back(texts ? WorkbookCell(QString::number(entry->annualQuota))
                              : WorkbookCell(entry->annualQuota));
        cells.push_back(days(entry->currentYearUsed));
        // The rest is not held at 0: a quota of 5 with 7 days used gives -2.
        cells.push_back(days(entry->annualQuota - entry->currentYearUsed));
        cells.push_back(days(entry->totalQueryDays));
        for (const QString& type : types)
            cells.push_back(days(entry->leaveTypeStats.value(type)));
        book.appendRow(cells);
    }
}

QString editTimeText(const LeaveRecord& record)
{
    if (!record.editedAt || record.editedAt->isNull())
        return QString();
    // From the kept wall-clock value: a local QDateTime would ask the zone rules per row.
    QString text = record.editedAt->toText().left(16);
    text[10] = u' ';
    return text;
}

// Never returns: it throws a new error whose message ends with the original one. All values go
// into one arg() call, so a percent sign in a name is not taken for a placeholder.
void rethrowForRecord(const corvane::WorkbookError& error, const LeaveRecord& record)
{
    throw corvane::WorkbookError(QStringLiteral("请假记录（ID %1，%2 %3，%4）无法写入，%5")
                                     .arg(record.id, record.employeeId, record.employeeName,
                                          record.startDate.dateText(), error.message()));
}

} // namespace data_query
