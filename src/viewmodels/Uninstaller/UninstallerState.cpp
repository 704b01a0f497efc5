#include "viewmodels/Uninstaller/UninstallerState.h"

#include "logic/scanning/AppInfoFetcher.h"
#include "logic/scanning/AppPathFinder.h"
#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"
#include "logic/utilities/Logger.h"
#include "models/Localizable.h"
#include "platform/Continuations.h"
#include "platform/ExternalUninstallBuffer.h"
#include "platform/Notifier.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "logic/scanning/UninstallPaths.h"
#include "platform/ThreadHandoff.h"
#include "services/AppFileTrasher/AppFileTrasher.h"
#include "services/CleaningService/CleaningService.h"
#include "viewmodels/Publish.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <sys/stat.h>

#include <algorithm>

namespace {

const QString kRemoveSource = QStringLiteral("removeSelectedFiles(confirmedURLs:)");

// The path with its links resolved; the path standardised as written when
// the resolution gives nothing, never an empty text.
QString resolvedPath(const QString& path)
{
    const QString resolved = Paths::resolvingSymlinks(path);
    return Paths::standardize(resolved.isEmpty() ? path : resolved);
}

bool isCredentialPath(const QString& path)
{
    const QString resolved = resolvedPath(path);
    const QStringList& entries = highRiskHomeDotPaths();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const QString& entry) { return Paths::isAtOrInside(resolved, entry); });
}

// Code-point order of the texts, canonically equivalent texts equal.
bool codePointLess(const QString& a, const QString& b)
{
    return a.normalized(QString::NormalizationForm_C).toUcs4() < b.normalized(QString::NormalizationForm_C).toUcs4();
}

bool hasBundleComponent(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(parts.begin(), parts.end(),
                       [](const QString& part) { return part.toLower().endsWith(QLatin1String(".app")); });
}

}  // namespace

UninstallerState::UninstallerState(Context context, QObject* parent)
    : QObject(parent),
      home_(std::move(context.home)),
      logger_(context.logger),
      cleaning_(context.cleaning),
      isAccessRequestShowing_(std::move(context.isAccessRequestShowing))
{
    Context& options = context;
    locationsProvider_ = options.locationsProvider ? std::move(options.locationsProvider)
                                                   : std::function<Locations()>([] { return Locations(); });
    appFileScanner_ =
        options.appFileScanner ? std::move(options.appFileScanner) : &UninstallerState::defaultAppFileScanner;
    if (options.appFileTrasher) {
        appFileTrasher_ = std::move(options.appFileTrasher);
    } else {
        trasherService_ = std::make_unique<AppFileTrasher>(
            home_,
            AppFileTrasher::Options{.logger = &logger_, .preferences = &options.preferences, .hasFullDiskAccess = {}});
        appFileTrasher_ = [service = trasherService_.get()](
                              const QStringList& paths, std::function<void(const AppFileTrasher::Outcome&)> done) {
            service->trash(paths).then([done = std::move(done)](const AppFileTrasher::Outcome& outcome) { done(outcome); });
        };
    }
    installedAppsReader_ = options.installedAppsReader
                               ? std::move(options.installedAppsReader)
                               : std::function<QList<InstalledApp>()>(
                                     [] { return AppInfoFetcher::shared().fetchInstalledApps(); });
    appBundleReader_ = options.appBundleReader
                           ? std::move(options.appBundleReader)
                           : std::function<std::optional<InstalledApp>(const QString&)>(
                                 [](const QString& path) { return AppInfoFetcher::shared().fetchApp(path); });

    // Requests from outside: the path given, else the buffered one; the
    // buffer is emptied either way. A request that came before this object
    // existed is taken at once.
    connect(&Notifier::shared(), &Notifier::externalUninstall, this, [this](const QString& path) {
        const std::optional<QString> buffered = ExternalUninstallBuffer::takePendingPath();
        const QString chosen = !path.isEmpty() ? path : buffered.value_or(QString());
        if (chosen.isEmpty())
            return;
        QMetaObject::invokeMethod(this, [this, chosen] { presentExternalUninstall(chosen); }, Qt::QueuedConnection);
    });
    if (const std::optional<QString> pending = ExternalUninstallBuffer::takePendingPath())
        presentExternalUninstall(*pending);
}

UninstallerState::~UninstallerState()
{
    // The trasher goes first: its running work may still answer here.
    trasherService_.reset();
}

void UninstallerState::setPendingExternalApp(std::optional<InstalledApp> value)
{
    publish(this, pendingExternalApp_, std::move(value), Field::pendingExternalApp);
}

// ---- published values ----

int UninstallerState::currentAppFileSearchLocationCount() const
{
    if (isScanningAppFiles_ && appFileScanLocationCount_ > 0)
        return appFileScanLocationCount_;
    return int(discoveredFiles_.size());
}

void UninstallerState::setSelectedApp(std::optional<InstalledApp> value)
{
    publish(this, selectedApp_, std::move(value), Field::selectedApp);
}

void UninstallerState::setSelectedFiles(QSet<QString> value)
{
    publish(this, selectedFiles_, std::move(value), Field::selectedFiles);
}

void UninstallerState::setRemovalError(std::optional<QString> value)
{
    publish(this, removalError_, std::move(value), Field::removalError);
}

void UninstallerState::setRemovalNeedsFullDiskAccess(bool value)
{
    publish(this, removalNeedsFullDiskAccess_, value, Field::removalNeedsFullDiskAccess);
}

void UninstallerState::setLastFailedRemovalURLs(QStringList value)
{
    publish(this, lastFailedRemovalURLs_, std::move(value), Field::lastFailedRemovalURLs);
}

// ---- listing ----

void UninstallerState::loadInstalledApps()
{
    publish(this, isLoadingApps_, true, Field::isLoadingApps);
    // Delivered only while this object lives; nothing when it is gone first.
    const auto listing = reads_.run([read = installedAppsReader_](const CancelToken&) { return read(); });
    Continuations::whenFinished(listing, this, [this](std::optional<QList<InstalledApp>> appsResult) {
        if (!appsResult)
            return;
        const QList<InstalledApp>& apps = *appsResult;
        publish(this, installedApps_, apps, Field::installedApps);
        publish(this, isLoadingApps_, false, Field::isLoadingApps);
    });
}

// ---- search ----

void UninstallerState::defaultAppFileScanner(const InstalledApp& app, const Locations& locations,
                                     std::function<void(const QSet<QString>&)> completion)
{
    const AppPathFinder finder({app.appName, app.bundleIdentifier, app.path, std::nullopt, std::nullopt, app.program,
                                app.ownFiles, AppKinds::isRemovable(app.kind)},
                               locations, AppPathFinder::Sensitivity::enhanced);
    finder.findPathsAsync(std::move(completion));
}

QSet<QString> UninstallerState::preselectedAppFiles(const QStringList& found, const QString& bundlePath,
                                            const QString& homeDirectory)
{
    const QString bundle = bundlePath.isEmpty() ? QString() : Paths::standardize(bundlePath);
    QStringList libraryRoots;
    for (const QString& library : Places::locateAll({QStringLiteral("~/Library"), QStringLiteral("/Library")},
                                                    homeDirectory))
        libraryRoots.append(Paths::standardize(library));
    // The desktop keeps an application's files in the folders the search walks.
    if (!PlatformLayout::isMacOS()) {
        for (const QString& root : UninstallPaths::roots(homeDirectory))
            libraryRoots.append(Paths::standardize(root));
    }
    QSet<QString> selected;
    for (const QString& path : found) {
        const QString standard = Paths::standardize(path);
        if (!bundle.isEmpty() && standard == bundle) {
            selected.insert(path);
            continue;
        }
        const bool inLibrary = std::any_of(libraryRoots.begin(), libraryRoots.end(),
                                           [&](const QString& root) { return Paths::isInside(standard, root); });
        if (inLibrary && !hasBundleComponent(standard))
            selected.insert(path);
    }
    return selected;
}

void UninstallerState::scanForAppFiles(const InstalledApp& app)
{
    publish(this, discoveredFiles_, {}, Field::discoveredFiles);
    publish(this, selectedFiles_, {}, Field::selectedFiles);
    publish(this, isScanningAppFiles_, true, Field::isScanningAppFiles);
    const Locations locations = locationsProvider_();
    publish(this, appFileScanLocationCount_, int(locations.appSearch.paths.size()), Field::appFileScanLocationCount);
    const QUuid generation = QUuid::createUuid();
    appFileScanGeneration_ = generation;

    appFileScanner_(app, locations, [self = QPointer<UninstallerState>(this), generation, app](const QSet<QString>& found) {
        if (!self || self->appFileScanGeneration_ != generation)
            return;
        QStringList sorted(found.begin(), found.end());
        std::stable_sort(sorted.begin(), sorted.end(), codePointLess);
        const QSet<QString> selected = preselectedAppFiles(sorted, app.path, self->home_);
        publish(self.data(), self->discoveredFiles_, sorted, Field::discoveredFiles);
        publish(self.data(), self->selectedFiles_, selected, Field::selectedFiles);
        publish(self.data(), self->isScanningAppFiles_, false, Field::isScanningAppFiles);
        publish(self.data(), self->appFileScanLocationCount_, 0, Field::appFileScanLocationCount);
    });
}

// ---- removal ----

CleanableItem UninstallerState::cleanableUninstallItem(const QString& path)
{
    qint64 size = 0;
    std::optional<QDateTime> modified;
    struct stat info {};
    if (::lstat(Paths::encode(path).constData(), &info) == 0) {
        size = qint64(info.st_blocks) * 512;
        modified = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec, Qt::UTC)
                       .addMSecs(info.st_mtim.tv_nsec / 1'000'000);
    }
    return CleanableItem::make(Paths::lastComponent(path), path, size, CleaningCategory::systemJunk, true,
                               std::move(modified));
}

QString UninstallerState::fileCountLabel(qsizetype count)
{
    if (count == 1)
        return Localizable::tr("1 file");
    return Localizable::tr("%lld files").replace(QStringLiteral("%lld"), QString::number(qint64(count)));
}

std::optional<QString> UninstallerState::removalFailureMessage(bool needsFullDiskAccess, bool attemptedAdmin,
                                                       const QStringList& failed,
                                                       const std::optional<QString>& adminError)
{
    auto filled = [](const char* format, const QString& value) {
        return Localizable::tr(format).replace(QStringLiteral("%@"), value);
    };
    if (needsFullDiskAccess) {
        return filled("%@ could not be removed because Sorvane does not have Full Disk Access. Grant Full Disk "
                      "Access in System Settings, then try again.",
                      failed.isEmpty() ? Localizable::tr("Some selected files") : fileCountLabel(failed.size()));
    }
    if (!failed.isEmpty() && attemptedAdmin) {
        return filled("%@ could not be removed with administrator privileges. The items may have changed or macOS "
                      "denied access.",
                      fileCountLabel(failed.size()));
    }
    if (!failed.isEmpty())
        return filled("%@ could not be removed. Check that the items still exist and are not in use.",
                      fileCountLabel(failed.size()));
    if (adminError && !adminError->isEmpty())
        return filled("Administrator removal failed: %@", *adminError);
    return std::nullopt;
}

void UninstallerState::removeSelectedFiles(const std::optional<QSet<QString>>& confirmed)
{
    if (isRemovingAppFiles_ || removalNeedsFullDiskAccess_ || isAccessRequestShowing_()) {
        logger_.log(QStringLiteral("Refused duplicate removeSelectedFiles while FDA flow is active"), LogLevel::info,
                    kRemoveSource);
        return;
    }
    const QSet<QString> request = confirmed.value_or(selectedFiles_);
    QStringList allowed;
    QStringList refused;
    const InstalledApp* app = selectedApp_ ? &*selectedApp_ : nullptr;
    for (const QString& path : request) {
        const bool refuse = isCredentialPath(path) || !UninstallPaths::isAllowed(path, app, home_);
        (refuse ? refused : allowed).append(path);
    }

    publish(this, removalError_, std::nullopt, Field::removalError);
    publish(this, removalNeedsFullDiskAccess_, false, Field::removalNeedsFullDiskAccess);

    if (!refused.isEmpty()) {
        logger_.log(QStringLiteral("Refused to delete %1 high-risk home dotpath(s): %2")
                        .arg(refused.size())
                        .arg(refused.join(QStringLiteral(", "))),
                    LogLevel::warning, kRemoveSource);
        QSet<QString> selection = selectedFiles_;
        for (const QString& path : refused)
            selection.remove(path);
        publish(this, selectedFiles_, std::move(selection), Field::selectedFiles);
        if (allowed.isEmpty()) {
            publish(this, removalError_,
                   Localizable::tr("Refused to delete %lld protected item(s) (home credential directory or similar).")
                       .replace(QStringLiteral("%lld"), QString::number(refused.size())),
                   Field::removalError);
            return;
        }
    }
    if (allowed.isEmpty())
        return;

    publish(this, isRemovingAppFiles_, true, Field::isRemovingAppFiles);
    appFileTrasher_(allowed, [self = QPointer<UninstallerState>(this)](const AppFileTrasher::Outcome& outcome) {
        // May arrive on any thread; the flow goes on on the GUI thread.
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(), ThreadHandoff::posted([self, outcome] {
                if (self)
                    self->applyTrashOutcome(outcome);
            }),
            Qt::QueuedConnection);
    });
}

void UninstallerState::applyTrashOutcome(const AppFileTrasher::Outcome& outcome)
{
    applyRemovedAppFiles(outcome.trashed);
    if (outcome.administrator.isEmpty()) {
        finishRemoval(!outcome.trashed.isEmpty(), outcome.needsFullDiskAccess, false, outcome.failed, std::nullopt);
        return;
    }
    QList<CleanableItem> items;
    for (const QString& path : outcome.administrator)
        items.append(cleanableUninstallItem(path));
    Continuations::whenFinished(
        cleaning_.cleanWithAdminPrivileges(items), this,
        [this, outcome](std::optional<CleaningService::CleaningResult> answer) {
            const CleaningService::CleaningResult result = answer.value_or(CleaningService::CleaningResult{});
            QStringList removed;
            QStringList stillFailing;
            for (const QString& path : outcome.administrator)
                (result.cleanedPaths.contains(path) ? removed : stillFailing).append(path);
            applyRemovedAppFiles(removed);
            for (const QString& path : std::as_const(removed))
                logger_.log(QStringLiteral("Removed %1 with administrator privileges").arg(path), LogLevel::info,
                            kRemoveSource);
            const QString errors = result.errors.join(QStringLiteral("; "));
            finishRemoval(!outcome.trashed.isEmpty() || !removed.isEmpty(), outcome.needsFullDiskAccess, true,
                          outcome.failed + stillFailing, errors.isEmpty() ? std::nullopt : std::optional(errors));
        });
}

void UninstallerState::finishRemoval(bool removedAny, bool needsFullDiskAccess, bool attemptedAdmin,
                             const QStringList& failed, const std::optional<QString>& adminError)
{
    // Read together by the related files page: stored before announced.
    isRemovingAppFiles_ = false;
    lastFailedRemovalURLs_ = needsFullDiskAccess ? failed : QStringList();
    removalNeedsFullDiskAccess_ = needsFullDiskAccess;
    const std::optional<QString> message =
        removalFailureMessage(needsFullDiskAccess, attemptedAdmin, failed, adminError);
    if (message) {
        removalError_ = message;
        logger_.log(*message, LogLevel::error,
                    QStringLiteral("finishRemoval(removedAny:needsFullDiskAccess:attemptedAdmin:failed:adminError:)"));
    }
    Q_EMIT changed(Field::isRemovingAppFiles);
    Q_EMIT changed(Field::lastFailedRemovalURLs);
    if (message)
        Q_EMIT changed(Field::removalError);
    Q_EMIT changed(Field::removalNeedsFullDiskAccess);
    if (removedAny)
        pruneMissingInstalledApps();
}

void UninstallerState::applyRemovedAppFiles(const QStringList& removed)
{
    if (removed.isEmpty())
        return;
    const QSet<QString> gone(removed.begin(), removed.end());
    QStringList remaining = discoveredFiles_;
    remaining.removeIf([&](const QString& path) { return gone.contains(path); });
    publish(this, discoveredFiles_, std::move(remaining), Field::discoveredFiles);
    QSet<QString> selection = selectedFiles_;
    selection.subtract(gone);
    publish(this, selectedFiles_, std::move(selection), Field::selectedFiles);
    logger_.log(QStringLiteral("Removed %1 file%2").arg(removed.size()).arg(removed.size() == 1 ? "" : "s"),
                LogLevel::info, QStringLiteral("applyRemovedAppFiles(_:)"));
}

void UninstallerState::pruneMissingInstalledApps()
{
    QList<InstalledApp> apps = installedApps_;
    apps.removeIf([](const InstalledApp& app) { return !Paths::exists(app.path); });
    publish(this, installedApps_, std::move(apps), Field::installedApps);
    if (selectedApp_ && !Paths::exists(selectedApp_->path)) {
        publish(this, selectedApp_, std::nullopt, Field::selectedApp);
        publish(this, discoveredFiles_, {}, Field::discoveredFiles);
        publish(this, selectedFiles_, {}, Field::selectedFiles);
    }
}

// ---- requests from outside ----

void UninstallerState::presentExternalUninstall(const QString& appPath)
{
    const QString wanted = Paths::standardize(appPath);
    for (const InstalledApp& app : std::as_const(installedApps_)) {
        if (Paths::standardize(app.path) == wanted) {
            applyExternalUninstall(app);
            return;
        }
    }
    const auto reading = reads_.run([read = appBundleReader_, appPath](const CancelToken&) { return read(appPath); });
    Continuations::whenFinished(reading, this, [this, appPath](std::optional<std::optional<InstalledApp>> appResult) {
        if (!appResult)
            return;
        const std::optional<InstalledApp>& app = *appResult;
        if (!app) {
            logger_.log(QStringLiteral("Finder uninstall request rejected (non-app or protected): %1").arg(appPath),
                        LogLevel::warning, QStringLiteral("presentExternalUninstall(appPath:)"));
            return;
        }
        applyExternalUninstall(*app);
    });
}

void UninstallerState::applyExternalUninstall(const InstalledApp& app)
{
    publish(this, selectedApp_, app, Field::selectedApp);
    publish(this, pendingExternalApp_, app, Field::pendingExternalApp);
    scanForAppFiles(app);
}
