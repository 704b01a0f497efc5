#include "services/SimilarPhotoFinder/SimilarPhotoFinder.h"

#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/FileKindTests.h"
#include "models/NameOrder.h"
#include "platform/Paths.h"
#include "platform/PhotoDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using Signature = SimilarPhotoFinder::Signature;
using AnalyzedPhoto = SimilarPhotoFinder::AnalyzedPhoto;

// A file's identity as `lstat` gives it; a photo whose identity changed
// while it was read is not trusted.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const QString& path, struct stat* status = nullptr)
{
    struct stat local;
    struct stat& st = status ? *status : local;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                        qint64(st.st_mtim.tv_nsec)};
}

struct Candidate {
    QString path;
    FileIdentity identity;
    std::optional<QDateTime> modifiedAt;
};

bool isCloudPlaceholder(const QString& name)
{
    return Paths::extension(name).toLower() == QLatin1String("icloud");
}

// What the decoders may hold at once, shared by the decoding threads.
class DecodingBudget {
public:
    explicit DecodingBudget(qint64 bytes) : available_(bytes), total_(bytes) {}

    qint64 acquire(qint64 bytes)
    {
        bytes = std::clamp<qint64>(bytes, 0, total_);
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return available_ >= bytes; });
        available_ -= bytes;
        return bytes;
    }

    void release(qint64 bytes)
    {
        {
            std::lock_guard lock(mutex_);
            available_ += bytes;
        }
        freed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    qint64 available_;
    const qint64 total_;
};

std::optional<AnalyzedPhoto> analyze(const Candidate& candidate, DecodingBudget& budget)
{
    PhotoDecoder decoder(candidate.path);
    // Absent also for a photo beyond the decoder's pixel budget.
    const std::optional<QSize> stored = decoder.storedSize();
    if (!stored || stored->width() <= 0 || stored->height() <= 0)
        return std::nullopt;
    const qint64 held = budget.acquire(decoder.decodingCost());
    const QImage thumbnail = decoder.thumbnail(SimilarPhotoFinder::thumbnailSide);
    budget.release(held);
    if (thumbnail.isNull())
        return std::nullopt;
    // The stored size, not the oriented one: a turned photo keeps its stored aspect.
    const std::optional<Signature> signature
        = SimilarPhotoFinder::signature(thumbnail, double(stored->width()) / double(stored->height()));
    if (!signature)
        return std::nullopt;
    std::optional<QByteArray> jpeg = SimilarPhotoFinder::encodeThumbnail(thumbnail);
    if (!jpeg)
        return std::nullopt;
    AnalyzedPhoto analyzed;
    analyzed.signature = *signature;
    analyzed.photo.path = candidate.path;
    analyzed.photo.size = candidate.identity.size;
    analyzed.photo.modifiedAt = candidate.modifiedAt;
    analyzed.photo.pixelWidth = stored->width();
    analyzed.photo.pixelHeight = stored->height();
    analyzed.photo.thumbnailData = std::move(*jpeg);
    return analyzed;
}

// Decodes candidates ahead of the one thread that takes them in order, at
// most `window` ahead of it, so that what the taker sees and does is the
// same as in a serial scan.
class AnalysisPipeline {
public:
    AnalysisPipeline(const std::vector<Candidate>& candidates, int threads)
        : candidates_(candidates), slots_(candidates.size()), window_(size_t(std::max(1, threads))),
          budget_(SimilarPhotoFinder::decodingBudget)
    {
        if (threads > 1) {
            const size_t count = std::min(size_t(threads), candidates.size());
            for (size_t i = 0; i < count; ++i)
                workers_.emplace_back([this] { work(); });
        }
    }

    ~AnalysisPipeline()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    // The analysis of candidate `index`; called for 0, 1, 2, … in turn.
    std::optional<AnalyzedPhoto> take(size_t index)
    {
        if (workers_.empty())
            return analyze(candidates_[index], budget_);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slots_[index].ready; });
        std::optional<AnalyzedPhoto> result = std::move(slots_[index].result);
        slots_[index].result.reset();
        taken_ = index + 1;
        lock.unlock();
        changed_.notify_all();
        return result;
    }

private:
    struct Slot {
        bool ready = false;
        std::optional<AnalyzedPhoto> result;
    };

    void work()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                return stopping_ || next_ >= slots_.size() || next_ < taken_ + window_;
            });
            if (stopping_ || next_ >= slots_.size())
                return;
            const size_t index = next_++;
            lock.unlock();
            std::optional<AnalyzedPhoto> result = analyze(candidates_[index], budget_);
            lock.lock();
            slots_[index].result = std::move(result);
            slots_[index].ready = true;
            lock.unlock();
            changed_.notify_all();
        }
    }

    const std::vector<Candidate>& candidates_;
    std::vector<Slot> slots_;
    const size_t window_;
    DecodingBudget budget_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;
    size_t taken_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// The picture scaled into `width` × `height` (the aspect ratio not kept)
// and drawn over a canvas of `background`.
QImage drawnOver(const QImage& image, int width, int height, QColor background)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return {};
    const QImage scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage canvas(width, height, QImage::Format_RGB32);
    if (canvas.isNull() || scaled.isNull())
        return {};
    canvas.fill(background);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, scaled);
    painter.end();
    return canvas;
}

QByteArray packedBytes(const QImage& image, int bytesPerPixel)
{
    const qsizetype rowBytes = qsizetype(image.width()) * bytesPerPixel;
    QByteArray bytes(rowBytes * image.height(), Qt::Uninitialized);
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(bytes.data() + row * rowBytes, image.constScanLine(row), size_t(rowBytes));
    return bytes;
}

bool photoBefore(const SimilarPhoto& a, const SimilarPhoto& b)
{
    if (a.modifiedAt == b.modifiedAt)
        return NameOrder::compare(a.path, b.path) < 0;
    if (!a.modifiedAt)
        return true;
    if (!b.modifiedAt)
        return false;
    return *a.modifiedAt < *b.modifiedAt;
}

qint64 totalSize(const SimilarPhotoGroup& group)
{
    qint64 total = 0;
    for (const SimilarPhoto& photo : group.photos)
        total += photo.size;
    return total;
}

}  // namespace

const QSet<QString>& SimilarPhotoFinder::supportedExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("avif"), QStringLiteral("bmp"),  QStringLiteral("gif"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("png"),
        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("webp"),
    };
    return extensions;
}

SimilarPhotoFinder::SimilarPhotoFinder() : SimilarPhotoFinder(Options{}) {}

SimilarPhotoFinder::SimilarPhotoFinder(Options options)
    : options_(options), executor_(QStringLiteral("SimilarPhotoFinder"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
}

QFuture<SimilarPhotoFinder::Outcome> SimilarPhotoFinder::scan(const QString& folder, ProgressHandler progress)
{
    return executor_.run([folder, progress = std::move(progress), options = options_](const CancelToken& cancel) {
        std::optional<Outcome> outcome = run(folder, progress, cancel, options);
        // A cancelled scan's future delivers nothing; this value is dropped.
        return outcome ? std::move(*outcome) : Outcome(SimilarPhotoScanResult{});
    });
}

std::optional<SimilarPhotoFinder::Outcome> SimilarPhotoFinder::run(const QString& folder,
                                                                   const ProgressHandler& progress,
                                                                   const CancelToken& cancel, const Options& options)
{
    const auto report = [&](const SimilarPhotoScanProgress& value) {
        if (progress)
            progress(value);
    };
    const QString root = Paths::standardize(folder);
    if (!FileKindTests::isDirectory(root) || FileKindTests::isSymbolicLink(root) || FileKindTests::isPackage(root)
        || isCloudPlaceholder(root))
        return Outcome(SimilarPhotoFinderError{root});

    SimilarPhotoScanResult result;
    result.folder = root;
    std::vector<Candidate> candidates;
    bool cancelled = false;

    DirectoryWalker::VisitOptions walk;
    walk.skipHidden = true;
    walk.enterPackages = false;
    walk.readAttributes = false;
    walk.problem = [&](const DirectoryWalker::Entry& entry, DirectoryWalker::Problem problem) {
        // A folder that cannot be opened or listed is one listing error.
        if (problem == DirectoryWalker::Problem::unreadable && entry.isDirectory())
            ++result.skippedItems;
    };
    const auto visitor = [&](const DirectoryWalker::Entry& entry) {
        using DirectoryWalker::Visit;
        if (cancel.isCancelled()) {
            cancelled = true;
            return Visit::stop;
        }
        if (result.entriesVisited >= options.limits.maxEntries) {
            result.entryLimitReached = true;
            return Visit::stop;
        }
        ++result.entriesVisited;
        if (entry.kind() == DirectoryWalker::EntryKind::symbolicLink || entry.isPackage()) {
            ++result.skippedItems;
            return Visit::skipDescendants;
        }
        const QString name = QString::fromUtf8(entry.name());
        if (isCloudPlaceholder(name)) {
            ++result.skippedItems;
            return Visit::skipDescendants;
        }
        if (!entry.isRegularFile() || !supportedExtensions().contains(Paths::extension(name).toLower()))
            return Visit::proceed;
        const std::optional<QString> path = entry.path();
        if (!path)
            return Visit::proceed;
        struct stat status;
        const std::optional<FileIdentity> identity = identityOf(*path, &status);
        if (!identity || !S_ISREG(status.st_mode))
            return Visit::proceed;
        if (qsizetype(candidates.size()) >= options.limits.maxPhotos) {
            result.photoLimitReached = true;
            return Visit::stop;
        }
        const std::optional<QDateTime> modified = QDateTime::fromMSecsSinceEpoch(
            identity->modifiedSeconds * 1000 + identity->modifiedNanoseconds / 1'000'000, Qt::UTC);
        candidates.push_back(Candidate{*path, *identity, modified});
        const qint64 found = qint64(candidates.size());
        if (found == 1 || found % 20 == 0)
            report({SimilarPhotoScanProgress::Phase::discovering, result.entriesVisited, found, 0, *path});
        return Visit::proceed;
    };
    if (!DirectoryWalker::visit(root, walk, visitor))
        return Outcome(SimilarPhotoFinderError{root});
    if (cancelled)
        return std::nullopt;
    result.candidatesFound = qint64(candidates.size());

    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return NameOrder::compare(a.path, b.path) < 0; });

    QList<AnalyzedPhoto> analyzed;
    {
        AnalysisPipeline pipeline(candidates, options.decodingThreads);
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (cancel.isCancelled())
                return std::nullopt;
            const Candidate& candidate = candidates[i];
            std::optional<AnalyzedPhoto> photo = pipeline.take(i);
            if (!photo) {
                ++result.skippedItems;
            } else if (identityOf(candidate.path) != std::optional<FileIdentity>(candidate.identity)) {
                ++result.skippedItems;  // changed while it was read
            } else {
                analyzed.append(std::move(*photo));
            }
            const qint64 count = analyzed.size();
            if (count == 1 || count % 10 == 0 || i + 1 == candidates.size())
                report({SimilarPhotoScanProgress::Phase::analyzing, result.entriesVisited, result.candidatesFound,
                        count, candidate.path});
        }
    }
    result.photosAnalyzed = analyzed.size();

    if (cancel.isCancelled())
        return std::nullopt;
    report({SimilarPhotoScanProgress::Phase::comparing, result.entriesVisited, result.candidatesFound,
            result.photosAnalyzed, std::nullopt});
    std::optional<QList<SimilarPhotoGroup>> groups = makeGroups(analyzed, cancel);
    if (!groups)
        return std::nullopt;
    result.groups = std::move(*groups);
    return Outcome(std::move(result));
}

std::optional<QByteArray> SimilarPhotoFinder::grayscalePixels(const QImage& image, int width, int height)
{
    const QImage canvas = drawnOver(image, width, height, Qt::black);
    if (canvas.isNull())
        return std::nullopt;
    return packedBytes(canvas.convertToFormat(QImage::Format_Grayscale8), 1);
}

std::optional<QByteArray> SimilarPhotoFinder::colorPixels(const QImage& image, int width, int height)
{
    const QImage canvas = drawnOver(image, width, height, Qt::white);
    if (canvas.isNull())
        return std::nullopt;
    return packedBytes(canvas.convertToFormat(QImage::Format_RGBA8888), 4);
}

std::optional<SimilarPhotoFinder::Signature> SimilarPhotoFinder::signature(const QImage& image, double aspectRatio)
{
    const std::optional<QByteArray> wide = grayscalePixels(image, 9, 8);
    if (!wide)
        return std::nullopt;
    const std::optional<QByteArray> square = grayscalePixels(image, 8, 8);
    if (!square)
        return std::nullopt;
    const std::optional<QByteArray> colour = colorPixels(image, 8, 8);
    if (!colour)
        return std::nullopt;

    Signature result;
    result.aspectRatio = aspectRatio;
    const auto* w = reinterpret_cast<const uchar*>(wide->constData());
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (w[r * 9 + c] > w[r * 9 + c + 1])
                result.differenceHash |= quint64(1) << (8 * r + c);

    const auto* s = reinterpret_cast<const uchar*>(square->constData());
    int sum = 0;
    for (int i = 0; i < 64; ++i)
        sum += s[i];
    const int mean = sum / 64;
    for (int i = 0; i < 64; ++i)
        if (s[i] >= mean)
            result.averageHash |= quint64(1) << i;

    const auto* p = reinterpret_cast<const uchar*>(colour->constData());
    int red = 0, green = 0, blue = 0;
    for (int i = 0; i < 64; ++i) {
        red += p[4 * i];
        green += p[4 * i + 1];
        blue += p[4 * i + 2];
    }
    result.red = red / 16320.0;
    result.green = green / 16320.0;
    result.blue = blue / 16320.0;
    return result;
}

std::optional<QByteArray> SimilarPhotoFinder::encodeThumbnail(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(82);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

std::optional<double> SimilarPhotoFinder::matchScore(const Signature& a, const Signature& b)
{
    // Every test is written so that a not-a-number value fails it.
    const double aspect = std::abs(a.aspectRatio - b.aspectRatio) / std::max(a.aspectRatio, b.aspectRatio);
    if (!(aspect <= 0.12))
        return std::nullopt;
    const int d = std::popcount(a.differenceHash ^ b.differenceHash);
    if (!(d <= 10))
        return std::nullopt;
    const int h = std::popcount(a.averageHash ^ b.averageHash);
    if (!(h <= 10))
        return std::nullopt;
    const double dr = a.red - b.red;
    const double dg = a.green - b.green;
    const double db = a.blue - b.blue;
    const double c = std::sqrt((dr * dr + dg * dg) + db * db) / 1.7320508075688772;
    if (!(c <= 0.28))
        return std::nullopt;
    const double score = 1.0 - (0.2 * c + (0.45 * d / 64.0 + 0.35 * h / 64.0));
    if (!(score >= 0.84))
        return std::nullopt;
    return score;
}

std::optional<QList<SimilarPhotoGroup>> SimilarPhotoFinder::makeGroups(const QList<AnalyzedPhoto>& photos,
                                                                      const CancelToken& cancel)
{
    const qsizetype n = photos.size();
    std::vector<bool> ungrouped(size_t(n), true);
    qsizetype remaining = n;
    QList<SimilarPhotoGroup> groups;
    for (qsizetype seed = 0; seed < n && remaining > 0; ++seed) {
        if (!ungrouped[size_t(seed)])
            continue;
        if (cancel.isCancelled())
            return std::nullopt;
        ungrouped[size_t(seed)] = false;
        --remaining;
        QList<qsizetype> matched;
        double lowest = 1.0;
        for (qsizetype other = seed + 1; other < n; ++other) {
            if (!ungrouped[size_t(other)])
                continue;
            if (cancel.isCancelled())
                return std::nullopt;
            if (const std::optional<double> score = matchScore(photos[seed].signature, photos[other].signature)) {
                matched.append(other);
                lowest = std::min(lowest, *score);
            }
        }
        if (matched.isEmpty())
            continue;
        SimilarPhotoGroup group;
        group.photos.append(photos[seed].photo);
        for (qsizetype index : matched) {
            ungrouped[size_t(index)] = false;
            --remaining;
            group.photos.append(photos[index].photo);
        }
        std::stable_sort(group.photos.begin(), group.photos.end(), photoBefore);
        group.similarity = lowest;
        groups.append(std::move(group));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const SimilarPhotoGroup& a, const SimilarPhotoGroup& b) {
        const qint64 sizeA = totalSize(a);
        const qint64 sizeB = totalSize(b);
        if (sizeA != sizeB)
            return sizeA > sizeB;
        return NameOrder::compare(a.photos.first().path, b.photos.first().path) < 0;
    });
    return groups;
}
