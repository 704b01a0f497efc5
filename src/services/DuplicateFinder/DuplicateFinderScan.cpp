#include "services/DuplicateFinder/DuplicateFinder.h"

#include "logic/utilities/DirectoryWalker.h"
#include "models/Localizable.h"
#include "models/NameOrder.h"
#include "platform/CloudDrive.h"
#include "platform/FileError.h"
#include "platform/Paths.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// A regular file found during discovery, waiting to be hashed.
struct Candidate {
    QString url;
    DuplicateFileIdentity identity;
    std::optional<QDateTime> modifiedAt;
};

// What hashing one candidate came to.
struct Processed {
    enum class Outcome { hashed, unreadable, changed, cancelled };
    Outcome outcome = Outcome::cancelled;
    QString digest;  // hashed
    QString error;   // unreadable
};

Processed process(const Candidate& candidate, const CancelToken& cancel)
{
    const DuplicateFinder::HashResult hash = DuplicateFinder::hashFile(candidate.url, cancel);
    if (hash.cancelled)
        return {Processed::Outcome::cancelled, {}, {}};
    if (hash.error)
        return {Processed::Outcome::unreadable, {}, *hash.error};
    const auto after = DuplicateFinder::identity(candidate.url);
    if (!after || *after != candidate.identity)
        return {Processed::Outcome::changed, {}, {}};
    return {Processed::Outcome::hashed, hash.digest, {}};
}

struct DigestKey {
    qint64 size = 0;
    QString digest;
    friend bool operator==(const DigestKey&, const DigestKey&) = default;
};

size_t qHash(const DigestKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.size, key.digest);
}

int compareDates(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    return *a < *b ? -1 : 1;
}

bool hasICloudExtension(QByteArrayView name)
{
    static constexpr QByteArrayView suffix(".icloud");
    if (name.size() <= suffix.size())
        return false;
    // The extension is what follows the last dot of a name that does not begin with it.
    const QByteArrayView tail = name.last(suffix.size());
    return tail.compare(suffix, Qt::CaseInsensitive) == 0;
}

QString errorText(int error, const QString& path)
{
    return FileError::fromErrno(error, FileError::Operation::read, path).description;
}

// Hashes candidates in order on several threads. Each candidate is claimed
// once, by the next free worker; results are collected by index.
class ParallelHasher {
public:
    ParallelHasher(const std::vector<Candidate>& candidates, const CancelToken& cancel, int threads)
        : candidates_(candidates),
          results_(candidates.size()),
          cancel_(cancel.combinedWith(CancelToken([this] { return abandoned_.load(); })))
    {
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back([this] { work(); });
    }

    ~ParallelHasher()
    {
        abandoned_ = true;
        for (std::thread& worker : workers_)
            worker.join();
    }

    // The result for candidate `index`, waiting until a worker delivers it.
    Processed take(size_t index)
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return results_[index].has_value(); });
        return std::move(*results_[index]);
    }

private:
    void work()
    {
        for (;;) {
            const size_t index = next_.fetch_add(1);
            if (index >= candidates_.size())
                return;
            // After a cancellation every claim is answered at once, so that
            // nobody waits for a result that is never made.
            Processed processed = process(candidates_[index], cancel_);
            {
                std::lock_guard lock(mutex_);
                results_[index] = std::move(processed);
            }
            ready_.notify_all();
        }
    }

    const std::vector<Candidate>& candidates_;
    std::vector<std::optional<Processed>> results_;
    std::atomic<bool> abandoned_{false};
    CancelToken cancel_;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::thread> workers_;
};

int hashThreadsFor(int requested)
{
    if (requested > 0)
        return requested;
    return std::clamp(DirectoryWalker::availableProcessors(), 1, 4);
}

}  // namespace

DuplicateFinder::ScanOutcome DuplicateFinder::scanNow(const QString& requestedFolder, const ProgressHandler& progress,
                                                      const CancelToken& cancel)
{
    // A relative path is taken from the working folder, as a file URL would be.
    const QString folder = Paths::standardize(QDir::current().absoluteFilePath(requestedFolder));
    if (!identity(folder) || !isDirectory(folder) || isSymbolicLink(folder) || isPackage(folder) ||
        isCloudPlaceholder(folder))
        return DuplicateFinderError::invalidFolder(folder);

    const auto report = [&](const DuplicateScanProgress& value) {
        if (progress)
            progress(value);
    };

    // ---- discovery
    QHash<qint64, std::vector<Candidate>> buckets;
    QHash<DuplicatePhysicalFileID, QString> firstNames;
    QList<DuplicateSkippedFile> skipped;
    qsizetype inspected = 0;
    bool cancelled = false;

    DirectoryWalker::VisitOptions options;
    options.skipHidden = false;
    options.enterPackages = false;
    options.readAttributes = true;
    // What the walk cannot read is listed; a folder that is its own
    // ancestor (a bind mount inside the tree) is simply not entered again.
    options.problem = [&](const DirectoryWalker::Entry& entry, DirectoryWalker::Problem problem) {
        if (problem != DirectoryWalker::Problem::unreadable)
            return;
        if (const std::optional<QString> path = entry.path())
            skipped.append({*path, DuplicateSkipReason::inaccessible, errorText(entry.error(), *path)});
    };
    const bool opened = DirectoryWalker::visit(folder, options, [&](const DirectoryWalker::Entry& entry) {
        if (cancel.isCancelled()) {
            cancelled = true;
            return DirectoryWalker::Visit::stop;
        }
        std::optional<QString> path = entry.path();
        if (!path)
            return DirectoryWalker::Visit::skipDescendants;  // cannot be addressed as text
        const QString url = *path;
        if (entry.kind() == DirectoryWalker::EntryKind::symbolicLink) {
            skipped.append({url, DuplicateSkipReason::symbolicLink, std::nullopt});
            return DirectoryWalker::Visit::skipDescendants;
        }
        if (entry.isPackage()) {
            skipped.append({url, DuplicateSkipReason::package, std::nullopt});
            return DirectoryWalker::Visit::skipDescendants;
        }
        if (hasICloudExtension(entry.name()) || CloudDrive::isUbiquitousItem(url)) {
            skipped.append({url, DuplicateSkipReason::cloudPlaceholder, std::nullopt});
            return DirectoryWalker::Visit::skipDescendants;
        }
        if (!entry.isRegularFile() || !entry.hasAttributes())
            return DirectoryWalker::Visit::proceed;

        ++inspected;
        const DuplicateFileIdentity identity{entry.device(), entry.inode(),           entry.logicalSize(),
                                             entry.modifiedSeconds(), entry.modifiedNanosecondsOfSecond(), 0};
        const DuplicatePhysicalFileID physical{identity.device, identity.inode};
        const auto first = firstNames.constFind(physical);
        if (first != firstNames.constEnd()) {
            skipped.append({url, DuplicateSkipReason::hardLink,
                            Localizable::tr("Shares storage with ") + Paths::lastComponent(*first)});
        } else {
            firstNames.insert(physical, url);
            buckets[identity.size].push_back(Candidate{url, identity, entry.modificationDate()});
        }
        if (inspected == 1 || inspected % 64 == 0) {
            report({DuplicateScanProgress::Phase::discovering, inspected, 0, 0, 0, url});
        }
        return DirectoryWalker::Visit::proceed;
    });
    if (!opened)
        return DuplicateFinderError::invalidFolder(folder);
    if (cancelled || cancel.isCancelled())
        return CancellationError{};
    firstNames.clear();

    // ---- the hashing order: every file that shares its size, by path
    std::vector<Candidate> candidates;
    for (auto bucket = buckets.begin(); bucket != buckets.end(); ++bucket) {
        if (bucket->size() > 1) {
            for (Candidate& candidate : *bucket)
                candidates.push_back(std::move(candidate));
        }
    }
    buckets.clear();
    std::vector<NameOrder::SortKey> keys;
    keys.reserve(candidates.size());
    for (const Candidate& candidate : candidates)
        keys.push_back(NameOrder::sortKey(candidate.url));
    std::vector<size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    {
        std::vector<Candidate> sorted;
        std::vector<NameOrder::SortKey> sortedKeys;
        sorted.reserve(order.size());
        sortedKeys.reserve(order.size());
        for (size_t index : order) {
            sorted.push_back(std::move(candidates[index]));
            sortedKeys.push_back(std::move(keys[index]));
        }
        candidates = std::move(sorted);
        keys = std::move(sortedKeys);
    }
    const qsizetype toHash = qsizetype(candidates.size());
    report({DuplicateScanProgress::Phase::hashing, inspected, toHash, 0, 0,
            candidates.empty() ? std::nullopt : std::optional<QString>(candidates.front().url)});

    // ---- hashing
    QHash<DigestKey, std::vector<size_t>> digests;  // candidate indices, in hashing order
    std::vector<QString> digestOf(candidates.size());
    qint64 bytesHashed = 0;
    const int threads = hashThreadsFor(hashThreads_);
    std::optional<ParallelHasher> hasher;
    if (threads > 1 && candidates.size() > 1)
        hasher.emplace(candidates, cancel, threads);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (cancel.isCancelled())
            return CancellationError{};
        const Candidate& candidate = candidates[i];
        Processed processed;
        if (hasher) {
            processed = hasher->take(i);
            // Hashed ahead of its turn: it counts only while the file is still
            // as found now; otherwise it is read again in its turn, so that
            // the outcome is that of hashing in order.
            if (processed.outcome != Processed::Outcome::hashed || identity(candidate.url) != candidate.identity)
                processed = process(candidate, cancel);
        } else {
            processed = process(candidate, cancel);
        }
        switch (processed.outcome) {
        case Processed::Outcome::cancelled:
            return CancellationError{};
        case Processed::Outcome::unreadable:
            skipped.append({candidate.url, DuplicateSkipReason::unreadable, processed.error});
            break;
        case Processed::Outcome::changed:
            skipped.append({candidate.url, DuplicateSkipReason::changedDuringScan, std::nullopt});
            break;
        case Processed::Outcome::hashed:
            digests[DigestKey{candidate.identity.size, processed.digest}].push_back(i);
            digestOf[i] = processed.digest;
            bytesHashed += candidate.identity.size;
            break;
        }
        report({DuplicateScanProgress::Phase::hashing, inspected, toHash, qsizetype(i + 1), bytesHashed,
                candidate.url});
    }
    hasher.reset();

    // ---- groups: oldest copy first; most reclaimable bytes first
    struct Built {
        DuplicateGroup group;
        qint64 reclaimable = 0;
        size_t firstIndex = 0;
    };
    std::vector<Built> built;
    for (auto entry = digests.begin(); entry != digests.end(); ++entry) {
        std::vector<size_t>& members = *entry;
        if (members.size() < 2)
            continue;
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) {
            const int dates = compareDates(candidates[a].modifiedAt, candidates[b].modifiedAt);
            if (dates != 0)
                return dates < 0;
            return keys[a] < keys[b];
        });
        Built item;
        item.firstIndex = members.front();
        item.group.digest = digestOf[members.front()];
        item.group.files.reserve(qsizetype(members.size()));
        for (size_t index : members) {
            const Candidate& candidate = candidates[index];
            item.group.files.append(DuplicateFile{candidate.url, candidate.identity.size, candidate.modifiedAt,
                                                  digestOf[index], candidate.identity});
        }
        item.reclaimable = qint64(members.size() - 1) * candidates[members.front()].identity.size;
        built.push_back(std::move(item));
    }
    std::stable_sort(built.begin(), built.end(), [&](const Built& a, const Built& b) {
        if (a.reclaimable != b.reclaimable)
            return a.reclaimable > b.reclaimable;
        return keys[a.firstIndex] < keys[b.firstIndex];
    });

    // ---- skipped entries: one per reason and path, by path
    QList<DuplicateSkippedFile> uniqueSkipped;
    {
        QSet<QString> seen;
        for (DuplicateSkippedFile& file : skipped) {
            const QString id = file.id();
            if (seen.contains(id))
                continue;
            seen.insert(id);
            uniqueSkipped.append(std::move(file));
        }
    }
    std::vector<NameOrder::SortKey> skippedKeys;
    skippedKeys.reserve(size_t(uniqueSkipped.size()));
    for (const DuplicateSkippedFile& file : uniqueSkipped)
        skippedKeys.push_back(NameOrder::sortKey(file.url));
    std::vector<size_t> skippedOrder(skippedKeys.size());
    std::iota(skippedOrder.begin(), skippedOrder.end(), size_t(0));
    std::stable_sort(skippedOrder.begin(), skippedOrder.end(),
                     [&](size_t a, size_t b) { return skippedKeys[a] < skippedKeys[b]; });

    DuplicateScanResult result;
    result.folder = folder;
    result.groups.reserve(qsizetype(built.size()));
    for (Built& item : built)
        result.groups.append(std::move(item.group));
    result.skippedFiles.reserve(uniqueSkipped.size());
    for (size_t index : skippedOrder)
        result.skippedFiles.append(uniqueSkipped[qsizetype(index)]);
    result.filesInspected = inspected;
    result.bytesHashed = bytesHashed;
    return result;
}
