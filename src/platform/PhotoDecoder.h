#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

// Reads the first image of a photo file into a small thumbnail. JPEG, PNG,
// GIF, BMP, TIFF and WebP go through Qt's image readers (TIFF and WebP
// through the image-format plug-ins); HEIC, HEIF and AVIF through libheif.
//
// `storedSize` reads only the file's header. A file whose header declares
// more than `maxPixels` (for HEIF, in any of its images: a grid or an
// overlay allocates its whole output before it decodes a tile) is not
// decoded at all: it reads as no image, before anything is allocated.
class PhotoDecoder {
public:
    // Above every single-shot camera (the largest medium-format sensors
    // give about 150 megapixels, phones 200) and about 1 GB as the four-byte
    // pixels a decoder builds; a picture beyond it is no photo to compare.
    static constexpr qint64 maxPixels = 256LL * 1000 * 1000;

    explicit PhotoDecoder(const QString& path);
    ~PhotoDecoder();
    PhotoDecoder(const PhotoDecoder&) = delete;
    PhotoDecoder& operator=(const PhotoDecoder&) = delete;

    // The pixel size as stored, before the file's orientation is applied;
    // absent when the file cannot be read as an image or declares more than
    // `maxPixels`.
    std::optional<QSize> storedSize();

    // The bytes the decoder may hold at once for the full picture: the whole
    // image for most formats (for HEIF the largest any of its images
    // declares), an eighth of each side for JPEG, which decodes straight at a
    // reduced scale.
    qint64 decodingCost();

    // The first image, oriented as the file says, scaled down (never up) to
    // at most `maxSide` pixels on its longer side; a null image on failure.
    QImage thumbnail(int maxSide);

    // True for the extensions that libheif reads here (heic, heif, avif).
    static bool isHeifExtension(const QString& lowerCaseExtension);

private:
    struct Heif;
    QString path_;
    bool heif_ = false;
    std::unique_ptr<Heif> heifState_;
    std::optional<std::optional<QSize>> size_;  // read once
    qint64 decodedPixels_ = 0;
    bool jpeg_ = false;
};
