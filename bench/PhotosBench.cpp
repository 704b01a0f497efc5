// Runs the real similar-photo finder (500 photos, 10,000 entries) over a
// folder and prints one JSON object:
//
//   sorvane_photos_bench FOLDER [--progress] [--threads N] [--thumbnails]
//
// --threads sets how many photos are decoded at once (1: one at a time);
// --thumbnails adds each photo's JPEG thumbnail in base64; --progress adds
// every progress report. A folder the finder refuses prints
// {"error": description} and exits 1.

#include "JsonText.h"
#include "services/SimilarPhotoFinder/SimilarPhotoFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a phase added
// later. The empty string is only reached by a value outside the listed phases.
QString phaseName(SimilarPhotoScanProgress::Phase phase)
{
    switch (phase) {
    case SimilarPhotoScanProgress::Phase::discovering:
        return QStringLiteral("discovering");
    case SimilarPhotoScanProgress::Phase::analyzing:
        return QStringLiteral("analyzing");
    case SimilarPhotoScanProgress::Phase::comparing:
        return QStringLiteral("comparing");
    }
    return QString();
}

}  // namespace

// Reads the options, waits for one scan to finish and only then builds the output. Exit status 2
// stands for a missing folder and 1 for a scan that ended in an error.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QString folder;
    bool withProgress = false;
    bool withThumbnails = false;
    SimilarPhotoFinder::Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Text that is not a number converts to 0, and max() raises that, like 0 or a negative
        // count, to 1, so the finder is always given at least one decoding thread.
        if (arguments[i] == QLatin1String("--threads") && i + 1 < arguments.size())
            options.decodingThreads = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--progress"))
            withProgress = true;
        else if (arguments[i] == QLatin1String("--thumbnails"))
            withThumbnails = true;
        else if (folder.isEmpty())
            folder = arguments[i];
    }
    if (folder.isEmpty()) {
        std::fputs("usage: sorvane_photos_bench FOLDER [--progress] [--threads N] [--thumbnails]\n", stderr);
        return 2;
    }

    SimilarPhotoFinder finder(options);
    // Reports come on the finder's one thread, in order.
    QJsonArray progress;
    // Stays empty unless --progress is given, so a plain timing run does not pay for building
    // reports.
    SimilarPhotoFinder::ProgressHandler handler;
    if (withProgress) {
        // Appends to a local array from the finder's thread without a lock. This holds because the
        // main thread waits in result() meanwhile and reads the array only afterwards; touching it
        // before then would be a data race.
        handler = [&](const SimilarPhotoScanProgress& report) {
            progress.append(QJsonObject{
                {QStringLiteral("phase"), phaseName(report.phase)},
                {QStringLiteral("entriesVisited"), report.entriesVisited},
                {QStringLiteral("candidatesFound"), report.candidatesFound},
                {QStringLiteral("photosAnalyzed"), report.photosAnalyzed},
                {QStringLiteral("currentPath"), report.currentPath ? QJsonValue(*report.currentPath) : QJsonValue()},
            });
        };
    }
    // The clock covers the whole scan, including the time the handler takes, so figures with and
    // without --progress are not strictly comparable.
    QElapsedTimer timer;
    timer.start();
    QFuture<SimilarPhotoFinder::Outcome> future = finder.scan(folder, handler);
    // Blocks until the finder delivers its outcome. The time is taken right after it, so the JSON
    // and base64 work below is not counted.
    const SimilarPhotoFinder::Outcome outcome = future.result();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The outcome is a variant of error and result. The error has to be ruled out first, because
    // std::get below throws if the variant does not hold a result.
    if (const auto* error = std::get_if<SimilarPhotoFinderError>(&outcome)) {
        JsonText::printLine(QJsonObject{{QStringLiteral("error"), error->description()}});
        return 1;
    }
    const auto& result = std::get<SimilarPhotoScanResult>(outcome);
    QJsonArray groups;
    for (const SimilarPhotoGroup& group : result.groups) {
        QJsonArray photos;
        for (const SimilarPhoto& photo : group.photos) {
            // A default-constructed QJsonValue is null, so a photo without a modification time
            // keeps its key.
            QJsonObject entry{
                {QStringLiteral("path"), photo.path},
                {QStringLiteral("size"), photo.size},
                {QStringLiteral("pixelWidth"), photo.pixelWidth},
                {QStringLiteral("pixelHeight"), photo.pixelHeight},
                {QStringLiteral("modifiedAt"), photo.modifiedAt
                                                   ? QJsonValue(photo.modifiedAt->toString(Qt::ISODateWithMs))
                                                   : QJsonValue()},
            };
            // JSON has no binary type, so the bytes go out as base64, which is plain ASCII and
            // passes through fromLatin1() unchanged. It takes four characters for three bytes: a
            // 30,000-byte thumbnail adds 40,000 characters.
            if (withThumbnails)
                entry.insert(QStringLiteral("thumbnail"), QString::fromLatin1(photo.thumbnailData.toBase64()));
            photos.append(entry);
        }
        groups.append(QJsonObject{{QStringLiteral("similarity"), group.similarity}, {QStringLiteral("photos"), photos}});
    }
    // QJsonObject keeps its keys sorted, so the printed order is alphabetical and not the order
    // written here. The two limit flags tell a reader whether the scan stopped short of the whole
    // folder.
    QJsonObject object{
        {QStringLiteral("folder"), result.folder},
        {QStringLiteral("entriesVisited"), result.entriesVisited},
        {QStringLiteral("candidatesFound"), result.candidatesFound},
        {QStringLiteral("photosAnalyzed"), result.photosAnalyzed},
        {QStringLiteral("skippedItems"), result.skippedItems},
        {QStringLiteral("photoLimitReached"), result.photoLimitReached},
        {QStringLiteral("entryLimitReached"), result.entryLimitReached},
        {QStringLiteral("groups"), groups},
        {QStringLiteral("seconds"), seconds},
    };
    // Added only on request, so a missing key means progress was not asked for, while an empty
    // array means no report came.
    if (withProgress)
        object.insert(QStringLiteral("progress"), progress);
    JsonText::printLine(object);
    return 0;
}
