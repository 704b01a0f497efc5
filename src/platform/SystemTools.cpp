/*
 * Finds an installed tool by testing a fixed list of folders in order, without consulting PATH.
 */
#include "platform/SystemTools.h"

#include "platform/Paths.h"

namespace SystemTools {

std::optional<QString> locate(const QString& name, const QString& root)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    const bool realRoot = root == QLatin1String("/");
    for (const char* folder : folders) {
        const QString path = QLatin1String(folder) + QLatin1Char('/') + name;
        // The root serves the test only: with root "/r", "/r/usr/bin/fc-cache" is tested and
        // "/usr/bin/fc-cache" returned.
        if (Paths::isExecutableFile(realRoot ? path : root + path))
            return path;
    }
    return std::nullopt;
}

}  // namespace SystemTools
