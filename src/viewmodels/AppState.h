#pragma once

#include "logic/scanning/Locations.h"
#include "logic/utilities/AppLanguage.h"
#include "models/CategoryResult.h"
#include "models/DiskInfo.h"
#include "models/InstalledApp.h"
#include "models/ScanState.h"
#include "services/CleaningService/CleaningService.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "services/ScanService/ScanService.h"
#include "viewmodels/DevCleanup/DevCleanupState.h"
#include "viewmodels/DeviceBackups/DeviceBackupsState.h"
#include "viewmodels/FullDiskAccess/FullDiskAccessState.h"
#include "viewmodels/Hardware/HardwareState.h"
#include "viewmodels/Leftovers/LeftoversState.h"
#include "viewmodels/LoginItems/LoginItemsState.h"
#include "viewmodels/Maintenance/MaintenanceState.h"
#include "viewmodels/Malware/MalwareState.h"
#include "viewmodels/Orphans/OrphansState.h"
#include "viewmodels/Privacy/PrivacyState.h"
#include "viewmodels/Uninstaller/UninstallerState.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

class DevCleanupSource;
class FileOperations;
class FullDiskAccessProbe;
class HardwareInfoSource;
class LeftoversWatcherService;
class Logger;
class LoginItemsSource;
class MaintenanceSource;
class MalwareScanSource;
class Preferences;
class PrivacyCleanSource;
class ScanProgressTicker;
class SchedulerService;
class SystemPrivacySource;
class UserNotifications;

// A check box's view of a selection: what it shows and what a click does.
// It holds the state object weakly: once that is gone it reads false and
// writing does nothing.
class SelectionBinding {
public:
    SelectionBinding(std::function<bool()> get, std::function<void(bool)> set)
        : get_(std::move(get)), set_(std::move(set))
    {
    }

    bool value() const { return get_(); }
    void setValue(bool value) const { set_(value); }

private:
    std::function<bool()> get_;
    std::function<void(bool)> set_;
};

// What the state object (below) is made with; every member has a default.
// The services are only declared here: whoever hands one in includes its
// header.
struct AppStateOptions {
    using Clock = std::function<QDateTime()>;

    AppStateOptions();
    AppStateOptions(AppStateOptions&&) noexcept;
    AppStateOptions& operator=(AppStateOptions&&) noexcept;
    ~AppStateOptions();

    // Run the start-up work (disk usage, access probe, scheduler). By
    // default only outside a test harness.
    std::optional<bool> performStartupTasks;
    // The user's home folder; Home::path() when empty.
    QString homeDirectory;
    // The preference store; the standard one when null.
    Preferences* preferences = nullptr;
    // The junk scanner; a ScanEngine for the home folder when null.
    std::unique_ptr<ScanService> scanService;
    // The removal engine; a CleaningEngine for the home folder when null.
    std::unique_ptr<CleaningService> cleaningService;
    // The login items; a LoginItemsService when null.
    std::unique_ptr<LoginItemsSource> loginItemsService;
    // The developer cleanup; a DevCleanupService on the preference store when null.
    std::unique_ptr<DevCleanupSource> devCleanupService;
    // The maintenance tasks; a MaintenanceService when null.
    std::unique_ptr<MaintenanceSource> maintenanceService;
    // The battery and machine facts; a HardwareInfoService when null.
    std::unique_ptr<HardwareInfoSource> hardwareInfoService;
    // The malware scan; a MalwareScanService reading the exclusion list of
    // the preference store when null.
    std::unique_ptr<MalwareScanSource> malwareScanService;
    // The browser and system privacy cleaners; the real services (reading
    // the exclusion list of the preference store) when null.
    std::unique_ptr<PrivacyCleanSource> privacyCleanService;
    std::unique_ptr<SystemPrivacySource> systemPrivacyService;
    // The scan scheduler; one on the preference store when null.
    std::unique_ptr<SchedulerService> scheduler;
    // The Full Disk Access probe; FullDiskAccessManager's when null.
    std::unique_ptr<FullDiskAccessProbe> fullDiskAccess;
    // The Full Disk Access request sheet's coordinator (not owned);
    // PermissionCoordinator::shared() when null, taken at first use.
    PermissionCoordinator* permissionCoordinator = nullptr;
    // Where the scheduled scan posts its notice (not owned);
    // UserNotificationCenter::current() when null, taken at first use.
    UserNotifications* notifications = nullptr;
    // Whether the program is the active application; the GUI application's
    // state when empty (false without one).
    std::function<bool()> isApplicationActive;
    // The logger; the shared one when null.
    Logger* logger = nullptr;
    // "Now"; the current time when empty.
    Clock clock;
    // Played after a confirmed clean removed something; Haptics::
    // successWithSound (with the sound setting of the preference store)
    // when empty.
    std::function<void()> successFeedback;

    // ---- the uninstaller ----
    // The search catalog of one related-file search; a new Locations on
    // every call when empty.
    std::function<Locations()> locationsProvider;
    // Runs one related-file search for the application over the catalog and
    // calls the completion once, on the GUI thread, with the paths found;
    // AppState::defaultAppFileScanner when empty.
    std::function<void(const InstalledApp&, const Locations&, std::function<void(const QSet<QString>&)>)>
        appFileScanner;
    // Moves the paths to the Trash and calls the completion once, on any
    // thread, with every path in exactly one list of the outcome; an
    // AppFileTrasher for the home folder when empty.
    UninstallerState::AppFileTrasherFunction appFileTrasher;
    // The installed applications (AppInfoFetcher::fetchInstalledApps when
    // empty) and one bundle read on its own (AppInfoFetcher::fetchApp when
    // empty); both are called off the GUI thread.
    std::function<QList<InstalledApp>()> installedAppsReader;
    std::function<std::optional<InstalledApp>(const QString&)> appBundleReader;

    // ---- orphans ----
    // What the orphan search lists and the orphan removal moves with;
    // FileOperations::standard() when null.
    FileOperations* files = nullptr;

    // ---- leftovers ----
    // The Trash watcher; one for the home folder with a 5-second poll when null.
    std::unique_ptr<LeftoversWatcherService> leftoversWatcher;
};

// The one state object of the desktop program. It lives on the GUI thread,
// owns the services and is the only writer of what the pages show. A user
// action is a method call; the method marks the work as running, hands it to
// a service and publishes the outcome when the service answers.
//
// Published values are read through their getters. Every assignment to one,
// also of an equal value, emits `changed` with the value's `Field`; this is
// the only change signal of the object. The path of a running scan is
// published on the separate `scanTicker()`.
//
// Scans and cleans carry a generation: the answers of a scan that was
// cancelled or overtaken are dropped, and progress reports of an older clean
// are ignored. A clean that has started always publishes its outcome.
class AppState : public QObject {
    Q_OBJECT

public:
    enum class Field {
        settingsNeedLanguageRestart,
        showUpdateSettings,
        scanState,
        categoryResults,
        diskInfo,
        totalJunkSize,
        totalFreedSpace,
        scanProgress,
        scanWasCancelled,
        lastScanDate,
        cleanProgress,
        currentScanCategory,
        lastCleanedDate,
        selectedCleanupItems,
        deselectedItems,
        hasFullDiskAccess,
        fdaBannerDismissed,
        cleanError,
        lastCleanupHadFailures,
        cleanErrorIsFDAFixable,
        pendingPermissionRetryItems,
        pendingExternalApp,
        // The stored exclusion list changed (it is read from the preferences).
        cleanupExclusions,
        // The stored list of ignored orphans changed (it is read from the
        // preferences).
        ignoredOrphans,
        loginItems,
        isLoadingLoginItems,
        loginItemsError,
        // The fields of devCleanup(), announced here as they change.
        devCleanupItems,
        isScanningDevCleanup,
        devCleanupScanProgress,
        devCleanupError,
        maintenanceTasks,
        runningMaintenanceTaskIDs,
        maintenanceResults,
        batteryInfo,
        machineInfo,
        isLoadingHardware,
        // The uninstaller.
        installedApps,
        selectedApp,
        discoveredFiles,
        selectedFiles,
        isLoadingApps,
        isScanningAppFiles,
        isRemovingAppFiles,
        removalError,
        removalNeedsFullDiskAccess,
        lastFailedRemovalURLs,
        appFileScanLocationCount,
        // Orphans.
        orphanedFiles,
        isSearchingOrphans,
        isRemovingOrphans,
        orphanRemovalError,
        // Leftovers.
        leftoversWatcherEnabled,
        leftoverAlerts,
        malwareFindings,
        isScanningMalware,
        malwareError,
        privacyItems,
        isScanningPrivacy,
        privacyError,
        systemPrivacyItems,
        isScanningSystemPrivacy,
        systemPrivacyError,
        // Device backups.
        deviceBackupRemovalInProgress,
        deviceBackupRemovalResult,
    };
    Q_ENUM(Field)

    using Clock = AppStateOptions::Clock;
    using Options = AppStateOptions;

    // The preference that says the first-run introduction was completed.
    static inline const QString onboardingCompleteKey = QStringLiteral("Sorvane.OnboardingComplete");
    // The orphaned files that orphan scans leave out (a list of paths).
    static inline const QString& ignoredOrphansKey = OrphansState::ignoredOrphansKey;

    explicit AppState(Options options = {}, QObject* parent = nullptr);
    ~AppState() override;

    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // ---- published values ----

    bool settingsNeedLanguageRestart() const { return settingsNeedLanguageRestart_; }
    bool showUpdateSettings() const { return showUpdateSettings_; }
    const ScanState& scanState() const { return scanState_; }
    const QHash<CleaningCategory, CategoryResult>& categoryResults() const { return categoryResults_; }
    const DiskInfo& diskInfo() const { return diskInfo_; }
    qint64 totalJunkSize() const { return totalJunkSize_; }
    qint64 totalFreedSpace() const { return totalFreedSpace_; }
    double scanProgress() const { return scanProgress_; }
    bool scanWasCancelled() const { return scanWasCancelled_; }
    const std::optional<QDateTime>& lastScanDate() const { return lastScanDate_; }
    double cleanProgress() const { return cleanProgress_; }
    const QString& currentScanCategory() const { return currentScanCategory_; }
    const std::optional<QDateTime>& lastCleanedDate() const { return lastCleanedDate_; }
    const QSet<QUuid>& selectedCleanupItems() const { return selectedCleanupItems_; }
    const QSet<QUuid>& deselectedItems() const { return deselectedItems_; }
    bool hasFullDiskAccess() const { return fullDiskAccess_->hasFullDiskAccess(); }
    bool fdaBannerDismissed() const { return fullDiskAccess_->fdaBannerDismissed(); }
    const std::optional<QString>& cleanError() const { return cleanError_; }
    bool lastCleanupHadFailures() const { return lastCleanupHadFailures_; }
    bool cleanErrorIsFDAFixable() const { return cleanErrorIsFDAFixable_; }
    const QList<CleanableItem>& pendingPermissionRetryItems() const { return pendingPermissionRetryItems_; }

    // ---- login items, developer cleanup, maintenance, hardware ----

    LoginItemsState& loginItemsState() const { return *loginItems_; }
    const QList<LoginItem>& loginItems() const { return loginItems_->loginItems(); }
    bool isLoadingLoginItems() const { return loginItems_->isLoadingLoginItems(); }
    const std::optional<QString>& loginItemsError() const { return loginItems_->loginItemsError(); }
    void setLoginItemsError(std::optional<QString> value) { loginItems_->setLoginItemsError(std::move(value)); }
    void loadLoginItems() { loginItems_->loadLoginItems(); }
    void toggleLoginItem(const LoginItem& item) { loginItems_->toggleLoginItem(item); }
    void removeLoginItem(const LoginItem& item) { loginItems_->removeLoginItem(item); }

    // The developer cleanup's items, flags and actions.
    DevCleanupState& devCleanup() const { return *devCleanup_; }

    MaintenanceState& maintenance() const { return *maintenance_; }
    const QList<MaintenanceTask>& maintenanceTasks() const { return maintenance_->maintenanceTasks(); }
    const QSet<QString>& runningMaintenanceTaskIDs() const { return maintenance_->runningMaintenanceTaskIDs(); }
    const QHash<QString, MaintenanceResult>& maintenanceResults() const { return maintenance_->maintenanceResults(); }
    void loadMaintenanceTasks() { maintenance_->loadMaintenanceTasks(); }
    void runMaintenanceTask(const MaintenanceTask& task) { maintenance_->runMaintenanceTask(task); }

    HardwareState& hardware() const { return *hardware_; }
    const std::optional<BatteryInfo>& batteryInfo() const { return hardware_->batteryInfo(); }
    const std::optional<MachineInfo>& machineInfo() const { return hardware_->machineInfo(); }
    bool isLoadingHardware() const { return hardware_->isLoadingHardware(); }
    void loadHardwareInfo() { hardware_->loadHardwareInfo(); }
    // ---- the uninstaller ----

    UninstallerState& uninstaller() const { return *uninstaller_; }
    const std::optional<InstalledApp>& pendingExternalApp() const { return uninstaller_->pendingExternalApp(); }
    void setPendingExternalApp(std::optional<InstalledApp> value)
    {
        uninstaller_->setPendingExternalApp(std::move(value));
    }
    const QList<InstalledApp>& installedApps() const { return uninstaller_->installedApps(); }
    const std::optional<InstalledApp>& selectedApp() const { return uninstaller_->selectedApp(); }
    const QStringList& discoveredFiles() const { return uninstaller_->discoveredFiles(); }
    const QSet<QString>& selectedFiles() const { return uninstaller_->selectedFiles(); }
    bool isLoadingApps() const { return uninstaller_->isLoadingApps(); }
    const std::optional<QString>& removalError() const { return uninstaller_->removalError(); }
    bool removalNeedsFullDiskAccess() const { return uninstaller_->removalNeedsFullDiskAccess(); }
    const QStringList& lastFailedRemovalURLs() const { return uninstaller_->lastFailedRemovalURLs(); }
    int appFileScanLocationCount() const { return uninstaller_->appFileScanLocationCount(); }
    int currentAppFileSearchLocationCount() const { return uninstaller_->currentAppFileSearchLocationCount(); }
    void setSelectedApp(std::optional<InstalledApp> value) { uninstaller_->setSelectedApp(std::move(value)); }
    void setSelectedFiles(QSet<QString> value) { uninstaller_->setSelectedFiles(std::move(value)); }
    void setRemovalError(std::optional<QString> value) { uninstaller_->setRemovalError(std::move(value)); }
    void setRemovalNeedsFullDiskAccess(bool value) { uninstaller_->setRemovalNeedsFullDiskAccess(value); }
    void setLastFailedRemovalURLs(QStringList value) { uninstaller_->setLastFailedRemovalURLs(std::move(value)); }
    void loadInstalledApps() { uninstaller_->loadInstalledApps(); }
    void scanForAppFiles(const InstalledApp& app) { uninstaller_->scanForAppFiles(app); }
    void removeSelectedFiles(const std::optional<QSet<QString>>& confirmed = std::nullopt)
    {
        uninstaller_->removeSelectedFiles(confirmed);
    }
    void presentExternalUninstall(const QString& appPath) { uninstaller_->presentExternalUninstall(appPath); }
    static CleanableItem cleanableUninstallItem(const QString& path)
    {
        return UninstallerState::cleanableUninstallItem(path);
    }
    static QString fileCountLabel(qsizetype count) { return UninstallerState::fileCountLabel(count); }
    static std::optional<QString> removalFailureMessage(bool needsFullDiskAccess, bool attemptedAdmin,
                                                        const QStringList& failed,
                                                        const std::optional<QString>& adminError)
    {
        return UninstallerState::removalFailureMessage(needsFullDiskAccess, attemptedAdmin, failed, adminError);
    }
    static QSet<QString> preselectedAppFiles(const QStringList& found, const QString& bundlePath,
                                             const QString& homeDirectory)
    {
        return UninstallerState::preselectedAppFiles(found, bundlePath, homeDirectory);
    }
    static void defaultAppFileScanner(const InstalledApp& app, const Locations& locations,
                                      std::function<void(const QSet<QString>&)> completion)
    {
        UninstallerState::defaultAppFileScanner(app, locations, std::move(completion));
    }

    // ---- orphans ----

    OrphansState& orphans() const { return *orphans_; }
    const QStringList& orphanedFiles() const { return orphans_->orphanedFiles(); }
    bool isRemovingOrphans() const { return orphans_->isRemovingOrphans(); }
    const std::optional<QString>& orphanRemovalError() const { return orphans_->orphanRemovalError(); }
    void setOrphanRemovalError(std::optional<QString> value) { orphans_->setOrphanRemovalError(std::move(value)); }
    void findOrphans() { orphans_->findOrphans(); }
    void ignoreOrphans(const QStringList& paths) { orphans_->ignoreOrphans(paths); }
    void forgetIgnoredOrphans() { orphans_->forgetIgnoredOrphans(); }
    void removeOrphans(const QStringList& paths, std::function<void(const QStringList& removed)> removed = {})
    {
        orphans_->removeOrphans(paths, std::move(removed));
    }
    static QString orphanFailureMessage(const QStringList& failures)
    {
        return OrphansState::orphanFailureMessage(failures);
    }

    // ---- leftovers ----

    LeftoversState& leftovers() const { return *leftovers_; }
    bool leftoversWatcherEnabled() const { return leftovers_->leftoversWatcherEnabled(); }
    const QList<LeftoverAlert>& leftoverAlerts() const { return leftovers_->leftoverAlerts(); }
    LeftoversWatcherService& leftoversWatcher() const { return leftovers_->leftoversWatcher(); }
    void setLeftoversWatcher(bool enabled) { leftovers_->setLeftoversWatcher(enabled); }
    void cleanLeftovers(const LeftoverAlert& alert, const QSet<QString>& selected)
    {
        leftovers_->cleanLeftovers(alert, selected);
    }
    void dismissLeftoverAlert(const LeftoverAlert& alert) { leftovers_->dismissLeftoverAlert(alert); }
    static inline const QString& leftoversWatcherKey = LeftoversState::leftoversWatcherKey;

    // ---- malware ----

    MalwareState& malware() const { return *malware_; }
    const QList<MalwareFinding>& malwareFindings() const { return malware_->malwareFindings(); }
    bool isScanningMalware() const { return malware_->isScanningMalware(); }
    const std::optional<QString>& malwareError() const { return malware_->malwareError(); }
    void setMalwareError(std::optional<QString> value) { malware_->setMalwareError(std::move(value)); }
    void scanMalware() { malware_->scanMalware(); }
    void quarantineMalware(const QList<MalwareFinding>& findings) { malware_->quarantineMalware(findings); }

    // ---- browser and system privacy ----

    PrivacyState& privacy() const { return *privacy_; }
    const QList<PrivacyItem>& privacyItems() const { return privacy_->privacyItems(); }
    bool isScanningPrivacy() const { return privacy_->isScanningPrivacy(); }
    const std::optional<QString>& privacyError() const { return privacy_->privacyError(); }
    void setPrivacyError(std::optional<QString> value) { privacy_->setPrivacyError(std::move(value)); }
    void scanPrivacy() { privacy_->scanPrivacy(); }
    void clearPrivacyItems(const QList<PrivacyItem>& items) { privacy_->clearPrivacyItems(items); }
    const QList<SystemPrivacyItem>& systemPrivacyItems() const { return privacy_->systemPrivacyItems(); }
    bool isScanningSystemPrivacy() const { return privacy_->isScanningSystemPrivacy(); }
    const std::optional<QString>& systemPrivacyError() const { return privacy_->systemPrivacyError(); }
    void setSystemPrivacyError(std::optional<QString> value) { privacy_->setSystemPrivacyError(std::move(value)); }
    void scanSystemPrivacy() { privacy_->scanSystemPrivacy(); }
    void clearSystemPrivacyItems(const QList<SystemPrivacyItem>& items) { privacy_->clearSystemPrivacyItems(items); }

    // The flags that pages set themselves.
    void setSettingsNeedLanguageRestart(bool value);
    void setShowUpdateSettings(bool value);
    void setFdaBannerDismissed(bool value) { fullDiskAccess_->setFdaBannerDismissed(value); }
    // The main window takes a clean's failure over (to show it, or to ask
    // for Full Disk Access) and then clears these.
    void setCleanError(std::optional<QString> value);
    void setCleanErrorIsFDAFixable(bool value);
    // The phase itself. Pages write it only to leave the outcome of a clean
    // (the Overview's "Done" goes back to idle); every other move is the
    // state object's own.
    void setScanState(ScanState state) { assign(scanState_, std::move(state), Field::scanState); }

    // The path the scanner reported last ("" when no scan runs).
    ScanProgressTicker& scanTicker() const { return *scanTicker_; }
    SchedulerService& scheduler() const { return *scheduler_; }
    // The interface language this process started with.
    AppLanguage languageAtLaunch() const { return languageAtLaunch_; }
    const QString& homeDirectory() const { return home_; }
    // The preference store the state object and its services read.
    Preferences& preferences() const { return preferences_; }

    // ---- derived values ----

    // Items over every stored result, whatever its size.
    int totalItemCount() const;
    // The stored results of the scannable categories, in their scan order,
    // leaving out empty totals.
    QList<CategoryResult> allResults() const;
    // A preselected item unless the user deselected it; any other item only
    // when the user selected it.
    bool isItemSelected(const CleanableItem& item) const;
    // The size of the selected items of allResults().
    qint64 totalSelectedSize() const;

    // ---- busy rules ----

    // A scan or a clean is running.
    bool isScanningOrCleaning() const { return scanState_.isScanning() || scanState_.isCleaning(); }
    // A device-backup removal runs.
    bool isRemovingDeviceBackups() const { return deviceBackups_->deviceBackupRemovalInProgress(); }
    // A related-file search, a removal of related files.
    bool isScanningAppFiles() const { return uninstaller_->isScanningAppFiles(); }
    bool isRemovingAppFiles() const { return uninstaller_->isRemovingAppFiles(); }
    bool isSearchingOrphans() const { return orphans_->isSearchingOrphans(); }

    // ---- scanning ----

    // Refreshes diskInfo; each call writes its own answer when it arrives.
    void loadDiskInfo();
    // Measures the Trash again after something was moved into it, so that
    // a stored Trash Bins result (and the sidebar's badge) shows what the
    // Trash holds now; its selection starts afresh. Nothing happens without
    // such a result or while a scan or a clean runs; an answer that a scan
    // or a clean overtook is dropped. The removals of the uninstaller, the
    // orphans and the device backups call it when they end, the Duplicate
    // Finder's page when its move ends.
    void remeasureTrashBins();
    // Scans every scannable category, replacing all results. Ignored while a
    // scan, a clean or a device-backup removal runs.
    void startSmartScan();
    // Rescans one scannable category, keeping the other results; any other
    // category is ignored, as is a call while something runs.
    void scanSingleCategory(CleaningCategory category);
    // Stops the running scan: what it measured so far stays, and the state
    // becomes completed, or idle when there are no results at all.
    void cancelScan();

    // ---- cleaning ----

    // Cleans the selected items of allResults() (limited to `itemIDs` when
    // given). A scheduled clean leaves out build data that an outside build
    // tool may still use. Ignored while busy or when nothing is selected.
    void cleanAll(const std::optional<QSet<QUuid>>& itemIDs = std::nullopt, bool scheduled = false);
    // Cleans the selected items of one category's result (limited to
    // `itemIDs` when given); the other categories stay as they are.
    void cleanCategory(CleaningCategory category, const std::optional<QSet<QUuid>>& itemIDs = std::nullopt);
    // Cleans exactly `items` again (after Full Disk Access was granted). The
    // future finishes when the clean is over, at once when it was refused.
    QFuture<void> retryCleanItems(const QList<CleanableItem>& items);

    // The title of the confirmation before a clean of `items`.
    static QString cleanConfirmationTitle(const QList<CleanableItem>& items);

    // ---- Full Disk Access ----

    FullDiskAccessState& fullDiskAccess() const { return *fullDiskAccess_; }
    // Probes access off the GUI thread and publishes the answer.
    void checkFullDiskAccess() { fullDiskAccess_->checkFullDiskAccess(); }

    // Keeps `items` as the ones waiting for access and opens the access
    // request in the main window with their paths. Once access is there (at
    // once, after a grant, or when the user retries), the removal is repeated
    // for exactly these items on a later turn of the event loop: a clean for
    // `cleanup` and `general`; for `uninstall`, the uninstaller's removal
    // of the items' paths. A skipped or replaced request repeats nothing and leaves the
    // items waiting. Whatever happens, the removal is repeated at most once.
    void requestFullDiskAccessAndRetry(const QList<CleanableItem>& items,
                                       const PermissionCoordinator::PromptContext& context);

    // ---- selection ----

    // Makes the selection of each item equal to `selected`; ignored while a
    // scan or a clean runs.
    void setSelection(bool selected, const QList<CleanableItem>& items);
    // Flips one item's selection (also while busy).
    void toggleItem(const CleanableItem& item);
    void selectAllInCategory(CleaningCategory category);
    void deselectAllInCategory(CleaningCategory category);
    int selectedCountInCategory(CleaningCategory category) const;
    // On when anything in the category is selected; writing selects or
    // deselects all of it.
    SelectionBinding categoryBinding(CleaningCategory category);
    // The item's selection; any write flips it.
    SelectionBinding itemBinding(const CleanableItem& item);
    // Forgets the user's choices for the items of the category's result.
    void clearSelectionState(CleaningCategory category);

    // ---- scheduled scan ----

    // Whether a due scheduled run may start now: not while a scan, a clean,
    // an app-file search or removal, an orphan search, a device-backup
    // removal or a Full Disk Access request is under way, nor over a
    // completed scan while the program is the active application (the user
    // may be looking at it).
    bool canRunScheduledScan(bool isAppActive) const;

    // The scheduler's due run. When admitted, scans the schedule's categories
    // that can be scanned (replacing every result), then, as the schedule
    // says, cleans the selected items when their size reaches the minimum
    // (without build data that an outside build tool may still use) and
    // posts a notice with the size found. Cancelling the scan stops the run
    // after the category being scanned. The future finishes when the run is
    // over (the clean it starts runs on).
    QFuture<void> runScheduledScan();

    // ---- exclusions ----

    // `result` without the items that the stored exclusion list covers, with
    // a fresh id and total; the same result when the list is empty.
    CategoryResult applyingCleanupExclusions(const CategoryResult& result) const;
    // Puts the item's path on the exclusion list and filters every result.
    // Ignored for items without a file path and while a scan or clean runs.
    void excludeFromCleanup(const CleanableItem& item);
    // Takes every entry equal to `path` off the exclusion list.
    void removeCleanupExclusion(const QString& path);

    // ---- device backups ----

    // The device-backup removal's flag and report; while a removal runs, no
    // Smart Scan, clean or scheduled scan starts.
    DeviceBackupsState& deviceBackups() const { return *deviceBackups_; }
    bool deviceBackupRemovalInProgress() const { return deviceBackups_->deviceBackupRemovalInProgress(); }
    const std::optional<DeviceBackupRemovalResult>& deviceBackupRemovalResult() const
    {
        return deviceBackups_->deviceBackupRemovalResult();
    }
    void setDeviceBackupRemovalResult(std::optional<DeviceBackupRemovalResult> value)
    {
        deviceBackups_->setDeviceBackupRemovalResult(std::move(value));
    }
    bool canRemoveDeviceBackups() const { return deviceBackups_->canRemoveDeviceBackups(); }
    bool removeDeviceBackups(const std::function<QFuture<DeviceBackupRemovalResult>()>& start,
                             std::function<void(const DeviceBackupRemovalResult&)> finished = {})
    {
        return deviceBackups_->removeDeviceBackups(start, std::move(finished));
    }

Q_SIGNALS:
    void changed(AppState::Field field);

private:
    struct ScanRun {
        QUuid generation;
        QList<CleaningCategory> categories;
        std::shared_ptr<std::stop_source> stop;
        // Scheduled runs only: finished when the run is over.
        std::shared_ptr<QPromise<void>> finished;
    };
    enum class Pruning { allCategories, cleanedCategoryOnly };
    struct CleanRun {
        QList<CleanableItem> items;
        QUuid generation;
        bool successFeedback = false;
        Pruning pruning = Pruning::allCategories;
        CleaningCategory category = CleaningCategory::smartScan;
    };
    using CleaningResult = CleaningService::CleaningResult;

    template <typename T>
    void assign(T& member, std::type_identity_t<T> value, Field field)
    {
        member = std::move(value);
        Q_EMIT changed(field);
    }
    void storeResult(CleaningCategory category, CategoryResult result);
    void removeResult(CleaningCategory category);
    void recomputeTotalJunkSize();
    QDateTime now() const;

    bool canStartScan() const;
    void beginScan(const QList<CleaningCategory>& categories, bool replacingResults);
    // One category of a Smart Scan, a single-category scan or a scheduled
    // scan (`run.finished` set), then the next.
    void scanStep(const ScanRun& run, int index);
    // Whether `run` was cancelled or overtaken; a scheduled run is then over.
    bool endIfOvertaken(const ScanRun& run);
    void finishScan();

    bool isCleanRefused() const;
    QFuture<void> startClean(CleanRun run);
    void reportCleanProgress(const QUuid& generation, double fraction);
    void finishClean(const CleanRun& run, const CleaningResult& result, std::function<void()> done);
    void prune(const CleanRun& run, const CleaningResult& result);
    QList<CleanableItem> survivingItems(const QList<CleanableItem>& items, const CleaningResult& result) const;
    void handleCleanOutcome(const QStringList& errors, const QList<CleanableItem>& survivors,
                            std::function<void()> done);

    void finishScheduledScan(const ScanRun& run);
    void sendNotification(qint64 found);

    QFuture<void> retryAfterFullDiskAccess(const QList<CleanableItem>& items,
                                           const PermissionCoordinator::PromptContext& context);
    PermissionCoordinator& permissionCoordinator() const { return fullDiskAccess_->permissionCoordinator(); }

    void setSelected(const CleanableItem& item, bool selected);
    void performStartupTasks();
    // Announces the changes of a feature's part as the fields of the same
    // names.
    template <typename State>
    void relay(State& state);


    // ---- published ----
    const AppLanguage languageAtLaunch_;
    bool settingsNeedLanguageRestart_ = false;
    bool showUpdateSettings_ = false;
    ScanState scanState_ = ScanState::idle();
    QHash<CleaningCategory, CategoryResult> categoryResults_;
    DiskInfo diskInfo_;
    qint64 totalJunkSize_ = 0;
    qint64 totalFreedSpace_ = 0;
    double scanProgress_ = 0;
    bool scanWasCancelled_ = false;
    std::optional<QDateTime> lastScanDate_;
    double cleanProgress_ = 0;
    QString currentScanCategory_;
    std::optional<QDateTime> lastCleanedDate_;
    QSet<QUuid> selectedCleanupItems_;
    QSet<QUuid> deselectedItems_;
    std::optional<QString> cleanError_;
    bool lastCleanupHadFailures_ = false;
    bool cleanErrorIsFDAFixable_ = false;
    QList<CleanableItem> pendingPermissionRetryItems_;

    // ---- not published ----
    QUuid scanGeneration_ = QUuid::createUuid();
    // The removals into the Trash under way, by their busy field.
    QList<Field> movingToTrash_;
    QUuid cleanupGeneration_ = QUuid::createUuid();
    // The stop of the running scan (interactive or scheduled); null when
    // none runs.
    std::shared_ptr<std::stop_source> scanTask_;

    const QString home_;
    Preferences& preferences_;
    Logger& logger_;
    Clock clock_;
    std::function<void()> successFeedback_;
    UserNotifications* notifications_;
    std::function<bool()> isApplicationActive_;
    std::unique_ptr<ScanProgressTicker> scanTicker_;
    std::unique_ptr<SchedulerService> scheduler_;
    std::unique_ptr<FullDiskAccessState> fullDiskAccess_;
    std::unique_ptr<DeviceBackupsState> deviceBackups_;
    // Last: released first, so that their running work ends while the rest
    // of the object still exists.
    std::unique_ptr<ScanService> scanService_;
    std::unique_ptr<CleaningService> cleaningService_;
    std::unique_ptr<DevCleanupState> devCleanup_;
    std::unique_ptr<UninstallerState> uninstaller_;
    std::unique_ptr<OrphansState> orphans_;
    std::unique_ptr<LoginItemsState> loginItems_;
    std::unique_ptr<MaintenanceState> maintenance_;
    std::unique_ptr<HardwareState> hardware_;
    std::unique_ptr<LeftoversState> leftovers_;
    std::unique_ptr<MalwareState> malware_;
    std::unique_ptr<PrivacyState> privacy_;
};
