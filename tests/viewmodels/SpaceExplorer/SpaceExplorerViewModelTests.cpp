/*
 * Checks the folder explorer's model: starting, stopping and replacing scans, and walking down
 * into folders and back. Scans are recorded in a list in the order they start, so the index passed
 * to finish() says which one is answered. Reports and outcomes take effect on the model once
 * runPostedWork() has run. The path list is the other state under test: opening a folder adds to
 * it, going back shortens it, and choosing a folder replaces it. The last test uses the model's
 * own explorer on files on disk.
 */
#include "viewmodels/SpaceExplorer/SpaceExplorerTestSupport.h"

#include "support/Fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using Phase = SpaceExplorerViewModel::Phase;

// The single folder entry carries the whole total, so the entry and the sum agree whatever `total`
// is.
StorageScanResult resultFor(const QString& root, qint64 total = 4096)
{
    StorageScanResult result;
    result.rootPath = root;
    result.entries = {StorageEntry{root + QStringLiteral("/sub"), StorageEntry::Kind::directory, total, 1, 1, 0, 0}};
    result.totalAllocatedSize = total;
    result.fileCount = 1;
    result.directoryCount = 1;
    return result;
}

class SpaceExplorerViewModelTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        SpaceExplorerViewModel::Options options;
        options.scan = scans.scan();
        // Reads `pick` at the moment the dialog opens, so a test can change the answer between two
        // openings. An empty `pick` returns without calling back, as a dismissed dialog does.
        options.folderPicker = [this](std::function<void(const QString&)> chosen) {
            ++pickerOpened;
            if (!pick.isEmpty())
                chosen(pick);
        };
        model = std::make_unique<SpaceExplorerViewModel>(std::move(options));
    }
    void TearDown() override
    {
        // Destroys the model while the scan list and the rest of the fixture still exist, before
        // the base class cleans up. Does nothing if a test has already reset it.
        model.reset();
        FixtureTest::TearDown();
    }

    ManualScans scans;
    std::unique_ptr<SpaceExplorerViewModel> model;
    QString pick;
    int pickerOpened = 0;
};

TEST_F(SpaceExplorerViewModelTest, AScanStartsWithTheFolderAsGivenAndLandsAsLoaded)
{
    pick = QStringLiteral("/data/./photos/");
    model->chooseFolder();
    // The path is tidied to /data/photos, while the scan below receives the folder in the dialog's
    // own spelling, dot and closing slash included.
    EXPECT_EQ(model->path(), QStringList{QStringLiteral("/data/photos")});
    ASSERT_EQ(scans.calls.size(), 1u);
    EXPECT_EQ(scans.calls[0]->folder, pick);
    EXPECT_EQ(model->phase(), Phase::scanning);
    ASSERT_TRUE(model->progress());
    // Before any report: the folder exactly as the dialog gave it, all zero.
    EXPECT_EQ(*model->progress(), (StorageScanProgress{pick, pick, 0, 0, 0, 0}));
    EXPECT_FALSE(model->result());
    // The path holds a single folder and a scan is running; either is enough to rule out going
    // back.
    EXPECT_FALSE(model->canGoBack());

    scans.calls[0]->progress(StorageScanProgress{QStringLiteral("/data/photos"), QStringLiteral("/data/photos/a"), 512, 64, 0, 1});
    runPostedWork();
    EXPECT_EQ(model->progress()->scannedItemCount, 64);

    scans.finish(0, resultFor(QStringLiteral("/data/photos")));
    runPostedWork();
    EXPECT_EQ(model->phase(), Phase::loaded);
    EXPECT_FALSE(model->progress());
    ASSERT_TRUE(model->result());

    // A report that arrives late does not bring progress back.
    scans.calls[0]->progress(StorageScanProgress{QStringLiteral("/data/photos"), QStringLiteral("/data/photos/b"), 1024, 128, 0, 1});
    runPostedWork();
    EXPECT_FALSE(model->progress());
}

TEST_F(SpaceExplorerViewModelTest, OnlyTheLatestScanReachesThePage)
{
    model->startScan(QStringLiteral("/one"));
    model->startScan(QStringLiteral("/two"));
    ASSERT_EQ(scans.calls.size(), 2u);
    // Starting the second scan withdraws the first one by itself; no cancel() is needed in
    // between.
    EXPECT_TRUE(scans.calls[0]->promise.isCanceled());

    scans.calls[0]->progress(StorageScanProgress{QStringLiteral("/one"), QStringLiteral("/one/x"), 1, 64, 0, 0});
    // The replaced scan both reports and finishes here. The checks below show that the model stays
    // with /two and neither ends its scan nor takes the result.
    scans.finish(0, resultFor(QStringLiteral("/one")));
    runPostedWork();
    EXPECT_EQ(model->phase(), Phase::scanning);
    EXPECT_EQ(model->progress()->rootPath, QStringLiteral("/two"));
    EXPECT_FALSE(model->result());

    // The same model then accepts a failure from call 1, so it is the scan's age that decides and
    // not the kind of answer.
    scans.finish(1, StorageExplorerError{StorageExplorerError::Kind::notDirectory, QStringLiteral("/two")});
    runPostedWork();
    EXPECT_EQ(model->phase(), Phase::failed);
    EXPECT_EQ(model->failureText(), QStringLiteral("The selected item is not a folder: /two"));
    EXPECT_FALSE(model->progress());
    EXPECT_FALSE(model->result());
}

TEST_F(SpaceExplorerViewModelTest, StopIsImmediateAndKeepsTheLastProgress)
{
    model->cancel();  // nothing runs: nothing happens
    EXPECT_EQ(model->phase(), Phase::idle);

    model->startScan(QStringLiteral("/one"));
    scans.calls[0]->progress(StorageScanProgress{QStringLiteral("/one"), QStringLiteral("/one/x"), 9, 64, 0, 0});
    // The report must be delivered before the stop, since the 64 items checked afterwards are the
    // last progress the model saw.
    runPostedWork();
    model->cancel();
    EXPECT_EQ(model->phase(), Phase::cancelled);
    EXPECT_TRUE(scans.calls[0]->promise.isCanceled());
    // Progress stays after a stop, whereas a loaded or failed scan clears it. Code that shows it
    // cannot take its presence as a sign that a scan is running.
    EXPECT_EQ(model->progress()->scannedItemCount, 64);
    scans.finish(0, resultFor(QStringLiteral("/one")));
    runPostedWork();
    EXPECT_EQ(model->phase(), Phase::cancelled);
    EXPECT_FALSE(model->result());
}

TEST_F(SpaceExplorerViewModelTest, AScanWithdrawnByTheExplorerEndsAsStopped)
{
    model->startScan(QStringLiteral("/one"));
    scans.calls[0]->progress(StorageScanProgress{QStringLiteral("/one"), QStringLiteral("/one/x"), 9, 64, 0, 0});
    runPostedWork();
    // Cancels from the scan's side and not through the model's cancel(). The model learns of it
    // when the scan ends, and then shows cancelled, with its last progress kept and no result.
    scans.calls[0]->promise.future().cancel();
    scans.finish(0, resultFor(QStringLiteral("/one")));
    runPostedWork();
    EXPECT_EQ(model->phase(), Phase::cancelled);
    EXPECT_EQ(model->progress()->scannedItemCount, 64);
    EXPECT_FALSE(model->result());

    // A withdrawn scan that a newer one replaced leaves the newer one running.
    model->startScan(QStringLiteral("/two"));
    model->startScan(QStringLiteral("/three"));
    // Index 1 is /two, which the start of /three withdrew, and index 2 is /three. Ending the first
    // must not turn the model to cancelled.
    scans.finish(1, resultFor(QStringLiteral("/two")));
    runPostedWork();
    EXPECT_EQ(model->phase(), Phase::scanning);
    scans.finish(2, resultFor(QStringLiteral("/three")));
    runPostedWork();
    EXPECT_EQ(model->phase(), Phase::loaded);
}

TEST_F(SpaceExplorerViewModelTest, AModelThatGoesAwayMidScanHearsNothingMore)
{
    model->startScan(QStringLiteral("/one"));
    model.reset();
    // Destroying the model withdraws its scan, so a long scan is told to stop when nobody wants
    // the answer.
    EXPECT_TRUE(scans.calls[0]->promise.isCanceled());

    // The explorer still reports and answers after the page went away.
    scans.calls[0]->progress(StorageScanProgress{QStringLiteral("/one"), QStringLiteral("/one/x"), 9, 64, 0, 0});
    scans.finish(0, resultFor(QStringLiteral("/one")));
    runPostedWork();
    // The late answer did reach its promise, so the posted work above ran after a finished scan
    // and not during an open one.
    EXPECT_TRUE(scans.calls[0]->promise.future().isFinished());
}

TEST_F(SpaceExplorerViewModelTest, DrillingDownAndBack)
{
    pick = QStringLiteral("/top");
    model->chooseFolder();
    scans.finish(0, resultFor(QStringLiteral("/top")));
    runPostedWork();

    // The "." is there on purpose: opening an entry tidies its path for the scan as well, so both
    // the path list and the request show /top/sub. A folder from the dialog is scanned as spelled.
    const StorageEntry folder{QStringLiteral("/top/./sub"), StorageEntry::Kind::directory, 1, 1, 1, 0, 0};
    const StorageEntry file{QStringLiteral("/top/file"), StorageEntry::Kind::file, 1, 1, 0, 0, 0};
    const StorageEntry package{QStringLiteral("/top/Tool.app"), StorageEntry::Kind::package, 1, 1, 1, 0, 0};
    // Only plain folders can be entered. A package is a folder on disk but is treated like a file
    // here, so the number of scans stays at one.
    model->open(file);
    model->open(package);
    EXPECT_EQ(scans.calls.size(), 1u);

    model->open(folder);
    EXPECT_EQ(model->path(), (QStringList{QStringLiteral("/top"), QStringLiteral("/top/sub")}));
    EXPECT_EQ(scans.calls.back()->folder, QStringLiteral("/top/sub"));
    EXPECT_FALSE(model->canGoBack());  // not while scanning
    model->open(folder);               // nor does a row open then
    model->goBack();
    // Neither the second open() nor goBack() started anything while the scan was running, so there
    // are still the calls for /top and /top/sub.
    EXPECT_EQ(scans.calls.size(), 2u);
    scans.finish(1, resultFor(QStringLiteral("/top/sub")));
    runPostedWork();

    // Goes a third level down, so that going back has a middle folder to stop at and not just the
    // top.
    model->open(StorageEntry{QStringLiteral("/top/sub/deeper"), StorageEntry::Kind::directory, 1, 1, 1, 0, 0});
    scans.finish(2, resultFor(QStringLiteral("/top/sub/deeper")));
    runPostedWork();
    ASSERT_EQ(model->path().size(), 3);
    EXPECT_TRUE(model->canGoBack());
    // Drops the last folder and scans its parent again as call 3. The earlier result for /top/sub
    // is not brought back, so the model has none until the new scan lands.
    model->goBack();
    EXPECT_EQ(model->path(), (QStringList{QStringLiteral("/top"), QStringLiteral("/top/sub")}));
    EXPECT_EQ(scans.calls.back()->folder, QStringLiteral("/top/sub"));
    EXPECT_EQ(model->phase(), Phase::scanning);
    EXPECT_FALSE(model->result());

    // Choosing again replaces the whole path; a dismissed dialog changes nothing.
    scans.finish(3, resultFor(QStringLiteral("/top/sub")));
    runPostedWork();
    pick.clear();
    model->chooseFolder();
    // The dismissed opening is counted too: one for /top and one for this.
    EXPECT_EQ(pickerOpened, 2);
    EXPECT_EQ(model->phase(), Phase::loaded);
    EXPECT_EQ(model->path().size(), 2);
    pick = QStringLiteral("/elsewhere");
    model->chooseFolder();
    // The two folders of the old path are gone; the new choice is the only one left.
    EXPECT_EQ(model->path(), QStringList{QStringLiteral("/elsewhere")});

    // Going back from one folder does nothing.
    scans.finish(4, resultFor(QStringLiteral("/elsewhere")));
    runPostedWork();
    model->goBack();
    // The five are /top, /top/sub, /top/sub/deeper, /top/sub again and /elsewhere. A sixth would
    // mean that going back had scanned something.
    EXPECT_EQ(scans.calls.size(), 5u);
}

// The page's own explorer, end to end on a fixture.
TEST_F(SpaceExplorerViewModelTest, ThePagesOwnExplorerFailsOnAFileAndLoadsAFolder)
{
    const QString root = scratch() + QStringLiteral("/real");
    Fixture::writeFile(root + QStringLiteral("/sub/file"), 4096);
    Fixture::writeFile(root + QStringLiteral("/plain"), 10);
    // Hides the fixture's model of the same name. Built without options, it scans with its own
    // explorer, so nothing lands in `scans`.
    SpaceExplorerViewModel model;
    model.startScan(root + QStringLiteral("/plain"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.phase() != Phase::scanning; }, 10000));
    EXPECT_EQ(model.phase(), Phase::failed);
    EXPECT_EQ(model.failureText(), QStringLiteral("The selected item is not a folder: ") + root + QStringLiteral("/plain"));

    // Uses the model that has just failed, so this also shows that a failure does not block the
    // next scan.
    model.startScan(root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.phase() != Phase::scanning; }, 10000));
    ASSERT_EQ(model.phase(), Phase::loaded);
    // One file lies in "sub" and one directly in the root, so a count of 2 means the scan went
    // into the subfolder.
    EXPECT_EQ(model.result()->fileCount, 2);
}

}  // namespace
