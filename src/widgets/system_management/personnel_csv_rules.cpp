/*
 * Writes employees as CSV bytes, reads such bytes back, and sorts imported employees by whether
 * their id is already stored. Writing and reading share one header and one format, so a change to
 * either affects both directions. Reading is all or nothing: the first row that fails to parse
 * gives a message and an empty list. The split takes plain lists, and its duplicates are what the
 * warning text describes.
 */
#include "widgets/system_management/personnel_csv_rules.h"

#include "core/csv.h"
#include "core/errors.h"
#include "core/text.h"

#include <QSet>

namespace system_management {

namespace {

// Only the line end is set here; everything else keeps the Format defaults.
corvane::csv::Format personnelFormat()
{
    corvane::csv::Format format;
    format.lineEnd = QStringLiteral("\n");
    return format;
}

// Only a row of one cell can be blank. A line of bare commas yields several cells, so it stays and
// is parsed as an employee.
bool isBlankRow(const QStringList& row)
{
    return row.size() == 1 && corvane::trimText(row.first()).isEmpty();
}

} // namespace

const QStringList& personnelCsvHeader()
{
    // The order must match the cells built in personnelCsv, and the reader compares the whole list
    // exactly, so renaming or moving a column makes earlier exports unreadable.
    static const QStringList header{QStringLiteral("员工编号"),     QStringLiteral("姓名"),
                                    QStringLiteral("性别"),         QStringLiteral("部门"),
                                    QStringLiteral("职位"),         QStringLiteral("身份"),
                                    QStringLiteral("政治面貌"),     QStringLiteral("入职日期"),
                                    QStringLiteral("工龄中断月数"), QStringLiteral("备注")};
    return header;
}

QString personnelCsvFileName(const QDateTime& localTime)
{
    return u"人员信息_" + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + u".csv";
}

QByteArray personnelCsv(const QList<Employee>& employees)
{
    corvane::csv::Rows rows;
    rows.reserve(employees.size() + 1);
    rows.append(personnelCsvHeader());
    for (const Employee& e : employees) {
        QStringList cells{e.id,
                          e.name,
                          e.gender,
                          e.department,
                          e.position,
                          e.identity,
                          e.politicalStatus,
                          e.joinDate.dateText(),
                          QString::number(e.workInterruptionMonths),
                          e.remarks};
        // A resigned employee's row has 12 cells under the 10-column header; other rows have 10.
        if (e.isResigned)
            cells << QStringLiteral("是") << e.originalId;
        rows.append(std::move(cells));
    }
    return corvane::csv::encodeUtf8WithBom(corvane::csv::write(rows, personnelFormat()));
}

PersonnelCsvOutcome readPersonnelCsv(const QByteArray& bytes)
{
    const QString text = corvane::csv::decodeUtf8(bytes, corvane::csv::Bom::Strip);
    corvane::csv::Rows rows = corvane::csv::read(text, personnelFormat());
    // Blank rows go before the count and the header check, so empty lines above the header do no
    // harm, and a header with only blank lines below it counts as empty.
    rows.removeIf(isBlankRow);
    if (rows.size() < 2)
        return {personnelCsvEmptyMessage, {}};
    QStringList header = rows.first();
    // Spaces and leftover byte order marks in a header cell would defeat the exact comparison
    // below. Only the header is cleaned here; data cells reach fromCsvRow as read.
    for (QString& cell : header)
        cell = corvane::trimText(cell).remove(QChar(0xFEFF));
    if (header != personnelCsvHeader())
        return {personnelCsvHeaderMessage, {}};
    PersonnelCsvOutcome outcome;
    outcome.employees.reserve(rows.size() - 1);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        try {
            outcome.employees.append(Employee::fromCsvRow(rows[i]));
        } catch (const corvane::Error& error) {
            // The number counts the header as 1 and leaves out blank rows, so the first employee
            // is row 2. Employees parsed before it are dropped with `outcome`.
            return {u"导入失败解析第 " + QString::number(i + 1) + u" 行时出错: " + error.message(), {}};
        }
    }
    return outcome;
}

PersonnelSplit splitByStoredIds(const QList<Employee>& imported, const QList<Employee>& stored)
{
    QSet<QString> storedIds;
    storedIds.reserve(stored.size());
    for (const Employee& e : stored)
        storedIds.insert(e.id);
    PersonnelSplit split;
    // The conditional picks one of the two lists itself, not a copy, and both keep the import
    // order. Imported employees are compared with the stored ones only, not with each other.
    for (const Employee& e : imported)
        (storedIds.contains(e.id) ? split.duplicates : split.fresh).append(e);
    return split;
}

QString duplicateEmployeesText(const QList<Employee>& duplicates)
{
    const QString count = QString::number(duplicates.size());
    QString text = u"发现" + count + u"个重复ID的员工：\n";
    // At most ten are listed. With 12 duplicates the closing line says 12, the total, not the 2
    // left out.
    for (qsizetype i = 0; i < duplicates.size() && i < 10; ++i) {
        const Employee& e = duplicates[i];
        text += u"\nID: " + e.id + u", 姓名: " + e.name + u", 部门: " + e.department;
    }
    if (duplicates.size() > 10)
        text += u"\n...等" + count + u"个重复ID员工";
    return text;
}

} // namespace system_management
