#pragma once

#include "platform/FileOperations.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Xcode build data that the outside build tools XcodeBuildMCP and
// MobileBuildMCP keep under the user's Library, and the lifecycle lock that
// those tools and this program both honour before they touch it.
//
// Layout under a managed root R (<home>/Library/Developer/<tool>):
//   R/DerivedData                                  legacy, no lock
//   R/workspaces/<key>/DerivedData                 one workspace
//   R/workspaces/<key>/locks/filesystem-lifecycle.lock/owner.json
//
// The lock is the lock folder itself: whoever creates it (one mkdir, mode
// 0700) holds it. "owner.json" inside it names the holder; its form is shared
// with the outside tools and must not change. An existing lock folder is
// never taken over, however old it is.
//
// Every operation is synchronous, keeps no state, logs nothing and may run on
// any thread. Home folders and paths are absolute path strings.
namespace XcodeBuildMCPDerivedDataSupport {

inline constexpr char lockPurpose[] = "filesystem-lifecycle";
inline constexpr char lockFolderName[] = "filesystem-lifecycle.lock";
inline constexpr char ownerFileName[] = "owner.json";
// How long a lock counts as held when its owner process is gone.
inline constexpr double lockLifetimeMs = 600000.0;

// "XcodeBuildMCP", "MobileBuildMCP": every search runs in this order.
const QStringList& managedDirectoryNames();

// A lock this program holds.
struct LifecycleLock {
    QString directory;  // the lock folder
    QString token;      // the token written into its owner record

    bool operator==(const LifecycleLock&) const = default;
};

// The owner record "owner.json" as it is read.
struct LockOwner {
    QString token;
    qint64 pid = 0;
    QString purpose;
    double acquiredAtMs = 0;
    double expiresAtMs = 0;

    // Strict reading: one JSON object holding all five keys with their types
    // (a string for "token" and "purpose", a whole number in range for "pid",
    // a number for the times); other keys are ignored. Anything else is
    // absent.
    static std::optional<LockOwner> decode(const QByteArray& json);
    // Compact JSON of the five members.
    QByteArray encoded() const;
    // Names a holder: a token, a process above 0 and a purpose.
    bool isComplete() const;

    bool operator==(const LockOwner&) const = default;
};

// A managed build-data folder found on disk and the name it is listed under.
struct DiscoveredDirectory {
    QString name;
    QString path;

    bool operator==(const DiscoveredDirectory&) const = default;
};

// The managed roots of the home folder (its links resolved, standardized), in
// the order of managedDirectoryNames.
QStringList managedRoots(const QString& homeDirectory);

// The managed root that is the standardized `path` or contains it.
std::optional<QString> managedRoot(const QString& path, const QString& homeDirectory);

// True when the path is a managed DerivedData folder, legacy or workspace.
bool isManagedDerivedDataPath(const QString& path, const QString& homeDirectory);

// The key of a workspace's DerivedData folder; absent for any other path.
std::optional<QString> workspaceKey(const QString& path, const QString& homeDirectory);

// The lock folder of a workspace's DerivedData folder; absent for any other
// path. Only builds the path.
std::optional<QString> lifecycleLockDirectory(const QString& path, const QString& homeDirectory);

// Takes the lock of a workspace's DerivedData folder: creates the "locks"
// folder as needed, creates the lock folder with mode 0700 (failing when it
// exists) and writes the owner record atomically. Absent when the lock is not
// taken, for whatever reason; a lock folder left half-made by this call is
// removed again.
std::optional<LifecycleLock> acquireLifecycleLock(const QString& path, const QString& homeDirectory,
                                                  FileOperations& fileOperations = FileOperations::standard());

// Removes the lock folder, but only when its owner record is complete and
// still carries the lock's token. Otherwise, and on any failure, leaves it.
void releaseLifecycleLock(const LifecycleLock& lock, FileOperations& fileOperations = FileOperations::standard());

// The owner record in `lockDirectory`; absent when it is missing, is not a
// regular file, cannot be read or does not decode.
std::optional<LockOwner> readLockOwner(const QString& lockDirectory);

// True when the path names a folder with no symbolic link anywhere in it.
bool isRealDirectory(const QString& path);

// The managed DerivedData folders on disk: per root, the legacy folder, then
// the workspaces' folders in listing order. Links, hidden workspace entries
// and unreadable locations contribute nothing.
QList<DiscoveredDirectory> discoverDerivedDataDirectories(
    const QString& homeDirectory, FileOperations& fileOperations = FileOperations::standard());

}  // namespace XcodeBuildMCPDerivedDataSupport
