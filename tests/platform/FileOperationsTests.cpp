#include "platform/FileOperations.h"
#include "platform/Trash.h"
#include "platform/UniqueFd.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/PrivateBindMount.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using Fixture::exists;

class FileOperationsTest : public FixtureTest {};

TEST_F(FileOperationsTest, RemovesAFileAFolderTreeAndALinkItself)
{
    const QString base = scratch();
    Fixture::writeFile(base + QStringLiteral("/file"), 10);
    Fixture::writeFile(base + QStringLiteral("/tree/a/b/c.txt"), 100);
    Fixture::writeFile(base + QStringLiteral("/tree/.hidden"), 1);
    Fixture::makeDir(base + QStringLiteral("/tree/empty"));
    Fixture::writeFile(base + QStringLiteral("/outside/keep.txt"), 5);
    // Links inside the tree to things outside it: the links go, the targets stay.
    Fixture::makeLink(base + QStringLiteral("/outside"), base + QStringLiteral("/tree/a/to-outside"));
    Fixture::makeLink(base + QStringLiteral("/outside/keep.txt"), base + QStringLiteral("/tree/file-link"));
    Fixture::makeLink(base + QStringLiteral("/outside"), base + QStringLiteral("/top-link"));

    auto& files = FileOperations::standard();
    EXPECT_FALSE(files.removeItem(base + QStringLiteral("/file")));
    EXPECT_FALSE(files.removeItem(base + QStringLiteral("/tree/")));
    EXPECT_FALSE(files.removeItem(base + QStringLiteral("/top-link")));

    EXPECT_FALSE(exists(base + QStringLiteral("/file")));
    EXPECT_FALSE(exists(base + QStringLiteral("/tree")));
    EXPECT_FALSE(exists(base + QStringLiteral("/top-link")));
    EXPECT_TRUE(exists(base + QStringLiteral("/outside/keep.txt")));
}

namespace {

// Creates a chain of `depth` nested folders named `name` below the folder
// open at `fd`, each relative to the one before (the full path of a long
// chain is far beyond PATH_MAX), and returns the deepest one open, or -1.
int makeChain(int fd, int depth, const char* name)
{
    int current = ::dup(fd);
    for (int level = 0; level < depth && current >= 0; ++level) {
        int next = -1;
        if (::mkdirat(current, name, 0755) == 0)
            next = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = next;
    }
    return current;
}

void writeFileAt(int fd, const char* name)
{
    const int file = ::openat(fd, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0) << name;
    ::close(file);
}

// Lowers the soft limit of open descriptors for its lifetime.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        ok_ = ::getrlimit(RLIMIT_NOFILE, &saved_) == 0;
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(soft, saved_.rlim_max);
        ok_ = ok_ && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit()
    {
        if (ok_)
            ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

}  // namespace

TEST_F(FileOperationsTest, RemovesAChainFarDeeperThanTheDescriptorLimit)
{
    const QString top = scratch() + QStringLiteral("/deep");
    Fixture::makeDir(top);
    {
        const int topFd = ::open(top.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(topFd, 0);
        const int bottom = makeChain(topFd, 20000, "d");
        ::close(topFd);
        ASSERT_GE(bottom, 0);
        writeFileAt(bottom, "last");
        ::close(bottom);
    }

    const DescriptorLimit limit(1024);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(FileOperations::standard().removeItem(top));
    EXPECT_FALSE(exists(top));
}

TEST_F(FileOperationsTest, DeepBranchesAreRemovedWithoutFollowingTheirLinks)
{
    // Two branches under one folder, each deeper than the descriptors the
    // removal keeps open, so it climbs back through closed folders before it
    // enters the second. At their bottoms: a link to a folder outside, a
    // name that is not UTF-8 and files.
    const QString base = scratch();
    Fixture::writeFile(base + QStringLiteral("/outside/keep.txt"), 5);
    Fixture::writeFile(base + QStringLiteral("/tree/shallow.txt"), 1);
    const int treeFd = ::open((base + QStringLiteral("/tree")).toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(treeFd, 0);
    for (const char* branch : {"a", "b"}) {
        const int bottom = makeChain(treeFd, 100, branch);
        ASSERT_GE(bottom, 0) << branch;
        ASSERT_EQ(::symlinkat((base + QStringLiteral("/outside")).toUtf8().constData(), bottom, "to-outside"), 0);
        ASSERT_EQ(::mkdirat(bottom, "bad\xff", 0755), 0);
        writeFileAt(bottom, "bad\xff/file");
        writeFileAt(bottom, "file");
        ::close(bottom);
    }
    ::close(treeFd);

    EXPECT_FALSE(FileOperations::standard().removeItemWithoutFollowingLinks(base + QStringLiteral("/tree"), {}));
    EXPECT_FALSE(exists(base + QStringLiteral("/tree")));
    EXPECT_EQ(Fixture::readFile(base + QStringLiteral("/outside/keep.txt")).size(), 5);
}

TEST_F(FileOperationsTest, AFailureDeepDownNamesTheEntryAndTheRestGoes)
{
    const QString top = scratch() + QStringLiteral("/tree");
    QString chain = top;
    for (int level = 0; level < 60; ++level)
        chain += QStringLiteral("/d");
    const QString locked = chain + QStringLiteral("/locked");
    Fixture::writeFile(locked, 1);
    Fixture::writeFile(chain + QStringLiteral("/free"), 1);
    Fixture::writeFile(top + QStringLiteral("/d/d/sibling/file"), 1);
    if (!Fixture::setImmutable(locked, true))
        GTEST_SKIP() << "the immutable attribute cannot be set here";

    const auto error = FileOperations::standard().removeItem(top);
    Fixture::setImmutable(locked, false);

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->isPermissionFailure());
    EXPECT_EQ(error->path, locked);
    EXPECT_TRUE(exists(locked));
    EXPECT_FALSE(exists(chain + QStringLiteral("/free")));
    EXPECT_FALSE(exists(top + QStringLiteral("/d/d/sibling")));
}

TEST_F(FileOperationsTest, RefusesPathsThatDoNotNameOneEntry)
{
    for (const char* path : {"/", "", "relative/path", "/a/..", "/a/."}) {
        const auto error = FileOperations::standard().removeItem(QString::fromUtf8(path));
        ASSERT_TRUE(error.has_value()) << path;
        EXPECT_EQ(error->posixErrno, EINVAL) << path;
    }
}

TEST_F(FileOperationsTest, MissingItemIsNoSuchFile)
{
    const auto error = FileOperations::standard().removeItem(scratch() + QStringLiteral("/missing"));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->isNoSuchFile());
    EXPECT_EQ(error->domain, QStringLiteral("NSCocoaErrorDomain"));
    EXPECT_EQ(error->code, FileError::noSuchFile);
}

TEST_F(FileOperationsTest, RemovalWithoutFollowingLinksRefusesALinkOnTheWay)
{
    const QString base = scratch();
    Fixture::writeFile(base + QStringLiteral("/real/dir/item/file"), 4);
    Fixture::writeFile(base + QStringLiteral("/outside/item/file"), 4);
    // "via" leads to a folder outside; "allowed" is a link the caller accepts.
    Fixture::makeLink(base + QStringLiteral("/outside"), base + QStringLiteral("/via"));
    Fixture::makeLink(base + QStringLiteral("/real"), base + QStringLiteral("/allowed"));
    auto& files = FileOperations::standard();

    auto error = files.removeItemWithoutFollowingLinks(base + QStringLiteral("/via/item"), {});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->posixErrno, ELOOP);
    EXPECT_FALSE(error->isPermissionFailure());
    EXPECT_TRUE(exists(base + QStringLiteral("/outside/item/file")));

    // A permitted link is entered; an unlisted one further down still is not.
    Fixture::makeLink(base + QStringLiteral("/outside"), base + QStringLiteral("/real/dir/deeper"));
    error = files.removeItemWithoutFollowingLinks(base + QStringLiteral("/allowed/dir/deeper/item"),
                                                  {base + QStringLiteral("/allowed")});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->posixErrno, ELOOP);
    EXPECT_TRUE(exists(base + QStringLiteral("/outside/item/file")));
    EXPECT_FALSE(files.removeItemWithoutFollowingLinks(base + QStringLiteral("/allowed/dir/item"),
                                                       {base + QStringLiteral("/allowed")}));
    EXPECT_FALSE(exists(base + QStringLiteral("/real/dir/item")));

    // The last component itself is never followed: a link goes as a link.
    Fixture::makeLink(base + QStringLiteral("/outside"), base + QStringLiteral("/real/last-link"));
    EXPECT_FALSE(files.removeItemWithoutFollowingLinks(base + QStringLiteral("/real/last-link"), {}));
    EXPECT_FALSE(exists(base + QStringLiteral("/real/last-link")));
    EXPECT_TRUE(exists(base + QStringLiteral("/outside/item/file")));

    for (const QString& path : {base + QStringLiteral("/real/../outside/item"), base + QStringLiteral("/./real/x"),
                                QStringLiteral("relative/item"), base + QStringLiteral("/real/a") + QChar(u'\0')}) {
        error = files.removeItemWithoutFollowingLinks(path, {});
        ASSERT_TRUE(error.has_value()) << path.toStdString();
        EXPECT_EQ(error->posixErrno, EINVAL) << path.toStdString();
    }
    EXPECT_TRUE(exists(base + QStringLiteral("/outside/item/file")));

    error = files.removeItemWithoutFollowingLinks(base + QStringLiteral("/real/missing"), {});
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->isNoSuchFile());
}

// Fault: only the device number was compared, so a bind mount of a folder
// of the same file system inside the tree was entered and emptied.
TEST_F(FileOperationsTest, ABindMountInsideTheTreeIsLeftWithItsFiles)
{
    const QString outside = scratch() + QStringLiteral("/outside");
    const QStringList kept{outside + QStringLiteral("/a"), outside + QStringLiteral("/sub/b")};
    for (const QString& file : kept)
        Fixture::writeFile(file, 3);
    const struct {
        const char* name;
        std::function<std::optional<FileError>(const QString&)> remove;
    } removals[] = {
        {"removeItem", [](const QString& path) { return FileOperations::standard().removeItem(path); }},
        {"removeItemWithoutFollowingLinks",
         [](const QString& path) { return FileOperations::standard().removeItemWithoutFollowingLinks(path, {}); }},
    };
    for (const auto& r : removals) {
        SCOPED_TRACE(r.name);
        const QString tree = scratch() + QStringLiteral("/tree");
        const QString mountPoint = tree + QStringLiteral("/deep/mounted");
        Fixture::writeFile(tree + QStringLiteral("/deep/own"), 3);
        Fixture::makeDir(mountPoint);

        std::optional<FileError> error;
        bool keptInside = false;
        const bool mounted = withPrivateBindMount(outside, mountPoint, [&] {
            error = r.remove(tree);
            keptInside = exists(mountPoint + QStringLiteral("/sub/b"));
        });
        if (!mounted)
            GTEST_SKIP() << "no private mount namespace here";
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->posixErrno, EXDEV);
        EXPECT_EQ(error->path, mountPoint);
        EXPECT_TRUE(keptInside);
        for (const QString& file : kept)
            EXPECT_TRUE(exists(file)) << file.toStdString();
        EXPECT_FALSE(exists(tree + QStringLiteral("/deep/own"))) << "the rest of the tree goes";
        FileOperations::standard().removeItem(tree);
    }
}

// Fault: the mount was compared only below the entry, so an entry that was
// itself a mount point (a user's network mount, a bind mount) was entered and
// emptied, and only its own folder stayed behind ("busy").
TEST_F(FileOperationsTest, AnEntryThatIsAMountPointIsNeitherEnteredNorRemoved)
{
    const struct {
        const char* label;
        std::function<std::optional<FileError>(const QString&)> remove;
    } removals[] = {
        {"removeItem", [](const QString& path) { return FileOperations::standard().removeItem(path); }},
        {"removeItemWithoutFollowingLinks",
         [](const QString& path) { return FileOperations::standard().removeItemWithoutFollowingLinks(path, {}); }},
        {"removeFileWithoutFollowingLinks",
         [](const QString& path) { return FileOperations::standard().removeFileWithoutFollowingLinks(path, {}); }},
    };
    for (const bool folder : {true, false}) {
        for (const auto& r : removals) {
            SCOPED_TRACE(std::string(r.label) + (folder ? " of a folder" : " of a file"));
            const QString source =
                scratch() + (folder ? QStringLiteral("/elsewhere") : QStringLiteral("/elsewhere.bin"));
            const QString kept = folder ? source + QStringLiteral("/sub/data") : source;
            Fixture::writeFile(kept, 3);
            const QString mountPoint = scratch() + QStringLiteral("/cache/mounted");
            if (folder)
                Fixture::makeDir(mountPoint);
            else
                Fixture::writeFile(mountPoint, 1);

            std::optional<FileError> error;
            bool mountPointStays = false;
            const bool mounted = withPrivateBindMount(source, mountPoint, [&] {
                error = r.remove(mountPoint);
                mountPointStays = exists(mountPoint);
            });
            if (!mounted)
                GTEST_SKIP() << "no private mount namespace here";
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->posixErrno, EXDEV);
            EXPECT_EQ(error->path, mountPoint);
            EXPECT_TRUE(mountPointStays);
            EXPECT_TRUE(exists(kept));
            FileOperations::standard().removeItem(scratch() + QStringLiteral("/cache"));
            FileOperations::standard().removeItem(source);
        }
    }
}

TEST_F(FileOperationsTest, ASingleFileRemovalNeverRemovesAFolder)
{
    const QString base = scratch();
    Fixture::writeFile(base + QStringLiteral("/dir/file"), 4);
    Fixture::writeFile(base + QStringLiteral("/dir/folder/inside"), 4);
    Fixture::writeFile(base + QStringLiteral("/outside/file"), 4);
    Fixture::makeLink(base + QStringLiteral("/outside"), base + QStringLiteral("/via"));
    Fixture::makeLink(base + QStringLiteral("/outside"), base + QStringLiteral("/dir/link"));
    auto& files = FileOperations::standard();

    EXPECT_FALSE(files.removeFileWithoutFollowingLinks(base + QStringLiteral("/dir/file"), {}));
    EXPECT_FALSE(exists(base + QStringLiteral("/dir/file")));
    // A link in the entry's place goes as a link.
    EXPECT_FALSE(files.removeFileWithoutFollowingLinks(base + QStringLiteral("/dir/link"), {}));
    EXPECT_TRUE(exists(base + QStringLiteral("/outside/file")));

    const struct {
        const char* path;
        int err;
    } refused[] = {
        {"/dir/folder", EISDIR},
        {"/via/file", ELOOP},
        {"/dir/../outside/file", EINVAL},
    };
    for (const auto& c : refused) {
        const auto error = files.removeFileWithoutFollowingLinks(base + QString::fromUtf8(c.path), {});
        ASSERT_TRUE(error.has_value()) << c.path;
        EXPECT_EQ(error->posixErrno, c.err) << c.path;
    }
    EXPECT_TRUE(exists(base + QStringLiteral("/dir/folder/inside")));
    EXPECT_TRUE(exists(base + QStringLiteral("/outside/file")));
}

TEST_F(FileOperationsTest, ListingKeepsHiddenNamesAndSkipsUndecodableOnes)
{
    const QString dir = scratch() + QStringLiteral("/list");
    Fixture::writeFile(dir + QStringLiteral("/.DS_Store"), 1);
    Fixture::writeFile(dir + QStringLiteral("/visible"), 1);
    const QByteArray bad = (dir + QStringLiteral("/bad")).toUtf8() + "\xff";
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    QStringList names;
    EXPECT_FALSE(FileOperations::standard().contentsOfDirectory(dir, names));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral(".DS_Store"), QStringLiteral("visible")}));

    const auto error = FileOperations::standard().contentsOfDirectory(dir + QStringLiteral("/nope"), names);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, FileError::readNoSuchFile);
}

TEST_F(FileOperationsTest, MoveNeverReplaces)
{
    Fixture::writeFile(scratch() + QStringLiteral("/a"), QByteArray("a"));
    Fixture::writeFile(scratch() + QStringLiteral("/b"), QByteArray("b"));
    const UniqueFd folder(::open(scratch().toUtf8().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto error = FileOperations::standard().moveItemAt(folder.get(), QStringLiteral("a"), folder.get(),
                                                             QStringLiteral("b"), scratch() + QStringLiteral("/a"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->posixErrno, EEXIST);
    EXPECT_EQ(Fixture::readFile(scratch() + QStringLiteral("/b")), QByteArray("b"));
}

TEST_F(FileOperationsTest, CreateDirectoryAppliesTheModeDespiteTheUmask)
{
    const mode_t old = ::umask(0077);
    const auto error = FileOperations::standard().createDirectory(scratch() + QStringLiteral("/d"), 0755);
    ::umask(old);
    ASSERT_FALSE(error.has_value());
    struct stat st;
    ASSERT_EQ(::stat((scratch() + QStringLiteral("/d")).toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST(FileError, ErrnoMapsToThePlatformForm)
{
    const struct {
        int err;
        FileError::Operation op;
        int code;
        bool permission;
    } cases[] = {
        {EACCES, FileError::Operation::remove, 513, true},
        {EPERM, FileError::Operation::remove, 513, true},
        {EACCES, FileError::Operation::read, 257, true},
        {ENOENT, FileError::Operation::remove, 4, false},
        {ENOENT, FileError::Operation::read, 260, false},
        {EEXIST, FileError::Operation::move, 516, false},
        {EROFS, FileError::Operation::remove, 642, false},
        {EBUSY, FileError::Operation::remove, 512, false},
        {EIO, FileError::Operation::read, 256, false},
    };
    for (const auto& c : cases) {
        const FileError error = FileError::fromErrno(c.err, c.op, QStringLiteral("/x/name"));
        EXPECT_EQ(error.domain, QStringLiteral("NSCocoaErrorDomain"));
        EXPECT_EQ(error.code, c.code) << c.err;
        EXPECT_EQ(error.posixErrno, c.err);
        EXPECT_EQ(error.isPermissionFailure(), c.permission) << c.err;
        EXPECT_TRUE(error.description.contains(QStringLiteral("name")));
    }
    EXPECT_TRUE(FileError::posix(EACCES, {}).isPermissionFailure());
    EXPECT_TRUE(FileError::posix(EPERM, {}).isPermissionFailure());
    EXPECT_FALSE(FileError::posix(ENOENT, {}).isPermissionFailure());
    EXPECT_EQ(FileError::fromErrno(EACCES, FileError::Operation::remove, QStringLiteral("/x/f")).description,
              QStringLiteral("“f” couldn’t be removed because you don’t have permission to access it."));
}

TEST_F(FileOperationsTest, InjectedFaultsReplaceTheRealOperation)
{
    FaultInjectingFileOperations files;
    const QString path = scratch() + QStringLiteral("/locked");
    Fixture::writeFile(path, 1);
    files.failOn(FaultInjectingFileOperations::Op::remove, path, EACCES);
    const auto error = files.removeItem(path);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->isPermissionFailure());
    EXPECT_TRUE(exists(path));
    files.clear();
    EXPECT_FALSE(files.removeItem(path));
    EXPECT_FALSE(exists(path));
}

TEST_F(FileOperationsTest, ReadsTheFirstBytesWithoutWaitingOnAFifo)
{
    const QString base = scratch();
    Fixture::writeFile(base + QStringLiteral("/text"), QByteArray("hello"));
    Fixture::writeFile(base + QStringLiteral("/empty"), QByteArray());
    Fixture::makeDir(base + QStringLiteral("/folder"));
    Fixture::makeLink(base + QStringLiteral("/text"), base + QStringLiteral("/link"));
    ASSERT_EQ(::mkfifo((base + QStringLiteral("/fifo")).toUtf8().constData(), 0600), 0);

    struct Case {
        const char* name;
        qsizetype maxBytes;
        QByteArray data;
        int err;  // 0: no error
    };
    const Case cases[] = {
        {"text", 1, "h", 0},
        {"text", 100, "hello", 0},
        {"empty", 1, "", 0},
        {"link", 2, "he", 0},
        {"fifo", 1, "", 0},
        {"folder", 1, "", EISDIR},
        {"missing", 1, "", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data("stale");
        const auto error = FileOperations::standard().readFirstBytes(base + QLatin1Char('/') + QLatin1String(c.name),
                                                                     c.maxBytes, data);
        EXPECT_EQ(error ? error->posixErrno : 0, c.err);
        EXPECT_EQ(data, c.data);
    }

    FaultInjectingFileOperations files;
    files.failOn(FaultInjectingFileOperations::Op::read, base + QStringLiteral("/text"), EACCES);
    QByteArray data;
    const auto error = files.readFirstBytes(base + QStringLiteral("/text"), 1, data);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->isPermissionFailure());
    EXPECT_EQ(error->code, FileError::readNoPermission);
    EXPECT_TRUE(data.isEmpty());
}

class TrashTest : public FixtureTest {};

TEST_F(TrashTest, MovesIntoAPrivateTrashWithNumberedNamesOnCollision)
{
    const Trash trash(home());
    Fixture::writeFile(scratch() + QStringLiteral("/one/report.pdf"), QByteArray("1"));
    Fixture::writeFile(scratch() + QStringLiteral("/two/report.pdf"), QByteArray("2"));
    Fixture::writeFile(scratch() + QStringLiteral("/three/report.pdf"), QByteArray("3"));

    const auto first = trash.moveToTrash(scratch() + QStringLiteral("/one/report.pdf"));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.trashedPath, home() + QStringLiteral("/.Trash/report.pdf"));
    struct stat st;
    ASSERT_EQ(::stat((home() + QStringLiteral("/.Trash")).toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const auto second = trash.moveToTrash(scratch() + QStringLiteral("/two/report.pdf"));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.trashedPath, home() + QStringLiteral("/.Trash/report 2.pdf"));
    const auto third = trash.moveToTrash(scratch() + QStringLiteral("/three/report.pdf"));
    EXPECT_EQ(third.trashedPath, home() + QStringLiteral("/.Trash/report 3.pdf"));

    EXPECT_EQ(Fixture::readFile(home() + QStringLiteral("/.Trash/report.pdf")), QByteArray("1"));
    EXPECT_EQ(Fixture::readFile(home() + QStringLiteral("/.Trash/report 2.pdf")), QByteArray("2"));
    EXPECT_FALSE(exists(scratch() + QStringLiteral("/one/report.pdf")));
}

TEST_F(TrashTest, MovesALinkAsALinkAndFolders)
{
    const Trash trash(home());
    Fixture::writeFile(scratch() + QStringLiteral("/target"), QByteArray("t"));
    Fixture::makeLink(scratch() + QStringLiteral("/target"), scratch() + QStringLiteral("/link"));
    Fixture::writeFile(scratch() + QStringLiteral("/Foo.app/Contents/x"), 3);
    const auto link = trash.moveToTrash(scratch() + QStringLiteral("/link"));
    ASSERT_TRUE(link.ok());
    EXPECT_TRUE(Fixture::exists(scratch() + QStringLiteral("/target")));
    const auto app = trash.moveToTrash(scratch() + QStringLiteral("/Foo.app"));
    ASSERT_TRUE(app.ok());
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/Foo.app/Contents/x")));
}

TEST_F(TrashTest, RefusesATrashThatIsALinkAndReportsFailures)
{
    Fixture::makeDir(scratch() + QStringLiteral("/elsewhere"));
    Fixture::makeLink(scratch() + QStringLiteral("/elsewhere"), home() + QStringLiteral("/.Trash"));
    Fixture::writeFile(scratch() + QStringLiteral("/f"), 1);
    const auto result = Trash(home()).moveToTrash(scratch() + QStringLiteral("/f"));
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(Fixture::exists(scratch() + QStringLiteral("/f")));

    ::unlink((home() + QStringLiteral("/.Trash")).toUtf8().constData());
    FaultInjectingFileOperations files;
    files.failOn(FaultInjectingFileOperations::Op::move, scratch() + QStringLiteral("/f"), EACCES);
    const auto denied = Trash(home(), files).moveToTrash(scratch() + QStringLiteral("/f"));
    ASSERT_FALSE(denied.ok());
    EXPECT_TRUE(denied.error->isPermissionFailure());
    EXPECT_TRUE(Fixture::exists(scratch() + QStringLiteral("/f")));

    const auto missing = Trash(home()).moveToTrash(scratch() + QStringLiteral("/missing"));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error->isNoSuchFile());
}

TEST_F(TrashTest, MovesRelativeToAnOpenFolderWhateverNowLiesOnItsPath)
{
    const QString held = scratch() + QStringLiteral("/held");
    Fixture::writeFile(held + QStringLiteral("/Backup/a"), QByteArray("held"));
    Fixture::writeFile(home() + QStringLiteral("/.Trash/Backup"), QByteArray("taken"));
    UniqueFd folder(::open(held.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.isOpen());
    // Another folder takes the opened one's place on the path.
    ASSERT_EQ(::rename(held.toUtf8().constData(), (scratch() + QStringLiteral("/moved")).toUtf8().constData()), 0);
    Fixture::writeFile(held + QStringLiteral("/Backup/a"), QByteArray("impostor"));

    const Trash trash(home());
    const auto moved = trash.moveToTrash(folder.get(), QStringLiteral("Backup"), held + QStringLiteral("/Backup"));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.trashedPath, home() + QStringLiteral("/.Trash/Backup 2"));
    EXPECT_EQ(Fixture::readFile(moved.trashedPath + QStringLiteral("/a")), QByteArray("held"));
    EXPECT_EQ(Fixture::readFile(held + QStringLiteral("/Backup/a")), QByteArray("impostor"));

    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b")}) {
        const auto refused = trash.moveToTrash(folder.get(), name, held);
        ASSERT_FALSE(refused.ok()) << name.toStdString();
        EXPECT_EQ(refused.error->posixErrno, EINVAL) << name.toStdString();
    }
    const auto missing = trash.moveToTrash(folder.get(), QStringLiteral("gone"), held + QStringLiteral("/gone"));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error->isNoSuchFile());
}

TEST(Trash, NumberedNames)
{
    EXPECT_EQ(Trash::numberedName(QStringLiteral("report.pdf"), 2), QStringLiteral("report 2.pdf"));
    EXPECT_EQ(Trash::numberedName(QStringLiteral("Foo.app"), 3), QStringLiteral("Foo 3.app"));
    EXPECT_EQ(Trash::numberedName(QStringLiteral("folder"), 2), QStringLiteral("folder 2"));
    EXPECT_EQ(Trash::numberedName(QStringLiteral(".hidden"), 2), QStringLiteral(".hidden 2"));
    EXPECT_EQ(Trash::numberedName(QStringLiteral("a.tar.gz"), 2), QStringLiteral("a.tar 2.gz"));
}
