#pragma once

// The day reader of the entitlement windows, outside the interface: for the windows, the
// data-settings import that expires entries by the same reading, and their tests.

#include <QDate>
#include <QString>

#include <optional>

namespace parental_leave {

// A day text read with yyyy-MM-dd after trimming; none for anything else.
std::optional<QDate> _parseDateStr(const QString& text);

} // namespace parental_leave
