/*
 * Adds up photo counts and sizes over the groups of a scan on each call, and words the finder's
 * error.
 */
#include "models/SimilarPhotos.h"

#include "models/Localizable.h"

qint64 SimilarPhotoGroup::totalSize() const
{
    qint64 bytes = 0;
    for (const SimilarPhoto& photo : photos)
        bytes += photo.size;
    return bytes;
}

qint64 SimilarPhotoScanResult::matchedPhotoCount() const
{
    qint64 count = 0;
    for (const SimilarPhotoGroup& group : groups)
        count += group.photos.size();
    return count;
}

// Builds on totalSize() of the groups; a photo listed in two groups would count twice, as in
// matchedPhotoCount().
qint64 SimilarPhotoScanResult::matchedPhotoSize() const
{
    qint64 bytes = 0;
    for (const SimilarPhotoGroup& group : groups)
        bytes += group.totalSize();
    return bytes;
}

QString SimilarPhotoFinderError::description() const
{
    return Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "The selected folder cannot be scanned: ")) + path;
}
