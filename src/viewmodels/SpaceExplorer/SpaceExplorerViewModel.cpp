#include "viewmodels/SpaceExplorer/SpaceExplorerViewModel.h"

#include "platform/Continuations.h"
#include "platform/Paths.h"
#include "services/StorageExplorer/StorageExplorer.h"

#include <QPointer>

SpaceExplorerViewModel::SpaceExplorerViewModel(QObject* parent) : SpaceExplorerViewModel(Options{}, parent) {}

SpaceExplorerViewModel::SpaceExplorerViewModel(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), explorer_(std::make_unique<StorageExplorer>())
{
    if (!options_.scan) {
        options_.scan = [explorer = explorer_.get()](const QString& folder, ProgressHandler progress) {
            return explorer->scan(folder, std::move(progress));
        };
    }
}

SpaceExplorerViewModel::~SpaceExplorerViewModel()
{
    // The scan stops at its next item; the explorer goes with this object
    // without waiting for it.
    stopTask();
}

void SpaceExplorerViewModel::stopTask()
{
    // Only a scan that has not delivered is cancelled: Qt 6.4 reaches into
    // the freed continuation when a finished future is cancelled.
    if (!scanTask_.isFinished())
        scanTask_.cancel();
    scanTask_ = {};
}

std::optional<QString> SpaceExplorerViewModel::currentPath() const
{
    if (path_.isEmpty())
        return std::nullopt;
    return path_.constLast();
}

bool SpaceExplorerViewModel::canGoBack() const
{
    return path_.size() >= 2 && phase_ != Phase::scanning;
}

void SpaceExplorerViewModel::chooseFolder()
{
    if (!options_.folderPicker)
        return;
    QPointer<SpaceExplorerViewModel> self(this);
    options_.folderPicker([self](const QString& folder) {
        if (self && !folder.isEmpty())
            self->chosen(folder);
    });
}

void SpaceExplorerViewModel::chosen(const QString& folder)
{
    path_ = QStringList{Paths::standardize(folder)};
    startScan(folder);
}

void SpaceExplorerViewModel::startScan(const QString& folder)
{
    stopTask();
    const quint64 id = ++scanID_;
    result_.reset();
    progress_ = StorageScanProgress{folder, folder, 0, 0, 0, 0};
    phase_ = Phase::scanning;
    failureText_.clear();

    // The explorer calls this on its own thread, also after this object is
    // gone (it does not wait for a stopped scan); each report is its own turn
    // on this object's thread, applied only while the object is still there.
    auto progress = Continuations::onThreadOf(this, [this, id](const StorageScanProgress& report) {
        if (scanID_ == id && phase_ == Phase::scanning) {
            progress_ = report;
            Q_EMIT changed();
        }
    });
    QFuture<Outcome> scan = options_.scan(folder, std::move(progress));
    scanTask_ = scan;
    Continuations::whenFinished(scan, this, [this, id](std::optional<Outcome> outcome) {
        if (scanID_ != id)
            return;
        scanTask_ = {};
        if (!outcome) {
            // Withdrawn without "Stop" (which already said so): the page
            // does not stay scanning.
            if (phase_ == Phase::scanning) {
                phase_ = Phase::cancelled;
                Q_EMIT changed();
            }
            return;
        }
        progress_.reset();
        if (const auto* error = std::get_if<StorageExplorerError>(&*outcome)) {
            phase_ = Phase::failed;
            failureText_ = error->description();
        } else {
            result_ = std::get<StorageScanResult>(std::move(*outcome));
            phase_ = Phase::loaded;
        }
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void SpaceExplorerViewModel::goBack()
{
    if (!canGoBack())
        return;
    path_.removeLast();
    if (!path_.isEmpty())
        startScan(path_.constLast());
}

void SpaceExplorerViewModel::cancel()
{
    if (phase_ != Phase::scanning)
        return;
    stopTask();
    phase_ = Phase::cancelled;
    Q_EMIT changed();
}

void SpaceExplorerViewModel::open(const StorageEntry& entry)
{
    if (entry.kind != StorageEntry::Kind::directory || phase_ == Phase::scanning)
        return;
    const QString folder = Paths::standardize(entry.path);
    path_.append(folder);
    startScan(folder);
}

void SpaceExplorerViewModel::rescan()
{
    if (const auto folder = currentPath())
        startScan(*folder);
}
