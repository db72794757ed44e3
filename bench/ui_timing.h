#pragma once

// Timing of steps that run on the user-interface thread, with the events they leave.

#include "bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

namespace corvane::bench {

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The processor time of the calling thread: on a machine shared with other builds the wall
// time of a step also counts the time it waited for a core.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs a step five times after one warm-up; the step's time includes the events it leaves
// (layout and painting). Reports the median wall time and gives it; the median processor
// time of the thread is reported beside it.
inline double timeSteps(const QString& name, const std::function<void(int)>& step, const QString& target = {})
{
    QList<double> times;
    QList<double> cpu;
    for (int run = 0; run < 6; ++run) {
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        step(run);
        QCoreApplication::processEvents();
        if (run > 0) {
            times.append(double(timer.nsecsElapsed()) / 1e6);
            cpu.append(threadCpuMs() - cpuStart);
        }
    }
    report(name, median(times), QStringLiteral("ms"), target);
    report(name + QStringLiteral(", processor time"), median(cpu), QStringLiteral("ms"), target);
    return median(times);
}

// The longest time the event loop went without running a one-millisecond timer from
// `start` until `done` holds (or `limitMs` have passed). The loop waits for its events
// meanwhile: spinning, it took a core from the work it was timing.
template <typename Done>
double longestStall(const std::function<void()>& start, Done done, qint64 limitMs = 60000)
{
    QElapsedTimer stall;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, stall.nsecsElapsed());
        stall.restart();
    });
    stall.start();
    ticker.start();
    start();
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ticker.stop();
    return double(longest) / 1e6;
}

} // namespace corvane::bench
