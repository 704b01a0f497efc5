/*
 * Checks the permission sheet from request to close, using a real coordinator and manager over a
 * fixture home folder. A test calls start, opens a request, changes access by writing or removing
 * a file, and clicks buttons by object name. The coordinator polls for the change, the sheet turns
 * its face, and the retry callback runs or is dropped. Outcomes are read from the sheet's text,
 * the coordinator's state and the shared retry counter. Because much of this happens on timers,
 * the tests wait on conditions and use long or short delays to decide which timer can fire.
 */
#include "views/Shell/PermissionSheet.h"

#include "platform/SystemFeedback.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "support/FakeWorkspace.h"
#include "support/Fixture.h"
#include "support/LayoutOverride.h"
#include "views/design/AppBundleDragHandle.h"
#include "views/design/MotionSetting.h"

#include <QDir>
#include <QLabel>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QAbstractButton>
#include <QTest>
#include <QToolButton>

#include <memory>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Context = PermissionCoordinator::PromptContext;
using Presentation = PermissionCoordinator::Presentation;

namespace {

// Counts level-change pulses so a test can check that a grant gave exactly one. Sounds are refused
// by returning false.
class RecordingFeedback : public SystemFeedback {
public:
    void performLevelChange() override { ++pulses; }
    bool playSound(const QString&) override { return false; }
    int pulses = 0;
};

// Shared setup for the sheet tests. The coordinator and window stay empty until start runs,
// because the tests need different delays.
class PermissionSheetTest : public FixtureTest {
protected:
    void SetUp() override { FixtureTest::SetUp(); }

    // The window goes first because the sheets inside it were built on a reference to the
    // coordinator.
    void TearDown() override
    {
        window.reset();
        coordinator.reset();
    }

    // The coordinator over the real manager on the fixture, and a window
    // that shows its sheet.
    void start(std::chrono::milliseconds handOver = 1h, std::chrono::milliseconds retryCheck = 200ms)
    {
        // Polling every 5 ms makes a grant show up quickly. The hand-over default of one hour
        // means the delayed close can't fire within a test, so a granted sheet stays open for
        // inspection unless the test passes a shorter delay.
        coordinator = std::make_unique<PermissionCoordinator>(PermissionCoordinator::Options{
            .manager = &manager,
            .workspace = &workspace,
            .feedback = &feedback,
            .timing = {.pollInterval = 5ms, .grantHandOverDelay = handOver, .revealDelay = 1ms,
                       .settingsAfterResetDelay = 1ms}});
        window = std::make_unique<QWidget>();
        // The window counts as visible to Qt without appearing on the desktop. Without a shown
        // parent, isVisible would be false for the sheets and their buttons.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(900, 700);
        window->show();
        PermissionSheet::attach(window.get(), *coordinator, Presentation::mainWindow,
                                {.manager = &manager, .retryCheckDelay = retryCheck});
    }

    // Opens a request and waits for its sheet.
    PermissionSheet* request(const Context& context, const QStringList& paths = {})
    {
        // The callback adds to the shared counter, so a test can tell whether and how often the
        // work was retried. A sheet still visible from an earlier request would satisfy the wait
        // at once, which is why looping tests first wait for it to go. On a timeout the test is
        // marked as failed and null is returned.
        coordinator->requestAccess(context, Presentation::mainWindow, paths, [this] { ++retries; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet() != nullptr; }, 10000));
        return sheet();
    }

    // The sheet on screen, if any.
    PermissionSheet* sheet() const
    {
        // Looks at visibility and not mere existence, so a child that is hidden or not yet shown
        // is passed over.
        for (PermissionSheet* candidate : window->findChildren<PermissionSheet*>())
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }

    // Access in these tests depends on this file in the fixture's home. Nothing is told to the
    // coordinator directly; it has to find the change by polling or by a retry press.
    void grant() { Fixture::writeFile(home() + QStringLiteral("/Library/Mail/V10/index"), 4); }
    // Removes the whole folder, which takes the access away again. Calling it when the folder
    // doesn't exist is harmless, so a loop can begin with it.
    void revoke() { QDir(home() + QStringLiteral("/Library/Mail")).removeRecursively(); }

    // Clicks a button found by object name, after checking that it exists and is visible, so a
    // click can't pass unnoticed on a hidden control. The assertions leave only this helper: after
    // a failure the test is marked as failed but its next line still runs.
    static void press(QWidget* sheet, const char* name)
    {
        auto* button = sheet->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Motion is reduced before anything else is built. The manager below points at the workspace,
    // so the workspace must be declared ahead of it, and both outlive the coordinator declared
    // later.
    MotionSetting motion{true};
    FakeWorkspace workspace;
    FullDiskAccessManager manager{FullDiskAccessManager::Options{.workspace = &workspace}};
    RecordingFeedback feedback;
    std::unique_ptr<PermissionCoordinator> coordinator;
    std::unique_ptr<QWidget> window;
    int retries = 0;
};

// Runs five requests one after another on the same coordinator, skipping each sheet before the
// next opens.
TEST_F(PermissionSheetTest, TheHeadlineFollowsTheContext)
{
    start();
    // Zero counts are kept in the wording and not hidden. The name with markup must come back
    // character for character in the headline.
    const struct {
        Context context;
        const char* headline;
    } cases[] = {
        {Context::general(), "Grant Full Disk Access"},
        {Context::cleanup(3), "3 item(s) need Full Disk Access"},
        {Context::cleanup(0), "0 item(s) need Full Disk Access"},
        {Context::uninstall(QStringLiteral("Notes"), 2), "Uninstalling Notes: 2 file(s) need Full Disk Access"},
        {Context::uninstall(QStringLiteral("<b>Notes</b>"), 0),
         "Uninstalling <b>Notes</b>: 0 file(s) need Full Disk Access"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline);
        PermissionSheet* shown = request(c.context);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->headline(), QString::fromUtf8(c.headline));
        EXPECT_EQ(shown->subtitle(), QStringLiteral("1-tap setup. We'll detect the change automatically."));
        EXPECT_FALSE(shown->showsGrantedFace());
        // No paths: no blocked-path group, whatever the context.
        EXPECT_TRUE(shown->blockedLines().isEmpty());
        EXPECT_FALSE(shown->findChild<QAbstractButton*>(QStringLiteral("permissionSheet.blocked"))->isVisible());
        press(shown, "permissionSheet.skip");
        // The next request must not find this sheet still visible, or it would check the wrong
        // headline.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() == nullptr; }, 10000));
    }
    // Skipping ends a request without running its callback, so five skipped requests leave the
    // counter at zero.
    EXPECT_EQ(retries, 0);
}

// Covers both sides of the limit: six paths give six lines and no remainder, seven give six lines
// plus "+ 1 more", and twenty give six plus "+ 14 more".
TEST_F(PermissionSheetTest, TheBlockedListShowsSixPathsAndCountsTheRest)
{
    start();
    const struct {
        int count;
        const char* label;
        const char* more;  // the last line, or none
    } cases[] = {
        {1, "1 blocked path(s)", nullptr},
        {6, "6 blocked path(s)", nullptr},
        {7, "7 blocked path(s)", "+ 1 more"},
        {20, "20 blocked path(s)", "+ 14 more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QStringList paths;
        for (int index = 0; index < c.count; ++index)
            paths.append(QStringLiteral("/Users/me/Library/Caches/item-%1").arg(index));
        PermissionSheet* shown = request(Context::cleanup(c.count), paths);
        ASSERT_NE(shown, nullptr);
        auto* toggle = shown->findChild<QAbstractButton*>(QStringLiteral("permissionSheet.blocked"));
        EXPECT_EQ(toggle->text(), QLatin1String(c.label));
        EXPECT_FALSE(toggle->isChecked()) << "the list starts closed";

        // With fewer than six paths mid returns what there is, so one path gives one expected
        // line.
        QStringList expected = paths.mid(0, 6);
        if (c.more)
            expected.append(QLatin1String(c.more));
        // The lines are read while the list is still closed, so the text must be there before the
        // user opens it.
        EXPECT_EQ(shown->blockedLines(), expected);
        press(shown, "permissionSheet.skip");
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() == nullptr; }, 10000));
    }
}

TEST_F(PermissionSheetTest, ALongPathIsShortenedInTheMiddle)
{
    start();
    // The path has 318 characters: 10 in front, 300 of filler and 8 at the end. Both ends must
    // survive the shortening, since they tell where the file is and what it's called.
    const QString path = QStringLiteral("/Users/me/") + QString(300, QLatin1Char('d')) + QStringLiteral("/last.db");
    PermissionSheet* shown = request(Context::cleanup(1), {path});
    press(shown, "permissionSheet.blocked");
    // Lets posted layout work finish after the list opens, before its text is read.
    QCoreApplication::processEvents();
    const QStringList lines = shown->blockedLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QChar(0x2026))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("/Users/"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("last.db"))) << lines[0].toStdString();
}

TEST_F(PermissionSheetTest, AGrantShowsTheGrantedFaceThenClosesAndRetriesOnceAfterTheDelay)
{
    // One second is long enough to measure, where the default hour would outlast the wait below.
    start(1000ms);
    QElapsedTimer sinceGrant;
    bool grantedFaceShown = false;
    // Starting at -1 separates "the handler never ran" from "no retry had happened yet", which is
    // 0.
    int retriesAtGrant = -1;
    qint64 waited = -1;
    // Calls the coordinator directly because the callback must also record how long after the
    // grant it ran, which the request helper can't do.
    coordinator->requestAccess(Context::cleanup(1), Presentation::mainWindow, {QStringLiteral("/a")}, [&] {
        ++retries;
        waited = sinceGrant.elapsed();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() != nullptr; }, 10000));
    PermissionSheet* shown = sheet();
    // Connected after the sheet, so the sheet has turned its face already.
    QObject::connect(coordinator.get(), &PermissionCoordinator::hasFullDiskAccessChanged, shown, [&] {
        // The signal reports changes of access, so only the change to granted starts the clock.
        if (!coordinator->hasFullDiskAccess())
            return;
        sinceGrant.start();
        grantedFaceShown = shown->showsGrantedFace();
        retriesAtGrant = retries;
    });

    grant();
    ASSERT_TRUE(QTest::qWaitFor([&] { return retries > 0; }, 10000));
    EXPECT_TRUE(grantedFaceShown);
    EXPECT_EQ(retriesAtGrant, 0);
    // Coarse timers may fire up to 5 % early, and the clock here starts
    // after the sheet's own.
    EXPECT_GE(waited, 900) << "the hand-over waited its second";
    EXPECT_FALSE(coordinator->isRequesting());
    EXPECT_EQ(sheet(), nullptr);

    // Gives a second retry time to appear: 50 ms is about ten polling intervals, and the count
    // must still be one.
    QTest::qWait(50);
    EXPECT_EQ(retries, 1);
}

// With the hand-over an hour away the granted face stays up, so its text and buttons can be
// checked. Skip remains visible, which leaves a way to cancel the waiting retry.
TEST_F(PermissionSheetTest, TheGrantedFaceReplacesTheRequestFace)
{
    start();
    PermissionSheet* shown = request(Context::general());
    grant();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->showsGrantedFace(); }, 10000));
    EXPECT_EQ(shown->subtitle(), QStringLiteral("Access granted. Retrying…"));
    EXPECT_FALSE(shown->findChild<QPushButton*>(QStringLiteral("permissionSheet.retry"))->isVisible());
    EXPECT_FALSE(shown->findChild<QPushButton*>(QStringLiteral("permissionSheet.openSettings"))->isVisible());
    EXPECT_TRUE(shown->findChild<QPushButton*>(QStringLiteral("permissionSheet.skip"))->isVisible());
    EXPECT_EQ(feedback.pulses, 1);
}

// A grant alone doesn't commit to the retry. Skipping while the hand-over is still pending must
// end the request at once and drop the callback.
TEST_F(PermissionSheetTest, SkippingDuringTheCloseDelayRunsNoRetry)
{
    start(1h);
    PermissionSheet* shown = request(Context::cleanup(1), {QStringLiteral("/a")});
    grant();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->showsGrantedFace(); }, 10000));
    press(shown, "permissionSheet.skip");
    EXPECT_FALSE(coordinator->isRequesting());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet() == nullptr; }, 10000));
    EXPECT_EQ(retries, 0);
}

TEST_F(PermissionSheetTest, IGrantedItWithACloseAlreadyPendingRetriesOnce)
{
    // The retry press finds the grant itself: its probe starts the delayed
    // close, and its own look a little later ends the request first.
    start(1h, 2s);
    PermissionSheet* shown = request(Context::cleanup(1), {QStringLiteral("/a")});
    // Records access changes, to show later that the grant was noticed as well as the retry run.
    QSignalSpy granted(coordinator.get(), &PermissionCoordinator::hasFullDiskAccessChanged);
    grant();
    press(shown, "permissionSheet.retry");
    // The press doesn't settle the matter at once: the sheet's own check is due two seconds later,
    // and until then it counts as pending.
    EXPECT_TRUE(shown->isRetryCheckPending());
    // The hand-over is an hour away, so a retry within this wait can only come from the sheet's
    // check. The limit is doubled because that check alone takes two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return retries > 0; }, 20000));
    EXPECT_GE(granted.count(), 1);
    EXPECT_FALSE(coordinator->isRequesting());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet() == nullptr; }, 10000));
    // Time for the pending hand-over to show itself if ending the request hadn't cancelled it; the
    // retry must not run twice.
    QTest::qWait(50);
    EXPECT_EQ(retries, 1);
}

// No file is written here, so the check after the press finds no access. The request, the sheet
// and its request face must then stay as they were, with no retry.
TEST_F(PermissionSheetTest, IGrantedItWithoutAccessKeepsTheSheetOpen)
{
    start(1h, 1ms);
    PermissionSheet* shown = request(Context::general());
    press(shown, "permissionSheet.retry");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->isRetryCheckPending(); }, 10000));
    // Lets a close that was posted by the check take effect, so the assertions below would see it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(coordinator->isRequesting());
    EXPECT_EQ(sheet(), shown);
    EXPECT_FALSE(shown->showsGrantedFace());
    EXPECT_EQ(retries, 0);
}

TEST_F(PermissionSheetTest, ClosingTheSheetOrItsWindowEndsTheRequestWithoutTheRetry)
{
    enum class Close { escape, window };
    // Escape closes just the sheet, while the other cases close the window around it. The last
    // case does so after a grant, when a retry is already due in an hour.
    const struct {
        const char* name;
        bool duringTheCloseDelay;
        Close close;
    } cases[] = {
        {"Escape", false, Close::escape},
        {"the window closes", false, Close::window},
        {"the window closes during the close delay", true, Close::window},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass begins without access and with the counter at zero, so the result doesn't
        // depend on the order of the cases.
        revoke();
        retries = 0;
        start(1h);
        PermissionSheet* shown = request(Context::cleanup(1), {QStringLiteral("/a")});
        ASSERT_NE(shown, nullptr);
        if (c.duringTheCloseDelay) {
            grant();
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown->showsGrantedFace(); }, 10000));
        }
        if (c.close == Close::escape)
            QTest::keyClick(shown, Qt::Key_Escape);
        else
            window->close();
        // Checked without waiting: the request must end within the close itself. Only the sheet's
        // disappearance gets time.
        EXPECT_FALSE(coordinator->isRequesting());
        EXPECT_TRUE(coordinator->failedItemPaths().isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet() == nullptr; }, 10000));
        EXPECT_EQ(retries, 0);
    }
}

TEST_F(PermissionSheetTest, ARequestOpenedByTheRetrySurvivesTheOldSheetClosing)
{
    start(1ms);
    PermissionSheet* first = request(Context::cleanup(1), {QStringLiteral("/a")});
    QPointer<PermissionSheet> old(first);
    // Replaces the request opened just above before any grant, so that request's callback is
    // dropped and the counter reaches 1, not 2. This callback then opens a third request from
    // inside the hand-over of the second, just when the second sheet is closing.
    coordinator->requestAccess(Context::cleanup(1), Presentation::mainWindow, {QStringLiteral("/a")}, [this] {
        ++retries;
        // The retry fails again and asks anew.
        revoke();
        // Access has been revoked just before, so this request can't be granted by the file still
        // lying there, and its own callback stays unrun.
        coordinator->requestAccess(Context::cleanup(5), Presentation::mainWindow, {QStringLiteral("/b")},
                                   [this] { ++retries; });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() != nullptr; }, 10000));
    grant();
    ASSERT_TRUE(QTest::qWaitFor([&] { return retries == 1 && coordinator->isRequesting(); }, 10000));
    // The number tells the sheets apart: the earlier headlines begin with "1 ", the new one with
    // "5 ".
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() && sheet()->headline().startsWith(QLatin1String("5 ")); },
                                10000));
    // Leaves time for a late close of the earlier sheet, which must not end the new request or
    // clear its path.
    QTest::qWait(50);
    EXPECT_TRUE(coordinator->isRequesting());
    EXPECT_EQ(coordinator->failedItemPaths(), QStringList{QStringLiteral("/b")});
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(window->findChildren<PermissionSheet*>().size(), 1) << "the old sheets are gone";
    EXPECT_EQ(retries, 1);
}

TEST_F(PermissionSheetTest, ANewRequestWhileTheSheetIsOpenReplacesItsSheetAndDropsTheOldRetry)
{
    start(1ms);
    PermissionSheet* first = request(Context::cleanup(1), {QStringLiteral("/a")});
    QPointer<PermissionSheet> old(first);
    // A counter of its own for the second request, so a callback run for the wrong request shows
    // up in the other count.
    int newer = 0;
    coordinator->requestAccess(Context::cleanup(2), Presentation::mainWindow,
                               {QStringLiteral("/b"), QStringLiteral("/c")}, [&] { ++newer; });
    // The sheet may be deleted already or only hidden. The guarded pointer turns null on deletion,
    // so both cases pass without touching a dead object.
    EXPECT_FALSE(old && old->isVisible()) << "the old sheet closed with its request";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() != nullptr; }, 10000));
    EXPECT_EQ(sheet()->headline(), QStringLiteral("2 item(s) need Full Disk Access"));

    grant();
    ASSERT_TRUE(QTest::qWaitFor([&] { return newer == 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet() == nullptr; }, 10000));
    // After the close, a late callback from either request would still change a counter within
    // this time.
    QTest::qWait(50);
    EXPECT_EQ(newer, 1);
    EXPECT_EQ(retries, 0);
    EXPECT_FALSE(coordinator->isRequesting());
}

TEST_F(PermissionSheetTest, TheHelpLinkTogglesThePanelWhichStartsClosedOnEveryRequest)
{
    start();
    PermissionSheet* shown = request(Context::general());
    auto* help = shown->findChild<QPushButton*>(QStringLiteral("permissionSheet.help"));
    EXPECT_EQ(help->text(), QStringLiteral("Sorvane not in the list?"));
    // The reveal button belongs to the help panel, so its visibility shows whether the panel is
    // open.
    EXPECT_FALSE(shown->findChild<QPushButton*>(QStringLiteral("permissionSheet.reveal"))->isVisible());
    press(shown, "permissionSheet.help");
    EXPECT_EQ(help->text(), QStringLiteral("Hide help"));
    // The helper insists on a visible button, so this click also proves that the panel opened.
    press(shown, "permissionSheet.reveal");
    EXPECT_EQ(workspace.revealed.size(), 1);

    press(shown, "permissionSheet.skip");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() == nullptr; }, 10000));
    // The first sheet was closed with its panel open; the new one must not inherit that state.
    PermissionSheet* again = request(Context::general());
    EXPECT_EQ(again->findChild<QPushButton*>(QStringLiteral("permissionSheet.help"))->text(),
              QStringLiteral("Sorvane not in the list?"));
    EXPECT_FALSE(again->findChild<QPushButton*>(QStringLiteral("permissionSheet.reveal"))->isVisible());
}

TEST_F(PermissionSheetTest, OpenSettingsAsksForTheSettingsPageAndThenRevealsTheProgram)
{
    start();
    PermissionSheet* shown = request(Context::general());
    press(shown, "permissionSheet.openSettings");
    // The settings page is asked for within the click, so no wait is needed. The reveal follows
    // after the 1 ms reveal delay, which is why the next check waits. Neither step ends the
    // request.
    EXPECT_EQ(workspace.settingsOpened, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return workspace.revealed.size() == 1; }, 10000));
    EXPECT_TRUE(coordinator->isRequesting());
}

TEST_F(PermissionSheetTest, ARequestForTheOtherWindowOpensNoSheetHere)
{
    start();
    coordinator->requestAccess(Context::general(), Presentation::settingsWindow, {}, [this] { ++retries; });
    // Shows that the request is really open, so the missing sheet comes from its presentation and
    // not from a request that never started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRequesting(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet(), nullptr);
}

// The desktop asks for no such permission: a sheet made there says so and
// shows none of the other system's steps, picture, settings or blocked
// paths; its retry runs the work again at once.
TEST_F(PermissionSheetTest, OnTheDesktopTheSheetSaysNoPermissionIsNeeded)
{
    start();
    // A request still open, as the sheet would meet it.
    coordinator->requestAccess(Context::cleanup(2), Presentation::settingsWindow,
                               {QStringLiteral("/home/me/.cache/a"), QStringLiteral("/home/me/.cache/b")},
                               [this] { ++retries; });
    // The request is addressed to the settings window, so the main window opens no sheet of its
    // own beside the one built here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRequesting(); }, 10000));
    std::unique_ptr<PermissionSheet> shown;
    {
        // The override covers only the construction. The checks below run after it has ended, so
        // the sheet must have taken its layout when it was made.
        const LayoutOverride desktop(PlatformLayout::Kind::desktop);
        shown = std::make_unique<PermissionSheet>(*coordinator, PermissionSheet::Options{.manager = &manager});
    }
    shown->setAttribute(Qt::WA_DontShowOnScreen);
    shown->show();
    QCoreApplication::processEvents();

    EXPECT_EQ(shown->headline(), QStringLiteral("No permission needed"));
    EXPECT_EQ(shown->subtitle(),
              QStringLiteral("This system asks for no separate permission: Sorvane can reach the places it cleans."));
    EXPECT_FALSE(shown->showsGrantedFace());
    EXPECT_TRUE(shown->blockedLines().isEmpty());
    EXPECT_EQ(shown->findChild<Design::AppBundleDragHandle*>(), nullptr);
    // These controls must not exist at all; a hidden one would fail here too.
    for (const char* name : {"permissionSheet.openSettings", "permissionSheet.help", "permissionSheet.blocked"})
        EXPECT_EQ(shown->findChild<QAbstractButton*>(QLatin1String(name)), nullptr) << name;
    // Gathers the text of labels and buttons that would show within the sheet, so a stray word is
    // found wherever it sits. Hidden ones don't count.
    QStringList texts;
    for (const QLabel* label : shown->findChildren<QLabel*>())
        if (label->isVisibleTo(shown.get()))
            texts << label->text();
    for (const QAbstractButton* button : shown->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(shown.get()))
            texts << button->text();
    for (const QString& text : texts) {
        for (const char* word : {"Full Disk Access", "Settings", "Touch ID", "TCC", "granted"})
            EXPECT_FALSE(text.contains(QLatin1String(word))) << text.toStdString();
    }

    auto* retry = shown->findChild<QAbstractButton*>(QStringLiteral("permissionSheet.retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    // On the desktop there's no access to look for, so the callback runs inside the click, without
    // the delayed check used elsewhere. The count and the closed request can be read on the next
    // lines without waiting.
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(coordinator->isRequesting());
}

}  // namespace
