/*
 * Drives the performance page and its process list as widgets that never reach the screen, then
 * reads back their texts, enabled states and the requests they made. The page tests share a
 * fixture that hands the view fakes for the workspace and the confirmer, so a click leaves a
 * record to check. An inspection runs asynchronously: a test shows the page, waits for the loaded
 * state and only then looks at rows. Files under the fake system root steer and record the
 * snapshot tool. The list tests need no page and read processes from a table in memory.
 */
#include "views/Performance/PerformancePageSupport.h"

#include "support/BundleFixture.h"
#include "support/DesktopHome.h"
#include "support/LayoutOverride.h"

#include "views/Performance/PerformanceRows.h"
#include "views/Shell/WindowOpener.h"
#include "views/design/Alert.h"
#include "views/design/Components.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The table is a static that the next call deletes, so a reference or monitor from an earlier call
// must not be used after it. A page calls this again whenever it makes its process monitor.
MemoryProcessTable& tableOf(int count)
{
    static MemoryProcessTable* table = nullptr;
    delete table;
    table = new MemoryProcessTable;
    // Ids start at 100: a count of 3 gives 100, 101 and 102 with the paths /usr/bin/proc0 to
    // /usr/bin/proc2. Tests rely on these ids to change a single process.
    for (int i = 0; i < count; ++i)
        table->processes.insert(100 + i, {QByteArray("p"), QStringLiteral("/usr/bin/proc%1").arg(i), quint64(i), 1, false,
                                          false});
    return *table;
}

// Searches the whole tree below the root, not just direct children. isHidden() tells of the
// label's own state, so a label can be collected even while a parent keeps it off screen.
QStringList labelsIn(const QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (!label->isHidden())
            texts.append(label->text());
    return texts;
}

// sendEvent() runs the handlers before it returns, so the next line of a test can already check
// the effect. It also leaves ownership with the caller, which is why the event may live on the
// stack.
void sendTo(QWidget* window, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(window, &event);
}

class PerformancePageTest : public FixtureTest {
protected:
    // The snapshot tool is put in place before any page exists; a test that wants it absent or
    // failing removes it afterwards. The sampler is shared, so the tests must not inherit a
    // request from one another.
    void SetUp() override
    {
        FixtureTest::SetUp();
        writePageTmutil();
        quietSampler().stop(QUuid());
    }
    // The recorded main window is a local of the test body and is already destroyed by now.
    // Resetting the shared opener lets the next test begin with no main window recorded.
    void TearDown() override { WindowOpener::shared().setMainWindow(nullptr); }

    // Builds a page that is not yet shown, so a test can still arrange files before the first
    // inspection. The view keeps pointers to the fixture's fakes and must be destroyed before
    // them, which holds for a local of the test body.
    std::unique_ptr<PerformanceView> page(bool appActive = true)
    {
        PerformanceView::Options options;
        // The timeouts are long because some tests hold the listing on purpose, and a short limit
        // could end it before they have looked.
        options.inspector = PerformanceInspector({.homeDirectory = home(), .files = nullptr, .listingTimeout = 60s,
                                                  .deletionTimeout = 60s, .grace = {200ms, 600ms}});
        options.monitor = &quietSampler();
        options.workspace = &workspace;
        options.confirmer = &confirmer;
        // Captured by value, since the view asks after page() has returned. The answer stays fixed
        // for the life of the view.
        options.isApplicationActive = [appActive] { return appActive; };
        // An hour between passes keeps a second pass from changing the rows while a test reads
        // them.
        options.makeProcessMonitor = [] { return tableOf(3).monitor(1h); };
        auto view = std::make_unique<PerformanceView>(std::move(options));
        // Show events and layout run as usual with this attribute, but no window appears.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1100, 900);
        return view;
    }

    // Needs a page that was shown first, because showing it is what starts the inspection.
    static void waitLoaded(PerformanceView& view)
    {
        waitUntil([&] { return view.model().loadState() == PerformanceInspectionModel::LoadState::loaded; });
    }

    // The startup rows of a page shown, loaded and with its startup card open.
    static QList<StartupItemRow*> startupRows(PerformanceView& view)
    {
        view.show();
        waitLoaded(view);
        view.setStartupExpanded(true);
        // The rows are children of the view, so the returned pointers are good only while it
        // lives.
        return view.inspectionContent()->findChildren<StartupItemRow*>();
    }

    // Clicks that open or reveal something are recorded here, and a question stays pending in the
    // confirmer until the test calls answer().
    FakeWorkspace workspace;
    FakeConfirmer confirmer;
};

}  // namespace

// Covers the numeric edges of the texts: values outside 0 to 1, a missing share and a total of
// zero.
TEST(PerformancePresenter, MeterAndListTexts)
{
    EXPECT_EQ(PerformancePresenter::meterFill(1.7), 1.0);
    EXPECT_EQ(PerformancePresenter::meterFill(-0.2), 0.0);
    // NaN fails every ordinary comparison, so a plain clamp could let it through to the meter. It
    // has to come out as an empty meter.
    EXPECT_EQ(PerformancePresenter::meterFill(std::numeric_limits<double>::quiet_NaN()), 0.0);
    // Whole percents are rounded: 42.5 becomes 43, while 0.49 becomes 0.
    EXPECT_EQ(PerformancePresenter::cpuDetail(0.425), QStringLiteral("43%"));
    EXPECT_EQ(PerformancePresenter::cpuDetail(0.0049), QStringLiteral("0%"));
    // Sizes count in powers of two here: 512 << 20 bytes read as 512 MB. The LL suffix matters, as
    // 16 << 30 does not fit a 32-bit int.
    EXPECT_EQ(PerformancePresenter::memoryDetail(512LL << 20, 16LL << 30), QStringLiteral("512 MB of 16 GB"));

    ProcessResourceConsumer row;
    row.cpuFraction = 0.125;
    // A partial share carries a plus sign, meaning that the true value may be higher than the
    // number shown.
    row.cpuIsPartial = true;
    // The C locale fixes the decimal point, so the expected text does not depend on the machine's
    // settings.
    const QLocale c(QLocale::C);
    EXPECT_EQ(ProcessListPresenter::cpuText(row, c), QStringLiteral("12.5%+"));
    row.cpuIsPartial = false;
    EXPECT_EQ(ProcessListPresenter::cpuText(row, c), QStringLiteral("12.5%"));
    // An unknown share reads as a dash, which keeps it apart from a measured 0%.
    row.cpuFraction.reset();
    EXPECT_EQ(ProcessListPresenter::cpuText(row, c), QStringLiteral("—"));
    EXPECT_EQ(ProcessListPresenter::processCountText(1), QStringLiteral("1 process"));
    EXPECT_EQ(ProcessListPresenter::processCountText(5), QStringLiteral("5 processes"));
    // A total of zero must not lead to a division, and 30 of 20 would be 1.5, so the fraction is
    // capped at 1.
    EXPECT_EQ(ProcessListPresenter::memoryFraction(10, 0), 0.0);
    EXPECT_EQ(ProcessListPresenter::memoryFraction(30, 20), 1.0);
}

// Fixes the precedence of the list's states. A failure wins over a first pass that is still
// warming up, measuring is reported only while active, and a search without matches is reported
// even when paused, provided that there are processes to search.
TEST(PerformancePresenter, StatusOfTheList)
{
    using S = ProcessListPresenter::Status;
    struct Case {
        const char* name;
        bool active, failed, empty, warming, displayedEmpty;
        S status;
    };
    const Case cases[] = {
        {"failed while active", true, true, true, true, true, S::unavailable},
        {"first pass under way", true, false, true, true, true, S::measuring},
        {"search matches nothing", true, false, false, false, true, S::noMatch},
        {"paused before any pass", false, false, true, true, true, S::none},
        {"paused, search matches nothing", false, false, false, false, true, S::noMatch},
        {"rows shown", true, false, false, false, false, S::none},
    };
    for (const Case& c : cases) {
        // Adds the case name to a failure message, since all the cases share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProcessListPresenter::status(c.active, c.failed, c.empty, c.warming, c.displayedEmpty), c.status);
    }
}

// Going live takes several conditions at once: the page is shown, the recorded main window is
// active and not minimized, and the application is active. Each is taken away in turn, and the
// chip, the sampler's interval or the active flag must follow.
TEST_F(PerformancePageTest, GoesLiveOnlyWithTheRecordedMainWindowActive)
{
    auto view = page();
    view->show();
    // No main window recorded: paused, no request.
    EXPECT_EQ(view->liveChipText(), QStringLiteral("Paused"));
    EXPECT_FALSE(quietSampler().samplingInterval().has_value());

    QWidget main;
    QWidget other;
    WindowOpener::shared().setMainWindow(&main);
    // Activating a window that is not the recorded one must not start sampling.
    sendTo(&other, QEvent::WindowActivate);
    EXPECT_FALSE(view->resourcesAreActive());
    sendTo(&main, QEvent::WindowActivate);
    EXPECT_EQ(view->liveChipText(), QStringLiteral("Live"));
    EXPECT_EQ(quietSampler().samplingInterval(), 1.5);

    sendTo(&main, QEvent::WindowDeactivate);
    EXPECT_EQ(view->liveChipText(), QStringLiteral("Paused"));
    EXPECT_FALSE(quietSampler().samplingInterval().has_value());

    sendTo(&main, QEvent::WindowActivate);
    // Restoring the window makes the page live again without another activation event, so being
    // minimized is tracked apart from being active.
    main.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(view->resourcesAreActive());
    main.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(view->resourcesAreActive());

    // The signal is emitted by hand while the page's own isApplicationActive keeps answering true,
    // so the result has to follow the state that the signal carries.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(view->resourcesAreActive());
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(view->resourcesAreActive());

    // The process list has a monitor of its own. It must stop and start together with the page, or
    // it would go on reading processes behind a paused label.
    view->setResourcesExpanded(true);
    ASSERT_NE(view->processList(), nullptr);
    EXPECT_TRUE(view->processList()->monitor().isSampling());
    sendTo(&main, QEvent::WindowDeactivate);
    EXPECT_FALSE(view->processList()->monitor().isSampling());
    EXPECT_TRUE(view->processList()->showsPausedLabel());

    view->hide();
    EXPECT_FALSE(quietSampler().samplingInterval().has_value());
}

// Inspects a home whose one launch agent cannot be parsed, next to the four snapshots that the
// tool lists.
TEST_F(PerformancePageTest, ShowsTheInspection)
{
    // The broken file gives no startup row but counts as one unreadable item, hence the (1) in the
    // issues text and the message that no items were found.
    Fixture::writeFile(home() + QStringLiteral("/Library/LaunchAgents/broken.plist"), QByteArray("nope"));
    auto view = page();
    view->show();
    waitLoaded(*view);
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    const QStringList texts = labelsIn(view->inspectionContent());
    EXPECT_TRUE(texts.contains(QStringLiteral("Some information could not be read (1)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("No launchd items found")));
    // Each of the four snapshot rows says that its size is unknown, so the text is counted and not
    // just looked for.
    EXPECT_EQ(texts.count(QStringLiteral("Size unavailable")), 4);
    const QList<SnapshotRow*> rows = view->inspectionContent()->findChildren<SnapshotRow*>();
    ASSERT_EQ(rows.size(), 4);
    int removable = 0;
    // Only some snapshots may be deleted, and the others have no button at all, so a null pointer
    // adds 0 to the count. Two of the four are removable.
    for (const SnapshotRow* row : rows)
        removable += row->deleteButton() ? 1 : 0;
    EXPECT_EQ(removable, 2);
    EXPECT_EQ(rows.at(3)->headline(), QStringLiteral("Local snapshot"));
    QStringList chips;
    for (const Design::StatusChip* chip : view->inspectionContent()->findChildren<Design::StatusChip*>())
        chips.append(chip->label());
    EXPECT_TRUE(chips.contains(QStringLiteral("0 found")));
    EXPECT_TRUE(chips.contains(QStringLiteral("4 found")));

    // Settings panes and Activity Monitor open nothing here, silently.
    view->findChild<QPushButton*>(QStringLiteral("performance.timeMachineSettings"))->click();
    view->findChild<QPushButton*>(QStringLiteral("performance.openActivityMonitor"))->click();
    ASSERT_EQ(workspace.opened.size(), 2);
    // The settings pane is opened by a URL that is compared as text, while Activity Monitor is
    // opened as a local file and compared by path. The indexes follow the order of the two clicks.
    EXPECT_EQ(workspace.opened.at(0).toString(), QLatin1String(PerformancePresenter::timeMachineSettings));
    EXPECT_EQ(workspace.opened.at(1).toLocalFile(), QLatin1String(PerformancePresenter::activityMonitor));
}

// The desktop has no snapshot listing, no activity monitor of the other
// system and no settings panes: the snapshots card says so in one line
// instead of a count, the issues card does not say it again, and each button
// that could open nothing stays disabled with its reason.
TEST_F(PerformancePageTest, OnTheDesktopWhatHasNoCounterpartSaysWhy)
{
    // Stands before page() so that the view is built and inspected under the desktop layout.
    const LayoutOverride layout(PlatformLayout::Kind::desktop);
    // As on this desktop: no snapshot tool at all.
    ASSERT_TRUE(QFile::remove(PerformanceInspector::tmutilPath()));
    auto view = page();
    view->show();
    waitLoaded(*view);
    QWidget* snapshots = view->inspectionContent()->findChild<QWidget*>(QStringLiteral("performance.snapshots"));
    ASSERT_TRUE(snapshots);
    const QString absent = QStringLiteral("Not on this system: no local snapshots of the startup disk are kept here.");
    EXPECT_TRUE(labelsIn(snapshots).contains(absent));
    const QStringList shown = labelsIn(view->inspectionContent());
    // filter() returns each label that contains the phrase, so equality with a list of one proves
    // that the reason appears once on the whole page and not again in another card.
    EXPECT_EQ(shown.filter(QStringLiteral("Not on this system")), QStringList{absent});
    EXPECT_EQ(shown.filter(QStringLiteral("unavailable")), QStringList{});
    EXPECT_EQ(view->inspectionContent()->findChild<QWidget*>(QStringLiteral("performance.issues")), nullptr);
    // No count chip either: "0 found" would suggest that a search had taken place.
    EXPECT_TRUE(snapshots->findChildren<Design::StatusChip*>().isEmpty());
    EXPECT_TRUE(snapshots->findChildren<SnapshotRow*>().isEmpty());

    const QString noSettings = QStringLiteral("There are no System Settings on this system.");
    const std::pair<const char*, QString> buttons[] = {
        {"performance.openActivityMonitor", QStringLiteral("There is no Activity Monitor on this system.")},
        {"performance.loginItemsSettings", noSettings},
        {"performance.timeMachineSettings", noSettings},
    };
    for (const auto& [name, reason] : buttons) {
        SCOPED_TRACE(name);
        auto* button = view->findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), reason);
        // A click on the disabled button must open nothing, which the empty record after the loop
        // confirms for all three.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_TRUE(workspace.opened.isEmpty());
}

// On the desktop an autostart entry is tagged as the user's own or the
// system's entry, never as a launch agent.
TEST_F(PerformancePageTest, OnTheDesktopStartupRowsAreTaggedAsEntries)
{
    const DesktopHome desktop(home());
    // Written before the page is shown, since the inspection reads the directory at that point.
    // Lying in the user's own configuration makes it "Your entry".
    Fixture::writeFile(desktop.config() + QStringLiteral("/autostart/sync.desktop"),
                       "[Desktop Entry]\nType=Application\nName=Sync\nExec=/usr/bin/sync-tool\n");
    auto view = page();
    const QList<StartupItemRow*> rows = startupRows(*view);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->chips(), (QStringList{QStringLiteral("Your entry"), QStringLiteral("At login")}));
}

// Follows one launch agent from its plist to its row, then reveals it twice: once while the file
// exists and once after it has gone.
TEST_F(PerformancePageTest, StartupRowsAndReveal)
{
    const QString plist = home() + QStringLiteral("/Library/LaunchAgents/com.example.sync.plist");
    QVariantMap job;
    // The label holds markup on purpose. The row must show the tags as plain characters and not as
    // bold text.
    job.insert(QStringLiteral("Label"), QStringLiteral("com.example.<b>sync</b>"));
    job.insert(QStringLiteral("RunAtLoad"), true);
    job.insert(QStringLiteral("KeepAlive"), true);
    // An interval adds no chip of its own: the row shows just the agent, login and keep-alive
    // chips.
    job.insert(QStringLiteral("StartInterval"), 60);
    Fixture::writeFile(plist, BundleFixture::propertyList(job, BundleFixture::PlistFormat::xml));
    auto view = page();
    const QList<StartupItemRow*> rows = startupRows(*view);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->chips(), (QStringList{QStringLiteral("User agent"), QStringLiteral("At login"),
                                                  QStringLiteral("Keep alive")}));
    // The job names neither a program nor arguments, so the row says so instead of leaving the
    // line blank.
    EXPECT_EQ(rows.first()->programText(), QStringLiteral("Program not declared in this plist"));
    EXPECT_TRUE(labelsIn(rows.first()).contains(QStringLiteral("com.example.<b>sync</b>")));
    rows.first()->revealButton()->click();
    EXPECT_EQ(workspace.revealed, QStringList{plist});
    EXPECT_TRUE(workspace.openedFolders.isEmpty());

    // A job removed since the inspection: its folder opens instead.
    ASSERT_TRUE(QFile::remove(plist));
    rows.first()->revealButton()->click();
    // The list of reveals has not grown, so the file's existence is checked at the click and not
    // taken from the inspection.
    EXPECT_EQ(workspace.revealed, QStringList{plist});
    EXPECT_EQ(workspace.openedFolders, QStringList{home() + QStringLiteral("/Library/LaunchAgents")});
    EXPECT_TRUE(workspace.opened.isEmpty());
}

// Runs a deletion twice, first cancelled and then confirmed, and looks at the page while the
// listing that follows the deletion is still pending.
TEST_F(PerformancePageTest, DeletesASnapshotAfterConfirmation)
{
    auto view = page();
    view->show();
    waitLoaded(*view);
    // Looks the buttons up anew at each call, because the page may rebuild its rows between steps
    // and a stored pointer could then dangle.
    auto deleteButtons = [&] {
        QList<QAbstractButton*> buttons;
        for (SnapshotRow* row : view->inspectionContent()->findChildren<SnapshotRow*>())
            if (row->deleteButton())
                buttons.append(row->deleteButton());
        return buttons;
    };
    // Cancelled: nothing removed.
    deleteButtons().first()->click();
    ASSERT_EQ(confirmer.asked, 1);
    EXPECT_EQ(confirmer.last.title, QStringLiteral("Delete local snapshot?"));
    EXPECT_EQ(confirmer.last.confirm, QStringLiteral("Delete Snapshot"));
    EXPECT_TRUE(confirmer.last.destructive);
    EXPECT_TRUE(confirmer.last.message.contains(QStringLiteral("com.apple.TimeMachine.2024-06-01-080000.local")));
    confirmer.answer(false);
    // Cancelling must also clear the pending snapshot, or the model would still hold a deletion
    // that nobody confirmed.
    EXPECT_FALSE(view->model().snapshotPendingDeletion().has_value());

    // Confirmed while the listing is held: every Delete is disabled, Refresh is not.
    deleteButtons().first()->click();
    // The hold file has to exist before the answer. Otherwise the deletion and the new listing
    // could both finish before the disabled buttons are seen.
    Fixture::writeFile(SystemRoot::path() + QStringLiteral("/hold-listing"), QByteArray());
    confirmer.answer(true);
    waitUntil([&] { return Fixture::exists(SystemRoot::path() + QStringLiteral("/removed")); });
    // The tool has recorded the removal, yet the deletion counts as running until the new listing
    // is in. The check for an empty list guards first() while rows are being rebuilt.
    waitUntil([&] { return view->model().deletingSnapshotID().has_value() && !deleteButtons().isEmpty()
                           && !deleteButtons().first()->isEnabled(); });
    for (QAbstractButton* button : deleteButtons())
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    // Letting the listing finish is what ends the deletion and clears its id.
    QFile::remove(SystemRoot::path() + QStringLiteral("/hold-listing"));
    waitUntil([&] { return !view->model().deletingSnapshotID().has_value(); });
    // The tool gets just the date part of com.apple.TimeMachine.2024-06-01-080000.local. A single
    // line also proves that the cancelled attempt never reached it.
    EXPECT_EQ(Fixture::readFile(SystemRoot::path() + QStringLiteral("/removed")), QByteArray("2024-06-01-080000\n"));
    EXPECT_FALSE(view->errorAlert());
}

TEST_F(PerformancePageTest, AFailedDeletionShowsItsAlert)
{
    auto view = page();
    view->show();
    waitLoaded(*view);
    // Removed only after loading, so the inspection succeeds and the deletion alone fails.
    QFile::remove(SystemRoot::resolve(QStringLiteral("/usr/bin/tmutil")));
    // Calls the model directly, which skips the confirmation that a click on the row would ask
    // for.
    view->model().deleteSnapshot({QStringLiteral("com.apple.TimeMachine.2024-06-01-080000.local"),
                                  PerformanceSnapshot::Kind::timeMachine, std::nullopt});
    waitUntil([&] { return view->errorAlert() != nullptr; });
    EXPECT_EQ(view->errorAlert()->titleLabel()->text(), QStringLiteral("Snapshot could not be deleted"));
    EXPECT_EQ(view->errorAlert()->messageLabel()->text(),
              QStringLiteral("tmutil deletelocalsnapshots exited with status -1: tmutil is unavailable"));
    // Closing the alert must clear the model's error as well, so that the two do not disagree
    // about whether there is something to report.
    static_cast<QDialog*>(view->errorAlert())->reject();
    EXPECT_FALSE(view->model().deletionError().has_value());
}

TEST_F(PerformancePageTest, LeavingDuringAnInspectionInspectsAgainWhenShown)
{
    // Holding the listing keeps the first inspection unfinished long enough to observe the loading
    // state and to leave during it.
    Fixture::writeFile(SystemRoot::path() + QStringLiteral("/hold-listing"), QByteArray());
    auto view = page();
    view->show();
    EXPECT_EQ(view->model().loadState(), PerformanceInspectionModel::LoadState::loading);
    EXPECT_EQ(view->inspectionContent()->objectName(), QStringLiteral("performance.inspecting"));
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    view->hide();
    waitUntil([&] { return view->model().loadState() != PerformanceInspectionModel::LoadState::loading; });
    // The state falls back to idle, not to loaded, although the listing is still held. Idle is
    // what makes the next show start a new inspection.
    EXPECT_EQ(view->model().loadState(), PerformanceInspectionModel::LoadState::idle);
    QFile::remove(SystemRoot::path() + QStringLiteral("/hold-listing"));
    view->show();
    waitLoaded(*view);
}

// --- The process list. ---

TEST(ProcessResourcesList, ShowsTheTopEightUnlessAskedOrSearching)
{
    MemoryProcessTable& table = tableOf(9);
    ProcessResourcesView list(true, {.monitor = table.monitor(1h), .physicalMemory = 1 << 30});
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.show();
    // The pass is applied asynchronously, and before it the model has no rows to count.
    waitUntil([&] { return list.monitor().appliedPasses() >= 1; });
    EXPECT_EQ(list.model().rowCount(), 8);
    EXPECT_EQ(list.showAllButton()->text(), QStringLiteral("Show all apps and processes"));
    EXPECT_FALSE(list.showAllButton()->isHidden());
    list.showAllButton()->click();
    EXPECT_EQ(list.model().rowCount(), 9);
    EXPECT_EQ(list.showAllButton()->text(), QStringLiteral("Show top 8"));
    list.showAllButton()->click();

    // Spaces count as no search for the top 8, and still offer clearing.
    QTest::keyClicks(list.searchField(), QStringLiteral("   "));
    EXPECT_EQ(list.model().rowCount(), 8);
    EXPECT_FALSE(list.clearButton()->isHidden());
    // The paths contain no spaces and are in lower case, so this matches only if the search trims
    // its text and ignores case. A real search lifts the limit of eight, which leaves the button
    // without a purpose.
    list.searchField()->setText(QStringLiteral(" PROC "));
    EXPECT_EQ(list.model().rowCount(), 9);
    EXPECT_TRUE(list.showAllButton()->isHidden());
    list.searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(list.model().rowCount(), 0);
    EXPECT_EQ(list.statusText(), QStringLiteral("No matching apps or processes"));
    list.clearButton()->click();
    EXPECT_TRUE(list.searchField()->text().isEmpty());
    EXPECT_TRUE(list.clearButton()->isHidden());

    // The first pass has no shares yet.
    EXPECT_EQ(ProcessListPresenter::cpuText(list.model().rows().first()), QStringLiteral("—"));
    EXPECT_TRUE(list.visibleNotes().contains(QStringLiteral("CPU values appear after the next sample.")));
}

// Takes a list from paused to active and back, and checks which rows and notes survive each
// change.
TEST(ProcessResourcesList, PausedWithoutRowsSaysOnlyThat)
{
    MemoryProcessTable& table = tableOf(3);
    // Set before the first pass, so process 100 is never listed: three processes give two rows,
    // and a note explains the gap.
    table.processes[100].refused = true;
    ProcessResourcesView list(false, {.monitor = table.monitor(1h), .physicalMemory = 1 << 30});
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.show();
    EXPECT_TRUE(list.showsPausedLabel());
    EXPECT_TRUE(list.statusText().isEmpty());
    EXPECT_EQ(list.model().rowCount(), 0);
    EXPECT_FALSE(list.monitor().isSampling());

    list.setActive(true);
    waitUntil([&] { return list.monitor().appliedPasses() >= 1; });
    EXPECT_FALSE(list.showsPausedLabel());
    EXPECT_EQ(list.model().rowCount(), 2);
    EXPECT_TRUE(list.visibleNotes().contains(QStringLiteral("System processes are not listed. Use Activity Monitor for those.")));
    list.setActive(false);
    EXPECT_EQ(list.model().rowCount(), 2);
    EXPECT_TRUE(list.visibleNotes().contains(QStringLiteral("System processes are not listed. Use Activity Monitor for those.")));
    // The rows stay after pausing, but the promise of a next sample is dropped because none is
    // coming.
    EXPECT_FALSE(list.visibleNotes().contains(QStringLiteral("CPU values appear after the next sample.")));
}

// Two processes inside the same application bundle are merged into one row, and that row must show
// that its share is incomplete.
TEST(ProcessResourcesList, AGroupWithANewMemberShowsAPartialShare)
{
    // Declared before the list so that it is destroyed after it: the list's monitor reads this
    // table.
    MemoryProcessTable table;
    table.processes.insert(501, {QByteArray("Safari"), QStringLiteral("/Applications/Safari.app/Contents/MacOS/Safari"),
                                 25, 100, false, false});
    table.processes.insert(502, {QByteArray("Helper"),
                                 QStringLiteral("/Applications/Safari.app/Contents/Helpers/Helper"), 10, 50, false, true});
    // A share comes from the difference between two passes, so the interval is zero and the wait
    // below asks for two.
    ProcessResourcesView list(true, {.monitor = table.monitor(0ms), .physicalMemory = 1 << 30});
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.show();
    waitUntil([&] { return list.monitor().appliedPasses() >= 2; });
    // Stops further passes first, since a new one could replace the rows that the reference below
    // points into.
    list.setActive(false);
    ASSERT_EQ(list.model().rowCount(), 1);
    const ProcessResourceConsumer& safari = list.model().rows().first();
    EXPECT_EQ(safari.name, QStringLiteral("Safari"));
    EXPECT_EQ(safari.processCount, 2);
    // The plus marks the sum as partial, although the row counts both processes.
    EXPECT_EQ(ProcessListPresenter::cpuText(safari, QLocale(QLocale::C)), QStringLiteral("25.0%+"));
}
