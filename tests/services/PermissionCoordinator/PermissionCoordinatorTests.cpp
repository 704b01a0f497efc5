/*
 * Drives a PermissionCoordinator through requests for disk access, with the access probe, the
 * workspace and the level-change feedback replaced by test doubles. A typical test calls make(),
 * opens a request with a counting Retry, changes the granted flag and runs the event loop until
 * the coordinator publishes what it found. Probes run on other threads, so the flags they read are
 * atomic and the record of threads sits behind a mutex. make() has to come before a test touches
 * the coordinator, and TearDown() frees held probes before it destroys the coordinator.
 */
#include "services/PermissionCoordinator/PermissionCoordinator.h"

#include "platform/AppBundle.h"
#include "platform/FileOperations.h"
#include "platform/SystemFeedback.h"
#include "services/FullDiskAccessManager/FullDiskAccessManager.h"
#include "support/FakeWorkspace.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <QMutex>
#include <QPromise>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Context = PermissionCoordinator::PromptContext;
using Presentation = PermissionCoordinator::Presentation;

namespace {

// Access that the test grants and takes away; probes can be held mid-way.
class FakeAccess : public FullDiskAccessManager {
public:
    explicit FakeAccess(Workspace& workspace)
        : FullDiskAccessManager(Options{.workspace = &workspace})
    {
    }

    ~FakeAccess() override { releaseProbes(); }

    // Runs on a probing thread. The answer is read after the hold, so a test can change granted
    // while a probe is held and that same probe then reports the new value.
    bool hasFullDiskAccess() override
    {
        {
            QMutexLocker lock(&mutex_);
            threads_.append(QThread::currentThread());
        }
        if (holdProbes) {
            held.release();
            // The ten second limit keeps a probe that is not released from hanging the test run;
            // it then goes on with whatever granted holds.
            proceed.tryAcquire(1, 10000);
        }
        const bool answer = granted;
        ++probes;  // counted once the answer is known
        return answer;
    }

    QFuture<void> triggerRegistration() override
    {
        ++registrations;
        return QtFuture::makeReadyFuture();
    }

    void revealAppInFinder() override { ++reveals; }

    // Hands out a future that stays unfinished until the test adds a result and finishes the
    // promise, so the time in between can be examined. A second call replaces the promise, and a
    // QPromise destroyed before it is finished cancels its future.
    QFuture<bool> resetFullDiskAccess() override
    {
        ++resets;
        reset = std::make_unique<QPromise<bool>>();
        reset->start();
        return reset->future();
    }

    // Lets held probes go on and stops holding new ones.
    void releaseProbes()
    {
        // The flag drops first, so a probe that starts later passes straight through, while one
        // that saw the old flag finds a permit among the hundred. Unused permits stay in the
        // semaphore, so holding works once per object: a later hold would let probes through until
        // they are used up.
        holdProbes = false;
        proceed.release(100);
    }

    // Returns a copy made under the lock, so the caller can walk it while probes go on appending.
    QList<QThread*> probeThreads() const
    {
        QMutexLocker lock(&mutex_);
        return threads_;
    }

    std::atomic<bool> granted{false};
    std::atomic<int> probes{0};
    std::atomic<bool> holdProbes{false};
    // Gets one permit per probe that reaches the hold. A test that acquires it knows a probe has
    // begun and has not yet read granted.
    QSemaphore held;
    QSemaphore proceed;
    int registrations = 0;
    int reveals = 0;
    int resets = 0;
    std::unique_ptr<QPromise<bool>> reset;

private:
    // Mutable so that the const probeThreads() can lock it.
    mutable QMutex mutex_;
    QList<QThread*> threads_;
};

class RecordingFeedback : public SystemFeedback {
public:
    void performLevelChange() override { ++pulses; }
    bool playSound(const QString&) override { return false; }
    int pulses = 0;
};

// A retry that counts its runs and notes what the coordinator published
// when it ran.
struct Retry {
    int runs = 0;
    bool wasRequesting = false;
    QStringList paths;
    // Has no value until the first run, which tells a retry that did not run from one that ran and
    // saw Context::general().
    std::optional<Context> context;
    std::function<void()> also;

    PermissionCoordinator::Retry closure(const PermissionCoordinator& coordinator)
    {
        // Captures this object and the coordinator by address, so the Retry must stay in place and
        // outlive each run of the closure.
        return [this, &coordinator] {
            ++runs;
            wasRequesting = coordinator.isRequesting();
            paths = coordinator.failedItemPaths();
            // The extra step comes last, so the values noted above are those from before it can
            // open another request.
            context = coordinator.context();
            if (also)
                also();
        };
    }
};

// The proportions matter more than the values. Polling at 20 ms is much quicker than the 300 ms
// hand-over, which leaves time to observe the granted state while the sheet is open. The 600 ms
// waits in the tests are twice the hand-over, so a hand-over that should have been cancelled would
// show up in them.
PermissionCoordinator::Timing fastTiming()
{
    PermissionCoordinator::Timing timing;
    timing.pollInterval = 20ms;
    timing.grantHandOverDelay = 300ms;
    timing.revealDelay = 30ms;
    timing.settingsAfterResetDelay = 30ms;
    return timing;
}

}  // namespace

class PermissionCoordinatorTest : public FixtureTest {
public:  // the table of ways a request ends drives the fixture from outside
    void TearDown() override
    {
        // A probe still held here would otherwise sit out its ten second limit.
        access.releaseProbes();
        coordinator.reset();
    }

    // Puts a fresh coordinator in place and returns once a probe has finished. The wait is for a
    // total count of one, not for one more, so a test that makes a second coordinator must first
    // set probes back to zero.
    PermissionCoordinator& make(PermissionCoordinator::Timing timing = fastTiming())
    {
        coordinator = std::make_unique<PermissionCoordinator>(PermissionCoordinator::Options{
            .manager = &access, .workspace = &workspace, .feedback = &feedback, .timing = timing});
        // The probe made at creation has read the access (false) before the test changes it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return access.probes >= 1; }, 10000));
        return *coordinator;
    }

    // Opens a request without access and waits until its sheet shows.
    void openWaitingRequest(Retry& retry, const Context& context = Context::general(),
                            const QStringList& paths = {})
    {
        // Needs granted to be false: with access the retry runs without a sheet and the wait below
        // times out. A failed ASSERT leaves this helper but not the test that called it.
        coordinator->requestAccess(context, Presentation::mainWindow, paths, retry.closure(*coordinator));
        ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRequesting(); }, 10000));
    }

    void grantAndWaitForTheGrantedState()
    {
        // No refresh is asked for, so the change has to be noticed by the poll of an open sheet.
        // Without a waiting request this would time out.
        access.granted = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->hasFullDiskAccess(); }, 10000));
    }

    // True when no probe starts during several poll intervals.
    bool probingHasStopped()
    {
        // Probes are counted at their end, so the first 50 ms let one that is already running
        // finish. After that the count must stand still for 150 ms, in which a live 20 ms poll
        // would add about seven. A held probe is not counted, so probes must be released before
        // this means anything.
        QTest::qWait(50);
        const int before = access.probes;
        QTest::qWait(150);
        return access.probes == before;
    }

    // The order of these members matters. access takes workspace when it is built, and the
    // coordinator, which is given pointers to the three doubles, is declared last so that it is
    // destroyed first.
    FakeWorkspace workspace;
    FakeAccess access{workspace};
    RecordingFeedback feedback;
    std::unique_ptr<PermissionCoordinator> coordinator;
};

TEST(PermissionCoordinatorContext, TheHeadlineNamesWhyAccessIsAsked)
{
    // The app name with %1, tags and %n must come out unchanged, which would fail if the finished
    // name went through another round of placeholder replacement.
    const std::pair<Context, QString> cases[] = {
        {Context::cleanup(1), QStringLiteral("1 item(s) need Full Disk Access")},
        {Context::cleanup(12), QStringLiteral("12 item(s) need Full Disk Access")},
        {Context::uninstall(QStringLiteral("Notes"), 3),
         QStringLiteral("Uninstalling Notes: 3 file(s) need Full Disk Access")},
        {Context::uninstall(QStringLiteral("%1 <b>App</b> %n"), 2),
         QStringLiteral("Uninstalling %1 <b>App</b> %n: 2 file(s) need Full Disk Access")},
        {Context::general(), QStringLiteral("Grant Full Disk Access")},
    };
    for (const auto& [context, headline] : cases)
        EXPECT_EQ(context.headline(), headline);
}

TEST_F(PermissionCoordinatorTest, WithAccessAlreadyThereTheRetryRunsAndNoSheetOpens)
{
    make();
    // Set after make() has waited for the first probe, so the access has to be found by the
    // request's own probe.
    access.granted = true;
    QSignalSpy requesting(coordinator.get(), &PermissionCoordinator::isRequestingChanged);
    Retry retry;
    const QStringList paths{QStringLiteral("/Users/me/Library/Mail/a"), QStringLiteral("/Users/me/Library/Mail/b")};
    coordinator->requestAccess(Context::cleanup(2), Presentation::settingsWindow, paths, retry.closure(*coordinator));
    EXPECT_EQ(retry.runs, 0) << "the probe answers after the request has returned";
    ASSERT_TRUE(QTest::qWaitFor([&] { return retry.runs == 1; }, 10000));
    EXPECT_TRUE(coordinator->hasFullDiskAccess());
    EXPECT_EQ(requesting.count(), 0) << "the sheet never opened";
    // What the request published stays.
    EXPECT_EQ(coordinator->presentation(), Presentation::settingsWindow);
    EXPECT_EQ(coordinator->context(), Context::cleanup(2));
    EXPECT_EQ(coordinator->failedItemPaths(), paths);
    EXPECT_TRUE(probingHasStopped()) << "nothing polls without a sheet";
    EXPECT_EQ(retry.runs, 1);
    // The pulse goes with a grant that arrives while a sheet waits; access found straight away
    // gives none.
    EXPECT_EQ(feedback.pulses, 0);
}

TEST_F(PermissionCoordinatorTest, AGrantWhileTheSheetWaitsShowsTheGrantedStateThenHandsOverOnce)
{
    make();
    Retry retry;
    const QStringList paths{QStringLiteral("/Users/me/Library/Cookies/c")};
    openWaitingRequest(retry, Context::uninstall(QStringLiteral("Notes"), 1), paths);
    EXPECT_FALSE(coordinator->hasFullDiskAccess());
    EXPECT_EQ(coordinator->failedItemPaths(), paths);
    // The request's own probe has answered by now, since the sheet is open, so three further
    // probes can only come from repeated polling.
    const int probes = access.probes;
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.probes >= probes + 3; }, 10000)) << "the sheet polls while it waits";

    grantAndWaitForTheGrantedState();
    EXPECT_TRUE(coordinator->isRequesting()) << "the granted state shows before the sheet closes";
    EXPECT_EQ(retry.runs, 0);
    EXPECT_EQ(feedback.pulses, 1);
    // This takes about 200 ms, less than the 300 ms hand-over, so it watches the granted state
    // itself: the poll ends with the grant and not with the closing of the sheet.
    EXPECT_TRUE(probingHasStopped());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator->isRequesting(); }, 10000));
    EXPECT_EQ(retry.runs, 1);
    // These are the values the retry saw while it ran. The sheet is already closed and the paths
    // and context are cleared before the call, which is what lets a retry open a request of its
    // own.
    EXPECT_FALSE(retry.wasRequesting);
    EXPECT_EQ(retry.paths, QStringList());
    EXPECT_EQ(retry.context, Context::general());

    // With the retry used up, neither a dismissal that asks for it nor a probe that finds access
    // may run it or pulse again.
    coordinator->dismiss(true);
    coordinator->refreshStatus();
    QTest::qWait(600);
    EXPECT_EQ(retry.runs, 1);
    EXPECT_EQ(feedback.pulses, 1);
}

TEST_F(PermissionCoordinatorTest, TheRetryRunsExactlyOnceWhicheverWayTheRequestEnds)
{
    struct Case {
        const char* name;
        std::function<void(PermissionCoordinatorTest&, Retry&)> act;
        // The expected count: dismiss(true) and a completed hand-over run the retry once, while
        // dismiss(false) drops it and gives 0.
        int runs;
    };
    const Case cases[] = {
        {"skipped while waiting, access granted later",
         [](PermissionCoordinatorTest& t, Retry&) {
             t.coordinator->dismiss(false);
             EXPECT_TRUE(t.probingHasStopped()) << "skipping stops the poll";
             t.access.granted = true;
             // The poll has ended, so it takes this refresh to learn of the grant. The access is
             // published, yet the skipped retry stays dropped.
             t.coordinator->refreshStatus();
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.coordinator->hasFullDiskAccess(); }, 10000));
         },
         0},
        {"the retry button right after the grant",
         [](PermissionCoordinatorTest& t, Retry& retry) {
             t.access.granted = true;
             t.coordinator->refreshStatus();
             // The sheet's short wait: the grant is seen, the hand-over not yet run.
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.coordinator->hasFullDiskAccess(); }, 10000));
             // Falls within the 300 ms before the hand-over and takes the retry away from it. The
             // wait after each case would reveal a second run by a timer that was left active.
             t.coordinator->dismiss(true);
             EXPECT_EQ(retry.runs, 1) << "the dismissal runs the held retry at once";
             EXPECT_FALSE(retry.wasRequesting);
         },
         1},
        {"skipped during the hand-over",
         [](PermissionCoordinatorTest& t, Retry&) {
             t.grantAndWaitForTheGrantedState();
             t.coordinator->dismiss(false);
         },
         0},
        {"closed with the retry while still waiting",
         [](PermissionCoordinatorTest& t, Retry&) { t.coordinator->dismiss(true); }, 1},
        {"the grant seen by several refreshes and the poll",
         [](PermissionCoordinatorTest& t, Retry&) {
             t.access.granted = true;
             // Several probes may report the same grant. The expected count of 1 shows that
             // together they lead to a single hand-over.
             for (int i = 0; i < 5; ++i)
                 t.coordinator->refreshStatus();
             ASSERT_TRUE(QTest::qWaitFor([&] { return !t.coordinator->isRequesting(); }, 10000));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        Retry retry;
        openWaitingRequest(retry, Context::cleanup(1), {QStringLiteral("/x")});
        c.act(*this, retry);
        QTest::qWait(600);  // past any hand-over
        EXPECT_EQ(retry.runs, c.runs);
        EXPECT_FALSE(coordinator->isRequesting());
        EXPECT_EQ(coordinator->failedItemPaths(), QStringList());
        EXPECT_EQ(coordinator->context(), Context::general());
        EXPECT_EQ(coordinator->presentation(), Presentation::mainWindow);
        // The coordinator goes while this round's retry still exists, because a closure it might
        // hold points to that object. Access and the probe count then return to their starting
        // values, which the next make() relies on.
        coordinator.reset();
        access.granted = false;
        access.probes = 0;
    }
}

TEST_F(PermissionCoordinatorTest, ANewerRequestDropsTheOlderRetry)
{
    make();
    Retry older;
    Retry newer;
    openWaitingRequest(older, Context::cleanup(4));
    coordinator->requestAccess(Context::uninstall(QStringLiteral("Notes"), 2), Presentation::settingsWindow,
                               {QStringLiteral("/a"), QStringLiteral("/b")}, newer.closure(*coordinator));
    // The new call closes the older sheet at once, so this waits for the newer request's own
    // sheet, which opens after its probe has found no access.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRequesting(); }, 10000));
    EXPECT_EQ(coordinator->presentation(), Presentation::settingsWindow);
    EXPECT_EQ(coordinator->context(), Context::uninstall(QStringLiteral("Notes"), 2));
    grantAndWaitForTheGrantedState();
    ASSERT_TRUE(QTest::qWaitFor([&] { return newer.runs == 1; }, 10000));
    QTest::qWait(600);
    EXPECT_EQ(older.runs, 0);
    EXPECT_EQ(newer.runs, 1);
    EXPECT_EQ(coordinator->presentation(), Presentation::settingsWindow) << "the presentation stays after the request";
}

TEST_F(PermissionCoordinatorTest, ARequestOverAWaitingSheetThatFindsAccessClosesIt)
{
    make();
    Retry older;
    Retry newer;
    openWaitingRequest(older);
    // Attached after the sheet has opened, so the single change counted at the end is that sheet
    // closing. A sheet opened for the newer request would raise the count.
    QSignalSpy requesting(coordinator.get(), &PermissionCoordinator::isRequestingChanged);

    // The grant comes in while a poll probe is under way; the new request's
    // probe runs after it.
    access.holdProbes = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.held.tryAcquire(); }, 10000)) << "a probe is held";
    // The held probe reads granted after its release, so it reports access as well although it was
    // started for the older sheet. Its answer must neither run the older retry nor give a pulse.
    access.granted = true;
    coordinator->requestAccess(Context::cleanup(3), Presentation::mainWindow, {QStringLiteral("/c")},
                               newer.closure(*coordinator));
    EXPECT_FALSE(coordinator->isRequesting()) << "the older sheet closes first";
    access.releaseProbes();

    ASSERT_TRUE(QTest::qWaitFor([&] { return newer.runs == 1; }, 10000));
    EXPECT_FALSE(coordinator->isRequesting());
    EXPECT_TRUE(probingHasStopped()) << "the older poll ended";
    QTest::qWait(600);
    EXPECT_EQ(older.runs, 0);
    EXPECT_EQ(newer.runs, 1);
    EXPECT_FALSE(coordinator->isRequesting());
    EXPECT_EQ(requesting.count(), 1);
    EXPECT_EQ(feedback.pulses, 0);
}

TEST_F(PermissionCoordinatorTest, ARequestDuringTheHandOverThatFindsAccessClosesTheSheet)
{
    make();
    Retry older;
    Retry newer;
    openWaitingRequest(older);
    grantAndWaitForTheGrantedState();
    ASSERT_TRUE(coordinator->isRequesting());
    // The older request is in its hand-over here, with its sheet still open. The new request has
    // to cancel that timer and close the sheet, and its own retry then runs once its probe has
    // found the access.
    coordinator->requestAccess(Context::general(), Presentation::mainWindow, {}, newer.closure(*coordinator));
    ASSERT_TRUE(QTest::qWaitFor([&] { return newer.runs == 1; }, 10000));
    QTest::qWait(600);  // past the cancelled hand-over
    EXPECT_FALSE(coordinator->isRequesting());
    EXPECT_EQ(older.runs, 0);
    EXPECT_EQ(newer.runs, 1);
}

TEST_F(PermissionCoordinatorTest, ARetryMayOpenTheNextRequest)
{
    make();
    Retry first;
    Retry second;
    // Runs from inside dismiss(true), so requestAccess() is entered while the dismissal is still
    // on the stack. The first request must be cleared before its retry runs, or the clean-up would
    // wipe out the request opened here.
    first.also = [&] {
        coordinator->requestAccess(Context::cleanup(5), Presentation::mainWindow, {QStringLiteral("/next")},
                                   second.closure(*coordinator));
    };
    openWaitingRequest(first);
    coordinator->dismiss(true);
    EXPECT_EQ(first.runs, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRequesting(); }, 10000));
    EXPECT_EQ(coordinator->context(), Context::cleanup(5));
    EXPECT_EQ(coordinator->failedItemPaths(), QStringList{QStringLiteral("/next")});
    EXPECT_EQ(second.runs, 0);
}

TEST_F(PermissionCoordinatorTest, ProbesRunOffTheGuiThreadAndALateAnswerChangesNothing)
{
    make();
    access.holdProbes = true;
    Retry retry;
    coordinator->requestAccess(Context::cleanup(1), Presentation::mainWindow, {}, retry.closure(*coordinator));
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.held.tryAcquire(); }, 10000)) << "a probe is held";
    // The GUI thread goes on while the probe is held.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }, 10000));

    // Ends the request while its probe is still held. The probe then answers true, but that answer
    // belongs to a request that is over, so it may neither run the retry nor open a sheet.
    coordinator->dismiss(false);
    access.granted = true;
    access.releaseProbes();
    EXPECT_TRUE(probingHasStopped());
    EXPECT_EQ(retry.runs, 0);
    EXPECT_FALSE(coordinator->isRequesting());
    // The list also holds the probe made at creation. The test runs on the GUI thread, so no entry
    // may equal the current one.
    for (QThread* thread : access.probeThreads())
        EXPECT_NE(thread, QThread::currentThread());
}

TEST_F(PermissionCoordinatorTest, ARequestIsUnderWayFromTheCallUntilItEnds)
{
    make();
    EXPECT_FALSE(coordinator->isRequestUnderWay());

    // Without access: from the call, through the sheet and the granted state,
    // to the hand-over.
    access.holdProbes = true;
    Retry waiting;
    coordinator->requestAccess(Context::general(), Presentation::mainWindow, {}, waiting.closure(*coordinator));
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.held.tryAcquire(); }, 10000));
    // The two queries differ in this phase: isRequesting() speaks of the open sheet,
    // isRequestUnderWay() of the whole span from the call to the end.
    EXPECT_FALSE(coordinator->isRequesting());
    EXPECT_TRUE(coordinator->isRequestUnderWay()) << "its probe has not answered yet";
    access.releaseProbes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRequesting(); }, 10000));
    EXPECT_TRUE(coordinator->isRequestUnderWay());
    grantAndWaitForTheGrantedState();
    EXPECT_TRUE(coordinator->isRequestUnderWay());
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.runs == 1; }, 10000));
    EXPECT_FALSE(coordinator->isRequestUnderWay());

    // With access: until its retry has run.
    Retry atOnce;
    // Checked from inside the retry: the request already counts as over when its retry is called,
    // not after it returns.
    atOnce.also = [&] { EXPECT_FALSE(coordinator->isRequestUnderWay()); };
    coordinator->requestAccess(Context::general(), Presentation::mainWindow, {}, atOnce.closure(*coordinator));
    EXPECT_TRUE(coordinator->isRequestUnderWay());
    ASSERT_TRUE(QTest::qWaitFor([&] { return atOnce.runs == 1; }, 10000));
    EXPECT_FALSE(coordinator->isRequestUnderWay());

    // Dismissed before its probe answers: over at once.
    access.granted = false;
    Retry dropped;
    coordinator->requestAccess(Context::general(), Presentation::mainWindow, {}, dropped.closure(*coordinator));
    // The event loop has not run since the request was made, so this dismissal comes before an
    // answer could be handled.
    coordinator->dismiss(false);
    EXPECT_FALSE(coordinator->isRequestUnderWay());
    EXPECT_TRUE(probingHasStopped());
    EXPECT_FALSE(coordinator->isRequestUnderWay());
    EXPECT_FALSE(coordinator->isRequesting());
    EXPECT_EQ(dropped.runs, 0);
}

TEST_F(PermissionCoordinatorTest, RefreshingWithoutARequestOnlyPublishes)
{
    make();
    // Each wait needs a new emission of the change signal, so the published value has to flip with
    // each refresh, first to true and then back to false.
    QSignalSpy changed(coordinator.get(), &PermissionCoordinator::hasFullDiskAccessChanged);
    access.granted = true;
    coordinator->refreshStatus();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(coordinator->hasFullDiskAccess());
    access.granted = false;
    coordinator->refreshStatus();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_FALSE(coordinator->hasFullDiskAccess());
    EXPECT_FALSE(coordinator->isRequesting());
    EXPECT_EQ(feedback.pulses, 0);
}

TEST_F(PermissionCoordinatorTest, TheSettingsStepsOpenNoPageAndClaimNoAccess)
{
    make();
    const LogCapture log;
    // Asks the workspace for the settings at once and reveals the program after revealDelay, 30 ms
    // here.
    coordinator->openSettingsAndReveal();
    EXPECT_EQ(workspace.settingsOpened, 1);
    EXPECT_EQ(access.reveals, 0) << "the program is shown a moment later";
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.reveals == 1; }, 10000));
    EXPECT_EQ(log.messages(QStringLiteral("PermissionCoordinator::openSettings()")),
              QStringList{QStringLiteral("No Full Disk Access settings page to open on this system")});

    coordinator->resetAndReprime();
    EXPECT_EQ(access.resets, 1);
    // More than three times the 30 ms settings delay, so steps that did not wait for the reset
    // would have shown themselves by now.
    QTest::qWait(100);
    EXPECT_EQ(access.registrations, 0) << "registration waits for the reset";
    EXPECT_EQ(workspace.settingsOpened, 1);
    // The reset answers false, and the registration and the second opening of the settings follow
    // all the same. The steps depend on the reset finishing, not on its result.
    access.reset->addResult(false);
    access.reset->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.registrations == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.settingsOpened == 2; }, 10000));
    EXPECT_FALSE(coordinator->hasFullDiskAccess());
    EXPECT_FALSE(coordinator->isRequesting());
}
