/*
 * Checks how a clean uses the scan results: which items reach the engine, how the ordinary and the
 * administrator pass are merged, and what is pruned, kept for a retry or worded as an error. The
 * fixture fills the state through a scan. A test then starts a clean and answers it either at once
 * through cleaner->autoClean or later through the promise recorded in cleanCalls, which leaves
 * time to look at the clean while it runs. The outcome reaches the state through the event queue,
 * so flushEvents() comes before the checks on it.
 */
#include "AppStateTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using Field = AppState::Field;
using CleaningResult = CleaningService::CleaningResult;

// Six items in three categories, each with its own size. No two selections have the same sum, so a
// freed total tells which items went: 300 can only be the two logs.
class AppStateCleanTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        makeState();
        const QString h = home();
        log1 = makeItem(h + "/Library/Logs/one.log", 100, CleaningCategory::systemJunk);
        log2 = makeItem(h + "/Library/Logs/two.log", 200, CleaningCategory::systemJunk);
        cache1 = makeItem(h + "/Library/Caches/c1", 1000);
        cache2 = makeItem(h + "/Library/Caches/c2", 2000);
        // The last argument makes this an optional item, which is not cleaned until a test turns
        // it on.
        storage = makeItem(h + "/Library/HTTPStorages/s", 50, CleaningCategory::userCache, false);
        trash = makeItem(h + "/.Trash/t", 7, CleaningCategory::trashBins);
        scanWith({{CleaningCategory::systemJunk, {log1, log2}},
                  {CleaningCategory::userCache, {cache1, cache2, storage}},
                  {CleaningCategory::trashBins, {trash}}});
        // The scan announces changes too. They are dropped so that a test sees only those it
        // causes itself.
        changes.clear();
    }

    // Runs a clean whose ordinary pass answers `result` at once.
    void cleanAllAnswering(const CleaningResult& result,
                           const std::optional<QSet<QUuid>>& ids = std::nullopt)
    {
        // The lambda keeps its own copy of the result because it stays installed and answers later
        // cleans as well.
        cleaner->autoClean = [result](const QList<CleanableItem>&) { return result; };
        state->cleanAll(ids);
        flushEvents();
    }

    CleanableItem log1, log2, cache1, cache2, storage, trash;
};

TEST_F(AppStateCleanTest, CleanAllTakesTheSelectedItemsInResultOrderLimitedToTheGivenIds)
{
    AppState& s = *state;
    s.toggleItem(cache2);   // a preselected item turned off
    s.toggleItem(storage);  // an optional item turned on
    s.cleanAll();
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    // The order is that of the results, category by category, and not the order in which the items
    // were toggled.
    EXPECT_EQ(paths(cleaner->cleanCalls[0].items), paths({log1, log2, cache1, storage, trash}));
    EXPECT_EQ(s.scanState(), ScanState::cleaning(0));
    EXPECT_EQ(s.cleanProgress(), 0);
    // The first clean has to end before another may start. Its empty answer removes nothing, so
    // the second one chooses from the same items.
    FakeCleaningService::complete(cleaner->cleanCalls[0].promise, {});
    flushEvents();

    // Ids limit the selection; they never select what is not selected.
    s.cleanAll(QSet<QUuid>{log2.id, cache2.id, trash.id});
    ASSERT_EQ(cleaner->cleanCalls.size(), 2u);
    EXPECT_EQ(paths(cleaner->cleanCalls[1].items), paths({log2, trash}));
}

TEST_F(AppStateCleanTest, NothingToCleanOrBusyChangesNothing)
{
    AppState& s = *state;
    // Ids of which none is selected.
    s.toggleItem(cache1);
    changes.clear();
    s.cleanAll(QSet<QUuid>{cache1.id, storage.id});
    // An empty set is a limit that lets nothing through, unlike an absent one, which sets no
    // limit.
    s.cleanAll(QSet<QUuid>{});
    s.cleanCategory(CleaningCategory::aiApps);  // no result at all
    // The item belongs to the category but is optional and was not turned on, so naming its id
    // does not select it.
    s.cleanCategory(CleaningCategory::userCache, QSet<QUuid>{storage.id});
    EXPECT_TRUE(cleaner->cleanCalls.empty());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(s.scanState(), ScanState::completed());

    // Nothing selected anywhere.
    s.deselectAllInCategory(CleaningCategory::systemJunk);
    s.deselectAllInCategory(CleaningCategory::userCache);
    s.deselectAllInCategory(CleaningCategory::trashBins);
    changes.clear();
    s.cleanAll();
    EXPECT_TRUE(cleaner->cleanCalls.empty());
    EXPECT_TRUE(changes.empty());

    // While a clean runs, nothing else starts.
    s.selectAllInCategory(CleaningCategory::trashBins);
    s.cleanAll();
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    changes.clear();
    s.cleanAll();
    s.cleanCategory(CleaningCategory::trashBins);
    // A refused retry still returns a future, and one that has already finished, so a caller
    // waiting for it does not hang.
    const QFuture<void> retry = s.retryCleanItems({trash});
    EXPECT_TRUE(retry.isFinished());
    EXPECT_EQ(cleaner->cleanCalls.size(), 1u);
    EXPECT_TRUE(changes.empty());
}

TEST_F(AppStateCleanTest, CleansAreRefusedWhileAScanRuns)
{
    AppState& s = *state;
    // Without prepared answers the scan stays open, which keeps the state busy for the calls
    // below.
    scanner->answers.clear();
    s.scanSingleCategory(CleaningCategory::trashBins);
    flushEvents();
    changes.clear();
    s.cleanAll();
    s.cleanCategory(CleaningCategory::userCache);
    EXPECT_TRUE(s.retryCleanItems({cache1}).isFinished());
    EXPECT_TRUE(cleaner->cleanCalls.empty());
    EXPECT_TRUE(changes.empty());
}

TEST_F(AppStateCleanTest, PermissionFailuresGoToOneAdministratorPassAndTheResultsAreMerged)
{
    AppState& s = *state;
    s.cleanAll();
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    CleaningResult first = removed({log1});
    first.errors = {QStringLiteral("first error")};
    // These two are what the administrator pass is asked to remove. The 100 bytes of log1 are
    // already counted by the ordinary pass.
    first.requiresAdmin = {log2, cache1};
    first.trashedPaths = {home() + "/.Trash/x"};
    first.protectedPaths = {QStringLiteral("/p1")};
    FakeCleaningService::complete(cleaner->cleanCalls[0].promise, first);
    ASSERT_EQ(cleaner->adminCalls.size(), 1u);
    EXPECT_EQ(paths(cleaner->adminCalls[0]), paths({log2, cache1}));
    EXPECT_TRUE(s.scanState().isCleaning()) << "still cleaning while the prompt is open";

    CleaningResult admin = removed({log2});
    // The administrator pass says nothing of cache1 except in this text. The item is missing from
    // the cleaned ones, and that alone makes it a survivor.
    admin.errors = {QStringLiteral("c1 at somewhere survived admin removal")};
    admin.protectedPaths = {QStringLiteral("/p2")};
    FakeCleaningService::complete(cleaner->adminPromises[0], admin);
    flushEvents();

    // Both passes count: 100 bytes of log1 from the first and 200 of log2 from the second.
    EXPECT_EQ(s.totalFreedSpace(), 300);
    EXPECT_EQ(s.scanState(), ScanState::cleaned());
    EXPECT_EQ(feedbackCount, 1);
    EXPECT_EQ(s.lastCleanedDate(), now);
    // log1 and log2 are gone (their category with them); cache1 is left.
    EXPECT_FALSE(s.categoryResults().contains(CleaningCategory::systemJunk));
    // The storage item was not selected. It stays in the results but is not among the items
    // waiting for a retry below.
    EXPECT_EQ(paths(s.categoryResults().value(CleaningCategory::userCache).items), paths({cache1, cache2, storage}));
    EXPECT_TRUE(s.lastCleanupHadFailures());
    // cache2 and trash were not cleaned by anyone in this result either.
    EXPECT_EQ(paths(s.pendingPermissionRetryItems()), paths({cache1, cache2, trash}));
    // The protected paths of both passes end up in one log line, those of the ordinary pass first.
    EXPECT_EQ(log.messages(LogLevel::info),
              QStringList{QStringLiteral("Skipped 2 macOS-protected item(s): /p1, /p2")});
}

TEST_F(AppStateCleanTest, NoAdministratorPassWhenNothingNeedsIt)
{
    // The answer leaves requiresAdmin empty, so the clean ends after the ordinary pass without a
    // prompt.
    cleanAllAnswering(removed({log1, log2, cache1, cache2, trash}));
    EXPECT_TRUE(cleaner->adminCalls.empty());
    EXPECT_EQ(state->scanState(), ScanState::cleaned());
}

TEST_F(AppStateCleanTest, PruningDropsRemovedItemsAndTheirIdsAndRenewsEveryRemainingResult)
{
    AppState& s = *state;
    s.toggleItem(storage);                      // selected, and stays
    s.toggleItem(cache2);                       // deselected, and stays
    // Kept so that the check below goes by the difference: 100 + 1000 + 7 = 1107 bytes less.
    const qint64 totalBefore = s.totalJunkSize();
    cleanAllAnswering(removed({log1, cache1, trash}));

    const CategoryResult junk = s.categoryResults().value(CleaningCategory::systemJunk);
    EXPECT_EQ(paths(junk.items), paths({log2}));
    EXPECT_EQ(junk.totalSize, 200);
    EXPECT_FALSE(s.categoryResults().contains(CleaningCategory::trashBins)) << "a category left empty goes";
    EXPECT_EQ(s.totalJunkSize(), totalBefore - 100 - 1000 - 7);
    // The selected set holds optional items turned on, the other one preselected items turned off.
    // log2 is still in its default state and therefore appears in neither.
    EXPECT_EQ(s.selectedCleanupItems(), QSet<QUuid>{storage.id});
    EXPECT_EQ(s.deselectedItems(), QSet<QUuid>{cache2.id});

    // Removed ids leave the sets; every remaining result of a clean of all
    // categories gets a new id.
    s.toggleItem(log2);  // deselected
    const QUuid junkId = s.categoryResults().value(CleaningCategory::systemJunk).id;
    const QUuid cacheId = s.categoryResults().value(CleaningCategory::userCache).id;
    // Off and on again, so the storage item ends up selected as before and is the only one the
    // next clean takes.
    s.toggleItem(storage);
    s.toggleItem(storage);
    cleanAllAnswering(removed({storage}));
    EXPECT_TRUE(s.selectedCleanupItems().isEmpty());
    EXPECT_EQ(s.deselectedItems(), QSet<QUuid>({cache2.id, log2.id}));
    // This category lost nothing in the second clean, since log2 was deselected, and its result
    // gets a new id all the same.
    EXPECT_NE(s.categoryResults().value(CleaningCategory::systemJunk).id, junkId);
    EXPECT_NE(s.categoryResults().value(CleaningCategory::userCache).id, cacheId);
}

TEST_F(AppStateCleanTest, CleaningOneCategoryLeavesTheOthersUntouchedAndPlaysNoFeedback)
{
    AppState& s = *state;
    const QUuid junkId = s.categoryResults().value(CleaningCategory::systemJunk).id;
    const QUuid trashId = s.categoryResults().value(CleaningCategory::trashBins).id;
    cleaner->autoClean = [](const QList<CleanableItem>& items) { return removed(items); };
    // Only one of the three ids passes. The storage item is not selected and log1 belongs to
    // another category, so cache2 with its 2000 bytes is cleaned alone.
    s.cleanCategory(CleaningCategory::userCache, QSet<QUuid>{cache2.id, storage.id, log1.id});
    flushEvents();
    EXPECT_EQ(s.scanState(), ScanState::cleaned());
    EXPECT_EQ(paths(s.categoryResults().value(CleaningCategory::userCache).items), paths({cache1, storage}));
    // Unlike a clean of all categories, this one keeps the ids of the results it did not touch.
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::systemJunk).id, junkId);
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::trashBins).id, trashId);
    EXPECT_EQ(feedbackCount, 0);
    EXPECT_EQ(s.totalFreedSpace(), 2000);
}

TEST_F(AppStateCleanTest, ACleanThatRemovedNothingEndsCompletedWithoutDateOrFeedback)
{
    AppState& s = *state;
    CleaningResult nothing;
    nothing.freedSpace = 0;
    cleanAllAnswering(nothing, QSet<QUuid>{trash.id});
    // The item is left behind and nothing was freed, so the state returns to completed instead of
    // going on to cleaned.
    EXPECT_EQ(s.scanState(), ScanState::completed());
    EXPECT_FALSE(s.lastCleanedDate());
    EXPECT_EQ(feedbackCount, 0);
    EXPECT_EQ(s.totalFreedSpace(), 0);
    // The total is announced once even though it stays at zero.
    EXPECT_EQ(count(Field::totalFreedSpace), 1u);
    // Disk usage is refreshed after every clean.
    EXPECT_EQ(scanner->diskCalls.size(), 2u);  // the scan's and the clean's
}

TEST_F(AppStateCleanTest, FailuresAreWordedByWhatIsLeftBehind)
{
    struct Case {
        const char* what;
        QList<int> survivors;  // indexes into the items below
        // The engine's own messages. They are shown only when no item is left behind, and then
        // only the first of them.
        QStringList errors;
        bool access;
        QString text;
        bool fixable;
    };
    const QList<CleanableItem> items{
        makeItem(home() + "/Library/Caches/a", 1, CleaningCategory::userCache),
        makeItem(home() + "/Library/Caches/b", 1, CleaningCategory::userCache),
        makeItem(home() + "/Library/Caches/c", 1, CleaningCategory::userCache),
        makeItem(QStringLiteral("/Applications/Tool.app/Contents/Resources/fr.lproj"), 1,
                 CleaningCategory::languageFiles),
        makeItem(QStringLiteral("/Applications/Fat.app"), 1, CleaningCategory::universalBinaries),
    };
    // At most two names are given and the rest is counted, so three survivors read "a, b and 1
    // more".
    const QString couldNot = QStringLiteral("Couldn't remove %1. They may be in use or protected by macOS.");
    // Access changes the wording only if it is missing and at least one survivor could be removed
    // with it. In the mixed case three items are left but the message says 2, because the
    // localization is not counted. With app-slimming survivors alone the ordinary wording remains.
    const Case cases[] = {
        {"one survivor", {0}, {}, true, couldNot.arg("a"), false},
        {"two survivors", {0, 1}, {}, true, couldNot.arg("a, b"), false},
        {"three survivors", {0, 1, 2}, {}, true, couldNot.arg("a, b and 1 more"), false},
        {"without access, two fixable and a localization", {0, 3, 1}, {}, false,
         QStringLiteral("2 item(s) need Full Disk Access to remove. Tap Grant Access to fix in one step."), true},
        {"without access, only app-slimming survivors", {3, 4}, {}, false, couldNot.arg("fr.lproj, Fat.app"),
         false},
        {"errors and no survivors", {}, {QStringLiteral("first"), QStringLiteral("second")}, false,
         QStringLiteral("first"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case, so that no failure of the case before can satisfy the checks.
        makeState();
        access->granted = c.access;
        QList<CleanableItem> left;
        for (int index : c.survivors)
            left.append(items[index]);
        // One more item that the clean does remove.
        const CleanableItem gone = makeItem(home() + "/Library/Caches/gone", 5);
        // The extra item gives the clean something to remove. Without it the state would end as
        // completed and not as cleaned.
        scanWith({{CleaningCategory::userCache, QList<CleanableItem>{gone} + left}});
        CleaningResult result = removed({gone});
        result.errors = c.errors;
        cleanAllAnswering(result);
        EXPECT_EQ(state->cleanError(), c.text);
        EXPECT_EQ(state->cleanErrorIsFDAFixable(), c.fixable);
        // Every survivor waits for the retry, including those that access would not help with.
        EXPECT_EQ(paths(state->pendingPermissionRetryItems()), paths(left));
        EXPECT_TRUE(state->lastCleanupHadFailures());
        EXPECT_EQ(state->scanState(), ScanState::cleaned());
    }
}

TEST_F(AppStateCleanTest, ACleanWithoutFailuresClearsTheLastOnesAndOperationItemsNeverSurvive)
{
    AppState& s = *state;
    access->granted = false;
    // Produces the failure that the second clean has to clear.
    cleanAllAnswering(CleaningResult{}, QSet<QUuid>{trash.id});
    ASSERT_TRUE(s.cleanErrorIsFDAFixable());
    ASSERT_TRUE(s.lastCleanupHadFailures());

    // An empty path or a simctl-runtime entry stands for an operation and not for a file, so
    // neither can be found left behind. The result below names neither of them as cleaned, and
    // still no failure follows.
    const CleanableItem purge = makeItem(QString(), 10, CleaningCategory::xcodeJunk);
    const CleanableItem runtime = makeItem(QStringLiteral("simctl-runtime:com.example.ios"), 10,
                                           CleaningCategory::xcodeJunk);
    const CleanableItem locked = makeItem(home() + "/Library/Caches/locked", 10, CleaningCategory::xcodeJunk);
    scanWith({{CleaningCategory::xcodeJunk, {purge, runtime, locked}}});
    CleaningResult result;
    // An item reported as protected was skipped on purpose and does not count as a failure either.
    result.protectedPaths = {locked.path};
    // Access is probed only to word a failure. The count before the clean shows that a clean
    // without one does not probe.
    const int probesBefore = access->probes;
    cleanAllAnswering(result);
    EXPECT_EQ(s.cleanError(), std::nullopt);
    EXPECT_FALSE(s.cleanErrorIsFDAFixable());
    EXPECT_TRUE(s.pendingPermissionRetryItems().isEmpty());
    EXPECT_FALSE(s.lastCleanupHadFailures());
    EXPECT_EQ(access->probes, probesBefore) << "no probe without failures";
}

TEST_F(AppStateCleanTest, TheFailureStateIsCompleteWhenItsFirstSignalArrives)
{
    AppState& s = *state;
    access->granted = false;
    QList<QString> pendingSeen;
    std::optional<QString> errorSeen;
    QObject::connect(&s, &AppState::changed, [&](Field field) {
        // The slot reads the other values at the moment the flag turns true, as a view reacting to
        // this one signal would. If the flag were announced before the items and the message were
        // stored, the copies would be empty.
        if (field == Field::cleanErrorIsFDAFixable && s.cleanErrorIsFDAFixable()) {
            pendingSeen = paths(s.pendingPermissionRetryItems());
            errorSeen = s.cleanError();
        }
    });
    // Leaves out the two caches, which become the survivors the slot has to see.
    cleanAllAnswering(removed({log1, log2, trash}));
    EXPECT_EQ(pendingSeen, paths({cache1, cache2}));
    EXPECT_TRUE(errorSeen.has_value());
}

TEST_F(AppStateCleanTest, ProgressOfTheRunningCleanIsShownAndLateReportsAreIgnored)
{
    AppState& s = *state;
    s.cleanAll(QSet<QUuid>{log1.id});
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    // A copy of the callback, so that it can still be called after its clean has ended.
    const auto firstProgress = cleaner->cleanCalls[0].progress;
    firstProgress(0.5);
    EXPECT_EQ(s.cleanProgress(), 0) << "reports go through the GUI thread's queue";
    flushEvents();
    EXPECT_EQ(s.cleanProgress(), 0.5);
    EXPECT_EQ(s.scanState(), ScanState::cleaning(0.5));

    firstProgress(1.0);  // queued, and overtaken by the end of the clean
    // The report of 1.0 is queued before this answer, yet the progress stays at 0.5. A report
    // delivered once its clean is over no longer counts.
    FakeCleaningService::complete(cleaner->cleanCalls[0].promise, removed({log1}));
    flushEvents();
    EXPECT_EQ(s.scanState(), ScanState::cleaned());
    EXPECT_EQ(s.cleanProgress(), 0.5) << "kept until the next clean";

    // A report of the first clean during the second one is not this clean's.
    s.cleanAll(QSet<QUuid>{log2.id});
    ASSERT_EQ(cleaner->cleanCalls.size(), 2u);
    // The second clean is running, so being busy is not enough to accept a report. It must also
    // come from the same clean.
    firstProgress(0.75);
    flushEvents();
    EXPECT_EQ(s.scanState(), ScanState::cleaning(0));
    EXPECT_EQ(s.cleanProgress(), 0);
}

// The engine counts items alike; shown is the share of the scanned bytes,
// so that a small item ahead of a large one does not jump the bar to half
// and the large one moves it as its files go.
TEST_F(AppStateCleanTest, ProgressIsTheShareOfTheItemsBytes)
{
    AppState& s = *state;
    s.cleanAll(QSet<QUuid>{log1.id, cache2.id});  // 100 and 2000 bytes
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    ASSERT_EQ(paths(cleaner->cleanCalls[0].items), paths({log1, cache2}));
    // With two items the engine gives each of them half of its range. At 0.65 the first is done
    // and the second has 0.15 of its 0.5, which is 30 %. That makes 100 + 600 of 2100 bytes.
    const struct {
        double engine;
        double shown;
    } steps[] = {
        {0.25, 50.0 / 2100},           // half of the small item
        {0.5, 100.0 / 2100},           // the small item done
        {0.5 + 0.3 / 2, 700.0 / 2100},  // 30 % of the large one
        {0.5 + 0.9 / 2, 1900.0 / 2100},
        {1.0, 1.0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.engine);
        cleaner->cleanCalls[0].progress(step.engine);
        flushEvents();
        // The share is calculated in floating point, so it is compared with a small tolerance. The
        // scan state must carry the very same value.
        EXPECT_NEAR(s.cleanProgress(), step.shown, 1e-9);
        EXPECT_EQ(s.scanState(), ScanState::cleaning(s.cleanProgress()));
    }
}

TEST_F(AppStateCleanTest, RetryCleansExactlyTheGivenItemsAndItsFutureEndsWithTheClean)
{
    AppState& s = *state;
    // The storage item is not selected. A retry takes the list as given and ignores the selection.
    const QFuture<void> retry = s.retryCleanItems({cache2, storage});
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    EXPECT_EQ(paths(cleaner->cleanCalls[0].items), paths({cache2, storage}));
    // The future stands for the whole clean, so it may not finish while the engine still owes its
    // answer.
    EXPECT_FALSE(retry.isFinished());
    FakeCleaningService::complete(cleaner->cleanCalls[0].promise, removed({cache2, storage}));
    flushEvents();
    EXPECT_TRUE(retry.isFinished());
    EXPECT_EQ(s.scanState(), ScanState::cleaned());
    EXPECT_EQ(feedbackCount, 0);
    EXPECT_EQ(paths(s.categoryResults().value(CleaningCategory::userCache).items), paths({cache1}));
}

TEST_F(AppStateCleanTest, AWithdrawnEngineAnswerEndsTheCleanWithEveryItemLeftBehind)
{
    AppState& s = *state;
    s.cleanAll(QSet<QUuid>{log1.id, trash.id});
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    // Cancelled and finished without a result being added. Reading a result from such a future is
    // not allowed, so the state has to treat it like an answer that cleaned nothing.
    cleaner->cleanCalls[0].promise->future().cancel();
    cleaner->cleanCalls[0].promise->finish();
    flushEvents();
    EXPECT_EQ(s.scanState(), ScanState::completed());
    EXPECT_EQ(paths(s.pendingPermissionRetryItems()), paths({log1, trash}));
    // The message names the items by the last part of their paths.
    EXPECT_EQ(s.cleanError(),
              QStringLiteral("Couldn't remove one.log, t. They may be in use or protected by macOS."));
}

TEST_F(AppStateCleanTest, ConfirmationTitleNamesTheSizeOfTheItems)
{
    // The sizes add up to 3100 bytes. Units are decimal and kilobytes are shown without a
    // fraction, hence 3 KB.
    EXPECT_EQ(AppState::cleanConfirmationTitle({cache1, cache2, log1}), QStringLiteral("Permanently delete 3 KB?"));
    EXPECT_EQ(AppState::cleanConfirmationTitle({}), QStringLiteral("Permanently delete Zero KB?"));
}

TEST_F(AppStateCleanTest, AScheduledCleanLeavesRecentManagedBuildDataAloneAConfirmedOneDoesNot)
{
    AppState& s = *state;
    CleanableItem recent = makeItem(home() + "/Library/Developer/XcodeBuildMCP/workspaces/w/DerivedData", 500,
                                    CleaningCategory::xcodeJunk);
    // Six days against eight for the other item: the age at which build data stops being recent
    // lies between the two.
    recent.lastModified = now.addDays(-6);
    CleanableItem old = makeItem(home() + "/Library/Developer/XcodeBuildMCP/DerivedData", 700,
                                 CleaningCategory::xcodeJunk);
    old.lastModified = now.addDays(-8);
    scanWith({{CleaningCategory::xcodeJunk, {recent, old}}, {CleaningCategory::trashBins, {trash}}});

    // The second argument marks the clean as a scheduled one, and only then is recent build data
    // held back.
    s.cleanAll(std::nullopt, true);
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    // The trash comes first although the scan listed it last, because the items follow the order
    // of the categories in the results.
    EXPECT_EQ(paths(cleaner->cleanCalls[0].items), paths({trash, old}));
    FakeCleaningService::complete(cleaner->cleanCalls[0].promise, removed({old, trash}));
    flushEvents();
    // Skipped silently: still offered, still selected, not a failure.
    EXPECT_EQ(paths(s.categoryResults().value(CleaningCategory::xcodeJunk).items), paths({recent}));
    EXPECT_TRUE(s.isItemSelected(recent));
    EXPECT_FALSE(s.lastCleanupHadFailures());

    // A clean the user confirmed takes the recent item as well, since it was still selected.
    s.cleanAll();
    ASSERT_EQ(cleaner->cleanCalls.size(), 2u);
    EXPECT_EQ(paths(cleaner->cleanCalls[1].items), paths({recent}));
}

TEST_F(AppStateCleanTest, AnOperationItemIsPrunedOnlyWhenThisCleanHandledIt)
{
    AppState& s = *state;
    // Operation items have no path: the Docker prune, and one that was not
    // part of this clean.
    const CleanableItem prune = makeItem(QString(), 900, CleaningCategory::dockerCache);
    const CleanableItem other = makeItem(QString(), 800, CleaningCategory::xcodeJunk);
    scanWith({{CleaningCategory::dockerCache, {prune}}, {CleaningCategory::xcodeJunk, {other}}});
    cleaner->autoClean = [](const QList<CleanableItem>& items) { return removed(items); };
    // Both items have an empty path, so comparing paths would drop the other one too. Only what
    // was handed to this clean may go, which takes away 900 bytes and leaves 800.
    s.cleanAll(QSet<QUuid>{prune.id});
    flushEvents();
    EXPECT_FALSE(s.categoryResults().contains(CleaningCategory::dockerCache));
    EXPECT_EQ(paths(s.categoryResults().value(CleaningCategory::xcodeJunk).items), paths({other}));
    EXPECT_EQ(s.totalJunkSize(), 800);
}
