/*
 * Scans a folder of device backups and moves chosen ones to the Trash, both as jobs on one serial
 * executor. A scan opens the folder component by component, lists it, and measures the real
 * subfolders that are not excluded: check completeness, walk the tree into a hash and a size,
 * check completeness again. The fingerprint and the ancestors' identities go out in DeviceBackup
 * and come back for removal, where a fresh walk must reproduce them before the last check and the
 * move. Steps answer an optional Failure, empty meaning success; a cancellation ends the whole
 * job.
 */
#include "services/DeviceBackupService/DeviceBackupService.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/PreMoveCheck.h"
#include "models/Localizable.h"
#include "platform/CancellationError.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Trash.h"
#include "platform/UniqueFd.h"

#include <QSet>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders: read-only, only a real folder, never through a link.
constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The status list: never through a link, and never waiting for a writer
// should a named pipe have taken the file's place.
constexpr int statusListFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Each must be a regular file directly inside the backup folder. A missing one is reported with
// the system's error text, one of another type with `onlyCompleted`.
const char* const requiredFiles[] = {"Manifest.plist", "Info.plist", "Status.plist", "Manifest.db"};

// These are translation keys, not finished texts: the macro just marks them for extraction, and
// Localizable::tr turns them into text when a failure is built.
const char* const invalidLocation = QT_TRANSLATE_NOOP("Localizable", "Invalid backup location");
const char* const unreadableFilename = QT_TRANSLATE_NOOP("Localizable", "A backup contains an unreadable filename");
const char* const folderOverLimit = QT_TRANSLATE_NOOP("Localizable", "This folder exceeds the review limit");
const char* const onlyCompleted =
    QT_TRANSLATE_NOOP("Localizable", "Only completed local device backups can be reviewed");
const char* const incomplete =
    QT_TRANSLATE_NOOP("Localizable", "This backup is incomplete or in progress. Use Finder to manage it");
const char* const backupOverLimit =
    QT_TRANSLATE_NOOP("Localizable", "This backup exceeds the review limit; use Finder to manage it");
const char* const linkOrSpecial =
    QT_TRANSLATE_NOOP("Localizable", "A backup contains a symbolic link, special file, or cloud-only item");
const char* const changedWhileRead = QT_TRANSLATE_NOOP("Localizable", "A backup changed while it was being read");
const char* const symbolicLinks = QT_TRANSLATE_NOOP("Localizable", "Symbolic links are excluded");
const char* const excluded = QT_TRANSLATE_NOOP("Localizable", "Excluded from cleanup");
const char* const onlyIndividual =
    QT_TRANSLATE_NOOP("Localizable", "Only individual device backup folders can be moved to Trash");
const char* const locationChanged = QT_TRANSLATE_NOOP("Localizable", "The backup location changed. Scan again");
const char* const backupChanged =
    QT_TRANSLATE_NOOP("Localizable", "The backup changed. Scan again after the backup finishes");
const char* const lastCheckFailed =
    QT_TRANSLATE_NOOP("Localizable", "The backup location or exclusions changed. Scan again");
const char* const notPropertyList = QT_TRANSLATE_NOOP("Localizable", "The backup's status list is not a property list");

// Why one step failed: the caller's cancellation, a system call's errno, or
// one of the texts above with its path.
struct Failure {
    // A cancelled failure ends the whole scan or removal. The other kinds, when met on one backup,
    // become a line in the result and the work goes on with the next.
    enum class Kind { cancelled, posix, other };
    Kind kind = Kind::other;
    QString description;
    int posixErrno = 0;
};
using Failed = std::optional<Failure>;

Failure cancelled()
{
    return {Failure::Kind::cancelled, CancellationError{}.description()};
}

Failure posix(int err)
{
    // An errno of 0 would be described as success, so it is reported as an input/output error
    // instead.
    if (err == 0)
        err = EIO;
    return {Failure::Kind::posix, QString::fromLocal8Bit(std::strerror(err)), err};
}

Failure failure(const char* message, const QString& path)
{
    return {Failure::Kind::other, Localizable::tr(message) + QStringLiteral(": ") + path};
}

// Lets a caller react to one particular errno, as scanBackups does for a missing folder, without
// comparing translated text.
bool isPosix(const Failure& f, int err)
{
    return f.kind == Failure::Kind::posix && f.posixErrno == err;
}

// The ten fields of a status record that say whether a file is still the
// same: device, inode, mode, size, blocks, modification and status-change
// times. Access times are left out, so reading changes nothing.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    blkcnt_t blocks = 0;
    timespec modified{};
    timespec changed{};

    static Identity of(const struct stat& st)
    {
        return {st.st_dev, st.st_ino, st.st_mode, st.st_size, st.st_blocks, st.st_mtim, st.st_ctim};
    }

    bool operator==(const Identity& o) const
    {
        return device == o.device && inode == o.inode && mode == o.mode && size == o.size && blocks == o.blocks
               && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
               && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }

    // "device:inode:mode:size:blocks:mtime:mtime-ns:ctime:ctime-ns:flags" in
    // decimal; this system has no file flags, so the last field is 0.
    void appendText(std::string& out) const
    {
        // The longest 64-bit value takes 20 characters, sign included, so 24 leave to_chars enough
        // room for each field.
        char buffer[24];
        auto number = [&](auto value, bool separator) {
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
            out.append(buffer, end);
            if (separator)
                out.push_back(':');
        };
        number(static_cast<unsigned long long>(device), true);
        number(static_cast<unsigned long long>(inode), true);
        number(static_cast<unsigned>(mode), true);
        number(static_cast<long long>(size), true);
        number(static_cast<long long>(blocks), true);
        number(static_cast<long long>(modified.tv_sec), true);
        number(static_cast<long long>(modified.tv_nsec), true);
        number(static_cast<long long>(changed.tv_sec), true);
        number(static_cast<long long>(changed.tv_nsec), true);
        number(0u, false);
    }
};

// Names one file whatever its path: hard links to it share device and inode, so `seenFiles` can
// count its blocks once.
struct FileKey {
    dev_t device;
    ino_t inode;
    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
    size_t operator()(const FileKey& key) const
    {
        // Collisions cost time but not correctness, since FileKey's equality still compares both
        // fields.
        return std::hash<unsigned long long>()(static_cast<unsigned long long>(key.inode) * 1000003ULL
                                               ^ static_cast<unsigned long long>(key.device));
    }
};

struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

const EVP_MD* sha256()
{
    // Fetched on the first call and reused afterwards; initialisation of a function's static is
    // thread-safe.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

// What one walk of a backup gathers.
struct Measurement {
    Measurement() : hasher(EVP_MD_CTX_new())
    {
        if (hasher)
            EVP_DigestInit_ex(hasher.get(), sha256(), nullptr);
    }

    // Finishes the digest, so call it once per measurement and after the walk has ended. The 32
    // bytes of SHA-256 become 64 hexadecimal characters.
    QString fingerprint()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!hasher || EVP_DigestFinal_ex(hasher.get(), digest, &length) != 1)
            return QString();
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
    }

    std::unique_ptr<EVP_MD_CTX, DigestDeleter> hasher;
    // Bytes on disk, taken from block counts and not from file lengths.
    qint64 allocatedSize = 0;
    // Entries visited so far, the backup folder itself included; checked against
    // `entriesPerBackup`.
    qint64 count = 0;
    std::unordered_set<FileKey, FileKeyHash> seenFiles;
    // Set by the walk at depth 0. A removal compares it with the folder's status once more right
    // before the move.
    Identity rootIdentity;
    std::string record;  // reused for every entry's hashed bytes
};

struct DirectoryCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool isAscii(const char* name, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return false;
    }
    return true;
}

// One scan or removal: the service's settings and the caller's cancellation.
class Review {
public:
    Review(const QString& root, const DeviceBackupService::Limits& limits, const CancelToken& cancel)
        : root_(root), limits_(limits), cancel_(cancel)
    {
    }

    // The backup folder, entered one component at a time from "/", and the
    // device and inode of every component.
    Failed openRoot(UniqueFd& folder, QList<quint64>& ancestors) const
    {
        // The path must be absolute and already in standard form, so that splitting it at slashes
        // gives the real components. An embedded NUL would cut a name short in the system calls.
        if (!root_.startsWith(QLatin1Char('/')) || root_ != Paths::standardize(root_) || root_.contains(QChar(0)))
            return failure(invalidLocation, root_);
        // O_NOFOLLOW guards just the last component of a path. Opening one component at a time,
        // relative to the descriptor before it, extends that guard to the whole path.
        UniqueFd current(::open("/", directoryFlags));
        if (!current.isOpen())
            return posix(errno);
        ancestors.clear();
        for (const QString& part : root_.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (cancel_.isCancelled())
                return cancelled();
            const int next = ::openat(current.get(), Paths::encode(part).constData(), directoryFlags);
            if (next < 0)
                return posix(errno);
            current.reset(next);
            struct stat st;
            if (::fstat(current.get(), &st) != 0)
                return posix(errno);
            // Two numbers per component, with "/" itself left out: "/a/b" gives the device and
            // inode of a, then those of b. Removal compares the list as a whole, so its order
            // matters.
            ancestors << quint64(st.st_dev) << quint64(st.st_ino);
        }
        folder = std::move(current);
        return std::nullopt;
    }

    // The names in the open folder, by code point after NFC normalisation.
    Failed names(int folder, std::vector<std::string>& out) const
    {
        out.clear();
        // closedir also closes the descriptor given to fdopendir, so the stream gets a copy and
        // the caller's `folder` stays open. The copy shares its read position with the original,
        // hence the rewind before reading.
        const int copy = ::dup(folder);
        if (copy < 0)
            return posix(errno);
        std::unique_ptr<DIR, DirectoryCloser> dir(::fdopendir(copy));
        if (!dir) {
            // Saved first, because close may overwrite errno. The copy is still ours to close when
            // fdopendir fails.
            const int err = errno;
            ::close(copy);
            return posix(err);
        }
        ::rewinddir(dir.get());
        struct Name {
            std::string bytes;
            std::string normalized;  // empty when the bytes are already NFC
            const std::string& key() const { return normalized.empty() ? bytes : normalized; }
        };
        std::vector<Name> names;
        for (;;) {
            if (cancel_.isCancelled())
                return cancelled();
            // readdir answers null both at the end of the folder and on an error; a cleared errno
            // is what tells the two apart.
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                if (errno != 0)
                    return posix(errno);
                break;
            }
            const char* name = entry->d_name;
            if (isDotOrDotDot(name))
                continue;
            const size_t length = std::strlen(name);
            Name item{std::string(name, length), {}};
            // ASCII names are already in NFC, so they skip decoding. One name that cannot be
            // decoded fails the listing: inside a backup that costs this backup, in the backup
            // folder itself the whole scan.
            if (!isAscii(name, length)) {
                const std::optional<QString> decoded = Paths::decodeFileName(name, length);
                if (!decoded)
                    return failure(unreadableFilename, root_);
                const QByteArray nfc = decoded->normalized(QString::NormalizationForm_C).toUtf8();
                // An "e" followed by U+0301 is stored as 65 CC 81 and normalises to C3 A9. The
                // second form serves for sorting alone; `bytes` keeps the name as the file system
                // knows it, which later calls need.
                if (nfc != QByteArrayView(name, qsizetype(length)))
                    item.normalized = nfc.toStdString();
            }
            names.push_back(std::move(item));
            // Exactly `namesPerFolder` names pass and one more fails, so a huge folder is given up
            // before its whole listing is held in memory.
            if (qint64(names.size()) > limits_.namesPerFolder)
                return failure(folderOverLimit, root_);
        }
        // UTF-8 byte order is code-point order.
        std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
            // std::string compares characters as unsigned, which byte order needs here. Two names
            // with the same normalised form are ordered by their raw bytes, so the result, and the
            // fingerprint built from it, does not depend on the order readdir gave.
            const int order = a.key().compare(b.key());
            return order != 0 ? order < 0 : a.bytes < b.bytes;
        });
        out.reserve(names.size());
        for (Name& name : names)
            out.push_back(std::move(name.bytes));
        return std::nullopt;
    }

    // The folder `name` in the open backup folder holds the four files of a
    // finished backup, and its status list says so.
    Failed validateCompletedBackup(int rootFolder, const std::string& name) const
    {
        UniqueFd folder(::openat(rootFolder, name.c_str(), directoryFlags));
        if (!folder.isOpen())
            return posix(errno);
        for (const char* file : requiredFiles) {
            struct stat st;
            // The status is that of the entry itself, so a symbolic link to a regular file fails
            // the type test below.
            if (::fstatat(folder.get(), file, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return posix(errno);
            if (!S_ISREG(st.st_mode))
                return failure(onlyCompleted, root_);
        }
        UniqueFd status(::openat(folder.get(), "Status.plist", statusListFlags));
        if (!status.isOpen())
            return posix(errno);
        // What was opened must itself be a regular file: a named pipe or a
        // device swapped in after the check above is never read.
        struct stat st;
        if (::fstat(status.get(), &st) != 0)
            return posix(errno);
        if (!S_ISREG(st.st_mode))
            return failure(onlyCompleted, root_);
        QByteArray bytes;
        // One byte beyond the limit is enough to recognise a list that is too long: 1048576 bytes
        // pass, while reaching 1048577 means refusal without reading further.
        constexpr qint64 cap = DeviceBackupService::statusListLimit + 1;
        constexpr qint64 chunk = 64 * 1024;
        while (bytes.size() < cap) {
            const qint64 start = bytes.size();
            // Grows the buffer by up to 64 KiB, then shrinks it to what was really read. After 16
            // full chunks it holds 1048576 bytes, and the cap leaves room for just one more.
            bytes.resize(std::min(cap, start + chunk));
            const ssize_t n = ::read(status.get(), bytes.data() + start, size_t(bytes.size() - start));
            if (n < 0) {
                const int err = errno;
                bytes.resize(start);
                // A signal interrupted the read before any data came; the buffer is back at its
                // old size, so the same read is tried again.
                if (err == EINTR)
                    continue;
                return posix(err);
            }
            bytes.resize(start + n);
            if (n == 0)
                break;
        }
        if (bytes.isEmpty() || bytes.size() > DeviceBackupService::statusListLimit)
            return failure(incomplete, root_);
        const std::optional<QVariant> list = PropertyList::parse(bytes);
        if (!list)
            return Failure{Failure::Kind::other, Localizable::tr(notPropertyList)};
        if (list->typeId() != QMetaType::QVariantMap)
            return failure(incomplete, root_);
        const QVariant state = list->toMap().value(QStringLiteral("SnapshotState"));
        // The state must be a string that equals "finished". A missing key gives an invalid
        // QVariant, whose type differs, so it is refused as incomplete too.
        if (state.typeId() != QMetaType::QString || state.toString() != QLatin1String("finished"))
            return failure(incomplete, root_);
        return std::nullopt;
    }

    // One entry and, for a folder, everything below it, in pre-order.
    Failed walk(const std::string& name, std::string& relative, int parent, int depth, Measurement& m) const
    {
        if (cancel_.isCancelled())
            return cancelled();
        // The count goes up before the test, so the backup folder is entry 1. It also has depth 0:
        // with a depth limit of 128, entries at level 127 pass and those at level 128 fail.
        if (++m.count > limits_.entriesPerBackup || depth >= limits_.depth)
            return failure(backupOverLimit, root_);
        struct stat st;
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return posix(errno);
        const Identity identity = Identity::of(st);
        if (depth == 0)
            m.rootIdentity = identity;
        const bool isFolder = S_ISDIR(st.st_mode);
        // Folders and regular files are accepted; links, pipes, sockets and devices fail the whole
        // backup. The backup itself, at depth 0, must be a folder.
        if (!(isFolder || S_ISREG(st.st_mode)) || (depth == 0 && !isFolder))
            return failure(linkOrSpecial, root_);

        // Each entry is hashed as path, NUL, identity text, NUL. File names cannot contain NUL, so
        // neighbouring records cannot run into each other. File contents are not read: a change
        // shows through size, blocks or the time stamps. Altering this format makes fingerprints
        // from earlier scans fail to match.
        m.record.assign(relative);
        m.record.push_back('\0');
        identity.appendText(m.record);
        m.record.push_back('\0');
        if (m.hasher)
            EVP_DigestUpdate(m.hasher.get(), m.record.data(), m.record.size());
        // st_blocks counts units of 512 bytes, so 8 blocks add 4096. A further hard link to a file
        // already seen is still hashed and counted as an entry, but adds no size.
        if (m.seenFiles.insert(FileKey{st.st_dev, st.st_ino}).second)
            m.allocatedSize += qint64(std::max<blkcnt_t>(st.st_blocks, 0)) * 512;

        if (isFolder) {
            UniqueFd folder(::openat(parent, name.c_str(), directoryFlags));
            if (!folder.isOpen())
                return posix(errno);
            // The name was looked up twice, once for the status and once to open it. Equal
            // identities prove that both reached the same unchanged folder.
            struct stat opened;
            if (::fstat(folder.get(), &opened) != 0 || !(Identity::of(opened) == identity))
                return failure(changedWhileRead, root_);
            std::vector<std::string> children;
            if (Failed f = names(folder.get(), children))
                return f;
            // One path buffer serves the whole walk. It is cut back to this folder's length before
            // each child, so "A/x" becomes "A/y" and not "A/x/y".
            const size_t length = relative.size();
            for (const std::string& child : children) {
                relative.resize(length);
                relative.push_back('/');
                relative.append(child);
                // The child is reached through this folder's descriptor, which stays open until
                // its subtree is done, so renaming a parent meanwhile cannot lead the walk
                // elsewhere.
                if (Failed f = walk(child, relative, folder.get(), depth + 1, m))
                    return f;
            }
            relative.resize(length);
        }

        // Looked up again once everything below has been read. Adding or removing an entry changes
        // a folder's times, so a change to its listing during the walk shows up here.
        struct stat again;
        if (::fstatat(parent, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !(Identity::of(again) == identity))
            return failure(changedWhileRead, root_);
        return std::nullopt;
    }

    // Checks, walks and checks again the backup `name` in the open backup
    // folder.
    Failed measure(int rootFolder, const std::string& name, Measurement& m) const
    {
        if (Failed f = validateCompletedBackup(rootFolder, name))
            return f;
        // The hashed paths start with the backup's own name, so the same tree under another name
        // gives another fingerprint.
        std::string relative = name;
        if (Failed f = walk(name, relative, rootFolder, 0, m))
            return f;
        // The walk can take long, and a new backup may have begun meanwhile; the status list must
        // still say finished afterwards.
        return validateCompletedBackup(rootFolder, name);
    }

private:
    // References, not copies: what is passed to the constructor must outlive the Review. Both
    // users build it as a local from their own parameters.
    const QString& root_;
    const DeviceBackupService::Limits& limits_;
    const CancelToken& cancel_;
};

}  // namespace

namespace {

// Cancellation and a backup folder that opens but cannot be listed answer a scan failure. A folder
// that cannot be opened gives a result with one issue, and a problem with a single backup adds an
// issue while the scan continues.
DeviceBackupScanOutcome scanBackups(const QString& root, const DeviceBackupService::Limits& limits,
                                    const DeviceBackupService::ExclusionsSource& exclusions, const CancelToken& cancel)
{
    const Review review(root, limits, cancel);
    if (cancel.isCancelled())
        return DeviceBackupScanFailure{true, cancelled().description};
    UniqueFd rootFolder;
    QList<quint64> ancestors;
    if (Failed f = review.openRoot(rootFolder, ancestors)) {
        if (f->kind == Failure::Kind::cancelled)
            return DeviceBackupScanFailure{true, f->description};
        // Holds for a missing component anywhere on the path, not just the last one: having no
        // backups yet is not an error.
        if (isPosix(*f, ENOENT))
            return DeviceBackupScanResult{};
        return DeviceBackupScanResult{{}, {f->description}};
    }
    std::vector<std::string> names;
    if (Failed f = review.names(rootFolder.get(), names))
        return DeviceBackupScanFailure{f->kind == Failure::Kind::cancelled, f->description};

    DeviceBackupScanResult result;
    for (const std::string& bytes : names) {
        if (cancel.isCancelled())
            return DeviceBackupScanFailure{true, cancelled().description};
        const QString name = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        const QString path = Paths::appendingComponent(root, name);
        Failed problem;
        struct stat st;
        if (::fstatat(rootFolder.get(), bytes.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            problem = posix(errno);
        } else if (S_ISLNK(st.st_mode)) {
            problem = failure(symbolicLinks, path);
        } else if (!S_ISDIR(st.st_mode)) {
            continue;  // stray files beside the backups
        } else if (CleanupExclusions::excludes(path, exclusions())) {
            problem = failure(excluded, path);
        } else {
            Measurement measurement;
            problem = review.measure(rootFolder.get(), bytes, measurement);
            if (!problem) {
                // The date is the folder's own modification time in whole seconds, from the status
                // read before measuring.
                result.backups.append(DeviceBackup{path, measurement.allocatedSize,
                                                   QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC),
                                                   measurement.fingerprint(), ancestors});
            }
        }
        if (!problem)
            continue;
        if (problem->kind == Failure::Kind::cancelled)
            return DeviceBackupScanFailure{true, problem->description};
        result.issues.append(name + QStringLiteral(": ") + problem->description);
    }
    // The sort is stable, so backups of equal size keep the name order of the listing.
    std::stable_sort(result.backups.begin(), result.backups.end(),
                     [](const DeviceBackup& a, const DeviceBackup& b) { return a.allocatedSize > b.allocatedSize; });
    return result;
}

// The checks of one backup and its move; none when it moved.
Failed trashBackup(const QString& root, const QString& home, const DeviceBackupService::Limits& limits,
                   const DeviceBackupService::ExclusionsSource& exclusions,
                   const DeviceBackupService::TrashHandler& trashHandler, const CancelToken& cancel,
                   const DeviceBackup& backup)
{
    const Review review(root, limits, cancel);
    if (cancel.isCancelled())
        return cancelled();
    const QString& path = backup.path;
    // The path must name a direct child of the root. With the root "/h/Backup", "/h/Backup/A"
    // passes, but "/h/Backup/A/b" fails because its parent is "/h/Backup/A".
    if (Paths::deletingLastComponent(path) != root || path != Paths::standardize(path) || path.contains(QChar(0))
        || path == root)
        return failure(onlyIndividual, path);
    if (CleanupExclusions::excludes(path, exclusions()))
        return failure(excluded, path);

    UniqueFd first;
    QList<quint64> ancestors;
    if (Failed f = review.openRoot(first, ancestors))
        return f;
    // A folder replaced since the scan can have the same path but another inode, so identities are
    // compared and not names.
    if (ancestors != backup.ancestors)
        return failure(locationChanged, path);
    const QString name = Paths::lastComponent(path);
    const std::string bytes = Paths::encode(name).toStdString();
    Measurement measurement;
    if (Failed f = review.measure(first.get(), bytes, measurement))
        return f;
    // The tree is walked afresh and must hash to the scan's value. Status-change times are part of
    // the hash, so even a changed permission on one nested file stops the move.
    if (measurement.fingerprint() != backup.fingerprint)
        return failure(backupChanged, path);

    // The last check, on a second descriptor of the backup folder that the
    // move is then made relative to.
    UniqueFd second;
    QList<quint64> ancestorsNow;
    if (Failed f = review.openRoot(second, ancestorsNow))
        return f;
    if (Failed f = review.validateCompletedBackup(second.get(), bytes))
        return f;
    struct stat st;
    // The order of these tests matters: `st` is filled by fstatat, and the identity comparison
    // after it runs only if that call succeeded. The exclusions are read once more, as the walk
    // may have taken long enough for them to change.
    const bool same = ancestorsNow == backup.ancestors
                      && ::fstatat(second.get(), bytes.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                      && Identity::of(st) == measurement.rootIdentity
                      && !PreMoveCheck::refusal(path, exclusions(), home).has_value();
    if (!same)
        return failure(lastCheckFailed, path);
    // The handler gets the descriptor the last check used. Its error text is passed on as it is,
    // without a path added.
    if (const std::optional<QString> error = trashHandler(second.get(), name, path))
        return Failure{Failure::Kind::other, *error};
    return std::nullopt;
}

}  // namespace

DeviceBackupService::DeviceBackupService(const QString& homeDirectory)
    : DeviceBackupService(homeDirectory, Options{})
{
}

DeviceBackupService::DeviceBackupService(const QString& homeDirectory, Options options)
    : root_(homeDirectory + QStringLiteral("/Library/Application Support/MobileSync/Backup")),
      executor_(QStringLiteral("DeviceBackupService"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
    // Filled in while still mutable, then stored as a pointer to const, so jobs on the other
    // thread can read it without a lock.
    auto settings = std::make_shared<Settings>();
    settings->root = root_;
    settings->home = homeDirectory;
    settings->limits = options.limits;
    // An empty handler selects the real Trash. The home folder is captured by value because the
    // handler may still run after the service is gone.
    settings->trashHandler = options.trashHandler
                                 ? std::move(options.trashHandler)
                                 : TrashHandler([homeDirectory](int folder, const QString& name, const QString& path)
                                                    -> std::optional<QString> {
                                       const Trash::MoveResult moved =
                                           Trash(homeDirectory).moveToTrash(folder, name, path);
                                       if (moved.ok())
                                           return std::nullopt;
                                       return moved.error->description;
                                   });
    settings->exclusions = options.exclusions ? std::move(options.exclusions)
                                              : ExclusionsSource([] { return CleanupExclusions::storedPaths(); });
    settings_ = std::move(settings);
}

DeviceBackupService::~DeviceBackupService() = default;

QFuture<DeviceBackupScanOutcome> DeviceBackupService::scan(std::stop_token stop)
{
    return executor_.run(
        [settings = settings_](const CancelToken& cancel) {
            return scanBackups(settings->root, settings->limits, settings->exclusions, cancel);
        },
        std::move(stop));
}

QFuture<DeviceBackupRemovalResult> DeviceBackupService::trash(QList<DeviceBackup> backups, std::stop_token stop)
{
    return executor_.run(
        [settings = settings_, backups = std::move(backups)](const CancelToken& cancel) {
            DeviceBackupRemovalResult result;
            // A path listed twice is handled once, whatever the first attempt gave. Otherwise the
            // second attempt at a backup already moved would add an error about a missing folder.
            QSet<QString> seen;
            for (const DeviceBackup& backup : backups) {
                if (seen.contains(backup.path))
                    continue;
                seen.insert(backup.path);
                const Failed f = trashBackup(settings->root, settings->home, settings->limits, settings->exclusions,
                                             settings->trashHandler, cancel, backup);
                if (!f) {
                    result.removedPaths.append(backup.path);
                    continue;
                }
                // Backups not reached yet get no line of their own; paths already moved stay in
                // the result.
                if (f->kind == Failure::Kind::cancelled) {
                    result.errors.append(DeviceBackupRemovalResult::cancellationLine());
                    break;
                }
                result.errors.append(Paths::lastComponent(backup.path) + QStringLiteral(": ") + f->description);
            }
            return result;
        },
        std::move(stop));
}
