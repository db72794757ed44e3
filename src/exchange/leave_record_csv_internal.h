#pragma once

// The leave-record file's own readers of a cell, outside its interface: for its
// implementation and its tests.

#include "core/moment.h"

#include <QString>

#include <optional>

namespace system_management {

// "y-m-d" (three parts, each an integer; month and day carried into the neighbouring
// months or years), else "y/m/d" the same way, else an ISO 8601 date or date-time.
// nullopt for any other text.
std::optional<corvane::Moment> _parseDate(const QString& text);
// "date h:m:s" (missing or unreadable pieces 0) or "date" alone; `now` when nothing reads.
corvane::Moment _parseDateTime(const QString& text, const corvane::Moment& now);

} // namespace system_management
