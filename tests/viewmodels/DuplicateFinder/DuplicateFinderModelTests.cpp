/*
 * Runs the duplicate finder's page model against folders of real files and checks what it leaves
 * on the page: state, result, selection, expanded groups and texts. A test builds a folder, starts
 * a scan, lets the event loop run until the model settles, then selects copies and moves them.
 * Work goes on away from the GUI thread, and its outcome counts only once the event loop has
 * delivered it. Tests that need a fixed moment hold the work there, either in the walk with a
 * ScanGate or in a move with a blocking handler, and must let it go before waiting for the end.
 */
#include "viewmodels/DuplicateFinder/DuplicateFinderModel.h"

#include "DuplicateTestSupport.h"

#include "logic/utilities/CleanupExclusions.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CloudDrive.h"
#include "platform/Preferences.h"
#include "services/DuplicateFinder/DuplicateFinder.h"
#include "support/Fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using State = DuplicateFinderModel::State;


class DuplicateFinderModelTest : public FixtureTest {
protected:
    // One case of MoveMessages writes the exclusion list to the shared preferences. It is removed
    // after every test, because the entry would otherwise outlive the test that set it.
    void TearDown() override
    {
        Preferences::standard().remove(QLatin1String(CleanupExclusions::preferenceKey));
        FixtureTest::TearDown();
    }

    // A folder with `groups` groups of three copies ("gN/keep" oldest, "gN/b", "gN/c").
    QString makeFolder(const QString& name, int groups)
    {
        const QString folder = scratch() + "/" + name;
        makeDuplicateFolder(folder, groups);
        return folder;
    }

    // The model takes ownership of the finder. A test that has to reach the finder itself keeps a
    // raw pointer and builds the model by hand.
    std::unique_ptr<DuplicateFinderModel> makeModel(DuplicateFinder::Options options = {})
    {
        return std::make_unique<DuplicateFinderModel>(std::make_unique<DuplicateFinder>(std::move(options)));
    }

    // Runs the event loop until the model is neither scanning nor moving, and returns false after
    // 60 seconds. It cannot be used after leave(): the model then stays in its busy state, and the
    // wait would run out.
    static bool settles(const DuplicateFinderModel& model)
    {
        return QTest::qWaitFor([&] { return model.state() != State::scanning && !model.isMovingToTrash(); }, 60000);
    }

    // Finds a group by the end of its first file's path, the first file being the kept copy. The
    // model must hold a result. The reference points into that result, so callers copy the group
    // before they change the model. Without a match an empty group comes back, which has no files
    // to index.
    static const DuplicateGroup& groupNamed(const DuplicateFinderModel& model, const QString& keeper)
    {
        for (const DuplicateGroup& group : model.result()->groups) {
            if (group.files.first().url.endsWith(keeper))
                return group;
        }
        static const DuplicateGroup none;
        return none;
    }
};

TEST_F(DuplicateFinderModelTest, ScanFinishesWithTheFirstThreeGroupsExpandedAndNothingSelected)
{
    // One group is below the limit of three expanded groups, three meet it and four exceed it.
    for (int groups : {1, 3, 4}) {
        SCOPED_TRACE(groups);
        const QString folder = makeFolder(QStringLiteral("f%1").arg(groups), groups);
        auto model = makeModel();
        model->startScan(folder);
        // The state changes within startScan() itself, so it can be checked before the event loop
        // has run.
        EXPECT_EQ(model->state(), State::scanning);
        // Before the first report the subtitle names the folder that holds the chosen one.
        EXPECT_EQ(model->headerSubtitle(), scratch());
        ASSERT_TRUE(settles(*model));
        ASSERT_EQ(model->state(), State::finished);
        ASSERT_EQ(model->result()->groups.size(), groups);
        QSet<QString> firstThree;
        // With one group the bound is 1, with four it is 3, so the fourth group in the result's
        // order must stay collapsed.
        for (qsizetype i = 0; i < std::min<qsizetype>(groups, 3); ++i)
            firstThree.insert(model->result()->groups[i].digest);
        EXPECT_EQ(model->expandedGroupIDs(), firstThree);
        EXPECT_TRUE(model->selectedIDs().isEmpty());
        EXPECT_EQ(model->headerSubtitle(), folder);
        EXPECT_EQ(model->progress().phase, DuplicateScanProgress::Phase::hashing);
        // The last progress report stays readable after the scan. Each group has three files of
        // one size, so all of them are hashed: 12 for four groups.
        EXPECT_EQ(model->progress().filesHashed, groups * 3);
    }
}

// The state machine: what each event during a scan leaves on the page.
TEST_F(DuplicateFinderModelTest, ScanStateMachine)
{
    const QString gated = makeFolder("gated", 2);
    // ScanGate stops the walk at an entry of this name. Without it waitUntilReached() would give
    // up after a minute.
    Fixture::writeFile(gated + "/gate", 1);
    const QString other = makeFolder("other", 1);
    const QString missing = scratch() + "/missing";

    // An empty whileHeld lets the scan run through, and an absent resultFolder means that the
    // model must hold no result.
    struct Case {
        const char* name;
        QString folder;
        std::function<void(DuplicateFinderModel&)> whileHeld;  // the scan waits in its walk meanwhile
        State state;
        std::optional<QString> resultFolder;
        QString subtitle;
    };
    const std::vector<Case> cases{
        {"finishes", gated, {}, State::finished, gated, gated},
        {"cancelDuringDiscovery", gated, [](DuplicateFinderModel& m) { m.cancelScan(); }, State::idle, {}, gated},
        {"newScanDuringAScan", gated, [&](DuplicateFinderModel& m) { m.startScan(other); }, State::finished, other,
         other},
        {"leavingDuringAScan", gated, [](DuplicateFinderModel& m) { m.leave(); }, State::scanning, {}, {}},
        {"failsForAMissingFolder", missing, {}, State::failed, {}, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = makeModel();
        // The gate has to be in place before the scan starts, because the scan works with a copy
        // of the test it finds. Being declared after the model, it is also destroyed first: its
        // destructor opens the gate, so a failed assertion cannot leave the model waiting for a
        // scan that is still held.
        ScanGate gate;
        model->startScan(c.folder);
        if (c.whileHeld) {
            ASSERT_TRUE(gate.waitUntilReached());
            c.whileHeld(*model);
            // "Cancel" leaves the page scanning until the scan notices.
            if (std::string(c.name) == "cancelDuringDiscovery") {
                EXPECT_EQ(model->state(), State::scanning);
            }
        }
        // Cases without a whileHeld step get here without knowing how far the walk has come. An
        // opened gate stays open, so a walk that arrives later passes straight through.
        gate.release();
        // This case is checked apart from the others because its state remains scanning, and
        // settles() would wait for the full minute.
        if (std::string(c.name) == "leavingDuringAScan") {
            // Nothing of the abandoned scan reaches the page.
            const DuplicateScanProgress before = model->progress();
            // The released scan gets time to end, and the event loop a chance to deliver its
            // outcome. Only then does an unchanged page show that the outcome was dropped.
            QTest::qWait(200);
            EXPECT_EQ(model->state(), State::scanning);
            EXPECT_EQ(model->progress(), before);
            EXPECT_FALSE(model->result().has_value());
            continue;
        }
        ASSERT_TRUE(settles(*model));
        EXPECT_EQ(model->state(), c.state);
        // Comparing optionals covers both sides at once: a missing result must be matched by a
        // missing folder. In the case of a second scan it also shows that the first scan's folder
        // did not win.
        EXPECT_EQ(model->result() ? std::optional(model->result()->folder) : std::nullopt, c.resultFolder);
        EXPECT_EQ(model->headerSubtitle(), c.subtitle);
        if (c.state == State::failed) {
            EXPECT_EQ(model->failureText(), "The selected folder cannot be scanned: " + missing);
        }
    }
}

// Nothing is asserted after the release. The test passes when the late answer can be processed
// without reaching the destroyed model.
TEST_F(DuplicateFinderModelTest, AModelThatGoesAwayMidScanHearsNothingMore)
{
    const QString folder = makeFolder("gone", 2);
    Fixture::writeFile(folder + "/gate", 1);
    ScanGate gate;
    auto model = makeModel();
    model->startScan(folder);
    ASSERT_TRUE(gate.waitUntilReached());
    // The scan answers while the model is being destroyed (its finder waits
    // for the scan); the answer reaches the event loop after the model went.
    gate.release();
    // This blocks until the scan has ended, so the gate must be open by now or the test would
    // hang.
    model.reset();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST_F(DuplicateFinderModelTest, CancelJustAsTheScanFinishesDiscardsTheResult)
{
    const QString folder = makeFolder("folder", 1);
    auto finder = std::make_unique<DuplicateFinder>();
    // Ownership passes to the model on the next line. The pointer stays usable for as long as the
    // model lives.
    DuplicateFinder* service = finder.get();
    DuplicateFinderModel model(std::move(finder));
    model.startScan(folder);
    // The finder works one call at a time: once a second call is done, the
    // scan has finished and its outcome waits for the GUI thread.
    service->moveToTrash(DuplicateGroup{}, {}).waitForFinished();
    model.cancelScan();
    ASSERT_TRUE(settles(model));
    EXPECT_EQ(model.state(), State::idle);
    EXPECT_FALSE(model.result().has_value());
}

TEST_F(DuplicateFinderModelTest, TextsOfTheHeaderProgressAndSkippedList)
{
    auto model = makeModel();
    // A model that has not scanned yet has no folder to name, so the header shows its general
    // line.
    EXPECT_EQ(model->headerSubtitle(), QStringLiteral("Exact-match cleanup with a protected copy in every group"));
    EXPECT_EQ(model->progressSummary(), QStringLiteral("0 files inspected"));
    EXPECT_EQ(DuplicateFinderModel::skippedSummary({}), QStringLiteral("Every eligible file was checked."));
    const QList<DuplicateSkippedFile> two{{"/a", DuplicateSkipReason::package, {}},
                                          {"/b", DuplicateSkipReason::symbolicLink, {}}};
    EXPECT_EQ(DuplicateFinderModel::skippedSummary(two), QStringLiteral("2 unsafe or unavailable items were skipped."));

    const QString folder = makeFolder("texts", 1);
    model->startScan(folder);
    ASSERT_TRUE(settles(*model));
    // One group has three copies of 100 bytes, and the kept one is read as well, which makes 300
    // bytes verified.
    EXPECT_EQ(model->progressSummary(),
              QStringLiteral("3 of 3 candidates \u00b7 %1 verified").arg(ByteCountFormatter::string(300)));
}

TEST_F(DuplicateFinderModelTest, SelectedSizeAndApplyingAMove)
{
    const QString folder = makeFolder("apply", 2);
    auto model = makeModel();
    model->startScan(folder);
    ASSERT_TRUE(settles(*model));
    // Both groups are taken as copies, since applyTrashResult() below changes the result they come
    // from.
    const DuplicateGroup first = groupNamed(*model, "g0/keep");   // 100-byte copies
    const DuplicateGroup second = groupNamed(*model, "g1/keep");  // 101-byte copies
    model->setSelected(first.files[1].url, true);
    model->setSelected(first.files[2].url, true);
    model->setSelected(second.files[2].url, true);
    // A path outside every group can be selected. It adds nothing to the selected size, and
    // applying the move leaves it selected because it was not among the moved files.
    model->setSelected(scratch() + "/of/no/group", true);
    EXPECT_EQ(model->selectedSize(), 100 + 100 + 101);

    // The first group loses two copies (one left: it goes); the second keeps two.
    model->applyTrashResult({first.files[1], first.files[2], second.files[2]});
    ASSERT_EQ(model->result()->groups.size(), 1);
    EXPECT_EQ(model->result()->groups[0].files, (QList<DuplicateFile>{second.files[0], second.files[1]}));
    // The second group keeps two files of 101 bytes. One of them is protected, so one copy's size
    // can still be reclaimed.
    EXPECT_EQ(model->result()->reclaimableSize(), 101);
    EXPECT_EQ(model->selectedIDs(), QSet<QString>{scratch() + "/of/no/group"});
    // The group that went is also dropped from the expanded ones, so no digest is left that names
    // a group no longer shown.
    EXPECT_EQ(model->expandedGroupIDs(), QSet<QString>{second.digest});
}

// What the message says after a move, by what really moved.
TEST_F(DuplicateFinderModelTest, MoveMessages)
{
    // The name doubles as the name of the case's folder, so each case works on files of its own.
    // An empty tamper or options function means that the step is left out.
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> tamper;  // before the move
        std::function<DuplicateFinder::Options(const QString& folder)> options;
        QString title;
        std::function<QString(const QString& folder)> detail;
        int groupsLeft;
    };
    const QString keepChanged = "The copy marked Keep is missing or changed: ";
    const std::vector<Case> cases{
        {"everythingMoves", {}, {}, "Moved to Trash",
         [](const QString&) {
             // Two copies go from each group: 2 × 100 + 2 × 101 = 402 bytes.
             return QStringLiteral("4 files totaling %1 were moved. Every protected copy remains in place.")
                 .arg(ByteCountFormatter::string(402));
         },
         0},
        {"aMissingCopyFailsItsGroup", [](const QString& f) { QFile::remove(f + "/g0/b"); }, {}, "Some files were not moved",
         [](const QString& f) { return "A selected file is missing or changed: " + f + "/g0/b"; }, 1},
        {"nothingMoves",
         [](const QString& f) {
             QFile::remove(f + "/g0/b");
             // A new modification time is enough for the kept copy to count as changed, although
             // its content is the same. The title of this case also shows that a missing b holds
             // back its neighbour c, which is still there.
             setModified(f + "/g1/keep", 2024);
         },
         {}, "Nothing was moved",
         [keepChanged](const QString& f) {
             // Groups go in the result's order: the larger copies of g1 first.
             return keepChanged + f + "/g1/keep\nA selected file is missing or changed: " + f + "/g0/b";
         },
         2},
        {"oneCopyRefusedByTheHandler", {},
         [](const QString& f) {
             DuplicateFinder::Options options;
             // The folder is captured by value because the handler runs long after the function
             // that made it has returned. Refusing c leaves g1 with its kept copy and c, still two
             // files and so still a group.
             options.preTrashHandler = [f](const QString& path) -> std::optional<QString> {
                 if (path == f + "/g1/c")
                     return QStringLiteral("The hook refused.");
                 return std::nullopt;
             };
             return options;
         },
         "Some files were not moved", [](const QString&) { return QStringLiteral("c: The hook refused."); }, 1},
        {"aCopyOnTheExclusionList",
         [](const QString& f) {
             // The exclusion is set after the scan has listed the file, so this covers the check
             // made when files are moved.
             Preferences::standard().setStringList(QLatin1String(CleanupExclusions::preferenceKey), {f + "/g1/c"});
         },
         {}, "Some files were not moved", [](const QString& f) { return "c: Excluded from cleanup: " + f + "/g1/c"; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = makeFolder(QString::fromLatin1(c.name), 2);
        auto model = makeModel(c.options ? c.options(folder) : DuplicateFinder::Options{});
        model->startScan(folder);
        ASSERT_TRUE(settles(*model));
        for (const DuplicateGroup& group : model->result()->groups)
            model->toggleGroupSelection(group);
        // Tampering comes after the scan and the selection, so the model still offers the files as
        // they were.
        if (c.tamper)
            c.tamper(folder);
        // The moves may all be done before the call returns; the busy state
        // must still have been announced.
        bool announcedMoving = false;
        // The flag latches: once a change signal has arrived while the model was moving, later
        // signals cannot clear it.
        QObject::connect(model.get(), &DuplicateFinderModel::changed, model.get(),
                         [&] { announcedMoving = announcedMoving || model->isMovingToTrash(); });
        model->moveSelectedToTrash();
        EXPECT_TRUE(announcedMoving);
        ASSERT_TRUE(settles(*model));
        ASSERT_TRUE(model->actionMessage().has_value());
        EXPECT_EQ(model->actionMessage()->title, c.title);
        EXPECT_EQ(model->actionMessage()->detail, c.detail(folder));
        EXPECT_EQ(model->result()->groups.size(), c.groupsLeft);
    }
}

// The page keeps the folder in the form the result names it, so a move of a
// scan started with "/" at the end is applied like any other.
TEST_F(DuplicateFinderModelTest, AFolderHandedOverWithATrailingSlashStillTakesItsMove)
{
    const QString folder = makeFolder("slash", 1);
    auto model = makeModel();
    model->startScan(folder + "/");
    ASSERT_TRUE(settles(*model));
    // The trailing slash is gone here. If the two forms differed, the move's outcome would not
    // match the folder on the page and the group would stay.
    EXPECT_EQ(model->selectedFolder(), folder);
    ASSERT_EQ(model->result()->groups.size(), 1);
    model->toggleGroupSelection(model->result()->groups[0]);
    model->moveSelectedToTrash();
    ASSERT_TRUE(settles(*model));
    ASSERT_TRUE(model->actionMessage().has_value());
    EXPECT_EQ(model->actionMessage()->title, QStringLiteral("Moved to Trash"));
    EXPECT_TRUE(model->result()->groups.isEmpty());
    EXPECT_TRUE(model->selectedIDs().isEmpty());
    EXPECT_FALSE(QFile::exists(folder + "/g0/b"));
}

TEST_F(DuplicateFinderModelTest, CopiesMovedBeforeAFailedFinalCheckLeaveThePage)
{
    const QString folder = makeFolder("final", 1);
    DuplicateFinder::Options options;
    // The handler below does the moving itself, into a folder of the fixture's home.
    const QString bin = home() + "/.Trash";
    options.trashHandler = [folder, bin](const QString& path) -> std::optional<QString> {
        QDir().mkpath(bin);
        if (!QFile::rename(path, bin + "/" + QFileInfo(path).fileName()))
            return QStringLiteral("rename failed");
        // The kept copy is changed only after c has been moved, so this change can be noticed only
        // by a check that comes later than that move.
        if (path == folder + "/g0/c")
            setModified(folder + "/g0/keep", 2024);
        return std::nullopt;
    };
    auto model = makeModel(std::move(options));
    model->startScan(folder);
    ASSERT_TRUE(settles(*model));
    model->toggleGroupSelection(model->result()->groups[0]);
    model->moveSelectedToTrash();
    ASSERT_TRUE(settles(*model));
    EXPECT_EQ(model->actionMessage()->title, QStringLiteral("Some files were not moved"));
    EXPECT_EQ(model->actionMessage()->detail, "The copy marked Keep is missing or changed: " + folder + "/g0/keep");
    // The message reports a failure, yet the copies that did move are taken off the page. With b
    // and c gone only the kept file is left, which is no longer a group.
    EXPECT_TRUE(model->result()->groups.isEmpty());
    EXPECT_TRUE(model->selectedIDs().isEmpty());
}

TEST_F(DuplicateFinderModelTest, LeavingDuringAMoveAppliesAndShowsNothing)
{
    const QString folder = makeFolder("leave", 2);
    // The handler uses these four by reference from another thread. They are declared before the
    // model so that they are destroyed after it, when its finder can no longer call the handler.
    std::mutex mutex;
    std::condition_variable changed;
    bool inHook = false;
    bool goOn = false;
    DuplicateFinder::Options options;
    options.preTrashHandler = [&](const QString&) -> std::optional<QString> {
        std::unique_lock lock(mutex);
        inHook = true;
        changed.notify_all();
        // Each call waits here until goOn is set. It is never reset, so the calls for the
        // remaining copies pass without stopping.
        changed.wait(lock, [&] { return goOn; });
        return std::nullopt;
    };
    auto model = makeModel(std::move(options));
    model->startScan(folder);
    ASSERT_TRUE(settles(*model));
    // A full copy of the result, to compare with after the move.
    const DuplicateScanResult before = *model->result();
    for (const DuplicateGroup& group : before.groups)
        model->toggleGroupSelection(group);
    const QSet<QString> selection = model->selectedIDs();
    model->moveSelectedToTrash();
    {
        std::unique_lock lock(mutex);
        // The move must really be under way before the page is left. Leaving earlier would not
        // exercise a task that ends after its page has gone.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return inHook; }));
    }
    model->leave();
    {
        std::lock_guard lock(mutex);
        goOn = true;
        changed.notify_all();
    }
    // A fixed wait is needed because nothing on the page signals the end: the outcome is expected
    // to arrive and be ignored.
    QTest::qWait(300);
    EXPECT_FALSE(model->actionMessage().has_value());
    EXPECT_EQ(*model->result(), before);
    EXPECT_EQ(model->selectedIDs(), selection);
    EXPECT_TRUE(model->isMovingToTrash()) << "a task of an old generation leaves the busy state alone";
}

TEST_F(DuplicateFinderModelTest, EverythingWaitsWhileMoving)
{
    const QString folder = makeFolder("busy", 1);
    std::mutex mutex;
    std::condition_variable changed;
    bool inHook = false;
    bool goOn = false;
    DuplicateFinder::Options options;
    options.preTrashHandler = [&](const QString&) -> std::optional<QString> {
        std::unique_lock lock(mutex);
        inHook = true;
        changed.notify_all();
        changed.wait(lock, [&] { return goOn; });
        return std::nullopt;
    };
    auto model = makeModel(std::move(options));
    model->startScan(folder);
    ASSERT_TRUE(settles(*model));
    // Taken as a copy because the group is used again while the move is held.
    const DuplicateGroup group = model->result()->groups[0];
    model->setSelected(group.files[1].url, true);
    model->moveSelectedToTrash();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return inHook; }));
    }
    // A new scan would get a new generation, so an equal value afterwards shows that startScan()
    // was refused and not merely quick.
    const QUuid generation = model->scanGeneration();
    model->startScan(folder);
    // Each of these calls would change the selection if it were accepted: the first adds c, the
    // second toggles the whole group, the third empties it. Only b, the copy being moved, may
    // remain selected.
    model->setSelected(group.files[2].url, true);
    model->toggleGroupSelection(group);
    model->clearSelection();
    EXPECT_EQ(model->scanGeneration(), generation);
    EXPECT_EQ(model->state(), State::finished);
    EXPECT_EQ(model->selectedIDs(), QSet<QString>{group.files[1].url});
    {
        std::lock_guard lock(mutex);
        goOn = true;
        changed.notify_all();
    }
    ASSERT_TRUE(settles(*model));
    EXPECT_EQ(model->actionMessage()->title, QStringLiteral("Moved to Trash"));
}

// The page's whole road with the real finder and the real Trash.
TEST_F(DuplicateFinderModelTest, EndToEndCopiesGoToTheTrashAndKeptCopiesStay)
{
    const QString folder = makeFolder("photos", 2);
    auto model = makeModel();
    model->startScan(folder);
    ASSERT_TRUE(settles(*model));
    ASSERT_EQ(model->result()->groups.size(), 2);
    for (const DuplicateGroup& group : model->result()->groups)
        model->toggleGroupSelection(group);
    // Two groups with two copies each; the kept files are not selected.
    EXPECT_EQ(model->selectedIDs().size(), 4);
    model->moveSelectedToTrash();
    ASSERT_TRUE(settles(*model));
    EXPECT_EQ(model->actionMessage()->title, QStringLiteral("Moved to Trash"));
    const QStringList trashed = QDir(home() + "/.Trash").entryList(QDir::Files, QDir::Name);
    // Both groups hold files named b and c. The second of each name gets a number in the Trash, so
    // neither replaces the other.
    EXPECT_EQ(trashed, (QStringList{"b", "b 2", "c", "c 2"}));
    for (int g = 0; g < 2; ++g) {
        EXPECT_TRUE(QFile::exists(QStringLiteral("%1/g%2/keep").arg(folder).arg(g)));
        EXPECT_FALSE(QFile::exists(QStringLiteral("%1/g%2/b").arg(folder).arg(g)));
    }
    EXPECT_TRUE(model->result()->groups.isEmpty());
}

}  // namespace
