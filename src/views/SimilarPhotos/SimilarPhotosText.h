#pragma once

#include "models/SimilarPhotos.h"

#include <QString>
#include <QStringList>

#include <optional>

// The texts of the Similar Photos page, its group cards and tiles, worked
// out from the state they show. Outside text (paths, names, the failure
// text) comes back on one line and is shown as plain text.
namespace SimilarPhotosText {

// "Choose Folder" until a scan has been started, then "Choose Another Folder".
QString chooseLabel(bool hasFolder);

// The scanning card's title: "Finding local photos" (no report yet, or
// discovering), "Building visual signatures", "Grouping similar shots".
QString progressTitle(const std::optional<SimilarPhotoScanProgress>& progress);
// The file just handled (its last path component), else "Preparing visual comparison".
QString progressItem(const std::optional<SimilarPhotoScanProgress>& progress);
// "%lld items", "%lld photos" and "%lld compared"; no singular forms.
QString itemsChip(qint64 count);
QString photosChip(qint64 count);
QString comparedChip(qint64 count);
// The "compared" chip is shown from the first analysed photo on.
bool showsComparedChip(const std::optional<SimilarPhotoScanProgress>& progress);

// "similar group" for exactly one group, else "similar groups".
QString groupsCaption(qint64 groups);
// "%lld analyzed · %lld matched".
QString summaryLine(const SimilarPhotoScanResult& result);
// "%@ in matched photos · %lld skipped".
QString summaryCaption(const SimilarPhotoScanResult& result);
// "Group %lld".
QString groupTitle(qint64 index);
// "%lld photos · %@" with the photos' total size; "photos" whatever the count.
QString groupSubtitle(const SimilarPhotoGroup& group);
// The similarity in whole percent, halves away from zero.
int similarityPercent(double similarity);
// "87% visual score".
QString scoreLabel(double similarity);

// The last component of `path` on one line; the path itself when it has none ("/").
QString fileName(const QString& path);
// "%lld × %lld" with the stored pixel size.
QString pixelSize(const SimilarPhoto& photo);
// "Show %@ in Finder" with the file name.
QString revealAccessibleName(const SimilarPhoto& photo);

}  // namespace SimilarPhotosText
