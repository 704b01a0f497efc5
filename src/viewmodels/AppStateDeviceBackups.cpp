#include "viewmodels/AppState.h"

#include "platform/Continuations.h"

// The device-backup removal's shared state. The removal itself belongs to
// the Apple Features page and its service; its answer is taken here, so the
// flag that holds Smart Scan, cleaning and the scheduled scan back always
// comes down, also after the page has gone.

void AppState::setDeviceBackupRemovalResult(std::optional<DeviceBackupRemovalResult> value)
{
    assign(deviceBackupRemovalResult_, std::move(value), Field::deviceBackupRemovalResult);
}

bool AppState::canRemoveDeviceBackups() const
{
    return !isScanningOrCleaning() && !deviceBackupRemovalInProgress_;
}

bool AppState::removeDeviceBackups(const std::function<QFuture<DeviceBackupRemovalResult>()>& start,
                                   std::function<void(const DeviceBackupRemovalResult&)> finished)
{
    if (!canRemoveDeviceBackups())
        return false;
    assign(deviceBackupRemovalInProgress_, true, Field::deviceBackupRemovalInProgress);
    assign(deviceBackupRemovalResult_, std::nullopt, Field::deviceBackupRemovalResult);
    Continuations::whenFinished(start(), this,
                                [this, finished = std::move(finished)](std::optional<DeviceBackupRemovalResult> answer) {
                                    const DeviceBackupRemovalResult result = answer.value_or(DeviceBackupRemovalResult{
                                        {}, {DeviceBackupRemovalResult::cancellationLine()}});
                                    assign(deviceBackupRemovalResult_, result, Field::deviceBackupRemovalResult);
                                    if (finished)
                                        finished(result);
                                    assign(deviceBackupRemovalInProgress_, false,
                                           Field::deviceBackupRemovalInProgress);
                                });
    return true;
}
