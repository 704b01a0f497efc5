/*
 * Moves a batch of paths out of the way and reports where each one ended up. trash() queues the
 * batch on a serial executor; there run() takes each path through the pre-move check, then the
 * Flatpak branch, then the Trash, and reads the error of a refused move to choose its list. The
 * batch works on a shared constant Work and reaches the rest of the service only through static
 * functions. Those sort errors into kinds and decide, from the path's text, whether a refusal lies
 * in an administrator location.
 */
#include "services/AppFileTrasher/AppFileTrasher.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/Logger.h"
#include "logic/scanning/DesktopApplications.h"
#include "logic/utilities/PreMoveCheck.h"
#include "logic/utilities/ToolRun.h"
#include "platform/ChildProcess.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemRoot.h"
#include "platform/SystemTools.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/Preferences.h"
#include "platform/Trash.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"

namespace {

const QString kSource = QStringLiteral("defaultAppFileTrasher(urls:completion:)");

// The path with its links resolved, standardised; the path standardised as
// written when the resolution gives nothing.
QString resolvedStandardPath(const QString& path)
{
    // Both the judged path and each location pass through here before they are compared as text.
    // On macOS, where /var is a link to /private/var, the two spellings of the receipts folder
    // therefore meet in one form.
    const QString resolved = Paths::resolvingSymlinks(path);
    return Paths::standardize(resolved.isEmpty() ? path : resolved);
}

}  // namespace

AppFileTrasher::AppFileTrasher(QString homeDirectory) : AppFileTrasher(std::move(homeDirectory), Options{}) {}

// Null pointers are replaced by the standard objects here, so Work can hold references and nothing
// later tests for null. The default access probe is wrapped in a lambda, so the shared manager is
// asked when a batch runs and not at construction.
AppFileTrasher::AppFileTrasher(QString homeDirectory, Options options)
    : work_(std::make_shared<const Work>(Work{
          std::move(homeDirectory),
          options.files ? *options.files : FileOperations::standard(),
          options.logger ? *options.logger : Logger::shared(),
          options.preferences ? *options.preferences : Preferences::standard(),
          options.hasFullDiskAccess
              ? std::move(options.hasFullDiskAccess)
              : std::function<bool()>([] { return FullDiskAccessManager::shared().hasFullDiskAccess(); }),
          options.flatpakTimeout,
      })),
      executor_(QStringLiteral("AppFileTrasher"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
}

AppFileTrasher::~AppFileTrasher() = default;

QFuture<AppFileTrasher::Outcome> AppFileTrasher::trash(QStringList paths)
{
    // Captures a copy of the shared pointer and not `this`: the destructor does not wait for a
    // running batch, which then keeps Work alive by itself.
    return executor_.run(
        [work = work_, paths = std::move(paths)](const CancelToken& cancel) { return work->run(paths, cancel); });
}

AppFileTrasher::Outcome AppFileTrasher::Work::run(const QStringList& paths, const CancelToken& cancel) const
{
    Outcome outcome;
    // An empty batch ends before the access probe and the reading of the preferences.
    if (paths.isEmpty())
        return outcome;
    const bool hasAccess = hasFullDiskAccess_();
    // Read once, so the whole batch is judged by one exclusion list; a change made meanwhile
    // counts from the next batch.
    const QStringList exclusions = CleanupExclusions::storedPaths(preferences_);
    const Trash trash(home_, files_);

    // Paths not reached because of a cancel appear in no list, so after a stop the lists together
    // can be shorter than `paths`.
    for (const QString& path : paths) {
        // Stopped between paths: what was moved is in the Trash, the rest
        // stays where it is.
        if (cancel.isCancelled())
            break;
        // Comes before the Flatpak branch as well, so a refused path is neither uninstalled nor
        // moved.
        if (const std::optional<PreMoveCheck::Reason> reason = PreMoveCheck::refusal(path, exclusions, home_)) {
            logger_.log(QStringLiteral("Trash refused for %1: %2").arg(path, PreMoveCheck::name(*reason)),
                        LogLevel::error, kSource);
            outcome.failed.append(path);
            continue;
        }
        // A Flatpak goes to its own tool in place of the Trash. When the uninstall fails the path
        // counts as failed; the folder is not moved as a second attempt.
        if (const std::optional<QString> flatpak = userFlatpak(path)) {
            (uninstallFlatpak(*flatpak, cancel) ? outcome.trashed : outcome.failed).append(path);
            continue;
        }
        const Trash::MoveResult moved = trash.moveToTrash(path);
        if (moved.ok()) {
            outcome.trashed.append(path);
            continue;
        }
        // The order of the tests matters. Without Full Disk Access, a denied item outside the
        // administrator locations stops at the second test, even when it has another owner. A
        // denied /Library/LaunchDaemons/a.plist of another owner passes that test because of its
        // location and reaches the administrator list.
        const FileError& error = *moved.error;
        // Gone only when nothing is there any more, not even a dangling link.
        if (isNoSuchFileError(error) && !Paths::entryExists(path)) {
            logger_.log(QStringLiteral("Trash skipped for %1: file no longer exists").arg(path), LogLevel::info,
                        kSource);
            outcome.trashed.append(path);
        } else if (isPermissionDeniedError(error) && moved.itemMoveFailed &&
                   !(hasAccess || isLikelyAdministratorRemovalPath(path, home_))) {
            // One such path sets the flag for the whole batch, and no later path clears it.
            outcome.failed.append(path);
            outcome.needsFullDiskAccess = true;
        } else if (moved.deniedForAnotherOwner()) {
            // Only the item's own refusal, on an item that is not the user's:
            // a Trash folder that refuses, or the user's own item in a folder
            // the user may not write, is no reason to delete it for good.
            outcome.administrator.append(path);
        } else {
            logger_.log(QStringLiteral("Trash failed for %1: %2").arg(path, error.description), LogLevel::error,
                        kSource);
            outcome.failed.append(path);
        }
    }
    return outcome;
}

std::optional<QString> AppFileTrasher::Work::userFlatpak(const QString& path) const
{
    if (PlatformLayout::isMacOS())
        return std::nullopt;
    // Only a direct child of the installation's "app" folder counts. With that folder at /x/app,
    // the path /x/app/org.example.App gives "org.example.App", while anything deeper inside it
    // gives none and takes the ordinary way to the Trash.
    const QString standard = Paths::standardize(path);
    const QString apps = Paths::standardize(DesktopApplications::userFlatpakInstallation(home_) + QStringLiteral("/app"));
    if (Paths::deletingLastComponent(standard) != apps)
        return std::nullopt;
    const QString id = Paths::lastComponent(standard);
    // The name becomes an argument of the flatpak command, where a leading "-" would be read as an
    // option.
    if (id.isEmpty() || id.startsWith(QLatin1Char('.')) || id.startsWith(QLatin1Char('-')))
        return std::nullopt;
    return id;
}

bool AppFileTrasher::Work::uninstallFlatpak(const QString& id, const CancelToken& cancel) const
{
    const QString source = QStringLiteral("uninstallFlatpak(_:)");
    const std::optional<QString> tool = SystemTools::locate(QStringLiteral("flatpak"), SystemRoot::path());
    if (!tool) {
        logger_.log(QStringLiteral("flatpak uninstall %1 failed: flatpak is not installed").arg(id), LogLevel::error,
                    source);
        return false;
    }
    // `--user` keeps the command to the user's own installation, the one userFlatpak() matched;
    // `--noninteractive` keeps it from asking questions that nobody could answer here.
    const QStringList arguments{QStringLiteral("uninstall"), QStringLiteral("--user"),
                                QStringLiteral("--noninteractive"), id};
    // Runs on the batch's thread, so the next path waits for the tool, up to the timeout. Output
    // beyond the limit of 1 << 20 (1048576) loses its beginning, which keeps the latest messages
    // for the log below.
    const std::optional<ChildProcess::Result> result =
        ToolRun::run(ChildProcess::Command::systemTool(*tool)
                         .arguments(arguments)
                         .input({})
                         .timeout(flatpakTimeout_)
                         .outputLimit(1 << 20, ChildProcess::Overflow::keepsLast)
                         .cancel(cancel),
                     QStringLiteral("flatpak"), arguments, logger_, source);
    if (!result)
        return false;
    // Success needs a normal exit with status 0. A timeout is named as such in the log, since the
    // tool's error text need not mention it.
    if (!result->exited || result->signalled || result->status != 0) {
        logger_.log(QStringLiteral("flatpak uninstall %1 failed: %2")
                        .arg(id, result->timedOut ? QStringLiteral("timed out")
                                                  : QString::fromUtf8(result->standardError).trimmed()),
                    LogLevel::error, source);
        return false;
    }
    logger_.log(QStringLiteral("Uninstalled Flatpak %1").arg(id), LogLevel::info, source);
    return true;
}

bool AppFileTrasher::isPermissionDeniedError(const FileError& error)
{
    return error.isPermissionFailure();
}

bool AppFileTrasher::isNoSuchFileError(const FileError& error)
{
    // The domain has to be tested before the code, because the same number means different things:
    // 4 is a missing file in Cocoa but EINTR in POSIX.
    if (error.domain == QLatin1String(FileError::cocoaDomain))
        return error.code == FileError::noSuchFile || error.code == FileError::readNoSuchFile;
    return error.domain == QLatin1String(FileError::posixDomain) && error.code == ENOENT;
}

bool AppFileTrasher::isLikelyAdministratorRemovalPath(const QString& path, const QString& homeDirectory)
{
    enum class Rule { bundle, receipt, propertyList };
    const std::pair<const char*, Rule> locations[] = {
        {"/Applications", Rule::bundle},
        {"~/Applications", Rule::bundle},
        {"/private/var/db/receipts", Rule::receipt},
        {"/var/db/receipts", Rule::receipt},
        {"/Library/LaunchDaemons", Rule::propertyList},
        {"/Library/LaunchAgents", Rule::propertyList},
    };
    // A link is judged by where it leads, not by the folder that holds it.
    const QString p = resolvedStandardPath(path);
    const QSet<QString> plist{QStringLiteral("plist")};
    const QSet<QString> receipts{QStringLiteral("plist"), QStringLiteral("bom")};
    for (const auto& [place, rule] : locations) {
        const std::optional<QString> located = Places::locate(QString::fromUtf8(place), homeDirectory);
        if (!located)
            continue;
        const QString root = resolvedStandardPath(*located);
        const bool matches = rule == Rule::bundle    ? hasAppBundleComponent(p, root)
                             : rule == Rule::receipt ? isDirectFile(p, root, receipts)
                                                     : isDirectFile(p, root, plist);
        if (matches)
            return true;
    }
    return false;
}

bool AppFileTrasher::hasAppBundleComponent(const QString& path, const QString& root)
{
    // Only `root` is standardised here; `path` must already be, or the text comparison misses it.
    const QString r = Paths::standardize(root);
    if (path == r)
        return false;
    // The closing slash keeps a sibling out: "/ApplicationsOld/A.app" does not start with
    // "/Applications/". A root of "/" already has its slash and gets no second one.
    const QString prefix = r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return false;
    // The bundle may lie at any depth: "/Applications/Tools/A.APP/Contents" gives "Tools", "A.APP"
    // and "Contents", and the second one matches.
    const QStringList parts = path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(parts.begin(), parts.end(),
                       [](const QString& part) { return part.toLower().endsWith(QLatin1String(".app")); });
}

bool AppFileTrasher::isDirectFile(const QString& path, const QString& folder, const QSet<QString>& extensions)
{
    // The parent must equal the folder, so "/Library/LaunchAgents/sub/a.plist" does not match
    // while "/Library/LaunchAgents/a.PLIST" does. Entries of `extensions` must be in lower case,
    // without the dot.
    return Paths::standardize(Paths::deletingLastComponent(path)) == Paths::standardize(folder)
           && extensions.contains(Paths::extension(path).toLower());
}
