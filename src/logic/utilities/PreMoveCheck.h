#pragma once

#include "logic/utilities/CleanupGuard.h"

#include <QString>
#include <QStringList>

#include <optional>

// The check that every tool runs on a path immediately before it moves the
// path to the Trash or removes it: the cleanup guard (provider stores, cloud
// drive, managed build data, the user's exclusion list), then the launch jobs
// of the operating system, which are never removed or changed. Decides only;
// changes and logs nothing; safe on any thread.
namespace PreMoveCheck {

enum class Reason {
    cloudProvider,
    cloudSynced,
    managedDerivedData,
    userExcluded,
    systemLaunchJob,  // a launch job whose "Label" begins with "com.apple."
};

// The case name ("cloudProvider", ..., "systemLaunchJob"), as log lines print it.
QString name(Reason reason);

// True when `path`, as written or with its links resolved, is a property list
// directly inside a folder named "LaunchAgents" or "LaunchDaemons" whose
// "Label" is a text beginning with "com.apple.". A list that cannot be read
// or has no text label is not one.
bool isSystemLaunchJob(const QString& path);

// Why `path` may not be moved, or absent when it may. A path that is not
// absolute is refused as excluded: none of the checks could look at it.
std::optional<Reason> refusal(const QString& path, const QStringList& exclusions, const QString& homeDirectory,
                              const CleanupGuard::CloudSyncTest& isCloudSynced = CleanupGuard::isUbiquitous);

// The same, with the user's stored exclusion list and home folder.
std::optional<Reason> refusal(const QString& path);

}  // namespace PreMoveCheck
