#include "services/AppleStorageService/AppleStorageService.h"

#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/Packages.h"
#include "platform/CloudDrive.h"
#include "platform/Paths.h"
#include "platform/Places.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace AppleStorageService {

namespace {

using Status = AppleStorageItem::Status;

struct Identity {
    quint64 device;
    quint64 inode;
    auto operator<=>(const Identity&) const = default;
};

AppleStorageItem unmeasured(const AppleStorageLocation& location, const QString& path, Status status,
                            qint64 skipped = 0, qint64 inaccessible = 0)
{
    AppleStorageItem item;
    item.kind = location.kind;
    item.path = path;
    item.status = status;
    item.skippedCount = skipped;
    item.inaccessibleCount = inaccessible;
    return item;
}

// Cloud-only: kept in the cloud drive with no downloaded copy. This system
// reports no downloading status, so every cloud item counts as cloud-only.
bool isCloudOnly(const QString& path)
{
    return CloudDrive::isUbiquitousItem(path);
}

// Packages that the models location enters: the compiled models and their
// graph and resource bundles.
bool mayEnterPackage(AppleStorageKind kind, const QString& path)
{
    if (kind != AppleStorageKind::intelligenceModels)
        return false;
    const QString extension = Paths::extension(path).toLower();
    return extension == QLatin1String("mlmodelc") || extension == QLatin1String("mpsgraphpackage")
           || extension == QLatin1String("bundle");
}

}  // namespace

QList<AppleStorageLocation> standardLocations(const QString& homeDirectory)
{
    const std::pair<AppleStorageKind, const char*> places[] = {
        {AppleStorageKind::intelligenceModels, "/System/Library/AssetsV2/com_apple_MobileAsset_UAF_FM_GenerativeModels"},
        {AppleStorageKind::screenSavers, "/Library/Application Support/com.apple.idleassetsd"},
        {AppleStorageKind::garageBand, "/Library/Application Support/GarageBand"},
        {AppleStorageKind::appleLoops, "/Library/Audio/Apple Loops"},
        {AppleStorageKind::deviceBackups, "~/Library/Application Support/MobileSync/Backup"},
    };
    // Only the locations this system has.
    QList<AppleStorageLocation> locations;
    for (const auto& [kind, place] : places) {
        if (const std::optional<QString> path = Places::locate(QString::fromUtf8(place), homeDirectory))
            locations.append({kind, *path});
    }
    return locations;
}

std::optional<QList<AppleStorageItem>> scan(const QList<AppleStorageLocation>& locations, int maxEntriesPerLocation,
                                            const CancelToken& cancel)
{
    const int limit = std::clamp(maxEntriesPerLocation, 1, maximumEntries);
    QList<AppleStorageItem> items;
    for (const AppleStorageLocation& location : locations) {
        if (cancel.isCancelled())
            return std::nullopt;
        std::optional<AppleStorageItem> item = measure(location, limit, cancel);
        if (!item)
            return std::nullopt;
        items << std::move(*item);
    }
    return items;
}

std::optional<AppleStorageItem> measure(const AppleStorageLocation& location, int limit, const CancelToken& cancel)
{
    const QString path = Paths::standardize(location.path);

    // Every folder on the way, from "/", must be a real folder: a link
    // anywhere on the path could lead the walk elsewhere.
    QString prefix;
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (cancel.isCancelled())
            return std::nullopt;
        prefix += QLatin1Char('/') + component;
        struct stat status;
        if (::lstat(Paths::encode(prefix).constData(), &status) != 0) {
            return errno == ENOENT ? unmeasured(location, path, Status::notPresent)
                                   : unmeasured(location, path, Status::unavailable, 0, 1);
        }
        if (!S_ISDIR(status.st_mode))
            return unmeasured(location, path, Status::unavailable, 1, 0);
    }
    if (Packages::hasPackageExtension(Paths::lastComponent(path)) || isCloudOnly(path)
        || ::access(Paths::encode(path).constData(), R_OK) != 0)
        return unmeasured(location, path, Status::unavailable, 0, 1);

    AppleStorageItem item = unmeasured(location, path, Status::complete);
    qint64 bytes = 0;
    bool cancelled = false;
    // Every counted entry's identity and blocks; summed once per identity at
    // the end, so a file reached by several hard links counts once.
    std::vector<std::pair<Identity, qint64>> counted;
    counted.reserve(size_t(std::min(limit, 1 << 16)));
    // The cloud test, taken once: with the standard answer no entry is asked.
    const CloudDrive::UbiquityTest cloudTest = CloudDrive::currentTest();
    DirectoryWalker::VisitOptions options;
    options.skipHidden = false;
    options.enterPackages = true;
    options.readAttributes = true;
    // Once the limit is met, nothing more is looked at.
    options.cancel = cancel.combinedWith(CancelToken([&item] { return item.reachedLimit; }));
    options.problem = [&](const DirectoryWalker::Entry& entry, DirectoryWalker::Problem problem) {
        if (item.reachedLimit)
            return;
        if (problem == DirectoryWalker::Problem::repeatedFolder) {
            ++item.skippedCount;  // a folder met again below itself: not entered
            return;
        }
        if (entry.hasAttributes()) {
            ++item.inaccessibleCount;  // a folder that could not be opened or listed
            return;
        }
        // Listed, but its status could not be read (a folder that can be
        // listed but not searched): an entry taken from the listing all the
        // same, so it counts as scanned, up to the limit.
        if (item.scannedCount == limit) {
            item.reachedLimit = true;
            return;
        }
        ++item.scannedCount;
        ++item.inaccessibleCount;
    };
    const auto visitor = [&](const DirectoryWalker::Entry& entry) {
        if (cancel.isCancelled()) {
            cancelled = true;
            return DirectoryWalker::Visit::stop;
        }
        if (item.scannedCount == limit) {
            item.reachedLimit = true;
            return DirectoryWalker::Visit::stop;
        }
        ++item.scannedCount;
        if (!entry.isRegularFile() && !entry.isDirectory()) {
            ++item.skippedCount;
            return DirectoryWalker::Visit::skipDescendants;
        }
        const bool package = entry.isPackage();
        const std::optional<QString> entryPath = package || cloudTest ? entry.path() : std::nullopt;
        if ((package && !mayEnterPackage(location.kind, entryPath.value_or(QString())))
            || (cloudTest && entryPath && cloudTest(*entryPath))) {
            ++item.skippedCount;
            return DirectoryWalker::Visit::skipDescendants;
        }
        counted.emplace_back(Identity{entry.device(), entry.inode()}, std::max<qint64>(entry.allocatedSize(), 0));
        return DirectoryWalker::Visit::proceed;
    };
    if (!DirectoryWalker::visit(path, options, visitor))
        return unmeasured(location, path, Status::unavailable, 0, 1);
    if (cancelled || cancel.isCancelled())
        return std::nullopt;
    std::sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < counted.size(); ++i) {
        if (i == 0 || !(counted[i].first == counted[i - 1].first))
            bytes += counted[i].second;
    }

    if (item.scannedCount == 0 && item.inaccessibleCount > 0) {
        item.status = Status::unavailable;
        return item;
    }
    item.allocatedBytes = bytes;
    item.status = item.skippedCount > 0 || item.inaccessibleCount > 0 || item.reachedLimit ? Status::partial
                                                                                         : Status::complete;
    return item;
}

}  // namespace AppleStorageService
