#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Writes the photo files that the finder's tests scan.
namespace PhotoFiles {

// A picture with a diagonal gradient and a bright block whose place depends
// on `variant`, so that different variants do not look alike.
QImage picture(int width, int height, int variant = 0);

// Writes `image` in the format of the path's extension (every supported
// one: Qt's writers, libheif for heic, heif and avif, a fixed GIF for gif).
void write(const QString& path, const QImage& image);

// A JPEG of `image` carrying the EXIF orientation `orientation` (1 … 8).
void writeJpegWithOrientation(const QString& path, const QImage& image, int orientation);

// A PNG that declares `width` × `height` pixels but holds only a few bytes.
void writePngHeaderOnly(const QString& path, quint32 width, quint32 height);

}  // namespace PhotoFiles
