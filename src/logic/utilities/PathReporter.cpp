#include "logic/utilities/PathReporter.h"

#include <limits>

#include <time.h>

PathReporter::PathReporter(std::chrono::nanoseconds interval, Clock clock)
    : interval_(interval.count()), clock_(std::move(clock)), lastReport_(std::numeric_limits<qint64>::min())
{
}

qint64 PathReporter::now() const
{
    if (clock_)
        return clock_();
    // The coarse clock is a few nanoseconds to read; its resolution (a few
    // milliseconds) is far finer than any interval used here.
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool PathReporter::claim()
{
    if (!callback_)
        return false;
    const qint64 time = now();
    qint64 last = lastReport_.load(std::memory_order_relaxed);
    // "Never" compares as long ago without overflowing the subtraction.
    while (last == std::numeric_limits<qint64>::min() || time - last > interval_) {
        if (lastReport_.compare_exchange_weak(last, time, std::memory_order_relaxed))
            return true;
    }
    return false;
}
