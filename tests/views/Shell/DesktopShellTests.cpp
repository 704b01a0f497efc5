/*
 * Runs the desktop shell on a bundle of state and fakes and follows its windows: the menus,
 * closing and reopening the main window, the single settings window and the first-run
 * introduction. A test makes a shell, calls start() to get the main window, and then acts through
 * menu actions, the shared WindowOpener or the session instance. A closed main window is deleted
 * by a posted event, so tests that reopen it deliver that event first. The fixture marks the
 * introduction as done, and the last test takes the mark away.
 */
#include "views/Shell/DesktopShell.h"
#include "platform/SessionInstance.h"
#include "views/Settings/SettingsView.h"
#include "views/Settings/SettingsWindow.h"
#include "views/Shell/MainWindowHost.h"
#include "views/Shell/WindowOpener.h"
#include "views/design/MotionSetting.h"
#include "views/Shell/ShellTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The shell is not a member: each test holds its own as a local, so it is gone before TearDown
// drops the bundle it points into.
class DesktopShellTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        bundle = std::make_unique<StateBundle>(scratch() + QStringLiteral("/state"));
        // Past the first-run introduction, unless a test says otherwise.
        bundle->preferences.setBool(AppState::onboardingCompleteKey, true);
    }
    void TearDown() override
    {
        // The bundle works in the scratch folder of the base fixture, so it is let go before that
        // fixture is torn down.
        bundle.reset();
        FixtureTest::TearDown();
    }

    // Builds a shell that borrows its preferences, access manager and permission coordinator from
    // the bundle. The caller owns the result and must drop it before the bundle.
    std::unique_ptr<DesktopShell> makeShell(bool updatesConfigured)
    {
        DesktopShell::Options options;
        options.preferences = &bundle->preferences;
        options.delegate.preferences = &bundle->preferences;
        options.delegate.accessManager = &bundle->accessManager;
        options.mainWindow.permission = &bundle->coordinator;
        options.updatesConfigured = updatesConfigured;
        // Counts the command and contacts nothing, so a test can tell exactly how many checks were
        // asked for.
        options.startUpdateCheck = [this] { ++checks; };
        return std::make_unique<DesktopShell>(*bundle->state, std::move(options));
    }

    static QStringList menuTitles(QMainWindow& window)
    {
        QStringList titles;
        for (QAction* action : window.menuBar()->actions())
            titles << action->text();
        return titles;
    }

    MotionSetting motion{true};
    std::unique_ptr<StateBundle> bundle;
    int checks = 0;
};

}  // namespace

TEST_F(DesktopShellTest, TheUpdatesMenuExistsOnlyWithAReleaseCheck)
{
    // The shell of the first pass is destroyed before the second is made, though both run on the
    // same state.
    for (const bool configured : {false, true}) {
        const auto shell = makeShell(configured);
        shell->start();
        MainWindowHost* host = shell->mainWindow();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->objectName(), QStringLiteral("main"));
        EXPECT_EQ(host->size(), QSize(1120, 740));
        EXPECT_NE(host->mainWindow(), nullptr) << "the window shows the main window";
        // The menu must be missing from the bar, not just disabled, when no release check is
        // configured.
        EXPECT_EQ(menuTitles(*host).contains(QStringLiteral("Updates")), configured);
        EXPECT_EQ(host->updatesMenu() != nullptr, configured);
        EXPECT_TRUE(menuTitles(*host).contains(QStringLiteral("File")));
        EXPECT_EQ(host->quitAction()->shortcut(), QKeySequence::Quit);
        if (configured) {
            EXPECT_EQ(host->checkForUpdatesAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+U")));
        }
    }
}

TEST_F(DesktopShellTest, CheckForUpdatesShowsTheUpdateSettingsAndStartsOneCheckPerCommand)
{
    const auto shell = makeShell(true);
    shell->start();
    MainWindowHost* host = shell->mainWindow();
    // Starts from another section and a minimized window, so both the change of page and the
    // return of the window can be seen.
    host->mainWindow()->navigate(AppSection::Kind::duplicates);
    host->showMinimized();

    host->checkForUpdatesAction()->trigger();
    flushEvents();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(host->mainWindow()->selectedSection(), AppSection(AppSection::Kind::settings));
    // The cast gives null for any other page, so this also proves that the settings are shown
    // inside the main window.
    auto* settings = qobject_cast<SettingsView*>(host->mainWindow()->page());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->selectedTab(), SettingsTab::about);
    EXPECT_FALSE(bundle->state->showUpdateSettings()) << "the settings page took the request";
    EXPECT_FALSE(host->isMinimized()) << "brought back";

    // The update settings are already open this time. The command must still start a check, taking
    // the count from 1 to 2, and must not open a second window.
    host->checkForUpdatesAction()->trigger();
    flushEvents();
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(shell->mainWindow(), host) << "the same window";
}

TEST_F(DesktopShellTest, AClosedMainWindowIsOpenedAnewOnTheOverview)
{
    const auto shell = makeShell(true);
    shell->start();
    // A QPointer turns null when its object is deleted, which tells a destroyed window from one
    // that is merely hidden.
    QPointer<MainWindowHost> first = shell->mainWindow();
    // Leaves the overview first; otherwise the check at the end could not tell a fresh start from
    // a remembered section.
    first->mainWindow()->navigate(AppSection::Kind::protection);
    first->close();
    flushEvents();
    // Processing events does not by itself guarantee that deferred deletions are carried out, so
    // they are sent explicitly. A null receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // Goes through the shared opener and not the shell, so the shell must have registered itself
    // there.
    WindowOpener::shared().showMainWindow();
    ASSERT_NE(shell->mainWindow(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    EXPECT_EQ(shell->mainWindow()->mainWindow()->selectedSection(), AppSection::overview());
}

TEST_F(DesktopShellTest, AReopenedWindowDoesNotShowTheOutcomeOfAnEarlierClean)
{
    // Closed to the tray after a clean, opened again minutes later: the
    // Overview starts afresh. Results of a scan still waiting stay.
    const struct {
        const char* what;
        ScanState before;
        ScanState after;
    } cases[] = {
        {"cleaned", ScanState::cleaned(), ScanState::idle()},
        {"scanned", ScanState::completed(), ScanState::completed()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shell = makeShell(true);
        shell->start();
        // The state belongs to the bundle and outlives the window, so a finished clean would still
        // be there on reopening unless the shell resets it. A cleaned state becomes idle, and a
        // completed scan is left as it is.
        bundle->state->setScanState(c.before);
        shell->mainWindow()->close();
        flushEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        WindowOpener::shared().showMainWindow();
        ASSERT_NE(shell->mainWindow(), nullptr);
        EXPECT_EQ(bundle->state->scanState(), c.after);
        // Gives the new window time to build its page; without this a result view added late would
        // be missed.
        flushEvents();
        EXPECT_EQ(shell->mainWindow()->findChild<QWidget*>(QStringLiteral("dashboard.cleaned")), nullptr);
    }
}

// A second start of the program, handed over through the session's instance,
// reopens the closed main window.
TEST_F(DesktopShellTest, ALaterStartBringsBackTheMainWindow)
{
    const auto shell = makeShell(true);
    // No connection was opened under this name, so it is a disconnected one and the test needs no
    // running session bus.
    SessionInstance instance(QStringLiteral("com.sorvane.tests"), QDBusConnection(QStringLiteral("no-bus")));
    shell->answerLaterStarts(instance);
    shell->start();
    shell->mainWindow()->close();
    flushEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Establishes that no main window is left, so the one found after Activate() must have been
    // made by it.
    ASSERT_EQ(shell->mainWindow(), nullptr);

    // Called directly, in place of the request a second start would send over the bus.
    instance.Activate();
    ASSERT_NE(shell->mainWindow(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
}

TEST_F(DesktopShellTest, TheSettingsCommandOpensOneSettingsWindow)
{
    const auto shell = makeShell(false);
    shell->start();
    shell->mainWindow()->settingsAction()->trigger();
    QWidget* settings = shell->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_GE(settings->minimumWidth(), 680);
    EXPECT_GE(settings->minimumHeight(), 580);
    auto* window = qobject_cast<SettingsWindow*>(settings);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->view().isStandalone());
    // The first window is still open, so the command must return to it; comparing the pointers
    // shows that no second one was made.
    shell->mainWindow()->settingsAction()->trigger();
    EXPECT_EQ(shell->settingsWindow(), settings);
}

TEST_F(DesktopShellTest, HostMenusCallTheirCommands)
{
    int settings = 0, quits = 0, updates = 0;
    // A host on its own, without a shell, so only the link from each action to its command is
    // tested. With separate counters, an action tied to the wrong command would show as a 0 beside
    // a 2.
    MainWindowHost host(*bundle->state, bundle->preferences,
                        {.openSettings = [&] { ++settings; },
                         .checkForUpdates = [&] { ++updates; },
                         .quit = [&] { ++quits; }},
                        {.mainWindow = {.permission = &bundle->coordinator}});
    host.settingsAction()->trigger();
    host.quitAction()->trigger();
    host.checkForUpdatesAction()->trigger();
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(updates, 1);
}

namespace {

// Before the first-run introduction is done the main window shows it;
// finishing it swaps in the main window's content in the same window.
TEST_F(DesktopShellTest, TheIntroductionShowsUntilItIsDoneThenTheMainWindow)
{
    // Undoes what SetUp stored, so the program counts as not yet introduced.
    bundle->preferences.remove(AppState::onboardingCompleteKey);
    // Built by hand because makeShell passes no services for the introduction.
    DesktopShell::Options options;
    options.preferences = &bundle->preferences;
    options.delegate.preferences = &bundle->preferences;
    options.delegate.accessManager = &bundle->accessManager;
    options.mainWindow.permission = &bundle->coordinator;
    options.onboarding = {.manager = &bundle->accessManager, .workspace = &bundle->workspace, .feedback = &bundle->feedback};
    options.updatesConfigured = false;
    DesktopShell shell(*bundle->state, std::move(options));
    shell.start();
    MainWindowHost* host = shell.mainWindow();
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->onboarding(), nullptr);
    // The host holds one or the other: while the introduction is shown there is no main window
    // content, and afterwards onboarding() is null.
    EXPECT_EQ(host->mainWindow(), nullptr);
    EXPECT_EQ(host->onboarding()->frame()->size(), QSize(OnboardingView::fixedWidth, OnboardingView::fixedHeight));

    // The launch's probe found no access; the user grants it during the
    // introduction. The main window's first appearance asks again, so its
    // banner does not claim that access is off.
    bundle->withoutFullDiskAccess();
    // Changes only what the fake will answer next. The state keeps the earlier result until it
    // asks again, so the access found further down proves that it did.
    bundle->access->granted = true;

    // This one click ends the introduction, which stores the mark and swaps the content.
    QTest::mouseClick(host->onboarding()->findChild<QPushButton*>(QStringLiteral("onboarding.left")), Qt::LeftButton);
    flushEvents();
    EXPECT_TRUE(bundle->preferences.boolValue(AppState::onboardingCompleteKey, false));
    EXPECT_EQ(host->onboarding(), nullptr);
    ASSERT_NE(host->mainWindow(), nullptr);
    // The new content takes the central place in the same host, so the window the user sees is not
    // closed and opened again.
    EXPECT_EQ(host->centralWidget(), host->mainWindow());
    EXPECT_EQ(shell.mainWindow(), host);
    EXPECT_TRUE(bundle->state->hasFullDiskAccess());
    EXPECT_EQ(host->mainWindow()->accessBanner(), nullptr);
    host->close();
}

}  // namespace
