#pragma once

#include <QList>
#include <QString>

// What the space explorer measures of one folder: its direct children by
// disk blocks allocated, with the totals of the whole folder.

// One direct child of the measured folder.
struct StorageEntry {
    enum class Kind { file, directory, package };

    QString path;  // the measured folder's path, "/" and the child's name
    Kind kind = Kind::file;
    qint64 allocatedSize = 0;      // bytes counted for the child and below it
    qint64 fileCount = 0;          // regular files counted, the child included
    qint64 directoryCount = 0;     // folders counted, the child included
    qint64 inaccessibleCount = 0;  // items that could not be read, folders that could not be listed
    qint64 skippedCount = 0;       // links, other kinds of item, further names of counted files

    QString name() const;  // the last component of `path`
    bool operator==(const StorageEntry&) const = default;
};

struct StorageScanResult {
    QString rootPath;  // the measured folder, standardized
    QList<StorageEntry> entries;  // largest first; equal sizes in name order
    qint64 totalAllocatedSize = 0;
    qint64 fileCount = 0;
    qint64 directoryCount = 0;
    qint64 inaccessibleCount = 0;  // may exceed the entries' sum (children that gave no entry)
    qint64 skippedCount = 0;       // likewise
    bool operator==(const StorageScanResult&) const = default;
};

// A snapshot sent while a scan runs; the last one carries the final totals.
struct StorageScanProgress {
    QString rootPath;
    QString currentPath;  // the item just handled; the folder itself at the end
    qint64 allocatedSize = 0;
    qint64 scannedItemCount = 0;  // regular files plus folders counted so far
    qint64 inaccessibleCount = 0;
    qint64 skippedCount = 0;
    bool operator==(const StorageScanProgress&) const = default;
};

// Why a folder cannot be measured.
struct StorageExplorerError {
    enum class Kind { notDirectory, symbolicLink, package, cloudOnly, unavailable };

    Kind kind = Kind::unavailable;
    QString path;  // the standardized folder asked for

    // The user-readable text: the case's sentence followed by the path.
    QString description() const;
    bool operator==(const StorageExplorerError&) const = default;
};
