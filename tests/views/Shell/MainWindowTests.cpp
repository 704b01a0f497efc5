/*
 * Drives the main window as a user would, on a state object with fake services, and checks that
 * sidebar, page, badges, banner, alert and sheet agree with that state. The fixture shows a window
 * on the Overview before each test; tests about what happens before a window appears close it or
 * make their own. A typical test changes the state or sends input, flushes events so that queued
 * updates and page changes take place, and then reads the selected section or finds widgets by
 * object name. Work that runs in the background is waited for with a time limit. Pages are
 * replaced on navigation, so they are fetched again after each change.
 */
#include "views/Cleanup/CategoryDetailView.h"
#include "views/Components/AdvisorFixture.h"
#include "views/Dashboard/DashboardView.h"
#include "views/DevCleanup/DevCleanupPageSupport.h"
#include "views/Leftovers/LeftoversPageSupport.h"
#include "views/LoginItems/LoginItemsPageSupport.h"
#include "views/Shell/MainWindow.h"
#include "views/Malware/MalwarePageSupport.h"
#include "views/Orphans/OrphansPageSupport.h"
#include "views/Shell/PermissionSheet.h"
#include "views/Settings/SettingsView.h"
#include "views/Shell/Sidebar.h"
#include "views/Shell/SidebarNavRow.h"
#include "views/DuplicateFinder/DuplicateFinderView.h"
#include "viewmodels/DuplicateFinder/DuplicateFinderModel.h"
#include "viewmodels/DuplicateFinder/DuplicateTestSupport.h"
#include "views/Protection/ProtectionView.h"
#include "views/SimilarPhotos/SimilarPhotosView.h"
#include "views/design/EmptyStateView.h"
#include "views/design/MotionSetting.h"
#include "views/Shell/ShellTestSupport.h"
#include "support/LayoutOverride.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QAbstractButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using Kind = AppSection::Kind;

namespace {

class MainWindowTest : public FixtureTest {
protected:
    // The window refers to the state, the coordinator and the advisor, so it is made last. It is
    // shown but not waited for; a test that depends on the window being active has to see to that
    // itself.
    void SetUp() override
    {
        FixtureTest::SetUp();
        bundle = std::make_unique<StateBundle>(scratch() + QStringLiteral("/state"));
        advisor = std::make_unique<AdvisorFixture>();
        window = std::make_unique<MainWindow>(
            *bundle->state, MainWindow::Options{.permission = &bundle->coordinator, .advisor = &advisor->advisor()});
        window->resize(1120, 740);
        window->show();
        flushEvents();
    }

    // The window goes first, while the state and the advisor it refers to still exist.
    void TearDown() override
    {
        window.reset();
        advisor.reset();
        bundle.reset();
        FixtureTest::TearDown();
    }

    Sidebar& sidebar() { return window->sidebar(); }
    // Finds a row by object name, also inside a closed group, and gives null if no row has that
    // name.
    SidebarNavRow* row(const char* identifier) { return window->findChild<SidebarNavRow*>(QLatin1String(identifier)); }
    // The title a user would read for the current page. An empty-state page carries it in its
    // title label, other pages in their window title; without a page the result is an empty
    // string.
    QString pageTitle() const
    {
        if (auto* category = qobject_cast<CategoryDetailView*>(window->page()))
            return category->windowTitle();
        if (auto* duplicates = qobject_cast<DuplicateFinderView*>(window->page()))
            return duplicates->windowTitle();
        auto* empty = qobject_cast<Design::EmptyStateView*>(window->page());
        if (empty)
            return empty->titleLabel()->text();
        return window->page() ? window->page()->windowTitle() : QString();
    }
    // Sends the key straight to the sidebar, whatever widget has the focus. A test about where the
    // focus lies must send keys to the focus widget instead.
    void press(int key)
    {
        QTest::keyClick(&sidebar(), Qt::Key(key));
        flushEvents();
    }

    // Declared before the other members, so it is in force before the window exists and until
    // after it is gone.
    MotionSetting motion{true};
    std::unique_ptr<StateBundle> bundle;
    std::unique_ptr<AdvisorFixture> advisor;
    std::unique_ptr<MainWindow> window;
};

}  // namespace

TEST_F(MainWindowTest, CopiesTheDuplicateFinderMovesToTheTrashBringTheTrashBinsResultUpToDate)
{
    // Builds the trash's content as a single item of the given size, so the category's total
    // equals that size.
    const auto trash = [this](qint64 size) {
        return QList<CleanableItem>{CleanableItem::make(QStringLiteral("Trash"), home() + QStringLiteral("/.Trash/x"),
                                                        size, CleaningCategory::trashBins, true)};
    };
    bundle->scanWith({{CleaningCategory::trashBins, trash(1000)}});
    const QString folder = scratch() + QStringLiteral("/photos");
    makeDuplicateFolder(folder, 1);
    window->navigate(Kind::duplicates);
    auto* page = qobject_cast<DuplicateFinderView*>(window->page());
    ASSERT_NE(page, nullptr);
    DuplicateFinderModel& model = page->model();
    model.startScan(folder);
    // The scan runs in the background, and its result can be read only once the state is finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.state() == DuplicateFinderModel::State::finished; }, 60000));
    // Selects the second file of the first group and leaves the first one unselected, so a copy
    // stays in place.
    model.setSelected(model.result()->groups[0].files[1].url, true);

    // The fake's answer changes before the move, so that a rescan caused by the move finds it. The
    // state still holds 1000 from the first scan, so a total of 5000 proves that the trash was
    // scanned again.
    bundle->scanner->answers[CleaningCategory::trashBins] = trash(5000);
    model.moveSelectedToTrash();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isMovingToTrash(); }, 60000));
    flushEvents();
    EXPECT_EQ(bundle->state->categoryResults().value(CleaningCategory::trashBins).totalSize, 5000);
}

TEST_F(MainWindowTest, StartsOnTheOverviewWithOnlyItsRowSelected)
{
    EXPECT_EQ(window->selectedSection(), AppSection::overview());
    EXPECT_NE(qobject_cast<DashboardView*>(window->page()), nullptr) << "the Overview page, not a placeholder";
    // Counts over all rows, including those hidden in closed groups, so a second selected row that
    // nobody can see is found as well.
    int selected = 0;
    for (SidebarNavRow* navRow : window->findChildren<SidebarNavRow*>())
        selected += navRow->isSelected() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    // The object name keeps the category's raw text, Smart Scan, while the label reads Overview.
    // Lookups have to use the former.
    ASSERT_NE(row("sidebar.cleaning.Smart Scan"), nullptr);
    EXPECT_TRUE(row("sidebar.cleaning.Smart Scan")->isSelected());
    EXPECT_EQ(row("sidebar.cleaning.Smart Scan")->accessibleName(), QStringLiteral("Overview"));
    EXPECT_FALSE(sidebar().isExpanded(SidebarNavigation::Group::cleanup));
    EXPECT_FALSE(sidebar().isExpanded(SidebarNavigation::Group::developerCleanup));
    EXPECT_GE(window->minimumWidth(), 960);
    EXPECT_GE(window->minimumHeight(), 640);
    // The sidebar may range from 232 to 288 and starts at 248, inside that range.
    EXPECT_EQ(sidebar().minimumWidth(), 232);
    EXPECT_EQ(sidebar().maximumWidth(), 288);
    EXPECT_EQ(sidebar().width(), 248);
}

TEST_F(MainWindowTest, RowsCarryTheirIdentifiersAndAssistiveTechnologySeesTheSelection)
{
    const struct {
        const char* identifier;
        const char* label;
    } rows[] = {
        {"sidebar.protection", "Protection"},       {"sidebar.uninstaller", "Uninstaller"},
        {"sidebar.leftovers", "Leftovers"},         {"sidebar.browserPrivacy", "Browser Privacy"},
        {"sidebar.developerJunk", "Developer Junk"}, {"sidebar.hardware", "Battery & Hardware"},
        {"sidebar.settings", "Settings"},           {"sidebar.cleaning.Large & Old Files", "Large & Old Files"},
        {"sidebar.cleaning.Docker Cache", "Docker Cache"},
    };
    // A missing row stops the test, because the next line dereferences it.
    for (const auto& r : rows) {
        SidebarNavRow* navRow = row(r.identifier);
        ASSERT_NE(navRow, nullptr) << r.identifier;
        EXPECT_EQ(navRow->accessibleName(), QLatin1String(r.label)) << r.identifier;
    }
    // Asks Qt's accessibility layer and not the row itself, so this is what a screen reader would
    // be told.
    QAccessibleInterface* overview = QAccessible::queryAccessibleInterface(row("sidebar.cleaning.Smart Scan"));
    QAccessibleInterface* settings = QAccessible::queryAccessibleInterface(row("sidebar.settings"));
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->state().selected);
    EXPECT_FALSE(settings->state().selected);
    EXPECT_EQ(overview->text(QAccessible::Name), QStringLiteral("Overview"));
}

TEST_F(MainWindowTest, ArrowKeysMoveThroughVisibleRowsWithoutWrapping)
{
    // Up on the first row must leave the selection there and not jump to the last row.
    press(Qt::Key_Up);
    EXPECT_EQ(window->selectedSection(), AppSection::overview());
    // Nine steps lead from the Overview to Similar Photos and the tenth to Login Items. The closed
    // developer group lies between those two, and its categories are passed over.
    for (int i = 0; i < 9; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(window->selectedSection(), AppSection(Kind::similarPhotos));
    press(Qt::Key_Down);
    EXPECT_EQ(window->selectedSection(), AppSection(Kind::loginItems));
    // Twenty presses are more than the rows that remain, so the selection reaches Settings and
    // must stay there instead of starting again at the top.
    for (int i = 0; i < 20; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(window->selectedSection(), AppSection(Kind::settings));
    EXPECT_NE(qobject_cast<SettingsView*>(window->page()), nullptr);
    // Left and Right must not change the selection.
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    EXPECT_EQ(window->selectedSection(), AppSection(Kind::settings));
}

TEST_F(MainWindowTest, ACategorySelectionOpensItsGroupAndGroupsCloseOnlyByClick)
{
    // Both groups start closed, so it is the navigation that opens this one, and the other must
    // stay as it was.
    window->navigate(AppSection::cleaning(CleaningCategory::trashBins));
    flushEvents();
    EXPECT_TRUE(sidebar().isExpanded(SidebarNavigation::Group::cleanup));
    EXPECT_FALSE(sidebar().isExpanded(SidebarNavigation::Group::developerCleanup));
    EXPECT_TRUE(row("sidebar.cleaning.Trash Bins")->isSelected());
    EXPECT_TRUE(row("sidebar.cleaning.Trash Bins")->isVisible());
    EXPECT_EQ(pageTitle(), QStringLiteral("Trash Bins"));

    // Leaving the category keeps the group open; a click on its header closes it.
    window->navigate(Kind::apps);
    EXPECT_TRUE(sidebar().isExpanded(SidebarNavigation::Group::cleanup));
    QTest::mouseClick(sidebar().groupRow(SidebarNavigation::Group::cleanup), Qt::LeftButton);
    flushEvents();
    EXPECT_FALSE(sidebar().isExpanded(SidebarNavigation::Group::cleanup));
    EXPECT_FALSE(row("sidebar.cleaning.Trash Bins")->isVisible());
    // A click on a header opens a group without selecting anything in it; the selection is still
    // on the apps section.
    QTest::mouseClick(sidebar().groupRow(SidebarNavigation::Group::developerCleanup), Qt::LeftButton);
    flushEvents();
    EXPECT_TRUE(row("sidebar.cleaning.Xcode Junk")->isVisible());

    // Down from Similar Photos goes into the open developer group.
    window->navigate(Kind::similarPhotos);
    // With the group closed, the same key press from the same row would lead to Login Items.
    press(Qt::Key_Down);
    EXPECT_EQ(window->selectedSection(), AppSection::cleaning(CleaningCategory::aiApps));
}

// The selected category's group closed by a click on its header under the
// keyboard focus: the keyboard stays in the sidebar, also where whatever holds
// the window's content takes clicks (the scroll area around it on a screen too
// small for it). No row is focused then, so the arrow keys start from a
// selection that is no longer listed and go to the ends, not on from the row
// the focus fell to.
TEST_F(MainWindowTest, ClosingTheGroupOfTheFocusedCategorySendsTheArrowKeysToTheEnds)
{
    // The fixture's window is closed because this test needs its own window to be the active one,
    // once bare and once inside a scroll area.
    window.reset();
    // Up must reach the last row, Settings, and Down the first, the Overview.
    const struct {
        Qt::Key key;
        AppSection expected;
    } cases[] = {{Qt::Key_Up, AppSection(Kind::settings)}, {Qt::Key_Down, AppSection::overview()}};
    const AppSection trashBins = AppSection::cleaning(CleaningCategory::trashBins);
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "in a scroll area" : "alone");
        auto* main = new MainWindow(*bundle->state, MainWindow::Options{.permission = &bundle->coordinator,
                                                                        .advisor = &advisor->advisor()});
        // Owns whichever widget is outermost. In the scrolled case the scroll area takes ownership
        // of the main window through setWidget, so the raw pointer must not be deleted separately.
        std::unique_ptr<QWidget> top;
        if (scrolled) {
            auto scroll = std::make_unique<QScrollArea>();
            scroll->setWidgetResizable(true);
            scroll->setWidget(main);
            top = std::move(scroll);
        } else {
            top.reset(main);
        }
        top->resize(1120, 740);
        top->show();
        // Needed for QApplication::focusWidget below, which is null while no window of the program
        // is active.
        QApplication::setActiveWindow(top.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(top.get()));
        Sidebar& bar = main->sidebar();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.key);
            // Each case selects the category afresh, which opens the group the previous case
            // closed and puts the focus on its row again.
            main->navigate(trashBins);
            flushEvents();
            ASSERT_EQ(bar.focusedSection(), trashBins);
            QTest::mouseClick(bar.groupRow(SidebarNavigation::Group::cleanup), Qt::LeftButton);
            flushEvents();
            ASSERT_FALSE(bar.row(trashBins)->isVisible());
            // No row has the focus now, although the closed category is still the selected
            // section.
            EXPECT_EQ(bar.focusedSection(), std::nullopt);
            // The keys go where the keyboard focus is, as the user's do.
            QWidget* focus = QApplication::focusWidget();
            // The focus must still be somewhere, or the key would have no receiver.
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(focus == &bar || bar.isAncestorOf(focus)) << focus->metaObject()->className();
            QTest::keyClick(focus, c.key);
            flushEvents();
            EXPECT_EQ(main->selectedSection(), c.expected);
        }
    }
}

TEST_F(MainWindowTest, ClickingARowSelectsItAndEveryReselectionBuildsANewPage)
{
    QTest::mouseClick(row("sidebar.duplicates"), Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(window->selectedSection(), AppSection(Kind::duplicates));
    EXPECT_EQ(sidebar().focusedSection(), AppSection(Kind::duplicates));
    EXPECT_EQ(pageTitle(), QStringLiteral("Duplicate Finder"));
    // The pointer turns null by itself when the page is destroyed, which makes the deletion
    // visible below.
    QPointer<QWidget> first = window->page();

    window->navigate(Kind::protection);
    flushEvents();
    EXPECT_EQ(pageTitle(), QStringLiteral("Protection"));
    auto* protection = qobject_cast<ProtectionView*>(window->page());
    ASSERT_NE(protection, nullptr);
    EXPECT_EQ(protection->phase(), ProtectionView::Phase::idle) << "it audits only when asked";
    window->navigate(Kind::duplicates);
    flushEvents();
    // The old page is deleted through the event loop; sending the deferred deletions here makes
    // that happen before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old page is discarded";
    EXPECT_NE(window->page(), nullptr);
    EXPECT_EQ(pageTitle(), QStringLiteral("Duplicate Finder"));
}

TEST_F(MainWindowTest, SimilarPhotosShowsItsPageWithAFinderOfTheStandardLimits)
{
    window->navigate(Kind::similarPhotos);
    flushEvents();
    auto* page = qobject_cast<SimilarPhotosView*>(window->page());
    ASSERT_NE(page, nullptr) << "the page, not a placeholder";
    EXPECT_EQ(pageTitle(), QStringLiteral("Similar Photos"));
    // The test passes no limits of its own, so these are the ones the page gets when the window
    // opens it.
    EXPECT_EQ(page->model().finder().limits(), (SimilarPhotoFinder::Limits{500, 10000}));
    EXPECT_EQ(page->model().phase(), SimilarPhotosViewModel::Phase::idle);
}

TEST_F(MainWindowTest, BadgesFollowTheStateObject)
{
    // Before any scan there is no badge at all, not one that reads zero.
    EXPECT_FALSE(row("sidebar.cleaning.Smart Scan")->content().badge.has_value());
    bundle->scanWith(fixtureJunk(home()));
    flushEvents();
    EXPECT_EQ(row("sidebar.cleaning.Smart Scan")->content().badge, QStringLiteral("4.98 GB"));
    EXPECT_EQ(row("sidebar.cleaning.User Cache")->content().badge, QStringLiteral("1.53 GB"));
    EXPECT_EQ(row("sidebar.cleaning.Xcode Junk")->content().badge, QStringLiteral("3.4 GB"));
    // A row with nothing to report stays without a badge after the scan too, and a junk scan
    // leaves the Uninstaller's row alone.
    EXPECT_FALSE(row("sidebar.cleaning.Trash Bins")->content().badge.has_value());
    EXPECT_FALSE(row("sidebar.uninstaller")->content().badge.has_value());
}

// Every count badge follows its list as the state object's own work fills
// it through its (fake) services: no badge while the list is empty, then
// the list's length.
TEST_F(MainWindowTest, EveryCountBadgeFollowsItsListAsTheStateChanges)
{
    AppState& state = *bundle->state;
    // Pairs a row with the action that fills its list and the badge expected afterwards. The
    // actions capture by reference and run in the loop below, while the state is still in scope.
    struct Case {
        const char* identifier;
        std::function<void()> fill;
        QString badge;
    };
    // Orphans and installed apps are searched in the background, so their actions wait for the
    // end. The other fakes answer at once or are finished by hand. Where the expected count comes
    // from a sample's size, changing the sample does not break the test.
    const Case cases[] = {
        {"sidebar.leftovers",
         [&] {
             makeSampleOrphans(home());
             state.findOrphans();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !state.isSearchingOrphans(); }, 10000));
         },
         QStringLiteral("5")},
        {"sidebar.uninstaller",
         [&] {
             bundle->appFiles.installed = {makeApp(QStringLiteral("One"), QStringLiteral("/Applications/One.app")),
                                           makeApp(QStringLiteral("Two"), QStringLiteral("/Applications/Two.app"))};
             state.loadInstalledApps();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !state.isLoadingApps(); }, 10000));
         },
         QStringLiteral("2")},
        {"sidebar.loginItems",
         [&] {
             bundle->loginItems->autoList = sampleLoginItems(home());
             state.loadLoginItems();
         },
         QString::number(sampleLoginItems(home()).size())},
        {"sidebar.browserPrivacy",
         [&] {
             bundle->browserPrivacy->autoScan =
                 QList<PrivacyItem>{privacyItem(PrivacyItem::Browser::safari, PrivacyItem::Kind::caches),
                                    privacyItem(PrivacyItem::Browser::arc, PrivacyItem::Kind::history)};
             state.scanPrivacy();
         },
         QStringLiteral("2")},
        {"sidebar.systemPrivacy",
         [&] {
             bundle->systemPrivacy->autoScan =
                 QList<SystemPrivacyItem>{systemPrivacyItem(SystemPrivacyItem::Kind::clipboard)};
             state.scanSystemPrivacy();
         },
         QStringLiteral("1")},
        {"sidebar.malwareScan",
         [&] {
             // The fake keeps the scan open until finish is called, so the scan must be started
             // first; the last entry is the one just begun.
             state.scanMalware();
             bundle->malware->scans.back().finish(sampleFindings(home()));
         },
         QString::number(sampleFindings(home()).size())},
        {"sidebar.developerJunk",
         [&] {
             state.devCleanup().scanDevCleanup();
             bundle->devCleanup->scans.back().finish(sampleDevJunk(home()));
         },
         QString::number(sampleDevJunk(home()).size())},
        {"sidebar.leftoversWatcher",
         [&] {
             state.leftoversWatcher().onAlert(makeLeftoverAlert(QStringLiteral("Gone"), QStringLiteral("com.example.gone"),
                                                                {{home() + QStringLiteral("/Library/Caches/gone"), 10}}));
         },
         QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        ASSERT_NE(row(c.identifier), nullptr);
        // All cases share one state, so checking for no badge right before the action also shows
        // that none of the earlier actions filled this row.
        EXPECT_FALSE(row(c.identifier)->content().badge.has_value());
        c.fill();
        flushEvents();
        EXPECT_EQ(row(c.identifier)->content().badge, c.badge);
    }
}

TEST_F(MainWindowTest, TheAccessBannerShowsWhileAccessIsMissingExceptOnSettings)
{
    EXPECT_EQ(window->accessBanner(), nullptr) << "access is there";
    bundle->withoutFullDiskAccess();
    // The banner must be there without a flush, as the window reacts directly to the state's
    // change. It is dereferenced next, hence the assertion.
    ASSERT_NE(window->accessBanner(), nullptr);
    EXPECT_EQ(window->accessBanner()->findChild<QLabel*>(QStringLiteral("accessBanner.title"))->text(),
              QStringLiteral("Full Disk Access is off"));

    // Settings hides the banner and another section brings it back, so hiding it there is not a
    // dismissal.
    window->navigate(Kind::settings);
    flushEvents();
    EXPECT_EQ(window->accessBanner(), nullptr);
    window->navigate(Kind::apps);
    flushEvents();
    ASSERT_NE(window->accessBanner(), nullptr);

    QTest::mouseClick(window->accessBanner()->findChild<QAbstractButton*>(QStringLiteral("accessBanner.dismiss")),
                      Qt::LeftButton);
    flushEvents();
    // The dismissal is kept in the state object and not in the banner, which is why it still holds
    // after the page changes below.
    EXPECT_TRUE(bundle->state->fdaBannerDismissed());
    EXPECT_EQ(window->accessBanner(), nullptr);
    window->navigate(Kind::protection);
    flushEvents();
    EXPECT_EQ(window->accessBanner(), nullptr) << "dismissed for the rest of the run";
}

TEST_F(MainWindowTest, OnlyTheMacOSLayoutHasAnAccessGateAndItsBanner)
{
    // Lets the access manager decide, where other tests set the answer directly.
    bundle->accessAsTheManagerAnswers();
    EXPECT_NE(window->accessBanner(), nullptr) << "the fixture has none of the protected places";
    {
        // In force until the end of this block. Access has to be asked for again after the switch,
        // because the state still holds the answer for the macOS layout.
        const LayoutOverride desktop(PlatformLayout::Kind::desktop);
        bundle->accessAsTheManagerAnswers();
        EXPECT_TRUE(bundle->state->hasFullDiskAccess());
        EXPECT_EQ(window->accessBanner(), nullptr);
        // The banner is decided anew on a change of section, so it must stay away after one too.
        window->navigate(Kind::apps);
        flushEvents();
        EXPECT_EQ(window->accessBanner(), nullptr);
    }
}

// In a short window the selected row scrolls into view, whole and above the
// Settings footer, wherever the selection comes from.
TEST_F(MainWindowTest, TheSelectedRowShowsWholeAboveTheFooter)
{
    const MotionSetting motion(true);
    // The smallest frame leaves the list the least height, so rows are most likely to need
    // scrolling.
    window->resize(MainWindow::minimumFrameWidth, MainWindow::minimumFrameHeight);
    flushEvents();
    const QWidget* footer = sidebar().findChild<QWidget*>(QStringLiteral("sidebar.footer"));
    ASSERT_NE(footer, nullptr);
    // The order goes down to lower rows, back up to the first one and down again, so the list has
    // to follow in both directions.
    for (const AppSection& section : {AppSection(Kind::leftoversWatcher), AppSection::cleaning(CleaningCategory::dockerCache),
                                      AppSection::overview(), AppSection(Kind::malwareScan)}) {
        window->navigate(section);
        flushEvents();
        const SidebarNavRow* selected = sidebar().row(section);
        // The row's rectangle in sidebar coordinates: a negative top would mean it is scrolled out
        // above. The footer's geometry is relative to its parent, so comparing the two takes the
        // footer to be a direct child of the sidebar.
        const QRect shown(selected->mapTo(&sidebar(), QPoint(0, 0)), selected->size());
        EXPECT_GE(shown.top(), 0) << selected->objectName().toStdString();
        EXPECT_LE(shown.bottom(), footer->geometry().top()) << selected->objectName().toStdString();
    }
}

// A destination chosen before the window is on screen (a hand-over, the
// update settings) decides the banner all the same.
TEST_F(MainWindowTest, SettingsChosenBeforeTheWindowShowsHasNoBanner)
{
    const MotionSetting motion(true);
    bundle->withoutFullDiskAccess();
    MainWindow early(*bundle->state, {.permission = &bundle->coordinator, .advisor = &advisor->advisor(), .makePage = {}});
    // Navigates before show, so the decision about the banner cannot rest on the window being
    // visible.
    early.navigate(Kind::settings);
    early.resize(1120, 740);
    early.show();
    flushEvents();
    EXPECT_EQ(early.accessBanner(), nullptr);
    // Access is still missing, so the banner has to appear here. This shows that it was absent
    // because of Settings and not because the window never makes one.
    early.navigate(Kind::apps);
    flushEvents();
    EXPECT_NE(early.accessBanner(), nullptr);
}

TEST_F(MainWindowTest, SetUpAsksForAccessInTheMainWindowAndActivationProbesAgain)
{
    bundle->withoutFullDiskAccess();
    // Remembers the count so far, since opening the window or changing the access may already have
    // probed. Only the one added by the activation matters.
    const int probes = bundle->access->probes;
    QTest::mouseClick(window->accessBanner()->findChild<QPushButton*>(QStringLiteral("accessBanner.setUp")),
                      Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(bundle->coordinator.context(), PermissionCoordinator::PromptContext::general());
    EXPECT_EQ(bundle->coordinator.presentation(), PermissionCoordinator::Presentation::mainWindow);

    // The fake changes silently: the state learns of the grant only when the activation makes it
    // probe again.
    bundle->access->granted = true;
    window->applicationBecameActive();
    flushEvents();
    EXPECT_EQ(bundle->access->probes, probes + 1);
    EXPECT_TRUE(bundle->state->hasFullDiskAccess());
    EXPECT_EQ(window->accessBanner(), nullptr);
    // Ends the request that the click opened, so it is not left pending when the fixture is taken
    // down.
    bundle->coordinator.dismiss(false);
}

TEST_F(MainWindowTest, HandOversSwitchTheSection)
{
    bundle->state->setPendingExternalApp(
        InstalledApp(QUuid::createUuid(), "Editor", "com.example.editor", "/Applications/Editor.app", {}, 1));
    // Checked without a flush: the window switches section as soon as the state announces the
    // request, and takes the request in the same step.
    EXPECT_EQ(window->selectedSection(), AppSection(Kind::apps));
    EXPECT_FALSE(bundle->state->pendingExternalApp().has_value()) << "the request is taken";

    bundle->state->setShowUpdateSettings(true);
    EXPECT_EQ(window->selectedSection(), AppSection(Kind::settings));
    // The settings page must have run its events before its tab is read and before it has cleared
    // the request.
    flushEvents();
    auto* settings = qobject_cast<SettingsView*>(window->page());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->selectedTab(), SettingsTab::about);
    EXPECT_FALSE(bundle->state->showUpdateSettings()) << "the settings view clears it";
}

TEST_F(MainWindowTest, RequestsMadeBeforeTheWindowAreHandledWhenItAppears)
{
    // The fixture's window would take the request at once, so it has to be gone before one is
    // made.
    window.reset();
    bundle->state->setPendingExternalApp(
        InstalledApp(QUuid::createUuid(), "Editor", "com.example.editor", "/Applications/Editor.app", {}, 1));
    {
        // The block ends this window's life before the next requests are made, otherwise it would
        // answer them in place of the second window.
        MainWindow appsFirst(*bundle->state, {.permission = &bundle->coordinator});
        appsFirst.show();
        EXPECT_EQ(appsFirst.selectedSection(), AppSection(Kind::apps));
        EXPECT_FALSE(bundle->state->pendingExternalApp().has_value());
    }

    bundle->state->setPendingExternalApp(
        InstalledApp(QUuid::createUuid(), "Editor", "com.example.editor", "/Applications/Editor.app", {}, 1));
    // With both requests pending, the update settings decide where the window ends up.
    bundle->state->setShowUpdateSettings(true);
    MainWindow settingsFirst(*bundle->state, {.permission = &bundle->coordinator});
    settingsFirst.show();
    EXPECT_EQ(settingsFirst.selectedSection(), AppSection(Kind::settings));
}

TEST_F(MainWindowTest, AFailedCleanShowsItsTextAsWrittenAndOkClearsIt)
{
    // Markup in the text shows whether the label interprets it: the tags must appear as written,
    // as an error may contain any file name.
    bundle->state->setCleanError(QStringLiteral("<b>2 items</b> could not be removed."));
    flushEvents();
    Design::Alert* alert = window->cleanErrorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Couldn't clean everything"));
    EXPECT_EQ(alert->messageLabel()->text(), QStringLiteral("<b>2 items</b> could not be removed."));
    EXPECT_EQ(alert->messageLabel()->textFormat(), Qt::PlainText);
    // Exactly one button, which also makes the calls to first() below valid.
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().first()->text(), QStringLiteral("OK"));

    QTest::mouseClick(alert->buttons().first(), Qt::LeftButton);
    flushEvents();
    // Closing must clear the error in the state and not just remove the alert, since the state is
    // what the alert is shown from.
    EXPECT_FALSE(bundle->state->cleanError().has_value());
    EXPECT_EQ(window->cleanErrorAlert(), nullptr);

    // Closed any other way, the failure is cleared too.
    bundle->state->setCleanError(QStringLiteral("Permission denied"));
    flushEvents();
    ASSERT_NE(window->cleanErrorAlert(), nullptr);
    // Escape bypasses the button, so clearing the error cannot depend on OK being clicked.
    QTest::keyClick(window->cleanErrorAlert(), Qt::Key_Escape);
    flushEvents();
    EXPECT_FALSE(bundle->state->cleanError().has_value());
}

namespace {

// A clean that access would fix opens the access sheet over the main window
// instead of the alert, and the items are cleaned again once access comes.
TEST_F(MainWindowTest, AFailureThatAccessFixesOpensTheAccessSheetAndRetriesAfterTheGrant)
{
    const CleanableItem one = makeItem(home() + "/Library/Caches/one", 100);
    const CleanableItem two = makeItem(home() + "/Library/Caches/two", 200);
    bundle->scanWith({{CleaningCategory::userCache, {one, two}}});
    // Access is withdrawn after the scan, so the state already has the two items to clean.
    bundle->access->granted = false;
    // An empty result reports nothing as removed, so both items count as failed. That gives the 2
    // in the sheet's headline.
    bundle->cleaner->autoClean = [](const QList<CleanableItem>&) { return CleaningService::CleaningResult{}; };
    bundle->state->cleanAll();
    flushEvents();

    // The clean finishes in the background, and the request for access follows only after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bundle->coordinator.isRequesting(); }, 10000));
    flushEvents();
    PermissionSheet* sheet = window->findChild<PermissionSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->headline(), QStringLiteral("2 item(s) need Full Disk Access"));
    // The failure has been handed over to the sheet, so there is no alert beside it and no error
    // left in the state to raise one later.
    EXPECT_EQ(window->cleanErrorAlert(), nullptr);
    EXPECT_FALSE(bundle->state->cleanError().has_value());
    EXPECT_FALSE(bundle->state->cleanErrorIsFDAFixable());

    QList<QStringList> cleaned;
    // Installed before access is granted, so that the retry meets a cleaner that succeeds and
    // records the paths it was given.
    bundle->cleaner->autoClean = [&](const QList<CleanableItem>& items) {
        QStringList paths;
        for (const CleanableItem& item : items)
            paths.append(item.path);
        cleaned.append(paths);
        return removed(items);
    };
    // Two separate fakes answer questions about access, and both have to report the grant. The
    // test neither clicks nor activates anything afterwards: the grant has to be noticed and the
    // retry started without it.
    bundle->access->granted = true;
    bundle->accessManager.granted = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cleaned.isEmpty(); }, 20000));
    // The retry must bring the same items in the same order, not a part of them or a new
    // selection.
    EXPECT_EQ(cleaned.first(), (QStringList{one.path, two.path}));
    // Waits until the sheet no longer exists as a child of the window; merely hiding it would not
    // be enough.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->findChild<PermissionSheet*>() == nullptr; }, 10000));
    EXPECT_EQ(window->cleanErrorAlert(), nullptr);
}

}  // namespace
