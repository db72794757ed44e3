#pragma once

#include <postgresql/libpq-fe.h>

// The database server's type numbers of the built-in types that the tables' columns have,
// as its results name them.
namespace corvane::server_types {

inline constexpr Oid kBool = 16;
inline constexpr Oid kBytea = 17;
inline constexpr Oid kInt8 = 20;
inline constexpr Oid kInt2 = 21;
inline constexpr Oid kInt4 = 23;
inline constexpr Oid kFloat4 = 700;
inline constexpr Oid kFloat8 = 701;
inline constexpr Oid kNumeric = 1700;

} // namespace corvane::server_types
