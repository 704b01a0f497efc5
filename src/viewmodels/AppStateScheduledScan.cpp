#include "viewmodels/AppState.h"

#include "logic/utilities/AppIdentity.h"
#include "logic/utilities/UserNotificationCenter.h"
#include "models/Localizable.h"
#include "platform/ByteCountFormatter.h"
#include "platform/UserNotifications.h"
#include "platform/Continuations.h"
#include "services/PermissionCoordinator/PermissionCoordinator.h"
#include "services/ScanService/ScanService.h"
#include "services/SchedulerService/SchedulerService.h"


bool AppState::canRunScheduledScan(bool isAppActive) const
{
    if (isScanningOrCleaning())
        return false;
    // The user may be looking at these results.
    if (scanState_.kind() == ScanState::Kind::completed && isAppActive)
        return false;
    if (isScanningAppFiles() || isRemovingAppFiles() || isSearchingOrphans() || isRemovingDeviceBackups())
        return false;
    return !permissionCoordinator().isRequestUnderWay();
}

QFuture<void> AppState::runScheduledScan()
{
    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    QFuture<void> future = finished->future();

    if (!canRunScheduledScan(isApplicationActive_())) {
        finished->finish();
        return future;
    }
    // The schedule's categories in its order; those that are no part of a
    // scan are passed over.
    const QList<CleaningCategory> scannable = CleaningCategories::scannable();
    QList<CleaningCategory> categories;
    for (CleaningCategory category : scheduler_->config().categoriesToScan) {
        if (scannable.contains(category))
            categories.append(category);
    }
    if (categories.isEmpty()) {
        finished->finish();
        return future;
    }

    ScanRun run{QUuid::createUuid(), categories, std::make_shared<std::stop_source>(), finished};
    scanGeneration_ = run.generation;
    assign(scanWasCancelled_, false, Field::scanWasCancelled);
    assign(selectedCleanupItems_, {}, Field::selectedCleanupItems);
    assign(deselectedItems_, {}, Field::deselectedItems);
    assign(categoryResults_, {}, Field::categoryResults);
    assign(totalJunkSize_, qint64(0), Field::totalJunkSize);
    // Cancelling the scan stops this run too.
    scanTask_ = run.stop;
    scanStep(run, 0);
    return future;
}

void AppState::finishScheduledScan(const ScanRun& run)
{
    assign(scanProgress_, 1.0, Field::scanProgress);
    assign(lastScanDate_, std::optional<QDateTime>(now()), Field::lastScanDate);
    setScanState(ScanState::completed());
    if (scanTask_ == run.stop)
        scanTask_.reset();
    const qint64 found = totalJunkSize_;

    // The schedule as it is now, not as it was when the run began.
    const ScheduleConfig config = scheduler_->config();
    // Selections were emptied when the run began: this is what the scanner
    // preselected.
    if (config.autoClean && totalSelectedSize() >= config.minimumCleanSize)
        cleanAll(std::nullopt, true);
    if (config.notifyOnCompletion)
        sendNotification(found);
    run.finished->finish();
}

void AppState::sendNotification(qint64 found)
{
    UserNotification notice;
    notice.title = AppIdentity::name();
    notice.body = Localizable::tr("Found %1 of junk files.")
                      .arg(ByteCountFormatter::string(found));
    notice.playsSound = true;
    (notifications_ ? *notifications_ : UserNotificationCenter::current()).post(notice);
}
