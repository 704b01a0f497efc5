#include "logic/utilities/OrphanSafetyPolicy.h"

#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"
#include "platform/Paths.h"
#include "platform/Places.h"

namespace OrphanSafetyPolicy {

namespace {

const QString kShellCharacters = QStringLiteral("$`\"'\\;&|<>()");

const QStringList& blockedFragments()
{
    static const QStringList fragments{
        QStringLiteral("/library/preferences"),        QStringLiteral("/library/preferencepanes"),
        QStringLiteral("/library/containers"),         QStringLiteral("/library/group containers"),
        QStringLiteral("/library/application scripts"), QStringLiteral("/library/launchagents"),
        QStringLiteral("/library/launchdaemons"),      QStringLiteral("/library/privilegedhelpertools"),
        QStringLiteral("/library/keychains"),          QStringLiteral("/library/mail"),
        QStringLiteral("/library/safari"),             QStringLiteral("/library/messages"),
        QStringLiteral("/library/calendars"),          QStringLiteral("/library/accounts"),
        QStringLiteral("/library/mobile documents"),   QStringLiteral("/library/cloudstorage"),
    };
    return fragments;
}

}  // namespace

QStringList allowedRoots(const QString& homeDirectory)
{
    return Places::locateAll(
        {
            QStringLiteral("~/Library/Caches"),
            QStringLiteral("~/Library/Logs"),
            QStringLiteral("~/Library/Saved Application State"),
            QStringLiteral("~/Library/HTTPStorages"),
            QStringLiteral("~/Library/WebKit"),
            QStringLiteral("~/Library/Application Support/CrashReporter"),
            QStringLiteral("/Library/Caches"),
            QStringLiteral("/Library/Logs"),
        },
        homeDirectory);
}

bool isSafeCandidate(const QString& path, const QString& homeDirectory)
{
    const QString standard = Paths::standardize(path);
    const QString resolved = Paths::resolvingSymlinks(standard);
    return isSafeResolvedCandidate(path, resolved.isEmpty() ? standard : resolved, homeDirectory);
}

bool isSafeResolvedCandidate(const QString& path, const QString& resolvedPath, const QString& homeDirectory)
{
    const QString& p = resolvedPath;
    const QString lower = p.toLower();

    for (const QChar c : p) {
        if (c.unicode() < 0x20 || kShellCharacters.contains(c))
            return false;
    }
    for (const QString& entry : highRiskHomeDotPaths()) {
        if (Paths::isAtOrInside(p, entry))
            return false;
    }
    const QStringList roots = allowedRoots(homeDirectory);
    const bool underRoot = std::any_of(roots.begin(), roots.end(), [&](const QString& root) {
        return lower.startsWith(Paths::standardize(root).toLower() + QLatin1Char('/'));
    });
    if (!underRoot)
        return false;
    for (const QString& fragment : blockedFragments()) {
        if (lower.contains(fragment))
            return false;
    }
    const QString name = Paths::lastComponent(path).toLower();
    return !name.startsWith(QLatin1String("com.apple.")) && name != QLatin1String(".globalpreferences.plist");
}

}  // namespace OrphanSafetyPolicy
