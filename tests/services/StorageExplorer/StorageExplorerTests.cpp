/*
 * Tests how a folder scan measures disk use, by building small trees on the real file system and
 * comparing the scan's figures with block counts the tests read themselves. Most tests call scan()
 * and resultOf(), which wait for the asynchronous scan and unpack its outcome; two call
 * StorageExplorer::measure directly, because they run it inside a mount namespace or a forked
 * child. Expected sizes come from allocated() and not from constants, since the blocks a file or
 * folder takes depend on the file system. Counts are written out, and each tree is laid out so
 * that a wrong rule changes at least one of them.
 */
#include "services/StorageExplorer/StorageExplorer.h"

#include "support/Fixture.h"
#include "support/PrivateMounts.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symbolic link is measured itself and not its target. st_blocks is in units of
// 512 bytes whatever the file system's own block size: 8 blocks give 4096 bytes. A failed lstat
// gives -1, which would make a sum one byte too small instead of stopping the test.
qint64 allocated(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_blocks) * 512;
}

// A failed ASSERT in a void helper leaves only the helper; the calling test is marked as failed
// but runs on.
void hardLink(const QString& target, const QString& link)
{
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// A FIFO stands for the items that are neither file, folder nor link. It is created but not opened
// here, as opening one end can block until the other end is opened.
void makePipe(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// Runs one scan to its end. The explorer and the list behind reports must outlive the scan, since
// the handler appends to the caller's list while it runs; waiting before the return ensures both.
// Without a list the handler stays empty.
StorageExplorer::Outcome scan(const QString& folder, QList<StorageScanProgress>* reports = nullptr)
{
    StorageExplorer explorer;
    StorageExplorer::ProgressHandler progress;
    if (reports)
        progress = [reports](const StorageScanProgress& report) { reports->append(report); };
    QFuture<StorageExplorer::Outcome> future = explorer.scan(folder, progress);
    future.waitForFinished();
    return future.result();
}

// An error outcome is recorded as a test failure with its description, and an empty result is
// returned so the caller's checks can still run. Without this branch std::get would throw on the
// error alternative.
StorageScanResult resultOf(const StorageExplorer::Outcome& outcome)
{
    if (const auto* error = std::get_if<StorageExplorerError>(&outcome)) {
        ADD_FAILURE() << error->description().toStdString();
        return {};
    }
    return std::get<StorageScanResult>(outcome);
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay
// outside the unnamed namespace. The numbers come in the order in which the expected entries below
// list them.
void PrintTo(const StorageEntry& entry, std::ostream* os)
{
    *os << entry.path.toStdString() << " kind " << int(entry.kind) << " bytes " << entry.allocatedSize << " files "
        << entry.fileCount << " folders " << entry.directoryCount << " inaccessible " << entry.inaccessibleCount
        << " skipped " << entry.skippedCount;
}

class StorageExplorerTest : public FixtureTest {
protected:
    // Only names the folder to scan; each test creates it by putting something in it. It lies one
    // level below the scratch folder, so a test can keep other material beside it that the scan
    // does not reach.
    QString root() const { return scratch() + QStringLiteral("/root"); }
};

// The cases also settle which rule wins when two could apply: a link to a package is reported as a
// link, and a plain file named like a package as not a folder.
TEST_F(StorageExplorerTest, OnlyAFolderThatIsNeitherALinkNorAPackageIsScanned)
{
    Fixture::makeDir(root() + QStringLiteral("/folder/inner"));
    Fixture::makeDir(root() + QStringLiteral("/Tool.app/Contents"));
    Fixture::writeFile(root() + QStringLiteral("/file.txt"), 10);
    Fixture::writeFile(root() + QStringLiteral("/file.app"), 10);
    Fixture::makeLink(root() + QStringLiteral("/folder"), root() + QStringLiteral("/folder-link"));
    Fixture::makeLink(root() + QStringLiteral("/Tool.app"), root() + QStringLiteral("/tool-link"));
    using Kind = StorageExplorerError::Kind;
    // asked and reported differ only in the last case: "folder/inner/../../missing/" climbs back
    // to the root, then loses its trailing slash, so the error names "/missing" directly under it.
    const struct {
        QString asked;
        QString reported;
        Kind kind;
        const char* sentence;
    } cases[] = {
        {root() + QStringLiteral("/missing"), root() + QStringLiteral("/missing"), Kind::unavailable,
         "The selected folder could not be read: "},
        {root() + QStringLiteral("/folder-link"), root() + QStringLiteral("/folder-link"), Kind::symbolicLink,
         "Symbolic links cannot be scanned: "},
        {root() + QStringLiteral("/tool-link"), root() + QStringLiteral("/tool-link"), Kind::symbolicLink,
         "Symbolic links cannot be scanned: "},
        {root() + QStringLiteral("/Tool.app"), root() + QStringLiteral("/Tool.app"), Kind::package,
         "App and document packages are excluded: "},
        {root() + QStringLiteral("/file.txt"), root() + QStringLiteral("/file.txt"), Kind::notDirectory,
         "The selected item is not a folder: "},
        {root() + QStringLiteral("/file.app"), root() + QStringLiteral("/file.app"), Kind::notDirectory,
         "The selected item is not a folder: "},
        {root() + QStringLiteral("/folder/inner/../../missing/"), root() + QStringLiteral("/missing"),
         Kind::unavailable, "The selected folder could not be read: "},
    };
    for (const auto& c : cases) {
        // The outcome needs a name of its own, because get_if returns a pointer into it that is
        // used until the end of the loop body.
        const StorageExplorer::Outcome outcome = scan(c.asked);
        const auto* error = std::get_if<StorageExplorerError>(&outcome);
        ASSERT_NE(error, nullptr) << c.asked.toStdString();
        EXPECT_EQ(error->kind, c.kind) << c.asked.toStdString();
        EXPECT_EQ(error->description(), QString::fromLatin1(c.sentence) + c.reported) << c.asked.toStdString();
    }
    // ".." is taken away before the folder is looked at.
    const StorageScanResult viaParent = resultOf(scan(root() + QStringLiteral("/folder/inner/..")));
    EXPECT_EQ(viaParent.rootPath, root() + QStringLiteral("/folder"));
}

// Each kind of item appears both as a direct child and deeper down, because the two are reported
// differently: a direct child may get an entry of its own, while anything deeper only adds to the
// entry above it.
TEST_F(StorageExplorerTest, CountsBlocksOncePerFileAndSkipsWhatItMayNotCount)
{
    const QString r = root();
    // "2" is measured before "10": its name of the shared file counts.
    Fixture::writeFile(r + QStringLiteral("/2/shared"), 8192);
    Fixture::writeFile(r + QStringLiteral("/2/.hidden"), 4096);
    Fixture::writeFile(r + QStringLiteral("/2/empty"), 0);
    Fixture::writeFile(r + QStringLiteral("/2/Inner.app/Contents/binary"), 4096);
    Fixture::makeLink(r + QStringLiteral("/2/shared"), r + QStringLiteral("/2/link"));
    makePipe(r + QStringLiteral("/2/pipe"));
    Fixture::writeFile(r + QStringLiteral("/10/own"), 4096);
    // The shared file's blocks belong to "2", so this name only raises the skipped count of "10".
    // Plain text order would put "10" first and move the 8192 bytes there.
    hardLink(r + QStringLiteral("/2/shared"), r + QStringLiteral("/10/second name"));
    hardLink(r + QStringLiteral("/10/own"), r + QStringLiteral("/10/own again"));
    // A direct child that is another name of a counted file gives no entry.
    hardLink(r + QStringLiteral("/10/own"), r + QStringLiteral("/zz-alias"));
    Fixture::writeFile(r + QStringLiteral("/Tool.app/Contents/binary"), 4096);
    Fixture::writeFile(r + QStringLiteral("/.dotfile"), 4096);
    Fixture::makeLink(r + QStringLiteral("/2"), r + QStringLiteral("/link-to-2"));
    makePipe(r + QStringLiteral("/pipe"));
    {
        // A sparse file: long, with almost nothing allocated.
        QFile sparse(r + QStringLiteral("/sparse"));
        // The file is 64 MiB long but holds no data, so a scan that added up lengths instead of
        // blocks would miss the expected size by far. The enclosing scope closes the file before
        // the scan starts.
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(64 * 1024 * 1024));
    }

    const StorageScanResult result = resultOf(scan(r));
    // Adds up the blocks of exactly the listed paths, given relative to the scanned folder.
    // Folders must be listed as well, since their own blocks count too.
    const auto sizeOf = [&](std::initializer_list<const char*> paths) {
        qint64 sum = 0;
        for (const char* path : paths)
            sum += allocated(r + QLatin1Char('/') + QString::fromUtf8(path));
        return sum;
    };
    using Kind = StorageEntry::Kind;
    // After the size come files, folders, inaccessible and skipped items. For "2" that is 4 files
    // (shared, .hidden, empty, binary), 3 folders (itself, Inner.app, Contents), 0 inaccessible
    // and 2 skipped (link and pipe). A package below a direct child counts as ordinary folders;
    // only a direct child gets the package kind.
    const QList<StorageEntry> expected{
        {r + QStringLiteral("/2"), Kind::directory,
         sizeOf({"2", "2/shared", "2/.hidden", "2/empty", "2/Inner.app", "2/Inner.app/Contents",
                 "2/Inner.app/Contents/binary"}),
         4, 3, 0, 2},
        {r + QStringLiteral("/10"), Kind::directory, sizeOf({"10", "10/own"}), 1, 1, 0, 2},
        {r + QStringLiteral("/Tool.app"), Kind::package,
         sizeOf({"Tool.app", "Tool.app/Contents", "Tool.app/Contents/binary"}), 1, 2, 0, 0},
        {r + QStringLiteral("/.dotfile"), Kind::file, sizeOf({".dotfile"}), 1, 0, 0, 0},
        {r + QStringLiteral("/sparse"), Kind::file, sizeOf({"sparse"}), 1, 0, 0, 0},
    };
    QList<StorageEntry> entries = result.entries;
    // Compare without depending on which of equal-sized entries the disk makes larger.
    for (const StorageEntry& entry : expected) {
        const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                        [&](const StorageEntry& e) { return e.path == entry.path; });
        ASSERT_NE(found, entries.cend()) << entry.path.toStdString();
        EXPECT_EQ(*found, entry) << entry.path.toStdString();
    }
    // With every expected entry found above, equal sizes mean there is no further one, so the
    // alias, the link and the pipe have no entry.
    EXPECT_EQ(entries.size(), expected.size());
    for (qsizetype i = 1; i < entries.size(); ++i)
        EXPECT_GE(entries[i - 1].allocatedSize, entries[i].allocatedSize);

    EXPECT_EQ(result.rootPath, r);
    // Files: 4 + 1 + 1 + 1 + 1 = 8. Folders: 3 + 1 + 2 = 6, which leaves out the scanned folder
    // itself.
    EXPECT_EQ(result.fileCount, 8);
    EXPECT_EQ(result.directoryCount, 6);
    qint64 total = 0;
    for (const StorageEntry& entry : expected)
        total += entry.allocatedSize;
    EXPECT_EQ(result.totalAllocatedSize, total);
    // Below the children 4 skipped; beside them the alias, the link and the pipe.
    EXPECT_EQ(result.skippedCount, 7);
    EXPECT_EQ(result.inaccessibleCount, 0);
}

TEST_F(StorageExplorerTest, EqualSizesComeInNameOrder)
{
    // Empty files take equal space, so only the names decide. The expected order compares digits
    // as numbers and ignores case; byte order would give 10, 2, B2, a, b.
    for (const char* name : {"b", "10", "a", "2", "B2"})
        Fixture::writeFile(root() + QLatin1Char('/') + QLatin1String(name), 0);
    const StorageScanResult result = resultOf(scan(root()));
    QStringList names;
    for (const StorageEntry& entry : result.entries)
        names.append(entry.name());
    EXPECT_EQ(names, (QStringList{"2", "10", "a", "b", "B2"}));
}

TEST_F(StorageExplorerTest, AnEmptyFolderGivesNothingAndOneFinalReport)
{
    Fixture::makeDir(root());
    QList<StorageScanProgress> reports;
    const StorageScanResult result = resultOf(scan(root(), &reports));
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_EQ(result.totalAllocatedSize, 0);
    EXPECT_EQ(result.directoryCount, 0);
    // Has to be an ASSERT, as the next line reads the first element.
    ASSERT_EQ(reports.size(), 1);
    // The scanned folder stands in both path fields, and as it is not an item itself, the counts
    // stay 0.
    EXPECT_EQ(reports[0], (StorageScanProgress{root(), root(), 0, 0, 0, 0}));
}

TEST_F(StorageExplorerTest, ReportsEverySixtyFourItemsThenTheTotals)
{
    // One folder and 129 files below it: 130 items, then a pipe that repeats a count.
    for (int i = 0; i < 129; ++i)
        Fixture::writeFile(root() + QStringLiteral("/folder/file %1").arg(i), 0);
    QList<StorageScanProgress> reports;
    const StorageScanResult result = resultOf(scan(root(), &reports));
    // Reports fall at 64 and 128 items; the remaining 2 are too few for another step, so 130
    // appears only in the final report.
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[0].scannedItemCount, 64);
    EXPECT_EQ(reports[1].scannedItemCount, 128);
    EXPECT_EQ(reports[2].scannedItemCount, 130);
    // The final report names the scanned folder again, whereas the reports on the way name
    // something inside it.
    EXPECT_EQ(reports[2].currentPath, root());
    EXPECT_TRUE(reports[0].currentPath.startsWith(root() + QStringLiteral("/folder")));
    EXPECT_EQ(result.fileCount + result.directoryCount, 130);
}

TEST_F(StorageExplorerTest, ACancelledScanGivesNoResult)
{
    // Together with the folder these are 201 items, enough for reports at 64, 128 and 192 and a
    // final one if cancelling had no effect.
    for (int i = 0; i < 200; ++i)
        Fixture::writeFile(root() + QStringLiteral("/folder/file %1").arg(i), 0);
    StorageExplorer explorer;
    QFuture<StorageExplorer::Outcome> future;
    int reports = 0;
    QAtomicInt started;
    future = explorer.scan(root(), [&](const StorageScanProgress&) {
        ++reports;
        // The handler may run before scan() has returned and its future has been assigned.
        // Cancelling then would hit the empty future, so the handler spins until the flag is set.
        while (started.loadAcquire() == 0) {
        }
        future.cancel();
    });
    // The release store pairs with the acquire load in the handler: once the handler sees 1, it
    // also sees the assigned future. Setting the flag before the assignment would undo that.
    started.storeRelease(1);
    future.waitForFinished();
    EXPECT_TRUE(future.isCanceled());
    // A cancelled scan stores no result, so this test must not use the scan() helper, which asks
    // for one.
    EXPECT_EQ(future.resultCount(), 0);
    EXPECT_EQ(reports, 1);  // ended at the next item, before any further report
}

TEST_F(StorageExplorerTest, NamesThatAreNotTextAreSkippedBesideTheFolderAndMeasuredBelowIt)
{
    Fixture::makeDir(root() + QStringLiteral("/folder"));
    const QByteArray base = QFile::encodeName(root());
    // The byte 0xff never occurs in valid UTF-8. The files are created with open() on raw bytes,
    // because a QString could not carry this name to the disk unchanged.
    for (const QByteArray& path : {base + "/bad\xff", base + "/folder/bad\xff"}) {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    const StorageScanResult result = resultOf(scan(root()));
    ASSERT_EQ(result.entries.size(), 1);
    // The badly named file below the folder counts as its one file, while the one beside the
    // folder gets no entry and makes up the single skipped item.
    EXPECT_EQ(result.entries[0].fileCount, 1);
    EXPECT_EQ(result.fileCount, 1);
    EXPECT_EQ(result.skippedCount, 1);
}

// Children are measured side by side; a file with several names still counts
// under the first child in name order, whatever thread meets it first.
TEST_F(StorageExplorerTest, SideBySideMeasuringCountsLikeOneChildAfterTheOther)
{
    const QString r = root();
    qint64 perChildBytes = 0;
    for (int k = 0; k < 12; ++k) {
        // The number is padded to two digits, c00 to c11, so name order and creation order agree.
        const QString child = r + QStringLiteral("/c%1").arg(k, 2, 10, QLatin1Char('0'));
        for (int s = 0; s < 4; ++s) {
            for (int f = 0; f < 8; ++f)
                Fixture::writeFile(child + QStringLiteral("/s%1/deeper/f%2").arg(s).arg(f), 4096);
        }
        // Every child but the first holds another name of a file of the one before.
        if (k > 0)
            hardLink(r + QStringLiteral("/c%1/s0/deeper/f0").arg(k - 1, 2, 10, QLatin1Char('0')),
                     child + QStringLiteral("/s3/alias"));
        // One child is measured for all twelve, which works because they have the same layout and
        // the extra names add no blocks of their own. It holds 4 x 8 = 32 files and 1 + 4 + 4 = 9
        // folders.
        if (k == 0) {
            perChildBytes = allocated(child);
            for (int s = 0; s < 4; ++s) {
                perChildBytes += allocated(child + QStringLiteral("/s%1").arg(s));
                perChildBytes += allocated(child + QStringLiteral("/s%1/deeper").arg(s));
                for (int f = 0; f < 8; ++f)
                    perChildBytes += allocated(child + QStringLiteral("/s%1/deeper/f%2").arg(s).arg(f));
            }
        }
    }
    // The order in which threads meet the names can differ from run to run, so the same tree is
    // scanned several times and must give the same figures each time.
    for (int run = 0; run < 5; ++run) {
        const StorageScanResult result = resultOf(scan(r));
        ASSERT_EQ(result.entries.size(), 12);
        for (const StorageEntry& entry : result.entries) {
            EXPECT_EQ(entry.fileCount, 32) << entry.path.toStdString();
            EXPECT_EQ(entry.directoryCount, 9) << entry.path.toStdString();
            // The alias in c05 names a file of c04, so c05 skips it even if its thread gets there
            // first. Only c00 has no alias, which makes 11 skipped items in all.
            EXPECT_EQ(entry.skippedCount, entry.name() == QLatin1String("c00") ? 0 : 1) << entry.path.toStdString();
            EXPECT_EQ(entry.allocatedSize, perChildBytes) << entry.path.toStdString();
        }
        EXPECT_EQ(result.fileCount, 12 * 32);
        EXPECT_EQ(result.skippedCount, 11);
    }
}

// A bind mount of another folder of the same file system, as a direct child
// or deeper down, is counted as a folder but not entered (one skipped item),
// as another file system would be: the mounted files belong to neither
// entry. The mounts live in a private mount namespace (root only).
TEST_F(StorageExplorerTest, FoldersOnAnotherMountAreCountedButNotEntered)
{
    const QString r = root();
    const QString outside = scratch() + QStringLiteral("/outside");
    // The outside files are large, 256 KiB each, so entering a mount would show plainly in the
    // size as well as in the file count.
    Fixture::writeFile(outside + QStringLiteral("/big"), 256 * 1024);
    Fixture::writeFile(outside + QStringLiteral("/deep/big"), 256 * 1024);
    Fixture::makeDir(r + QStringLiteral("/bound"));
    Fixture::writeFile(r + QStringLiteral("/plain/file"), 4096);
    Fixture::makeDir(r + QStringLiteral("/plain/inner"));
    // Taken before mounting and without the inner folder: once something is mounted there, the
    // blocks seen at that path are those of the mounted folder.
    const qint64 plainBytes = allocated(r + QStringLiteral("/plain")) + allocated(r + QStringLiteral("/plain/file"));

    StorageExplorer::Outcome outcome;
    qint64 mountedBlocks = 0;
    const bool mounted = PrivateMounts::run(
        {{outside, r + QStringLiteral("/bound")}, {outside, r + QStringLiteral("/plain/inner")}}, [&] {
            // Must be read while the mount is in place; afterwards the same path shows the empty
            // folder underneath. Both mounts show the same outside folder, so one figure serves
            // both.
            mountedBlocks = allocated(r + QStringLiteral("/bound"));
            // Calls measure in the lambda itself and not through scan(), because on Linux a mount
            // namespace belongs to the threads that are in it, and a worker elsewhere would not
            // see these mounts.
            outcome = StorageExplorer::measure(r, {}, CancelToken());
        });
    if (!mounted)
        GTEST_SKIP() << "no private mount namespace here";

    const StorageScanResult result = resultOf(outcome);
    ASSERT_EQ(result.entries.size(), 2);
    // Entries are sorted by size, and which of the two is larger depends on the file system, so
    // they are told apart by name.
    const StorageEntry& plain = result.entries[result.entries[0].name() == QLatin1String("plain") ? 0 : 1];
    const StorageEntry& bound = result.entries[result.entries[0].name() == QLatin1String("plain") ? 1 : 0];
    EXPECT_EQ(plain.fileCount, 1);
    EXPECT_EQ(plain.directoryCount, 2);
    EXPECT_EQ(plain.skippedCount, 1);
    // The mounted folder's own blocks count here, as it is one of the two folders, but nothing
    // inside it does.
    EXPECT_EQ(plain.allocatedSize, plainBytes + mountedBlocks);
    EXPECT_EQ(bound.kind, StorageEntry::Kind::directory);
    EXPECT_EQ(bound.fileCount, 0);
    EXPECT_EQ(bound.directoryCount, 1);
    EXPECT_EQ(bound.skippedCount, 1);
    EXPECT_EQ(bound.allocatedSize, mountedBlocks);
    EXPECT_EQ(result.fileCount, 1);
    EXPECT_EQ(result.skippedCount, 2);
}

// One child holding a deep tree: waiting threads are handed folders at every
// depth of it, and the totals stay those of one walk (every folder and file
// once, a file with two names once).
TEST_F(StorageExplorerTest, FoldersHandedOverAtAnyDepthAreCountedOnce)
{
    const QString r = root();
    qint64 bytes = 0;
    qint64 folders = 0;
    qint64 files = 0;
    // A std::function, because the lambda has to call itself by name. Depths 0 to 5 with three
    // branches each give 1 + 3 + 9 + 27 + 81 + 243 = 364 folders and, at two files each, 728
    // files.
    std::function<void(const QString&, int)> grow = [&](const QString& folder, int depth) {
        Fixture::makeDir(folder);
        ++folders;
        for (int f = 0; f < 2; ++f) {
            Fixture::writeFile(folder + QStringLiteral("/f%1").arg(f), 100 * (depth + 1));
            bytes += allocated(folder + QStringLiteral("/f%1").arg(f));
            ++files;
        }
        // Read once the files exist but before the subfolders are made, so the sum relies on a few
        // more short names not changing the folder's allocation.
        bytes += allocated(folder);
        if (depth == 5)
            return;
        for (int b = 0; b < 3; ++b)
            grow(folder + QStringLiteral("/b%1").arg(b), depth + 1);
    };
    grow(r + QStringLiteral("/deep"), 0);
    // A second name of a file deep down, in another branch.
    hardLink(r + QStringLiteral("/deep/b0/b0/b0/b0/b0/f0"), r + QStringLiteral("/deep/b2/b2/b2/alias"));

    for (int run = 0; run < 5; ++run) {
        const StorageScanResult result = resultOf(scan(r));
        ASSERT_EQ(result.entries.size(), 1);
        const StorageEntry& deep = result.entries.constFirst();
        EXPECT_EQ(deep.directoryCount, folders);
        EXPECT_EQ(deep.fileCount, files);
        // The alias is the one skipped item. Either name may be met first: both lie in the same
        // entry, so the figures do not depend on which is counted.
        EXPECT_EQ(deep.skippedCount, 1);
        EXPECT_EQ(deep.allocatedSize, bytes);
    }
}

// A folder that cannot be listed stays counted with one inaccessible item.
// Root reads every folder, so as root the scan runs in a child process that
// has given up root; the child reports the figures through a pipe.
TEST_F(StorageExplorerTest, AFolderThatCannotBeListedIsCountedAsInaccessible)
{
    const QString r = root();
    Fixture::writeFile(r + QStringLiteral("/locked/secret"), 4096);
    Fixture::writeFile(r + QStringLiteral("/open/inner/locked/secret"), 4096);
    Fixture::writeFile(r + QStringLiteral("/open/visible"), 4096);
    for (const char* folder : {"/locked", "/open/inner/locked"})
        ASSERT_EQ(::chmod(QFile::encodeName(r + QLatin1String(folder)).constData(), 0), 0);
    // Mode 0 on a folder does not stop lstat on it, only listing or entering it, so its own blocks
    // can still be read.
    const qint64 lockedBlocks = allocated(r + QStringLiteral("/locked"));

    // Turns the result into text so that it can pass through a pipe from another process. Each
    // entry becomes "name size files folders inaccessible;", followed by the total of inaccessible
    // items. A failed scan gives "error", which matches none of the checks at the end.
    const auto figures = [&] {
        const StorageExplorer::Outcome outcome =
            StorageExplorer::measure(r, {}, CancelToken());
        const auto* result = std::get_if<StorageScanResult>(&outcome);
        if (!result)
            return QByteArray("error");
        QByteArray text;
        for (const StorageEntry& entry : result->entries)
            text += entry.name().toUtf8() + ' ' + QByteArray::number(entry.allocatedSize) + ' ' +
                    QByteArray::number(entry.fileCount) + ' ' + QByteArray::number(entry.directoryCount) + ' ' +
                    QByteArray::number(entry.inaccessibleCount) + ';';
        return text + "total " + QByteArray::number(result->inaccessibleCount);
    };

    QByteArray seen;
    if (::geteuid() != 0) {
        seen = figures();
    } else {
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        // fork() copies only the calling thread, so the child calls measure itself instead of
        // waiting for a future.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(channel[0]);
            // The group has to go first: once the user is no longer root, setgid would be refused.
            // The child leaves through _exit, so it runs neither the remaining tests nor the exit
            // handlers copied from the parent. Code 3 means the change of user failed, 4 an
            // incomplete write.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            const QByteArray text = figures();
            const ssize_t written = ::write(channel[1], text.constData(), size_t(text.size()));
            ::_exit(written == text.size() ? 0 : 4);
        }
        ::close(channel[1]);
        char buffer[4096];
        ssize_t n;
        // read() returns 0 only when no write end is left open, which is why the parent closes its
        // own copy first. Reading before waitpid also keeps the child from blocking on a full pipe
        // while the parent waits for it.
        while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0)
            seen.append(buffer, n);
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // An ordinary user could not list or empty these folders while their mode is 0.
    for (const char* folder : {"/locked", "/open/inner/locked"})
        ::chmod(QFile::encodeName(r + QLatin1String(folder)).constData(), 0755);

    // Only the visible file counts, beside the 3 folders open, inner and locked; the secret file
    // adds neither blocks nor a count. The one inaccessible item is passed up from two levels
    // below.
    const QByteArray openLine = "open " +
        QByteArray::number(allocated(r + QStringLiteral("/open")) + allocated(r + QStringLiteral("/open/inner")) +
                           allocated(r + QStringLiteral("/open/inner/locked")) +
                           allocated(r + QStringLiteral("/open/visible"))) +
        " 1 3 1;";
    const QByteArray lockedLine = "locked " + QByteArray::number(lockedBlocks) + " 0 1 1;";
    // The checks look for each line anywhere in the text, since the order of the two entries
    // depends on their sizes.
    EXPECT_TRUE(seen.contains(openLine)) << seen.toStdString();
    EXPECT_TRUE(seen.contains(lockedLine)) << seen.toStdString();
    EXPECT_TRUE(seen.endsWith("total 2")) << seen.toStdString();
}
