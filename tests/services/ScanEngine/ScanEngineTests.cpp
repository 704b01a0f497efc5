/*
 * Tests what the engine does across its scanners: resolving the home it is given, answering each
 * category with a result of that category, and refusing to follow links found below the home.
 * These tests build real files and links in the fixture's folders and then scan them. The disk
 * space tests mostly hand made-up readings to a static function, so their arithmetic does not
 * depend on the machine; the last one compares the engine with a direct reading of the volume.
 */
#include "services/ScanEngine/ScanEngine.h"

#include "logic/utilities/Logger.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/LayoutOverride.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Sorted, so that a comparison does not depend on the order in which a scanner lists its items.
QStringList namesOf(const QList<CleanableItem>& items)
{
    QStringList names;
    for (const auto& item : items)
        names.append(item.name);
    names.sort();
    return names;
}

class ScanEngineTest : public FixtureTest {};

}  // namespace

TEST_F(ScanEngineTest, HomeIsResolvedAndStandardized)
{
    Fixture::makeLink(home(), scratch() + "/home-link");
    // The path holds a link, a "." component and a trailing slash, and all three must be gone from
    // the engine's home.
    ScanEngine engine(scratch() + "/home-link/./");
    EXPECT_EQ(engine.home(), home());
}

TEST_F(ScanEngineTest, SmartScanAndEveryCategoryAnswerTheirOwnResult)
{
    ScanEngine engine(home());
    // The counter is captured by reference and must stay 0: the smart scan finishes without
    // reporting any progress through the callback.
    int callbacks = 0;
    const CategoryResult smart =
        engine.scanCategory(CleaningCategory::smartScan, [&](const QString&) { ++callbacks; }).result();
    EXPECT_EQ(smart.category, CleaningCategory::smartScan);
    EXPECT_TRUE(smart.items.isEmpty());
    EXPECT_EQ(smart.totalSize, 0);
    EXPECT_FALSE(smart.id.isNull());
    for (CleaningCategory category : CleaningCategories::allCases())
        EXPECT_EQ(engine.scanCategory(category).result().category, category);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(ScanEngineTest, LinkedHomeLocationsAreSkippedInEveryScanner)
{
    // `linkAt` must be `location` itself or a folder above it, because the part between them is
    // later cut off by length.
    struct Row {
        CleaningCategory category;
        const char* linkAt;    // below the home: what becomes a link
        const char* location;  // below the home: where the scanner looks
        bool isFile;
    };
    const Row rows[] = {
        {CleaningCategory::trashBins, ".Trash", ".Trash", false},
        {CleaningCategory::userCache, ".cache/pip", ".cache/pip", false},
        {CleaningCategory::aiApps, ".ollama/logs", ".ollama/logs", false},
        {CleaningCategory::aiApps, ".ollama", ".ollama/logs", false},  // a link on the way
        {CleaningCategory::aiApps, ".ollama/history", ".ollama/history", true},
        {CleaningCategory::systemJunk, "Library/Logs", "Library/Logs", false},
        {CleaningCategory::mailAttachments, "Library/Mail Downloads", "Library/Mail Downloads", false},
        {CleaningCategory::largeFiles, "Downloads", "Downloads", false},
        {CleaningCategory::xcodeJunk, "Library/Developer", "Library/Developer/Xcode/DerivedData", false},
        {CleaningCategory::brewCache, "Library/Caches/Homebrew", "Library/Caches/Homebrew", false},
        {CleaningCategory::dockerCache, ".docker/buildx/cache", ".docker/buildx/cache", false},
    };
    // A measurable file, and one that counts as large by its length alone.
    const auto fill = [](const QString& at, bool isFile) {
        if (isFile) {
            Fixture::writeFile(at, 64000);
            return;
        }
        Fixture::writeFile(at + "/big", 64000);
        Fixture::writeFile(at + "/huge.iso", QByteArray());
        // Growing the file by truncate gives it a length of 209,715,200 bytes without writing
        // data, so it is large by length while taking up hardly any disk space. A failed ASSERT
        // leaves only this lambda, not the test.
        ASSERT_EQ(::truncate((at + "/huge.iso").toUtf8().constData(), 200 * 1024 * 1024), 0);
    };
    const QString outside = scratch() + "/outside";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(CleaningCategories::rawValue(row.category).toStdString()) + " " + row.location);
        const QString linkAt = home() + "/" + row.linkAt;
        const QString location = home() + "/" + row.location;
        // The slash after the location keeps a sibling whose name merely begins the same way from
        // matching. An item that is the location itself counts as well.
        const auto found = [&](const CategoryResult& result) {
            return std::any_of(result.items.cbegin(), result.items.cend(), [&](const CleanableItem& item) {
                return item.path == location || item.path.startsWith(location + "/");
            });
        };

        // The same content is first scanned in a real folder. Without this half, an empty result
        // for the link could simply mean that the scanner does not look there.
        Fixture::resetDir(home());
        fill(location, row.isFile);
        ScanEngine engine(home());
        const CategoryResult real = engine.scanCategory(row.category).result();
        EXPECT_TRUE(found(real));
        EXPECT_GT(real.totalSize, 0);

        Fixture::resetDir(home());
        Fixture::resetDir(outside);
        // The rest of the path is rebuilt outside, so that the location is reachable through the
        // link. For a link at Library/Developer it is "/Xcode/DerivedData"; where the link is the
        // location itself it is empty.
        const QString below = location.mid(linkAt.size());
        // A location that is a file needs a link to a file; linking to the outside folder would
        // test something else.
        if (below.isEmpty() && row.isFile) {
            fill(outside + "/file", true);
            Fixture::makeLink(outside + "/file", linkAt);
        } else {
            fill(outside + below, row.isFile);
            Fixture::makeLink(outside, linkAt);
        }
        const CategoryResult linked = engine.scanCategory(row.category).result();
        EXPECT_TRUE(linked.items.isEmpty()) << linked.items.value(0).path.toStdString();
        EXPECT_EQ(linked.totalSize, 0);
    }
}

TEST_F(ScanEngineTest, LinksLeadingToTheHomeDoNotCount)
{
    Fixture::writeFile(home() + "/.Trash/old", 8000);
    Fixture::makeLink(home(), scratch() + "/home-link");
    // Only links below the home are skipped. A link that leads to the home is resolved when the
    // engine is built, so the trash behind it is scanned as usual.
    ScanEngine engine(scratch() + "/home-link");
    const CategoryResult trash = engine.scanCategory(CleaningCategory::trashBins).result();
    EXPECT_EQ(namesOf(trash.items), QStringList{"old"});
}

TEST(ScanEngineDiskInfo, PurgeableSpaceCountsOnlyAbove10MiB)
{
    using namespace VolumeSpace;
    const Reading<FileSystemSize> fileSystem{FileSystemSize{1'000'000'000'000, 400'000'000'000}, {}};
    const qint64 available = 400'000'000'000;
    // Purgeable space is the important-usage capacity minus the available one, and it counts only
    // when greater than 10 MiB, which is 10,485,760 bytes. A difference of exactly that gives 0,
    // one byte more gives the full 10,485,761, and a negative difference gives 0.
    const struct {
        qint64 importantUsage;
        qint64 purgeable;
    } cases[] = {
        {available + 10'485'760, 0},
        {available + 10'485'761, 10'485'761},
        {available, 0},
        {available - 50'000'000, 0},
    };
    for (const auto& c : cases) {
        const DiskInfo info = ScanEngine::diskInfo(fileSystem, {Capacities{c.importantUsage, available}, {}});
        EXPECT_EQ(info.purgeableSpace, c.purgeable) << c.importantUsage;
        EXPECT_EQ(info.totalSpace, 1'000'000'000'000);
        EXPECT_EQ(info.freeSpace, 400'000'000'000);
        EXPECT_EQ(info.usedSpace, 600'000'000'000);
    }
    // With one of the two capacities missing there is no difference to take, so the result is 0.
    const DiskInfo oneMissing =
        ScanEngine::diskInfo(fileSystem, {Capacities{available + 50'000'000, std::nullopt}, {}});
    EXPECT_EQ(oneMissing.purgeableSpace, 0);

    // The two readings fail independently: without capacities the totals still stand, and without
    // a file system size every figure is 0.
    const DiskInfo noCapacities = ScanEngine::diskInfo(fileSystem, {std::nullopt, QStringLiteral("unreadable")});
    EXPECT_EQ(noCapacities.totalSpace, 1'000'000'000'000);
    EXPECT_EQ(noCapacities.purgeableSpace, 0);

    const DiskInfo nothing = ScanEngine::diskInfo({std::nullopt, QStringLiteral("unreadable")}, {});
    EXPECT_EQ(nothing.totalSpace, 0);
    EXPECT_EQ(nothing.freeSpace, 0);
    EXPECT_EQ(nothing.usedSpace, 0);
    EXPECT_EQ(nothing.purgeableSpace, 0);
}

TEST(ScanEngineDiskInfo, OnTheDesktopUsedIsWhatDfCountsAndTheAdministratorsReserveIsNeither)
{
    using namespace VolumeSpace;
    // 1000 GB, 400 GB available to the user, 50 GB more kept for the
    // administrator: df says 550 GB used.
    const Reading<FileSystemSize> fileSystem{FileSystemSize{1'000'000'000'000, 400'000'000'000, 550'000'000'000}, {}};
    const Reading<Capacities> capacities{Capacities{400'000'000'000, 400'000'000'000}, {}};
    EXPECT_EQ(ScanEngine::diskInfo(fileSystem, capacities).usedSpace, 600'000'000'000) << "macOS layout";
    // The override must come after the macOS check above, since it changes the layout for the
    // calls that follow.
    const LayoutOverride desktop(PlatformLayout::Kind::desktop);
    const DiskInfo info = ScanEngine::diskInfo(fileSystem, capacities);
    EXPECT_EQ(info.totalSpace, 1'000'000'000'000);
    EXPECT_EQ(info.freeSpace, 400'000'000'000);
    EXPECT_EQ(info.usedSpace, 550'000'000'000);
}

TEST(ScanEngineDiskInfo, ReadsTheStartupVolumeUnderTheSystemRoot)
{
    // The home does not exist, which shows that disk information does not depend on it.
    ScanEngine engine(QStringLiteral("/nonexistent-home"));
    const DiskInfo info = engine.getDiskInfo().result();
    const auto expected = VolumeSpace::fileSystemSize(SystemRoot::resolve("/"));
    ASSERT_TRUE(expected.value.has_value());
    // The total can be compared with a second reading because it stays the same. Free space may
    // change between the two readings, so it is only checked against used space within one result.
    // The -1 makes a missing size fail.
    EXPECT_EQ(info.totalSpace, expected.value->size.value_or(-1));
    EXPECT_GT(info.totalSpace, 0);
    EXPECT_EQ(info.usedSpace, info.totalSpace - info.freeSpace);
    EXPECT_EQ(info.purgeableSpace, 0);
}
