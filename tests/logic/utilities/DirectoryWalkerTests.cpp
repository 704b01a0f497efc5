/*
 * Checks the two ways of walking a folder tree: measure(), which adds up sizes and counts on one
 * or more threads, and visit(), which hands each entry to a function that decides how to go on.
 * Both stay inside the tree: links below the root are not followed and folders on another mount
 * are not entered. The trees are built for real in the scratch folder, and the expected sizes are
 * read from the same file system, since block use differs between them. Several tests change or
 * cancel the walk while it runs, and use one thread to keep the order of events predictable.
 */
#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/PathReporter.h"
#include "platform/FileOperations.h"
#include "support/Fixture.h"
#include "support/PrivateMounts.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace DirectoryWalker;

namespace {

// Uses lstat, so a link would give its own size and not that of its target. The block count is in
// units of 512 bytes, whatever block size the file system uses.
qint64 allocated(const QString& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.toUtf8().constData(), &st), 0) << path.toStdString();
    return qint64(st.st_blocks) * 512;
}

// Counts the entries of /proc/self/fd, which includes the descriptor used for this listing. Only
// the difference between two calls means anything.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// A token that turns to cancelled after `checks` reads.
CancelToken cancelAfter(int checks)
{
    // Shared and atomic, because copies of the function must count together and a walk may ask
    // from several threads.
    auto count = std::make_shared<std::atomic<int>>(0);
    // With 10 checks the first ten reads say "go on" and the eleventh says "cancelled". With 0 the
    // first read already does.
    return CancelToken([count, checks] { return ++*count > checks; });
}

class DirectoryWalkerTest : public FixtureTest {
protected:
    // The walked tree is one level below the scratch folder, which leaves room beside it for
    // things the walk must not reach.
    QString root() const { return scratch() + QStringLiteral("/root"); }
};

}  // namespace

// Sets up one of each kind of entry that must not count: hidden files, a file in a hidden folder,
// links to a file, to a folder and to nothing, and a named pipe.
TEST_F(DirectoryWalkerTest, CountsAllocatedSizeOfVisibleRegularFilesOnly)
{
    Fixture::writeFile(root() + "/a.bin", 10000);
    Fixture::writeFile(root() + "/sub/b.bin", 5000);
    Fixture::writeFile(root() + "/Tool.app/Contents/MacOS/tool", 9000);
    Fixture::writeFile(root() + "/.hidden", 100000);
    Fixture::writeFile(root() + "/.hiddenFolder/inside.bin", 100000);
    Fixture::writeFile(scratch() + "/outside/big.bin", 300000);
    Fixture::makeLink(scratch() + "/outside/big.bin", root() + "/link-to-file");
    Fixture::makeLink(scratch() + "/outside", root() + "/link-to-folder");
    // Following this link would lead back to the top of the tree without end.
    Fixture::makeLink(root(), root() + "/sub/link-to-root");
    Fixture::makeLink(root() + "/nothing", root() + "/dangling");
    ASSERT_EQ(::mkfifo((root() + "/fifo").toUtf8().constData(), 0600), 0);

    const qint64 visible = allocated(root() + "/a.bin") + allocated(root() + "/sub/b.bin") +
                           allocated(root() + "/Tool.app/Contents/MacOS/tool");
    // The same result is expected from the single-threaded walk and from the pool.
    for (int threads : {1, 4}) {
        Options options;
        options.maxThreads = threads;
        const Measurement m = measure(root(), options);
        EXPECT_TRUE(m.opened);
        EXPECT_FALSE(m.cancelled);
        EXPECT_EQ(m.bytes, visible) << threads;
        EXPECT_EQ(m.files, 3);
        EXPECT_EQ(m.folders, 5);  // root, sub, Tool.app, Contents, MacOS
    }

    // The hidden file and the contents of the hidden folder come in with the same option.
    Options withHidden;
    withHidden.skipHidden = false;
    EXPECT_EQ(measure(root(), withHidden).bytes,
              visible + allocated(root() + "/.hidden") + allocated(root() + "/.hiddenFolder/inside.bin"));

    // Tool.app is then not entered at all, so the file three levels down is missing from the sum.
    Options noPackages;
    noPackages.enterPackages = false;
    EXPECT_EQ(measure(root(), noPackages).bytes, visible - allocated(root() + "/Tool.app/Contents/MacOS/tool"));

    // The lengths of the files as written, 24000 bytes together, independent of the file system.
    Options logical;
    logical.sizeRule = SizeRule::logical;
    EXPECT_EQ(measure(root(), logical).bytes, 10000 + 5000 + 9000);
}

TEST_F(DirectoryWalkerTest, ARootThatIsNoFolderMeasuresZero)
{
    Fixture::writeFile(root() + "/file", 5000);
    // A missing path and a plain file give the same result: not opened and zero bytes, without an
    // error to catch.
    for (const QString& path : {root() + "/missing", root() + "/file"}) {
        const Measurement m = measure(path);
        EXPECT_FALSE(m.opened);
        EXPECT_EQ(m.bytes, 0);
    }
    // A root given as a link is followed; links below it are not.
    Fixture::makeLink(root(), scratch() + "/root-link");
    EXPECT_EQ(measure(scratch() + "/root-link").bytes, allocated(root() + "/file"));
}

TEST_F(DirectoryWalkerTest, CountsTheSocketsAndPipesItMeets)
{
    // Creates the parent folder first, as mknod does not. Pipes and sockets can be made this way
    // without being root. The ASSERT leaves only this function, not the test.
    const auto node = [](const QString& path, mode_t type) {
        Fixture::makeDir(path.left(path.lastIndexOf('/')));
        ASSERT_EQ(::mknod(path.toUtf8().constData(), type | 0600, 0), 0) << path.toStdString();
    };
    Fixture::writeFile(root() + "/a.bin", 1000);
    node(root() + "/fifo", S_IFIFO);
    node(root() + "/deep/er/socket", S_IFSOCK);
    node(root() + "/.hidden/socket", S_IFSOCK);
    node(root() + "/.hidden-fifo", S_IFIFO);
    node(scratch() + "/outside/socket", S_IFSOCK);
    Fixture::makeLink(scratch() + "/outside", root() + "/link-to-folder");
    Fixture::makeLink(scratch() + "/outside/socket", root() + "/link-to-socket");

    // Two are visible, the pipe and the socket two folders down. Hidden entries bring the count to
    // four. The socket outside is reachable only through links and is not counted in either case.
    for (int threads : {1, 4}) {
        Options options;
        options.maxThreads = threads;
        const Measurement visible = measure(root(), options);
        EXPECT_EQ(visible.socketsAndPipes, 2) << threads;
        EXPECT_EQ(visible.files, 1);
        options.skipHidden = false;
        EXPECT_EQ(measure(root(), options).socketsAndPipes, 4) << threads;
    }
}

// The mask says which fields of statx were filled in, and a field may only be used if its bit is
// set. No files are needed for this.
TEST_F(DirectoryWalkerTest, FileBytesFallsBackToTheLengthWithoutABlockCount)
{
    struct statx attributes {};
    attributes.stx_mask = STATX_SIZE;
    attributes.stx_size = 1234;
    // Set although the mask does not announce it, so using it by mistake would give 50688 instead
    // of 1234.
    attributes.stx_blocks = 99;
    EXPECT_EQ(fileBytes(attributes, SizeRule::allocated), 1234);
    attributes.stx_mask = STATX_SIZE | STATX_BLOCKS;
    EXPECT_EQ(fileBytes(attributes, SizeRule::allocated), 99 * 512);
    EXPECT_EQ(fileBytes(attributes, SizeRule::logical), 1234);
    // With neither size nor blocks announced the file counts as zero.
    attributes.stx_mask = 0;
    EXPECT_EQ(fileBytes(attributes, SizeRule::allocated), 0);
}

// Three runs for each number of threads give the threads a chance to meet in different orders; a
// lost or doubled addition would change one of the sums.
TEST_F(DirectoryWalkerTest, WideTreesGiveTheSameSumOnAnyNumberOfThreads)
{
    qint64 expected = 0;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 5; ++j) {
            const QString file = root() + QStringLiteral("/d%1/e%2/f.bin").arg(i).arg(j);
            // The sizes run from 100 to 4004 bytes, so the files are not all alike.
            Fixture::writeFile(file, 100 * (i + 1) + j);
            expected += allocated(file);
        }
    }
    for (int threads : {1, 2, 8}) {
        Options options;
        options.maxThreads = threads;
        for (int run = 0; run < 3; ++run) {
            const Measurement m = measure(root(), options);
            EXPECT_EQ(m.bytes, expected) << threads;
            EXPECT_EQ(m.files, 200);
            // The root, 40 folders d and five folders e in each of them.
            EXPECT_EQ(m.folders, 1 + 40 + 200);
        }
    }
}

// Root number i holds i + 1 files, so the sums differ from root to root and a swapped result is
// noticed.
TEST_F(DirectoryWalkerTest, MeasureEachKeepsTheOrderOfItsRoots)
{
    QStringList roots;
    QList<qint64> expected;
    for (int i = 0; i < 12; ++i) {
        const QString folder = root() + QStringLiteral("/r%1").arg(i);
        qint64 sum = 0;
        for (int j = 0; j <= i; ++j) {
            Fixture::writeFile(folder + QStringLiteral("/sub%1/f").arg(j), 5000);
            sum += allocated(folder + QStringLiteral("/sub%1/f").arg(j));
        }
        roots.append(folder);
        expected.append(sum);
    }
    // A root that cannot be opened keeps its place in the results. Were it left out, everything
    // after index 3 would move up by one.
    roots.insert(3, root() + "/missing");
    expected.insert(3, 0);
    const QList<Measurement> results = measureEach(roots);
    // Has to hold before the loop below uses the same index for both lists.
    ASSERT_EQ(results.size(), roots.size());
    for (qsizetype i = 0; i < roots.size(); ++i)
        EXPECT_EQ(results[i].bytes, expected[i]) << roots[i].toStdString();
    EXPECT_FALSE(results[3].opened);
}

TEST_F(DirectoryWalkerTest, DeepTreesNeitherLeakNorRunOutOfDescriptors)
{
    // Deeper than the descriptors one thread keeps open, with files and
    // side folders at every level so that closed folders must be reopened.
    QString folder = root();
    qint64 expected = 0;
    const int depth = 150;
    for (int level = 0; level < depth; ++level) {
        folder += QStringLiteral("/d");
        Fixture::writeFile(folder + "/f", 100);
        Fixture::writeFile(folder + "/side/g", 100);
        expected += allocated(folder + "/f") + allocated(folder + "/side/g");
    }
    // Taken after the tree is built and before the first walk, so that it covers both measure()
    // and visit().
    const int before = openDescriptors();
    Options options;
    // Puts the whole depth on one thread, which then cannot spread the open folders over several.
    options.maxThreads = 1;
    const Measurement m = measure(root(), options);
    EXPECT_EQ(m.bytes, expected);
    EXPECT_EQ(m.files, 2 * depth);
    // A folder that could not be reopened would be counted here.
    EXPECT_EQ(m.unreadable, 0);

    int visited = 0;
    int deepest = 0;
    VisitOptions visitOptions;
    visit(root(), visitOptions, [&](const Entry& entry) {
        ++visited;
        deepest = std::max(deepest, entry.depth());
        return Visit::proceed;
    });
    EXPECT_EQ(visited, 4 * depth);  // d, f, side, side/g per level
    // The last folder d is at depth 150, its side folder at 151 and the file g in it at 152.
    EXPECT_EQ(deepest, depth + 2);  // the last level's side/g
    // The walks have closed everything they opened, including the folders they opened again.
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(DirectoryWalkerTest, CancellationEndsWithAPartialSum)
{
    for (int i = 0; i < 50; ++i)
        Fixture::writeFile(root() + QStringLiteral("/f%1").arg(i), 5000);
    // The sum of an undisturbed walk, as the upper limit for the cancelled one.
    const qint64 full = measure(root()).bytes;

    Options options;
    options.maxThreads = 1;
    // Fifty files need more reads of the token than ten, so the walk ends somewhere in the middle.
    // How many files it has counted by then is left open; the sum only has to lie between nothing
    // and everything.
    options.cancel = cancelAfter(10);
    const Measurement partial = measure(root(), options);
    EXPECT_TRUE(partial.cancelled);
    EXPECT_GT(partial.bytes, 0);
    EXPECT_LT(partial.bytes, full);

    // Cancelled before anything is counted. The result is still a normal measurement, marked as
    // cancelled.
    options.cancel = cancelAfter(0);
    const Measurement none = measure(root(), options);
    EXPECT_EQ(none.bytes, 0);
    EXPECT_TRUE(none.cancelled);

    options.cancel = cancelAfter(0);
    const QList<Measurement> each = measureEach({root(), root()}, options);
    // The second root is marked as well, so a caller can tell "not measured" from "empty".
    EXPECT_EQ(each[0].bytes + each[1].bytes, 0);
    EXPECT_TRUE(each[1].cancelled);
}

TEST_F(DirectoryWalkerTest, NamesThatAreNotTextAreCountedButHaveNoPath)
{
    Fixture::makeDir(root());
    // The byte 0xe9 starts a longer sequence in UTF-8 that does not follow here, so the name
    // cannot be decoded.
    const QByteArray bad = root().toUtf8() + "/caf\xe9";
    ASSERT_EQ(::mkdir(bad.constData(), 0755), 0);
    // Goes through the raw bytes with system calls, since the helpers take a QString.
    const int fd = ::open((bad + "/data").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    ::close(fd);

    Options options;
    // The logical size is exactly the ten bytes written, with no rounding to blocks.
    options.sizeRule = SizeRule::logical;
    EXPECT_EQ(measure(root(), options).bytes, 10);

    QList<std::optional<QString>> paths;
    visit(root(), {}, [&](const Entry& entry) {
        paths.append(entry.path());
        return Visit::proceed;
    });
    // The folder and the file in it. The name "data" is fine, but its path includes the folder's
    // name, so it has no path either.
    ASSERT_EQ(paths.size(), 2);
    EXPECT_FALSE(paths[0].has_value());
    EXPECT_FALSE(paths[1].has_value());
}

// A walk that kept only the paths of the folders still to enter would open the link by name and
// count what lies outside.
TEST_F(DirectoryWalkerTest, NeverFollowsAFolderSwappedForALinkDuringTheWalk)
{
    Fixture::writeFile(root() + "/a/f", 100);
    Fixture::writeFile(root() + "/b/f", 100);
    Fixture::writeFile(scratch() + "/outside/big", 500000);

    // When the walk first reports a path inside one folder, the other (not
    // yet entered) is swapped for a link to a large folder outside.
    std::atomic<qint64> fakeTime{0};
    // The interval is zero and the clock moves on with each reading, so that the reporter does not
    // hold paths back.
    PathReporter fast(std::chrono::nanoseconds(0), [&] { return ++fakeTime; });
    bool swapped = false;
    fast.setCallback([&](const QString& path) {
        // The swap is done once. Without this, a later report could swap the folder that is being
        // walked.
        if (swapped)
            return;
        for (const char* name : {"/a/", "/b/"}) {
            if (path.startsWith(root() + QLatin1String(name))) {
                const QString other = root() + (QLatin1String(name) == QLatin1String("/a/") ? "/b" : "/a");
                // removeItem returns an error if there is one, so no value means the folder is
                // gone.
                ASSERT_FALSE(FileOperations::standard().removeItem(other).has_value());
                Fixture::makeLink(scratch() + "/outside", other);
                swapped = true;
            }
        }
    });
    Options options;
    // One thread keeps the other folder unentered at the moment of the swap, and lets the callback
    // use a plain bool.
    options.maxThreads = 1;
    options.reporter = &fast;
    options.sizeRule = SizeRule::logical;
    const Measurement m = measure(root(), options);
    // The sum below proves something only if the swap really took place.
    EXPECT_TRUE(swapped);
    // The file in the folder entered first. The swapped folder adds nothing: its own file was
    // removed, and the 500000 bytes behind the link are not reached.
    EXPECT_EQ(m.bytes, 100);
}

TEST_F(DirectoryWalkerTest, SurvivesFoldersThatVanishWhileItWalksAndReportsThem)
{
    // Reading attributes changes where a vanished folder is noticed: when its attributes are read,
    // or only when it is to be entered.
    for (bool readAttributes : {false, true}) {
        SCOPED_TRACE(readAttributes);
        // Clears what the previous round left. In the first round there is nothing to remove, so
        // the result is not looked at.
        FileOperations::standard().removeItem(root());
        for (const char* name : {"one", "two", "three", "four"})
            Fixture::writeFile(root() + "/" + name + "/x/f", 100);
        QStringList seen;
        QStringList unreadable;
        VisitOptions options;
        options.readAttributes = readAttributes;
        // Called for an entry the walk could not read. The error number is still available in the
        // entry; ENOENT says it has gone.
        options.problem = [&](const Entry& entry, Problem problem) {
            EXPECT_EQ(problem, Problem::unreadable);
            EXPECT_EQ(entry.error(), ENOENT);
            unreadable.append(entry.path().value_or(QString()).mid(root().size()));
        };
        const bool opened = visit(root(), options, [&](const Entry& entry) {
            if (entry.depth() == 1) {
                seen.append(QString::fromUtf8(entry.name()));
                // The first folder met removes every other one.
                if (seen.size() == 1) {
                    // Removes the three siblings from within the visitor. Their names have been
                    // read by then, so the walk still comes to them.
                    for (const char* name : {"one", "two", "three", "four"}) {
                        if (QString::fromUtf8(entry.name()) != QLatin1String(name))
                            FileOperations::standard().removeItem(root() + "/" + name);
                    }
                }
            }
            return Visit::proceed;
        });
        EXPECT_TRUE(opened);
        // Without attributes the visitor still meets the folders it cannot enter.
        EXPECT_EQ(seen.size(), readAttributes ? 1 : 4);
        EXPECT_EQ(unreadable.size(), 3) << "listed before they vanished";
        EXPECT_FALSE(unreadable.contains("/" + seen.first()));
        // A new walk finds the one folder that was left and its file.
        EXPECT_EQ(measure(root()).files, 1);
    }
}

TEST_F(DirectoryWalkerTest, VisitGoesDepthFirstAndLetsTheVisitorDecide)
{
    Fixture::writeFile(root() + "/keep/file.txt", 2000);
    Fixture::writeFile(root() + "/skip/inner.txt", 10);
    Fixture::writeFile(root() + "/Viewer.app/Contents/Info.plist", 10);
    Fixture::writeFile(root() + "/.hidden/secret", 10);
    Fixture::makeLink(root() + "/keep", root() + "/link");
    const QString file = root() + "/keep/file.txt";
    // A fixed time with a part below the second, to check both ways of reading it.
    struct timespec times[2] = {{1'600'000'000, 250}, {1'600'000'000, 250}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.toUtf8().constData(), times, 0), 0);

    QStringList visited;
    VisitOptions options;
    // Viewer.app is reported as an entry of its own, but nothing inside it is.
    options.enterPackages = false;
    visit(root(), options, [&](const Entry& entry) {
        const QString path = entry.path().value_or(QString()).mid(root().size());
        visited.append(path);
        if (path == QLatin1String("/keep/file.txt")) {
            EXPECT_TRUE(entry.isRegularFile());
            EXPECT_TRUE(entry.hasAttributes());
            EXPECT_EQ(entry.logicalSize(), 2000);
            EXPECT_EQ(entry.allocatedSize(), allocated(file));
            // The date has no room for the 250 nanoseconds; those are read separately below.
            EXPECT_EQ(entry.modificationDate(), QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC));
            EXPECT_EQ(entry.depth(), 2);
            EXPECT_EQ(entry.modifiedSeconds(), 1'600'000'000);
            EXPECT_EQ(entry.modifiedNanosecondsOfSecond(), 250);
        }
        if (path == QLatin1String("/link")) {
            EXPECT_EQ(entry.kind(), EntryKind::symbolicLink);
        }
        if (path == QLatin1String("/Viewer.app")) {
            EXPECT_TRUE(entry.isPackage());
        }
        return path == QLatin1String("/skip") ? Visit::skipDescendants : Visit::proceed;
    });
    // The order of neighbours comes from the file system and is not fixed, so it is sorted away
    // here.
    visited.sort();
    // Neither the hidden folder nor the contents of the skipped folder and the package appear. The
    // link does, but not what it leads to.
    EXPECT_EQ(visited, (QStringList{"/Viewer.app", "/keep", "/keep/file.txt", "/link", "/skip"}));

    // Depth first: a folder's entries come right after it.
    QStringList order;
    visit(root(), {}, [&](const Entry& entry) {
        order.append(entry.path().value_or(QString()).mid(root().size()));
        return Visit::proceed;
    });
    const qsizetype keep = order.indexOf("/keep");
    ASSERT_GE(keep, 0);
    // This is the only entry in keep, so the next position is certain although the order of its
    // neighbours is not.
    EXPECT_EQ(order.value(keep + 1), QStringLiteral("/keep/file.txt"));

    int calls = 0;
    visit(root(), {}, [&](const Entry&) {
        ++calls;
        return Visit::stop;
    });
    // Stop ends the whole walk after the first entry, not just the current folder.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(visit(root() + "/missing", {}, [](const Entry&) { return Visit::proceed; }));
}

// A bind mount inside a walked folder, of an ancestor (a walk would go round
// in circles) or of another folder of the same file system (its size would
// be counted into the folder, and the removal refuses it), is not entered:
// the walks stay on the mount they began in. The mounts live in a private
// mount namespace, which needs root (CI runs as root); elsewhere the test is
// skipped.
TEST_F(DirectoryWalkerTest, FoldersOnAnotherMountAreNotEntered)
{
    const QString root = scratch() + QStringLiteral("/tree");
    const QString outside = scratch() + QStringLiteral("/outside");
    Fixture::writeFile(root + QStringLiteral("/a/file"), 4096);
    Fixture::writeFile(root + QStringLiteral("/a/b/file"), 4096);
    Fixture::makeDir(root + QStringLiteral("/a/b/loop"));
    Fixture::makeDir(root + QStringLiteral("/a/bound"));
    Fixture::writeFile(outside + QStringLiteral("/big"), 64 * 1024);
    Fixture::writeFile(outside + QStringLiteral("/deep/er/big"), 64 * 1024);
    Options oneThread;
    oneThread.maxThreads = 1;
    // Measured before anything is mounted, when loop and bound are ordinary empty folders. These
    // are the values the walks over the mounts are compared with.
    const Measurement plain = measure(root, oneThread);
    const Measurement outsidePlain = measure(outside, oneThread);

    struct Seen {
        Measurement measured;
        QStringList visited;
        QStringList refused;
    };
    // Walks the same tree with both functions and keeps the refused folders apart from the visited
    // ones, with paths relative to the top.
    const auto walk = [](const QString& top, const Options& options) {
        Seen seen;
        seen.measured = measure(top, options);
        VisitOptions visiting;
        visiting.problem = [&](const Entry& entry, Problem problem) {
            if (problem == Problem::otherMount)
                seen.refused.append(entry.path().value_or(QString()).mid(top.size()));
        };
        visit(top, visiting, [&](const Entry& entry) {
            seen.visited.append(entry.path().value_or(QString()).mid(top.size()));
            return Visit::proceed;
        });
        seen.visited.sort();
        return seen;
    };
    // Declared outside, because the walks run in a callback and the checks come after it, once it
    // is known whether the mounts could be made.
    Seen fromRoot;
    Seen fromMount;
    Seen fourThreads;
    const bool mounted = PrivateMounts::run(
        {{root, root + QStringLiteral("/a/b/loop")}, {outside, root + QStringLiteral("/a/bound")}}, [&] {
            fromRoot = walk(root, oneThread);
            // A walk that begins on the mount walks it.
            fromMount = walk(root + QStringLiteral("/a/bound"), oneThread);
            // The pool's walk threads live in the first namespace, where
            // nothing is mounted; the calling thread alone sees the mounts.
            Options four;
            four.maxThreads = 4;
            // Only measured, not visited, so the other fields of this one stay empty.
            fourThreads.measured = measure(root, four);
        });
    if (!mounted)
        GTEST_SKIP() << "no private mount namespace here";

    EXPECT_EQ(fromRoot.measured.files, plain.files);
    EXPECT_EQ(fromRoot.measured.bytes, plain.bytes);
    // The plain tree has five folders: the root, a, b, loop and bound. The two mounted ones are
    // met but not entered, which leaves three.
    EXPECT_EQ(fromRoot.measured.folders, plain.folders - 2);
    EXPECT_EQ(fromRoot.measured.otherMounts, 2);
    // The loop is stopped by the mount check, before the walk could meet a folder for the second
    // time.
    EXPECT_EQ(fromRoot.measured.repeatedFolders, 0);
    EXPECT_EQ(fromRoot.refused, (QStringList{QStringLiteral("/a/b/loop"), QStringLiteral("/a/bound")}));
    // The refused folders are still shown to the visitor, but nothing below them is.
    EXPECT_EQ(fromRoot.visited, (QStringList{QStringLiteral("/a"), QStringLiteral("/a/b"), QStringLiteral("/a/b/file"),
                                             QStringLiteral("/a/b/loop"), QStringLiteral("/a/bound"),
                                             QStringLiteral("/a/file")}));
    EXPECT_EQ(fourThreads.measured.bytes, plain.bytes);

    // The boundary is the mount the walk starts on, not the one the tree is usually on, so both
    // files of the mounted folder count.
    EXPECT_EQ(fromMount.measured.bytes, outsidePlain.bytes);
    EXPECT_EQ(fromMount.measured.files, 2);
    EXPECT_EQ(fromMount.measured.otherMounts, 0);
    EXPECT_TRUE(fromMount.refused.isEmpty());
}

TEST_F(DirectoryWalkerTest, VisitReportsWhatItCannotReadAndGivesDeviceAndInode)
{
    const QString root = scratch() + QStringLiteral("/tree");
    Fixture::writeFile(root + QStringLiteral("/file"), 10);
    Fixture::makeLink(root + QStringLiteral("/file"), root + QStringLiteral("/link"));
    ::link(QFile::encodeName(root + QStringLiteral("/file")).constData(),
           QFile::encodeName(root + QStringLiteral("/second")).constData());
    struct stat st;
    // Read independently with stat, as the reference for the values that the walk reports.
    ASSERT_EQ(::stat(QFile::encodeName(root + QStringLiteral("/file")).constData(), &st), 0);

    QMap<QString, QPair<quint64, quint64>> identities;
    QMap<QString, quint64> links;
    DirectoryWalker::visit(root, {}, [&](const DirectoryWalker::Entry& entry) {
        const QString name = QString::fromUtf8(entry.name());
        identities.insert(name, {entry.device(), entry.inode()});
        links.insert(name, entry.linkCount());
        return DirectoryWalker::Visit::proceed;
    });
    EXPECT_EQ(identities.value(QStringLiteral("file")), (QPair<quint64, quint64>{quint64(st.st_dev), quint64(st.st_ino)}));
    // The second name is a hard link to the same file. Device and inode together show this, which
    // lets a caller recognise a file it has already met.
    EXPECT_EQ(identities.value(QStringLiteral("second")), identities.value(QStringLiteral("file")));
    // A symbolic link has an inode of its own, so the values are those of the link and not of its
    // target.
    EXPECT_NE(identities.value(QStringLiteral("link")), identities.value(QStringLiteral("file")));
    // Two names for one file; the symbolic link does not add to the count.
    EXPECT_EQ(links.value(QStringLiteral("file")), 2u);

    // A root that cannot be listed, or is no folder, is refused.
    EXPECT_FALSE(DirectoryWalker::visit(root + QStringLiteral("/file"), {}, [](const auto&) {
        return DirectoryWalker::Visit::proceed;
    }));
}
