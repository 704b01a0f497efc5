#include "services/DuplicateFinder/DuplicateFinder.h"

#include "logic/utilities/DirectoryWalker.h"
#include "models/Localizable.h"
#include "models/NameOrder.h"
#include "platform/CloudDrive.h"
#include "platform/FileError.h"
#include "platform/Paths.h"
#include "platform/UniqueFd.h"
#include "services/DuplicateFinder/DuplicateHashing.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString errorText(int error, const QString& path)
{
    return FileError::fromErrno(error, FileError::Operation::read, path).description;
}

// The paths met by discovery, kept as the bytes on disk: a folder's path
// once per folder and a file's name once per file. Text is made only for
// the files that are hashed (and for the few that are reported or
// skipped), which keeps discovery from allocating a string per file.
class FoundPaths {
public:
    explicit FoundPaths(std::string root) { folders_.push_back(std::move(root)); }

    // Records the folder `name` in folder `parent`; answers its index.
    quint32 addFolder(quint32 parent, QByteArrayView name)
    {
        std::string path;
        path.reserve(folders_[parent].size() + 1 + size_t(name.size()));
        path.append(folders_[parent]).push_back('/');
        path.append(name.data(), size_t(name.size()));
        folders_.push_back(std::move(path));
        return quint32(folders_.size() - 1);
    }

    // A lasting copy of `name`, followed by a zero byte.
    QByteArrayView keep(QByteArrayView name)
    {
        if (blocks_.empty() || blockUsed_ + size_t(name.size()) + 1 > blockSize) {
            blocks_.push_back(std::make_unique<char[]>(blockSize));
            blockUsed_ = 0;
        }
        char* copy = blocks_.back().get() + blockUsed_;
        std::memcpy(copy, name.data(), size_t(name.size()));
        copy[name.size()] = '\0';
        blockUsed_ += size_t(name.size()) + 1;
        return QByteArrayView(copy, name.size());
    }

    const std::string& folder(quint32 folder) const { return folders_[folder]; }

    // The path of `name` in folder `folder` as text, as the walker's
    // `Entry::path` makes it.
    std::optional<QString> path(quint32 folder, QByteArrayView name) const
    {
        thread_local std::string full;
        full.assign(folders_[folder]).push_back('/');
        full.append(name.data(), size_t(name.size()));
        return Paths::decodeFileName(full.data(), full.size());
    }

private:
    static constexpr size_t blockSize = 64 * 1024;  // longer than any name
    std::vector<std::string> folders_;               // index 0: the scanned folder
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockUsed_ = 0;
};

// A regular file found during discovery, waiting to be hashed.
struct Candidate {
    QByteArrayView name;  // kept by the scan's FoundPaths
    quint32 folder = 0;
    DuplicateFileIdentity identity;
    std::optional<QDateTime> modifiedAt;
    QString url;  // made once the file is known to share its size
};

// What hashing one candidate in its turn came to.
struct Processed {
    enum class Outcome { hashed, unreadable, changed, cancelled };
    Outcome outcome = Outcome::cancelled;
    DuplicateHashing::Digest digest{};  // hashed
    QString error;                      // unreadable
};

// Hashes a candidate the way a scan on one thread does: the whole file, then
// the path asked again whether it still names the file found.
Processed process(const Candidate& candidate, const CancelToken& cancel)
{
    const UniqueFd fd = DuplicateHashing::openForReading(candidate.url);
    if (!fd.isOpen())
        return {Processed::Outcome::unreadable, {}, errorText(errno, candidate.url)};
    const DuplicateHashing::Reading reading = DuplicateHashing::digestOf(fd.get(), -1, cancel);
    if (reading.cancelled)
        return {Processed::Outcome::cancelled, {}, {}};
    if (reading.error != 0)
        return {Processed::Outcome::unreadable, {}, errorText(reading.error, candidate.url)};
    const auto after = DuplicateFinder::identity(candidate.url);
    if (!after || *after != candidate.identity)
        return {Processed::Outcome::changed, {}, {}};
    return {Processed::Outcome::hashed, reading.digest, {}};
}

// A digest made ahead of a candidate's turn: the content read through the
// name, up to the length found. Trusted in the candidate's turn only while
// the path still names the file found, unchanged (device, inode, length and
// modification time), which is the check a scan on one thread makes after
// its own reading: a file written to since it was found has a new
// modification time, and a file put in its place another inode.
struct Ahead {
    bool hashed = false;
    DuplicateHashing::Digest digest{};
};

// The folder a worker opened last, so that the files of one folder are
// opened by name instead of by their whole path.
struct OpenFolder {
    quint32 index = ~quint32(0);
    UniqueFd fd;
};

Ahead hashAhead(const Candidate& candidate, const FoundPaths& paths, OpenFolder& folder, const CancelToken& cancel)
{
    if (cancel.isCancelled())
        return {};
    if (folder.index != candidate.folder) {
        folder.fd.reset(::open(paths.folder(candidate.folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        folder.index = candidate.folder;
    }
    if (!folder.fd.isOpen())
        return {};
    // Whatever way leads to the file, only the path's identity in the
    // candidate's turn decides whether the digest counts.
    const UniqueFd fd(::openat(folder.fd.get(), candidate.name.data(),
                               O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.isOpen())
        return {};
    const DuplicateHashing::Reading reading = DuplicateHashing::digestOf(fd.get(), candidate.identity.size, cancel);
    if (reading.cancelled || reading.error != 0 || reading.bytes != candidate.identity.size)
        return {};
    return {true, reading.digest};
}

// A file hashed in the scan: its length and digest, and its place in the hashing order.
struct HashedFile {
    qint64 size = 0;
    DuplicateHashing::Digest digest{};
    size_t index = 0;

    // Files of equal content side by side, each run in hashing order.
    friend auto operator<=>(const HashedFile&, const HashedFile&) = default;
};

bool hasICloudExtension(QByteArrayView name)
{
    static constexpr QByteArrayView suffix(".icloud");
    if (name.size() <= suffix.size())
        return false;
    // The extension is what follows the last dot of a name that does not begin with it.
    const QByteArrayView tail = name.last(suffix.size());
    return tail.compare(suffix, Qt::CaseInsensitive) == 0;
}

// Hashes candidates ahead of their turn on several threads. Each candidate
// is claimed once, by the next free worker; its answer waits in its slot
// until the finder's thread takes it. While the slot it wants is not ready,
// the finder's thread hashes the next unclaimed candidates itself instead of
// sleeping; it sleeps only when none are left, and a worker wakes it only
// when it waits for the very slot that worker filled.
class ParallelHasher {
public:
    ParallelHasher(const std::vector<Candidate*>& candidates, const FoundPaths& paths, const CancelToken& cancel,
                   int threads)
        : candidates_(candidates),
          paths_(paths),
          slots_(new Slot[candidates.size()]),
          cancel_(cancel.combinedWith(CancelToken([this] { return abandoned_.load(std::memory_order_relaxed); })))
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

    // The answer for candidate `index`, waiting until a worker delivers it.
    const Ahead& take(size_t index)
    {
        Slot& slot = slots_[index];
        while (!slot.ready.load(std::memory_order_acquire) && hashNext(folder_)) {
        }
        if (!slot.ready.load(std::memory_order_acquire)) {
            std::unique_lock lock(mutex_);
            waitingFor_.store(index);
            ready_.wait(lock, [&] { return slot.ready.load(); });
            waitingFor_.store(nobody);
        }
        return slot.ahead;
    }

private:
    static constexpr size_t nobody = ~size_t(0);

    struct Slot {
        std::atomic<bool> ready{false};
        Ahead ahead;
    };

    void work()
    {
        OpenFolder folder;
        while (hashNext(folder)) {
        }
    }

    // Claims the next candidate not claimed yet and hashes it; false when
    // every candidate is claimed.
    bool hashNext(OpenFolder& folder)
    {
        const size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (index >= candidates_.size())
            return false;
        // After a cancellation every claim is answered at once, so that
        // nobody waits for an answer that is never made.
        Slot& slot = slots_[index];
        slot.ahead = hashAhead(*candidates_[index], paths_, folder, cancel_);
        slot.ready.store(true);
        if (waitingFor_.load() == index) {
            std::lock_guard lock(mutex_);
            ready_.notify_one();
        }
        return true;
    }

    const std::vector<Candidate*>& candidates_;
    const FoundPaths& paths_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<bool> abandoned_{false};
    CancelToken cancel_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> waitingFor_{nobody};
    std::mutex mutex_;
    std::condition_variable ready_;
    OpenFolder folder_;  // the finder's thread's, for what it hashes itself
    std::vector<std::thread> workers_;
};

int hashThreadsFor(int requested)
{
    if (requested > 0)
        return requested;
    return std::clamp(DirectoryWalker::availableProcessors(), 1, 4);
}

// Gives each candidate its path as text and answers keys in the paths'
// name order, made on up to `threads` threads side by side (each makes those
// of one stretch). Every path begins with the scanned folder's and a "/": a
// collation orders what follows a beginning two texts share, ending in a
// character that joins with none after it, as it orders the whole texts, so
// the keys are made of the rest alone, over far fewer characters.
std::vector<NameOrder::SortKey> sortKeysOf(const std::vector<Candidate*>& candidates, const FoundPaths& paths,
                                           int threads)
{
    // Below this many paths per thread a thread costs more than it saves.
    constexpr size_t pathsPerThread = 2048;
    const size_t count = candidates.size();
    const size_t parts = std::clamp<size_t>(count / pathsPerThread, 1, size_t(std::max(threads, 1)));
    std::vector<std::vector<NameOrder::SortKey>> pieces(parts);
    const qsizetype common = paths.path(0, {}).value_or(QString()).size();
    const auto make = [&](size_t part) {
        const size_t begin = count * part / parts;
        const size_t end = count * (part + 1) / parts;
        pieces[part].reserve(end - begin);
        for (size_t i = begin; i < end; ++i) {
            Candidate& candidate = *candidates[i];
            // Every name kept was checked to be text.
            candidate.url = paths.path(candidate.folder, candidate.name).value_or(QString());
            pieces[part].push_back(NameOrder::sortKey(candidate.url.mid(common)));
        }
    };
    std::vector<std::thread> helpers;
    for (size_t part = 1; part < parts; ++part)
        helpers.emplace_back(make, part);
    make(0);
    for (std::thread& helper : helpers)
        helper.join();
    std::vector<NameOrder::SortKey> keys = std::move(pieces[0]);
    keys.reserve(count);
    for (size_t part = 1; part < parts; ++part)
        std::move(pieces[part].begin(), pieces[part].end(), std::back_inserter(keys));
    return keys;
}

}  // namespace

QString DuplicateFinder::standardFolder(const QString& folder)
{
    // A relative path is taken from the working folder, as a file URL would be.
    return Paths::standardize(QDir::current().absoluteFilePath(folder));
}

DuplicateFinder::ScanOutcome DuplicateFinder::Work::scanNow(const QString& requestedFolder,
                                                            const ProgressHandler& requestedProgress,
                                                            const CancelToken& cancel) const
{
    const QString folder = standardFolder(requestedFolder);
    if (!identity(folder) || !isDirectory(folder) || isSymbolicLink(folder) || isPackage(folder) ||
        isCloudPlaceholder(folder))
        return DuplicateFinderError::invalidFolder(folder);

    const ProgressHandler progress = requestedProgress ? requestedProgress : [](const DuplicateScanProgress&) {};

    // ---- discovery
    // Every regular file met under a (device, inode) not met before, in walk
    // order. A deque: it grows without moving what it holds.
    std::deque<Candidate> found;
    FoundPaths paths(Paths::encode(folder).toStdString());
    // The folder whose entries have depth d + 1 is folderAtDepth[d]: the walk
    // is depth first, so it is the folder at depth d entered last.
    std::vector<quint32> folderAtDepth{0};
    QHash<DuplicatePhysicalFileID, size_t> firstNames;  // index in `found`
    QHash<qint64, qsizetype> filesOfSize;
    QList<DuplicateSkippedFile> skipped;
    qsizetype inspected = 0;
    bool cancelled = false;
    // The cloud drive's test is taken once for the whole walk.
    const CloudDrive::UbiquityTest isUbiquitous = CloudDrive::currentTest();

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
        // The folder's own path is text (or it would not have been entered),
        // so the entry's path is text when its name is.
        const QByteArrayView name = entry.name();
        if (!Paths::decodeFileName(name.data(), size_t(name.size())))
            return DirectoryWalker::Visit::skipDescendants;  // cannot be addressed as text
        const quint32 parent = folderAtDepth[size_t(entry.depth() - 1)];
        const auto url = [&] { return paths.path(parent, name).value_or(QString()); };
        if (entry.kind() == DirectoryWalker::EntryKind::symbolicLink) {
            skipped.append({url(), DuplicateSkipReason::symbolicLink, std::nullopt});
            return DirectoryWalker::Visit::skipDescendants;
        }
        if (entry.isPackage()) {
            skipped.append({url(), DuplicateSkipReason::package, std::nullopt});
            return DirectoryWalker::Visit::skipDescendants;
        }
        if (hasICloudExtension(name) || (isUbiquitous && isUbiquitous(url()))) {
            skipped.append({url(), DuplicateSkipReason::cloudPlaceholder, std::nullopt});
            return DirectoryWalker::Visit::skipDescendants;
        }
        if (entry.isDirectory()) {
            folderAtDepth.resize(size_t(entry.depth()) + 1);
            folderAtDepth.back() = paths.addFolder(parent, name);
        }
        if (!entry.isRegularFile() || !entry.hasAttributes())
            return DirectoryWalker::Visit::proceed;

        ++inspected;
        const DuplicateFileIdentity identity{entry.device(), entry.inode(),           entry.logicalSize(),
                                             entry.modifiedSeconds(), entry.modifiedNanosecondsOfSecond(), 0};
        const DuplicatePhysicalFileID physical{identity.device, identity.inode};
        const auto first = firstNames.constFind(physical);
        if (first != firstNames.constEnd()) {
            const Candidate& original = found[*first];
            skipped.append({url(), DuplicateSkipReason::hardLink,
                            Localizable::tr("Shares storage with ") +
                                Paths::lastComponent(paths.path(original.folder, original.name).value_or(QString()))});
        } else {
            firstNames.insert(physical, found.size());
            ++filesOfSize[identity.size];
            found.push_back(Candidate{paths.keep(name), parent, identity, entry.modificationDate(), {}});
        }
        if (inspected == 1 || inspected % 64 == 0)
            progress({DuplicateScanProgress::Phase::discovering, inspected, 0, 0, 0, url()});
        return DirectoryWalker::Visit::proceed;
    });
    if (!opened)
        return DuplicateFinderError::invalidFolder(folder);
    if (cancelled || cancel.isCancelled())
        return CancellationError{};
    firstNames = {};

    // ---- the hashing order: every file that shares its size, by path
    std::vector<Candidate*> candidates;
    for (Candidate& candidate : found) {
        if (filesOfSize.value(candidate.identity.size) > 1)
            candidates.push_back(&candidate);
    }
    filesOfSize = {};
    const int threads = hashThreadsFor(hashThreads_);
    {
        const std::vector<NameOrder::SortKey> keys = sortKeysOf(candidates, paths, threads);
        // Paths are unique and keys of different paths never compare equal.
        std::vector<size_t> order(candidates.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
        std::vector<Candidate*> sorted;
        sorted.reserve(order.size());
        for (size_t index : order)
            sorted.push_back(candidates[index]);
        candidates = std::move(sorted);
    }
    // From here on, a candidate's place in `candidates` is its path's name order.
    const qsizetype toHash = qsizetype(candidates.size());
    progress({DuplicateScanProgress::Phase::hashing, inspected, toHash, 0, 0,
              candidates.empty() ? std::nullopt : std::optional<QString>(candidates.front()->url)});

    // ---- hashing
    std::vector<HashedFile> hashed;
    hashed.reserve(candidates.size());
    qint64 bytesHashed = 0;
    std::optional<ParallelHasher> hasher;
    if (threads > 1 && candidates.size() > 1)
        hasher.emplace(candidates, paths, cancel, threads);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (cancel.isCancelled())
            return CancellationError{};
        const Candidate& candidate = *candidates[i];
        Processed processed;
        if (hasher) {
            const Ahead& ahead = hasher->take(i);
            // Hashed ahead of its turn: it counts only while the path still
            // names the file as found; otherwise the file is read again in
            // its turn, so that the outcome is that of hashing in order.
            if (ahead.hashed && identity(candidate.url) == candidate.identity)
                processed = {Processed::Outcome::hashed, ahead.digest, {}};
            else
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
            hashed.push_back(HashedFile{candidate.identity.size, processed.digest, i});
            bytesHashed += candidate.identity.size;
            break;
        }
        progress({DuplicateScanProgress::Phase::hashing, inspected, toHash, qsizetype(i + 1), bytesHashed,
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
    std::sort(hashed.begin(), hashed.end());
    std::vector<size_t> members;
    for (size_t start = 0, end = 0; start < hashed.size(); start = end) {
        end = start + 1;
        while (end < hashed.size() && hashed[end].size == hashed[start].size &&
               hashed[end].digest == hashed[start].digest)
            ++end;
        if (end - start < 2)
            continue;
        members.clear();
        for (size_t k = start; k < end; ++k)
            members.push_back(hashed[k].index);
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) {
            const int dates = DuplicateFinder::compareDates(candidates[a]->modifiedAt, candidates[b]->modifiedAt);
            if (dates != 0)
                return dates < 0;
            return a < b;
        });
        Built item;
        item.firstIndex = members.front();
        item.group.digest = DuplicateHashing::hex(hashed[start].digest);
        item.group.files.reserve(qsizetype(members.size()));
        for (size_t index : members) {
            const Candidate& candidate = *candidates[index];
            item.group.files.append(DuplicateFile{candidate.url, candidate.identity.size, candidate.modifiedAt,
                                                  item.group.digest, candidate.identity});
        }
        item.reclaimable = qint64(members.size() - 1) * hashed[start].size;
        built.push_back(std::move(item));
    }
    std::sort(built.begin(), built.end(), [&](const Built& a, const Built& b) {
        if (a.reclaimable != b.reclaimable)
            return a.reclaimable > b.reclaimable;
        return a.firstIndex < b.firstIndex;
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
