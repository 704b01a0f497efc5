/*
 * Builds the inputs for the photo tests in memory: drawn pictures, their JPEG bytes and photo
 * records around them. The same arguments draw the same pixels, so tests need no image files of
 * their own.
 */
#pragma once

#include "support/ManualScans.h"
#include "viewmodels/SimilarPhotos/SimilarPhotosViewModel.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>

using ManualPhotoScans = ManualScanCalls<SimilarPhotosViewModel::Outcome, SimilarPhotoFinder::ProgressHandler>;

// A picture with a diagonal colour ramp and one block whose place and shade
// follow `variant`, so different variants never look alike.
inline QImage testPicture(int width, int height, int variant = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(255 * x / width, 255 * y / height, (variant * 67) % 256));
    QPainter painter(&image);
    const int cellWidth = std::max(1, width / 4);
    const int cellHeight = std::max(1, height / 4);
    // Place and shade come from the number: variant 5 gives column 1, row 1, a white block and a
    // blue level of 335 % 256 = 79. The block's place repeats after 16 variants.
    painter.fillRect((variant % 4) * cellWidth, ((variant / 4) % 4) * cellHeight, cellWidth, cellHeight,
                     variant % 2 ? Qt::white : Qt::black);
    return image;
}

inline QByteArray jpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 82);
    return bytes;
}

// The sizes are taken as given and are not checked against the thumbnail, so a record can claim
// any dimensions.
inline SimilarPhoto samplePhoto(const QString& path, qint64 size, int width, int height, QByteArray thumbnail)
{
    SimilarPhoto photo;
    photo.path = path;
    photo.size = size;
    photo.pixelWidth = width;
    photo.pixelHeight = height;
    photo.thumbnailData = std::move(thumbnail);
    return photo;
}
