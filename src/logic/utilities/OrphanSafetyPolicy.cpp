/*
 * Decides whether a path may be removed by putting its resolved form through a chain of refusals.
 * A Rules object prepares its lists once, the lower-cased allowed roots and the credential paths
 * with their shared beginning, and its tests only read them afterwards. isSafeCandidate
 * standardises and resolves the path, then hands both forms to isSafeResolvedCandidate, where the
 * first failed test refuses. The free functions build a Rules for a single question.
 */
#include "logic/utilities/OrphanSafetyPolicy.h"

#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"

namespace OrphanSafetyPolicy {

namespace {

bool isShellCharacter(QChar c)
{
    // A space has to stay out of this set: the allowed root "Saved Application State" contains
    // spaces, and everything below it would be refused.
    switch (c.unicode()) {
    case '$': case '`': case '"': case '\'': case '\\': case ';':
    case '&': case '|': case '<': case '>': case '(': case ')':
        return true;
    default:
        return false;
    }
}

// Every blocked fragment begins with this.
const QLatin1String kLibrary("/library/");

const QStringList& blockedFragments()
{
    // Entries are written in lower case because they are compared with a lower-cased path; an
    // entry with a capital letter would match nothing.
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

bool holdsBlockedFragment(const QString& lower)
{
    // Tries each "/library/" in the path, not just the first: in
    // "/users/a/library/caches/b/library/mail/c" the first hit is the cache folder and the second
    // one refuses the path. The match is a plain beginning, so "/library/mailboxes" is blocked by
    // "/library/mail" too.
    for (qsizetype at = lower.indexOf(kLibrary); at >= 0; at = lower.indexOf(kLibrary, at + 1)) {
        const QStringView rest = QStringView(lower).mid(at);
        for (const QString& fragment : blockedFragments()) {
            if (rest.startsWith(fragment))
                return true;
        }
    }
    return false;
}

QString commonBeginning(const QStringList& texts)
{
    if (texts.isEmpty())
        return {};
    // Shrinks a view of the first text to what each following text shares: "/h/.ssh" and "/h/.aws"
    // leave "/h/.". The view points into `texts`, so the result is copied out on return.
    QStringView common = texts.constFirst();
    for (const QString& text : texts) {
        qsizetype n = 0;
        while (n < common.size() && n < text.size() && common[n] == text[n])
            ++n;
        common = common.left(n);
    }
    return common.toString();
}

}  // namespace

QStringList allowedRoots(const QString& homeDirectory)
{
    QStringList roots = Places::locateAll(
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
    // Desktop: the data folders of Flatpak applications, whose owner is
    // known by name.
    if (!PlatformLayout::isMacOS())
        roots.append(homeDirectory + QStringLiteral("/.var/app"));
    return roots;
}

Rules::Rules(const QString& homeDirectory) : highRisk_(highRiskHomeDotPaths())
{
    // The final "/" makes the later beginning test end at a whole component: "/library/caches/"
    // admits "/library/caches/x" but neither "/library/caches" nor "/library/caches-old".
    for (const QString& root : allowedRoots(homeDirectory))
        roots_.append(Paths::standardize(root).toLower() + QLatin1Char('/'));
    highRiskCommon_ = commonBeginning(highRisk_);
}

bool Rules::isSafeCandidate(const QString& path) const
{
    const QString standard = Paths::standardize(path);
    const QString resolved = Paths::resolvingSymlinks(standard);
    return isSafeResolvedCandidate(path, resolved.isEmpty() ? standard : resolved);
}

bool Rules::isSafeResolvedCandidate(const QString& path, const QString& resolvedPath) const
{
    const QString& p = resolvedPath;
    for (const QChar c : p) {
        // Looks at the resolved path, so a plainly named link that leads to a name holding "$" is
        // refused as well.
        if (c.unicode() < 0x20 || isShellCharacter(c))
            return false;
    }
    // Each credential path begins with what they all share.
    if (p.startsWith(highRiskCommon_)) {
        for (const QString& entry : highRisk_) {
            if (Paths::isAtOrInside(p, entry))
                return false;
        }
    }
    // Lower-casing waits until here because the credential test above compares exact case, while
    // the roots and fragments are stored in lower case.
    const QString lower = p.toLower();
    const bool underRoot =
        std::any_of(roots_.begin(), roots_.end(), [&](const QString& root) { return lower.startsWith(root); });
    if (!underRoot || holdsBlockedFragment(lower))
        return false;
    // Takes the name from the path as given, so a link called "com.apple.x" is refused by its own
    // name even when its target is called something else.
    const QString name = Paths::lastComponent(path).toLower();
    return !name.startsWith(QLatin1String("com.apple.")) && name != QLatin1String(".globalpreferences.plist");
}

bool Rules::holdsAllowedEntries(const QString& resolvedFolder) const
{
    const QString lower = resolvedFolder.toLower() + QLatin1Char('/');
    return std::any_of(roots_.begin(), roots_.end(), [&](const QString& root) { return lower.startsWith(root); });
}

bool isSafeCandidate(const QString& path, const QString& homeDirectory)
{
    return Rules(homeDirectory).isSafeCandidate(path);
}

bool isSafeResolvedCandidate(const QString& path, const QString& resolvedPath, const QString& homeDirectory)
{
    return Rules(homeDirectory).isSafeResolvedCandidate(path, resolvedPath);
}

}  // namespace OrphanSafetyPolicy
