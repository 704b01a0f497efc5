#include "platform/PhotoDecoder.h"

#include "platform/Paths.h"

#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>

namespace {

QSize fittingSize(QSize stored, int maxSide)
{
    const int longer = std::max(stored.width(), stored.height());
    if (longer <= maxSide)
        return stored;
    const double factor = double(maxSide) / double(longer);
    return QSize(std::max(1, int(stored.width() * factor + 0.5)), std::max(1, int(stored.height() * factor + 0.5)));
}

// Large enough for the biggest picture the finder decodes (256 megapixels
// of four bytes); Qt's default refuses anything above 128 MB.
constexpr int allocationLimitMegabytes = 1100;

}  // namespace

struct PhotoDecoder::Heif {
    heif_context* context = nullptr;
    heif_image_handle* handle = nullptr;

    ~Heif()
    {
        if (handle)
            heif_image_handle_release(handle);
        if (context)
            heif_context_free(context);
    }
};

PhotoDecoder::PhotoDecoder(const QString& path) : path_(path)
{
    const QString extension = Paths::extension(path).toLower();
    heif_ = isHeifExtension(extension);
}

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
        state->context = heif_context_alloc();
        if (state->context
            && heif_context_read_from_file(state->context, QFile::encodeName(path_).constData(), nullptr).code
                   == heif_error_Ok
            && heif_context_get_primary_image_handle(state->context, &state->handle).code == heif_error_Ok) {
            const int width = heif_image_handle_get_ispe_width(state->handle);
            const int height = heif_image_handle_get_ispe_height(state->handle);
            if (width > 0 && height > 0)
                size = QSize(width, height);
            heifState_ = std::move(state);
        }
    } else {
        QImageReader reader(path_);
        const QSize read = reader.size();
        if (read.isValid() && read.width() > 0 && read.height() > 0)
            size = read;
        jpeg_ = reader.format() == "jpeg";
    }
    size_ = size;
    return size;
}

qint64 PhotoDecoder::decodingCost()
{
    const std::optional<QSize> size = storedSize();
    if (!size)
        return 0;
    const qint64 pixels = qint64(size->width()) * size->height();
    return jpeg_ ? pixels * 4 / 64 : pixels * 4;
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
        options->convert_hdr_to_8bit = 1;
        const heif_error error
            = heif_decode_image(heifState_->handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options);
        heif_decoding_options_free(options);
        if (error.code != heif_error_Ok || !image)
            return {};
        int stride = 0;
        const uint8_t* data = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(image, heif_channel_interleaved);
        const int height = heif_image_get_height(image, heif_channel_interleaved);
        QImage result;
        if (data && width > 0 && height > 0) {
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
    const QSize target = fittingSize(*stored, maxSide);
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
