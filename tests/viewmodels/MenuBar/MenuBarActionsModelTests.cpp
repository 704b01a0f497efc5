/*
 * Drives the menu bar's two actions, freeing memory and Quick Clean, with fake scan and cleaning
 * services and a memory task the test completes itself. Quick Clean scans its categories one after
 * another, may wait for a confirmation, then removes the preselected items and publishes a
 * message. Answers reach the model through the event loop, so tests flush events after giving one.
 * A running action keeps its own model alive, so a test that starts one should also bring it to an
 * end.
 */
#include "viewmodels/AppStateTestSupport.h"
#include "viewmodels/MenuBar/MenuBarActionsModel.h"

#include "platform/Preferences.h"

#include <QTest>

namespace {

using Outcome = MenuBarActionsModel::MaintenanceOutcome;

class MenuBarActionsModelTest : public FixtureTest {
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the preferences file is placed in its scratch
        // folder.
        FixtureTest::SetUp();
        preferences = std::make_unique<Preferences>(scratch() + QStringLiteral("/preferences.json"));
    }
    std::shared_ptr<MenuBarActionsModel> make()
    {
        auto scanFake = std::make_unique<FakeScanService>();
        auto cleanFake = std::make_unique<FakeCleaningService>();
        // The model's services are owned through the options, so the fixture keeps only raw
        // pointers for scripting them. They refer to the latest model made and must not be used
        // once that model has gone.
        scanner = scanFake.get();
        cleaner = cleanFake.get();
        MenuBarActionsModel::Options options;
        options.scanService = std::move(scanFake);
        options.cleaningService = std::move(cleanFake);
        options.homeDirectory = home();
        options.preferences = preferences.get();
        // Every request is counted, even one that gets no task. A request with a task replaces the
        // stored promise, so a test answers the latest one.
        options.purgeMemory = [this]() -> std::optional<QFuture<Outcome>> {
            ++purges;
            if (!hasPurgeTask)
                return std::nullopt;
            purge = std::make_shared<QPromise<Outcome>>();
            purge->start();
            return purge->future();
        };
        return MenuBarActionsModel::make(std::move(options));
    }

    // An empty list is still an answer: the category's scan ends with nothing found. Without a
    // call to this function the scans stay open, for the test to finish by hand.
    void answerScans(const QList<CleanableItem>& junk, const QList<CleanableItem>& caches,
                     const QList<CleanableItem>& trash)
    {
        scanner->answers[CleaningCategory::systemJunk] = junk;
        scanner->answers[CleaningCategory::userCache] = caches;
        scanner->answers[CleaningCategory::trashBins] = trash;
    }

    static CleanableItem item(const QString& name, bool selected, CleaningCategory category)
    {
        // Every item has a size of 1000 bytes, and the given flag replaces whatever selection
        // makeItem() chose.
        CleanableItem made = makeItem(QStringLiteral("/fixture/") + name, 1000, category);
        made.isSelected = selected;
        return made;
    }

    // Models get a plain pointer to this object, so it has to outlive them.
    std::unique_ptr<Preferences> preferences;
    FakeScanService* scanner = nullptr;
    FakeCleaningService* cleaner = nullptr;
    bool hasPurgeTask = true;
    int purges = 0;
    std::shared_ptr<QPromise<Outcome>> purge;
};

}  // namespace

TEST_F(MenuBarActionsModelTest, FreeRamWordsEveryOutcome)
{
    struct Case {
        const char* what;
        bool hasTask;
        std::optional<Outcome> outcome;  // absent: the run was withdrawn
        QString message;
    };
    const Case cases[] = {
        {"no purgeMemory task", false, std::nullopt, QStringLiteral("Couldn't free memory.")},
        {"success", true, Outcome{true, QStringLiteral("ignored")}, QStringLiteral("Inactive memory freed.")},
        {"a failure shows its own lines", true, Outcome{false, QStringLiteral("Cancelled.")}, QStringLiteral("Cancelled.")},
        {"a failure without output", true, Outcome{false, QString()}, QStringLiteral("Couldn't free memory.")},
        {"a withdrawn run", true, std::nullopt, QStringLiteral("Couldn't free memory.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is read when the model asks for the task, so it can be set before the model is
        // made.
        hasPurgeTask = c.hasTask;
        std::shared_ptr<MenuBarActionsModel> model = make();
        model->freeRAM();
        // Without a task the failure is published within freeRAM() itself, so that case needs no
        // flush.
        if (c.hasTask) {
            EXPECT_TRUE(model->isFreeingRAM());
            EXPECT_FALSE(model->statusMessage());
            if (c.outcome)
                purge->addResult(*c.outcome);
            else
                purge->future().cancel();
            purge->finish();
            flushEvents();
        }
        EXPECT_FALSE(model->isFreeingRAM());
        EXPECT_EQ(model->statusMessage(), c.message);
    }
}

TEST_F(MenuBarActionsModelTest, OneActionAtATime)
{
    std::shared_ptr<MenuBarActionsModel> model = make();
    model->freeRAM();
    model->quickClean();
    model->freeRAM();
    // The second freeRAM() was refused as well as the Quick Clean: one purge has been asked for
    // and no scan.
    EXPECT_EQ(purges, 1);
    EXPECT_TRUE(scanner->calls.empty());
    EXPECT_FALSE(model->isQuickCleaning());
    purge->addResult(Outcome{true, {}});
    purge->finish();
    flushEvents();

    // The reverse: a Quick Clean waiting on its scan refuses Free RAM.
    model->quickClean();
    // Only the first category has been requested at this point; the next is asked for once this
    // one has been answered.
    ASSERT_EQ(scanner->calls.size(), 1u);
    EXPECT_EQ(scanner->calls[0].category, CleaningCategory::systemJunk);
    EXPECT_FALSE(model->statusMessage());
    model->freeRAM();
    model->quickClean();
    EXPECT_EQ(purges, 1);
    EXPECT_EQ(scanner->calls.size(), 1u);

    // Let the Quick Clean end, so that the model lets go of itself.
    for (size_t i = 0; i < 3 && i < scanner->calls.size(); ++i) {
        scanner->calls[i].promise->addResult(CategoryResult::summing(scanner->calls[i].category, {}));
        scanner->calls[i].promise->finish();
        flushEvents();
    }
    EXPECT_FALSE(model->isQuickCleaning());
}

TEST_F(MenuBarActionsModelTest, QuickCleanRemovesThePreselectedItemsOfThreeCategories)
{
    struct Case {
        const char* what;
        QList<CleanableItem> junk, caches, trash;
        std::optional<CleaningResult> first;  // absent: the engine is not asked
        std::optional<CleaningResult> admin;  // absent: no administrator pass
        QString message;
    };
    // Builds an engine answer. Items listed as needing an administrator are what leads to the
    // second pass.
    const auto result = [](qint64 freed, int count, QList<CleanableItem> admin = {}) {
        CleaningResult made;
        made.freedSpace = freed;
        made.itemsCleaned = count;
        made.requiresAdmin = std::move(admin);
        return made;
    };
    const CleanableItem junk = item(QStringLiteral("junk"), true, CleaningCategory::systemJunk);
    const CleanableItem unselected = item(QStringLiteral("webstorage"), false, CleaningCategory::userCache);
    const CleanableItem cache = item(QStringLiteral("cache"), true, CleaningCategory::userCache);
    const CleanableItem trash = item(QStringLiteral("trash"), true, CleaningCategory::trashBins);
    // The sizes in the messages use decimal units: 1,500,000 bytes read as 1.5 MB. In the
    // administrator cases the first pass frees 0 bytes, so 0 + 2000 gives 2 KB, while 0 + 0 gives
    // the line that nothing could be removed.
    const Case cases[] = {
        {"nothing preselected: already clean, no engine", {}, {unselected}, {}, std::nullopt, std::nullopt,
         QStringLiteral("Already clean — nothing to remove.")},
        {"freed bytes in the file style", {junk}, {unselected, cache}, {trash}, result(1500000, 3), std::nullopt,
         QStringLiteral("Freed 1.5 MB.")},
        {"the administrator pass adds its bytes", {junk}, {}, {}, result(0, 0, {junk}), result(2000, 1),
         QStringLiteral("Freed 2 KB.")},
        {"a refused administrator prompt removes nothing", {junk}, {}, {}, result(0, 0, {junk}), result(0, 0),
         QStringLiteral("Nothing could be removed.")},
    };
    // Without asking first, as with "Confirm before deleting files" off.
    preferences->setBool(MenuBarActionsModel::confirmBeforeDeleteKey, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<MenuBarActionsModel> model = make();
        answerScans(c.junk, c.caches, c.trash);
        QList<QList<CleanableItem>> cleaned;
        if (c.first) {
            // The answer is captured by value and the list of calls by reference, so the items
            // handed over can be examined after the run.
            cleaner->autoClean = [&, first = *c.first](const QList<CleanableItem>& items) {
                cleaned.append(items);
                return first;
            };
        }
        if (c.admin)
            cleaner->autoAdmin = [admin = *c.admin](const QList<CleanableItem>&) { return admin; };
        model->quickClean();
        flushEvents();
        EXPECT_FALSE(model->isQuickCleaning());
        EXPECT_EQ(model->statusMessage(), c.message);
        // The three categories go to the engine in a single call, not one call each.
        EXPECT_EQ(cleaned.size(), c.first ? 1 : 0);
        if (c.first && !cleaned.isEmpty()) {
            // The expected paths follow the scan order of junk, caches and trash, and leave out
            // what was not preselected.
            QStringList expected;
            for (const QList<CleanableItem>* list : {&c.junk, &c.caches, &c.trash})
                for (const CleanableItem& candidate : *list)
                    if (candidate.isSelected)
                        expected << candidate.path;
            EXPECT_EQ(paths(cleaned[0]), expected);
        }
        // The administrator pass is made only if the first one reported items for it, and then
        // once.
        EXPECT_EQ(cleaner->adminCalls.size(), c.admin ? 1u : 0u);
    }
}

TEST_F(MenuBarActionsModelTest, RemovalProgressIsTheShareOfTheScannedBytes)
{
    // One large cache among small items: the engine's share counts items
    // alike, and moves inside the large one as its files go; shown is the
    // share of the bytes, in tenths of a percent, so the text moves while the
    // large one goes rather than standing still for most of the run.
    preferences->setBool(MenuBarActionsModel::confirmBeforeDeleteKey, false);
    std::shared_ptr<MenuBarActionsModel> model = make();
    // The sizes add up to 100,000 bytes, so 100 bytes are a tenth of a percent.
    const CleanableItem junk = makeItem(QStringLiteral("/fixture/junk"), 1500, CleaningCategory::systemJunk);
    const CleanableItem cache = makeItem(QStringLiteral("/fixture/cache"), 98000, CleaningCategory::userCache);
    const CleanableItem trash = makeItem(QStringLiteral("/fixture/trash"), 500, CleaningCategory::trashBins);
    answerScans({junk}, {cache}, {trash});
    model->quickClean();
    flushEvents();
    // No automatic answer is set here, so the cleaning call stays open and the test can report
    // progress through it.
    ASSERT_EQ(cleaner->cleanCalls.size(), 1u);
    ASSERT_TRUE(model->quickCleanProgress());
    EXPECT_EQ(model->quickCleanProgress()->itemCount, 3);
    // The engine counts each of the three items as a third. At 1/3 + 0.25/3 the first item is done
    // and a quarter of the cache: 1500 + 24,500 = 26,000 bytes, or 0.26. At 0.99 of the cache it
    // is 98,520 bytes, and 0.9852 is shown as 0.985.
    const struct {
        double engine;
        double shown;
    } steps[] = {
        {1.0 / 3, 0.015},             // the small first item
        {1.0 / 3 + 0.25 / 3, 0.26},   // a quarter of the cache's bytes
        {1.0 / 3 + 0.6 / 3, 0.603},
        {1.0 / 3 + 0.99 / 3, 0.985},
        {2.0 / 3, 0.995},
        {1.0, 1.0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.engine);
        cleaner->cleanCalls[0].progress(step.engine);
        flushEvents();
        ASSERT_TRUE(model->quickCleanProgress());
        EXPECT_NEAR(model->quickCleanProgress()->fraction, step.shown, 1e-9);
    }
    // With a total of zero bytes there is nothing to divide by, so the engine's own share is
    // passed through.
    EXPECT_EQ(CleaningService::byteShare({0, 0}, 0.5), 0.5) << "no sizes: the items' share";
    // Ends the run, so that the model does not go on holding itself.
    FakeCleaningService::complete(cleaner->cleanCalls[0].promise, {});
    flushEvents();
}

// Quick Clean deletes for good: unless "Confirm before deleting files" is
// off, it holds what it found until it is told to go on, and removes nothing
// on Cancel.
TEST_F(MenuBarActionsModelTest, QuickCleanWaitsForAnAnswerUnlessTheSettingIsOff)
{
    // An absent answer stands for a run that must not ask. An absent message means that the status
    // stays empty, as it does after Cancel.
    struct Case {
        const char* what;
        std::optional<bool> setting;  // absent: never set
        std::optional<bool> answer;   // absent: not asked
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"never set counts as on; Cancel", std::nullopt, false, std::nullopt},
        {"on; confirmed", true, true, QStringLiteral("Freed 3 KB.")},
        {"on; Cancel", true, false, std::nullopt},
        {"off: removes at once", false, std::nullopt, QStringLiteral("Freed 3 KB.")},
    };
    const CleanableItem junk = item(QStringLiteral("junk"), true, CleaningCategory::systemJunk);
    const CleanableItem unselected = item(QStringLiteral("webstorage"), false, CleaningCategory::userCache);
    const CleanableItem cache = item(QStringLiteral("cache"), true, CleaningCategory::userCache);
    const CleanableItem trash = item(QStringLiteral("trash"), true, CleaningCategory::trashBins);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one preferences object, so the key is written or removed each time;
        // otherwise the value of the case before would remain.
        if (c.setting)
            preferences->setBool(MenuBarActionsModel::confirmBeforeDeleteKey, *c.setting);
        else
            preferences->remove(MenuBarActionsModel::confirmBeforeDeleteKey);
        std::shared_ptr<MenuBarActionsModel> model = make();
        answerScans({junk}, {unselected, cache}, {trash});
        QList<QList<CleanableItem>> cleaned;
        cleaner->autoClean = [&](const QList<CleanableItem>& items) {
            cleaned.append(items);
            CleaningResult result;
            result.freedSpace = 3000;
            result.itemsCleaned = int(items.size());
            return result;
        };
        model->quickClean();
        flushEvents();
        if (c.answer) {
            ASSERT_TRUE(model->pendingRemoval());
            // What is held back is exactly what would be removed: the preselected items in scan
            // order, without the unselected one.
            EXPECT_EQ(paths(*model->pendingRemoval()), paths({junk, cache, trash}));
            EXPECT_TRUE(cleaned.isEmpty());
            EXPECT_TRUE(model->isQuickCleaning());
            // Waiting for the answer counts as cleaning, but there is no progress to show before
            // the removal has begun.
            EXPECT_FALSE(model->quickCleanProgress());
            EXPECT_FALSE(model->statusMessage());
            model->freeRAM();  // still one action at a time
            EXPECT_EQ(purges, 0);
            model->answerRemoval(*c.answer);
            flushEvents();
        }
        EXPECT_FALSE(model->pendingRemoval());
        EXPECT_FALSE(model->isQuickCleaning());
        EXPECT_EQ(model->statusMessage(), c.message);
        // Removal is expected if the model did not ask, or if it asked and was told yes.
        const bool removes = !c.answer || *c.answer;
        ASSERT_EQ(cleaned.size(), removes ? 1 : 0);
        if (removes) {
            EXPECT_EQ(paths(cleaned[0]), paths({junk, cache, trash}));
        }
        // A late second answer changes nothing.
        model->answerRemoval(true);
        flushEvents();
        // After a confirmed run this guards against removing twice, and after Cancel against a
        // late yes reviving the list.
        EXPECT_EQ(cleaned.size(), removes ? 1 : 0);
    }
}

// The panel may close and the monitor be removed while an action runs: the
// action keeps its model until it has published.
TEST_F(MenuBarActionsModelTest, ARunningActionOutlivesItsHolders)
{
    std::shared_ptr<MenuBarActionsModel> model = make();
    // A weak pointer shows whether the model still exists without keeping it alive.
    std::weak_ptr<MenuBarActionsModel> watched = model;
    int changes = 0;
    QObject::connect(model.get(), &MenuBarActionsModel::changed, [&] { ++changes; });
    model->freeRAM();
    // The test's only strong reference goes here, so the model can survive the next line only
    // through the reference its running action holds.
    model.reset();
    ASSERT_FALSE(watched.expired());
    purge->addResult(Outcome{true, {}});
    purge->finish();
    // The release follows the delivery of the answer through the event loop, so the check is
    // repeated while events are processed.
    QTRY_VERIFY(watched.expired());
    // One change is announced when the action starts and one when it ends. The second shows that
    // the outcome was published before the model went.
    EXPECT_EQ(changes, 2);
}
