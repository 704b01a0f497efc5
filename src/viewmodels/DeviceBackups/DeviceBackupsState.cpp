/*
 * Holds the flag and the last result of a device-backup removal, while the removal itself is
 * passed in as a function. The flag goes up before that function is called and comes down after
 * its answer is handled, so both ends of a run are decided here.
 */
#include "viewmodels/DeviceBackups/DeviceBackupsState.h"

#include "platform/Continuations.h"
#include "viewmodels/Publish.h"

DeviceBackupsState::DeviceBackupsState(std::function<bool()> isScanningOrCleaning, QObject* parent)
    : QObject(parent), isScanningOrCleaning_(std::move(isScanningOrCleaning))
{
}

void DeviceBackupsState::setDeviceBackupRemovalResult(std::optional<DeviceBackupRemovalResult> value)
{
    publish(this, result_, std::move(value), Field::deviceBackupRemovalResult);
}

bool DeviceBackupsState::canRemoveDeviceBackups() const
{
    return !isScanningOrCleaning_() && !inProgress_;
}

bool DeviceBackupsState::removeDeviceBackups(const std::function<QFuture<DeviceBackupRemovalResult>()>& start,
                                             std::function<void(const DeviceBackupRemovalResult&)> finished)
{
    if (!canRemoveDeviceBackups())
        return false;
    // Raised before start() is called, so a second request made from within it is refused.
    publish(this, inProgress_, true, Field::deviceBackupRemovalInProgress);
    publish(this, result_, std::optional<DeviceBackupRemovalResult>(), Field::deviceBackupRemovalResult);
    Continuations::whenFinished(
        start(), this, [this, finished = std::move(finished)](std::optional<DeviceBackupRemovalResult> answer) {
            const DeviceBackupRemovalResult result =
                answer.value_or(DeviceBackupRemovalResult{{}, {DeviceBackupRemovalResult::cancellationLine()}});
            publish(this, result_, std::optional<DeviceBackupRemovalResult>(result), Field::deviceBackupRemovalResult);
            // Called with the flag still up: canRemoveDeviceBackups() answers false inside the
            // callback, and no further removal can begin from there.
            if (finished)
                finished(result);
            publish(this, inProgress_, false, Field::deviceBackupRemovalInProgress);
        });
    return true;
}
