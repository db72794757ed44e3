#include "exchange/personnel_csv.h"

#include "core/errors.h"
#include "core/moment.h"
#include "core/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <type_traits>

namespace system_management {

const QStringList& personnelCsvHeader()
{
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

namespace {

// An employee's cells in header order, each handed to `put` as a view: the join date and the
// month count are written into buffers here, not made into strings.
template <typename Put> void eachCell(const Employee& e, Put&& put)
{
    for (const QString* text :
         {&e.id, &e.name, &e.gender, &e.department, &e.position, &e.identity, &e.politicalStatus})
        put(QStringView(*text));
    char date[10];
    put(corvane::dateChars(e.joinDate.date(), date));
    char months[24];
    const auto written = std::to_chars(std::begin(months), std::end(months), e.workInterruptionMonths);
    put(QLatin1StringView(months, written.ptr - months));
    put(QStringView(e.remarks));
    if (e.isResigned) {
        put(QStringView(u"是"));
        put(QStringView(e.originalId));
    }
}

// The columns whose texts repeat across a staff: gender, department, position, identity and
// political status. Each thread that reads rows keeps one copy of each of their distinct
// texts (up to a bound), so that a large file's employees share them and the row's own copy
// is freed with the row.
void shareRepeatedTexts(Employee& e)
{
    static constexpr qsizetype kMostTexts = 512;
    thread_local std::array<QHash<QString, QString>, 5> kept;
    size_t column = 0;
    for (QString* text : {&e.gender, &e.department, &e.position, &e.identity, &e.politicalStatus}) {
        QHash<QString, QString>& texts = kept[column++];
        const auto found = texts.constFind(*text);
        if (found != texts.constEnd())
            *text = *found;
        else if (texts.size() < kMostTexts)
            texts.insert(*text, *text);
    }
}

} // namespace

corvane::CsvFileKind<Employee> personnelCsvKind(QDate today)
{
    corvane::CsvFileKind<Employee> kind;
    kind.form.header = personnelCsvHeader();
    kind.form.format.lineEnd = QStringLiteral("\n");
    kind.form.headerTest = corvane::CsvHeaderTest::Exact;
    kind.form.dropBlankRows = true;
    kind.form.noRowsRefusal = kPersonnelCsvEmptyMessage;
    kind.form.headerRefusal = kPersonnelCsvHeaderMessage;
    kind.toRow = [](const Employee& e) {
        QStringList cells;
        eachCell(e, [&cells](auto text) {
            if constexpr (std::is_same_v<decltype(text), QStringView>)
                cells.append(text.toString());
            else
                cells.append(QString(text));
        });
        return cells;
    };
    kind.writeRow = [](corvane::CsvFileWriter& file, const Employee& e) {
        eachCell(e, [&file](auto text) { file.cell(text); });
    };
    kind.rowsApart = true;
    kind.fromRow = [today](const QStringList& cells, qsizetype position) -> std::optional<Employee> {
        try {
            Employee employee = Employee::fromCsvRow(cells, today);
            shareRepeatedTexts(employee);
            return employee;
        } catch (const corvane::Error& error) {
            throw corvane::CsvRefusal(u"导入失败解析第 " + QString::number(position + 1) + u" 行时出错: " +
                                      error.message());
        }
    };
    return kind;
}

QByteArray personnelCsv(const QList<Employee>& employees)
{
    return corvane::exportCsvFile(personnelCsvKind(QDate()), employees);
}

PersonnelCsvOutcome readPersonnelCsv(const QByteArray& bytes, QDate today)
{
    corvane::CsvImport<Employee> read = corvane::importCsvFile(personnelCsvKind(today), bytes);
    return {std::move(read.refusal), std::move(read.records)};
}

PersonnelSplit splitByStoredIds(const QList<Employee>& imported, const QList<Employee>& stored)
{
    QSet<QString> storedIds;
    storedIds.reserve(stored.size());
    for (const Employee& e : stored)
        storedIds.insert(e.id);
    PersonnelSplit split;
    // Mostly nothing is stored under an imported id: the list itself is then the fresh one.
    const auto isStored = [&](const Employee& e) { return storedIds.contains(e.id); };
    if (std::none_of(imported.begin(), imported.end(), isStored)) {
        split.fresh = imported;
        return split;
    }
    for (const Employee& e : imported)
        (isStored(e) ? split.duplicates : split.fresh).append(e);
    return split;
}

QString duplicateEmployeesText(const QList<Employee>& duplicates)
{
    const QString count = QString::number(duplicates.size());
    QString text = u"发现" + count + u"个重复ID的员工：\n";
    for (qsizetype i = 0; i < duplicates.size() && i < 10; ++i) {
        const Employee& e = duplicates[i];
        text += u"\nID: " + e.id + u", 姓名: " + e.name + u", 部门: " + e.department;
    }
    if (duplicates.size() > 10)
        text += u"\n...等" + count + u"个重复ID员工";
    return text;
}

} // namespace system_management
