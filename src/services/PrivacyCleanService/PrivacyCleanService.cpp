/*
 * Works in two stages for a scan and one for a clear. A scan collects drafts of existing paths
 * browser by browser, drops the drafts the guard refuses, measures the rest together and only then
 * turns them into items. A clear relies on no memory of that scan: it takes the paths from the
 * items it is given and reads the home folder, the exclusions and the browser locks again. Both
 * are const methods of one shared Work object, so a run leaves nothing behind in memory for the
 * next.
 */
#include "services/PrivacyCleanService/PrivacyCleanService.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/CleanupGuard.h"
#include "logic/utilities/FileSizeCalculator.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/TrashMove.h"
#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/Preferences.h"

#include <QHash>

#include <algorithm>

namespace {

const QString clearSource = QStringLiteral("clear(items:)");

// Joins without tidying either side, so `folder` must come without a trailing slash. `relative`
// may itself have several parts, such as "Network/Cookies".
QString under(const QString& folder, const QString& relative)
{
    return folder + QLatin1Char('/') + relative;
}

// Every path of the drafts, in order, and the sums back per draft.
template <typename Draft>
QList<qint64> measuredSums(const QList<Draft>& drafts, const CancelToken& cancel)
{
    // The drafts' paths are laid end to end here, and the loop below cuts the sizes up again by
    // each draft's path count. Both loops must therefore go through the drafts in the same order.
    QStringList all;
    for (const Draft& draft : drafts)
        all += draft.paths;
    // One call, so the folders of every item are walked side by side.
    const QList<std::optional<qint64>> sizes = FileSizeCalculator::sizes(all, cancel);
    QList<qint64> sums;
    // Runs on across drafts and is not reset: with drafts of two and three paths, the first sums
    // sizes 0 and 1, the second sizes 2 to 4.
    qsizetype next = 0;
    for (const Draft& draft : drafts) {
        qint64 sum = 0;
        // A path without a size counts as 0, and so does an index past the end of the list, since
        // value() then gives an empty optional.
        for (qsizetype i = 0; i < draft.paths.size(); ++i)
            sum += sizes.value(next++).value_or(0);
        sums.append(sum);
    }
    // Holds one sum per draft, 0 for a draft without sizes; scanNow indexes it by draft position.
    return sums;
}

}  // namespace

PrivacyCleanService::PrivacyCleanService() : PrivacyCleanService(Options{}) {}

// The Work object is complete before the executor exists, so no run can see it half built. The
// host lambda is called on the spot, which is why it may hold `options` by reference.
PrivacyCleanService::PrivacyCleanService(Options options)
    : work_(std::make_shared<const Work>(Work{
          options.files ? *options.files : FileOperations::standard(),
          options.logger ? *options.logger : Logger::shared(),
          options.exclusions ? std::move(options.exclusions) : ExclusionProvider(&storedExclusions),
          [&options] {
              // Only the name can be replaced; the folder of live processes stays the one that
              // current() found.
              BrowserProfileLock::Host host = BrowserProfileLock::Host::current();
              if (!options.hostName.isEmpty())
                  host.name = options.hostName;
              return host;
          }(),
      })),
      executor_(QStringLiteral("PrivacyCleanService"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
}

PrivacyCleanService::~PrivacyCleanService() = default;

// Reads the list at each call, and scanNow and clearNow each call their provider once per run, so
// one run applies one list to all its paths.
QStringList PrivacyCleanService::storedExclusions()
{
    return CleanupExclusions::storedPaths(Preferences::standard());
}

QFuture<QList<PrivacyItem>> PrivacyCleanService::scan()
{
    // The lambda copies the shared pointer and does not capture `this`, so Work stays alive even
    // when the service is destroyed during the run.
    return executor_.run([work = work_](const CancelToken& cancel) { return work->scanNow(cancel); });
}

QFuture<PrivacyCleanService::ClearOutcome> PrivacyCleanService::clear(QList<PrivacyItem> items)
{
    // The run keeps its own copy of the list, so what the caller does with its items afterwards
    // does not reach the clearing.
    return executor_.run(
        [work = work_, items](const CancelToken& cancel) { return work->clearNow(items, cancel); });
}

void PrivacyCleanService::appendItem(QList<Draft>& drafts, PrivacyItem::Browser browser, PrivacyItem::Kind kind,
                                     const QStringList& candidates)
{
    // Filtering here keeps absent files out of the items: if History.db and History.db-wal exist
    // but History.db-shm does not, the draft has two paths.
    QStringList kept;
    for (const QString& candidate : candidates) {
        if (Paths::exists(candidate))
            kept.append(candidate);
    }
    if (!kept.isEmpty())
        drafts.append({browser, kind, kept});
}

void PrivacyCleanService::Work::safariItems(const QString& home, QList<Draft>& drafts) const
{
    // Both places must be known for Safari to be considered, but only one of the two folders has
    // to exist.
    const std::optional<QString> safariFolder = Places::locate(QStringLiteral("~/Library/Safari"), home);
    const std::optional<QString> cachesFolder = Places::locate(QStringLiteral("~/Library/Caches/com.apple.Safari"), home);
    if (!safariFolder || !cachesFolder)
        return;  // no Safari on this system
    const QString& safari = *safariFolder;
    const QString& caches = *cachesFolder;
    if (!Paths::exists(safari) && !Paths::exists(caches))
        return;
    using Kind = PrivacyItem::Kind;
    const auto browser = PrivacyItem::Browser::safari;
    // The container's caches join the same item; when locateAll finds no place for them, the list
    // is just the one folder.
    appendItem(drafts, browser, Kind::caches,
               QStringList{caches} +
                   Places::locateAll({QStringLiteral("~/Library/Containers/com.apple.Safari/Data/Library/Caches")}, home));
    // The -wal and -shm files belong to the SQLite database beside them. The -wal file can hold
    // history not yet written into History.db, so the three go together as one item.
    appendItem(drafts, browser, Kind::history,
               {under(safari, QStringLiteral("History.db")), under(safari, QStringLiteral("History.db-wal")),
                under(safari, QStringLiteral("History.db-shm"))});
    appendItem(drafts, browser, Kind::downloads, {under(safari, QStringLiteral("Downloads.plist"))});
}

QList<PrivacyCleanService::ChromiumLayout> PrivacyCleanService::chromiumLayouts(const QString& home)
{
    using Browser = PrivacyItem::Browser;
    // The row order becomes the order of these browsers in a scan. Each browser has a single row,
    // which isRunning relies on when it answers from the first match.
    const struct {
        Browser browser;
        const char* userData;
        const char* cache;
    } places[] = {
        {Browser::chrome, "~/Library/Application Support/Google/Chrome", "~/Library/Caches/Google/Chrome"},
        {Browser::chromium, "~/Library/Application Support/Chromium", "~/Library/Caches/Chromium"},
        {Browser::edge, "~/Library/Application Support/Microsoft Edge", "~/Library/Caches/Microsoft Edge"},
        {Browser::brave, "~/Library/Application Support/BraveSoftware/Brave-Browser",
         "~/Library/Caches/BraveSoftware/Brave-Browser"},
        {Browser::arc, "~/Library/Application Support/Arc/User Data", "~/Library/Caches/Arc"},
    };
    // A browser whose user data has no place on this system is not looked for.
    QList<ChromiumLayout> layouts;
    for (const auto& place : places) {
        const std::optional<QString> userData = Places::locate(QString::fromUtf8(place.userData), home);
        if (!userData)
            continue;
        // A missing cache place does not drop the browser: its layout then has an empty extra list
        // and the profiles are still searched.
        layouts.append({place.browser, *userData, Places::locateAll({QString::fromUtf8(place.cache)}, home)});
    }
    return layouts;
}

QStringList PrivacyCleanService::Work::chromiumProfiles(const QString& userData) const
{
    QStringList profiles;
    for (const QString& name : files_.entriesOrNone(userData)) {
        // The space in the prefix matters: "Profile 2" is taken, while "Profiles" or "Guest
        // Profile" is passed over.
        if (name != QLatin1String("Default") && !name.startsWith(QLatin1String("Profile ")))
            continue;
        const QString path = under(userData, name);
        if (Paths::isDirectory(path))
            profiles.append(path);
    }
    return profiles;
}

void PrivacyCleanService::Work::chromiumItems(const ChromiumLayout& layout, QList<Draft>& drafts) const
{
    if (!Paths::exists(layout.userData))
        return;
    // Without a profile the browser gets no draft at all, not even for caches outside the
    // user-data folder.
    const QStringList profiles = chromiumProfiles(layout.userData);
    if (profiles.isEmpty())
        return;
    static const QStringList cacheNames{QStringLiteral("Cache"), QStringLiteral("Code Cache"),
                                        QStringLiteral("GPUCache"), QStringLiteral("Service Worker/CacheStorage")};
    // The cookie database is looked for both in the profile itself and in its Network folder, and
    // appendItem keeps whichever exist. The journal is SQLite's rollback file and goes with its
    // database.
    static const QStringList cookieNames{QStringLiteral("Cookies"), QStringLiteral("Cookies-journal"),
                                         QStringLiteral("Network/Cookies"), QStringLiteral("Network/Cookies-journal")};
    static const QStringList historyNames{QStringLiteral("History"), QStringLiteral("History-journal")};
    static const QStringList sessionNames{QStringLiteral("Sessions"),        QStringLiteral("Session Storage"),
                                          QStringLiteral("Current Session"), QStringLiteral("Current Tabs"),
                                          QStringLiteral("Last Session"),    QStringLiteral("Last Tabs")};
    // Starts from the caches outside the user data, so these and the profiles' own end up in one
    // item. Two profiles add eight candidates, four names each.
    QStringList caches = layout.extraCaches;
    QStringList cookies;
    QStringList history;
    QStringList sessions;
    // Collects by kind across profiles, not by profile; this is what limits the browser to one
    // item per kind.
    for (const QString& profile : profiles) {
        for (const QString& name : cacheNames)
            caches.append(under(profile, name));
        for (const QString& name : cookieNames)
            cookies.append(under(profile, name));
        for (const QString& name : historyNames)
            history.append(under(profile, name));
        for (const QString& name : sessionNames)
            sessions.append(under(profile, name));
    }
    using Kind = PrivacyItem::Kind;
    appendItem(drafts, layout.browser, Kind::caches, caches);
    appendItem(drafts, layout.browser, Kind::cookies, cookies);
    appendItem(drafts, layout.browser, Kind::history, history);
    appendItem(drafts, layout.browser, Kind::sessions, sessions);
}

// Used for both listing and the lock check, so the two look at the same profiles.
std::optional<QString> PrivacyCleanService::firefoxProfilesFolder(const QString& home)
{
    return Places::locate(QStringLiteral("~/Library/Application Support/Firefox/Profiles"), home);
}

// Takes every folder whatever its name, since Firefox profile folders have no fixed names.
QStringList PrivacyCleanService::Work::firefoxProfiles(const QString& profilesFolder) const
{
    QStringList profiles;
    for (const QString& name : files_.entriesOrNone(profilesFolder)) {
        const QString path = under(profilesFolder, name);
        if (Paths::isDirectory(path))
            profiles.append(path);
    }
    return profiles;
}

// Reads the locks afresh at each call and stores nothing, so the answer holds only for the moment
// it is given.
bool PrivacyCleanService::Work::isRunning(PrivacyItem::Browser browser, const QString& home) const
{
    if (browser == PrivacyItem::Browser::firefox) {
        const std::optional<QString> profilesFolder = firefoxProfilesFolder(home);
        if (!profilesFolder)
            return false;
        const QStringList profiles = firefoxProfiles(*profilesFolder);
        // One profile in use is enough to count the whole browser as running, because an item
        // spans all profiles. With no profiles the answer is false.
        return std::any_of(profiles.cbegin(), profiles.cend(), [this](const QString& profile) {
            return BrowserProfileLock::firefoxInUse(profile, host_);
        });
    }
    // The Chromium family keeps one lock for all the profiles of a user-data folder.
    for (const ChromiumLayout& layout : chromiumLayouts(home)) {
        if (layout.browser == browser)
            return BrowserProfileLock::chromiumInUse(layout.userData, host_);
    }
    // Safari has no layout and ends here, as does a Chromium browser whose user data has no place;
    // both count as not running.
    return false;
}

// Drafts caches, cookies and sessions; no history draft is made for Firefox.
void PrivacyCleanService::Work::firefoxItems(const QString& home, QList<Draft>& drafts) const
{
    const std::optional<QString> profilesPlace = firefoxProfilesFolder(home);
    if (!profilesPlace || !Paths::exists(*profilesPlace))
        return;
    const QStringList profiles = firefoxProfiles(*profilesPlace);
    if (profiles.isEmpty())
        return;
    QStringList caches;
    QStringList cookies;
    QStringList sessions;
    for (const QString& profile : profiles) {
        caches << under(profile, QStringLiteral("cache2")) << under(profile, QStringLiteral("startupCache"));
        // As with Safari's history, the -wal file may hold cookies not yet in the database, so all
        // three files belong to the item.
        cookies << under(profile, QStringLiteral("cookies.sqlite")) << under(profile, QStringLiteral("cookies.sqlite-wal"))
                << under(profile, QStringLiteral("cookies.sqlite-shm"));
        sessions << under(profile, QStringLiteral("sessionstore.jsonlz4"))
                 << under(profile, QStringLiteral("sessionstore-backups"));
    }
    // The profiles' caches outside the profiles need not match a profile's name.
    const QString cacheProfiles =
        Places::locate(QStringLiteral("~/Library/Caches/Firefox/Profiles"), home).value_or(QString());
    // An empty folder name means there is no such place. It must not be listed or joined, as
    // under() would then make paths that start at the root.
    for (const QString& name : cacheProfiles.isEmpty() ? QStringList() : files_.entriesOrNone(cacheProfiles)) {
        const QString path = under(cacheProfiles, name);
        if (Paths::isDirectory(path))
            caches << under(path, QStringLiteral("cache2")) << under(path, QStringLiteral("startupCache"));
    }
    using Kind = PrivacyItem::Kind;
    const auto browser = PrivacyItem::Browser::firefox;
    appendItem(drafts, browser, Kind::caches, caches);
    appendItem(drafts, browser, Kind::cookies, cookies);
    appendItem(drafts, browser, Kind::sessions, sessions);
}

QList<PrivacyItem> PrivacyCleanService::Work::scanNow(const CancelToken& cancel) const
{
    const QString home = Home::path();
    QList<Draft> drafts;
    safariItems(home, drafts);
    for (const ChromiumLayout& layout : chromiumLayouts(home))
        chromiumItems(layout, drafts);
    firefoxItems(home, drafts);

    // Refused items are dropped before anything is measured: they would not
    // be shown, so their folders are not walked.
    const QStringList exclusions = exclusions_();
    QList<Draft> kept;
    for (const Draft& draft : drafts) {
        // One refused path is enough: if History.db is excluded, its -wal and -shm files disappear
        // from the scan with it.
        const bool refused = std::any_of(draft.paths.cbegin(), draft.paths.cend(), [&](const QString& path) {
            return CleanupGuard::refusal(path, exclusions, home).has_value();
        });
        if (!refused)
            kept.append(draft);
    }

    // sums.at(i) belongs to kept.at(i), so `kept` must not change from here on. The token goes to
    // the measuring alone; the other steps run through.
    const QList<qint64> sums = measuredSums(kept, cancel);
    // Asked once per browser, so its locks are not read again for each kind and all its items in
    // one scan agree.
    QHash<PrivacyItem::Browser, bool> running;
    for (const Draft& draft : kept) {
        if (!running.contains(draft.browser))
            running.insert(draft.browser, isRunning(draft.browser, home));
    }
    QList<PrivacyItem> items;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Draft& draft = kept.at(i);
        PrivacyItem item;
        // New at every scan: the same browser and kind get a different id next time, so an id
        // cannot link items of two scans.
        item.id = QUuid::createUuid();
        item.browser = draft.browser;
        item.kind = draft.kind;
        item.displayName = PrivacyKinds::displayName(draft.kind);
        item.paths = draft.paths;
        item.size = sums.at(i);
        item.logsOut = PrivacyKinds::logsOut(draft.kind);
        item.browserRunning = running.value(draft.browser);
        // Nothing is preselected.
        item.isSelected = false;
        items.append(item);
    }
    return items;
}

PrivacyCleanService::ClearOutcome PrivacyCleanService::Work::clearNow(const QList<PrivacyItem>& items,
                                                                      const CancelToken& cancel) const
{
    const QString home = Home::path();
    const QStringList exclusions = exclusions_();
    ClearOutcome outcome;
    // Each path of an item that is reached ends in one of the outcome's four lists: in use,
    // protected, cleared or failed. After a cancel, the paths of the remaining items are in none
    // of them.
    for (const PrivacyItem& item : items) {
        // Stopped between items: what was moved is in the Trash, the rest
        // stays where it is.
        if (cancel.isCancelled())
            break;
        // A running browser keeps writing to what would be moved: its data
        // stay until it quits.
        if (isRunning(item.browser, home)) {
            // The lock is read for each item, so a browser started halfway through a clear still
            // keeps its later items in place.
            for (const QString& path : item.paths) {
                logger_.log(QStringLiteral("Leaving data of running ") + PrivacyBrowsers::displayName(item.browser) +
                                QStringLiteral(" in place: ") + path,
                            LogLevel::info, clearSource);
                outcome.inUseURLs.append(path);
            }
            continue;
        }
        for (const QString& path : item.paths) {
            if (const std::optional<CleanupGuard::Refusal> refusal = CleanupGuard::refusal(path, exclusions, home)) {
                logger_.log(QStringLiteral("Refusing to remove protected path (") +
                                CleanupGuard::Refusals::name(*refusal) + QStringLiteral("): ") + path,
                            LogLevel::warning, clearSource);
                outcome.protectedURLs.append(path);
                // Only this path is left out, unlike in a scan, where a refusal drops the whole
                // item; the item's other paths are still tried.
                continue;
            }
            // Must be measured before the move, since afterwards nothing is left at the path. An
            // unknown size counts as 0, so freedBytes may be too low.
            const qint64 size = FileSizeCalculator::size(path, cancel).value_or(0);
            const TrashMove::Outcome moved = TrashMove::moveToTrash(path, home, files_);
            switch (moved.result) {
            case TrashMove::Result::moved:
                outcome.clearedURLs.append(path);
                outcome.freedBytes += size;
                break;
            case TrashMove::Result::alreadyGone:
                // The path is gone as asked, so it counts as cleared but frees nothing: one file
                // of 4096 bytes moved and one already gone give two cleared paths and 4096 freed
                // bytes.
                outcome.clearedURLs.append(path);
                break;
            case TrashMove::Result::failed:
                logger_.log(QStringLiteral("Privacy clear failed for ") + path + QStringLiteral(": ") +
                                (moved.error ? moved.error->description : QString()),
                            LogLevel::error, clearSource);
                // A failure is recorded and the loop goes on, so one path that cannot be moved
                // does not hold up the rest.
                outcome.failedURLs.append(path);
                break;
            }
        }
    }
    return outcome;
}
