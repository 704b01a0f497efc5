#include "platform/OpenFiles.h"

#include "platform/Paths.h"
#include "platform/UniqueFd.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

bool isProcessNumber(const char* name)
{
    if (name[0] == '\0')
        return false;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

// The names in the folder open at `fd` (not "." and ".."); the descriptor
// is taken over and closed.
std::vector<QByteArray> namesIn(int fd)
{
    std::vector<QByteArray> names;
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

OpenFiles OpenFiles::read(const QString& proc)
{
    OpenFiles open;
    const UniqueFd table(::open(Paths::encode(proc).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!table.isOpen())
        return open;
    // One entry a process holds: by the file it leads to, and by the name
    // the system gives (a socket, pipe or other object has none).
    const auto take = [&open](int folder, const char* name) {
        // What the system has at hand: a file on a network or user-space
        // mount that stopped answering never stalls the reading.
        struct statx st;
        if (::statx(folder, name, AT_STATX_DONT_SYNC, STATX_INO, &st) == 0)
            open.files_.insert({quint64(makedev(st.stx_dev_major, st.stx_dev_minor)), quint64(st.stx_ino)});
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(folder, name, target, sizeof target);
        if (length > 0 && length < ssize_t(sizeof target) && target[0] == '/')
            open.paths_.append(QString::fromUtf8(target, length));
    };
    for (const QByteArray& process : namesIn(::dup(table.get()))) {
        if (!isProcessNumber(process.constData()))
            continue;
        const UniqueFd folder(::openat(table.get(), process.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.isOpen())
            continue;
        take(folder.get(), "cwd");
        const UniqueFd fds(::openat(folder.get(), "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fds.isOpen())
            continue;
        for (const QByteArray& number : namesIn(::dup(fds.get())))
            take(fds.get(), number.constData());
    }
    std::sort(open.paths_.begin(), open.paths_.end());
    open.paths_.erase(std::unique(open.paths_.begin(), open.paths_.end()), open.paths_.end());
    return open;
}

bool OpenFiles::holds(quint64 device, quint64 inode) const
{
    return files_.contains({device, inode});
}

bool OpenFiles::holdsAtOrInside(const QString& resolvedPath) const
{
    if (resolvedPath.isEmpty())
        return false;
    // Every path that begins with `resolvedPath` follows it in sorted order.
    for (auto it = std::lower_bound(paths_.cbegin(), paths_.cend(), resolvedPath);
         it != paths_.cend() && it->startsWith(resolvedPath); ++it) {
        if (Paths::isAtOrInside(*it, resolvedPath))
            return true;
    }
    return false;
}
