#pragma once

// Equality of two documents to the number kind (signed, unsigned, real), the bits of a real
// (so -0.0 differs from 0.0) and the order of keys; the library's own == holds 1 equal to
// 1.0 and to an unsigned 1.

#include "core/json.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace corvane::test {

inline bool sameDocument(const Json& a, const Json& b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json::value_t::number_float:
        return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
    case Json::value_t::array:
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameDocument);
    case Json::value_t::object: {
        const auto& x = a.get_ref<const Json::object_t&>();
        const auto& y = b.get_ref<const Json::object_t&>();
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& left, const auto& right) {
            return left.first == right.first && sameDocument(left.second, right.second);
        });
    }
    default:
        return a == b;
    }
}

} // namespace corvane::test
