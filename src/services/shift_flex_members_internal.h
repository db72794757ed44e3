#pragma once

// The membership tests of the registration form's state, outside the list's interface: for
// that state, the list's own rules and their tests.

#include <QString>
#include <QStringList>

namespace shift_flex {

// The membership test: both sides trimmed, without regard to case; never for an empty id.
bool _isShiftFlexMember(const QStringList& members, const QString& id);
// The box is ticked, or the trimmed typed id is a member.
bool _isShiftFlexActiveForCurrent(bool treatAsShiftFlex, const QStringList& members, const QString& idText);

} // namespace shift_flex
