#pragma once

// The five reference lists of the data sub-tab's "数据设置" card: which list is which, what
// a card shows for an empty stored list and the weekly pattern's pairs.

#include "models/calendar_entries.h"
#include "models/option_list_kind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace system_management {

using ::kOptionListKinds;
using ::OptionListKind;

// The card's title ("部门" ...), also the file's first line and the name's stem.
QString optionListTitle(OptionListKind kind);
// The key of _saveSettings ("departments" ...).
QString optionListSaveKey(OptionListKind kind);
// The stem of the card's object names ("departments" ...), the same as the key.
quint32 optionListColour(OptionListKind kind);

// What the card and its dialog start from: the stored list, or for political statuses and
// leave types the display default when the stored list is empty.
QStringList displayedOptionList(OptionListKind kind, const QStringList& stored);

// The stored custom work-day texts as pairs; Monday to Friday all day when there are none.
QList<WorkDayPair> workDayPairs(const QStringList& customWorkDays);
// The refusal text of adding a pair the list holds already, none when it may be added.
std::optional<QString> workDayAdditionRefusal(const QList<WorkDayPair>& pairs, const WorkDayPair& pair);
// The texts the pattern is stored as: day + "-" + period.
QStringList workDayTexts(const QList<WorkDayPair>& pairs);

} // namespace system_management
