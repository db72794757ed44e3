#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace corvane {

// Appends the compact text of dumpJsonUtf8 to a buffer, a value or a piece at a time, so a
// long text can be written without a document of it (the punctuation between pieces is the
// caller's: raw()).
class JsonWriter {
public:
    explicit JsonWriter(QByteArray& out)
        : _out(out)
    {
    }
    void value(const Json& value);
    void string(std::string_view text);
    // As string() writes the text's UTF-8 form.
    void text(const QString& text);
    void integer(std::int64_t number);
    void unsignedInteger(std::uint64_t number);
    void real(double number);
    void raw(char punctuation) { put(&punctuation, 1); }
    void raw(std::string_view text) { put(text.data(), qsizetype(text.size())); }

private:
    // Room is doubled by hand: the buffer's own growth on appends copied the whole text
    // again and again (a 77 MB backup spent most of its time moving bytes).
    void put(const char* data, qsizetype size)
    {
        if (_out.capacity() - _out.size() < size)
            grow(size);
        _out.append(data, size);
    }
    void grow(qsizetype size);

    QByteArray& _out;
};

} // namespace corvane
