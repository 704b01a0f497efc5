#pragma once

#include "models/StorageScan.h"
#include "platform/CancelToken.h"
#include "platform/SerialExecutor.h"

#include <QFuture>

#include <functional>
#include <variant>

// Measures the direct children of one folder by the disk blocks allocated
// below each, counting every regular file once per device and inode in the
// whole scan (the first name in name order counts; further names are
// skipped). Reads metadata only; never follows a link below the folder.
class StorageExplorer {
public:
    // Called between two items on a walking thread, one report at a time;
    // must return at once.
    using ProgressHandler = std::function<void(const StorageScanProgress&)>;
    using Outcome = std::variant<StorageScanResult, StorageExplorerError>;

    // Reports go out after every this many files and folders counted.
    static constexpr qint64 progressInterval = 64;

    StorageExplorer();

    // Measures `folder` on the explorer's thread. Cancelling the future ends
    // the scan at its next item with no result.
    QFuture<Outcome> scan(const QString& folder, ProgressHandler progress = {});

    // The scan itself, from the calling thread (which walks beside a few
    // threads of its own); `cancel` is read before every item (a cancelled
    // scan answers an empty result, which callers drop). Progress may come
    // from any of those threads, one report at a time.
    static Outcome measure(const QString& folder, const ProgressHandler& progress, const CancelToken& cancel);

private:
    // Last: destroyed first. Going away stops the scan and does not wait
    // for it: the scan holds only its own copies.
    SerialExecutor executor_;
};
