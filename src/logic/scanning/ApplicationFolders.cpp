/*
 * Lists a folder and then each sub-folder in it, collecting names that end in ".app" by name
 * alone, without checking what the entry is.
 */
#include "logic/scanning/ApplicationFolders.h"

#include "platform/Paths.h"

namespace ApplicationFolders {

QStringList bundlesIn(const QString& folder, FileOperations& files)
{
    QStringList bundles;
    QStringList names;
    if (files.contentsOfDirectory(folder, names))
        return bundles;
    for (const QString& name : std::as_const(names)) {
        const QString path = Paths::appendingComponent(folder, name);
        // A bundle is taken whole and not listed itself, so an application nested inside "A.app"
        // is not reported separately.
        if (name.endsWith(QLatin1String(".app"))) {
            bundles.append(path);
            continue;
        }
        if (!Paths::isDirectory(path))
            continue;
        QStringList inner;
        if (files.contentsOfDirectory(path, inner))
            continue;
        for (const QString& innerName : std::as_const(inner)) {
            if (innerName.endsWith(QLatin1String(".app")))
                bundles.append(Paths::appendingComponent(path, innerName));
        }
    }
    return bundles;
}

}  // namespace ApplicationFolders
