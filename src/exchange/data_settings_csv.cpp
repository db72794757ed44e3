#include "exchange/data_settings_csv.h"
#include "exchange/stored_text.h"
#include "services/parental_entitlement_internal.h"

#include "core/json_writer.h"
#include "core/moment.h"
#include "core/parts.h"
#include "core/text.h"
#include "core/time_text.h"
#include "models/calendar_entries.h"
#include "models/overtime_record.h"
#include "models/parental_leave_info.h"
#include "services/leave_calendar.h"
#include "services/parental_entitlement.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace system_management {

namespace {

using corvane::Json;
using corvane::toJson;
using corvane::trimText;

// The file's columns; the option lists first, in the order of kOptionListKinds.
enum Kind {
    Departments,
    Positions,
    Identities,
    PoliticalStatuses,
    LeaveTypes,
    Workdays,
    Holidays,
    Members,
    Overtime,
    Parental,
    KindCount
};

const QString kBar = QStringLiteral("|");

// Below this many rows a file is written in one part.
constexpr std::size_t kRowsForParts = 5'000;

// The date and the "HH:mm" time of a stored moment text; both empty when it does not read.
std::pair<QString, QString> dateAndTime(const QString& text)
{
    const std::optional<corvane::Moment> moment = corvane::parseIsoMoment(text);
    if (!moment)
        return {};
    return {moment->dateText(), corvane::hourMinuteText(moment->time())};
}

const QString kSlash = QStringLiteral("／");

// An overtime record's item: its fields joined by "|" ("|" in the reason becomes "／" in an
// export).
QString overtimeItem(const Json& entry, bool exported)
{
    const auto [startDate, startTime] = dateAndTime(holidayText(entry, "startDateTime"));
    const auto [endDate, endTime] = dateAndTime(holidayText(entry, "endDateTime"));
    QString reason = holidayText(entry, "reason");
    if (exported)
        reason.replace(kBar, kSlash);
    return QStringList{holidayText(entry, "employeeId"),
                       holidayText(entry, "employeeName"),
                       startDate,
                       startTime,
                       endDate,
                       endTime,
                       holidayText(entry, "overtimeDays"),
                       holidayText(entry, "compensatoryDays"),
                       reason}
        .join(kBar);
}

// A parental-leave entry's item, the same way ("|" in the remarks always becomes "／").
QString parentalItem(const Json& entry, bool exported)
{
    const ParentalLeaveInfo info(entry);
    const bool active = info.active();
    return QStringList{info.employeeId(),
                       info.employeeName(),
                       info.childName(),
                       info.birthDate(),
                       info.startDate(),
                       info.endDate(),
                       info.quota(),
                       QString(info.remarks()).replace(kBar, kSlash),
                       exported ? (active ? QStringLiteral("是") : QStringLiteral("否"))
                                : (active ? QStringLiteral("1") : QStringLiteral("0"))}
        .join(kBar);
}

// The same items made as UTF-8 from the entries' own bytes, for the thousands of records a
// file holds: one walk over an entry's members, no string for each field. The file takes
// such an item where its bytes go in as they stand (CsvFileWriter::tryUtf8Cell), and the
// item above otherwise; both give the same cell.

// A moment field's date and "HH:mm" time, both empty where it does not read; false for an
// array or an object.
bool appendMomentFields(std::string& out, const Json* value)
{
    std::string dumped;
    std::optional<std::string_view> text = corvane::storedTextUtf8(value, dumped);
    if (!text)
        return false;
    if (const auto parts = corvane::isoMomentDateAndMinute(*text)) {
        out.append(parts->date.data(), parts->date.size());
        out += '|';
        out.append(parts->minute.data(), parts->minute.size());
    } else {
        out += '|';
    }
    return true;
}

bool overtimeItemUtf8(std::string& out, const Json& entry, bool exported)
{
    using namespace std::string_view_literals;
    static constexpr std::array keys{"employeeId"sv,  "employeeName"sv, "startDateTime"sv,
                                     "endDateTime"sv, "overtimeDays"sv, "compensatoryDays"sv,
                                     "reason"sv};
    const auto values = corvane::memberValues(entry, keys);
    const auto field = [&](std::size_t k, bool slash = false) {
        return corvane::appendStoredText(out, values[k], slash);
    };
    const auto bar = [&] {
        out += '|';
        return true;
    };
    return field(0) && bar() && field(1) && bar() && appendMomentFields(out, values[2]) && bar() &&
           appendMomentFields(out, values[3]) && bar() && field(4) && bar() && field(5) && bar() &&
           field(6, exported);
}

bool parentalItemUtf8(std::string& out, const Json& entry, bool exported)
{
    using namespace std::string_view_literals;
    static constexpr std::array keys{"employeeId"sv, "employeeName"sv, "childName"sv,
                                     "birthDate"sv,  "startDate"sv,    "endDate"sv,
                                     "quota"sv,      "remarks"sv,      "active"sv};
    const auto values = corvane::memberValues(entry, keys);
    for (std::size_t k = 0; k < 8; ++k) {
        if (!corvane::appendStoredText(out, values[k], k == 7))
            return false;
        out += '|';
    }
    // An entry without the flag counts as active, any value but true as inactive.
    const bool active = !values[8] || (values[8]->is_boolean() && values[8]->get<bool>());
    out += exported ? (active ? "是" : "否") : (active ? "1" : "0");
    return true;
}

QStringList columnItems(const DataSettings& s, Kind kind, DataSettingsForm form)
{
    const bool exported = form == DataSettingsForm::Export;
    QStringList items;
    switch (kind) {
    case Departments:
    case Positions:
    case Identities:
    case PoliticalStatuses:
    case LeaveTypes:
        return s.optionList(kOptionListKinds[kind]);
    case Members:
        return s.shiftFlexMemberIds;
    case Workdays:
        for (auto it = s.workdays.begin(); it != s.workdays.end(); ++it)
            items.append(QString::fromStdString(it.key()) + u':' +
                         (it.value().is_boolean() && it.value().get<bool>() ? u"工作日" : u"休息日"));
        return items;
    case Holidays:
        for (const Json& entry : s.holidayRecords)
            items.append(holidayText(entry, "startDate") + u"至" + holidayText(entry, "endDate") + u':' +
                         holidayText(entry, "type"));
        return items;
    // A list of entries is written item by item (dataSettingsCsv); anything else as the loop
    // finds it.
    case Overtime:
        if (!s.overtimeRecords.is_array()) {
            for (const Json& entry : s.overtimeRecords)
                items.append(overtimeItem(entry, exported));
        }
        return items;
    case Parental:
        if (!s.parentalLeaveInfos.is_array()) {
            for (const Json& entry : s.parentalLeaveInfos)
                items.append(parentalItem(entry, exported));
        }
        return items;
    case KindCount:
        break;
    }
    return items;
}

bool activeFlag(const QString& flag)
{
    return flag.isEmpty() || flag == u"1" || flag == u"是" || flag.compare(u"true", Qt::CaseInsensitive) == 0;
}

} // namespace

const QStringList& dataSettingsCsvHeader()
{
    static const QStringList header{QStringLiteral("部门"),         QStringLiteral("职位"),
                                    QStringLiteral("身份"),         QStringLiteral("政治面貌"),
                                    QStringLiteral("请假类型"),     QStringLiteral("工作日设置"),
                                    QStringLiteral("放假调休"),     QStringLiteral("轮班/弹性工作人员"),
                                    QStringLiteral("加(值)班记录"), QStringLiteral("育儿假信息")};
    return header;
}

const corvane::CsvFileForm& dataSettingsCsvForm()
{
    static const corvane::CsvFileForm form{.header = dataSettingsCsvHeader(),
                                           .format = {.rowEndsAtCrLfOnly = true},
                                           .cells = corvane::CsvCells::Quoted,
                                           .lineEnds = corvane::CsvLineEnds::Between,
                                           .bomOnRead = corvane::csv::Bom::Keep,
                                           .headerTest = corvane::CsvHeaderTest::SomeCell,
                                           .emptyRefusal = kDataSettingsCsvEmptyMessage,
                                           .headerRefusal = kDataSettingsCsvFormatMessage};
    return form;
}

QString dataSettingsCsvFileName(const QDateTime& localTime)
{
    return u"数据设置_" + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + u".csv";
}

QByteArray dataSettingsCsv(const DataSettings& settings, DataSettingsForm form)
{
    const bool exported = form == DataSettingsForm::Export;
    std::array<QStringList, KindCount> columns;
    const bool overtimeList = settings.overtimeRecords.is_array();
    const bool parentalList = settings.parentalLeaveInfos.is_array();
    qsizetype rowCount = std::max(overtimeList ? qsizetype(settings.overtimeRecords.size()) : 0,
                                  parentalList ? qsizetype(settings.parentalLeaveInfos.size()) : 0);
    for (int k = 0; k < KindCount; ++k) {
        columns[k] = columnItems(settings, Kind(k), form);
        rowCount = std::max(rowCount, columns[k].size());
    }
    const std::array<QStringList, KindCount>& items = columns; // read from every part's thread
    const auto writeRows = [&](corvane::CsvFileWriter& file, std::size_t first, std::size_t last) {
        const corvane::SteadyZone steadyZone; // every overtime record's two moments below
        std::string item;
        const auto entryCell = [&](const Json& entries, qsizetype r, auto utf8, auto text) {
            if (r >= qsizetype(entries.size())) {
                file.cell(QStringView());
                return;
            }
            const Json& entry = entries[std::size_t(r)];
            item.clear(); // keeps its room for the next item
            if (!utf8(item, entry, exported) ||
                !file.tryUtf8Cell(QByteArrayView(item.data(), qsizetype(item.size()))))
                file.cell(text(entry, exported));
        };
        for (qsizetype r = qsizetype(first); r < qsizetype(last); ++r) {
            for (int k = 0; k < KindCount; ++k) {
                if (k == Overtime && overtimeList)
                    entryCell(settings.overtimeRecords, r, overtimeItemUtf8, overtimeItem);
                else if (k == Parental && parentalList)
                    entryCell(settings.parentalLeaveInfos, r, parentalItemUtf8, parentalItem);
                else
                    file.cell(r < items[k].size() ? QStringView(items[k].at(r)) : QStringView());
            }
            file.endRow();
        }
    };
    // A file of many records is written in parts side by side.
    return corvane::writeCsvInParts(dataSettingsCsvForm(), std::size_t(rowCount),
                                    corvane::partsFor(std::size_t(rowCount), kRowsForParts), writeRows);
}

DataSettingsCsvOutcome readDataSettingsCsv(const QByteArray& bytes, const std::function<qint64()>& nowMs,
                                           QDate today)
{
    const corvane::CsvFileRows read = corvane::readCsvRows(dataSettingsCsvForm(), bytes);
    if (read.refusal)
        return {read.refusal, {}};
    std::array<qsizetype, KindCount> at;
    at.fill(-1);
    for (int k = 0; k < KindCount; ++k) {
        for (qsizetype c = 0; c < read.header.size() && at[k] < 0; ++c) {
            if (trimText(QString(read.header[c]).remove(QChar(0xFEFF))) == dataSettingsCsvHeader()[k])
                at[k] = c;
        }
    }

    DataSettingsCsvOutcome outcome;
    DataSettings& s = outcome.settings;
    for (const corvane::CsvFileRow& fileRow : read.rows) {
        const QStringList& row = fileRow.cells;
        const qsizetype i = fileRow.position;
        const auto id = [&]() -> QString { return QString::number(nowMs()) + u'_' + QString::number(i); };
        for (int k = 0; k < KindCount; ++k) {
            const QString text = (at[k] >= 0 && at[k] < row.size()) ? trimText(row[at[k]]) : QString();
            if (text.isEmpty())
                continue;
            switch (Kind(k)) {
            case Departments:
            case Positions:
            case Identities:
            case PoliticalStatuses:
            case LeaveTypes:
                s.optionList(kOptionListKinds[k]).append(text);
                break;
            case Workdays: {
                const QStringList parts = text.split(u':');
                if (parts.size() == 2)
                    s.workdays[trimText(parts[0]).toStdString()] = trimText(parts[1]) == u"工作日";
                break;
            }
            case Holidays: {
                if (!text.contains(u"至") || !text.contains(u':'))
                    break;
                const QStringList parts = text.split(u':');
                const QStringList range = trimText(parts[0]).split(QChar(u'至'));
                if (range.size() != 2)
                    break;
                const QString kindText = trimText(parts[1]);
                QString type = kindText;
                QString description;
                const qsizetype open = kindText.indexOf(u'(');
                const qsizetype close = kindText.lastIndexOf(u')');
                if (open >= 0 && close >= 0) {
                    if (close < open)
                        break;
                    type = trimText(kindText.left(open));
                    description = trimText(kindText.mid(open + 1, close - open - 1));
                }
                const QString start = trimText(range[0]);
                const QString end = trimText(range[1]);
                for (const QString& date : {start, end}) {
                    if (!LeaveCalendar::isReadableDate(date))
                        return {u"导入失败第 " + QString::number(i + 1) + u" 行的日期无法识别: " + date, {}};
                }
                Json entry = Json::object();
                entry["id"] = toJson(id());
                entry["startDate"] = toJson(start);
                entry["endDate"] = toJson(end);
                entry["type"] = toJson(type);
                entry["description"] = toJson(description);
                s.holidayRecords.push_back(std::move(entry));
                break;
            }
            case Members:
                if (!s.shiftFlexMemberIds.contains(text))
                    s.shiftFlexMemberIds.append(text);
                break;
            case Overtime: {
                const QStringList parts = text.split(kBar);
                if (parts.size() < 9)
                    break;
                QStringList f;
                for (int p = 0; p < 8; ++p)
                    f.append(trimText(parts[p]));
                const auto joined = [](const QString& date, const QString& time) -> QString {
                    return (date.isEmpty() || time.isEmpty()) ? QString() : date + u' ' + time;
                };
                Json entry = Json::object();
                entry["id"] = toJson(id());
                entry["employeeId"] = toJson(f[0]);
                entry["employeeName"] = toJson(f[1]);
                entry["startDateTime"] = toJson(joined(f[2], f[3]));
                entry["endDateTime"] = toJson(joined(f[4], f[5]));
                entry["overtimeDays"] = corvane::parseReal(f[6]).value_or(0.0);
                entry["compensatoryDays"] = corvane::parseReal(f[7]).value_or(0.0);
                entry["reason"] = toJson(parts.mid(8).join(kBar));
                s.overtimeRecords.push_back(std::move(entry));
                break;
            }
            case Parental: {
                const QStringList parts = text.split(kBar);
                if (parts.size() < 8)
                    break;
                QStringList f;
                for (const QString& part : parts)
                    f.append(trimText(part));
                bool active = activeFlag(f.size() > 8 ? f[8] : QString());
                if (const auto end = parental_leave::_parseDateStr(f[5]); end && today > *end)
                    active = false;
                Json entry = Json::object();
                entry["id"] = toJson(id());
                const char* keys[] = {"employeeId", "employeeName", "childName", "birthDate",
                                      "startDate",  "endDate",      "quota",     "remarks"};
                for (int p = 0; p < 8; ++p)
                    entry[keys[p]] = toJson(f[p]);
                entry["active"] = active;
                s.parentalLeaveInfos.push_back(std::move(entry));
                break;
            }
            case KindCount:
                break;
            }
        }
    }
    return outcome;
}

QString dataSettingsImportedText(const DataSettings& settings)
{
    return u"数据设置导入成功（轮班/弹性:" + QString::number(settings.shiftFlexMemberIds.size()) +
           u"，加(值)班:" + QString::number(settings.overtimeRecords.size()) + u"，育儿假:" +
           QString::number(settings.parentalLeaveInfos.size()) + u"）";
}

} // namespace system_management
