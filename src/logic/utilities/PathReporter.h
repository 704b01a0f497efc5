#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

// Hands paths to a callback at most once per interval, so that a walk over a
// large tree does not flood its listener. The first path ever offered passes.
// `claim` and `report` are safe from any thread; the callback is called on
// the thread that offered the path and must return quickly.
//
// Walks ask `claim()` before they build a path, so that paths are only made
// for the reports that go out.
class PathReporter {
public:
    using Callback = std::function<void(const QString&)>;
    // Monotonic time in nanoseconds.
    using Clock = std::function<qint64()>;

    explicit PathReporter(std::chrono::nanoseconds interval = std::chrono::milliseconds(100),
                          Clock clock = {});

    // Replaces the callback; not to be called while a walk uses the reporter.
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    bool hasCallback() const { return bool(callback_); }

    // True when a path offered now goes out: there is a callback and more
    // than the interval has passed since the last report (strictly). Takes
    // the slot, so the caller must then call deliver().
    bool claim();
    // Calls the callback; only after a successful claim().
    void deliver(const QString& path) const
    {
        if (callback_)
            callback_(path);
    }
    // claim() and deliver() in one.
    void report(const QString& path)
    {
        if (claim())
            deliver(path);
    }

private:
    qint64 now() const;

    const qint64 interval_;
    Clock clock_;
    Callback callback_;
    // When the last report went out; "never" at the start.
    std::atomic<qint64> lastReport_;
};
