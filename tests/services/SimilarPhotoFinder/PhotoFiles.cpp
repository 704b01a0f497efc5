/*
 * Draws test pictures and writes image files: a picture in the format its extension names, a JPEG
 * with an orientation tag, and a PNG whose header may claim far more pixels than it holds. write()
 * encodes through Qt, or through libheif for HEIC and AVIF, while the other two writers add
 * hand-made segments or chunks; the bytes then go to Fixture::writeFile(). A failed encoding is
 * reported as a test failure but does not stop the calling function.
 */
#include "PhotoFiles.h"

#include "support/Fixture.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <zlib.h>

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        ADD_FAILURE() << "cannot write " << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// Called by heif_context_write() with the encoded bytes; `userdata` is the QByteArray passed there
// as the last argument. Appending also works if the data comes in several pieces.
heif_error writeToBuffer(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

QByteArray heifEncoded(const QImage& source, heif_compression_format format)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    QByteArray bytes;
    // No image exists yet at this point, so the context is all there is to free before returning
    // empty bytes.
    if (heif_context_get_encoder_for_format(context, format, &encoder).code != heif_error_Ok) {
        ADD_FAILURE() << "no libheif encoder for format " << int(format);
        heif_context_free(context);
        return bytes;
    }
    heif_image* picture = nullptr;
    heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture);
    heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    // Copied row by row because either side may pad its rows: libheif reports its own stride, and
    // QImage aligns rows to four bytes. A row 5 pixels wide has 15 bytes of data but takes 16 in
    // the QImage.
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(plane + row * stride, image.constScanLine(row), size_t(image.width()) * 3);
    heif_encoder_set_lossy_quality(encoder, 90);
    const heif_error error = heif_context_encode_image(context, picture, encoder, nullptr, nullptr);
    // A non-fatal check, so that a failed encoding still reaches the releases below.
    EXPECT_EQ(error.code, heif_error_Ok) << error.message;
    heif_writer writer{1, &writeToBuffer};
    heif_context_write(context, &writer, &bytes);
    heif_image_release(picture);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

// A 1 × 1 white GIF: Qt reads GIF but does not write it.
const unsigned char tinyGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                 0x44, 0x01, 0x00, 0x3B};

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    quint32 length = qToBigEndian(quint32(data.size()));
    chunk.append(reinterpret_cast<const char*>(&length), 4);
    QByteArray body = QByteArray(type, 4) + data;
    chunk.append(body);
    // The checksum covers type and data but not the length field, while the length counts the data
    // alone. An empty IEND is therefore 12 bytes: 4 + 4 + 4.
    quint32 crc = qToBigEndian(quint32(::crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    chunk.append(reinterpret_cast<const char*>(&crc), 4);
    return chunk;
}

}  // namespace

namespace PhotoFiles {

QImage picture(int width, int height, int variant)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(255 * x / width, 255 * y / height, (variant * 67) % 256));
    QPainter painter(&image);
    const int cell = std::max(1, width / 4);
    // The variant sets the blue level, the place of a block on a 4 × 4 raster and the block's
    // colour. Variant 6 gives blue 402 % 256 = 146 and a black block in column 2, row 1, counted
    // from 0.
    const int column = variant % 4;
    const int row = (variant / 4) % 4;
    painter.fillRect(column * cell, row * std::max(1, height / 4), cell, std::max(1, height / 4),
                     variant % 2 ? Qt::white : Qt::black);
    return image;
}

void write(const QString& path, const QImage& image)
{
    const QString extension = path.section(QLatin1Char('.'), -1).toLower();
    QByteArray bytes;
    // A GIF gets the fixed bytes above, so `image` and its size are ignored.
    if (extension == QLatin1String("gif"))
        bytes = QByteArray(reinterpret_cast<const char*>(tinyGif), sizeof tinyGif);
    else if (extension == QLatin1String("heic") || extension == QLatin1String("heif"))
        bytes = heifEncoded(image, heif_compression_HEVC);
    else if (extension == QLatin1String("avif"))
        bytes = heifEncoded(image, heif_compression_AV1);
    else if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        bytes = encoded(image, "jpeg");
    else if (extension == QLatin1String("tif") || extension == QLatin1String("tiff"))
        bytes = encoded(image, "tiff");
    else
        bytes = encoded(image, extension.toLatin1().constData());
    Fixture::writeFile(path, bytes);
}

void writeJpegWithOrientation(const QString& path, const QImage& image, int orientation)
{
    const QByteArray jpeg = encoded(image, "jpeg");
    // APP1 "Exif": a little-endian TIFF header and one IFD entry, Orientation (0x0112, SHORT).
    QByteArray tiff("II\x2A\x00\x08\x00\x00\x00", 8);
    tiff.append(QByteArray("\x01\x00", 2));
    tiff.append(QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8));
    tiff.append(char(orientation));
    tiff.append(QByteArray("\x00\x00\x00", 3));
    tiff.append(QByteArray("\x00\x00\x00\x00", 4));
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The segment length includes its own two bytes but not the marker: 6 + 26 + 2 = 34.
    const quint16 length = quint16(payload.size() + 2);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xFF));
    segment.append(payload);
    // The new segment goes right after the two-byte start marker, ahead of what the encoder wrote.
    Fixture::writeFile(path, jpeg.left(2) + segment + jpeg.mid(2));
}

void writePngHeaderOnly(const QString& path, quint32 width, quint32 height)
{
    QByteArray header;
    const quint32 w = qToBigEndian(width);
    const quint32 h = qToBigEndian(height);
    header.append(reinterpret_cast<const char*>(&w), 4);
    header.append(reinterpret_cast<const char*>(&h), 4);
    header.append(QByteArray("\x08\x06\x00\x00\x00", 5));  // 8 bits, RGBA
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", header);
    // The start of a stream of zero rows; a decoder that trusted the header
    // would have to allocate the whole picture first.
    QByteArray rows(4096, '\0');
    // compressBound() gives the largest possible result; the array is cut to the real length
    // afterwards. The 4096 zero bytes do not fill even one row from a width of 1024 on, which
    // takes 1 + 4 * 1024 = 4097 bytes.
    QByteArray compressed(int(compressBound(uLong(rows.size()))), '\0');
    uLongf compressedLength = uLongf(compressed.size());
    ::compress(reinterpret_cast<Bytef*>(compressed.data()), &compressedLength,
               reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()));
    compressed.truncate(qsizetype(compressedLength));
    png += pngChunk("IDAT", compressed);
    png += pngChunk("IEND", {});
    Fixture::writeFile(path, png);
}

}  // namespace PhotoFiles

// The HEVC encoder (x265, behind libheif) keeps a few small blocks for good;
// the leak checker of the sanitized build is told to pass over them.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its name, hence the C linkage.
    return "leak:libx265.so\n";
}
