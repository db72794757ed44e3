// Work owned on the background pool: its owner ends only once the work has ended, and an
// outcome nobody takes any more does not escape the owner's end.

#include "core/background_pool.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>

class TestBackgroundPool : public QObject {
    Q_OBJECT

private slots:
    void theOwnerWaitsForItsRunningWork();
    void aFailedWorkEndsQuietly();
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

QTEST_GUILESS_MAIN(TestBackgroundPool)
#include "test_background_pool.moc"
