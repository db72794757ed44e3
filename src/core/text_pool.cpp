/*
 * Turns UTF-8 bytes into QStrings, handing out one shared QString for equal bytes instead of
 * converting them anew. text() tries the entry used last, then probes an open-addressing table
 * whose slots refer to positions in _entries; a miss adds an entry until the limit is reached.
 * Counts of lookups and hits decide whether a full pool goes on looking.
 */
#include "core/text_pool.h"

#include <cstring>
#include <string_view>

namespace corvane {

namespace {

// A slot holds the entry's position plus one (0 marks an empty slot) in its low half and
// the high half of the text's hash in its high half.
constexpr quint64 kPositionMask = 0xffff'ffffu;

} // namespace

TextPool::TextPool(qsizetype limit)
    : _limit(limit)
{
}

std::string_view TextPool::keyOf(const Entry& entry) const
{
    const char* bytes = entry.keySize <= kInlineBytes ? entry.head : _keys.data() + entry.keyAt;
    return std::string_view(bytes, size_t(entry.keySize));
}

bool TextPool::matches(const Entry& entry, const char* utf8, qsizetype size) const
{
    if (entry.keySize != size)
        return false;
    const char* bytes = size <= kInlineBytes ? entry.head : _keys.data() + entry.keyAt;
    return std::memcmp(bytes, utf8, size_t(size)) == 0;
}

QString TextPool::text(const char* utf8, qsizetype size)
{
    if (size == 0 || !_looking)
        return QString::fromUtf8(utf8, size);
    ++_lookups;
    if (!_entries.empty() && matches(_entries[_last], utf8, size)) {
        ++_found;
        return _entries[_last].text;
    }
    // The size stays a power of two, here and in grow(), because probing masks the hash with size
    // - 1.
    if (_slots.empty())
        _slots.resize(64);
    const size_t hash = std::hash<std::string_view>{}(std::string_view(utf8, size_t(size)));
    const quint64 tag = quint64(hash) & ~kPositionMask;
    const size_t mask = _slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const quint64 slot = _slots[at];
        if (slot == 0) {
            if (qsizetype(_entries.size()) >= _limit) {
                // Looking goes on while at least half the lookups hit: 500 of 1000 keep it, 499
                // end it. From then on the early return above converts each text plainly.
                _looking = _found * 2 >= _lookups;
                return QString::fromUtf8(utf8, size);
            }
            _last = _entries.size();
            Entry entry;
            entry.keySize = size;
            if (size <= kInlineBytes) {
                std::memcpy(entry.head, utf8, size_t(size));
            } else {
                // An offset and not a pointer, since appending may move the bytes of _keys.
                entry.keyAt = _keys.size();
                _keys.append(utf8, size_t(size));
            }
            entry.text = QString::fromUtf8(utf8, size);
            _entries.push_back(std::move(entry));
            _slots[at] = tag | quint64(_entries.size());
            // At most half full, so probes stay short and an empty slot always ends them.
            if (_entries.size() * 2 > _slots.size())
                grow();
            return _entries[_last].text;
        }
        // Comparing tags first avoids reading the entry of a different hash; equal tags still need
        // the bytes compared.
        if ((slot & ~kPositionMask) == tag) {
            const size_t position = size_t(slot & kPositionMask) - 1;
            if (matches(_entries[position], utf8, size)) {
                ++_found;
                _last = position;
                return _entries[position].text;
            }
        }
    }
}

// The 33rd entry in 64 slots brings this on. Entries keep their positions, so _last stays valid,
// and being distinct they need no comparing here.
void TextPool::grow()
{
    std::vector<quint64> table(_slots.size() * 2);
    const size_t mask = table.size() - 1;
    for (size_t position = 0; position < _entries.size(); ++position) {
        const Entry& entry = _entries[position];
        const size_t hash = std::hash<std::string_view>{}(keyOf(entry));
        size_t at = hash & mask;
        while (table[at] != 0)
            at = (at + 1) & mask;
        table[at] = (quint64(hash) & ~kPositionMask) | quint64(position + 1);
    }
    _slots.swap(table);
}

} // namespace corvane
