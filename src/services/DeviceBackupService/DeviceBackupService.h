#pragma once

#include "models/DeviceBackup.h"
#include "platform/SerialExecutor.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// Lists the complete local device backups in "<home>/Library/Application
// Support/MobileSync/Backup", measures and fingerprints each, and moves the
// ones the user chose to the Trash only after proving, right before the
// move, that each is still the same complete backup in the same place.
//
// It never deletes and never follows a symbolic link: every folder is
// reached through descriptors opened one level at a time from "/" with
// O_NOFOLLOW, every status record is read without following links, and file
// identities are compared before and after every read. The move itself is
// made relative to the descriptor of the backup folder opened for the last
// check, so a folder swapped on the path after that check cannot redirect
// it. Operations run one at a time on the service's own thread.
class DeviceBackupService {
public:
    // Moves the entry `name` of the open backup folder `rootFolder` to the
    // Trash; `path` is the entry's path. Answers the error text, or none
    // when it moved.
    using TrashHandler =
        std::function<std::optional<QString>(int rootFolder, const QString& name, const QString& path)>;
    // The user's cleanup exclusion list, read afresh at every use.
    using ExclusionsSource = std::function<QStringList()>;

    struct Limits {
        qint64 namesPerFolder = 500000;
        // The backup folder counts as the first entry.
        qint64 entriesPerBackup = 500000;
        // Entries may lie at most depth - 1 levels below the backup folder.
        int depth = 128;
    };

    struct Options {
        // Trash(home).moveToTrash relative to the folder when empty.
        TrashHandler trashHandler;
        // CleanupExclusions::storedPaths() of the standard store when empty.
        ExclusionsSource exclusions;
        Limits limits{};
    };

    // The first bytes of Status.plist that are read; a list of more than
    // statusListLimit bytes is refused.
    static constexpr qint64 statusListLimit = 1048576;

    explicit DeviceBackupService(const QString& homeDirectory);
    DeviceBackupService(const QString& homeDirectory, Options options);
    ~DeviceBackupService();

    // The backup folder.
    const QString& root() const { return root_; }

    // The complete backups, largest first, and one issue per folder that
    // could not be included. Fails when stopped (`cancelled`) or when the
    // backup folder itself cannot be listed; a missing backup folder is an
    // empty result.
    QFuture<DeviceBackupScanOutcome> scan(std::stop_token stop = {});

    // Checks each backup again and moves it to the Trash; every refusal or
    // failure is one line of `errors`. A stop ends the removal at its next
    // check with the cancellation line; what moved stays moved.
    QFuture<DeviceBackupRemovalResult> trash(QList<DeviceBackup> backups, std::stop_token stop = {});

private:
    // What the work on the service's thread reads; never changed after
    // construction.
    struct Settings {
        QString root;
        QString home;
        TrashHandler trashHandler;
        ExclusionsSource exclusions;
        Limits limits;
    };

    QString root_;
    std::shared_ptr<const Settings> settings_;
    // Last: destroyed first. Going away stops the work and does not wait
    // for it: the work reads only `settings_`, which it shares.
    SerialExecutor executor_;
};
