#pragma once

#include "core/json.h"
#include "models/option_list_kind.h"

#include <QStringList>

// The ten kinds of the data-settings file, as its reader gives them and its import stores
// them: each kind empty when the file gives none of it.
struct DataSettings {
    QStringList departments;
    QStringList positions;
    QStringList identities;
    QStringList politicalStatuses;
    QStringList leaveTypes;
    corvane::Json workdays = corvane::Json::object(); // weekday -> working
    corvane::Json holidayRecords = corvane::Json::array();
    QStringList shiftFlexMemberIds;
    corvane::Json overtimeRecords = corvane::Json::array();
    corvane::Json parentalLeaveInfos = corvane::Json::array();

    // The one of the five option lists above that holds `kind`.
    QStringList& optionList(OptionListKind kind);
    const QStringList& optionList(OptionListKind kind) const;
};
