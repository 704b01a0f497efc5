#pragma once

#include "logic/scanning/Locations.h"
#include "logic/utilities/AppLanguage.h"
#include "models/CategoryResult.h"
#include "models/DeviceBackup.h"
#include "models/DiskInfo.h"
#include "models/InstalledApp.h"
#include "models/ScanState.h"
#include "models/HardwareInfo.h"
#include "services/CleaningService/CleaningService.h"
#include "services/DevCleanupService/DevCleanupSource.h"
#include "viewmodels/DevCleanup/DevCleanupState.h"
#include "services/HardwareInfoService/HardwareInfoService.h"
#include "services/AppFileTrasher/AppFileTrasher.h"
#include "services/LeftoversWatcher/LeftoversWatcherService.h"
#include "services/LoginItemsService/LoginItemsSource.h"
#include "services/MaintenanceService/MaintenanceSource.h"
#include "services/MalwareScanService/MalwareScanSource.h"
#include "services/PrivacyCleanService/PrivacyCleanSource.h"
#include "services/SystemPrivacyService/SystemPrivacySource.h"
#include "services/FullDiskAccessProbe/FullDiskAccessProbe.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "services/ScanService/ScanService.h"
#include "services/SchedulerService/SchedulerService.h"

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

class FileOperations;
class Logger;
class Preferences;
class ScanProgressTicker;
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
struct AppStateOptions {
    using Clock = std::function<QDateTime()>;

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
    std::function<void(const QStringList&, std::function<void(const AppFileTrasher::Outcome&)>)> appFileTrasher;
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
    static inline const QString ignoredOrphansKey = QStringLiteral("settings.orphans.ignored");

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
    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    bool fdaBannerDismissed() const { return fdaBannerDismissed_; }
    const std::optional<QString>& cleanError() const { return cleanError_; }
    bool lastCleanupHadFailures() const { return lastCleanupHadFailures_; }
    bool cleanErrorIsFDAFixable() const { return cleanErrorIsFDAFixable_; }
    const QList<CleanableItem>& pendingPermissionRetryItems() const { return pendingPermissionRetryItems_; }
    // An application handed over from outside for removal, until the main
    // window has switched to the uninstaller.
    const std::optional<InstalledApp>& pendingExternalApp() const { return pendingExternalApp_; }

    // The last listing of login items, in the service's order.
    const QList<LoginItem>& loginItems() const { return loginItems_; }
    bool isLoadingLoginItems() const { return isLoadingLoginItems_; }
    // The message of the last failed toggle or removal, until the page's
    // alert clears it.
    const std::optional<QString>& loginItemsError() const { return loginItemsError_; }
    void setLoginItemsError(std::optional<QString> value);

    // Lists the login items again; nothing while a listing runs.
    void loadLoginItems();
    // Asks to switch `item` to the opposite of its `isEnabled`. Nothing
    // changes until the answer; a success rewrites the entry with the same id.
    void toggleLoginItem(const LoginItem& item);
    // Asks to move `item`'s property list to the Trash; a success drops the
    // entries with its id.
    void removeLoginItem(const LoginItem& item);

    // The developer cleanup's items, flags and actions.
    DevCleanupState& devCleanup() const { return *devCleanup_; }
    // The maintenance catalog in its order; empty until loaded.
    const QList<MaintenanceTask>& maintenanceTasks() const { return maintenanceTasks_; }
    // The ids of the tasks whose run has started and not ended.
    const QSet<QString>& runningMaintenanceTaskIDs() const { return runningMaintenanceTaskIDs_; }
    // The result of each task's last finished run, by id.
    const QHash<QString, MaintenanceResult>& maintenanceResults() const { return maintenanceResults_; }

    // Asks the service for the catalog and stores it (no guard: each call
    // stores its own answer).
    void loadMaintenanceTasks();
    // Runs `task` unless it is running already: its old result goes at
    // once, and when the run ends the running mark goes and the new result
    // is stored, both before either is announced.
    void runMaintenanceTask(const MaintenanceTask& task);

    // The last reading of the battery (absent without one) and the machine.
    const std::optional<BatteryInfo>& batteryInfo() const { return batteryInfo_; }
    const std::optional<MachineInfo>& machineInfo() const { return machineInfo_; }
    bool isLoadingHardware() const { return isLoadingHardware_; }
    // Reads both again and publishes them together; nothing while a reading
    // runs. Never cancelled, also when the page that asked has gone.
    void loadHardwareInfo();
    // ---- the uninstaller (AppStateUninstaller.cpp) ----

    // The installed applications as the last listing gave them, less those
    // whose bundle a removal took.
    const QList<InstalledApp>& installedApps() const { return installedApps_; }
    // The application whose related files are searched, shown and removed.
    const std::optional<InstalledApp>& selectedApp() const { return selectedApp_; }
    // What the current search found for it, in code-point order of the
    // paths, less what was removed since.
    const QStringList& discoveredFiles() const { return discoveredFiles_; }
    // The paths marked for removal.
    const QSet<QString>& selectedFiles() const { return selectedFiles_; }
    bool isLoadingApps() const { return isLoadingApps_; }
    // The text of the last removal's refusal or failure.
    const std::optional<QString>& removalError() const { return removalError_; }
    // The last removal had files refused for lack of Full Disk Access. While
    // it is set, removals are refused; the related files page hands the
    // files to the access request and clears it.
    bool removalNeedsFullDiskAccess() const { return removalNeedsFullDiskAccess_; }
    // Every file that removal could not remove, while the flag above is set.
    const QStringList& lastFailedRemovalURLs() const { return lastFailedRemovalURLs_; }
    // The number of catalog folders while a search runs; 0 otherwise.
    int appFileScanLocationCount() const { return appFileScanLocationCount_; }
    // The catalog's size while a search runs, else the number of found files.
    int currentAppFileSearchLocationCount() const;

    void setSelectedApp(std::optional<InstalledApp> value);
    void setSelectedFiles(QSet<QString> value);
    void setRemovalError(std::optional<QString> value);
    void setRemovalNeedsFullDiskAccess(bool value);
    void setLastFailedRemovalURLs(QStringList value);

    // Lists the installed applications in the background. Not guarded: two
    // listings may run at once, and the one that ends last stays.
    void loadInstalledApps();
    // Starts a new search for `app`'s related files (the caller has made it
    // the selected application). Only the newest search's answer is applied:
    // the found files sorted, and preselected as `preselectedAppFiles` says.
    void scanForAppFiles(const InstalledApp& app);
    // Removes `confirmed`, or the selection when absent: credential paths
    // refused, the rest moved to the Trash, what needs administrator rights
    // removed by one administrator pass, and the outcome published. Refused
    // while a removal runs, while `removalNeedsFullDiskAccess` is set or
    // while the access request is under way.
    void removeSelectedFiles(const std::optional<QSet<QString>>& confirmed = std::nullopt);
    // An application bundle handed over from outside: the listed entry at
    // the same standardised path, else the bundle read on its own; selected
    // and searched. A path that is no application (or lies under /System) is
    // rejected with a warning.
    void presentExternalUninstall(const QString& appPath);

    // The administrator-pass item for a path (category System Junk, selected).
    static CleanableItem cleanableUninstallItem(const QString& path);
    // "1 file" or "%lld files".
    static QString fileCountLabel(qsizetype count);
    // The user text of a removal's outcome; absent when nothing failed.
    static std::optional<QString> removalFailureMessage(bool needsFullDiskAccess, bool attemptedAdmin,
                                                        const QStringList& failed,
                                                        const std::optional<QString>& adminError);
    // The found paths the program ticks itself, for the uninstaller and the
    // leftover alerts alike: the chosen application's own bundle (none for
    // a leftover alert, whose bundle is in the Trash), and what lies inside
    // a Library root of the catalog (the home's "Library" or the system's)
    // without being another application's bundle. Everything else (the
    // user's documents, other applications, tools elsewhere) is listed
    // unticked.
    static QSet<QString> preselectedAppFiles(const QStringList& found, const QString& bundlePath,
                                             const QString& homeDirectory);
    // The default scanner: the related-file finder at the `enhanced` sensitivity.
    static void defaultAppFileScanner(const InstalledApp& app, const Locations& locations,
                                      std::function<void(const QSet<QString>&)> completion);

    // ---- orphans (AppStateOrphans.cpp) ----

    // The last orphan search's finds, less what was ignored or removed since.
    const QStringList& orphanedFiles() const { return orphanedFiles_; }
    bool isRemovingOrphans() const { return isRemovingOrphans_; }
    // The text of the last orphan removal that left failures.
    const std::optional<QString>& orphanRemovalError() const { return orphanRemovalError_; }
    void setOrphanRemovalError(std::optional<QString> value);

    // Searches for orphans off the GUI thread over the installed list as it
    // is now and the stored ignore list. Not guarded: a second search runs
    // beside the first, and the one that ends last stays.
    void findOrphans();
    // Puts the paths on the ignore list and takes them out of the finds.
    void ignoreOrphans(const QStringList& paths);
    // Moves the paths to the Trash after the safety policy and the pre-move
    // check; what the Trash refuses for lack of permission goes to one
    // administrator pass (nothing runs when the policy refuses any of it).
    // Ignored while a removal runs. `removed`, when given, is called on the
    // GUI thread with the paths that went, once the outcome is published (the
    // orphans page takes them out of its selection; it holds itself through a
    // QPointer, as the removal outlives it).
    void removeOrphans(const QStringList& paths, std::function<void(const QStringList& removed)> removed = {});
    // "%lld item(s) failed to delete." with the first three failures.
    static QString orphanFailureMessage(const QStringList& failures);

    // ---- leftovers (AppStateLeftovers.cpp) ----

    // "settings.general.leftoversWatcher", as read at start and switched since.
    bool leftoversWatcherEnabled() const { return leftoversWatcherEnabled_; }
    // The newest alerts first, at most 20.
    const QList<LeftoverAlert>& leftoverAlerts() const { return leftoverAlerts_; }
    LeftoversWatcherService& leftoversWatcher() const { return *leftoversWatcher_; }
    // Stores the switch and starts or stops the watcher; alerts stay.
    void setLeftoversWatcher(bool enabled);
    // Moves the alert's items whose paths are in `selected` to the Trash
    // (each after the pre-move check) and takes what went, or was already
    // gone, out of the alert; an alert left empty goes. A refused or failed
    // file stays with a warning in the log.
    void cleanLeftovers(const LeftoverAlert& alert, const QSet<QString>& selected);
    void dismissLeftoverAlert(const LeftoverAlert& alert);
    static inline const QString leftoversWatcherKey = QStringLiteral("settings.general.leftoversWatcher");
    // The last malware scan's findings in the service's order, less those
    // quarantined since.
    const QList<MalwareFinding>& malwareFindings() const { return malwareFindings_; }
    bool isScanningMalware() const { return isScanningMalware_; }
    // The problem of the last quarantine that had one, until the page's
    // alert clears it or the next scan starts.
    const std::optional<QString>& malwareError() const { return malwareError_; }
    void setMalwareError(std::optional<QString> value);

    // Scans for malware, emptying the list and the error first; nothing while
    // a scan runs.
    void scanMalware();
    // Quarantines `findings` (nothing for an empty list). When the service
    // answers, the findings all of whose paths were removed leave the list
    // (matched by id, so a rescan in between loses nothing), failed or
    // refused paths become the error text, and one line is logged.
    void quarantineMalware(const QList<MalwareFinding>& findings);
    // ---- browser and system privacy (AppStatePrivacy.cpp) ----

    // The last browser privacy scan's items, less those cleared since.
    const QList<PrivacyItem>& privacyItems() const { return privacyItems_; }
    bool isScanningPrivacy() const { return isScanningPrivacy_; }
    // The problem text of the last clear that had one, until the page's
    // alert clears it or a scan starts.
    const std::optional<QString>& privacyError() const { return privacyError_; }
    void setPrivacyError(std::optional<QString> value);
    // Scans the browsers; nothing while a scan runs.
    void scanPrivacy();
    // Moves the paths of `items` to the Trash; every given item leaves the
    // list when the service answers, whatever became of its paths.
    void clearPrivacyItems(const QList<PrivacyItem>& items);

    const QList<SystemPrivacyItem>& systemPrivacyItems() const { return systemPrivacyItems_; }
    bool isScanningSystemPrivacy() const { return isScanningSystemPrivacy_; }
    const std::optional<QString>& systemPrivacyError() const { return systemPrivacyError_; }
    void setSystemPrivacyError(std::optional<QString> value);
    // Scans the system traces; nothing while a scan runs.
    void scanSystemPrivacy();
    // Clears `items` (nothing for an empty list); only the cleared ones
    // leave the list.
    void clearSystemPrivacyItems(const QList<SystemPrivacyItem>& items);

    // The flags that pages set themselves.
    void setSettingsNeedLanguageRestart(bool value);
    void setShowUpdateSettings(bool value);
    void setFdaBannerDismissed(bool value);
    // The main window takes a clean's failure over (to show it, or to ask
    // for Full Disk Access) and then clears these.
    void setCleanError(std::optional<QString> value);
    void setCleanErrorIsFDAFixable(bool value);
    void setPendingExternalApp(std::optional<InstalledApp> value);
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
    bool isRemovingDeviceBackups() const { return deviceBackupRemovalInProgress_; }
    // A related-file search, a removal of related files.
    bool isScanningAppFiles() const { return isScanningAppFiles_; }
    bool isRemovingAppFiles() const { return isRemovingAppFiles_; }
    bool isSearchingOrphans() const { return isSearchingOrphans_; }

    // ---- scanning ----

    // Refreshes diskInfo; each call writes its own answer when it arrives.
    void loadDiskInfo();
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

    // Probes access off the GUI thread and publishes the answer.
    void checkFullDiskAccess();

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
    // Removes the list of ignored orphans (the key, not its contents), so the
    // next orphan scan leaves nothing out.
    void forgetIgnoredOrphans();

    // ---- device backups (AppStateDeviceBackups.cpp) ----

    // Set for the whole run of a device-backup removal; while it is, no
    // Smart Scan, clean or scheduled scan starts.
    bool deviceBackupRemovalInProgress() const { return deviceBackupRemovalInProgress_; }
    // The last removal's result, until its report is dismissed.
    const std::optional<DeviceBackupRemovalResult>& deviceBackupRemovalResult() const
    {
        return deviceBackupRemovalResult_;
    }
    void setDeviceBackupRemovalResult(std::optional<DeviceBackupRemovalResult> value);
    // No scan, clean or other backup removal runs.
    bool canRemoveDeviceBackups() const;
    // Starts the removal that `start` begins, unless canRemoveDeviceBackups()
    // is false (then nothing starts and the answer is false). The flag goes
    // up and the last result goes at once. When the removal answers, its
    // result is published, `finished` is called with it, and the flag comes
    // down, in that order. The answer is taken here, not by whoever started
    // the removal, so it is published and the flag cleared also when that
    // page is gone (`finished` must then do nothing); a removal withdrawn
    // without an answer publishes the cancellation line alone.
    bool removeDeviceBackups(const std::function<QFuture<DeviceBackupRemovalResult>()>& start,
                             std::function<void(const DeviceBackupRemovalResult&)> finished = {});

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
    void probeFullDiskAccess(std::function<void(bool)> answer);

    void finishScheduledScan(const ScanRun& run);
    void sendNotification(qint64 found);

    QFuture<void> retryAfterFullDiskAccess(const QList<CleanableItem>& items,
                                           const PermissionCoordinator::PromptContext& context);
    PermissionCoordinator& permissionCoordinator() const;

    void setSelected(const CleanableItem& item, bool selected);
    void performStartupTasks();
    void makeDevCleanup(std::unique_ptr<DevCleanupSource> source);
    void makePrivacyServices(Options& options);

    void applyRemovedAppFiles(const QStringList& removed);
    void pruneMissingInstalledApps();
    void finishRemoval(bool removedAny, bool needsFullDiskAccess, bool attemptedAdmin, const QStringList& failed,
                       const std::optional<QString>& adminError);
    void applyTrashOutcome(const AppFileTrasher::Outcome& outcome);
    void applyExternalUninstall(const InstalledApp& app);
    void setUpUninstaller(Options& options);
    void setUpLeftovers(Options& options);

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
    bool hasFullDiskAccess_ = true;
    bool fdaBannerDismissed_ = false;
    std::optional<QString> cleanError_;
    bool lastCleanupHadFailures_ = false;
    bool cleanErrorIsFDAFixable_ = false;
    QList<CleanableItem> pendingPermissionRetryItems_;
    std::optional<InstalledApp> pendingExternalApp_;
    QList<LoginItem> loginItems_;
    bool isLoadingLoginItems_ = false;
    std::optional<QString> loginItemsError_;
    QList<MaintenanceTask> maintenanceTasks_;
    QSet<QString> runningMaintenanceTaskIDs_;
    QHash<QString, MaintenanceResult> maintenanceResults_;
    std::optional<BatteryInfo> batteryInfo_;
    std::optional<MachineInfo> machineInfo_;
    bool isLoadingHardware_ = false;
    QList<InstalledApp> installedApps_;
    std::optional<InstalledApp> selectedApp_;
    QStringList discoveredFiles_;
    QSet<QString> selectedFiles_;
    bool isLoadingApps_ = false;
    bool isScanningAppFiles_ = false;
    bool isRemovingAppFiles_ = false;
    std::optional<QString> removalError_;
    bool removalNeedsFullDiskAccess_ = false;
    QStringList lastFailedRemovalURLs_;
    int appFileScanLocationCount_ = 0;
    QStringList orphanedFiles_;
    bool isSearchingOrphans_ = false;
    bool isRemovingOrphans_ = false;
    std::optional<QString> orphanRemovalError_;
    bool leftoversWatcherEnabled_ = false;
    QList<LeftoverAlert> leftoverAlerts_;
    QList<MalwareFinding> malwareFindings_;
    bool isScanningMalware_ = false;
    std::optional<QString> malwareError_;
    QList<PrivacyItem> privacyItems_;
    bool isScanningPrivacy_ = false;
    std::optional<QString> privacyError_;
    QList<SystemPrivacyItem> systemPrivacyItems_;
    bool isScanningSystemPrivacy_ = false;
    std::optional<QString> systemPrivacyError_;
    bool deviceBackupRemovalInProgress_ = false;
    std::optional<DeviceBackupRemovalResult> deviceBackupRemovalResult_;

    // ---- not published ----
    QUuid scanGeneration_ = QUuid::createUuid();
    QUuid cleanupGeneration_ = QUuid::createUuid();
    // The stop of the running scan (interactive or scheduled); null when
    // none runs.
    std::shared_ptr<std::stop_source> scanTask_;
    QUuid appFileScanGeneration_ = QUuid::createUuid();
    std::function<Locations()> locationsProvider_;
    std::function<void(const InstalledApp&, const Locations&, std::function<void(const QSet<QString>&)>)>
        appFileScanner_;
    std::function<void(const QStringList&, std::function<void(const AppFileTrasher::Outcome&)>)> appFileTrasher_;
    std::function<QList<InstalledApp>()> installedAppsReader_;
    std::function<std::optional<InstalledApp>(const QString&)> appBundleReader_;
    FileOperations* files_ = nullptr;

    const QString home_;
    Preferences& preferences_;
    Logger& logger_;
    Clock clock_;
    std::function<void()> successFeedback_;
    PermissionCoordinator* permissionCoordinator_;
    UserNotifications* notifications_;
    std::function<bool()> isApplicationActive_;
    std::unique_ptr<ScanProgressTicker> scanTicker_;
    std::unique_ptr<SchedulerService> scheduler_;
    std::unique_ptr<FullDiskAccessProbe> fullDiskAccess_;
    // Last: released first, so that their running work ends while the rest
    // of the object still exists.
    std::unique_ptr<ScanService> scanService_;
    std::unique_ptr<CleaningService> cleaningService_;
    std::unique_ptr<LoginItemsSource> loginItemsService_;
    std::unique_ptr<DevCleanupState> devCleanup_;
    std::unique_ptr<MaintenanceSource> maintenanceService_;
    std::unique_ptr<HardwareInfoSource> hardwareInfoService_;
    // The default trasher's service; null when one was injected.
    std::unique_ptr<AppFileTrasher> appFileTrasherService_;
    std::unique_ptr<LeftoversWatcherService> leftoversWatcher_;
    std::unique_ptr<MalwareScanSource> malwareScanService_;
    std::unique_ptr<PrivacyCleanSource> privacyCleanService_;
    std::unique_ptr<SystemPrivacySource> systemPrivacyService_;
};
