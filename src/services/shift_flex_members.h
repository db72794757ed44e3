#pragma once

// The shared list of shift/flexible-work staff (a JSON array of employee ids in
// system_config): its text form, the membership tests and what a click on a member
// checkbox does to it. The list itself is read and changed through StorageService.

#include <QString>
#include <QStringList>

#include <optional>

namespace shift_flex {

// The stored member list: nullopt when the text is missing or empty, not JSON or not a
// list; else each element in its text form (a number as its decimal text). A reload takes
// nullopt as an empty list; a re-read after a lookup changes nothing on nullopt.
std::optional<QStringList> decodeMemberList(const std::optional<QString>& storedText);
// The same reading of a stored text that is not empty, except that text which is not JSON
// raises the parser's FormatError (the data sub-tab reports it).
std::optional<QStringList> parseMemberList(const QString& storedText);
QString encodeMemberList(const QStringList& members);

// Whether an entry equals the id without regard to case, entries and id as they are.
bool isListedAsStored(const QStringList& members, const QString& id);

// A click on a member checkbox for a trimmed, non-empty id, decided over a list.
struct ShiftFlexChange {
    enum Outcome { Unchanged, Added, Removed };
    Outcome outcome = Unchanged;
    QStringList members; // the list after the change (the given one when Unchanged)
};
// Ticking appends the id unless an entry equals it as stored; unticking removes every
// entry that the membership test matches.
ShiftFlexChange decideShiftFlexChange(const QStringList& members, const QString& id, bool ticked);

} // namespace shift_flex
