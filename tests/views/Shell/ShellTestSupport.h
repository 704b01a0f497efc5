#pragma once

#include "viewmodels/AppStateTestSupport.h"
#include "viewmodels/PrivacyFakes.h"

#include "platform/Home.h"

#include <QDir>

// A state object on fakes with everything it needs, for pages and the
// gallery: a preference store in `folder`, a permission coordinator over
// access the test grants, scanners and cleaners whose answers the test
// gives.
struct StateBundle {
    // `clock` is the state object's "now"; a fixed morning in 2024 unless given.
    // `devCleanupSource`: the developer cleanup's service; a FakeDevCleanupSource when null.
    // `files`: the state object's file operations; the standard ones when null.
    explicit StateBundle(const QString& folder, AppState::Clock clock = {},
                         std::unique_ptr<DevCleanupSource> devCleanupSource = nullptr, FileOperations* files = nullptr)
        : preferences((QDir().mkpath(folder), folder + QStringLiteral("/preferences.json"))),
          logger(log, QStringLiteral("com.sorvane.tests")),
          accessManager(workspace),
          coordinator(PermissionCoordinator::Options{.manager = &accessManager,
                                                     .workspace = &workspace,
                                                     .feedback = &feedback,
                                                     .timing = {}})
    {
        AppState::Options options;
        options.performStartupTasks = false;
        options.homeDirectory = Home::path();
        options.preferences = &preferences;
        options.logger = &logger;
        options.clock = clock ? std::move(clock) : [] { return QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC); };
        options.successFeedback = [] {};
        options.permissionCoordinator = &coordinator;
        options.notifications = &notices;
        options.isApplicationActive = [] { return false; };
        options.files = files;
        auto scanFake = std::make_unique<FakeScanService>();
        auto cleanFake = std::make_unique<FakeCleaningService>();
        auto accessFake = std::make_unique<FakeFullDiskAccess>();
        auto loginItemsFake = std::make_unique<FakeLoginItemsSource>();
        loginItems = loginItemsFake.get();
        options.loginItemsService = std::move(loginItemsFake);
        if (!devCleanupSource) {
            auto devCleanupFake = std::make_unique<FakeDevCleanupSource>();
            devCleanup = devCleanupFake.get();
            devCleanupSource = std::move(devCleanupFake);
        }
        options.devCleanupService = std::move(devCleanupSource);
        auto maintenanceFake = std::make_unique<FakeMaintenanceSource>();
        maintenance = maintenanceFake.get();
        options.maintenanceService = std::move(maintenanceFake);
        auto hardwareFake = std::make_unique<FakeHardwareInfo>();
        hardware = hardwareFake.get();
        options.hardwareInfoService = std::move(hardwareFake);
        auto malwareFake = std::make_unique<FakeMalwareScanSource>();
        malware = malwareFake.get();
        options.malwareScanService = std::move(malwareFake);
        auto browserPrivacyFake = std::make_unique<FakePrivacyCleanSource>();
        auto systemPrivacyFake = std::make_unique<FakeSystemPrivacySource>();
        browserPrivacy = browserPrivacyFake.get();
        systemPrivacy = systemPrivacyFake.get();
        options.privacyCleanService = std::move(browserPrivacyFake);
        options.systemPrivacyService = std::move(systemPrivacyFake);
        scanner = scanFake.get();
        cleaner = cleanFake.get();
        access = accessFake.get();
        options.scanService = std::move(scanFake);
        options.cleaningService = std::move(cleanFake);
        options.fullDiskAccess = std::move(accessFake);
        options.scheduler = std::make_unique<SchedulerService>(SchedulerService::Options{.preferences = &preferences});
        appFiles.install(options);
        state = std::make_unique<AppState>(std::move(options));
    }

    ~StateBundle() { state.reset(); }

    // A finished Smart Scan whose categories answer with these items.
    void scanWith(const QHash<CleaningCategory, QList<CleanableItem>>& results)
    {
        for (CleaningCategory category : CleaningCategories::scannable())
            scanner->answers[category] = results.value(category);
        state->startSmartScan();
        flushEvents();
    }

    // Access missing, as the state object's probe answers it.
    void withoutFullDiskAccess()
    {
        access->granted = false;
        state->checkFullDiskAccess();
        flushEvents();
    }

    // Access as a real manager answers it in the current layout, on the
    // fixture's places.
    void accessAsTheManagerAnswers()
    {
        FullDiskAccessManager manager;
        access->granted = manager.hasFullDiskAccess();
        state->checkFullDiskAccess();
        flushEvents();
    }

    Preferences preferences;
    RecordingLog log;
    Logger logger;
    FakeWorkspace workspace;
    SilentFeedback feedback;
    FakeAccessManager accessManager;
    PermissionCoordinator coordinator;
    FakeUserNotifications notices;
    FakeScanService* scanner = nullptr;
    FakeCleaningService* cleaner = nullptr;
    FakeFullDiskAccess* access = nullptr;
    FakeLoginItemsSource* loginItems = nullptr;
    FakeDevCleanupSource* devCleanup = nullptr;  // null when a real source was given
    FakeMaintenanceSource* maintenance = nullptr;
    FakeHardwareInfo* hardware = nullptr;
    FakeAppFiles appFiles;
    FakeMalwareScanSource* malware = nullptr;
    FakePrivacyCleanSource* browserPrivacy = nullptr;
    FakeSystemPrivacySource* systemPrivacy = nullptr;
    std::unique_ptr<AppState> state;
};

// Some junk in three categories, for pages that show a finished scan.
inline QHash<CleaningCategory, QList<CleanableItem>> fixtureJunk(const QString& home)
{
    return {
        {CleaningCategory::systemJunk,
         {makeItem(home + "/Library/Logs/install.log", 48'200'000, CleaningCategory::systemJunk)}},
        {CleaningCategory::userCache,
         {makeItem(home + "/Library/Caches/com.example.browser", 1'320'000'000),
          makeItem(home + "/Library/Caches/com.example.mail", 210'000'000)}},
        {CleaningCategory::xcodeJunk,
         {makeItem(home + "/Library/Developer/Xcode/DerivedData/App-abc", 3'400'000'000,
                   CleaningCategory::xcodeJunk)}},
    };
}
