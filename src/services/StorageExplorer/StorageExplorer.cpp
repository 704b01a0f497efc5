#include "services/StorageExplorer/StorageExplorer.h"

#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/Packages.h"
#include "models/NameOrder.h"
#include "platform/Paths.h"

#include <QFile>

#include <algorithm>
#include <unordered_set>

#include <sys/stat.h>

namespace {

using DirectoryWalker::Entry;
using DirectoryWalker::EntryKind;

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    size_t operator()(const FileIdentity& identity) const noexcept
    {
        return std::hash<quint64>()(identity.inode * 0x9E3779B97F4A7C15ull ^ identity.device);
    }
};

// The running totals of one scan, shared by the walks of all children.
struct ScanContext {
    qint64 allocatedSize = 0;
    qint64 files = 0;
    qint64 folders = 0;
    qint64 inaccessible = 0;
    qint64 skipped = 0;
    std::unordered_set<FileIdentity, FileIdentityHash> counted;
};

// A child's own sums.
struct Sums {
    qint64 allocatedSize = 0;
    qint64 files = 0;
    qint64 folders = 0;
    qint64 inaccessible = 0;
    qint64 skipped = 0;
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
};

class Measuring {
public:
    Measuring(QString root, const StorageExplorer::ProgressHandler& progress, const CancelToken& cancel,
              qint64 skipped)
        : root_(std::move(root)), progress_(progress), cancel_(cancel)
    {
        context_.skipped = skipped;
    }

    void countFile(const FileIdentity& identity, qint64 bytes, Sums& sums)
    {
        if (context_.counted.insert(identity).second) {
            sums.allocatedSize += bytes;
            context_.allocatedSize += bytes;
            ++sums.files;
            ++context_.files;
        } else {
            skip(sums);
        }
    }

    void countFolder(qint64 bytes, Sums& sums)
    {
        sums.allocatedSize += bytes;
        context_.allocatedSize += bytes;
        ++sums.folders;
        ++context_.folders;
    }

    void skip(Sums& sums)
    {
        ++sums.skipped;
        ++context_.skipped;
    }

    void inaccessible(Sums& sums)
    {
        ++sums.inaccessible;
        ++context_.inaccessible;
    }

    // After every item that reached a counting step.
    template <typename PathOf>
    void maybeReport(PathOf&& currentPath)
    {
        const qint64 n = context_.files + context_.folders;
        if (progress_ && n >= 1 && n % StorageExplorer::progressInterval == 0)
            progress_(snapshot(currentPath()));
    }

    StorageScanProgress snapshot(const QString& currentPath) const
    {
        StorageScanProgress report;
        report.rootPath = root_;
        report.currentPath = currentPath;
        report.allocatedSize = context_.allocatedSize;
        report.scannedItemCount = context_.files + context_.folders;
        report.inaccessibleCount = context_.inaccessible;
        report.skippedCount = context_.skipped;
        return report;
    }

    // Measures one direct child; absent when it gives no entry.
    std::optional<StorageEntry> measure(const Child& child)
    {
        Sums sums;
        std::optional<StorageEntry::Kind> kind;
        if (!child.readable) {
            inaccessible(sums);
        } else if (child.kind == EntryKind::symbolicLink) {
            skip(sums);
        } else if (child.kind == EntryKind::directory) {
            kind = child.package ? StorageEntry::Kind::package : StorageEntry::Kind::directory;
            countFolder(child.allocatedSize, sums);
            maybeReport([&] { return child.path; });
            walkBelow(child, sums);
        } else if (child.kind == EntryKind::regularFile) {
            kind = StorageEntry::Kind::file;
            countFile(child.identity, child.allocatedSize, sums);
            maybeReport([&] { return child.path; });
        } else {
            skip(sums);
            maybeReport([&] { return child.path; });
        }
        if (!kind || sums.files + sums.folders == 0)
            return std::nullopt;
        StorageEntry entry;
        entry.path = child.path;
        entry.kind = *kind;
        entry.allocatedSize = sums.allocatedSize;
        entry.fileCount = sums.files;
        entry.directoryCount = sums.folders;
        entry.inaccessibleCount = sums.inaccessible;
        entry.skippedCount = sums.skipped;
        return entry;
    }

    const ScanContext& context() const { return context_; }

private:
    void walkBelow(const Child& child, Sums& sums)
    {
        DirectoryWalker::VisitOptions options;
        options.skipHidden = false;
        options.enterPackages = true;
        options.readAttributes = true;
        options.cancel = cancel_;
        options.problem = [&](const Entry&, DirectoryWalker::Problem problem) {
            if (problem == DirectoryWalker::Problem::repeatedFolder)
                skip(sums);
            else
                inaccessible(sums);
        };
        const bool listed = DirectoryWalker::visit(child.path, options, [&](const Entry& entry) {
            const auto pathOf = [&] { return entry.path().value_or(child.path); };
            switch (entry.kind()) {
            case EntryKind::symbolicLink:
                skip(sums);
                return DirectoryWalker::Visit::proceed;
            case EntryKind::directory:
                countFolder(entry.allocatedSize(), sums);
                break;
            case EntryKind::regularFile:
                countFile(FileIdentity{entry.device(), entry.inode()}, entry.allocatedSize(), sums);
                break;
            case EntryKind::other:
                skip(sums);
                break;
            }
            maybeReport(pathOf);
            return DirectoryWalker::Visit::proceed;
        });
        if (!listed && !cancel_.isCancelled())
            inaccessible(sums);  // the folder itself stays counted
    }

    QString root_;
    const StorageExplorer::ProgressHandler& progress_;
    CancelToken cancel_;
    ScanContext context_;
};

}  // namespace

StorageExplorer::StorageExplorer() : executor_(QStringLiteral("StorageExplorer")) {}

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
        children.append(child);
        return DirectoryWalker::Visit::skipDescendants;
    });
    if (cancel.isCancelled())
        return StorageScanResult{};
    if (!listed)
        return failure(StorageExplorerError::Kind::unavailable);
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return NameOrder::compare(a.name, b.name) < 0; });

    Measuring measuring(root, progress, cancel, unnamed);
    QList<StorageEntry> entries;
    for (const Child& child : children) {
        if (cancel.isCancelled())
            return StorageScanResult{};
        if (auto entry = measuring.measure(child))
            entries.append(std::move(*entry));
        if (cancel.isCancelled())
            return StorageScanResult{};
    }
    std::stable_sort(entries.begin(), entries.end(), [](const StorageEntry& a, const StorageEntry& b) {
        if (a.allocatedSize != b.allocatedSize)
            return a.allocatedSize > b.allocatedSize;
        return NameOrder::compare(a.name(), b.name()) < 0;
    });

    const ScanContext& context = measuring.context();
    StorageScanResult result;
    result.rootPath = root;
    result.entries = std::move(entries);
    result.totalAllocatedSize = context.allocatedSize;
    result.fileCount = context.files;
    result.directoryCount = context.folders;
    result.inaccessibleCount = context.inaccessible;
    result.skippedCount = context.skipped;
    if (progress)
        progress(measuring.snapshot(root));
    return result;
}
