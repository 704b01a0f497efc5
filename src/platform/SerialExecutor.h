#pragma once

#include "platform/CancelToken.h"
#include "platform/ThreadSanitizerHints.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QRunnable>

#include <memory>
#include <stop_token>
#include <type_traits>

// Runs a service's work one item at a time, in submission order, on a thread
// of its own. Each submission returns a QFuture; callers continue on the GUI
// thread with Continuations::whenFinished.
//
// Cancellation: the work receives a CancelToken that reports true once the
// future is cancelled (QFuture::cancel, after which no result is delivered) or
// once the optional stop token is requested (the work then returns a normal,
// partial result, which is delivered).
//
// Ending: by default the destructor waits for the submitted work, so that work
// may use its owner. An owner whose going away must never wait (a page's
// service, whose work runs outside tools) chooses `stopsWorkAndLeaves`: the
// destructor then tells every submitted work to stop (its CancelToken turns
// true, so a running tool is terminated), drops what has not started and
// returns at once; what still runs ends on its own thread. Such work must
// hold what it uses itself (copies, shared state, statics), never its owner.
class SerialExecutor {
public:
    enum class Ending { waitsForWork, stopsWorkAndLeaves };

    explicit SerialExecutor(const QString& name, Ending ending = Ending::waitsForWork);
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // `work(const CancelToken&)` runs on the executor; its result completes the future.
    template <typename Work>
    auto run(Work&& work, std::stop_token stop = {})
        -> QFuture<std::invoke_result_t<std::decay_t<Work>&, const CancelToken&>>
    {
        using Result = std::invoke_result_t<std::decay_t<Work>&, const CancelToken&>;
        auto* task = new Task<std::decay_t<Work>, Result>(std::forward<Work>(work), std::move(stop), ending_);
        QFuture<Result> future = task->promise.future();
        // The pool hands the task to its thread under a lock of its own.
        ThreadSanitizerHints::released(task);
        pool_->start(task);
        return future;
    }

    // Blocks until everything submitted so far has run.
    void waitForIdle();

private:
    // The future is not tied to the runnable: a thread that waits for the
    // result can never take the work over and run it beside the executor's
    // own thread, as QtConcurrent's futures allow.
    template <typename Work, typename Result>
    class Task : public QRunnable {
    public:
        Task(Work work, std::stop_token stop, std::stop_token ending)
            : work_(std::move(work)), stop_(std::move(stop)), ending_(std::move(ending))
        {
            promise.start();
        }

        void run() override
        {
            ThreadSanitizerHints::acquired(this);
            if (!promise.isCanceled() && !ending_.stop_requested()) {
                CancelToken token = CancelToken([this] { return promise.isCanceled(); });
                if (stop_.stop_possible())
                    token = token.combinedWith(CancelToken(stop_));
                if (ending_.stop_possible())
                    token = token.combinedWith(CancelToken(ending_));
                if constexpr (std::is_void_v<Result>) {
                    work_(token);
                } else {
                    promise.addResult(work_(token));
                }
            }
            promise.finish();
        }

        QPromise<Result> promise;

    private:
        Work work_;
        std::stop_token stop_;
        std::stop_token ending_;
    };

    const Ending endingMode_;
    // Requested when an executor that leaves its work goes away.
    std::stop_source endingSource_;
    std::stop_token ending_;
    // Owned here, unless work still runs when an executor that leaves it
    // goes away: then the thread that waits for that work deletes it.
    std::unique_ptr<QThreadPool> pool_;
};
