#pragma once

#include "models/SimilarPhotos.h"
#include "platform/CancelToken.h"
#include "platform/SerialExecutor.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QSet>

#include <functional>
#include <optional>
#include <variant>

// Finds visually similar photos below one folder: walks at most `maxEntries`
// entries, reads at most `maxPhotos` photos of the supported types into
// 256-pixel thumbnails, signs each with a difference hash, an average hash
// and its mean colour, and groups the photos that match a seed. Only reads.
class SimilarPhotoFinder {
public:
    struct Limits {
        int maxPhotos = 500;
        int maxEntries = 10000;
        bool operator==(const Limits&) const = default;
    };

    struct Options {
        Limits limits{};
        // Photos decoded at once; the identity re-check, the counts and
        // progress still go in candidate order on one thread.
        int decodingThreads = 4;
    };

    // Called on the finder's thread, in scan order; must return at once
    // (a page posts the report to its own thread).
    using ProgressHandler = std::function<void(const SimilarPhotoScanProgress&)>;
    using Outcome = std::variant<SimilarPhotoScanResult, SimilarPhotoFinderError>;

    // The longer side of a thumbnail.
    static constexpr int thumbnailSide = 256;
    // The bytes that the decoders may hold at once for full pictures.
    static constexpr qint64 decodingBudget = 1024LL * 1024 * 1024;

    static const QSet<QString>& supportedExtensions();

    SimilarPhotoFinder();
    explicit SimilarPhotoFinder(Options options);

    const Limits& limits() const { return options_.limits; }

    // Scans `folder` on the finder's thread. Cancelling the future ends the
    // scan at its next check point with no result.
    QFuture<Outcome> scan(const QString& folder, ProgressHandler progress = {});

    // The scan itself, on the calling thread. Answers nothing once `cancel`
    // reports true at a check point.
    static std::optional<Outcome> run(const QString& folder, const ProgressHandler& progress,
                                      const CancelToken& cancel, const Options& options);

    // Signatures and grouping.

    struct Signature {
        quint64 differenceHash = 0;
        quint64 averageHash = 0;
        double red = 0;
        double green = 0;
        double blue = 0;
        double aspectRatio = 0;
        bool operator==(const Signature&) const = default;
    };

    struct AnalyzedPhoto {
        SimilarPhoto photo;
        Signature signature;
    };

    // `width` × `height` grey bytes of the picture scaled over black, top row first.
    static std::optional<QByteArray> grayscalePixels(const QImage& image, int width, int height);
    // 4 × `width` × `height` bytes (red, green, blue, alpha) of the picture over white.
    static std::optional<QByteArray> colorPixels(const QImage& image, int width, int height);
    static std::optional<Signature> signature(const QImage& image, double aspectRatio);
    // JPEG at quality 82.
    static std::optional<QByteArray> encodeThumbnail(const QImage& image);

    // The match score of seed `a` and `b` when they match, else nothing.
    static std::optional<double> matchScore(const Signature& a, const Signature& b);

    // Greedy grouping around seeds in index order; nothing once `cancel`
    // reports true before a seed or a pair test.
    static std::optional<QList<SimilarPhotoGroup>> makeGroups(const QList<AnalyzedPhoto>& photos,
                                                              const CancelToken& cancel = {});

private:
    Options options_;
    // Last: destroyed first. Going away stops the scan and does not wait
    // for it: the scan holds only its own copies.
    SerialExecutor executor_;
};
