#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

// Small shared operations of the screens, free of widgets.
namespace common_rules {

// The text form of a decoded JSON value: a text as it is, anything else as its compact JSON
// text (3 gives "3", null "null").
QString valueText(const corvane::Json& value);
// The text forms of every element of a JSON list; a value that is not a list gives none.
QStringList valueTexts(const corvane::Json& list);
// True when the text, trimmed, is not empty.
bool isNotBlank(const QString& text);

} // namespace common_rules
