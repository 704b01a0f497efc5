/*
 * Checks what the state object does when it is created, when its scheduler comes due and when it
 * is released in the middle of a scan. A test first stores the schedule and the onboarding flag,
 * then builds the options and the state, since startup decides from what is stored at that moment.
 * Time is the fixture's `now`, which the scheduler reads through a callback, so a run becomes due
 * when a test assigns a new value. Scans and disk queries wait on promises, which lets a test look
 * at the state halfway or answer late.
 */
#include "AppStateTestSupport.h"

#include "viewmodels/ScanProgressTicker.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Left without a next run date, the schedule gets one from the scheduler, counted from the
// fixture's clock with an interval of one hour.
ScheduleConfig enabledSchedule(std::optional<QDateTime> nextRun = {})
{
    ScheduleConfig config;
    config.isEnabled = true;
    config.interval = ScheduleInterval::hours1;
    config.nextRunDate = std::move(nextRun);
    return config;
}

}  // namespace

class AppStateStartupTest : public AppStateTest {
protected:
    // Turns the startup work on and replaces the scheduler made by fakeOptions() with one whose
    // check interval the test chooses. The default of 60 seconds keeps the timer from firing
    // during a short test.
    AppState::Options startupOptions(std::chrono::milliseconds checkInterval = 60s)
    {
        AppState::Options options = fakeOptions();
        options.performStartupTasks = true;
        options.scheduler = std::make_unique<SchedulerService>(SchedulerService::Options{
            .preferences = preferences.get(), .clock = [this] { return now; }, .checkInterval = checkInterval});
        return options;
    }

    // Call this before the options are built, as the scheduler made there works from the stored
    // configuration.
    void storeSchedule(const ScheduleConfig& config)
    {
        preferences->setData(SchedulerService::configKey, config.toJson());
    }

    // Scheduled runs that reached the scanner (its calls wait for answers, so
    // a run stays at its first category).
    size_t scheduledRuns() const { return scanner->calls.size(); }
};

// Everything that would allow a start is in place, a schedule that is on and completed onboarding,
// so only the harness check can hold the startup work back.
TEST_F(AppStateStartupTest, UnderTheTestHarnessNothingStarts)
{
    storeSchedule(enabledSchedule());
    preferences->setBool(AppState::onboardingCompleteKey, true);
    AppState::Options options = fakeOptions();
    options.performStartupTasks.reset();  // decided by the harness
    AppState& s = makeState(std::move(options));
    flushEvents();

    EXPECT_TRUE(scanner->diskCalls.empty());
    EXPECT_EQ(access->probes, 0);
    EXPECT_TRUE(s.hasFullDiskAccess());
    EXPECT_EQ(s.diskInfo().totalSpace, 0);
    EXPECT_FALSE(s.scheduler().isRunning());
    // The scheduler's due runs reach nobody.
    s.scheduler().updateNextRunDate();
    // Moving the clock to the planned time makes the run due, so a scan count of zero means that
    // nothing listens to the scheduler, not that nothing was due.
    now = *s.scheduler().config().nextRunDate;
    s.scheduler().checkAndRun();
    flushEvents();
    EXPECT_EQ(scheduledRuns(), 0u);
    EXPECT_TRUE(changes.empty());
}

// Reads each value before any scan or cleanup. The last check of the first part also requires that
// reading sends no notifications.
TEST_F(AppStateStartupTest, EveryPublishedValueStartsEmpty)
{
    AppState& s = makeState();
    EXPECT_FALSE(s.settingsNeedLanguageRestart());
    EXPECT_FALSE(s.showUpdateSettings());
    EXPECT_EQ(s.scanState(), ScanState::idle());
    EXPECT_TRUE(s.categoryResults().isEmpty());
    EXPECT_EQ(s.diskInfo().totalSpace + s.diskInfo().freeSpace + s.diskInfo().usedSpace + s.diskInfo().purgeableSpace,
              0);
    EXPECT_EQ(s.totalJunkSize(), 0);
    EXPECT_EQ(s.totalFreedSpace(), 0);
    EXPECT_EQ(s.scanProgress(), 0);
    EXPECT_FALSE(s.scanWasCancelled());
    EXPECT_FALSE(s.lastScanDate());
    EXPECT_EQ(s.cleanProgress(), 0);
    EXPECT_EQ(s.currentScanCategory(), QString());
    EXPECT_FALSE(s.lastCleanedDate());
    EXPECT_TRUE(s.selectedCleanupItems().isEmpty());
    EXPECT_TRUE(s.deselectedItems().isEmpty());
    EXPECT_TRUE(s.hasFullDiskAccess());
    EXPECT_FALSE(s.fdaBannerDismissed());
    EXPECT_FALSE(s.cleanError());
    EXPECT_FALSE(s.lastCleanupHadFailures());
    EXPECT_FALSE(s.cleanErrorIsFDAFixable());
    EXPECT_TRUE(s.pendingPermissionRetryItems().isEmpty());
    EXPECT_EQ(s.scanTicker().path(), QString());
    EXPECT_EQ(s.totalItemCount(), 0);
    EXPECT_TRUE(s.allResults().isEmpty());
    EXPECT_EQ(s.totalSelectedSize(), 0);
    EXPECT_EQ(s.homeDirectory(), home());
    EXPECT_TRUE(changes.empty());

    // The flags that pages set notify on every assignment, equal or not.
    s.setFdaBannerDismissed(false);
    s.setFdaBannerDismissed(true);
    s.setShowUpdateSettings(true);
    s.setSettingsNeedLanguageRestart(true);
    // Four assignments give four notifications in the order they were made; the first one set the
    // banner flag to false, the value it already had.
    EXPECT_EQ(changes, (std::vector<AppState::Field>{AppState::Field::fdaBannerDismissed,
                                                     AppState::Field::fdaBannerDismissed,
                                                     AppState::Field::showUpdateSettings,
                                                     AppState::Field::settingsNeedLanguageRestart}));
}

TEST_F(AppStateStartupTest, StartupRefreshesDiskUsageAndProbesAccess)
{
    AppState::Options options = startupOptions();
    // Set after the options are built, because that is what creates the fake, and before the state
    // object, because startup probes the access.
    access->granted = false;
    AppState& s = makeState(std::move(options));
    flushEvents();
    ASSERT_EQ(scanner->diskCalls.size(), 1u);
    scanner->diskCalls[0]->addResult(DiskInfo{1000, 400, 600, 0});
    scanner->diskCalls[0]->finish();
    // There is no flushEvents() in between, so the answer has to reach the state object while
    // finish() runs.
    EXPECT_EQ(s.diskInfo().usedSpace, 600);
    EXPECT_EQ(access->probes, 1);
    EXPECT_FALSE(s.hasFullDiskAccess());

    access->granted = true;
    // The first probe's answer is not kept for good: asking again picks up the new grant.
    s.checkFullDiskAccess();
    EXPECT_TRUE(s.hasFullDiskAccess());
}

// Both conditions are needed at startup. Each row builds a new state object, which replaces the
// one from the row before, over the same preference store.
TEST_F(AppStateStartupTest, TheSchedulerStartsOnlyWhenOnboardingWasCompleteAndTheScheduleIsOn)
{
    struct Case {
        const char* what;
        bool onboarded;
        bool enabled;
        bool running;
    };
    const Case cases[] = {
        {"onboarded, schedule on", true, true, true},
        {"not onboarded, schedule on", false, true, false},
        {"onboarded, schedule off", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScheduleConfig config = enabledSchedule();
        config.isEnabled = c.enabled;
        storeSchedule(config);
        preferences->setBool(AppState::onboardingCompleteKey, c.onboarded);
        AppState& s = makeState(startupOptions());
        EXPECT_EQ(s.scheduler().isRunning(), c.running);
        // Completing the onboarding later starts nothing.
        preferences->setBool(AppState::onboardingCompleteKey, true);
        flushEvents();
        EXPECT_EQ(s.scheduler().isRunning(), c.running);
    }
}

TEST_F(AppStateStartupTest, ARunDueExactlyNowReachesTheScheduledScanAndADisabledScheduleDoesNot)
{
    storeSchedule(enabledSchedule());
    preferences->setBool(AppState::onboardingCompleteKey, true);
    // With a check every 5 ms the real timer does the triggering here; the test only moves the
    // clock.
    AppState& s = makeState(startupOptions(5ms));
    ASSERT_TRUE(s.scheduler().isRunning());
    const QDateTime due = *s.scheduler().config().nextRunDate;
    // The fixture's clock stands at 09:30, so the first run is due at 10:30.
    EXPECT_EQ(due, now.addSecs(3600));

    // A moment before: the timer's checks find nothing due.
    now = due.addMSecs(-1);
    // Long enough for several timer checks, each of which compares the due time with a clock that
    // is still one millisecond short.
    QTest::qWait(30);
    EXPECT_EQ(scheduledRuns(), 0u);

    now = due;
    EXPECT_TRUE(QTest::qWaitFor([&] { return scheduledRuns() > 0; }, 5000));
    // The run is recorded at the due moment and the next one moves an hour on, to 11:30. As the
    // clock stays at 10:30, the following checks find nothing due.
    EXPECT_EQ(s.scheduler().config().lastRunDate, due);
    EXPECT_EQ(s.scheduler().config().nextRunDate, due.addSecs(3600));
    // The scan has no prepared answer, so it stays at its first category with no progress.
    EXPECT_EQ(s.scanState(), ScanState::scanning(0, QStringLiteral("System Junk")));
    QTest::qWait(30);
    EXPECT_EQ(scheduledRuns(), 1u) << "one due moment, one run";

    // Turned off while the timer runs: nothing is triggered any more.
    ScheduleConfig off = s.scheduler().config();
    off.isEnabled = false;
    s.scheduler().setConfig(off);
    // Far beyond the next planned run, so only the switched-off schedule can be what prevents a
    // second one.
    now = due.addDays(30);
    QTest::qWait(30);
    EXPECT_EQ(scheduledRuns(), 1u);
    EXPECT_EQ(s.scheduler().config().lastRunDate, due);
}

TEST_F(AppStateStartupTest, ReleasingTheStateObjectMidScanStopsTheScanAndDropsLateAnswers)
{
    AppState& s = makeState();
    s.startSmartScan();
    flushEvents();
    ASSERT_EQ(scanner->calls.size(), 1u);
    // A copy, because the scanner was handed over with the options and must not be reached through
    // its pointer after the state is released. The copy keeps the promise and the stop token
    // alive.
    FakeScanService::Call call = scanner->calls[0];
    s.loadDiskInfo();
    auto disk = scanner->diskCalls.back();
    // Releasing the object has to request the stop by itself; no cancel call comes before it.
    state.reset();
    EXPECT_TRUE(call.stop.stop_requested());
    // Taken after the release, so that only notifications caused by the late answers would change
    // the count.
    const size_t changesBefore = changes.size();
    call.promise->addResult(CategoryResult::summing(CleaningCategory::systemJunk, {}));
    call.promise->finish();
    disk->addResult(DiskInfo{1, 1, 0, 0});
    disk->finish();
    flushEvents();
    EXPECT_EQ(changes.size(), changesBefore);
}
