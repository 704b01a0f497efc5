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

// The last capture of a function that Qt builds on one thread and calls on
// another: built last, it releases `key` once the captures before it are in
// place, and the function acquires `key` before it reads them.
class Handoff {
public:
    explicit Handoff(const void* key) : key_(key) { released(key_); }
    Handoff(const Handoff& other) : key_(other.key_) { released(key_); }
    Handoff(Handoff&& other) noexcept : key_(other.key_) { released(key_); }
    Handoff& operator=(const Handoff&) = delete;
    Handoff& operator=(Handoff&&) = delete;

    void received() const { acquired(key_); }

private:
    const void* key_;
};

}  // namespace ThreadSanitizerHints
