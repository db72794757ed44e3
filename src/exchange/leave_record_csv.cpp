#include "exchange/leave_record_csv.h"
#include "exchange/leave_record_csv_internal.h"

#include "core/errors.h"
#include "core/text.h"
#include "core/time_text.h"

#include <QHash>
#include <QSet>

#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

namespace system_management {

namespace {

// The text as a real number; 0 when it is not one.
double _parseDouble(const QString& text)
{
    return corvane::parseReal(text).value_or(0.0);
}

using corvane::Moment;
using corvane::trimText;

enum Column {
    EmployeeId,
    Name,
    Department,
    LeaveType,
    StartDate,
    StartPeriod,
    EndDate,
    EndPeriod,
    Days,
    Reason,
    Editor,
    EditedAt,
    Revoked,
    ColumnCount
};

// The values two records must share to be the same leave: dates by day, -0.0 as 0.0 so
// that the two zeros, equal as reals, hash alike.
struct DupKey {
    QString employeeId;
    QString employeeName;
    QString department;
    QString leaveType;
    QDate startDate;
    QDate endDate;
    QString startPeriod;
    QString endPeriod;
    double days = 0;
    bool isRevoked = false;

    auto tied() const
    {
        return std::tie(employeeId, employeeName, department, leaveType, startDate, endDate, startPeriod,
                        endPeriod, days, isRevoked);
    }
    friend bool operator==(const DupKey& a, const DupKey& b) { return a.tied() == b.tied(); }
};

size_t qHash(const DupKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.employeeId, key.employeeName, key.department, key.leaveType, key.startDate,
                      key.endDate, key.startPeriod, key.endPeriod, key.days, key.isRevoked);
}

DupKey dupKey(const LeaveRecord& r)
{
    return DupKey{r.employeeId,  r.employeeName,     r.department,
                  r.leaveType,   r.startDate.date(), r.endDate.date(),
                  r.startPeriod, r.endPeriod,        r.days == 0 ? 0.0 : r.days,
                  r.isRevoked};
}

// The value of the ASCII digits text[from, from + count); -1 when one is not a digit.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The day of "yyyy-MM-dd" when it names one in year 1 or later without any carrying, as the
// file's own dates do; none for any other text, which the general readers then take. Where it
// gives a day, splitting and carrying give the same day.
std::optional<QDate> plainIsoDate(QStringView text)
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > QDate(year, month, 1).daysInMonth())
        return std::nullopt;
    return QDate(year, month, day);
}

std::optional<QDate> carriedDate(const QStringList& parts)
{
    const auto year = corvane::parseInteger(parts[0]);
    const auto month = corvane::parseInteger(parts[1]);
    const auto day = corvane::parseInteger(parts[2]);
    if (!year || !month || !day || *year < 1 || *year > 9999 || qAbs(*month) > 120000 || qAbs(*day) > 3650000)
        return std::nullopt;
    const QDate date = QDate(int(*year), 1, 1).addMonths(int(*month - 1)).addDays(*day - 1);
    if (!corvane::isStoredDate(date))
        return std::nullopt;
    return date;
}

QString dateTimeText(const std::optional<Moment>& moment)
{
    // From the wall-clock value: no zone lookup per record.
    return moment ? moment->dateText() + u' ' + corvane::hourMinuteSecondText(moment->time()) : QString();
}

// The same text of a moment written into `out`.
QLatin1StringView dateTimeChars(const Moment& moment, char (&out)[19])
{
    char date[10];
    char time[8];
    std::memcpy(out, corvane::dateChars(moment.date(), date).data(), 10);
    out[10] = ' ';
    std::memcpy(out + 11, corvane::hourMinuteSecondChars(moment.time(), time).data(), 8);
    return QLatin1StringView(out, 19);
}

// The leave type without its revocation words, when they say the record is revoked.
std::optional<QString> revokedLeaveType(const QString& leaveType)
{
    const QString trimmed = trimText(leaveType);
    if (!trimmed.contains(u"撤销") && !trimmed.contains(u"取消") &&
        !trimmed.contains(u"revoke", Qt::CaseInsensitive) &&
        !trimmed.contains(u"cancel", Qt::CaseInsensitive))
        return std::nullopt;
    QString cleaned = leaveType;
    static const QStringList words{QStringLiteral("(撤销)"), QStringLiteral("撤销"),
                                   QStringLiteral("(取消)"), QStringLiteral("取消"),
                                   QStringLiteral("revoke"), QStringLiteral("cancel")};
    for (const QString& word : words)
        cleaned.remove(word);
    return trimText(cleaned);
}

bool isRevokedCell(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text == u"是" || text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1";
}

bool isBlankRow(const QStringList& row)
{
    return std::all_of(row.begin(), row.end(), [](const QString& cell) { return trimText(cell).isEmpty(); });
}

struct Columns {
    std::array<qsizetype, ColumnCount> at;
    bool has(Column c, const QStringList& row) const { return at[c] >= 0 && at[c] < row.size(); }
    QString cell(Column c, const QStringList& row, const QString& fallback = {}) const
    {
        return has(c, row) ? row[at[c]] : fallback;
    }
};

bool isHeaderRow(const QStringList& row)
{
    return row.size() >= 11 && row.contains(u"记录ID") && row.contains(u"员工编号") &&
           row.contains(u"请假类型");
}

Columns findColumns(const QStringList& header)
{
    Columns columns;
    const QStringList& names = leaveRecordCsvHeader();
    for (int c = 0; c < Revoked; ++c)
        columns.at[c] = header.indexOf(names[c]);
    const auto firstContaining = [&](std::initializer_list<const char16_t*> words) -> qsizetype {
        for (qsizetype i = 0; i < header.size(); ++i) {
            const QString trimmed = trimText(header[i]);
            for (const char16_t* word : words)
                if (trimmed.contains(QStringView(word)))
                    return i;
        }
        return -1;
    };
    columns.at[Revoked] = firstContaining({u"是否撤销"});
    if (columns.at[Revoked] < 0)
        columns.at[Revoked] =
            firstContaining({u"撤销", u"是否取消", u"取消", u"撤销状态", u"revoked", u"canceled"});
    return columns;
}

Moment readDateCell(const Columns& columns, Column c, const QStringList& row)
{
    const QString text = columns.cell(c, row);
    const std::optional<Moment> date = _parseDate(text);
    if (!date)
        throw corvane::FormatError(u"无法识别的日期格式: " + text);
    return *date;
}

LeaveRecord recordOf(const Columns& columns, const QStringList& row, const Moment& now)
{
    const bool full = columns.has(Editor, row);
    LeaveRecord record;
    record.employeeId = full ? columns.cell(EmployeeId, row) : QString();
    record.employeeName = columns.cell(Name, row);
    record.department = columns.cell(Department, row);
    record.leaveType = columns.cell(LeaveType, row);
    record.startDate = readDateCell(columns, StartDate, row);
    record.startPeriod = columns.cell(StartPeriod, row, QStringLiteral("上午"));
    record.endDate = readDateCell(columns, EndDate, row);
    record.endPeriod = columns.cell(EndPeriod, row, QStringLiteral("下午"));
    record.days = _parseDouble(columns.cell(Days, row));
    record.reason = columns.cell(Reason, row);
    record.editedBy = full ? columns.cell(Editor, row) : QString();
    if (columns.has(EditedAt, row))
        record.editedAt = _parseDateTime(columns.cell(EditedAt, row), now);
    if (full) {
        if (columns.has(Revoked, row)) {
            record.isRevoked = isRevokedCell(columns.cell(Revoked, row));
        } else if (const auto cleaned = revokedLeaveType(record.leaveType)) {
            record.isRevoked = true;
            record.leaveType = *cleaned;
        }
    }
    return record;
}

} // namespace

const QStringList& leaveRecordCsvHeader()
{
    static const QStringList header{
        QStringLiteral("员工编号"), QStringLiteral("姓名"),     QStringLiteral("部门"),
        QStringLiteral("请假类型"), QStringLiteral("开始日期"), QStringLiteral("开始时段"),
        QStringLiteral("结束日期"), QStringLiteral("结束时段"), QStringLiteral("天数"),
        QStringLiteral("请假原因"), QStringLiteral("记录ID"),   QStringLiteral("登记/修改时间"),
        QStringLiteral("是否撤销")};
    return header;
}

const corvane::CsvFileForm& leaveRecordCsvForm()
{
    static const corvane::CsvFileForm form{.header = leaveRecordCsvHeader(),
                                           .format = {},
                                           .cells = corvane::CsvCells::Quoted,
                                           .lineEnds = corvane::CsvLineEnds::Between,
                                           .bomOnRead = corvane::csv::Bom::Strip,
                                           .headerTest = corvane::CsvHeaderTest::Search,
                                           .isHeader = isHeaderRow,
                                           .headerRefusal = kLeaveRecordCsvFormatMessage};
    return form;
}

QString leaveRecordCsvFileName(const QDateTime& localTime)
{
    return u"请休假记录_" + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + u".csv";
}

QByteArray leaveRecordCsv(const QList<LeaveRecord>& records, const QDateTime& now)
{
    corvane::CsvFileWriter file(leaveRecordCsvForm());
    file.row({QStringLiteral("导出时间"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    file.endRow();
    file.row(leaveRecordCsvForm().header);
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    for (const LeaveRecord& r : records) {
        for (const QString* text : {&r.employeeId, &r.employeeName, &r.department, &r.leaveType})
            file.cell(*text);
        // Dates and moments written in place: no string of their own for each row.
        char start[10];
        char end[10];
        file.cell(corvane::dateChars(r.startDate.date(), start));
        file.cell(r.startPeriod);
        file.cell(corvane::dateChars(r.endDate.date(), end));
        file.cell(r.endPeriod);
        file.cell(corvane::realText(r.days));
        file.cell(r.reason);
        file.cell(r.editedBy ? QStringView(*r.editedBy) : QStringView());
        char edited[19];
        if (r.editedAt && !r.editedAt->isNull())
            file.cell(dateTimeChars(*r.editedAt, edited));
        else
            file.cell(dateTimeText(r.editedAt));
        file.cell(r.isRevoked ? yes : no);
        file.endRow();
    }
    return file.bytes();
}

std::optional<Moment> _parseDate(const QString& text)
{
    if (const std::optional<QDate> date = plainIsoDate(text))
        return Moment::fromDate(*date);
    const QChar dash = u'-';
    const QChar slash = u'/';
    const auto midnight = [](const std::optional<QDate>& date) {
        return date ? std::optional(Moment::fromDate(*date)) : std::nullopt;
    };
    if (text.contains(dash)) {
        const QStringList parts = text.split(dash);
        if (parts.size() == 3)
            return midnight(carriedDate(parts));
    } else if (text.contains(slash)) {
        const QStringList parts = text.split(slash);
        if (parts.size() == 3)
            return midnight(carriedDate(parts));
    }
    return corvane::parseIsoMoment(text);
}

Moment _parseDateTime(const QString& text, const Moment& now)
{
    // The file's own "yyyy-MM-dd HH:mm:ss" without splitting; the general reading below gives
    // the same moment for it.
    if (text.size() == 19 && text[10] == u' ' && text[13] == u':' && text[16] == u':') {
        const std::optional<QDate> date = plainIsoDate(QStringView(text).first(10));
        const int h = digitsAt(text, 11, 2), m = digitsAt(text, 14, 2), s = digitsAt(text, 17, 2);
        if (date && h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59) {
            const Moment moment = Moment::fromLocal(*date, QTime(h, m, s));
            return moment.isNull() ? now : moment;
        }
    }
    if (!text.contains(u' '))
        return _parseDate(text).value_or(now);
    const QStringList parts = text.split(u' ');
    const std::optional<Moment> date = _parseDate(parts[0]);
    if (!date)
        return now;
    if (parts.size() < 2 || !parts[1].contains(u':'))
        return *date;
    const QStringList pieces = parts[1].split(u':');
    const auto piece = [&](qsizetype i) {
        return i < pieces.size() ? corvane::parseInteger(pieces[i]).value_or(0) : 0;
    };
    const qint64 h = piece(0), m = piece(1), s = piece(2);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return now;
    const Moment moment = Moment::fromLocal(date->date(), QTime(int(h), int(m), int(s)));
    return moment.isNull() ? now : moment;
}

LeaveRecordCsvOutcome readLeaveRecordCsv(const QByteArray& bytes, const QList<LeaveRecord>& stored,
                                         const Moment& now)
{
    // A large file's rows are read and made into records in parts side by side; each row's
    // problem is kept by its number within its part until the parts before it are counted.
    corvane::CsvPartedReader reader(leaveRecordCsvForm(), bytes, corvane::csvImportParts(bytes.size()));
    if (reader.refusal())
        return {reader.refusal(), {}, {}};
    const Columns columns = findColumns(reader.header());

    QSet<DupKey> storedKeys;
    storedKeys.reserve(stored.size());
    for (const LeaveRecord& r : stored)
        storedKeys.insert(dupKey(r));
    const QSet<DupKey>& keys = storedKeys; // read by every part at once

    struct Problem {
        qsizetype at = 0;
        std::optional<QString> failure; // none: a duplicate of a stored record
    };
    struct Part {
        QList<LeaveRecord> records;
        QList<Problem> problems;
        qsizetype rows = 0;
    };
    std::vector<Part> parts(reader.slotCount());
    const std::vector<std::size_t> order = reader.read([&](std::size_t p, QStringList&& row) {
        Part& part = parts[p];
        if (part.rows == 0)
            part.records.reserve(reader.lineCount(p));
        const qsizetype at = part.rows++;
        if (row.size() < 2 || isBlankRow(row))
            return true;
        try {
            LeaveRecord record = recordOf(columns, row, now);
            if (keys.contains(dupKey(record)))
                part.problems.append({at, std::nullopt});
            else
                part.records.append(std::move(record));
        } catch (const std::exception& error) {
            part.problems.append({at, corvane::errorText(error)});
        }
        return true;
    });

    LeaveRecordCsvOutcome outcome;
    qsizetype position = reader.firstPosition();
    for (const std::size_t p : order) {
        for (const Problem& problem : parts[p].problems) {
            const QString number = QString::number(position + problem.at + 1);
            if (problem.failure)
                outcome.errors.append(u"导入第 " + number + u" 行失败: " + *problem.failure);
            else
                outcome.errors.append(u"第 " + number + u" 行的记录与现有记录重复跳过导入");
        }
        position += parts[p].rows;
    }
    corvane::joinSlotRecords(outcome.records, parts, order);
    return outcome;
}

QString leaveImportResultText(qsizetype inserted, const QStringList& errors)
{
    QString text = u"导入完成: 成功 " + QString::number(inserted) + u" 条, 失败 " +
                   QString::number(errors.size()) + u" 条";
    if (errors.isEmpty())
        return text;
    text += u"\n错误信息: " + errors.mid(0, 5).join(u'\n');
    if (errors.size() > 5)
        text += u"\n...等 " + QString::number(errors.size()) + u" 条错误";
    return text;
}

} // namespace system_management
