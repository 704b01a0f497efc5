/*
 * Finds the system's traces, measures them and clears them, as jobs on one serial executor. Each
 * public call only queues a lambda that holds its own share of the constant Work, where the real
 * steps live. A scan gathers candidate paths into one draft per kind, drops the drafts the guard
 * refuses, measures the rest in a single call and hands the sizes back by position. A clear takes
 * the items of such a scan, picks the way of clearing from the kind, and asks the guard again
 * before files are moved.
 */
#include "services/SystemPrivacyService/SystemPrivacyService.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/CleanupGuard.h"
#include "logic/utilities/FileSizeCalculator.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/TrashMove.h"
#include "platform/ByteCountFormatter.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/Preferences.h"
#include "platform/SystemWords.h"

namespace {

const QString clearSource = QStringLiteral("clear(items:)");
const QString qlmanagePath = QStringLiteral("/usr/bin/qlmanage");
// The reset judges the tool by how it ended and does not read its output, so text past this limit
// can be dropped.
constexpr qsizetype qlmanageOutputCap = 64 * 1024;

QString under(const QString& folder, const QString& relative)
{
    return folder + QLatin1Char('/') + relative;
}

}  // namespace

SystemPrivacyService::SystemPrivacyService() : SystemPrivacyService(Options{}) {}

// Null pointers and an empty exclusion provider are replaced here, once, so the work never tests
// for them. An empty cache folder provider stays empty and is tested in quickLookCacheDir(). The
// braced values fill Work by position and must follow the order of its fields.
SystemPrivacyService::SystemPrivacyService(Options options)
    : work_(std::make_shared<const Work>(Work{
          options.files ? *options.files : FileOperations::standard(),
          options.logger ? *options.logger : Logger::shared(),
          options.clipboard ? *options.clipboard : Clipboard::standard(),
          options.exclusions ? std::move(options.exclusions) : ExclusionProvider(&storedExclusions),
          std::move(options.userCacheFolder),
          options.qlmanageTimeout,
          options.grace,
      })),
      executor_(QStringLiteral("SystemPrivacyService"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
}

SystemPrivacyService::~SystemPrivacyService() = default;

QStringList SystemPrivacyService::storedExclusions()
{
    return CleanupExclusions::storedPaths(Preferences::standard());
}

// The clipboard's draft carries no paths, so nothing is measured for it; a dash stands where a
// size of zero would mislead.
QString SystemPrivacyService::formattedSize(const SystemPrivacyItem& item)
{
    if (item.kind == SystemPrivacyItem::Kind::clipboard)
        return QStringLiteral("\u2014");
    return ByteCountFormatter::string(item.size);
}

QFuture<QList<SystemPrivacyItem>> SystemPrivacyService::scan()
{
    // The shared pointer is copied into the lambda in place of `this`, so the job keeps its Work
    // alive even when the service goes away first.
    return executor_.run([work = work_](const CancelToken& cancel) { return work->scanNow(cancel); });
}

QFuture<SystemPrivacyService::ClearOutcome> SystemPrivacyService::clear(QList<SystemPrivacyItem> items)
{
    return executor_.run(
        [work = work_, items](const CancelToken& cancel) { return work->clearNow(items, cancel); });
}

// Lists the entries inside the shared list folder, not the folder itself, so clearing empties it
// and leaves it standing. Existence is not checked here for the single file added at the end;
// appendIfPresent() filters the result.
QStringList SystemPrivacyService::Work::recentItemsPaths(const QString& home) const
{
    QStringList paths;
    if (const std::optional<QString> sharedFileList =
            Places::locate(QStringLiteral("~/Library/Application Support/com.apple.sharedfilelist"), home)) {
        for (const QString& name : files_.entriesOrNone(*sharedFileList))
            paths.append(under(*sharedFileList, name));
    }
    // The desktop's list of recently used files takes the place of the list of
    // recent items.
    paths += Places::locateAll({QStringLiteral("~/Library/Preferences/com.apple.recentitems.plist")}, home);
    return paths;
}

// One path for each entry of the folder, so that the folder itself stays. Without a place for it
// on this platform the list is empty and the scan makes no such item.
QStringList SystemPrivacyService::Work::savedAppStatePaths(const QString& home) const
{
    const std::optional<QString> folder = Places::locate(QStringLiteral("~/Library/Saved Application State"), home);
    QStringList paths;
    for (const QString& name : folder ? files_.entriesOrNone(*folder) : QStringList())
        paths.append(under(*folder, name));
    return paths;
}

QStringList SystemPrivacyService::shellHistoryPaths(const QString& home)
{
    return Places::historyFiles(home);
}

// The database comes with its SQLite side files: the "-wal" log can hold committed rows not yet
// written to the main file, so moving the database alone could leave history behind. The side
// files may be absent, which the caller's filter handles.
QStringList SystemPrivacyService::quarantinePaths(const QString& home)
{
    const std::optional<QString> database =
        Places::locate(QStringLiteral("~/Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2"), home);
    if (!database)
        return {};
    return {*database, *database + QStringLiteral("-wal"), *database + QStringLiteral("-shm")};
}

std::optional<QString> SystemPrivacyService::Work::quickLookCacheDir() const
{
    if (!userCacheFolder_)
        return std::nullopt;
    const std::optional<QString> folder = userCacheFolder_();
    // An empty folder would otherwise produce a path directly under the root directory.
    if (!folder || folder->isEmpty())
        return std::nullopt;
    return under(*folder, QStringLiteral("com.apple.QuickLook.thumbnailcache"));
}

// Adds a draft only when at least one candidate exists, and only with those that do. With a
// database and its "-wal" file present but no "-shm", the draft has two paths; with none of the
// three, the kind does not appear in the scan.
void SystemPrivacyService::appendIfPresent(QList<Draft>& drafts, SystemPrivacyItem::Kind kind,
                                           const QStringList& candidates)
{
    QStringList kept;
    for (const QString& candidate : candidates) {
        if (Paths::exists(candidate))
            kept.append(candidate);
    }
    if (!kept.isEmpty())
        drafts.append({kind, kept});
}

void SystemPrivacyService::Work::appendQuickLook(QList<Draft>& drafts, const QString& home) const
{
    QStringList paths;
    if (PlatformLayout::isDesktop()) {
        // The desktop's thumbnail caches, which are cleared by moving them.
        for (const QString& folder : Places::thumbnailCacheFolders(home))
            if (Paths::exists(folder))
                paths.append(folder);
    } else if (const std::optional<QString> folder = quickLookCacheDir(); folder && Paths::exists(*folder)) {
        paths.append(*folder);
    }
    // Appended even when no folder was found, unlike the kinds that go through appendIfPresent():
    // the item is offered on every platform, and the tool's reset does not need the path. The
    // paths serve the guard and the measuring.
    drafts.append({SystemPrivacyItem::Kind::quickLookCache, paths});
}

QList<SystemPrivacyItem> SystemPrivacyService::Work::scanNow(const CancelToken& cancel) const
{
    using Kind = SystemPrivacyItem::Kind;
    // Read once, so that the places and the guard's checks of one scan refer to the same home
    // folder.
    const QString home = Home::path();
    QList<Draft> drafts;
    appendIfPresent(drafts, Kind::recentItems, recentItemsPaths(home));
    appendQuickLook(drafts, home);
    appendIfPresent(drafts, Kind::savedAppState, savedAppStatePaths(home));
    appendIfPresent(drafts, Kind::shellHistory, shellHistoryPaths(home));
    appendIfPresent(drafts, Kind::quarantineHistory, quarantinePaths(home));
    drafts.append({Kind::clipboard, {}});

    // Refused items are dropped before anything is measured.
    const QStringList exclusions = exclusions_();
    // `all` is the paths of `kept` joined in the same order. The loop that hands out the sizes
    // relies on this, so both must grow together.
    QList<Draft> kept;
    QStringList all;
    for (const Draft& draft : drafts) {
        // The guard gives one answer for the whole draft; a refusal removes the kind from the
        // scan, not just a single path.
        if (!CleanupGuard::allows(draft.paths, exclusions, home))
            continue;
        kept.append(draft);
        all += draft.paths;
    }
    // One call, so every folder is walked side by side.
    const QList<std::optional<qint64>> sizes = FileSizeCalculator::sizes(all, cancel);

    QList<SystemPrivacyItem> items;
    // Runs on across the drafts and is never reset. If the kept drafts have 2, 0 and 3 paths, they
    // take sizes 0 to 1, none, and 2 to 4. A path without a size counts as zero.
    qsizetype next = 0;
    for (const Draft& draft : kept) {
        SystemPrivacyItem item;
        // A new id on every scan; the outcome of a clear names items by it, so ids are only
        // comparable within the same scan's items.
        item.id = QUuid::createUuid();
        item.kind = draft.kind;
        item.displayName = SystemWords::tr(SystemPrivacyKinds::displayNameKey(draft.kind));
        item.detail = SystemWords::tr(SystemPrivacyKinds::detailKey(draft.kind));
        item.paths = draft.paths;
        for (qsizetype i = 0; i < draft.paths.size(); ++i)
            item.size += sizes.value(next++).value_or(0);
        item.logsOutOrDisrupts = SystemPrivacyKinds::logsOutOrDisrupts(draft.kind);
        item.isSelected = false;
        items.append(item);
    }
    return items;
}

// Each item handled ends up in exactly one of the cleared, failed or protected lists. Items not
// reached because of a cancel are in none of them.
SystemPrivacyService::ClearOutcome SystemPrivacyService::Work::clearNow(const QList<SystemPrivacyItem>& items,
                                                                        const CancelToken& cancel) const
{
    const QString home = Home::path();
    ClearOutcome outcome;
    const auto trashItem = [&](const SystemPrivacyItem& item) {
        // Read again for each item, as the exclusions may have changed since the scan or while
        // earlier items were being moved.
        const QStringList exclusions = exclusions_();
        if (!CleanupGuard::allows(item.paths, exclusions, home)) {
            outcome.protectedIDs.append(item.id);
            logger_.log(QStringLiteral("Refusing to clear protected item: ") + item.displayName, LogLevel::warning,
                        clearSource);
            return;
        }
        // The freed bytes grow path by path inside the call, so a failed item can still add to
        // them. If files of 4, 2 and 1 MB are tried and the second fails, 5 MB are counted and the
        // item is listed as failed.
        if (trashPaths(item.paths, outcome.freedBytes, home, cancel))
            outcome.clearedIDs.append(item.id);
        else
            outcome.failedIDs.append(item.id);
    };
    for (const SystemPrivacyItem& item : items) {
        // Stopped between items: what was moved is in the Trash, the rest
        // stays where it is.
        if (cancel.isCancelled())
            break;
        switch (item.kind) {
        case SystemPrivacyItem::Kind::clipboard:
            clipboard_.clear();
            outcome.clearedIDs.append(item.id);
            logger_.log(QStringLiteral("Cleared clipboard contents"), LogLevel::info, clearSource);
            break;
        case SystemPrivacyItem::Kind::quickLookCache:
            // The desktop's thumbnail caches are folders like any other trace.
            if (PlatformLayout::isDesktop()) {
                trashItem(item);
                break;
            }
            if (resetQuickLookCache(cancel)) {
                outcome.clearedIDs.append(item.id);
                // The tool's result gives no figure of what it removed, so the size from the scan
                // is used.
                outcome.freedBytes += item.size;
                logger_.log(QStringLiteral("Reset QuickLook thumbnail cache"), LogLevel::info, clearSource);
            } else {
                outcome.failedIDs.append(item.id);
            }
            break;
        default:
            trashItem(item);
            break;
        }
    }
    return outcome;
}

// Tries every path even after a failure, so one stubborn file does not keep the others from being
// moved. The result is true when none failed, which includes an empty list.
bool SystemPrivacyService::Work::trashPaths(const QStringList& paths, qint64& freed, const QString& home,
                                            const CancelToken& cancel) const
{
    bool allDone = true;
    for (const QString& path : paths) {
        // Measured before the move, since afterwards nothing is left at this path. A missing size
        // counts as zero and does not hold back the move.
        const qint64 size = FileSizeCalculator::size(path, cancel).value_or(0);
        const TrashMove::Outcome moved = TrashMove::moveToTrash(path, home, files_);
        switch (moved.result) {
        case TrashMove::Result::moved:
            freed += size;
            break;
        // The trace is gone as wanted, so this is no failure, but no bytes are credited to this
        // clear.
        case TrashMove::Result::alreadyGone:
            break;
        case TrashMove::Result::failed:
            logger_.log(QStringLiteral("System privacy clear failed for ") + path + QStringLiteral(": ") +
                            (moved.error ? moved.error->description : QString()),
                        LogLevel::error, QStringLiteral("trashPaths(_:freed:)"));
            allDone = false;
            break;
        }
    }
    return allDone;
}

// Blocks the executor's thread until the tool ends, reaches its time-out or is cancelled; the
// token lets the executor's shutdown reach the running process.
bool SystemPrivacyService::Work::resetQuickLookCache(const CancelToken& cancel) const
{
    const ChildProcess::Result result = ChildProcess::Command::systemTool(qlmanagePath)
                                            .arguments({QStringLiteral("-r"), QStringLiteral("cache")})
                                            .input({})
                                            .timeout(qlmanageTimeout_)
                                            .outputLimit(qlmanageOutputCap, ChildProcess::Overflow::isDropped)
                                            .cancel(cancel)
                                            .grace(grace_)
                                            .run();
    // Tested first because a tool that never started has no meaningful exit status.
    if (result.launchError != 0) {
        logger_.log(QStringLiteral("qlmanage -r cache failed to launch: ") +
                        ProcessLaunchError{result.launchError}.description(),
                    LogLevel::error, QStringLiteral("resetQuickLookCache()"));
        return false;
    }
    // A run stopped at its time-out fails like a non-zero status.
    return !result.timedOut && !result.cancelled && !result.abandoned && result.exited && !result.signalled &&
           result.status == 0;
}
