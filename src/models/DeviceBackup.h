#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <variant>

// One complete local device backup, as a scan reviewed it: a folder directly
// inside the backup folder, "<home>/Library/Application Support/MobileSync/
// Backup".
struct DeviceBackup {
    // The backup folder: the backup folder's path, "/" and the folder name.
    QString path;
    // Bytes allocated to the backup, counted once per device and inode.
    qint64 allocatedSize = 0;
    // The folder's own modification time, whole seconds.
    QDateTime modifiedAt;
    // 64 lower-case hexadecimal digits: SHA-256 over every entry's path
    // relative to the backup folder and its identity, in pre-order.
    QString fingerprint;
    // Device and inode of each folder from "/" (not included) down to the
    // backup folder, two numbers per path component, from the top.
    QList<quint64> ancestors;

    // The folder name (the last component of `path`).
    QString name() const;

    friend bool operator==(const DeviceBackup&, const DeviceBackup&) = default;
};

struct DeviceBackupScanResult {
    // Largest first; equal sizes in name order.
    QList<DeviceBackup> backups;
    // One text per folder that could not be included.
    QStringList issues;

    friend bool operator==(const DeviceBackupScanResult&, const DeviceBackupScanResult&) = default;
};

// Why a scan as a whole failed: it was cancelled, or the backup folder itself
// could not be listed.
struct DeviceBackupScanFailure {
    bool cancelled = false;
    QString description;

    friend bool operator==(const DeviceBackupScanFailure&, const DeviceBackupScanFailure&) = default;
};

using DeviceBackupScanOutcome = std::variant<DeviceBackupScanResult, DeviceBackupScanFailure>;

struct DeviceBackupRemovalResult {
    // Paths of the backups moved to the Trash, in order.
    QStringList removedPaths;
    // One line per backup refused or failed; a cancelled removal ends with
    // the cancellation line.
    QStringList errors;

    // "Backup removal was cancelled. Remaining backups were left in place."
    static QString cancellationLine();

    friend bool operator==(const DeviceBackupRemovalResult&, const DeviceBackupRemovalResult&) = default;
};
