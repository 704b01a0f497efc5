/*
 * Drives an OrphanListView through real clicks and checks the page, the AppState behind it and the
 * disk together. Each fixture test gets its own OrphansSheet, which joins the page to a state
 * object, a fake confirmer and file operations that can be held or made to fail. Control runs from
 * a click to the state, which works in the background, so a test waits on the state's running flag
 * and then calls flushEvents() before it looks at widgets. Searches, ticks and removals go through
 * `sheet`, while direct disk changes stand for what happens behind the page's back.
 */
#include "views/Orphans/OrphansPageSupport.h"

#include "views/Orphans/OrphanRow.h"
#include "views/Shell/SidebarNavigation.h"
#include "views/design/Alert.h"
#include "views/design/EmptyStateView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

using Op = FaultInjectingFileOperations::Op;

class OrphanListViewTest : public FixtureTest {
protected:
    // The base fixture goes first because the sheet and the tests build on what it prepares. The
    // sheet takes the running test's name, which becomes part of its state folder's path, so two
    // tests do not share stored preferences. It is shown and sized because clicks need rows with
    // real geometry.
    void SetUp() override
    {
        FixtureTest::SetUp();
        sheet = std::make_unique<OrphansSheet>(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        sheet->resize(1000, 700);
        sheet->show();
        flushEvents();
    }
    void TearDown() override
    {
        // The sheet goes before the base fixture is torn down: its destructor releases a held
        // listing and waits for a running search and for measuring jobs, which may still use the
        // fixture's folders.
        sheet.reset();
        FixtureTest::TearDown();
    }

    OrphanListView& page() { return sheet->page(); }
    AppState& state() { return sheet->state(); }

    // Searches over the sample entries and answers with what it found.
    QStringList searchSamples()
    {
        // The entries must exist before the search starts. The list is returned by value, so a
        // test's `found` keeps the first result while the state's own list shrinks, and checks
        // such as `found.size() - 1` depend on that.
        makeSampleOrphans(home());
        sheet->search();
        return state().orphanedFiles();
    }

    // Finds the row through the path's position in the state's list, which the model's rows
    // follow. The rectangle is in the viewport's coordinates and holds only for the current list,
    // so it is computed again for each click. The path must be listed, since indexOf gives -1
    // otherwise.
    QRect rowRect(const QString& path)
    {
        const int row = int(state().orphanedFiles().indexOf(path));
        return page().list()->visualRect(page().model()->index(row, 0));
    }

    // A null `at` means the middle of the row, so the viewport's point (0, 0) cannot be asked for.
    // Other points are in viewport coordinates, as rowRect() gives them.
    void clickRow(const QString& path, QPoint at = {})
    {
        const QRect rect = rowRect(path);
        QTest::mouseClick(page().list()->viewport(), Qt::LeftButton, {}, at.isNull() ? rect.center() : at);
        flushEvents();
    }

    // Confirms the removal of the ticked entries and waits for its end.
    void removeSelected()
    {
        page().removeButton()->click();
        sheet->confirmer.answer(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state().isRemovingOrphans(); }, 10000));
        flushEvents();
    }

    std::unique_ptr<OrphansSheet> sheet;
};

// The labels come from static functions, so this test needs no fixture and no page.
TEST(OrphanListViewTexts, LabelsCountTheSelection)
{
    EXPECT_EQ(OrphanListView::title(0), QStringLiteral("Orphaned Files (0)"));
    EXPECT_EQ(OrphanListView::title(12), QStringLiteral("Orphaned Files (12)"));
    EXPECT_EQ(OrphanListView::ignoreSelectedLabel(3), QStringLiteral("Ignore Selected (3)"));
    EXPECT_EQ(OrphanListView::removeSelectedLabel(3), QStringLiteral("Remove Selected (3)"));
    struct Case {
        qsizetype selected;
        qsizetype listed;
        const char* label;
    };
    // "Deselect All" appears exactly when the two counts are equal. That includes 0 of 0, and
    // leaves out 5 of 4, where more is ticked than listed.
    const Case cases[] = {{0, 0, "Deselect All"}, {0, 4, "Select All"}, {3, 4, "Select All"},
                          {4, 4, "Deselect All"}, {5, 4, "Select All"}};
    for (const Case& c : cases)
        EXPECT_EQ(OrphanListView::selectAllLabel(c.selected, c.listed), QString::fromUtf8(c.label))
            << c.selected << " of " << c.listed;
}

TEST_F(OrphanListViewTest, BeforeDuringAndAfterASearch)
{
    // Before any search: the empty state, whose button searches.
    EXPECT_EQ(page().titleLabel()->text(), QStringLiteral("Orphaned Files (0)"));
    EXPECT_EQ(page().content()->currentWidget(), page().content()->emptyState());
    EXPECT_EQ(page().content()->emptyState()->titleLabel()->text(), QStringLiteral("No Orphaned Files"));
    // isVisibleTo() asks whether the button would show if the page did, so the answer does not
    // depend on the state of the window itself.
    EXPECT_FALSE(page().selectAllButton()->isVisibleTo(&page()));
    EXPECT_TRUE(page().scanButton()->isVisibleTo(&page()));
    EXPECT_FALSE(page().ignoreButton()->isVisibleTo(&page()));
    EXPECT_FALSE(page().removeButton()->isVisibleTo(&page()));

    const QStringList made = makeSampleOrphans(home());
    // Set before the click, so that the search blocks at its first folder listing and the busy
    // pane stays up long enough to be checked.
    sheet->files.held = true;
    ASSERT_NE(page().content()->emptyState()->button(), nullptr);
    page().content()->emptyState()->button()->click();
    flushEvents();
    EXPECT_EQ(page().content()->currentWidget(), page().content()->busyPane());
    EXPECT_TRUE(page().scanButton()->isEnabled()) << "the search button stays enabled during a search";

    // The size has to be known before the listing is released, because measuring may begin as soon
    // as the search ends. Only made[0] gets one.
    sheet->setSize(made[0], 4'200'000);
    sheet->files.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().isSearchingOrphans(); }, 10000));
    // Sizes arrive after the search has ended, so this is a second wait. Paths without a size
    // enter the cache too: one size was given, yet the cache must reach five entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().sizeCache().size() == made.size(); }, 10000));
    flushEvents();
    EXPECT_EQ(page().content()->currentWidget(), page().list());
    EXPECT_EQ(page().titleLabel()->text(), QStringLiteral("Orphaned Files (5)"));
    EXPECT_EQ(SidebarNavigation::count(SidebarNavigation::BadgeSource::orphanedFiles, state()), 5) << "the sidebar's badge";
    EXPECT_EQ(page().model()->rowCount(), 5);
    EXPECT_TRUE(page().selectAllButton()->isVisibleTo(&page()));
    EXPECT_EQ(page().selectAllButton()->text(), QStringLiteral("Select All"));

    // A size that cannot be measured shows as 0 bytes.
    const QModelIndex measured = page().model()->index(int(state().orphanedFiles().indexOf(made[0])), 0);
    const QModelIndex unmeasured = page().model()->index(int(state().orphanedFiles().indexOf(made[1])), 0);
    EXPECT_EQ(measured.data(OrphanRow::Model::SizeRole).toLongLong(), 4'200'000);
    EXPECT_EQ(unmeasured.data(OrphanRow::Model::SizeRole), QVariant(qint64(0)));
}

TEST_F(OrphanListViewTest, TheSelectionOutlivesASearchAndCountsWhatTheListNoLongerShows)
{
    const QStringList first = searchSamples();
    // Three of the five entries are ticked, so that the two left and one new entry make a list of
    // the same length later on.
    const QStringList older = first.mid(0, 3);
    for (const QString& path : older)
        clickRow(path);
    EXPECT_EQ(page().selection(), QSet<QString>(older.begin(), older.end()));
    EXPECT_EQ(page().ignoreButton()->text(), QStringLiteral("Ignore Selected (3)"));
    EXPECT_EQ(page().removeButton()->text(), QStringLiteral("Remove Selected (3)"));

    // The ticked three leave the disk; the next search lists the other two
    // and one new entry.
    for (const QString& path : older)
        ASSERT_EQ(FileOperations::standard().removeItem(path), std::nullopt);
    Fixture::makeDir(home() + QStringLiteral("/Library/Caches/com.newly.gone"));
    sheet->search();
    // 5 listed, less 3 deleted, plus 1 new, makes 3.
    ASSERT_EQ(state().orphanedFiles().size(), 3);
    EXPECT_EQ(page().selection().size(), 3) << "a new search does not clear the selection";
    // None of the three ticked paths is listed now, but the label compares only the counts, and 3
    // equals 3. The click that follows therefore clears the selection instead of ticking what is
    // listed.
    EXPECT_EQ(page().selectAllButton()->text(), QStringLiteral("Deselect All"));
    page().selectAllButton()->click();
    EXPECT_TRUE(page().selection().isEmpty());
    EXPECT_FALSE(page().removeButton()->isVisibleTo(&page()));
    EXPECT_EQ(page().selectAllButton()->text(), QStringLiteral("Select All"));
    // With nothing ticked and three listed, the same button now ticks the listed paths, and the
    // old ones do not come back.
    page().selectAllButton()->click();
    const QStringList& listed = state().orphanedFiles();
    EXPECT_EQ(page().selection(), QSet<QString>(listed.begin(), listed.end()));
    EXPECT_EQ(page().selectAllButton()->text(), QStringLiteral("Deselect All"));
}

TEST_F(OrphanListViewTest, ARowClickTicksAndTheRevealButtonReveals)
{
    const QStringList found = searchSamples();
    const QString path = found.at(1);
    clickRow(path);
    EXPECT_TRUE(page().selection().contains(path));
    EXPECT_EQ(page().model()->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

    // The point comes from the row's own layout, applied to its rectangle in the viewport, so the
    // click follows the button if the layout changes. The same row clicked elsewhere toggles the
    // tick, as the last click here shows.
    clickRow(path, OrphanRow::layout(rowRect(path)).reveal.center());
    EXPECT_EQ(sheet->bundle().workspace.revealed, QStringList{path});
    EXPECT_TRUE(page().selection().contains(path)) << "revealing does not untick";
    clickRow(path);
    EXPECT_FALSE(page().selection().contains(path));
}

TEST_F(OrphanListViewTest, RevealGoesToTheEntryOrItsFolderOrNowhere)
{
    const QString folder = scratch() + QStringLiteral("/folder");
    Fixture::makeDir(folder + QStringLiteral("/entry"));
    struct Case {
        QString path;
        std::optional<QString> target;
    };
    // The three cases step outwards: the entry exists, only its folder exists, neither exists. The
    // last gives no target, and the workspace must then not be called.
    const Case cases[] = {
        {folder + QStringLiteral("/entry"), folder + QStringLiteral("/entry")},
        {folder + QStringLiteral("/vanished"), folder},
        {scratch() + QStringLiteral("/gone/vanished"), std::nullopt},
    };
    for (const Case& c : cases) {
        // The fake workspace collects the revealed paths, so the list is emptied to keep one
        // case's result out of the next.
        sheet->bundle().workspace.revealed.clear();
        page().reveal(c.path);
        EXPECT_EQ(OrphanListView::revealTarget(c.path), c.target) << c.path.toStdString();
        EXPECT_EQ(sheet->bundle().workspace.revealed, c.target ? QStringList{*c.target} : QStringList())
            << c.path.toStdString();
    }
}

TEST_F(OrphanListViewTest, TheRowMenu)
{
    const QStringList found = searchSamples();
    const QString path = found.at(2);
    // Ticked first, so that "Always Ignore" has a tick to take away at the end.
    clickRow(path);
    std::unique_ptr<QMenu> menu = page().menuFor(2);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"Reveal in Finder", "Copy Path", "-", "Always Ignore", "Move to Trash"}));
    // Actions are found by object name, not by their text. An ASSERT inside the lambda leaves only
    // the lambda, so after a missing action the test goes on to its next check.
    const auto trigger = [&](const char* name) {
        QAction* action = menu->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
        flushEvents();
    };

    trigger("orphans.menu.copyPath");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path);

    trigger("orphans.menu.trash");
    ASSERT_EQ(sheet->confirmer.asked, 1);
    EXPECT_EQ(sheet->confirmer.last.confirm, QStringLiteral("Remove 1 items"));
    // The question is declined so that the entry survives for the last action. Ignoring has to
    // come last because it takes the row out of the list.
    sheet->confirmer.answer(false);
    flushEvents();
    EXPECT_TRUE(Fixture::exists(path)) << "cancelled";

    // "Always Ignore": the row goes, the path is stored and unticked.
    trigger("orphans.menu.ignore");
    EXPECT_FALSE(state().orphanedFiles().contains(path));
    EXPECT_EQ(state().orphanedFiles().size(), found.size() - 1);
    EXPECT_FALSE(page().selection().contains(path));
    EXPECT_EQ(sheet->bundle().preferences.stringListValue(AppState::ignoredOrphansKey).value_or(QStringList()),
              QStringList{path});
}

TEST_F(OrphanListViewTest, IgnoreSelectedStoresAndUnticksEveryTickedEntry)
{
    const QStringList found = searchSamples();
    clickRow(found[0]);
    clickRow(found[3]);
    page().ignoreButton()->click();
    flushEvents();
    EXPECT_TRUE(page().selection().isEmpty());
    EXPECT_EQ(state().orphanedFiles().size(), found.size() - 2);
    QStringList stored = sheet->bundle().preferences.stringListValue(AppState::ignoredOrphansKey).value_or(QStringList());
    // The selection is a set and has no fixed order, so both lists are sorted before they are
    // compared.
    stored.sort();
    QStringList expected{found[0], found[3]};
    expected.sort();
    EXPECT_EQ(stored, expected);
}

TEST_F(OrphanListViewTest, ARemovalTakesWhatWentAndReportsWhatFailed)
{
    const QStringList found = searchSamples();
    const QString moved = found[0];
    const QString vanished = found[1];
    clickRow(moved);
    clickRow(vanished);
    // Deleted after it was listed and ticked, and without a new search, so the page still offers
    // an entry whose move must fail.
    ASSERT_EQ(FileOperations::standard().removeItem(vanished), std::nullopt);

    page().removeButton()->click();
    ASSERT_EQ(sheet->confirmer.asked, 1);
    // A reference into the confirmer, read in full before the answer is given.
    const Confirmer::Question& question = sheet->confirmer.last;
    EXPECT_EQ(question.title, QStringLiteral("Remove selected leftovers?"));
    EXPECT_EQ(question.message,
              QStringLiteral("Files will be moved to the Trash. Items requiring administrator authorization may be "
                             "permanently deleted. App matching is a best-effort estimate; review files you recognize "
                             "before removing them."));
    EXPECT_EQ(question.confirm, QStringLiteral("Remove 2 items"));
    EXPECT_EQ(question.cancel, QStringLiteral("Cancel"));
    EXPECT_TRUE(question.destructive);
    sheet->confirmer.answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().isRemovingOrphans(); }, 10000));
    flushEvents();

    EXPECT_FALSE(Fixture::exists(moved));
    EXPECT_FALSE(state().orphanedFiles().contains(moved));
    EXPECT_TRUE(state().orphanedFiles().contains(vanished)) << "a missing file fails here and stays listed";
    // Of the two ticked paths, the moved one leaves the selection and the failed one stays, so
    // that it can be tried again without another tick.
    EXPECT_EQ(page().selection(), QSet<QString>{vanished}) << "what failed stays ticked";
    ASSERT_NE(page().failureAlert(), nullptr);
    // The expected text comes from the function that words the failure, so this checks which paths
    // are reported and not the wording.
    EXPECT_EQ(page().failureAlert()->messageLabel()->text(), AppState::orphanFailureMessage({vanished}));

    page().failureAlert()->close();
    flushEvents();
    // The alert is gone only after events have been handled, hence the flush after close().
    EXPECT_EQ(page().failureAlert(), nullptr);
    EXPECT_EQ(state().orphanRemovalError(), std::nullopt) << "closing the alert clears the failure";
}

TEST_F(OrphanListViewTest, WhileARemovalRunsTheToolbarIsDisabledAndAnotherRemovalDoesNothing)
{
    const QStringList found = searchSamples();
    const QString denied = found[0];
    // The test needs an entry owned by someone else, which takes rights that the running user may
    // lack, so it is skipped where that fails.
    if (!Fixture::giveToAnotherUser(denied))
        GTEST_SKIP() << "cannot give an entry to another user here";
    // The ordinary move is refused, which sends the entry on to the administrator pass.
    sheet->files.failOn(Op::move, denied, EACCES);
    clickRow(denied);
    page().removeButton()->click();
    sheet->confirmer.answer(true);
    // A waiting promise shows that the removal has reached the administrator pass. The fake
    // cleaner leaves it open until the test completes it, so the removal is certain to be running
    // during the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->bundle().cleaner->adminPromises.empty(); }, 10000));
    flushEvents();
    EXPECT_TRUE(state().isRemovingOrphans());
    EXPECT_FALSE(page().ignoreButton()->isEnabled());
    EXPECT_FALSE(page().removeButton()->isEnabled());

    // Confirmed from a row's menu meanwhile: nothing happens, the entry stays.
    page().menuFor(1)->findChild<QAction*>(QStringLiteral("orphans.menu.trash"))->trigger();
    sheet->confirmer.answer(true);
    flushEvents();
    EXPECT_TRUE(Fixture::exists(found[1]));

    // The administrator pass removes the denied entry.
    ASSERT_EQ(FileOperations::standard().removeItem(denied), std::nullopt);
    CleaningService::CleaningResult result;
    result.cleanedPaths.insert(denied);
    FakeCleaningService::complete(sheet->bundle().cleaner->adminPromises.front(), result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().isRemovingOrphans(); }, 10000));
    flushEvents();
    // One call in total: the removal confirmed in between was dropped and not queued for later.
    EXPECT_EQ(sheet->bundle().cleaner->adminCalls.size(), 1u);
    // With the selection empty the button may be hidden, and its enabled state then no longer
    // matters, so either outcome passes.
    EXPECT_TRUE(page().ignoreButton()->isEnabled() || !page().ignoreButton()->isVisibleTo(&page()));
    EXPECT_FALSE(state().orphanedFiles().contains(denied));
    EXPECT_TRUE(state().orphanedFiles().contains(found[1]));
    EXPECT_TRUE(page().selection().isEmpty());
    EXPECT_EQ(page().failureAlert(), nullptr);
}

}  // namespace
