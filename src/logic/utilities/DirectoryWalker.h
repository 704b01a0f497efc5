#pragma once

#include "platform/CancelToken.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PathReporter;
struct statx;

// The one walk over folder trees that every size measurement uses: scan
// sizes, item sizes, large files, the space explorer and developer cleanup.
//
// It works on open folder descriptors: folders are listed in large batches,
// an entry's type comes from the listing, and only regular files (and
// entries whose type the listing leaves open) are asked for their
// attributes. A symbolic link below the root is never followed (the root
// itself may be one); folders that vanish or cannot be read while the walk
// runs are passed over. A folder on another mount than the one the walk
// began in (another file system, or a bind mount, also of a folder of the
// same file system) is never entered, nor is a folder whose device and inode
// are already on its own ancestor chain, so no walk goes round in circles or
// counts what the removal would refuse. Hard links are counted once per link.
// Names that are not valid UTF-8 are measured like any other.
//
// `measure` and `measureEach` add up sizes and may spread independent
// subfolders over several threads (a process-wide pool of walk threads; the
// calling thread works too and never waits for work that has not started).
// `visit` is sequential: it calls a visitor for every entry in listing
// order, depth first, and lets it decide per folder whether to go below; it
// can hand folders to a caller that shares the work out itself.
namespace DirectoryWalker {

// How a regular file counts.
enum class SizeRule {
    // Blocks allocated on disk; the logical length where the file system
    // reports no block count.
    allocated,
    // The logical length.
    logical,
};

struct Options {
    // Entries whose name begins with "." are neither counted nor entered.
    bool skipHidden = true;
    // Packages (see Packages) are entered and counted like other folders.
    bool enterPackages = true;
    SizeRule sizeRule = SizeRule::allocated;
    // Read before every entry; once it reports true the walk ends with what
    // it has counted.
    CancelToken cancel;
    // Offered the path of every entry that the walk looks at (hidden entries
    // it skips are not offered). Paths are built only for reports that go out.
    PathReporter* reporter = nullptr;
    // Threads that may work on one call, the calling thread included; 0 means
    // one per processor available to the process.
    int maxThreads = 0;
    // Read the modification and status change times of every entry met
    // (folders, links, sockets and pipes too) into `Measurement::latestChange`.
    // An entry whose attributes cannot be read then counts as unreadable.
    bool readChangeTimes = false;
};

struct Measurement {
    qint64 bytes = 0;       // summed over the regular files below the root
    qint64 files = 0;       // regular files counted
    qint64 folders = 0;     // folders entered, the root included
    qint64 unreadable = 0;  // folders below the root that could not be opened or listed
    qint64 socketsAndPipes = 0;  // sockets and named pipes met (hidden ones only when not skipped)
    qint64 repeatedFolders = 0;  // folders not entered: already on their own ancestor chain
    qint64 otherMounts = 0;      // folders not entered: on another mount than the root
    bool opened = false;    // the root could be opened as a folder
    bool cancelled = false; // the walk ended early; the counts are partial
    // With `Options::readChangeTimes`: the latest modification or status
    // change of any entry below the root (not the root itself), in
    // nanoseconds since the epoch; absent when none was met.
    std::optional<qint64> latestChange;
};

// Measures the tree below `root`. A root that is not a folder (or does not
// exist) measures 0 with `opened` false.
Measurement measure(const QString& root, const Options& options = {});

// Measures several trees in one pass over the walk threads; results in the
// order of `roots`. After a cancellation, roots not yet started measure 0.
QList<Measurement> measureEach(const QStringList& roots, const Options& options = {});

enum class EntryKind { regularFile, directory, symbolicLink, other };

// The mount an item lies on: its mount ID where the system reports one, and
// its device.
struct Mount {
    quint64 device = 0;
    std::optional<quint64> id;
    // The same mount: equal mount IDs where both are known, else equal devices.
    bool sameAs(const Mount& other) const;
};

// The mount of `path` (links followed); absent when it cannot be examined.
std::optional<Mount> mountOf(const QString& path);

// One entry met by `visit`. Valid only during the visitor call.
class Entry {
public:
    // The name as stored on disk.
    QByteArrayView name() const { return name_; }
    // 1 for the root's children.
    int depth() const { return depth_; }
    EntryKind kind() const { return kind_; }
    bool isRegularFile() const { return kind_ == EntryKind::regularFile; }
    bool isDirectory() const { return kind_ == EntryKind::directory; }
    // A folder whose name has a package extension.
    bool isPackage() const;

    // Filled when the walk reads attributes (VisitOptions::readAttributes).
    bool hasAttributes() const { return hasAttributes_; }
    qint64 logicalSize() const { return logicalSize_; }
    qint64 allocatedSize() const { return allocatedSize_; }
    // The content modification date, when the file system reports one.
    std::optional<QDateTime> modificationDate() const;
    // The same time as whole seconds since the epoch and the nanoseconds
    // within that second (0 to 999,999,999).
    qint64 modifiedSeconds() const;
    qint64 modifiedNanosecondsOfSecond() const;
    // The entry's own device and inode and its number of names.
    quint64 device() const { return device_; }
    quint64 inode() const { return inode_; }
    quint64 linkCount() const { return linkCount_; }
    // The mount the entry lies on (a folder that is a mount point: the
    // mounted one).
    const Mount& mount() const { return mount_; }
    // For an entry reported as `Problem::unreadable`: the errno of the
    // failed read, open or listing.
    int error() const { return error_; }

    // The full path, built on request; absent when a component of it is
    // not valid UTF-8 and so cannot be addressed as text.
    std::optional<QString> path() const;

private:
    friend class Visiting;
    QByteArrayView name_;
    const std::string* folderPath_ = nullptr;
    size_t folderPathLength_ = 0;
    int depth_ = 0;
    EntryKind kind_ = EntryKind::other;
    bool hasAttributes_ = false;
    qint64 logicalSize_ = 0;
    qint64 allocatedSize_ = 0;
    qint64 modifiedNanoseconds_ = 0;
    bool hasModified_ = false;
    quint64 device_ = 0;
    quint64 inode_ = 0;
    quint64 linkCount_ = 0;
    Mount mount_;
    int error_ = 0;
};

enum class Visit {
    proceed,          // go on; a folder is entered
    skipDescendants,  // go on without entering this folder
    stop,             // end the walk
};

// Why `visit` passes over an entry it was offered or was about to offer.
enum class Problem {
    // Its attributes could not be read (it vanished or cannot be examined),
    // or it is a folder that could not be opened or listed. An entry whose
    // attributes failed has kind `other` and no attributes.
    unreadable,
    // A folder already on its own ancestor chain: visited, not entered.
    repeatedFolder,
    // A folder on another mount than the one the walk began in: visited,
    // not entered.
    otherMount,
};

struct VisitOptions {
    bool skipHidden = true;
    // When false, packages are still visited but never entered.
    bool enterPackages = true;
    // Read size and dates of every entry (one attribute read per entry).
    bool readAttributes = true;
    CancelToken cancel;
    // Told of every entry passed over, on the walking thread.
    std::function<void(const Entry&, Problem)> problem;
    // The (device, inode) pairs of the folders above the root, when the walk
    // continues one that began higher up: none of them is entered again.
    QList<QPair<quint64, quint64>> ancestors;
    // The mount where such a walk began; absent: the root's own. Folders on
    // any other mount are not entered.
    std::optional<Mount> top;
    // Sharing the walk with other threads. When both are set and `wantsWork`
    // (asked between entries, so it must be cheap) answers true, the folder
    // listed nearest the root and not visited yet is visited next, and when
    // the visitor answers `proceed` it is given to `handOff` with the
    // (device, inode) pairs of the folders above it instead of being entered
    // here. Such folders are visited out of listing order.
    std::function<bool()> wantsWork;
    std::function<void(const Entry&, const QList<QPair<quint64, quint64>>& ancestors)> handOff;
};

using Visitor = std::function<Visit(const Entry&)>;

// Walks below `root` (not visiting the root itself), calling `visitor` per
// entry in listing order, depth first. Returns false when the root could not
// be opened as a folder or listed.
bool visit(const QString& root, const VisitOptions& options, const Visitor& visitor);

// What one file adds under `rule`, from its attributes.
qint64 fileBytes(const struct statx& attributes, SizeRule rule);

// Processors available to this process (its affinity mask), at least 1.
int availableProcessors();

}  // namespace DirectoryWalker
