#pragma once

namespace corvane {

// Day counts are sums of halves held as reals: two counts closer than this are the same.
inline constexpr double kDayTolerance = 1e-9;

} // namespace corvane
