/*
 * Builds the program's state object from its options, ties the feature parts to its single
 * `changed` signal, and computes totals and selection from the stored scan results. Construction
 * goes from services to the parts that use them; each part is relayed right after it is made, and
 * start-up work comes last because it calls several parts. The destructor takes the parts down
 * before the cleaning and scan services. Stored results and the two selection sets are the shared
 * data behind the derived values, which are computed on each call except for the stored junk
 * total.
 */
#include "viewmodels/AppState.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/Logger.h"
#include "platform/AppBundle.h"
#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Preferences.h"
#include "platform/SystemFeedback.h"
#include "platform/TestHarness.h"
#include "platform/Continuations.h"
#include "services/CleaningEngine/CleaningEngine.h"
#include "services/CleaningService/CleaningService.h"
#include "services/DevCleanupService/DevCleanupService.h"
#include "services/DevCleanupService/DevCleanupSource.h"
#include "services/FullDiskAccessProbe/FullDiskAccessProbe.h"
#include "services/HardwareInfoService/HardwareInfoSource.h"
#include "services/LeftoversWatcher/LeftoversWatcherService.h"
#include "services/LoginItemsService/LoginItemsSource.h"
#include "services/MaintenanceService/MaintenanceSource.h"
#include "services/MalwareScanService/MalwareScanSource.h"
#include "services/PrivacyCleanService/PrivacyCleanSource.h"
#include "services/SystemPrivacyService/SystemPrivacySource.h"
#include "services/Haptics/Haptics.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "services/ScanEngine/ScanEngine.h"
#include "services/ScanService/ScanService.h"
#include "services/SchedulerService/SchedulerService.h"
#include "viewmodels/ScanProgressTicker.h"

#include <QGuiApplication>
#include <QMetaEnum>

// Defined here rather than in the header because destroying or moving the `unique_ptr` members
// needs the complete service types, which the header only declares.
AppStateOptions::AppStateOptions() = default;
AppStateOptions::AppStateOptions(AppStateOptions&&) noexcept = default;
AppStateOptions& AppStateOptions::operator=(AppStateOptions&&) noexcept = default;
AppStateOptions::~AppStateOptions() = default;

namespace {

// Reads the options rather than the member because `languageAtLaunch_` is declared first and so is
// initialized before `preferences_` is bound.
Preferences& preferencesOf(const AppState::Options& options)
{
    return options.preferences ? *options.preferences : Preferences::standard();
}

bool isGuiApplicationActive()
{
    // The cast fails when there is no application object or only a console one, and the answer is
    // then false without asking for a GUI state.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
           && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

}  // namespace

AppState::AppState(Options options, QObject* parent)
    : QObject(parent),
      languageAtLaunch_(AppLanguages::current(preferencesOf(options), AppBundle::main().bundleIdentifier())),
      home_(options.homeDirectory.isEmpty() ? Home::path() : options.homeDirectory),
      preferences_(preferencesOf(options)),
      logger_(options.logger ? *options.logger : Logger::shared()),
      clock_(std::move(options.clock)),
      successFeedback_(options.successFeedback ? std::move(options.successFeedback)
                                               : std::function<void()>([&preferences = preferences_] {
                                                     // The lambda refers to the preference store itself,
                                                     // not to this object, so the store has to outlive
                                                     // every copy of the function.
                                                     Haptics::successWithSound(preferences, SystemFeedback::standard());
                                                 })),
      notifications_(options.notifications),
      isApplicationActive_(options.isApplicationActive ? std::move(options.isApplicationActive)
                                                       : std::function<bool()>(isGuiApplicationActive)),
      scanTicker_(std::make_unique<ScanProgressTicker>()),
      fullDiskAccess_(
          std::make_unique<FullDiskAccessState>(std::move(options.fullDiskAccess), options.permissionCoordinator))
{
    relay(*fullDiskAccess_);
    // The services, in this order: scheduler, scanner, cleaning engine, login items. None
    // starts any work when it is made.
    scheduler_ = options.scheduler ? std::move(options.scheduler) : std::make_unique<SchedulerService>(SchedulerService::Options{.preferences = &preferences_});
    scanService_ = options.scanService
                       ? std::move(options.scanService)
                       : std::make_unique<ScanEngineService>(
                             std::make_unique<ScanEngine>(home_, ScanEngine::Options{.preferences = &preferences_}));
    if (options.cleaningService) {
        cleaningService_ = std::move(options.cleaningService);
    } else {
        // The default engine shares this object's store and logger, so a store handed in through
        // the options also governs cleaning.
        CleaningEngine::Options engineOptions;
        engineOptions.preferences = &preferences_;
        engineOptions.logger = &logger_;
        cleaningService_ = std::make_unique<CleaningEngineService>(
            std::make_unique<CleaningEngine>(home_, std::move(engineOptions)));
    }

    devCleanup_ = std::make_unique<DevCleanupState>(
        options.devCleanupService ? std::move(options.devCleanupService)
                                  : std::make_unique<DevCleanupServiceSource>(std::make_unique<DevCleanupService>(
                                        DevCleanupService::Options{.logger = &logger_, .preferences = &preferences_})),
        logger_);
    relay(*devCleanup_);
    // The exclusion list of the state object's store, read afresh for every
    // operation; the store may be read from any thread.
    auto exclusions = [&preferences = preferences_] { return CleanupExclusions::storedPaths(preferences); };
    // From here on, parts take their service as the options hold it, null included; no default is
    // chosen in this constructor.
    loginItems_ = std::make_unique<LoginItemsState>(std::move(options.loginItemsService), logger_);
    relay(*loginItems_);
    privacy_ = std::make_unique<PrivacyState>(std::move(options.privacyCleanService),
                                              std::move(options.systemPrivacyService), logger_, exclusions);
    relay(*privacy_);
    maintenance_ = std::make_unique<MaintenanceState>(std::move(options.maintenanceService), logger_);
    relay(*maintenance_);
    hardware_ = std::make_unique<HardwareState>(std::move(options.hardwareInfoService));
    relay(*hardware_);
    // The busy rule is passed as a function, so the part sees the scan state of the moment it
    // asks, not the one at construction.
    deviceBackups_ = std::make_unique<DeviceBackupsState>([this] { return isScanningOrCleaning(); });
    relay(*deviceBackups_);

    // This part and the orphans work through `*cleaningService_`, so that service must exist
    // before them and be released after them.
    uninstaller_ = std::make_unique<UninstallerState>(UninstallerState::Context{
        .home = home_,
        .preferences = preferences_,
        .logger = logger_,
        .cleaning = *cleaningService_,
        .isAccessRequestShowing = [this] { return permissionCoordinator().isRequesting(); },
        .locationsProvider = std::move(options.locationsProvider),
        .appFileScanner = std::move(options.appFileScanner),
        .appFileTrasher = std::move(options.appFileTrasher),
        .installedAppsReader = std::move(options.installedAppsReader),
        .appBundleReader = std::move(options.appBundleReader),
    });
    relay(*uninstaller_);
    // The application list is fetched when the callback runs, so apps loaded after construction
    // are included.
    orphans_ = std::make_unique<OrphansState>(OrphansState::Context{
        .home = home_,
        .preferences = preferences_,
        .logger = logger_,
        .cleaning = *cleaningService_,
        .installedApps = [this] { return uninstaller_->installedApps(); },
        .files = options.files,
    });
    relay(*orphans_);
    leftovers_ = std::make_unique<LeftoversState>(
        std::move(options.leftoversWatcher),
        LeftoversState::Context{.home = home_, .preferences = preferences_, .logger = logger_, .files = options.files});
    relay(*leftovers_);
    malware_ = std::make_unique<MalwareState>(std::move(options.malwareScanService), logger_, exclusions);
    relay(*malware_);
    // A removal into the Trash that ends has made the Trash larger.
    connect(this, &AppState::changed, this, [this](Field field) {
        bool moving = false;
        switch (field) {
        case Field::isRemovingAppFiles:
            moving = isRemovingAppFiles();
            break;
        case Field::isRemovingOrphans:
            moving = isRemovingOrphans();
            break;
        case Field::deviceBackupRemovalInProgress:
            moving = deviceBackupRemovalInProgress();
            break;
        default:
            return;
        }
        // `changed` also fires for equal values, so the list remembers which removals were seen
        // running. The reports true, true, false add the field once and measure once; a further
        // false finds nothing to remove and measures nothing.
        if (moving) {
            if (!movingToTrash_.contains(field))
                movingToTrash_.append(field);
        } else if (movingToTrash_.removeAll(field) > 0) {
            remeasureTrashBins();
        }
    });

    // An explicit true or false in the options wins; the test harness is consulted only when the
    // option is unset.
    if (options.performStartupTasks.value_or(!TestHarness::isActive()))
        performStartupTasks();
}

AppState::~AppState()
{
    // A running scan is told to stop, so that releasing the scanner does not
    // wait for the rest of it. The services go first: their work may still
    // report to this object until they are gone.
    if (scanTask_)
        scanTask_->request_stop();
    devCleanup_.reset();
    maintenance_.reset();
    hardware_.reset();
    leftovers_.reset();
    uninstaller_.reset();
    orphans_.reset();
    malware_.reset();
    privacy_.reset();
    loginItems_.reset();
    // Kept until the uninstaller and the orphans are gone, since both were given a reference to
    // it.
    cleaningService_.reset();
    scanService_.reset();
}

void AppState::performStartupTasks()
{
    loadDiskInfo();
    checkFullDiskAccess();
    loadInstalledApps();
    if (leftovers_->leftoversWatcherEnabled())
        leftovers_->leftoversWatcher().start();
    // Connected before the scheduler starts, so a run that falls due at once is not missed. Until
    // the introduction is recorded as complete, the scheduler is not started here.
    connect(scheduler_.get(), &SchedulerService::triggered, this, &AppState::runScheduledScan);
    if (preferences_.boolValue(onboardingCompleteKey, false))
        scheduler_->start();
}

template <typename State>
void AppState::relay(State& state)
{
    // The part's fields by value, each mapped once to the field of the same
    // name here.
    const QMetaEnum from = QMetaEnum::fromType<typename State::Field>();
    const QMetaEnum to = QMetaEnum::fromType<Field>();
    // The list is indexed by the part's enum values, so these must run from 0 without gaps or
    // aliases. If a part's `hasFullDiskAccess` has value 0, slot 0 receives this object's field of
    // that name, whose value is 15.
    QList<Field> fields(from.keyCount());
    for (int index = 0; index < from.keyCount(); ++index) {
        bool found = false;
        // Matching is by spelling: renaming a field in a part means renaming it in
        // `AppState::Field` too. An unknown name yields -1, and the assertion below stops a debug
        // build.
        fields[from.value(index)] = Field(to.keyToValue(from.key(index), &found));
        Q_ASSERT(found);
    }
    // The handler owns a copy of the table, because it runs long after this function has returned.
    connect(&state, &State::changed, this,
            [this, fields](typename State::Field field) { Q_EMIT changed(fields.at(int(field))); });
}

QDateTime AppState::now() const
{
    // The fallback is in UTC; a supplied clock's time is returned as it is, without conversion.
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

void AppState::setSettingsNeedLanguageRestart(bool value)
{
    // `assign` does not compare old and new values, so a `changed` handler that sets the same
    // field again must check first or it will call itself endlessly.
    assign(settingsNeedLanguageRestart_, value, Field::settingsNeedLanguageRestart);
}

void AppState::setShowUpdateSettings(bool value)
{
    assign(showUpdateSettings_, value, Field::showUpdateSettings);
}

void AppState::setCleanError(std::optional<QString> value)
{
    assign(cleanError_, std::move(value), Field::cleanError);
}

void AppState::setCleanErrorIsFDAFixable(bool value)
{
    assign(cleanErrorIsFDAFixable_, value, Field::cleanErrorIsFDAFixable);
}

void AppState::storeResult(CleaningCategory category, CategoryResult result)
{
    // Replaces an earlier result of the category. The junk total is left alone and stays stale
    // until `recomputeTotalJunkSize` runs.
    categoryResults_.insert(category, std::move(result));
    Q_EMIT changed(Field::categoryResults);
}

void AppState::removeResult(CleaningCategory category)
{
    // The signal goes out even when the category had no result; the junk total is not updated here
    // either.
    categoryResults_.remove(category);
    Q_EMIT changed(Field::categoryResults);
}

void AppState::recomputeTotalJunkSize()
{
    qint64 total = 0;
    // Adds up whole results, whatever the user selected: totals of 100, 0 and 50 give 150. The
    // const view keeps the loop from detaching a hash that shares its data.
    for (const CategoryResult& result : std::as_const(categoryResults_))
        total += result.totalSize;
    assign(totalJunkSize_, total, Field::totalJunkSize);
}

int AppState::totalItemCount() const
{
    int count = 0;
    // Results with a zero total count here but are missing from `allResults()`. Three items in
    // such a result plus two in a sized one give 5, while `allResults()` holds only the two.
    for (const CategoryResult& result : categoryResults_)
        count += int(result.items.size());
    return count;
}

QList<CategoryResult> AppState::allResults() const
{
    QList<CategoryResult> results;
    // The category list sets the order, as a `QHash` has no dependable one. Looking up with
    // `constFind` adds no entry for a category that was not scanned.
    for (CleaningCategory category : CleaningCategories::scannable()) {
        const auto found = categoryResults_.constFind(category);
        if (found != categoryResults_.constEnd() && found->totalSize > 0)
            results.append(*found);
    }
    return results;
}

bool AppState::isItemSelected(const CleanableItem& item) const
{
    // The item's own flag decides which set is consulted; the other is ignored. An id found in
    // neither set therefore leaves the item at its default.
    return item.isSelected ? !deselectedItems_.contains(item.id) : selectedCleanupItems_.contains(item.id);
}

qint64 AppState::totalSelectedSize() const
{
    qint64 total = 0;
    // With preselected items of 100 and 40 bytes, the second deselected by the user, and a 5-byte
    // item picked by hand, the sum is 105. Items of a result whose total is zero are not reached.
    for (const CategoryResult& result : allResults()) {
        for (const CleanableItem& item : result.items) {
            if (isItemSelected(item))
                total += item.size;
        }
    }
    return total;
}
