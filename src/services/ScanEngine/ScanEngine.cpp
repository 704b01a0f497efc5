#include "services/ScanEngine/ScanEngine.h"

#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/FileProtection.h"
#include "logic/utilities/Logger.h"
#include "platform/Paths.h"
#include "platform/SystemRoot.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kSmallestListedSize = 1024;  // children of this size or less are left out
// Entries of a shared temporary folder modified more recently are left alone.
constexpr qint64 kTemporaryEntryMinimumAge = 24 * 60 * 60;  // seconds

std::optional<QDateTime> dateFrom(const struct timespec& time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000, Qt::UTC);
}

}  // namespace

ScanEngine::ScanEngine(const QString& homeDirectory, FileOperations& files, Preferences& preferences)
    : home_(Paths::resolvingSymlinks(homeDirectory)), files_(files), preferences_(preferences),
      executor_(QStringLiteral("ScanEngine"))
{
}

ScanEngine::~ScanEngine() = default;

QFuture<CategoryResult> ScanEngine::scanCategory(CleaningCategory category, PathCallback onPath,
                                                 std::stop_token stop)
{
    return executor_.run(
        [this, category, onPath = std::move(onPath)](const CancelToken& cancel) {
            return runScan(category, onPath, cancel);
        },
        std::move(stop));
}

CategoryResult ScanEngine::runScan(CleaningCategory category, const PathCallback& onPath, const CancelToken& cancel)
{
    setScanContext(cancel, onPath);
    CategoryResult result;
    switch (category) {
    case CleaningCategory::smartScan:
        result = CategoryResult::make(CleaningCategory::smartScan, {}, 0);
        break;
    case CleaningCategory::systemJunk:
        result = scanSystemJunk();
        break;
    case CleaningCategory::userCache:
        result = scanUserCache();
        break;
    case CleaningCategory::aiApps:
        result = scanAIApps();
        break;
    case CleaningCategory::mailAttachments:
        result = scanMailAttachments();
        break;
    case CleaningCategory::trashBins:
        result = scanTrash();
        break;
    case CleaningCategory::largeFiles:
        result = scanLargeFiles();
        break;
    case CleaningCategory::purgeableSpace:
        result = scanPurgeableSpace();
        break;
    case CleaningCategory::xcodeJunk:
        result = scanXcodeJunk();
        break;
    case CleaningCategory::brewCache:
        result = scanBrewCache();
        break;
    case CleaningCategory::nodeCache:
        result = scanNodeCache();
        break;
    case CleaningCategory::dockerCache:
        result = scanDockerCache();
        break;
    case CleaningCategory::universalBinaries:
        result = scanUniversalBinaries();
        break;
    case CleaningCategory::languageFiles:
        result = scanLanguageFiles();
        break;
    }
    setScanContext(CancelToken(), {});
    return result;
}

void ScanEngine::setScanContext(const CancelToken& cancel, PathCallback onPath)
{
    cancel_ = cancel;
    reporter_.setCallback(std::move(onPath));
}

// ---- toolkit -----------------------------------------------------------------

QList<CleanableItem> ScanEngine::scanDirectory(const QString& path, CleaningCategory category, bool /*recursive*/,
                                               int /*maxDepth*/, bool isSelected, const QSet<QString>& excluding)
{
    return listChildren(path, category, isSelected, excluding, ChildRule::any);
}

QList<CleanableItem> ScanEngine::scanSharedTemporaryFolder(const QString& path, CleaningCategory category,
                                                           bool isSelected)
{
    return listChildren(path, category, isSelected, {}, ChildRule::staleOwnTemporary);
}

QList<CleanableItem> ScanEngine::listChildren(const QString& path, CleaningCategory category, bool isSelected,
                                              const QSet<QString>& excluding, ChildRule rule)
{
    if (isLinkedHomeLocation(path))
        return {};
    const QByteArray encoded = Paths::encode(path);
    if (!Paths::exists(path) || ::access(encoded.constData(), R_OK) != 0)
        return {};
    QStringList names;
    if (const auto error = files_.contentsOfDirectory(path, names)) {
        Logger::shared().log(QStringLiteral("Cannot enumerate ") + path + QStringLiteral(": ") + error->description,
                             LogLevel::warning,
                             QStringLiteral("scanDirectory(path:category:recursive:maxDepth:isSelected:excluding:)"));
        return {};
    }

    // In a shared temporary folder only what the user left there a day ago
    // or longer counts; anything fresher may be work in progress.
    const bool temporary = rule == ChildRule::staleOwnTemporary;
    const uid_t user = ::geteuid();
    const QDateTime staleBefore = temporary ? now().addSecs(-kTemporaryEntryMinimumAge) : QDateTime();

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
        if (temporary) {
            if (!ownRead || own.st_uid != user || S_ISSOCK(own.st_mode) || S_ISFIFO(own.st_mode))
                continue;
            const std::optional<QDateTime> modified = dateFrom(own.st_mtim);
            if (!modified || *modified >= staleBefore)
                continue;
        }
        if (FileProtection::isProtectedFromDeletion(childPath))
            continue;
        Candidate candidate{name, childPath, S_ISDIR(followed.st_mode), 0, std::nullopt};
        if (candidate.isFolder) {
            folders.append(childPath);
        } else {
            if (!ownRead || own.st_size <= kSmallestListedSize)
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
            // A socket or pipe inside: a program may still be using the
            // folder. A walk that did not see everything cannot tell.
            if (temporary && (measurement.socketsAndPipes > 0 || measurement.unreadable > 0 || measurement.cancelled))
                continue;
            candidate.size = measurement.bytes;
            if (candidate.size <= kSmallestListedSize)
                continue;
            candidate.date = fileModDate(candidate.path);
        }
        items.append(CleanableItem::make(candidate.name, candidate.path, candidate.size, category, isSelected,
                                         candidate.date));
    }
    return items;
}

bool ScanEngine::isLinkedHomeLocation(const QString& path) const
{
    const QString standardized = Paths::standardize(path);
    return Paths::isInside(standardized, home_) && Paths::resolvingSymlinks(standardized) != standardized;
}

QList<DirectoryWalker::Measurement> ScanEngine::measureFolders(const QStringList& paths, bool includeHidden)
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
    options.skipHidden = !includeHidden;
    options.enterPackages = true;
    options.sizeRule = DirectoryWalker::SizeRule::allocated;
    options.cancel = cancel_;
    options.reporter = &reporter_;
    const QList<DirectoryWalker::Measurement> results = DirectoryWalker::measureEach(walked, options);
    for (qsizetype i = 0; i < results.size(); ++i)
        measurements[walkedIndex[i]] = results[i];
    return measurements;
}

QList<qint64> ScanEngine::directorySizes(const QStringList& paths)
{
    QList<qint64> sizes;
    for (const DirectoryWalker::Measurement& measurement : measureFolders(paths, false))
        sizes.append(measurement.bytes);
    return sizes;
}

qint64 ScanEngine::directorySize(const QString& path)
{
    return directorySizes({path}).constFirst();
}

std::optional<ScanEngine::MeasuredPath> ScanEngine::measureFixedPath(const QString& path)
{
    const QByteArray encoded = Paths::encode(path);
    struct stat followed;
    if (path.isEmpty() || ::stat(encoded.constData(), &followed) != 0 || ::access(encoded.constData(), R_OK) != 0)
        return std::nullopt;
    if (isLinkedHomeLocation(path))
        return std::nullopt;
    if (S_ISDIR(followed.st_mode))
        return MeasuredPath{directorySize(path), fileModDate(path)};
    struct stat own;
    if (::lstat(encoded.constData(), &own) != 0)
        return std::nullopt;
    return MeasuredPath{own.st_size, dateFrom(own.st_mtim)};
}

QDateTime ScanEngine::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

std::optional<QDateTime> ScanEngine::fileModDate(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(Paths::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return dateFrom(st.st_mtim);
}

QList<CleanableItem> ScanEngine::deduplicatedItems(const QList<CleanableItem>& items)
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

void ScanEngine::sortBySize(QList<CleanableItem>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const CleanableItem& a, const CleanableItem& b) { return a.size > b.size; });
}

// ---- disk usage --------------------------------------------------------------

QFuture<DiskInfo> ScanEngine::getDiskInfo()
{
    return executor_.run([this](const CancelToken&) { return readDiskInfo(); });
}

DiskInfo ScanEngine::readDiskInfo() const
{
    const QString root = SystemRoot::resolve(QStringLiteral("/"));
    const auto fileSystem = VolumeSpace::fileSystemSize(root);
    if (!fileSystem.value)
        return diskInfo(fileSystem, {});
    return diskInfo(fileSystem, VolumeSpace::capacities(root));
}

DiskInfo ScanEngine::diskInfo(const VolumeSpace::Reading<VolumeSpace::FileSystemSize>& fileSystem,
                              const VolumeSpace::Reading<VolumeSpace::Capacities>& capacities)
{
    const QString source = QStringLiteral("getDiskInfo()");
    DiskInfo info;
    if (!fileSystem.value) {
        Logger::shared().log(QStringLiteral("Disk info unavailable: ") + fileSystem.error, LogLevel::warning, source);
        return info;
    }
    info.totalSpace = fileSystem.value->size.value_or(0);
    info.freeSpace = fileSystem.value->freeSize.value_or(0);
    info.usedSpace = info.totalSpace - info.freeSpace;
    if (!capacities.value) {
        Logger::shared().log(QStringLiteral("Disk info unavailable: ") + capacities.error, LogLevel::warning, source);
        return info;
    }
    const auto& important = capacities.value->importantUsage;
    const auto& available = capacities.value->available;
    if (important && available && *important - *available > purgeableThreshold)
        info.purgeableSpace = *important - *available;
    return info;
}
