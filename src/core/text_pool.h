#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One QString per distinct text of a column read in bulk. A leave record's employee,
// department, type and periods repeat across hundreds of thousands of rows; sharing one
// copy of each spares a conversion, an allocation and later a free per value, and the
// records then cost what their distinct texts cost. Texts are looked up by their UTF-8
// bytes, so a repeated value is never converted again. Once `limit` distinct texts are
// kept no more are added; if by then most look-ups found nothing, the pool stops looking,
// so a column of unique texts (moments, free text) costs a look-up only for its first rows.
class TextPool {
public:
    explicit TextPool(qsizetype limit = 8192);

    QString text(const char* utf8, qsizetype size);

private:
    // A short text's bytes sit in its entry, so that comparing it touches nothing else.
    static constexpr qsizetype kInlineBytes = 16;
    struct Entry {
        qsizetype keySize = 0;
        size_t keyAt = 0; // in _keys, for a text longer than kInlineBytes
        char head[kInlineBytes] = {};
        QString text;
    };
    std::string_view keyOf(const Entry& entry) const;
    bool matches(const Entry& entry, const char* utf8, qsizetype size) const;
    void grow();

    // Open addressing over small slots (high hash bits beside the entry's position), so
    // that a probe touches one cache line and not the entries.
    std::vector<quint64> _slots;
    std::vector<Entry> _entries;
    std::string _keys;
    size_t _last = 0; // the entry returned last: runs of one text skip the hash
    qsizetype _limit;
    qsizetype _lookups = 0;
    qsizetype _found = 0;
    bool _looking = true;
};

} // namespace corvane
