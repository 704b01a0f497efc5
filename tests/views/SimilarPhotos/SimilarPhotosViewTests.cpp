/*
 * Tests the Similar Photos page, its group cards and tiles, and the layout arithmetic behind them.
 * Most page tests run on scans answered by hand: a test starts one, sends reports or an outcome to
 * the recorded call, and runs the posted work before it looks at the page. The folder dialog is
 * replaced by a member that a test can change, and has a test of its own. One last test lets the
 * page's own finder work on pictures written to disk.
 */
#include "viewmodels/SimilarPhotos/SimilarPhotosTestSupport.h"
#include "views/Components/PageWindow.h"
#include "views/Components/PlainToolTip.h"
#include "views/SimilarPhotos/SimilarPhotoGroupCard.h"
#include "views/SimilarPhotos/SimilarPhotosText.h"
#include "views/SimilarPhotos/SimilarPhotosView.h"

#include "platform/ByteCountFormatter.h"
#include "support/FakeWorkspace.h"
#include "support/Fixture.h"
#include "views/design/Components.h"
#include "views/design/ToneLabel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Phase = SimilarPhotosViewModel::Phase;
using Progress = SimilarPhotoScanProgress;
using Thumbnail = SimilarPhotoTile::Thumbnail;

const QString photos = QStringLiteral("/home/robin/Pictures/Trip");

// A missing label yields a text with its object name, so the comparison fails and says which label
// is absent instead of dereferencing null.
QString labelText(const QWidget* page, const char* name)
{
    const auto* label = page->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

SimilarPhotoGroup groupOf(QList<SimilarPhoto> members, double similarity = 0.9)
{
    return SimilarPhotoGroup{std::move(members), similarity};
}

// `analysed` fills both the candidate and the analysed count. The folder is `photos` even when a
// test scanned another one.
SimilarPhotoScanResult resultWith(QList<SimilarPhotoGroup> groups, qint64 analysed = 12, qint64 skipped = 2)
{
    SimilarPhotoScanResult result;
    result.folder = photos;
    result.groups = std::move(groups);
    result.entriesVisited = 20;
    result.candidatesFound = analysed;
    result.photosAnalyzed = analysed;
    result.skippedItems = skipped;
    return result;
}

SimilarPhoto photoAt(const QString& name, qint64 size = 1'000'000, QByteArray thumbnail = {})
{
    return samplePhoto(photos + QLatin1Char('/') + name, size, 4032, 3024, std::move(thumbnail));
}

// The page with scans answered by the test; the folder dialog answers `pick`.
class SimilarPhotosViewTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        SimilarPhotosView::Options options;
        options.workspace = &workspace;
        options.scan = scans.scan();
        // `pick` is read when the button is clicked, not here, so a test can change it after
        // SetUp. An empty one acts like a dismissed dialog: the callback is not called.
        options.folderPicker = [this](QWidget*, std::function<void(const QString&)> chosen) {
            if (!pick.isEmpty())
                chosen(pick);
        };
        page = std::make_unique<SimilarPhotosView>(std::make_unique<SimilarPhotoFinder>(), std::move(options));
        page->resize(1100, 800);
        page->show();
    }
    void TearDown() override
    {
        // The page uses the scans and the workspace of this fixture, so it goes first, before the
        // base class tears down its part.
        page.reset();
        FixtureTest::TearDown();
    }

    SimilarPhotosViewModel& model() { return page->model(); }

    // Starts the scan on the model, past the button and the dialog, and answers the newest call.
    // The outcome reaches the page only with the posted work, so callers can check the page right
    // after this returns.
    void scanAndFinish(const SimilarPhotosViewModel::Outcome& outcome)
    {
        model().startScan(photos);
        scans.finish(scans.calls.size() - 1, outcome);
        runPostedWork();
    }

    ManualPhotoScans scans;
    FakeWorkspace workspace;
    QString pick = photos;
    std::unique_ptr<SimilarPhotosView> page;
};

TEST_F(SimilarPhotosViewTest, FirstDisplayAsksForAFolder)
{
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Similar Photos"));
    // No folder has been chosen yet, so there is no location to show.
    EXPECT_TRUE(page->locationCard()->isHidden());
    EXPECT_EQ(page->currentContent(), page->idleCard());
    EXPECT_EQ(page->chooseButton()->text(), QStringLiteral("Choose Folder"));
    EXPECT_TRUE(page->chooseButton()->isEnabled());
}

TEST_F(SimilarPhotosViewTest, ChooseAndRescanAreHeldBackOnlyWhileScanning)
{
    enum class End { scanning, loaded, failed, stopped };
    // One page goes through all four rows, so each row also starts from the state the row before
    // it left behind. The card is named by its getter, because the page exists only once the test
    // runs.
    const struct {
        End end;
        bool enabled;
        QWidget* (SimilarPhotosView::*content)() const;
    } cases[] = {
        {End::scanning, false, &SimilarPhotosView::scanningCard},
        {End::loaded, true, &SimilarPhotosView::resultView},
        {End::failed, true, &SimilarPhotosView::failedCard},
        {End::stopped, true, &SimilarPhotosView::stoppedCard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.end));
        // `pick` answers immediately, so this one click starts a scan and adds a call.
        page->chooseButton()->click();
        const size_t call = scans.calls.size() - 1;
        if (c.end == End::loaded)
            scans.finish(call, resultWith({}));
        else if (c.end == End::failed)
            scans.finish(call, SimilarPhotoFinderError{photos});
        else if (c.end == End::stopped)
            page->findChild<QPushButton*>(QStringLiteral("similarPhotos.stop"))->click();
        runPostedWork();
        EXPECT_EQ(page->currentContent(), (page.get()->*c.content)());
        EXPECT_EQ(page->chooseButton()->text(), QStringLiteral("Choose Another Folder"));
        EXPECT_EQ(page->chooseButton()->isEnabled(), c.enabled);
        EXPECT_EQ(page->rescanButton()->isEnabled(), c.enabled);
        EXPECT_TRUE(page->revealFolderButton()->isEnabled());
        EXPECT_FALSE(page->locationCard()->isHidden());
        EXPECT_EQ(page->locationPath()->fullText(), photos);
        // The choose button is disabled during a scan, and click() does nothing on a disabled
        // button. Without this the next row would start no scan and look at the old call.
        if (c.end == End::scanning)
            model().cancel();
    }
}

TEST_F(SimilarPhotosViewTest, TheScanningCardFollowsTheReports)
{
    page->chooseButton()->click();
    // Before the first report: the folder's own name and both chips at zero.
    EXPECT_EQ(labelText(page.get(), "similarPhotos.progressTitle"), QStringLiteral("Finding local photos"));
    EXPECT_EQ(page->findChild<MiddleElidedLine*>(QStringLiteral("similarPhotos.progressItem"))->fullText(),
              QStringLiteral("Trip"));
    // Looked up once and read after every report: the page updates these chips in place and does
    // not build new ones.
    const auto* items = page->findChild<Design::StatusChip*>(QStringLiteral("similarPhotos.itemsChip"));
    const auto* found = page->findChild<Design::StatusChip*>(QStringLiteral("similarPhotos.photosChip"));
    const auto* compared = page->findChild<Design::StatusChip*>(QStringLiteral("similarPhotos.comparedChip"));
    EXPECT_EQ(items->label(), QStringLiteral("0 items"));
    EXPECT_EQ(found->label(), QStringLiteral("0 photos"));
    EXPECT_TRUE(compared->isHidden());

    // The compared chip depends on the count and not on the phase: analysing with 0 compared hides
    // it, and with 1 shows it. The last report carries no path, so a fixed line takes the place of
    // the file name.
    const struct {
        Progress report;
        const char* title;
        const char* item;
        const char* comparedChip;  // null: hidden
    } cases[] = {
        {{Progress::Phase::discovering, 1, 1, 0, photos + "/a.jpg"}, "Finding local photos", "a.jpg", nullptr},
        {{Progress::Phase::analyzing, 30, 9, 0, photos + "/b.heic"}, "Building visual signatures", "b.heic", nullptr},
        {{Progress::Phase::analyzing, 30, 9, 1, photos + "/b.heic"}, "Building visual signatures", "b.heic",
         "1 compared"},
        {{Progress::Phase::comparing, 30, 9, 9, std::nullopt}, "Grouping similar shots", "Preparing visual comparison",
         "9 compared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The rows are successive reports of the same scan, so their order follows its phases.
        scans.calls[0]->progress(c.report);
        runPostedWork();
        EXPECT_EQ(labelText(page.get(), "similarPhotos.progressTitle"), QString::fromLatin1(c.title));
        EXPECT_EQ(page->findChild<MiddleElidedLine*>(QStringLiteral("similarPhotos.progressItem"))->fullText(),
                  QString::fromLatin1(c.item));
        EXPECT_EQ(items->label(), QStringLiteral("%1 items").arg(c.report.entriesVisited));
        EXPECT_EQ(found->label(), QStringLiteral("%1 photos").arg(c.report.candidatesFound));
        EXPECT_EQ(compared->isHidden(), c.comparedChip == nullptr);
        if (c.comparedChip) {
            EXPECT_EQ(compared->label(), QString::fromLatin1(c.comparedChip));
        }
    }
}

TEST_F(SimilarPhotosViewTest, StopShowsTheStoppedCardAndScanAgainScansTheSameFolder)
{
    page->chooseButton()->click();
    page->findChild<QPushButton*>(QStringLiteral("similarPhotos.stop"))->click();
    // Checked without running posted work: stopping takes effect on the page during the click and
    // does not wait for the scan to answer.
    EXPECT_EQ(page->currentContent(), page->stoppedCard());
    EXPECT_TRUE(scans.calls[0]->promise.isCanceled());
    EXPECT_EQ(labelText(page.get(), "similarPhotos.stopped.title"), QStringLiteral("Scan stopped"));
    EXPECT_EQ(labelText(page.get(), "similarPhotos.stopped.message"),
              QStringLiteral("No photos were changed. You can scan the folder again at any time."));
    ASSERT_FALSE(page->stoppedScanAgain()->isHidden());
    page->stoppedScanAgain()->click();
    // Scanning again makes a second call, since the first one's promise stays cancelled. The
    // folder comes from the page, without asking again.
    ASSERT_EQ(scans.calls.size(), 2u);
    EXPECT_EQ(scans.calls[1]->folder, photos);
    EXPECT_EQ(page->currentContent(), page->scanningCard());
}

TEST_F(SimilarPhotosViewTest, AFailureShowsTheFinderTextAndKeepsTheFolder)
{
    scanAndFinish(SimilarPhotoFinderError{photos});
    EXPECT_EQ(page->currentContent(), page->failedCard());
    EXPECT_EQ(labelText(page.get(), "similarPhotos.failed.title"), QStringLiteral("Photos could not be compared"));
    // The sentence comes from the finder's error and ends with the folder the error carries.
    EXPECT_EQ(labelText(page.get(), "similarPhotos.failed.message"),
              QStringLiteral("The selected folder cannot be scanned: ") + photos);
    EXPECT_EQ(page->locationPath()->fullText(), photos);
    ASSERT_FALSE(page->failedScanAgain()->isHidden());
    page->failedScanAgain()->click();
    // The folder outlives the failure, so a retry needs no new choice.
    EXPECT_EQ(scans.calls.back()->folder, photos);
}

TEST_F(SimilarPhotosViewTest, TheLocationCardRevealsAndRescansTheFolder)
{
    scanAndFinish(resultWith({}));
    page->revealFolderButton()->click();
    EXPECT_EQ(workspace.revealed, QStringList{photos});
    page->rescanButton()->click();
    ASSERT_EQ(scans.calls.size(), 2u);
    EXPECT_EQ(scans.calls[1]->folder, photos);
    // Nothing of the last result stays on show.
    EXPECT_EQ(page->currentContent(), page->scanningCard());
    // The second scan is still unanswered, so a result here could only be the old one. Starting a
    // scan has to drop it.
    EXPECT_FALSE(model().result());
}

TEST_F(SimilarPhotosViewTest, TheSummaryCountsGroupsAndMatchedPhotos)
{
    // The sizes make the sums easy to tell apart: the pair has 1,500,000 + 500,000 = 2,000,000
    // bytes and the trio, at the default 1,000,000 each, has 3,000,000. Together they give
    // 5,000,000 bytes and 2 + 3 = 5 matched photos.
    const SimilarPhotoGroup pair = groupOf({photoAt("a.jpg", 1'500'000), photoAt("b.jpg", 500'000)});
    const SimilarPhotoGroup trio = groupOf({photoAt("c.jpg"), photoAt("d.jpg"), photoAt("e.jpg")});
    // The first row sets its own counts of 7 analysed and 0 skipped; the others use the defaults,
    // 12 and 2. Only a count of exactly 1 takes the singular "group", so 0 reads "similar groups".
    const struct {
        const char* name;
        SimilarPhotoScanResult result;
        const char* count;
        const char* caption;
        const char* line;
        QString bytes;
    } cases[] = {
        {"none", resultWith({}, 7, 0), "0", "similar groups", "7 analyzed \u00b7 0 matched",
         ByteCountFormatter::string(0) + QStringLiteral(" in matched photos \u00b7 0 skipped")},
        {"one", resultWith({pair}), "1", "similar group", "12 analyzed \u00b7 2 matched",
         ByteCountFormatter::string(2'000'000) + QStringLiteral(" in matched photos \u00b7 2 skipped")},
        {"two", resultWith({pair, trio}), "2", "similar groups", "12 analyzed \u00b7 5 matched",
         ByteCountFormatter::string(5'000'000) + QStringLiteral(" in matched photos \u00b7 2 skipped")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scanAndFinish(c.result);
        ASSERT_EQ(page->currentContent(), page->resultView());
        EXPECT_EQ(labelText(page.get(), "similarPhotos.groupCount"), QString::fromUtf8(c.count));
        EXPECT_EQ(labelText(page.get(), "similarPhotos.groupsCaption"), QString::fromUtf8(c.caption));
        EXPECT_EQ(labelText(page.get(), "similarPhotos.summaryLine"), QString::fromUtf8(c.line));
        EXPECT_EQ(labelText(page.get(), "similarPhotos.summaryCaption"), c.bytes);
        const bool none = c.result.groups.isEmpty();
        // The result view shows either the card for no groups or the header above the cards, never
        // both.
        EXPECT_EQ(page->noGroupsCard()->isHidden(), !none);
        EXPECT_EQ(page->groupsHeader()->isHidden(), none);
        EXPECT_EQ(page->groupCards().size(), c.result.groups.size());
    }
    // The page keeps the result's order and numbers the groups from 1.
    ASSERT_EQ(page->groupCards().size(), 2);
    // The page still shows the table's last result, so the first card is the pair and the second
    // the trio.
    EXPECT_EQ(page->groupCards()[0]->title(), QStringLiteral("Group 1"));
    EXPECT_EQ(page->groupCards()[1]->subtitle(),
              QStringLiteral("3 photos \u00b7 ") + ByteCountFormatter::string(3'000'000));
}

TEST_F(SimilarPhotosViewTest, EitherLimitShowsTheSampleLimitChip)
{
    const struct {
        bool photoLimit;
        bool entryLimit;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photoLimit << c.entryLimit);
        SimilarPhotoScanResult result = resultWith({});
        result.photoLimitReached = c.photoLimit;
        result.entryLimitReached = c.entryLimit;
        scanAndFinish(result);
        const auto* chip = page->findChild<Design::StatusChip*>(QStringLiteral("similarPhotos.limitChip"));
        // Both limits share one chip. Its label is fixed and can be read even while the chip is
        // hidden.
        EXPECT_EQ(chip->isHidden(), !(c.photoLimit || c.entryLimit));
        EXPECT_EQ(chip->label(), QStringLiteral("Sample limit reached"));
    }
}

// The window destroys the page it leaves; minimising the window only hides
// it, and the scan runs on.
TEST_F(SimilarPhotosViewTest, LeavingThePageStopsItsScanAndMinimisingDoesNot)
{
    PageWindow window(*page, QSize(1100, 800));
    ASSERT_TRUE(window.exposed());
    page->chooseButton()->click();
    // The scan is never answered, so it is still running at both of the following steps.
    ASSERT_EQ(scans.calls.size(), 1u);

    window.minimiseAndRestore();
    EXPECT_FALSE(scans.calls[0]->promise.isCanceled());
    EXPECT_EQ(model().phase(), Phase::scanning);
    EXPECT_EQ(page->currentContent(), page->scanningCard());

    page.reset();
    // The recorded call outlives the page, so its promise can still be asked after the page is
    // gone.
    EXPECT_TRUE(scans.calls[0]->promise.isCanceled());
}

TEST_F(SimilarPhotosViewTest, ACraftedNameRestylesNothing)
{
    // Both names hold markup and a line break. The page has to show the markup as typed and put a
    // space where the break was.
    const QString folder = QStringLiteral("/data/<b>Big</b>\nsecond line");
    const QString name = QStringLiteral("<font color=red>x\n<img src=y>.jpg");
    pick = folder;
    page->chooseButton()->click();
    scans.calls[0]->progress({Progress::Phase::analyzing, 2, 2, 1, folder + QLatin1Char('/') + name});
    runPostedWork();
    const auto* item = page->findChild<MiddleElidedLine*>(QStringLiteral("similarPhotos.progressItem"));
    EXPECT_EQ(item->textFormat(), Qt::PlainText);
    // text() is what the label draws, perhaps shortened, and fullText() is the whole line before
    // that. The break must be gone from both.
    EXPECT_FALSE(item->text().contains(QLatin1Char('\n')));
    EXPECT_EQ(item->fullText(), QStringLiteral("<font color=red>x <img src=y>.jpg"));

    SimilarPhoto crafted = samplePhoto(folder + QLatin1Char('/') + name, 10, 2, 1, {});
    // This result names `photos` as its folder, so the location checked below must come from the
    // folder that was picked.
    scans.finish(0, resultWith({groupOf({crafted, photoAt("plain.jpg")})}));
    runPostedWork();

    const MiddleElidedLine* path = page->locationPath();
    EXPECT_EQ(path->textFormat(), Qt::PlainText);
    EXPECT_EQ(path->fullText(), QStringLiteral("/data/<b>Big</b> second line"));
    EXPECT_FALSE(path->text().contains(QLatin1Char('\n')));
    // The tooltip is made from the raw path, break included, and not from the cleaned line.
    EXPECT_EQ(path->toolTip(), plainToolTip(folder));

    ASSERT_EQ(page->groupCards().size(), 1);
    // The tiles follow the group's order: the first is the crafted photo and the second a plain
    // neighbour to measure against.
    const SimilarPhotoTile* tile = page->groupCards()[0]->tiles()[0];
    EXPECT_EQ(tile->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(tile->nameLabel()->fullText(), QStringLiteral("<font color=red>x <img src=y>.jpg"));
    EXPECT_EQ(tile->nameLabel()->toolTip(),
              plainToolTip(crafted.path));
    // The tile keeps the height of its neighbours: the name stays one line.
    EXPECT_EQ(tile->sizeHint().height(), page->groupCards()[0]->tiles()[1]->sizeHint().height());
}

// The folder dialog.

class SimilarPhotosFolderDialogTest : public FixtureTest {};

TEST_F(SimilarPhotosFolderDialogTest, AsksForOneFolderWithoutBlocking)
{
    const QString album = scratch() + QStringLiteral("/Album");
    // The folder has to exist, because the real dialog below selects it.
    Fixture::makeDir(album);
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        // A new parent for each pass: it owns the dialog, so the search below cannot find the one
        // from the pass before.
        QWidget parent;
        std::optional<QString> chosen;
        SimilarPhotosView::chooseWithDialog(&parent, [&](const QString& folder) { chosen = folder; });
        auto* dialog = parent.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible()) << "opened, not run";
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a photo folder"));
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Scan Photos"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
        bool messageShown = false;
        // The message has no object name to search for, so every label is looked at and a single
        // match is enough. This works because the dialog is made of Qt widgets; a native one would
        // have no such labels.
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            messageShown |= label->text() ==
                            QStringLiteral("Sorvane compares local image thumbnails without changing your photos.");
        EXPECT_TRUE(messageShown);
        // The dialog is moved to the parent folder first, so that the album is an entry it can
        // select.
        dialog->setDirectory(scratch());
        dialog->selectFile(album);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // cast only gets past the access rule and the file dialog's own version still runs.
        if (confirm)
            static_cast<QDialog*>(dialog)->accept();
        else
            dialog->reject();
        // Rejecting must not call back at all, which leaves `chosen` empty.
        EXPECT_EQ(chosen, confirm ? std::optional<QString>(album) : std::nullopt);
    }
}

// The card and its tiles.

TEST(SimilarPhotoGroupCardTest, TitleSubtitleAndScore)
{
    // The score is rounded to a whole percent: 0.875 is 87.5 and becomes 88, while 0.8449 is 84.49
    // and stays at 84.
    const struct {
        double similarity;
        const char* score;
    } cases[] = {{0.875, "88% visual score"}, {1.0, "100% visual score"}, {0.84, "84% visual score"},
                 {0.8449, "84% visual score"}};
    const SimilarPhotoGroup three = groupOf({photoAt("a.jpg", 2'000'000), photoAt("b.jpg", 700'000),
                                             photoAt("c.jpg", 300'000)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        SimilarPhotoGroup group = three;
        group.similarity = c.similarity;
        // The group number is passed in and shown as it is. The reveal callback can be empty,
        // since nothing is clicked here.
        SimilarPhotoGroupCard card(1, group, {});
        EXPECT_EQ(card.title(), QStringLiteral("Group 1"));
        EXPECT_EQ(card.subtitle(), QStringLiteral("3 photos \u00b7 ") + ByteCountFormatter::string(3'000'000));
        EXPECT_EQ(card.score(), QString::fromLatin1(c.score));
    }
    // "photos" whatever the count.
    EXPECT_EQ(SimilarPhotosText::groupSubtitle(groupOf({photoAt("a.jpg", 0)})),
              QStringLiteral("1 photos \u00b7 ") + ByteCountFormatter::string(0));
}

TEST(SimilarPhotoGroupCardTest, ColumnsFromTheWidth)
{
    using SimilarPhotoGrid::Columns;
    // The numbers follow from columns of at least 190 with gaps of 12. Two need 190 + 12 + 190 =
    // 392, so 391 still gives one. At 1000, five fit and share 1000 - 4 * 12 = 952, or 190.4 each.
    // A lone column stops growing at 250, and below 190 it takes the width there is.
    const struct {
        double width;
        Columns columns;
    } cases[] = {
        {100, {1, 100}},  {190, {1, 190}},     {300, {1, 250}},   {391, {1, 250}},   {392, {2, 190}},
        {404, {2, 196}}, {1000, {5, 190.4}}, {1500, {7, 204}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const Columns columns = SimilarPhotoGrid::columnsFor(c.width);
        EXPECT_EQ(columns.count, c.columns.count);
        EXPECT_DOUBLE_EQ(columns.width, c.columns.width);
    }
}

TEST(SimilarPhotoGroupCardTest, ThePictureFillsTheAreaAndIsCroppedNeverLetterboxed)
{
    const QSizeF area(230, 132);
    // The source is the centred part of the image that has the area's proportions. For 100 x 1000
    // the scale is 230 / 100 = 2.3, so 132 / 2.3 = 57.39 rows are used, starting at (1000 - 57.39)
    // / 2 = 471.30. An image without width gives an empty rectangle, with no division by zero.
    const struct {
        QSizeF image;
        QRectF source;
    } cases[] = {
        {{230, 132}, {0, 0, 230, 132}},
        {{2300, 132}, {1035, 0, 230, 132}},      // very wide: the middle
        {{100, 1000}, {0, 471.3043478260869, 100, 57.39130434782609}},  // very tall
        {{0, 10}, {}},
    };
    for (const auto& c : cases) {
        const QRectF source = SimilarPhotoGrid::fillSource(c.image, area);
        EXPECT_NEAR(source.x(), c.source.x(), 1e-6);
        EXPECT_NEAR(source.y(), c.source.y(), 1e-6);
        EXPECT_NEAR(source.width(), c.source.width(), 1e-6);
        EXPECT_NEAR(source.height(), c.source.height(), 1e-6);
    }
}

// A tile alone, shown at the width of one column.
class SimilarPhotoTileTest : public ::testing::Test {
protected:
    std::unique_ptr<SimilarPhotoTile> tileFor(SimilarPhoto photo)
    {
        auto tile = std::make_unique<SimilarPhotoTile>(std::move(photo), [this] { ++reveals; });
        // A tile without a parent has no layout to size it, so it gets its preferred height by
        // hand. The width of 230 lies within the range a column can have.
        tile->resize(230, tile->sizeHint().height());
        return tile;
    }
    int reveals = 0;
};

TEST_F(SimilarPhotoTileTest, TheThumbnailIsDecodedOnFirstPaintOrShownAsAPlaceholder)
{
    const struct {
        const char* name;
        QByteArray bytes;
        Thumbnail shown;
    } cases[] = {
        {"a picture", jpegBytes(testPicture(256, 192, 3)), Thumbnail::picture},
        {"no bytes", QByteArray(), Thumbnail::placeholder},
        {"not a picture", QByteArrayLiteral("\xff\xd8\xff\xe0 not really a JPEG"), Thumbnail::placeholder},
    };
    // -1 means there is no earlier tile to compare with, so the first row only records its height.
    int height = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tile = tileFor(photoAt("p.jpg", 10, c.bytes));
        EXPECT_EQ(tile->thumbnail(), Thumbnail::notDecoded);
        // grab() renders the tile and so forces its first paint without showing it. Until then the
        // bytes are left alone, which the check before this one pins down.
        tile->grab();
        EXPECT_EQ(tile->thumbnail(), c.shown);
        if (height >= 0) {
            EXPECT_EQ(tile->height(), height) << "every tile keeps the full height";
        }
        height = tile->height();
    }
}

TEST_F(SimilarPhotoTileTest, AVeryWidePictureCoversTheWholeArea)
{
    // The picture area is 210 x 132, so the picture is scaled by 132 / 100 = 1.32 and cropped at
    // the sides. Fitted to the width instead, it would be only 210 / 2000 * 100 = 10.5 high.
    QImage wide(2000, 100, QImage::Format_RGB32);
    wide.fill(QColor(255, 0, 0));
    auto tile = tileFor(photoAt("wide.jpg", 10, jpegBytes(wide)));
    const QImage shown = tile->grab().toImage();
    // Inside the 132-high area at 10 from the tile's edges: red at its top
    // and bottom rows, where a letterboxed picture would leave the backdrop.
    const double dpr = shown.devicePixelRatio();
    // The points are in the tile's own coordinates and the grabbed image is in device pixels,
    // hence the factor. The limits are loose because JPEG does not keep the red exact.
    for (const QPoint at : {QPoint(115, 14), QPoint(115, 138), QPoint(20, 75), QPoint(210, 75)}) {
        const QColor pixel = shown.pixelColor(at * dpr);
        EXPECT_GT(pixel.red(), 200) << at.x() << "," << at.y();
        EXPECT_LT(pixel.green(), 60) << at.x() << "," << at.y();
    }
}

TEST_F(SimilarPhotoTileTest, TheStoredSizeAndTheFileSize)
{
    SimilarPhoto rotated = photoAt("turned.jpg", 2'400'000);
    rotated.pixelWidth = 4000;
    rotated.pixelHeight = 3000;  // stored; the file may say it shows upright
    auto tile = tileFor(rotated);
    // Width and height appear as stored, never swapped for the orientation.
    EXPECT_EQ(tile->detailText(),
              QStringLiteral("4000 \u00d7 3000 \u00b7 ") + ByteCountFormatter::string(2'400'000));
    // The file name is part of the accessible name, so the buttons of neighbouring tiles can be
    // told apart.
    EXPECT_EQ(tile->revealButton()->accessibleName(), QStringLiteral("Show turned.jpg in Finder"));
}

TEST_F(SimilarPhotoTileTest, TheButtonAndTheOnlyMenuEntryRevealThatPhoto)
{
    QStringList revealed;
    const SimilarPhotoGroup group = groupOf({photoAt("first.jpg"), photoAt("second.jpg")});
    SimilarPhotoGroupCard card(2, group, [&](const QString& path) { revealed.append(path); });
    // The second tile is used on purpose: a card that passed on its first photo's path would fail
    // here.
    SimilarPhotoTile* second = card.tiles()[1];
    second->revealButton()->click();
    EXPECT_EQ(revealed, QStringList{photos + QStringLiteral("/second.jpg")});

    // Emptied so that the check at the end can only be met by the menu entry.
    revealed.clear();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), second->mapToGlobal(QPoint(5, 5)));
    // The event is handled within this call, and the menu is still there afterwards, so it has to
    // be opened without waiting for a choice.
    QCoreApplication::sendEvent(second, &event);
    auto* menu = second->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Show in Finder"));
    menu->actions()[0]->trigger();
    // trigger() runs the entry without a click, so the menu would otherwise stay open.
    menu->close();
    EXPECT_EQ(revealed, QStringList{photos + QStringLiteral("/second.jpg")});
}

// End to end: the page with its own finder on a folder of pictures.
TEST_F(SimilarPhotosViewTest, TheRealFinderGroupsLikePhotos)
{
    const QString folder = scratch() + QStringLiteral("/Album");
    Fixture::makeDir(folder + QStringLiteral("/sub"));
    // Sand under a blue sky; green stripes of unequal width; red on white.
    QImage beach(400, 300, QImage::Format_RGB32);
    beach.fill(QColor(90, 160, 230));
    // The painter is a temporary and ends with the statement, so the image is free again before it
    // is saved.
    QPainter(&beach).fillRect(0, 190, 400, 110, QColor(235, 210, 150));
    QImage forest(360, 240, QImage::Format_RGB32);
    forest.fill(QColor(20, 90, 40));
    for (int x = 0; x < 360; x += 90)
        QPainter(&forest).fillRect(x, 0, 30, 240, QColor(120, 200, 90));
    QImage other(300, 300, QImage::Format_RGB32);
    other.fill(Qt::white);
    QPainter(&other).fillRect(40, 40, 120, 200, QColor(220, 30, 30));
    ASSERT_TRUE(beach.save(folder + QStringLiteral("/beach.png")));
    // The same picture again, but in a subfolder and with JPEG losses: the finder has to look
    // below the chosen folder and match across file formats.
    ASSERT_TRUE(beach.save(folder + QStringLiteral("/sub/beach copy.jpg"), "JPEG", 90));
    ASSERT_TRUE(forest.save(folder + QStringLiteral("/forest.png")));
    // Half the size, 180 x 120 against 360 x 240, so a match cannot depend on equal dimensions.
    ASSERT_TRUE(forest.scaled(180, 120).save(folder + QStringLiteral("/forest small.png")));
    // This picture has no partner. It counts as analysed but must not appear in a group.
    ASSERT_TRUE(other.save(folder + QStringLiteral("/other.png")));
    Fixture::writeFile(folder + QStringLiteral("/notes.txt"), QByteArrayLiteral("not a photo"));

    // No scan function is set here, which is what makes the page use its own finder.
    SimilarPhotosView::Options options;
    options.workspace = &workspace;
    options.folderPicker = [folder](QWidget*, std::function<void(const QString&)> chosen) { chosen(folder); };
    SimilarPhotosView real(std::make_unique<SimilarPhotoFinder>(), std::move(options));
    real.chooseButton()->click();
    // The scan runs while the event loop turns, so the test waits for the phase to change. After
    // 60 seconds the wait gives up and the test fails.
    ASSERT_TRUE(QTest::qWaitFor([&] { return real.model().phase() != Phase::scanning; }, 60000));
    ASSERT_EQ(real.currentContent(), real.resultView());
    // Two beaches, two forests and the single picture make 5 analysed, and the two pairs make 4
    // matched. The text file is in neither count.
    EXPECT_EQ(labelText(&real, "similarPhotos.summaryLine"), QStringLiteral("5 analyzed \u00b7 4 matched"));
    QList<QStringList> groups;
    for (const SimilarPhotoGroupCard* card : real.groupCards()) {
        QStringList names;
        for (const SimilarPhotoTile* tile : card->tiles())
            names.append(tile->nameLabel()->fullText());
        // Names and groups are sorted because the order the finder returns is not under test.
        // "beach copy.jpg" comes before "beach.png", since a space sorts before a dot.
        names.sort();
        groups.append(names);
    }
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (QList<QStringList>{{QStringLiteral("beach copy.jpg"), QStringLiteral("beach.png")},
                                          {QStringLiteral("forest small.png"), QStringLiteral("forest.png")}}));
}

}  // namespace
