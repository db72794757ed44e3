/*
 * Holds the fixed facts and small rules behind the reference lists and the weekly pattern, as free
 * functions without state. The list functions map a kind to its texts, colour and fallback
 * entries. The pattern functions turn stored texts into pairs, check an addition and turn the
 * pairs back into texts for storing.
 */
#include "widgets/system_management/option_list_rules.h"

#include "services/leave_calendar.h"

namespace system_management {

QString optionListTitle(OptionListKind kind)
{
    switch (kind) {
    case OptionListKind::Departments:
        return QStringLiteral("部门");
    case OptionListKind::Positions:
        return QStringLiteral("职位");
    case OptionListKind::Identities:
        return QStringLiteral("身份");
    case OptionListKind::PoliticalStatuses:
        return QStringLiteral("政治面貌");
    case OptionListKind::LeaveTypes:
        return QStringLiteral("请休假类型");
    }
    // Reached only by a value outside the named kinds, which gets an empty title.
    return {};
}

QString optionListSaveKey(OptionListKind kind)
{
    switch (kind) {
    case OptionListKind::Departments:
        return QStringLiteral("departments");
    case OptionListKind::Positions:
        return QStringLiteral("positions");
    case OptionListKind::Identities:
        return QStringLiteral("identities");
    case OptionListKind::PoliticalStatuses:
        return QStringLiteral("politicalStatuses");
    case OptionListKind::LeaveTypes:
        return QStringLiteral("leaveTypes");
    }
    return {};
}

// Colours are written as alpha, red, green, blue, with FF as full opacity. An unknown kind gets
// the colour of the departments.
quint32 optionListColour(OptionListKind kind)
{
    switch (kind) {
    case OptionListKind::Departments:
        return 0xFF165DFF;
    case OptionListKind::Positions:
        return 0xFF0A2463;
    case OptionListKind::Identities:
        return 0xFF00B42A;
    case OptionListKind::PoliticalStatuses:
        return 0xFFF53F3F;
    case OptionListKind::LeaveTypes:
        return 0xFFFF7D00;
    }
    return 0xFF165DFF;
}

QStringList displayedOptionList(OptionListKind kind, const QStringList& stored)
{
    // One stored entry is enough to suppress the defaults, which are never mixed with stored ones.
    // Departments, positions and identities have no defaults, so they stay empty.
    if (!stored.isEmpty())
        return stored;
    QStringList shown;
    auto add = [&shown](std::initializer_list<const char*> entries) {
        for (const char* entry : entries)
            shown.append(QString::fromUtf8(entry));
    };
    if (kind == OptionListKind::PoliticalStatuses)
        add({"中共党员", "共青团员", "民主党派", "群众"});
    else if (kind == OptionListKind::LeaveTypes)
        add({"年假", "事假", "病假", "婚假", "产假", "陪产假", "探亲假", "护理假", "育儿假", "补休", "丧假"});
    return shown;
}

QList<WorkDayPair> workDayPairs(const QStringList& customWorkDays)
{
    QList<WorkDayPair> pairs;
    for (const QString& text : customWorkDays) {
        const CustomWorkDay day = CustomWorkDay::fromText(text);
        pairs.append({day.day, day.period});
    }
    // The fallback gives five pairs, from "周一" to "周五", each with "全天".
    if (pairs.isEmpty()) {
        for (const char* day : {"周一", "周二", "周三", "周四", "周五"})
            pairs.append({QString::fromUtf8(day), QStringLiteral("全天")});
    }
    return pairs;
}

std::optional<QString> workDayAdditionRefusal(const QList<WorkDayPair>& pairs, const WorkDayPair& pair)
{
    // Compares whole pairs by their equality operator; the list itself is not changed here.
    if (pairs.contains(pair))
        return QStringLiteral("该工作日设置已存在");
    return std::nullopt;
}

// Keeps the order of the pairs: "周一" with "全天" becomes "周一-全天".
QStringList workDayTexts(const QList<WorkDayPair>& pairs)
{
    QStringList texts;
    texts.reserve(pairs.size());
    for (const WorkDayPair& pair : pairs)
        texts.append(pair.day + QLatin1Char('-') + pair.period);
    return texts;
}

} // namespace system_management
