/*
 * Picks the folder for the user's temporary files and hands back either its path or an error. The
 * runtime folder is only inspected and wins when it passes; otherwise a chain of folders below the
 * home folder is walked, each opened relative to the descriptor of the one before, while a path
 * string grows alongside for errors and the result. Owner and mode are settled last, on the
 * descriptor finally held.
 */
#include "platform/UserTemporaryFolder.h"

#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/UniqueFd.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserTemporaryFolder {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;


bool isPrivateFolder(const struct stat& st)
{
    // The mask takes in the setuid, setgid and sticky bits, so 01700 fails just as 0750 does.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == kPrivateFolderMode;
}

// $XDG_RUNTIME_DIR when it passes the checks; empty otherwise.
QString runtimeFolder()
{
    const QByteArray raw = qgetenv("XDG_RUNTIME_DIR");
    if (!raw.startsWith('/'))
        return {};
    QString path = QString::fromUtf8(raw);
    if (Paths::encode(path) != raw)
        return {};  // not text that names the folder again
    // With a trailing slash lstat would follow a final link instead of examining it.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    struct stat st;
    if (::lstat(Paths::encode(path).constData(), &st) != 0 || !isPrivateFolder(st))
        return {};
    return path;
}

Location failure(int err, const QString& path)
{
    return {QString(), FileError::fromErrno(err, FileError::Operation::create, path)};
}

}  // namespace

Location locate()
{
    if (const QString runtime = runtimeFolder(); !runtime.isEmpty())
        return {runtime, std::nullopt};

    QString path = Home::path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    UniqueFd folder(::open(Paths::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return failure(errno, path);
    for (const char* name : {".cache", "sorvane", "tmp"}) {
        path = Paths::appendingComponent(path, QString::fromLatin1(name));
        // An existing entry of any kind passes here; the openat below refuses a link or a
        // non-folder.
        if (::mkdirat(folder.get(), name, kPrivateFolderMode) != 0 && errno != EEXIST)
            return failure(errno, path);
        UniqueFd next(::openat(folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return failure(errno, path);
        folder = std::move(next);
    }

    struct stat st;
    if (::fstat(folder.get(), &st) != 0)
        return failure(errno, path);
    // Comes before the mode change, because root could otherwise alter another user's folder.
    if (st.st_uid != ::geteuid())
        return failure(EACCES, path);
    if ((st.st_mode & 07777) != kPrivateFolderMode && ::fchmod(folder.get(), kPrivateFolderMode) != 0)
        return failure(errno, path);
    return {path, std::nullopt};
}

}  // namespace UserTemporaryFolder
