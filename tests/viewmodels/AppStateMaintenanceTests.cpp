/*
 * Checks how the state object loads the maintenance catalog and runs its tasks, with a fake
 * service whose runs and listings stay open until a test answers them. Running tasks and finished
 * results are kept by task id: a start adds the id and drops the old result, and the end removes
 * the id and stores the new result. Answers are delivered by flushEvents before the state is read.
 */
#include "viewmodels/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The remaining fields keep their defaults, so two tasks built from the same id compare equal.
MaintenanceTask maintenanceTask(const QString& id)
{
    MaintenanceTask task;
    task.id = id;
    task.name = id;
    return task;
}

class AppStateMaintenanceTest : public AppStateTest {};

TEST_F(AppStateMaintenanceTest, EveryLoadAsksTheServiceAndStoresItsAnswer)
{
    makeState();
    EXPECT_TRUE(state->maintenanceTasks().isEmpty());
    state->loadMaintenanceTasks();
    state->loadMaintenanceTasks();
    ASSERT_EQ(maintenance->loads, 2) << "no guard against a load under way";
    maintenance->listings[0]->addResult(QList<MaintenanceTask>{maintenanceTask("a"), maintenanceTask("b")});
    maintenance->listings[0]->finish();
    flushEvents();
    EXPECT_EQ(state->maintenanceTasks().size(), 2);
    // The later answer replaces the catalog and is not appended to it: a and b go, and c alone
    // remains.
    maintenance->listings[1]->addResult(QList<MaintenanceTask>{maintenanceTask("c")});
    maintenance->listings[1]->finish();
    flushEvents();
    EXPECT_EQ(state->maintenanceTasks(), QList<MaintenanceTask>{maintenanceTask("c")});
}

TEST_F(AppStateMaintenanceTest, ARunDropsTheOldResultAtOnceAndIgnoresASecondStart)
{
    makeState();
    const MaintenanceTask task = maintenanceTask("flushDNS");
    state->runMaintenanceTask(task);
    // A failed first run leaves a stored result, which the second run below has to drop when it
    // starts.
    maintenance->runs[0].finish({false, QStringLiteral("Cancelled.")});
    flushEvents();
    ASSERT_EQ(state->maintenanceResults().value("flushDNS"), (MaintenanceResult{false, QStringLiteral("Cancelled.")}));

    state->runMaintenanceTask(task);
    EXPECT_TRUE(state->runningMaintenanceTaskIDs().contains("flushDNS"));
    EXPECT_FALSE(state->maintenanceResults().contains("flushDNS")) << "the old result goes as the run starts";
    // The second run is still open, so the fake must see two runs in total and not three.
    state->runMaintenanceTask(task);
    EXPECT_EQ(maintenance->runs.size(), size_t(2)) << "a running task is not started twice";

    // Another task runs beside it.
    state->runMaintenanceTask(maintenanceTask("restartDock"));
    EXPECT_EQ(state->runningMaintenanceTaskIDs(), (QSet<QString>{"flushDNS", "restartDock"}));
}

TEST_F(AppStateMaintenanceTest, TheEndOfARunIsStoredWholeBeforeItIsAnnounced)
{
    makeState();
    state->runMaintenanceTask(maintenanceTask("purgeMemory"));
    std::vector<std::pair<bool, bool>> seen;  // (still running, result stored) at each announcement
    // The state is read inside the signal handler, which shows what a watcher finds at that very
    // moment and not what holds once all is done.
    QObject::connect(state.get(), &AppState::changed, [&](AppState::Field field) {
        if (field == AppState::Field::runningMaintenanceTaskIDs || field == AppState::Field::maintenanceResults)
            seen.emplace_back(state->runningMaintenanceTaskIDs().contains("purgeMemory"),
                              state->maintenanceResults().contains("purgeMemory"));
    });
    maintenance->runs[0].finish({true, QStringLiteral("done")});
    flushEvents();
    // One announcement is for the running ids and one for the results. Both must see (false,
    // true). If the id were removed and announced before the result was stored, the first pair
    // would be (false, false).
    ASSERT_EQ(seen.size(), size_t(2));
    for (const auto& [running, stored] : seen) {
        EXPECT_FALSE(running);
        EXPECT_TRUE(stored);
    }
    EXPECT_EQ(maintenance->runs[0].task, maintenanceTask("purgeMemory"));
}

TEST_F(AppStateMaintenanceTest, AWithdrawnRunEndsWithoutAResultAndMayRunAgain)
{
    makeState();
    const MaintenanceTask task = maintenanceTask("rebuildSpotlight");
    state->runMaintenanceTask(task);
    // The run is cancelled and then finished, so it ends without a result. The id must still leave
    // the running set, or the task could not be started again.
    maintenance->runs[0].promise->future().cancel();
    maintenance->runs[0].promise->finish();
    flushEvents();
    EXPECT_TRUE(state->runningMaintenanceTaskIDs().isEmpty()) << "a withdrawn run must not stay running";
    EXPECT_FALSE(state->maintenanceResults().contains("rebuildSpotlight"));

    state->runMaintenanceTask(task);
    ASSERT_EQ(maintenance->runs.size(), size_t(2));
    maintenance->runs[1].finish({true, QStringLiteral("done")});
    flushEvents();
    EXPECT_EQ(state->maintenanceResults().value("rebuildSpotlight"), (MaintenanceResult{true, QStringLiteral("done")}));

    // A withdrawn listing keeps the catalog shown.
    maintenance->autoTasks = QList<MaintenanceTask>{task};
    // This load gets its answer from autoTasks. Once that is reset, the next load waits for the
    // test, which withdraws it, and the catalog from the first one must stay.
    state->loadMaintenanceTasks();
    maintenance->autoTasks.reset();
    state->loadMaintenanceTasks();
    maintenance->listings[0]->future().cancel();
    maintenance->listings[0]->finish();
    flushEvents();
    EXPECT_EQ(state->maintenanceTasks(), QList<MaintenanceTask>{task});
}

}  // namespace
