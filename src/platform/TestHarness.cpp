/*
 * Keeps one process-wide atomic flag, false until set, readable from any thread.
 */
#include "platform/TestHarness.h"

#include <atomic>

namespace TestHarness {

namespace {
std::atomic<bool> active{false};
}

bool isActive()
{
    return active.load();
}

void setActive(bool value)
{
    active.store(value);
}

}  // namespace TestHarness
