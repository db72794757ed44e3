#pragma once

// The five reference lists of the data sub-tab's "数据设置" card: which list is which, what
// a card shows for an empty stored list, the list CSV file and the weekly pattern's pairs.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace system_management {

enum class OptionListKind { Departments, Positions, Identities, PoliticalStatuses, LeaveTypes };

inline constexpr OptionListKind kOptionListKinds[] = {
    OptionListKind::Departments, OptionListKind::Positions, OptionListKind::Identities,
    OptionListKind::PoliticalStatuses, OptionListKind::LeaveTypes};

// The card's title ("部门" ...), also the file's first line and the name's stem.
QString optionListTitle(OptionListKind kind);
// The key of _saveSettings ("departments" ...).
QString optionListSaveKey(OptionListKind kind);
// The stem of the card's object names ("departments" ...), the same as the key.
quint32 optionListColour(OptionListKind kind);

// What the card and its dialog start from: the stored list, or for political statuses and
// leave types the display default when the stored list is empty.
QStringList displayedOptionList(OptionListKind kind, const QStringList& stored);

// The file's bytes: the byte-order mark, the title, then one entry per line as stored, "\n"
// after every line; no quoting.
QByteArray optionListCsv(const QString& title, const QStringList& entries);
// The entries of a decoded file: line 1 skipped, every other line trimmed (a CR too), empty
// lines dropped, file order.
QStringList parseOptionListCsv(const QString& text);
// "<title>_yyyyMMdd_HHmmss.csv" at the local time.
QString optionListFileName(const QString& title, const QDateTime& localTime);

// One day of the weekly pattern as the working-day card shows it.
struct WorkDayPair {
    QString day;
    QString period;
    friend bool operator==(const WorkDayPair&, const WorkDayPair&) = default;
};
// The stored custom work-day texts as pairs; Monday to Friday all day when there are none.
QList<WorkDayPair> workDayPairs(const QStringList& customWorkDays);

} // namespace system_management
