#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The checks that the tool pages run on a location before they scan or remove
// it. Decides only; changes and logs nothing; safe on any thread.
namespace CleanupGuard {

// Why a path may not be removed, in the order the checks run.
enum class Refusal {
    cloudProvider,       // inside a cloud or file-provider store
    cloudSynced,         // kept in the cloud drive
    managedDerivedData,  // inside build data that an outside build tool manages
    userExcluded,        // covered by the user's exclusion list
};

namespace Refusals {
// The case name ("cloudProvider", ...), as log lines print it.
QString name(Refusal refusal);
}  // namespace Refusals

using CloudSyncTest = std::function<bool(const QString& path)>;

// True when the platform reports the item as kept in the cloud drive.
bool isUbiquitous(const QString& path);

// The first check that refuses `path`: provider store, then the cloud-sync
// test, then managed build data (the path as written or with its links
// resolved), then the exclusion list. Absent when the path may be removed.
std::optional<Refusal> refusal(const QString& path, const QStringList& exclusions, const QString& homeDirectory,
                               const CloudSyncTest& isCloudSynced = isUbiquitous);

// True when every location passes all four checks (with isUbiquitous as the
// cloud-sync test); false at the first that does not. A location must be an
// absolute path. An empty list is allowed.
bool allows(const QStringList& paths, const QStringList& exclusions, const QString& homeDirectory);

}  // namespace CleanupGuard
