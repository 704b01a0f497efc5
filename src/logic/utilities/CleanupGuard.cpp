/*
 * Runs a path through a fixed chain of checks and reports the first that objects. allows() applies
 * refusal() to a whole list and gives one answer, so a single refused path turns down the entire
 * batch. The order decides which reason is reported when several apply.
 */
#include "logic/utilities/CleanupGuard.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/ProviderPaths.h"
#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "platform/CloudDrive.h"
#include "platform/Paths.h"

namespace CleanupGuard {

namespace Refusals {

QString name(Refusal refusal)
{
    // Without a default label the compiler can warn when a new case has no name here.
    switch (refusal) {
    case Refusal::cloudProvider:
        return QStringLiteral("cloudProvider");
    case Refusal::cloudSynced:
        return QStringLiteral("cloudSynced");
    case Refusal::managedDerivedData:
        return QStringLiteral("managedDerivedData");
    case Refusal::userExcluded:
        return QStringLiteral("userExcluded");
    }
    return QString();
}

}  // namespace Refusals

bool isUbiquitous(const QString& path)
{
    return CloudDrive::isUbiquitousItem(path);
}

std::optional<Refusal> refusal(const QString& path, const QStringList& exclusions, const QString& homeDirectory,
                               const CloudSyncTest& isCloudSynced)
{
    if (ProviderPaths::isProviderOwned(path, homeDirectory))
        return Refusal::cloudProvider;
    // An empty function skips this check instead of being called, which would throw.
    if (isCloudSynced && isCloudSynced(path))
        return Refusal::cloudSynced;
    // The second test catches a link that lies elsewhere but leads into managed build data.
    if (XcodeBuildMCPDerivedDataSupport::managedRoot(path, homeDirectory) ||
        XcodeBuildMCPDerivedDataSupport::managedRoot(Paths::resolvingSymlinks(path), homeDirectory))
        return Refusal::managedDerivedData;
    if (CleanupExclusions::excludes(path, exclusions))
        return Refusal::userExcluded;
    return std::nullopt;
}

bool allows(const QStringList& paths, const QStringList& exclusions, const QString& homeDirectory)
{
    for (const QString& path : paths) {
        // A location is absolute; a relative path would name whatever lies
        // below the current folder, which none of the checks looked at.
        if (!path.startsWith(QLatin1Char('/')))
            return false;
        if (refusal(path, exclusions, homeDirectory, isUbiquitous))
            return false;
    }
    // Also reached for an empty list, where nothing was refused.
    return true;
}

}  // namespace CleanupGuard
