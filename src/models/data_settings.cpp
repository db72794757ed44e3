/*
 * Picks the option list for a kind, by reference, so edits through it change the settings
 * themselves.
 */
#include "models/data_settings.h"

QStringList& DataSettings::optionList(OptionListKind kind)
{
    switch (kind) {
    case OptionListKind::Departments:
        return departments;
    case OptionListKind::Positions:
        return positions;
    case OptionListKind::Identities:
        return identities;
    case OptionListKind::PoliticalStatuses:
        return politicalStatuses;
    case OptionListKind::LeaveTypes:
        // Leaves the switch for the shared return below.
        break;
    }
    return leaveTypes;
}

const QStringList& DataSettings::optionList(OptionListKind kind) const
{
    // The cast only reuses the selection; the other overload modifies nothing.
    return const_cast<DataSettings*>(this)->optionList(kind);
}
