/*
 * Builds small folder trees and checks what AppleStorageService reports for them: a status, counts
 * of scanned, skipped and inaccessible entries, and the allocated bytes. Most tests go through the
 * measure helper for one location, while scan takes a list and gives either a result for the whole
 * list or none. Expected sizes are read from the file system during the test, because block use
 * differs between file systems. The cloud test in CloudDrive is shared by the whole process, so
 * the fixture resets it after each test.
 */
#include "services/AppleStorageService/AppleStorageService.h"

#include "platform/CloudDrive.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/WithoutRoot.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Status = AppleStorageItem::Status;
using K = AppleStorageKind;

// Uses lstat, so a link is measured itself and not its target. st_blocks counts units of 512 bytes
// whatever the block size of the file system. A failure gives -1, which cannot be mistaken for an
// empty file.
qint64 allocated(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_blocks) * 512 : -1;
}

// Adds a second name for the same file, a hard link. The assertion leaves only this helper when it
// fails; the calling test is marked as failed but goes on.
void link(const QString& existing, const QString& added)
{
    ASSERT_EQ(::link(QFile::encodeName(existing).constData(), QFile::encodeName(added).constData()), 0);
}

}  // namespace

class AppleStorageServiceTest : public FixtureTest {
protected:
    void TearDown() override
    {
        // Tests install functions that refer to their own local variables, so none may stay behind
        // once the test has ended.
        CloudDrive::setUbiquityTest({});
        FixtureTest::TearDown();
    }

    QString folder(const QString& name) const { return scratch() + QLatin1Char('/') + name; }

    // An empty optional means the measurement was cancelled, which is not expected here. The test
    // then fails but goes on with a blank item, so callers can read the result without checking
    // it.
    AppleStorageItem measure(const QString& path, K kind = K::appleLoops, int limit = 100000)
    {
        const std::optional<AppleStorageItem> item = AppleStorageService::measure({kind, path}, limit);
        EXPECT_TRUE(item.has_value());
        return item.value_or(AppleStorageItem{});
    }
};

TEST_F(AppleStorageServiceTest, TheStandardLocations)
{
    const QList<AppleStorageLocation> locations = AppleStorageService::standardLocations(home());
    // Stops the test on a wrong count, because the lines below index into the list. The order is
    // part of what is checked.
    ASSERT_EQ(locations.size(), 5);
    const QList<K> kinds{K::intelligenceModels, K::screenSavers, K::garageBand, K::appleLoops, K::deviceBackups};
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_EQ(locations[i].kind, kinds[i]);
    EXPECT_EQ(locations[0].path,
              systemRoot() + QStringLiteral("/System/Library/AssetsV2/com_apple_MobileAsset_UAF_FM_GenerativeModels"));
    EXPECT_EQ(locations[3].path, systemRoot() + QStringLiteral("/Library/Audio/Apple Loops"));
    EXPECT_EQ(locations[4].path, home() + QStringLiteral("/Library/Application Support/MobileSync/Backup"));
}

TEST_F(AppleStorageServiceTest, LocationsThatCannotBeWalkedSafely)
{
    Fixture::makeDir(folder(QStringLiteral("real/inner")));
    Fixture::makeLink(folder(QStringLiteral("real")), folder(QStringLiteral("linked")));
    Fixture::writeFile(folder(QStringLiteral("file")), 10);
    Fixture::makeDir(folder(QStringLiteral("Loops.bundle")));
    struct Case {
        const char* name;
        QString path;
        Status status;
        qint64 skipped;
        qint64 inaccessible;
    };
    // A link is refused both as the location itself and as a folder on the way to it. A package
    // counts as inaccessible, not skipped. In the last row real/../real/inner becomes real/inner,
    // an empty folder that is measured completely.
    const Case cases[] = {
        {"missing", folder(QStringLiteral("none/deeper")), Status::notPresent, 0, 0},
        {"a link", folder(QStringLiteral("linked")), Status::unavailable, 1, 0},
        {"below a link", folder(QStringLiteral("linked/inner")), Status::unavailable, 1, 0},
        {"a file", folder(QStringLiteral("file")), Status::unavailable, 1, 0},
        {"a package", folder(QStringLiteral("Loops.bundle")), Status::unavailable, 0, 1},
        {"dot-dot resolved first", folder(QStringLiteral("real/../real/inner")), Status::complete, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AppleStorageItem item = measure(c.path);
        EXPECT_EQ(item.status, c.status);
        EXPECT_EQ(item.skippedCount, c.skipped);
        EXPECT_EQ(item.inaccessibleCount, c.inaccessible);
        // The location itself is not counted as an entry, so even the row that completes stays at
        // 0.
        EXPECT_EQ(item.scannedCount, 0);
        // A location that is missing or cannot be walked has no size at all, which differs from
        // the size 0 of an empty folder.
        EXPECT_EQ(item.allocatedBytes.has_value(), c.status == Status::complete);
        EXPECT_FALSE(item.path.contains(QStringLiteral("..")));
    }
}

TEST_F(AppleStorageServiceTest, TheEntryLimit)
{
    // Hidden entries count like the others.
    const QString root = folder(QStringLiteral("loops"));
    Fixture::makeDir(root);
    for (int i = 0; i < 5; ++i)
        Fixture::writeFile(root + QStringLiteral("/.loop") + QString::number(i), 100);
    struct Case {
        int limit;
        Status status;
        qint64 scanned;
        bool reachedLimit;
    };
    // The limit is reached only when a further entry would go past it: five entries with a limit
    // of 5 are complete, with 4 they are partial. A limit of 0 still lets one entry through.
    const Case cases[] = {
        {5, Status::complete, 5, false}, {4, Status::partial, 4, true}, {0, Status::partial, 1, true},
        {100001, Status::complete, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        const std::optional<QList<AppleStorageItem>> items =
            AppleStorageService::scan({{K::appleLoops, root}}, c.limit);
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 1);
        const AppleStorageItem& item = items->first();
        EXPECT_EQ(item.status, c.status);
        EXPECT_EQ(item.scannedCount, c.scanned);
        EXPECT_EQ(item.reachedLimit, c.reachedLimit);
        EXPECT_EQ(item.skippedCount, 0);
    }
}

TEST_F(AppleStorageServiceTest, CountsEachFileOnceAndFoldersByTheirOwnBlocks)
{
    const QString root = folder(QStringLiteral("backups"));
    Fixture::writeFile(root + QStringLiteral("/a/data"), QByteArray(20000, 'x'));
    // Three names now share one file, in two different folders, so its blocks must be added once
    // for the whole walk and not once per folder.
    link(root + QStringLiteral("/a/data"), root + QStringLiteral("/a/again"));
    link(root + QStringLiteral("/a/data"), root + QStringLiteral("/third"));
    Fixture::makeDir(root + QStringLiteral("/empty"));
    const AppleStorageItem item = measure(root);
    EXPECT_EQ(item.status, Status::complete);
    // Names are counted, not files: a, a/data, a/again, third and empty make 5.
    EXPECT_EQ(item.scannedCount, 5);
    EXPECT_EQ(item.allocatedBytes, allocated(root + QStringLiteral("/a/data")) + allocated(root + QStringLiteral("/a"))
                                       + allocated(root + QStringLiteral("/empty")));

    const AppleStorageItem empty = measure(root + QStringLiteral("/empty"));
    EXPECT_EQ(empty.status, Status::complete);
    // The blocks of the location's own folder are left out, though the same folder did add its
    // blocks above, as an entry of its parent.
    EXPECT_EQ(empty.allocatedBytes, 0);
}

TEST_F(AppleStorageServiceTest, OnlyTheModelsLocationEntersModelPackagesAndOtherEntriesAreSkipped)
{
    struct Case {
        K kind;
        Status status;
        qint64 scanned;
        qint64 skipped;
    };
    // The models location enters both packages: two packages, one file in each and the readme make
    // 5. The loops location counts the packages without entering them, which leaves 3 scanned, 2
    // of them skipped, and a partial status.
    const Case cases[] = {{K::intelligenceModels, Status::complete, 5, 0}, {K::appleLoops, Status::partial, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(AppleStorageKinds::rawValue(c.kind).toStdString());
        const QString root = folder(QStringLiteral("assets-") + AppleStorageKinds::rawValue(c.kind));
        Fixture::writeFile(root + QStringLiteral("/model.mlmodelc/weights.bin"), QByteArray(8192, 'w'));
        Fixture::writeFile(root + QStringLiteral("/graph.MPSGraphPackage/graph.bin"), QByteArray(100, 'g'));
        Fixture::writeFile(root + QStringLiteral("/readme"), 10);
        const AppleStorageItem item = measure(root, c.kind);
        EXPECT_EQ(item.status, c.status);
        EXPECT_EQ(item.scannedCount, c.scanned);
        EXPECT_EQ(item.skippedCount, c.skipped);
    }
    // Links, pipes and cloud items are left out.
    const QString root = folder(QStringLiteral("mixed"));
    Fixture::writeFile(root + QStringLiteral("/kept"), 10);
    Fixture::writeFile(root + QStringLiteral("/cloud/file"), 10);
    Fixture::makeLink(root + QStringLiteral("/kept"), root + QStringLiteral("/link"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe")).constData(), 0600), 0);
    // Only the folder itself is reported as a cloud item. Its file is not asked about separately,
    // since the walk does not go into a skipped folder.
    CloudDrive::setUbiquityTest([root](const QString& path) { return path == root + QStringLiteral("/cloud"); });
    const AppleStorageItem item = measure(root);
    EXPECT_EQ(item.status, Status::partial);
    // kept, cloud, link and pipe; the last three are also the skipped ones, so an entry can be in
    // both counts.
    EXPECT_EQ(item.scannedCount, 4);
    EXPECT_EQ(item.skippedCount, 3);
    EXPECT_EQ(item.allocatedBytes, allocated(root + QStringLiteral("/kept")));
}

// Folders the measuring user may list but not search (read without execute
// permission), or not even open. An entry taken from a listing counts as
// scanned even when its status cannot be read, so such a location is "not
// fully measured" rather than unavailable. Root passes every permission
// check: the measurements run without it.
TEST_F(AppleStorageServiceTest, FoldersThatCanBeListedButNotSearchedAreMeasuredInPart)
{
    const QString listedOnly = folder(QStringLiteral("listed-only"));
    Fixture::writeFile(listedOnly + QStringLiteral("/a"), 10);
    Fixture::writeFile(listedOnly + QStringLiteral("/b"), 10);
    Fixture::writeFile(listedOnly + QStringLiteral("/c"), 10);
    const QString inside = folder(QStringLiteral("inside"));
    Fixture::writeFile(inside + QStringLiteral("/top"), 10);
    Fixture::writeFile(inside + QStringLiteral("/inner/x"), 10);
    Fixture::writeFile(inside + QStringLiteral("/inner/y"), 10);
    Fixture::writeFile(inside + QStringLiteral("/locked/z"), 10);
    const QString closed = folder(QStringLiteral("closed"));
    Fixture::writeFile(closed + QStringLiteral("/a"), 10);
    // The files are created before the modes are applied, as a user without root rights could not
    // add them afterwards.
    const struct {
        QString path;
        mode_t mode;
    } modes[] = {{listedOnly, 0444}, {inside + QStringLiteral("/inner"), 0444}, {inside + QStringLiteral("/locked"), 0},
                 {closed, 0}};

    struct Case {
        const char* what;
        QString path;
        int limit;
        QByteArray expected;  // status scanned skipped inaccessible bytes reachedLimit
    };
    // Read before the modes change. The folder called inside stays searchable, so the blocks of
    // inner and locked can be added even though nothing below them can be measured.
    const QByteArray innerBytes = QByteArray::number(allocated(inside + QStringLiteral("/top"))
                                                     + allocated(inside + QStringLiteral("/inner"))
                                                     + allocated(inside + QStringLiteral("/locked")));
    // In the third case top, inner, x, y and locked are the 5 scanned. The 3 inaccessible are x
    // and y, which have no readable status, and locked, which cannot be opened; z is never seen. A
    // location measured in part has a size, even if it is 0, while one that cannot be opened has
    // none.
    const Case cases[] = {
        {"a location listed but not searched", listedOnly, 100, "partial 3 0 3 0 0"},
        {"the limit holds for entries without a status", listedOnly, 2, "partial 2 0 2 0 1"},
        {"a folder inside listed but not searched, one not opened at all", inside, 100,
         "partial 5 0 3 " + innerBytes + " 0"},
        {"a location that cannot be opened", closed, 100, "unavailable 0 0 1 none 0"},
    };
    for (const auto& m : modes)
        ASSERT_EQ(::chmod(QFile::encodeName(m.path).constData(), m.mode), 0);
    // The figures come back as text, one line per case, and are compared outside the part that
    // runs without root.
    const QByteArray seen = figuresWithoutRoot([&] {
        QByteArray text;
        for (const Case& c : cases) {
            const std::optional<AppleStorageItem> item = AppleStorageService::measure({K::appleLoops, c.path}, c.limit);
            if (!item)
                return QByteArray("cancelled");
            text += AppleStorageItem::rawValue(item->status).toUtf8() + ' ' + QByteArray::number(item->scannedCount)
                    + ' ' + QByteArray::number(item->skippedCount) + ' ' + QByteArray::number(item->inaccessibleCount)
                    + ' ' + (item->allocatedBytes ? QByteArray::number(*item->allocatedBytes) : QByteArray("none"))
                    + ' ' + (item->reachedLimit ? '1' : '0') + '\n';
        }
        return text;
    });
    // Restored before the assertions, because one that fails leaves the test at once and would
    // leave folders behind that cannot be cleaned up by an ordinary user.
    for (const auto& m : modes)
        ::chmod(QFile::encodeName(m.path).constData(), 0755);

    const QList<QByteArray> lines = seen.split('\n');
    // The newline after the last case gives one empty part more, so 4 cases make 5. A cancelled
    // measurement gives a single part and stops here with its text shown.
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)) + 1) << seen.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(lines[qsizetype(i)], cases[i].expected);
    }
}

TEST_F(AppleStorageServiceTest, CancellingDuringTheThirdLocationFailsTheWholeScan)
{
    QList<AppleStorageLocation> locations;
    for (int i = 0; i < 4; ++i) {
        const QString root = folder(QStringLiteral("location") + QString::number(i));
        Fixture::writeFile(root + QStringLiteral("/file"), 10);
        Fixture::writeFile(root + QStringLiteral("/second"), 10);
        locations << AppleStorageLocation{K::garageBand, root};
    }
    // The cloud test sees every entry: the first entry of the third location stops the scan.
    std::atomic<bool> stop = false;
    // The slash limits the match to entries below the third location, so the first two are
    // finished by the time the scan is stopped.
    const QString third = locations[2].path + QLatin1Char('/');
    CloudDrive::setUbiquityTest([&](const QString& path) {
        if (path.startsWith(third))
            stop = true;
        // Nothing is reported as a cloud item; the function is used only to notice how far the
        // walk has come.
        return false;
    });
    // The two locations already measured are not returned as a partial list.
    EXPECT_EQ(AppleStorageService::scan(locations, 100, CancelToken([&] { return stop.load(); })), std::nullopt);
    // Shows that the walk did reach the third location, so the empty result comes from the stop
    // and not from something earlier.
    EXPECT_TRUE(stop);

    stop = false;
    // Left in place, the function would set stop again at the third location and the second scan
    // would be cancelled too.
    CloudDrive::setUbiquityTest({});
    const std::optional<QList<AppleStorageItem>> all = AppleStorageService::scan(locations, 100, CancelToken([&] {
        return stop.load();
    }));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 4);
}
