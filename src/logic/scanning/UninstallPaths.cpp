/*
 * Decides whether a path may be removed by comparing places rather than names. The application's
 * own files are matched first, then the kept folders refuse, then the roots accept, and a path
 * that matches nothing is refused.
 */
#include "logic/scanning/UninstallPaths.h"

#include "logic/scanning/DesktopApplications.h"
#include "logic/scanning/Locations.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"

namespace UninstallPaths {

namespace {

// Standardized again after the links are followed, so both sides of a comparison have the same
// form. A path that resolves to nothing keeps its standardized form.
QString resolved(const QString& path)
{
    const QString standard = Paths::standardize(path);
    const QString target = Paths::resolvingSymlinks(standard);
    return target.isEmpty() ? standard : Paths::standardize(target);
}

}  // namespace

QStringList roots(const QString& home)
{
    return {Places::configHome(home), Places::cacheHome(home), Places::dataHome(home), Places::stateHome(home),
            home + QStringLiteral("/.var/app")};
}

bool isAllowed(const QString& path, const InstalledApp* app, const QString& home)
{
    if (PlatformLayout::isMacOS())
        return true;
    // A NUL would end the path early in a system call, so another file would be meant than the one
    // judged.
    if (!path.startsWith(QLatin1Char('/')) || Paths::holdsNul(path))
        return false;
    const QString standard = Paths::standardize(path);
    if (app && AppKinds::isRemovable(app->kind)) {
        if (standard == Paths::standardize(app->path))
            return true;
        for (const QString& own : app->ownFiles) {
            if (standard == Paths::standardize(own))
                return true;
        }
    }
    // Judged where the entry itself lies: its folder's links resolved.
    const QString judged = Paths::appendingComponent(resolved(Paths::deletingLastComponent(standard)),
                                                     Paths::lastComponent(standard));
    // Tested before the roots: the Trash lies inside the data folder, which would otherwise accept
    // it.
    const QString data = Places::dataHome(home);
    for (const QString& kept : {data + QStringLiteral("/Trash"), DesktopApplications::userFlatpakInstallation(home)}) {
        if (Paths::isAtOrInside(judged, resolved(kept)))
            return false;
    }
    for (const QString& root : roots(home)) {
        const QString folder = resolved(root);
        // A root at the home or above it would take the whole home in.
        if (Paths::isAtOrInside(home, folder))
            continue;
        // Strictly inside, so a root itself is refused.
        if (Paths::isInside(judged, folder))
            return true;
    }
    return false;
}

}  // namespace UninstallPaths
