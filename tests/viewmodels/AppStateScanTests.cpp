/*
 * Tests the scan side of the state object: Smart Scan over all scannable categories, the rescan of
 * one category, cancelling, exclusions, disk usage and the path ticker. The fake scanner records a
 * call per category with its path callback and stop token, and a test answers by index. A start
 * only sets the state; the scanner is first asked on the next turn of the event loop, so
 * flushEvents must come before a call is answered. Answers and paths from a cancelled scan are
 * dropped, even when another scan already runs.
 */
#include "AppStateTestSupport.h"

#include "logic/utilities/CleanupExclusions.h"
#include "viewmodels/ScanProgressTicker.h"

#include <gtest/gtest.h>

using Field = AppState::Field;

namespace {

// Smart Scan asks the scanner in this order, so tests use an index into this list and into the
// recorded calls alike.
const QList<CleaningCategory> kScannable = CleaningCategories::scannable();

// The raw value is also the text the state shows as the category being scanned.
QString name(CleaningCategory category)
{
    return CleaningCategories::rawValue(category);
}

}  // namespace

class AppStateScanTest : public AppStateTest {
protected:
    // Answers every waiting call of the running Smart Scan with nothing,
    // from `from` on, until the scan has completed.
    void answerRemaining(size_t from)
    {
        // The size must be read in each round. An answer makes the state ask for the next
        // category, which adds a call, and the loop ends when no further call appears.
        for (size_t i = from; i < scanner->calls.size(); ++i)
            scanner->answer(i, {});
    }
};

TEST_F(AppStateScanTest, SmartScanStartsOnTheNextTurnAndStepsThroughTheCategoriesInOrder)
{
    AppState& s = makeState();
    // The new variable hides the method of the same name already within its own initializer, so
    // the method has to be reached through this.
    const QString home = this->home();
    s.startSmartScan();

    // Nothing has been asked yet: the scan begins after the call returns.
    EXPECT_EQ(s.scanState(), ScanState::scanning(0, QStringLiteral("Preparing...")));
    EXPECT_EQ(s.currentScanCategory(), QString());
    EXPECT_TRUE(scanner->calls.empty());

    const QList<CleanableItem> junk{makeItem(home + "/Library/Logs/a.log", 300, CleaningCategory::systemJunk)};
    const QList<CleanableItem> caches{makeItem(home + "/Library/Caches/x", 700)};
    for (int k = 0; k < kScannable.size(); ++k) {
        // The call for category k exists only after the event loop has turned.
        flushEvents();
        ASSERT_EQ(scanner->calls.size(), size_t(k + 1));
        EXPECT_EQ(scanner->calls[k].category, kScannable[k]);
        // Progress counts finished categories. The first one shows 0 and the last one (n - 1)/n;
        // the value 1 is reached only on completion.
        const double progress = double(k) / kScannable.size();
        EXPECT_EQ(s.scanState(), ScanState::scanning(progress, name(kScannable[k])));
        EXPECT_EQ(s.scanProgress(), progress);
        EXPECT_EQ(s.currentScanCategory(), name(kScannable[k]));
        // The scan date stays unset up to the last answer, since an unfinished scan must not look
        // like a complete one.
        EXPECT_FALSE(s.lastScanDate());
        // The first category finds 300 bytes, the second 700 and the rest nothing, which gives the
        // total of 1000 below.
        scanner->answer(k, k == 0 ? junk : k == 1 ? caches : QList<CleanableItem>{});
        // Each result is published as soon as it is filtered.
        EXPECT_TRUE(s.categoryResults().contains(kScannable[k]));
    }

    EXPECT_EQ(s.scanState(), ScanState::completed());
    EXPECT_EQ(s.scanProgress(), 1.0);
    EXPECT_EQ(s.lastScanDate(), now);
    EXPECT_EQ(s.totalJunkSize(), 1000);
    // Empty categories are stored too, so this map has an entry for each scannable category while
    // allResults() lists two.
    EXPECT_EQ(s.categoryResults().size(), kScannable.size());
    EXPECT_EQ(s.totalItemCount(), 2);
    // Only the two categories that found something, in scan order.
    const QList<CategoryResult> all = s.allResults();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].category, CleaningCategory::systemJunk);
    EXPECT_EQ(all[1].category, CleaningCategory::userCache);
    EXPECT_EQ(scanner->diskCalls.size(), 1u) << "disk usage is refreshed at the end";
    EXPECT_EQ(s.scanTicker().path(), QString());
}

TEST_F(AppStateScanTest, ScanStartResetsTheFreedSpaceAndTheCancelFlagAndSmartScanClearsEverything)
{
    AppState& s = makeState();
    // The last argument leaves the item unselected by default, so toggling it puts it among the
    // selected items that the new scan has to clear.
    const CleanableItem kept = makeItem(home() + "/Library/Caches/kept", 10, CleaningCategory::userCache, false);
    scanWith({{CleaningCategory::userCache, {kept}}});
    s.toggleItem(kept);
    cleaner->autoClean = [](const QList<CleanableItem>& items) {
        CleaningService::CleaningResult result;
        result.freedSpace = 10;
        result.itemsCleaned = 1;
        result.cleanedPaths.insert(items.first().path);
        return result;
    };
    s.cleanAll();
    flushEvents();
    // The freed space must be above zero first, or the reset below would prove nothing.
    ASSERT_EQ(s.totalFreedSpace(), 10);

    // A rescan of one category while another exists, then a cancel.
    scanner->answers.clear();
    s.scanSingleCategory(CleaningCategory::trashBins);
    flushEvents();
    s.cancelScan();
    ASSERT_TRUE(s.scanWasCancelled());

    // From here on the record holds only what startSmartScan announces. The checks come without a
    // turn of the event loop, so the resets must happen inside the call.
    changes.clear();
    s.startSmartScan();
    EXPECT_EQ(s.totalFreedSpace(), 0);
    EXPECT_FALSE(s.scanWasCancelled());
    EXPECT_EQ(s.scanProgress(), 0);
    EXPECT_TRUE(s.categoryResults().isEmpty());
    EXPECT_EQ(s.totalJunkSize(), 0);
    EXPECT_TRUE(s.selectedCleanupItems().isEmpty());
    EXPECT_TRUE(s.deselectedItems().isEmpty());
    // Each of these fields may be announced once only, so watchers do not update twice for one
    // start.
    for (Field field : {Field::scanWasCancelled, Field::totalFreedSpace, Field::scanProgress, Field::scanState,
                        Field::categoryResults, Field::totalJunkSize, Field::selectedCleanupItems,
                        Field::deselectedItems})
        EXPECT_EQ(count(field), 1u) << int(field);
}

TEST_F(AppStateScanTest, ScansAreRefusedWhileAScanOrACleanRunsAndForCategoriesOutsideTheScan)
{
    AppState& s = makeState();
    // Categories that are not scanned this way.
    for (CleaningCategory category : {CleaningCategory::smartScan, CleaningCategory::purgeableSpace,
                                      CleaningCategory::universalBinaries, CleaningCategory::languageFiles}) {
        s.scanSingleCategory(category);
        flushEvents();
        EXPECT_EQ(s.scanState(), ScanState::idle());
        // A refusal is silent: nothing is announced and no error state is set, so a watcher cannot
        // notice it.
        EXPECT_TRUE(changes.empty());
        EXPECT_TRUE(scanner->calls.empty());
    }

    // While a scan runs.
    s.startSmartScan();
    flushEvents();
    ASSERT_EQ(scanner->calls.size(), 1u);
    changes.clear();
    // The first scan is waiting for its first category, so neither kind of scan may start or add a
    // call.
    s.startSmartScan();
    s.scanSingleCategory(CleaningCategory::userCache);
    flushEvents();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(scanner->calls.size(), 1u);
    answerRemaining(0);
    ASSERT_EQ(s.scanState(), ScanState::completed());

    // While a clean runs.
    scanWith({{CleaningCategory::userCache, {makeItem(home() + "/Library/Caches/a")}}});
    // No answer is prepared for the clean, so it stays open while the calls below are refused.
    s.cleanAll();
    ASSERT_TRUE(s.scanState().isCleaning());
    changes.clear();
    // Earlier scans have left their calls in the record, so the check compares with the count at
    // this point and not with zero.
    const size_t callsBefore = scanner->calls.size();
    s.startSmartScan();
    s.scanSingleCategory(CleaningCategory::userCache);
    // Cancelling applies to scans. A running clean must neither stop nor change its state.
    s.cancelScan();
    flushEvents();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(scanner->calls.size(), callsBefore);
    EXPECT_TRUE(s.scanState().isCleaning());
}

TEST_F(AppStateScanTest, CancelLeavesIdleOrCompletedKeepsWhatWasMeasuredAndDropsTheLateAnswer)
{
    struct Case {
        const char* what;
        int answeredBeforeCancel;  // Smart Scan categories finished before the cancel
        ScanState expected;
    };
    const Case cases[] = {
        {"during the first category", 0, ScanState::idle()},
        {"during the third category", 2, ScanState::completed()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppState& s = makeState();
        s.startSmartScan();
        for (int k = 0; k < c.answeredBeforeCancel; ++k) {
            flushEvents();
            // Each answered category holds 10 bytes, so two of them give a total of 20 that must
            // survive the cancel.
            scanner->answer(k, {makeItem(home() + QStringLiteral("/Library/Caches/%1").arg(k), 10)});
        }
        flushEvents();
        // The last recorded call is the open one. With two categories answered there are three
        // calls, and this is index 2.
        const size_t waiting = scanner->calls.size() - 1;
        scanner->calls[waiting].onPath(home() + "/Library/Caches/deep");
        // Paths reach the ticker through the event queue, so one turn is needed before it can be
        // read.
        flushEvents();
        ASSERT_EQ(s.scanTicker().path(), home() + "/Library/Caches/deep");
        // Progress and category are remembered because the cancel must leave both where they
        // stood.
        const double progress = s.scanProgress();
        const QString category = s.currentScanCategory();

        s.cancelScan();
        EXPECT_EQ(s.scanState(), c.expected);
        EXPECT_TRUE(s.scanWasCancelled());
        EXPECT_EQ(s.scanTicker().path(), QString());
        // The stop request only asks the scanner to end. Its call is still open, so a late answer
        // remains possible.
        EXPECT_TRUE(scanner->calls[waiting].stop.stop_requested()) << "the scanner is told to stop";
        EXPECT_EQ(s.categoryResults().size(), c.answeredBeforeCancel);
        EXPECT_EQ(s.totalJunkSize(), 10 * c.answeredBeforeCancel);
        EXPECT_EQ(s.scanProgress(), progress);
        EXPECT_EQ(s.currentScanCategory(), category);
        EXPECT_FALSE(s.lastScanDate());

        // The stopped scanner still answers with what it found, and reports a
        // path on its way out: both are dropped.
        scanner->calls[waiting].onPath(home() + "/Library/Caches/late");
        // If this answer were accepted, the total would rise by 5000 and the next category would
        // be asked.
        scanner->answer(waiting, {makeItem(home() + "/Library/Caches/late", 5000)});
        flushEvents();
        EXPECT_EQ(s.scanState(), c.expected);
        EXPECT_EQ(s.categoryResults().size(), c.answeredBeforeCancel);
        EXPECT_EQ(s.totalJunkSize(), 10 * c.answeredBeforeCancel);
        EXPECT_EQ(s.scanTicker().path(), QString());
        EXPECT_EQ(scanner->calls.size(), waiting + 1) << "no further category is started";
        EXPECT_EQ(scanner->diskCalls.size(), 0u) << "no disk refresh after a cancel";
    }
}

TEST_F(AppStateScanTest, AnswerOfACancelledScanArrivingDuringTheNextScanIsDropped)
{
    AppState& s = makeState();
    s.startSmartScan();
    flushEvents();
    s.cancelScan();
    // The new scan starts while the first call is still unanswered. Both calls are for the first
    // category, so the category alone cannot tell the old answer from the new one.
    s.startSmartScan();
    flushEvents();
    ASSERT_EQ(scanner->calls.size(), 2u);
    scanner->calls[0].onPath(home() + "/old");
    scanner->answer(0, {makeItem(home() + "/Library/Caches/old", 999)});
    flushEvents();
    EXPECT_TRUE(s.categoryResults().isEmpty());
    EXPECT_EQ(s.scanTicker().path(), QString());
    // Progress is still 0 on the first category: the old answer did not move the new scan forward.
    EXPECT_EQ(s.scanState(), ScanState::scanning(0, name(CleaningCategory::systemJunk)));

    // A path from the running scan does get through, so it is the scan it belongs to that decides,
    // not a blocked ticker.
    scanner->calls[1].onPath(home() + "/new");
    flushEvents();
    EXPECT_EQ(s.scanTicker().path(), home() + "/new");
    // Index 0 was answered above, so the remaining answers start with the second scan's own call.
    answerRemaining(1);
    EXPECT_EQ(s.scanState(), ScanState::completed());
    EXPECT_EQ(s.totalJunkSize(), 0);
}

TEST_F(AppStateScanTest, CancelWhenNothingRunsOrDuringACleanChangesNothing)
{
    AppState& s = makeState();
    // The state is idle here, and a cancel must not leave the flag set for a scan that did not
    // run.
    s.cancelScan();
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(s.scanWasCancelled());

    scanWith({{CleaningCategory::userCache, {makeItem(home() + "/Library/Caches/a")}}});
    // The scan has already ended, so cancelling it must not mark its results as coming from an
    // interrupted scan.
    s.cancelScan();
    EXPECT_EQ(s.scanState(), ScanState::completed());
    EXPECT_FALSE(s.scanWasCancelled());
}

TEST_F(AppStateScanTest, RescanOfOneCategoryKeepsTheOthersAndForgetsOnlyItsOwnChoices)
{
    AppState& s = makeState();
    const CleanableItem log = makeItem(home() + "/Library/Logs/a.log", 300, CleaningCategory::systemJunk);
    const CleanableItem cache = makeItem(home() + "/Library/Caches/x", 700);
    // This item is not selected by default. Toggling it records a selection, while toggling the
    // two others records a deselection.
    const CleanableItem optional = makeItem(home() + "/Library/HTTPStorages/y", 50, CleaningCategory::userCache, false);
    scanWith({{CleaningCategory::systemJunk, {log}}, {CleaningCategory::userCache, {cache, optional}}});
    s.toggleItem(log);       // deselected
    s.toggleItem(cache);     // deselected
    s.toggleItem(optional);  // selected
    // The ids show whether a stored result was replaced: the same id means it is still the same
    // result.
    const QUuid junkId = s.categoryResults().value(CleaningCategory::systemJunk).id;
    const QUuid oldCacheId = s.categoryResults().value(CleaningCategory::userCache).id;

    scanner->answers.clear();
    // The call alone changes neither results nor choices. The deselected log and cache are both
    // still recorded until the next turn.
    s.scanSingleCategory(CleaningCategory::userCache);
    EXPECT_EQ(s.categoryResults().size(), kScannable.size()) << "nothing is cleared at the start";
    EXPECT_EQ(s.deselectedItems(), QSet<QUuid>({log.id, cache.id}));
    flushEvents();
    ASSERT_EQ(scanner->calls.size(), 1u);
    // A rescan covers one category, so its progress is 0 until the answer completes it.
    EXPECT_EQ(s.scanState(), ScanState::scanning(0, name(CleaningCategory::userCache)));
    // The category's own choices are forgotten when its scan starts; its old
    // result stays visible until the new one replaces it.
    EXPECT_EQ(s.deselectedItems(), QSet<QUuid>({log.id}));
    EXPECT_TRUE(s.selectedCleanupItems().isEmpty());
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::userCache).id, oldCacheId);

    scanner->answer(0, {makeItem(home() + "/Library/Caches/z", 2000)});
    // The one answer completes the rescan, and the state is completed without asking for other
    // categories.
    EXPECT_EQ(s.scanState(), ScanState::completed());
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::systemJunk).id, junkId);
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::userCache).totalSize, 2000);
    // The 300 bytes of the other category and the new 2000 are added up. The log counts although
    // it is deselected, as the total is what was found and not what is chosen.
    EXPECT_EQ(s.totalJunkSize(), 2300) << "every category counts";
    EXPECT_EQ(s.deselectedItems(), QSet<QUuid>({log.id}));

    // A cancelled rescan leaves the old result and the others.
    s.scanSingleCategory(CleaningCategory::userCache);
    flushEvents();
    // The rescan has begun but has no answer, so this is the id of the result from the previous
    // one. It must be the same after the cancel.
    const QUuid cacheId = s.categoryResults().value(CleaningCategory::userCache).id;
    s.cancelScan();
    EXPECT_EQ(s.scanState(), ScanState::completed());
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::userCache).id, cacheId);
    EXPECT_EQ(s.totalJunkSize(), 2300);
}

TEST_F(AppStateScanTest, ResultsAreFilteredThroughTheExclusionListAsTheyArrive)
{
    AppState& s = makeState();
    const QString caches = home() + "/Library/Caches";
    // The exclusion goes straight into the preferences after the state was built, so the state has
    // to see it when results arrive.
    preferences->setStringList(QLatin1String(CleanupExclusions::preferenceKey), {caches + "/private"});
    // The folder `private` is excluded by itself, `inner` because it lies within it, and the whole
    // Caches folder because it contains it. What remains is 30, 40 and 60 bytes, together 130.
    scanWith({
        {CleaningCategory::userCache,
         {makeItem(caches + "/private", 500), makeItem(caches + "/private/inner", 20), makeItem(caches + "/open", 30)}},
        {CleaningCategory::trashBins, {makeItem(home() + "/.Trash/x", 40, CleaningCategory::trashBins)}},
        // A folder that holds an excluded entry is excluded too.
        {CleaningCategory::systemJunk, {makeItem(caches, 900, CleaningCategory::systemJunk)}},
        // Operation items and simulator runtimes have no file path to exclude.
        {CleaningCategory::xcodeJunk,
         {makeItem(QStringLiteral("simctl-runtime:com.example.runtime"), 60, CleaningCategory::xcodeJunk)}},
    });
    const CategoryResult cache = s.categoryResults().value(CleaningCategory::userCache);
    ASSERT_EQ(cache.items.size(), 1);
    EXPECT_EQ(cache.items.first().path, caches + "/open");
    EXPECT_EQ(cache.totalSize, 30);
    // Everything excluded: stored, empty, and left out of the list of results.
    EXPECT_TRUE(s.categoryResults().contains(CleaningCategory::systemJunk));
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::systemJunk).totalSize, 0);
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::xcodeJunk).totalSize, 60);
    EXPECT_EQ(s.totalJunkSize(), 130);
    // The list of results leaves out the category whose items were all excluded, though its empty
    // result is stored.
    QList<CleaningCategory> listed;
    for (const CategoryResult& result : s.allResults())
        listed.append(result.category);
    EXPECT_EQ(listed, (QList<CleaningCategory>{CleaningCategory::userCache, CleaningCategory::trashBins,
                                                CleaningCategory::xcodeJunk}));
}

TEST_F(AppStateScanTest, AWithdrawnScannerAnswerCountsAsAnEmptyCategory)
{
    AppState& s = makeState();
    s.startSmartScan();
    flushEvents();
    // The future is cancelled before it is finished, so the state gets an end without a list. It
    // must store an empty result and go on, or the scan would stay at this category.
    scanner->calls[0].promise->future().cancel();
    scanner->calls[0].promise->finish();
    flushEvents();
    ASSERT_EQ(scanner->calls.size(), 2u) << "the scan goes on";
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::systemJunk).totalSize, 0);
    // The withdrawn call is index 0, so the answers start at 1.
    answerRemaining(1);
    EXPECT_EQ(s.scanState(), ScanState::completed());
}

TEST_F(AppStateScanTest, EveryDiskUsageRefreshWritesItsOwnAnswerWhenItArrives)
{
    AppState& s = makeState();
    s.loadDiskInfo();
    // Unlike a scan, a second refresh is not refused while one is open, so both calls are
    // recorded.
    s.loadDiskInfo();
    ASSERT_EQ(scanner->diskCalls.size(), 2u);
    DiskInfo second{500, 200, 300, 0};
    DiskInfo first{400, 100, 300, 20'000'000};
    // The later request is answered first. Its values show at once and are then overwritten by the
    // earlier request, since arrival decides and not the order of asking.
    scanner->diskCalls[1]->addResult(second);
    scanner->diskCalls[1]->finish();
    EXPECT_EQ(s.diskInfo().totalSpace, 500);
    scanner->diskCalls[0]->addResult(first);
    scanner->diskCalls[0]->finish();
    EXPECT_EQ(s.diskInfo().totalSpace, 400) << "the last to arrive stays";
    EXPECT_EQ(s.diskInfo().purgeableSpace, 20'000'000);
    // Both answers are announced, including the one that is overwritten.
    EXPECT_EQ(count(Field::diskInfo), 2u);
}

TEST_F(AppStateScanTest, PathUpdatesGoToTheTickerOnlyAndAfterTheCallReturns)
{
    AppState& s = makeState();
    std::vector<QString> seen;
    // The ticker has its own signal. Paths can change very often in a scan, and this keeps them
    // apart from the state's own announcements.
    QObject::connect(&s.scanTicker(), &ScanProgressTicker::pathChanged,
                     [&](const QString& path) { seen.push_back(path); });
    s.startSmartScan();
    flushEvents();
    // The start of the scan has announced changes of its own, which are cleared so that the check
    // below sees only those caused by the path.
    changes.clear();
    scanner->calls[0].onPath(home() + "/a");
    EXPECT_TRUE(seen.empty()) << "handed to the GUI thread's queue";
    flushEvents();
    EXPECT_EQ(seen, std::vector<QString>{home() + "/a"});
    EXPECT_TRUE(changes.empty()) << "the state object itself announces nothing";
    answerRemaining(0);
    // The end of the scan empties the ticker and announces that too, so the last path seen is an
    // empty text.
    EXPECT_EQ(seen.back(), QString());
}
