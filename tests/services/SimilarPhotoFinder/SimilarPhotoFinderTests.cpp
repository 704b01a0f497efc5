/*
 * Tests of the similar-photo finder, from the score of a single pair up to whole folder scans.
 * Pair, hash and grouping tests call the static steps directly with hand-made signatures and
 * images, so that thresholds, bit order and sorting are pinned to exact numbers. The scan tests
 * write files below a scratch folder, run the finder and check the outcome together with the list
 * of progress reports. An outcome has three forms that the tests keep apart: a result, a refusal
 * of the folder, and no value at all after a cancellation. PhotoDecoder is also tested directly,
 * for sizes, orientation and the pixel budget.
 */
#include "services/SimilarPhotoFinder/SimilarPhotoFinder.h"

#include "HeifItems.h"
#include "PhotoFiles.h"
#include "platform/PhotoDecoder.h"
#include "support/Fixture.h"
#include "support/WithoutRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Signature = SimilarPhotoFinder::Signature;
using AnalyzedPhoto = SimilarPhotoFinder::AnalyzedPhoto;
using Phase = SimilarPhotoScanProgress::Phase;

namespace {

// ---------------------------------------------------------------- pair test

// `bits` low bits set.
quint64 lowBits(int bits)
{
    // Shifting a 64-bit value by 64 is undefined in C++, hence the separate branch for full width.
    // For 10 the result is 0x3FF, for 0 it is 0.
    return bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
}

// One pair of signatures and the expected verdict. The distances are numbers of differing bits,
// because the first signature has zero hashes and the second has that many low bits set.
struct PairCase {
    const char* name;
    double aspectA;
    double aspectB;
    int differenceDistance;
    int averageDistance;
    // Added to the red of the second signature, which starts at 0.2; green and blue stay at 0.5 on
    // both sides.
    double redDifference;  // only red differs
    bool matches;
    // Not looked at for a rejected pair, so those cases simply pass 0.
    double score;  // when it matches
};

// Empty on purpose: the cases need no set-up, only the parameter.
class PairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairTest, MatchesAsTheThresholdsSay)
{
    const PairCase& c = GetParam();
    Signature a{0, 0, 0.2, 0.5, 0.5, c.aspectA};
    Signature b{lowBits(c.differenceDistance), lowBits(c.averageDistance), 0.2 + c.redDifference, 0.5, 0.5, c.aspectB};
    // Both orders are scored because the verdict must not depend on which photo is the seed. Where
    // a pair matches, the two scores must be identical to the last bit, not merely close.
    const std::optional<double> forward = SimilarPhotoFinder::matchScore(a, b);
    const std::optional<double> backward = SimilarPhotoFinder::matchScore(b, a);
    EXPECT_EQ(forward.has_value(), c.matches);
    EXPECT_EQ(backward.has_value(), c.matches);
    if (c.matches && forward) {
        EXPECT_NEAR(*forward, c.score, 1e-12);
        EXPECT_EQ(*forward, *backward);
    }
}

// Red alone differing by d makes a colour distance of d / √3, so a case that wants the distance c
// passes c * sqrt3. For c = 0.175 that is a red difference of about 0.303.
constexpr double sqrt3 = 1.7320508075688772;
// Every comparison with NaN is false, so a threshold written as "reject if greater" would let it
// through. The two NaN cases demand a rejection.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Thresholds, PairTest,
    ::testing::Values(PairCase{"identical", 1.5, 1.5, 0, 0, 0, true, 1.0},
                      PairCase{"aspect_1_12", 1.0, 1.12, 0, 0, 0, true, 1.0},
                      PairCase{"aspect_1_14", 1.0, 1.14, 0, 0, 0, false, 0},
                      PairCase{"aspect_0_88_exactly_0_12", 1.0, 0.88, 0, 0, 0, true, 1.0},
                      PairCase{"difference_10", 1, 1, 10, 0, 0, true, 1 - 0.45 * 10 / 64.0},
                      PairCase{"difference_11", 1, 1, 11, 0, 0, false, 0},
                      PairCase{"average_10", 1, 1, 0, 10, 0, true, 1 - 0.35 * 10 / 64.0},
                      PairCase{"average_11", 1, 1, 0, 11, 0, false, 0},
                      PairCase{"colour_0_28", 1, 1, 0, 0, 0.28 * sqrt3, true, 1 - 0.2 * 0.28},
                      PairCase{"colour_above_0_28", 1, 1, 0, 0, 0.2801 * sqrt3, false, 0},
                      PairCase{"score_0_875", 1, 1, 10, 10, 0, true, 0.875},
                      PairCase{"score_0_819_rejected", 1, 1, 10, 10, 0.28 * sqrt3, false, 0},
                      PairCase{"score_exactly_0_84", 1, 1, 10, 10, 0.175 * sqrt3, true, 0.84},
                      PairCase{"aspect_nan", nan, 1, 0, 0, 0, false, 0},
                      PairCase{"colour_nan", 1, 1, 0, 0, nan, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- hashes

QImage filled(int width, int height, QColor colour)
{
    // The format has an alpha channel, which the transparency test needs: without one, filling
    // with a transparent colour would leave an opaque picture.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(SimilarPhotoSignature, HashesOfHandMadePictures)
{
    // Uniform: no pixel brighter than its neighbour, every pixel at the mean.
    const std::optional<Signature> uniform = SimilarPhotoFinder::signature(filled(40, 30, QColor(90, 90, 90)), 4 / 3.0);
    ASSERT_TRUE(uniform);
    // The two hashes treat equality differently: a pixel equal to its right neighbour leaves the
    // difference bit clear, a pixel equal to the mean sets the average bit.
    EXPECT_EQ(uniform->differenceHash, 0u);
    EXPECT_EQ(uniform->averageHash, ~quint64(0));
    EXPECT_NEAR(uniform->red, 90 / 255.0, 1e-9);
    // The ratio is handed in by the caller and stored as it is, so exact equality is right here.
    // The 90 × 80 ramp below is passed with a ratio of 1.
    EXPECT_EQ(uniform->aspectRatio, 4 / 3.0);

    // Horizontal stripes, 8 pixels each: rows 0, 2, 4, 6 white, the others black.
    QImage stripes = filled(64, 64, Qt::black);
    {
        // The inner block destroys the painter, which ends the painting before the image is read.
        QPainter painter(&stripes);
        for (int row = 0; row < 8; row += 2)
            painter.fillRect(0, row * 8, 64, 8, Qt::white);
    }
    const std::optional<Signature> striped = SimilarPhotoFinder::signature(stripes, 1);
    ASSERT_TRUE(striped);
    EXPECT_EQ(striped->differenceHash, 0u);
    // Row 0 is the lowest byte: the white rows 0, 2, 4 and 6 fill bytes 0, 2, 4 and 6 with ones,
    // the black rows leave zeros.
    EXPECT_EQ(striped->averageHash, 0x00FF00FF00FF00FFull);
    // Half the area is white and half black, so the mean of each channel is 0.5.
    EXPECT_NEAR(striped->green, 0.5, 1e-9);

    // Brighter on the left: every pixel is brighter than its right neighbour.
    QImage ramp(90, 80, QImage::Format_RGB32);
    // Falls from 255 at x = 0 to 0 at x = 89. Eight comparisons with the right neighbour in each
    // row take nine columns, and 90 × 80 divides evenly into 9 × 8 cells of 10 pixels.
    for (int x = 0; x < 90; ++x)
        for (int y = 0; y < 80; ++y)
            ramp.setPixel(x, y, qRgb(255 - x * 255 / 89, 255 - x * 255 / 89, 255 - x * 255 / 89));
    const std::optional<Signature> falling = SimilarPhotoFinder::signature(ramp, 1);
    ASSERT_TRUE(falling);
    EXPECT_EQ(falling->differenceHash, ~quint64(0));
    // Within a row the leftmost column is the lowest bit: columns 0 to 3 are above the mean and
    // give 0x0F in each byte.
    EXPECT_EQ(falling->averageHash, 0x0F0F0F0F0F0F0F0Full);
}

TEST(SimilarPhotoSignature, TransparentAreasAreBlackInGreyAndWhiteInColour)
{
    // The left half transparent, the right half opaque white.
    QImage image = filled(16, 16, Qt::transparent);
    {
        // The edge at x = 8 falls between two cells once 16 pixels are reduced to 8, so both
        // halves stay uniform.
        QPainter painter(&image);
        painter.fillRect(8, 0, 8, 16, Qt::white);
    }
    // One byte per pixel, row after row: row * 8 is the first column and row * 8 + 7 the last,
    // both well away from the edge in the middle.
    const std::optional<QByteArray> grey = SimilarPhotoFinder::grayscalePixels(image, 8, 8);
    ASSERT_TRUE(grey);
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(uchar(grey->at(row * 8)), 0) << row;
        EXPECT_EQ(uchar(grey->at(row * 8 + 7)), 255) << row;
    }
    const std::optional<QByteArray> colour = SimilarPhotoFinder::colorPixels(image, 8, 8);
    ASSERT_TRUE(colour);
    // Four bytes per pixel. The loop below expects 255 in the fourth byte too, so the transparent
    // half has to come out as opaque white.
    ASSERT_EQ(colour->size(), 4 * 64);
    for (char byte : *colour)
        EXPECT_EQ(uchar(byte), 255);

    const std::optional<Signature> signature = SimilarPhotoFinder::signature(image, 1);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->red, 1.0);
    // The average hash follows the grey version, where the left half is black: only columns 4 to 7
    // are set, 0xF0 in each row. The colour mean above sees white everywhere.
    EXPECT_EQ(signature->averageHash, 0xF0F0F0F0F0F0F0F0ull);
}

TEST(SimilarPhotoSignature, ThumbnailIsJpeg)
{
    const std::optional<QByteArray> jpeg = SimilarPhotoFinder::encodeThumbnail(PhotoFiles::picture(64, 48));
    ASSERT_TRUE(jpeg);
    // A JPEG stream starts with the two bytes FF D8.
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8"));
    EXPECT_EQ(QImage::fromData(*jpeg).size(), QSize(64, 48));
    // A null image gives no value in either function, rather than an empty thumbnail or a zero
    // signature that would match other such photos.
    EXPECT_FALSE(SimilarPhotoFinder::encodeThumbnail(QImage()));
    EXPECT_FALSE(SimilarPhotoFinder::signature(QImage(), 1));
}

// ---------------------------------------------------------------- grouping

AnalyzedPhoto photo(const QString& path, quint64 hash, qint64 size = 100, std::optional<QDateTime> date = {})
{
    AnalyzedPhoto analyzed;
    analyzed.photo.path = path;
    analyzed.photo.size = size;
    analyzed.photo.modifiedAt = date;
    // Both hashes get the same value, so n differing bits cost 0.8·n/64 of the score, and from n =
    // 11 on the pair no longer matches. Colour and aspect are equal for all these photos and never
    // decide.
    analyzed.signature = Signature{hash, hash, 0.5, 0.5, 0.5, 1.5};
    return analyzed;
}

QList<QStringList> pathsOf(const QList<SimilarPhotoGroup>& groups)
{
    // Keeps the order of groups and of members, so comparing the lists checks the sorting as well
    // as the membership.
    QList<QStringList> paths;
    for (const SimilarPhotoGroup& group : groups) {
        QStringList names;
        for (const SimilarPhoto& member : group.photos)
            names.append(member.path);
        paths.append(names);
    }
    return paths;
}

// Fixed moments in UTC; the grouping cases depend only on which of them is earlier.
const QDateTime early = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
const QDateTime late = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// Photos in the order they are passed in, and the paths expected in each group, in order. A photo
// left without a partner appears in no group.
struct GroupingCase {
    const char* name;
    QList<AnalyzedPhoto> photos;
    QList<QStringList> groups;
};

class GroupingTest : public ::testing::TestWithParam<GroupingCase> {};

// Joining depends on the seed alone. In the chain, 0xFFF is 6 bits from 0x3F but 12 from the seed
// 0, so it stays out; in the star, 0 and 0xFFF are 12 apart and still share a group, each being 6
// from the seed 0x3F. Groups are ordered by total size: two photos of 500 bytes come before two of
// 100, although the counts are equal. On equal totals the first path decides, with numbers
// compared by value, so "x 2" precedes "x 10".
TEST_P(GroupingTest, GroupsAroundSeeds)
{
    const std::optional<QList<SimilarPhotoGroup>> groups = SimilarPhotoFinder::makeGroups(GetParam().photos);
    ASSERT_TRUE(groups);
    EXPECT_EQ(pathsOf(*groups), GetParam().groups);
}

// Hash distances: 0 ↔ 0x3F is 6, 0x3F ↔ 0xFFF is 6, 0 ↔ 0xFFF is 12 (no match).
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupingTest,
    ::testing::Values(
        GroupingCase{"empty", {}, {}},
        GroupingCase{"one_photo", {photo("/p/a.jpg", 0)}, {}},
        GroupingCase{"chain_stops_at_the_seed",
                     {photo("/p/0.jpg", 0), photo("/p/1.jpg", 0x3F), photo("/p/2.jpg", 0xFFF)},
                     {{"/p/0.jpg", "/p/1.jpg"}}},
        GroupingCase{"star_joins_the_seed",
                     {photo("/p/0.jpg", 0x3F), photo("/p/1.jpg", 0), photo("/p/2.jpg", 0xFC0 | 0x3F)},
                     {{"/p/0.jpg", "/p/1.jpg", "/p/2.jpg"}}},
        GroupingCase{"numbers_by_value_on_equal_dates",
                     {photo("/p/img 10.jpg", 0, 100, early), photo("/p/img 2.jpg", 0, 100, early)},
                     {{"/p/img 2.jpg", "/p/img 10.jpg"}}},
        GroupingCase{"undated_before_dated_then_oldest",
                     {photo("/p/a.jpg", 0, 100, late), photo("/p/b.jpg", 0, 100, early), photo("/p/c.jpg", 0)},
                     {{"/p/c.jpg", "/p/b.jpg", "/p/a.jpg"}}},
        GroupingCase{"larger_group_first",
                     {photo("/p/a1.jpg", 0), photo("/p/a2.jpg", 0), photo("/p/b1.jpg", 0xFFFF0000, 500),
                      photo("/p/b2.jpg", 0xFFFF0000, 500)},
                     {{"/p/b1.jpg", "/p/b2.jpg"}, {"/p/a1.jpg", "/p/a2.jpg"}}},
        GroupingCase{"equal_totals_by_first_path",
                     {photo("/p/x 10.jpg", 0), photo("/p/x 11.jpg", 0), photo("/p/x 2.jpg", 0xFFFF0000),
                      photo("/p/x 3.jpg", 0xFFFF0000)},
                     {{"/p/x 2.jpg", "/p/x 3.jpg"}, {"/p/x 10.jpg", "/p/x 11.jpg"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimilarPhotoGrouping, SimilarityIsTheLowestScoreAgainstTheSeed)
{
    // Seed 0x3F: distance 6 to 0 and to 0xFC0|0x3F... both sides differ by 6 bits.
    QList<AnalyzedPhoto> photos{photo("/p/0.jpg", 0x3F), photo("/p/1.jpg", 0x1F), photo("/p/2.jpg", 0xFFF)};
    // The members are 1 and 6 bits from the seed 0x3F and score 0.9875 and 0.925; the group takes
    // the lower. 0x1F and 0xFFF differ in 7 bits, which would give 0.9125, but that pair does not
    // count.
    const std::optional<QList<SimilarPhotoGroup>> groups = SimilarPhotoFinder::makeGroups(photos);
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->size(), 1);
    const double worst = 1 - (0.45 * 6 / 64.0 + 0.35 * 6 / 64.0);
    EXPECT_DOUBLE_EQ(groups->first().similarity, worst);
    EXPECT_EQ(groups->first().id(), QStringLiteral("/p/0.jpg"));
}

TEST(SimilarPhotoGrouping, CancelledGroupingGivesNothing)
{
    QList<AnalyzedPhoto> photos{photo("/p/0.jpg", 0), photo("/p/1.jpg", 0)};
    // The two photos are identical and would form a group. Cancellation gives no value, which
    // callers can tell from an empty list meaning "nothing similar".
    EXPECT_FALSE(SimilarPhotoFinder::makeGroups(photos, CancelToken([] { return true; })));
}

// ---------------------------------------------------------------- scan

struct Scan {
    // Empty after a cancelled scan; otherwise it holds either a result or the error for a refused
    // folder.
    std::optional<SimilarPhotoFinder::Outcome> outcome;
    // In the order of delivery, including the report that set off a cancellation.
    QList<SimilarPhotoScanProgress> reports;

    // Records a test failure and returns an empty result when there is none, where std::get alone
    // would throw. The reference points into this object, so a test that calls this on a temporary
    // Scan must copy the result, and one that keeps the reference must keep the Scan.
    const SimilarPhotoScanResult& result() const
    {
        static const SimilarPhotoScanResult none;
        if (!outcome || !std::holds_alternative<SimilarPhotoScanResult>(*outcome)) {
            ADD_FAILURE() << "the scan gave no result";
            return none;
        }
        return std::get<SimilarPhotoScanResult>(*outcome);
    }
};

Scan scanFolder(const QString& folder, int threads = 4,
                const std::function<bool(const SimilarPhotoScanProgress&)>& cancelAfter = {})
{
    Scan scan;
    // Atomic because the token reads it while the scan may be running on several decoding threads.
    std::atomic<bool> cancelled = false;
    SimilarPhotoFinder::Options options;
    options.decodingThreads = threads;
    // The callbacks hold references to locals of this function, which works because run returns
    // only when the scan is over.
    scan.outcome = SimilarPhotoFinder::run(
        folder,
        [&](const SimilarPhotoScanProgress& report) {
            // Appended before the cancel check, so the last report in the list is the one that
            // caused the cancellation. There is no lock: the reports must arrive one at a time.
            scan.reports.append(report);
            if (cancelAfter && cancelAfter(report))
                cancelled = true;
        },
        CancelToken([&] { return cancelled.load(); }), options);
    return scan;
}

class SimilarPhotoScanTest : public FixtureTest {
protected:
    // A subfolder of the scratch folder, so that tests can place link targets beside it, outside
    // the scanned tree. It does not exist until something is written or created in it.
    QString folder() const { return scratch() + QStringLiteral("/Photos"); }

    // Photos of equal variant and size show the same picture and are meant to land in one group,
    // even across formats. The default size has an aspect ratio of 1.5.
    void writePhoto(const QString& name, int variant = 0, QSize size = QSize(48, 32))
    {
        PhotoFiles::write(folder() + QLatin1Char('/') + name, PhotoFiles::picture(size.width(), size.height(), variant));
    }
};

TEST_F(SimilarPhotoScanTest, EveryExtensionDecodes)
{
    const QStringList extensions{"avif", "bmp", "gif", "heic", "heif", "jpeg", "jpg", "png", "tif", "tiff", "webp"};
    for (const QString& extension : extensions)
        writePhoto(QStringLiteral("photo.") + extension, 0, QSize(64, 48));
    // Kept in a variable because the result below is a reference into it.
    const Scan scan = scanFolder(folder());
    const SimilarPhotoScanResult& result = scan.result();
    EXPECT_EQ(result.candidatesFound, 11);
    EXPECT_EQ(result.photosAnalyzed, 11);
    EXPECT_EQ(result.skippedItems, 0);
    // Everything but the 1 × 1 GIF is the same picture: one group of ten.
    ASSERT_EQ(result.groups.size(), 1);
    EXPECT_EQ(result.groups.first().photos.size(), 10);
    // The thumbnails keep 64 × 48, since a picture smaller than the 256-pixel bound is not
    // enlarged.
    for (const SimilarPhoto& member : result.groups.first().photos) {
        EXPECT_EQ(member.pixelWidth, 64) << member.path.toStdString();
        EXPECT_EQ(member.pixelHeight, 48) << member.path.toStdString();
        EXPECT_EQ(QImage::fromData(member.thumbnailData).size(), QSize(64, 48)) << member.path.toStdString();
    }
}

TEST_F(SimilarPhotoScanTest, ThumbnailsShrinkToTheLongerSideAndNeverGrow)
{
    writePhoto(QStringLiteral("wide.png"), 0, QSize(600, 300));
    writePhoto(QStringLiteral("wide copy.jpg"), 0, QSize(600, 300));
    const SimilarPhotoScanResult result = scanFolder(folder()).result();
    ASSERT_EQ(result.groups.size(), 1);
    for (const SimilarPhoto& member : result.groups.first().photos) {
        // The longer side goes from 600 to 256 and the shorter follows in proportion, 300 ·
        // 256/600 = 128. The reported pixel width stays that of the file.
        EXPECT_EQ(QImage::fromData(member.thumbnailData).size(), QSize(256, 128));
        EXPECT_EQ(member.pixelWidth, 600);
    }
}

TEST_F(SimilarPhotoScanTest, OrientationTurnsTheThumbnailButNotTheStoredSize)
{
    const QImage upright = PhotoFiles::picture(80, 40, 3);
    // Orientation 6 asks the viewer to turn the picture by 90° clockwise. The second file has that
    // turn applied to its pixels, so both look alike on screen and differ only in how they are
    // stored.
    PhotoFiles::writeJpegWithOrientation(folder() + QStringLiteral("/turned.jpg"), upright, 6);
    PhotoFiles::write(folder() + QStringLiteral("/upright.jpg"), upright.transformed(QTransform().rotate(90)));
    const SimilarPhotoScanResult result = scanFolder(folder()).result();
    EXPECT_EQ(result.photosAnalyzed, 2);
    // Stored 80 × 40 against 40 × 80: the aspect test keeps them apart.
    EXPECT_TRUE(result.groups.isEmpty());
    PhotoDecoder decoder(folder() + QStringLiteral("/turned.jpg"));
    EXPECT_EQ(decoder.storedSize(), QSize(80, 40));
    // The bound applies to the turned picture: 40 × 80 fits into 256 unchanged, and with a bound
    // of 20 the height of 80 becomes 20 and the width 10.
    EXPECT_EQ(decoder.thumbnail(256).size(), QSize(40, 80));
    EXPECT_EQ(decoder.thumbnail(20).size(), QSize(10, 20));
}

// What a HEIF file declares in any of its images is measured before libheif
// allocates anything; a file beyond the pixel budget reads as no image.
TEST_F(SimilarPhotoScanTest, HeifDeclarationsAreMeasuredBeforeDecoding)
{
    using HeifItems::Item;
    using HeifItems::Place;
    const QSize small(64, 64);
    // The explicit length is needed because the data begins with a zero byte; without it the array
    // would be built as a C string and end up empty.
    const QByteArray tileData("\x00\x00\x00\x04\x40\x01\x0c\x01", 8);
    // Item 2, the one that the hand-built grids and overlays below name in their reference list
    // {2}.
    const Item tile{2, "hvc1", tileData, Place::mdat, QSize(16, 16), {}};
    // The budget is inclusive and equals 16,000 × 16,000 = 256,000,000 pixels, as the cases on
    // either side of it show. At four bytes per pixel the highest cost is 1,024,000,000 bytes.
    const qint64 limit = PhotoDecoder::maxPixels;
    // A coded image behind a small ispe whose stream declares `size` in its
    // configuration record or in its own data.
    const auto coded = [&](const QByteArray& type, QSize size, bool inOwnData) {
        const QByteArray header = type == "hvc1" ? HeifItems::hevcSequenceParameterSet(size)
                                                 : HeifItems::av1SequenceHeader(size);
        // The large size goes into exactly one of the two places, so each case proves that this
        // place is read. In the data, an HEVC header needs a length prefix and an AV1 header does
        // not.
        Item image{1, type, tileData, Place::mdat, small, {}};
        if (inOwnData)
            image.data = type == "hvc1" ? HeifItems::lengthPrefixed(header) : header;
        else
            image.configuration = {header};
        return HeifItems::file({image}, 1);
    };
    // Real encoders' files (libheif with x265 and aom), their ispe lowered.
    const QImage picture = PhotoFiles::picture(640, 480);
    PhotoFiles::write(folder() + QStringLiteral("/real.heic"), picture);
    PhotoFiles::write(folder() + QStringLiteral("/real.avif"), picture);
    // Far below the true 640 × 480, so a cost taken from the ispe could not be mistaken for the
    // right one.
    const QSize lowered(16, 12);
    const struct {
        const char* name;
        QByteArray file;
        // The size the ispe declares, or no value when the file is refused.
        std::optional<QSize> stored;
        // Four bytes for each pixel that decoding would really produce, which can be far more than
        // the ispe suggests; 0 for a refused file. The real files with their ispe lowered to 16 ×
        // 12 still cost 640 · 480 · 4 = 1,228,800.
        qint64 cost;  // bytes
    } cases[] = {
        {"16 × 12 grid of 27,248 × 26,380 behind a small ispe", HeifItems::grid(12, 16, QSize(27248, 26380), small),
         std::nullopt, 0},
        {"the same grid with its true ispe",
         HeifItems::grid(12, 16, QSize(27248, 26380), QSize(27248, 26380)), std::nullopt, 0},
        {"grid in mdat with 32-bit fields", HeifItems::grid(2, 2, QSize(70000, 70000), small, Place::mdat, true),
         std::nullopt, 0},
        {"overlay of 40,000 × 40,000",
         HeifItems::file({{1, "iovl", HeifItems::overlayData(QSize(40000, 40000), 1), Place::idat, small, {2}}, tile}, 1),
         std::nullopt, 0},
        {"tile whose ispe is beyond the budget",
         HeifItems::file({{1, "grid", HeifItems::gridData(1, 1, small), Place::idat, small, {2}},
                          {2, "hvc1", tileData, Place::mdat, QSize(20000, 20000), {}}},
                         1),
         std::nullopt, 0},
        {"grid data outside the file", HeifItems::grid(1, 1, small, small, Place::outsideTheFile), std::nullopt, 0},
        {"grid data cut short",
         HeifItems::file({{1, "grid", HeifItems::gridData(1, 1, small).left(6), Place::idat, small, {2}}, tile}, 1),
         std::nullopt, 0},
        {"grid just above the budget", HeifItems::grid(1, 1, QSize(16000, 16001), small), std::nullopt, 0},
        // Within the budget: the cost is the grid's, not the ispe's.
        {"grid at the budget", HeifItems::grid(1, 1, QSize(16000, 16000), small), small, limit * 4},
        {"grid in mdat within the budget", HeifItems::grid(2, 3, QSize(300, 200), small, Place::mdat, true), small,
         300 * 200 * 4},
        // A coded stream allocates the size its own headers declare.
        {"HEVC parameter set in the configuration", coded("hvc1", QSize(20000, 20000), false), std::nullopt, 0},
        {"HEVC parameter set in the image's data", coded("hvc1", QSize(20000, 20000), true), std::nullopt, 0},
        {"AV1 sequence header in the configuration", coded("av01", QSize(20000, 20000), false), std::nullopt, 0},
        {"AV1 sequence header in the image's data", coded("av01", QSize(20000, 20000), true), std::nullopt, 0},
        {"HEVC parameter set within the budget", coded("hvc1", QSize(640, 480), false), small, 640 * 480 * 4},
        {"AV1 sequence header within the budget", coded("av01", QSize(640, 480), true), small, 640 * 480 * 4},
        {"real HEIC", HeifItems::withIspe(Fixture::readFile(folder() + QStringLiteral("/real.heic")), lowered),
         lowered, 640 * 480 * 4},
        {"real AVIF", HeifItems::withIspe(Fixture::readFile(folder() + QStringLiteral("/real.avif")), lowered),
         lowered, 640 * 480 * 4},
    };
    // The same path is rewritten for each case, so the decoder is created only after the write.
    // The AV1 cases use the .heic name as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder() + QStringLiteral("/photo.heic");
        Fixture::writeFile(path, c.file);
        PhotoDecoder decoder(path);
        EXPECT_EQ(decoder.storedSize(), c.stored);
        EXPECT_EQ(decoder.decodingCost(), c.cost);
        // Thumbnails are requested only from refused files; the accepted hand-built ones hold
        // little more than headers and could not show a picture.
        if (!c.stored) {
            EXPECT_TRUE(decoder.thumbnail(256).isNull());
        }
    }

    // Qt's formats keep the same budget: a PNG just above it is no image.
    PhotoFiles::writePngHeaderOnly(folder() + QStringLiteral("/above.png"), 16001, 16000);
    // One column more than the budget allows: 16,001 × 16,000 = 256,016,000 pixels.
    PhotoDecoder above(folder() + QStringLiteral("/above.png"));
    EXPECT_EQ(above.storedSize(), std::nullopt);
    EXPECT_EQ(above.decodingCost(), 0);
    PhotoFiles::writePngHeaderOnly(folder() + QStringLiteral("/at.png"), 16000, 16000);
    PhotoDecoder at(folder() + QStringLiteral("/at.png"));
    // The file holds only a few bytes, so size and cost can come from nothing but its header.
    EXPECT_EQ(at.storedSize(), QSize(16000, 16000));
    EXPECT_EQ(at.decodingCost(), limit * 4);
}

TEST_F(SimilarPhotoScanTest, WalkCountsAndSkips)
{
    // Upper-case extensions count too: B.HEIC below is one of the three candidates, next to this
    // file and sub/c.png.
    writePhoto(QStringLiteral("a.png"));
    writePhoto(QStringLiteral("B.HEIC"));
    writePhoto(QStringLiteral(".hidden.png"));
    Fixture::writeFile(folder() + QStringLiteral("/.hidden folder/inside.png"), 10);
    Fixture::writeFile(folder() + QStringLiteral("/raw.raw"), 10);
    Fixture::writeFile(folder() + QStringLiteral("/picture.jpeg2"), 10);
    Fixture::writeFile(folder() + QStringLiteral("/cloud.jpg.icloud"), 10);
    Fixture::makeLink(folder() + QStringLiteral("/a.png"), folder() + QStringLiteral("/link.png"));
    Fixture::makeLink(scratch() + QStringLiteral("/elsewhere"), folder() + QStringLiteral("/linked folder"));
    writePhoto(QStringLiteral("Album.app/Contents/inside.png"));
    writePhoto(QStringLiteral("sub/c.png"), 1);
    // Reachable only through the linked folder. If links were followed, this would be a fourth
    // candidate.
    PhotoFiles::write(scratch() + QStringLiteral("/elsewhere/outside.png"), PhotoFiles::picture(10, 10));

    const SimilarPhotoScanResult result = scanFolder(folder()).result();
    // a.png, B.HEIC, raw.raw, picture.jpeg2, cloud, link.png, linked folder, Album.app, sub, sub/c.png
    EXPECT_EQ(result.entriesVisited, 10);
    EXPECT_EQ(result.candidatesFound, 3);
    EXPECT_EQ(result.photosAnalyzed, 3);
    // The cloud placeholder, two links and the package.
    EXPECT_EQ(result.skippedItems, 4);
    EXPECT_FALSE(result.photoLimitReached);
    EXPECT_FALSE(result.entryLimitReached);
}

// Numbers of files to create and the counters and flags expected from the scan. The cases sit on
// both sides of the limits of 500 photos and 10,000 entries.
struct LimitCase {
    const char* name;
    int photos;
    int otherEntries;
    qint64 entriesVisited;
    qint64 candidatesFound;
    bool photoLimit;
    bool entryLimit;
};

// Uses WithParamInterface because the base fixture is already a gtest Test; TestWithParam would
// bring in a second one.
class ScanLimitTest : public SimilarPhotoScanTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ScanLimitTest, StopsAtTheLimits)
{
    const LimitCase& c = GetParam();
    // One tiny photo, hard-linked: only the names cost.
    writePhoto(QStringLiteral("seed.bmp"), 0, QSize(4, 4));
    const QByteArray seed = QFile::encodeName(folder() + QStringLiteral("/seed.bmp"));
    const QString photos = folder() + QStringLiteral("/photos");
    Fixture::makeDir(photos);
    for (int i = 0; i < c.photos; ++i)
        ASSERT_EQ(::link(seed.constData(), QFile::encodeName(photos + QStringLiteral("/p%1.bmp").arg(i)).constData()), 0);
    // The data survives under the other links. Left in place, the seed would count as one more
    // entry and candidate and shift every expected number.
    QFile::remove(QString::fromUtf8(seed));
    for (int i = 0; i < c.otherEntries; ++i)
        Fixture::writeFile(folder() + QStringLiteral("/other/n%1.txt").arg(i), QByteArray());
    // A limit is reported only when something lies beyond it: 500 photos leave the flag unset, the
    // 501st sets it and is counted as an entry but not as a candidate. With 9,998 text files and
    // the two folders the walk reaches exactly 10,000 entries; one file more sets the entry flag
    // and the count stays at 10,000.
    const SimilarPhotoScanResult result = scanFolder(folder()).result();
    EXPECT_EQ(result.entriesVisited, c.entriesVisited);
    EXPECT_EQ(result.candidatesFound, c.candidatesFound);
    EXPECT_EQ(result.photoLimitReached, c.photoLimit);
    EXPECT_EQ(result.entryLimitReached, c.entryLimit);
}

// The folders "photos" and "other" are entries too.
INSTANTIATE_TEST_SUITE_P(Limits, ScanLimitTest,
                         ::testing::Values(LimitCase{"photos_500", 500, 0, 501, 500, false, false},
                                           LimitCase{"photos_501", 501, 0, 502, 500, true, false},
                                           LimitCase{"entries_10000", 0, 9998, 10000, 0, false, false},
                                           LimitCase{"entries_10001", 0, 9999, 10000, 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimilarPhotoScanTest, HardLinksAreTwoCandidatesInOneGroup)
{
    writePhoto(QStringLiteral("one.jpg"));
    ASSERT_EQ(::link(QFile::encodeName(folder() + QStringLiteral("/one.jpg")).constData(),
                     QFile::encodeName(folder() + QStringLiteral("/two.jpg")).constData()),
              0);
    const SimilarPhotoScanResult result = scanFolder(folder()).result();
    EXPECT_EQ(result.candidatesFound, 2);
    ASSERT_EQ(result.groups.size(), 1);
    EXPECT_EQ(result.groups.first().similarity, 1.0);
    EXPECT_EQ(result.matchedPhotoCount(), 2);
    // The size is added once per path, although both names share the same data on disk.
    EXPECT_EQ(result.matchedPhotoSize(), 2 * QFileInfo(folder() + QStringLiteral("/one.jpg")).size());
}

TEST_F(SimilarPhotoScanTest, PhotoRewrittenAfterTheWalkIsSkipped)
{
    writePhoto(QStringLiteral("a.png"));
    const QString path = folder() + QStringLiteral("/a.png");
    Scan scan;
    scan.outcome = SimilarPhotoFinder::run(
        folder(),
        [&](const SimilarPhotoScanProgress& report) {
            // Replaces the file from within the progress callback, after it was found and before
            // it is analysed. The new content is a valid picture, so only the change since the
            // walk can explain the skip.
            if (report.phase == Phase::discovering)
                PhotoFiles::write(path, PhotoFiles::picture(50, 32, 1));
        },
        {}, {});
    EXPECT_EQ(scan.result().candidatesFound, 1);
    EXPECT_EQ(scan.result().photosAnalyzed, 0);
    EXPECT_EQ(scan.result().skippedItems, 1);
}

TEST_F(SimilarPhotoScanTest, FailedCandidatesReportUntilTheFirstSuccess)
{
    // Named to sort before b.png, so that three failures come ahead of the only success.
    for (const char* name : {"a1.png", "a2.png", "a3.png"})
        Fixture::writeFile(folder() + QLatin1Char('/') + QLatin1String(name), QByteArray("not a picture"));
    writePhoto(QStringLiteral("b.png"));
    const Scan scan = scanFolder(folder());
    QList<qint64> analysed;
    QStringList names;
    // Each failure is reported with the count still at 0, and the paths come in sorted order even
    // though four threads decode.
    for (const SimilarPhotoScanProgress& report : scan.reports)
        if (report.phase == Phase::analyzing) {
            analysed.append(report.photosAnalyzed);
            names.append(report.currentPath.value_or(QString()).section(QLatin1Char('/'), -1));
        }
    EXPECT_EQ(analysed, (QList<qint64>{0, 0, 0, 1}));
    EXPECT_EQ(names, (QStringList{"a1.png", "a2.png", "a3.png", "b.png"}));
    EXPECT_EQ(scan.result().skippedItems, 3);
    // One report from the walk, four from the analysis and one for the comparison.
    ASSERT_EQ(scan.reports.size(), 6);
    // The path is taken from the report itself, because the order in which the folder lists its
    // files is not fixed.
    EXPECT_EQ(scan.reports.first(), (SimilarPhotoScanProgress{Phase::discovering, 1, 1, 0, scan.reports.first().currentPath}));
    EXPECT_EQ(scan.reports.last(), (SimilarPhotoScanProgress{Phase::comparing, 4, 4, 1, std::nullopt}));
}

TEST_F(SimilarPhotoScanTest, EmptyFolderReportsOnlyComparing)
{
    Fixture::makeDir(folder());
    const Scan scan = scanFolder(folder());
    // With no entries there is neither a discovering nor an analysing report, and the scan still
    // ends in an ordinary result rather than an error.
    EXPECT_EQ(scan.reports, (QList<SimilarPhotoScanProgress>{{Phase::comparing, 0, 0, 0, std::nullopt}}));
    EXPECT_EQ(scan.result(), (SimilarPhotoScanResult{folder(), {}, 0, 0, 0, 0, false, false}));
}

TEST_F(SimilarPhotoScanTest, HugeDeclaredPictureIsSkippedWithoutDecoding)
{
    for (int i = 0; i < 4; ++i)
        PhotoFiles::writePngHeaderOnly(folder() + QStringLiteral("/huge %1.png").arg(i), 30000, 30000);
    // Just above the bound: 16,001 × 16,000 pixels.
    PhotoFiles::writePngHeaderOnly(folder() + QStringLiteral("/above.png"), 16001, 16000);
    // A few hundred bytes whose grid decodes to 27,248 × 26,380 pixels (about
    // 2 GB of planes) behind an 'ispe' of 64 × 64.
    Fixture::writeFile(folder() + QStringLiteral("/grid.heic"),
                       HeifItems::grid(12, 16, QSize(27248, 26380), QSize(64, 64)));
    writePhoto(QStringLiteral("normal.png"));
    const SimilarPhotoScanResult result = scanFolder(folder()).result();
    EXPECT_EQ(result.candidatesFound, 7);
    EXPECT_EQ(result.photosAnalyzed, 1);
    // Four huge files, the one above the bound and the grid. The seventh candidate is analysed all
    // the same: a refused file does not stop the scan.
    EXPECT_EQ(result.skippedItems, 6);
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, hence the factor. It is the peak of the whole process, earlier
    // tests included. A single 30,000 × 30,000 picture at four bytes per pixel would take 3.6 GB
    // and break the bound.
    EXPECT_LT(qint64(usage.ru_maxrss) * 1024, 1536LL * 1024 * 1024);
}

TEST_F(SimilarPhotoScanTest, ParallelDecodingEqualsSerial)
{
    for (int i = 0; i < 40; ++i) {
        // Hits 3, 10, 17, 24, 31 and 38: six broken files, which leaves 34 of the 40 to be
        // analysed. The broken ones are spread out so that failures fall between successes.
        if (i % 7 == 3)
            Fixture::writeFile(folder() + QStringLiteral("/p%1.png").arg(i), QByteArray("broken"));
        else
            writePhoto(QStringLiteral("p%1.%2").arg(i).arg(i % 2 ? "jpg" : "png"), i % 5);
    }
    const Scan serial = scanFolder(folder(), 1);
    const Scan parallel = scanFolder(folder(), 4);
    // Compares the reports too, in content and order: threads that finish out of turn must not
    // show in the progress.
    EXPECT_EQ(parallel.reports, serial.reports);
    EXPECT_EQ(parallel.result(), serial.result());
    EXPECT_EQ(serial.result().photosAnalyzed, 34);
    EXPECT_FALSE(serial.result().groups.isEmpty());
}

// The phase whose first report triggers the cancellation.
struct CancelCase {
    const char* name;
    Phase phase;
};

class ScanCancelTest : public SimilarPhotoScanTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ScanCancelTest, CancelledScanGivesNoResult)
{
    writePhoto(QStringLiteral("a.png"));
    writePhoto(QStringLiteral("b.png"));
    writePhoto(QStringLiteral("c.png"), 1);
    const Phase phase = GetParam().phase;
    // One thread and several must behave alike when cancelled.
    for (int threads : {1, 4}) {
        const Scan scan = scanFolder(folder(), threads,
                                     [phase](const SimilarPhotoScanProgress& report) { return report.phase == phase; });
        // Holds for the comparing phase as well: a cancellation that arrives after all photos are
        // analysed still discards the result.
        EXPECT_FALSE(scan.outcome.has_value()) << threads;
        ASSERT_FALSE(scan.reports.isEmpty());
        // The scan must fall silent once cancelled, without moving on to report a later phase.
        EXPECT_EQ(scan.reports.last().phase, phase);
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, ScanCancelTest,
                         ::testing::Values(CancelCase{"discovering", Phase::discovering},
                                           CancelCase{"analyzing", Phase::analyzing},
                                           CancelCase{"comparing", Phase::comparing}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimilarPhotoScanTest, CancellingTheFutureDeliversNothing)
{
    writePhoto(QStringLiteral("a.png"));
    SimilarPhotoFinder finder;
    QFuture<SimilarPhotoFinder::Outcome> future = finder.scan(folder(), [&](const SimilarPhotoScanProgress&) {});
    // Cancelled straight after the start and only then waited for, so the test does not depend on
    // how far the scan has come.
    future.cancel();
    future.waitForFinished();
    EXPECT_TRUE(future.isCanceled());
    EXPECT_EQ(future.resultCount(), 0);
    // The same finder must be usable after a cancelled scan. This call passes no progress
    // callback, and result() waits for the scan to end.
    QFuture<SimilarPhotoFinder::Outcome> second = finder.scan(folder());
    EXPECT_EQ(std::get<SimilarPhotoScanResult>(second.result()).photosAnalyzed, 1);
}

TEST_F(SimilarPhotoScanTest, UnusableFoldersAreRefused)
{
    writePhoto(QStringLiteral("real/a.png"));
    Fixture::makeLink(folder() + QStringLiteral("/real"), folder() + QStringLiteral("/link"));
    Fixture::makeDir(folder() + QStringLiteral("/Album.app"));
    Fixture::makeDir(folder() + QStringLiteral("/Photos.icloud"));
    // A link, a package, a cloud placeholder, a plain file and a path that does not exist: each is
    // refused when chosen as the folder to scan.
    for (const QString& name : {QStringLiteral("link"), QStringLiteral("Album.app"), QStringLiteral("Photos.icloud"),
                                QStringLiteral("real/a.png"), QStringLiteral("missing")}) {
        const Scan scan = scanFolder(folder() + QLatin1Char('/') + name);
        // A refusal is an outcome with an error in it, unlike a cancellation, which leaves the
        // outcome empty.
        ASSERT_TRUE(scan.outcome) << name.toStdString();
        EXPECT_EQ(std::get<SimilarPhotoFinderError>(*scan.outcome), SimilarPhotoFinderError{folder() + QLatin1Char('/') + name})
            << name.toStdString();
        // The folder is checked before the walk, so a refused scan sends no progress at all.
        EXPECT_TRUE(scan.reports.isEmpty());
    }
    EXPECT_EQ(SimilarPhotoFinderError{QStringLiteral("/x")}.description(),
              QStringLiteral("The selected folder cannot be scanned: /x"));
    // Dot-dot components are resolved first.
    const Scan scan = scanFolder(folder() + QStringLiteral("/link/../real"));
    // The link drops out of the path when it is resolved, so the scan is not refused as it was for
    // the link itself, and the result names the resolved folder.
    EXPECT_EQ(scan.result().folder, folder() + QStringLiteral("/real"));
    EXPECT_EQ(scan.result().photosAnalyzed, 1);
}

}  // namespace

namespace {

// Root lists every folder: the scan runs without it.
TEST_F(SimilarPhotoScanTest, FoldersThatCannotBeListedAreSkipped)
{
    Fixture::writeFile(folder() + QStringLiteral("/locked/a.png"), 10);
    Fixture::writeFile(folder() + QStringLiteral("/open/locked/b.png"), 10);
    Fixture::writeFile(folder() + QStringLiteral("/open/note.txt"), 10);
    // Without any permission bits the folders still show up in their parent but cannot be listed.
    for (const char* name : {"/locked", "/open/locked"})
        ASSERT_EQ(::chmod(QFile::encodeName(folder() + QLatin1String(name)).constData(), 0), 0);
    const QString locked = folder() + QStringLiteral("/locked");
    // The findings come back as one byte string, and the comparison takes place outside the
    // lambda.
    const QByteArray seen = figuresWithoutRoot([&] {
        SimilarPhotoFinder::Options options;
        options.decodingThreads = 1;
        const std::optional<SimilarPhotoFinder::Outcome> whole = SimilarPhotoFinder::run(folder(), {}, {}, options);
        // The same folder is treated in two ways: as part of a larger tree it is skipped and
        // counted, as the folder to scan it is refused.
        const std::optional<SimilarPhotoFinder::Outcome> refused = SimilarPhotoFinder::run(locked, {}, {}, options);
        if (!whole || !refused || !std::holds_alternative<SimilarPhotoScanResult>(*whole))
            return QByteArray("no result");
        const auto& result = std::get<SimilarPhotoScanResult>(*whole);
        return QByteArray::number(result.entriesVisited) + ' ' + QByteArray::number(result.skippedItems) + ' '
               + (std::holds_alternative<SimilarPhotoFinderError>(*refused) ? "refused" : "scanned");
    });
    // Gives the permissions back before the check, so that the folders can be listed and removed
    // again.
    for (const char* name : {"/locked", "/open/locked"})
        ::chmod(QFile::encodeName(folder() + QLatin1String(name)).constData(), 0755);
    // locked, open, open/locked, open/note.txt; the two locked folders are skipped.
    EXPECT_EQ(seen, QByteArray("4 2 refused"));
}

}  // namespace
