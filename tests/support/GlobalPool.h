#pragma once

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Every thread of Qt's global pool taken until the scope ends, as blocking
// work of anything else in the process takes them on a machine of two
// processors: work queued there does not run while it lasts. `taken()` is
// false when the threads could not all be taken within ten seconds.
class BusyGlobalPool {
public:
    BusyGlobalPool() : threads_(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < threads_; ++i) {
            QThreadPool::globalInstance()->start([state = state_] {
                state->started.release();
                state->open.acquire();
            });
        }
        taken_ = state_->started.tryAcquire(threads_, 10000);
    }
    ~BusyGlobalPool()
    {
        state_->open.release(threads_);
        QThreadPool::globalInstance()->waitForDone();
    }
    BusyGlobalPool(const BusyGlobalPool&) = delete;
    BusyGlobalPool& operator=(const BusyGlobalPool&) = delete;

    bool taken() const { return taken_; }

private:
    struct State {
        QSemaphore started;
        QSemaphore open;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    int threads_;
    bool taken_ = false;
};

// Qt's global pool with one thread for the scope, as on a machine of one
// processor.
class OneThreadGlobalPool {
public:
    OneThreadGlobalPool() : previous_(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
    ~OneThreadGlobalPool() { QThreadPool::globalInstance()->setMaxThreadCount(previous_); }
    OneThreadGlobalPool(const OneThreadGlobalPool&) = delete;
    OneThreadGlobalPool& operator=(const OneThreadGlobalPool&) = delete;

private:
    int previous_;
};

// Calls `unblock` from another thread once `limit` has passed, unless
// disarmed first: a GUI thread stuck waiting for Qt's global pool gets going
// again, and the test fails rather than hangs.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, std::function<void()> unblock)
        : thread_([this, limit, unblock = std::move(unblock)] {
              if (!disarmed_.tryAcquire(1, int(limit.count()))) {
                  fired_ = true;
                  unblock();
              }
          })
    {
    }
    ~Watchdog() { disarm(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Ends the watch; true when it had fired.
    bool disarm()
    {
        if (thread_.joinable()) {
            disarmed_.release();
            thread_.join();
        }
        return fired_;
    }

private:
    QSemaphore disarmed_;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// Paints as the GUI thread does: an antialiased fill of many lines, which
// Qt's raster engine splits over the global pool and waits for.
inline void paintLines()
{
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 255, 128));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 399, 399), 12, 12);
}
