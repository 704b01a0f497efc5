/*
 * Queues scans and moves on one serial executor and supplies the file helpers they rely on. Each
 * queued closure holds its own copies of the arguments and a shared reference to the immutable
 * Work, so a run never reaches back into the finder. The identity helper matters most: a file
 * counts as unchanged only while its path still gives the identity recorded at discovery.
 */
#include "services/DuplicateFinder/DuplicateFinder.h"

#include "logic/utilities/FileKindTests.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/PreMoveCheck.h"
#include "models/Localizable.h"
#include "models/NameOrder.h"
#include "platform/CloudDrive.h"
#include "platform/FileError.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/Trash.h"
#include "platform/UniqueFd.h"
#include "services/DuplicateFinder/DuplicateHashing.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

std::optional<QString> moveToUserTrash(const QString& path)
{
    // The refusal check comes before the Trash is touched, so a refused path is left where it is
    // and only logged.
    if (const auto reason = PreMoveCheck::refusal(path)) {
        Logger::shared().log(QStringLiteral("Refused to move %1 to the Trash: %2")
                                 .arg(path, PreMoveCheck::name(*reason)),
                             LogLevel::error, QStringLiteral("moveToTrash(group:selectedIDs:)"));
        // The user's own list said no, not the system: the message says so.
        if (*reason == PreMoveCheck::Reason::userExcluded)
            return Localizable::tr("Excluded from cleanup: %1").arg(path);
        // No system call has failed at this point; EPERM is chosen so that a refusal reads like an
        // ordinary permission error.
        return FileError::fromErrno(EPERM, FileError::Operation::move, path).description;
    }
    const Trash trash(Home::path());
    const Trash::MoveResult moved = trash.moveToTrash(path);
    if (!moved.ok())
        return moved.error->description;
    return std::nullopt;
}

std::optional<struct statx> statEntry(const QString& path)
{
    struct statx attributes;
    const QByteArray encoded = Paths::encode(path);
    // Without AT_SYMLINK_NOFOLLOW a link would be described by its target. The mask names what
    // callers read, so a helper needing another attribute must add its bit here.
    if (::statx(AT_FDCWD, encoded.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME, &attributes) != 0)
        return std::nullopt;
    return attributes;
}

bool hasFileType(const QString& path, mode_t type)
{
    const auto attributes = statEntry(path);
    // stx_mode also carries permission bits, so they are masked off first: octal 100644 becomes
    // 100000, which equals S_IFREG. An entry that cannot be examined gives false.
    return attributes && (attributes->stx_mode & S_IFMT) == type;
}

}  // namespace

DuplicateFinder::DuplicateFinder() : DuplicateFinder(Options{}) {}

// An empty trash handler is replaced here, so the work can call it without testing; an empty
// pre-trash handler stays empty and must be tested.
DuplicateFinder::DuplicateFinder(Options options)
    : work_(std::make_shared<const Work>(Work{
          options.trashHandler ? std::move(options.trashHandler) : TrashHandler(moveToUserTrash),
          std::move(options.preTrashHandler),
          options.hashThreads,
      })),
      executor_(QStringLiteral("DuplicateFinder"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
}

DuplicateFinder::~DuplicateFinder() = default;

QFuture<DuplicateFinder::ScanOutcome> DuplicateFinder::scan(const QString& folder, ProgressHandler progress,
                                                            std::stop_token stop)
{
    // The call returns before the scan runs, so the closure owns the folder and handler, and
    // captures the shared work instead of `this`.
    return executor_.run(
        [work = work_, folder, progress = std::move(progress)](const CancelToken& cancel) {
            return work->scanNow(folder, progress, cancel);
        },
        std::move(stop));
}

QFuture<DuplicateFinder::TrashOutcome> DuplicateFinder::moveToTrash(const DuplicateGroup& group,
                                                                    const QSet<QString>& selectedIDs,
                                                                    std::stop_token stop)
{
    return executor_.run(
        [work = work_, group, selectedIDs](const CancelToken& cancel) {
            return work->moveNow(group, selectedIDs, cancel);
        },
        std::move(stop));
}

std::optional<DuplicateFileIdentity> DuplicateFinder::identity(const QString& path)
{
    const auto attributes = statEntry(path);
    if (!attributes)
        return std::nullopt;
    DuplicateFileIdentity identity;
    // The scan fills the same fields from the walker's attributes, with flags 0, and compares the
    // two identities. A field built differently here could make untouched files look changed.
    identity.device = makedev(attributes->stx_dev_major, attributes->stx_dev_minor);
    identity.inode = attributes->stx_ino;
    identity.size = qint64(attributes->stx_size);
    identity.modifiedSeconds = qint64(attributes->stx_mtime.tv_sec);
    identity.modifiedNanoseconds = qint64(attributes->stx_mtime.tv_nsec);
    identity.flags = 0;  // no file flags here
    return identity;
}

bool DuplicateFinder::isDirectory(const QString& path)
{
    return FileKindTests::isDirectory(path);
}

bool DuplicateFinder::isSymbolicLink(const QString& path)
{
    return FileKindTests::isSymbolicLink(path);
}

bool DuplicateFinder::isRegularFile(const QString& path)
{
    return hasFileType(path, S_IFREG);
}

bool DuplicateFinder::isPackage(const QString& path)
{
    return FileKindTests::isPackage(path);
}

bool DuplicateFinder::isCloudPlaceholder(const QString& path)
{
    if (Paths::extension(path).toLower() == QLatin1String("icloud"))
        return true;
    if (const auto current = identity(path); current && (current->flags & DuplicateFileIdentity::datalessFlag))
        return true;
    // The cloud drive reports no downloading status here: every item it
    // keeps counts as not downloaded.
    return CloudDrive::isUbiquitousItem(path);
}

DuplicateFinder::HashResult DuplicateFinder::hashFile(const QString& path, const CancelToken& cancel)
{
    HashResult result;
    const UniqueFd fd = DuplicateHashing::openForReading(path);
    if (!fd.isOpen()) {
        // errno has to be read straight after the failed open, before another call overwrites it.
        result.error = FileError::fromErrno(errno, FileError::Operation::read, path).description;
        return result;
    }
    // A length of -1 sets no limit, whereas hashing ahead in the scan passes the size found at
    // discovery.
    const DuplicateHashing::Reading reading = DuplicateHashing::digestOf(fd.get(), -1, cancel);
    if (reading.cancelled)
        result.cancelled = true;
    else if (reading.error != 0)
        result.error = FileError::fromErrno(reading.error, FileError::Operation::read, path).description;
    else
        result.digest = DuplicateHashing::hex(reading.digest);
    return result;
}

int DuplicateFinder::compareDates(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    // Two unknown dates are equal too, so past this line at most one is missing, and the last
    // comparison dereferences two real values.
    if (a == b)
        return 0;
    // An unknown date counts as the earliest there is.
    if (!a)
        return -1;
    if (!b)
        return 1;
    return *a < *b ? -1 : 1;
}

// The scan does not call this when sorting a group: it uses compareDates and then the place in
// name order, so a change to the tie-break must be made in both.
bool DuplicateFinder::comesBefore(const DuplicateFile& a, const DuplicateFile& b)
{
    const int dates = compareDates(a.modifiedAt, b.modifiedAt);
    if (dates != 0)
        return dates < 0;
    return NameOrder::compare(a.url, b.url) < 0;
}
