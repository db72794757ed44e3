#pragma once

#include <QFuture>
#include <QList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstddef>
#include <functional>
#include <utility>

namespace corvane {

// The one pool for work away from the user-interface thread and from the database worker:
// whole-file decoding and encoding, the row decoding of bulk reads, the parts of long
// computations. As many threads as the machine runs at once. A thread, once started, is
// kept (it never expires): the moment reader's per-thread answers of the zone rules then
// stay warm from one bulk read to the next, which a fresh thread would ask again.
// Never call waitForDone() on it: Qt ends every kept thread there.
QThreadPool& backgroundPool();

// Runs task(0) to task(count - 1) and returns when all have ended. Task 0 runs on the
// calling thread, each other on a pool thread that is free at once, or else on the calling
// thread after its own: the caller never waits for a thread that is busy elsewhere, so a
// pool thread may call it too.
void runEach(std::size_t count, const std::function<void(std::size_t)>& task);

// Work an owner starts on the background pool and that must not outlive the owner: the
// destructor waits for what still runs (the owner asks it to stop first). Work left running
// when the program ends would go on while the process tears down what it uses.
class OwnedPoolWork final {
public:
    OwnedPoolWork() = default;
    ~OwnedPoolWork();
    Q_DISABLE_COPY_MOVE(OwnedPoolWork)

    template <typename Work> auto run(Work work)
    {
        auto future = QtConcurrent::run(&backgroundPool(), std::move(work));
        _keep(QFuture<void>(future));
        return future;
    }

private:
    void _keep(QFuture<void> future);

    QList<QFuture<void>> _running;
};

} // namespace corvane
