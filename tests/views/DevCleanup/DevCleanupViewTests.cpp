/*
 * Checks the Developer Junk page from the outside: what it shows, what it asks of the scan
 * service, the confirmer, the advisor and the workspace, and what becomes of the selection. Most
 * tests build a DevCleanupSheet, answer its scan through scanned(), act on widgets or on the
 * state, flush events and then compare. The fake service holds a scan, search or removal open
 * until the test finishes it, so the states in between can be looked at. The last test uses
 * DevCleanupService itself on files written under the fixture's home.
 */
#include "views/DevCleanup/DevCleanupPageSupport.h"

#include "platform/SystemRoot.h"
#include "services/DevCleanupService/DevCleanupService.h"
#include "views/Components/AIAdvisorBanner.h"
#include "views/Components/AskAIButton.h"
#include "views/DevCleanup/DevCleanupRow.h"
#include "views/design/Alert.h"
#include "views/design/EmptyStateView.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using G = DevCleanupGroup;

QStringList namesOf(const QList<DevCleanupItem>& items)
{
    QStringList names;
    for (const DevCleanupItem& item : items)
        names.append(item.name);
    return names;
}

// Holds one sheet at a time. make() and scanned() replace it, which ends all references to the
// earlier sheet, its page and its service.
class DevCleanupViewTest : public FixtureTest {
protected:
    void TearDown() override
    {
        // The page and its state go before the base class takes its fixture down.
        sheet.reset();
        FixtureTest::TearDown();
    }

    DevCleanupSheet& make()
    {
        sheet = std::make_unique<DevCleanupSheet>(QStringLiteral("test"));
        return *sheet;
    }

    // The page shown and its automatic scan answered with the sample.
    DevCleanupView& scanned(const QList<DevCleanupItem>& items)
    {
        make().showScanned(items);
        return sheet->page();
    }

    FakeDevCleanupSource& service() { return *sheet->bundle().devCleanup; }

    std::unique_ptr<DevCleanupSheet> sheet;
};

// ---- automatic scan ----------------------------------------------------------------

TEST_F(DevCleanupViewTest, TheAutomaticScanRunsOnceAndOnlyOnAnIdleEmptyList)
{
    struct Case {
        const char* what;
        std::function<void(DevCleanupSheet&)> before;  // what the state object holds when the page shows
        size_t scans;                                   // scans started by the page
    };
    const Case cases[] = {
        {"empty and idle", [](DevCleanupSheet&) {}, 1},
        {"a scan running", [](DevCleanupSheet& s) { s.dev().scanDevCleanup(); }, 0},
        {"items listed",
         [](DevCleanupSheet& s) {
             s.dev().scanDevCleanup();
             s.bundle().devCleanup->scans.back().finish(sampleDevJunk(Home::path()));
             flushEvents();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The page below lives on the stack and is gone at the end of each pass, before the next
        // sheet replaces the state it stands on.
        sheet = std::make_unique<DevCleanupSheet>(QStringLiteral("auto"));
        c.before(*sheet);
        // The baseline leaves out the scans that before() started itself: it is 0, 1 and 1 in the
        // three cases. The sheet is never shown, so its own page adds none.
        const size_t before = service().scans.size();
        // A page made now, on the state object as it is.
        DevCleanupView page(*sheet->bundle().state,
                            {.workspace = &sheet->bundle().workspace, .advisor = &sheet->advisor().advisor()});
        page.show();
        flushEvents();
        // Hiding and showing again must not start another scan, neither while the first is
        // unanswered nor over a filled list.
        page.hide();
        page.show();
        flushEvents();
        EXPECT_EQ(service().scans.size() - before, c.scans);
        // Holds for the filled list too, although it contains two caches that a scan finishing
        // under the page would tick.
        EXPECT_TRUE(page.selected().isEmpty()) << "nothing ticked on arrival";
    }
}

TEST_F(DevCleanupViewTest, TheEmptyStateScansAgainAndTheScanHidesTheList)
{
    make().showScanned({});
    DevCleanupView& page = sheet->page();
    EXPECT_EQ(page.content()->currentWidget(), page.content()->emptyState());
    EXPECT_EQ(page.content()->emptyState()->titleLabel()->text(), QStringLiteral("No Developer Junk Found"));
    page.content()->emptyState()->button()->click();
    flushEvents();
    EXPECT_EQ(service().scans.size(), 2u);
    // The second scan is still unanswered here, so the busy pane shows and both scan buttons are
    // locked.
    EXPECT_EQ(page.content()->currentWidget(), page.content()->busyPane());
    EXPECT_FALSE(page.rescanButton()->isEnabled());
    EXPECT_FALSE(page.scanProjectsButton()->isEnabled());

    service().scans.back().finish(sampleDevJunk(home()));
    flushEvents();
    EXPECT_EQ(page.content()->currentWidget(), page.list());
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Developer Junk (5)"));
}

// The title with its count goes to the window title; the page shows its
// name once, in the header card, beside the one "Scan Projects" button.
TEST_F(DevCleanupViewTest, ShowsItsNameAndScanProjectsOnce)
{
    DevCleanupView& page = scanned(sampleDevJunk(home()));
    // Counts visible labels and buttons that begin with the text, so a heading such as "Developer
    // Junk (5)" would count as a second appearance of the name. Each match adds 1, as true
    // converts to 1.
    const auto shown = [&](const QString& text) {
        int count = 0;
        for (const QLabel* label : page.findChildren<QLabel*>())
            count += label->isVisibleTo(&page) && label->text().startsWith(text);
        for (const QAbstractButton* button : page.findChildren<QAbstractButton*>())
            count += button->isVisibleTo(&page) && button->text().startsWith(text);
        return count;
    };
    EXPECT_EQ(shown(QStringLiteral("Developer Junk")), 1);
    EXPECT_EQ(shown(QStringLiteral("Scan Projects")), 1);
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Developer Junk (5)"));
}

// ---- preselection --------------------------------------------------------------------

TEST_F(DevCleanupViewTest, AfterTheScanExactlyTheRegenerableCachesAreTicked)
{
    DevCleanupView& page = scanned(sampleDevJunk(home()));
    // Of the five, Archives does not regenerate, node_modules does but is a project artifact, and
    // the simulator is no cache at all; that leaves two.
    EXPECT_EQ(namesOf(page.selectedItems()), (QStringList{"Derived Data", "npm Cache"}));
    EXPECT_EQ(page.cleanButton()->text(), QStringLiteral("Clean Selected (2)"));
}

TEST_F(DevCleanupViewTest, ACountChangeTicksTheCachesAfreshAndTheSameCountKeepsTheIds)
{
    DevCleanupView& page = scanned(sampleDevJunk(home()));
    // A copy, which keeps the old items and their ids after the searches below have replaced
    // entries in the state's list.
    const QList<DevCleanupItem> listed = sheet->dev().devCleanupItems();
    const DevCleanupItem artifact = listed[3];
    page.setItemSelected(artifact.id, true);
    page.setItemSelected(listed[0].id, false);

    // A search with as many artifacts as before: the choice stays, even for
    // the replaced artifact, which the label counts and the title does not.
    sheet->dev().scanProjectArtifacts({QStringLiteral("/p")});
    // One artifact replaces one, so the count stays 5. The new item has an id of its own and is
    // not ticked.
    service().searches.back().finish(
        {devJunkItem(QStringLiteral("web/node_modules"), G::projectArtifacts, 10, true, {QStringLiteral("/p/w")})});
    flushEvents();
    EXPECT_TRUE(page.selected().contains(artifact.id));
    EXPECT_EQ(namesOf(page.selectedItems()), QStringList{"npm Cache"});
    // selected() still holds two ids, npm Cache and the replaced artifact, while selectedItems()
    // finds only npm Cache in the list. The question below counts the latter.
    EXPECT_EQ(page.cleanButton()->text(), QStringLiteral("Clean Selected (2)"));
    page.confirmClean();
    ASSERT_EQ(sheet->confirmer.questions.size(), 1);
    EXPECT_EQ(sheet->confirmer.questions[0].title, QStringLiteral("Clean 1 item(s)?"));
    sheet->confirmer.answer(false);

    // Two artifacts now: the count changed, so the caches are ticked afresh.
    sheet->dev().scanProjectArtifacts({QStringLiteral("/p")});
    // Four other items and two artifacts make 6 instead of 5, which brings back the tick on
    // Derived Data that was taken away above.
    service().searches.back().finish(
        {devJunkItem(QStringLiteral("a/target"), G::projectArtifacts, 10, true, {QStringLiteral("/p/a")}),
         devJunkItem(QStringLiteral("b/target"), G::projectArtifacts, 10, true, {QStringLiteral("/p/b")})});
    flushEvents();
    EXPECT_EQ(namesOf(page.selectedItems()), (QStringList{"Derived Data", "npm Cache"}));
}

// ---- toolbar -----------------------------------------------------------------------------

TEST_F(DevCleanupViewTest, ToolbarItemsArePresentAsTheListAndSelectionSay)
{
    struct Case {
        const char* what;
        QList<DevCleanupItem> items;
        bool untickAll;
        bool askAI, clean;
    };
    const Case cases[] = {
        {"empty list", {}, false, false, false},
        {"items, nothing ticked", sampleDevJunk(QStringLiteral("/h")), true, true, false},
        {"items ticked", sampleDevJunk(QStringLiteral("/h")), false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevCleanupView& page = scanned(c.items);
        if (c.untickAll) {
            // The loop walks a copy, because setItemSelected() changes the set that selected()
            // reports.
            for (const QUuid& id : QSet<QUuid>(page.selected()))
                page.setItemSelected(id, false);
        }
        EXPECT_EQ(page.askAIButton()->isVisibleTo(&page), c.askAI);
        EXPECT_EQ(page.cleanButton()->isVisibleTo(&page), c.clean);
        EXPECT_TRUE(page.scanProjectsButton()->isEnabled());
        EXPECT_TRUE(page.rescanButton()->isEnabled());
    }
}

TEST_F(DevCleanupViewTest, TheHeaderShowsTheReclaimableSizeOnlyAboveZero)
{
    // The simulator has size 0, so the total is 0 although the list is not empty.
    DevCleanupView& page = scanned({devJunkItem(QStringLiteral("iPhone (iOS 17 2)"), G::simulators, 0, false, {},
                                                QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A"))});
    EXPECT_FALSE(page.reclaimableLabel()->isVisibleTo(&page));
    sheet->dev().scanProjectArtifacts({QStringLiteral("/p")});
    service().searches.back().finish(
        {devJunkItem(QStringLiteral("a/target"), G::projectArtifacts, 2'500'000, true, {QStringLiteral("/p/a")})});
    flushEvents();
    EXPECT_TRUE(page.reclaimableLabel()->isVisibleTo(&page));
    // Units are decimal: 2,500,000 bytes divided by 1,000,000 gives 2.5 MB.
    EXPECT_EQ(page.reclaimableLabel()->text(), QStringLiteral("2.5 MB reclaimable"));
}

// ---- folder chooser ------------------------------------------------------------------------

TEST_F(DevCleanupViewTest, TheFolderChooserStartsInTheFirstDefaultFolderAndSearchesWhatWasChosen)
{
    // Both folders exist, so the expected start in Projects shows that it is preferred to
    // Documents.
    Fixture::makeDir(home() + QStringLiteral("/Documents"));
    Fixture::makeDir(home() + QStringLiteral("/Projects"));
    DevCleanupView& page = scanned(sampleDevJunk(home()));
    // chosenFolders is still empty, which the sheet's chooser treats as cancelled.
    page.scanProjectsButton()->click();
    EXPECT_TRUE(service().searches.empty()) << "a cancelled chooser starts nothing";
    sheet->chosenFolders = {home() + QStringLiteral("/Projects/b"), home() + QStringLiteral("/Projects/a")};
    page.scanProjectsButton()->click();
    // Two copies of the same folder: the cancelled call recorded its start as well.
    EXPECT_EQ(sheet->chooserStarts, QStringList(2, home() + QStringLiteral("/Projects")));
    ASSERT_EQ(service().searches.size(), 1u);
    // The order is that of the choice, b before a, not sorted.
    EXPECT_EQ(service().searches[0].folders, sheet->chosenFolders);
}

TEST_F(DevCleanupViewTest, TheStandardChooserAsksUnderTheListNotInItsTitleBar)
{
    // A window manager cuts a long title; the request reads whole under the
    // list and the title bar keeps a short name.
    QWidget parent;
    DevCleanupView::chooseFoldersWithDialog(&parent, home(), [](const QStringList&) {});
    // The dialog is a child of parent, where its object name finds it. Being a window of its own,
    // it can be visible while parent is not shown.
    auto* dialog = parent.findChild<QFileDialog*>(QStringLiteral("devJunk.folderChooser"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible()) << "opened, not run";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose developer folders"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Scan"));
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("folderDialog.note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(),
              QStringLiteral("Choose one or more developer folders to scan for node_modules and build output."));
    dialog->reject();
}

// ---- clean ------------------------------------------------------------------------------------

TEST_F(DevCleanupViewTest, TheConfirmationNamesSimulatorsAndConfirmingEmptiesTheSelectionAtOnce)
{
    DevCleanupView& page = scanned(sampleDevJunk(home()));
    const QList<DevCleanupItem> listed = sheet->dev().devCleanupItems();

    page.cleanButton()->click();
    ASSERT_EQ(sheet->confirmer.questions.size(), 1);
    EXPECT_EQ(sheet->confirmer.questions[0].message, QStringLiteral("Selected items will be moved to the Trash."));
    EXPECT_EQ(sheet->confirmer.questions[0].confirm, QStringLiteral("Clean Selected"));
    EXPECT_TRUE(sheet->confirmer.questions[0].destructive);
    EXPECT_EQ(sheet->confirmer.questions[0].cancel, QStringLiteral("Cancel"));
    sheet->confirmer.answer(false);
    EXPECT_EQ(page.selected().size(), 2) << "Cancel changes nothing";

    // The simulator has no files to move, so ticking it changes the wording and raises the count
    // to three.
    page.setItemSelected(listed[4].id, true);
    page.cleanButton()->click();
    EXPECT_EQ(sheet->confirmer.questions[1].title, QStringLiteral("Clean 3 item(s)?"));
    EXPECT_EQ(sheet->confirmer.questions[1].message,
              QStringLiteral("Files will be moved to the Trash. Selected unavailable simulators will be deleted with "
                             "simctl (this cannot be undone)."));
    sheet->confirmer.answer(true);
    ASSERT_EQ(service().removals.size(), 1u);
    EXPECT_EQ(namesOf(service().removals[0].items), (QStringList{"Derived Data", "npm Cache", "iPhone 15 (iOS 17 2)"}));
    EXPECT_TRUE(page.selected().isEmpty()) << "before the removal has answered";
    // The button follows the selection, so it goes away at once, while the removal is still open.
    EXPECT_FALSE(page.cleanButton()->isVisibleTo(&page));

    // The list shrinks; the count change ticks what is left of the caches (none).
    service().removals[0].finish({.removedURLs = {listed[0].paths[0], listed[2].paths[0]},
                                  .deletedSimulatorUDIDs = {*listed[4].simulatorUDID}});
    flushEvents();
    EXPECT_EQ(namesOf(sheet->dev().devCleanupItems()), (QStringList{"Archives", "app/node_modules"}));
    EXPECT_TRUE(page.selected().isEmpty());
}

TEST_F(DevCleanupViewTest, TheAlertShowsTheMessageAsPlainTextAndClearsIt)
{
    DevCleanupView& page = scanned(sampleDevJunk(home()));
    // Set on the state directly, without a removal; the page picks it up once events are flushed.
    sheet->dev().setDevCleanupError(QStringLiteral("<b>2</b> item(s)\nfailed"));
    flushEvents();
    ASSERT_NE(page.alert(), nullptr);
    EXPECT_EQ(page.alert()->titleLabel()->text(), QStringLiteral("Couldn't clean some items"));
    // Tags and the line break come through untouched, and PlainText keeps the label from reading
    // them as markup.
    EXPECT_EQ(page.alert()->messageLabel()->text(), QStringLiteral("<b>2</b> item(s)\nfailed"));
    EXPECT_EQ(page.alert()->messageLabel()->textFormat(), Qt::PlainText);
    page.alert()->buttons().value(0)->click();
    flushEvents();
    EXPECT_EQ(sheet->dev().devCleanupError(), std::nullopt);
    EXPECT_EQ(page.alert(), nullptr);
}

// ---- reveal -------------------------------------------------------------------------------------

TEST_F(DevCleanupViewTest, RevealNeedsAPathThatExists)
{
    Fixture::makeDir(home() + QStringLiteral("/.npm/_cacache"));
    DevCleanupView& page = scanned(sampleDevJunk(home()));
    const QList<DevCleanupItem> listed = sheet->dev().devCleanupItems();
    // Of the three calls only the last has a path that exists, so the list of revealed paths must
    // hold exactly one.
    page.revealInFinder(listed[4]);  // a simulator without a folder
    page.revealInFinder(listed[0]);  // not on disk
    page.revealInFinder(listed[2]);
    EXPECT_EQ(sheet->bundle().workspace.revealed, QStringList{home() + QStringLiteral("/.npm/_cacache")});

    EXPECT_EQ(page.menuFor(page.model()->rowOf(listed[4].id)), nullptr) << "no path, no menu";
    const std::unique_ptr<QMenu> menu = page.menuFor(page.model()->rowOf(listed[2].id));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().value(0)->text(), QStringLiteral("Reveal in Finder"));
    EXPECT_EQ(page.menuFor(0), nullptr) << "a section header has no menu";
}

// ---- advisor ------------------------------------------------------------------------------------

TEST(DevCleanupAdvisorItems, EveryListedItemInListOrder)
{
    const QList<DevCleanupItem> items = sampleDevJunk(QStringLiteral("/h"));
    const QList<AIAdvisorItem> asked = DevCleanupView::advisorItems(items);
    ASSERT_EQ(asked.size(), items.size());
    struct Case {
        int index;
        // Without a value for an item that has no folder, such as the simulator, rather than an
        // empty string.
        std::optional<QString> path;
        const char* group;
    };
    const Case cases[] = {
        {0, QStringLiteral("/h/Library/Developer/Xcode/DerivedData"), "xcode"},
        {2, QStringLiteral("/h/.npm/_cacache"), "packageCaches"},
        {3, QStringLiteral("/h/Projects/app/node_modules"), "projectArtifacts"},
        {4, std::nullopt, "simulators"},
    };
    for (const Case& c : cases) {
        const AIAdvisorItem& item = asked[c.index];
        EXPECT_EQ(item.id, items[c.index].id);
        EXPECT_EQ(item.name, items[c.index].name);
        EXPECT_EQ(item.detail, items[c.index].detail);
        EXPECT_EQ(item.path, c.path);
        EXPECT_EQ(item.size, items[c.index].size);
        EXPECT_EQ(item.group, QString::fromLatin1(c.group));
        EXPECT_EQ(item.modified, std::nullopt);
    }
}

TEST_F(DevCleanupViewTest, TheBannerDeselectsWhatTheAdvisorSaysToKeep)
{
    DevCleanupView& page = scanned(sampleDevJunk(home()));
    const QList<DevCleanupItem> listed = sheet->dev().devCleanupItems();
    sheet->advise({listed[0], listed[2]}, {{"keep", "Builds in progress"}, {"remove", "Safe"}});
    // Both advised items are ticked, but only Derived Data is to be kept, so it alone is offered
    // for deselection.
    EXPECT_EQ(page.keepAdvisedSelection(), QSet<QUuid>{listed[0].id});
    EXPECT_EQ(page.banner()->strip(), AIAdvisorBannerStrip::keep);
    // Model rows count section headers too, so Derived Data, item 0, sits in row 1.
    const int row = page.model()->rowOf(listed[0].id);
    const auto shown = page.model()->index(row).data(DevCleanupRow::Model::PresentationRole)
                           .value<DevCleanupRow::Presentation>();
    EXPECT_EQ(shown.chip, QStringLiteral("AI: keep"));
    EXPECT_EQ(shown.reason, QStringLiteral("Builds in progress"));
    EXPECT_TRUE(shown.reasonIsKeep);

    page.banner()->actionButton()->click();
    flushEvents();
    EXPECT_EQ(namesOf(page.selectedItems()), QStringList{"npm Cache"});
    // With Derived Data unticked, no ticked item has a keep verdict left and the strip disappears.
    EXPECT_EQ(page.banner()->strip(), AIAdvisorBannerStrip::none);
}

// ---- rows -----------------------------------------------------------------------------------------

TEST_F(DevCleanupViewTest, RowsGroupTheItemsAndAClickTicks)
{
    DevCleanupView& page = scanned(sampleDevJunk(home()));
    // A definite size gives the rows real rectangles inside the viewport for the clicks below.
    page.list()->resize(900, 600);
    DevCleanupRow::Model& model = *page.model();
    QStringList rows;
    // Four headers and five items make nine rows; a header comes before the first item of its
    // group.
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(model.index(row).data(Qt::DisplayRole).toString());
    EXPECT_EQ(rows, (QStringList{"Xcode", "Derived Data", "Archives", "Package Caches", "npm Cache",
                                 "Project Artifacts", "app/node_modules", "Unavailable Simulators",
                                 "iPhone 15 (iOS 17 2)"}));
    const int archives = model.rowOf(sheet->dev().devCleanupItems()[1].id);
    const auto badge = model.index(archives).data(DevCleanupRow::Model::PresentationRole)
                           .value<DevCleanupRow::Presentation>();
    EXPECT_TRUE(badge.keepBadge);

    // visualRect() is in viewport coordinates, hence the clicks go to the viewport and not to the
    // list. The second click on the same spot undoes the first.
    const QRect rect = page.list()->visualRect(model.index(archives));
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(page.selected().contains(sheet->dev().devCleanupItems()[1].id));
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_FALSE(page.selected().contains(sheet->dev().devCleanupItems()[1].id));
}

TEST(DevCleanupRowText, ACraftedNameCannotRestyleARowOrATooltip)
{
    // Names, paths and advice can hold tags and line breaks. Row texts must stay on one line, and
    // tooltips must show tags as text.
    DevCleanupItem item = devJunkItem(QStringLiteral("<b>evil</b>\nsecond line"), G::projectArtifacts, 1, true,
                                      {QStringLiteral("/p/<i>x</i>\n/node_modules")}, std::nullopt,
                                      QStringLiteral("detail\r\nmore <a href=x>link</a>"));
    const DevCleanupRow::Presentation p =
        DevCleanupRow::present(item, AIAdvice{AIAdvice::Verdict::keep, QStringLiteral("<u>why</u>\nnot")}, false);
    // The line break becomes a space, while the tags stay as they are: escaping is left to the
    // tooltip.
    EXPECT_EQ(p.name, QStringLiteral("<b>evil</b> second line"));
    EXPECT_FALSE(p.detail.contains(QLatin1Char('\n')));
    EXPECT_FALSE(p.reason->contains(QLatin1Char('\n')));

    // toolTipAt() picks its text by position, so the centres of the name and reason areas select
    // the two tooltips. The row needs the height with a reason, since p has one.
    const QRect row(0, 0, 900, DevCleanupRow::itemHeightWithReason);
    const DevCleanupRow::Geometry g = DevCleanupRow::layout(row, p);
    const QString nameTip = DevCleanupRow::Delegate::toolTipAt(item, p, row, g.name.center());
    // Qt shows a tooltip as rich text when it looks like HTML, so the tags have to arrive escaped.
    EXPECT_TRUE(nameTip.contains(QStringLiteral("&lt;b&gt;evil&lt;/b&gt;")));
    EXPECT_FALSE(nameTip.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(DevCleanupRow::Delegate::toolTipAt(item, p, row, g.reason.center()).contains(QStringLiteral("&lt;u&gt;")));
}

TEST_F(DevCleanupViewTest, ACraftedNameReachesTheDialogAsPlainText)
{
    scanned({devJunkItem(QStringLiteral("<b>x</b>"), G::xcode, 10, true, {QStringLiteral("/x")})});
    // A page with the standard confirmer: a Design::Alert with plain-text labels.
    DevCleanupView plain(*sheet->bundle().state,
                         {.workspace = &sheet->bundle().workspace, .advisor = &sheet->advisor().advisor()});
    // This page was made after the scan had finished and starts with nothing ticked, so the item
    // is ticked by hand.
    plain.setItemSelected(sheet->dev().devCleanupItems()[0].id, true);
    plain.show();
    plain.confirmClean();
    flushEvents();
    auto* alert = plain.window()->findChild<Design::Alert*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->messageLabel()->textFormat(), Qt::PlainText);
    // Button 1 is Cancel, after the confirming button 0; the service must then have received no
    // removal.
    alert->buttons().value(1)->click();
    flushEvents();
    EXPECT_TRUE(sheet->bundle().devCleanup->removals.empty());
}

// ---- end to end -------------------------------------------------------------------------------------

TEST_F(DevCleanupViewTest, EndToEndThePageScansTicksTheCachesAndCleansToTheTrash)
{
    // Three places with content: two caches that regenerate, and the archives, which do not.
    Fixture::writeFile(home() + QStringLiteral("/Library/Developer/Xcode/DerivedData/App/Build/a.o"), 20000);
    Fixture::writeFile(home() + QStringLiteral("/Library/Developer/Xcode/Archives/App.xcarchive/Info.plist"), 3000);
    Fixture::writeFile(home() + QStringLiteral("/.npm/_cacache/index"), 8000);
    // This script takes the place of xcrun and reports no devices, so no simulator enters the list
    // whatever the machine has installed.
    Fixture::writeExecutable(SystemRoot::resolve(QStringLiteral("/usr/bin/xcrun")),
                             "echo '{\"devices\": {}}'\n");
    auto service = std::make_unique<DevCleanupService>(DevCleanupService::Options{.exclusions = [] {
        return QStringList{};
    }});
    // The sheet gets a source of its own in place of the fake, so showScanned() has nothing to
    // answer here; show() starts a scan of the files above.
    sheet = std::make_unique<DevCleanupSheet>(QStringLiteral("end-to-end"),
                                              std::make_unique<DevCleanupServiceSource>(std::move(service)));
    DevCleanupView& page = sheet->page();
    sheet->show();
    // Waits up to 6000 times 10 ms, about a minute. The empty list is part of the condition
    // because the scan may not have started yet, when isScanningDevCleanup() is still false.
    for (int i = 0; i < 6000 && (sheet->dev().isScanningDevCleanup() || sheet->dev().devCleanupItems().isEmpty()); ++i)
        QTest::qWait(10);
    flushEvents();
    EXPECT_EQ(namesOf(sheet->dev().devCleanupItems()), (QStringList{"Derived Data", "Archives", "npm Cache"}));
    EXPECT_EQ(namesOf(page.selectedItems()), (QStringList{"Derived Data", "npm Cache"}));

    page.cleanButton()->click();
    sheet->confirmer.answer(true);
    // The removal finishes in its own time, so the list is polled until one item is left; on a
    // timeout the expectation below fails.
    for (int i = 0; i < 6000 && sheet->dev().devCleanupItems().size() != 1; ++i)
        QTest::qWait(10);
    EXPECT_EQ(namesOf(sheet->dev().devCleanupItems()), QStringList{"Archives"});
    // Each folder moves as a whole under its last name, with its contents in place: DerivedData,
    // not Library/Developer/Xcode/DerivedData.
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/DerivedData/App/Build/a.o")));
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/_cacache/index")));
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/Library/Developer/Xcode/Archives")));
}

}  // namespace
