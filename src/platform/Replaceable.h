#pragma once

#include <QMutex>

#include <functional>

// A process-wide answer that a test (or another platform) may replace: holds
// an optional function; an empty one means "use the standard answer".
// Thread-safe.
template <typename Signature>
class Replaceable {
public:
    using Function = std::function<Signature>;

    // The replacement in place, or an empty function.
    Function current() const
    {
        QMutexLocker lock(&mutex_);
        return function_;
    }

    // Puts `function` in place (empty restores the standard answer) and
    // returns the one it replaces.
    Function replace(Function function)
    {
        QMutexLocker lock(&mutex_);
        std::swap(function_, function);
        return function;
    }

private:
    mutable QMutex mutex_;
    Function function_;
};
