/*
 * Builds the Similar Photos page in six states for the gallery: idle, scanning, results, no
 * groups, stopped and failed. Each builder but the idle one starts a scan through the page's own
 * button and then reports, finishes or cancels it by hand, so no folder is read and the picture is
 * the same on every run. choose() has to come before report() and finish(), because both act on
 * the newest scan. The photos are small landscapes painted in memory.
 */
#include "viewmodels/SimilarPhotos/SimilarPhotosTestSupport.h"
#include "views/SimilarPhotos/SimilarPhotoGroupCard.h"
#include "views/SimilarPhotos/SimilarPhotosView.h"

#include "support/FakeWorkspace.h"
#include "views/gallery/Gallery.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString album = QStringLiteral("/home/robin/Pictures/Iceland 2024");

// The page with scans answered by the gallery; the folder dialog answers the album.
class SimilarPhotosSheet : public QWidget {
public:
    SimilarPhotosSheet()
    {
        SimilarPhotosView::Options options;
        options.workspace = &workspace_;
        options.scan = scans_.scan();
        // Answers at once instead of opening a dialog, so the scan has already started when
        // choose() returns.
        options.folderPicker = [](QWidget*, std::function<void(const QString&)> chosen) { chosen(album); };
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new SimilarPhotosView(std::make_unique<SimilarPhotoFinder>(), std::move(options), this);
        layout->addWidget(page_);
    }
    // The page holds a pointer to workspace_ and a scan function made by scans_. Left to the
    // QWidget destructor, it would be deleted as a child only after those members are gone.
    ~SimilarPhotosSheet() override { delete page_; }

    SimilarPhotosView& page() { return *page_; }

    void choose() { page_->chooseButton()->click(); }
    void report(const SimilarPhotoScanProgress& progress)
    {
        // Goes to the newest scan, so one must have been started. The posted work is then run so
        // that the page shows the report before the sheet is returned.
        scans_.calls.back()->progress(progress);
        runPostedWork();
    }
    void finish(const SimilarPhotosViewModel::Outcome& outcome)
    {
        // With no scan started, size() - 1 would wrap round to a huge index.
        scans_.finish(scans_.calls.size() - 1, outcome);
        runPostedWork();
    }

private:
    FakeWorkspace workspace_;
    ManualPhotoScans scans_;
    SimilarPhotosView* page_ = nullptr;
};

// A small landscape: sky, a sun and a ridge; `shift` moves the sun and the
// ridge a little, as between two shots of a burst.
QByteArray landscape(QColor sky, QColor land, int shift, int width = 256, int height = 171)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient air(0, 0, 0, height);
    air.setColorAt(0, sky.lighter(130));
    air.setColorAt(1, sky.darker(110));
    painter.fillRect(image.rect(), air);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 180));
    // At the default width the sun's centre is at 256 * 0.7 = 179.2, and a shift of 6 moves it to
    // 185.2. Only the sun and two points of the ridge move; the ridge's ends stay at the edges.
    painter.drawEllipse(QPointF(width * 0.7 + shift, height * 0.3), height * 0.11, height * 0.11);
    QPainterPath ridge;
    ridge.moveTo(0, height);
    ridge.lineTo(0, height * 0.62);
    ridge.lineTo(width * 0.3 + shift, height * 0.42);
    ridge.lineTo(width * 0.55 + shift, height * 0.6);
    ridge.lineTo(width * 0.8, height * 0.48);
    ridge.lineTo(width, height * 0.66);
    ridge.lineTo(width, height);
    ridge.closeSubpath();
    painter.setBrush(land);
    painter.drawPath(ridge);
    // Painting has to end before the image is encoded on the next line.
    painter.end();
    return jpegBytes(image);
}

SimilarPhoto photo(const QString& name, qint64 size, int width, int height, QByteArray thumbnail)
{
    return samplePhoto(album + QLatin1Char('/') + name, size, width, height, std::move(thumbnail));
}

std::unique_ptr<QWidget> scanning()
{
    auto sheet = std::make_unique<SimilarPhotosSheet>();
    sheet->choose();
    // Some way through the analysis: 1,284 items seen, 212 photos found, 57 compared.
    sheet->report({SimilarPhotoScanProgress::Phase::analyzing, 1284, 212, 57, album + QStringLiteral("/DSC_4471.JPG")});
    return sheet;
}

std::unique_ptr<QWidget> results()
{
    auto sheet = std::make_unique<SimilarPhotosSheet>();
    sheet->choose();
    SimilarPhotoScanResult result;
    result.folder = album;
    // The counts agree with each other: 496 analysed and 4 skipped make the 500 candidates. The
    // limit flag brings up the sample limit chip.
    result.entriesVisited = 1890;
    result.candidatesFound = 500;
    result.photosAnalyzed = 496;
    result.skippedItems = 4;
    result.photoLimitReached = true;
    const QColor dusk(222, 140, 110);
    const QColor fjord(80, 130, 190);
    // The first group's shifts of 0, 6 and 11 give three slightly different pictures, and its last
    // name is long enough to test the tile's single line. In the second group, the copy's bytes
    // are no image, so its tile falls back to the placeholder.
    result.groups = {
        {{photo(QStringLiteral("DSC_4471.JPG"), 6'812'344, 6000, 4000, landscape(dusk, QColor(60, 50, 70), 0)),
          photo(QStringLiteral("DSC_4472.JPG"), 6'790'112, 6000, 4000, landscape(dusk, QColor(60, 50, 70), 6)),
          photo(QStringLiteral("DSC_4473 (edited for the family album, final version).JPG"), 5'104'876, 6000, 4000,
                landscape(dusk, QColor(62, 52, 72), 11))},
         0.934},
        {{photo(QStringLiteral("IMG_0192.HEIC"), 2'431'900, 4032, 3024, landscape(fjord, QColor(40, 90, 60), 0)),
          photo(QStringLiteral("IMG_0192 copy.HEIC"), 2'431'900, 4032, 3024, QByteArrayLiteral("not a picture"))},
         0.875},
    };
    sheet->finish(result);
    return sheet;
}

std::unique_ptr<QWidget> noGroups()
{
    auto sheet = std::make_unique<SimilarPhotosSheet>();
    sheet->choose();
    SimilarPhotoScanResult result;
    result.folder = album;
    result.entriesVisited = 97;
    result.candidatesFound = 86;
    result.photosAnalyzed = 86;
    result.skippedItems = 3;
    sheet->finish(result);
    return sheet;
}

// Cancels while the scan is still unanswered. The stopped card appears at once, so no posted work
// has to be run.
std::unique_ptr<QWidget> stopped()
{
    auto sheet = std::make_unique<SimilarPhotosSheet>();
    sheet->choose();
    sheet->page().model().cancel();
    return sheet;
}

std::unique_ptr<QWidget> failed()
{
    auto sheet = std::make_unique<SimilarPhotosSheet>();
    sheet->choose();
    sheet->finish(SimilarPhotoFinderError{album});
    return sheet;
}

}  // namespace

// Nothing is chosen here, so the page still asks for its first folder.
SORVANE_GALLERY_PAGE(QStringLiteral("similar-photos-idle"), [] { return std::make_unique<SimilarPhotosSheet>(); });
SORVANE_GALLERY_PAGE(QStringLiteral("similar-photos-scanning"), scanning);
// Tall enough to show the second group, whose copy has no picture.
SORVANE_GALLERY_PAGE(QStringLiteral("similar-photos-results"), results, QSize(1200, 1080), AppSection::Kind::similarPhotos);
SORVANE_GALLERY_PAGE(QStringLiteral("similar-photos-no-groups"), noGroups);
SORVANE_GALLERY_PAGE(QStringLiteral("similar-photos-stopped"), stopped);
SORVANE_GALLERY_PAGE(QStringLiteral("similar-photos-failed"), failed);
