/*
 * Combines the cleanup guard's verdict with a test for system launch jobs and reports the first
 * reason found against moving a path. The guard's refusals are translated into this namespace's
 * own Reason, and name() sends those four back to the guard's naming so that both print alike. The
 * launch job test comes last and opens the file only when folder and extension already fit.
 */
#include "logic/utilities/PreMoveCheck.h"

#include "logic/utilities/CleanupExclusions.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

namespace PreMoveCheck {

namespace {

// Has no default case, so a compiler can warn when the guard gains a refusal that is not
// translated. A value outside the enum still comes out as a refusal, userExcluded.
Reason fromGuard(CleanupGuard::Refusal refusal)
{
    switch (refusal) {
    case CleanupGuard::Refusal::cloudProvider:
        return Reason::cloudProvider;
    case CleanupGuard::Refusal::cloudSynced:
        return Reason::cloudSynced;
    case CleanupGuard::Refusal::managedDerivedData:
        return Reason::managedDerivedData;
    case CleanupGuard::Refusal::userExcluded:
        return Reason::userExcluded;
    }
    return Reason::userExcluded;
}

bool isLaunchJobWithSystemLabel(const QString& path)
{
    const QFileInfo info(path);
    // Only the direct parent counts: "LaunchAgents/x.plist" goes on, "LaunchAgents/old/x.plist"
    // does not. The folder name is compared in exact case, the extension in any case.
    const QString folder = QFileInfo(info.path()).fileName();
    if (folder != QLatin1String("LaunchAgents") && folder != QLatin1String("LaunchDaemons"))
        return false;
    if (info.suffix().compare(QLatin1String("plist"), Qt::CaseInsensitive) != 0)
        return false;
    const auto dictionary = PropertyList::readDictionary(path);
    if (!dictionary)
        return false;
    const QVariant label = dictionary->value(QStringLiteral("Label"));
    // The type is checked first because QVariant would convert a number to text; a missing label
    // is an invalid variant and fails here too.
    return label.typeId() == QMetaType::QString && label.toString().startsWith(QLatin1String("com.apple."));
}

}  // namespace

QString name(Reason reason)
{
    switch (reason) {
    case Reason::cloudProvider:
        return CleanupGuard::Refusals::name(CleanupGuard::Refusal::cloudProvider);
    case Reason::cloudSynced:
        return CleanupGuard::Refusals::name(CleanupGuard::Refusal::cloudSynced);
    case Reason::managedDerivedData:
        return CleanupGuard::Refusals::name(CleanupGuard::Refusal::managedDerivedData);
    case Reason::userExcluded:
        return CleanupGuard::Refusals::name(CleanupGuard::Refusal::userExcluded);
    case Reason::systemLaunchJob:
        return QStringLiteral("systemLaunchJob");
    }
    return QString();
}

bool isSystemLaunchJob(const QString& path)
{
    const QString standardized = Paths::standardize(path);
    if (isLaunchJobWithSystemLabel(standardized))
        return true;
    // The second form catches a link kept elsewhere whose target lies in a launch folder. When
    // resolving changes nothing, the list is not read twice.
    const QString resolved = Paths::resolvingSymlinks(standardized);
    return resolved != standardized && isLaunchJobWithSystemLabel(resolved);
}

std::optional<Reason> refusal(const QString& path, const QStringList& exclusions, const QString& homeDirectory,
                              const CleanupGuard::CloudSyncTest& isCloudSynced)
{
    if (!path.startsWith(QLatin1Char('/')))
        return Reason::userExcluded;
    // The guard goes first, so a path that both would refuse is reported with the guard's reason.
    if (const auto guarded = CleanupGuard::refusal(path, exclusions, homeDirectory, isCloudSynced))
        return fromGuard(*guarded);
    if (isSystemLaunchJob(path))
        return Reason::systemLaunchJob;
    return std::nullopt;
}

std::optional<Reason> refusal(const QString& path)
{
    return refusal(path, CleanupExclusions::storedPaths(), Home::path());
}

}  // namespace PreMoveCheck
