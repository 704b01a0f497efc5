/*
 * Measures a picture from its header and decodes it to an image that fits a given side. The file
 * extension selects libheif or QImageReader. Both thumbnail and decodingCost go through storedSize
 * first: it applies the pixel budget, records the pixel count for the cost and, for libheif, keeps
 * the open file and image handle that thumbnail decodes from. A picture that cannot be measured or
 * exceeds the budget costs 0 and gives a null image.
 */
#include "platform/PhotoDecoder.h"

#include "platform/HeifDeclaredSizes.h"
#include "platform/Paths.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the proportions, never enlarges and never lets a side reach 0: for a maximum of 256, 4000
// x 3000 gives 256 x 192 and 10000 x 10 gives 256 x 1.
QSize fittingSize(QSize stored, int maxSide)
{
    const int longer = std::max(stored.width(), stored.height());
    if (longer <= maxSide)
        return stored;
    const double factor = double(maxSide) / double(longer);
    return QSize(std::max(1, int(stored.width() * factor + 0.5)), std::max(1, int(stored.height() * factor + 0.5)));
}

// What Qt's readers may allocate for one picture: `maxPixels` of four
// bytes (Qt's default refuses anything above 128 MB). A reader whose header
// understated the picture is stopped here.
constexpr int allocationLimitMegabytes = int((PhotoDecoder::maxPixels * 4 + (1 << 20) - 1) >> 20);

// libheif's own limit, on each side of every image and grid it reads or
// decodes (its default in this version, set so that another default cannot
// loosen it); the pixel budget is checked before libheif reads anything.
constexpr int heifMaximumSide = 32768;

bool fitsBudget(QSize size)
{
    // Multiplied as qint64, since 65536 x 65536 does not fit an int.
    return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= PhotoDecoder::maxPixels;
}

}  // namespace

// libheif reads the very file whose declarations were measured, through
// its descriptor.
struct PhotoDecoder::Heif {
    UniqueFd fd;
    qint64 size = 0;
    // Where the next read starts. pread leaves the descriptor's own offset alone, so this is the
    // position libheif sees.
    qint64 position = 0;
    heif_context* context = nullptr;
    heif_image_handle* handle = nullptr;

    // The body runs before the members are destroyed, so the descriptor stays open until libheif's
    // objects are released.
    ~Heif()
    {
        if (handle)
            heif_image_handle_release(handle);
        if (context)
            heif_context_free(context);
    }

    static Heif& of(void* userdata) { return *static_cast<Heif*>(userdata); }

    // One table serves all decoders, because each callback finds its own file through userdata.
    static const heif_reader* reader()
    {
        static const heif_reader callbacks{
            1,
            [](void* userdata) -> int64_t { return of(userdata).position; },
            [](void* data, size_t size, void* userdata) -> int {
                Heif& heif = of(userdata);
                size_t filled = 0;
                // pread may deliver less than asked, so it is repeated until the block is full.
                while (filled < size) {
                    const ssize_t count = ::pread(heif.fd.get(), static_cast<char*>(data) + filled, size - filled,
                                                  off_t(heif.position + qint64(filled)));
                    if (count < 0 && errno == EINTR)
                        continue;
                    // An error or an early end of file fails the whole read and leaves the
                    // position where it was.
                    if (count <= 0)
                        return 1;
                    filled += size_t(count);
                }
                heif.position += qint64(size);
                return 0;
            },
            [](int64_t position, void* userdata) -> int {
                Heif& heif = of(userdata);
                // The end of the file itself is a valid position.
                if (position < 0 || position > heif.size)
                    return 1;
                heif.position = position;
                return 0;
            },
            [](int64_t target, void* userdata) {
                // The file is complete from the start, so the answer comes at once and nothing
                // waits for growth.
                return target > of(userdata).size ? heif_reader_grow_status_size_beyond_eof
                                                  : heif_reader_grow_status_size_reached;
            },
        };
        return &callbacks;
    }
};

PhotoDecoder::PhotoDecoder(const QString& path) : path_(path)
{
    const QString extension = Paths::extension(path).toLower();
    heif_ = isHeifExtension(extension);
}

// Defined here, where Heif is a complete type, as deleting the held state requires.
PhotoDecoder::~PhotoDecoder() = default;

bool PhotoDecoder::isHeifExtension(const QString& lowerCaseExtension)
{
    return lowerCaseExtension == QLatin1String("heic") || lowerCaseExtension == QLatin1String("heif")
           || lowerCaseExtension == QLatin1String("avif");
}

std::optional<QSize> PhotoDecoder::storedSize()
{
    if (size_)
        return *size_;
    std::optional<QSize> size;
    if (heif_) {
        auto state = std::make_unique<Heif>();
        // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY keeps a
        // terminal from becoming the controlling one. fstat then turns away whatever is not a
        // regular file.
        state->fd.reset(::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        struct stat status;
        const bool regular = state->fd.isOpen() && ::fstat(state->fd.get(), &status) == 0 && S_ISREG(status.st_mode);
        state->size = regular ? qint64(status.st_size) : 0;
        const std::optional<qint64> declared =
            regular ? HeifDeclaredSizes::largestPicture(state->fd.get()) : std::nullopt;
        if (declared && *declared <= maxPixels) {
            state->context = heif_context_alloc();
            if (state->context)
                heif_context_set_maximum_image_size_limit(state->context, heifMaximumSide);
            if (state->context
                && heif_context_read_from_reader(state->context, Heif::reader(), state.get(), nullptr).code
                       == heif_error_Ok
                && heif_context_get_primary_image_handle(state->context, &state->handle).code == heif_error_Ok) {
                // The size before rotation, so a picture turned by 90 degrees has its sides
                // swapped in the decoded image.
                const QSize stored(heif_image_handle_get_ispe_width(state->handle),
                                   heif_image_handle_get_ispe_height(state->handle));
                if (fitsBudget(stored)) {
                    size = stored;
                    // The file may declare a larger picture than the primary one; the cost follows
                    // the larger figure.
                    decodedPixels_ = std::max(*declared, qint64(stored.width()) * stored.height());
                    // Moving the pointer leaves the Heif at its address, which libheif was given
                    // as userdata.
                    heifState_ = std::move(state);
                }
            }
        }
    } else {
        QImageReader reader(path_);
        const QSize read = reader.size();
        // A format whose reader cannot tell the size in advance gives an invalid one and counts as
        // unmeasured.
        if (read.isValid() && fitsBudget(read)) {
            size = read;
            decodedPixels_ = qint64(read.width()) * read.height();
        }
        jpeg_ = reader.format() == "jpeg";
    }
    size_ = size;
    return size;
}

qint64 PhotoDecoder::decodingCost()
{
    if (!storedSize())
        return 0;
    // Four bytes a pixel. A JPEG counts as if read at an eighth of each side: 4000 x 3000 costs
    // 750,000 instead of 48,000,000.
    return jpeg_ ? decodedPixels_ * 4 / 64 : decodedPixels_ * 4;
}

QImage PhotoDecoder::thumbnail(int maxSide)
{
    const std::optional<QSize> stored = storedSize();
    if (!stored)
        return {};
    if (heif_) {
        if (!heifState_)
            return {};
        heif_image* image = nullptr;
        // Transformations (rotation, mirroring) are applied by default.
        heif_decoding_options* options = heif_decoding_options_alloc();
        // Deeper channels are reduced to 8 bits, which the RGBA8888 view below relies on.
        options->convert_hdr_to_8bit = 1;
        const heif_error error
            = heif_decode_image(heifState_->handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options);
        // Freed before the error check, so the early return leaks nothing.
        heif_decoding_options_free(options);
        if (error.code != heif_error_Ok || !image)
            return {};
        int stride = 0;
        const uint8_t* data = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(image, heif_channel_interleaved);
        const int height = heif_image_get_height(image, heif_channel_interleaved);
        QImage result;
        if (data && width > 0 && height > 0) {
            // The view borrows libheif's pixels, with its stride because rows may be padded. The
            // result needs pixels of its own, by copy or scaling, before the image is released.
            const QImage view(data, width, height, stride, QImage::Format_RGBA8888);
            const QSize target = fittingSize(QSize(width, height), maxSide);
            result = target == view.size() ? view.copy()
                                           : view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        heif_image_release(image);
        return result;
    }
    QImageReader reader(path_);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    // Measured before any rotation; since neither side exceeds maxSide, the turned picture fits as
    // well.
    const QSize target = fittingSize(*stored, maxSide);
    // Lets a reader that supports it decode straight to the smaller size.
    if (target != *stored)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A reader that ignores the scaled size (or rounds it) still leaves a
    // picture that fits.
    if (std::max(image.width(), image.height()) > maxSide)
        image = image.scaled(fittingSize(image.size(), maxSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
