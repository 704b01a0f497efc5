/*
 * Tests the introduction by pressing its real buttons and reading back the page, the texts, the
 * stored flags and the counters of its helpers. The fixture gives the view a real access manager
 * whose reset the test holds open, a counting probe, a fake workspace and a feedback recorder. A
 * test calls make() first, then moves with goTo() and press(). Delays are a few milliseconds where
 * a step has to happen and an hour where it must stay pending. Access is granted by writing a file
 * that the probe can read.
 */
#include "views/Onboarding/OnboardingView.h"

#include "platform/Preferences.h"
#include "platform/SystemFeedback.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "services/FullDiskAccessProbe/FullDiskAccessProbe.h"
#include "support/FakeWorkspace.h"
#include "support/Fixture.h"
#include "support/LayoutOverride.h"
#include "views/Onboarding/OnboardingScenes.h"
#include "views/design/Confetti.h"
#include "views/design/FDADemoView.h"
#include "views/design/MotionSetting.h"

#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Onboarding::Page;

namespace {

// The real manager on the fixture, whose reset the test finishes itself and
// whose registrations it counts.
class HeldResetManager : public FullDiskAccessManager {
public:
    explicit HeldResetManager(Workspace& workspace) : FullDiskAccessManager(Options{.workspace = &workspace}) {}

    QFuture<void> triggerRegistration() override
    {
        // Counted before the real registration runs, so a test compares the number before and
        // after a step while the view still gets the manager's own future.
        ++registrations;
        return FullDiskAccessManager::triggerRegistration();
    }

    QFuture<bool> resetFullDiskAccess() override
    {
        ++resets;
        // The future is handed out started but unfinished, and stays so until the test calls
        // finish(). A second reset replaces the promise, and QPromise cancels the future of a
        // promise destroyed unfinished.
        reset = std::make_unique<QPromise<bool>>();
        reset->start();
        return reset->future();
    }

    int registrations = 0;
    int resets = 0;
    // Null until the first reset is asked for, which is why TearDown() tests it before use.
    std::unique_ptr<QPromise<bool>> reset;
};

// The manager's own probe, counting how often it is asked.
class CountingProbe : public FullDiskAccessProbe {
public:
    explicit CountingProbe(FullDiskAccessManager& manager) : probe_(manager) {}
    QFuture<bool> hasFullDiskAccess() override
    {
        // Counted when the probe is asked, not when it answers. Tests that depend on the answer
        // wait for hasFda() instead.
        ++calls;
        return probe_.hasFullDiskAccess();
    }
    std::atomic<int> calls{0};

private:
    FullDiskAccessManagerProbe probe_;
};

// A button's text as it reads on screen ("&&" shows one "&").
QString shown(const QPushButton* button)
{
    return button->text().replace(QLatin1String("&&"), QLatin1String("&"));
}

// Counts the level-change pulses, and answers a request for a sound with false without playing it.
class RecordingFeedback : public SystemFeedback {
public:
    void performLevelChange() override { ++pulses; }
    bool playSound(const QString&) override { return false; }
    int pulses = 0;
};

class OnboardingViewTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
        // The manager comes before the probe, which is built on a reference to it.
        manager = std::make_unique<HeldResetManager>(workspace);
        probe = std::make_unique<CountingProbe>(*manager);
    }

    void TearDown() override
    {
        // The view goes first because it works with plain pointers to the manager, the probe and
        // the preferences. A reset the test left running is then finished, so that its future does
        // not stay open.
        view.reset();
        if (manager && manager->reset && !manager->reset->future().isFinished())
            manager->reset->finish();
    }

    // Access as the probe sees it: a readable mail folder in the home.
    void grantAccess() { Fixture::writeFile(home() + QStringLiteral("/Library/Mail/V10/index"), 4); }

    // May be called again within one test: the new view starts at the welcome page, while
    // preferences, manager, probe and feedback keep their state and counts. The new view is built
    // before the old one is deleted.
    OnboardingView& make(Onboarding::Timing timing = {})
    {
        view = std::make_unique<OnboardingView>(OnboardingView::Options{.preferences = preferences.get(),
                                                                         .manager = manager.get(),
                                                                         .probe = probe.get(),
                                                                         .workspace = &workspace,
                                                                         .feedback = &feedback,
                                                                         .timing = timing});
        // With this attribute show() makes the widget visible to Qt without putting a window on
        // the screen. press() relies on it, since it demands a visible button.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        // The probe of the first showing has answered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return probe->calls >= 1; }, 10000));
        QCoreApplication::processEvents();
        return *view;
    }

    QPushButton* button(const char* name) const
    {
        return view->findChild<QPushButton*>(QLatin1String(name));
    }
    QPushButton* left() const { return button("onboarding.left"); }
    // The right-hand button on screen: the plain one, or "Start".
    QPushButton* right() const
    {
        QPushButton* plain = button("onboarding.right");
        // The choice rests on visibility alone, so goTo() and the tests can press on without
        // knowing which page uses which button.
        return plain->isVisible() ? plain : button("onboarding.start");
    }

    void press(QPushButton* target)
    {
        // A failed ASSERT in a helper leaves only the helper: the click is skipped, but the
        // calling test goes on.
        ASSERT_TRUE(target->isVisible()) << target->text().toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
    }

    void goTo(Page page)
    {
        // Moves forward only; for a page at or before the current one nothing is pressed. From
        // welcome, goTo(Page::permission) presses twice. To go back, a test presses left().
        while (view->page() < page)
            press(right());
    }

    Onboarding::PermissionScene* permissionScene() const
    {
        // The cast gives null while another page shows, so tests fetch the scene after moving to
        // its page.
        return qobject_cast<Onboarding::PermissionScene*>(view->currentPage());
    }
    Onboarding::ReadyScene* readyScene() const { return qobject_cast<Onboarding::ReadyScene*>(view->currentPage()); }

    // A key that was never stored, or was removed, reads as false.
    bool completeFlag() const { return preferences->boolValue(QLatin1String(Onboarding::completeKey), false); }
    bool confettiFlag() const { return preferences->boolValue(QLatin1String(Onboarding::confettiSeenKey), false); }

    // Motion is reduced for the whole fixture; the test of the moving pages sets up its own
    // MotionSetting over it.
    MotionSetting motion{true};
    FakeWorkspace workspace;
    RecordingFeedback feedback;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<HeldResetManager> manager;
    std::unique_ptr<CountingProbe> probe;
    std::unique_ptr<OnboardingView> view;
};

TEST(OnboardingFlowTest, StepsAreClampedAndAMoveOntoTheSamePageIsNone)
{
    // A step beyond an end stops at that end: mission by 7 gives ready, and permission by -9 gives
    // welcome. If the page reached is the one started from, the result is none, as for ready by 1
    // or mission by 0.
    const struct {
        Page from;
        int step;
        std::optional<Page> to;
    } cases[] = {
        {Page::welcome, -1, std::nullopt},  {Page::welcome, 1, Page::mission},   {Page::mission, -1, Page::welcome},
        {Page::permission, 1, Page::ready}, {Page::ready, 1, std::nullopt},      {Page::ready, -1, Page::permission},
        {Page::mission, 7, Page::ready},    {Page::permission, -9, Page::welcome}, {Page::mission, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Onboarding::stepTarget(c.from, c.step), c.to)
            << "from " << int(c.from) << " by " << c.step;

    // Raw numbers are not clamped as steps are. The first and last valid values, 0 and 3, give a
    // page, and their outer neighbours -1 and 4 give none.
    EXPECT_EQ(Onboarding::pageFromRaw(0), Page::welcome);
    EXPECT_EQ(Onboarding::pageFromRaw(3), Page::ready);
    EXPECT_EQ(Onboarding::pageFromRaw(-1), std::nullopt);
    EXPECT_EQ(Onboarding::pageFromRaw(4), std::nullopt);
}

TEST_F(OnboardingViewTest, TheButtonsOfEachPageLeadWhereTheTableSays)
{
    // Each row: the presses from the welcome page ("L" the left button, "R"
    // the right one), then the page shown, or none once finished.
    const struct {
        const char* presses;
        std::optional<Page> shown;
    } cases[] = {
        {"", Page::welcome},       {"L", std::nullopt},          {"R", Page::mission},
        {"RL", Page::welcome},     {"RR", Page::permission},     {"RRL", Page::mission},
        {"RRR", Page::ready},      {"RRRL", Page::permission},   {"RRRR", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presses);
        // The preferences outlive each row's view. Without this, the flag stored by the finishing
        // row "L" would still be set in row "R", which expects it to be false.
        preferences->remove(QLatin1String(Onboarding::completeKey));
        make();
        // Attached to this row's view after it is made, so the count starts at zero for each row.
        QSignalSpy completed(view.get(), &OnboardingView::completed);
        // Row "RRRL" goes right to mission, permission and ready, then left to permission. The
        // empty row presses nothing and checks the starting page.
        for (const char* p = c.presses; *p; ++p)
            press(*p == 'L' ? left() : right());
        if (c.shown) {
            EXPECT_EQ(view->page(), *c.shown);
            EXPECT_EQ(completed.count(), 0);
            EXPECT_FALSE(completeFlag());
        } else {
            // Skipping from the first page and starting from the last must end alike: one signal
            // and the stored flag.
            EXPECT_EQ(completed.count(), 1);
            EXPECT_TRUE(completeFlag());
        }
    }
}

TEST_F(OnboardingViewTest, EachPageLabelsItsTwoButtons)
{
    make();
    const struct {
        Page page;
        const char* left;
        const char* right;
    } cases[] = {
        {Page::welcome, "Skip", "Next"},
        {Page::mission, "Back", "Next"},
        {Page::permission, "Back", "Continue"},
        {Page::ready, "Back", "Start"},
    };
    // One view serves all the rows, so they must stand in page order: goTo() cannot go back.
    for (const auto& c : cases) {
        goTo(c.page);
        EXPECT_EQ(left()->text(), QLatin1String(c.left));
        EXPECT_EQ(right()->text(), QLatin1String(c.right));
    }
}

TEST_F(OnboardingViewTest, AccessIsPolledOnlyWhileThePermissionPageShows)
{
    make({.pollInterval = 5ms});
    const int atStart = probe->calls;
    EXPECT_FALSE(view->isPolling());
    // At one poll every 5 ms, a timer running by mistake would have time for about twelve calls in
    // these 60 ms.
    QTest::qWait(60);
    EXPECT_EQ(probe->calls, atStart) << "the welcome page probed";

    goTo(Page::permission);
    EXPECT_TRUE(view->isPolling());
    // A single call could come from entering the page; three more show that the asking repeats.
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe->calls >= atStart + 3; }, 10000));

    press(left());
    EXPECT_EQ(view->page(), Page::mission);
    EXPECT_FALSE(view->isPolling());
    // Events already queued are handled before the count is read, so a late call from the
    // permission page is not blamed on the mission page.
    QCoreApplication::processEvents();
    const int afterLeaving = probe->calls;
    QTest::qWait(60);
    EXPECT_EQ(probe->calls, afterLeaving) << "the mission page probed";
}

TEST_F(OnboardingViewTest, AGrantSeenOnThePermissionPageMovesOnToTheReadyPageWithAccess)
{
    grantAccess();
    // Access is there before the view is built, so the first probe finds it. The confetti gives a
    // pulse of its own, and its delay of an hour keeps that out of the counts below.
    make({.pollInterval = 5ms, .autoAdvanceDelay = 5ms, .confettiDelay = 1h});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFda(); }, 10000));
    // Seen when shown, but the welcome page never moves by itself.
    EXPECT_TRUE(view->hasFda());
    // The first sight of access gives one pulse. The number must still be one after the permission
    // page has polled and moved on.
    EXPECT_EQ(feedback.pulses, 1);
    EXPECT_FALSE(view->isAutoAdvanceScheduled());
    EXPECT_EQ(view->page(), Page::welcome);

    goTo(Page::permission);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->page() == Page::ready; }, 10000));
    ASSERT_NE(readyScene(), nullptr);
    EXPECT_EQ(readyScene()->title(), QStringLiteral("You're ready"));
    EXPECT_EQ(readyScene()->line(), QStringLiteral("Hit Start to open the Overview, where you can run your first Smart Scan."));
    EXPECT_FALSE(view->isPolling());
    EXPECT_EQ(feedback.pulses, 1) << "access held all along is no new grant";

    // Back to the permission page while access is held: forward again.
    press(left());
    EXPECT_EQ(view->page(), Page::permission);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->page() == Page::ready; }, 10000));
}

TEST_F(OnboardingViewTest, BackCancelsTheStepPendingAfterAGrant)
{
    grantAccess();
    // With an hour to go, the step is surely still pending when the left button is pressed; a
    // short delay could reach the ready page first.
    make({.pollInterval = 5ms, .autoAdvanceDelay = 1h});
    goTo(Page::permission);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isAutoAdvanceScheduled(); }, 10000));
    EXPECT_EQ(view->page(), Page::permission);

    press(left());
    EXPECT_EQ(view->page(), Page::mission);
    EXPECT_FALSE(view->isAutoAdvanceScheduled());
}

TEST_F(OnboardingViewTest, ThePermissionPageShowsTheTextsOfTheAccessState)
{
    // The hour before the automatic step keeps the permission page in place after the grant, so
    // its granted texts can be read. The short revealDelay lets the file manager part happen
    // within the test.
    make({.pollInterval = 5ms, .autoAdvanceDelay = 1h, .revealDelay = 1ms});
    goTo(Page::permission);
    Onboarding::PermissionScene* scene = permissionScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->title(), QStringLiteral("One permission, then we're done"));
    EXPECT_EQ(shown(scene->settingsButton()), QStringLiteral("Open Settings & reveal Sorvane"));
    EXPECT_TRUE(scene->settingsButton()->isVisible());
    EXPECT_EQ(scene->findChild<QPushButton*>(QStringLiteral("revealAgain"))->isVisible(), false);

    // Opening the settings: the button reads "Reopen Settings", the two links
    // replace the hint, and the program is shown in the file manager.
    press(scene->settingsButton());
    EXPECT_EQ(workspace.settingsOpened, 1);
    EXPECT_EQ(shown(scene->settingsButton()), QStringLiteral("Reopen Settings"));
    EXPECT_TRUE(scene->findChild<QPushButton*>(QStringLiteral("revealAgain"))->isVisible());
    EXPECT_TRUE(scene->findChild<QPushButton*>(QStringLiteral("resetPermissions"))->isVisible());
    // The settings open during the press, but the program is revealed only after revealDelay, so
    // this has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return workspace.revealed.size() == 1; }, 10000));

    // Kept for the whole onboarding: a later visit shows the same.
    press(left());
    goTo(Page::permission);
    EXPECT_EQ(shown(permissionScene()->settingsButton()), QStringLiteral("Reopen Settings"));

    // A grant seen by the poll swaps in the granted texts.
    grantAccess();
    // The page is already showing when the file appears, so only a later poll can notice it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFda(); }, 10000));
    EXPECT_EQ(permissionScene()->title(), QStringLiteral("Permission granted"));
    EXPECT_FALSE(permissionScene()->settingsButton()->isVisible());
    EXPECT_EQ(feedback.pulses, 1);
}

TEST_F(OnboardingViewTest, OnTheDesktopThePermissionPageShowsItsGrantedFaceWithoutAsking)
{
    // Set before make(), so that the view is built under the desktop layout, and kept until the
    // test ends.
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    make({.pollInterval = 5ms, .autoAdvanceDelay = 1h, .revealDelay = 1ms});
    // grantAccess() is not called here: under this layout access must be reported without the mail
    // folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFda(); }, 10000));
    goTo(Page::permission);
    Onboarding::PermissionScene* scene = permissionScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->title(), QStringLiteral("No permission needed"));
    EXPECT_EQ(scene->explanation(),
              QStringLiteral("This system asks for no separate permission: Sorvane can reach the places it cleans."));
    EXPECT_FALSE(scene->settingsButton()->isVisible());
    // No picture of the other system's permission list.
    auto* demo = scene->findChild<Design::FDADemoView*>();
    ASSERT_NE(demo, nullptr);
    EXPECT_FALSE(demo->isVisible());
    EXPECT_EQ(workspace.settingsOpened, 0);
    // The automatic step is an hour away, so it is the button that leads on.
    goTo(Page::ready);
    EXPECT_EQ(readyScene()->title(), QStringLiteral("You're ready"));
}

TEST_F(OnboardingViewTest, ContinuingWithoutAccessShowsTheReadyPageWithoutAccess)
{
    make();
    goTo(Page::ready);
    ASSERT_NE(readyScene(), nullptr);
    EXPECT_EQ(readyScene()->title(), QStringLiteral("Ready when you are"));
    EXPECT_EQ(readyScene()->line(), QStringLiteral("Some features will be limited without Full Disk Access. You can "
                                                   "grant it later in Settings."));
    // Missing access does not block the way out: the last button must finish the onboarding just
    // as it does with access.
    QSignalSpy completed(view.get(), &OnboardingView::completed);
    press(right());
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(completeFlag());
}

TEST_F(OnboardingViewTest, ResettingPermissionsReturnsAtOnceAndRegistersOnceTheResetEnds)
{
    make();
    goTo(Page::permission);
    press(permissionScene()->settingsButton());
    // Read after the settings were opened, which had to come first because the reset link shows
    // only then. Registrations made up to here are thus left out of the comparison.
    const int registered = manager->registrations;

    // The reset is still running when the press returns.
    press(permissionScene()->findChild<QPushButton*>(QStringLiteral("resetPermissions")));
    EXPECT_EQ(manager->resets, 1);
    // Gives a registration that wrongly did not wait for the reset the chance to run and be
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(manager->registrations, registered);

    // The reset reports false, and the registration must follow all the same: it waits for the end
    // of the reset, not for its success.
    manager->reset->addResult(false);
    manager->reset->finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->registrations == registered + 1; }, 10000));
    EXPECT_EQ(view->page(), Page::permission);
}

TEST_F(OnboardingViewTest, ConfettiIsMarkedSeenOnlyWhenTheReadyPageStays)
{
    // Left at once: nothing is marked, and the next visit tries again.
    make({.confettiDelay = 1h});
    // The delay of an hour leaves the confetti pending, so leaving the page has something to
    // cancel.
    goTo(Page::ready);
    ASSERT_NE(readyScene()->confetti(), nullptr);
    EXPECT_TRUE(readyScene()->isConfettiPending());
    press(left());
    EXPECT_FALSE(confettiFlag());
    goTo(Page::ready);
    EXPECT_TRUE(readyScene()->isConfettiPending());

    // Staying: the confetti fires once and is marked seen.
    make({.confettiDelay = 1ms});
    // This is a second view on the same preferences. It still gets its confetti because the first
    // view stored no flag.
    goTo(Page::ready);
    Design::ConfettiView* confetti = readyScene()->confetti();
    ASSERT_NE(confetti, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confettiFlag(); }, 10000));
    EXPECT_FALSE(readyScene()->isConfettiPending());
    // The recorder is shared by both views, so a single pulse also shows that the first one never
    // fired.
    EXPECT_EQ(feedback.pulses, 1);

    // Seen: later visits have no confetti layer and schedule nothing.
    press(left());
    goTo(Page::ready);
    // The flag is read anew on a later visit: the scene then has no layer at all, not merely an
    // idle one.
    EXPECT_EQ(readyScene()->confetti(), nullptr);
    EXPECT_FALSE(readyScene()->isConfettiPending());
}

TEST_F(OnboardingViewTest, KeepsItsFrameAtTheFixedSizeCentredInAnyRoom)
{
    make();
    EXPECT_EQ(view->size(), QSize(680, 560));
    EXPECT_EQ(view->frame()->geometry(), QRect(0, 0, 680, 560));

    // In a larger window the backdrop fills it and the frame stays in the middle.
    view->resize(1120, 720);
    QCoreApplication::processEvents();
    // The spare room is halved on each side: (1120 - 680) / 2 = 220 and (720 - 560) / 2 = 80.
    EXPECT_EQ(view->frame()->geometry(), QRect(220, 80, 680, 560));
    EXPECT_EQ(view->minimumSizeHint(), QSize(680, 560));
}

}  // namespace

namespace {

// Counts Qt's warnings that a painter could not paint.
class PainterWarnings {
public:
    // The handler is global to the program, so the old one is kept and put back by the destructor.
    // Only one object may live at a time: a second would save handle() as its predecessor, and
    // handle() would then call itself without end.
    PainterWarnings() { previous_ = qInstallMessageHandler(&PainterWarnings::handle); }
    ~PainterWarnings() { qInstallMessageHandler(previous_); }
    static int count() { return seen; }

private:
    // Static because Qt takes a plain function pointer, which also makes the state below static.
    // Painter warnings are counted and not passed on; other messages go to the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.startsWith(QLatin1String("QPainter::")))
            ++seen;
        else if (previous_)
            previous_(type, context, message);
    }
    // Never set back to zero, so a user compares the count before and after.
    static inline int seen = 0;
    static inline QtMessageHandler previous_ = nullptr;
};

}  // namespace

TEST_F(OnboardingViewTest, PagesMoveInWithoutAPainterThatCannotPaint)
{
    // With motion, every page's parts fade in by themselves while the page
    // slides in; drawn in every frame, nothing the page paints may fail.
    const MotionSetting moving(false);
    make();
    // Taken once the view is up; only what is painted during the page changes below counts.
    const int before = PainterWarnings::count();
    const PainterWarnings warnings;
    // Three presses lead from welcome to ready. After each, twenty grabs with 16 ms between them
    // follow the page for at least 320 ms, and grab() paints the view even though no window is on
    // screen.
    for (int step = 0; step < 3; ++step) {
        press(right());
        for (int frame = 0; frame < 20; ++frame) {
            (void)view->grab();
            QTest::qWait(16);
        }
    }
    EXPECT_EQ(view->page(), Page::ready);
    EXPECT_EQ(PainterWarnings::count() - before, 0);
}
