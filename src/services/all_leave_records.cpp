#include "services/all_leave_records.h"

#include "core/background_pool.h"
#include "core/known_moments.h"
#include "core/large_pages.h"
#include "core/parts.h"
#include "core/row_batch.h"
#include "core/sql.h"
#include "core/text_pool.h"
#include "services/server_schema.h"

#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane {

namespace {

namespace schema = corvane::schema;

const QString kStoredLeaveRecords = QStringLiteral("SELECT * FROM leave_records");

// The whole table on the server, its fields the schema's columns in order, in no order: the
// server keeps no stored order that a plain read follows (an update moves a row), so the
// key's order stands for it, as the rowid order is the file's, and the sort of the creation
// times takes it. An ORDER BY id would have the server walk its index, about half the time
// of the copy again.
QString serverCopyOfAll(CopyFormat format)
{
    return QStringLiteral("COPY (") + corvane::server::selectAllStatement(schema::leaveRecords()) +
           QStringLiteral(") TO STDOUT") +
           (format == CopyFormat::Binary ? QStringLiteral(" (FORMAT binary)") : QString());
}

// SQLite's kind of each column as the server's statements read it.
const std::array<int, schema::LeaveRecordColumnCount>& serverKinds()
{
    static const std::array<int, schema::LeaveRecordColumnCount> kinds = [] {
        std::array<int, schema::LeaveRecordColumnCount> all{};
        for (size_t c = 0; c < all.size(); ++c) {
            switch (schema::leaveRecords().columns[c].type) {
            case schema::SqlType::Integer:
                all[c] = SQLITE_INTEGER;
                break;
            case schema::SqlType::Real:
                all[c] = SQLITE_FLOAT;
                break;
            case schema::SqlType::Text:
                all[c] = SQLITE_TEXT;
                break;
            }
        }
        return all;
    }();
    return kinds;
}

// UTF-16 code units in code-point order, which is the order of SQLite's byte comparison of
// UTF-8 texts: surrogates come after U+E000..U+FFFF.
int codePointCompare(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype at = 0; at < common; ++at) {
        const char16_t x = a[at].unicode();
        const char16_t y = b[at].unicode();
        if (x != y) {
            const auto shifted = [](char16_t c) {
                return c < 0xD800 ? int(c) : c < 0xE000 ? int(c) + 0x2000 : int(c) - 0x800;
            };
            return shifted(x) < shifted(y) ? -1 : 1;
        }
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The order of ORDER BY created_at DESC, taken here from the values read in stored order:
// SQLite's sorter would copy every whole row once more, about half the time of the read.
// Values order as SQLite orders them (NULL, numbers, texts, blobs); the greatest comes
// first, equal ones in stored order: by their tie, each row's own.
class NewestCreatedFirst {
public:
    // Room for `count` keys and the sort's second list, not yet written: the hint comes
    // before the first write, or it comes too late for these pages.
    void reserve(qsizetype count)
    {
        _keys.reserve(size_t(count));
        preferLargePages(_keys.data(), size_t(count) * sizeof(Key));
        _merged.reserve(size_t(count));
        preferLargePages(_merged.data(), size_t(count) * sizeof(Key));
    }
    void resize(qsizetype count) { _keys.resize(size_t(count)); }
    // The blocks reserve() gave, for writePagesOnce.
    std::array<std::pair<void*, size_t>, 2> reserved()
    {
        return {{{_keys.data(), _keys.capacity() * sizeof(Key)},
                 {_merged.data(), _merged.capacity() * sizeof(Key)}}};
    }
    // The value of the row at `position` (below the size) and its place among equal values,
    // `tie`; rows may come in any order and from several threads, each row once.
    void set(qsizetype position, const QVariant& createdAt, qint64 tie)
    {
        Key key;
        key.position = quint32(position);
        key.tie = tie;
        const int type = createdAt.metaType().id();
        if (createdAt.isNull()) {
            key.kind = 0;
        } else if (type == QMetaType::LongLong || type == QMetaType::Double) {
            key.kind = 1;
            key.head[0] = std::bit_cast<quint64>(createdAt.toDouble());
        } else if (type == QMetaType::QString) {
            key.kind = 2;
            const QString& text = *static_cast<const QString*>(createdAt.constData());
            // A moment text is ASCII and no longer than the head: the head alone orders it,
            // and the text need not be kept until the sort.
            key.ascii = true;
            for (qsizetype at = 0; at < text.size() && key.ascii; ++at) {
                const char16_t c = text.at(at).unicode();
                if (c == 0 || c >= 0x80)
                    key.ascii = false;
                else if (at < kHeadBytes)
                    key.head[size_t(at / 8)] |= quint64(c) << (8 * (7 - at % 8));
            }
            key.held = !key.ascii || text.size() > kHeadBytes;
        } else {
            key.kind = 3;
            key.held = true;
        }
        if (key.held) {
            const std::lock_guard<std::mutex> locked(_heldLock);
            _held.emplace(key.position, createdAt);
        }
        _keys[size_t(position)] = key;
    }
    // The stored positions, newest first.
    // `parts` threads sort a part each, then the parts are merged, neighbours two by two on
    // threads of their own. Every key differs from every other by its tie.
    std::vector<quint32> positions(size_t parts = 1)
    {
        const auto newer = [this](const Key& a, const Key& b) {
            const int order = compare(a, b);
            return order > 0 || (order == 0 && a.tie < b.tie);
        };
        runInParts(_keys.size(), parts, [this, newer](size_t first, size_t last) {
            std::sort(_keys.begin() + qptrdiff(first), _keys.begin() + qptrdiff(last), newer);
        });
        std::vector<size_t> bounds;
        for (size_t part = 0; part <= parts; ++part)
            bounds.push_back(partStart(_keys.size(), parts, part));
        std::vector<Key>& merged = _merged;
        while (bounds.size() > 2) {
            // Neighbouring parts two by two, into a second list and back.
            merged.resize(_keys.size());
            std::vector<size_t> next{0};
            for (size_t part = 0; part + 1 < bounds.size(); part += 2)
                next.push_back(part + 2 < bounds.size() ? bounds[part + 2] : bounds[part + 1]);
            runEach(next.size() - 1, [&](size_t pair) {
                const size_t part = 2 * pair;
                const auto begin = _keys.begin() + qptrdiff(bounds[part]);
                const auto middle = _keys.begin() + qptrdiff(bounds[part + 1]);
                std::merge(begin, middle, middle, _keys.begin() + qptrdiff(next[pair + 1]),
                           merged.begin() + qptrdiff(bounds[part]), newer);
            });
            _keys.swap(merged);
            bounds = std::move(next);
        }
        std::vector<quint32> order(_keys.size());
        for (size_t at = 0; at < _keys.size(); ++at)
            order[at] = _keys[at].position;
        return order;
    }

private:
    static constexpr qsizetype kHeadBytes = 32;
    // Plain bytes, so that the sort moves keys as it moves numbers. The rare value that the
    // key cannot hold (a long or non-ASCII text, a blob) waits in _held under its position.
    struct Key {
        std::array<quint64, kHeadBytes / 8> head{}; // a text's first characters, one byte each;
                                                    // a number's bits in the first
        qint64 tie = 0;
        quint32 position = 0;
        quint8 kind = 0;    // 0 NULL, 1 number, 2 text, 3 blob
        bool ascii = false; // a text of ASCII characters other than NUL
        bool held = false;  // its value is in _held
    };
    static_assert(std::is_trivially_copyable_v<Key>);
    static double numberOf(const Key& key) { return std::bit_cast<double>(key.head[0]); }
    const QVariant& heldValue(const Key& key) const { return _held.at(key.position); }
    QString textOf(const Key& key) const
    {
        if (key.held)
            return heldValue(key).toString();
        QString text;
        for (qsizetype at = 0; at < kHeadBytes; ++at) {
            const auto c = char16_t((key.head[size_t(at / 8)] >> (8 * (7 - at % 8))) & 0xff);
            if (c == 0)
                break;
            text.append(QChar(c));
        }
        return text;
    }
    int compare(const Key& a, const Key& b) const
    {
        if (a.kind != b.kind)
            return a.kind < b.kind ? -1 : 1;
        switch (a.kind) {
        case 1: {
            const double x = numberOf(a);
            const double y = numberOf(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case 2:
            if (a.ascii && b.ascii) {
                // Byte order is code-point order here; a shorter text has zeros where the
                // longer one goes on.
                if (a.head != b.head)
                    return a.head < b.head ? -1 : 1;
                if (!a.held && !b.held)
                    return 0; // both held whole, so equal
            }
            return codePointCompare(textOf(a), textOf(b));
        case 3: {
            const QByteArray x = heldValue(a).toByteArray();
            const QByteArray y = heldValue(b).toByteArray();
            return x < y ? -1 : y < x ? 1 : 0;
        }
        default:
            return 0;
        }
    }

    std::vector<Key> _keys;
    std::vector<Key> _merged;
    std::mutex _heldLock;
    std::unordered_map<quint32, QVariant> _held; // read without the lock once the rows are in
};

// The columns whose moments a decoder keeps: those that LeaveRecord::KnownDates takes, in
// its order.
constexpr std::array<int, 2> kDateColumns{schema::LeaveStartDate, schema::LeaveEndDate};

// What one decoding thread keeps between rows.
struct Decoding {
    std::array<TextPool, schema::LeaveRecordColumnCount> pools;
    std::array<KnownMoments, kDateColumns.size()> dates;
};

constexpr int kBatchRows = 2048;
// The lists' fresh blocks go to the decoders in stretches of this size, and while they are
// sized up to this many batches per decoder wait for them.
constexpr size_t kFreshStretch = size_t(4) << 20;
constexpr int kBatchesWhileSizing = 16;

// Below this many rows the threads cost more than they save.
constexpr qsizetype kThreadsFrom = 20'000;
constexpr int kMostDecoders = 3;
// A copy from the server keeps the worker nearly idle: the rows arrive as fast as more
// threads decode them.
constexpr int kMostCopyDecoders = 6;
constexpr size_t kSortParts = 4;

// One thread fewer than the machine runs at once, the worker's: it steps the statement.
int decodersAtMost(int most = kMostDecoders)
{
    return std::clamp(QThread::idealThreadCount() - 1, 0, most);
}

// The rows of the statement, read in batches on the calling thread and decoded on decoder
// threads or, without them, right away: either into a list sized beforehand, with sort keys
// of their creation times, or, in the statement's own order, into one list per batch.
class StoredRecordsRead {
public:
    enum Order { ByCreationTime, StatementOrder };
    // Equal creation times come in the order of the rows' positions, or with `tiedByKey` of
    // their keys.
    StoredRecordsRead(qsizetype expected, int decoders, const Clock& clock, Order order = ByCreationTime,
                      bool tiedByKey = false)
        : _room(expected)
        , _clock(clock)
        , _inStatementOrder(order == StatementOrder)
        , _tiedByKey(tiedByKey)
    {
        // The hint before the first write, or it comes too late for these pages.
        _records.reserve(expected);
        preferLargePages(_records.constData(), size_t(expected) * sizeof(LeaveRecord));
        _order.reserve(expected);
        // With decoders, the lists' fresh pages are first written by them, side by side, while
        // the first rows are read: on the worker alone they held up the read before its first
        // row. The last of them to finish sizes the lists, and decoding waits for that.
        if (decoders > 0) {
            const auto stretches = [this](void* data, size_t bytes) {
                for (size_t at = 0; at < bytes; at += kFreshStretch)
                    _fresh.emplace_back(static_cast<char*>(data) + at, std::min(kFreshStretch, bytes - at));
            };
            stretches(_records.data(), size_t(expected) * sizeof(LeaveRecord));
            for (const auto& [keys, bytes] : _order.reserved())
                stretches(keys, bytes);
        }
        _sized = _fresh.empty();
        if (_sized)
            sizeLists();
        // Only threads that are free at once: the statement's rows wait for no other work.
        // Without one the worker decodes alone.
        for (int n = 0; n < decoders; ++n) {
            {
                const std::lock_guard<std::mutex> locked(_lock);
                ++_running;
            }
            if (!backgroundPool().tryStart([this] { decodeQueued(); })) {
                const std::lock_guard<std::mutex> locked(_lock);
                --_running;
                break;
            }
            ++_decoders;
        }
        if (_decoders == 0 && !_sized) {
            sizeLists();
            _sized = true;
        }
    }
    ~StoredRecordsRead() { finish(); }
    StoredRecordsRead(const StoredRecordsRead&) = delete;
    StoredRecordsRead& operator=(const StoredRecordsRead&) = delete;

    QList<LeaveRecord> run(SqliteStatement& statement)
    {
        const auto at = positionsIn<schema::LeaveRecordColumnCount>(statement, schema::leaveRecords());
        qsizetype rows = 0;
        std::unique_ptr<RowBatch> batch;
        while (!_failed.load()) {
            const bool more = statement.step();
            if (more) {
                if (!batch)
                    batch = takeSpare();
                batch->append(statement, at);
                if (batch->rows() < kBatchRows)
                    continue;
            }
            if (batch) {
                const qsizetype first = rows;
                const qsizetype count = batch->rows();
                rows += count;
                hand(first, std::move(batch), count);
            }
            if (!more)
                break;
        }
        return result(rows);
    }

    // The same over the rows of a copy of the table's columns in order, received here in
    // parts while the decoders parse and decode the parts before.
    QList<LeaveRecord> run(CopyOut& copy, CopyFormat format, std::span<const int> kinds)
    {
        _copyFormat = format;
        _copyKinds = kinds;
        qsizetype rows = 0;
        try {
            while (!_failed.load()) {
                std::unique_ptr<RowBatch> batch = takeSpare();
                std::string part = batch->takeBytes();
                part.clear();
                const qsizetype count = copy.next(part, kBatchRows);
                if (count == 0) {
                    const std::lock_guard<std::mutex> locked(_lock);
                    _spare.push_back(std::move(batch));
                    break;
                }
                batch->holdCopyRows(std::move(part));
                hand(rows, std::move(batch), count);
                rows += count;
            }
        } catch (...) {
            // No partial list: the decoders stop, and the failure is the read's.
            _failed.store(true);
            finish();
            throw;
        }
        return result(rows);
    }

private:
    QList<LeaveRecord> result(qsizetype rows)
    {
        finish();
        if (_error)
            std::rethrow_exception(_error);
        if (_inStatementOrder) {
            QList<LeaveRecord> records;
            records.reserve(rows);
            for (std::vector<LeaveRecord>& part : _parts) {
                for (LeaveRecord& record : part)
                    records.append(std::move(record));
                std::vector<LeaveRecord>().swap(part);
            }
            return records;
        }
        _records.resize(rows);
        _order.resize(rows);
        // Far fewer rows than expected (an estimate after many were deleted): the list is
        // kept long, so it gives back the room it will not use.
        if (_records.capacity() - rows > rows / 4 + kBatchRows)
            _records.squeeze();
        return ordered();
    }

    std::unique_ptr<RowBatch> takeSpare()
    {
        std::unique_lock<std::mutex> locked(_lock);
        // A few batches in flight per decoder keep the memory bounded; more while the lists are
        // being sized, so that the rows keep coming.
        if (_decoders > 0)
            _changed.wait(locked, [this] {
                return !_spare.empty() || _made < (_sized ? 4 : kBatchesWhileSizing) * qsizetype(_decoders);
            });
        if (_spare.empty()) {
            ++_made;
            return std::make_unique<RowBatch>(int(schema::LeaveRecordColumnCount));
        }
        std::unique_ptr<RowBatch> batch = std::move(_spare.back());
        _spare.pop_back();
        batch->clear();
        return batch;
    }

    // `count` rows from position `first`: the batch's own, or those of the copy part it holds.
    void hand(qsizetype first, std::unique_ptr<RowBatch> batch, qsizetype count)
    {
        std::vector<LeaveRecord>* part = nullptr;
        if (_inStatementOrder) {
            const std::lock_guard<std::mutex> locked(_lock);
            part = &_parts.emplace_back();
        }
        const qsizetype end = first + count;
        if (!_inStatementOrder && end > _room) {
            // More rows than were counted: room is made while no decoder writes.
            std::unique_lock<std::mutex> locked(_lock);
            _changed.wait(locked, [this] { return _sized && _queued.empty() && _busy == 0; });
            _room = std::max(end, _room + _room / 4 + kBatchRows);
            _records.resize(_room);
            _order.resize(_room);
        }
        if (_decoders == 0) {
            if (parsed(first, *batch, count))
                decode(first, *batch, part, _own);
            _spare.push_back(std::move(batch));
            return;
        }
        {
            const std::lock_guard<std::mutex> locked(_lock);
            _queued.push_back(Queued{first, count, std::move(batch), part});
        }
        _changed.notify_all();
    }

    void decodeQueued()
    {
        writeFreshPages();
        Decoding decoding;
        std::unique_lock<std::mutex> locked(_lock);
        for (;;) {
            _changed.wait(locked,
                          [this] { return (_sized && !_queued.empty()) || (_ending && _queued.empty()); });
            if (_queued.empty()) {
                // Told while the lock is held: the read may end as soon as it is released.
                --_running;
                _changed.notify_all();
                return;
            }
            Queued next = std::move(_queued.front());
            _queued.pop_front();
            ++_busy;
            locked.unlock();
            if (!_failed.load() && parsed(next.first, *next.batch, next.count))
                decode(next.first, *next.batch, next.part, decoding);
            locked.lock();
            --_busy;
            _spare.push_back(std::move(next.batch));
            _changed.notify_all();
        }
    }

    // This decoder's share of the first writes of the lists' pages; the one that writes the
    // last stretch sizes the lists.
    void writeFreshPages()
    {
        for (size_t at = _nextFresh++; at < _fresh.size(); at = _nextFresh++) {
            writePagesOnce(_fresh[at].first, _fresh[at].second);
            if (++_freshWritten == _fresh.size()) {
                sizeLists();
                {
                    const std::lock_guard<std::mutex> locked(_lock);
                    _sized = true;
                }
                _changed.notify_all();
            }
        }
    }

    void sizeLists()
    {
        _records.resize(_room);
        _order.resize(_room);
    }

    // A batch that holds a copy's part is parsed first; false (the read failed) when the
    // part is not the `count` rows it was received as.
    bool parsed(qsizetype first, RowBatch& batch, qsizetype count)
    {
        if (!batch.holdsCopyRows())
            return true;
        try {
            batch.parseCopyRows(_copyFormat, _copyKinds);
            if (batch.rows() != count)
                throw DatabaseError(QStringLiteral("数据库服务器发来的数据无法读取"));
            return true;
        } catch (...) {
            fail(first);
            return false;
        }
    }

    // `position` a row's place in stored order: its position, or its key. The read stops
    // unless told to go on.
    void fail(qint64 position, bool stop = true)
    {
        const std::lock_guard<std::mutex> locked(_lock);
        if (position < _errorAt) {
            _errorAt = position;
            _error = std::current_exception();
        }
        if (stop)
            _failed.store(true);
    }

    // Into `part` in order when there is one, else at the rows' positions with their keys.
    void decode(qsizetype first, const RowBatch& batch, std::vector<LeaveRecord>* part, Decoding& decoding)
    {
        LeaveRecord::Columns columns;
        LeaveRecord* records = _records.data();
        if (part)
            part->reserve(size_t(batch.rows()));
        for (int row = 0; row < batch.rows(); ++row) {
            const qsizetype position = first + row;
            try {
                // A date whose text was read before is taken as read then.
                std::array<std::optional<std::string_view>, kDateColumns.size()> dateTexts;
                std::array<const corvane::Moment*, kDateColumns.size()> known{};
                for (size_t d = 0; d < kDateColumns.size(); ++d) {
                    dateTexts[d] = batch.text(row, kDateColumns[d]);
                    if (dateTexts[d])
                        known[d] = decoding.dates[d].find(*dateTexts[d]);
                }
                for (size_t c = 0; c < columns.size(); ++c)
                    columns[c] = batch.value(row, int(c), decoding.pools[c]);
                for (size_t d = 0; d < kDateColumns.size(); ++d) {
                    if (known[d])
                        columns[size_t(kDateColumns[d])] = QVariant();
                }
                LeaveRecord record = LeaveRecord::fromColumns(columns, _clock, {known[0], known[1]});
                const std::array<const corvane::Moment*, kDateColumns.size()> read{&record.startDate,
                                                                                   &record.endDate};
                for (size_t d = 0; d < kDateColumns.size(); ++d) {
                    if (dateTexts[d] && !known[d])
                        decoding.dates[d].keep(*dateTexts[d], *read[d]);
                }
                if (part) {
                    part->push_back(std::move(record));
                } else {
                    _order.set(position, columns[schema::LeaveCreatedAt],
                               _tiedByKey ? columns[schema::LeaveId].toLongLong() : position);
                    records[position] = std::move(record);
                }
            } catch (...) {
                // The first failing row in stored order is reported, as a plain read would.
                // Where the rows come in no order, that is the smallest key, which may come
                // later: the read goes on to its end.
                if (!_tiedByKey) {
                    fail(position);
                    return;
                }
                fail(columns[schema::LeaveId].toLongLong(), false);
            }
        }
    }

    void finish()
    {
        {
            const std::lock_guard<std::mutex> locked(_lock);
            _ending = true;
        }
        _changed.notify_all();
        std::unique_lock<std::mutex> locked(_lock);
        _changed.wait(locked, [this] { return _running == 0; });
    }

    // The records into the order of the sort, in place, one cycle of the permutation after
    // another: a second list would take as much memory again. The cycles move on several
    // threads; a long one is cut into stretches whose first records are set aside first, so
    // that each stretch's last move takes the record its successor's first move would
    // otherwise have replaced.
    QList<LeaveRecord> ordered()
    {
        const size_t parts = _records.size() < kThreadsFrom ? 1 : kSortParts;
        const std::vector<quint32> from = _order.positions(parts);
        // The cycles of two or more, one after another in `chain`, each from its smallest
        // position on: the record at chain[j] is the one now at chain[j + 1], the last one's
        // is the one now at the first.
        std::vector<quint32> chain;
        std::vector<size_t> cycles;
        {
            std::vector<bool> seen(from.size());
            for (size_t start = 0; start < from.size(); ++start) {
                if (seen[start] || from[start] == start)
                    continue;
                cycles.push_back(chain.size());
                for (size_t at = start; !seen[at]; at = from[at]) {
                    seen[at] = true;
                    chain.push_back(quint32(at));
                }
            }
            cycles.push_back(chain.size());
        }
        struct Stretch {
            size_t first = 0;
            size_t last = 0;
            qsizetype aside = -1; // where its first record is set aside, when its cycle is cut
            qsizetype next = -1;  // the aside record its last move takes
        };
        const size_t most = std::max<size_t>(kBatchRows, chain.size() / (4 * parts) + 1);
        std::vector<Stretch> stretches;
        qsizetype asides = 0;
        for (size_t c = 0; c + 1 < cycles.size(); ++c) {
            const size_t first = cycles[c];
            const size_t last = cycles[c + 1];
            if (last - first <= most) {
                stretches.push_back({first, last});
                continue;
            }
            const qsizetype cycleAside = asides;
            for (size_t at = first; at < last; at += most) {
                const bool end = at + most >= last;
                stretches.push_back({at, std::min(last, at + most), asides, end ? cycleAside : asides + 1});
                ++asides;
            }
        }
        LeaveRecord* records = _records.data();
        std::vector<LeaveRecord> aside(static_cast<size_t>(asides));
        for (const Stretch& stretch : stretches) {
            if (stretch.aside >= 0)
                aside[size_t(stretch.aside)] = std::move(records[chain[stretch.first]]);
        }
        const auto move = [&](const Stretch& stretch) {
            LeaveRecord held;
            if (stretch.aside < 0)
                held = std::move(records[chain[stretch.first]]);
            for (size_t j = stretch.first; j + 1 < stretch.last; ++j)
                records[chain[j]] = std::move(records[chain[j + 1]]);
            records[chain[stretch.last - 1]] =
                std::move(stretch.aside < 0 ? held : aside[size_t(stretch.next)]);
        };
        // Runs of short cycles are taken together, so that the threads take turns seldom.
        std::vector<size_t> groups{0};
        for (size_t at = 0, moves = 0; at < stretches.size(); ++at) {
            moves += stretches[at].last - stretches[at].first;
            if (moves >= most || at + 1 == stretches.size()) {
                groups.push_back(at + 1);
                moves = 0;
            }
        }
        runTakenInTurn(groups.size() - 1, parts, [&](size_t, size_t group) {
            for (size_t at = groups[group]; at < groups[group + 1]; ++at)
                move(stretches[at]);
        });
        return std::move(_records);
    }

    QList<LeaveRecord> _records;
    NewestCreatedFirst _order;
    qsizetype _room; // rows the lists are sized for, or will be once sized
    // The stretches of the lists' fresh blocks that the decoders write first, and how many
    // have been taken and written.
    std::vector<std::pair<char*, size_t>> _fresh;
    std::atomic<size_t> _nextFresh{0};
    std::atomic<size_t> _freshWritten{0};
    bool _sized = true;
    Decoding _own;

    std::mutex _lock;
    std::condition_variable _changed;
    struct Queued {
        qsizetype first = 0;
        qsizetype count = 0;
        std::unique_ptr<RowBatch> batch;
        std::vector<LeaveRecord>* part = nullptr;
    };
    // A missing date reads as its present moment.
    const Clock& _clock;
    const bool _inStatementOrder;
    const bool _tiedByKey;
    CopyFormat _copyFormat = CopyFormat::Binary;
    std::span<const int> _copyKinds;
    std::deque<std::vector<LeaveRecord>> _parts; // grows at the back only: parts stay put
    std::deque<Queued> _queued;
    std::vector<std::unique_ptr<RowBatch>> _spare;
    qsizetype _made = 0;
    int _busy = 0;
    bool _ending = false;
    std::atomic<bool> _failed{false};
    qint64 _errorAt = std::numeric_limits<qint64>::max();
    std::exception_ptr _error;
    int _decoders = 0;
    int _running = 0; // decoders that have not returned yet
};

} // namespace

QList<LeaveRecord> readLeaveRecordsInParallel(const QSqlDatabase& db, const QString& sql,
                                              const QVariantList& values, const Clock& clock)
{
    SqliteStatement statement(db, sql);
    statement.bind(values);
    StoredRecordsRead read(0, decodersAtMost(), clock, StoredRecordsRead::StatementOrder);
    return read.run(statement);
}

QList<LeaveRecord> readAllLeaveRecords(const QSqlDatabase& db, qsizetype expected, const Clock& clock,
                                       CopyFormat format)
{
    if (corvane::onServer(db)) {
        // Received here part by part while the decoders turn the parts before into records.
        CopyOut copy(serverHandle(db), serverCopyOfAll(format), format);
        StoredRecordsRead read(expected, expected < kThreadsFrom ? 0 : decodersAtMost(kMostCopyDecoders),
                               clock, StoredRecordsRead::ByCreationTime, true);
        return read.run(copy, format, serverKinds());
    }
    SqliteStatement statement(db, kStoredLeaveRecords);
    StoredRecordsRead read(expected, expected < kThreadsFrom ? 0 : decodersAtMost(), clock);
    return read.run(statement);
}

} // namespace corvane
