/*
 * Turns the stored JSON text into a list of ids and back, and decides what ticking or unticking a
 * member does to that list. Nothing is kept between calls: each decision returns a new list, which
 * the caller has to encode and store itself.
 */
#include "services/shift_flex_members.h"
#include "services/shift_flex_members_internal.h"

#include "core/json.h"
#include "core/text.h"

namespace shift_flex {

std::optional<QStringList> parseMemberList(const QString& storedText)
{
    const corvane::Json list = corvane::parseJson(storedText);
    if (!list.is_array())
        return std::nullopt;
    QStringList members;
    members.reserve(qsizetype(list.size()));
    // No element is dropped: 1024 becomes "1024", and a null becomes the text "null".
    for (const corvane::Json& element : list)
        members.append(element.is_string() ? corvane::jsonString(element) : corvane::dumpJson(element));
    return members;
}

std::optional<QStringList> decodeMemberList(const std::optional<QString>& storedText)
{
    if (!storedText || storedText->isEmpty())
        return std::nullopt;
    try {
        return parseMemberList(*storedText);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString encodeMemberList(const QStringList& members)
{
    return corvane::dumpJson(corvane::toJson(members));
}

bool _isShiftFlexMember(const QStringList& members, const QString& id)
{
    const QString wanted = corvane::trimText(id).toLower();
    // Without this exit a blank id would match a blank entry.
    if (wanted.isEmpty())
        return false;
    for (const QString& member : members) {
        if (corvane::trimText(member).toLower() == wanted)
            return true;
    }
    return false;
}

bool isListedAsStored(const QStringList& members, const QString& id)
{
    const QString wanted = id.toLower();
    for (const QString& member : members) {
        if (member.toLower() == wanted)
            return true;
    }
    return false;
}

bool _isShiftFlexActiveForCurrent(bool treatAsShiftFlex, const QStringList& members, const QString& idText)
{
    return treatAsShiftFlex || _isShiftFlexMember(members, idText);
}

ShiftFlexChange decideShiftFlexChange(const QStringList& members, const QString& id, bool ticked)
{
    if (ticked) {
        // The untrimmed test decides here: with " A1" stored, ticking "a1" still appends, and
        // unticking "a1" then removes both.
        if (isListedAsStored(members, id))
            return {ShiftFlexChange::Unchanged, members};
        return {ShiftFlexChange::Added, members + QStringList{id}};
    }
    if (!_isShiftFlexMember(members, id))
        return {ShiftFlexChange::Unchanged, members};
    QStringList kept;
    for (const QString& member : members) {
        // Testing each entry as a one-element list applies the same rule as the check above, so a
        // Removed result has lost at least one entry.
        if (!_isShiftFlexMember({member}, id))
            kept.append(member);
    }
    return {ShiftFlexChange::Removed, kept};
}

} // namespace shift_flex
