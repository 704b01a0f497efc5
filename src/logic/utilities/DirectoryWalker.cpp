#include "logic/utilities/DirectoryWalker.h"

#include "logic/utilities/Packages.h"
#include "logic/utilities/PathReporter.h"
#include "platform/Paths.h"
#include "platform/ThreadSanitizerHints.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace DirectoryWalker {

namespace {

// Bytes read from a folder per listing call.
constexpr size_t kListingBuffer = 64 * 1024;
// Folder descriptors one walking thread keeps open along its current branch.
// Deeper branches close the descriptors nearest the top and reopen them,
// checked against their identity, when the walk comes back up.
constexpr size_t kOpenFoldersPerThread = 48;
// Folders the calling thread walks before it asks for another thread.
constexpr int kFoldersPerRecruit = 8;

constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
constexpr int kStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
// A listing type for anything but files, folders, links, sockets and pipes.
constexpr unsigned char kOtherType = 255;
// A listed folder given to another thread: passed over here.
constexpr unsigned char kTakenType = 254;

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

unsigned char typeFromMode(mode_t mode)
{
    if (S_ISREG(mode))
        return DT_REG;
    if (S_ISDIR(mode))
        return DT_DIR;
    if (S_ISLNK(mode))
        return DT_LNK;
    if (S_ISSOCK(mode))
        return DT_SOCK;
    if (S_ISFIFO(mode))
        return DT_FIFO;
    return kOtherType;
}

// A folder's identity (device and inode) and the mount it lies on, read
// together in one call. Two identities are equal when device and inode are;
// one that was never read equals none.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    Mount mount;
    bool known = true;
    bool operator==(const Identity& other) const
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

constexpr Identity kUnknown{0, 0, {}, false};

constexpr unsigned kIdentityMask = STATX_INO | STATX_MNT_ID;

Identity identityFrom(const struct statx& attributes)
{
    Identity identity;
    identity.device = makedev(attributes.stx_dev_major, attributes.stx_dev_minor);
    identity.inode = attributes.stx_ino;
    identity.mount.device = quint64(identity.device);
    if (attributes.stx_mask & STATX_MNT_ID)
        identity.mount.id = quint64(attributes.stx_mnt_id);
    return identity;
}

bool identify(int fd, Identity& identity)
{
    struct statx attributes;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kIdentityMask, &attributes) != 0)
        return false;
    identity = identityFrom(attributes);
    return true;
}

// Opens the folder `name` of the folder open at `parent`, never through a
// link and never into another mount: openat2 with RESOLVE_NO_XDEV refuses
// with EXDEV to step onto another file system or any bind mount, also one of
// a folder of the same file system, so no walk can meet its own ancestors
// again. `mountChecked` tells whether it did; where the kernel (or a system
// call filter) has no openat2, the folder is opened with openat and the
// caller checks its mount and ancestors itself.
int openFolderAt(int parent, const char* name, bool& mountChecked)
{
    static std::atomic<bool> withoutOpenat2{false};
    if (!withoutOpenat2.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = kOpenFolderFlags;
        how.resolve = RESOLVE_NO_XDEV;
        const int fd = int(::syscall(SYS_openat2, parent, name, &how, sizeof how));
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
            mountChecked = true;
            return fd;
        }
        if (errno == EPERM) {
            // A filter that refuses the call itself, or a folder we may not open.
            const int plain = ::openat(parent, name, kOpenFolderFlags);
            if (plain < 0) {
                mountChecked = true;
                return plain;
            }
            ::close(plain);
        }
        withoutOpenat2.store(true, std::memory_order_relaxed);
    }
    mountChecked = false;
    return ::openat(parent, name, kOpenFolderFlags);
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A listing buffer, left uninitialized: the kernel writes what it lists, so
// a walk thread's memory grows only by the pages its folders fill.
using ListingBuffer = std::unique_ptr<char[]>;

// Reads every entry of the folder open at `fd` (not "." and ".."), calling
// `onEntry(name, length, type)`; a false answer ends the listing early.
// Returns 0, or the errno that ended the listing.
template <typename OnEntry>
int listFolder(int fd, ListingBuffer& buffer, OnEntry&& onEntry)
{
    for (;;) {
        const ssize_t read = ::getdents64(fd, buffer.get(), kListingBuffer);
        if (read == 0)
            return 0;
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t offset = 0; offset < read;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.get() + offset);
            offset += entry->d_reclen;
            if (isDotOrDotDot(entry->d_name))
                continue;
            if (!onEntry(entry->d_name, std::strlen(entry->d_name), entry->d_type))
                return 0;
        }
    }
}

// One folder on a walking thread's current branch.
struct Frame {
    int fd = -1;
    // Length of this folder's path in the thread's path buffer.
    size_t pathLength = 0;
    // Identity, recorded when the folder is entered: a reopened folder must
    // be the same one, and no folder below may be one of its ancestors.
    Identity identity;
    // Entries still to handle: offsets into `names`, name lengths and types.
    std::string names;
    struct Child {
        uint32_t offset;
        uint32_t length;
        unsigned char type;
    };
    std::vector<Child> children;
    size_t next = 0;
    // For a walk that shares its folders (`visit` with a hand-off): the
    // listed folders not yet visited, and the children from `searched` on
    // are known to hold none of them.
    size_t pendingFolders = 0;
    size_t searched = SIZE_MAX;

    const char* nameOf(const Child& child) const { return names.data() + child.offset; }
    void add(const char* name, size_t length, unsigned char type)
    {
        children.push_back(Child{uint32_t(names.size()), uint32_t(length), type});
        names.append(name, length);
        names.push_back('\0');
        if (type == DT_DIR)
            ++pendingFolders;
    }

    // Takes the last listed folder not yet visited out of the listing; the
    // child keeps its place, marked as taken. False when there is none.
    bool takeFolder(Child& taken)
    {
        if (pendingFolders == 0)
            return false;
        searched = std::min(searched, children.size());
        while (searched > next) {
            Child& child = children[--searched];
            if (child.type != DT_DIR)
                continue;
            taken = child;
            child.type = kTakenType;
            --pendingFolders;
            return true;
        }
        return false;
    }
};

// The current branch of one walking thread: its frames and the path of the
// deepest folder (the paths of the others are prefixes of it).
class Branch {
public:
    std::vector<Frame> frames;
    std::string path;
    size_t openCount = 0;
    // The folders above the first frame, when the branch continues a walk
    // that another thread started.
    std::vector<Identity> inherited;
    // The mount of the folder where the walk began: no folder on another
    // mount (another file system, or a bind mount of this one) is entered.
    Mount top;

    void reset(const std::string& rootPath)
    {
        for (Frame& frame : frames)
            closeFd(frame.fd);
        frames.clear();
        path = rootPath;
        openCount = 0;
        inherited.clear();
        top = {};
    }

    // True when `identity` is one of the folders from the walk's root down to
    // frame `last`: entering it again would go round in circles.
    bool onChain(const Identity& identity, size_t last) const
    {
        if (std::find(inherited.begin(), inherited.end(), identity) != inherited.end())
            return true;
        for (size_t i = 0; i <= last && i < frames.size(); ++i) {
            if (frames[i].identity == identity)
                return true;
        }
        return false;
    }

    // The identities from the walk's root down to frame `last`.
    std::vector<Identity> chain(size_t last) const
    {
        std::vector<Identity> result = inherited;
        for (size_t i = 0; i <= last && i < frames.size(); ++i) {
            if (frames[i].identity.known)
                result.push_back(frames[i].identity);
        }
        return result;
    }

    ~Branch() { reset({}); }

    // Enters the child folder already opened at `fd`.
    void push(int fd, const char* name, size_t length, const Identity& identity)
    {
        path.resize(frames.back().pathLength);
        path.push_back('/');
        path.append(name, length);
        Frame frame;
        frame.fd = fd;
        frame.pathLength = path.size();
        frame.identity = identity;
        frames.push_back(std::move(frame));
        ++openCount;
        limitOpenFolders();
    }

    void pushRoot(int fd, const Identity& identity)
    {
        Frame frame;
        frame.fd = fd;
        frame.pathLength = path.size();
        frame.identity = identity;
        frames.push_back(std::move(frame));
        ++openCount;
    }

    void pop()
    {
        Frame& frame = frames.back();
        if (frame.fd >= 0) {
            closeFd(frame.fd);
            --openCount;
        }
        frames.pop_back();
        if (!frames.empty())
            path.resize(frames.back().pathLength);
    }

    // The descriptor of frame `index`, reopened from the nearest open
    // ancestor when it was closed; -1 when that fails or the folder found is
    // not the one left (it was moved or replaced meanwhile).
    int descriptor(size_t index)
    {
        if (frames[index].fd >= 0)
            return frames[index].fd;
        size_t open = index;
        while (open > 0 && frames[open].fd < 0)
            --open;
        int current = frames[open].fd;
        bool ownsCurrent = false;
        for (size_t k = open + 1; k <= index; ++k) {
            const size_t start = frames[k - 1].pathLength + 1;
            const std::string name = path.substr(start, frames[k].pathLength - start);
            const int next = ::openat(current, name.c_str(), kOpenFolderFlags);
            if (ownsCurrent)
                ::close(current);
            if (next < 0)
                return -1;
            Identity found;
            if (!identify(next, found) || found != frames[k].identity) {
                ::close(next);
                return -1;
            }
            current = next;
            ownsCurrent = true;
        }
        frames[index].fd = current;
        ++openCount;
        limitOpenFolders(index);
        return current;
    }

private:
    // Closes the descriptors nearest the top (never the root's, never `keep`)
    // while too many are open.
    void limitOpenFolders(size_t keep = SIZE_MAX)
    {
        for (size_t i = 1; openCount > kOpenFoldersPerThread && i + 1 < frames.size(); ++i) {
            Frame& frame = frames[i];
            if (frame.fd < 0 || i == keep)
                continue;
            // A folder entered without reading its identity has it read now,
            // so that it is known again when reopened; unread, it cannot be.
            if (!frame.identity.known && !identify(frame.fd, frame.identity))
                frame.identity = kUnknown;
            closeFd(frame.fd);
            --openCount;
        }
    }
};

QString reportPathOf(const std::string& folder, size_t folderLength, const char* name, size_t length)
{
    std::string full;
    full.reserve(folderLength + 1 + length);
    full.append(folder, 0, folderLength);
    full.push_back('/');
    full.append(name, length);
    return QString::fromUtf8(full.data(), qsizetype(full.size()));
}

// ---- measuring -------------------------------------------------------------

// A folder waiting for a thread: a root (by path) or a subfolder handed over
// by a busy thread (already open).
struct Task {
    int fd = -1;
    std::string path;
    size_t root = 0;
    // For a handed-over subfolder: its identity, the folders above it and
    // the mount where the walk began.
    Identity identity;
    std::vector<Identity> ancestors;
    Mount top;
};

struct Walk {
    Walk(const Options& o, size_t roots) : options(o), results(roots) {}

    const Options options;
    bool reporting = false;
    int maxThreads = 1;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> queue;
    std::vector<Measurement> results;
    std::vector<bool> started;
    int working = 0;       // threads holding a task
    int helpersRunning = 0;
    int helpersStarted = 0;
    bool finished = false;
    std::atomic<int> waiting{0};  // threads waiting for a task
    std::atomic<bool> stopped{false};

    bool cancelled()
    {
        if (stopped.load(std::memory_order_relaxed))
            return true;
        if (options.cancel.isCancelled()) {
            stopped.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    }
};

class Measurer {
public:
    explicit Measurer(std::shared_ptr<Walk> walk) : owner_(std::move(walk)), walk_(*owner_), buffer_(new char[kListingBuffer]) {}

    // Takes tasks until the walk is finished.
    void work(bool recruits)
    {
        recruits_ = recruits;
        std::unique_lock lock(walk_.mutex);
        for (;;) {
            if (!walk_.queue.empty()) {
                Task task = std::move(walk_.queue.front());
                walk_.queue.pop_front();
                ++walk_.working;
                if (task.fd < 0)
                    walk_.started[task.root] = true;
                lock.unlock();
                Measurement local;
                run(std::move(task), local);
                lock.lock();
                merge(local);
                --walk_.working;
                continue;
            }
            if (walk_.working == 0 || walk_.finished) {
                walk_.finished = true;
                walk_.changed.notify_all();
                return;
            }
            walk_.waiting.fetch_add(1, std::memory_order_relaxed);
            walk_.changed.wait(lock, [&] { return walk_.finished || !walk_.queue.empty() || walk_.working == 0; });
            walk_.waiting.fetch_sub(1, std::memory_order_relaxed);
        }
    }

private:
    void merge(const Measurement& local)
    {
        Measurement& total = walk_.results[root_];
        total.bytes += local.bytes;
        total.files += local.files;
        total.folders += local.folders;
        total.unreadable += local.unreadable;
        total.socketsAndPipes += local.socketsAndPipes;
        total.repeatedFolders += local.repeatedFolders;
        total.otherMounts += local.otherMounts;
        total.opened = total.opened || local.opened;
        if (local.latestChange)
            total.latestChange = std::max(total.latestChange.value_or(*local.latestChange), *local.latestChange);
        if (walk_.stopped.load(std::memory_order_relaxed))
            total.cancelled = true;
    }

    void run(Task task, Measurement& local)
    {
        root_ = task.root;
        if (walk_.cancelled()) {
            closeFd(task.fd);
            return;
        }
        int fd = task.fd;
        Identity identity = task.identity;
        Mount top = task.top;
        if (fd < 0) {
            // A root: its final component may be a link.
            fd = ::open(task.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
            if (fd < 0)
                return;
            local.opened = true;
            ++local.folders;
            if (!identify(fd, identity)) {
                ::close(fd);
                ++local.unreadable;
                return;
            }
            top = identity.mount;
        }
        branch_.reset(task.path);
        branch_.inherited = std::move(task.ancestors);
        branch_.top = top;
        branch_.pushRoot(fd, identity);
        list(local);
        while (!branch_.frames.empty()) {
            if (walk_.cancelled())
                break;
            maybeShare(local);
            Frame& frame = branch_.frames.back();
            if (frame.next >= frame.children.size()) {
                branch_.pop();
                continue;
            }
            const Frame::Child child = frame.children[frame.next++];
            const size_t index = branch_.frames.size() - 1;
            const int parent = branch_.descriptor(index);
            if (parent < 0) {
                ++local.unreadable;
                branch_.frames[index].next = branch_.frames[index].children.size();
                continue;
            }
            const char* name = branch_.frames[index].nameOf(child);
            Identity identity = kUnknown;
            int fd = openChild(parent, name, index, identity, local);
            if (fd < 0)
                continue;
            ++local.folders;
            branch_.push(fd, name, child.length, identity);
            list(local);
        }
        branch_.reset({});
    }

    // Opens the subfolder `name` of frame `parentIndex` (open at `parent`)
    // to be entered; -1 (counted) when it cannot be, lies on another mount or
    // is one of its own ancestors. `identity` is read only where the open
    // could not refuse other mounts itself.
    int openChild(int parent, const char* name, size_t parentIndex, Identity& identity, Measurement& local)
    {
        for (;;) {
            bool mountChecked = false;
            const int fd = openFolderAt(parent, name, mountChecked);
            if (fd >= 0) {
                if (!mountChecked && !enterable(fd, parentIndex, identity, local)) {
                    ::close(fd);
                    return -1;
                }
                return fd;
            }
            const int err = errno;
            if (err == EINTR)
                continue;
            if (err == EXDEV) {
                ++local.otherMounts;
                return -1;
            }
            // Gone, or replaced by a link or a file since it was listed.
            if (err == ENOENT || err == ENOTDIR || err == ELOOP)
                return -1;
            ++local.unreadable;
            return -1;
        }
    }

    // Reads the identity of the folder just opened below frame `parent`;
    // false (counted) when it cannot be read, lies on another mount or is one
    // of its own ancestors.
    bool enterable(int fd, size_t parent, Identity& identity, Measurement& local)
    {
        if (!identify(fd, identity)) {
            ++local.unreadable;
            return false;
        }
        if (!identity.mount.sameAs(branch_.top)) {
            ++local.otherMounts;
            return false;
        }
        if (branch_.onChain(identity, parent)) {
            ++local.repeatedFolders;
            return false;
        }
        return true;
    }

    // Lists the deepest folder: counts its files, keeps its subfolders.
    void list(Measurement& local)
    {
        Frame& frame = branch_.frames.back();
        const int fd = frame.fd;
        const Options& options = walk_.options;
        const std::string& path = branch_.path;
        const size_t pathLength = frame.pathLength;
        // Only what the size rule needs: the blocks, and the length where no
        // block count is reported; the times where they are asked for.
        const bool readTimes = options.readChangeTimes;
        const unsigned sizeMask =
            STATX_TYPE | (options.sizeRule == SizeRule::allocated ? STATX_BLOCKS | STATX_SIZE : STATX_SIZE) |
            (readTimes ? STATX_MTIME | STATX_CTIME : 0);
        bool stoppedHere = false;
        const int err = listFolder(fd, buffer_, [&](const char* name, size_t length, unsigned char type) {
            if (walk_.cancelled()) {
                stoppedHere = true;
                return false;
            }
            if (options.skipHidden && name[0] == '.')
                return true;
            if (walk_.reporting && options.reporter->claim())
                options.reporter->deliver(reportPathOf(path, pathLength, name, length));
            if (type == DT_REG || type == DT_UNKNOWN || readTimes) {
                // One call gives the type (which the listing may leave open),
                // the size and the times.
                struct statx attributes;
                if (::statx(fd, name, kStatFlags | AT_STATX_DONT_SYNC, sizeMask, &attributes) != 0) {
                    // Gone since it was listed: nothing to count. Otherwise
                    // its times are unknown.
                    if (readTimes && errno != ENOENT)
                        ++local.unreadable;
                    return true;
                }
                if (readTimes)
                    noteChange(local, attributes);
                type = typeFromMode(attributes.stx_mode);
                if (type == DT_REG) {
                    local.bytes += fileBytes(attributes, options.sizeRule);
                    ++local.files;
                    return true;
                }
            }
            if (type == DT_DIR) {
                if (options.enterPackages || !Packages::hasPackageExtension(QByteArrayView(name, qsizetype(length))))
                    frame.add(name, length, type);
            } else if (type == DT_SOCK || type == DT_FIFO) {
                ++local.socketsAndPipes;
            }
            return true;
        });
        if (err != 0 && !stoppedHere)
            ++local.unreadable;
        // Once listed, a folder's descriptor is only needed to open its
        // subfolders.
        if (frame.children.empty() && branch_.frames.size() > 1)
            branch_.pop();
        if (recruits_ && ++foldersSinceRecruit_ >= kFoldersPerRecruit) {
            foldersSinceRecruit_ = 0;
            recruit();
        }
    }

    // Keeps the later of the entry's modification and status change times;
    // an entry that lacks one counts as unreadable.
    static void noteChange(Measurement& local, const struct statx& attributes)
    {
        if ((attributes.stx_mask & (STATX_MTIME | STATX_CTIME)) != (STATX_MTIME | STATX_CTIME)) {
            ++local.unreadable;
            return;
        }
        const auto nanoseconds = [](const struct statx_timestamp& time) {
            return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
        };
        const qint64 latest = std::max(nanoseconds(attributes.stx_mtime), nanoseconds(attributes.stx_ctime));
        local.latestChange = std::max(local.latestChange.value_or(latest), latest);
    }

public:
    // Asks the walk threads for one more helper; false when none is free.
    bool recruit();

private:

    // Hands subfolders to threads that wait for work, from the shallowest
    // folder that has some left (the largest pieces).
    void maybeShare(Measurement& local)
    {
        const int waiting = walk_.waiting.load(std::memory_order_relaxed);
        if (waiting == 0)
            return;
        int given = 0;
        for (size_t i = 0; i < branch_.frames.size() && given < waiting; ++i) {
            Frame& frame = branch_.frames[i];
            // Leave the folder its next subfolder, which this thread takes.
            while (frame.fd >= 0 && frame.children.size() > frame.next + 1 && given < waiting) {
                const Frame::Child child = frame.children.back();
                frame.children.pop_back();
                const char* name = frame.nameOf(child);
                Identity identity = kUnknown;
                const int fd = openChild(frame.fd, name, i, identity, local);
                if (fd < 0)
                    continue;
                ++local.folders;
                Task task;
                task.fd = fd;
                task.root = root_;
                task.identity = identity;
                task.ancestors = branch_.chain(i);
                task.top = branch_.top;
                task.path.reserve(frame.pathLength + 1 + child.length);
                task.path.append(branch_.path, 0, frame.pathLength);
                task.path.push_back('/');
                task.path.append(name, child.length);
                {
                    std::lock_guard lock(walk_.mutex);
                    walk_.queue.push_back(std::move(task));
                }
                walk_.changed.notify_one();
                ++given;
            }
        }
    }

    std::shared_ptr<Walk> owner_;
    Walk& walk_;
    ListingBuffer buffer_;
    Branch branch_;
    size_t root_ = 0;
    bool recruits_ = false;
    int foldersSinceRecruit_ = 0;
};

QThreadPool& walkThreads()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("DirectoryWalker"));
        p->setMaxThreadCount(std::max(1, availableProcessors() - 1));
        return p;
    }();
    return *pool;
}

class Helper : public QRunnable {
public:
    explicit Helper(std::shared_ptr<Walk> walk) : walk_(std::move(walk)) { setAutoDelete(true); }
    void run() override
    {
        ThreadSanitizerHints::acquired(this);
        {
            Measurer measurer(walk_);
            measurer.work(false);
        }
        std::lock_guard lock(walk_->mutex);
        --walk_->helpersRunning;
        walk_->changed.notify_all();
    }

private:
    std::shared_ptr<Walk> walk_;
};

bool Measurer::recruit()
{
    {
        std::lock_guard lock(walk_.mutex);
        if (walk_.helpersStarted >= walk_.maxThreads - 1 || walk_.finished ||
            walk_.stopped.load(std::memory_order_relaxed))
            return false;
        ++walk_.helpersRunning;
    }
    // The pool's threads are shared by every walk in the process: a walk
    // only takes a thread that is free now and never waits for one.
    auto* helper = new Helper(owner_);
    ThreadSanitizerHints::released(helper);
    if (walkThreads().tryStart(helper)) {
        std::lock_guard lock(walk_.mutex);
        ++walk_.helpersStarted;
        return true;
    }
    delete helper;
    std::lock_guard lock(walk_.mutex);
    --walk_.helpersRunning;
    walk_.changed.notify_all();
    return false;
}

}  // namespace

// ---- public ----------------------------------------------------------------

int availableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(::sysconf(_SC_NPROCESSORS_ONLN)));
}

qint64 fileBytes(const struct statx& attributes, SizeRule rule)
{
    if (rule == SizeRule::allocated && (attributes.stx_mask & STATX_BLOCKS))
        return qint64(attributes.stx_blocks) * 512;
    if (attributes.stx_mask & STATX_SIZE)
        return qint64(attributes.stx_size);
    return 0;
}

QList<Measurement> measureEach(const QStringList& roots, const Options& options)
{
    auto walk = std::make_shared<Walk>(options, size_t(roots.size()));
    walk->reporting = options.reporter && options.reporter->hasCallback();
    walk->maxThreads = options.maxThreads > 0 ? options.maxThreads : availableProcessors();
    walk->started.assign(size_t(roots.size()), false);
    for (qsizetype i = 0; i < roots.size(); ++i) {
        Task task;
        task.path = Paths::encode(roots[i]).toStdString();
        task.root = size_t(i);
        walk->queue.push_back(std::move(task));
    }
    {
        Measurer caller(walk);
        // Several roots: helpers at once, one per root while threads are free.
        for (qsizetype i = 1; i < roots.size() && caller.recruit(); ++i) {
        }
        caller.work(true);
    }
    std::unique_lock lock(walk->mutex);
    walk->changed.wait(lock, [&] { return walk->helpersRunning == 0; });
    // Roots whose tasks never ran (the walk was cancelled first).
    for (size_t i = 0; i < walk->results.size(); ++i) {
        if (!walk->started[i] && walk->stopped.load())
            walk->results[i].cancelled = true;
    }
    for (Task& task : walk->queue)
        closeFd(task.fd);
    walk->queue.clear();
    return QList<Measurement>(walk->results.begin(), walk->results.end());
}

Measurement measure(const QString& root, const Options& options)
{
    return measureEach(QStringList{root}, options).constFirst();
}

// ---- visiting --------------------------------------------------------------

class Visiting {
public:
    Visiting(const VisitOptions& options, const Visitor& visitor)
        : options_(options), visitor_(visitor), buffer_(new char[kListingBuffer])
    {
    }

    bool run(const QString& root)
    {
        const std::string rootPath = Paths::encode(root).toStdString();
        const int fd = ::open(rootPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return false;
        Identity rootIdentity;
        if (!identify(fd, rootIdentity)) {
            ::close(fd);
            return false;
        }
        branch_.reset(rootPath);
        for (const auto& [device, inode] : options_.ancestors)
            branch_.inherited.push_back(Identity{dev_t(device), ino_t(inode), {}});
        branch_.top = options_.top.value_or(rootIdentity.mount);
        // A walk that continues one begun higher up stays on its mount.
        if (!rootIdentity.mount.sameAs(branch_.top)) {
            branch_.reset({});
            ::close(fd);
            return false;
        }
        branch_.pushRoot(fd, rootIdentity);
        if (list() != 0) {
            branch_.reset({});
            return false;
        }
        const bool sharing = bool(options_.wantsWork) && bool(options_.handOff);
        while (!branch_.frames.empty()) {
            Frame& deepest = branch_.frames.back();
            if (deepest.next >= deepest.children.size()) {
                branch_.pop();
                continue;
            }
            if (options_.cancel.isCancelled())
                break;
            size_t index = branch_.frames.size() - 1;
            Frame::Child child;
            // Another thread waits: the shallowest folder still to visit
            // (the largest piece) is visited next and handed over.
            const bool shared = sharing && options_.wantsWork() && takeShallowestFolder(index, child);
            if (!shared) {
                child = deepest.children[deepest.next++];
                if (child.type == kTakenType)
                    continue;
                if (child.type == DT_DIR)
                    --deepest.pendingFolders;
            }
            Frame& frame = branch_.frames[index];
            const char* name = frame.nameOf(child);

            Entry entry;
            entry.name_ = QByteArrayView(name, qsizetype(child.length));
            entry.folderPath_ = &branch_.path;
            entry.folderPathLength_ = frame.pathLength;
            entry.depth_ = int(index) + 1;
            unsigned char type = child.type;
            if (options_.readAttributes || type == DT_UNKNOWN) {
                const int parent = branch_.descriptor(index);
                if (parent < 0) {
                    // The folder went away or was replaced: nothing more to see in it.
                    branch_.frames[index].next = branch_.frames[index].children.size();
                    continue;
                }
                struct statx attributes;
                if (::statx(parent, name, kStatFlags | AT_STATX_DONT_SYNC,
                            STATX_TYPE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_NLINK | kIdentityMask,
                            &attributes) != 0) {
                    // Vanished since it was listed, or cannot be examined.
                    entry.kind_ = EntryKind::other;
                    entry.error_ = errno;
                    report(entry, Problem::unreadable);
                    continue;
                }
                type = typeFromMode(attributes.stx_mode);
                if (options_.readAttributes) {
                    entry.hasAttributes_ = true;
                    const Identity identity = identityFrom(attributes);
                    entry.device_ = quint64(identity.device);
                    entry.inode_ = quint64(identity.inode);
                    entry.mount_ = identity.mount;
                    entry.linkCount_ = quint64(attributes.stx_nlink);
                    entry.logicalSize_ = fileBytes(attributes, SizeRule::logical);
                    entry.allocatedSize_ = fileBytes(attributes, SizeRule::allocated);
                    if (attributes.stx_mask & STATX_MTIME) {
                        entry.hasModified_ = true;
                        entry.modifiedNanoseconds_ =
                            qint64(attributes.stx_mtime.tv_sec) * 1'000'000'000 + attributes.stx_mtime.tv_nsec;
                    }
                }
            }
            entry.kind_ = type == DT_REG   ? EntryKind::regularFile
                          : type == DT_DIR ? EntryKind::directory
                          : type == DT_LNK ? EntryKind::symbolicLink
                                           : EntryKind::other;
            const Visit decision = visitor_(entry);
            if (decision == Visit::stop)
                break;
            if (entry.kind_ != EntryKind::directory || decision == Visit::skipDescendants)
                continue;
            if (!options_.enterPackages && entry.isPackage())
                continue;
            if (shared) {
                handOff(entry, index);
                continue;
            }
            const int parent = branch_.descriptor(index);
            if (parent < 0) {
                branch_.frames[index].next = branch_.frames[index].children.size();
                continue;
            }
            bool mountChecked = false;
            int fd = openFolderAt(parent, name, mountChecked);
            if (fd < 0) {
                if (errno == EXDEV) {
                    report(entry, Problem::otherMount);
                    continue;
                }
                // Replaced by a link or a file since it was listed: not a
                // folder any more. Anything else could not be opened.
                if (errno != ELOOP && errno != ENOTDIR) {
                    entry.error_ = errno;
                    report(entry, Problem::unreadable);
                }
                continue;
            }
            Identity identity;
            if (!identify(fd, identity)) {
                entry.error_ = errno;
                closeFd(fd);
                report(entry, Problem::unreadable);
                continue;
            }
            if (!identity.mount.sameAs(branch_.top)) {
                closeFd(fd);
                report(entry, Problem::otherMount);
                continue;
            }
            if (branch_.onChain(identity, index)) {
                closeFd(fd);
                report(entry, Problem::repeatedFolder);
                continue;
            }
            branch_.push(fd, name, child.length, identity);
            if (const int error = list(); error != 0) {
                entry.error_ = error;
                report(entry, Problem::unreadable);
            }
        }
        branch_.reset({});
        return true;
    }

private:
    // Takes the listed, unvisited folder nearest the root out of its frame.
    bool takeShallowestFolder(size_t& index, Frame::Child& child)
    {
        for (size_t i = 0; i < branch_.frames.size(); ++i) {
            if (branch_.frames[i].takeFolder(child)) {
                index = i;
                return true;
            }
        }
        return false;
    }

    // Gives the folder `entry`, listed in frame `index`, to another thread,
    // unless the attributes read for it show that it is not to be entered.
    void handOff(const Entry& entry, size_t index)
    {
        if (entry.hasAttributes()) {
            const Identity identity{dev_t(entry.device()), ino_t(entry.inode()), entry.mount()};
            if (!identity.mount.sameAs(branch_.top)) {
                report(entry, Problem::otherMount);
                return;
            }
            if (branch_.onChain(identity, index)) {
                report(entry, Problem::repeatedFolder);
                return;
            }
        }
        QList<QPair<quint64, quint64>> ancestors;
        for (const Identity& identity : branch_.chain(index))
            ancestors.append({quint64(identity.device), quint64(identity.inode)});
        options_.handOff(entry, ancestors);
    }

    // Lists the deepest folder; 0, or the errno that ended the listing.
    int list()
    {
        Frame& frame = branch_.frames.back();
        return listFolder(frame.fd, buffer_, [&](const char* name, size_t length, unsigned char type) {
            if (!(options_.skipHidden && name[0] == '.'))
                frame.add(name, length, type);
            return true;
        });
    }

    void report(const Entry& entry, Problem problem)
    {
        if (options_.problem)
            options_.problem(entry, problem);
    }

    const VisitOptions& options_;
    const Visitor& visitor_;
    ListingBuffer buffer_;
    Branch branch_;
};

bool Mount::sameAs(const Mount& other) const
{
    if (id && other.id)
        return *id == *other.id;
    return device == other.device;
}

std::optional<Mount> mountOf(const QString& path)
{
    struct statx attributes;
    if (::statx(AT_FDCWD, Paths::encode(path).constData(), AT_STATX_DONT_SYNC, kIdentityMask, &attributes) != 0)
        return std::nullopt;
    return identityFrom(attributes).mount;
}

bool Entry::isPackage() const
{
    return kind_ == EntryKind::directory && Packages::hasPackageExtension(name_);
}

std::optional<QDateTime> Entry::modificationDate() const
{
    if (!hasModified_)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(modifiedNanoseconds_ / 1'000'000, Qt::UTC);
}

qint64 Entry::modifiedSeconds() const
{
    const qint64 seconds = modifiedNanoseconds_ / 1'000'000'000;
    return modifiedNanoseconds_ % 1'000'000'000 < 0 ? seconds - 1 : seconds;
}

qint64 Entry::modifiedNanosecondsOfSecond() const
{
    const qint64 rest = modifiedNanoseconds_ % 1'000'000'000;
    return rest < 0 ? rest + 1'000'000'000 : rest;
}

std::optional<QString> Entry::path() const
{
    if (!folderPath_)
        return std::nullopt;
    std::string full;
    full.reserve(folderPathLength_ + 1 + size_t(name_.size()));
    full.append(*folderPath_, 0, folderPathLength_);
    full.push_back('/');
    full.append(name_.data(), size_t(name_.size()));
    return Paths::decodeFileName(full.data(), full.size());
}

bool visit(const QString& root, const VisitOptions& options, const Visitor& visitor)
{
    Visiting visiting(options, visitor);
    return visiting.run(root);
}

}  // namespace DirectoryWalker
