/*
 * Provides the fixture and the fakes that let AppState run in a test without touching the real
 * system. Most service fakes record a call and return a future on a promise that the test
 * completes later, or answer at once when an automatic answer is set. fakeOptions() creates the
 * fakes, keeps plain pointers to them and moves their ownership into the options; makeState() then
 * builds the state object from these and records its notifications. Those pointers are therefore
 * valid only as long as the options or the state object that own the fakes. Time, feedback and the
 * active flag come from fixture members that the callbacks read or change when called.
 */
#pragma once

#include "logic/utilities/Logger.h"
#include "platform/AppBundle.h"
#include "platform/FileOperations.h"
#include "platform/Preferences.h"
#include "platform/SystemFeedback.h"
#include "platform/SystemLog.h"
#include "services/AppFileTrasher/AppFileTrasher.h"
#include "services/CleaningService/CleaningService.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "services/FullDiskAccessProbe/FullDiskAccessProbe.h"
#include "services/HardwareInfoService/HardwareInfoService.h"
#include "services/LeftoversWatcher/LeftoversWatcherService.h"
#include "services/LoginItemsService/LoginItemsService.h"
#include "services/LoginItemsService/LoginItemsSource.h"
#include "services/MaintenanceService/MaintenanceService.h"
#include "services/MaintenanceService/MaintenanceSource.h"
#include "services/MalwareScanService/MalwareScanService.h"
#include "services/MalwareScanService/MalwareScanSource.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "services/ScanService/ScanService.h"
#include "services/SchedulerService/SchedulerService.h"
#include "support/FakeUserNotifications.h"
#include "support/FakeWorkspace.h"
#include "support/Fixture.h"
#include "viewmodels/AppState.h"
#include "viewmodels/FakeDevCleanupSource.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds this overload by the argument's type and uses it in failure messages, so a
// failed comparison shows the state, its progress and its category in readable form.
inline void PrintTo(const ScanState& state, std::ostream* os)
{
    switch (state.kind()) {
    case ScanState::Kind::scanning:
        *os << "scanning(" << state.progress() << ", \"" << state.currentCategory().toStdString() << "\")";
        break;
    case ScanState::Kind::cleaning:
        *os << "cleaning(" << state.progress() << ")";
        break;
    case ScanState::Kind::idle:
        *os << "idle";
        break;
    case ScanState::Kind::completed:
        *os << "completed";
        break;
    case ScanState::Kind::cleaned:
        *os << "cleaned";
        break;
    }
}

// A scanner whose answers the test gives: each call waits on a promise that
// the test completes (in any order), unless `answers` holds the category, in
// which case the call is answered at once with those items.
class FakeScanService : public ScanService {
public:
    // What one waiting scan was given, together with the promise that ends it. A QPromise can only
    // be moved, so it is held by a shared pointer, which makes the record copyable and lets a copy
    // outlive the scanner.
    struct Call {
        CleaningCategory category;
        PathCallback onPath;
        // Lets a test see whether the caller asked the scan to stop; the fake itself never reacts
        // to it.
        std::stop_token stop;
        std::shared_ptr<QPromise<CategoryResult>> promise;
    };

    QFuture<CategoryResult> scanCategory(CleaningCategory category, PathCallback onPath,
                                         std::stop_token stop) override
    {
        // An entry with an empty list counts as an answer too: the category finishes at once with
        // no items. Calls answered here are not added to `calls`, so its size counts waiting scans
        // only.
        if (answers.contains(category))
            return QtFuture::makeReadyFuture(CategoryResult::summing(category, answers.value(category)));
        auto promise = std::make_shared<QPromise<CategoryResult>>();
        // A promise has to be started before its future reports a running operation; without this
        // the caller would hold a future that has not begun.
        promise->start();
        calls.push_back({category, std::move(onPath), std::move(stop), promise});
        return promise->future();
    }

    // Has no automatic answer: each query waits until the test completes the promise of the same
    // index in `diskCalls`.
    QFuture<DiskInfo> getDiskInfo() override
    {
        auto promise = std::make_shared<QPromise<DiskInfo>>();
        promise->start();
        diskCalls.push_back(promise);
        return promise->future();
    }

    // Completes the waiting call `index` with these items.
    void answer(size_t index, const QList<CleanableItem>& items)
    {
        // at() throws for a call that was never made, which ends the test with an error instead of
        // reading past the vector.
        Call& call = calls.at(index);
        call.promise->addResult(CategoryResult::summing(call.category, items));
        // Must come last: finishing can run the caller's continuation, which may start the next
        // scan and grow `calls`, leaving the reference above invalid.
        call.promise->finish();
    }

    // Looked up at each call, so a test can change or clear it between scans. Once it is cleared,
    // the next scan waits.
    QHash<CleaningCategory, QList<CleanableItem>> answers;
    std::vector<Call> calls;
    std::vector<std::shared_ptr<QPromise<DiskInfo>>> diskCalls;
};

// A cleaning engine whose answers the test gives. With `autoClean` set, both
// passes answer at once with what it returns; otherwise each call waits on a
// promise that the test completes.
class FakeCleaningService : public CleaningService {
public:
    // The items and the progress callback of a waiting pass; a test can call the callback to
    // report progress before it completes the promise.
    struct Call {
        QList<CleanableItem> items;
        ProgressHandler progress;
        std::shared_ptr<QPromise<CleaningResult>> promise;
    };

    // The ordinary pass. With an automatic answer nothing is recorded, so `cleanCalls` holds only
    // the passes that wait.
    QFuture<CleaningResult> cleanItems(QList<CleanableItem> items, ProgressHandler progress) override
    {
        if (autoClean)
            return QtFuture::makeReadyFuture(autoClean(items));
        auto promise = std::make_shared<QPromise<CleaningResult>>();
        promise->start();
        cleanCalls.push_back({std::move(items), std::move(progress), promise});
        return promise->future();
    }

    QFuture<CleaningResult> cleanWithAdminPrivileges(QList<CleanableItem> items) override
    {
        // Recorded before the automatic answer is considered, so tests can check which items
        // reached this pass in either mode.
        adminCalls.push_back(items);
        if (autoAdmin)
            return QtFuture::makeReadyFuture(autoAdmin(items));
        auto promise = std::make_shared<QPromise<CleaningResult>>();
        promise->start();
        adminPromises.push_back(promise);
        return promise->future();
    }

    // Gives the result and ends the operation in one step. It is static and takes the promise
    // itself, so it serves promises of both passes.
    static void complete(const std::shared_ptr<QPromise<CleaningResult>>& promise, const CleaningResult& result)
    {
        promise->addResult(result);
        promise->finish();
    }

    std::function<CleaningResult(const QList<CleanableItem>&)> autoClean;
    // Separate from the ordinary pass, so a test can answer one at once and let the other wait.
    std::function<CleaningResult(const QList<CleanableItem>&)> autoAdmin;
    std::vector<Call> cleanCalls;
    std::vector<QList<CleanableItem>> adminCalls;
    // Holds waiting passes only. Its indices match those of `adminCalls` as long as no automatic
    // answer was set for an earlier call.
    std::vector<std::shared_ptr<QPromise<CleaningResult>>> adminPromises;
};

// Login items whose answers the test gives: pending until it finishes them,
// or at once when an automatic answer is set.
class FakeLoginItemsSource : public LoginItemsSource {
public:
    // One record type for the three kinds of request, which differ in the type of their answer.
    // Fields that a request does not use keep an empty value.
    template <typename T>
    struct Call {
        LoginItem item;
        bool enabled = false;
        std::shared_ptr<QPromise<T>> promise;
        // Adds the value before finishing, because a finished promise accepts no more results.
        void finish(T value)
        {
            promise->addResult(std::move(value));
            promise->finish();
        }
    };
    using ToggleResult = LoginItemsService::ToggleResult;
    using RemovalResult = LoginItemsService::RemovalResult;

    QFuture<QList<LoginItem>> loadLoginItems() override
    {
        // Counts automatic and waiting loads alike, so a test can tell whether the list was asked
        // for again.
        ++loads;
        if (autoList)
            return QtFuture::makeReadyFuture(*autoList);
        auto promise = std::make_shared<QPromise<QList<LoginItem>>>();
        promise->start();
        // A listing concerns no single item, so the first two fields are only filled to reach the
        // promise.
        listings.push_back({{}, false, promise});
        return promise->future();
    }
    // Has no automatic answer, so a test can look at the state between the request and its result.
    QFuture<ToggleResult> setEnabled(const LoginItem& item, bool enabled) override
    {
        auto promise = std::make_shared<QPromise<ToggleResult>>();
        promise->start();
        toggles.push_back({item, enabled, promise});
        return promise->future();
    }
    QFuture<RemovalResult> remove(const LoginItem& item) override
    {
        auto promise = std::make_shared<QPromise<RemovalResult>>();
        promise->start();
        // The flag has no meaning for a removal; only the item and the promise matter.
        removals.push_back({item, false, promise});
        return promise->future();
    }

    int loads = 0;
    // Unset means that a load waits; an empty list is an answer of its own and comes back at once.
    std::optional<QList<LoginItem>> autoList;
    std::vector<Call<QList<LoginItem>>> listings;
    std::vector<Call<ToggleResult>> toggles;
    std::vector<Call<RemovalResult>> removals;
};

// The maintenance runner: the catalog at once when `autoTasks` is set (else a
// load waits for the test), and every run waits for the test's answer.
class FakeMaintenanceSource : public MaintenanceSource {
public:
    // A started task and the promise for its result. The test ends it with finish(), in whatever
    // order it likes when several are waiting.
    struct Run {
        MaintenanceTask task;
        std::shared_ptr<QPromise<MaintenanceResult>> promise;
        void finish(MaintenanceResult result)
        {
            promise->addResult(std::move(result));
            promise->finish();
        }
    };

    QFuture<QList<MaintenanceTask>> tasks() override
    {
        // Incremented in both modes, while `listings` grows only for loads that wait.
        ++loads;
        if (autoTasks)
            return QtFuture::makeReadyFuture(*autoTasks);
        auto promise = std::make_shared<QPromise<QList<MaintenanceTask>>>();
        promise->start();
        listings.push_back(promise);
        return promise->future();
    }
    // Records the task and waits in each case; `autoTasks` affects the catalog only.
    QFuture<MaintenanceResult> run(const MaintenanceTask& task) override
    {
        auto promise = std::make_shared<QPromise<MaintenanceResult>>();
        promise->start();
        runs.push_back({task, promise});
        return promise->future();
    }

    int loads = 0;
    std::optional<QList<MaintenanceTask>> autoTasks;
    std::vector<std::shared_ptr<QPromise<QList<MaintenanceTask>>>> listings;
    std::vector<Run> runs;
};

// The uninstaller's outside work, answered by the test: searches and Trash
// batches wait until the test calls their completion; listings and bundle
// reads answer at once (on a pool thread) with what the test put here.
class FakeAppFiles {
public:
    // A search in progress: the app it was asked for and the callback that delivers the paths
    // found. Nothing happens until the test calls `done`.
    struct Search {
        InstalledApp app;
        std::function<void(const QSet<QString>&)> done;
    };
    // The paths of one request to the Trash. The test decides the outcome that `done` reports; no
    // file is moved here.
    struct Batch {
        QStringList paths;
        std::function<void(const AppFileTrasher::Outcome&)> done;
    };

    // Puts four callbacks into the options that all capture this object, so it has to outlive the
    // state object built from them. The fixture sees to that by holding it as a member and
    // releasing the state first.
    void install(AppState::Options& options)
    {
        // The search locations are ignored, since the test supplies the paths found. The callback
        // is stored and the call returns at once.
        options.appFileScanner = [this](const InstalledApp& app, const Locations&,
                                        std::function<void(const QSet<QString>&)> done) {
            searches.push_back({app, std::move(done)});
        };
        options.appFileTrasher = [this](const QStringList& paths,
                                        std::function<void(const AppFileTrasher::Outcome&)> done) {
            batches.push_back({paths, std::move(done)});
        };
        options.installedAppsReader = [this] {
            // The reader runs on a pool thread, so the list is copied out under the lock.
            QMutexLocker lock(&mutex);
            return installed;
        };
        options.appBundleReader = [this](const QString& path) -> std::optional<InstalledApp> {
            QMutexLocker lock(&mutex);
            // Noted before the lookup, so reads of unknown paths are recorded as well. Such a path
            // gives no app, as if there were no readable bundle.
            bundleReads.append(path);
            return bundles.contains(path) ? std::optional(bundles.value(path)) : std::nullopt;
        };
    }

    // Guards `installed`, `bundles` and `bundleReads`, which the two readers use from a pool
    // thread. A test that touches them while a read may be running has to take it too.
    QMutex mutex;
    std::vector<Search> searches;
    std::vector<Batch> batches;
    QList<InstalledApp> installed;
    QHash<QString, InstalledApp> bundles;
    QStringList bundleReads;
};

// Without an identifier, one is built from the name in lower case with its spaces removed: "Disk
// Tool" gives com.example.disktool. Each call creates a new id, so two apps made from the same
// arguments are still different ones.
inline InstalledApp makeApp(const QString& name, const QString& path, const QString& identifier = {}, qint64 size = 0)
{
    return InstalledApp(QUuid::createUuid(), name,
                        identifier.isEmpty() ? QStringLiteral("com.example.") + name.toLower().remove(QLatin1Char(' '))
                                             : identifier,
                        path, QString(), size);
}

// A malware scan whose answers the test gives: every call waits until the
// test finishes it.
class FakeMalwareScanSource : public MalwareScanSource {
public:
    // Serves scans and removals, which differ in their answer type. For a scan the findings stay
    // empty, as nothing is passed in.
    template <typename T>
    struct Call {
        QList<MalwareFinding> findings;
        std::shared_ptr<QPromise<T>> promise;
        void finish(T value)
        {
            promise->addResult(std::move(value));
            promise->finish();
        }
    };

    QFuture<QList<MalwareFinding>> scan() override
    {
        auto promise = std::make_shared<QPromise<QList<MalwareFinding>>>();
        promise->start();
        scans.push_back({{}, promise});
        return promise->future();
    }
    // Keeps the findings it was asked to remove, so a test can check the request before it decides
    // the outcome.
    QFuture<MalwareRemovalOutcome> remove(const QList<MalwareFinding>& findings) override
    {
        auto promise = std::make_shared<QPromise<MalwareRemovalOutcome>>();
        promise->start();
        removals.push_back({findings, promise});
        return promise->future();
    }

    std::vector<Call<QList<MalwareFinding>>> scans;
    std::vector<Call<MalwareRemovalOutcome>> removals;
};

// Answers at once with the current value of `granted`, so a change made between two probes shows
// in the second. The counter tells whether a probe happened at all.
class FakeFullDiskAccess : public FullDiskAccessProbe {
public:
    QFuture<bool> hasFullDiskAccess() override
    {
        ++probes;
        return QtFuture::makeReadyFuture(granted);
    }

    bool granted = true;
    int probes = 0;
};

// Hardware facts the test gives: at once from `autoFacts`, else each load
// waits on a promise that the test completes.
class FakeHardwareInfo : public HardwareInfoSource {
public:
    QFuture<HardwareFacts> load() override
    {
        ++loads;
        // A set value answers each load with the same facts; only loads made without it go into
        // `pending`.
        if (autoFacts)
            return QtFuture::makeReadyFuture(*autoFacts);
        auto promise = std::make_shared<QPromise<HardwareFacts>>();
        promise->start();
        pending.push_back(promise);
        return promise->future();
    }

    // The index counts waiting loads in the order they were made, not all loads; at() throws when
    // there is no such load.
    void finish(size_t index, HardwareFacts facts)
    {
        pending.at(index)->addResult(std::move(facts));
        pending.at(index)->finish();
    }

    std::optional<HardwareFacts> autoFacts;
    std::vector<std::shared_ptr<QPromise<HardwareFacts>>> pending;
    int loads = 0;
};

// The access that the permission coordinator sees, granted and taken away by
// the test.
class FakeAccessManager : public FullDiskAccessManager {
public:
    // The base class gets the fake workspace, so whatever it opens through it stays inside the
    // test.
    explicit FakeAccessManager(Workspace& workspace)
        : FullDiskAccessManager(Options{.workspace = &workspace})
    {
    }

    // Replaces the real check with the flag. The other overrides have no effect and finish
    // immediately, the reset reporting failure.
    bool hasFullDiskAccess() override { return granted; }
    QFuture<void> triggerRegistration() override { return QtFuture::makeReadyFuture(); }
    void revealAppInFinder() override {}
    QFuture<bool> resetFullDiskAccess() override { return QtFuture::makeReadyFuture(false); }

    // Atomic, so it can be changed while another thread reads it. It starts as not granted, unlike
    // the probe's fake above.
    std::atomic<bool> granted{false};
};

// Keeps tests from giving real feedback; playSound() reports that nothing was played.
class SilentFeedback : public SystemFeedback {
public:
    void performLevelChange() override {}
    bool playSound(const QString&) override { return false; }
};

// What a logger writes, as the system log would receive it.
class RecordingLog : public SystemLog {
public:
    // Drops the middle argument and keeps level and text. The lock is needed because log lines can
    // come from worker threads.
    void write(LogLevel level, const QString&, const QString& message) override
    {
        QMutexLocker lock(&mutex_);
        lines_.append({level, message});
    }

    // Returns copies in the order written, taken under the lock, so the caller can read them while
    // logging goes on. The mutex is mutable to allow this in a const method.
    QStringList messages(LogLevel level) const
    {
        QMutexLocker lock(&mutex_);
        QStringList out;
        for (const auto& [lineLevel, message] : lines_) {
            if (lineLevel == level)
                out.append(message);
        }
        return out;
    }

private:
    mutable QMutex mutex_;
    QList<std::pair<LogLevel, QString>> lines_;
};

// Runs the GUI thread's queued work, including work that it queues in turn.
inline void flushEvents()
{
    // A fixed number of rounds, so the call returns even if handlers keep queuing work. It does
    // not wait for pool threads: a result not yet posted to this thread is missed, and such tests
    // need a timed wait.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The name is the part after the last slash: "/Library/Caches/on" gives "on", and text without a
// slash is used whole. An empty path or one that ends in a slash would give no name, so "Item"
// stands in.
inline CleanableItem makeItem(const QString& path, qint64 size = 100,
                              CleaningCategory category = CleaningCategory::userCache, bool preselected = true)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    return CleanableItem::make(name.isEmpty() ? QStringLiteral("Item") : name, path, size, category, preselected);
}

// A cleaning result that removed exactly these items.
inline CleaningService::CleaningResult removed(const QList<CleanableItem>& items)
{
    CleaningService::CleaningResult result;
    for (const CleanableItem& item : items) {
        // Adds up what the items claim to take, so two items of 100 and 200 report 300 freed and
        // two cleaned.
        result.freedSpace += item.size;
        ++result.itemsCleaned;
        result.cleanedPaths.insert(item.path);
    }
    return result;
}

// Keeps the order of the items, so a comparison with an expected list checks the order as well.
inline QStringList paths(const QList<CleanableItem>& items)
{
    QStringList out;
    for (const CleanableItem& item : items)
        out.append(item.path);
    return out;
}

// A state object on fakes, a preference store and a logger of the test's own,
// a fixed clock, a counter of the success feedback, a recorder of the notices,
// whether the program is the active application, and a permission coordinator
// of its own with short waits over access that the test grants.
class AppStateTest : public FixtureTest {
protected:
    // Prepares what the options point to but builds no state object, since tests often change
    // options or preferences first. The base set-up comes first because the preference file lies
    // in the scratch directory it provides.
    void SetUp() override
    {
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
        logger = std::make_unique<Logger>(log, QStringLiteral("com.sorvane.tests"));
        accessManager = std::make_unique<FakeAccessManager>(workspace);
        // Gets plain pointers to the access manager, the workspace and the feedback, so all three
        // have to live longer than the coordinator.
        coordinator = std::make_unique<PermissionCoordinator>(PermissionCoordinator::Options{
            .manager = accessManager.get(), .workspace = &workspace, .feedback = &silentFeedback, .timing = coordinatorTiming()});
    }

    // Short waits, so that a grant is seen and handed over within a moment.
    static PermissionCoordinator::Timing coordinatorTiming()
    {
        PermissionCoordinator::Timing timing;
        timing.pollInterval = std::chrono::milliseconds(20);
        timing.grantHandOverDelay = std::chrono::milliseconds(150);
        timing.revealDelay = std::chrono::milliseconds(10);
        timing.settingsAfterResetDelay = std::chrono::milliseconds(10);
        return timing;
    }

    void TearDown() override
    {
        // The state object waits for the work it started (listings, moves),
        // which may still call the fakes that go with the test.
        state.reset();
        // Goes after the state object, which was given a pointer to it, and before the access
        // manager, which it points to itself.
        coordinator.reset();
        accessManager.reset();
        FixtureTest::TearDown();
    }

    // Each call makes a new set of fakes and points the members at them, so fakes of earlier
    // options can no longer be reached through the fixture. Change a fake after this call, not
    // before.
    AppState::Options fakeOptions()
    {
        AppState::Options options;
        options.performStartupTasks = false;
        options.homeDirectory = home();
        options.preferences = preferences.get();
        options.logger = logger.get();
        // Read at each call, so a test moves time by assigning `now`.
        options.clock = [this] { return now; };
        options.successFeedback = [this] { ++feedbackCount; };
        options.permissionCoordinator = coordinator.get();
        options.notifications = &notices;
        options.isApplicationActive = [this] { return appActive; };
        auto scanFake = std::make_unique<FakeScanService>();
        auto cleanFake = std::make_unique<FakeCleaningService>();
        auto accessFake = std::make_unique<FakeFullDiskAccess>();
        // The pointers have to be taken before the moves below, which leave the local owners
        // empty.
        scanner = scanFake.get();
        cleaner = cleanFake.get();
        access = accessFake.get();
        auto loginItemsFake = std::make_unique<FakeLoginItemsSource>();
        loginItems = loginItemsFake.get();
        options.scanService = std::move(scanFake);
        options.cleaningService = std::move(cleanFake);
        options.fullDiskAccess = std::move(accessFake);
        options.loginItemsService = std::move(loginItemsFake);
        auto devCleanupFake = std::make_unique<FakeDevCleanupSource>();
        devCleanup = devCleanupFake.get();
        options.devCleanupService = std::move(devCleanupFake);
        auto maintenanceFake = std::make_unique<FakeMaintenanceSource>();
        maintenance = maintenanceFake.get();
        options.maintenanceService = std::move(maintenanceFake);
        auto malwareFake = std::make_unique<FakeMalwareScanSource>();
        malware = malwareFake.get();
        options.malwareScanService = std::move(malwareFake);
        // Uses the same preference store and clock as the state object, so both see one schedule
        // and one time.
        options.scheduler = std::make_unique<SchedulerService>(
            SchedulerService::Options{.preferences = preferences.get(), .clock = [this] { return now; }});
        appFiles.install(options);
        return options;
    }

    AppState& makeState(AppState::Options options)
    {
        // The new object is built before an earlier one is released, so for a moment both exist on
        // the same preferences and coordinator.
        state = std::make_unique<AppState>(std::move(options));
        // Connected after construction, so notifications sent by the constructor are not recorded.
        // The list is not emptied for a second state object; tests clear it where they need to.
        QObject::connect(state.get(), &AppState::changed, [this](AppState::Field field) { changes.push_back(field); });
        return *state;
    }

    AppState& makeState() { return makeState(fakeOptions()); }

    // A finished Smart Scan whose categories answer with these items.
    void scanWith(const QHash<CleaningCategory, QList<CleanableItem>>& results)
    {
        // Each scannable category gets an entry, with an empty list where `results` has none. One
        // left out would wait on a promise and the scan would not complete. The entries stay for
        // later scans until a test clears them.
        for (CleaningCategory category : CleaningCategories::scannable())
            scanner->answers[category] = results.value(category);
        state->startSmartScan();
        flushEvents();
        // A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_EQ(state->scanState(), ScanState::completed());
    }

    size_t count(AppState::Field field) const { return size_t(std::count(changes.begin(), changes.end(), field)); }

    // Fixed and in UTC, so calculated dates depend neither on the day of the run nor on the
    // machine's time zone.
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    // Declared before the logger that writes to it, so that it is destroyed after it.
    RecordingLog log;
    std::unique_ptr<Logger> logger;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AppState> state;
    // This and the other plain pointers to fakes own nothing. The objects belong to the options
    // and then to the state object, so a test must not use them after `state.reset()`.
    FakeScanService* scanner = nullptr;
    FakeCleaningService* cleaner = nullptr;
    FakeFullDiskAccess* access = nullptr;
    FakeLoginItemsSource* loginItems = nullptr;
    FakeDevCleanupSource* devCleanup = nullptr;
    FakeMaintenanceSource* maintenance = nullptr;
    FakeAppFiles appFiles;
    FakeMalwareScanSource* malware = nullptr;
    int feedbackCount = 0;
    // The notified fields in the order received, repeats included, which is what lets tests check
    // both counts and sequences.
    std::vector<AppState::Field> changes;
    FakeUserNotifications notices;
    bool appActive = false;
    // Stands before the access manager and the coordinator, which refer to it, because members are
    // destroyed in reverse order.
    FakeWorkspace workspace;
    SilentFeedback silentFeedback;
    std::unique_ptr<FakeAccessManager> accessManager;
    std::unique_ptr<PermissionCoordinator> coordinator;
};
