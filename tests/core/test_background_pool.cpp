// Work owned on the background pool: its owner ends only once the work has ended, and an
// outcome nobody takes any more does not escape the owner's end.

#include "core/background_pool.h"
#include "core/parts.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>
#include <thread>

class TestBackgroundPool : public QObject {
    Q_OBJECT

private slots:
    void theOwnerWaitsForItsRunningWork();
    void aFailedWorkEndsQuietly();
    void sortInPartsGivesTheSortsOrder();
};

void TestBackgroundPool::theOwnerWaitsForItsRunningWork()
{
    std::atomic<bool> started = false;
    std::atomic<bool> released = false;
    std::atomic<bool> ended = false;
    std::thread releaser;
    {
        corvane::OwnedPoolWork work;
        work.run([&] {
            started = true;
            while (!released)
                std::this_thread::yield();
            ended = true;
        });
        // Lets the work go only once it runs, from outside the owner's thread.
        releaser = std::thread([&] {
            while (!started)
                std::this_thread::yield();
            released = true;
        });
    }
    QVERIFY(ended);
    releaser.join();
}

void TestBackgroundPool::aFailedWorkEndsQuietly()
{
    std::atomic<bool> ran = false;
    {
        corvane::OwnedPoolWork work;
        work.run([&] {
            ran = true;
            throw std::runtime_error("磁盘已满");
        });
    }
    QVERIFY(ran);
}

// Sorted in parts and merged, a list comes out as one sort gives it: every size around the
// parts' edges, more parts than elements, and repeated keys told apart by their positions.
void TestBackgroundPool::sortInPartsGivesTheSortsOrder()
{
    std::mt19937 random(7);
    for (const size_t count : {0, 1, 2, 7, 8, 9, 100, 1001, 65537}) {
        for (const size_t parts : {1, 2, 3, 4, 5, 8, 200}) {
            std::vector<std::pair<int, quint32>> values(count);
            for (size_t at = 0; at < count; ++at)
                values[at] = {int(random() % 50), quint32(at)};
            std::vector<std::pair<int, quint32>> expected = values;
            std::sort(expected.begin(), expected.end());
            corvane::sortInParts(values.begin(), values.end(), parts, std::less<>());
            QVERIFY2(values == expected, qPrintable(QStringLiteral("%1 in %2 parts").arg(count).arg(parts)));
        }
    }
}

QTEST_GUILESS_MAIN(TestBackgroundPool)
#include "test_background_pool.moc"
