// Scanners of the categories found at fixed places: system junk, user
// caches, local AI apps, mail attachments, the Trash, and large and old files.

#include "services/ScanEngine/ScanEngine.h"

#include "logic/scanning/KnownBundleIdentifiers.h"
#include "logic/scanning/LargeFileSettings.h"
#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"
#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/ProviderPaths.h"
#include "models/Localizable.h"
#include "platform/MountBoundary.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/Trash.h"

#include <QCoreApplication>

namespace {

// Children of more than this are listed as sandbox caches.
constexpr qint64 kSandboxCacheMinimumSize = 1024 * 1024;
// Fixed places (pip caches) of more than this are listed.
constexpr qint64 kFixedPathMinimumSize = 1024;

}  // namespace

CategoryResult ScanEngine::scanSystemJunk()
{
    const QStringList folders = Places::locateAll(
        {QStringLiteral("/Library/Caches"), QStringLiteral("/Library/Logs"), QStringLiteral("/private/var/log"),
         QStringLiteral("~/Library/Logs")},
        home());
    // Shared by every user and running program: only the user's own old
    // leftovers are offered there. "/tmp" is kept as written: items under it
    // keep the "/tmp" form of their path.
    const QStringList temporaryFolders =
        Places::locateAll({QStringLiteral("/tmp"), QStringLiteral("/private/var/tmp")}, home());
    QList<CleanableItem> items;
    for (const QString& folder : folders)
        items += scanDirectory(folder, CleaningCategory::systemJunk, false, 1, true);
    for (const QString& folder : temporaryFolders)
        items += scanSharedTemporaryFolder(folder, CleaningCategory::systemJunk, true);
    return CategoryResult::summing(CleaningCategory::systemJunk, std::move(items));
}

CategoryResult ScanEngine::scanUserCache()
{
    QList<CleanableItem> items;

    // 1. The caches folder, without the caches that other categories measure,
    //    the stores of the cloud drive and file providers, and the program's
    //    own folders.
    if (const std::optional<QString> caches = Places::locate(QStringLiteral("~/Library/Caches"), home())) {
        QSet<QString> excluding;
        for (const QString& place :
             {QStringLiteral("~/Library/Caches/Homebrew"), QStringLiteral("~/Library/Caches/com.electron.ollama"),
              QStringLiteral("~/Library/Caches/ollama"), QStringLiteral("~/Library/Caches/npm"),
              QStringLiteral("~/Library/Caches/Yarn"),
              QStringLiteral("~/Library/Caches/") + KnownBundleIdentifiers::orbStack(),
              // The Node caches that live among the XDG caches.
              QStringLiteral("~/.cache/npm"), QStringLiteral("~/.cache/yarn"), QStringLiteral("~/.cache/pnpm")}) {
            if (const std::optional<QString> path = Places::locate(place, home()))
                excluding.insert(Paths::standardize(*path));
        }
        // Here Xcode's and its package manager's caches lie among the XDG
        // caches: Xcode Junk lists them, and they are counted once.
        if (PlatformLayout::isDesktop()) {
            for (const QString& place : {QStringLiteral("~/Library/Caches/org.swift.swiftpm"),
                                         QStringLiteral("~/Library/Caches/com.apple.dt.Xcode")}) {
                if (const std::optional<QString> path = Places::locate(place, home()))
                    excluding.insert(Paths::standardize(*path));
            }
        }
        for (const QString& root : ProviderPaths::deniedRoots(home()))
            excluding.insert(root);
        for (const QString& own : Places::ownCacheFolders(home()))
            excluding.insert(own);
        items += scanDirectory(*caches, CleaningCategory::userCache, false, 1, true, excluding);
    }

    // 2. pip's package caches, wherever they are.
    QStringList pipCaches =
        Places::locateAll({QStringLiteral("~/.cache/pip"), QStringLiteral("~/Library/Caches/pip")}, home());
    pipCaches.removeDuplicates();
    for (const QString& path : pipCaches) {
        reportPath(path);
        const auto measured = measureFixedPath(path);
        if (!measured || measured->size <= kFixedPathMinimumSize)
            continue;
        items.append(CleanableItem::make(Paths::lastComponent(path), path, measured->size, CleaningCategory::userCache,
                                         true, measured->lastModified));
    }

    // 3. The caches of sandboxed applications. A cache reached through a
    //    symbolic link anywhere along its path is left alone (measureFixedPath
    //    passes linked home locations over).
    for (const QString& folder : Places::locateAll(
             {QStringLiteral("~/Library/Containers"), QStringLiteral("~/Library/Group Containers")}, home())) {
        QStringList names;
        if (files().contentsOfDirectory(folder, names))
            continue;
        const QString cacheSubpath = folder.endsWith(QLatin1String("Group Containers"))
                                         ? QStringLiteral("Library/Caches")
                                         : QStringLiteral("Data/Library/Caches");
        for (const QString& name : names) {
            const QString cachePath = Paths::appendingComponent(folder, name) + QLatin1Char('/') + cacheSubpath;
            reportPath(cachePath);
            const auto measured = measureFixedPath(cachePath);
            if (!measured || measured->size <= kSandboxCacheMinimumSize)
                continue;
            items.append(CleanableItem::make(name + QStringLiteral(" (sandbox cache)"), cachePath, measured->size,
                                             CleaningCategory::userCache, true, measured->lastModified));
        }
    }

    // 4. HTTP storage, offered but not preselected.
    if (const std::optional<QString> storages = Places::locate(QStringLiteral("~/Library/HTTPStorages"), home()))
        items += scanDirectory(*storages, CleaningCategory::userCache, false, 1, false);

    // 5. One item per path: the first one found wins.
    return CategoryResult::summing(CleaningCategory::userCache, deduplicatedItems(items));
}

CategoryResult ScanEngine::scanAIApps()
{
    struct CleanupTarget {
        QString name;
        QString place;
        bool isSelected;
        qint64 minimumSize;  // listed only when strictly larger
    };
    const CleanupTarget targets[] = {
        {Localizable::tr("Ollama Logs"), QStringLiteral("~/.ollama/logs"), true, 1024},
        {Localizable::tr("Ollama Cache"), QStringLiteral("~/Library/Caches/ollama"), true, 1024},
        {Localizable::tr("Ollama Electron Cache"), QStringLiteral("~/Library/Caches/com.electron.ollama"), true, 1024},
        {Localizable::tr("Ollama WebKit Data"), QStringLiteral("~/Library/WebKit/com.electron.ollama"), true, 1024},
        {Localizable::tr("Ollama Saved State"),
         QStringLiteral("~/Library/Saved Application State/com.electron.ollama.savedState"), true, 1024},
        {Localizable::tr("Ollama CLI Prompt History (Optional)"), QStringLiteral("~/.ollama/history"), false, 0},
        {Localizable::tr("LM Studio Server Logs"), QStringLiteral("~/.lmstudio/server-logs"), true, 1024},
        {Localizable::tr("LM Studio Conversations (Optional)"), QStringLiteral("~/.lmstudio/conversations"), false, 0},
    };
    QList<CleanableItem> items;
    for (const CleanupTarget& target : targets) {
        const std::optional<QString> path = Places::locate(target.place, home());
        if (!path)
            continue;
        reportPath(*path);
        const auto measured = measureFixedPath(*path);
        if (!measured || measured->size <= target.minimumSize)
            continue;
        items.append(CleanableItem::make(target.name, *path, measured->size, CleaningCategory::aiApps,
                                         target.isSelected, measured->lastModified));
    }
    items = deduplicatedItems(items);
    sortBySize(items);
    return CategoryResult::summing(CleaningCategory::aiApps, std::move(items));
}

CategoryResult ScanEngine::scanMailAttachments()
{
    QList<CleanableItem> items;
    for (const QString& folder :
         Places::locateAll({QStringLiteral("~/Library/Mail Downloads"),
                            QStringLiteral("~/Library/Containers/com.apple.mail/Data/Library/Mail Downloads")},
                           home()))
        items += scanDirectory(folder, CleaningCategory::mailAttachments, false, 1, true);
    return CategoryResult::summing(CleaningCategory::mailAttachments, std::move(items));
}

CategoryResult ScanEngine::scanTrash()
{
    if (!PlatformLayout::isDesktop())
        return CategoryResult::summing(CleaningCategory::trashBins,
                                       scanDirectory(home() + QStringLiteral("/.Trash"), CleaningCategory::trashBins,
                                                     false, 1, true));
    // Every Trash of the user: the home Trash and those of mounted volumes,
    // each measured by the items of its "files" folder. Every entry is
    // offered, small ones and empty folders too: an emptied Trash is empty.
    QList<CleanableItem> items;
    for (const QString& folder : Trash::itemFolders(home()))
        items += scanTrashFolder(folder, CleaningCategory::trashBins, true);
    return CategoryResult::summing(CleaningCategory::trashBins, std::move(items));
}

CategoryResult ScanEngine::scanLargeFiles()
{
    const LargeFileSettings settings = LargeFileSettings::read(preferences(), QDateTime::currentDateTime());

    // One walk at a time, in listing order: files of equal size keep the
    // order in which they were met.
    DirectoryWalker::VisitOptions options;
    options.skipHidden = settings.skipHiddenFiles;
    options.enterPackages = false;  // nothing inside an app or other package
    options.readAttributes = true;
    options.cancel = scanCancel();

    // The user folders may share a folder or lie inside one another: a folder
    // is walked once, and a file met twice is listed once.
    QStringList roots = Places::locateAll(
        {QStringLiteral("~/Downloads"), QStringLiteral("~/Documents"), QStringLiteral("~/Desktop")}, home());
    roots.removeDuplicates();
    QList<CleanableItem> items;
    for (const QString& root : roots) {
        if (isLinkedHomeLocation(root))
            continue;
        // A user folder may be set anywhere: one that is a credential or
        // configuration folder of the home (or inside one) holds nothing to
        // offer, and the cleaning engine would refuse its files.
        if (isHighRiskHomeDotPath(Paths::standardize(root)) || isHighRiskHomeDotPath(Paths::resolvingSymlinks(root)))
            continue;
        DirectoryWalker::visit(root, options, [&](const DirectoryWalker::Entry& entry) {
            // Paths are built only where they are needed: for the excluded
            // folders, for a report that goes out, and for a listed file.
            std::optional<std::optional<QString>> built;
            const auto path = [&]() -> const std::optional<QString>& {
                if (!built)
                    built = entry.path();
                return *built;
            };
            if (entry.isDirectory() && !path())
                return DirectoryWalker::Visit::skipDescendants;  // a name that cannot be addressed as text
            if (!settings.excludedFolders.isEmpty() && path() && settings.isExcluded(*path()))
                return DirectoryWalker::Visit::skipDescendants;
            if (pathReporter().claim() && path())
                pathReporter().deliver(*path());
            if (!entry.isRegularFile() || !entry.hasAttributes())
                return DirectoryWalker::Visit::proceed;
            const std::optional<QDateTime> modified = entry.modificationDate();
            if (!settings.qualifies(entry.logicalSize(), modified) || !path())
                return DirectoryWalker::Visit::proceed;
            // A file mounted over this one is another file.
            if (MountBoundary::isMountPoint(*path()).value_or(true))
                return DirectoryWalker::Visit::proceed;
            items.append(CleanableItem::make(Paths::lastComponent(*path()), *path(), entry.logicalSize(),
                                             CleaningCategory::largeFiles, false, modified));
            return DirectoryWalker::Visit::proceed;
        });
    }
    items = deduplicatedItems(items);
    sortBySize(items);
    return CategoryResult::summing(CleaningCategory::largeFiles, std::move(items));
}
