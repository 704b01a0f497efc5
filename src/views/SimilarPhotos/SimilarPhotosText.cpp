/*
 * Turns scan progress, results, groups and photos into the translated texts the page shows. No
 * state is held here: each function works from its arguments, and the texts with placeholders
 * share `filled`. `progressItem` and `revealAccessibleName` both shorten a path through
 * `fileName`.
 */
#include "views/SimilarPhotos/SimilarPhotosText.h"

#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/SystemWords.h"
#include "views/Cleanup/CleanupFileRow.h"

#include <cmath>

namespace SimilarPhotosText {

namespace {

// The translated `key` with its placeholders replaced by `arguments`, in order.
QString filled(const char* key, const QStringList& arguments)
{
    // Translation comes before filling, so the lookup sees the fixed key and not a text that
    // differs with each count.
    return Localizable::filled(Localizable::tr(key), arguments);
}

}  // namespace

QString chooseLabel(bool hasFolder)
{
    return Localizable::tr(hasFolder ? "Choose Another Folder" : "Choose Folder");
}

QString progressTitle(const std::optional<SimilarPhotoScanProgress>& progress)
{
    using Phase = SimilarPhotoScanProgress::Phase;
    // Before the first report the scan counts as discovering.
    const Phase phase = progress ? progress->phase : Phase::discovering;
    switch (phase) {
    case Phase::analyzing:
        return Localizable::tr("Building visual signatures");
    case Phase::comparing:
        return Localizable::tr("Grouping similar shots");
    case Phase::discovering:
        break;
    }
    return Localizable::tr("Finding local photos");
}

QString progressItem(const std::optional<SimilarPhotoScanProgress>& progress)
{
    // The report is tested first because the second test dereferences it.
    if (!progress || !progress->currentPath)
        return Localizable::tr("Preparing visual comparison");
    return fileName(*progress->currentPath);
}

QString itemsChip(qint64 count)
{
    // QT_TRANSLATE_NOOP returns the literal unchanged and only marks it for Qt's translation
    // tools; the lookup happens in `filled`.
    return filled(QT_TRANSLATE_NOOP("Localizable", "%lld items"), {QString::number(count)});
}

QString photosChip(qint64 count)
{
    return filled(QT_TRANSLATE_NOOP("Localizable", "%lld photos"), {QString::number(count)});
}

QString comparedChip(qint64 count)
{
    return filled(QT_TRANSLATE_NOOP("Localizable", "%lld compared"), {QString::number(count)});
}

bool showsComparedChip(const std::optional<SimilarPhotoScanProgress>& progress)
{
    return progress && progress->photosAnalyzed >= 1;
}

QString groupsCaption(qint64 groups)
{
    // Zero takes the plural as well.
    return Localizable::tr(groups == 1 ? "similar group" : "similar groups");
}

QString summaryLine(const SimilarPhotoScanResult& result)
{
    return filled(QT_TRANSLATE_NOOP("Localizable", "%lld analyzed \u00b7 %lld matched"),
                  {QString::number(result.photosAnalyzed), QString::number(result.matchedPhotoCount())});
}

QString summaryCaption(const SimilarPhotoScanResult& result)
{
    return filled(QT_TRANSLATE_NOOP("Localizable", "%@ in matched photos \u00b7 %lld skipped"),
                  {ByteCountFormatter::string(result.matchedPhotoSize()), QString::number(result.skippedItems)});
}

QString groupTitle(qint64 index)
{
    return filled(QT_TRANSLATE_NOOP("Localizable", "Group %lld"), {QString::number(index)});
}

QString groupSubtitle(const SimilarPhotoGroup& group)
{
    return filled(QT_TRANSLATE_NOOP("Localizable", "%lld photos \u00b7 %@"),
                  {QString::number(group.photos.size()), ByteCountFormatter::string(group.totalSize())});
}

int similarityPercent(double similarity)
{
    // `lround` has no defined result for NaN or infinity, so these show as 0.
    if (!std::isfinite(similarity))
        return 0;
    // 0.875 becomes 87.5 and rounds to 88.
    return int(std::lround(similarity * 100));
}

QString scoreLabel(double similarity)
{
    // The percent sign belongs to the translated text, so only the bare number goes in front.
    return QString::number(similarityPercent(similarity)) + Localizable::tr("% visual score");
}

QString fileName(const QString& path)
{
    // "/a/b.jpg" gives "b.jpg"; "/a/b/" ends in a slash and gives an empty name, so the whole path
    // is shown.
    const QString name = path.section(QLatin1Char('/'), -1);
    return CleanupFileRow::singleLine(name.isEmpty() ? path : name);
}

QString pixelSize(const SimilarPhoto& photo)
{
    return filled(QT_TRANSLATE_NOOP("Localizable", "%lld \u00d7 %lld"),
                  {QString::number(photo.pixelWidth), QString::number(photo.pixelHeight)});
}

QString revealAccessibleName(const SimilarPhoto& photo)
{
    return filled(SystemWords::source(QT_TRANSLATE_NOOP("Localizable", "Show %@ in Finder")), {fileName(photo.path)});
}

}  // namespace SimilarPhotosText
