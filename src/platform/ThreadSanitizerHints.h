#pragma once

// What ThreadSanitizer cannot see by itself (scripts/tsan): Qt is not
// instrumented, so a hand-off through Qt's thread pool or its event queue,
// ordered by Qt's own locks, looks like a race between the thread that
// prepared the work and the thread that runs it. The seams that hand work
// over that way mark the hand-off here; without the sanitizer nothing is
// compiled.

#if defined(__SANITIZE_THREAD__)
#define SORVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SORVANE_THREAD_SANITIZER 1
#endif
#endif

#ifdef SORVANE_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace ThreadSanitizerHints {

// Everything this thread did so far happens before whatever another thread
// does after `acquired(key)`.
inline void released([[maybe_unused]] const void* key)
{
#ifdef SORVANE_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(key));
#endif
}

inline void acquired([[maybe_unused]] const void* key)
{
#ifdef SORVANE_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(key));
#endif
}

// The last member of a value that Qt builds on one thread and runs, or
// destroys unrun (an event still queued when its thread ends), on another.
// Built last, it releases its own address once the members before it are in
// place; `received()` acquires it before they are read, and so does its
// destructor, which runs before theirs. A copy or a move acquires the one it
// is made from before it releases its own, so the order holds through every
// copy that Qt makes on the way.
class Handoff {
public:
    Handoff() { released(this); }
    Handoff(const Handoff& other) { take(other); }
    Handoff(Handoff&& other) noexcept { take(other); }
    ~Handoff() { acquired(this); }
    Handoff& operator=(const Handoff&) = delete;
    Handoff& operator=(Handoff&&) = delete;

    void received() const { acquired(this); }

private:
    void take(const Handoff& other)
    {
        acquired(&other);
        released(this);
    }
};

}  // namespace ThreadSanitizerHints
