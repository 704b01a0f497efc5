// The administrator pass of the cleaning engine: what the ordinary pass could
// not remove for lack of permission, removed by our removal helper, run as
// root after one authorisation. The helper checks every path again and
// removes it without following links. The paths reach it on its standard
// input, bound to the authorisation by their checksum in its arguments: they
// never rest in a file the user's processes could rewrite, and no shell ever
// reads them.

#include "services/CleaningEngine/CleaningEngine.h"

#include "logic/utilities/CleanupExclusions.h"
#include "logic/utilities/FileProtection.h"
#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"
#include "models/Localizable.h"
#include "platform/InstallLocations.h"
#include "platform/Paths.h"
#include "platform/PrivilegedProgram.h"

#include <QCryptographicHash>
#include <QHash>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kSource[] = "cleanWithAdminPrivileges(items:)";

// Which file sits at a path. The inode number alone is reused at once on
// this platform's file systems, so a file that a daemon recreated right away
// often gets the number of the one just removed; the birth time, where the
// file system keeps one, tells the two apart.
struct FileIdentity {
    quint64 inode = 0;
    std::optional<std::pair<qint64, quint32>> birth;

    bool sameFileAs(const FileIdentity& other) const
    {
        if (inode != other.inode)
            return false;
        return !birth || !other.birth || *birth == *other.birth;
    }
};

// The entry at the path itself (a final link is not followed).
std::optional<FileIdentity> identityOf(const QString& path)
{
    struct statx st;
    if (::statx(AT_FDCWD, Paths::encode(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &st) != 0 ||
        !(st.stx_mask & STATX_INO))
        return std::nullopt;
    FileIdentity identity;
    identity.inode = st.stx_ino;
    if (st.stx_mask & STATX_BTIME)
        identity.birth = std::pair<qint64, quint32>(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    return identity;
}

// What a walk from "/" that follows no link finds at a path.
enum class EntryState {
    absent,
    present,
    // A folder on the way is a link (other than the permitted ones): what is
    // behind it is not the entry the path named.
    behindLink,
};

EntryState entryState(const QString& path, const QStringList& permittedLinks)
{
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!path.startsWith(QLatin1Char('/')) || components.isEmpty())
        return EntryState::present;
    int current = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0)
        return EntryState::present;
    const auto enter = [&current](int next) {
        ::close(current);
        current = next;
    };
    EntryState state = EntryState::present;
    QString walked;
    bool finished = false;
    for (qsizetype i = 0; i + 1 < components.size() && !finished; ++i) {
        walked += QLatin1Char('/') + components.at(i);
        const QByteArray name = Paths::encode(components.at(i));
        const int next = ::openat(current, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            enter(next);
            continue;
        }
        const int err = errno;
        struct stat st;
        const bool isLink = (err == ELOOP || err == ENOTDIR) &&
                            ::fstatat(current, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISLNK(st.st_mode);
        finished = true;
        if (err == ENOENT || (err == ENOTDIR && !isLink)) {
            state = EntryState::absent;
        } else if (isLink && permittedLinks.contains(walked)) {
            const int followed = ::openat(current, name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (followed >= 0) {
                enter(followed);
                finished = false;
            } else if (errno == ENOENT || errno == ENOTDIR) {
                state = EntryState::absent;
            }
        } else if (isLink) {
            state = EntryState::behindLink;
        }
    }
    if (!finished) {
        struct stat st;
        if (::fstatat(current, Paths::encode(components.last()).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            state = EntryState::absent;
    }
    ::close(current);
    return state;
}

// The helper's account of the staged paths, one line per path in list
// order: the bytes that removing it left allocated (files still linked
// elsewhere or held open), or absent ("-") for a path it did not remove.
// Absent as a whole when the output holds no such line for every path.
std::optional<QList<std::optional<qint64>>> helperAccount(const QString& output, qsizetype count)
{
    QStringList lines = output.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != count)
        return std::nullopt;
    QList<std::optional<qint64>> account;
    for (const QString& line : lines) {
        if (line == QLatin1String("-")) {
            account.append(std::nullopt);
            continue;
        }
        bool ok = false;
        const qint64 bytes = line.toLongLong(&ok);
        if (!ok || bytes < 0 || line.startsWith(QLatin1Char('+')))
            return std::nullopt;
        account.append(bytes);
    }
    return account;
}

}  // namespace

QString CleaningEngine::removalHelperFor(const QString& programFolder)
{
    const QString folder = PrivilegedProgram::isBuildTree(programFolder)
                               ? programFolder
                               : QStringLiteral(SORVANE_INSTALLED_PROGRAM_FOLDER);
    return Paths::appendingComponent(folder, QString::fromLatin1(removalHelperName));
}

QString CleaningEngine::defaultRemovalHelper()
{
    return removalHelperFor(PrivilegedProgram::runningProgramFolder());
}

QByteArray CleaningEngine::stagedPathList(const QStringList& paths)
{
    QByteArray content;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (i > 0)
            content.append('\0');
        content.append(Paths::encode(paths.at(i)));
    }
    return content;
}

QByteArray CleaningEngine::stagedListChecksum(const QByteArray& list)
{
    return QCryptographicHash::hash(list, QCryptographicHash::Sha256).toHex();
}

QFuture<CleaningEngine::CleaningResult> CleaningEngine::cleanWithAdminPrivileges(QList<CleanableItem> items)
{
    return executor_.run(
        [this, items = std::move(items)](const CancelToken& cancel) { return runAdminPass(items, cancel); },
        stop_.get_token());
}

CleaningEngine::CleaningResult CleaningEngine::runAdminPass(const QList<CleanableItem>& items,
                                                            const CancelToken& cancel)
{
    namespace Managed = XcodeBuildMCPDerivedDataSupport;
    CleaningResult result;
    log(QStringLiteral("Admin pass starting with %1 item(s)").arg(items.size()), LogLevel::info, kSource);
    const QStringList exclusions = CleanupExclusions::storedPaths(preferences_);

    struct Pair {
        CleanableItem item;
        QString resolved;
    };

    QList<Pair> validated;
    for (const CleanableItem& item : items) {
        const QString& path = item.path;
        if (item.category == CleaningCategory::aiApps) {
            result.errors.append(
                Localizable::tr("Administrator cleanup is unavailable for AI app data: %1").arg(item.name));
            continue;
        }
        if (CleanupExclusions::excludes(path, exclusions))
            continue;
        // Also refuses what names no file: operation items (no path),
        // simulator runtimes, relative paths.
        if (hasUnexpectedSymlink(path)) {
            log(QStringLiteral("Refusing admin escalation for symlinked path: ") + path, LogLevel::warning, kSource);
            continue;
        }
        const QString resolved = Paths::resolvingSymlinks(path);
        if (Managed::isManagedDerivedDataPath(path, home_) || Managed::isManagedDerivedDataPath(resolved, home_)) {
            log(QStringLiteral("Refusing administrator escalation for XcodeBuildMCP DerivedData: ") + path,
                LogLevel::warning, kSource);
            continue;
        }
        if (!isSafeToDelete(item, resolved, true)) {
            log(QStringLiteral("Refusing admin escalation for unsafe path: ") + path, LogLevel::warning, kSource);
            continue;
        }
        validated.append({item, resolved});
    }
    if (validated.isEmpty()) {
        log(QStringLiteral("Admin pass: no items survived validation"), LogLevel::warning, kSource);
        return result;
    }

    QList<Pair> staged;
    for (const Pair& pair : validated) {
        const QString again = Paths::resolvingSymlinks(pair.item.path);
        if (again != pair.resolved) {
            log(QStringLiteral("Aborting admin delete: path resolution changed for ") + pair.item.path,
                LogLevel::warning, kSource);
            continue;
        }
        if (isUnderWorldWritableRoot(again)) {
            log(QStringLiteral("Refusing admin delete under world-writable root: ") + pair.item.path,
                LogLevel::warning, kSource);
            continue;
        }
        // Only entries inside an allowed root are items; root would remove
        // the whole of a system or home location.
        if (isAllowedRoot(again)) {
            log(QStringLiteral("Refusing admin delete of a whole allowed root: ") + pair.item.path,
                LogLevel::warning, kSource);
            continue;
        }
        staged.append(pair);
    }
    if (staged.isEmpty()) {
        log(QStringLiteral("Admin pass: no items survived TOCTOU re-validation"), LogLevel::warning, kSource);
        return result;
    }

    QStringList resolvedPaths;
    QHash<QString, FileIdentity> identities;
    for (const Pair& pair : staged) {
        resolvedPaths.append(pair.resolved);
        if (const std::optional<FileIdentity> identity = identityOf(pair.resolved))
            identities.insert(pair.resolved, *identity);
    }

    // Without its helper nothing could run: no prompt for it. A name
    // without a folder would be looked up on root's search path.
    struct stat helper;
    if (!removalHelper_.startsWith(QLatin1Char('/')) ||
        ::stat(Paths::encode(removalHelper_).constData(), &helper) != 0 || !S_ISREG(helper.st_mode)) {
        log(QStringLiteral("Admin pass: removal helper not found at ") + removalHelper_, LogLevel::error, kSource);
        return result;
    }
    // Run as root only what no one but root can change, unless it was just
    // built here.
    if (!PrivilegedProgram::isBuildTree(Paths::deletingLastComponent(removalHelper_))) {
        if (const QString why = PrivilegedProgram::refusal(removalHelper_); !why.isEmpty()) {
            log(QStringLiteral("Admin pass: refusing to run the removal helper: ") + why, LogLevel::error, kSource);
            return result;
        }
    }

    const QByteArray list = stagedPathList(resolvedPaths);
    const AdministratorScriptRunner::Outcome run = administrator_.runProgram(
        removalHelper_, {QString::fromLatin1(removalHelperChecksumOption), QString::fromLatin1(stagedListChecksum(list))},
        list, cancel);
    if (run.error && run.error->isUserCancelled())
        return result;
    if (run.error)
        log(QStringLiteral("Admin clean incomplete: ") + run.error->description(), LogLevel::error, kSource);
    // What each removal freed, as the helper tells; without its account, the
    // scanned sizes.
    const std::optional<QList<std::optional<qint64>>> account = helperAccount(run.output, staged.size());

    const QStringList permittedLinks = expectedSymlinks();
    for (qsizetype i = 0; i < staged.size(); ++i) {
        const Pair& pair = staged.at(i);
        const CleanableItem& item = pair.item;
        const auto countRemoved = [&] {
            result.cleanedPaths.insert(item.path);
            result.itemsCleaned += 1;
            if (!account)
                result.freedSpace += item.size;
            else if (const std::optional<qint64> notFreed = account->at(i))
                result.freedSpace += freedBy(item, *notFreed);
        };
        const QString line = Localizable::tr("%1 at %2 survived admin removal").arg(item.name, item.path);
        const auto survived = [&] {
            result.errors.append(line);
            log(QStringLiteral("Admin pass survivor: ") + line, LogLevel::error, kSource);
        };
        // Judged on the chain of entries the path names: what a link on the
        // way leads to says nothing about the item.
        const EntryState state = entryState(pair.resolved, permittedLinks);
        if (state == EntryState::absent) {
            countRemoved();
            dropTrashRecord(Paths::standardize(item.path));
            continue;
        }
        if (state == EntryState::behindLink) {
            survived();
            continue;
        }
        if (FileProtection::isProtectedFromDeletion(pair.resolved)) {
            result.protectedPaths.insert(item.path);
            log(QStringLiteral("Admin pass skipped SIP-protected path: ") + item.path, LogLevel::info, kSource);
            continue;
        }
        const auto recorded = identities.constFind(pair.resolved);
        const std::optional<FileIdentity> now = identityOf(pair.resolved);
        if (recorded != identities.constEnd() && now && !now->sameFileAs(*recorded)) {
            countRemoved();
            log(QStringLiteral("Deleted and recreated by its daemon (live log): ") + item.path, LogLevel::info,
                kSource);
            continue;
        }
        survived();
    }

    log(QStringLiteral("Admin pass complete: %1 deleted, %2 survived, %3 protected")
            .arg(QString::number(result.itemsCleaned), QString::number(result.errors.size()),
                 QString::number(result.protectedPaths.size())),
        LogLevel::info, kSource);
    return result;
}
