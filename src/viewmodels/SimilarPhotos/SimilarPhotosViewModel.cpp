#include "viewmodels/SimilarPhotos/SimilarPhotosViewModel.h"

#include "platform/Continuations.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"

#include <QPointer>

SimilarPhotosViewModel::SimilarPhotosViewModel(std::unique_ptr<SimilarPhotoFinder> finder, QObject* parent)
    : SimilarPhotosViewModel(std::move(finder), Options{}, parent)
{
}

SimilarPhotosViewModel::SimilarPhotosViewModel(std::unique_ptr<SimilarPhotoFinder> finder, Options options,
                                               QObject* parent)
    : QObject(parent),
      finder_(std::move(finder)),
      options_(std::move(options)),
      workspace_(options_.workspace ? *options_.workspace : Workspace::standard())
{
    if (!finder_)
        finder_ = std::make_unique<SimilarPhotoFinder>();
    if (!options_.scan) {
        options_.scan = [finder = finder_.get()](const QString& folder, SimilarPhotoFinder::ProgressHandler progress) {
            return finder->scan(folder, std::move(progress));
        };
    }
}

SimilarPhotosViewModel::~SimilarPhotosViewModel()
{
    stopTask();
}

void SimilarPhotosViewModel::stopTask()
{
    // Only a scan that has not delivered is cancelled: Qt 6.4 reaches into
    // the freed continuation when a finished future is cancelled.
    if (!scanTask_.isFinished())
        scanTask_.cancel();
}

void SimilarPhotosViewModel::chooseFolder()
{
    if (!options_.folderPicker)
        return;
    QPointer<SimilarPhotosViewModel> self(this);
    options_.folderPicker([self](const QString& folder) {
        if (self && !folder.isEmpty())
            self->startScan(Paths::standardize(folder));
    });
}

void SimilarPhotosViewModel::startScan(const QString& folder)
{
    stopTask();
    const QUuid id = QUuid::createUuid();
    scanID_ = id;
    taskCancelled_ = false;
    folder_ = folder;
    result_.reset();
    failureText_.clear();
    progress_ = SimilarPhotoScanProgress{SimilarPhotoScanProgress::Phase::discovering, 0, 0, 0, folder};
    phase_ = Phase::scanning;

    // The finder calls this on its own thread: each report is its own turn on
    // this object's thread, applied only while the object is still there.
    auto progress = Continuations::onThreadOf(
        this, [this, id](const SimilarPhotoScanProgress& report) { applyProgress(id, report); });
    scanTask_ = options_.scan(folder, std::move(progress));
    Continuations::whenFinished(scanTask_, this,
                                [this, id](std::optional<Outcome> outcome) { finished(id, std::move(outcome)); });
    Q_EMIT changed();
}

void SimilarPhotosViewModel::applyProgress(const QUuid& id, const SimilarPhotoScanProgress& report)
{
    if (scanID_ != id || phase_ != Phase::scanning)
        return;
    progress_ = report;
    Q_EMIT changed();
}

void SimilarPhotosViewModel::finished(const QUuid& id, std::optional<Outcome> outcome)
{
    if (scanID_ != id)
        return;
    if (!outcome) {
        // The scan was cancelled: a stop already showed it, a restart has
        // another identifier.
        if (phase_ != Phase::scanning)
            return;
        progress_.reset();
        phase_ = Phase::cancelled;
    } else if (const auto* error = std::get_if<SimilarPhotoFinderError>(&*outcome)) {
        progress_.reset();
        failureText_ = error->description();
        phase_ = Phase::failed;
    } else {
        // A scan that was stopped keeps its stop even when the finder had
        // already finished.
        if (taskCancelled_)
            return;
        result_ = std::get<SimilarPhotoScanResult>(std::move(*outcome));
        progress_.reset();
        phase_ = Phase::loaded;
    }
    Q_EMIT changed();
}

void SimilarPhotosViewModel::cancel()
{
    if (phase_ != Phase::scanning)
        return;
    taskCancelled_ = true;
    stopTask();
    progress_.reset();
    phase_ = Phase::cancelled;
    Q_EMIT changed();
}

void SimilarPhotosViewModel::reveal(const QString& path)
{
    workspace_.revealInFileManager(path);
}
