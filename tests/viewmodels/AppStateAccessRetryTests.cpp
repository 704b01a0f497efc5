/*
 * Takes a clean that failed for lack of access through the access request and checks what is
 * repeated once access arrives. Each test starts from failedClean(), hands items and a context to
 * the state, and then lets access appear, dismisses the sheet or changes the state underneath it.
 * Two flags are involved: access->granted is what the state finds when it judges a failed clean,
 * accessManager->granted is what the permission coordinator finds. The repeated clean comes on a
 * later turn of the event loop, so its effects are waited for.
 */
#include "AppStateTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using Field = AppState::Field;
using CleaningResult = CleaningService::CleaningResult;
using Context = PermissionCoordinator::PromptContext;
using Presentation = PermissionCoordinator::Presentation;

// A clean whose items were left behind for lack of access, then the access
// request with its retry, on a permission coordinator with short waits.
class AppStateAccessRetryTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        cache1 = makeItem(home() + "/Library/Caches/one", 100);
        cache2 = makeItem(home() + "/Library/Caches/two", 200);
    }

    // Leaves both caches behind with the offer of access, and from then on
    // records every clean and lets it remove everything.
    AppState& failedClean()
    {
        AppState& s = makeState();
        scanWith({{CleaningCategory::userCache, {cache1, cache2}}});
        // Access has to be missing before the clean ends. With access the same leftovers would
        // give an error that granting access cannot fix, and there would be no offer to request
        // it.
        access->granted = false;
        // An empty result names no path as cleaned or protected, so both caches count as left
        // behind.
        cleaner->autoClean = [](const QList<CleanableItem>&) { return CleaningResult{}; };
        s.cleanAll();
        flushEvents();
        EXPECT_TRUE(s.cleanErrorIsFDAFixable());
        EXPECT_EQ(paths(s.pendingPermissionRetryItems()), paths({cache1, cache2}));
        // Replaced only after the failing clean has ended, so cleans holds the repeated ones and
        // not the one that failed. For both caches the answer is 2 items and 300 bytes.
        cleaner->autoClean = [this](const QList<CleanableItem>& items) {
            cleans.append(items);
            CleaningResult result;
            for (const CleanableItem& item : items) {
                result.itemsCleaned += 1;
                result.freedSpace += item.size;
                result.cleanedPaths.insert(item.path);
            }
            return result;
        };
        access->granted = true;
        return s;
    }

    // As the main window does with a failed clean that access can fix.
    void request(const QList<CleanableItem>& items)
    {
        // The context carries the number of items, so two caches give Context::cleanup(2) and an
        // empty list gives Context::cleanup(0).
        state->requestFullDiskAccessAndRetry(items, Context::cleanup(items.size()));
    }

    // A failed ASSERT in a helper leaves only the helper. The failure is recorded, but the calling
    // test goes on.
    void waitForTheSheet() { ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRequesting(); }, 10000)); }

    void grant()
    {
        // Only the flag changes here. Nothing tells the coordinator, so the wait below ends when
        // it notices the access by itself.
        accessManager->granted = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->hasFullDiskAccess(); }, 10000));
    }

    // Long enough for a hand-over still pending to have run, had it not been
    // cancelled (a check that nothing more happens; what must happen is waited for).
    static void settle() { QTest::qWait(400); }

    CleanableItem cache1, cache2;
    // One entry for each clean after failedClean(), so the size is the number of repeats. Tests
    // with several cases clear it before each one.
    QList<QList<CleanableItem>> cleans;
};

TEST_F(AppStateAccessRetryTest, WithAccessAlreadyThereTheItemsAreCleanedAgainWithoutASheet)
{
    AppState& s = failedClean();
    accessManager->granted = true;
    // Attached before the request, so that a sheet which opened and closed again quickly would
    // still be counted.
    QSignalSpy sheet(coordinator.get(), &PermissionCoordinator::isRequestingChanged);
    changes.clear();
    request(s.pendingPermissionRetryItems());
    // The request stores the items before it returns, while the clean itself has not begun.
    EXPECT_EQ(paths(s.pendingPermissionRetryItems()), paths({cache1, cache2}));
    EXPECT_TRUE(cleans.isEmpty()) << "the retry never runs inside the request";
    EXPECT_EQ(coordinator->presentation(), Presentation::mainWindow);
    EXPECT_EQ(coordinator->context(), Context::cleanup(2));
    EXPECT_EQ(coordinator->failedItemPaths(), paths({cache1, cache2}));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !cleans.isEmpty(); }, 10000));
    flushEvents();
    ASSERT_EQ(cleans.size(), 1);
    EXPECT_EQ(paths(cleans[0]), paths({cache1, cache2}));
    EXPECT_EQ(sheet.count(), 0);
    EXPECT_TRUE(s.pendingPermissionRetryItems().isEmpty());
    EXPECT_EQ(s.cleanError(), std::nullopt);
    EXPECT_FALSE(s.cleanErrorIsFDAFixable());
    EXPECT_EQ(s.scanState(), ScanState::cleaned());
    EXPECT_FALSE(s.categoryResults().contains(CleaningCategory::userCache));
    EXPECT_EQ(feedbackCount, 0) << "a retry plays no success feedback";
    // The waiting items were set, then let go before the clean began.
    EXPECT_GE(count(Field::pendingPermissionRetryItems), 2u);
}

TEST_F(AppStateAccessRetryTest, TheItemsAreCleanedAgainAtMostOnceWhicheverWayTheRequestEnds)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        // The paths cleaned again; none when nothing was.
        std::optional<QStringList> cleaned;
    };
    const Case cases[] = {
        {"access granted while the sheet waits", [this] { grant(); }, paths({cache1, cache2})},
        {"the retry button right after the grant",
         [this] {
             accessManager->granted = true;
             coordinator->refreshStatus();
             ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->hasFullDiskAccess(); }, 10000));
             // The retry button and the coordinator's own hand-over after the grant both lead to
             // the retry here. Exactly one clean may come of them.
             coordinator->dismiss(true);
         },
         paths({cache1, cache2})},
        {"skipped while waiting, access granted later",
         [this] {
             // The skip ends the request first, so the access found afterwards has nothing left to
             // repeat.
             coordinator->dismiss(false);
             accessManager->granted = true;
             coordinator->refreshStatus();
         },
         std::nullopt},
        {"skipped while the grant shows",
         [this] {
             // grant() returns as soon as the access is seen, while the hand-over is still
             // pending. The skip therefore falls between the two and has to cancel it.
             grant();
             coordinator->dismiss(false);
         },
         std::nullopt},
        {"replaced by a newer request, then granted",
         [this] {
             // The newer list takes the place of the first. Only cache2 is cleaned, although the
             // failed clean left two items.
             request({cache2});
             grant();
         },
         paths({cache2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag outlives a case. Left at true by the one before, it would let the request pass
        // without a sheet, and the wait for the sheet would time out.
        accessManager->granted = false;
        cleans.clear();
        AppState& s = failedClean();
        request(s.pendingPermissionRetryItems());
        waitForTheSheet();
        c.act();
        if (c.cleaned) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !cleans.isEmpty(); }, 10000));
        }
        settle();  // then no second clean follows
        flushEvents();
        if (c.cleaned) {
            ASSERT_EQ(cleans.size(), 1);
            EXPECT_EQ(paths(cleans[0]), *c.cleaned);
            EXPECT_TRUE(s.pendingPermissionRetryItems().isEmpty());
        } else {
            EXPECT_TRUE(cleans.isEmpty());
            // Still waiting for a later request.
            EXPECT_EQ(paths(s.pendingPermissionRetryItems()), paths({cache1, cache2}));
            // Without a clean nothing is pruned, so both items are also still listed in the scan
            // result.
            EXPECT_EQ(s.categoryResults().value(CleaningCategory::userCache).items.size(), 2);
        }
        EXPECT_FALSE(coordinator->isRequesting());
        coordinator->dismiss(false);
    }
}

TEST_F(AppStateAccessRetryTest, TheContextDecidesWhichRemovalIsRepeated)
{
    struct Case {
        const char* what;
        Context context;
        // True when the items go to an ordinary clean, false when they go to the removal of app
        // files.
        bool cleans;
    };
    const Case cases[] = {
        {"cleanup", Context::cleanup(2), true},
        {"general", Context::general(), true},
        {"uninstall", Context::uninstall(QStringLiteral("Notes"), 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cleans.clear();
        AppState& s = failedClean();
        // Access is there before the request, so no sheet has to be granted or dismissed in any of
        // the cases.
        accessManager->granted = true;
        // A copy from before the request. A clean of all categories renews the ids of the results,
        // so an equal id afterwards shows that none ran.
        const auto results = s.categoryResults();
        const std::optional<QString> error = s.cleanError();
        ASSERT_TRUE(error);
        s.requestFullDiskAccessAndRetry(s.pendingPermissionRetryItems(), c.context);
        // Both ways empty the waiting items, whereas cleans stays empty for an uninstall and could
        // not be waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.pendingPermissionRetryItems().isEmpty(); }, 10000));
        flushEvents();
        EXPECT_EQ(s.cleanError(), std::nullopt);
        EXPECT_FALSE(s.cleanErrorIsFDAFixable());
        if (c.cleans) {
            ASSERT_EQ(cleans.size(), 1);
            EXPECT_EQ(s.scanState(), ScanState::cleaned());
        } else {
            // The uninstaller's files go to its own removal, never to a
            // clean; the clean flows stay as they were.
            ASSERT_EQ(appFiles.batches.size(), 1u);
            QStringList asked = appFiles.batches.front().paths;
            // The order of the paths is not part of the check, so both lists are sorted before
            // they are compared.
            asked.sort();
            QStringList retried = paths(s.categoryResults().value(CleaningCategory::userCache).items);
            retried.sort();
            EXPECT_EQ(asked, retried);
            EXPECT_TRUE(s.isRemovingAppFiles());
            EXPECT_TRUE(cleans.isEmpty());
            EXPECT_EQ(s.scanState(), ScanState::completed());
            EXPECT_EQ(s.categoryResults().value(CleaningCategory::userCache).id,
                      results.value(CleaningCategory::userCache).id);
        }
    }
}

TEST_F(AppStateAccessRetryTest, AnEmptyListStillOpensTheSheetAndTheGrantOnlyClearsTheFailure)
{
    AppState& s = failedClean();
    request({});
    // The empty list replaces the two items that were waiting, even before the sheet opens.
    EXPECT_TRUE(s.pendingPermissionRetryItems().isEmpty());
    waitForTheSheet();
    EXPECT_EQ(coordinator->failedItemPaths(), QStringList());
    // The message stays while the sheet is open. It is the grant that clears it.
    EXPECT_TRUE(s.cleanError());
    grant();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator->isRequesting(); }, 10000));
    flushEvents();
    EXPECT_EQ(s.cleanError(), std::nullopt);
    EXPECT_FALSE(s.cleanErrorIsFDAFixable());
    EXPECT_TRUE(cleans.isEmpty());
    EXPECT_EQ(s.scanState(), ScanState::completed());
}

TEST_F(AppStateAccessRetryTest, AGrantWhileAScanRunsClearsTheFailureAndCleansNothing)
{
    AppState& s = failedClean();
    request(s.pendingPermissionRetryItems());
    waitForTheSheet();
    // Without prepared answers the scan cannot finish, so it is still running when access is
    // granted.
    scanner->answers.clear();
    s.startSmartScan();
    flushEvents();
    ASSERT_TRUE(s.scanState().isScanning());
    grant();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator->isRequesting(); }, 10000));
    flushEvents();
    EXPECT_TRUE(cleans.isEmpty());
    // A clean is refused during a scan, and the items are let go instead of being kept for after
    // it.
    EXPECT_TRUE(s.pendingPermissionRetryItems().isEmpty());
    EXPECT_EQ(s.cleanError(), std::nullopt);
    EXPECT_FALSE(s.cleanErrorIsFDAFixable());
    EXPECT_TRUE(s.scanState().isScanning());
}

TEST_F(AppStateAccessRetryTest, AGrantAfterTheStateObjectIsGoneRepeatsNothing)
{
    AppState& s = failedClean();
    request(s.pendingPermissionRetryItems());
    waitForTheSheet();
    // The coordinator outlives the state and still has the request open. From here on s refers to
    // a destroyed object, so only the coordinator and cleans may be used.
    state.reset();
    grant();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator->isRequesting(); }, 10000));
    flushEvents();
    EXPECT_TRUE(cleans.isEmpty());
}
