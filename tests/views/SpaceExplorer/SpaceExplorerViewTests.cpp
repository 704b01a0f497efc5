/*
 * Tests the storage rows' text, shares and menus as plain functions, then drives the whole page
 * with mouse clicks and checks its cards, labels and model. The page fixture answers the folder
 * dialog from a field that a test sets before clicking. By default scans run on real files in the
 * scratch folder and the test waits for them. The manual fixture swaps in scans that report or
 * finish only when the test says so, which holds the page in its scanning state for as long as
 * needed.
 */
#include "viewmodels/SpaceExplorer/SpaceExplorerTestSupport.h"
#include "views/AppleFeatures/StorageEntryRow.h"
#include "views/Components/PageWindow.h"
#include "views/Components/PlainToolTip.h"
#include "views/SpaceExplorer/SpaceExplorerView.h"

#include "support/FakeWorkspace.h"
#include "support/Fixture.h"
#include "views/design/Components.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Phase = SpaceExplorerViewModel::Phase;
using Kind = StorageEntry::Kind;

// Skipped comes before inaccessible in the parameters, but StorageEntry stores inaccessible first,
// so the last two values swap places on the way in. The size is fixed at 4096 bytes.
StorageEntry entry(Kind kind, qint64 files, qint64 folders, qint64 skipped = 0, qint64 inaccessible = 0)
{
    return StorageEntry{QStringLiteral("/top/item"), kind, 4096, files, folders, inaccessible, skipped};
}

}  // namespace

// A directory's folder count includes the directory itself, so the text shows one less, with zero
// as the floor: 5 becomes "4 folders", and both 1 and 0 become "0 folders". Packages give their
// file count only, and files no count.
TEST(StorageEntryRow, DetailTextByKindAndCount)
{
    const struct {
        StorageEntry entry;
        const char* text;
    } cases[] = {
        {entry(Kind::directory, 1, 1), "1 file \u00B7 0 folders"},
        {entry(Kind::directory, 1, 2), "1 file \u00B7 1 folder"},
        {entry(Kind::directory, 0, 0), "0 files \u00B7 0 folders"},
        {entry(Kind::directory, 2, 5), "2 files \u00B7 4 folders"},
        {entry(Kind::package, 3, 2), "Package \u00B7 3 files"},
        {entry(Kind::package, 1, 1), "Package \u00B7 1 file"},
        {entry(Kind::file, 1, 0), "File"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorageEntryRow::detailText(c.entry), QString::fromUtf8(c.text)) << c.text;
}

// A zero or negative total gives 0 instead of a division, and the fraction is held between 0 and
// 1, so 20 of 10 counts as full. Percentages round to the nearest whole with halves going up: 1 of
// 200 is 0.5% and shows 1, while 1 of 250 is 0.4% and shows 0.
TEST(StorageEntryRow, ShareOfTheTotal)
{
    const struct {
        qint64 value;
        qint64 total;
        double fraction;
        int percent;
    } cases[] = {
        {5, 0, 0, 0}, {5, -1, 0, 0}, {10, 10, 1, 100}, {20, 10, 1, 100}, {-5, 10, 0, 0},
        {1, 200, 0.005, 1}, {1, 250, 0.004, 0}, {199, 200, 0.995, 100}, {1, 3, 1.0 / 3, 33},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(StorageEntryRow::fraction(c.value, c.total), c.fraction) << c.value << "/" << c.total;
        EXPECT_EQ(StorageEntryRow::percentage(c.value, c.total), c.percent) << c.value << "/" << c.total;
    }
}

// Only a directory can be opened. A package is a folder on disk too, but it is presented like a
// file, without the open action.
TEST(StorageEntryRow, WarningsAndMenuByKind)
{
    const StorageEntryRow::Presentation warned = StorageEntryRow::present(entry(Kind::directory, 1, 1, 2, 5), 8192);
    EXPECT_TRUE(warned.warning);
    EXPECT_EQ(warned.skipped, QStringLiteral("2 skipped"));
    EXPECT_EQ(warned.inaccessible, QStringLiteral("5 inaccessible"));
    EXPECT_TRUE(warned.opens);
    const StorageEntryRow::Presentation clean = StorageEntryRow::present(entry(Kind::package, 1, 1), 8192);
    EXPECT_FALSE(clean.warning);
    EXPECT_TRUE(clean.skipped.isEmpty());
    EXPECT_TRUE(clean.inaccessible.isEmpty());
    EXPECT_FALSE(clean.opens);

    const struct {
        Kind kind;
        QStringList actions;
    } menus[] = {
        {Kind::directory, {QStringLiteral("Open Folder"), QStringLiteral("Show in Finder")}},
        {Kind::package, {QStringLiteral("Show in Finder")}},
        {Kind::file, {QStringLiteral("Show in Finder")}},
    };
    for (const auto& m : menus) {
        QMenu menu;
        // The callbacks are empty because only the action texts and their order are compared.
        StorageEntryRow::fillMenu(menu, entry(m.kind, 1, 1), [] {}, [] {});
        QStringList texts;
        for (QAction* action : menu.actions())
            texts.append(action->text());
        EXPECT_EQ(texts, m.actions);
    }
}

// Shows a real page wired to a fake workspace and a scripted folder dialog. Derived fixtures
// choose the kind of scan through the manual flag.
class SpaceExplorerViewTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        SpaceExplorerView::Options options;
        options.workspace = &workspace;
        // The lambda captures the fixture rather than a copy of pick, so it reads the value at the
        // moment of the click. Tests can set pick after the page exists, and change it between
        // clicks.
        options.folderPicker = [this](QWidget*, std::function<void(const QString&)> chosen) { chosen(pick); };
        if (manual)
            options.scan = scans.scan();
        page = std::make_unique<SpaceExplorerView>(std::move(options));
        page->resize(1000, 700);
        // isVisible() is false for children of a window that was never shown, so the visibility
        // checks depend on this call.
        page->show();
    }
    void TearDown() override
    {
        // The page goes first, while the workspace and scans it was given are still alive.
        page.reset();
        FixtureTest::TearDown();
    }

    SpaceExplorerViewModel& model() { return page->model(); }
    // A failed assertion here leaves only this helper, not the calling test, so a caller that
    // depends on the outcome has to check the phase itself.
    void waitForScan()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().phase() != Phase::scanning; }, 10000));
        runPostedWork();
    }
    template <typename T>
    T* child(const char* name)
    {
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    // The name must belong to an existing label, since the lookup result is used without a null
    // check.
    QString text(const char* name) { return child<QLabel>(name)->text(); }

    // Read once, in SetUp. Changing it later has no effect on a page already built.
    bool manual = false;
    ManualScans scans;
    FakeWorkspace workspace;
    QString pick;
    std::unique_ptr<SpaceExplorerView> page;
};

// Follows one page from the idle card through a scan, into a subfolder, and back to the root, with
// real files underneath.
TEST_F(SpaceExplorerViewTest, FromTheFirstLookToAFolderAndBack)
{
    const QString root = scratch() + QStringLiteral("/top");
    Fixture::writeFile(root + QStringLiteral("/Photos/one.jpg"), 40000);
    Fixture::writeFile(root + QStringLiteral("/Photos/two.jpg"), 40000);
    Fixture::makeLink(root + QStringLiteral("/Photos/one.jpg"), root + QStringLiteral("/Photos/link"));
    Fixture::writeFile(root + QStringLiteral("/Tool.app/Contents/binary"), 8192);
    Fixture::writeFile(root + QStringLiteral("/notes.txt"), 100);

    EXPECT_FALSE(page->locationBar()->isVisible());
    EXPECT_EQ(page->content()->currentWidget()->objectName(), QStringLiteral("spaceExplorer.idle"));
    EXPECT_EQ(page->chooseButton()->text(), QStringLiteral("Choose Folder"));
    EXPECT_TRUE(page->chooseButton()->isEnabled());

    pick = root;
    // The picker answers inside the click, so the next checks see the page while its scan is
    // running: choosing and rescanning are locked, revealing is not.
    QTest::mouseClick(page->chooseButton(), Qt::LeftButton);
    EXPECT_TRUE(page->locationBar()->isVisible());
    EXPECT_FALSE(page->chooseButton()->isEnabled());
    EXPECT_FALSE(page->rescanButton()->isEnabled());
    EXPECT_TRUE(page->revealButton()->isEnabled());
    waitForScan();
    ASSERT_EQ(model().phase(), Phase::loaded);
    EXPECT_EQ(page->chooseButton()->text(), QStringLiteral("Choose Another Folder"));
    EXPECT_TRUE(page->chooseButton()->isEnabled());
    EXPECT_EQ(page->content()->currentWidget()->objectName(), QStringLiteral("spaceExplorer.result"));
    EXPECT_EQ(page->locationLabel()->toolTip(), plainToolTip(root));
    // The files are the two photos, the binary inside the package and the notes. The folders are
    // Photos, Tool.app and Contents, as the root is left out. The link is not a file here but the
    // one skipped item in the caption.
    EXPECT_EQ(text("spaceExplorer.counts"), QStringLiteral("4 files    3 folders"));
    EXPECT_EQ(text("spaceExplorer.caption"), QStringLiteral("1 skipped \u00B7 0 inaccessible"));
    EXPECT_TRUE(child<QWidget>("spaceExplorer.partial")->isVisible());
    EXPECT_FALSE(child<QWidget>("spaceExplorer.emptyFolder")->isVisible());
    ASSERT_EQ(page->list()->model()->rowCount(), 3);
    // Largest first: the folder of photos.
    EXPECT_EQ(page->list()->model()->index(0, 0).data().toString(), QStringLiteral("Photos"));

    // A click on a package or file row opens nothing; the folder row opens.
    for (int row : {1, 2}) {
        // Moving a quarter of the width left of the centre puts the click on the row's body, clear
        // of its reveal control.
        const QRect rect = page->list()->visualRect(page->list()->model()->index(row, 0));
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, rect.center() - QPoint(rect.width() / 4, 0));
    }
    EXPECT_EQ(model().path().size(), 1);
    const QRect photos = page->list()->visualRect(page->list()->model()->index(0, 0));
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, photos.center() - QPoint(photos.width() / 4, 0));
    EXPECT_EQ(model().path(), (QStringList{root, root + QStringLiteral("/Photos")}));
    EXPECT_EQ(page->locationLabel()->toolTip(), plainToolTip(root + QStringLiteral("/Photos")));
    // Opening a folder starts a new scan, and going back is locked until it ends.
    EXPECT_FALSE(page->backButton()->isEnabled());
    waitForScan();
    EXPECT_TRUE(page->backButton()->isEnabled());

    // The reveal control of a row and of the bar.
    const QRect first = page->list()->visualRect(page->list()->model()->index(0, 0));
    // Rows are not widgets, so the reveal control can't be looked up by name. Its place is
    // computed from the row's rectangle and the same presentation data.
    const StorageEntryRow::Geometry geometry = StorageEntryRow::layout(
        first, StorageEntryRow::present(model().result()->entries.first(), model().result()->totalAllocatedSize));
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, geometry.reveal.center());
    QTest::mouseClick(page->revealButton(), Qt::LeftButton);
    // The row reveals its own entry and the bar reveals the open folder. Comparing the whole list
    // also shows that the earlier row clicks revealed nothing.
    EXPECT_EQ(workspace.revealed, (QStringList{model().result()->entries.first().path, root + QStringLiteral("/Photos")}));

    // Going back scans the parent again, so the rows have to be waited for as after a first
    // choice.
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    EXPECT_EQ(model().path(), QStringList{root});
    waitForScan();
    EXPECT_EQ(page->list()->model()->rowCount(), 3);
}

// An empty folder still counts as a loaded result with its own card, while a root that has become
// a link ends in the failed card.
TEST_F(SpaceExplorerViewTest, EmptyFailedAndStoppedFolders)
{
    const QString root = scratch() + QStringLiteral("/empty");
    Fixture::makeDir(root);
    pick = root;
    QTest::mouseClick(page->chooseButton(), Qt::LeftButton);
    waitForScan();
    EXPECT_TRUE(child<QWidget>("spaceExplorer.emptyFolder")->isVisible());
    EXPECT_FALSE(page->list()->isVisible());
    EXPECT_EQ(text("spaceExplorer.counts"), QStringLiteral("0 files    0 folders"));
    EXPECT_EQ(text("spaceExplorer.caption"), QStringLiteral("0 skipped \u00B7 0 inaccessible"));
    EXPECT_FALSE(child<QWidget>("spaceExplorer.partial")->isVisible());
    // As above a list: the summary keeps its own height at the top, the
    // empty-folder card right under it, the room below stays free.
    const QWidget* summary = child<QWidget>("spaceExplorer.summary");
    const QWidget* emptyCard = child<QWidget>("spaceExplorer.emptyFolder");
    EXPECT_EQ(summary->height(), summary->sizeHint().height());
    EXPECT_EQ(emptyCard->height(), emptyCard->sizeHint().height());
    // bottom() is the last pixel row inside the summary, so touching widgets differ by 1. The
    // limit of 20 leaves at most 19 free pixels between them.
    EXPECT_LE(emptyCard->y() - summary->geometry().bottom(), 20);

    // The folder turns into a link: the failed card, in the page's words.
    Fixture::resetDir(scratch() + QStringLiteral("/elsewhere"));
    // rmdir removes only an empty folder, and the path has to be free before a link can take it.
    // The rescan then meets the link under the path chosen earlier.
    ASSERT_TRUE(QDir().rmdir(root));
    Fixture::makeLink(scratch() + QStringLiteral("/elsewhere"), root);
    QTest::mouseClick(page->rescanButton(), Qt::LeftButton);
    waitForScan();
    EXPECT_EQ(page->content()->currentWidget()->objectName(), QStringLiteral("spaceExplorer.failed"));
    EXPECT_EQ(text("spaceExplorer.failed.title"), QStringLiteral("Folder could not be inspected"));
    EXPECT_EQ(text("spaceExplorer.failed.message"), QStringLiteral("Symbolic links cannot be scanned: ") + root);
    // The reason is on screen, whole.
    const QLabel* reason = child<QLabel>("spaceExplorer.failed.message");
    EXPECT_TRUE(reason->isVisible());
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));
    // Guards the check before it: if the height needed for the width came out as zero or less,
    // even a collapsed label would pass there.
    EXPECT_GT(reason->height(), reason->fontMetrics().height() / 2);
}

class SpaceExplorerManualViewTest : public SpaceExplorerViewTest {
protected:
    // The flag has to be set before the base SetUp, which reads it while building the page.
    void SetUp() override
    {
        manual = true;
        SpaceExplorerViewTest::SetUp();
    }
};

// Takes a manual scan through its first card, one progress report, a stop, a restart and the
// destruction of the page.
TEST_F(SpaceExplorerManualViewTest, TheScanningCardAndStop)
{
    pick = QStringLiteral("/data/photos");
    QTest::mouseClick(page->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(page->content()->currentWidget()->objectName(), QStringLiteral("spaceExplorer.scanning"));
    // Before any report arrives, the card shows the last part of the chosen folder's path. Later
    // it shows the last part of the item being read.
    EXPECT_EQ(text("spaceExplorer.scanningItem"), QStringLiteral("photos"));
    EXPECT_EQ(child<Design::StatusChip>("spaceExplorer.itemsChip")->label(), QStringLiteral("0 items"));
    EXPECT_FALSE(child<QWidget>("spaceExplorer.skippedChip")->isVisible());
    EXPECT_FALSE(child<QWidget>("spaceExplorer.inaccessibleChip")->isVisible());

    // The last three numbers are items, inaccessible and skipped. With 1, 1 and 0 the inaccessible
    // chip appears and the skipped chip stays hidden, since a chip shows only for a count above
    // zero.
    scans.calls[0]->progress({pick, pick + QStringLiteral("/2024/img.heic"), 1 << 20, 1, 1, 0});
    runPostedWork();
    EXPECT_EQ(text("spaceExplorer.scanningItem"), QStringLiteral("img.heic"));
    EXPECT_EQ(child<Design::StatusChip>("spaceExplorer.itemsChip")->label(), QStringLiteral("1 items"));
    EXPECT_FALSE(child<QWidget>("spaceExplorer.skippedChip")->isVisible());
    EXPECT_TRUE(child<QWidget>("spaceExplorer.inaccessibleChip")->isVisible());

    QTest::mouseClick(child<QPushButton>("spaceExplorer.stop"), Qt::LeftButton);
    // The stopped card is there straight after the click, without the scan having answered. The
    // cancelled promise shows that the request reached the scan too.
    EXPECT_EQ(page->content()->currentWidget()->objectName(), QStringLiteral("spaceExplorer.stopped"));
    EXPECT_TRUE(scans.calls[0]->promise.isCanceled());

    // Leaving the page stops a running scan: the window destroys the page it leaves.
    QTest::mouseClick(child<QPushButton>("spaceExplorer.stopped.rescan"), Qt::LeftButton);
    // This must stop the test on failure, because the lines below index the second call.
    // Rescanning starts a fresh call instead of reviving the cancelled one.
    ASSERT_EQ(scans.calls.size(), 2u);
    EXPECT_EQ(scans.calls[1]->folder, QStringLiteral("/data/photos"));
    // The scans belong to the fixture, so the promise can still be examined once the page is gone.
    page.reset();
    EXPECT_TRUE(scans.calls[1]->promise.isCanceled());
}

// Minimising the window sends its pages a hide from the window system; the
// user has not left the page, and its scan runs on.
TEST_F(SpaceExplorerManualViewTest, MinimisingTheWindowKeepsTheScanRunning)
{
    PageWindow window(*page, QSize(1000, 700));
    // If the window never got on screen, minimising it would prove nothing about the hide.
    ASSERT_TRUE(window.exposed());
    pick = QStringLiteral("/data/photos");
    QTest::mouseClick(page->chooseButton(), Qt::LeftButton);
    ASSERT_EQ(scans.calls.size(), 1u);

    window.minimiseAndRestore();
    EXPECT_FALSE(scans.calls[0]->promise.isCanceled());
    EXPECT_EQ(model().phase(), Phase::scanning);
    EXPECT_EQ(page->content()->currentWidget()->objectName(), QStringLiteral("spaceExplorer.scanning"));

    // The scan ends as it would have.
    StorageScanResult result;
    result.rootPath = pick;
    scans.finish(0, result);
    runPostedWork();
    EXPECT_EQ(model().phase(), Phase::loaded);
}

// Rows must come from the list's model without a widget for each, or a large folder would make the
// page slow and heavy.
TEST_F(SpaceExplorerManualViewTest, FiftyThousandChildrenAreRowsNotWidgets)
{
    pick = QStringLiteral("/big");
    QTest::mouseClick(page->chooseButton(), Qt::LeftButton);
    StorageScanResult result;
    result.rootPath = pick;
    for (int i = 0; i < 50000; ++i)
        result.entries.append(StorageEntry{pick + QStringLiteral("/f%1").arg(i), Kind::file, 4096, 1, 0, 0, 0});
    result.totalAllocatedSize = 4096LL * 50000;
    result.fileCount = 50000;
    // Counted after the click and before the result arrives, so a difference could only come from
    // showing the rows. findChildren searches the whole tree below the page, not just its direct
    // children.
    const int widgetsBefore = int(page->findChildren<QWidget*>().size());
    scans.finish(0, result);
    runPostedWork();
    EXPECT_EQ(page->list()->model()->rowCount(), 50000);
    EXPECT_EQ(int(page->findChildren<QWidget*>().size()), widgetsBefore);
}
