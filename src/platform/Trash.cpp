#include "platform/Trash.h"

#include "platform/DesktopEntryFile.h"
#include "platform/MountTable.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemRoot.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr int kMaxNumberedNames = 9999;
constexpr qsizetype kNameMax = NAME_MAX;
const QString kInfoSuffix = QStringLiteral(".trashinfo");

// "stem suffix.ext"
QString suffixedName(const QString& name, const QString& suffix)
{
    const QString extension = Paths::extension(name);
    if (extension.isEmpty())
        return name + QLatin1Char(' ') + suffix;
    const QString stem = name.left(name.size() - extension.size() - 1);
    return stem + QLatin1Char(' ') + suffix + QLatin1Char('.') + extension;
}

qsizetype encodedSize(const QString& text)
{
    return Paths::encode(text).size();
}

// `text` without its last characters until it encodes to at most `bytes`;
// a surrogate pair goes as one.
QString shortened(QString text, qsizetype bytes)
{
    while (!text.isEmpty() && encodedSize(text) > bytes) {
        text.chop(1);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// Which mount a descriptor's file lies on: the mount ID where the kernel
// gives one (a bind mount of the same file system is another mount), else
// the device.
struct Mount {
    quint64 id = 0;
    bool hasID = false;
    dev_t device = 0;
    ino_t inode = 0;

    bool sameMount(const Mount& other) const
    {
        return hasID && other.hasID ? id == other.id : device == other.device;
    }
    bool sameFile(const Mount& other) const { return device == other.device && inode == other.inode; }
};

std::optional<Mount> mountOf(int fd)
{
    struct statx st;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO | STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    Mount mount;
    mount.hasID = (st.stx_mask & STATX_MNT_ID) != 0;
    mount.id = st.stx_mnt_id;
    mount.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    mount.inode = st.stx_ino;
    return mount;
}

// The path the kernel knows for an open descriptor.
std::optional<QString> pathOf(int fd)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
    if (length <= 0 || length >= buffer.size() || buffer.at(0) != '/')
        return std::nullopt;
    buffer.truncate(length);
    return QString::fromUtf8(buffer);
}

QString joined(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

// Opens the folder `name` of `parent`, creating it with mode 0700 when it is
// missing; a link or a file in its place is refused with ENOTDIR.
UniqueFd openOrCreateFolder(int parent, const QByteArray& name, int& err)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        UniqueFd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.isOpen())
            return fd;
        err = errno == ELOOP ? ENOTDIR : errno;
        if (err != ENOENT)
            return {};
        if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
            err = errno;
            return {};
        }
    }
    return {};
}

// A folder the user owns and no one else may write: what every folder of a
// Trash must be. Another user's folder, or one others may write, would hand
// them what the user discards (they could read, replace or delete it).
bool isPrivateFolder(const struct stat& st, uid_t user)
{
    return S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isPrivateFolderAt(const QString& path, uid_t user)
{
    struct stat st;
    return ::lstat(Paths::encode(path).constData(), &st) == 0 && isPrivateFolder(st, user);
}

bool isPrivate(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && isPrivateFolder(st, ::geteuid());
}

// The open folder takes no new entry from its owner, the user: its mode
// keeps its owner from writing it, or it may not change at all.
bool refusesNewEntries(int fd)
{
    struct statx st;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MODE, &st) != 0)
        return false;
    if (st.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND))
        return true;
    return (st.stx_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR);
}

// The shared "$topdir/.Trash": a sticky folder, not a link.
bool isSharedTrashFolder(const QString& path)
{
    struct stat st;
    return ::lstat(Paths::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

// The Trash folder `trash` may be listed and emptied: it and its "files" are
// the user's private folders, and so is its "info" where there is one.
bool isUsableTrash(const QString& trash, uid_t user)
{
    if (!isPrivateFolderAt(trash, user) || !isPrivateFolderAt(trash + QStringLiteral("/files"), user))
        return false;
    const QString info = trash + QStringLiteral("/info");
    struct stat st;
    if (::lstat(Paths::encode(info).constData(), &st) != 0)
        return errno == ENOENT;
    return isPrivateFolder(st, user);
}

QString userID(uid_t user)
{
    return QString::number(user);
}

// The volume Trashes of the user at the top folder `top`: the shared form
// (only where "$topdir/.Trash" is sticky and no link), then the user's own.
QStringList volumeTrashes(const QString& top, uid_t user)
{
    QStringList trashes;
    const QString shared = joined(top, QStringLiteral(".Trash"));
    if (isSharedTrashFolder(shared))
        trashes.append(shared + QLatin1Char('/') + userID(user));
    trashes.append(joined(top, QStringLiteral(".Trash-") + userID(user)));
    return trashes;
}

// For a path inside one of the user's Trashes: the Trash folder and what
// follows its "files/". Only the home Trash and the volume Trashes at the top
// of a mount of the mount table count, each only when usable.
std::optional<std::pair<QString, QString>> splitTrashedPath(const QString& path, const QString& home, uid_t user)
{
    const auto below = [&](const QString& trash) -> std::optional<std::pair<QString, QString>> {
        const QString files = trash + QStringLiteral("/files/");
        if (!path.startsWith(files) || path.size() == files.size() || !isUsableTrash(trash, user))
            return std::nullopt;
        return std::pair{trash, path.mid(files.size())};
    };
    const QString homeTrash = Trash::homeTrashFolder(home);
    if (auto split = below(homeTrash))
        return split;
    // A home reached through a link: its Trash with the links resolved.
    if (const QString resolved = Paths::resolvingSymlinks(homeTrash); resolved != homeTrash) {
        if (auto split = below(resolved))
            return split;
    }
    // The mount table is read only for a path that could lie in a volume's Trash.
    if (!path.contains(QStringLiteral("/.Trash")))
        return std::nullopt;
    for (const QString& point : Trash::mountPoints()) {
        for (const QString& trash : volumeTrashes(SystemRoot::resolve(point), user)) {
            if (auto split = below(trash))
                return split;
        }
    }
    return std::nullopt;
}

}  // namespace

// One Trash opened for a move: its "files" and, in the desktop layout, its
// "info" folder, and where it lies. `top` is the volume's top folder for a
// volume Trash, empty for the home Trash.
struct Trash::Bin {
    UniqueFd files;
    UniqueFd info;
    QString filesPath;
    QString infoPath;
    QString top;
};

namespace {

Trash::MoveResult failed(FileError error, bool itemMoveFailed = false, std::optional<uid_t> owner = std::nullopt)
{
    Trash::MoveResult result;
    result.error = std::move(error);
    result.itemMoveFailed = itemMoveFailed;
    result.owner = owner;
    return result;
}

Trash::MoveResult moved(QString trashedPath, uid_t owner)
{
    Trash::MoveResult result;
    result.trashedPath = std::move(trashedPath);
    result.owner = owner;
    return result;
}

}  // namespace

bool Trash::MoveResult::deniedForAnotherOwner() const
{
    return error && itemMoveFailed && error->isPermissionFailure() && owner && *owner != ::geteuid();
}

Trash::Trash(QString homeDirectory, FileOperations& files)
    : home_(std::move(homeDirectory)), desktop_(PlatformLayout::isDesktop()), files_(files)
{
    folder_ = desktop_ ? homeTrashFolder(home_) + QStringLiteral("/files")
                       : Paths::appendingComponent(home_, QStringLiteral(".Trash"));
    permittedLinks_ = SystemRoot::systemLinks();
    for (const QString& trusted : {home_, SystemRoot::path()}) {
        QString walked;
        for (const QString& component : trusted.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            walked += QLatin1Char('/') + component;
            struct stat st;
            if (::lstat(Paths::encode(walked).constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
                !permittedLinks_.contains(walked))
                permittedLinks_.append(walked);
        }
    }
}

QString Trash::numberedName(const QString& name, int n)
{
    return suffixedName(name, QString::number(n));
}

QString Trash::candidateName(const QString& name, int n, qsizetype maxBytes)
{
    QString suffix;
    if (n > kMaxNumberedNames)
        suffix = QUuid::createUuid().toString(QUuid::WithoutBraces);
    else if (n >= 2)
        suffix = QString::number(n);
    const QString whole = suffix.isEmpty() ? name : suffixedName(name, suffix);
    if (encodedSize(whole) <= maxBytes)
        return whole;

    // Shorten the stem, keeping the number and the extension; an extension
    // too long to keep goes with the stem.
    const QString extension = Paths::extension(name);
    QString stem = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    QString tail = suffix.isEmpty() ? QString() : QLatin1Char(' ') + suffix;
    if (!extension.isEmpty()) {
        if (encodedSize(extension) + 1 + encodedSize(tail) <= maxBytes / 2)
            tail += QLatin1Char('.') + extension;
        else
            stem = name;
    }
    return shortened(stem, maxBytes - encodedSize(tail)) + tail;
}

QString Trash::homeTrashFolder(const QString& homeDirectory)
{
    return Places::dataHome(homeDirectory) + QStringLiteral("/Trash");
}

QStringList Trash::itemFolders(const QString& homeDirectory)
{
    const uid_t user = ::geteuid();
    QStringList folders;
    const auto add = [&](const QString& trash) {
        const QString files = trash + QStringLiteral("/files");
        if (isUsableTrash(trash, user) && !folders.contains(files))
            folders.append(files);
    };
    add(homeTrashFolder(homeDirectory));
    for (const QString& point : mountPoints()) {
        for (const QString& trash : volumeTrashes(SystemRoot::resolve(point), user))
            add(trash);
    }
    return folders;
}

std::optional<QString> Trash::infoFileFor(const QString& path, const QString& homeDirectory,
                                          std::optional<uid_t> user)
{
    const auto split = splitTrashedPath(path, homeDirectory, user.value_or(::geteuid()));
    if (!split || split->second.contains(QLatin1Char('/')))
        return std::nullopt;
    return split->first + QStringLiteral("/info/") + split->second + kInfoSuffix;
}

bool Trash::isInTrash(const QString& path, const QString& homeDirectory, std::optional<uid_t> user)
{
    return splitTrashedPath(path, homeDirectory, user.value_or(::geteuid())).has_value();
}

std::optional<QString> Trash::originalPath(const QString& path, const QString& homeDirectory)
{
    const auto split = splitTrashedPath(path, homeDirectory, ::geteuid());
    if (!split || split->second.contains(QLatin1Char('/')))
        return std::nullopt;
    const std::optional<DesktopEntryFile> record =
        DesktopEntryFile::read(split->first + QStringLiteral("/info/") + split->second + kInfoSuffix);
    const std::optional<QByteArray> value =
        record ? record->value(QStringLiteral("Trash Info"), QStringLiteral("Path")) : std::nullopt;
    if (!value || value->isEmpty())
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(*value);
    const std::optional<QString> recorded = Paths::decodeFileName(bytes.constData(), size_t(bytes.size()));
    if (!recorded || Paths::holdsNul(*recorded))
        return std::nullopt;
    if (recorded->startsWith(QLatin1Char('/')))
        return Paths::standardize(*recorded);
    // Relative: a volume Trash's, "$topdir/.Trash-$uid" or "$topdir/.Trash/$uid".
    const QString& trash = split->first;
    if (Paths::isAtOrInside(trash, homeTrashFolder(homeDirectory)) ||
        Paths::isAtOrInside(trash, Paths::resolvingSymlinks(homeTrashFolder(homeDirectory))))
        return std::nullopt;
    const QString top = Paths::lastComponent(trash).startsWith(QLatin1String(".Trash-"))
                            ? Paths::deletingLastComponent(trash)
                            : Paths::deletingLastComponent(Paths::deletingLastComponent(trash));
    return Paths::standardize(joined(top, *recorded));
}

QStringList Trash::mountPoints()
{
    static const QSet<QByteArray> virtualTypes{
        "proc",      "sysfs",    "cgroup",   "cgroup2",  "devpts",      "devtmpfs", "securityfs",
        "debugfs",   "tracefs",  "pstore",   "bpf",      "mqueue",      "hugetlbfs", "configfs",
        "fusectl",   "binfmt_misc", "autofs", "nsfs",    "efivarfs",    "selinuxfs", "rpc_pipefs"};
    QStringList points;
    for (const MountTable::Entry& entry : MountTable::read()) {
        if (!virtualTypes.contains(entry.fileSystemType) && !points.contains(entry.mountPoint))
            points.append(entry.mountPoint);
    }
    return points;
}

QByteArray Trash::infoText(const QByteArray& originalPath, const QDateTime& deletion)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") + originalPath.toPercentEncoding("/") +
           QByteArrayLiteral("\nDeletionDate=") +
           deletion.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toUtf8() + '\n';
}

std::optional<FileError> Trash::openHomeBin(Bin& bin) const
{
    const auto failure = [](int err, const QString& path) {
        return FileError::fromErrno(err, FileError::Operation::move, path);
    };
    if (!desktop_) {
        struct stat st;
        if (::lstat(Paths::encode(folder_).constData(), &st) == 0) {
            // A link or a file in the Trash's place is not the Trash.
            if (!S_ISDIR(st.st_mode))
                return failure(ENOTDIR, folder_);
        } else if (errno != ENOENT) {
            return failure(errno, folder_);
        } else if (auto error = files_.createDirectory(folder_, 0700); error && error->posixErrno != EEXIST) {
            return error;
        }
        bin.files.reset(::open(Paths::encode(folder_).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!bin.files.isOpen())
            return failure(errno == ELOOP ? ENOTDIR : errno, folder_);
        if (!isPrivate(bin.files.get()))
            return failure(EACCES, folder_);
        bin.filesPath = folder_;
        return std::nullopt;
    }

    // The folders that hold the home Trash are the user's own settings:
    // missing ones are made, links among them followed.
    const QString trash = homeTrashFolder(home_);
    const QString base = Paths::deletingLastComponent(trash);
    QStringList missing;
    for (QString folder = base; !folder.isEmpty() && folder != QLatin1String("/");
         folder = Paths::deletingLastComponent(folder)) {
        struct stat st;
        if (::stat(Paths::encode(folder).constData(), &st) == 0)
            break;
        missing.prepend(folder);
    }
    for (const QString& folder : missing) {
        if (auto error = files_.createDirectory(folder, 0700); error && error->posixErrno != EEXIST)
            return error;
    }
    const UniqueFd baseFd(::open(Paths::encode(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!baseFd.isOpen())
        return failure(errno, base);
    struct stat st;
    if (::fstatat(baseFd.get(), "Trash", &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (auto error = files_.createDirectory(trash, 0700); error && error->posixErrno != EEXIST)
            return error;
    }
    return openBin(baseFd.get(), QStringLiteral("Trash"), trash, bin);
}

std::optional<FileError> Trash::openBin(int parent, const QString& name, const QString& trashPath, Bin& bin) const
{
    // Each folder is judged on the descriptor it is used through.
    const auto enter = [](int in, const QByteArray& entry, const QString& path,
                          UniqueFd& fd) -> std::optional<FileError> {
        int err = 0;
        fd = openOrCreateFolder(in, entry, err);
        if (!fd.isOpen())
            return FileError::fromErrno(err, FileError::Operation::move, path);
        if (!isPrivate(fd.get()))
            return FileError::fromErrno(EACCES, FileError::Operation::move, path);
        return std::nullopt;
    };
    UniqueFd trash;
    if (auto error = enter(parent, Paths::encode(name), trashPath, trash))
        return error;
    const QString filesPath = trashPath + QStringLiteral("/files");
    const QString infoPath = trashPath + QStringLiteral("/info");
    if (auto error = enter(trash.get(), "files", filesPath, bin.files))
        return error;
    if (auto error = enter(trash.get(), "info", infoPath, bin.info))
        return error;
    bin.filesPath = filesPath;
    bin.infoPath = infoPath;
    return std::nullopt;
}

std::optional<FileError> Trash::openVolumeBin(int itemFolder, Bin& bin) const
{
    // The volume's top folder: up from the item's folder through ".." (never
    // a link) for as long as the mount stays the item's.
    UniqueFd top(::openat(itemFolder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<Mount> itemMount = top.isOpen() ? mountOf(top.get()) : std::nullopt;
    if (!itemMount)
        return FileError::fromErrno(errno, FileError::Operation::move, QString());
    Mount current = *itemMount;
    for (;;) {
        UniqueFd up(::openat(top.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        const std::optional<Mount> upMount = up.isOpen() ? mountOf(up.get()) : std::nullopt;
        if (!upMount || !upMount->sameMount(*itemMount) || upMount->sameFile(current))
            break;
        top = std::move(up);
        current = *upMount;
    }
    const std::optional<QString> topPath = pathOf(top.get());
    if (!topPath)
        return FileError::fromErrno(ENOENT, FileError::Operation::move, QString());

    // "$topdir/.Trash/$uid" where "$topdir/.Trash" is a sticky folder (not
    // a link) and that form is usable; else "$topdir/.Trash-$uid", which must
    // be usable too.
    const QString uid = userID(::geteuid());
    const UniqueFd shared(::openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (shared.isOpen() && ::fstat(shared.get(), &st) == 0 && (st.st_mode & S_ISVTX)) {
        Bin candidate;
        if (!openBin(shared.get(), uid, joined(*topPath, QStringLiteral(".Trash/") + uid), candidate)) {
            bin = std::move(candidate);
            bin.top = *topPath;
            return std::nullopt;
        }
    }
    const QString own = QStringLiteral(".Trash-") + uid;
    if (auto error = openBin(top.get(), own, joined(*topPath, own), bin))
        return error;
    bin.top = *topPath;
    return std::nullopt;
}

Trash::MoveResult Trash::moveToTrash(const QString& path) const
{
    UniqueFd folder;
    if (auto error = files_.openParentFolder(path, permittedLinks_, FileError::Operation::move, folder))
        return failed(*error);
    QString entry = path;
    while (entry.size() > 1 && entry.endsWith(QLatin1Char('/')))
        entry.chop(1);
    return moveToTrash(folder.get(), Paths::lastComponent(entry), path);
}

Trash::MoveResult Trash::moveToTrash(int folder, const QString& name, const QString& path) const
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return failed(FileError::fromErrno(EINVAL, FileError::Operation::move, path));
    struct stat item;
    if (::fstatat(folder, Paths::encode(name).constData(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(FileError::fromErrno(errno, FileError::Operation::move, path), true);

    Bin bin;
    if (auto error = openHomeBin(bin))
        return failed(*error, false, item.st_uid);
    QByteArray recorded = Paths::encode(path);
    if (desktop_) {
        const std::optional<Mount> itemMount = mountOf(folder);
        const std::optional<Mount> homeMount = mountOf(bin.files.get());
        if (itemMount && homeMount && !itemMount->sameMount(*homeMount)) {
            Bin volume;
            if (auto error = openVolumeBin(folder, volume)) {
                if (error->path.isEmpty())
                    error = FileError::fromErrno(error->posixErrno, FileError::Operation::move, path);
                return failed(*error, false, item.st_uid);
            }
            // Recorded relative to the volume's top folder, so that it still
            // holds when the volume is mounted elsewhere.
            const std::optional<QString> parent = pathOf(folder);
            const QString topPrefix = volume.top == QLatin1String("/") ? volume.top : volume.top + QLatin1Char('/');
            if (parent && (*parent + QLatin1Char('/')).startsWith(topPrefix))
                recorded = Paths::encode(joined(*parent, name).mid(topPrefix.size()));
            bin = std::move(volume);
        }
    }
    return moveInto(bin, folder, name, path, recorded, item.st_uid);
}

Trash::MoveResult Trash::moveInto(const Bin& bin, int folder, const QString& name, const QString& path,
                                  const QByteArray& recordedPath, uid_t owner) const
{
    const bool recordsOrigin = bin.info.isOpen();
    qsizetype maxBytes = kNameMax;
    if (const long limit = ::fpathconf(bin.files.get(), _PC_NAME_MAX); limit > 0 && limit < maxBytes)
        maxBytes = qsizetype(limit);
    if (recordsOrigin)
        maxBytes -= kInfoSuffix.size();
    const QByteArray record = recordsOrigin ? infoText(recordedPath, QDateTime::currentDateTime()) : QByteArray();

    for (int n = 1; n <= kMaxNumberedNames + 1; ++n) {
        const QString candidate = candidateName(name, n, maxBytes);
        const QByteArray infoName = Paths::encode(candidate + kInfoSuffix);
        if (recordsOrigin) {
            const UniqueFd info(::openat(bin.info.get(), infoName.constData(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!info.isOpen() && errno == EEXIST)
                continue;
            const QString infoPath = bin.infoPath + QLatin1Char('/') + candidate + kInfoSuffix;
            if (!info.isOpen())
                return failed(FileError::fromErrno(errno, FileError::Operation::move, infoPath), false, owner);
            qsizetype written = 0;
            while (written < record.size()) {
                const ssize_t count = ::write(info.get(), record.constData() + written, size_t(record.size() - written));
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0) {
                    const int err = count < 0 ? errno : EIO;
                    ::unlinkat(bin.info.get(), infoName.constData(), 0);
                    return failed(FileError::fromErrno(err, FileError::Operation::move, infoPath), false, owner);
                }
                written += count;
            }
        }
        auto error = moveEntry(folder, name, bin.files.get(), candidate, path);
        if (!error)
            return moved(bin.filesPath + QLatin1Char('/') + candidate, owner);
        if (recordsOrigin)
            ::unlinkat(bin.info.get(), infoName.constData(), 0);
        // A refusal while the Trash cannot take entries is the Trash's, not
        // the item's: nothing an administrator should settle by deleting.
        if ((error->posixErrno == EACCES || error->posixErrno == EPERM) && refusesNewEntries(bin.files.get()))
            return failed(FileError::fromErrno(error->posixErrno, FileError::Operation::move, bin.filesPath), false,
                          owner);
        if (error->posixErrno != EEXIST)
            return failed(*error, true, owner);
    }
    return failed(FileError::fromErrno(EEXIST, FileError::Operation::move, path), true, owner);
}

std::optional<FileError> Trash::moveEntry(int folder, const QString& name, int toFolder, const QString& toName,
                                          const QString& path) const
{
    auto error = files_.moveItemAt(folder, name, toFolder, toName, path);
    if (!error || (error->posixErrno != EACCES && error->posixErrno != EPERM))
        return error;
    // Moving a folder to another parent rewrites its "..", which needs write
    // permission on the folder itself: a read-only folder of the user's is
    // made writable for the move and gets its mode back after it.
    const QByteArray entry = Paths::encode(name);
    struct stat st;
    if (::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & S_IWUSR))
        return error;
    const UniqueFd fd(::openat(folder, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened;
    if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return error;
    const mode_t mode = st.st_mode & 07777;
    if (::fchmod(fd.get(), mode | S_IWUSR) != 0)
        return error;
    error = files_.moveItemAt(folder, name, toFolder, toName, path);
    ::fchmod(fd.get(), mode);
    return error;
}
