#pragma once

#include <QString>

#include <functional>

// Runs `work` on a thread of its own inside a private mount namespace in which
// the folder `source` is bind-mounted on the folder `target` (the same file
// system, so the same device number). Threads and child processes that `work`
// starts share that namespace; nothing of it is seen outside, and the mount
// goes when `work` returns. Answers false, without running `work`, where the
// machine does not allow it (it needs root).
bool withPrivateBindMount(const QString& source, const QString& target, const std::function<void()>& work);
