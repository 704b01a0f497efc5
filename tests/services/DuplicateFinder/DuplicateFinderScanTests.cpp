/*
 * Runs real scans over small folders built in a scratch directory and compares groups, skipped
 * files and progress reports with exact expectations. A table of cases feeds one parameterized
 * test: a case lays out its folder, runScan records the reports and calls the case's hook from
 * inside the progress callback, and the case then judges the finished run. Hooks therefore change
 * the disk at a known point of the scan. The other tests build their own folders and cover refused
 * folders, cloud items, cancellation, hashing of one file, the order of copies and equal results
 * for different thread counts.
 */
#include "services/DuplicateFinder/DuplicateFinder.h"

#include "DuplicateFinderTestSupport.h"
#include "platform/CloudDrive.h"
#include "platform/Paths.h"
#include "support/Fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <condition_variable>
#include <mutex>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Phase = DuplicateScanProgress::Phase;

QByteArray bytes(char fill, qsizetype size)
{
    return QByteArray(size, fill);
}

QStringList pathsOf(const DuplicateGroup& group)
{
    QStringList paths;
    for (const DuplicateFile& file : group.files)
        paths.append(file.url);
    return paths;
}

// Takes the first match in list order and answers nullptr when there is none. The pointer refers
// into `result`, so the result must outlive it.
const DuplicateSkippedFile* skippedWith(const DuplicateScanResult& result, DuplicateSkipReason reason)
{
    for (const DuplicateSkippedFile& file : result.skippedFiles) {
        if (file.reason == reason)
            return &file;
    }
    return nullptr;
}

// One folder to scan: `build` lays it out under `root`, `hook` may change it
// from inside the scan's progress callback, `check` judges the run.
struct ScanCase {
    const char* name;
    std::function<void(const QString& root)> build;
    std::function<void(const QString& root, const DuplicateScanProgress&)> hook;
    std::function<void(const QString& root, const ScanRun&)> check;
};

const std::vector<ScanCase>& scanCases()
{
    static const std::vector<ScanCase> cases{
        {"emptyFolder", [](const QString&) {}, {},
         [](const QString&, const ScanRun& run) {
             const DuplicateScanResult& result = run.result();
             EXPECT_TRUE(result.groups.isEmpty());
             EXPECT_TRUE(result.skippedFiles.isEmpty());
             EXPECT_EQ(result.filesInspected, 0);
             EXPECT_EQ(result.bytesHashed, 0);
             ASSERT_EQ(run.reports.size(), 1u);
             EXPECT_EQ(run.reports[0], (DuplicateScanProgress{Phase::hashing, 0, 0, 0, 0, std::nullopt}));
         }},
        {"uniqueSizesReportAt1And64And128",
         [](const QString& root) {
             // Sizes 1 to 130 are all different, so no file has a partner and nothing is read.
             // Discovery reports come at files 1, 64 and 128, and the opening hashing report makes
             // the fourth.
             for (int size = 1; size <= 130; ++size)
                 Fixture::writeFile(root + QStringLiteral("/f%1").arg(size), size);
         },
         {},
         [](const QString&, const ScanRun& run) {
             ASSERT_EQ(run.reports.size(), 4u);
             EXPECT_EQ(run.reports[0].filesInspected, 1);
             EXPECT_EQ(run.reports[1].filesInspected, 64);
             EXPECT_EQ(run.reports[2].filesInspected, 128);
             for (size_t i = 0; i < 3; ++i) {
                 EXPECT_EQ(run.reports[i].phase, Phase::discovering);
                 EXPECT_TRUE(run.reports[i].currentURL.has_value());
             }
             EXPECT_EQ(run.reports[3], (DuplicateScanProgress{Phase::hashing, 130, 0, 0, 0, std::nullopt}));
             EXPECT_EQ(run.result().filesInspected, 130);
             EXPECT_EQ(run.result().bytesHashed, 0);
         }},
        {"emptyFilesFormAGroup",
         [](const QString& root) {
             Fixture::writeFile(root + "/a", QByteArray());
             Fixture::writeFile(root + "/b", QByteArray());
         },
         {},
         [](const QString&, const ScanRun& run) {
             // Empty files match by size like others, so both are queued, and their digest is that
             // of empty input. The group frees nothing: one spare copy of 0 bytes.
             EXPECT_EQ(run.reports.back().filesToHash, 2);
             ASSERT_EQ(run.result().groups.size(), 1);
             EXPECT_EQ(run.result().groups[0].digest, sha256Of(QByteArray()));
             EXPECT_EQ(run.result().reclaimableSize(), 0);
         }},
        {"equalSizeOtherContentIsReadButNoGroup",
         [](const QString& root) {
             Fixture::writeFile(root + "/a", bytes('a', 100));
             Fixture::writeFile(root + "/b", bytes('b', 100));
         },
         {},
         [](const QString&, const ScanRun& run) {
             EXPECT_TRUE(run.result().groups.isEmpty());
             // Equal size alone makes both files candidates, so 100 + 100 bytes are read before
             // the digests tell them apart.
             EXPECT_EQ(run.result().bytesHashed, 200);
         }},
        {"hardLinkCountedOnceAndSkipped",
         [](const QString& root) {
             Fixture::writeFile(root + "/a", bytes('x', 10));
             // Both names now lead to one file on disk. An ASSERT_ macro returns from the function
             // it stands in, which works here because these lambdas return void.
             ASSERT_EQ(::link(qPrintable(root + "/a"), qPrintable(root + "/b")), 0);
         },
         {},
         [](const QString& root, const ScanRun& run) {
             EXPECT_EQ(run.result().filesInspected, 2);
             EXPECT_TRUE(run.result().groups.isEmpty());
             ASSERT_EQ(run.result().skippedFiles.size(), 1);
             const DuplicateSkippedFile& link = run.result().skippedFiles[0];
             EXPECT_EQ(link.reason, DuplicateSkipReason::hardLink);
             // The name met first is counted; the other is the second name.
             const QString other = link.url == root + "/a" ? QStringLiteral("b") : QStringLiteral("a");
             EXPECT_EQ(link.detail, QStringLiteral("Shares storage with ") + other);
         }},
        {"linksToAFileAndAFolderAreNotFollowed",
         [](const QString& root) {
             // Lies beside the scanned folder, not below it. Its two equal files would form a
             // group if the walk went through the folder link, so the empty group list and the
             // count of one file show that it did not.
             const QString outside = root + "-outside";
             Fixture::writeFile(outside + "/one", bytes('o', 20));
             Fixture::writeFile(outside + "/two", bytes('o', 20));
             Fixture::writeFile(root + "/real", bytes('r', 30));
             Fixture::makeLink(root + "/real", root + "/fileLink");
             Fixture::makeLink(outside, root + "/folderLink");
         },
         {},
         [](const QString& root, const ScanRun& run) {
             EXPECT_TRUE(run.result().groups.isEmpty());
             EXPECT_EQ(run.result().filesInspected, 1);
             EXPECT_EQ(run.result().skippedFiles,
                       (QList<DuplicateSkippedFile>{{root + "/fileLink", DuplicateSkipReason::symbolicLink, {}},
                                                    {root + "/folderLink", DuplicateSkipReason::symbolicLink, {}}}));
         }},
        {"packageListedNotEntered",
         [](const QString& root) {
             // Two equal files inside the package would make a group if the walk entered it. With
             // a count of zero, the folder appears once as a whole and its content not at all.
             Fixture::writeFile(root + "/Thing.app/Contents/a", bytes('p', 40));
             Fixture::writeFile(root + "/Thing.app/Contents/b", bytes('p', 40));
         },
         {},
         [](const QString& root, const ScanRun& run) {
             EXPECT_EQ(run.result().filesInspected, 0);
             EXPECT_EQ(run.result().skippedFiles,
                       (QList<DuplicateSkippedFile>{{root + "/Thing.app", DuplicateSkipReason::package, {}}}));
         }},
        {"iCloudNameIsAPlaceholderNeverRead",
         [](const QString& root) {
             // Same length and bytes under both names. Taken as a normal file, the placeholder
             // would give `photo` a partner and both would be read; zero hashed bytes show that
             // neither was.
             Fixture::writeFile(root + "/photo.iCloud", bytes('c', 50));
             Fixture::writeFile(root + "/photo", bytes('c', 50));
         },
         {},
         [](const QString& root, const ScanRun& run) {
             EXPECT_TRUE(run.result().groups.isEmpty());
             EXPECT_EQ(run.result().filesInspected, 1);
             EXPECT_EQ(run.result().bytesHashed, 0);
             EXPECT_EQ(run.result().skippedFiles,
                       (QList<DuplicateSkippedFile>{{root + "/photo.iCloud", DuplicateSkipReason::cloudPlaceholder, {}}}));
         }},
        {"hiddenFilesTakePart",
         [](const QString& root) {
             Fixture::writeFile(root + "/.a", bytes('h', 12));
             Fixture::writeFile(root + "/.hidden/b", bytes('h', 12));
         },
         {},
         [](const QString& root, const ScanRun& run) {
             ASSERT_EQ(run.result().groups.size(), 1);
             EXPECT_EQ(pathsOf(run.result().groups[0]).size(), 2);
             EXPECT_TRUE(pathsOf(run.result().groups[0]).contains(root + "/.hidden/b"));
         }},
        {"folderRemovedMidWalkIsInaccessible",
         [](const QString& root) {
             Fixture::writeFile(root + "/p/file", bytes('1', 5));
             Fixture::writeFile(root + "/q/file", bytes('2', 6));
         },
         // The first file met lies in one folder; the other folder, listed
         // but not yet entered, goes away.
         [](const QString& root, const DuplicateScanProgress& progress) {
             // The phase test is needed as well as the count: the opening hashing report also has
             // one inspected file here, but carries no path to dereference.
             if (progress.phase != Phase::discovering || progress.filesInspected != 1)
                 return;
             const QString other = progress.currentURL->startsWith(root + "/p/") ? root + "/q" : root + "/p";
             QDir(other).removeRecursively();
         },
         [](const QString& root, const ScanRun& run) {
             EXPECT_EQ(run.result().filesInspected, 1);
             ASSERT_EQ(run.result().skippedFiles.size(), 1);
             const DuplicateSkippedFile& gone = run.result().skippedFiles[0];
             EXPECT_EQ(gone.reason, DuplicateSkipReason::inaccessible);
             EXPECT_TRUE(gone.url == root + "/p" || gone.url == root + "/q") << qPrintable(gone.url);
             EXPECT_FALSE(gone.detail.value_or(QString()).isEmpty());
         }},
        {"fileTouchedBeforeItsTurnChangedDuringScan",
         [](const QString& root) {
             Fixture::writeFile(root + "/a", bytes('t', 64));
             Fixture::writeFile(root + "/b", bytes('t', 64));
         },
         [](const QString& root, const DuplicateScanProgress& progress) {
             // One file is done at this point, which is `a`, and `b` gets a new date before its
             // result is taken. Just the 64 bytes of `a` count as hashed, with one thread and with
             // four, and `a` alone makes no group.
             if (progress.phase == Phase::hashing && progress.filesHashed == 1)
                 setModified(root + "/b", utc(2001));
         },
         [](const QString& root, const ScanRun& run) {
             EXPECT_TRUE(run.result().groups.isEmpty());
             EXPECT_EQ(run.result().bytesHashed, 64);
             EXPECT_EQ(run.result().skippedFiles,
                       (QList<DuplicateSkippedFile>{{root + "/b", DuplicateSkipReason::changedDuringScan, {}}}));
         }},
        {"fileGoneBeforeItsTurnUnreadable",
         [](const QString& root) {
             Fixture::writeFile(root + "/a", bytes('g', 8));
             Fixture::writeFile(root + "/b", bytes('g', 8));
         },
         [](const QString& root, const DuplicateScanProgress& progress) {
             // Zero hashed files means the opening hashing report, so `b` vanishes after discovery
             // has listed it. A file that is gone counts as unreadable, where one that is still
             // there with a new date counts as changed.
             if (progress.phase == Phase::hashing && progress.filesHashed == 0)
                 QFile::remove(root + "/b");
         },
         [](const QString& root, const ScanRun& run) {
             EXPECT_TRUE(run.result().groups.isEmpty());
             ASSERT_EQ(run.result().skippedFiles.size(), 1);
             EXPECT_EQ(run.result().skippedFiles[0].url, root + "/b");
             EXPECT_EQ(run.result().skippedFiles[0].reason, DuplicateSkipReason::unreadable);
             EXPECT_FALSE(run.result().skippedFiles[0].detail.value_or(QString()).isEmpty());
         }},
        {"oldestFirstThenNameOrder",
         [](const QString& root) {
             // The files are equal in content, so the order rests on date and name. The two from
             // 2020 precede the one from 2021, and between them the number in the name is compared
             // by value, 2 before 10; plain character order would put `copy 10` first.
             for (const char* name : {"copy 10", "copy 2", "newest"})
                 Fixture::writeFile(root + "/" + name, bytes('d', 9));
             setModified(root + "/newest", utc(2021));
             setModified(root + "/copy 10", utc(2020));
             setModified(root + "/copy 2", utc(2020));
         },
         {},
         [](const QString& root, const ScanRun& run) {
             ASSERT_EQ(run.result().groups.size(), 1);
             EXPECT_EQ(pathsOf(run.result().groups[0]),
                       (QStringList{root + "/copy 2", root + "/copy 10", root + "/newest"}));
             EXPECT_EQ(run.result().groups[0].files[0].modifiedAt, utc(2020));
         }},
        {"groupsByReclaimableBytes",
         [](const QString& root) {
             // Three files of 10 bytes free 2 x 10 = 20 bytes and two files of 25 free 25, so the
             // pair comes first although it has fewer files. The sum is 45, while
             // duplicateFileCount includes the kept copies: 3 + 2 = 5.
             for (const char* name : {"a1", "a2", "a3"})
                 Fixture::writeFile(root + "/" + name, bytes('a', 10));
             for (const char* name : {"z1", "z2"})
                 Fixture::writeFile(root + "/" + name, bytes('z', 25));
         },
         {},
         [](const QString&, const ScanRun& run) {
             ASSERT_EQ(run.result().groups.size(), 2);
             EXPECT_EQ(run.result().groups[0].files.size(), 2);
             EXPECT_EQ(run.result().groups[0].files[0].size, 25);
             EXPECT_EQ(run.result().groups[1].files.size(), 3);
             EXPECT_EQ(run.result().reclaimableSize(), 45);
             EXPECT_EQ(run.result().duplicateFileCount(), 5);
         }},
    };
    return cases;
}

// GoogleTest finds this by argument type and prints the parameter with it. It must stay in the
// namespace of ScanCase; otherwise failures show the raw bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* out)
{
    *out << c.name;
}

class DuplicateScanTest : public FixtureTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(DuplicateScanTest, ScansAsSequentialAndParallel)
{
    const ScanCase& scanCase = GetParam();
    // Each run gets a fresh copy of the folder: some cases change it.
    std::optional<ScanRun> sequential;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        // The extra level per run keeps siblings apart too: the case that creates `folder-outside`
        // next to the root gets one under run1 and another under run4.
        const QString root = scratch() + QStringLiteral("/run%1/folder").arg(threads);
        Fixture::makeDir(root);
        scanCase.build(root);
        ProgressHook hook;
        // Captures by reference, which holds because runScan returns only after the scan has
        // finished.
        if (scanCase.hook)
            hook = [&](const DuplicateScanProgress& progress) { scanCase.hook(root, progress); };
        const ScanRun run = runScan(root, threads, hook);
        // Must precede the result() calls, which throw on a failed run; as ASSERT_, it ends the
        // test here, so a later thread count is not tried.
        ASSERT_TRUE(run.succeeded());
        EXPECT_EQ(run.result().folder, root);
        scanCase.check(root, run);
    }
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, DuplicateScanTest, ::testing::ValuesIn(scanCases()),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

class DuplicateScanFolderTest : public FixtureTest {};

TEST_F(DuplicateScanFolderTest, RefusesWhatIsNoRealFolder)
{
    const QString real = scratch() + "/real";
    Fixture::writeFile(real + "/file", 4);
    Fixture::makeLink(real, scratch() + "/link");
    Fixture::makeDir(scratch() + "/Bundle.app");
    Fixture::makeDir(scratch() + "/Drive.icloud");
    for (const QString& folder : {scratch() + "/link", scratch() + "/Bundle.app", scratch() + "/Drive.icloud",
                                  scratch() + "/gone", real + "/file"}) {
        SCOPED_TRACE(qPrintable(folder));
        const ScanRun run = runScan(folder);
        EXPECT_EQ(std::get<DuplicateFinderError>(run.outcome), DuplicateFinderError::invalidFolder(folder));
        EXPECT_TRUE(run.reports.empty());
    }
    // The folder is standardized first.
    const ScanRun dotted = runScan(real + "/./../real/");
    // The input reduces to `real`: the dot goes, `..` undoes the first `real`, and the trailing
    // slash is dropped. The result reports this short form.
    ASSERT_TRUE(dotted.succeeded());
    EXPECT_EQ(dotted.result().folder, real);
}

TEST_F(DuplicateScanFolderTest, CloudDriveItemsAreLeftOut)
{
    const QString root = scratch() + "/folder";
    Fixture::writeFile(root + "/synced/a", QByteArray("same"));
    Fixture::writeFile(root + "/b", QByteArray("same"));
    Fixture::writeFile(root + "/c", QByteArray("same"));
    // The replacement test applies to the whole process. It is put back right after the scan and
    // before the first assertion, since a failed ASSERT_ would return and leave it active for
    // later tests.
    const auto previous = CloudDrive::setUbiquityTest([root](const QString& path) { return path == root + "/synced"; });
    const ScanRun run = runScan(root);
    CloudDrive::setUbiquityTest(previous);
    EXPECT_EQ(run.result().skippedFiles,
              (QList<DuplicateSkippedFile>{{root + "/synced", DuplicateSkipReason::cloudPlaceholder, {}}}));
    ASSERT_EQ(run.result().groups.size(), 1);
    EXPECT_EQ(run.result().groups[0].files.size(), 2);
}

TEST_F(DuplicateScanFolderTest, CancelledScanAnswersTheCancellation)
{
    const QString root = scratch() + "/folder";
    Fixture::writeFile(root + "/a", 3 * DuplicateFinder::hashChunkSize);
    Fixture::writeFile(root + "/b", 3 * DuplicateFinder::hashChunkSize);
    for (int threads : {1, 4}) {
        // A stop request cannot be taken back, so each run needs its own source.
        std::stop_source stop;
        const ScanRun run = runScan(
            root, threads,
            [&](const DuplicateScanProgress& progress) {
                if (progress.phase == Phase::hashing)
                    stop.request_stop();
            },
            stop.get_token());
        // Stopping through the token still delivers a result, namely the CancellationError;
        // cancelling the future, tested next, delivers none.
        EXPECT_TRUE(std::holds_alternative<CancellationError>(run.outcome));
        // Nothing after the opening hashing report.
        EXPECT_EQ(run.reports.back().filesHashed, 0);
    }
}

TEST_F(DuplicateScanFolderTest, CancellingTheFutureDeliversNothing)
{
    const QString root = scratch() + "/folder";
    Fixture::writeFile(root + "/a", 2 * DuplicateFinder::hashChunkSize);
    Fixture::writeFile(root + "/b", 2 * DuplicateFinder::hashChunkSize);
    DuplicateFinder finder;
    // Guards the two flags below, which hand control back and forth: the scan's thread sets
    // `hashing` and the test sets `cancelled`. Both waits check their flag, so a notification sent
    // before the other side waits is not lost.
    std::mutex mutex;
    std::condition_variable changed;
    bool hashing = false;
    bool cancelled = false;
    // The scan waits in its opening hashing report until the future is cancelled.
    QFuture<DuplicateFinder::ScanOutcome> future = finder.scan(root, [&](const DuplicateScanProgress& progress) {
        if (progress.phase != Phase::hashing || progress.filesHashed != 0)
            return;
        std::unique_lock lock(mutex);
        hashing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return cancelled; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return hashing; });
        // The lock is held from here until `cancelled` is set, so the scan's thread cannot go on
        // before the cancellation of the future is in place.
        future.cancel();
        cancelled = true;
        changed.notify_all();
    }
    future.waitForFinished();
    EXPECT_TRUE(future.isCanceled());
    EXPECT_EQ(future.resultCount(), 0);
}

TEST_F(DuplicateScanFolderTest, HashDigestsAndStopsWithinOneChunk)
{
    const QString folder = scratch();
    // Three full chunks and a tail of 5 bytes, so the digest matches only if the short last read
    // is included.
    const QByteArray content = QByteArray(DuplicateFinder::hashChunkSize * 3 + 5, 'q');
    Fixture::writeFile(folder + "/big", content);
    EXPECT_EQ(DuplicateFinder::hashFile(folder + "/big").digest, sha256Of(content));

    // Asked before the first read and after each chunk: cancelling at the
    // second question ends the hash after exactly one chunk.
    int questions = 0;
    const DuplicateFinder::HashResult stopped =
        DuplicateFinder::hashFile(folder + "/big", CancelToken([&] { return ++questions == 2; }));
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(questions, 2);

    const DuplicateFinder::HashResult missing = DuplicateFinder::hashFile(folder + "/missing");
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.has_value());
}

TEST(DuplicateFileOrderTest, OldestFirstUnknownEarliestThenNameOrder)
{
    const auto file = [](const char* path, std::optional<QDateTime> date) {
        DuplicateFile value;
        value.url = QString::fromUtf8(path);
        value.modifiedAt = date;
        return value;
    };
    struct Case {
        DuplicateFile a;
        DuplicateFile b;
        bool aFirst;
    };
    // The first pairs show that the date outranks the name, in both directions. A missing date
    // sorts before even 1971. With equal or equally missing dates the name decides, its number
    // read by value, so `copy 2` precedes `copy 10`.
    const Case cases[] = {
        {file("/x/b", utc(2020)), file("/x/a", utc(2021)), true},
        {file("/x/a", utc(2021)), file("/x/b", utc(2020)), false},
        {file("/x/b", std::nullopt), file("/x/a", utc(1971)), true},
        {file("/x/a", utc(1971)), file("/x/b", std::nullopt), false},
        {file("/x/copy 2", utc(2020)), file("/x/copy 10", utc(2020)), true},
        {file("/x/copy 10", std::nullopt), file("/x/copy 2", std::nullopt), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.a.url + " / " + c.b.url));
        EXPECT_EQ(DuplicateFinder::comesBefore(c.a, c.b), c.aFirst);
    }
}

// Hashing on several threads must hand back what one thread hands back,
// also when files change or vanish while the scan runs.
TEST_F(DuplicateScanFolderTest, ParallelHashingMatchesSequential)
{
    // Group n has n % 4 + 1 copies, so one in four groups is a single file. Lengths run from 100
    // to 106 and are shared by many groups; the pair of length and letter first repeats after 182
    // groups, so no two of these 40 share content.
    const auto build = [](const QString& root) {
        for (int group = 0; group < 40; ++group) {
            for (int copy = 0; copy <= group % 4; ++copy)
                Fixture::writeFile(root + QStringLiteral("/g%1/copy %2").arg(group).arg(copy),
                                   QByteArray(100 + group % 7, char('a' + group % 26)));
        }
        // These thirty match the groups in length, but each has its own fill byte, from 'A' up to
        // 'A' + 29, still below 'a'. They must be hashed to be ruled out.
        for (int i = 0; i < 30; ++i)
            Fixture::writeFile(root + QStringLiteral("/sizes/s%1").arg(i), QByteArray(100 + i % 7, char('A' + i)));
        Fixture::writeFile(root + "/empty1", QByteArray());
        Fixture::writeFile(root + "/empty2", QByteArray());
        ASSERT_EQ(::link(qPrintable(root + "/g3/copy 0"), qPrintable(root + "/g3-link")), 0);
        // Dates fixed, so that runs in different folders compare equal.
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext())
            setModified(files.next(), utc(2010));
        // Groups 0, 5 and so on up to 35 get an older copy 0, dated 2000 to 2007 against 2010 for
        // the rest, so the order mixes date and name.
        for (int i = 0; i < 8; ++i)
            setModified(root + QStringLiteral("/g%1/copy 0").arg(i * 5), utc(2000 + i));
    };
    // Returns a hook that owns a copy of its root. The changes hang on the number of files
    // reported as hashed and not on time, so they fall at the same point of the reported sequence
    // for each thread count.
    const auto hookFor = [](const QString& root) {
        return [root](const DuplicateScanProgress& progress) {
            if (progress.phase != Phase::hashing)
                return;
            if (progress.filesHashed == 3)
                setModified(root + "/sizes/s9", utc(1999));
            if (progress.filesHashed == 10)
                QFile::remove(root + "/g9/copy 1");
            // A folder swapped for another whose files have the same names
            // and lengths: a worker may have read the old ones through the
            // folder it opened, but the paths now name other files.
            if (progress.filesHashed == 12) {
                // Group 30 has three copies of 102 bytes filled with 'e'. The new ones have the
                // same names and length but hold 'z', so path and length alone cannot reveal the
                // swap.
                ASSERT_TRUE(QDir().rename(root + "/g30", root + "/g30-before"));
                for (int copy = 0; copy <= 30 % 4; ++copy)
                    Fixture::writeFile(root + QStringLiteral("/g30/copy %1").arg(copy), QByteArray(100 + 30 % 7, 'z'));
            }
        };
    };
    std::vector<ScanRun> runs;
    for (int threads : {1, 3, 8}) {
        const QString root = scratch() + QStringLiteral("/t%1").arg(threads);
        build(root);
        ScanRun run = runScan(root, threads, hookFor(root));
        ASSERT_TRUE(run.succeeded());
        // Compare with the folder's name taken out.
        for (DuplicateScanProgress& progress : run.reports) {
            if (progress.currentURL)
                progress.currentURL = progress.currentURL->mid(root.size());
        }
        DuplicateScanResult result = run.result();
        result.folder.clear();
        for (DuplicateGroup& group : result.groups) {
            for (DuplicateFile& file : group.files) {
                file.url = file.url.mid(root.size());
                // Identity belongs to the file on disk, and each run has files of its own, so it
                // cannot be compared between runs.
                file.identity = {};
            }
        }
        for (DuplicateSkippedFile& skipped : result.skippedFiles) {
            skipped.url = skipped.url.mid(root.size());
            // A detail text may quote a full path, so the root is cut out wherever it appears.
            if (skipped.detail)
                skipped.detail = skipped.detail->replace(root, QString());
        }
        run.outcome = result;
        runs.push_back(std::move(run));
    }
    // These checks show that the changes made by the hook took effect; without them equal runs
    // could merely mean that nothing happened.
    ASSERT_FALSE(runs[0].result().groups.isEmpty());
    ASSERT_NE(skippedWith(runs[0].result(), DuplicateSkipReason::changedDuringScan), nullptr);
    ASSERT_NE(skippedWith(runs[0].result(), DuplicateSkipReason::unreadable), nullptr);
    EXPECT_TRUE(runs[0].result().skippedFiles.contains(
        DuplicateSkippedFile{"/g30/copy 0", DuplicateSkipReason::changedDuringScan, std::nullopt}));
    for (size_t i = 1; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].result(), runs[0].result());
        // Equal reports mean that progress arrives in the order of the single-threaded run,
        // however the workers finish.
        EXPECT_EQ(runs[i].reports, runs[0].reports);
    }
}

}  // namespace
