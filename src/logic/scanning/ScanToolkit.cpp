#include "logic/scanning/ScanToolkit.h"

#include "logic/utilities/FileProtection.h"
#include "logic/utilities/Logger.h"
#include "logic/utilities/PathReporter.h"
#include "platform/FileOperations.h"
#include "platform/MountBoundary.h"
#include "platform/OpenFiles.h"
#include "platform/Paths.h"
#include "platform/SystemRoot.h"
#include "platform/UniqueFd.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kSmallestListedSize = 1024;  // children of this size or less are left out
// Entries of a shared temporary folder changed more recently (they or
// anything inside them) are left alone.
constexpr qint64 kTemporaryEntryMinimumAge = 24 * 60 * 60;  // seconds

std::optional<QDateTime> dateFrom(const struct timespec& time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000, Qt::UTC);
}

qint64 nanosecondsOf(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// What the system and the desktop keep in the shared temporary folders for as
// long as they run, whatever its age: systemd's private folders of services,
// and the socket folders and display locks of the X server and its
// neighbours.
bool isSystemTemporaryEntry(const QString& name)
{
    static const QStringList socketFolders{QStringLiteral(".X11-unix"), QStringLiteral(".ICE-unix"),
                                           QStringLiteral(".XIM-unix"), QStringLiteral(".font-unix"),
                                           QStringLiteral(".Test-unix")};
    if (name.startsWith(QLatin1String("systemd-private-")) || socketFolders.contains(name))
        return true;
    // ".X<display>-lock"
    const QLatin1String lockPrefix(".X");
    const QLatin1String lockSuffix("-lock");
    if (!name.startsWith(lockPrefix) || !name.endsWith(lockSuffix))
        return false;
    const QStringView display =
        QStringView(name).mid(lockPrefix.size(), name.size() - lockPrefix.size() - lockSuffix.size());
    return !display.isEmpty() &&
           std::all_of(display.begin(), display.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

ScanToolkit::ScanToolkit(QString home, FileOperations& files, PathReporter& reporter, CancelToken cancel, Clock clock)
    : home_(std::move(home)), files_(&files), reporter_(&reporter), cancel_(std::move(cancel)), clock_(std::move(clock))
{
}

void ScanToolkit::reportPath(const QString& path) const
{
    reporter_->report(path);
}

QList<CleanableItem> ScanToolkit::scanDirectory(const QString& path, CleaningCategory category, bool /*recursive*/,
                                               int /*maxDepth*/, bool isSelected, const QSet<QString>& excluding) const
{
    return listChildren(path, category, isSelected, excluding, ChildRule::any);
}

QList<CleanableItem> ScanToolkit::scanSharedTemporaryFolder(const QString& path, CleaningCategory category,
                                                           bool isSelected) const
{
    return listChildren(path, category, isSelected, {}, ChildRule::staleOwnTemporary);
}

QList<CleanableItem> ScanToolkit::scanTrashFolder(const QString& path, CleaningCategory category,
                                                 bool isSelected) const
{
    return listChildren(path, category, isSelected, {}, ChildRule::anySize);
}

QList<CleanableItem> ScanToolkit::listChildren(const QString& path, CleaningCategory category, bool isSelected,
                                              const QSet<QString>& excluding, ChildRule rule) const
{
    if (isLinkedHomeLocation(path))
        return {};
    const QByteArray encoded = Paths::encode(path);
    if (!Paths::exists(path) || ::access(encoded.constData(), R_OK) != 0)
        return {};
    // The folder itself, to tell its children's mounts from its own.
    const UniqueFd folderFd(::open(encoded.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    QStringList names;
    if (const auto error = files_->contentsOfDirectory(path, names)) {
        Logger::shared().log(QStringLiteral("Cannot enumerate ") + path + QStringLiteral(": ") + error->description,
                             LogLevel::warning,
                             QStringLiteral("scanDirectory(path:category:recursive:maxDepth:isSelected:excluding:)"));
        return {};
    }

    // In a shared temporary folder only what the user left there a day ago
    // or longer counts, unchanged since (it and everything inside it, by
    // modification and status change), and what no process holds open or
    // works in; anything else may be work in progress.
    const bool temporary = rule == ChildRule::staleOwnTemporary;
    const qint64 smallestListedSize = rule == ChildRule::anySize ? -1 : kSmallestListedSize;
    const uid_t user = ::geteuid();
    const qint64 staleBefore =
        temporary ? (now().toMSecsSinceEpoch() - kTemporaryEntryMinimumAge * 1000) * 1'000'000 : 0;
    // The process table, read once, when the first entry needs it.
    std::optional<OpenFiles> openFiles;
    const auto isHeld = [&](const struct stat& own, const QString& childPath) {
        if (!openFiles)
            openFiles = OpenFiles::read(SystemRoot::resolve(QStringLiteral("/proc")));
        return openFiles->holds(quint64(own.st_dev), quint64(own.st_ino)) ||
               openFiles->holdsAtOrInside(Paths::resolvingSymlinks(childPath));
    };

    // First the cheap tests, child by child in listing order; then the child
    // folders are measured side by side. Items keep the listing order.
    struct Candidate {
        QString name;
        QString path;
        bool isFolder = false;
        qint64 size = 0;
        std::optional<QDateTime> date;
    };
    QList<Candidate> candidates;
    QStringList folders;
    for (const QString& name : names) {
        if (cancel_.isCancelled())
            break;
        const QString childPath = Paths::appendingComponent(path, name);
        reportPath(childPath);
        if (!excluding.isEmpty() && excluding.contains(Paths::standardize(childPath)))
            continue;
        const QByteArray child = Paths::encode(childPath);
        struct stat followed;
        if (::stat(child.constData(), &followed) != 0)
            continue;  // nothing there, a dangling link included
        struct stat own;
        const bool ownRead = ::lstat(child.constData(), &own) == 0;
        if (ownRead && S_ISLNK(own.st_mode))
            continue;
        // A mount point shows another file system, or another place of this
        // one: never an item of this folder, nor measured as one.
        if (!folderFd.isOpen() || MountBoundary::isMountPointAt(folderFd.get(), Paths::encode(name).constData())
                                      .value_or(true))
            continue;
        if (temporary) {
            if (!ownRead || own.st_uid != user || S_ISSOCK(own.st_mode) || S_ISFIFO(own.st_mode) ||
                isSystemTemporaryEntry(name))
                continue;
            if (nanosecondsOf(own.st_mtim) >= staleBefore || nanosecondsOf(own.st_ctim) >= staleBefore)
                continue;
            if (isHeld(own, childPath))
                continue;
        }
        if (FileProtection::isProtectedFromDeletion(childPath))
            continue;
        Candidate candidate{name, childPath, S_ISDIR(followed.st_mode), 0, std::nullopt};
        if (candidate.isFolder) {
            folders.append(childPath);
        } else {
            if (!ownRead || own.st_size <= smallestListedSize)
                continue;
            candidate.size = own.st_size;
            candidate.date = dateFrom(own.st_mtim);
        }
        candidates.append(std::move(candidate));
    }

    const QList<DirectoryWalker::Measurement> measured = measureFolders(folders, temporary);
    QList<CleanableItem> items;
    qsizetype folderIndex = 0;
    for (Candidate& candidate : candidates) {
        if (candidate.isFolder) {
            const DirectoryWalker::Measurement measurement = measured.value(folderIndex++);
            // A socket or pipe, or a mount inside, or anything changed
            // within the day: a program may still be using the folder. A
            // walk that did not see everything cannot tell.
            if (temporary && (measurement.socketsAndPipes > 0 || measurement.otherMounts > 0 ||
                              measurement.unreadable > 0 || measurement.cancelled ||
                              measurement.latestChange.value_or(0) >= staleBefore))
                continue;
            candidate.size = measurement.bytes;
            if (candidate.size <= smallestListedSize)
                continue;
            candidate.date = fileModDate(candidate.path);
        }
        items.append(CleanableItem::make(candidate.name, candidate.path, candidate.size, category, isSelected,
                                         candidate.date));
    }
    return items;
}

bool ScanToolkit::isLinkedHomeLocation(const QString& path) const
{
    const QString standardized = Paths::standardize(path);
    return Paths::isInside(standardized, home_) && Paths::resolvingSymlinks(standardized) != standardized;
}

QList<DirectoryWalker::Measurement> ScanToolkit::measureFolders(const QStringList& paths,
                                                                 bool temporaryRules) const
{
    QList<DirectoryWalker::Measurement> measurements(paths.size());
    QStringList walked;
    QList<qsizetype> walkedIndex;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (isLinkedHomeLocation(paths[i]))
            continue;
        walked.append(paths[i]);
        walkedIndex.append(i);
    }
    if (walked.isEmpty())
        return measurements;
    DirectoryWalker::Options options;
    options.skipHidden = !temporaryRules;
    options.readChangeTimes = temporaryRules;
    options.enterPackages = true;
    options.sizeRule = DirectoryWalker::SizeRule::allocated;
    options.cancel = cancel_;
    options.reporter = reporter_;
    const QList<DirectoryWalker::Measurement> results = DirectoryWalker::measureEach(walked, options);
    for (qsizetype i = 0; i < results.size(); ++i)
        measurements[walkedIndex[i]] = results[i];
    return measurements;
}

QList<qint64> ScanToolkit::directorySizes(const QStringList& paths) const
{
    QList<qint64> sizes;
    for (const DirectoryWalker::Measurement& measurement : measureFolders(paths, false))
        sizes.append(measurement.bytes);
    return sizes;
}

qint64 ScanToolkit::directorySize(const QString& path) const
{
    return directorySizes({path}).constFirst();
}

std::optional<ScanToolkit::MeasuredPath> ScanToolkit::measureFixedPath(const QString& path) const
{
    const QByteArray encoded = Paths::encode(path);
    struct stat followed;
    if (path.isEmpty() || ::stat(encoded.constData(), &followed) != 0 || ::access(encoded.constData(), R_OK) != 0)
        return std::nullopt;
    if (isLinkedHomeLocation(path) || MountBoundary::isMountPoint(path).value_or(true))
        return std::nullopt;
    if (S_ISDIR(followed.st_mode))
        return MeasuredPath{directorySize(path), fileModDate(path)};
    struct stat own;
    if (::lstat(encoded.constData(), &own) != 0)
        return std::nullopt;
    return MeasuredPath{own.st_size, dateFrom(own.st_mtim)};
}

QDateTime ScanToolkit::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

std::optional<QDateTime> ScanToolkit::fileModDate(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(Paths::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return dateFrom(st.st_mtim);
}

QList<CleanableItem> ScanToolkit::deduplicatedItems(const QList<CleanableItem>& items)
{
    QSet<QString> seen;
    QList<CleanableItem> kept;
    for (const CleanableItem& item : items) {
        const QString key = Paths::standardize(item.path);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(item);
    }
    return kept;
}

void ScanToolkit::sortBySize(QList<CleanableItem>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const CleanableItem& a, const CleanableItem& b) { return a.size > b.size; });
}
