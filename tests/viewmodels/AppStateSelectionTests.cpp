/*
 * Exercises how item selection and cleanup exclusions behave on top of a finished scan. The
 * fixture scans one category with three items, and each test then changes the selection or the
 * stored exclusion list and checks the published sets, the sums and the recorded change
 * notifications. Selection is kept as two sets of exceptions to each item's preselection, so an
 * item in neither set shows its preselected state. Tests that need a busy state clear the
 * scanner's prepared answers first, which leaves the next scan waiting.
 */
#include "AppStateTestSupport.h"

#include "logic/utilities/CleanupExclusions.h"

#include <gtest/gtest.h>

using Field = AppState::Field;

namespace {

// The tests read and write the exclusion list in the preference store directly through this key,
// so they check what is stored and not only what the state object reports.
const QString kExcludedKey = QLatin1String(CleanupExclusions::preferenceKey);

}  // namespace

class AppStateSelectionTest : public AppStateTest {
protected:
    // The base fixture must be set up before makeState(), because the options point at the
    // preferences, logger and coordinator created there.
    void SetUp() override
    {
        AppStateTest::SetUp();
        makeState();
        const QString h = home();
        // The sizes are chosen so that a sum tells which items are in it: 500 is the two
        // preselected ones (100 + 400), 700 is all three.
        on = makeItem(h + "/Library/Caches/on", 100, CleaningCategory::userCache, true);
        off = makeItem(h + "/Library/Caches/off", 200, CleaningCategory::userCache, false);
        on2 = makeItem(h + "/Library/Caches/on2", 400, CleaningCategory::userCache, true);
        scanWith({{CleaningCategory::userCache, {on, off, on2}}});
        // The scan has sent notifications of its own; dropping them lets the tests count from
        // zero.
        changes.clear();
    }

    // Kept as members because selection goes by id: an item made again from the same path would
    // not be the one in the scan result.
    CleanableItem on, off, on2;
};

// Runs each row of operations from the preselected state and compares the item's state with the
// two exception sets. For example, toggling a preselected item puts its id in the deselected set,
// and toggling it again removes the id without adding it to the selected set.
TEST_F(AppStateSelectionTest, SelectionRules)
{
    enum Op { toggle, select, deselect, selectAll, deselectAll, bindingWrite };
    struct Case {
        const char* what;
        bool preselected;
        std::vector<Op> ops;
        bool selected;
        // Expected only for an item that is not preselected but is now chosen; a preselected item
        // that is selected is in neither set.
        bool inSelectedSet;
        bool inDeselectedSet;
    };
    const Case cases[] = {
        {"preselected, untouched", true, {}, true, false, false},
        {"preselected, toggled", true, {toggle}, false, false, true},
        {"preselected, deselected then toggled back", true, {toggle, toggle}, true, false, false},
        {"preselected, deselected then selected", true, {deselect, select}, true, false, false},
        {"preselected, deselected twice", true, {deselect, deselect}, false, false, true},
        {"preselected, category cleared then selected", true, {deselectAll, selectAll}, true, false, false},
        {"preselected, check box written", true, {bindingWrite}, false, false, true},
        {"optional, untouched", false, {}, false, false, false},
        {"optional, toggled", false, {toggle}, true, true, false},
        {"optional, selected twice", false, {select, select}, true, true, false},
        {"optional, selected then deselected", false, {select, deselect}, false, false, false},
        {"optional, whole category selected", false, {selectAll}, true, true, false},
        {"optional, check box written twice", false, {bindingWrite, bindingWrite}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CleanableItem& item = c.preselected ? on : off;
        // All rows share one state object, so what the previous row left in the sets has to go
        // before the next one starts.
        state->clearSelectionState(CleaningCategory::userCache);
        for (Op op : c.ops) {
            switch (op) {
            case toggle:
                state->toggleItem(item);
                break;
            case select:
                state->setSelection(true, {item});
                break;
            case deselect:
                state->setSelection(false, {item});
                break;
            case selectAll:
                state->selectAllInCategory(CleaningCategory::userCache);
                break;
            case deselectAll:
                state->deselectAllInCategory(CleaningCategory::userCache);
                break;
            case bindingWrite:
                // A check box writes the opposite of what it shows; any value flips.
                state->itemBinding(item).setValue(true);
                break;
            }
        }
        EXPECT_EQ(state->isItemSelected(item), c.selected);
        // The check box must agree with the direct query, whichever operation made the change.
        EXPECT_EQ(state->itemBinding(item).value(), c.selected);
        EXPECT_EQ(state->selectedCleanupItems().contains(item.id), c.inSelectedSet);
        EXPECT_EQ(state->deselectedItems().contains(item.id), c.inDeselectedSet);
        // An id only ever goes into the set that matches its preselection.
        EXPECT_FALSE(state->selectedCleanupItems().contains(on.id));
        EXPECT_FALSE(state->deselectedItems().contains(off.id));
    }
}

// Group changes touch just the items whose state differs from the wanted one, and are refused
// while a scan runs; the check boxes keep working then.
TEST_F(AppStateSelectionTest, SetSelectionChangesOnlyWhatDiffersAndNothingWhileBusy)
{
    AppState& s = *state;
    s.setSelection(true, {});
    EXPECT_TRUE(changes.empty());

    s.setSelection(true, {on, off, on2});
    // The two preselected items were already on, so only the optional one is recorded.
    EXPECT_EQ(s.selectedCleanupItems(), QSet<QUuid>{off.id});
    EXPECT_TRUE(s.deselectedItems().isEmpty());
    EXPECT_EQ(count(Field::selectedCleanupItems), 1u) << "one change, for the one item that differed";
    EXPECT_EQ(count(Field::deselectedItems), 0u);
    // 100 + 200 + 400: preselected items count although their ids are in no set.
    EXPECT_EQ(s.totalSelectedSize(), 700);

    // During a scan the page's group changes are refused, the check box is not.
    scanner->answers.clear();
    // With no prepared answer this scan waits on a promise, which keeps the state busy for the
    // rest of the test.
    s.scanSingleCategory(CleaningCategory::trashBins);
    flushEvents();
    // Starting the scan may notify as well, so the list is emptied again before the refused call
    // is checked.
    changes.clear();
    s.setSelection(false, {on, off});
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(s.isItemSelected(on));
    s.itemBinding(on).setValue(false);
    EXPECT_FALSE(s.isItemSelected(on));
    // Two items are still selected here, and the category's check box clears them in spite of the
    // running scan.
    s.categoryBinding(CleaningCategory::userCache).setValue(false);
    EXPECT_EQ(s.selectedCountInCategory(CleaningCategory::userCache), 0);
}

TEST_F(AppStateSelectionTest, CategoryCheckBoxReadsOnWhenAnythingIsSelectedAndWritesTheWholeCategory)
{
    AppState& s = *state;
    // One binding is used throughout: it reads the current state at each call, so it follows
    // changes made after it was created.
    const SelectionBinding box = s.categoryBinding(CleaningCategory::userCache);
    s.setSelection(false, {on, on2});
    EXPECT_EQ(s.selectedCountInCategory(CleaningCategory::userCache), 0);
    EXPECT_FALSE(box.value());
    s.toggleItem(off);
    EXPECT_EQ(s.selectedCountInCategory(CleaningCategory::userCache), 1);
    EXPECT_TRUE(box.value()) << "partly selected reads as on";
    box.setValue(false);
    EXPECT_EQ(s.selectedCountInCategory(CleaningCategory::userCache), 0);
    box.setValue(true);
    // Unlike an item's check box, which flips whatever value is written, the category's takes the
    // value: true selects all three items, including the one that is not preselected.
    EXPECT_EQ(s.selectedCountInCategory(CleaningCategory::userCache), 3);

    // A category that was never scanned.
    EXPECT_EQ(s.selectedCountInCategory(CleaningCategory::purgeableSpace), 0);
    changes.clear();
    // With no result there are no items to act on, so neither call may send a notification.
    s.categoryBinding(CleaningCategory::purgeableSpace).setValue(true);
    s.clearSelectionState(CleaningCategory::purgeableSpace);
    EXPECT_TRUE(changes.empty());

    // Once the state object is gone the check boxes read off and do nothing.
    const SelectionBinding item = s.itemBinding(on);
    // From here on `s` refers to a destroyed object; only the bindings made earlier may still be
    // used.
    state.reset();
    EXPECT_FALSE(box.value());
    EXPECT_FALSE(item.value());
    box.setValue(false);
    item.setValue(true);
}

TEST_F(AppStateSelectionTest, IdsOfItemsNoLongerPresentChangeNothing)
{
    AppState& s = *state;
    // This item was never part of a scan result, so its id is unknown to the category.
    const CleanableItem gone = makeItem(home() + "/Library/Caches/gone", 999, CleaningCategory::userCache, false);
    s.toggleItem(gone);
    EXPECT_TRUE(s.selectedCleanupItems().contains(gone.id));
    // The id is recorded, but sums and counts go over the scanned items: still 100 + 400 and two
    // items, without the 999.
    EXPECT_EQ(s.totalSelectedSize(), 500);
    EXPECT_EQ(s.selectedCountInCategory(CleaningCategory::userCache), 2);
}

TEST_F(AppStateSelectionTest, ExcludingAFolderFiltersEveryResultAndTheTotal)
{
    AppState& s = *state;
    const QString caches = home() + "/Library/Caches";
    // Each size is double the one before, so a total shows exactly which items were kept. Together
    // they make 630.
    scanWith({
        {CleaningCategory::userCache,
         {makeItem(caches + "/app", 10), makeItem(caches + "/app/data", 20), makeItem(caches + "/other", 40)}},
        // The folder that holds the excluded one goes too.
        {CleaningCategory::systemJunk, {makeItem(caches, 80, CleaningCategory::systemJunk),
                                        makeItem(home() + "/Library/Logs/x", 160, CleaningCategory::systemJunk)}},
        {CleaningCategory::trashBins, {makeItem(home() + "/.Trash/y", 320, CleaningCategory::trashBins)}},
    });
    // Remembered to show below that filtering replaces a result even where nothing is removed from
    // it.
    const QUuid trashId = s.categoryResults().value(CleaningCategory::trashBins).id;
    ASSERT_EQ(s.totalJunkSize(), 630);
    changes.clear();

    // The first item is the app folder, so its 10 and the 20 of the data folder inside it go,
    // leaving 40 in this category.
    s.excludeFromCleanup(s.categoryResults().value(CleaningCategory::userCache).items.first());
    EXPECT_EQ(preferences->stringListValue(kExcludedKey), QStringList{caches + "/app"});
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::userCache).totalSize, 40);
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::systemJunk).totalSize, 160);
    // The total becomes 520: the excluded folder, its content and the Caches folder around it no
    // longer count.
    EXPECT_EQ(s.totalJunkSize(), 630 - 10 - 20 - 80);
    EXPECT_NE(s.categoryResults().value(CleaningCategory::trashBins).id, trashId)
        << "a filtered result is a new one, even when it keeps every item";
    EXPECT_EQ(count(Field::categoryResults), size_t(s.categoryResults().size())) << "one change per category";
    EXPECT_EQ(count(Field::cleanupExclusions), 1u);
}

TEST_F(AppStateSelectionTest, ItemsWithoutAFilePathAndBusyStatesAreNotExcluded)
{
    AppState& s = *state;
    for (const CleanableItem& item :
         {makeItem(QString()), makeItem(QStringLiteral("simctl-runtime:com.example.watchos"))}) {
        s.excludeFromCleanup(item);
        // The key must not appear at all; storing an empty list would fail here too.
        EXPECT_FALSE(preferences->contains(kExcludedKey));
        EXPECT_TRUE(changes.empty());
    }

    // The same busy state as in the selection test: a scan that waits for an answer makes the
    // exclusion of a valid item a refused call.
    scanner->answers.clear();
    s.scanSingleCategory(CleaningCategory::trashBins);
    flushEvents();
    changes.clear();
    s.excludeFromCleanup(on);
    EXPECT_FALSE(preferences->contains(kExcludedKey));
    EXPECT_TRUE(changes.empty());
}

TEST_F(AppStateSelectionTest, FilteringWithAnEmptyListGivesTheSameResult)
{
    const CategoryResult result = state->categoryResults().value(CleaningCategory::userCache);
    // An equal id means the result came back as it was and was not rebuilt.
    EXPECT_EQ(state->applyingCleanupExclusions(result).id, result.id);

    // Written past the state object, so the filter has to read the stored list when it is called.
    // The path matches none of the items.
    preferences->setStringList(kExcludedKey, {QStringLiteral("/nowhere")});
    const CategoryResult filtered = state->applyingCleanupExclusions(result);
    EXPECT_NE(filtered.id, result.id);
    EXPECT_EQ(filtered.items.size(), 3);
    EXPECT_EQ(filtered.totalSize, 700);
}

TEST_F(AppStateSelectionTest, RemovingAnExclusionRewritesTheListAndAnnouncesIt)
{
    AppState& s = *state;
    // The entry is stored twice to show that one removal takes out both copies and still sends a
    // single notification.
    preferences->setStringList(kExcludedKey, {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/a")});
    s.removeCleanupExclusion(QStringLiteral("/a"));
    EXPECT_EQ(preferences->stringListValue(kExcludedKey), QStringList{QStringLiteral("/b")});
    EXPECT_EQ(count(Field::cleanupExclusions), 1u);

    // An entry that is not there: the list is written back as it is.
    preferences->remove(kExcludedKey);
    s.removeCleanupExclusion(QStringLiteral("/c"));
    EXPECT_EQ(preferences->stringListValue(kExcludedKey), QStringList{});
    // The count goes from one to two, so a removal that finds nothing to remove is announced as
    // well.
    EXPECT_EQ(count(Field::cleanupExclusions), 2u);
    // Items once hidden by an entry do not come back before the next scan.
    EXPECT_EQ(s.categoryResults().value(CleaningCategory::userCache).items.size(), 3);
}
