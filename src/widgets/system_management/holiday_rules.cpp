/*
 * Works on the calendar's JSON array without storage or widgets: the current time comes in as a
 * parameter and the results go back to the editor or the dialog. Positions are indexes into the
 * whole array, so those the filter returns can be passed to removeHolidayRecord() as long as the
 * array has not changed in between.
 */
#include "widgets/system_management/holiday_rules.h"

#include <QDate>

using corvane::Json;

namespace system_management {

namespace {

// "2025-10-01" gives 2025; a text under four characters or without a leading number gives nothing.
std::optional<int> leadingYear(const QString& text)
{
    if (text.size() < 4)
        return std::nullopt;
    bool ok = false;
    const int year = text.first(4).toInt(&ok);
    return ok ? std::optional<int>(year) : std::nullopt;
}

bool missingOrEmpty(const Json& entry, const char* key)
{
    const auto it = entry.find(key);
    // A JSON null counts as missing, but a value of another kind, such as a numeric id, counts as
    // present and is kept.
    return it == entry.end() || it->is_null() ||
           (it->is_string() && it->get_ref<const std::string&>().empty());
}

} // namespace

bool repairHolidayRecords(Json& records, qint64 nowMs)
{
    if (!records.is_array())
        return false;
    bool changed = false;
    int counter = 0;
    for (Json& entry : records) {
        if (!entry.is_object())
            continue;
        // The counter moves only when an id is given: with nowMs 1000, the first two entries
        // lacking one get "1000_0" and "1000_1", wherever they stand.
        if (missingOrEmpty(entry, "id")) {
            entry["id"] =
                corvane::toJson(QString::number(nowMs) + QLatin1Char('_') + QString::number(counter++));
            changed = true;
        }
        if (missingOrEmpty(entry, "type")) {
            entry["type"] = "工作日";
            changed = true;
        }
    }
    return changed;
}

QList<int> filteredHolidayRecords(const Json& records, bool filterOn, int year)
{
    QList<int> shown;
    for (int i = 0; i < int(records.size()); ++i) {
        if (!filterOn) {
            shown.append(i);
            continue;
        }
        const auto start = leadingYear(holidayText(records[size_t(i)], "startDate"));
        const auto end = leadingYear(holidayText(records[size_t(i)], "endDate"));
        // An entry from 2024-12-30 to 2025-01-02 is listed under both years. One from 2024 to 2026
        // is not listed under 2025, since only the two ends are compared.
        if (start && end && (*start == year || *end == year))
            shown.append(i);
    }
    return shown;
}

void removeHolidayRecord(Json& records, int position)
{
    if (position < 0 || position >= int(records.size()))
        return;
    const Json row = records[size_t(position)];
    const QString id = holidayText(row, "id");
    Json kept = Json::array();
    for (Json& entry : records) {
        // Without an id the other entries' ids are not looked at, so one that has an id but the
        // same dates and type goes too.
        const bool same = !id.isEmpty() ? holidayText(entry, "id") == id
                                        : holidayText(entry, "startDate") == holidayText(row, "startDate") &&
                                              holidayText(entry, "endDate") == holidayText(row, "endDate") &&
                                              holidayText(entry, "type") == holidayText(row, "type");
        if (!same)
            kept.push_back(std::move(entry));
    }
    records = std::move(kept);
}

HolidayAddition holidayAddition(const QString& startDate, const QString& endDate, const QString& type,
                                qint64 nowMs)
{
    // With only the end 2025-10-01 set, the start becomes 2025-10-01 as well.
    const QString start = startDate.isEmpty() ? endDate : startDate;
    const QString end = endDate.isEmpty() ? startDate : endDate;
    const QDate first = QDate::fromString(start, Qt::ISODate);
    const QDate last = QDate::fromString(end, Qt::ISODate);
    // Equal dates pass. The order is judged only when both texts parse as dates.
    if (first.isValid() && last.isValid() && last < first)
        return {std::nullopt, QStringLiteral("结束日期不能小于开始日期")};
    Json entry = Json::object();
    entry["id"] = corvane::toJson(QString::number(nowMs));
    entry["startDate"] = corvane::toJson(start);
    entry["endDate"] = corvane::toJson(end);
    entry["type"] = corvane::toJson(type);
    entry["description"] = corvane::toJson(type + QStringLiteral("调整"));
    return {std::move(entry), {}};
}

} // namespace system_management
