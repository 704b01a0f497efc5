/*
 * Probes the folders in the caller's order and stops at the first hit, so the order of the list is
 * the order of preference.
 */
#include "logic/scanning/ExecutableSearch.h"

#include "platform/FileOperations.h"
#include "platform/Paths.h"

namespace ExecutableSearch {

std::optional<QString> locate(const QString& name, const QStringList& folders, FileOperations& files)
{
    for (const QString& folder : folders) {
        const QString direct = Paths::appendingComponent(folder, name);
        if (Paths::isExecutableFile(direct))
            return direct;
        // The ending is compared as text, so the folder has to come without a trailing slash for
        // its versions to be searched.
        if (!folder.endsWith(QLatin1String("/.nvm/versions/node")))
            continue;
        QStringList versions;
        if (files.contentsOfDirectory(folder, versions))
            continue;  // an unreadable folder contributes nothing
        for (const QString& version : versions) {
            const QString candidate = Paths::appendingComponent(folder, version + QStringLiteral("/bin/") + name);
            if (Paths::isExecutableFile(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace ExecutableSearch
