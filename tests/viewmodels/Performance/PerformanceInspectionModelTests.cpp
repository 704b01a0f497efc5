/*
 * Drives the model against a shell script written in place of tmutil, so that listings and
 * removals run as real child processes the test can hold, fail or let go. Marker files in the
 * scratch folder are the shared state: the script touches some to say how far it has come, and the
 * tests create or delete others to steer it. A test writes the script and its hold markers first,
 * then calls the model, then spins the event loop until the model or a marker shows the awaited
 * state. The cases cover stopping an inspection, removing a snapshot, a refused or failed removal,
 * and a model destroyed during a removal.
 */
#include "viewmodels/Performance/PerformanceInspectionModel.h"

#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using LoadState = PerformanceInspectionModel::LoadState;

class PerformanceInspectionModelTest : public FixtureTest {
protected:
    static QString tmutil() { return SystemRoot::resolve(QStringLiteral("/usr/bin/tmutil")); }
    QString marker(const char* name) const { return scratch() + u'/' + QLatin1String(name); }

    // A tmutil that lists one removable snapshot, waits while "hold" exists
    // (after touching "listing" or "deleting"), and fails a removal while
    // "fail" exists.
    void writeTmutil() const
    {
        // The path goes into the script between single quotes, so spaces in it do no harm, but a
        // single quote in it would end the string early.
        const QByteArray d = scratch().toUtf8();
        // The "deleted" marker links the two branches: a removal that succeeds creates it, and
        // later listings then print nothing. "fail" is tested only after the hold ends, and its
        // exit comes before the last touch, so a failed removal leaves the snapshot listed.
        Fixture::writeExecutable(tmutil(), "D='" + d + "'\n"
                                 "if [ \"$1\" = listlocalsnapshots ]; then\n"
                                 "  touch \"$D/listing\"\n"
                                 "  while [ -e \"$D/hold\" ]; do sleep 0.02; done\n"
                                 "  [ -e \"$D/deleted\" ] || echo com.apple.TimeMachine.2024-05-01-101500.local\n"
                                 "  exit 0\n"
                                 "fi\n"
                                 "touch \"$D/deleting\"\n"
                                 "while [ -e \"$D/hold-delete\" ]; do sleep 0.02; done\n"
                                 "[ -e \"$D/fail\" ] && { echo 'busy' >&2; exit 1; }\n"
                                 "touch \"$D/deleted\"\n");
    }

    // The 60s timeouts are far longer than a test holds the script, so a held listing or removal
    // ends because the test released or stopped it, not because time ran out.
    PerformanceInspector inspector() const
    {
        return PerformanceInspector({.homeDirectory = home(), .files = nullptr, .listingTimeout = 60s,
                                     .deletionTimeout = 60s, .grace = {200ms, 600ms}});
    }

    // Answers reach the model through this thread's event loop, so the wait has to process events
    // rather than just sleep. There is no deadline: a condition that never comes true hangs the
    // test instead of failing it.
    static void waitUntil(const std::function<bool()>& done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // The identifier must match the line the script echoes, and the empty last field is what the
    // confirmation message reports as an unknown size.
    static PerformanceSnapshot snapshot()
    {
        return {QStringLiteral("com.apple.TimeMachine.2024-05-01-101500.local"), PerformanceSnapshot::Kind::timeMachine,
                std::nullopt};
    }
};

}  // namespace

TEST_F(PerformanceInspectionModelTest, AStoppedInspectionRestoresThePreviousState)
{
    writeTmutil();
    // The marker has to exist before refresh(), or the script could finish its listing before the
    // test gets to stop it.
    Fixture::writeFile(marker("hold"), QByteArray());
    PerformanceInspectionModel model(inspector());
    model.refresh();
    EXPECT_EQ(model.loadState(), LoadState::loading);
    waitUntil([&] { return Fixture::exists(marker("listing")); });
    // The "listing" marker has shown that the script is running, so this stops a live process and
    // not one still to be started. As "hold" stays in place, the listing cannot complete by
    // itself.
    model.stopRefresh();
    waitUntil([&] { return model.loadState() != LoadState::loading; });
    // Nothing had been loaded before this refresh, so the state to go back to is idle.
    EXPECT_EQ(model.loadState(), LoadState::idle);

    // Shown again: it inspects again.
    QFile::remove(marker("hold"));
    model.refresh();
    waitUntil([&] { return model.loadState() == LoadState::loaded; });
    ASSERT_TRUE(model.inspection().has_value());
    EXPECT_EQ(model.inspection()->snapshots.size(), 1);

    // The second round starts from a loaded model. The "listing" marker left by the earlier runs
    // must go too, otherwise the next wait would return at once and the stop could come before the
    // new script starts.
    Fixture::writeFile(marker("hold"), QByteArray());
    QFile::remove(marker("listing"));
    model.refresh();
    waitUntil([&] { return Fixture::exists(marker("listing")); });
    model.stopRefresh();
    waitUntil([&] { return model.loadState() != LoadState::loading; });
    // This time the state before the refresh was loaded, so the stop brings that back along with
    // the one snapshot found earlier.
    EXPECT_EQ(model.loadState(), LoadState::loaded);
    EXPECT_EQ(model.inspection()->snapshots.size(), 1);
}

TEST_F(PerformanceInspectionModelTest, ConfirmedDeletionRemovesAndInspectsAgain)
{
    writeTmutil();
    PerformanceInspectionModel model(inspector());
    model.refresh();
    waitUntil([&] { return model.loadState() == LoadState::loaded; });

    model.setSnapshotPendingDeletion(snapshot());
    EXPECT_EQ(model.snapshotDeletionMessage(),
              QStringLiteral("This permanently removes com.apple.TimeMachine.2024-05-01-101500.local. Its size is "
                             "unknown, and the action cannot be undone."));
    // Holding the removal keeps it in flight, so the checks on the state during a deletion do not
    // race with the script.
    Fixture::writeFile(marker("hold-delete"), QByteArray());
    model.confirmPendingDeletion();
    // Confirming moves the snapshot from pending to deleting within the call itself: both values
    // are checked before any event is processed.
    EXPECT_FALSE(model.snapshotPendingDeletion().has_value());
    EXPECT_EQ(model.deletingSnapshotID(), snapshot().identifier);

    // A second removal while one runs changes nothing.
    waitUntil([&] { return Fixture::exists(marker("deleting")); });
    model.setSnapshotPendingDeletion(snapshot());
    // Only the start of another removal is refused. A new pending choice is still accepted
    // meanwhile, which is why the pending value is set below and has to be cleared by hand.
    model.deleteSnapshot({QStringLiteral("other"), PerformanceSnapshot::Kind::local, std::nullopt});
    EXPECT_EQ(model.deletingSnapshotID(), snapshot().identifier);
    EXPECT_TRUE(model.snapshotPendingDeletion().has_value());
    model.setSnapshotPendingDeletion(std::nullopt);

    QFile::remove(marker("hold-delete"));
    // The checks after this wait do not wait again, so they rely on the id staying set until the
    // follow-up inspection has landed. That listing is empty because the script has created
    // "deleted" by then.
    waitUntil([&] { return !model.deletingSnapshotID(); });
    EXPECT_FALSE(model.deletionError().has_value());
    EXPECT_EQ(model.loadState(), LoadState::loaded);
    EXPECT_TRUE(model.inspection()->snapshots.isEmpty());
}

TEST_F(PerformanceInspectionModelTest, AFailedDeletionKeepsTheInspectionAndShowsTheError)
{
    writeTmutil();
    Fixture::writeFile(marker("fail"), QByteArray());
    PerformanceInspectionModel model(inspector());
    model.refresh();
    waitUntil([&] { return model.loadState() == LoadState::loaded; });
    // Taken as a copy, so that the comparison after the failed removal is with the old value and
    // not with whatever the model holds by then.
    const PerformanceInspection before = *model.inspection();

    model.deleteSnapshot(snapshot());
    waitUntil([&] { return !model.deletingSnapshotID(); });
    // The status comes from the script's "exit 1" and the text after the colon from what it wrote
    // to stderr.
    EXPECT_EQ(model.deletionError(), QStringLiteral("tmutil deletelocalsnapshots exited with status 1: busy"));
    EXPECT_EQ(model.inspection(), before);
    model.clearDeletionError();
    EXPECT_FALSE(model.deletionError().has_value());

    // The "fail" marker is still there, yet the error is not "busy": this snapshot is turned down
    // for its missing timestamp and not by the script's answer.
    model.deleteSnapshot({QStringLiteral("com.apple.os.update-1"), PerformanceSnapshot::Kind::systemUpdate, std::nullopt});
    waitUntil([&] { return !model.deletingSnapshotID(); });
    EXPECT_EQ(model.deletionError(), QStringLiteral("This snapshot does not have a verified Time Machine timestamp."));
}

TEST_F(PerformanceInspectionModelTest, ARemovalOutlivesItsModel)
{
    writeTmutil();
    Fixture::writeFile(marker("hold-delete"), QByteArray());
    // Held by pointer so that the test can destroy the model at a chosen moment, while the script
    // is waiting in the removal.
    auto model = std::make_unique<PerformanceInspectionModel>(inspector());
    model->deleteSnapshot(snapshot());
    waitUntil([&] { return Fixture::exists(marker("deleting")); });
    model.reset();
    QFile::remove(marker("hold-delete"));
    // Only the script creates this marker, and only after "hold-delete" is gone, so leaving the
    // loop proves that the removal ran to its end without the model.
    while (!Fixture::exists(marker("deleted")))
        QThread::msleep(10);
    // The late answer finds no model.
    QCoreApplication::processEvents();
    // There is no model left to ask, so the result is that the removal finished and the event
    // processing above returned.
    SUCCEED();
}
