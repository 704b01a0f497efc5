/*
 * Checks the uninstaller's page from the application table through the files found for a choice to
 * the removal questions and what follows a removal. Tests set the state or click the widgets, then
 * play the outside world: they call `done` on a recorded search or batch and answer the recorded
 * question. flushEvents() lets the page catch up before it is checked. Sizes are measured on
 * worker threads, so tests that need them wait for the size cache. One group uses the sample
 * applications, the desktop group lists what the fetcher reads under a fixture, and a few tests
 * call labelling and grouping functions without a page.
 */
#include "views/Apps/AppsPageSupport.h"
#include "logic/scanning/AppInfoFetcher.h"
#include "platform/Home.h"
#include "support/DesktopAppsFixture.h"

#include "views/Apps/AppFileRow.h"
#include "views/Components/RemovalQuestion.h"
#include "views/Apps/LeftoverGroup.h"
#include "views/design/Components.h"
#include "views/design/Alert.h"
#include "views/design/EmptyStateView.h"
#include "views/design/ToneLabel.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Gives each test a shown page of its own with the five sample applications listed and none
// chosen.
class AppsViewTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        sheet = std::make_unique<AppsSheet>(QStringLiteral("test"));
        sheet->resize(1200, 800);
        sheet->show();
        apps = sampleApps();
        // The bundles exist on disk as folders because RemovingTheChosenBundleReturnsToSelectAnApp
        // deletes one with rmdir(), which fails on a missing folder.
        for (const InstalledApp& app : apps)
            Fixture::makeDir(app.path);
        sheet->list(apps);
    }
    void TearDown() override
    {
        // The sheet goes first: its destructor opens the size gate and waits for measuring jobs,
        // so they are given time to end before the base fixture is torn down.
        sheet.reset();
        FixtureTest::TearDown();
    }

    AppListView& page() { return sheet->page(); }
    AppState& state() { return sheet->state(); }
    // Call it only while an application is chosen. EXPECT_NE records a failure but does not stop,
    // and the pointer is dereferenced either way.
    AppFilesView& files()
    {
        EXPECT_NE(page().filesView(), nullptr);
        return *page().filesView();
    }
    // Reads the proxy and not the source model, so the names come filtered and in the order the
    // table shows.
    QStringList visibleNames() const
    {
        QStringList names;
        AppListProxy* proxy = sheet->page().proxy();
        for (int row = 0; row < proxy->rowCount(); ++row)
            names.append(proxy->index(row, 0).data().toString());
        return names;
    }
    // Clicks a point of a row of the files list.
    void clickRow(const QModelIndex& index, std::function<QPoint(const QRect&)> where)
    {
        QTreeView* list = files().list();
        const QRect rect = list->visualRect(index);
        // visualRect() is empty for a row inside a folded group. ASSERT leaves only this helper,
        // so the test itself carries on after the failure.
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where(rect));
        flushEvents();
    }
    // Notion chosen, its search answered, every file measured.
    void chooseNotion()
    {
        const InstalledApp& notion = apps.at(1);
        // The sizes run 3000, 9000, 27000 and so on, tripling each time. No two different
        // selections add up to the same total, so a wrong set of ticks cannot give the right sum.
        qint64 size = 1000;
        for (const QString& path : notionFiles(notion, home()))
            sheet->sizes.set(path, size *= 3);
        sheet->choose(notion, notionFiles(notion, home()));
        // Nine is the number of paths notionFiles() returns; the two have to change together.
        ASSERT_TRUE(QTest::qWaitFor([&] { return files().sizeCache().size() == 9; }, 10000));
    }

    std::unique_ptr<AppsSheet> sheet;
    QList<InstalledApp> apps;
};

// The match ignores case and does not trim: " editor" is found inside "Example Editor", while
// "editor " is not found anywhere. "com.zeta" matches by identifier alone. Every sample path ends
// in ".app", yet "app" gives two rows, so paths are not searched.
TEST_F(AppsViewTest, TheSearchFiltersByNameThenIdentifier)
{
    struct Case {
        const char* text;
        QStringList names;
    };
    const Case cases[] = {
        {"", {"App 2", "app 10", "Example Editor", "Notion", "Zeta Mail"}},
        {"EXAMPLE", {"Example Editor"}},
        {"com.zeta", {"Zeta Mail"}},
        {" editor", {"Example Editor"}},
        {"editor ", {}},
        {"app", {"App 2", "app 10"}},
        {"nothing like it", {}},
    };
    for (const Case& c : cases) {
        // The names are read straight after setText() with no event processing between, so the
        // filter has to act at once.
        page().searchField()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(visibleNames(), c.names) << c.text;
    }
    EXPECT_EQ(page().titleLabel()->text(), QStringLiteral("Installed Apps (5)")) << "the title counts every app";
    EXPECT_EQ(page().tablePane()->currentWidget(), page().table()) << "no match still shows the table";
}

// "App 2" comes before "app 10" because 2 and 10 are compared as numbers; comparing character by
// character without case would put "app 10" first.
TEST_F(AppsViewTest, TheTableSortsNamesInFinderOrderAndSizesByNumber)
{
    EXPECT_EQ(visibleNames(), (QStringList{"App 2", "app 10", "Example Editor", "Notion", "Zeta Mail"}));
    // By number 4.1 MB comes first and 1.25 GB last. Sorting the displayed text would put "1.25
    // GB" ahead of "4.1 MB".
    page().table()->sortByColumn(AppTableModel::sizeColumn, Qt::AscendingOrder);
    EXPECT_EQ(visibleNames(), (QStringList{"app 10", "App 2", "Example Editor", "Notion", "Zeta Mail"}));
    page().table()->sortByColumn(AppTableModel::sizeColumn, Qt::DescendingOrder);
    EXPECT_EQ(visibleNames(), (QStringList{"Zeta Mail", "Notion", "Example Editor", "App 2", "app 10"}));
    EXPECT_EQ(page().proxy()->index(0, AppTableModel::sizeColumn).data().toString(), QStringLiteral("1.25 GB"));

    // A new listing keeps the order and the search.
    page().searchField()->setText(QStringLiteral("a"));
    sheet->list(apps);
    // The one sample without an "a" in its name or identifier is hidden, and the rest are still in
    // descending size order.
    EXPECT_EQ(visibleNames(), (QStringList{"Zeta Mail", "Example Editor", "App 2", "app 10"}));
}

TEST_F(AppsViewTest, PickingARowChoosesAndSearchesOnce)
{
    EXPECT_EQ(page().detailPane()->currentWidget()->objectName(), QStringLiteral("apps.selectApp"));
    // selectRow() goes through the selection model, so the choice follows from the selection and
    // needs no mouse click.
    page().table()->selectRow(3);  // Notion
    flushEvents();
    ASSERT_TRUE(state().selectedApp());
    EXPECT_EQ(state().selectedApp()->appName, QStringLiteral("Notion"));
    EXPECT_EQ(sheet->bundle().appFiles.searches.size(), 1u);
    EXPECT_EQ(page().detailPane()->currentWidget(), page().filesView());
    // The search has been recorded but not answered, so the files view stays on its scanning page.
    EXPECT_EQ(files().content()->currentWidget()->objectName(), QStringLiteral("appFiles.scanning"));
    EXPECT_EQ(files().scanningDetail()->text(),
              QStringLiteral("Checking %1 locations...").arg(state().appFileScanLocationCount()));

    page().table()->selectRow(3);
    // Clearing the selection is not a choice of nothing: the table may lose its highlight while
    // the state keeps the application.
    page().table()->clearSelection();
    flushEvents();
    EXPECT_EQ(sheet->bundle().appFiles.searches.size(), 1u) << "the same row starts no new search";
    EXPECT_EQ(state().selectedApp()->appName, QStringLiteral("Notion")) << "a cleared highlight keeps the choice";
}

// A search that hides the chosen row moves the table's current row to a
// neighbour; the choice, its search and its ticked files stay.
TEST_F(AppsViewTest, TheSearchNeverChangesTheChosenApplication)
{
    // Each text hides the chosen row in the end, leaving one row, two rows, one row and none.
    const char* searches[] = {"zeta", "app", "example", "nothing like it"};
    for (const char* search : searches) {
        SCOPED_TRACE(search);
        // Dropping the choice makes the click below a fresh one in each round, with one new search
        // to count.
        state().setSelectedApp(std::nullopt);
        flushEvents();
        // The fake keeps the searches of earlier rounds, so the check below compares with this
        // count and not with 1.
        const size_t searchesBefore = sheet->bundle().appFiles.searches.size();
        QTableView* table = page().table();
        // Row 3 holds the wanted application only in name order with an empty search field, which
        // is why each round ends by clearing the field.
        const QRect notion = table->visualRect(page().proxy()->index(3, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, notion.center());
        flushEvents();
        ASSERT_EQ(state().selectedApp()->appName, QStringLiteral("Notion"));
        const QStringList found = notionFiles(apps.at(1), home());
        sheet->bundle().appFiles.searches.back().done(QSet<QString>(found.begin(), found.end()));
        flushEvents();
        const QSet<QString> ticked = state().selectedFiles();
        // With nothing ticked, the later comparison of the ticked files would pass without proving
        // anything.
        ASSERT_FALSE(ticked.isEmpty());

        // Typing letter by letter filters after each key. For "nothing like it" the chosen row
        // still matches "n", "no" and "not" and disappears at "noth".
        QTest::keyClicks(page().searchField(), QString::fromLatin1(search));
        flushEvents();
        EXPECT_FALSE(visibleNames().contains(QStringLiteral("Notion")));
        EXPECT_EQ(state().selectedApp()->appName, QStringLiteral("Notion"));
        EXPECT_EQ(files().app().appName, QStringLiteral("Notion"));
        EXPECT_EQ(sheet->bundle().appFiles.searches.size(), searchesBefore + 1);
        EXPECT_EQ(state().selectedFiles(), ticked);
        EXPECT_FALSE(table->selectionModel()->hasSelection()) << "no other row is highlighted";

        page().searchField()->clear();
        flushEvents();
        // Once the row is back it is highlighted again, and it alone, although nobody clicked it.
        EXPECT_EQ(table->selectionModel()->selectedRows(), QModelIndexList{page().proxy()->index(3, 0)});
    }
}

// This button starts the removal without a question, unlike the remove button of the files view,
// which asks first.
TEST_F(AppsViewTest, TheUninstallButtonRemovesTheSelectionAtOnce)
{
    // isVisibleTo() asks whether the button would show along with the page, so the answer depends
    // on the button and not on the window.
    EXPECT_FALSE(page().uninstallButton()->isVisibleTo(&page()));
    chooseNotion();
    state().setSelectedFiles({notionFiles(apps.at(1), home()).at(2)});
    flushEvents();
    EXPECT_TRUE(page().uninstallButton()->isVisibleTo(&page()));
    EXPECT_EQ(page().uninstallButton()->text(), QStringLiteral("Uninstall (1 files)"));
    QTest::mouseClick(page().uninstallButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->confirmer.questions.isEmpty());
    ASSERT_EQ(sheet->bundle().appFiles.batches.size(), 1u);
    EXPECT_EQ(sheet->bundle().appFiles.batches[0].paths, QStringList{notionFiles(apps.at(1), home()).at(2)});
}

// Groups and ticks follow different rules. The saved state at index 6 and the document folder at
// index 7 both fall under Other Files, but only the first starts ticked; of the two bundles under
// Application, only the chosen application's own does.
TEST_F(AppsViewTest, TheFilesAreGroupedWithTheSafeOnesTicked)
{
    chooseNotion();
    AppFileRow::Model* model = files().model();
    QStringList titles;
    for (const auto& [group, paths] : model->groups())
        titles.append(LeftoverGroups::rawValue(group) + QStringLiteral(" ") + QString::number(paths.size()));
    // The order belongs to the groups and not to the search: Caches stands before Application
    // Support although the support folder was found first.
    EXPECT_EQ(titles, (QStringList{"Application 2", "Caches 2", "Application Support 1", "Preferences 1", "Logs 1",
                                   "Other Files 2"}));
    const QStringList found = notionFiles(apps.at(1), home());
    EXPECT_EQ(state().selectedFiles(),
              (QSet<QString>{found[0], found[1], found[2], found[3], found[4], found[5], found[6]}));
    EXPECT_EQ(model->fileIndex(found[8]).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked)
        << "another application's bundle";
    EXPECT_EQ(model->groupIndex(LeftoverGroup::application).data(Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Unchecked)
        << "one of its two bundles is ticked: a group shows ticked only as a whole";
    EXPECT_EQ(model->groupIndex(LeftoverGroup::caches).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    // The first seven sizes add up to 3,279,000 bytes, and the button's label has to carry the
    // same count and total as the view.
    qint64 selected = 0;
    for (int i = 0; i < 7; ++i)
        selected += sheet->sizes.sizes.value(found[i]);
    EXPECT_EQ(files().totalSelectedSize(), selected);
    EXPECT_EQ(files().removeButton()->text(), AppFilesView::removeFilesLabel(7, selected));
}

TEST_F(AppsViewTest, TheGroupCheckboxSelectsAndDeselectsItsGroupAlone)
{
    chooseNotion();
    const QStringList found = notionFiles(apps.at(1), home());
    AppFileRow::Model* model = files().model();
    state().setSelectedFiles({found[2], found[4]});  // one of the two caches, the preferences
    flushEvents();
    const QModelIndex caches = model->groupIndex(LeftoverGroup::caches);
    // A partly ticked group reports Unchecked, the same as a group with no ticks; there is no
    // third state to see here.
    EXPECT_EQ(caches.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_EQ(model->groupIndex(LeftoverGroup::logs).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);

    // A click on a group with some files ticked ticks all of it.
    auto onCheckbox = [](const QRect& rect) { return AppFileRow::groupLayout(rect).checkbox.center(); };
    clickRow(caches, onCheckbox);
    EXPECT_EQ(state().selectedFiles(), (QSet<QString>{found[2], found[3], found[4]}));
    EXPECT_EQ(model->groupIndex(LeftoverGroup::caches).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    // The index is asked of the model again, since a QModelIndex is not meant to be kept across
    // changes of its model.
    clickRow(model->groupIndex(LeftoverGroup::caches), onCheckbox);
    EXPECT_EQ(state().selectedFiles(), QSet<QString>{found[4]});

    // A click beside the checkbox folds the group.
    clickRow(model->groupIndex(LeftoverGroup::caches), [](const QRect& rect) { return AppFileRow::groupLayout(rect).title.center(); });
    // The fold is checked in the view's own record and in the tree, and the ticks must not move
    // with it.
    EXPECT_TRUE(files().collapsedGroups().contains(LeftoverGroup::caches));
    EXPECT_FALSE(files().list()->isExpanded(model->groupIndex(LeftoverGroup::caches)));
    EXPECT_EQ(state().selectedFiles(), QSet<QString>{found[4]});
}

TEST_F(AppsViewTest, TheBulkDialogRemovesTheSetCapturedAtThePress)
{
    chooseNotion();
    const QStringList found = notionFiles(apps.at(1), home());
    state().setSelectedFiles({found[1], found[2]});
    flushEvents();
    QTest::mouseClick(files().removeButton(), Qt::LeftButton);
    ASSERT_EQ(sheet->confirmer.questions.size(), 1);
    EXPECT_EQ(sheet->confirmer.questions[0].title, QStringLiteral("Remove selected app files?"));
    EXPECT_EQ(sheet->confirmer.questions[0].confirm, QStringLiteral("Remove 2 files"));
    EXPECT_TRUE(sheet->confirmer.questions[0].destructive);
    // The selection changes while the question is open. The batch must still hold the two files
    // the question counted, not this one.
    state().setSelectedFiles({found[5]});
    sheet->confirmer.answer(true);
    ASSERT_EQ(sheet->bundle().appFiles.batches.size(), 1u);
    QStringList removed = sheet->bundle().appFiles.batches[0].paths;
    // The paths pass through a set, which has no fixed order. Sorted, "Application Support" comes
    // before "Caches", as in the expected list.
    removed.sort();
    EXPECT_EQ(removed, (QStringList{found[1], found[2]}));

    // Cancel removes nothing and leaves the selection.
    sheet->bundle().appFiles.batches[0].done({{found[1], found[2]}, false, {}, {}});
    // The page is disabled while a removal runs, so it has to take in the finished batch before
    // its button can be clicked again.
    flushEvents();
    QTest::mouseClick(files().removeButton(), Qt::LeftButton);
    sheet->confirmer.answer(false);
    // The count is still that of the first, confirmed removal.
    EXPECT_EQ(sheet->bundle().appFiles.batches.size(), 1u);
    EXPECT_EQ(state().selectedFiles(), QSet<QString>{found[5]});
}

TEST_F(AppsViewTest, AtTheWindowsMinimumSizeFileNamesShowWhole)
{
    // The page as the main window gives it at its minimum size: "Reveal"
    // and "Remove" take room only on the row under the pointer, so the
    // other rows' names are not cut to a letter or two.
    sheet->resize(712, 560);
    // The sizes and the search are in place before any row is measured, and the groups are open,
    // so each path has a rectangle on screen.
    chooseNotion();
    flushEvents();
    QTreeView* list = files().list();
    AppFileRow::Model* model = files().model();
    // The widths are worth comparing only while this is the font the rows draw their names in.
    const QFontMetrics metrics(Design::font(13));
    for (const QString& path : notionFiles(apps.at(1), home())) {
        const QModelIndex row = model->fileIndex(path);
        ASSERT_TRUE(row.isValid());
        const QString name = row.data(Qt::DisplayRole).toString();
        SCOPED_TRACE(name.toStdString());
        const QRect rect = list->visualRect(row);
        ASSERT_FALSE(rect.isEmpty());
        // The layout function is called directly, with false for a row away from the pointer and
        // true for the row under it, so no hovering is needed.
        EXPECT_GE(AppFileRow::fileLayout(rect, false).name.width(), metrics.horizontalAdvance(name));
        EXPECT_GE(AppFileRow::fileLayout(rect, true).name.width(), 60) << "beside Reveal and Remove";
    }
}

// Removing one file from its row takes over the whole selection: the seven ticks shrink to that
// file, but only once the question is confirmed.
TEST_F(AppsViewTest, ASingleRemovalReplacesTheSelection)
{
    chooseNotion();
    const QStringList found = notionFiles(apps.at(1), home());
    AppFileRow::Model* model = files().model();
    const QModelIndex row = model->fileIndex(found[4]);
    auto onRemove = [](const QRect& rect) { return AppFileRow::fileLayout(rect).remove.center(); };
    // The remove control takes room only on the row under the pointer, so the pointer moves there
    // before the click.
    QTest::mouseMove(files().list()->viewport(), onRemove(files().list()->visualRect(row)));
    clickRow(row, onRemove);
    ASSERT_EQ(sheet->confirmer.questions.size(), 1);
    EXPECT_EQ(sheet->confirmer.questions[0].title, QStringLiteral("Remove notion.id.plist?"));
    EXPECT_TRUE(sheet->confirmer.questions[0].destructive);
    EXPECT_EQ(state().selectedFiles().size(), 7) << "nothing changes before the answer";
    sheet->confirmer.answer(true);
    EXPECT_EQ(state().selectedFiles(), QSet<QString>{found[4]});
    ASSERT_EQ(sheet->bundle().appFiles.batches.size(), 1u);
    EXPECT_EQ(sheet->bundle().appFiles.batches[0].paths, QStringList{found[4]});
    flushEvents();
    // The batch has not been answered, so the removal still counts as running.
    EXPECT_FALSE(files().isEnabled()) << "the page waits for the removal";
}

TEST_F(AppsViewTest, RemovingTheChosenBundleReturnsToSelectAnApp)
{
    chooseNotion();
    const QStringList found = notionFiles(apps.at(1), home());
    // The folder is gone before the batch reports it removed, as it would be after a real removal.
    ASSERT_TRUE(QDir().rmdir(apps.at(1).path));  // the Trash took it
    state().removeSelectedFiles();
    sheet->bundle().appFiles.batches.back().done({sheet->bundle().appFiles.batches.back().paths, false, {}, {}});
    // The choice need not be cleared by the time `done` returns, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().selectedApp(); }, 10000));
    flushEvents();
    EXPECT_EQ(page().filesView(), nullptr);
    EXPECT_EQ(page().detailPane()->currentWidget()->objectName(), QStringLiteral("apps.selectApp"));
    // The test does not list the applications again; the row goes as a result of the removal.
    EXPECT_EQ(visibleNames(), (QStringList{"App 2", "app 10", "Example Editor", "Zeta Mail"}));
    // Another application now stands at row 3, and it must not inherit the highlight.
    EXPECT_FALSE(page().table()->selectionModel()->hasSelection());
}

TEST_F(AppsViewTest, NoFilesAndNoApps)
{
    // The search has ended with nothing found, which shows the empty page and not the scanning
    // one.
    sheet->choose(apps.at(0), {});
    EXPECT_EQ(files().content()->currentWidget()->objectName(), QStringLiteral("appFiles.empty"));
    auto* empty = qobject_cast<Design::EmptyStateView*>(files().content()->currentWidget());
    EXPECT_EQ(empty->descriptionLabel()->text(), QStringLiteral("No additional files found for Example Editor."));

    // An empty listing replaces the table itself, whereas a search text without a match leaves the
    // table in place.
    sheet->list({});
    EXPECT_EQ(page().tablePane()->currentWidget()->objectName(), QStringLiteral("apps.empty"));
    EXPECT_EQ(page().titleLabel()->text(), QStringLiteral("Installed Apps (0)"));
}

TEST_F(AppsViewTest, AFailureShowsTheAlertAndClosingItClearsTheError)
{
    chooseNotion();
    state().removeSelectedFiles();
    const QStringList asked = sheet->bundle().appFiles.batches.back().paths;
    // The first list holds what was removed and the last what failed; the flag between them says
    // whether access was missing. Here all seven files fail with the flag off, which leads to the
    // alert and not to the access request.
    sheet->bundle().appFiles.batches.back().done({{}, false, {}, asked});
    flushEvents();
    ASSERT_NE(files().failureAlert(), nullptr);
    EXPECT_EQ(files().failureAlert()->messageLabel()->text(),
              QStringLiteral("7 files could not be removed. Check that the items still exist and are not in use."));
    files().failureAlert()->close();
    flushEvents();
    // The error lives in the state, so closing the alert has to clear it there too.
    EXPECT_EQ(state().removalError(), std::nullopt);
}

// The files that failed for lack of Full Disk Access go to the access
// request, from a page that sees the flag turn on and from a page made
// while it is on.
TEST_F(AppsViewTest, TheAccessHandOffRunsOnTheChangeAndAtCreation)
{
    chooseNotion();
    const QStringList found = notionFiles(apps.at(1), home());
    const PermissionCoordinator& coordinator = sheet->bundle().coordinator;
    state().removeSelectedFiles(QSet<QString>{found[1], found[2]});
    // One file is removed and one fails for lack of access, so the request must count 1 and name
    // only the failed path.
    sheet->bundle().appFiles.batches.back().done({{found[1]}, true, {}, {found[2]}});
    flushEvents();
    // The page hands the failure over and clears it from the state at once, so no alert appears as
    // well.
    EXPECT_FALSE(state().removalNeedsFullDiskAccess());
    EXPECT_TRUE(state().lastFailedRemovalURLs().isEmpty());
    EXPECT_EQ(state().removalError(), std::nullopt);
    EXPECT_EQ(files().failureAlert(), nullptr);
    EXPECT_EQ(coordinator.context(), PermissionCoordinator::PromptContext::uninstall(QStringLiteral("Notion"), 1));
    EXPECT_EQ(coordinator.failedItemPaths(), QStringList{found[2]});
    // The first request is closed so that the second half can only pass with a new one.
    sheet->bundle().coordinator.dismiss(false);
    flushEvents();

    // No page while the flag turns on: the next page takes it over.
    state().setSelectedApp(std::nullopt);
    flushEvents();
    ASSERT_EQ(page().filesView(), nullptr);
    state().removeSelectedFiles(QSet<QString>{found[3]});
    sheet->bundle().appFiles.batches.back().done({{}, true, {}, {found[3]}});
    flushEvents();
    // With no page to take it, the failure waits in the state.
    EXPECT_TRUE(state().removalNeedsFullDiskAccess());
    state().setSelectedApp(apps.at(0));
    flushEvents();
    ASSERT_NE(page().filesView(), nullptr);
    EXPECT_FALSE(state().removalNeedsFullDiskAccess());
    // The request names the application whose page took the failure over, not the one the file was
    // found for.
    EXPECT_EQ(coordinator.context(),
              PermissionCoordinator::PromptContext::uninstall(QStringLiteral("Example Editor"), 1));
    EXPECT_EQ(coordinator.failedItemPaths(), QStringList{found[3]});
    sheet->bundle().coordinator.dismiss(false);
}

TEST_F(AppsViewTest, SizesAreReplacedWholeAndAnOvertakenMeasurementIsDropped)
{
    chooseNotion();
    const QStringList found = notionFiles(apps.at(1), home());
    const QHash<QString, qint64> before = files().sizeCache();

    // A new list is measured while the old sizes stay on screen; the list
    // changes again before that measurement ends.
    sheet->sizes.held = true;
    // 77 differs from the 27000 measured before, so it shows later whether the new measurement was
    // used.
    sheet->sizes.set(found[2], 77);
    // Removing a file shortens the list to eight and starts a new measurement, which stops at the
    // closed gate.
    state().removeSelectedFiles(QSet<QString>{found[7]});
    sheet->bundle().appFiles.batches.back().done({{found[7]}, false, {}, {}});
    flushEvents();
    // The cache still holds all nine sizes, even that of the file just removed: it is replaced as
    // a whole when a measurement ends, never piece by piece.
    EXPECT_EQ(files().sizeCache(), before);
    state().removeSelectedFiles(QSet<QString>{found[8]});
    sheet->bundle().appFiles.batches.back().done({{found[8]}, false, {}, {}});
    flushEvents();
    sheet->sizes.held = false;
    // `held` is cleared first, so measurements that begin from here on pass without a permit. The
    // permits free those already waiting, at most 8 + 7 = 15, so 100 is ample.
    sheet->sizes.gate.release(100);

    ASSERT_TRUE(QTest::qWaitFor([&] { return files().sizeCache().size() == 7; }, 10000));
    EXPECT_FALSE(files().sizeCache().contains(found[7]));
    EXPECT_FALSE(files().sizeCache().contains(found[8]));
    EXPECT_EQ(files().sizeCache().value(found[2]), 77);
    // Nothing later replaces it with the overtaken map of eight.
    flushEvents();
    EXPECT_EQ(files().sizeCache().size(), 7);

    // The same list again measures nothing. The overtaken job may still be
    // ending the measurement it was in when the gate opened: count from its end.
    ASSERT_TRUE(PathSizes::pool().waitForDone(10000));
    const int measured = sheet->sizes.measuredCount();
    // Unticking files changes the selection but not the list, so nothing has to be measured again.
    state().setSelectedFiles({});
    flushEvents();
    EXPECT_EQ(sheet->sizes.measuredCount(), measured);
}

// Both labels switch between "file" and "files" on the count alone; 4096 bytes read as "4 KB" in
// either case.
TEST(AppsRemovalWords, ACountOfOneReadsSingular)
{
    EXPECT_EQ(AppFilesView::removeFilesLabel(1, 4096), QStringLiteral("Remove 1 file (4 KB)"));
    EXPECT_EQ(AppFilesView::removeFilesLabel(2, 4096), QStringLiteral("Remove 2 files (4 KB)"));
    EXPECT_EQ(RemovalQuestion::appFiles(1, QString()).confirm, QStringLiteral("Remove 1 file"));
    EXPECT_EQ(RemovalQuestion::appFiles(3, QString()).confirm, QStringLiteral("Remove 3 files"));
}

TEST(LeftoverGroups, Categorize)
{
    struct Case {
        const char* path;
        LeftoverGroup group;
    };
    // A bundle is an application wherever it lies, even with a trailing slash. Otherwise a named
    // folder directly under a Library decides, and only for something inside it:
    // ".../Library/Caches" itself is other. Caches win over the container around them, while a
    // Logs folder deeper inside Application Support stays with its parent. Case counts, so
    // "caches" and ".APP" are other.
    const Case cases[] = {
        {"/Users/al/Library/Application Support/Example/Helper.app", LeftoverGroup::application},
        {"/Applications/Example.app/", LeftoverGroup::application},
        {"/Users/al/Library/Containers/com.example/Data/Library/Caches/x", LeftoverGroup::caches},
        {"/Users/al/Library/Caches", LeftoverGroup::other},
        {"/Users/al/Library/Group Containers/group.com.example", LeftoverGroup::containers},
        {"/Users/al/Library/Group Containers", LeftoverGroup::other},
        {"/Users/al/Library/Containers/com.example", LeftoverGroup::containers},
        {"/Library/LaunchDaemons/com.example.helper.plist", LeftoverGroup::launchAgents},
        {"/Users/al/Library/Logs/DiagnosticReports/Example.crash", LeftoverGroup::logs},
        {"/Users/al/Library/Application Support/Example/Logs/x.log", LeftoverGroup::appSupport},
        {"/Users/al/Library/caches/com.example", LeftoverGroup::other},
        {"/Users/al/Library/Saved Application State/com.example.savedState", LeftoverGroup::other},
        {"/Users/al/Library/Preferences/com.example.plist", LeftoverGroup::preferences},
        {"/Users/al/Example.APP", LeftoverGroup::other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeftoverGroups::categorize(QString::fromUtf8(c.path)), c.group) << c.path;

    // The raw value is the title shown to the user. "other" is only the name in the code and gives
    // no group.
    EXPECT_EQ(LeftoverGroups::fromRawValue(QStringLiteral("Other Files")), LeftoverGroup::other);
    EXPECT_EQ(LeftoverGroups::fromRawValue(QStringLiteral("other")), std::nullopt);
    EXPECT_EQ(LeftoverGroups::fromRawValue(QStringLiteral("Launch Agents")), LeftoverGroup::launchAgents);
}

}  // namespace

namespace {

// The desktop: each row says where its application comes from, what the
// system installed says so above its files, and the empty list says where
// it looked.
TEST(AppsDesktopViewTest, RowsShowTheKindAndTheEmptyListWhereItLooked)
{
    // The fixture is declared before the sheet, so it is in place when the fetcher reads and is
    // destroyed after the sheet.
    const DesktopAppsFixture fixture(Home::path());
    AppsSheet sheet(QStringLiteral("desktop"));
    sheet.resize(1200, 800);
    sheet.show();
    const QList<InstalledApp> apps = AppInfoFetcher::shared().fetchInstalledApps();
    sheet.list(apps);
    AppListProxy* proxy = sheet.page().proxy();
    // Name and kind are joined into one text, so a kind on the wrong application fails as surely
    // as a wrong name.
    QStringList rows;
    for (int row = 0; row < proxy->rowCount(); ++row)
        rows.append(proxy->index(row, AppTableModel::nameColumn).data().toString() + " | " +
                    proxy->index(row, AppTableModel::kindColumn).data().toString());
    EXPECT_EQ(rows, (QStringList{"Notes Script | Your desktop entry", "Photo Tool | AppImage", "Sky Map | Flatpak (user)",
                                 "Star Chart | Snap", "Text Editor | System package",
                                 "Type Writer | Flatpak (system)"}));

    // The entry is copied out of the list without a check against end(), so the fixture has to
    // provide this name.
    const InstalledApp editor = *std::find_if(apps.begin(), apps.end(),
                                              [](const InstalledApp& a) { return a.appName == "Text Editor"; });
    sheet.choose(editor, {fixture.systemPackageCache()});
    ASSERT_NE(sheet.page().filesView(), nullptr);
    EXPECT_EQ(AppFilesView::appSubtitle(editor),
              "org.example.Editor · System package · Installed by the system's package manager");
    // findChildren() looks through all levels below the view, so the label may sit anywhere in its
    // layout.
    const QList<QLabel*> labels = sheet.page().filesView()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
        return label->text() == AppFilesView::appSubtitle(editor);
    }));

    sheet.list({});
    auto* empty = qobject_cast<Design::EmptyStateView*>(sheet.page().tablePane()->currentWidget());
    // The cast gives null when the pane shows some other widget, so this stops the test before the
    // label is read.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->descriptionLabel()->text(), "No applications were found in the desktop's application folders.");
}

// The question before a removal says what happens: a user Flatpak is
// uninstalled by Flatpak and only its other files go to the Trash; an
// AppImage and its files all go to the Trash, as on the macOS layout.
TEST(AppsDesktopViewTest, TheRemovalQuestionSaysWhatFlatpakRemovesAndWhatGoesToTheTrash)
{
    const DesktopAppsFixture fixture(Home::path());
    AppsSheet sheet(QStringLiteral("desktop-question"));
    sheet.resize(1200, 800);
    sheet.show();
    const QList<InstalledApp> apps = AppInfoFetcher::shared().fetchInstalledApps();
    sheet.list(apps);
    // Returns a copy by name and expects the name to be listed.
    const auto app = [&](const char* name) {
        return *std::find_if(apps.begin(), apps.end(), [&](const InstalledApp& a) { return a.appName == name; });
    };
    const QString toTrash = "Sorvane will move the selected app and related files to the Trash. Items requiring "
                            "administrator authorization may be permanently deleted. Review the selection before "
                            "continuing.";
    // What is selected decides the wording, not what was found. The three Flatpak cases find the
    // same two folders: selecting both, the installation alone or the data alone gives three
    // different messages, the last being the ordinary one about the Trash.
    const struct {
        const char* app;
        QStringList found;
        QStringList selected;
        QString message;
    } cases[] = {
        {"Sky Map",
         {fixture.userFlatpakFolder(), fixture.userFlatpakData()},
         {fixture.userFlatpakFolder(), fixture.userFlatpakData()},
         "Flatpak will uninstall Sky Map for your user. Sorvane will move the other selected files to the Trash. "
         "Items requiring administrator authorization may be permanently deleted. Review the selection before "
         "continuing."},
        {"Sky Map",
         {fixture.userFlatpakFolder(), fixture.userFlatpakData()},
         {fixture.userFlatpakFolder()},
         "Flatpak will uninstall Sky Map for your user. Nothing is moved to the Trash. Review the selection before "
         "continuing."},
        // Its data alone: all of it goes to the Trash.
        {"Sky Map", {fixture.userFlatpakFolder(), fixture.userFlatpakData()}, {fixture.userFlatpakData()}, toTrash},
        {"Photo Tool",
         {fixture.appImage(), fixture.appImageEntry(), fixture.appImageConfig()},
         {fixture.appImage(), fixture.appImageEntry(), fixture.appImageConfig()},
         toTrash},
    };
    for (const auto& c : cases) {
        // The selected paths go into the trace because one application appears in three cases and
        // its name would not tell them apart.
        SCOPED_TRACE(c.app + (" " + c.selected.join(", ")).toStdString());
        sheet.choose(app(c.app), c.found);
        ASSERT_NE(sheet.page().filesView(), nullptr);
        // Replaces the ticks the search has just set, so the question is about exactly the
        // selection of the case.
        sheet.state().setSelectedFiles(QSet<QString>(c.selected.begin(), c.selected.end()));
        flushEvents();
        // The fake keeps every question; emptying it lets each round expect one at index 0.
        sheet.confirmer.questions.clear();
        QTest::mouseClick(sheet.page().filesView()->removeButton(), Qt::LeftButton);
        ASSERT_EQ(sheet.confirmer.questions.size(), 1);
        EXPECT_EQ(sheet.confirmer.questions[0].title, "Remove selected app files?");
        EXPECT_EQ(sheet.confirmer.questions[0].message, c.message);
        // Declining closes the question without a removal, so the next case starts clean and the
        // count of batches after the loop stays at zero.
        sheet.confirmer.answer(false);
    }
    EXPECT_TRUE(sheet.bundle().appFiles.batches.empty());
}

}  // namespace
