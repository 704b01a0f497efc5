/*
 * Checks how AppState runs a removal of device backups: one at a time, never beside a scan, with
 * the result published even when the caller is gone. The fixture hands AppState a factory that
 * makes a promise and keeps it in a shared field, so the test decides when and with what the
 * removal ends. A test therefore starts the removal first and answers it afterwards.
 */
#include "viewmodels/AppStateTestSupport.h"

#include <QPointer>

namespace {

class AppStateDeviceBackupsTest : public AppStateTest {
protected:
    // A removal whose answer the test gives.
    std::function<QFuture<DeviceBackupRemovalResult>()> pending()
    {
        // The promise is made when AppState calls the factory, not when the test asks for it, so a
        // refused removal leaves the field untouched. Each call replaces the promise of the
        // removal before.
        return [this] {
            removal = std::make_shared<QPromise<DeviceBackupRemovalResult>>();
            removal->start();
            return removal->future();
        };
    }

    void answer(const DeviceBackupRemovalResult& result)
    {
        // The result goes in before finish(), because a finished QPromise takes no more results.
        removal->addResult(result);
        removal->finish();
        flushEvents();
    }

    // Null until AppState has called the factory, so answer() is valid only after an accepted
    // start.
    std::shared_ptr<QPromise<DeviceBackupRemovalResult>> removal;
};

const DeviceBackupRemovalResult movedOne{{QStringLiteral("/h/Backup/one")}, {QStringLiteral("two: refused")}};

}  // namespace

TEST_F(AppStateDeviceBackupsTest, ARemovalHoldsScansAndCleansBackUntilItsResultIsPublished)
{
    AppState& state = makeState();
    // An earlier result is planted so that finding none after the start proves that starting
    // clears it.
    state.setDeviceBackupRemovalResult(DeviceBackupRemovalResult{{QStringLiteral("/old")}, {}});
    ASSERT_TRUE(state.canRemoveDeviceBackups());

    std::vector<std::pair<bool, bool>> seenByFinished;
    ASSERT_TRUE(state.removeDeviceBackups(pending(), [&](const DeviceBackupRemovalResult& result) {
        EXPECT_EQ(result, movedOne);
        // Each entry pairs "the result is already published" with "the flag is still up", both
        // read at the moment of the callback.
        seenByFinished.emplace_back(state.deviceBackupRemovalResult() == movedOne,
                                    state.deviceBackupRemovalInProgress());
    }));
    EXPECT_TRUE(state.deviceBackupRemovalInProgress());
    EXPECT_TRUE(state.isRemovingDeviceBackups());
    EXPECT_FALSE(state.deviceBackupRemovalResult());
    EXPECT_FALSE(state.canRemoveDeviceBackups());
    EXPECT_FALSE(state.canRunScheduledScan(false));

    // Smart Scan, a second removal and cleaning are refused meanwhile.
    state.startSmartScan();
    EXPECT_TRUE(scanner->calls.empty());
    EXPECT_EQ(state.scanState(), ScanState::idle());
    bool secondStarted = false;
    EXPECT_FALSE(state.removeDeviceBackups([&] {
        secondStarted = true;
        return QtFuture::makeReadyFuture(DeviceBackupRemovalResult{});
    }));
    // Refusal has to come before the factory runs, since calling it would already begin the work.
    EXPECT_FALSE(secondStarted);

    answer(movedOne);
    // The page heard the result before the flag came down.
    ASSERT_EQ(seenByFinished.size(), 1u);
    EXPECT_EQ(seenByFinished[0], std::make_pair(true, true));
    EXPECT_FALSE(state.deviceBackupRemovalInProgress());
    EXPECT_EQ(state.deviceBackupRemovalResult(), movedOne);
    EXPECT_TRUE(state.canRemoveDeviceBackups());
    EXPECT_TRUE(state.canRunScheduledScan(false));
}

TEST_F(AppStateDeviceBackupsTest, ARemovalIsRefusedWhileAScanRuns)
{
    AppState& state = makeState();
    state.startSmartScan();
    flushEvents();
    ASSERT_TRUE(state.scanState().isScanning());
    EXPECT_FALSE(state.canRemoveDeviceBackups());
    bool started = false;
    EXPECT_FALSE(state.removeDeviceBackups([&] {
        started = true;
        return QtFuture::makeReadyFuture(DeviceBackupRemovalResult{});
    }));
    EXPECT_FALSE(started);
    EXPECT_FALSE(state.deviceBackupRemovalInProgress());
}

TEST_F(AppStateDeviceBackupsTest, TheFlagComesDownWhenWhoeverStartedTheRemovalIsGone)
{
    AppState& state = makeState();
    auto page = std::make_unique<QObject>();
    // A QPointer becomes null when its object is destroyed, so the callback can still run after
    // the page is gone without touching it.
    QPointer<QObject> guard(page.get());
    int reachedPage = 0;
    ASSERT_TRUE(state.removeDeviceBackups(pending(), [guard, &reachedPage](const DeviceBackupRemovalResult&) {
        if (guard)
            ++reachedPage;
    }));
    page.reset();
    answer(movedOne);
    EXPECT_EQ(reachedPage, 0);
    EXPECT_FALSE(state.deviceBackupRemovalInProgress());
    EXPECT_EQ(state.deviceBackupRemovalResult(), movedOne);

    // A removal withdrawn without an answer still ends, with the cancellation line.
    ASSERT_TRUE(state.removeDeviceBackups(pending()));
    // The future ends here with no result in it, so the published result has to be made by
    // AppState and not read from the future.
    removal->future().cancel();
    removal->finish();
    flushEvents();
    EXPECT_FALSE(state.deviceBackupRemovalInProgress());
    EXPECT_EQ(state.deviceBackupRemovalResult(),
              (DeviceBackupRemovalResult{{}, {DeviceBackupRemovalResult::cancellationLine()}}));
}
