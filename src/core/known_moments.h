#pragma once

#include "core/moment.h"

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane {

// The moments of a date column's texts, by their bytes: a leave's days repeat across many
// records, and reading a text again (its digits, its calendar day, the zone's offset on that
// day) costs more than finding it. As a TextPool, it keeps at most `limit` texts, and stops
// looking when by then most look-ups found nothing.
class KnownMoments {
public:
    explicit KnownMoments(size_t limit = 8192)
        : _limit(limit)
    {
    }
    const Moment* find(std::string_view text)
    {
        if (!_looking)
            return nullptr;
        ++_lookups;
        const auto it = _moments.find(text);
        if (it == _moments.end())
            return nullptr;
        ++_found;
        return &it->second;
    }
    // The moment that the text was read as.
    void keep(std::string_view text, const Moment& moment)
    {
        if (!_looking)
            return;
        if (_moments.size() >= _limit) {
            _looking = _found * 2 >= _lookups;
            return;
        }
        _moments.emplace(std::string(text), moment);
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, Moment, Hash, std::equal_to<>> _moments;
    size_t _limit;
    qsizetype _lookups = 0;
    qsizetype _found = 0;
    bool _looking = true;
};

} // namespace corvane
