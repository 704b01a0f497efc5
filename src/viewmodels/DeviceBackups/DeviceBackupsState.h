#pragma once

#include "models/DeviceBackup.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

// The device-backup removal's shared part of the state object. The removal
// itself belongs to the Apple Features page and its service; its answer is
// taken here, so the flag that holds Smart Scan, cleaning and the scheduled
// scan back always comes down, also after the page has gone. It lives on the
// GUI thread and is owned by AppState, which announces every assignment as
// `AppState::changed` with the field of the same name.
class DeviceBackupsState : public QObject {
    Q_OBJECT

public:
    enum class Field { deviceBackupRemovalInProgress, deviceBackupRemovalResult };
    Q_ENUM(Field)

    // `isScanningOrCleaning` says whether a scan or a clean runs.
    explicit DeviceBackupsState(std::function<bool()> isScanningOrCleaning, QObject* parent = nullptr);

    // Set for the whole run of a removal.
    bool deviceBackupRemovalInProgress() const { return inProgress_; }
    // The last removal's result, until its report is dismissed.
    const std::optional<DeviceBackupRemovalResult>& deviceBackupRemovalResult() const { return result_; }
    void setDeviceBackupRemovalResult(std::optional<DeviceBackupRemovalResult> value);
    // No scan, clean or other backup removal runs.
    bool canRemoveDeviceBackups() const;
    // Starts the removal that `start` begins, unless canRemoveDeviceBackups()
    // is false (then nothing starts and the answer is false). The flag goes
    // up and the last result goes at once. When the removal answers, its
    // result is published, `finished` is called with it, and the flag comes
    // down, in that order. A removal withdrawn without an answer publishes
    // the cancellation line alone.
    bool removeDeviceBackups(const std::function<QFuture<DeviceBackupRemovalResult>()>& start,
                             std::function<void(const DeviceBackupRemovalResult&)> finished = {});

Q_SIGNALS:
    void changed(DeviceBackupsState::Field field);

private:
    bool inProgress_ = false;
    std::optional<DeviceBackupRemovalResult> result_;
    std::function<bool()> isScanningOrCleaning_;
};
