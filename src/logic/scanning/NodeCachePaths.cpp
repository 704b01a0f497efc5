/*
 * Decides which folders may count as the cache of a JavaScript package manager. The approved roots
 * are worked out per manager and home folder, and validated() accepts a path only if it lies at or
 * inside one of them. pruned() then reduces a list of paths to the outermost ones, so that nested
 * folders are not counted twice.
 */
#include "logic/scanning/NodeCachePaths.h"

#include "platform/NameOrder.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/TextMetrics.h"

#include <QChar>
#include <QList>

#include <algorithm>

namespace {

// True for a character of the Unicode categories Cc (controls) and Cf
// (format characters such as direction marks and zero-width joiners).
bool holdsControlOrFormatCharacter(const QString& text)
{
    // Read as full code points, since a format character beyond the 16-bit range would otherwise
    // be seen as two surrogates.
    for (const char32_t codePoint : text.toUcs4()) {
        const QChar::Category category = QChar::category(codePoint);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

}  // namespace

namespace NodeCacheManagers {

QString rawValue(NodeCacheManager manager)
{
    switch (manager) {
    case NodeCacheManager::npm:
        return QStringLiteral("npm");
    case NodeCacheManager::yarn:
        return QStringLiteral("yarn");
    case NodeCacheManager::pnpm:
        return QStringLiteral("pnpm");
    }
    // Reached only for a value outside the enumeration; the switch has no default.
    return QString();
}

}  // namespace NodeCacheManagers

namespace NodeCachePaths {

QStringList approvedRoots(NodeCacheManager manager, const QString& home)
{
    QStringList places;
    switch (manager) {
    case NodeCacheManager::npm:
        places = {QStringLiteral("~/.npm"), QStringLiteral("~/Library/Caches/npm")};
        // Here npm is often set to keep its cache among the XDG caches.
        if (PlatformLayout::isDesktop())
            places.append(QStringLiteral("~/.cache/npm"));
        break;
    case NodeCacheManager::yarn:
        places = {QStringLiteral("~/Library/Caches/Yarn"), QStringLiteral("~/.cache/yarn")};
        break;
    case NodeCacheManager::pnpm:
        places = {QStringLiteral("~/Library/pnpm/store"), QStringLiteral("~/.local/share/pnpm/store"),
                  QStringLiteral("~/.pnpm-store"), QStringLiteral("~/.cache/pnpm")};
        break;
    }
    // Two places may be one folder here (Yarn's cache folder).
    QStringList roots = Places::locateAll(places, Paths::standardize(home));
    // The first of two equal folders stays, so the order of the places is kept.
    roots.removeDuplicates();
    return roots;
}

std::optional<QString> validated(const QString& candidate, NodeCacheManager manager, const QString& home)
{
    // A tool's answer may end in a line break; trimming removes it before the control character
    // test, which would refuse it.
    const QString trimmed = candidate.trimmed();
    if (trimmed.isEmpty() || !trimmed.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (holdsControlOrFormatCharacter(trimmed))
        return std::nullopt;
    // Links are resolved before the comparison: a link in "~/.npm" that leads to "/tmp/x" is
    // judged as "/tmp/x" and refused. The caller gets this resolved path, the same one that was
    // checked.
    const QString resolved = Paths::resolvingSymlinks(Paths::standardize(trimmed));
    for (const QString& root : approvedRoots(manager, home)) {
        if (Paths::isAtOrInside(resolved, Paths::standardize(root)))
            return resolved;
    }
    return std::nullopt;
}

QStringList pruned(const QStringList& paths)
{
    struct Keyed {
        QString path;
        int length;
    };
    QList<Keyed> sorted;
    // Lengths are counted once here rather than at each comparison of the sort.
    for (const QString& path : paths)
        sorted.append({path, TextMetrics::graphemeCount(path)});
    // A folder's path is shorter than the paths inside it, so it is in the kept list before they
    // are looked at and one pass is enough.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Keyed& a, const Keyed& b) {
        if (a.length != b.length)
            return a.length < b.length;
        return NameOrder::compare(a.path, b.path) < 0;
    });
    QStringList kept;
    for (const Keyed& entry : sorted) {
        // A repeated path counts as covered too: "/c/npm/x", "/c/npm", "/c/npm" leaves only
        // "/c/npm".
        const bool covered = std::any_of(kept.cbegin(), kept.cend(), [&](const QString& outer) {
            return Paths::isAtOrInside(entry.path, outer);
        });
        if (!covered)
            kept.append(entry.path);
    }
    return kept;
}

}  // namespace NodeCachePaths
