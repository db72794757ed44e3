#include "exchange/workbook_pipeline.h"

#include "core/background_pool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane {

namespace {

// Small enough that the writer starts early and little is held, large enough that the
// locking is rare.
constexpr std::size_t kBatchSteps = 1024;
constexpr std::size_t kQueuedBatches = 8;

// One call of the builder on its sink, in order.
struct Step {
    enum class Kind : quint8 { Sheet, ContinueSheet, Row, EmptyRow, FreezeRows };
    Kind kind = Kind::Row;
    QString sheet;
    int sheetIndex = 0; // of ContinueSheet; the line count of FreezeRows
    std::size_t firstCell = 0;
    std::size_t cellCount = 0;
    WorkbookSink::Refusal refusal;
};

struct Batch {
    std::vector<WorkbookCell> cells; // the rows' cells one after the other
    std::vector<Step> steps;
};

// Raised in the builder once the writer has stopped: it only unwinds the builder.
struct WritingStopped {};

// The queue between the builder (push, finish) and the writer (pop, stop).
class Channel {
public:
    void push(Batch&& batch)
    {
        std::unique_lock<std::mutex> locked(_lock);
        _room.wait(locked, [this] { return stopped() || _queue.size() < kQueuedBatches; });
        if (stopped())
            throw WritingStopped{};
        _queue.push_back(std::move(batch));
        _ready.notify_one();
    }
    void finish(std::exception_ptr failure)
    {
        const std::lock_guard<std::mutex> locked(_lock);
        _failure = std::move(failure);
        _finished = true;
        _ready.notify_one();
    }

    // The next batch; none once the builder has finished and every batch is taken.
    std::optional<Batch> pop()
    {
        std::unique_lock<std::mutex> locked(_lock);
        _ready.wait(locked, [this] { return _finished || !_queue.empty(); });
        if (_queue.empty())
            return std::nullopt;
        std::optional<Batch> batch(std::move(_queue.front()));
        _queue.pop_front();
        _room.notify_one();
        return batch;
    }
    // Stops the builder at its next step and waits until it has ended.
    void stopAndWait()
    {
        std::unique_lock<std::mutex> locked(_lock);
        _stopped.store(true, std::memory_order_relaxed);
        _room.notify_all();
        _ready.wait(locked, [this] { return _finished; });
    }
    // A written batch goes back to the builder, which empties it and fills it again: the
    // cells are freed on the thread that made them, not on the writer's.
    void giveBack(Batch&& batch)
    {
        const std::lock_guard<std::mutex> locked(_lock);
        _spent.push_back(std::move(batch));
    }
    std::optional<Batch> takeSpent()
    {
        const std::lock_guard<std::mutex> locked(_lock);
        if (_spent.empty())
            return std::nullopt;
        std::optional<Batch> batch(std::move(_spent.back()));
        _spent.pop_back();
        return batch;
    }
    bool stopped() const { return _stopped.load(std::memory_order_relaxed); }
    // What the builder raised, after finish.
    std::exception_ptr failure() const
    {
        const std::lock_guard<std::mutex> locked(_lock);
        return _failure;
    }

private:
    mutable std::mutex _lock;
    std::condition_variable _ready; // a batch, or the end
    std::condition_variable _room;  // space in the queue, or the stop
    std::deque<Batch> _queue;
    std::vector<Batch> _spent;
    std::atomic<bool> _stopped{false};
    bool _finished = false;
    std::exception_ptr _failure;
};

// The builder's sink: copies each step into the current batch.
class BatchingSink final : public WorkbookSink {
public:
    explicit BatchingSink(Channel& channel)
        : _channel(channel)
    {
    }

    void addSheet(const QString& name) override { add({Step::Kind::Sheet, name, 0, 0, 0, {}}); }
    void continueSheet(int index) override { add({Step::Kind::ContinueSheet, {}, index, 0, 0, {}}); }
    void appendRow(std::span<const WorkbookCell> cells) override { appendRowFrom(cells, {}); }
    void appendRowFrom(std::span<const WorkbookCell> cells, const Refusal& refusal) override
    {
        const std::size_t first = _batch.cells.size();
        _batch.cells.insert(_batch.cells.end(), cells.begin(), cells.end());
        add({Step::Kind::Row, {}, 0, first, cells.size(), refusal});
    }
    void appendEmptyRow() override { add({Step::Kind::EmptyRow, {}, 0, 0, 0, {}}); }
    void freezeRows(int rows) override { add({Step::Kind::FreezeRows, {}, rows, 0, 0, {}}); }

    void flush()
    {
        if (_batch.steps.empty())
            return;
        _channel.push(std::move(_batch));
        if (std::optional<Batch> spent = _channel.takeSpent()) {
            _batch = std::move(*spent);
            _batch.cells.clear();
            _batch.steps.clear();
        } else {
            _batch = Batch{};
            _batch.steps.reserve(kBatchSteps);
        }
    }

private:
    void add(Step&& step)
    {
        if (_channel.stopped())
            throw WritingStopped{};
        _batch.steps.push_back(std::move(step));
        if (_batch.steps.size() >= kBatchSteps)
            flush();
    }

    Channel& _channel;
    Batch _batch;
};

void writeBatch(WorkbookSink& book, const Batch& batch)
{
    const std::span<const WorkbookCell> cells(batch.cells);
    for (const Step& step : batch.steps) {
        switch (step.kind) {
        case Step::Kind::Sheet:
            book.addSheet(step.sheet);
            break;
        case Step::Kind::ContinueSheet:
            book.continueSheet(step.sheetIndex);
            break;
        case Step::Kind::Row:
            if (step.refusal)
                book.appendRowFrom(cells.subspan(step.firstCell, step.cellCount), step.refusal);
            else
                book.appendRow(cells.subspan(step.firstCell, step.cellCount));
            break;
        case Step::Kind::EmptyRow:
            book.appendEmptyRow();
            break;
        case Step::Kind::FreezeRows:
            book.freezeRows(step.sheetIndex);
            break;
        }
    }
}

} // namespace

void writeWhileBuilding(WorkbookSink& book, const std::function<void(WorkbookSink& rows)>& build)
{
    Channel channel;
    const bool started = backgroundPool().tryStart([&channel, &build] {
        std::exception_ptr failure;
        BatchingSink rows(channel);
        try {
            build(rows);
        } catch (const WritingStopped&) {
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            rows.flush(); // the rows made before a failure are written first, as they would be here
        } catch (const WritingStopped&) {
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        channel.finish(std::move(failure));
    });
    if (!started) {
        build(book);
        return;
    }
    try {
        while (std::optional<Batch> batch = channel.pop()) {
            writeBatch(book, *batch);
            channel.giveBack(std::move(*batch));
        }
    } catch (...) {
        // The builder uses this frame: it ends before the error leaves.
        channel.stopAndWait();
        throw;
    }
    if (const std::exception_ptr failure = channel.failure())
        std::rethrow_exception(failure);
}

} // namespace corvane
