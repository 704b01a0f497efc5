/*
 * Places system paths under one root, which is settled at the first call of path(); changing the
 * variable later has no effect.
 */
#include "platform/SystemRoot.h"

#include "platform/Paths.h"

namespace SystemRoot {

QString path()
{
    static const QString root = [] {
        const QString configured = qEnvironmentVariable("SORVANE_SYSTEM_ROOT");
        // A relative setting is ignored like an empty one.
        if (configured.isEmpty() || !configured.startsWith(QLatin1Char('/')))
            return QStringLiteral("/");
        return Paths::standardize(configured);
    }();
    return root;
}

QString resolve(const QString& absolutePath)
{
    const QString& root = path();
    if (root == QLatin1String("/"))
        return absolutePath;
    // Plain joining would leave a trailing slash: "/srv/root" and "/" would give "/srv/root/".
    if (absolutePath == QLatin1String("/"))
        return root;
    return root + absolutePath;
}

QStringList systemLinks()
{
    return {resolve(QStringLiteral("/tmp")), resolve(QStringLiteral("/var"))};
}

}  // namespace SystemRoot
