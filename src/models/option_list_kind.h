#pragma once

// The five reference lists that the configuration store keeps and the data sub-tab edits.
enum class OptionListKind { Departments, Positions, Identities, PoliticalStatuses, LeaveTypes };

inline constexpr OptionListKind kOptionListKinds[] = {
    OptionListKind::Departments, OptionListKind::Positions, OptionListKind::Identities,
    OptionListKind::PoliticalStatuses, OptionListKind::LeaveTypes};
