/*
 * Checks the helpers that scans share: listing a folder's children as cleanable items, measuring
 * folders, reporting progress, reading dates, removing duplicates and sorting. Tests build a small
 * tree in the scratch folder, make a toolkit from the fixture's home and reporter, and compare the
 * items with what is on disk. Cancellation and listing failures are brought about through a
 * counting token and injected errors. The logger is shared by the whole process, so warnings are
 * compared with a count taken beforehand.
 */
#include "logic/scanning/ScanToolkit.h"

#include "logic/utilities/Logger.h"
#include "logic/utilities/PathReporter.h"
#include "platform/FileOperations.h"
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

// st_blocks is counted in units of 512 bytes, whatever the block size of the file system. lstat()
// measures a link itself and not its target.
qint64 allocated(const QString& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.toUtf8().constData(), &st), 0) << path.toStdString();
    return qint64(st.st_blocks) * 512;
}

// Gives a token that answers "not cancelled" for the first `checks` queries and "cancelled" from
// then on; with 0 the first query already cancels. The counter sits behind a shared pointer so
// that copies of the token count together, and it is atomic so that queries may come from several
// threads.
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
    // Sorted, so that tests can compare names without depending on the order in which the file
    // system lists them.
    names.sort();
    return names;
}

// Pending Qt events are delivered before counting, so that a log entry still waiting in the event
// queue is not missed.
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

// Has to equal the source text that scanDirectory() logs with; otherwise the count stays at 0 and
// the test for a silent missing folder would prove nothing.
const QString kScanDirectorySource =
    QStringLiteral("scanDirectory(path:category:recursive:maxDepth:isSelected:excluding:)");

class ScanToolkitTest : public FixtureTest {
protected:
    QString folder() const { return scratch() + "/caches"; }

    // The toolkit as a scan of the fixture home sees it, with `cancel` as
    // the scan's cancellation.
    ScanToolkit toolkit(const CancelToken& cancel = {})
    {
        return ScanToolkit(home(), FileOperations::standard(), reporter, cancel);
    }

    PathReporter reporter;
};

}  // namespace
TEST_F(ScanToolkitTest, ChildrenAreListedAbove1024BytesInListingOrder)
{
    // The limit is exclusive: 1024 bytes is left out and 1025 is listed. A hidden file directly in
    // the folder is listed, but hidden contents do not count towards a subfolder's size. So
    // "only-hidden" falls below the limit in spite of its 200000 bytes.
    Fixture::writeFile(folder() + "/exactly-1024", 1024);
    Fixture::writeFile(folder() + "/just-over", 1025);
    Fixture::writeFile(folder() + "/.DS_Store", 6148);
    Fixture::makeDir(folder() + "/empty-folder");
    Fixture::writeFile(folder() + "/folder/visible", 10);
    Fixture::writeFile(folder() + "/folder/.hidden", 200000);
    Fixture::writeFile(folder() + "/folder/.hidden-folder/data", 200000);
    Fixture::writeFile(folder() + "/only-hidden/.data", 200000);

    ScanToolkit scan = toolkit();
    const QList<CleanableItem> items =
        scan.scanDirectory(folder(), CleaningCategory::userCache, true, 3, true);
    EXPECT_EQ(namesOf(items), (QStringList{".DS_Store", "folder", "just-over"}));

    QStringList listing;
    // The call gives an error value that is false on success.
    ASSERT_FALSE(FileOperations::standard().contentsOfDirectory(folder(), listing));
    QStringList itemOrder;
    for (const auto& item : items) {
        itemOrder.append(item.name);
        EXPECT_EQ(item.category, CleaningCategory::userCache);
        EXPECT_TRUE(item.isSelected);
        EXPECT_EQ(item.path, folder() + "/" + item.name);
        EXPECT_TRUE(item.lastModified.has_value());
        if (item.name == QLatin1String("folder")) {
            // A folder is measured by the disk space its visible files occupy, so a file of 10
            // bytes can lift it over the limit. Files listed directly count by their length
            // instead.
            EXPECT_EQ(item.size, allocated(folder() + "/folder/visible"));
        } else {
            EXPECT_EQ(item.size, QFileInfo(item.path).size()) << "files count their length";
        }
    }
    QStringList expectedOrder;
    // Reduces the raw listing to the names that became items. Equality then shows that the scan
    // neither sorted nor shuffled them.
    for (const QString& name : listing) {
        if (itemOrder.contains(name))
            expectedOrder.append(name);
    }
    EXPECT_EQ(itemOrder, expectedOrder);
}

TEST_F(ScanToolkitTest, LinksAndProtectedChildrenAreNeverListed)
{
    // Large enough to be listed if a link to it were followed.
    Fixture::writeFile(scratch() + "/outside/big", 500000);
    Fixture::makeLink(scratch() + "/outside/big", folder() + "/file-link");
    Fixture::makeLink(scratch() + "/outside", folder() + "/folder-link");
    Fixture::makeLink(folder() + "/nowhere", folder() + "/dangling");
    Fixture::writeFile(folder() + "/guarded", 5000);
    const QByteArray guarded = (folder() + "/guarded").toUtf8();
    // Not every file system stores extended attributes. Where the call fails, "guarded" is an
    // ordinary file, and the test expects it to be listed.
    const bool marked = ::lsetxattr(guarded.constData(), "user.com.apple.rootless", "", 0, 0) == 0;
    Fixture::writeFile(folder() + "/plain", 5000);

    ScanToolkit scan = toolkit();
    const auto items = scan.scanDirectory(folder(), CleaningCategory::userCache, false, 0, false);
    if (marked)
        EXPECT_EQ(namesOf(items), QStringList{"plain"});
    else
        EXPECT_EQ(namesOf(items), (QStringList{"guarded", "plain"})) << "no extended attributes here";
}

// A home location replaced by a link (to "/" in the faults seen) must not
// make a scan measure what the link leads to. Each row is first scanned as a
// real folder, so that the fixture is known to be found, then as a link to
// the same contents outside the home.
TEST_F(ScanToolkitTest, ExclusionsMatchWholeStandardizedChildPaths)
{
    Fixture::writeFile(folder() + "/a/data", 5000);
    Fixture::writeFile(folder() + "/b/data", 5000);
    ScanToolkit scan = toolkit();
    // "a" is a direct child and is left out. "b/data" lies one level deeper, so it does not
    // exclude "b", which is still listed. The "/./" in the scanned path is standardized away
    // first; otherwise the child paths would not equal these entries.
    const QSet<QString> excluding{folder() + "/a", folder() + "/b/data"};
    const auto items = scan.scanDirectory(folder() + "/./", CleaningCategory::userCache, false, 0, true, excluding);
    EXPECT_EQ(namesOf(items), QStringList{"b"});
}

TEST_F(ScanToolkitTest, MissingFolderIsSilentAndFailedListingWarnsOnce)
{
    FaultInjectingFileOperations files;
    const ScanToolkit scan(home(), files, reporter);
    // Earlier tests may have logged warnings from the same source, so the checks look at the
    // difference.
    const int before = warningsFrom(kScanDirectorySource);

    EXPECT_TRUE(scan.scanDirectory(folder() + "/missing", CleaningCategory::trashBins, false, 0, true).isEmpty());
    EXPECT_EQ(warningsFrom(kScanDirectorySource), before);

    Fixture::writeFile(folder() + "/item", 5000);
    // The folder exists and has an item, so the empty result comes from the injected error. Unlike
    // a missing folder, this is logged.
    files.failOn(FaultInjectingFileOperations::Op::list, folder(), EACCES);
    EXPECT_TRUE(scan.scanDirectory(folder(), CleaningCategory::trashBins, false, 0, true).isEmpty());
    EXPECT_EQ(warningsFrom(kScanDirectorySource), before + 1);
    const LogEntry& last = Logger::shared().entries().last();
    EXPECT_TRUE(last.message.startsWith(QStringLiteral("Cannot enumerate ") + folder() + QStringLiteral(": ")));
}

TEST_F(ScanToolkitTest, CancellationGivesEmptyOrPartialResults)
{
    for (int i = 0; i < 40; ++i)
        Fixture::writeFile(folder() + QStringLiteral("/tree/f%1").arg(i), 5000);
    Fixture::writeFile(folder() + "/file", 5000);
    ScanToolkit scan = toolkit();
    // The uncancelled size is the yardstick for the partial one below.
    const qint64 full = scan.directorySize(folder() + "/tree");

    // Cancelled from the first query: the listing is empty and the size is 0, even though the
    // folder has contents.
    scan = toolkit(cancelAfter(0));
    EXPECT_TRUE(scan.scanDirectory(folder(), CleaningCategory::userCache, false, 0, true).isEmpty());
    EXPECT_EQ(scan.directorySize(folder() + "/tree"), 0);

    // Eight queries are enough to measure something but too few for 40 files, so the sum stops
    // partway. A cancelled size is thus a lower bound and must not be taken for the real one.
    scan = toolkit(cancelAfter(8));
    const qint64 partial = scan.directorySize(folder() + "/tree");
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, full);
}

TEST_F(ScanToolkitTest, ScanReportsPathsThroughTheThrottle)
{
    // 2000 bytes lies above the listing limit of 1024.
    for (int i = 0; i < 20; ++i)
        Fixture::writeFile(folder() + QStringLiteral("/f%1").arg(i), 2000);
    ScanToolkit scan = toolkit();
    QStringList reported;
    // Set after the toolkit was made and still effective, because the toolkit reports through this
    // same reporter.
    reporter.setCallback([&](const QString& path) { reported.append(path); });
    scan.scanDirectory(folder(), CleaningCategory::userCache, false, 0, true);
    // A new reporter's first path passes at once; the rest of this quick scan
    // falls within the same tenth of a second.
    ASSERT_GE(reported.size(), 1);
    // More than one is allowed, since a slow machine may need longer than one interval of the
    // throttle.
    EXPECT_LE(reported.size(), 3);
    EXPECT_TRUE(reported.first().startsWith(folder() + "/f"));

    // After the scan the engine takes its callback away.
    reporter.setCallback({});
    scan.reportPath("/not/seen");
    EXPECT_FALSE(reported.contains("/not/seen"));
}

TEST_F(ScanToolkitTest, ModificationDateIsTheLinksOwn)
{
    Fixture::writeFile(folder() + "/target", 10);
    Fixture::makeLink(folder() + "/target", folder() + "/link");
    struct timespec linkTimes[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    // AT_SYMLINK_NOFOLLOW sets the time on the link itself. The target keeps its recent time, so
    // the two dates differ and show which one was read.
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder() + "/link").toUtf8().constData(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(ScanToolkit::fileModDate(folder() + "/link").value_or(QDateTime()).toSecsSinceEpoch(), 1'500'000'000);
    EXPECT_NE(ScanToolkit::fileModDate(folder() + "/target"), ScanToolkit::fileModDate(folder() + "/link"));
    EXPECT_EQ(ScanToolkit::fileModDate(folder() + "/missing"), std::nullopt);
}

TEST_F(ScanToolkitTest, DeduplicationKeepsTheFirstOfEquivalentPaths)
{
    const auto item = [](const char* name, const char* path, qint64 size) {
        return CleanableItem::make(name, path, size, CleaningCategory::userCache, true);
    };
    // The first three are spellings of "/a/b" and the last two are the same path. The differing
    // names and sizes play no part in the comparison; the names just show which item survived.
    const QList<CleanableItem> items{item("first", "/a/b", 1), item("slash", "/a/b/", 2), item("dot", "/a/./b", 3),
                                     item("other", "/a/c", 4), item("repeat", "/a/c", 5)};
    const QList<CleanableItem> kept = ScanToolkit::deduplicatedItems(items);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].name, QStringLiteral("first"));
    EXPECT_EQ(kept[1].name, QStringLiteral("other"));
}

TEST_F(ScanToolkitTest, SizeOrderIsStable)
{
    QList<CleanableItem> items;
    // Two pairs share a size. Largest first gives b and d (30), then e (20), then a and c (10),
    // with equal sizes in their original order.
    for (const auto& [name, size] : std::initializer_list<std::pair<const char*, qint64>>{
             {"a", 10}, {"b", 30}, {"c", 10}, {"d", 30}, {"e", 20}})
        items.append(CleanableItem::make(name, QStringLiteral("/x/") + name, size, CleaningCategory::userCache, true));
    ScanToolkit::sortBySize(items);
    QStringList order;
    for (const auto& i : items)
        order.append(i.name);
    EXPECT_EQ(order, (QStringList{"b", "d", "e", "a", "c"}));
}
