#include "services/StorageExplorer/StorageExplorer.h"

#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/Packages.h"
#include "models/NameOrder.h"
#include "platform/Paths.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using DirectoryWalker::Entry;
using DirectoryWalker::EntryKind;

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A set of file identities in one flat table (open addressing, linear
// probing): a scan adds one identity per file, so it allocates nothing per
// file. The identity of all zeros, which marks a free slot, is kept aside.
class FileIdentitySet {
public:
    // True when `identity` was not in the set yet.
    bool insert(const FileIdentity& identity)
    {
        if (identity == FileIdentity{}) {
            const bool fresh = !hasZero_;
            hasZero_ = true;
            return fresh;
        }
        if ((size_ + 1) * 2 > slots_.size())
            grow();
        if (!place(identity))
            return false;
        ++size_;
        return true;
    }

private:
    static size_t slotOf(const FileIdentity& identity)
    {
        quint64 x = identity.inode * 0x9E3779B97F4A7C15ull ^ (identity.device + 0x632BE59BD9B4E019ull);
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 32;
        return size_t(x);
    }

    bool place(const FileIdentity& identity)
    {
        const size_t mask = slots_.size() - 1;
        for (size_t i = slotOf(identity) & mask;; i = (i + 1) & mask) {
            FileIdentity& slot = slots_[i];
            if (slot == FileIdentity{}) {
                slot = identity;
                return true;
            }
            if (slot == identity)
                return false;
        }
    }

    void grow()
    {
        std::vector<FileIdentity> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, old.size() * 2), FileIdentity{});
        for (const FileIdentity& identity : old) {
            if (!(identity == FileIdentity{}))
                place(identity);
        }
    }

    std::vector<FileIdentity> slots_;
    size_t size_ = 0;
    bool hasZero_ = false;
};

// A direct child of the scanned folder, as its listing gave it.
struct Child {
    QString name;
    QString path;
    EntryKind kind = EntryKind::other;
    bool readable = true;
    bool package = false;
    qint64 allocatedSize = 0;
    FileIdentity identity;
    quint64 linkCount = 1;
    DirectoryWalker::Mount mount;
};

// One regular file met below a child: its identity and its blocks.
struct FileRecord {
    FileIdentity identity;
    qint64 bytes = 0;
};

// What one child adds, gathered from the walks of its parts.
struct ChildSums {
    std::optional<StorageEntry::Kind> kind;
    qint64 folderBytes = 0;
    qint64 folders = 0;
    qint64 inaccessible = 0;
    qint64 skipped = 0;
    std::vector<FileRecord> files;  // every regular file, in no particular order
};

// A folder whose contents one thread walks, for the child it lies in.
struct Part {
    size_t child = 0;
    QString path;
    QList<QPair<quint64, quint64>> ancestors;  // the folders above it, from the scanned folder down
};

// Measures the children side by side. While a thread waits, a busy thread
// hands it the folder nearest the top of its part that it has not entered
// yet, at any depth. Each part counts its
// folders and gathers its files; the files are counted afterwards, child by
// child in name order, so that a file with several names counts under the
// first child in name order, exactly as a walk of one child after the other
// would count it. Progress counts folders and files with a single name as
// they are met and the others once they are counted, so it never goes back.
class Measuring {
public:
    Measuring(QString root, DirectoryWalker::Mount mount, const QList<Child>& children,
              const StorageExplorer::ProgressHandler& progress, const CancelToken& cancel, qint64 skipped)
        : root_(std::move(root)), mount_(mount), children_(children), sums_(size_t(children.size())),
          progress_(progress), cancel_(cancel), skippedBeside_(skipped)
    {
        skipped_ = skipped;
    }

    // Returns the entries in name order of the children; empty when cancelled.
    QList<StorageEntry> run(const QPair<quint64, quint64>& rootIdentity)
    {
        for (size_t i = 0; i < size_t(children_.size()); ++i)
            takeChild(i, rootIdentity);
        queued_.store(int(queue_.size()), std::memory_order_relaxed);
        const int threads = std::max(1, std::min(DirectoryWalker::availableProcessors(), 8));
        std::vector<std::thread> helpers;
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back([this] { work(); });
        work();
        for (std::thread& helper : helpers)
            helper.join();
        if (cancel_.isCancelled())
            return {};
        return merge();
    }

    StorageScanProgress finalReport() const
    {
        StorageScanProgress report;
        report.rootPath = root_;
        report.currentPath = root_;
        report.allocatedSize = totals.bytes;
        report.scannedItemCount = totals.files + totals.folders;
        report.inaccessibleCount = totals.inaccessible;
        report.skippedCount = totals.skipped;
        return report;
    }

    // The whole scan's figures, once `run` has returned.
    struct Totals {
        qint64 bytes = 0;
        qint64 files = 0;
        qint64 folders = 0;
        qint64 inaccessible = 0;
        qint64 skipped = 0;
    } totals;

private:
    // The child itself, before anything below it.
    void takeChild(size_t index, const QPair<quint64, quint64>& rootIdentity)
    {
        const Child& child = children_[qsizetype(index)];
        ChildSums& sums = sums_[index];
        if (!child.readable) {
            ++sums.inaccessible;
            inaccessible_.fetch_add(1, std::memory_order_relaxed);
        } else if (child.kind == EntryKind::symbolicLink) {
            ++sums.skipped;
            skipped_.fetch_add(1, std::memory_order_relaxed);
        } else if (child.kind == EntryKind::directory) {
            sums.kind = child.package ? StorageEntry::Kind::package : StorageEntry::Kind::directory;
            sums.folderBytes += child.allocatedSize;
            ++sums.folders;
            met(child.allocatedSize, child.path);
            if (child.mount.sameAs(mount_)) {
                queue_.push_back(Part{index, child.path, {rootIdentity}});
            } else {
                // Another file system, or a bind mount: counted, not entered.
                ++sums.skipped;
                skipped_.fetch_add(1, std::memory_order_relaxed);
            }
        } else if (child.kind == EntryKind::regularFile) {
            sums.kind = StorageEntry::Kind::file;
            sums.files.push_back(FileRecord{child.identity, child.allocatedSize});
            if (child.linkCount <= 1)
                met(child.allocatedSize, child.path);
        } else {
            ++sums.skipped;
            skipped_.fetch_add(1, std::memory_order_relaxed);
        }
    }

    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!queue_.empty() && !cancel_.isCancelled()) {
                Part part = std::move(queue_.front());
                queue_.pop_front();
                queued_.store(int(queue_.size()), std::memory_order_relaxed);
                ++busy_;
                lock.unlock();
                walk(part);
                lock.lock();
                // Waiting threads need a wake-up only when the last part is
                // done: a new part wakes one of them itself.
                if (--busy_ == 0 && queue_.empty())
                    changed_.notify_all();
                continue;
            }
            if (busy_ == 0 || cancel_.isCancelled()) {
                changed_.notify_all();
                return;
            }
            ++waiting_;
            changed_.wait(lock, [&] { return !queue_.empty() || busy_ == 0 || cancel_.isCancelled(); });
            --waiting_;
        }
    }

    void walk(const Part& part)
    {
        ChildSums local;
        FileIdentitySet seen;

        DirectoryWalker::VisitOptions options;
        options.skipHidden = false;
        options.enterPackages = true;
        options.readAttributes = true;
        options.cancel = cancel_;
        options.ancestors = part.ancestors;
        options.top = mount_;
        options.problem = [&](const Entry&, DirectoryWalker::Problem problem) {
            if (problem == DirectoryWalker::Problem::unreadable) {
                ++local.inaccessible;
                inaccessible_.fetch_add(1, std::memory_order_relaxed);
            } else {
                // Not entered: on another mount, or one of its own ancestors.
                ++local.skipped;
                skipped_.fetch_add(1, std::memory_order_relaxed);
            }
        };
        // More threads wait than parts are queued: one gets the folder
        // nearest the top of this part that is still to be walked (the
        // walker checks its mount and its ancestors first).
        options.wantsWork = [this] {
            return waiting_.load(std::memory_order_relaxed) > queued_.load(std::memory_order_relaxed);
        };
        options.handOff = [&](const Entry& entry, const QList<QPair<quint64, quint64>>& ancestors) {
            if (const auto path = entry.path()) {
                std::lock_guard lock(mutex_);
                queue_.push_back(Part{part.child, *path, ancestors});
                queued_.store(int(queue_.size()), std::memory_order_relaxed);
                changed_.notify_one();
            }
        };
        const bool listed = DirectoryWalker::visit(part.path, options, [&](const Entry& entry) {
            switch (entry.kind()) {
            case EntryKind::symbolicLink:
            case EntryKind::other:
                ++local.skipped;
                skipped_.fetch_add(1, std::memory_order_relaxed);
                return DirectoryWalker::Visit::proceed;
            case EntryKind::regularFile: {
                const FileIdentity identity{entry.device(), entry.inode()};
                if (!seen.insert(identity)) {
                    ++local.skipped;
                    skipped_.fetch_add(1, std::memory_order_relaxed);
                    return DirectoryWalker::Visit::proceed;
                }
                local.files.push_back(FileRecord{identity, entry.allocatedSize()});
                if (entry.linkCount() <= 1)
                    met(entry.allocatedSize(), entry);
                return DirectoryWalker::Visit::proceed;
            }
            case EntryKind::directory:
                break;
            }
            local.folderBytes += entry.allocatedSize();
            ++local.folders;
            met(entry.allocatedSize(), entry);
            return DirectoryWalker::Visit::proceed;
        });
        if (!listed && !cancel_.isCancelled()) {
            // The folder itself stays counted.
            ++local.inaccessible;
            inaccessible_.fetch_add(1, std::memory_order_relaxed);
        }

        std::lock_guard lock(mutex_);
        ChildSums& sums = sums_[part.child];
        sums.folderBytes += local.folderBytes;
        sums.folders += local.folders;
        sums.inaccessible += local.inaccessible;
        sums.skipped += local.skipped;
        sums.files.insert(sums.files.end(), local.files.begin(), local.files.end());
    }

    // A folder or a file with a single name was counted: progress may go out.
    void met(qint64 bytes, const QString& path) { met(bytes, [&] { return path; }); }
    void met(qint64 bytes, const Entry& entry)
    {
        met(bytes, [&] { return entry.path().value_or(root_); });
    }
    template <typename PathOf>
    void met(qint64 bytes, PathOf&& pathOf)
    {
        bytes_.fetch_add(bytes, std::memory_order_relaxed);
        const qint64 n = counted_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (!progress_ || n % StorageExplorer::progressInterval != 0)
            return;
        std::lock_guard lock(progressMutex_);
        if (n <= lastReported_)
            return;
        lastReported_ = n;
        StorageScanProgress report;
        report.rootPath = root_;
        report.currentPath = pathOf();
        report.allocatedSize = bytes_.load(std::memory_order_relaxed);
        report.scannedItemCount = n;
        report.inaccessibleCount = inaccessible_.load(std::memory_order_relaxed);
        report.skippedCount = skipped_.load(std::memory_order_relaxed);
        progress_(report);
    }

    // Counts the files child by child in name order and makes the entries.
    QList<StorageEntry> merge()
    {
        FileIdentitySet counted;
        QList<StorageEntry> entries;
        totals.skipped = skippedBeside_;
        for (size_t i = 0; i < sums_.size(); ++i) {
            ChildSums& sums = sums_[i];
            qint64 bytes = sums.folderBytes;
            qint64 files = 0;
            qint64 skipped = sums.skipped;
            for (const FileRecord& file : sums.files) {
                if (counted.insert(file.identity)) {
                    bytes += file.bytes;
                    ++files;
                } else {
                    ++skipped;
                }
            }
            totals.bytes += bytes;
            totals.files += files;
            totals.folders += sums.folders;
            totals.inaccessible += sums.inaccessible;
            totals.skipped += skipped;
            if (!sums.kind || files + sums.folders == 0)
                continue;
            StorageEntry entry;
            entry.path = children_[qsizetype(i)].path;
            entry.kind = *sums.kind;
            entry.allocatedSize = bytes;
            entry.fileCount = files;
            entry.directoryCount = sums.folders;
            entry.inaccessibleCount = sums.inaccessible;
            entry.skippedCount = skipped;
            entries.append(std::move(entry));
        }
        return entries;
    }

    const QString root_;
    const DirectoryWalker::Mount mount_;
    const QList<Child>& children_;
    std::vector<ChildSums> sums_;
    const StorageExplorer::ProgressHandler& progress_;
    CancelToken cancel_;
    const qint64 skippedBeside_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Part> queue_;
    int busy_ = 0;
    std::atomic<int> waiting_{0};
    std::atomic<int> queued_{0};  // parts in the queue, for threads that look without the lock

    std::atomic<qint64> bytes_{0};
    std::atomic<qint64> counted_{0};
    std::atomic<qint64> inaccessible_{0};
    std::atomic<qint64> skipped_{0};
    std::mutex progressMutex_;
    qint64 lastReported_ = 0;
};

}  // namespace

StorageExplorer::StorageExplorer()
    : executor_(QStringLiteral("StorageExplorer"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
}

QFuture<StorageExplorer::Outcome> StorageExplorer::scan(const QString& folder, ProgressHandler progress)
{
    return executor_.run([folder, progress = std::move(progress)](const CancelToken& cancel) {
        return measure(folder, progress, cancel);
    });
}

StorageExplorer::Outcome StorageExplorer::measure(const QString& folder, const ProgressHandler& progress,
                                                  const CancelToken& cancel)
{
    if (cancel.isCancelled())
        return StorageScanResult{};
    const QString root = Paths::standardize(folder);
    const auto failure = [&](StorageExplorerError::Kind kind) { return StorageExplorerError{kind, root}; };

    struct stat st;
    if (root.isEmpty() || ::lstat(QFile::encodeName(root).constData(), &st) != 0)
        return failure(StorageExplorerError::Kind::unavailable);
    if (S_ISLNK(st.st_mode))
        return failure(StorageExplorerError::Kind::symbolicLink);
    if (Packages::isPackage(root))
        return failure(StorageExplorerError::Kind::package);
    if (!S_ISDIR(st.st_mode))
        return failure(StorageExplorerError::Kind::notDirectory);

    // The direct children, one level deep, hidden ones included.
    QList<Child> children;
    qint64 unnamed = 0;  // children whose name is not text: no entry, skipped
    DirectoryWalker::VisitOptions listing;
    listing.skipHidden = false;
    listing.readAttributes = true;
    listing.cancel = cancel;
    listing.problem = [&](const Entry& entry, DirectoryWalker::Problem) {
        if (entry.depth() != 1)
            return;
        if (const auto path = entry.path()) {
            Child child;
            child.path = *path;
            child.name = StorageEntry{*path}.name();
            child.readable = false;
            children.append(child);
        } else {
            ++unnamed;
        }
    };
    const bool listed = DirectoryWalker::visit(root, listing, [&](const Entry& entry) {
        const auto path = entry.path();
        if (!path) {
            ++unnamed;
            return DirectoryWalker::Visit::skipDescendants;
        }
        Child child;
        child.path = *path;
        child.name = StorageEntry{*path}.name();
        child.kind = entry.kind();
        child.package = entry.isPackage();
        child.allocatedSize = entry.allocatedSize();
        child.identity = FileIdentity{entry.device(), entry.inode()};
        child.linkCount = entry.linkCount();
        child.mount = entry.mount();
        children.append(child);
        return DirectoryWalker::Visit::skipDescendants;
    });
    if (cancel.isCancelled())
        return StorageScanResult{};
    if (!listed)
        return failure(StorageExplorerError::Kind::unavailable);
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return NameOrder::compare(a.name, b.name) < 0; });

    // Folders on another mount than the scanned one are not entered.
    const DirectoryWalker::Mount mount =
        DirectoryWalker::mountOf(root).value_or(DirectoryWalker::Mount{quint64(st.st_dev), std::nullopt});
    Measuring measuring(root, mount, children, progress, cancel, unnamed);
    QList<StorageEntry> entries = measuring.run({quint64(st.st_dev), quint64(st.st_ino)});
    if (cancel.isCancelled())
        return StorageScanResult{};
    std::stable_sort(entries.begin(), entries.end(), [](const StorageEntry& a, const StorageEntry& b) {
        if (a.allocatedSize != b.allocatedSize)
            return a.allocatedSize > b.allocatedSize;
        return NameOrder::compare(a.name(), b.name()) < 0;
    });

    StorageScanResult result;
    result.rootPath = root;
    result.entries = std::move(entries);
    result.totalAllocatedSize = measuring.totals.bytes;
    result.fileCount = measuring.totals.files;
    result.directoryCount = measuring.totals.folders;
    result.inaccessibleCount = measuring.totals.inaccessible;
    result.skippedCount = measuring.totals.skipped;
    if (progress)
        progress(measuring.finalReport());
    return result;
}
