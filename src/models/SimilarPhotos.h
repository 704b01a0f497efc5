#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the similar-photo finder gives the Similar Photos page: groups of
// visually similar photos found below one folder, with the scan's counts.

// One photo as shown to the user.
struct SimilarPhoto {
    QString path;  // standardized
    qint64 size = 0;  // the file's length in bytes
    std::optional<QDateTime> modifiedAt;  // absent when it could not be read
    int pixelWidth = 0;   // as stored, before the orientation is applied
    int pixelHeight = 0;
    QByteArray thumbnailData;  // JPEG, at most 256 pixels on the longer side

    bool operator==(const SimilarPhoto&) const = default;
};

struct SimilarPhotoGroup {
    QList<SimilarPhoto> photos;  // two or more, oldest first
    double similarity = 1.0;     // the lowest score of a member against the seed, 0.84 … 1

    QString id() const { return photos.isEmpty() ? QString() : photos.first().path; }
    // The photos' sizes added up.
    qint64 totalSize() const;
    bool operator==(const SimilarPhotoGroup&) const = default;
};

struct SimilarPhotoScanProgress {
    enum class Phase { discovering, analyzing, comparing };

    Phase phase = Phase::discovering;
    qint64 entriesVisited = 0;
    qint64 candidatesFound = 0;
    qint64 photosAnalyzed = 0;
    std::optional<QString> currentPath;  // the file just handled; absent while comparing

    bool operator==(const SimilarPhotoScanProgress&) const = default;
};

struct SimilarPhotoScanResult {
    QString folder;  // standardized
    QList<SimilarPhotoGroup> groups;  // largest total size first
    qint64 entriesVisited = 0;
    qint64 candidatesFound = 0;
    qint64 photosAnalyzed = 0;
    qint64 skippedItems = 0;
    bool photoLimitReached = false;
    bool entryLimitReached = false;

    qint64 matchedPhotoCount() const;
    qint64 matchedPhotoSize() const;
    // Either limit cut the scan short.
    bool limitReached() const { return photoLimitReached || entryLimitReached; }
    bool operator==(const SimilarPhotoScanResult&) const = default;
};

// The chosen folder is not a real folder that can be listed: missing, a
// symbolic link, a package, a cloud placeholder or unreadable.
struct SimilarPhotoFinderError {
    QString path;  // the standardized folder

    QString description() const;
    bool operator==(const SimilarPhotoFinderError&) const = default;
};
