/*
 * Queues junk scans and disk usage readings on one serial executor and carries them out there. A
 * scan request passes from scanCategory to runScan, which installs the scan's cancellation and
 * path callback, calls the category's scanner, clears that context and then filters the result.
 * The scanners reach the context through the shared toolkit_ and reporter_, so they belong on the
 * executor, between the two setScanContext calls. Disk usage needs no context: readDiskInfo takes
 * the volume readings and diskInfo turns them into figures.
 */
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

// Whatever a place is set to, no scan offers the home, "/" or a folder above
// the home, as written or with links resolved: such items leave the result
// and its total.
void dropHomeAndAbove(CategoryResult& result, const QString& home)
{
    result.items.removeIf([&](const CleanableItem& item) {
        if (!item.path.startsWith(QLatin1Char('/')))
            return false;  // no file: an operation, a runtime, a snapshot
        const QString path = Paths::standardize(item.path);
        // The home is tested against the item, not the item against the home: with the home
        // "/Users/me", an item "/Users" goes and "/Users/me/Library" stays. The second test
        // catches a link whose target is the home or above it.
        if (!Paths::isAtOrInside(home, path) && !Paths::isAtOrInside(home, Paths::resolvingSymlinks(path)))
            return false;
        // The builtin stores the wrapped value even when it reports overflow, so the total is then
        // replaced by 0.
        if (__builtin_sub_overflow(result.totalSize, item.size, &result.totalSize))
            result.totalSize = 0;
        return true;
    });
}

}  // namespace

ScanEngine::ScanEngine(const QString& homeDirectory) : ScanEngine(homeDirectory, Options()) {}

// Members are initialised in the header's order, not this list's: toolkit_ takes home_, files_,
// reporter_ and clock_, so it must stay declared after them.
ScanEngine::ScanEngine(const QString& homeDirectory, Options options)
    : home_(Paths::resolvingSymlinks(homeDirectory)),
      files_(options.files ? *options.files : FileOperations::standard()),
      preferences_(options.preferences ? *options.preferences : Preferences::standard()),
      toolLimits_(options.toolLimits),
      clock_(std::move(options.clock)),
      toolkit_(home_, files_, reporter_, CancelToken(), clock_),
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
    // Measures nothing itself: the answer is an empty result with total 0.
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
    // Drops the finished scan's token and callback, so that neither is kept or seen by later work.
    setScanContext(CancelToken(), {});
    dropHomeAndAbove(result, home_);
    return result;
}

void ScanEngine::setScanContext(const CancelToken& cancel, PathCallback onPath)
{
    toolkit_ = ScanToolkit(home_, files_, reporter_, cancel, clock_);
    reporter_.setCallback(std::move(onPath));
}

// ---- disk usage --------------------------------------------------------------

QFuture<DiskInfo> ScanEngine::getDiskInfo()
{
    // Shares the queue with the scans, so the answer waits for a scan in progress.
    return executor_.run([this](const CancelToken&) { return readDiskInfo(); });
}

// Runs on the calling thread, so a scanner already on the executor can use it; waiting there for
// getDiskInfo() would block the serial queue on itself.
DiskInfo ScanEngine::readDiskInfo() const
{
    const QString root = SystemRoot::resolve(QStringLiteral("/"));
    const auto fileSystem = VolumeSpace::fileSystemSize(root);
    // diskInfo returns before it looks at the capacities when this reading failed, so an empty one
    // will do.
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
    // Falls back to the difference when no used size is given: 500 GB in total with 120 GB free
    // gives 380 GB.
    info.usedSpace = VolumeSpace::usedBytes(*fileSystem.value).value_or(info.totalSpace - info.freeSpace);
    if (!capacities.value) {
        Logger::shared().log(QStringLiteral("Disk info unavailable: ") + capacities.error, LogLevel::warning, source);
        // The total, free and used figures already set are kept; only the purgeable amount stays
        // at its default.
        return info;
    }
    const auto& important = capacities.value->importantUsage;
    const auto& available = capacities.value->available;
    // Both capacities must be known. 62 GiB against 50 GiB reports 12 GiB; a difference of exactly
    // 10 MiB, or a negative one, reports nothing.
    if (important && available && *important - *available > purgeableThreshold)
        info.purgeableSpace = *important - *available;
    return info;
}
