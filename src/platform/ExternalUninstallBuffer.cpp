/*
 * Guards one optional path with a mutex that the three public functions hold while they read,
 * replace or take it.
 */
#include "platform/ExternalUninstallBuffer.h"

#include <mutex>

namespace {

std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<QString>& stored()
{
    static std::optional<QString> path;
    return path;
}

}  // namespace

namespace ExternalUninstallBuffer {

std::optional<QString> pendingPath()
{
    const std::lock_guard guard(lock());
    return stored();
}

void setPendingPath(std::optional<QString> path)
{
    const std::lock_guard guard(lock());
    stored() = std::move(path);
}

std::optional<QString> takePendingPath()
{
    const std::lock_guard guard(lock());
    // Reads and clears under one lock, so two callers cannot both take the same path.
    return std::exchange(stored(), std::nullopt);
}

}  // namespace ExternalUninstallBuffer
