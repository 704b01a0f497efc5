/*
 * Drives the category review page the way a user would, through clicks, key presses and menu
 * indexes, then checks both what its widgets show and what reached the state object and the fake
 * scanner and cleaner. A typical fixture test feeds results in with scan(), gets the page from
 * open(), acts on it and calls flushEvents() before reading what the action changed. Row indexes
 * in these tests rest on the default order, largest first, so the sizes given to the sample items
 * decide which row is which. Two tests need no page: they call the static functions for the
 * removal wording and for the advisor's items directly.
 */
#include "views/Cleanup/ReviewPageSupport.h"

#include "views/Cleanup/CleanupFileRow.h"
#include "views/Cleanup/CleanupReviewDialog.h"
#include "views/Components/PathLabel.h"
#include "views/Components/AIAdvisorBanner.h"
#include "views/Components/AskAIButton.h"
#include "views/design/EmptyStateView.h"
#include "support/LayoutOverride.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Turns items into a set of ids, for comparisons where order must not matter, such as the
// selection against what the cleaner received.
QSet<QUuid> idsOf(const QList<CleanableItem>& items)
{
    QSet<QUuid> ids;
    for (const CleanableItem& item : items)
        ids.insert(item.id);
    return ids;
}

// Keeps the order of the items, so comparing the result with a literal list checks the sorting as
// well as the content.
QStringList namesOf(const QList<CleanableItem>& items)
{
    QStringList names;
    for (const CleanableItem& item : items)
        names.append(item.name);
    return names;
}

// Clicks the check box of the list's row `row`.
void clickCheckbox(CategoryDetailView& page, int row, Qt::MouseButton button = Qt::LeftButton)
{
    // The click point comes from CleanupFileRow::layout, fed with the row's own rectangle and
    // presentation, so no pixel offsets are written down here. visualRect() answers in viewport
    // coordinates, which is why the click goes to the viewport and not to the list.
    QListView* list = page.list();
    const QRect rect = list->visualRect(page.model()->index(row));
    const CleanupFileRow::Presentation p =
        page.model()->index(row).data(CleanupFileRow::Model::PresentationRole).value<CleanupFileRow::Presentation>();
    QTest::mouseClick(list->viewport(), button, {}, CleanupFileRow::layout(rect, p).checkbox.center());
    flushEvents();
}

}  // namespace

// Opens the page without a prior scan. The button of the empty state must start a scan of the
// page's own category, and as no answer is supplied the test can look at the page while that scan
// is still running.
TEST_F(ReviewPageTest, NeverScannedShowsTheScanInvitationWhichScansTheCategory)
{
    CategoryDetailView& view = open(CleaningCategory::trashBins);
    EXPECT_EQ(view.body(), CategoryDetailView::Body::notScanned);
    EXPECT_EQ(view.scanButton()->text(), "Scan");
    EXPECT_FALSE(view.scanningStrip()->isVisible());
    EXPECT_FALSE(view.countsLabel()->isVisible());
    ASSERT_NE(view.emptyState(), nullptr);
    EXPECT_EQ(view.emptyState()->titleLabel()->text(), "See what is taking up space");
    ASSERT_NE(view.emptyState()->button(), nullptr);

    view.emptyState()->button()->click();
    flushEvents();
    // ASSERT rather than EXPECT, because the next line reads calls[0] and must not run on an empty
    // record.
    ASSERT_EQ(bundle->scanner->calls.size(), 1u);
    EXPECT_EQ(bundle->scanner->calls[0].category, CleaningCategory::trashBins);
    // A scan without a result yet: the strip and nothing else.
    EXPECT_EQ(view.body(), CategoryDetailView::Body::nothing);
    EXPECT_TRUE(view.scanningStrip()->isVisible());
    EXPECT_TRUE(view.scanningLabel()->text().startsWith("Scanning Trash"));
    EXPECT_FALSE(view.scanButton()->isEnabled());
    EXPECT_FALSE(view.emptyState());
}

// A finished scan with no items differs from no scan at all: the body is noFiles, the button
// offers a rescan and the counts appear with zeros.
TEST_F(ReviewPageTest, ScannedWithoutItemsSaysSoDependingOnAccess)
{
    scan({});
    CategoryDetailView& view = open();
    EXPECT_EQ(view.body(), CategoryDetailView::Body::noFiles);
    EXPECT_EQ(view.scanButton()->text(), "Rescan");
    EXPECT_EQ(view.countsLabel()->text(), "0 items · Zero KB found");
    EXPECT_EQ(view.emptyState()->descriptionLabel()->text(), "There are no cleanup items in this category.");
    EXPECT_FALSE(view.list()->isVisible());
    EXPECT_FALSE(view.reviewButton()->isVisible());

    // Access is withdrawn while the page is open, so the description has to follow the change
    // without a new scan or a new page.
    bundle->withoutFullDiskAccess();
    flushEvents();
    EXPECT_EQ(view.emptyState()->descriptionLabel()->text(),
              "Some protected locations are unavailable. Full Disk Access allows a more complete scan.");
}

// On the desktop some categories can find nothing whatever is on the disk:
// their page says why in one line instead of "No files found". Where the
// category looks for something real (the developer tools are installed, or
// the other layout) an empty result is just that.
TEST_F(ReviewPageTest, ACategoryWithNothingToLookForHereSaysSoInsteadOfNoFilesFound)
{
    // The presence of this file under the test's system root is what the cases vary to stand for
    // installed developer tools.
    const QString xcodeSelect = systemRoot() + QStringLiteral("/usr/bin/xcode-select");
    struct Case {
        const char* what;
        PlatformLayout::Kind layout;
        CleaningCategory category;
        bool developerTools;
        const char* title;
    };
    // Mail attachments and developer junk each appear twice with one condition changed: the layout
    // for the first, the tools for the second. The trash case shows that the desktop layout alone
    // does not bring up the special sentence.
    const Case cases[] = {
        {"mail files here", PlatformLayout::Kind::desktop, CleaningCategory::mailAttachments, false,
         "Not on this system: mail programs here keep attachments inside their own mail folders."},
        {"developer junk without the tools", PlatformLayout::Kind::desktop, CleaningCategory::xcodeJunk, false,
         "Not on this system: the developer tools it cleans up after are not installed."},
        {"developer junk with the tools", PlatformLayout::Kind::desktop, CleaningCategory::xcodeJunk, true,
         "No files found"},
        {"the trash here", PlatformLayout::Kind::desktop, CleaningCategory::trashBins, false, "No files found"},
        {"mail files on the other layout", PlatformLayout::Kind::macOS, CleaningCategory::mailAttachments, false,
         "No files found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that each case has its own override, in place before the
        // scan and the page are made.
        const LayoutOverride layout(c.layout);
        // Empties the folder before each case, otherwise the tool written for the third case would
        // still be there for the fourth.
        Fixture::resetDir(systemRoot() + QStringLiteral("/usr"));
        if (c.developerTools)
            Fixture::writeExecutable(xcodeSelect, "#!/bin/sh\nexit 0\n");
        scan({}, c.category);
        CategoryDetailView& view = open(c.category);
        EXPECT_EQ(view.body(), CategoryDetailView::Body::noFiles);
        ASSERT_NE(view.emptyState(), nullptr);
        EXPECT_EQ(view.emptyState()->titleLabel()->text(), QString::fromUtf8(c.title));
        // The long sentence stands alone as the title, so a description is expected only beside
        // "No files found". The QByteArray makes this a comparison of text; two const char
        // pointers would compare addresses.
        EXPECT_EQ(view.emptyState()->descriptionLabel()->text().isEmpty(), QByteArray(c.title) != "No files found");
    }
}

// Follows the filter both ways: the menus and the search field change the list, and clearing the
// filter must put the controls back as well as the rows.
TEST_F(ReviewPageTest, FiltersDriveTheListAndClearFiltersResetsThem)
{
    scan({cacheItem("small", 10), cacheItem("big", 300'000'000), cacheItem("mid", 200'000'000)});
    CategoryDetailView& view = open();
    EXPECT_EQ(namesOf(view.visibleItems()), (QStringList{"big", "mid", "small"}));
    EXPECT_EQ(view.shownLabel()->text(), "3 of 3 items shown");

    view.sizeMenu()->setCurrentIndex(1);  // over 100 MB
    view.orderMenu()->setCurrentIndex(1);  // smallest first
    // The size filter drops "small" with its 10 bytes, and the reversed order puts 200 MB before
    // 300 MB.
    EXPECT_EQ(namesOf(view.visibleItems()), (QStringList{"mid", "big"}));
    EXPECT_EQ(view.model()->rowCount(), 2);

    QTest::keyClicks(view.searchField(), "zzz");
    EXPECT_TRUE(view.visibleItems().isEmpty());
    EXPECT_TRUE(view.noMatches()->isVisible());
    EXPECT_FALSE(view.list()->isVisible());
    EXPECT_EQ(view.shownLabel()->text(), "0 of 3 items shown");
    // With no visible row the button still carries a text, so the check that matters for the user
    // is the next one: it cannot be pressed.
    EXPECT_EQ(view.selectVisibleButton()->text(), "Deselect visible");
    EXPECT_FALSE(view.selectVisibleButton()->isEnabled());
    // 10 + 300,000,000 + 200,000,000 bytes round to 500 MB, the total of the whole category
    // although no row is shown.
    EXPECT_EQ(view.countsLabel()->text(), "3 items · 500 MB found") << "the header ignores the filter";

    view.noMatches()->button()->click();
    EXPECT_EQ(view.filter(), CleanupReviewFilter());
    EXPECT_EQ(view.searchField()->text(), "");
    EXPECT_EQ(view.sizeMenu()->currentIndex(), 0);
    EXPECT_EQ(view.orderMenu()->currentIndex(), 0);
    EXPECT_EQ(view.visibleItems().size(), 3);
}

// Toggles a row through real mouse events. A click handled twice would leave the selection as it
// was, so the state is checked after each single click.
TEST_F(ReviewPageTest, OneClickOnTheCheckboxIsOneToggleAndUpdatesRowsInPlace)
{
    scan({cacheItem("a", 30), cacheItem("b", 20), cacheItem("c", 10)});
    CategoryDetailView& view = open();
    // Held as a copy, so the later checks ask about the same item whatever happens to the rows.
    const CleanableItem first = view.visibleItems().at(0);
    ASSERT_TRUE(state().isItemSelected(first));
    // The two spies tell an update in place from a rebuild: dataChanged must arrive and modelReset
    // must not.
    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(view.model(), &QAbstractItemModel::dataChanged);

    clickCheckbox(view, 0);
    EXPECT_FALSE(state().isItemSelected(first));
    // Dropping the 30 byte item leaves 20 + 10 = 30 bytes in two items.
    EXPECT_EQ(view.selectionLabel()->text(), "2 selected · 30 bytes");
    clickCheckbox(view, 0);
    EXPECT_TRUE(state().isItemSelected(first));
    clickCheckbox(view, 0, Qt::RightButton);
    EXPECT_TRUE(state().isItemSelected(first)) << "only the primary button toggles";

    // A click elsewhere on the row changes nothing.
    const QRect rect = view.list()->visualRect(view.model()->index(1));
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rect.center());
    flushEvents();
    EXPECT_TRUE(state().isItemSelected(view.visibleItems().at(1)));

    // A change made elsewhere reaches the rows as data changes.
    state().deselectAllInCategory(CleaningCategory::userCache);
    flushEvents();
    // Row 2 was never clicked, so its unchecked box can only come from the change made on the
    // state object.
    EXPECT_EQ(view.model()->index(2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(resets.count(), 0);
    // Three changes of the selection took place: two left clicks and the deselection of the
    // category. The bound is a minimum, as one change may be reported in more than one signal.
    EXPECT_GE(changes.count(), 3);
}

// No item starts selected here, so each selection seen below was made by the test itself. The one
// button is tried in both directions with an item hidden by the search.
TEST_F(ReviewPageTest, SelectVisibleTouchesOnlyVisibleItems)
{
    scan({cacheItem("keep.pebble", 30, std::nullopt, false), cacheItem("other.pebble", 20, std::nullopt, false),
          cacheItem("hidden.db", 10, std::nullopt, false)});
    CategoryDetailView& view = open();
    QTest::keyClicks(view.searchField(), "pebble");
    ASSERT_EQ(view.visibleItems().size(), 2);
    state().toggleItem(view.visibleItems().at(0));
    flushEvents();
    // One of the two visible items is selected, and a partial selection offers to select the rest,
    // not to clear it.
    EXPECT_EQ(view.selectVisibleButton()->text(), "Select visible");

    view.selectVisibleButton()->click();
    flushEvents();
    EXPECT_EQ(namesOf(view.selectedItems()), (QStringList{"keep.pebble", "other.pebble"}));
    EXPECT_EQ(view.selectVisibleButton()->text(), "Deselect visible");

    // The filter has to go first, because hidden.db can only be reached through visibleItems()
    // while it is shown. As the smallest item it is at index 2.
    view.setFilter({});
    flushEvents();
    state().toggleItem(view.visibleItems().at(2));  // hidden.db
    QTest::keyClicks(view.searchField(), "pebble");
    flushEvents();
    // Both visible items are selected at this point, so this click deselects them; hidden.db stays
    // selected outside the filter.
    view.selectVisibleButton()->click();
    flushEvents();
    EXPECT_EQ(namesOf(view.selectedItems()), (QStringList{"hidden.db"})) << "hidden items keep their selection";
}

// Follows a removal from a filtered page to the cleaner. The selection counts, not the visible
// rows, so the review must name the hidden items before they are removed.
TEST_F(ReviewPageTest, TheReviewListsHiddenSelectedItemsClosesFirstAndRemovesExactlyThem)
{
    // These two have no ordinary file path: one carries a simulator runtime identifier, the other
    // an empty path, which makes it an action. The markup in the second name shows whether a label
    // would render it.
    const CleanableItem runtime = CleanableItem::make("iOS 17", "simctl-runtime:R1", 5'000, CleaningCategory::userCache, true);
    const CleanableItem action = CleanableItem::make("<b>Prune</b>", QString(), 4'000, CleaningCategory::userCache, true);
    scan({cacheItem("one.pebble", 3'000), cacheItem("two.db", 2'000), cacheItem("three.pebble", 1'000, std::nullopt, false),
          runtime, action});
    CategoryDetailView& view = open();
    QTest::keyClicks(view.searchField(), "pebble");
    ASSERT_EQ(namesOf(view.visibleItems()), (QStringList{"one.pebble", "three.pebble"}));
    // The hidden ones are two.db, the runtime and the action. three.pebble is visible but was not
    // preselected, so it is in neither count.
    EXPECT_EQ(view.hiddenSelectedCount(), 3);
    EXPECT_TRUE(view.hiddenLabel()->isVisible());
    EXPECT_EQ(view.hiddenLabel()->text(), "Includes 3 selected items hidden by filters.");
    // 3,000 + 2,000 + 5,000 + 4,000 bytes make 14 KB.
    EXPECT_EQ(view.selectionLabel()->text(), "4 selected · 14 KB");

    view.reviewButton()->click();
    CleanupReviewDialog* review = view.review();
    ASSERT_NE(review, nullptr);
    EXPECT_TRUE(review->isVisible());
    EXPECT_EQ(review->width(), 580);
    EXPECT_EQ(review->list()->minimumHeight(), 160);
    EXPECT_EQ(review->list()->maximumHeight(), 300);
    // The review keeps the order in which the items were scanned; by size the 5,000 byte runtime
    // would come first.
    EXPECT_EQ(namesOf(review->items()), (QStringList{"one.pebble", "two.db", "iOS 17", "<b>Prune</b>"}));
    EXPECT_EQ(review->removeButton()->text(), "Remove 4 items");
    // Outside text is plain in the review too.
    QStringList shownNames, methods;
    for (QLabel* label : review->findChildren<QLabel*>(QStringLiteral("cleanup.review.name"))) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        shownNames.append(label->text());
    }
    for (QLabel* label : review->findChildren<QLabel*>(QStringLiteral("cleanup.review.method")))
        methods.append(label->text());
    EXPECT_EQ(shownNames, (QStringList{"one.pebble", "two.db", "iOS 17", "<b>Prune</b>"}));
    EXPECT_EQ(methods, (QStringList{"Permanent · Delete files", "Permanent · Delete files",
                                    "Permanent · Remove simulator runtime", "Permanent · Run cleanup action"}));
    // The runtime's identifier counts as a path and gets its line, so only the action with its
    // empty path goes without.
    EXPECT_EQ(review->findChildren<QLabel*>(QStringLiteral("cleanup.review.path")).size(), 3)
        << "no path line for an action";

    // Starts as true so that the test also fails when no cleaning state is ever signalled. The
    // handler samples the dialog at the moment cleaning begins, since a check after the click
    // could not tell which came first.
    bool reviewOpenWhenCleaningStarted = true;
    QObject::connect(&state(), &AppState::changed, &view, [&](AppState::Field field) {
        if (field == AppState::Field::scanState && state().scanState().isCleaning())
            reviewOpenWhenCleaningStarted = view.review() != nullptr || review->isVisible();
    });
    // Taken before the click, because the removal may change the selection it is compared with.
    const QSet<QUuid> expected = idsOf(view.selectedItems());
    review->removeButton()->click();
    flushEvents();
    EXPECT_FALSE(reviewOpenWhenCleaningStarted);
    ASSERT_EQ(bundle->cleaner->cleanCalls.size(), 1u);
    EXPECT_EQ(idsOf(bundle->cleaner->cleanCalls[0].items), expected);
    // The clean makes the page busy.
    EXPECT_FALSE(view.list()->isEnabled());
    EXPECT_FALSE(view.reviewButton()->isEnabled());
    EXPECT_FALSE(view.selectVisibleButton()->isEnabled());
}

TEST_F(ReviewPageTest, TheReviewShowsEveryRowWholeFromItsStartAndCountsOneAsOne)
{
    // A path with no place to break (and a long name) once made the rows
    // wider than the list, which then slid sideways under a touchpad and
    // cut the start of every row.
    const QString deep = Home::path() + QStringLiteral("/.cache/") + QString(160, QLatin1Char('x'));
    // The 160 equal letters offer no place to wrap, so the path's natural width is far more than
    // the dialog can give it.
    scan({cacheItem("JetBrains", 3'000, std::nullopt, true, deep)});
    CategoryDetailView& view = open();
    view.openReview();
    CleanupReviewDialog* review = view.review();
    ASSERT_NE(review, nullptr);
    flushEvents();
    QScrollArea* list = review->list();
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "nothing to slide sideways";
    EXPECT_LE(list->widget()->width(), list->viewport()->width());
    auto* name = review->findChild<QLabel*>(QStringLiteral("cleanup.review.name"));
    ASSERT_NE(name, nullptr);
    // The name starts at the left edge of the viewport, and the next check asks for the full width
    // of its text, so it is neither shifted nor shortened.
    EXPECT_EQ(name->mapTo(list->viewport(), QPoint(0, 0)).x(), 0);
    EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(name->text()));
    auto* path = review->findChild<PathLabel*>(QStringLiteral("cleanup.review.path"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->path(), deep) << "shortened in its middle, the whole path kept";
    // Maps the right end of the path label into the viewport: it must not reach past the visible
    // width.
    EXPECT_LE(path->mapTo(list->viewport(), QPoint(path->width(), 0)).x(), list->viewport()->width());

    EXPECT_EQ(view.countsLabel()->text(), "1 item · 3 KB found");
    EXPECT_EQ(review->removeButton()->text(), "Remove 1 item");
    EXPECT_EQ(review->summaryLabel()->text(), "1 item · 3 KB");
}

// Tries three ways out of the dialog and checks at the end, once for the three together, that the
// cleaner was never called.
TEST_F(ReviewPageTest, CancelEscapeAndReturnCloseTheReviewWithoutRemoving)
{
    scan({cacheItem("one", 3'000)});
    CategoryDetailView& view = open();
    view.openReview();
    ASSERT_TRUE(view.review());
    view.review()->cancelButton()->click();
    flushEvents();
    EXPECT_EQ(view.review(), nullptr);

    // Return answers as Cancel does: the removal is never the default.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        // Each pass opens a new review, since the key of the pass before has closed the last one.
        view.openReview();
        ASSERT_TRUE(view.review());
        EXPECT_FALSE(view.review()->removeButton()->isDefault());
        QTest::keyClick(view.review(), key);
        flushEvents();
        EXPECT_EQ(view.review(), nullptr) << key;
    }
    EXPECT_TRUE(bundle->cleaner->cleanCalls.empty());
}

// The filter and the open review belong to the category on show and must go when it changes, while
// the selection must survive a round trip to another category.
TEST_F(ReviewPageTest, ACategoryChangeResetsTheFilterAndClosesTheReview)
{
    bundle->scanWith({{CleaningCategory::userCache, {cacheItem("one.log", 3'000), cacheItem("two", 2'000)}},
                      {CleaningCategory::systemJunk, {makeItem(Home::path() + "/Library/Logs/x.log", 7,
                                                               CleaningCategory::systemJunk)}}});
    CategoryDetailView& view = open();
    // Row 1 is "two" with 2,000 bytes. Deselecting it leaves one.log as the only selected item,
    // which is the count expected at the end.
    state().toggleItem(view.visibleItems().at(1));
    // Moves each field of the filter away from its default. The second call takes size and age
    // back to any, so a 3,000 byte item matching "log" is visible again.
    view.setFilter({QStringLiteral("log"), CleanupSizeFilter::megabytes100, CleanupAgeFilter::year,
                    CleanupSortOrder::name});
    view.setFilter(CleanupReviewFilter{QStringLiteral("log"), CleanupSizeFilter::any, CleanupAgeFilter::any,
                                       CleanupSortOrder::name});
    view.openReview();
    // A QPointer turns null if the dialog is deleted on closing, so the check below can accept
    // either a deleted or a hidden dialog without touching freed memory.
    QPointer<CleanupReviewDialog> review = view.review();
    ASSERT_TRUE(review);

    view.setCategory(CleaningCategory::systemJunk);
    flushEvents();
    EXPECT_TRUE(review.isNull() || !review->isVisible());
    EXPECT_EQ(view.review(), nullptr);
    EXPECT_EQ(view.filter(), CleanupReviewFilter());
    EXPECT_EQ(view.searchField()->text(), "");
    EXPECT_EQ(view.orderMenu()->currentIndex(), 0);
    EXPECT_EQ(namesOf(view.visibleItems()), (QStringList{"x.log"}));
    EXPECT_TRUE(bundle->cleaner->cleanCalls.empty());

    view.setCategory(CleaningCategory::userCache);
    flushEvents();
    EXPECT_EQ(view.selectedItems().size(), 1) << "the selection belongs to the state object";
}

// The menu is triggered through its actions by position: 0 reveals, 1 copies and 3 excludes.
// Inserting an entry before one of these means changing the indexes here. The caller owns each
// returned menu and deletes it.
TEST_F(ReviewPageTest, TheRowMenuRevealsCopiesAndExcludesButNotWhileBusy)
{
    const CleanableItem file = cacheItem("file", 3'000);
    scan({file, CleanableItem::make("prune", QString(), 1, CleaningCategory::userCache, true)});
    CategoryDetailView& view = open();
    // With 1 byte against 3,000 the action sorts into row 1.
    EXPECT_EQ(view.contextMenuFor(view.visibleItems().at(1)), nullptr) << "no menu for an action";

    QMenu* menu = view.contextMenuFor(file);
    ASSERT_NE(menu, nullptr);
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    EXPECT_EQ(workspace.revealed, QStringList{file.path});
    EXPECT_EQ(QApplication::clipboard()->text(), file.path);
    delete menu;

    // The reveal button of the row.
    const QRect rect = view.list()->visualRect(view.model()->index(0));
    const auto p = view.model()->index(0).data(CleanupFileRow::Model::PresentationRole).value<CleanupFileRow::Presentation>();
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, CleanupFileRow::layout(rect, p).reveal.center());
    EXPECT_EQ(workspace.revealed.size(), 2);

    // Without a prepared answer the next scan stays open, which holds the page in its busy state
    // until answer() is called below.
    bundle->scanner->answers.clear();
    state().scanSingleCategory(CleaningCategory::userCache);
    flushEvents();
    ASSERT_TRUE(state().scanState().isScanning());
    menu = view.contextMenuFor(file);
    // While scanning, the menu can still be had, but its exclude action is disabled.
    EXPECT_FALSE(menu->actions().at(3)->isEnabled());
    EXPECT_FALSE(view.list()->isEnabled());
    delete menu;
    bundle->scanner->answer(0, {file});
    flushEvents();

    // The rescan returned only the file, so it is now the single row, and excluding it must leave
    // the list empty.
    menu = view.contextMenuFor(view.visibleItems().at(0));
    ASSERT_TRUE(menu->actions().at(3)->isEnabled());
    menu->actions().at(3)->trigger();
    flushEvents();
    delete menu;
    EXPECT_TRUE(view.visibleItems().isEmpty()) << "the excluded item leaves the list";
}

// Category, size and preselection are the same in each case, so the path alone decides the
// wording. A bare "simctl-runtime:" with nothing after the colon is treated like an empty path,
// and of the two DerivedData folders only the one under XcodeBuildMCP goes to the Trash.
TEST(CategoryDetailView, RemovalMethodWordsEachKindOfItem)
{
    // The home folder is handed in as an argument, so the expected wording does not depend on the
    // account that runs the test.
    const QString home = QStringLiteral("/home/ann");
    const struct {
        QString path;
        const char* text;
    } cases[] = {
        {"simctl-runtime:ABC", "Permanent · Remove simulator runtime"},
        {home + "/Library/Developer/XcodeBuildMCP/DerivedData", "Move to Trash"},
        {home + "/Library/Developer/Xcode/DerivedData", "Permanent · Delete files"},
        {"/var/log/x.log", "Permanent · Delete files"},
        {"", "Permanent · Run cleanup action"},
        {"simctl-runtime:", "Permanent · Run cleanup action"},
    };
    for (const auto& c : cases) {
        const CleanableItem item = CleanableItem::make("x", c.path, 1, CleaningCategory::xcodeJunk, true);
        EXPECT_EQ(CategoryDetailView::removalMethod(item, home), QString::fromUtf8(c.text)) << c.path.toStdString();
    }
}

// Items go to the advisor one for one and in the same order. Those without a file path are kept,
// but their path is left unset.
TEST(CategoryDetailView, TheAdvisorGetsEveryItemWithActionsWithoutAPath)
{
    const QDateTime when(QDate(2024, 2, 3), QTime(4, 5));
    const QList<CleanableItem> items{
        CleanableItem::make("file", "/h/file", 30, CleaningCategory::xcodeJunk, true, when),
        CleanableItem::make("runtime", "simctl-runtime:R", 20, CleaningCategory::xcodeJunk, false),
        CleanableItem::make("prune", "", 10, CleaningCategory::systemJunk, false),
    };
    const QList<AIAdvisorItem> sent = CategoryDetailView::advisorItems(items, CleaningCategory::xcodeJunk);
    ASSERT_EQ(sent.size(), 3);
    for (qsizetype i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].id, items[i].id);
        EXPECT_EQ(sent[i].name, items[i].name);
        EXPECT_EQ(sent[i].size, items[i].size);
        EXPECT_EQ(sent[i].modified, items[i].lastModified);
        EXPECT_EQ(sent[i].group, CleaningCategories::rawValue(CleaningCategory::xcodeJunk));
        EXPECT_FALSE(sent[i].detail.has_value());
    }
    EXPECT_EQ(sent[0].path, QStringLiteral("/h/file"));
    // The runtime's identifier is a non-empty string but not a file path, so it is left out just
    // like the empty one.
    EXPECT_FALSE(sent[1].path.has_value());
    EXPECT_FALSE(sent[2].path.has_value());
}

// The advice covers the whole category although a search hides part of it, so the banner's action
// must reach hidden items as well.
TEST_F(ReviewPageTest, KeepAdviceRaisesTheBannerWhoseActionDeselectsExactlyThoseItems)
{
    // Largest first is also the order the advisor numbers them in.
    scan({cacheItem("a.pebble", 300), cacheItem("b.db", 200), cacheItem("c.pebble", 100)});
    CategoryDetailView& view = open();
    advisor->lookUp();
    advisor->advisor().giveConsent(AIProvider::claude);
    advisor->advisor().giveConsent(AIProvider::codex);
    // Hides b.db before the question is asked. In the answer number 0 is a.pebble, 1 is b.db and 2
    // is c.pebble, so the two "keep" verdicts fall on one visible and one hidden item.
    QTest::keyClicks(view.searchField(), "pebble");
    view.askButton()->tap(AIProvider::claude);
    advisor->answer(QStringLiteral(R"({"items":[{"n":0,"verdict":"keep","reason":"In use"},)"
                                   R"({"n":1,"verdict":"keep","reason":"Yours"},{"n":2,"verdict":"remove"}]})"));
    flushEvents();
    EXPECT_EQ(view.banner()->strip(), AIAdvisorBannerStrip::keep);
    EXPECT_TRUE(view.model()->anyReason());
    // Row 0 is a.pebble, which now has a reason, and the list must give it the taller row instead
    // of reusing the old height.
    EXPECT_EQ(view.list()->visualRect(view.model()->index(0)).height(), CleanupFileRow::rowHeightWithReason);

    view.banner()->actionButton()->click();
    flushEvents();
    EXPECT_EQ(namesOf(view.selectedItems()), QStringList{"c.pebble"}) << "the hidden b.db is deselected too";
}

// Guards the cost of a long list: rows are drawn by the view and must not become widgets, whether
// the list is filtered, scrolled or painted.
TEST_F(ReviewPageTest, FiftyThousandItemsArePaintedNotBuilt)
{
    QList<CleanableItem> many;
    many.reserve(50'000);
    // Unary minus binds before %, so -i % 400 runs from 0 down to -399 and dates only go back;
    // item 401 is one day old. Two of three items are preselected.
    for (int i = 0; i < 50'000; ++i)
        many.append(cacheItem(QStringLiteral("item %1").arg(i), 1'000 + i, reviewNow().addDays(-i % 400),
                              i % 3 != 0));
    scan(many);
    CategoryDetailView& view = open();
    QListView* list = view.list();
    const qsizetype widgets = list->findChildren<QWidget*>().size();
    // A widget per row would give tens of thousands here; the count is kept and compared again
    // after filtering and scrolling.
    EXPECT_LT(widgets, 20);
    EXPECT_EQ(view.model()->rowCount(), 50'000);

    view.ageMenu()->setCurrentIndex(2);  // older than 6 months
    QTest::keyClicks(view.searchField(), "9");
    // "item 199" passes both filters with 199 days and a 9 in its name, while "item 9" is only
    // nine days old. The result is therefore neither empty nor complete.
    EXPECT_GT(view.model()->rowCount(), 0);
    EXPECT_LT(view.model()->rowCount(), 50'000);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // repaint() paints at once instead of queueing an update, so the rows at the end are really
    // drawn before the test goes on.
    list->viewport()->repaint();
    view.setFilter({});
    list->scrollToBottom();
    list->viewport()->repaint();
    EXPECT_EQ(view.model()->rowCount(), 50'000);
    EXPECT_EQ(list->findChildren<QWidget*>().size(), widgets);
}
