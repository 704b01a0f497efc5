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
// `storedSize` reads only the file's header, so a caller can refuse a photo
// that declares an enormous picture before any pixel is decoded.
class PhotoDecoder {
public:
    explicit PhotoDecoder(const QString& path);
    ~PhotoDecoder();
    PhotoDecoder(const PhotoDecoder&) = delete;
    PhotoDecoder& operator=(const PhotoDecoder&) = delete;

    // The pixel size as stored, before the file's orientation is applied;
    // absent when the file cannot be read as an image.
    std::optional<QSize> storedSize();

    // The bytes the decoder may hold at once for the full picture: the whole
    // image for most formats, an eighth of each side for JPEG, which decodes
    // straight at a reduced scale.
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
    bool jpeg_ = false;
};
