/*
 * Runs a similar-photo scan for a page: a folder is picked, the scan runs as a future, and
 * progress and outcome come back as state followed by changed(). startScan gives each run a fresh
 * identifier, and applyProgress and finished drop whatever carries another one, so late news from
 * a replaced scan cannot touch the current one. The options can supply the folder picker, the scan
 * and the workspace; the constructor fills in those left out. The state has no lock, so progress
 * reports are posted to the object's own thread before they are applied.
 */
#include "views/SimilarPhotos/SimilarPhotosViewModel.h"

#include "logic/utilities/Packages.h"
#include "models/Localizable.h"
#include "platform/Continuations.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "views/Components/FolderDialog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>
#include <QSortFilterProxyModel>

namespace {

// Leaves packages out of the folder dialog, so that one can be neither
// opened nor chosen as a folder.
class WithoutPackages : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // With any other kind of source model there are no file paths to test, so the row stays.
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        // Only folders are tested: a plain file keeps its row whatever isPackage would say of its
        // path.
        return !(files->isDir(index) && Packages::isPackage(files->filePath(index)));
    }
};

}  // namespace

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
    if (!options_.folderPicker)
        options_.folderPicker = &SimilarPhotosViewModel::pickFolder;
    if (!options_.scan) {
        // The default scan borrows the finder by raw pointer while finder_ keeps ownership, so it
        // must not be called once the view model is gone.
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
    // The picker may answer after this object is destroyed, hence the guarded pointer. An empty
    // path counts as no choice and leaves the current state as it is.
    QPointer<SimilarPhotosViewModel> self(this);
    options_.folderPicker(options_.dialogParent, [self](const QString& folder) {
        if (self && !folder.isEmpty())
            self->startScan(Paths::standardize(folder));
    });
}

void SimilarPhotosViewModel::startScan(const QString& folder)
{
    // scanTask_ still holds the previous scan here and has to be stopped before the new future
    // replaces it below.
    stopTask();
    const QUuid id = QUuid::createUuid();
    scanID_ = id;
    taskCancelled_ = false;
    folder_ = folder;
    result_.reset();
    failureText_.clear();
    progress_ = SimilarPhotoScanProgress{SimilarPhotoScanProgress::Phase::discovering, 0, 0, 0, folder};
    phase_ = Phase::scanning;

    // The finder calls this on its own thread: post the report to this
    // object's thread through its event dispatcher, which outlives the
    // object, and look at the object only there.
    QPointer<SimilarPhotosViewModel> self(this);
    QObject* dispatcher = QAbstractEventDispatcher::instance(thread());
    QPointer<QObject> relay(dispatcher ? dispatcher : QCoreApplication::instance());
    auto progress = [self, relay, id](const SimilarPhotoScanProgress& report) {
        QObject* target = relay.data();
        if (!target)
            return;
        // The identifier and the report travel by value, because the finder's own report may be
        // gone when the posted call runs.
        QMetaObject::invokeMethod(target, [self, id, report] {
            if (self)
                self->applyProgress(id, report);
        });
    };
    scanTask_ = options_.scan(folder, std::move(progress));
    Continuations::whenFinished(scanTask_, this,
                                [this, id](std::optional<Outcome> outcome) { finished(id, std::move(outcome)); });
    Q_EMIT changed();
}

void SimilarPhotosViewModel::applyProgress(const QUuid& id, const SimilarPhotoScanProgress& report)
{
    // The phase counts as well as the identifier: cancel keeps the identifier, so a report already
    // queued at a stop would otherwise bring the progress back.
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
    // Set before stopTask, which leaves a finished future alone: the result of such a scan can
    // still arrive, and this flag makes finished drop it.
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

void SimilarPhotosViewModel::pickFolder(QWidget* parent, std::function<void(const QString&)> chosen)
{
    QFileDialog* dialog = FolderDialog::make(
        parent,
        {.title = Localizable::tr("Choose a photo folder"),
         .acceptLabel = Localizable::tr("Scan Photos"),
         .note = Localizable::tr("Sorvane compares local image thumbnails without changing your photos."),
         .startFolder = {},
         .multiple = false,
         .readOnly = true,
         .keepLinks = false},
        [chosen = std::move(chosen)](const QStringList& folders) { chosen(folders.first()); });
    // The dialog makes its own file system model the source of the proxy, which is what the cast
    // in filterAcceptsRow relies on. The dialog is the parent, so the proxy is deleted with it.
    dialog->setProxyModel(new WithoutPackages(dialog));
    dialog->open();
}
