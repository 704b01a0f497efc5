#include "models/SimilarPhotos.h"

#include "models/Localizable.h"

qint64 SimilarPhotoScanResult::matchedPhotoCount() const
{
    qint64 count = 0;
    for (const SimilarPhotoGroup& group : groups)
        count += group.photos.size();
    return count;
}

qint64 SimilarPhotoScanResult::matchedPhotoSize() const
{
    qint64 bytes = 0;
    for (const SimilarPhotoGroup& group : groups)
        for (const SimilarPhoto& photo : group.photos)
            bytes += photo.size;
    return bytes;
}

QString SimilarPhotoFinderError::description() const
{
    return Localizable::tr(QT_TRANSLATE_NOOP("Localizable", "The selected folder cannot be scanned: ")) + path;
}
