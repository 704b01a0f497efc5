#pragma once

#include "models/DuplicateScan.h"
#include "platform/CancelToken.h"
#include "platform/CancellationError.h"
#include "platform/SerialExecutor.h"

#include <QFuture>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

// Finds files of identical content in one folder and moves chosen copies to
// the Trash after proving that nothing changed since the scan.
//
// The scan walks the folder (hidden entries included, links never followed,
// packages listed but not entered), buckets regular files by size, reads
// every file that shares its size with another whole through SHA-256, groups
// equal digests, keeps the oldest copy of each group first and orders the
// groups by the bytes that removing the other copies frees. Files are hashed
// on several threads, but everything the caller sees (groups, skipped files,
// totals and the sequence of progress reports) is what one thread hashing in
// order would give.
//
// Operations run one at a time on the finder's own thread; cancelling the
// returned future cancels the work. Going away does not wait for it: a scan
// (a hash of a huge file included) ends at once and a move between two
// files, on the finder's thread; handlers given in the options are called
// there until then.
class DuplicateFinder {
public:
    // Moves one file to the Trash; answers the description of the error that
    // stopped it, or nothing when it moved.
    using TrashHandler = std::function<std::optional<QString>(const QString& path)>;
    // Called on the finder's thread for every report; the scan goes on when it returns.
    using ProgressHandler = std::function<void(const DuplicateScanProgress& progress)>;

    using Failure = std::variant<DuplicateFinderError, CancellationError>;
    using ScanOutcome = std::variant<DuplicateScanResult, DuplicateFinderError, CancellationError>;

    // What a move did. A call that fails still lists the copies it moved
    // before it failed (and those it could not move), beside its error.
    struct TrashOutcome {
        DuplicateTrashReport report;
        std::optional<Failure> error;

        friend bool operator==(const TrashOutcome&, const TrashOutcome&) = default;
    };

    static constexpr qsizetype hashChunkSize = 1024 * 1024;

    struct Options {
        // Empty: the default handler, which runs the pre-move check
        // (`PreMoveCheck::refusal`) and then moves the file into the Trash
        // of the home folder that `Home::path()` names at that moment.
        TrashHandler trashHandler{};
        // Runs before each move; its error fails that copy. Empty: none.
        TrashHandler preTrashHandler{};
        // Threads that hash files side by side; 1 hashes on the finder's
        // own thread, 0 picks up to four from the processors available.
        int hashThreads = 0;
    };

    DuplicateFinder();
    explicit DuplicateFinder(Options options);
    ~DuplicateFinder();

    DuplicateFinder(const DuplicateFinder&) = delete;
    DuplicateFinder& operator=(const DuplicateFinder&) = delete;

    // Scans `folder`. Fails with `invalidFolder` when it is gone, not a real
    // folder, a link, a package or a cloud placeholder, and with a
    // cancellation error when the future is cancelled or `stop` is requested.
    QFuture<ScanOutcome> scan(const QString& folder, ProgressHandler progress = {}, std::stop_token stop = {});
    // The folder a scan of `folder` works on and its result names: the
    // standard form of the path, a relative one taken from the working folder.
    static QString standardFolder(const QString& folder);

    // Moves the copies of `group` whose paths are in `selectedIDs` to the
    // Trash, each only after the kept copy (the group's first file) and the
    // copy itself proved unchanged since the scan, before and after the hook.
    QFuture<TrashOutcome> moveToTrash(const DuplicateGroup& group, const QSet<QString>& selectedIDs,
                                      std::stop_token stop = {});

    // Helpers, all taking an absolute path.
    // The entry itself as `statx` sees it (no link followed); none when it cannot be examined.
    static std::optional<DuplicateFileIdentity> identity(const QString& path);
    static bool isDirectory(const QString& path);
    static bool isSymbolicLink(const QString& path);
    static bool isRegularFile(const QString& path);
    static bool isPackage(const QString& path);
    // A name ending in ".icloud" (any case), a dataless file, or an item of the cloud drive.
    static bool isCloudPlaceholder(const QString& path);

    // SHA-256 of the whole file as 64 lowercase hexadecimal digits, read in
    // chunks of `hashChunkSize`; `cancel` is asked before the first read and
    // after every chunk.
    struct HashResult {
        QString digest;                  // set when the file was read whole
        std::optional<QString> error;    // the system's description of an open or read failure
        bool cancelled = false;
        bool ok() const { return !cancelled && !error; }
    };
    static HashResult hashFile(const QString& path, const CancelToken& cancel = {});

    // Whether copy `a` comes before copy `b` in a group: equal dates (or
    // both unknown) by path in name order; otherwise the earlier date first,
    // an unknown date counting as the earliest.
    static bool comesBefore(const DuplicateFile& a, const DuplicateFile& b);
    // The date part of that order: < 0 when `a` is earlier, 0 when the two
    // are equal as optional values.
    static int compareDates(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);

private:
    // What the work uses. Each run shares it, so that a run the finder no
    // longer waits for never reaches into the finder.
    struct Work {
        TrashHandler trashHandler_;
        TrashHandler preTrashHandler_;
        int hashThreads_ = 0;

        ScanOutcome scanNow(const QString& folder, const ProgressHandler& progress, const CancelToken& cancel) const;
        TrashOutcome moveNow(const DuplicateGroup& group, const QSet<QString>& selectedIDs,
                             const CancelToken& cancel) const;
    };

    std::shared_ptr<const Work> work_;
    // Last: destroyed first. It leaves its work (see above).
    SerialExecutor executor_;
};
