#include "AppStateTestSupport.h"

#include "logic/utilities/AppIdentity.h"
#include "logic/utilities/CleanupExclusions.h"
#include "platform/AdministratorScriptRunner.h"
#include "platform/ByteCountFormatter.h"
#include "platform/ChildProcess.h"
#include "platform/SystemRoot.h"
#include "services/CleaningEngine/CleaningEngine.h"
#include "services/ScanEngine/ScanEngine.h"
#include "support/CurrentUserScriptRunner.h"
#include "support/FaultInjectingFileOperations.h"
#include "viewmodels/ScanProgressTicker.h"

#include <QTest>

#include <atomic>
#include <cerrno>

#include <unistd.h>

#include <gtest/gtest.h>

using Fixture::exists;

namespace {

using FakeAdministratorRunner = CurrentUserScriptRunner;

}  // namespace

// The state object on the real scanner and cleaning engine, over a fixture
// home and system root.
class AppStateEndToEndTest : public AppStateTest {
protected:
    // The files, the exclusion and the injected fault are all in place before the state is made,
    // so each test starts from the same untouched tree and can begin scanning at once.
    void SetUp() override
    {
        AppStateTest::SetUp();
        const QString h = home();
        junkFile = SystemRoot::resolve("/Library/Caches/com.vendor.updater");
        systemLog = SystemRoot::resolve("/private/var/log/install.log");
        browserCache = h + "/Library/Caches/com.example.browser";
        keptCache = h + "/Library/Caches/com.example.keep";
        lockedCache = h + "/Library/Caches/com.example.locked";
        siteStorage = h + "/Library/HTTPStorages/com.example.site";
        trashed = h + "/.Trash/old.dmg";
        attachment = h + "/Library/Mail Downloads/invoice.pdf";
        largeFile = h + "/Downloads/installer.iso";

        Fixture::writeFile(junkFile, 3000);
        Fixture::writeFile(systemLog, 2500);
        Fixture::writeFile(browserCache + "/data/blob", 250000);
        Fixture::writeFile(browserCache + "/index", 4000);
        Fixture::writeFile(keptCache, 5000);
        Fixture::writeFile(lockedCache, 4000);
        Fixture::writeFile(siteStorage, 3000);
        Fixture::writeFile(trashed, 1500000);
        Fixture::writeFile(attachment, 48000);
        Fixture::writeFile(largeFile, QByteArray());
        // Sets the length to 157286400 bytes, which is 150 * 1024 * 1024, without writing that
        // much data.
        ASSERT_EQ(::truncate(largeFile.toUtf8().constData(), 157286400), 0);

        // The scan engine and the cleaning engine read the same preferences, so this one entry
        // keeps the cache out of the results and out of the clean.
        preferences->setStringList(QLatin1String(CleanupExclusions::preferenceKey), {keptCache});
        // Run as root, so lack of permission has to be made up.
        files.failOn(FaultInjectingFileOperations::Op::remove, lockedCache, EACCES);

        // The access request probes the fixture's protected places.
        coordinator.reset();
        // The coordinator works through a plain pointer to its manager. The old one is therefore
        // dropped first, and the new manager exists before the coordinator that refers to it.
        realAccess = std::make_unique<FullDiskAccessManager>(FullDiskAccessManager::Options{.workspace = &workspace});
        coordinator =
            std::make_unique<PermissionCoordinator>(PermissionCoordinator::Options{
                .manager = realAccess.get(), .workspace = &workspace, .feedback = &silentFeedback, .timing = coordinatorTiming()});

        AppState::Options options = fakeOptions();
        options.fullDiskAccess.reset();  // the program's own probe
        options.scanService = std::make_unique<ScanEngineService>(
            std::make_unique<ScanEngine>(h, ScanEngine::Options{.preferences = preferences.get()}));
        // The engine gets the addresses of the fixture's runner and file operations, so a test can
        // still change their behaviour after the state is built, as with runner.dismiss.
        CleaningEngine::Options engineOptions;
        engineOptions.preferences = preferences.get();
        engineOptions.logger = logger.get();
        engineOptions.administratorRunner = &runner;
        engineOptions.files = &files;
        engineOptions.removalHelper = QStringLiteral(SORVANE_REMOVE_HELPER);
        options.cleaningService =
            std::make_unique<CleaningEngineService>(std::make_unique<CleaningEngine>(h, engineOptions));
        makeState(std::move(options));
    }

    // Runs the event loop until the state has the wanted kind, or gives up after 60 seconds. It
    // returns at once if that kind is already current, so waiting twice for the same kind proves
    // nothing unless the state has left it in between.
    bool waitFor(ScanState::Kind kind)
    {
        return QTest::qWaitFor([&] { return state->scanState().kind() == kind; }, 60000);
    }

    // Sorted, so that comparisons don't depend on the order in which the scanner finds things.
    // Expected lists must be in the same order: below the home, "Library/Caches" comes before
    // "Library/HTTPStorages", so the browser cache precedes the site storage. A category without
    // results gives an empty list.
    QStringList paths(CleaningCategory category) const
    {
        QStringList out;
        for (const CleanableItem& item : state->categoryResults().value(category).items)
            out.append(item.path);
        out.sort();
        return out;
    }

    FaultInjectingFileOperations files;
    // Its prompt count rises with each administrator pass, dismissed or not.
    FakeAdministratorRunner runner;
    std::unique_ptr<FullDiskAccessManager> realAccess;
    QString junkFile, systemLog, browserCache, keptCache, lockedCache, siteStorage, trashed, attachment, largeFile;
};

TEST_F(AppStateEndToEndTest, SmartScanThenCleanRemovesThePreselectedItemsAndLeavesTheRest)
{
    AppState& s = *state;
    QStringList reported;
    // Empty paths are left out because the ticker also announces its return to no path, which
    // would otherwise count as a report from the scanner.
    QObject::connect(&s.scanTicker(), &ScanProgressTicker::pathChanged, [&](const QString& path) {
        if (!path.isEmpty())
            reported.append(path);
    });

    s.startSmartScan();
    ASSERT_TRUE(waitFor(ScanState::Kind::completed));
    EXPECT_FALSE(s.scanWasCancelled());
    EXPECT_EQ(s.lastScanDate(), now);
    EXPECT_FALSE(reported.isEmpty()) << "the scanner's path reports reach the ticker";
    EXPECT_EQ(s.scanTicker().path(), QString());

    EXPECT_EQ(paths(CleaningCategory::systemJunk), (QStringList{junkFile, systemLog}));
    EXPECT_EQ(paths(CleaningCategory::userCache), (QStringList{browserCache, lockedCache, siteStorage}))
        << "the excluded cache is not offered";
    EXPECT_EQ(paths(CleaningCategory::trashBins), QStringList{trashed});
    EXPECT_EQ(paths(CleaningCategory::mailAttachments), QStringList{attachment});
    EXPECT_EQ(paths(CleaningCategory::largeFiles), QStringList{largeFile});
    // Added up item by item from the selection, independently of the state's own total. The same
    // number serves again after the clean as the space that must have been freed.
    qint64 preselected = 0;
    for (const CategoryResult& result : s.allResults()) {
        for (const CleanableItem& item : result.items) {
            if (s.isItemSelected(item))
                preselected += item.size;
        }
    }
    EXPECT_EQ(s.totalSelectedSize(), preselected);
    // The disk figures arrive on their own schedule, so they are waited for and not read straight
    // after the scan.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.diskInfo().totalSpace > 0; }, 10000));

    s.cleanAll();
    // Checked before any event is processed: cleanAll() has to enter the cleaning state before it
    // returns.
    ASSERT_TRUE(s.scanState().isCleaning());
    ASSERT_TRUE(waitFor(ScanState::Kind::cleaned));

    // On disk: the preselected items are gone, the one that needed rights
    // through the administrator pass; everything else is there.
    EXPECT_EQ(runner.prompts, 1);
    EXPECT_FALSE(exists(junkFile));
    EXPECT_FALSE(exists(systemLog));
    EXPECT_FALSE(exists(browserCache));
    EXPECT_FALSE(exists(lockedCache));
    EXPECT_FALSE(exists(trashed));
    EXPECT_FALSE(exists(attachment));
    EXPECT_TRUE(exists(keptCache));
    EXPECT_TRUE(exists(siteStorage));
    EXPECT_TRUE(exists(largeFile));
    // A clean takes what is inside these folders, and the folders themselves have to survive it.
    EXPECT_TRUE(exists(home() + "/Library/Caches"));
    EXPECT_TRUE(exists(home() + "/.Trash"));

    // In the results: what is left.
    EXPECT_EQ(s.totalFreedSpace(), preselected);
    EXPECT_EQ(s.lastCleanedDate(), now);
    EXPECT_EQ(feedbackCount, 1);
    // A category that has been emptied leaves the results altogether, while one with something
    // left keeps an entry with just those items.
    EXPECT_FALSE(s.categoryResults().contains(CleaningCategory::systemJunk));
    EXPECT_FALSE(s.categoryResults().contains(CleaningCategory::trashBins));
    EXPECT_EQ(paths(CleaningCategory::userCache), QStringList{siteStorage});
    EXPECT_EQ(paths(CleaningCategory::largeFiles), QStringList{largeFile});
    // The junk total after a clean must equal the sum over the remaining categories, with nothing
    // of the removed items still counted.
    qint64 left = 0;
    for (const CategoryResult& result : s.categoryResults())
        left += result.totalSize;
    EXPECT_EQ(s.totalJunkSize(), left);
    EXPECT_FALSE(s.lastCleanupHadFailures());
    EXPECT_EQ(s.cleanError(), std::nullopt);
    EXPECT_TRUE(s.pendingPermissionRetryItems().isEmpty());
    EXPECT_EQ(s.cleanProgress(), 1.0);
}

TEST_F(AppStateEndToEndTest, ADismissedPromptLeavesTheItemForTheAccessRetry)
{
    AppState& s = *state;
    // The locked cache first fails with EACCES and then goes to the administrator pass, so
    // dismissing that prompt leaves it as the one failed item. The browser cache needs no rights
    // and goes as usual.
    runner.dismiss = true;
    s.startSmartScan();
    ASSERT_TRUE(waitFor(ScanState::Kind::completed));
    s.cleanAll();
    ASSERT_TRUE(waitFor(ScanState::Kind::cleaned));
    EXPECT_EQ(runner.prompts, 1);
    EXPECT_TRUE(exists(lockedCache));
    EXPECT_FALSE(exists(browserCache));
    EXPECT_EQ(paths(CleaningCategory::userCache), (QStringList{lockedCache, siteStorage}));

    // The protected places of the fixture cannot be read: access is missing,
    // and granting it is offered.
    EXPECT_TRUE(s.lastCleanupHadFailures());
    EXPECT_TRUE(s.cleanErrorIsFDAFixable());
    EXPECT_EQ(s.cleanError(),
              QStringLiteral("1 item(s) need Full Disk Access to remove. Tap Grant Access to fix in one step."));
    ASSERT_EQ(s.pendingPermissionRetryItems().size(), 1);
    EXPECT_EQ(s.pendingPermissionRetryItems().first().path, lockedCache);

    // Access granted, the retry fails again: now it is an ordinary failure.
    Fixture::writeFile(SystemRoot::resolve("/Library/Application Support/com.apple.TCC/TCC.db"), 16);
    QFuture<void> retry = s.retryCleanItems(s.pendingPermissionRetryItems());
    EXPECT_TRUE(QTest::qWaitFor([&] { return retry.isFinished(); }, 60000));
    EXPECT_EQ(runner.prompts, 2);
    // A retry that removes nothing ends in completed, not in cleaned.
    EXPECT_EQ(s.scanState(), ScanState::completed());
    EXPECT_FALSE(s.cleanErrorIsFDAFixable());
    EXPECT_EQ(s.cleanError(),
              QStringLiteral("Couldn't remove com.example.locked. They may be in use or protected by macOS."));
    EXPECT_TRUE(exists(lockedCache));
}

TEST_F(AppStateEndToEndTest, RescanOfOneCategoryAfterACleanFindsWhatIsLeft)
{
    AppState& s = *state;
    s.startSmartScan();
    ASSERT_TRUE(waitFor(ScanState::Kind::completed));
    s.cleanCategory(CleaningCategory::systemJunk);
    ASSERT_TRUE(waitFor(ScanState::Kind::cleaned));
    EXPECT_FALSE(exists(junkFile));
    EXPECT_TRUE(exists(browserCache)) << "only the one category is cleaned";
    // Cleaning a single category gives no feedback, whereas cleanAll() gives it once.
    EXPECT_EQ(feedbackCount, 0);

    // Created after the clean, so the rescan can find just this file: the earlier junk of the
    // category is gone. The user cache results must come through the rescan unchanged.
    Fixture::writeFile(SystemRoot::resolve("/Library/Logs/new.log"), 2000);
    s.scanSingleCategory(CleaningCategory::systemJunk);
    ASSERT_TRUE(waitFor(ScanState::Kind::completed));
    EXPECT_EQ(paths(CleaningCategory::systemJunk), QStringList{SystemRoot::resolve("/Library/Logs/new.log")});
    EXPECT_EQ(paths(CleaningCategory::userCache), (QStringList{browserCache, lockedCache, siteStorage}));
}

TEST_F(AppStateEndToEndTest, AScheduledRunScansCleansWithTheAdministratorPassAndAnnouncesWhatItFound)
{
    AppState& s = *state;
    ScheduleConfig config = s.scheduler().config();
    config.autoClean = true;
    // The lowest threshold that still asks for something, so the junk in the fixture is enough to
    // set off the automatic clean.
    config.minimumCleanSize = 1;
    config.notifyOnCompletion = true;
    s.scheduler().setConfig(config);
    std::optional<qint64> found;
    QObject::connect(&s, &AppState::changed, [&](AppState::Field field) {
        // Keeps the total at the first completed state, before the clean lowers it. The
        // notification has to name this earlier amount, and the check on found stops a later
        // change from overwriting it.
        if (field == AppState::Field::scanState && s.scanState() == ScanState::completed() && !found)
            found = s.totalJunkSize();
    });

    QFuture<void> run = s.runScheduledScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isFinished(); }, 60000));
    ASSERT_TRUE(found);
    // The file in the Trash alone has 1500000 bytes, so the total with the other junk must be
    // larger.
    EXPECT_GT(*found, 1500000);
    // Waited for separately, so the checks on disk don't rely on the run's future covering the
    // clean as well.
    ASSERT_TRUE(waitFor(ScanState::Kind::cleaned));

    EXPECT_EQ(runner.prompts, 1);
    EXPECT_FALSE(exists(junkFile));
    EXPECT_FALSE(exists(lockedCache));
    EXPECT_FALSE(exists(trashed));
    EXPECT_TRUE(exists(keptCache));
    EXPECT_TRUE(exists(siteStorage));
    EXPECT_TRUE(exists(largeFile));
    EXPECT_EQ(s.scanTicker().path(), QString());
    const UserNotification notice{AppIdentity::name(),
                                  QStringLiteral("Found %1 of junk files.").arg(ByteCountFormatter::string(*found)),
                                  true};
    // Comparing the whole list also rules out a second notification, for example one about the
    // clean.
    EXPECT_EQ(notices.posted, QList<UserNotification>{notice});
}

TEST_F(AppStateEndToEndTest, GrantingAccessAfterAFailedCleanRemovesTheItemOnce)
{
    AppState& s = *state;
    runner.dismiss = true;
    s.startSmartScan();
    ASSERT_TRUE(waitFor(ScanState::Kind::completed));
    s.cleanAll();
    ASSERT_TRUE(waitFor(ScanState::Kind::cleaned));
    ASSERT_TRUE(s.cleanErrorIsFDAFixable());
    ASSERT_TRUE(exists(lockedCache));

    // As the main window does: the request sheet instead of an alert.
    runner.dismiss = false;
    const QList<CleanableItem> items = s.pendingPermissionRetryItems();
    s.requestFullDiskAccessAndRetry(items, PermissionCoordinator::PromptContext::cleanup(items.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRequesting(); }, 10000));
    EXPECT_EQ(coordinator->failedItemPaths(), QStringList{lockedCache});
    // Gives a premature retry time to show itself; the one prompt so far is that of the failed
    // clean.
    QTest::qWait(100);
    EXPECT_EQ(runner.prompts, 1) << "nothing is retried before the grant";

    Fixture::writeFile(SystemRoot::resolve("/Library/Application Support/com.apple.TCC/TCC.db"), 16);
    // The state is already cleaned from the first attempt, so waiting for that kind would return
    // at once. The failure flag is what changes when the retry succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.lastCleanupHadFailures(); }, 60000));
    EXPECT_FALSE(exists(lockedCache));
    EXPECT_EQ(runner.prompts, 2);
    EXPECT_FALSE(coordinator->isRequesting());
    EXPECT_EQ(s.scanState(), ScanState::cleaned());
    EXPECT_EQ(s.cleanError(), std::nullopt);
    EXPECT_TRUE(s.pendingPermissionRetryItems().isEmpty());
    // The site storage was never selected, so the category stays in the results after its last
    // failed item has gone.
    EXPECT_FALSE(s.categoryResults().value(CleaningCategory::userCache).items.isEmpty());
    // Leaves time for an unwanted second retry. Two prompts are right: the dismissed one and the
    // one after the grant.
    QTest::qWait(300);
    EXPECT_EQ(runner.prompts, 2);
}
