/*
 * Tests how the app state carries out a scheduled scan: when a run is admitted, how it replaces
 * earlier results, and when it goes on to clean or to post a notice. Each test builds a state
 * object, writes a schedule into its scheduler and calls runScheduledScan(), which asks the fake
 * scanner for one category after another. Answers come either from the scripted `answers` map or
 * by hand through answer(), and flushEvents() must run before their effect on the state can be
 * checked. The fake cleaner and the lists of changes and notices then show what the run did beyond
 * scanning.
 */
#include "AppStateTestSupport.h"

#include "logic/utilities/AppIdentity.h"
#include "logic/utilities/CleanupExclusions.h"
#include "viewmodels/ScanProgressTicker.h"

#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using Field = AppState::Field;
using CleaningResult = CleaningService::CleaningResult;
using Context = PermissionCoordinator::PromptContext;
using Presentation = PermissionCoordinator::Presentation;

// Adds the schedule setup and a ready-made completed scan to the shared fixture. Both helpers work
// on the current `state`, so schedule() needs makeState() to have run, and must be called again
// after each new makeState() whose run depends on it.
class AppStateScheduledScanTest : public AppStateTest {
protected:
    void schedule(const QList<CleaningCategory>& categories, bool autoClean = false, qint64 minimum = 0,
                  bool notify = false)
    {
        // Starts from the scheduler's present configuration, so settings that this helper doesn't
        // take as parameters keep their values.
        ScheduleConfig config = state->scheduler().config();
        config.categoriesToScan = categories;
        config.autoClean = autoClean;
        config.minimumCleanSize = minimum;
        config.notifyOnCompletion = notify;
        state->scheduler().setConfig(config);
    }

    // A state object whose last Smart Scan completed with one item.
    AppState& completedState()
    {
        makeState();
        scanWith({{CleaningCategory::trashBins, {makeItem(home() + "/.Trash/old", 10, CleaningCategory::trashBins)}}});
        // Without scripted answers, scans started later stay open until a test answers them by
        // hand. This lets a test look at the state in the middle of a run.
        scanner->answers.clear();
        return *state;
    }

    UserNotification notice(const QString& body) const { return {AppIdentity::name(), body, true}; }
};

// Goes through the states the app can be in and asks for admission twice, with the app active and
// in the background. The two answers differ only for a completed scan: its results may be replaced
// in the background but not while the app is active. A scan, a clean or an access request under
// way blocks both.
TEST_F(AppStateScheduledScanTest, ARunIsAdmittedOnlyWhenNothingElseIsUnderWay)
{
    struct Case {
        const char* what;
        // Called after makeState() in the loop, so it acts on that case's new state object. An
        // ASSERT that fails inside one of these lambdas leaves only the lambda; the loop still
        // goes on to the checks.
        std::function<void()> arrange;
        bool whenActive;
        bool inBackground;
    };
    const auto waitingRequest = [this] {
        coordinator->requestAccess(Context::general(), Presentation::mainWindow, {}, [] {});
        // isRequesting() doesn't turn true within requestAccess() itself, so the event loop has to
        // run, for up to ten seconds. The case that makes a request without this wait checks that
        // the time before is blocked too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRequesting(); }, 10000));
    };
    const Case cases[] = {
        {"nothing scanned yet", [] {}, true, true},
        {"a completed scan", [this] { completedState(); }, false, true},
        {"a cleaned scan",
         [this] {
             completedState();
             cleaner->autoClean = [](const QList<CleanableItem>& items) { return removed(items); };
             state->cleanAll();
             flushEvents();
             ASSERT_EQ(state->scanState(), ScanState::cleaned());
         },
         true, true},
        {"a scan running",
         [this] {
             state->startSmartScan();
             flushEvents();
         },
         false, false},
        {"a clean running",
         [this] {
             completedState();
             state->cleanAll();
             ASSERT_TRUE(state->scanState().isCleaning());
         },
         false, false},
        {"an access request just made, its probe not answered",
         [this] { coordinator->requestAccess(Context::general(), Presentation::mainWindow, {}, [] {}); }, false,
         false},
        {"an access request waiting for a grant", waitingRequest, false, false},
        {"an access request showing its grant",
         [&] {
             waitingRequest();
             // The grant must come only after the request is waiting. The request then still
             // counts as under way although access is already there, and it goes on blocking a
             // run.
             accessManager->granted = true;
             ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->hasFullDiskAccess(); }, 10000));
             ASSERT_TRUE(coordinator->isRequesting());
         },
         false, false},
        {"an access request skipped",
         [&] {
             waitingRequest();
             coordinator->dismiss(false);
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The grant case leaves this true, so it is reset before the next state object is built.
        accessManager->granted = false;
        makeState();
        c.arrange();
        EXPECT_EQ(state->canRunScheduledScan(true), c.whenActive);
        EXPECT_EQ(state->canRunScheduledScan(false), c.inBackground);

        // A refused run changes nothing and says nothing.
        appActive = true;
        if (!c.whenActive) {
            // Scans everything, cleans from zero bytes up and notifies, so a run admitted by
            // mistake would show in at least one of the checks below.
            schedule(CleaningCategories::scannable(), true, 0, true);
            // Some cases already have a scan behind them or open, so the count is compared with
            // this value and not with zero.
            const size_t calls = scanner->calls.size();
            changes.clear();
            QFuture<void> run = state->runScheduledScan();
            // No events are flushed before this check: a refused run has to hand back a future
            // that is already finished.
            EXPECT_TRUE(run.isFinished());
            EXPECT_TRUE(changes.empty());
            EXPECT_EQ(scanner->calls.size(), calls);
            EXPECT_TRUE(notices.posted.isEmpty());
        }
        // The app's activity and the access request are undone here, so that neither carries over
        // into the next case.
        appActive = false;
        coordinator->dismiss(false);
        flushEvents();
    }
}

TEST_F(AppStateScheduledScanTest, InTheBackgroundARunReplacesTheResultsCategoryByCategory)
{
    AppState& s = makeState();
    const CleanableItem oldTrash = makeItem(home() + "/.Trash/old", 4000, CleaningCategory::trashBins);
    const CleanableItem cache1 = makeItem(home() + "/Library/Caches/one", 100);
    const CleanableItem cache2 = makeItem(home() + "/Library/Caches/two", 200, CleaningCategory::userCache, false);
    scanWith({{CleaningCategory::trashBins, {oldTrash}}, {CleaningCategory::userCache, {cache1, cache2}}});
    // cache1 starts out selected and cache2 doesn't, so the two toggles record a user choice in
    // each direction. The run has to drop both.
    s.toggleItem(cache1);
    s.toggleItem(cache2);
    ASSERT_FALSE(s.selectedCleanupItems().isEmpty());
    ASSERT_FALSE(s.deselectedItems().isEmpty());
    scanner->answers.clear();
    const QString excluded = home() + "/Library/Caches/kept";
    // Set after the first scan, so only the scheduled run can apply it.
    preferences->setStringList(QLatin1String(CleanupExclusions::preferenceKey), {excluded});
    const size_t diskCalls = scanner->diskCalls.size();

    // The schedule's order; categories that no scan covers are passed over.
    schedule({CleaningCategory::purgeableSpace, CleaningCategory::trashBins, CleaningCategory::systemJunk,
              CleaningCategory::languageFiles, CleaningCategory::userCache});
    changes.clear();
    // Two of the five scheduled categories are passed over, so progress counts in thirds: 0, 1/3,
    // 2/3 and 1.
    QFuture<void> run = s.runScheduledScan();

    // Everything of the last scan is gone at once; the first category runs.
    EXPECT_EQ(s.scanState(), ScanState::scanning(0, "Trash Bins"));
    EXPECT_EQ(s.scanProgress(), 0.0);
    EXPECT_EQ(s.currentScanCategory(), "Trash Bins");
    EXPECT_TRUE(s.categoryResults().isEmpty());
    EXPECT_EQ(s.totalJunkSize(), 0);
    EXPECT_TRUE(s.selectedCleanupItems().isEmpty());
    EXPECT_TRUE(s.deselectedItems().isEmpty());
    EXPECT_FALSE(s.scanWasCancelled());
    // Categories are scanned one at a time: the second call appears only once the first is
    // answered. The index given to answer() is therefore the position among the categories
    // actually scanned, not in the schedule.
    ASSERT_EQ(scanner->calls.size(), 1u);
    EXPECT_EQ(scanner->calls[0].category, CleaningCategory::trashBins);
    EXPECT_FALSE(scanner->calls[0].onPath) << "nobody watches the path of a scheduled scan";

    const CleanableItem newTrash = makeItem(home() + "/.Trash/new", 3000, CleaningCategory::trashBins);
    scanner->answer(0, {newTrash});
    flushEvents();
    // The progress is compared exactly, so the state has to compute it as finished categories
    // divided by their total, in floating point.
    EXPECT_EQ(s.scanState(), ScanState::scanning(1.0 / 3, "System Junk"));
    EXPECT_EQ(s.scanProgress(), 1.0 / 3);
    EXPECT_EQ(s.totalJunkSize(), 3000);

    const CleanableItem log = makeItem(home() + "/Library/Logs/a.log", 500, CleaningCategory::systemJunk);
    scanner->answer(1, {log});
    flushEvents();
    EXPECT_EQ(s.scanState(), ScanState::scanning(2.0 / 3, "User Cache"));
    EXPECT_EQ(s.scanProgress(), 2.0 / 3);
    EXPECT_EQ(s.currentScanCategory(), "User Cache");

    // Lies exactly on the excluded path. Its 900 bytes must be missing from the total, which is
    // 3600 and not 4500.
    const CleanableItem kept = makeItem(excluded, 900);
    scanner->answer(2, {cache1, kept});
    flushEvents();
    ASSERT_TRUE(run.isFinished());
    EXPECT_EQ(scanner->calls.size(), 3u);
    EXPECT_EQ(s.scanState(), ScanState::completed());
    EXPECT_EQ(s.scanProgress(), 1.0);
    EXPECT_EQ(s.lastScanDate(), now);
    EXPECT_EQ(paths(s.categoryResults().value(CleaningCategory::trashBins).items), QStringList{newTrash.path});
    EXPECT_EQ(paths(s.categoryResults().value(CleaningCategory::userCache).items), QStringList{cache1.path})
        << "the exclusion list applies";
    EXPECT_EQ(s.totalJunkSize(), 3000 + 500 + 100);
    EXPECT_TRUE(s.isItemSelected(cache1)) << "the user's earlier choice is forgotten";
    EXPECT_EQ(s.scanTicker().path(), QString());
    EXPECT_EQ(scanner->diskCalls.size(), diskCalls) << "a scheduled scan does not refresh disk usage itself";
    EXPECT_TRUE(notices.posted.isEmpty());
    EXPECT_TRUE(cleaner->cleanCalls.empty());
}

TEST_F(AppStateScheduledScanTest, ASchedulePassingOverEveryCategoryChangesNothing)
{
    // A single category that isn't scanned, several of them including the Smart Scan entry itself,
    // and an empty schedule.
    const QList<QList<CleaningCategory>> schedules = {
        {CleaningCategory::purgeableSpace},
        {CleaningCategory::universalBinaries, CleaningCategory::languageFiles, CleaningCategory::smartScan},
        {},
    };
    AppState& s = completedState();
    const QUuid trash = s.categoryResults().value(CleaningCategory::trashBins).id;
    for (const QList<CleaningCategory>& categories : schedules) {
        // With a minimum of zero, cleaning and notifying would both be due if such a run went
        // through to its end.
        schedule(categories, true, 0, true);
        changes.clear();
        QFuture<void> run = s.runScheduledScan();
        flushEvents();
        EXPECT_TRUE(run.isFinished());
        EXPECT_TRUE(changes.empty());
        EXPECT_TRUE(scanner->calls.empty());
        EXPECT_TRUE(notices.posted.isEmpty());
        // Compares the id and not the items, to check that the old result itself is still in
        // place.
        EXPECT_EQ(s.categoryResults().value(CleaningCategory::trashBins).id, trash);
    }
}

TEST_F(AppStateScheduledScanTest, AutoCleanStartsWhenThePreselectedSizeReachesTheMinimum)
{
    // Preselected: 300 + 700 + 1000 (recent build data of the outside build
    // tool); the 5000 bytes are offered but not preselected.
    const CleanableItem a = makeItem(home() + "/Library/Caches/a", 300);
    const CleanableItem b = makeItem(home() + "/Library/Logs/b.log", 700, CleaningCategory::systemJunk);
    const CleanableItem offered = makeItem(home() + "/Downloads/big.iso", 5000, CleaningCategory::largeFiles, false);
    CleanableItem buildData = makeItem(home() + "/Library/Developer/XcodeBuildMCP/workspaces/w/DerivedData", 1000,
                                       CleaningCategory::xcodeJunk);
    buildData.lastModified = now.addDays(-1);

    struct Case {
        const char* what;
        bool autoClean;
        qint64 minimum;
        bool cleans;
    };
    const Case cases[] = {
        {"one byte below the minimum", true, 2001, false},
        {"exactly the minimum", true, 2000, true},
        {"auto-clean off", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppState& s = makeState();
        schedule(CleaningCategories::scannable(), c.autoClean, c.minimum, false);
        // Every scannable category gets an empty answer first, because one without an answer would
        // hold up the run. The four that matter are then overwritten.
        for (CleaningCategory category : CleaningCategories::scannable())
            scanner->answers[category] = {};
        scanner->answers[CleaningCategory::userCache] = {a};
        scanner->answers[CleaningCategory::systemJunk] = {b};
        scanner->answers[CleaningCategory::largeFiles] = {offered};
        scanner->answers[CleaningCategory::xcodeJunk] = {buildData};
        s.runScheduledScan();
        flushEvents();
        // The minimum is compared with this whole selection, including the build data that the
        // clean leaves out. A minimum of 2000 is therefore met although only 1000 bytes are freed.
        EXPECT_EQ(s.totalSelectedSize(), 2000);
        if (!c.cleans) {
            EXPECT_TRUE(cleaner->cleanCalls.empty());
            EXPECT_EQ(s.scanState(), ScanState::completed());
            continue;
        }
        // The build data that may still be in use stays out of the clean.
        ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
        // The list comparison also fixes the order: the system junk item is handed over before the
        // user cache item.
        EXPECT_EQ(paths(cleaner->cleanCalls[0].items), (QStringList{b.path, a.path}));
        EXPECT_TRUE(s.scanState().isCleaning());
        // The clean is finished by hand, so that the cleaning state could be checked first.
        FakeCleaningService::complete(cleaner->cleanCalls[0].promise, removed({a, b}));
        flushEvents();
        EXPECT_EQ(s.scanState(), ScanState::cleaned());
        EXPECT_EQ(s.totalFreedSpace(), 1000);
        EXPECT_EQ(feedbackCount, 1);
        EXPECT_EQ(paths(s.categoryResults().value(CleaningCategory::xcodeJunk).items), QStringList{buildData.path});
        EXPECT_TRUE(s.isItemSelected(buildData));
        EXPECT_FALSE(s.lastCleanupHadFailures());
    }
}

// The 10 bytes freed by the earlier clean must outlast a new scan that replaces the results but
// cleans nothing.
TEST_F(AppStateScheduledScanTest, ARunWithoutAutoCleanKeepsTheFreedSpaceOfTheLastClean)
{
    AppState& s = completedState();
    cleaner->autoClean = [](const QList<CleanableItem>& items) { return removed(items); };
    s.cleanAll();
    flushEvents();
    ASSERT_EQ(s.totalFreedSpace(), 10);
    scanner->answers = {{CleaningCategory::userCache, {makeItem(home() + "/Library/Caches/a", 300)}}};
    schedule({CleaningCategory::userCache}, false, 0, false);
    s.runScheduledScan();
    flushEvents();
    EXPECT_EQ(s.scanState(), ScanState::completed());
    EXPECT_EQ(s.totalJunkSize(), 300);
    EXPECT_EQ(s.totalFreedSpace(), 10);
}

// The notice gives the size found by the scan, not what is left afterwards: it still says 1.5 MB
// when the clean has brought the junk total to 0. Finding nothing is reported too.
TEST_F(AppStateScheduledScanTest, TheNoticeTellsTheSizeFoundWhenItIsSwitchedOn)
{
    const CleanableItem image = makeItem(home() + "/.Trash/disk.dmg", 1500000, CleaningCategory::trashBins);
    struct Case {
        const char* what;
        bool notify;
        bool autoClean;
        QList<CleanableItem> found;
        // Empty when no notice is expected.
        std::optional<QString> body;
    };
    const Case cases[] = {
        {"notice on", true, false, {image}, QStringLiteral("Found 1.5 MB of junk files.")},
        {"notice on, and the clean removes it all", true, true, {image}, QStringLiteral("Found 1.5 MB of junk files.")},
        {"notice on, nothing found", true, true, {}, QStringLiteral("Found Zero KB of junk files.")},
        {"notice off", false, true, {image}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.posted.clear();
        AppState& s = makeState();
        cleaner->autoClean = [](const QList<CleanableItem>& items) { return removed(items); };
        scanner->answers = {{CleaningCategory::trashBins, c.found}};
        schedule({CleaningCategory::trashBins}, c.autoClean, 0, c.notify);
        s.runScheduledScan();
        flushEvents();
        if (c.autoClean && !c.found.isEmpty()) {
            EXPECT_EQ(s.scanState(), ScanState::cleaned());
            EXPECT_EQ(s.totalJunkSize(), 0);
        }
        // Comparing the whole list also checks that the run posts exactly one notice.
        if (c.body)
            EXPECT_EQ(notices.posted, QList<UserNotification>{notice(*c.body)});
        else
            EXPECT_TRUE(notices.posted.isEmpty());
    }
}

// The second result for a category replaces the first, so the total and the notice show 3000 bytes
// and not 5000. Progress counts schedule entries, which puts it at one half after the first
// answer.
TEST_F(AppStateScheduledScanTest, ACategoryListedTwiceIsScannedTwiceAndCountedOnce)
{
    AppState& s = makeState();
    schedule({CleaningCategory::trashBins, CleaningCategory::trashBins}, false, 0, true);
    QFuture<void> run = s.runScheduledScan();
    scanner->answer(0, {makeItem(home() + "/.Trash/a", 2000, CleaningCategory::trashBins)});
    flushEvents();
    EXPECT_EQ(s.scanState(), ScanState::scanning(0.5, "Trash Bins"));
    scanner->answer(1, {makeItem(home() + "/.Trash/a", 3000, CleaningCategory::trashBins)});
    flushEvents();
    ASSERT_TRUE(run.isFinished());
    EXPECT_EQ(scanner->calls.size(), 2u);
    EXPECT_EQ(s.totalJunkSize(), 3000);
    EXPECT_EQ(notices.posted, QList<UserNotification>{notice("Found 3 KB of junk files.")});
}

TEST_F(AppStateScheduledScanTest, CancellingStopsTheRunAfterTheCategoryBeingScanned)
{
    AppState& s = makeState();
    schedule({CleaningCategory::systemJunk, CleaningCategory::userCache, CleaningCategory::trashBins}, true, 0,
             true);
    QFuture<void> run = s.runScheduledScan();
    scanner->answer(0, {makeItem(home() + "/Library/Logs/a.log", 500, CleaningCategory::systemJunk)});
    flushEvents();
    ASSERT_EQ(s.scanState(), ScanState::scanning(1.0 / 3, "User Cache"));

    // Nothing else starts meanwhile.
    s.startSmartScan();
    s.scanSingleCategory(CleaningCategory::trashBins);
    flushEvents();
    ASSERT_EQ(scanner->calls.size(), 2u);

    // Cancelling sets the stop signal and moves the state to completed at once, without waiting
    // for the scanner to answer.
    s.cancelScan();
    EXPECT_TRUE(scanner->calls[1].stop.stop_requested());
    EXPECT_TRUE(s.scanWasCancelled());
    EXPECT_EQ(s.scanState(), ScanState::completed());
    // Cleared after the cancel, so that only changes caused by the late answer would be recorded.
    changes.clear();
    scanner->answer(1, {makeItem(home() + "/Library/Caches/late", 900)});
    flushEvents();
    EXPECT_TRUE(run.isFinished());
    EXPECT_TRUE(changes.empty()) << "the fields stay as the cancel left them";
    // The third category is never asked for. The 500 bytes of the category that finished before
    // the cancel stay, but they lead to neither a clean nor a notice, though the schedule asks for
    // both.
    EXPECT_EQ(scanner->calls.size(), 2u);
    EXPECT_FALSE(s.categoryResults().contains(CleaningCategory::userCache));
    EXPECT_EQ(s.totalJunkSize(), 500);
    EXPECT_TRUE(cleaner->cleanCalls.empty());
    EXPECT_TRUE(notices.posted.isEmpty());
}

TEST_F(AppStateScheduledScanTest, ReleasingTheStateObjectMidRunStopsTheScan)
{
    AppState& s = makeState();
    schedule({CleaningCategory::systemJunk}, true, 0, true);
    QFuture<void> run = s.runScheduledScan();
    ASSERT_EQ(scanner->calls.size(), 1u);
    // Copied so that the test still has the stop token and the promise at hand once the state is
    // gone.
    FakeScanService::Call call = scanner->calls[0];
    // The reference `s` must not be used from here on; only the copied call, the run's future and
    // the fixture's own records are.
    state.reset();
    EXPECT_TRUE(call.stop.stop_requested());
    // The answer arrives after the state is released. The run's future must still finish, and no
    // notice may follow.
    call.promise->addResult(CategoryResult::summing(CleaningCategory::systemJunk, {}));
    call.promise->finish();
    flushEvents();
    EXPECT_TRUE(run.isFinished());
    EXPECT_TRUE(notices.posted.isEmpty());
}

TEST_F(AppStateScheduledScanTest, AnAutoCleanAsksForAdministratorRightsLikeAConfirmedOne)
{
    const CleanableItem locked = makeItem(home() + "/Library/Caches/locked", 400);
    AppState& s = makeState();
    // The ordinary clean removes nothing and hands the item back as needing administrator rights,
    // so the 400 bytes freed at the end can only come from the second, administrator step.
    cleaner->autoClean = [&](const QList<CleanableItem>&) {
        CleaningResult result;
        result.requiresAdmin = {locked};
        return result;
    };
    cleaner->autoAdmin = [](const QList<CleanableItem>& items) { return removed(items); };
    scanner->answers = {{CleaningCategory::userCache, {locked}}};
    schedule({CleaningCategory::userCache}, true, 400, false);
    s.runScheduledScan();
    flushEvents();
    ASSERT_EQ(cleaner->adminCalls.size(), 1u);
    EXPECT_EQ(paths(cleaner->adminCalls[0]), QStringList{locked.path});
    EXPECT_EQ(s.scanState(), ScanState::cleaned());
    EXPECT_EQ(s.totalFreedSpace(), 400);
}
