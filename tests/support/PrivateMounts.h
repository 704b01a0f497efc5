#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// Bind mounts for a test, seen by nobody else: `body` runs on a thread of its
// own in a private mount namespace where each (folder, place) pair mounts the
// folder at the place. Threads that `body` starts share the namespace;
// threads that were running before (a thread pool, a service's executor)
// do not. Answers false, without running `body`, where the machine forbids
// it (it needs root or a user namespace).
namespace PrivateMounts {

bool run(const QList<QPair<QString, QString>>& binds, const std::function<void()>& body);

}  // namespace PrivateMounts
