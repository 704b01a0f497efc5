/*
 * Finds the DerivedData folders of the build tools below the home folder and takes, reads and
 * releases the lock folder that guards a workspace. The path functions build on each other:
 * managedRoot finds the tool's folder, workspaceKey the workspace in it, and
 * lifecycleLockDirectory joins both into the lock's place. acquireLifecycleLock creates that
 * folder, writes an owner record into it and returns a handle with a fresh token. The caller gives
 * the handle back to releaseLifecycleLock, which compares the token with the record on disk before
 * it removes anything.
 */
#include "logic/utilities/XcodeBuildMCPDerivedDataSupport.h"

#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace XcodeBuildMCPDerivedDataSupport {

namespace {

const QString kDerivedData = QStringLiteral("DerivedData");
const QString kWorkspaces = QStringLiteral("workspaces");
const QString kLocks = QStringLiteral("locks");

// An owner record is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxOwnerFileSize = 1024 * 1024;

// A JSON number that is a whole value within a signed 64-bit integer.
std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The upper bound is excluded because 2^63 does not fit in a qint64. 12.0 passes as 12; 12.5
    // is refused.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
        number >= 9223372036854775808.0)
        return std::nullopt;
    // Integers written without a fraction keep all their digits.
    return value.toInteger(static_cast<qint64>(number));
}

// Counts microseconds first, so the result keeps fractions of a millisecond: 1500 microseconds
// give 1.5.
double nowInMilliseconds()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return double(std::chrono::duration_cast<std::chrono::microseconds>(since).count()) / 1000.0;
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Cuts a 12-digit hexadecimal suffix off the folder name for display: "my-app-0123456789ab"
// becomes "my-app". "my-app" itself stays whole, because "app" is not 12 characters long.
QString workspaceLabel(const QString& name)
{
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return name;
    const QString suffix = name.mid(dash + 1);
    if (suffix.size() != 12)
        return name;
    for (QChar c : suffix) {
        if (!isHexDigit(c))
            return name;
    }
    return name.left(dash);
}

// The whole content of a regular file of at most kMaxOwnerFileSize bytes.
std::optional<QByteArray> readSmallRegularFile(const QString& path)
{
    return RegularFile::read(path, kMaxOwnerFileSize, RegularFile::Cap::wholeFile).bytes;
}

}  // namespace

const QStringList& managedDirectoryNames()
{
    // The order here is also the order of managedRoots and so of the discovered folders.
    static const QStringList names{QStringLiteral("XcodeBuildMCP"), QStringLiteral("MobileBuildMCP")};
    return names;
}

// ---- Owner record

std::optional<LockOwner> LockOwner::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const QJsonValue token = object.value(QStringLiteral("token"));
    const QJsonValue purpose = object.value(QStringLiteral("purpose"));
    const QJsonValue acquired = object.value(QStringLiteral("acquiredAtMs"));
    const QJsonValue expires = object.value(QStringLiteral("expiresAtMs"));
    const std::optional<qint64> pid = wholeNumber(object.value(QStringLiteral("pid")));
    // Checks presence and type only. Empty strings and a pid of 0 or less still decode; isComplete
    // judges those.
    if (!token.isString() || !purpose.isString() || !acquired.isDouble() || !expires.isDouble() || !pid)
        return std::nullopt;

    LockOwner owner;
    owner.token = token.toString();
    owner.pid = *pid;
    owner.purpose = purpose.toString();
    owner.acquiredAtMs = acquired.toDouble();
    owner.expiresAtMs = expires.toDouble();
    return owner;
}

QByteArray LockOwner::encoded() const
{
    const QJsonObject object{
        {QStringLiteral("token"), token},
        {QStringLiteral("pid"), pid},
        {QStringLiteral("purpose"), purpose},
        {QStringLiteral("acquiredAtMs"), acquiredAtMs},
        {QStringLiteral("expiresAtMs"), expiresAtMs},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The pid must be positive because ScheduledCleanGuard hands it to kill(), which takes zero and
// negative numbers as process groups.
bool LockOwner::isComplete() const
{
    return !token.isEmpty() && pid > 0 && !purpose.isEmpty();
}

// ---- Layout

QStringList managedRoots(const QString& homeDirectory)
{
    QStringList places;
    for (const QString& name : managedDirectoryNames())
        places.append(QStringLiteral("~/Library/Developer/") + name);
    // The home folder is resolved first so that a link in it does not end up in the roots;
    // isRealDirectory refuses a path that has a link anywhere, and discovery would then find
    // nothing.
    return Places::locateAll(places, Paths::resolvingSymlinks(homeDirectory));
}

std::optional<QString> managedRoot(const QString& path, const QString& homeDirectory)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString standardized = Paths::standardize(path);
    for (const QString& root : managedRoots(homeDirectory)) {
        // The root itself matches as well as what lies inside it; callers narrow this down
        // further.
        if (Paths::isAtOrInside(standardized, root))
            return root;
    }
    return std::nullopt;
}

std::optional<QString> workspaceKey(const QString& path, const QString& homeDirectory)
{
    const std::optional<QString> root = managedRoot(path, homeDirectory);
    if (!root)
        return std::nullopt;
    const QString standardized = Paths::standardize(path);
    // The closing slash keeps a sibling such as "workspaces-old" from matching.
    const QString workspaces = Paths::appendingComponent(*root, kWorkspaces) + QLatin1Char('/');
    if (!standardized.startsWith(workspaces))
        return std::nullopt;
    const QStringList pieces = standardized.mid(workspaces.size()).split(QLatin1Char('/'));
    // Exactly "<key>/DerivedData" may remain. "app-1/DerivedData" gives "app-1";
    // "app-1/DerivedData/Build" has three pieces and gives none.
    if (pieces.size() != 2 || pieces.at(1) != kDerivedData || pieces.at(0).isEmpty())
        return std::nullopt;
    return pieces.at(0);
}

bool isManagedDerivedDataPath(const QString& path, const QString& homeDirectory)
{
    const std::optional<QString> root = managedRoot(path, homeDirectory);
    if (!root)
        return false;
    // The folder directly below the root belongs to no workspace, so it has no key and
    // lifecycleLockDirectory answers none for it. As with workspaces, the folder itself counts,
    // not the paths below it.
    if (Paths::standardize(path) == Paths::appendingComponent(*root, kDerivedData))
        return true;
    return workspaceKey(path, homeDirectory).has_value();
}

std::optional<QString> lifecycleLockDirectory(const QString& path, const QString& homeDirectory)
{
    const std::optional<QString> root = managedRoot(path, homeDirectory);
    const std::optional<QString> key = workspaceKey(path, homeDirectory);
    if (!root || !key)
        return std::nullopt;
    // With the key "app-1" this is "<root>/workspaces/app-1/locks/" followed by the lock folder's
    // name.
    return Paths::appendingComponent(*root, kWorkspaces) + QLatin1Char('/') + *key + QLatin1Char('/') + kLocks +
           QLatin1Char('/') + QLatin1String(lockFolderName);
}

// ---- Lock

std::optional<LifecycleLock> acquireLifecycleLock(const QString& path, const QString& homeDirectory,
                                                  FileOperations& fileOperations)
{
    // None has several meanings here: the path has no lock, someone holds it, or it could not be
    // set up. The caller cannot tell these apart.
    const std::optional<QString> directory = lifecycleLockDirectory(path, homeDirectory);
    if (!directory)
        return std::nullopt;
    // Makes the parents only. mkpath also succeeds on a folder that already exists, so using it
    // for the lock folder itself would let two holders in.
    if (!QDir().mkpath(Paths::deletingLastComponent(*directory)))
        return std::nullopt;
    // The one atomic step: of everyone who tries at once, one mkdir succeeds.
    // An existing folder is someone's lock, however old; it is never taken over.
    if (fileOperations.createDirectory(*directory, 0700))
        return std::nullopt;

    // Read once, so that the expiry lies exactly lockLifetimeMs after the recorded start.
    const double acquired = nowInMilliseconds();
    LockOwner owner;
    // A new token for each lock tells two locks of the same process apart, which the pid could
    // not.
    owner.token = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    owner.pid = qint64(::getpid());
    owner.purpose = QLatin1String(lockPurpose);
    owner.acquiredAtMs = acquired;
    owner.expiresAtMs = acquired + lockLifetimeMs;

    // Written beside its final name and renamed into place, so a reader sees
    // the whole record or none.
    QSaveFile file(Paths::appendingComponent(*directory, QLatin1String(ownerFileName)));
    const QByteArray record = owner.encoded();
    // The steps stop at the first failure, so a short write is not committed under the final name.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(record) == record.size() && file.commit();
    if (!written) {
        // A lock folder without a record would block the tools until someone removes it.
        fileOperations.removeItem(*directory);
        return std::nullopt;
    }
    return LifecycleLock{*directory, owner.token};
}

// Answers none for a missing, oversized or malformed record alike. A record that is returned may
// still be incomplete, so callers also ask isComplete.
std::optional<LockOwner> readLockOwner(const QString& lockDirectory)
{
    const std::optional<QByteArray> content =
        readSmallRegularFile(Paths::appendingComponent(lockDirectory, QLatin1String(ownerFileName)));
    if (!content)
        return std::nullopt;
    return LockOwner::decode(*content);
}

void releaseLifecycleLock(const LifecycleLock& lock, FileOperations& fileOperations)
{
    if (lock.directory.isEmpty() || lock.token.isEmpty())
        return;
    // The record is read again because the folder may have been removed and taken by someone else
    // since. Unless it carries this handle's token, the folder is left alone.
    const std::optional<LockOwner> owner = readLockOwner(lock.directory);
    if (!owner || !owner->isComplete() || owner->token != lock.token)
        return;
    fileOperations.removeItem(lock.directory);
}

// ---- Discovery

bool isRealDirectory(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString standardized = Paths::standardize(path);
    // A link anywhere on the path, parents included, makes the two spellings differ, so a folder
    // reached through a link is refused.
    if (standardized != Paths::resolvingSymlinks(path))
        return false;
    struct stat st;
    // lstat does not follow a link in the last component; a missing path or a plain file answers
    // false.
    return ::lstat(Paths::encode(standardized).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QList<DiscoveredDirectory> discoverDerivedDataDirectories(const QString& homeDirectory,
                                                          FileOperations& fileOperations)
{
    QList<DiscoveredDirectory> found;
    for (const QString& root : managedRoots(homeDirectory)) {
        if (!isRealDirectory(root))
            continue;
        const QString tool = Paths::lastComponent(root);

        const QString legacy = Paths::appendingComponent(root, kDerivedData);
        // Added before the workspaces, so each tool's legacy folder precedes them in the list.
        if (isRealDirectory(legacy))
            found.append({tool + QStringLiteral(": Legacy DerivedData"), legacy});

        const QString workspaces = Paths::appendingComponent(root, kWorkspaces);
        if (!isRealDirectory(workspaces))
            continue;
        QStringList names;
        // A true result means the folder could not be listed. This tool's workspaces are then
        // skipped, but a legacy folder already found stays in the list.
        if (fileOperations.contentsOfDirectory(workspaces, names))
            continue;
        for (const QString& name : names) {
            if (name.startsWith(QLatin1Char('.')))
                continue;
            const QString workspace = Paths::appendingComponent(workspaces, name);
            const QString derivedData = Paths::appendingComponent(workspace, kDerivedData);
            // Labels need not be unique: "App-0123456789ab" and "App-ba9876543210" both show as
            // "App". The path tells them apart.
            if (isRealDirectory(workspace) && isRealDirectory(derivedData))
                found.append({tool + QStringLiteral(": ") + workspaceLabel(name), derivedData});
        }
    }
    return found;
}

}  // namespace XcodeBuildMCPDerivedDataSupport
