#include "logic/utilities/ScheduledCleanGuard.h"

#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "platform/Paths.h"

#include <cerrno>
#include <climits>

#include <signal.h>
#include <sys/stat.h>

namespace ScheduledCleanGuard {

namespace {

// Whether a process with this number exists (one we may not signal counts).
bool processExists(qint64 pid)
{
    if (pid > INT_MAX)
        return false;  // no process has such a number
    if (::kill(pid_t(pid), 0) == 0)
        return true;
    return errno == EPERM;
}

}  // namespace

bool admits(const CleanableItem& item, const QString& homeDirectory, const QDateTime& now)
{
    namespace Support = XcodeBuildMCPDerivedDataSupport;
    if (!Support::isManagedDerivedDataPath(item.path, homeDirectory))
        return true;
    if (!item.lastModified)
        return false;
    if (item.lastModified->msecsTo(now) < minimumAgeSeconds * 1000)
        return false;

    const std::optional<QString> lock = Support::lifecycleLockDirectory(item.path, homeDirectory);
    if (!lock)
        return true;
    if (!Paths::isDirectory(*lock))
        return true;  // no lock folder (or something else in its place)

    if (const std::optional<Support::LockOwner> owner = Support::readLockOwner(*lock); owner && owner->isComplete()) {
        if (owner->expiresAtMs > double(now.toMSecsSinceEpoch()))
            return false;  // the lock is still valid
        if (owner->pid == 1)
            return true;
        return !processExists(owner->pid);
    }

    // No usable owner record: judge by the lock folder's own age.
    struct stat st;
    if (::lstat(Paths::encode(*lock).constData(), &st) != 0)
        return false;
    const QDateTime modified =
        QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
    return modified.msecsTo(now) > ownerlessLockSeconds * 1000;
}

}  // namespace ScheduledCleanGuard
