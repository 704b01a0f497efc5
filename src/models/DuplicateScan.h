#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The values that the duplicate finder exchanges: the scan makes them, the
// verified move to the Trash checks files against them and the page shows
// them. Paths are absolute and standardized (`Paths::standardize`); the field
// that holds one is called `url`, as the page and the move identify copies by it.

// A snapshot of one directory entry itself (a link is not followed), taken
// with `statx`. Compared as a whole to learn whether a file changed.
struct DuplicateFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    // File flags. This platform has none that matter here, so the word is 0
    // and a file is never "dataless".
    quint32 flags = 0;

    // The flag of a file whose content lives in the cloud only.
    static constexpr quint32 datalessFlag = 0x40000000;

    friend bool operator==(const DuplicateFileIdentity&, const DuplicateFileIdentity&) = default;
};

size_t qHash(const DuplicateFileIdentity& identity, size_t seed = 0);

// One physical file on one volume: two names with the same value are hard
// links to the same storage.
struct DuplicatePhysicalFileID {
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const DuplicatePhysicalFileID&, const DuplicatePhysicalFileID&) = default;
};

size_t qHash(const DuplicatePhysicalFileID& id, size_t seed = 0);

// One copy inside a duplicate group.
struct DuplicateFile {
    QString url;                           // standardized absolute path
    qint64 size = 0;                       // equals identity.size
    std::optional<QDateTime> modifiedAt;   // content modification date, when known
    QString digest;                        // SHA-256, 64 lowercase hexadecimal digits
    DuplicateFileIdentity identity;        // as found, confirmed after hashing

    const QString& id() const { return url; }

    friend bool operator==(const DuplicateFile&, const DuplicateFile&) = default;
};

size_t qHash(const DuplicateFile& file, size_t seed = 0);

// Files of identical size and content; the first is the kept copy.
struct DuplicateGroup {
    QString digest;
    QList<DuplicateFile> files;  // oldest first

    const QString& id() const { return digest; }

    friend bool operator==(const DuplicateGroup&, const DuplicateGroup&) = default;
};

size_t qHash(const DuplicateGroup& group, size_t seed = 0);

// Why an entry took no part in the comparison. Raw values are the case names.
enum class DuplicateSkipReason {
    symbolicLink,
    package,
    cloudPlaceholder,
    hardLink,
    inaccessible,
    changedDuringScan,
    unreadable,
};

namespace DuplicateSkipReasons {
QString rawValue(DuplicateSkipReason reason);
// The reason whose raw value is exactly `raw`, or none.
std::optional<DuplicateSkipReason> fromRawValue(const QString& raw);
// The text shown for the reason, in the interface language.
QString label(DuplicateSkipReason reason);
}  // namespace DuplicateSkipReasons

// One entry that was left out.
struct DuplicateSkippedFile {
    QString url;
    DuplicateSkipReason reason = DuplicateSkipReason::unreadable;
    // The system's error text for `inaccessible` and `unreadable`; "Shares
    // storage with <name>" for `hardLink`; absent otherwise.
    std::optional<QString> detail;

    // The reason's raw value, a colon and the path.
    QString id() const;

    friend bool operator==(const DuplicateSkippedFile&, const DuplicateSkippedFile&) = default;
};

size_t qHash(const DuplicateSkippedFile& file, size_t seed = 0);

// The outcome of one scan.
struct DuplicateScanResult {
    QString folder;
    QList<DuplicateGroup> groups;              // most reclaimable bytes first
    QList<DuplicateSkippedFile> skippedFiles;  // unique by id, ordered by path
    qsizetype filesInspected = 0;              // regular files counted, second names included
    qint64 bytesHashed = 0;                    // size of the copies hashed and confirmed

    // Files over all groups, kept copies included.
    qsizetype duplicateFileCount() const;
    // Over all groups, (files - 1) × the size of the group's first file.
    qint64 reclaimableSize() const;

    friend bool operator==(const DuplicateScanResult&, const DuplicateScanResult&) = default;
};

// One report of a running scan.
struct DuplicateScanProgress {
    enum class Phase { discovering, hashing };

    Phase phase = Phase::discovering;
    qsizetype filesInspected = 0;
    qsizetype filesToHash = 0;   // 0 while discovering
    qsizetype filesHashed = 0;   // processed, whatever the outcome; 0 while discovering
    qint64 bytesHashed = 0;      // 0 while discovering
    std::optional<QString> currentURL;

    static QString rawValue(Phase phase);
    static std::optional<Phase> phaseFromRawValue(const QString& raw);

    friend bool operator==(const DuplicateScanProgress&, const DuplicateScanProgress&) = default;
};

// The finder's errors. Each names the folder or file concerned by its path.
struct DuplicateFinderError {
    enum class Kind { invalidFolder, invalidSelection, keeperChanged, fileChanged, contentChanged };

    Kind kind = Kind::invalidFolder;
    QString path;

    static DuplicateFinderError invalidFolder(const QString& path) { return {Kind::invalidFolder, path}; }
    static DuplicateFinderError invalidSelection(const QString& path) { return {Kind::invalidSelection, path}; }
    static DuplicateFinderError keeperChanged(const QString& path) { return {Kind::keeperChanged, path}; }
    static DuplicateFinderError fileChanged(const QString& path) { return {Kind::fileChanged, path}; }
    static DuplicateFinderError contentChanged(const QString& path) { return {Kind::contentChanged, path}; }

    // The case's message in the interface language, the path directly behind it.
    QString errorDescription() const;

    friend bool operator==(const DuplicateFinderError&, const DuplicateFinderError&) = default;
};

// One selected copy that was not moved.
struct DuplicateTrashFailure {
    QString url;
    QString message;  // the description of the error that stopped it

    friend bool operator==(const DuplicateTrashFailure&, const DuplicateTrashFailure&) = default;
};

size_t qHash(const DuplicateTrashFailure& failure, size_t seed = 0);

// What one move of a group's selected copies did: every selected copy that
// was handled is in one of the two lists, in the group's order.
struct DuplicateTrashReport {
    QList<DuplicateFile> movedFiles;
    QList<DuplicateTrashFailure> failures;

    friend bool operator==(const DuplicateTrashReport&, const DuplicateTrashReport&) = default;
};
