#pragma once

#include "models/DevCleanupItem.h"
#include "services/DevCleanupService/DevCleanupSource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Logger;

// The developer cleanup's part of the state object: the listed items, the
// scan flag and progress, the message of the last clean that failed or
// skipped something, and the three actions. It lives on the GUI thread and is
// owned by AppState (`AppState::devCleanup()`), which announces every
// assignment as `AppState::changed` with the matching field.
//
// Every assignment emits `changed`, also of an equal value. The actions
// return at once; answers are applied on the GUI thread in the order they
// arrive. Nothing can cancel them.
class DevCleanupState : public QObject {
    Q_OBJECT

public:
    enum class Field { devCleanupItems, isScanningDevCleanup, devCleanupScanProgress, devCleanupError };
    Q_ENUM(Field)

    DevCleanupState(std::unique_ptr<DevCleanupSource> source, Logger& logger, QObject* parent = nullptr);
    ~DevCleanupState() override;

    const QList<DevCleanupItem>& devCleanupItems() const { return items_; }
    bool isScanningDevCleanup() const { return isScanning_; }
    double devCleanupScanProgress() const { return progress_; }
    const std::optional<QString>& devCleanupError() const { return error_; }
    // The page's alert clears the message.
    void setDevCleanupError(std::optional<QString> value);

    // Scans the home folder, emptying the list at once; nothing while a scan
    // or search runs (the message stays then too).
    void scanDevCleanup();
    // Searches `folders` for build artifacts, replacing every listed artifact
    // with the finds after the other items; nothing while a scan or search
    // runs or without folders.
    void scanProjectArtifacts(const QStringList& folders);
    // Removes `items`; nothing for an empty list. Removed items leave the list
    // by id (a simulator by its UDID, any other item when every path went).
    void cleanDevCleanup(const QList<DevCleanupItem>& items);

    // The message for a clean's outcome: the failures (paths that did not
    // move, then simulators the tool did not delete) or else the skipped
    // paths; none when neither.
    static std::optional<QString> message(const DevCleanupRemovalOutcome& outcome);

Q_SIGNALS:
    void changed(DevCleanupState::Field field);

private:
    void applyClean(const QList<DevCleanupItem>& items, const DevCleanupRemovalOutcome& outcome);

    QList<DevCleanupItem> items_;
    bool isScanning_ = false;
    double progress_ = 0;
    std::optional<QString> error_;
    Logger& logger_;
    std::unique_ptr<DevCleanupSource> source_;  // last: released first
};
