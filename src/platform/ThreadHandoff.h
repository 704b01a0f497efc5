#pragma once

#include "platform/ThreadSanitizerHints.h"

#include <QRunnable>
#include <QThreadPool>

#include <utility>

// Work handed to another thread through Qt (a thread pool, an event queue),
// with the hand-off marked for ThreadSanitizer (scripts/tsan). Each marks
// the place where the work ends up, so that the receiving thread reads
// nothing of it before it acquires. Without the sanitizer they are
// QThreadPool::start and the function itself.
namespace ThreadHandoff {

// QThreadPool::start(work).
template <typename Work>
void start(QThreadPool& pool, Work work)
{
    class Runnable : public QRunnable {
    public:
        explicit Runnable(Work&& work) : work_(std::move(work)) {}
        void run() override
        {
            handoff_.received();
            work_();
        }

    private:
        Work work_;
        ThreadSanitizerHints::Handoff handoff_;  // last: built after the work
    };
    pool.start(new Runnable(std::move(work)));
}

// A function posted from one thread to another with
// QMetaObject::invokeMethod(context, ThreadHandoff::posted(function)); run
// there, or destroyed unrun when the queue goes first.
template <typename Function>
class Posted {
public:
    explicit Posted(Function function) : function_(std::move(function)) {}

    void operator()()
    {
        handoff_.received();
        function_();
    }

private:
    Function function_;
    ThreadSanitizerHints::Handoff handoff_;  // last: built after the function
};

template <typename Function>
Posted<Function> posted(Function function)
{
    return Posted<Function>(std::move(function));
}

}  // namespace ThreadHandoff
