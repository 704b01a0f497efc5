/*
 * Checks the developer clean-up state in its three operations: the scan for items, the search of
 * folders for project artifacts, and the removal. The service used here records each call in
 * scans, searches or removals, and a test answers it with finish() when it is ready, followed by
 * flushEvents() to let the state take the answer in. Scan and search share one busy flag and
 * refuse each other, while a removal runs beside them. What a removal prunes from the list and
 * which message it leaves follow from the outcome it is given.
 */
#include "viewmodels/AppStateTestSupport.h"
#include "viewmodels/DevCleanup/DevCleanupState.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

using Outcome = DevCleanupService::RemovalOutcome;

// Builds an item of a fixed size of 100 bytes. Passing a UDID makes it a simulator, which is then
// judged by that UDID and not by its paths.
DevCleanupItem devItem(const QString& name, DevCleanupGroup group, const QStringList& paths = {},
                       std::optional<QString> udid = std::nullopt)
{
    DevCleanupItem item;
    item.name = name;
    item.group = group;
    item.paths = paths;
    item.size = 100;
    // This asks whether a UDID was given at all, not what it contains. An item without one counts
    // as something that can be created again.
    item.regenerates = !udid;
    item.simulatorUDID = udid;
    return item;
}

QStringList names(const QList<DevCleanupItem>& items)
{
    QStringList result;
    for (const DevCleanupItem& item : items)
        result.append(item.name);
    return result;
}

class AppStateDevCleanupTest : public AppStateTest {
protected:
    // Looks the state up at each call, so it stays right after makeState() or a new round of a
    // loop.
    DevCleanupState& dev() { return state->devCleanup(); }

    // A finished scan that listed `items`.
    void scanned(const QList<DevCleanupItem>& items)
    {
        dev().scanDevCleanup();
        // The newest entry belongs to the scan just started, which matters for tests that scan
        // more than once.
        devCleanup->scans.back().finish(items);
        flushEvents();
        ASSERT_FALSE(dev().isScanningDevCleanup());
    }
};

TEST_F(AppStateDevCleanupTest, ScansRefuseWhileOneRunsAndKeepTheMessageThen)
{
    makeState();
    // A message from earlier, to show that a scan which does start clears it.
    dev().setDevCleanupError(QStringLiteral("old"));
    dev().scanDevCleanup();
    EXPECT_TRUE(dev().isScanningDevCleanup());
    EXPECT_EQ(dev().devCleanupError(), std::nullopt);

    // Set while the scan runs. The two refused calls below must leave it alone, or a click without
    // effect would wipe a message.
    dev().setDevCleanupError(QStringLiteral("newer"));
    dev().scanDevCleanup();
    dev().scanProjectArtifacts({QStringLiteral("/p")});
    EXPECT_EQ(devCleanup->scans.size(), 1u);
    EXPECT_TRUE(devCleanup->searches.empty());
    EXPECT_EQ(dev().devCleanupError(), QStringLiteral("newer"));

    devCleanup->scans.back().finish({});
    flushEvents();
    // Nothing to search and nothing to remove: both calls return before they reach the service,
    // and the busy flag stays off.
    dev().scanProjectArtifacts({});
    dev().cleanDevCleanup({});
    EXPECT_TRUE(devCleanup->searches.empty());
    EXPECT_TRUE(devCleanup->removals.empty());
    EXPECT_FALSE(dev().isScanningDevCleanup());
}

TEST_F(AppStateDevCleanupTest, AScanEmptiesTheListAtOnceAndPublishesItsAnswerWhole)
{
    makeState();
    scanned({devItem("a", DevCleanupGroup::xcode), devItem("b", DevCleanupGroup::packageCaches)});
    changes.clear();

    dev().scanDevCleanup();
    EXPECT_TRUE(dev().devCleanupItems().isEmpty());
    // The comparison is exact, so these three changes come in this order and no others with them.
    // The message is announced although there was none to clear.
    EXPECT_EQ(changes, (std::vector{AppState::Field::isScanningDevCleanup, AppState::Field::devCleanupError,
                                    AppState::Field::devCleanupItems}));
    devCleanup->scans.back().finish({devItem("c", DevCleanupGroup::xcode)});
    flushEvents();
    EXPECT_EQ(names(dev().devCleanupItems()), QStringList{"c"});
    EXPECT_FALSE(dev().isScanningDevCleanup());
    EXPECT_EQ(dev().devCleanupScanProgress(), 0.0) << "a scan leaves the search's progress alone";
}

TEST_F(AppStateDevCleanupTest, ASearchReplacesEveryArtifactAfterTheOtherItemsAndReportsProgress)
{
    makeState();
    // The artifacts stand first and last, so the check below shows that both are dropped and that
    // the new one goes to the end rather than into an old place.
    scanned({devItem("old artifact", DevCleanupGroup::projectArtifacts), devItem("xcode", DevCleanupGroup::xcode),
             devItem("sim", DevCleanupGroup::simulators, {}, QStringLiteral("U")),
             devItem("other artifact", DevCleanupGroup::projectArtifacts)});
    std::vector<double> progress;
    // Collects each announced value, including repeated ones, and not just the last.
    QObject::connect(state.get(), &AppState::changed, [&](AppState::Field field) {
        if (field == AppState::Field::devCleanupScanProgress)
            progress.push_back(state->devCleanup().devCleanupScanProgress());
    });

    dev().scanProjectArtifacts({QStringLiteral("/a"), QStringLiteral("/b")});
    ASSERT_EQ(devCleanup->searches.size(), 1u);
    EXPECT_EQ(devCleanup->searches[0].folders, (QStringList{"/a", "/b"}));
    EXPECT_EQ(names(dev().devCleanupItems()).size(), 4) << "the list stays while the search runs";

    // Reports come from the service's thread and land on later turns.
    std::thread reporter([&] {
        devCleanup->searches[0].progress(0.0);
        devCleanup->searches[0].progress(0.5);
    });
    // Once the thread has ended, both reports are queued in order. The answer is given only after
    // they have been delivered, so it cannot overtake them.
    reporter.join();
    flushEvents();
    devCleanup->searches[0].finish({devItem("new/node_modules", DevCleanupGroup::projectArtifacts)});
    flushEvents();

    EXPECT_EQ(names(dev().devCleanupItems()), (QStringList{"xcode", "sim", "new/node_modules"}));
    // The first 0.0 comes from the start of the search, the second from the report, and the 1.0
    // from its end.
    EXPECT_EQ(progress, (std::vector{0.0, 0.0, 0.5, 1.0}));
    EXPECT_EQ(dev().devCleanupScanProgress(), 1.0);
    EXPECT_FALSE(dev().isScanningDevCleanup());
}

// The service does not wait for a search when the state goes away (quitting
// while it runs): its reports and its answer come afterwards and touch
// nothing.
TEST_F(AppStateDevCleanupTest, ReportsAfterTheStateIsGoneReachNothing)
{
    makeState();
    dev().scanProjectArtifacts({QStringLiteral("/a")});
    ASSERT_EQ(devCleanup->searches.size(), 1u);
    // A copy of the record, so that its callbacks can be used after the state has been destroyed.
    auto search = devCleanup->searches[0];

    // The state goes before the thread starts, so each report finds it gone. The test has no
    // checks after this point: it passes if nothing touches the destroyed object.
    state.reset();
    std::thread reporter([&] {
        search.progress(0.5);
        search.progress(1.0);
    });
    reporter.join();
    search.finish({devItem("late/node_modules", DevCleanupGroup::projectArtifacts)});
    flushEvents();
}

TEST_F(AppStateDevCleanupTest, RemovedItemsAreMatchedById)
{
    struct Case {
        const char* what;
        DevCleanupItem item;
        Outcome outcome;
        bool removed;
    };
    // A simulator goes only if its UDID is among the deleted ones, even when its folder is listed
    // as removed. Any other item goes when all its paths were removed, in whatever order. One of
    // two is not enough, and an item without paths has nothing left to wait for.
    const Case cases[] = {
        {"simulator deleted", devItem("s", DevCleanupGroup::simulators, {"/d/U"}, QStringLiteral("U")),
         {.deletedSimulatorUDIDs = {"U"}}, true},
        {"simulator failed, its folder listed as removed", devItem("s", DevCleanupGroup::simulators, {"/d/U"}, "U"),
         {.removedURLs = {"/d/U"}}, false},
        {"two paths, one refused", devItem("t", DevCleanupGroup::xcode, {"/a", "/b"}),
         {.removedURLs = {"/a"}, .skippedURLs = {"/b"}}, false},
        {"two paths, both gone", devItem("t", DevCleanupGroup::xcode, {"/a", "/b"}), {.removedURLs = {"/b", "/a"}},
         true},
        {"no paths", devItem("n", DevCleanupGroup::xcode), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new state and empty records, which is why the removal is always the
        // first entry.
        makeState();
        // Not part of the removal, so it has to stay whatever the outcome says.
        const DevCleanupItem keeper = devItem("keeper", DevCleanupGroup::packageCaches, {"/k"});
        scanned({c.item, keeper});
        dev().cleanDevCleanup({c.item});
        ASSERT_EQ(devCleanup->removals.size(), 1u);
        EXPECT_EQ(devCleanup->removals[0].items, QList<DevCleanupItem>{c.item});
        devCleanup->removals[0].finish(c.outcome);
        flushEvents();
        EXPECT_EQ(names(dev().devCleanupItems()),
                  c.removed ? QStringList{"keeper"} : (QStringList{c.item.name, "keeper"}));
    }
}

TEST_F(AppStateDevCleanupTest, TheMessageCountsPathsAndSimulatorsAndFailuresComeFirst)
{
    struct Case {
        const char* what;
        Outcome outcome;
        std::optional<QString> message;  // none: the earlier one stays
    };
    // Failures hide skipped items, so one failed and two skipped paths give only the first
    // message. Failed paths and failed simulators are counted apart and joined, as in 1 item and 2
    // simulators.
    const Case cases[] = {
        {"one failed", {.failedURLs = {"/a"}}, QStringLiteral("1 item(s) could not be moved to the Trash.")},
        {"three failed paths", {.failedURLs = {"/a", "/b", "/c"}},
         QStringLiteral("3 item(s) could not be moved to the Trash.")},
        {"skipped only", {.skippedURLs = {"/a"}},
         QStringLiteral("1 item(s) were left in place because they are protected or excluded from cleanup.")},
        {"both", {.failedURLs = {"/a"}, .skippedURLs = {"/b", "/c"}},
         QStringLiteral("1 item(s) could not be moved to the Trash.")},
        {"a simulator the tool did not delete", {.failedSimulatorUDIDs = {"U"}},
         QStringLiteral("1 simulator(s) could not be deleted.")},
        {"failed paths and simulators, over skipped ones",
         {.failedURLs = {"/a"}, .skippedURLs = {"/b"}, .failedSimulatorUDIDs = {"U", "V"}},
         QStringLiteral("1 item(s) could not be moved to the Trash. 2 simulator(s) could not be deleted.")},
        {"neither", {.removedURLs = {"/a"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeState();
        scanned({devItem("a", DevCleanupGroup::xcode, {"/a", "/b", "/c"})});
        // Set after the scan, because starting a scan clears the message.
        dev().setDevCleanupError(QStringLiteral("earlier"));
        dev().cleanDevCleanup(dev().devCleanupItems());
        devCleanup->removals[0].finish(c.outcome);
        flushEvents();
        EXPECT_EQ(dev().devCleanupError(), c.message.value_or(QStringLiteral("earlier")));
    }
}

TEST_F(AppStateDevCleanupTest, EveryCleanLogsWhatItFreedAndLeavesTheScanFlagsAlone)
{
    makeState();
    scanned({devItem("a", DevCleanupGroup::xcode, {"/a"})});
    // The search stays unanswered, so the removal below starts and ends while the busy flag is on.
    dev().scanProjectArtifacts({QStringLiteral("/p")});
    dev().cleanDevCleanup(dev().devCleanupItems());
    // No freed bytes are given, and the line is logged all the same, with Zero KB.
    devCleanup->removals[0].finish({.failedURLs = {"/a"}});
    flushEvents();
    EXPECT_TRUE(dev().isScanningDevCleanup());
    EXPECT_EQ(log.messages(LogLevel::info), QStringList{"Developer cleanup freed Zero KB"});

    devCleanup->searches[0].finish({});
    flushEvents();
    // The failed item is still in the list, so it can be removed in a second attempt.
    dev().cleanDevCleanup(dev().devCleanupItems());
    // Sizes in the log use decimal units: 2500000 bytes are 2.5 MB.
    devCleanup->removals[1].finish({.removedURLs = {"/a"}, .freedBytes = 2500000});
    flushEvents();
    EXPECT_EQ(log.messages(LogLevel::info),
              (QStringList{"Developer cleanup freed Zero KB", "Developer cleanup freed 2.5 MB"}));
}

TEST_F(AppStateDevCleanupTest, ACleanThatEndsAfterARescanPrunesNothing)
{
    makeState();
    scanned({devItem("a", DevCleanupGroup::xcode, {"/a"})});
    dev().cleanDevCleanup(dev().devCleanupItems());
    // A scan may start while a removal runs. It replaces the list, so the removal ends with items
    // that are no longer the listed ones.
    dev().scanDevCleanup();
    devCleanup->scans.back().finish({devItem("a", DevCleanupGroup::xcode, {"/a"})});
    flushEvents();
    // The new item has the same name and path as the removed one but is a different item. Matching
    // by path would drop it, matching by id keeps it.
    devCleanup->removals[0].finish({.removedURLs = {"/a"}});
    flushEvents();
    EXPECT_EQ(names(dev().devCleanupItems()), QStringList{"a"});
}

}  // namespace
