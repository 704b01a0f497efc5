#include "platform/FileOperations.h"

#include "platform/MountBoundary.h"
#include "platform/OpenFiles.h"
#include "platform/Paths.h"
#include "platform/UniqueFd.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


// Names in the folder open at `dirFd`, read in full before any is removed.
bool readNames(int dirFd, std::vector<QByteArray>& names, int& err)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        err = errno;
        return false;
    }
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        err = errno;
        ::close(listFd);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.emplace_back(name);
        errno = 0;
    }
    err = errno;
    ::closedir(dir);
    return err == 0;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Books the file `st` describes, just unlinked, in `tally`: its blocks stay
// allocated when another name still links it or a process holds it open.
void tallyUnlinked(FileOperations::RemovalTally* tally, const struct stat& st)
{
    if (!tally)
        return;
    const bool held = tally->openFiles && tally->openFiles->holds(quint64(st.st_dev), quint64(st.st_ino));
    if (st.st_nlink > 1 || held)
        tally->bytesNotFreed += qint64(st.st_blocks) * 512;
    tally->filesRemoved += 1;
    tally->bytesRemoved += qint64(st.st_blocks) * 512;
    if (tally->removed)
        tally->removed(*tally);
}

// Folder descriptors one removal keeps open at once, whatever the depth of
// the tree. Deeper down, the shallowest are closed; the removal gets back to
// a closed folder through ".." of the folder below it, and accepts what it
// finds only when device and inode are those it recorded on entering.
constexpr size_t kOpenFolders = 32;

// Removes one folder tree without recursion: a stack of the folders on the
// current branch, each with the names still to handle. Failures are kept as
// the first error; the path for it is built only then, since the full paths
// of deep entries can be far longer than PATH_MAX.
class TreeRemoval {
public:
    // `baseFd` is the open folder that holds the tree's top and `base` its
    // mount: the only one the removal may touch, so a top that is a mount
    // point is left alone as well. `topPath` is the path reported for the
    // top; what is unlinked without being freed goes to `tally` (if any).
    TreeRemoval(int baseFd, const MountBoundary::Mount& base, QString topPath, FileOperations::RemovalTally* tally)
        : baseFd_(baseFd), base_(base), topPath_(std::move(topPath)), tally_(tally)
    {
    }
    ~TreeRemoval()
    {
        for (Frame& frame : frames_) {
            if (frame.fd >= 0)
                ::close(frame.fd);
        }
    }
    TreeRemoval(const TreeRemoval&) = delete;
    TreeRemoval& operator=(const TreeRemoval&) = delete;

    // Removes the folder `name` of the base folder with everything below it.
    std::optional<FileError> remove(const QByteArray& name)
    {
        enter(baseFd_, name);
        while (!frames_.empty()) {
            Frame& top = frames_.back();
            if (top.lost || top.next == top.children.size()) {
                leave();
                continue;
            }
            const QByteArray child = std::move(top.children[top.next++]);
            const int fd = top.fd;
            struct stat st;
            if (::fstatat(fd, child.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    fail(errno, frames_.size(), child);
                continue;
            }
            if (S_ISDIR(st.st_mode))
                enter(fd, child);
            else if (::unlinkat(fd, child.constData(), 0) == 0)
                tallyUnlinked(tally_, st);
            else if (errno != ENOENT)
                fail(errno, frames_.size(), child);
        }
        return firstError_;
    }

private:
    struct Frame {
        QByteArray name;  // in the folder above
        int fd = -1;      // -1 while closed to stay within the bound
        dev_t device = 0;
        ino_t inode = 0;
        std::vector<QByteArray> children;
        size_t next = 0;
        // Not found again as the folder entered: what is left of it stays.
        bool lost = false;
    };

    // The path of the entry `name` in the folder of frame `depth - 1`, or
    // the top's path at depth 0.
    QString pathOf(size_t depth, const QByteArray& name) const
    {
        QString path = topPath_;
        if (depth == 0)
            return path;
        for (size_t k = 1; k < depth; ++k)
            path += QLatin1Char('/') + QString::fromUtf8(frames_[k].name);
        return path + QLatin1Char('/') + QString::fromUtf8(name);
    }

    void fail(int err, size_t depth, const QByteArray& name)
    {
        if (!firstError_)
            firstError_ = FileError::fromErrno(err, FileError::Operation::remove, pathOf(depth, name));
    }

    static bool isFolderOf(int fd, const Frame& frame)
    {
        struct stat st;
        return ::fstat(fd, &st) == 0 && st.st_dev == frame.device && st.st_ino == frame.inode;
    }

    // Opens the folder `name` of the folder open at `parentFd` and pushes it
    // with its listing. A link or file found in its place (swapped since it
    // was looked at) is unlinked itself; another file system, or another
    // mount of the same one (a bind mount), is left alone.
    void enter(int parentFd, const QByteArray& name)
    {
        const size_t depth = frames_.size();
        const int fd = ::openat(parentFd, name.constData(), kFolderFlags);
        if (fd < 0) {
            const int err = errno;
            if (err == ELOOP || err == ENOTDIR) {
                if (::unlinkat(parentFd, name.constData(), 0) != 0 && errno != ENOENT)
                    fail(errno, depth, name);
            } else if (err != ENOENT) {
                fail(err, depth, name);
            }
            return;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int err = errno;
            ::close(fd);
            fail(err, depth, name);
            return;
        }
        const std::optional<MountBoundary::Mount> mount = MountBoundary::mountAt(fd);
        if (quint64(st.st_dev) != base_.device || (mount && !mount->sameAs(base_))) {
            // A mount point: leave what is mounted there alone.
            ::close(fd);
            fail(EXDEV, depth, name);
            return;
        }
        Frame frame;
        frame.name = name;
        frame.fd = fd;
        frame.device = st.st_dev;
        frame.inode = st.st_ino;
        int err = 0;
        if (!readNames(fd, frame.children, err))
            fail(err, depth, name);
        frames_.push_back(std::move(frame));
        ++openCount_;
        limitOpenFolders();
    }

    // Pops the finished top folder and removes its (now empty) entry from
    // the folder above, which is reopened first when it was closed.
    void leave()
    {
        const size_t index = frames_.size() - 1;
        if (index > 0 && frames_[index - 1].fd < 0 && !frames_[index - 1].lost)
            reopen(index - 1);
        Frame& top = frames_.back();
        const bool removable = !top.lost;
        const QByteArray name = std::move(top.name);
        if (top.fd >= 0) {
            ::close(top.fd);
            --openCount_;
        }
        frames_.pop_back();
        const int parentFd = frames_.empty() ? baseFd_ : frames_.back().fd;
        if (removable && parentFd >= 0 && ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 &&
            errno != ENOENT)
            fail(errno, index, name);
    }

    // Opens the closed folder of frame `index` again: through ".." of the
    // folder below it, else (that folder was moved elsewhere) by name from
    // the nearest open folder above, never following a link. Each folder
    // must be the one entered; where one is not, it and those below it are
    // lost and the first of them is reported.
    void reopen(size_t index)
    {
        Frame& frame = frames_[index];
        const int childFd = frames_[index + 1].fd;
        if (childFd >= 0) {
            const int fd = ::openat(childFd, "..", kFolderFlags);
            if (fd >= 0 && isFolderOf(fd, frame)) {
                adopt(index, fd);
                return;
            }
            if (fd >= 0)
                ::close(fd);
        }
        size_t start = index;
        while (start > 0 && frames_[start - 1].fd < 0)
            --start;
        int current = start == 0 ? baseFd_ : frames_[start - 1].fd;
        bool ownsCurrent = false;
        for (size_t k = start; k <= index; ++k) {
            int next = ::openat(current, frames_[k].name.constData(), kFolderFlags);
            int err = errno;
            if (ownsCurrent)
                ::close(current);
            if (next >= 0 && !isFolderOf(next, frames_[k])) {
                ::close(next);
                next = -1;
                err = ESTALE;
            }
            if (next < 0) {
                for (size_t m = k; m <= index; ++m)
                    frames_[m].lost = true;
                fail(err, k, frames_[k].name);
                return;
            }
            current = next;
            ownsCurrent = true;
        }
        adopt(index, current);
    }

    void adopt(size_t index, int fd)
    {
        frames_[index].fd = fd;
        ++openCount_;
        shallowestOpen_ = std::min(shallowestOpen_, index);
        limitOpenFolders();
    }

    // Closes the shallowest descriptors while more than the bound are open,
    // never those of the deepest folder and the folder above it.
    void limitOpenFolders()
    {
        size_t i = shallowestOpen_;
        for (; openCount_ > kOpenFolders && i + 2 < frames_.size(); ++i) {
            Frame& frame = frames_[i];
            if (frame.fd >= 0) {
                ::close(frame.fd);
                frame.fd = -1;
                --openCount_;
            }
        }
        shallowestOpen_ = i;
    }

    int baseFd_;
    MountBoundary::Mount base_;
    QString topPath_;
    FileOperations::RemovalTally* tally_;
    std::vector<Frame> frames_;
    size_t openCount_ = 0;
    // No frame above this index holds an open descriptor.
    size_t shallowestOpen_ = 0;
    std::optional<FileError> firstError_;
};

}  // namespace

FileOperations& FileOperations::standard()
{
    static FileOperations instance;
    return instance;
}

namespace {

// Unlinks the entry `name` of the folder open at `parentFd`, which must be no
// folder (EISDIR) and no mount point (EXDEV).
std::optional<FileError> unlinkEntry(int parentFd, const QByteArray& name, const QString& input,
                                     FileOperations::RemovalTally* tally)
{
    struct stat st;
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FileError::fromErrno(errno, FileError::Operation::remove, input);
    const std::optional<bool> mountPoint = MountBoundary::isMountPointAt(parentFd, name.constData());
    if (!mountPoint || *mountPoint)
        return FileError::fromErrno(mountPoint ? EXDEV : errno, FileError::Operation::remove, input);
    // Never AT_REMOVEDIR: a folder in the entry's place fails (EISDIR).
    if (::unlinkat(parentFd, name.constData(), 0) != 0)
        return FileError::fromErrno(errno, FileError::Operation::remove, input);
    tallyUnlinked(tally, st);
    return std::nullopt;
}

// Removes the entry `name` of the folder open at `parentFd`: a file or link by
// unlinking it, a folder with everything below it; never a mount point.
std::optional<FileError> removeEntry(int parentFd, const QByteArray& name, const QString& input,
                                     FileOperations::RemovalTally* tally)
{
    struct stat st;
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FileError::fromErrno(errno, FileError::Operation::remove, input);
    if (!S_ISDIR(st.st_mode))
        return unlinkEntry(parentFd, name, input, tally);
    const std::optional<MountBoundary::Mount> base = MountBoundary::mountAt(parentFd);
    if (!base)
        return FileError::fromErrno(errno, FileError::Operation::remove, input);
    return TreeRemoval(parentFd, *base, input, tally).remove(name);
}

}  // namespace

std::optional<FileError> FileOperations::removeItem(const QString& input)
{
    const std::optional<QString> path = Paths::entryPath(input);
    if (!path)
        return FileError::fromErrno(EINVAL, FileError::Operation::remove, input);

    const QByteArray parent = Paths::encode(Paths::deletingLastComponent(*path));
    UniqueFd parentFd(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFd.get() < 0)
        return FileError::fromErrno(errno, FileError::Operation::remove, input);
    return removeEntry(parentFd.get(), Paths::encode(Paths::lastComponent(*path)), input, nullptr);
}

namespace {

// Enters the folders that lead to the entry `path` names, one at a time from
// "/" and each relative to the one before, so that what is opened is exactly
// the chain of entries named by the path. A folder on the way that is a link
// is followed only at `permittedLinks`; any other fails with ELOOP.
std::optional<FileError> openChainToParent(const QString& input, const QStringList& permittedLinks,
                                           FileError::Operation operation, UniqueFd& current)
{
    const std::optional<QString> path = Paths::entryPath(input);
    if (!path)
        return FileError::fromErrno(EINVAL, operation, input);
    const QStringList folders =
        Paths::deletingLastComponent(*path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        if (folder == QLatin1String(".") || folder == QLatin1String(".."))
            return FileError::fromErrno(EINVAL, operation, input);
    }

    current.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0)
        return FileError::fromErrno(errno, operation, input);
    QString walked;
    for (const QString& folder : folders) {
        walked += QLatin1Char('/') + folder;
        const QByteArray name = Paths::encode(folder);
        int next = ::openat(current.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            struct stat st;
            const bool isLink = (err == ELOOP || err == ENOTDIR) &&
                                ::fstatat(current.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISLNK(st.st_mode);
            if (!isLink)
                return FileError::fromErrno(err, operation, input);
            if (!permittedLinks.contains(walked))
                return FileError::fromErrno(ELOOP, operation, input);
            next = ::openat(current.get(), name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
                return FileError::fromErrno(errno, operation, input);
        }
        current.reset(next);
    }
    return std::nullopt;
}

bool isOneComponent(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

}  // namespace

std::optional<FileError> FileOperations::removeItemWithoutFollowingLinks(const QString& input,
                                                                         const QStringList& permittedLinks,
                                                                         RemovalTally* tally)
{
    UniqueFd parent;
    if (auto error = openChainToParent(input, permittedLinks, FileError::Operation::remove, parent))
        return error;
    return removeEntry(parent.get(), Paths::encode(Paths::lastComponent(*Paths::entryPath(input))), input, tally);
}

std::optional<FileError> FileOperations::removeFileWithoutFollowingLinks(const QString& input,
                                                                         const QStringList& permittedLinks,
                                                                         RemovalTally* tally)
{
    UniqueFd parent;
    if (auto error = openChainToParent(input, permittedLinks, FileError::Operation::remove, parent))
        return error;
    return unlinkEntry(parent.get(), Paths::encode(Paths::lastComponent(*Paths::entryPath(input))), input, tally);
}

std::optional<FileError> FileOperations::openParentFolder(const QString& path, const QStringList& permittedLinks,
                                                          FileError::Operation operation, UniqueFd& folder)
{
    return openChainToParent(path, permittedLinks, operation, folder);
}

std::optional<FileError> FileOperations::moveItemAt(int folder, const QString& name, int toFolder,
                                                    const QString& toName, const QString& path)
{
    if (!isOneComponent(name) || !isOneComponent(toName))
        return FileError::fromErrno(EINVAL, FileError::Operation::move, path);
    if (::renameat2(folder, Paths::encode(name).constData(), toFolder, Paths::encode(toName).constData(),
                    RENAME_NOREPLACE) != 0)
        return FileError::fromErrno(errno, FileError::Operation::move, path);
    return std::nullopt;
}

std::optional<FileError> FileOperations::contentsOfDirectory(const QString& path, QStringList& names)
{
    names.clear();
    DIR* dir = ::opendir(Paths::encode(path).constData());
    if (!dir)
        return FileError::fromErrno(errno, FileError::Operation::read, path);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (auto decoded = Paths::decodeFileName(name, std::strlen(name)))
            names.append(*decoded);
        errno = 0;
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0)
        return FileError::fromErrno(err, FileError::Operation::read, path);
    return std::nullopt;
}

QStringList FileOperations::entriesOrNone(const QString& path)
{
    QStringList names;
    if (contentsOfDirectory(path, names))
        return {};
    return names;
}

std::optional<FileError> FileOperations::createDirectory(const QString& path, mode_t mode)
{
    if (::mkdir(Paths::encode(path).constData(), mode) != 0)
        return FileError::fromErrno(errno, FileError::Operation::create, path);
    // mkdir honours the umask; the caller asked for exactly this mode.
    UniqueFd fd(::open(Paths::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || ::fchmod(fd.get(), mode) != 0)
        return FileError::fromErrno(errno, FileError::Operation::create, path);
    return std::nullopt;
}

std::optional<FileError> FileOperations::readFirstBytes(const QString& path, qsizetype maxBytes, QByteArray& data)
{
    data.clear();
    UniqueFd fd(::open(Paths::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return FileError::fromErrno(errno, FileError::Operation::read, path);
    if (maxBytes <= 0)
        return std::nullopt;
    data.resize(maxBytes);
    qsizetype filled = 0;
    while (filled < maxBytes) {
        const ssize_t count = ::read(fd.get(), data.data() + filled, size_t(maxBytes - filled));
        if (count < 0 && errno == EINTR)
            continue;
        // A FIFO or device with nothing (more) to read yet gives what it had.
        if (count < 0 && errno == EAGAIN)
            break;
        if (count < 0) {
            const int err = errno;
            data.clear();
            return FileError::fromErrno(err, FileError::Operation::read, path);
        }
        if (count == 0)
            break;
        filled += count;
    }
    data.truncate(filled);
    return std::nullopt;
}

std::optional<FileError> FileOperations::destinationOfSymbolicLink(const QString& path, QByteArray& destination)
{
    destination.clear();
    const QByteArray encoded = Paths::encode(path);
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(encoded.constData(), buffer.data(), size_t(buffer.size()));
    if (length < 0)
        return FileError::fromErrno(errno, FileError::Operation::read, path);
    buffer.truncate(length);
    destination = std::move(buffer);
    return std::nullopt;
}
