#include "services/ScanEngine/ScanEngine.h"

#include "logic/utilities/Logger.h"
#include "platform/SystemRoot.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"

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

// The engine with its scanner toolkit opened up for tests.
class ToolkitEngine : public ScanEngine {
public:
    using ScanEngine::ScanEngine;
    using ScanEngine::deduplicatedItems;
    using ScanEngine::directorySize;
    using ScanEngine::fileModDate;
    using ScanEngine::reportPath;
    using ScanEngine::runScan;
    using ScanEngine::scanDirectory;
    using ScanEngine::setScanContext;
    using ScanEngine::sortBySize;
};

qint64 allocated(const QString& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.toUtf8().constData(), &st), 0) << path.toStdString();
    return qint64(st.st_blocks) * 512;
}

CancelToken cancelAfter(int checks)
{
    auto count = std::make_shared<std::atomic<int>>(0);
    return CancelToken([count, checks] { return ++*count > checks; });
}

QStringList namesOf(const QList<CleanableItem>& items)
{
    QStringList names;
    for (const auto& item : items)
        names.append(item.name);
    names.sort();
    return names;
}

int warningsFrom(const QString& source)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    int count = 0;
    for (const LogEntry& entry : Logger::shared().entries()) {
        if (entry.source == source && entry.level == LogLevel::warning)
            ++count;
    }
    return count;
}

const QString kScanDirectorySource =
    QStringLiteral("scanDirectory(path:category:recursive:maxDepth:isSelected:excluding:)");

class ScanEngineTest : public FixtureTest {
protected:
    QString folder() const { return scratch() + "/caches"; }
};

}  // namespace

TEST_F(ScanEngineTest, HomeIsResolvedAndStandardized)
{
    Fixture::makeLink(home(), scratch() + "/home-link");
    ScanEngine engine(scratch() + "/home-link/./");
    EXPECT_EQ(engine.home(), home());
}

TEST_F(ScanEngineTest, SmartScanAndEveryCategoryAnswerTheirOwnResult)
{
    ScanEngine engine(home());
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

TEST_F(ScanEngineTest, ChildrenAreListedAbove1024BytesInListingOrder)
{
    Fixture::writeFile(folder() + "/exactly-1024", 1024);
    Fixture::writeFile(folder() + "/just-over", 1025);
    Fixture::writeFile(folder() + "/.DS_Store", 6148);
    Fixture::makeDir(folder() + "/empty-folder");
    Fixture::writeFile(folder() + "/folder/visible", 10);
    Fixture::writeFile(folder() + "/folder/.hidden", 200000);
    Fixture::writeFile(folder() + "/folder/.hidden-folder/data", 200000);
    Fixture::writeFile(folder() + "/only-hidden/.data", 200000);

    ToolkitEngine engine(home());
    const QList<CleanableItem> items =
        engine.scanDirectory(folder(), CleaningCategory::userCache, true, 3, true);
    EXPECT_EQ(namesOf(items), (QStringList{".DS_Store", "folder", "just-over"}));

    QStringList listing;
    ASSERT_FALSE(FileOperations::standard().contentsOfDirectory(folder(), listing));
    QStringList itemOrder;
    for (const auto& item : items) {
        itemOrder.append(item.name);
        EXPECT_EQ(item.category, CleaningCategory::userCache);
        EXPECT_TRUE(item.isSelected);
        EXPECT_EQ(item.path, folder() + "/" + item.name);
        EXPECT_TRUE(item.lastModified.has_value());
        if (item.name == QLatin1String("folder")) {
            EXPECT_EQ(item.size, allocated(folder() + "/folder/visible"));
        } else {
            EXPECT_EQ(item.size, QFileInfo(item.path).size()) << "files count their length";
        }
    }
    QStringList expectedOrder;
    for (const QString& name : listing) {
        if (itemOrder.contains(name))
            expectedOrder.append(name);
    }
    EXPECT_EQ(itemOrder, expectedOrder);
}

TEST_F(ScanEngineTest, LinksAndProtectedChildrenAreNeverListed)
{
    Fixture::writeFile(scratch() + "/outside/big", 500000);
    Fixture::makeLink(scratch() + "/outside/big", folder() + "/file-link");
    Fixture::makeLink(scratch() + "/outside", folder() + "/folder-link");
    Fixture::makeLink(folder() + "/nowhere", folder() + "/dangling");
    Fixture::writeFile(folder() + "/guarded", 5000);
    const QByteArray guarded = (folder() + "/guarded").toUtf8();
    const bool marked = ::lsetxattr(guarded.constData(), "user.com.apple.rootless", "", 0, 0) == 0;
    Fixture::writeFile(folder() + "/plain", 5000);

    ToolkitEngine engine(home());
    const auto items = engine.scanDirectory(folder(), CleaningCategory::userCache, false, 0, false);
    if (marked)
        EXPECT_EQ(namesOf(items), QStringList{"plain"});
    else
        EXPECT_EQ(namesOf(items), (QStringList{"guarded", "plain"})) << "no extended attributes here";
}

// A home location replaced by a link (to "/" in the faults seen) must not
// make a scan measure what the link leads to. Each row is first scanned as a
// real folder, so that the fixture is known to be found, then as a link to
// the same contents outside the home.
TEST_F(ScanEngineTest, LinkedHomeLocationsAreSkippedInEveryScanner)
{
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
        ASSERT_EQ(::truncate((at + "/huge.iso").toUtf8().constData(), 200 * 1024 * 1024), 0);
    };
    const QString outside = scratch() + "/outside";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(CleaningCategories::rawValue(row.category).toStdString()) + " " + row.location);
        const QString linkAt = home() + "/" + row.linkAt;
        const QString location = home() + "/" + row.location;
        const auto found = [&](const CategoryResult& result) {
            return std::any_of(result.items.cbegin(), result.items.cend(), [&](const CleanableItem& item) {
                return item.path == location || item.path.startsWith(location + "/");
            });
        };

        Fixture::resetDir(home());
        fill(location, row.isFile);
        ToolkitEngine engine(home());
        const CategoryResult real = engine.runScan(row.category, {}, CancelToken());
        EXPECT_TRUE(found(real));
        EXPECT_GT(real.totalSize, 0);

        Fixture::resetDir(home());
        Fixture::resetDir(outside);
        const QString below = location.mid(linkAt.size());
        if (below.isEmpty() && row.isFile) {
            fill(outside + "/file", true);
            Fixture::makeLink(outside + "/file", linkAt);
        } else {
            fill(outside + below, row.isFile);
            Fixture::makeLink(outside, linkAt);
        }
        const CategoryResult linked = engine.runScan(row.category, {}, CancelToken());
        EXPECT_TRUE(linked.items.isEmpty()) << linked.items.value(0).path.toStdString();
        EXPECT_EQ(linked.totalSize, 0);
    }
}

TEST_F(ScanEngineTest, LinksLeadingToTheHomeDoNotCount)
{
    Fixture::writeFile(home() + "/.Trash/old", 8000);
    Fixture::makeLink(home(), scratch() + "/home-link");
    ToolkitEngine engine(scratch() + "/home-link");
    const CategoryResult trash = engine.runScan(CleaningCategory::trashBins, {}, CancelToken());
    EXPECT_EQ(namesOf(trash.items), QStringList{"old"});
}

TEST_F(ScanEngineTest, ExclusionsMatchWholeStandardizedChildPaths)
{
    Fixture::writeFile(folder() + "/a/data", 5000);
    Fixture::writeFile(folder() + "/b/data", 5000);
    ToolkitEngine engine(home());
    const QSet<QString> excluding{folder() + "/a", folder() + "/b/data"};
    const auto items = engine.scanDirectory(folder() + "/./", CleaningCategory::userCache, false, 0, true, excluding);
    EXPECT_EQ(namesOf(items), QStringList{"b"});
}

TEST_F(ScanEngineTest, MissingFolderIsSilentAndFailedListingWarnsOnce)
{
    FaultInjectingFileOperations files;
    ToolkitEngine engine(home(), files);
    const int before = warningsFrom(kScanDirectorySource);

    EXPECT_TRUE(engine.scanDirectory(folder() + "/missing", CleaningCategory::trashBins, false, 0, true).isEmpty());
    EXPECT_EQ(warningsFrom(kScanDirectorySource), before);

    Fixture::writeFile(folder() + "/item", 5000);
    files.failOn(FaultInjectingFileOperations::Op::list, folder(), EACCES);
    EXPECT_TRUE(engine.scanDirectory(folder(), CleaningCategory::trashBins, false, 0, true).isEmpty());
    EXPECT_EQ(warningsFrom(kScanDirectorySource), before + 1);
    const LogEntry& last = Logger::shared().entries().last();
    EXPECT_TRUE(last.message.startsWith(QStringLiteral("Cannot enumerate ") + folder() + QStringLiteral(": ")));
}

TEST_F(ScanEngineTest, CancellationGivesEmptyOrPartialResults)
{
    for (int i = 0; i < 40; ++i)
        Fixture::writeFile(folder() + QStringLiteral("/tree/f%1").arg(i), 5000);
    Fixture::writeFile(folder() + "/file", 5000);
    ToolkitEngine engine(home());
    const qint64 full = engine.directorySize(folder() + "/tree");

    engine.setScanContext(cancelAfter(0));
    EXPECT_TRUE(engine.scanDirectory(folder(), CleaningCategory::userCache, false, 0, true).isEmpty());
    EXPECT_EQ(engine.directorySize(folder() + "/tree"), 0);

    engine.setScanContext(cancelAfter(8));
    const qint64 partial = engine.directorySize(folder() + "/tree");
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, full);
}

TEST_F(ScanEngineTest, ScanReportsPathsThroughTheThrottle)
{
    for (int i = 0; i < 20; ++i)
        Fixture::writeFile(folder() + QStringLiteral("/f%1").arg(i), 2000);
    ToolkitEngine engine(home());
    QStringList reported;
    engine.setScanContext(CancelToken(), [&](const QString& path) { reported.append(path); });
    engine.scanDirectory(folder(), CleaningCategory::userCache, false, 0, true);
    // A new engine's first path passes at once; the rest of this quick scan
    // falls within the same tenth of a second.
    ASSERT_GE(reported.size(), 1);
    EXPECT_LE(reported.size(), 3);
    EXPECT_TRUE(reported.first().startsWith(folder() + "/f"));

    engine.setScanContext(CancelToken());
    engine.reportPath("/not/seen");
    EXPECT_FALSE(reported.contains("/not/seen"));
}

TEST_F(ScanEngineTest, ModificationDateIsTheLinksOwn)
{
    Fixture::writeFile(folder() + "/target", 10);
    Fixture::makeLink(folder() + "/target", folder() + "/link");
    struct timespec linkTimes[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder() + "/link").toUtf8().constData(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(ToolkitEngine::fileModDate(folder() + "/link").value_or(QDateTime()).toSecsSinceEpoch(), 1'500'000'000);
    EXPECT_NE(ToolkitEngine::fileModDate(folder() + "/target"), ToolkitEngine::fileModDate(folder() + "/link"));
    EXPECT_EQ(ToolkitEngine::fileModDate(folder() + "/missing"), std::nullopt);
}

TEST_F(ScanEngineTest, DeduplicationKeepsTheFirstOfEquivalentPaths)
{
    const auto item = [](const char* name, const char* path, qint64 size) {
        return CleanableItem::make(name, path, size, CleaningCategory::userCache, true);
    };
    const QList<CleanableItem> items{item("first", "/a/b", 1), item("slash", "/a/b/", 2), item("dot", "/a/./b", 3),
                                     item("other", "/a/c", 4), item("repeat", "/a/c", 5)};
    const QList<CleanableItem> kept = ToolkitEngine::deduplicatedItems(items);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].name, QStringLiteral("first"));
    EXPECT_EQ(kept[1].name, QStringLiteral("other"));
}

TEST_F(ScanEngineTest, SizeOrderIsStable)
{
    QList<CleanableItem> items;
    for (const auto& [name, size] : std::initializer_list<std::pair<const char*, qint64>>{
             {"a", 10}, {"b", 30}, {"c", 10}, {"d", 30}, {"e", 20}})
        items.append(CleanableItem::make(name, QStringLiteral("/x/") + name, size, CleaningCategory::userCache, true));
    ToolkitEngine::sortBySize(items);
    QStringList order;
    for (const auto& i : items)
        order.append(i.name);
    EXPECT_EQ(order, (QStringList{"b", "d", "e", "a", "c"}));
}

TEST(ScanEngineDiskInfo, PurgeableSpaceCountsOnlyAbove10MiB)
{
    using namespace VolumeSpace;
    const Reading<FileSystemSize> fileSystem{FileSystemSize{1'000'000'000'000, 400'000'000'000}, {}};
    const qint64 available = 400'000'000'000;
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
    const DiskInfo oneMissing =
        ScanEngine::diskInfo(fileSystem, {Capacities{available + 50'000'000, std::nullopt}, {}});
    EXPECT_EQ(oneMissing.purgeableSpace, 0);

    const DiskInfo noCapacities = ScanEngine::diskInfo(fileSystem, {std::nullopt, QStringLiteral("unreadable")});
    EXPECT_EQ(noCapacities.totalSpace, 1'000'000'000'000);
    EXPECT_EQ(noCapacities.purgeableSpace, 0);

    const DiskInfo nothing = ScanEngine::diskInfo({std::nullopt, QStringLiteral("unreadable")}, {});
    EXPECT_EQ(nothing.totalSpace, 0);
    EXPECT_EQ(nothing.freeSpace, 0);
    EXPECT_EQ(nothing.usedSpace, 0);
    EXPECT_EQ(nothing.purgeableSpace, 0);
}

TEST(ScanEngineDiskInfo, ReadsTheStartupVolumeUnderTheSystemRoot)
{
    ScanEngine engine(QStringLiteral("/nonexistent-home"));
    const DiskInfo info = engine.getDiskInfo().result();
    const auto expected = VolumeSpace::fileSystemSize(SystemRoot::resolve("/"));
    ASSERT_TRUE(expected.value.has_value());
    EXPECT_EQ(info.totalSpace, expected.value->size.value_or(-1));
    EXPECT_GT(info.totalSpace, 0);
    EXPECT_EQ(info.usedSpace, info.totalSpace - info.freeSpace);
    EXPECT_EQ(info.purgeableSpace, 0);
}
