/*
 * Searches a catalog of folders for entries that belong to one application. The constructor turns
 * the application's identifier, names, entitlements and team into normalised keys, and Matcher
 * sorts these into terms compared whole or as substrings, depending on the sensitivity. Starting a
 * search copies them into a shared Search object and queues one walk per catalog folder on a
 * common pool; the walks add their matches to one locked set. The walk that ends last runs
 * finish(), which adds containers, autostart entries and forced paths, drops nested results and
 * delivers the set through the future and the optional callback.
 */
#include "logic/scanning/AppPathFinder.h"

#include "logic/scanning/DesktopApplications.h"
#include "logic/scanning/LaunchJobFile.h"
#include "logic/scanning/NameNormalization.h"
#include "logic/utilities/DirectoryWalker.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PropertyList.h"
#include "platform/TextMetrics.h"
#include "platform/ThreadHandoff.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>

namespace {

// Keys are also looked for inside longer names, where a very short one would hit unrelated
// entries: "slack" with 5 characters takes part, "zoom" with 4 does not.
constexpr int kMinimumKeyLength = 5;

// Walks of every search share one pool, so that a burst of searches (the
// leftovers watcher meets several bundles at once) stays bounded.
QThreadPool& walkPool()
{
    // Held by pointer and never deleted: the destructor of a QThreadPool waits for its tasks,
    // which would hold up program exit behind running walks.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        // One processor still gives 2 threads, and 32 processors give 8.
        created->setMaxThreadCount(std::clamp(DirectoryWalker::availableProcessors(), 2, 8));
        return created;
    }();
    return *pool;
}

// A key long enough to take part (counted in user-perceived characters).
bool usable(const QString& key)
{
    // Grapheme clusters never outnumber code units: a short text is short.
    return key.size() >= kMinimumKeyLength && TextMetrics::graphemeCount(key) >= kMinimumKeyLength;
}

// An absent key is unusable, so optional keys can be passed without a test of their own.
bool usable(const std::optional<QString>& key)
{
    return key && usable(*key);
}

std::optional<QString> normalizedOptional(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return NameNormalization::normalized(*text);
}

QString sansTrailingSlashes(QString path)
{
    // "/Applications/Foo.app//" becomes "/Applications/Foo.app"; the size test keeps "/" from
    // becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

}  // namespace

// One search: everything the walks read, held by the pool's tasks until the
// answer has gone out.
struct AppPathFinder::Search {
    AppInfo appInfo;
    Keys keys;
    Matcher matcher;
    QStringList catalog;

    // Absent where this system has no Library folder.
    std::optional<QString> homeLibrary;
    std::optional<QString> systemLibrary;
    // The fixed catalog folders and every folder above them, standardised:
    // folders that hold every application's data, never a result.
    QSet<QString> sharedFolders;
    QSet<QString> libraryRoots;  // the two Library roots, standardised
    QSet<QString> closedFolders;  // standardised

    // Taken shared for lookups and exclusively for inserts, so walks that just ask isCollected do
    // not block each other.
    std::shared_mutex lock;
    QSet<QString> collected;  // under `lock`

    // Starts at the number of catalog folders; each walk takes one off when it ends.
    std::atomic<qsizetype> pending{0};
    QPromise<QSet<QString>> promise;
    // Empty when the caller uses the future alone.
    Completion completion;

    bool isCollected(const QString& path)
    {
        std::shared_lock reading(lock);
        return collected.contains(path);
    }

    void collect(const QString& path)
    {
        std::unique_lock writing(lock);
        collected.insert(path);
    }

    // An absent Library equals no path, so without one no root gets the deeper Library treatment.
    // The text is compared as it stands, without standardising.
    bool isLibraryDirectory(const QString& path) const { return path == homeLibrary || path == systemLibrary; }

    // Whether `path` may be a result: not a folder that holds every
    // application's data (a fixed catalog folder, a folder above one, or a
    // standard folder directly in a Library root).
    bool isCollectible(const QString& path) const
    {
        // The sets hold standardised paths, so the candidate has to be in the same form before it
        // is looked up.
        const QString standard = Paths::standardize(path);
        if (sharedFolders.contains(standard))
            return false;
        const QString parent = Paths::deletingLastComponent(standard);
        return !(libraryRoots.contains(parent)
                 && Locations::standardLibrarySubdirectories().contains(Paths::lastComponent(standard)));
    }

    // Names and locations never matched nor entered.
    static bool shouldSkipItem(const QString& key, const QString& path)
    {
        // One hit in any row is enough. A path prefix cannot be overruled, whereas `allowPrefixes`
        // exempts a key from the name prefixes of its own row, not from those of another.
        for (const SkipCondition& row : skipConditions()) {
            for (const QString& prefix : row.skipPaths) {
                if (path.startsWith(prefix))
                    return true;
            }
            const auto startsWithAny = [&](const QStringList& prefixes) {
                return std::any_of(prefixes.begin(), prefixes.end(),
                                   [&](const QString& prefix) { return key.startsWith(prefix); });
            };
            if (startsWithAny(row.skipPrefixes) && !startsWithAny(row.allowPrefixes))
                return true;
        }
        return false;
    }

    void processLocation(const QString& root)
    {
        if (!root.startsWith(QLatin1Char('/')))
            return;  // an empty entry (TMPDIR unset) is no folder, never the current one
        const bool libraryRoot = isLibraryDirectory(root);
        // `depth` below counts from 0 and a folder is entered while it is under this limit, so a
        // Library root is searched three levels down and any other root two.
        const int maxDepth = libraryRoot ? 2 : 1;
        const QSet<QString>& deepSkips = skipDeepSearch();
        const QSet<QString>& standardNames = Locations::standardLibrarySubdirectories();

        DirectoryWalker::VisitOptions options;
        // Application data also sits in dot folders and inside packages, so neither is left out.
        options.skipHidden = false;
        options.enterPackages = true;
        options.readAttributes = false;
        using DirectoryWalker::Visit;
        DirectoryWalker::visit(root, options, [&](const DirectoryWalker::Entry& entry) {
            const int depth = entry.depth() - 1;
            const std::optional<QString> name = Paths::decodeFileName(entry.name().data(), size_t(entry.name().size()));
            const std::optional<QString> path = entry.path();
            if (!name || !path)
                return Visit::skipDescendants;  // cannot be named again

            bool isDirectory = entry.isDirectory();
            if (entry.kind() == DirectoryWalker::EntryKind::symbolicLink) {
                // Judged by what it leads to; never entered.
                struct stat target;
                // stat follows the link, so a link to a folder has its name treated like a
                // folder's, and a dangling link is skipped. The test for descending asks the entry
                // itself and not `isDirectory`, which keeps links from being entered.
                if (::stat(Paths::encode(*path).constData(), &target) != 0)
                    return Visit::skipDescendants;
                isDirectory = S_ISDIR(target.st_mode);
            }
            // A folder keeps its full name, because the last part of "com.vendor.tool" is no file
            // extension. A file "com.vendor.tool.plist" is matched as "com.vendor.tool", so both
            // give the same key.
            const QString key = isDirectory || Paths::extension(*name).isEmpty()
                                    ? NameNormalization::normalized(*name)
                                    : NameNormalization::normalized(Paths::withoutExtension(*name));
            // Comes before matching, so a skipped entry is neither reported nor entered even when
            // its name contains a key.
            if (shouldSkipItem(key, *path))
                return Visit::skipDescendants;
            // The test for an empty set saves standardising the path of every entry when no folder
            // is closed.
            if (!closedFolders.isEmpty() && closedFolders.contains(Paths::standardize(*path)))
                return Visit::skipDescendants;

            if (matches(key)) {
                QString location = *path;
                if (libraryRoot && depth == 2) {
                    // Three levels down: the folder that holds the entry
                    // ("Application Support/Vendor/Product" gives "Vendor"),
                    // unless that folder is named like a standard one.
                    const QString parent = Paths::deletingLastComponent(*path);
                    if (!standardNames.contains(Paths::lastComponent(parent)))
                        location = parent;
                }
                // Tested on `location` after the parent rule, because the parent can be a shared
                // folder even when the entry is not.
                if (isCollectible(location))
                    collect(location);
            }

            // A folder already collected is not entered: whatever lies below
            // it goes in the final filter. It is still matched above, so that
            // the parent rule gives the same result whichever walk came first.
            if (entry.isDirectory() && depth < maxDepth && !(libraryRoot && depth == 0 && deepSkips.contains(*name))
                && !isCollected(*path))
                return Visit::proceed;
            return Visit::skipDescendants;
        });
    }

    bool matches(const QString& key) const { return matcher.matches(key); }

    // The current user's containers that belong to the application: by the
    // identifier in a UUID-named container's metadata (exact), or by a
    // folder name equal to the normalised identifier.
    QStringList discoverContainers() const
    {
        // Needed beside the walks, because a folder named by a UUID carries nothing of its owner
        // in its name and the matcher cannot find it.
        const std::optional<QString> containers =
            Places::locate(QStringLiteral("~/Library/Containers"), Locations::home());
        if (!containers)
            return {};
        const QString& folder = *containers;
        QStringList names;
        // A returned error counts as true here, so a folder that cannot be listed contributes
        // nothing and the search goes on.
        if (FileOperations::standard().contentsOfDirectory(folder, names))
            return {};
        QStringList found;
        for (const QString& name : std::as_const(names)) {
            if (name.startsWith(QLatin1Char('.')))
                continue;
            const QString path = folder + QLatin1Char('/') + name;
            // A UUID as text has 32 hexadecimal digits and 4 hyphens, 36 characters. Length and
            // one hyphen are a cheap filter, not a full check, and save reading a property list in
            // the other folders.
            if (name.contains(QLatin1Char('-')) && TextMetrics::graphemeCount(name) == 36) {
                const std::optional<QVariantMap> metadata =
                    PropertyList::readDictionary(path + QStringLiteral("/.com.apple.containermanagerd.metadata.plist"));
                if (metadata) {
                    const QVariant identifier = metadata->value(QStringLiteral("MCMMetadataIdentifier"));
                    // The identifiers are compared raw, because normalising could make two
                    // different ones equal.
                    if (identifier.typeId() == QMetaType::QString && identifier.toString() == appInfo.bundleIdentifier)
                        found.append(path);
                }
            }
            // Both tests may append the same folder; finish() inserts into a set, where the repeat
            // disappears.
            if (usable(keys.normalizedBundleID) && NameNormalization::normalized(name) == keys.normalizedBundleID)
                found.append(path);
        }
        return found;
    }

    // The applying rows' forced paths, as far as they exist now.
    void applyConditions()
    {
        // Works on `collected` without the lock, which is possible because finish() calls this
        // after the last walk has ended. Within a row exclusions follow inclusions, so a path
        // named in both is out, though a later row may add it again. An exclusion removes that
        // exact path, not entries below it.
        for (const AppCondition* row : matcher.rows) {
            for (const QString& path : row->forceIncludePaths.value_or(QStringList())) {
                if (Paths::exists(path))
                    collected.insert(path);
            }
            for (const QString& path : row->forceExcludePaths.value_or(QStringList()))
                collected.remove(path);
        }
    }

    // The user's autostart entries that start the application's program.
    QStringList autostartEntries() const
    {
        // Without a known program the comparison below would have nothing to go by.
        if (appInfo.program.isEmpty())
            return {};
        const std::optional<QString> folder = Places::locate(QStringLiteral("~/Library/LaunchAgents"), Locations::home());
        if (!folder)
            return {};
        QStringList names;
        if (FileOperations::standard().contentsOfDirectory(*folder, names))
            return {};
        QStringList found;
        for (const QString& name : std::as_const(names)) {
            if (!name.endsWith(QLatin1String(".desktop")))
                continue;
            const QString path = *folder + QLatin1Char('/') + name;
            const LaunchJobFile job = LaunchJobFile::read(path, name);
            // launchedProgram is given the whole command, program first and then the arguments,
            // rather than the program alone.
            if (job.program && DesktopApplications::launchedProgram(QStringList{*job.program} + job.arguments) ==
                                   appInfo.program)
                found.append(path);
        }
        return found;
    }

    // After the last walk: containers, forced paths, the final filter, and
    // the answer.
    void finish()
    {
        // The disk is read into a local list first, so the lock is held just for the inserts.
        QStringList extra = discoverContainers();
        extra += autostartEntries();
        // Files that the application's record names itself need no name match, but the entry must
        // still exist.
        for (const QString& path : std::as_const(appInfo.ownFiles)) {
            if (Paths::entryExists(path))
                extra.append(path);
        }
        {
            std::unique_lock writing(lock);
            for (const QString& path : extra)
                collected.insert(path);
            // Runs after the extras are inserted, so that containers, autostart entries and own
            // files are filtered too, not just what the walks matched.
            if (!appInfo.removable) {
                // What the system installed is never offered: only the home's files.
                collected.removeIf([](const QString& path) { return !Paths::isInside(path, Locations::home()); });
            }
        }
        applyConditions();
        // Filtering comes after every addition, because a container or forced path may lie inside
        // a folder that a walk found, or contain one.
        const QSet<QString> result = filterSubpaths(collected);
        // The result is stored before finish() marks the future as finished, so whoever waits on
        // it finds the set there.
        promise.addResult(result);
        promise.finish();
        if (!completion)
            return;
        // The callback is queued to the application object and so runs in that object's thread,
        // from its event loop. The lambda carries its own copies of the callback and the set,
        // since this Search may be gone by then.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application, ThreadHandoff::posted([completion = completion, result] { completion(result); }),
                Qt::QueuedConnection);
        } else {
            // With no application object there is nothing to post to, so the callback runs
            // directly on the pool's thread.
            completion(result);
        }
    }

    void walkFinished()
    {
        // fetch_sub returns the value before the subtraction. With 3 walks the calls see 3, 2 and
        // 1, so exactly one thread sees 1 and runs finish(), after the other walks have added
        // their matches.
        if (pending.fetch_sub(1) == 1)
            finish();
    }
};

AppPathFinder::AppPathFinder(AppInfo appInfo, const Locations& locations, Sensitivity sensitivity)
    : AppPathFinder(std::move(appInfo), locations, sensitivity, Options{})
{
}

AppPathFinder::AppPathFinder(AppInfo appInfo, const Locations& locations, Sensitivity sensitivity, Options options)
    : appInfo_(std::move(appInfo)),
      catalog_(locations.appSearch.paths),
      fixedCatalog_(locations.fixedAppSearchPaths()),
      closedFolders_(locations.closedFolders),
      sharedFolders_(locations.sharedFolders),
      sensitivity_(sensitivity),
      conditions_(options.conditions ? *options.conditions : appConditions())
{
    using namespace NameNormalization;
    const QString& identifier = appInfo_.bundleIdentifier;
    keys_.normalizedBundleID = normalized(identifier);
    keys_.bundleLastTwo = bundleLastTwoComponents(identifier);
    keys_.normalizedAppName = normalized(appInfo_.appName);
    keys_.appNameLettersOnly = lettersOnly(appInfo_.appName);
    QString bundleName = Paths::lastComponent(sansTrailingSlashes(appInfo_.path));
    // Tested in turn and with exact case: "tool.AppImage.desktop" first loses ".desktop" and then
    // ".AppImage", which leaves "tool".
    for (const char* extension : {".desktop", ".AppImage", ".appimage"}) {
        if (bundleName.endsWith(QLatin1String(extension)))
            bundleName.chop(int(qstrlen(extension)));
    }
    keys_.pathComponentName = normalized(bundleName.remove(QStringLiteral(".app")));
    keys_.companyName = bundleCompanyName(identifier);
    keys_.baseBundleID = normalizedOptional(baseBundleIdentifier(identifier));
    // Kept when removing the version changes the key, so that the same term is not searched twice;
    // an empty remainder is dropped.
    const QString stripped = normalized(strippingTrailingVersion(appInfo_.appName));
    if (!stripped.isEmpty() && stripped != keys_.normalizedAppName)
        keys_.strippedAppName = stripped;
    for (const QString& entitlement : appInfo_.entitlements.value_or(QStringList())) {
        const QString key = normalized(entitlement);
        // Every text contains the empty string, and entitlements get no length test later, so a
        // single empty key would make every entry match outside strict mode.
        if (!key.isEmpty())
            keys_.normalizedEntitlements.append(key);
    }
    keys_.normalizedTeamID = normalizedOptional(appInfo_.teamIdentifier);
    // Has to come last: Matcher copies the terms it needs, so a key set after this line would have
    // no effect on matching.
    matcher_ = Matcher(keys_, sensitivity_, conditions_);
}

AppPathFinder::Matcher::Matcher(const Keys& keys, Sensitivity sensitivity, const QList<AppCondition>& conditions)
    : strict(sensitivity == Sensitivity::strict)
{
    for (const AppCondition& row : conditions) {
        // Rows are chosen once per application, not once per name. Pointers into `conditions` are
        // stored, so its elements must stay in place for as long as the matcher or a copy of it is
        // used.
        if (row.appliesTo(keys.normalizedBundleID))
            rows.append(&row);
    }
    entitlements = keys.normalizedEntitlements;
    // Names are compared whole in strict mode and as substrings otherwise, which is why they are
    // kept apart from `containedKeys`.
    for (const QString& name : {keys.normalizedAppName, keys.pathComponentName, keys.appNameLettersOnly}) {
        if (usable(name))
            nameKeys.append(name);
    }
    // The full identifier is specific enough to be looked for as a substring even in strict mode,
    // so a name with something before or after it still matches.
    if (usable(keys.normalizedBundleID))
        containedKeys.append(keys.normalizedBundleID);
    // The partial identifiers and the shortened name below are looser evidence, so strict mode
    // stops here.
    if (strict)
        return;
    for (const std::optional<QString>& extra : {std::optional<QString>(keys.bundleLastTwo), keys.baseBundleID,
                                                keys.strippedAppName}) {
        if (usable(extra))
            containedKeys.append(*extra);
    }
    // Company and team keys can also match other products of the same maker, so they take part in
    // deep mode alone.
    if (sensitivity == Sensitivity::deep) {
        for (const std::optional<QString>& extra : {keys.companyName, keys.normalizedTeamID}) {
            if (usable(extra))
                containedKeys.append(*extra);
        }
    }
}

bool AppPathFinder::Matcher::matches(const QString& key) const
{
    const auto containsAny = [&](const QStringList& terms) {
        return std::any_of(terms.begin(), terms.end(), [&](const QString& term) { return key.contains(term); });
    };
    // Rows come before the keys, and the first row with a hit decides. Exclusion is tested first,
    // so a key that holds both an excluded and an included term of one row is rejected.
    for (const AppCondition* row : rows) {
        if (containsAny(row->excludeTerms))
            return false;
        if (containsAny(row->includeTerms))
            return true;
    }
    // With "slack" as the sole name key, "slackhelper" fails here but passes in the other modes;
    // "slack" passes in all of them.
    if (strict) {
        return entitlements.contains(key) || nameKeys.contains(key) || containsAny(containedKeys);
    }
    return containsAny(entitlements) || containsAny(nameKeys) || containsAny(containedKeys);
}

// Expects text that is already normalised, as the keys are. Skip rules, closed folders and shared
// folders are not considered, so a match does not mean that a search would report the entry.
bool AppPathFinder::matchesApp(const QString& normalizedName) const
{
    return matcher_.matches(normalizedName);
}

QFuture<QSet<QString>> AppPathFinder::search() const
{
    return start({});
}

void AppPathFinder::findPathsAsync(Completion completion) const
{
    // Dropping the returned future does not cancel the search, because the queued tasks hold the
    // Search object themselves.
    start(std::move(completion));
}

QFuture<QSet<QString>> AppPathFinder::start(Completion completion) const
{
    // Each queued task captures this pointer, so the object lives until the last one has run,
    // whatever the caller does with the future.
    auto search = std::make_shared<Search>();
    search->appInfo = appInfo_;
    search->keys = keys_;
    search->matcher = matcher_;
    search->catalog = catalog_;
    search->completion = std::move(completion);
    search->homeLibrary = Places::locate(QStringLiteral("~/Library"), Locations::home());
    search->systemLibrary = Places::locate(QStringLiteral("/Library"));
    for (const std::optional<QString>& library : {search->homeLibrary, search->systemLibrary}) {
        if (library)
            search->libraryRoots.insert(Paths::standardize(*library));
    }
    for (const QString& fixed : fixedCatalog_) {
        if (!fixed.startsWith(QLatin1Char('/')))
            continue;
        // Climbs to the root: "/a/b" adds "/a/b", "/a" and "/". The break ends the loop at "/"
        // whatever its own parent is given as.
        for (QString folder = Paths::standardize(fixed); !folder.isEmpty();) {
            search->sharedFolders.insert(folder);
            if (folder == QLatin1String("/"))
                break;
            folder = Paths::deletingLastComponent(folder);
        }
    }
    for (const QString& folder : closedFolders_)
        search->closedFolders.insert(Paths::standardize(folder));
    // Adds these folders alone, unlike the fixed catalog above, whose parents are added too.
    for (const QString& folder : sharedFolders_)
        search->sharedFolders.insert(Paths::standardize(folder));
    // The application's own path is a result without any match. No task has started, so no lock is
    // needed, and a walk that meets this path will not enter it.
    if (appInfo_.removable)
        search->collected.insert(appInfo_.path);
    search->promise.start();
    QFuture<QSet<QString>> future = search->promise.future();

    // Set in full before the first task is queued. If it were counted up in the loop, a quick
    // first walk could bring it to 0 and finish the search while others had yet to start.
    search->pending = catalog_.size();
    // With no walks nothing would call finish() and the future would never complete. It still goes
    // through the pool, so the caller does not wait for the container and autostart lookups.
    if (catalog_.isEmpty()) {
        ThreadHandoff::start(walkPool(), [search] { search->finish(); });
        return future;
    }
    for (const QString& path : catalog_) {
        ThreadHandoff::start(walkPool(), [search, path] {
            search->processLocation(path);
            search->walkFinished();
        });
    }
    return future;
}

QSet<QString> AppPathFinder::filterSubpaths(const QSet<QString>& paths)
{
    QStringList sorted;
    sorted.reserve(paths.size());
    for (const QString& path : paths)
        sorted.append(Paths::standardize(path));
    // A folder's path is a prefix of the paths below it, so it sorts ahead of them and is normally
    // kept before they are tested.
    std::stable_sort(sorted.begin(), sorted.end());
    QStringList kept;
    for (const QString& path : std::as_const(sorted)) {
        // Nesting is tested both ways, so the outcome does not hang on the sort order. For "/a",
        // "/a/b" and "/c", the second is dropped as lying inside "/a" and two paths remain.
        kept.removeIf([&](const QString& other) { return Paths::isInside(other, path); });
        const bool inside =
            std::any_of(kept.begin(), kept.end(), [&](const QString& other) { return Paths::isInside(path, other); });
        if (!inside)
            kept.append(path);
    }
    // A single remaining path that contains ".Trash" counts as nothing found; next to other
    // results such a path stays in the set.
    if (kept.size() == 1 && kept.constFirst().contains(QStringLiteral(".Trash")))
        return {};
    return QSet<QString>(kept.begin(), kept.end());
}
