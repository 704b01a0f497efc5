#include "services/CleaningEngine/CleaningEngine.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/FileProtection.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "models/Localizable.h"
#include "platform/OpenFiles.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemRoot.h"
#include "platform/Trash.h"

#include <algorithm>
#include <chrono>

namespace {

const char kCleanItemsSource[] = "cleanItems(_:progressHandler:)";

// A removal in progress reads the clock for its reports only every so many files.
constexpr qint64 kFilesBetweenClockReads = 16;

}  // namespace

CleaningEngine::CleaningEngine(const QString& homeDirectory) : CleaningEngine(homeDirectory, Options()) {}

CleaningEngine::CleaningEngine(const QString& homeDirectory, Options options)
    : home_(Paths::resolvingSymlinks(homeDirectory)),
      writtenHome_(Paths::standardize(homeDirectory)),
      files_(options.files ? *options.files : FileOperations::standard()),
      preferences_(options.preferences ? *options.preferences : Preferences::standard()),
      logger_(options.logger ? *options.logger : Logger::shared()),
      freeSpace_(std::move(options.freeSpace)),
      timeouts_(options.timeouts),
      grace_(options.grace),
      administrator_(options.administratorRunner ? *options.administratorRunner
                                                 : AdministratorScriptRunner::standard()),
      removalHelper_(options.removalHelper.isEmpty() ? defaultRemovalHelper() : options.removalHelper),
      user_(options.user),
      singleFileRoots_(options.singleFileRoots),
      progressInterval_(options.progressInterval),
      executor_(QStringLiteral("CleaningEngine"))
{
}

CleaningEngine::~CleaningEngine()
{
    stop_.request_stop();
}

void CleaningEngine::log(const QString& message, LogLevel level, const char* source) const
{
    logger_.log(message, level, QString::fromLatin1(source));
}

QFuture<CleaningEngine::CleaningResult> CleaningEngine::cleanItems(QList<CleanableItem> items,
                                                                   ProgressHandler progress)
{
    return executor_.run([this, items = std::move(items), progress = std::move(progress)](const CancelToken&) {
        return runCleanItems(items, progress);
    });
}

CleaningEngine::CleaningResult CleaningEngine::runCleanItems(const QList<CleanableItem>& items,
                                                             const ProgressHandler& progress)
{
    CleaningResult result;
    // One copy for the whole call: a change made meanwhile does not apply.
    const QStringList exclusions = CleanupExclusions::storedPaths(preferences_);
    if (items.isEmpty())
        return result;
    // What processes hold open now: unlinking it frees nothing.
    const OpenFiles openFiles = OpenFiles::read(SystemRoot::resolve(QStringLiteral("/proc")));
    const qsizetype count = items.size();
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextReport = Clock::now() + progressInterval_;
    for (qsizetype i = 0; i < count; ++i) {
        const CleanableItem& item = items.at(i);
        // Within a long removal the share moves with what it unlinked, at
        // most once an interval: the item's scanned size is the whole, and
        // the item's end is reported only when it has ended.
        RemovalProgress within;
        if (progress && item.size > 0) {
            within = [&, i](const FileOperations::RemovalTally& tally) {
                if (tally.filesRemoved % kFilesBetweenClockReads != 0)
                    return;
                const Clock::time_point now = Clock::now();
                if (now < nextReport)
                    return;
                nextReport = now + progressInterval_;
                const double share = std::min(double(tally.bytesRemoved) / double(item.size), 1.0) * 0.99;
                progress((double(i) + share) / double(count));
            };
        }
        cleanOne(item, exclusions, openFiles, within, result);
        if (progress) {
            progress(double(i + 1) / double(count));
            nextReport = Clock::now() + progressInterval_;
        }
    }
    return result;
}

void CleaningEngine::cleanOne(const CleanableItem& item, const QStringList& exclusions, const OpenFiles& openFiles,
                              const RemovalProgress& within, CleaningResult& result)
{
    const QString& path = item.path;
    // A refusal: the text goes to the errors and, at warning level, to the log.
    const auto refuse = [&](const QString& text) {
        result.errors.append(text);
        log(text, LogLevel::warning, kCleanItemsSource);
    };
    const auto mergeOperation = [&](const OperationOutcome& outcome) {
        result.freedSpace += outcome.freed;
        if (outcome.handled) {
            result.itemsCleaned += 1;
            result.cleanedPaths.insert(path);
        }
        if (outcome.error)
            result.errors.append(*outcome.error);
    };

    if (CleanupExclusions::excludes(path, exclusions)) {
        result.errors.append(Localizable::tr("Excluded from cleanup: %1").arg(item.name));
        return;
    }

    switch (item.category) {
    case CleaningCategory::aiApps:
        if (!isSupportedAIAppPath(path)) {
            result.errors.append(Localizable::tr("Unsupported AI app cleanup path: %1").arg(path));
            return;
        }
        break;
    case CleaningCategory::purgeableSpace: {
        // Only the purgeable-space item (no path) runs the purge. The other
        // items of this category list local snapshots by name: they are shown
        // for information, and cleaning must neither purge for them again nor
        // report them as removed.
        if (const std::optional<QString> snapshot = item.localSnapshotName()) {
            refuse(Localizable::tr("Local snapshots are not removed by cleaning: %1").arg(*snapshot));
            return;
        }
        const qint64 freed = purgePurgeableSpace();
        result.freedSpace += freed;
        if (freed > 0)
            result.itemsCleaned += 1;
        result.cleanedPaths.insert(path);
        return;
    }
    case CleaningCategory::dockerCache:
        if (path.isEmpty()) {
            const DockerOutcome outcome = pruneDockerSystem();
            result.freedSpace += outcome.freed;
            if (outcome.freed > 0)
                result.itemsCleaned += 1;
            result.cleanedPaths.insert(path);
            if (outcome.error)
                result.errors.append(*outcome.error);
            return;
        }
        break;
    case CleaningCategory::universalBinaries:
        mergeOperation(thinUniversalBinaryItem(item));
        return;
    case CleaningCategory::languageFiles:
        mergeOperation(removeLanguageFileItem(item));
        return;
    default:
        break;
    }

    if (const std::optional<QString> identifier = item.simctlRuntimeIdentifier()) {
        mergeOperation(deleteSimulatorRuntime(*identifier, item.size));
        return;
    }

    // From here on the path names a file or folder. One that is not absolute
    // (or holds a NUL character) would be taken relative to the current
    // folder, or cut short on its way to the system: refused before anything
    // resolves it.
    const QString unsafeText = Localizable::tr("Skipped symlink or unsafe path: %1").arg(path);
    if (!path.startsWith(QLatin1Char('/')) || Paths::holdsNul(path)) {
        refuse(unsafeText);
        return;
    }
    if (hasUnexpectedSymlink(path)) {
        refuse(unsafeText);
        return;
    }

    // The checks judge the standardized path (".." taken away by text); the
    // removal acts on that same path, never on the raw text, where a ".."
    // behind a link would climb out of somewhere else.
    const QString target = Paths::standardize(path);
    if (!Paths::exists(target)) {
        result.cleanedPaths.insert(path);
        return;
    }

    const QString resolved = Paths::resolvingSymlinks(path);
    if (!isSafeToDelete(item, resolved, false)) {
        refuse(Localizable::tr("Skipped symlink or unsafe path: %1 -> %2").arg(path, resolved));
        return;
    }

    // Again, right before the removal.
    if (Paths::resolvingSymlinks(path) != resolved || hasUnexpectedSymlink(path)) {
        refuse(Localizable::tr("Aborting delete: path resolution changed between check and unlink for %1").arg(path));
        return;
    }

    removePath(item, target, resolved, openFiles, within, result);
}

void CleaningEngine::removePath(const CleanableItem& item, const QString& target, const QString& resolved,
                                const OpenFiles& openFiles, const RemovalProgress& within, CleaningResult& result)
{
    namespace Managed = XcodeBuildMCPDerivedDataSupport;
    std::optional<FileError> error;
    FileOperations::RemovalTally tally{&openFiles};
    tally.removed = within;
    if (Managed::isManagedDerivedDataPath(item.path, home_) || Managed::isManagedDerivedDataPath(resolved, home_)) {
        // Build data of an outside build tool goes to the Trash, under the
        // tool's lock where its layout has one.
        std::optional<Managed::LifecycleLock> lock;
        if (Managed::workspaceKey(resolved, home_)) {
            lock = Managed::acquireLifecycleLock(resolved, home_, files_);
            if (!lock) {
                const QString text =
                    Localizable::tr("Skipped XcodeBuildMCP DerivedData: lifecycle lock is unavailable: %1")
                        .arg(item.path);
                result.errors.append(text);
                log(text, LogLevel::warning, kCleanItemsSource);
                return;
            }
        }
        const Trash::MoveResult moved = Trash(home_, files_).moveToTrash(resolved);
        if (moved.ok() && !moved.trashedPath.isEmpty())
            result.trashedPaths.insert(moved.trashedPath);
        if (lock)
            Managed::releaseLifecycleLock(*lock, files_);
        error = moved.error;
    } else {
        // A large file goes as the one file it was found to be: a folder put
        // in its place since is not removed as a tree.
        error = item.category == CleaningCategory::largeFiles
                    ? files_.removeFileWithoutFollowingLinks(target, trustedLinks(), &tally)
                    : files_.removeItemWithoutFollowingLinks(target, trustedLinks(), &tally);
        if (!error)
            dropTrashRecord(target);
    }

    if (!error) {
        result.freedSpace += freedBy(item, tally.bytesNotFreed);
        result.itemsCleaned += 1;
        result.cleanedPaths.insert(item.path);
        return;
    }
    classifyFailure(item, target, *error, result);
}

qint64 CleaningEngine::freedBy(const CleanableItem& item, qint64 bytesNotFreed)
{
    return std::max<qint64>(0, item.size - std::max<qint64>(0, bytesNotFreed));
}

void CleaningEngine::dropTrashRecord(const QString& entry) const
{
    if (!PlatformLayout::isDesktop())
        return;
    if (const std::optional<QString> info = Trash::infoFileFor(entry, home_, user_))
        files_.removeFileWithoutFollowingLinks(*info, trustedLinks());
}

void CleaningEngine::classifyFailure(const CleanableItem& item, const QString& target, const FileError& error,
                                     CleaningResult& result)
{
    const QString& path = item.path;
    if (error.isPermissionFailure()) {
        if (item.category == CleaningCategory::aiApps) {
            // Data of AI apps is the user's own: never escalated.
            const QString text = Localizable::tr("AI app cleanup requires access as the current user: %1").arg(path);
            result.errors.append(text);
            log(text, LogLevel::warning, kCleanItemsSource);
        } else if (XcodeBuildMCPDerivedDataSupport::isManagedDerivedDataPath(path, home_)) {
            const QString text =
                Localizable::tr("Refusing administrator escalation for XcodeBuildMCP DerivedData: %1").arg(path);
            result.errors.append(text);
            log(text, LogLevel::warning, kCleanItemsSource);
        } else if (FileProtection::isProtectedFromDeletion(target)) {
            result.protectedPaths.insert(path);
            log(QStringLiteral("Skipping SIP-protected path: ") + path, LogLevel::info, kCleanItemsSource);
        } else {
            result.requiresAdmin.append(item);
            log(QStringLiteral("Deferring to admin pass: ") + path, LogLevel::info, kCleanItemsSource);
        }
        return;
    }
    const QString text = Localizable::tr("%1 at %2: %3").arg(item.name, path, error.description);
    result.errors.append(text);
    log(QStringLiteral("Clean failed: ") + text, LogLevel::error, kCleanItemsSource);
}
