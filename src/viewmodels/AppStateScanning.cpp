#include "viewmodels/AppState.h"

#include "models/Localizable.h"
#include "platform/Continuations.h"
#include "platform/ThreadHandoff.h"
#include "services/ScanService/ScanService.h"
#include "viewmodels/ScanProgressTicker.h"

#include <QMetaObject>

void AppState::loadDiskInfo()
{
    // No generation: every refresh writes its own answer when it arrives.
    Continuations::whenFinished(scanService_->getDiskInfo(), this, [this](std::optional<DiskInfo> info) {
        if (info)
            assign(diskInfo_, *info, Field::diskInfo);
    });
}

void AppState::remeasureTrashBins()
{
    static constexpr CleaningCategory trash = CleaningCategory::trashBins;
    if (!categoryResults_.contains(trash) || isScanningOrCleaning())
        return;
    const QUuid generation = scanGeneration_;
    const QUuid cleanup = cleanupGeneration_;
    Continuations::whenFinished(
        scanService_->scanCategory(trash, {}, std::stop_token()), this,
        [this, generation, cleanup](std::optional<CategoryResult> result) {
            if (!result || generation != scanGeneration_ || cleanup != cleanupGeneration_ ||
                isScanningOrCleaning() || !categoryResults_.contains(trash))
                return;
            clearSelectionState(trash);
            storeResult(trash, applyingCleanupExclusions(*result));
            recomputeTotalJunkSize();
        });
}

bool AppState::canStartScan() const
{
    return !isScanningOrCleaning() && !isRemovingDeviceBackups();
}

void AppState::startSmartScan()
{
    if (!canStartScan())
        return;
    beginScan(CleaningCategories::scannable(), true);
}

void AppState::scanSingleCategory(CleaningCategory category)
{
    if (!canStartScan() || !CleaningCategories::scannable().contains(category))
        return;
    beginScan({category}, false);
}

void AppState::beginScan(const QList<CleaningCategory>& categories, bool replacingResults)
{
    ScanRun run{QUuid::createUuid(), categories, std::make_shared<std::stop_source>(), nullptr};
    scanGeneration_ = run.generation;

    assign(scanWasCancelled_, false, Field::scanWasCancelled);
    assign(totalFreedSpace_, qint64(0), Field::totalFreedSpace);
    assign(scanProgress_, 0.0, Field::scanProgress);
    setScanState(ScanState::scanning(0, Localizable::tr("Preparing...")));
    if (replacingResults) {
        assign(categoryResults_, {}, Field::categoryResults);
        assign(totalJunkSize_, qint64(0), Field::totalJunkSize);
        assign(selectedCleanupItems_, {}, Field::selectedCleanupItems);
        assign(deselectedItems_, {}, Field::deselectedItems);
    }

    scanTask_ = run.stop;
    // The first category starts on the next turn of the event loop, after
    // this call has returned.
    QMetaObject::invokeMethod(this, [this, run] { scanStep(run, 0); }, Qt::QueuedConnection);
}

bool AppState::endIfOvertaken(const ScanRun& run)
{
    if (!run.stop->stop_requested() && run.generation == scanGeneration_)
        return false;
    // Cancelled or overtaken: the fields are those of whoever did that; a
    // scheduled run ends here, with no clean and no notice.
    if (run.finished)
        run.finished->finish();
    return true;
}

void AppState::scanStep(const ScanRun& run, int index)
{
    if (endIfOvertaken(run))
        return;
    const bool scheduled = run.finished != nullptr;
    const int count = int(run.categories.size());
    if (index >= count) {
        if (scheduled)
            finishScheduledScan(run);
        else
            finishScan();
        return;
    }

    const CleaningCategory category = run.categories[index];
    const double progress = double(index) / double(count);
    const QString name = CleaningCategories::rawValue(category);
    assign(scanProgress_, progress, Field::scanProgress);
    assign(currentScanCategory_, name, Field::currentScanCategory);
    setScanState(ScanState::scanning(progress, name));

    // No path reports for a scheduled run: nobody watches it. It began with
    // no selections at all.
    ScanService::PathCallback onPath;
    if (!scheduled) {
        clearSelectionState(category);
        // Called on the scanner's thread. The scanner is released before this
        // object is, so `this` is valid here; the hop to the GUI thread is
        // dropped if the object is gone by the time it would run.
        onPath = [this, generation = run.generation](const QString& path) {
            QMetaObject::invokeMethod(
                this, ThreadHandoff::posted([this, generation, path] {
                    if (generation == scanGeneration_)
                        scanTicker_->setPath(path);
                }),
                Qt::QueuedConnection);
        };
    }
    Continuations::whenFinished(
        scanService_->scanCategory(category, std::move(onPath), run.stop->get_token()), this,
        [this, run, index, category](std::optional<CategoryResult> result) {
            if (endIfOvertaken(run))
                return;  // cancelled or overtaken: dropped
            // A scan whose answer was withdrawn found nothing.
            storeResult(category,
                        applyingCleanupExclusions(result.value_or(CategoryResult::summing(category, {}))));
            // Summed over the stored results, so that a category listed twice
            // in a schedule counts once.
            recomputeTotalJunkSize();
            scanStep(run, index + 1);
        });
}

void AppState::finishScan()
{
    assign(scanProgress_, 1.0, Field::scanProgress);
    scanTicker_->setPath(QString());
    assign(lastScanDate_, std::optional<QDateTime>(now()), Field::lastScanDate);
    setScanState(ScanState::completed());
    scanTask_.reset();
    loadDiskInfo();
}

void AppState::cancelScan()
{
    if (!scanState_.isScanning())
        return;
    if (scanTask_)
        scanTask_->request_stop();
    scanTask_.reset();
    scanGeneration_ = QUuid::createUuid();
    assign(scanWasCancelled_, true, Field::scanWasCancelled);
    scanTicker_->setPath(QString());
    setScanState(categoryResults_.isEmpty() ? ScanState::idle() : ScanState::completed());
}
