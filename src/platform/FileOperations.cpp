#include "platform/FileOperations.h"

#include "platform/Paths.h"
#include "platform/UniqueFd.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


struct RemovalState {
    QString topPath;
    std::optional<FileError> firstError;

    void fail(int err, const QString& path)
    {
        if (!firstError)
            firstError = FileError::fromErrno(err, FileError::Operation::remove, path);
    }
};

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

// Removes the folder `name` inside the folder open at `parentFd`, everything
// below it first. `device` is the file system the removal may touch.
void removeFolder(int parentFd, const QByteArray& name, dev_t device, const QString& path,
                  RemovalState& state)
{
    UniqueFd fd(::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        if (err == ELOOP || err == ENOTDIR) {
            // Swapped for a link or a file since it was looked at: unlink the entry itself.
            if (::unlinkat(parentFd, name.constData(), 0) != 0 && errno != ENOENT)
                state.fail(errno, path);
        } else if (err != ENOENT) {
            state.fail(err, path);
        }
        return;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        state.fail(errno, path);
        return;
    }
    if (st.st_dev != device) {
        // A mount point: leave the other file system alone.
        state.fail(EXDEV, path);
        return;
    }

    std::vector<QByteArray> names;
    int err = 0;
    if (!readNames(fd.get(), names, err))
        state.fail(err, path);

    for (const QByteArray& child : names) {
        const QString childPath = path + QLatin1Char('/') + QString::fromUtf8(child);
        struct stat childStat;
        if (::fstatat(fd.get(), child.constData(), &childStat, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                state.fail(errno, childPath);
            continue;
        }
        if (S_ISDIR(childStat.st_mode)) {
            removeFolder(fd.get(), child, device, childPath, state);
        } else if (::unlinkat(fd.get(), child.constData(), 0) != 0 && errno != ENOENT) {
            state.fail(errno, childPath);
        }
    }
    fd.reset();
    if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        state.fail(errno, path);
}

}  // namespace

FileOperations& FileOperations::standard()
{
    static FileOperations instance;
    return instance;
}

namespace {

// The path without trailing "/", or absent when it does not name one entry
// below "/" (relative, "/" itself, ending in "." or "..", or holding a NUL).
std::optional<QString> removablePath(const QString& input)
{
    QString path = input;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString last = Paths::lastComponent(path);
    if (!path.startsWith(QLatin1Char('/')) || path == QLatin1String("/") || last == QLatin1String(".") ||
        last == QLatin1String("..") || path.contains(QChar(u'\0')))
        return std::nullopt;
    return path;
}

// Removes the entry `name` of the folder open at `parentFd`: a file or link by
// unlinking it, a folder with everything below it.
std::optional<FileError> removeEntry(int parentFd, const QByteArray& name, const QString& input)
{
    struct stat st;
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FileError::fromErrno(errno, FileError::Operation::remove, input);

    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parentFd, name.constData(), 0) != 0)
            return FileError::fromErrno(errno, FileError::Operation::remove, input);
        return std::nullopt;
    }
    RemovalState state{input, std::nullopt};
    removeFolder(parentFd, name, st.st_dev, input, state);
    return state.firstError;
}

}  // namespace

std::optional<FileError> FileOperations::removeItem(const QString& input)
{
    const std::optional<QString> path = removablePath(input);
    if (!path)
        return FileError::fromErrno(EINVAL, FileError::Operation::remove, input);

    const QByteArray parent = Paths::encode(Paths::deletingLastComponent(*path));
    UniqueFd parentFd(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFd.get() < 0)
        return FileError::fromErrno(errno, FileError::Operation::remove, input);
    return removeEntry(parentFd.get(), Paths::encode(Paths::lastComponent(*path)), input);
}

std::optional<FileError> FileOperations::removeItemWithoutFollowingLinks(const QString& input,
                                                                         const QStringList& permittedLinks)
{
    const std::optional<QString> path = removablePath(input);
    if (!path)
        return FileError::fromErrno(EINVAL, FileError::Operation::remove, input);
    const QStringList folders =
        Paths::deletingLastComponent(*path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        if (folder == QLatin1String(".") || folder == QLatin1String(".."))
            return FileError::fromErrno(EINVAL, FileError::Operation::remove, input);
    }

    // Enter the folders one at a time, each relative to the one before, so
    // that what is opened is exactly the chain of entries named by the path.
    UniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0)
        return FileError::fromErrno(errno, FileError::Operation::remove, input);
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
                return FileError::fromErrno(err, FileError::Operation::remove, input);
            if (!permittedLinks.contains(walked))
                return FileError::fromErrno(ELOOP, FileError::Operation::remove, input);
            next = ::openat(current.get(), name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
                return FileError::fromErrno(errno, FileError::Operation::remove, input);
        }
        current.reset(next);
    }
    return removeEntry(current.get(), Paths::encode(Paths::lastComponent(*path)), input);
}

std::optional<FileError> FileOperations::moveItem(const QString& from, const QString& to)
{
    if (::renameat2(AT_FDCWD, Paths::encode(from).constData(), AT_FDCWD, Paths::encode(to).constData(),
                    RENAME_NOREPLACE) != 0)
        return FileError::fromErrno(errno, FileError::Operation::move, from);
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
