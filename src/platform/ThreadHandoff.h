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
            ThreadSanitizerHints::acquired(this);
            work_();
        }

    private:
        Work work_;
    };
    auto* runnable = new Runnable(std::move(work));
    ThreadSanitizerHints::released(runnable);
    pool.start(runnable);
}

// A function posted from one thread to another with
// QMetaObject::invokeMethod(context, ThreadHandoff::posted(function)).
template <typename Function>
class Posted {
public:
    explicit Posted(Function function) : function_(std::move(function)) { ThreadSanitizerHints::released(this); }
    Posted(const Posted& other) : function_(other.function_) { ThreadSanitizerHints::released(this); }
    Posted(Posted&& other) noexcept : function_(std::move(other.function_)) { ThreadSanitizerHints::released(this); }
    Posted& operator=(const Posted&) = delete;
    Posted& operator=(Posted&&) = delete;

    void operator()()
    {
        ThreadSanitizerHints::acquired(this);
        function_();
    }

private:
    Function function_;
};

template <typename Function>
Posted<Function> posted(Function function)
{
    return Posted<Function>(std::move(function));
}

}  // namespace ThreadHandoff
