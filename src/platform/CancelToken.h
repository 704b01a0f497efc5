#pragma once

#include <functional>
#include <stop_token>

// What long-running work polls to learn that its caller gave up. Cheap to
// copy; a default token is never cancelled.
class CancelToken {
public:
    CancelToken() = default;
    explicit CancelToken(std::function<bool()> check) : check_(std::move(check)) {}
    explicit CancelToken(std::stop_token stop)
        : check_([stop] { return stop.stop_requested(); })
    {
    }

    bool isCancelled() const { return check_ && check_(); }

    // Cancelled when either token is.
    CancelToken combinedWith(const CancelToken& other) const
    {
        if (!other.check_)
            return *this;
        if (!check_)
            return other;
        return CancelToken([a = check_, b = other.check_] { return a() || b(); });
    }

private:
    std::function<bool()> check_;
};
