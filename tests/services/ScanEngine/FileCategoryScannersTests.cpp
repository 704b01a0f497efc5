/*
 * Builds small file trees under a temporary home and system root, runs ScanEngine's file-based
 * category scans over them and compares the items offered with the exact lists expected. A test
 * writes its files first, then dates them, then makes an engine for the chosen home and reads the
 * answer through scanCategory(...).result(). Age rules are tested by handing the engine a clock
 * that runs ahead, because a file's status change time cannot be set back. The helpers at the top
 * make and date files and turn results into lists. The fixture supplies separate preferences for
 * each test, and the parameterized fixture derived from it builds one kind of temporary entry per
 * row.
 */
#include "services/ScanEngine/ScanEngine.h"

#include "logic/scanning/LargeFileSettings.h"
#include "logic/utilities/Logger.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/SystemRoot.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/HoldingProcess.h"
#include "support/PrivateBindMount.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <memory>
#include <stop_token>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Typed as qint64 so that products such as 500 * MiB are worked out in 64 bits and can be compared
// directly with item sizes.
constexpr qint64 MiB = 1024 * 1024;

// "Now" for a scan whose rules look at ages: `hours` ahead of the real time,
// in whole seconds as the dates a test sets. What a test makes has its status
// changed at the real time (no call can set that back), so it is as old as
// the clock is ahead.
QDateTime clockAhead(int hours)
{
    // The hours are widened before they are multiplied: 72 gives 259200 seconds. Dropping the
    // milliseconds matters for cases on a limit, since setModified() writes whole seconds and a
    // file set 24 hours back must be exactly that old.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + qint64(hours) * 3600, Qt::UTC);
}

// A file of `size` bytes that takes no room on disk.
void sparseFile(const QString& path, qint64 size)
{
    // truncate() needs an existing file, so an empty one is written first and then stretched. A
    // failed ASSERT leaves only this helper; the test that called it goes on, already marked as
    // failed.
    Fixture::writeFile(path, QByteArray());
    ASSERT_EQ(::truncate(path.toUtf8().constData(), size), 0) << path.toStdString();
}

// Call this after the entry has its final content: writing a file, or creating something in a
// folder, sets the modification time to the real clock again. The status change time moves to the
// real time here as well.
void setModified(const QString& path, const QDateTime& when)
{
    // The access and the modification time get the same value, with no nanoseconds.
    const struct timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    // Without AT_SYMLINK_NOFOLLOW a path that is a link would have its target dated instead of
    // itself.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

// Answers the space taken on disk, which the scans use for folders, as opposed to the length they
// use for single files. A 1025-byte file on a file system with 4096-byte blocks gives 4096 here.
qint64 allocated(const QString& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.toUtf8().constData(), &st), 0) << path.toStdString();
    // st_blocks counts units of 512 bytes, whatever block size the file system itself uses.
    return qint64(st.st_blocks) * 512;
}

// Keeps the order of the items, because the tests compare whole lists and so check the sorting
// too.
QStringList namesOf(const QList<CleanableItem>& items)
{
    QStringList names;
    for (const CleanableItem& item : items)
        names.append(item.name);
    return names;
}

QStringList pathsOf(const QList<CleanableItem>& items)
{
    QStringList paths;
    for (const CleanableItem& item : items)
        paths.append(item.path);
    return paths;
}

// Added up independently of the engine, so that expectWellFormed() can hold the reported total
// against it. No items give 0.
qint64 sizeOf(const QList<CleanableItem>& items)
{
    qint64 total = 0;
    for (const CleanableItem& item : items)
        total += item.size;
    return total;
}

// Names in a folder's listing order, so that expectations follow the file system.
QStringList listed(const QString& folder)
{
    QStringList names;
    // The call answers an error, so false means that the folder was read.
    EXPECT_FALSE(FileOperations::standard().contentsOfDirectory(folder, names)) << folder.toStdString();
    return names;
}

// Counts over the whole shared log, which may already hold warnings from earlier steps. Callers
// therefore take the count before and after a scan and compare the two.
int warningCount()
{
    // Pending events run first, so that entries which reach the log through this thread's event
    // loop are in the count.
    QCoreApplication::processEvents();
    int count = 0;
    for (const LogEntry& entry : Logger::shared().entries())
        count += entry.level == LogLevel::warning ? 1 : 0;
    return count;
}

class FileCategoryScannersTest : public FixtureTest {
protected:
    void SetUp() override
    {
        // The base must set up first, since the next line already needs the scratch folder.
        FixtureTest::SetUp();
        // A file in the scratch folder keeps one test's settings away from the next and from the
        // user's own.
        preferences_ = std::make_unique<Preferences>(scratch() + "/preferences.json");
    }

    // Valid only once SetUp() has run, as the pointer is empty until then.
    Preferences& preferences() { return *preferences_; }
    // Maps a path such as "/tmp" into the test's system root. A path under /Library, /private or
    // /tmp written without it would name the machine's own folder.
    QString root(const QString& absolute) const { return SystemRoot::resolve(absolute); }
    QString caches() const { return home() + "/Library/Caches"; }
    QString downloads() const { return home() + "/Downloads"; }

    // Checks what holds for a result whatever its items are: the category on the result and on its
    // items, an id, and a total equal to the sum of the sizes. The checks are not fatal, so the
    // test's own comparison still runs and shows the paths.
    void expectWellFormed(const CategoryResult& result, CleaningCategory category)
    {
        EXPECT_EQ(result.category, category);
        EXPECT_FALSE(result.id.isNull());
        EXPECT_EQ(result.totalSize, sizeOf(result.items));
        for (const CleanableItem& item : result.items)
            EXPECT_EQ(item.category, category) << item.path.toStdString();
    }

private:
    std::unique_ptr<Preferences> preferences_;
};

}  // namespace

// ---- system junk ---------------------------------------------------------------

TEST_F(FileCategoryScannersTest, SystemJunkTakesTheSixFoldersInOrderAndKeepsTheTmpPathAsWritten)
{
    ASSERT_EQ(SystemRoot::path(), systemRoot()) << "no test may scan the machine's own /tmp or /var/log";
    Fixture::writeFile(root("/Library/Caches/a-cache"), 2000);
    Fixture::writeFile(root("/Library/Logs/b-log"), 2000);
    Fixture::writeFile(root("/private/var/log/c-log"), 2000);
    Fixture::writeFile(home() + "/Library/Logs/d-log", 2000);
    // Puts the status change of everything made here about three days back, so for the temporary
    // entry only the modification date set below is left to decide.
    const QDateTime now = clockAhead(72);
    Fixture::writeFile(root("/private/tmp/e-temp"), 2000);
    // Two days before the scan's "now", which is more than the one day a temporary entry must have
    // been left alone.
    setModified(root("/private/tmp/e-temp"), now.addDays(-2));
    // "/tmp" and "/private/var/tmp" lead to the same folder: both list it.
    Fixture::makeLink(root("/private/tmp"), root("/tmp"));
    // The one file is thus expected twice, under two paths. Six items of 2000 bytes make a total
    // of 12000, with the shared file counted both times.
    Fixture::makeLink(root("/private/tmp"), root("/private/var/tmp"));
    // Exactly 1024 bytes and missing from the expected list: an item must be larger than that.
    Fixture::writeFile(root("/Library/Caches/tiny"), 1024);

    // The lambda holds a copy of a fixed time, so the ages cannot shift while the scan runs.
    ScanEngine engine(home(), {.clock = [now] { return now; }});
    const CategoryResult result = engine.scanCategory(CleaningCategory::systemJunk).result();
    expectWellFormed(result, CleaningCategory::systemJunk);
    // The order is part of the check: the items come folder by folder, not by size or name.
    EXPECT_EQ(pathsOf(result.items),
              (QStringList{root("/Library/Caches/a-cache"), root("/Library/Logs/b-log"), root("/private/var/log/c-log"),
                           home() + "/Library/Logs/d-log", systemRoot() + "/tmp/e-temp",
                           root("/private/var/tmp/e-temp")}));
    for (const CleanableItem& item : result.items) {
        EXPECT_TRUE(item.isSelected);
        EXPECT_EQ(item.size, 2000);
    }
}

// Fault: a home inside a shared temporary folder (a guest home in "/tmp") was
// one of its stale entries, offered preselected. No scan offers the home or
// a folder above it, whatever place it reads.
TEST_F(FileCategoryScannersTest, NoScanOffersTheHomeOrAFolderAboveIt)
{
    ASSERT_EQ(SystemRoot::path(), systemRoot()) << "no test may scan the machine's own /tmp";
    // This becomes the engine's home, in place of the fixture's home(), and so the home is itself
    // an entry of a temporary folder that gets scanned.
    const QString guest = root("/tmp/guest");
    Fixture::writeFile(guest + "/Documents/notes.txt", 4000);
    // The control: an entry of the same age beside the home that must be offered. Without it a
    // scan that skipped the whole folder would pass.
    Fixture::writeFile(root("/tmp/old-build/x"), 4000);

    // Nothing needs dating here. With the clock three days ahead both the modification and the
    // status change of the new files are already old enough.
    ScanEngine engine(guest, {.clock = [] { return QDateTime::currentDateTimeUtc().addDays(3); }});
    const CategoryResult result = engine.scanCategory(CleaningCategory::systemJunk).result();
    expectWellFormed(result, CleaningCategory::systemJunk);
    EXPECT_EQ(pathsOf(result.items), QStringList{root("/tmp/old-build")});
}

// A shared temporary folder offers only the user's own entries that were left
// alone for more than a day, inside too, that no program can be using and
// that are not the system's own.
namespace {

// Selects what build() makes and how it is dated. Except for the rows that test a name, the kind
// alone decides whether an entry should be offered.
enum class TemporaryEntry {
    otherUsersFile,
    freshFile,           // modified 23 hours ago
    fileOfExactlyADay,   // modified exactly 24 hours ago
    oldFile,
    oldFolder,
    freshFileInOldFolder,  // the folder old, a file inside it written 2 hours ago
    freshStatusChange,     // modified days ago, status changed 12 hours ago
    folderHoldingSocket,
    folderHoldingPipe,
    folderHoldingHiddenSocket,  // in a hidden folder, which the size walk would skip
    socket,
    systemFolder,               // named as one of the system's own, old
    fileHeldOpen,               // by a running process
    fileHeldOpenInFolder,
    folderWorkedIn,             // a running process's working folder is inside it
};

// One row of the table below. The name comes last with a default, so only rows about the naming
// rule have to give one.
struct TemporaryCase {
    const char* label;
    TemporaryEntry entry;
    bool offered;
    // The entry's name, where the rule looks at it.
    const char* name = "entry";

    // GoogleTest finds this through the argument's type and prints the label in place of the
    // struct's raw bytes.
    friend void PrintTo(const TemporaryCase& row, std::ostream* out) { *out << row.label; }
};

// Makes a socket or pipe as a bare directory entry. No process listens on it or has it open, so a
// scan can know it only by its file type.
void makeNode(const QString& path, mode_t type)
{
    Fixture::makeDir(Paths::deletingLastComponent(path));
    ASSERT_EQ(::mknod(path.toUtf8().constData(), type | 0600, 0), 0) << path.toStdString();
}

// Takes the trees and checks from the base fixture and the row from GoogleTest's parameter
// interface. SetUp() must fix the clock before build() runs, because the dates are counted back
// from now().
class SharedTemporaryFolderTest : public FileCategoryScannersTest,
                                  public ::testing::WithParamInterface<TemporaryCase> {
protected:
    void SetUp() override
    {
        FileCategoryScannersTest::SetUp();
        // The scan's "now": three days ahead, so that what the test makes was
        // changed three days before it, or half a day for a fresh status change.
        now_ = clockAhead(GetParam().entry == TemporaryEntry::freshStatusChange ? 12 : 72);
    }

    const QDateTime& now() const { return now_; }

    // Builds the case's entry `name` in `folder`, dates the entry itself and
    // what lies inside it, and answers what a process must hold open (or
    // work in) for the case.
    QString build(const QString& folder, TemporaryEntry kind, const QString& name)
    {
        const QString entry = folder + "/" + name;
        // Old by default, so a case that needs a fresh date has to say so. The value is applied to
        // the entry itself after the switch.
        QDateTime modified = now().addDays(-3);
        QString held;
        switch (kind) {
        case TemporaryEntry::otherUsersFile:
            Fixture::writeFile(entry, 4000);
            // Only root may give a file away, which is why the test skips this row before building
            // when it runs as another user.
            EXPECT_EQ(::chown(entry.toUtf8().constData(), 65534, 65534), 0);
            break;
        case TemporaryEntry::freshFile:
            Fixture::writeFile(entry, 4000);
            // One hour short of a day. The status change is three days old under this clock, so
            // the modification date alone makes the entry fresh.
            modified = now().addSecs(-23 * 3600);
            break;
        case TemporaryEntry::fileOfExactlyADay:
            Fixture::writeFile(entry, 4000);
            // On the limit itself, 86400 seconds. The row expects no offer, so the rule is "more
            // than a day", not "a day or more".
            modified = now().addSecs(-24 * 3600);
            break;
        // These three make the same old file. What sets them apart lies outside it: the clock
        // chosen in SetUp(), or a process that holds the file open.
        case TemporaryEntry::oldFile:
        case TemporaryEntry::freshStatusChange:
        case TemporaryEntry::fileHeldOpen:
            Fixture::writeFile(entry, 4000);
            held = kind == TemporaryEntry::fileHeldOpen ? entry : QString();
            break;
        case TemporaryEntry::oldFolder:
        case TemporaryEntry::systemFolder:
        case TemporaryEntry::fileHeldOpenInFolder:
        case TemporaryEntry::folderWorkedIn:
            // Two levels deep, so the rules about age and use must look below the entry's direct
            // children.
            Fixture::writeFile(entry + "/work/data", 4000);
            setModified(entry + "/work/data", modified);
            setModified(entry + "/work", modified);
            if (kind == TemporaryEntry::fileHeldOpenInFolder)
                held = entry + "/work/data";
            if (kind == TemporaryEntry::folderWorkedIn)
                held = entry + "/work";
            break;
        case TemporaryEntry::freshFileInOldFolder:
            Fixture::writeFile(entry + "/work/data", 4000);
            // The entry and its subfolder keep old dates, so only a look at the file itself shows
            // that the folder is still in use.
            setModified(entry + "/work/data", now().addSecs(-2 * 3600));
            setModified(entry + "/work", modified);
            break;
        case TemporaryEntry::folderHoldingSocket:
            Fixture::writeFile(entry + "/data", 4000);
            // Everything in the folder is about three days old for the scan, so the socket is the
            // one thing that keeps it from being offered.
            makeNode(entry + "/session/agent.sock", S_IFSOCK);
            break;
        case TemporaryEntry::folderHoldingPipe:
            Fixture::writeFile(entry + "/data", 4000);
            makeNode(entry + "/fifo", S_IFIFO);
            break;
        case TemporaryEntry::folderHoldingHiddenSocket:
            Fixture::writeFile(entry + "/data", 4000);
            makeNode(entry + "/.run/control", S_IFSOCK);
            break;
        case TemporaryEntry::socket:
            makeNode(entry, S_IFSOCK);
            break;
        }
        // Comes last because creating the contents renewed the folder's own date. Done earlier,
        // that date would be the real time and not the one the case asks for.
        setModified(entry, modified);
        // Empty when no process is needed, and the caller then starts none.
        return held;
    }

private:
    QDateTime now_;
};

}  // namespace

TEST_P(SharedTemporaryFolderTest, OffersOnlyTheUsersOwnOldEntriesThatNoProgramUses)
{
    const TemporaryCase& row = GetParam();
    if (row.entry == TemporaryEntry::otherUsersFile && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_EQ(SystemRoot::path(), systemRoot());
    const QString name = QString::fromUtf8(row.name);
    QStringList held;
    // Here the two places are real, separate folders, not links to one, so an entry is built in
    // each and a row that is offered adds two items.
    for (const char* folder : {"/tmp", "/private/var/tmp"}) {
        if (const QString path = build(root(folder), row.entry, name); !path.isEmpty())
            held.append(path);
    }
    // Elsewhere in System Junk a fresh entry is offered as before.
    build(root("/Library/Caches"), TemporaryEntry::freshFile, name);

    // A process of the test's own, one per entry and the only ones in the
    // system root's process table, holds the file open or works in the folder.
    std::vector<std::unique_ptr<HoldingProcess>> holders;
    // Runs twice for the rows about a running process and not at all for the others.
    for (const QString& path : held) {
        // The first argument lists files to hold open, the second is the folder to work in. A row
        // uses one or the other, so each way of being in use is tested alone.
        holders.push_back(row.entry == TemporaryEntry::folderWorkedIn
                              ? std::make_unique<HoldingProcess>(QStringList{}, path)
                              : std::make_unique<HoldingProcess>(QStringList{path}));
        // A process that failed to start would leave the entry unused, and the row would then fail
        // for the wrong reason.
        ASSERT_TRUE(holders.back()->ok());
        holders.back()->showIn(systemRoot());
    }

    const QDateTime scanNow = now();
    ScanEngine engine(home(), {.clock = [scanNow] { return scanNow; }});
    const CategoryResult result = engine.scanCategory(CleaningCategory::systemJunk).result();
    expectWellFormed(result, CleaningCategory::systemJunk);
    // The fresh cache entry is expected in every row, even under a name that is refused in a
    // temporary folder. It also shows that the scan ran when nothing else is offered.
    QStringList expected{root("/Library/Caches/") + name};
    if (row.offered)
        expected += QStringList{root("/tmp/") + name, root("/private/var/tmp/") + name};
    EXPECT_EQ(pathsOf(result.items), expected);
}

// The labels become part of the test names, so they must be unique and free of spaces and
// punctuation. The rows for system folders and locks build ordinary old files and folders, so only
// the name can rule them out. ".X0-lock" is refused while ".Xauthority-lock" is offered, which
// shows that a match on the start and end of the name alone would be too wide.
INSTANTIATE_TEST_SUITE_P(
    Entries, SharedTemporaryFolderTest,
    ::testing::Values(TemporaryCase{"OtherUsersFile", TemporaryEntry::otherUsersFile, false},
                      TemporaryCase{"FreshFile", TemporaryEntry::freshFile, false},
                      TemporaryCase{"FileOfExactlyADay", TemporaryEntry::fileOfExactlyADay, false},
                      TemporaryCase{"OldFile", TemporaryEntry::oldFile, true},
                      TemporaryCase{"OldFolder", TemporaryEntry::oldFolder, true},
                      TemporaryCase{"FreshFileInOldFolder", TemporaryEntry::freshFileInOldFolder, false},
                      TemporaryCase{"FreshStatusChange", TemporaryEntry::freshStatusChange, false},
                      TemporaryCase{"FolderHoldingSocket", TemporaryEntry::folderHoldingSocket, false},
                      TemporaryCase{"FolderHoldingPipe", TemporaryEntry::folderHoldingPipe, false},
                      TemporaryCase{"FolderHoldingHiddenSocket", TemporaryEntry::folderHoldingHiddenSocket, false},
                      TemporaryCase{"Socket", TemporaryEntry::socket, false},
                      TemporaryCase{"SystemdPrivateFolder", TemporaryEntry::systemFolder, false,
                                    "systemd-private-5f1e8c-colord.service-Qa3xYz"},
                      TemporaryCase{"X11SocketFolder", TemporaryEntry::systemFolder, false, ".X11-unix"},
                      TemporaryCase{"ICESocketFolder", TemporaryEntry::systemFolder, false, ".ICE-unix"},
                      TemporaryCase{"DisplayLock", TemporaryEntry::oldFile, false, ".X0-lock"},
                      TemporaryCase{"NameLikeADisplayLock", TemporaryEntry::oldFile, true, ".Xauthority-lock"},
                      TemporaryCase{"FileHeldOpen", TemporaryEntry::fileHeldOpen, false},
                      TemporaryCase{"FileHeldOpenInFolder", TemporaryEntry::fileHeldOpenInFolder, false},
                      TemporaryCase{"FolderWorkedIn", TemporaryEntry::folderWorkedIn, false}),
    [](const ::testing::TestParamInfo<TemporaryCase>& info) { return std::string(info.param.label); });

// Fault: an item that was itself a mount point (a network or bind mount in
// a cache folder or in "/tmp") was offered, measured with the mounted file
// system's size, and cleaning then deleted what was mounted there.
TEST_F(FileCategoryScannersTest, AMountPointIsNeverAnItem)
{
    const QDateTime now = clockAhead(72);
    // Each row covers a different way in: the entries of a cache folder, the entries of a
    // temporary folder with its extra rules, and a path that the AI table names directly.
    const struct {
        const char* label;
        CleaningCategory category;
        QString mountPoint;
        QString beside;  // an ordinary item next to it
    } rows[] = {
        {"cache", CleaningCategory::userCache, caches() + "/mounted", caches() + "/plain"},
        {"tmp", CleaningCategory::systemJunk, root("/tmp/mounted"), root("/tmp/plain")},
        {"fixed-place", CleaningCategory::aiApps, home() + "/.ollama/logs", home() + "/.lmstudio/server-logs"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const QString source = scratch() + "/remote-" + row.label;
        Fixture::writeFile(source + "/big", 8000);
        // What lies below the mount point: the walk threads, which do not
        // share the test's mount namespace, would measure this instead.
        Fixture::writeFile(row.mountPoint + "/below", 4000);
        Fixture::writeFile(row.beside + "/data", 4000);
        // The source is dated as well because, once mounted, its top folder is what appears at the
        // mount point. An entry that looked fresh could be left out for its age and prove nothing
        // about mounts.
        for (const QString& path : {source, row.mountPoint, row.beside})
            setModified(path, now.addDays(-3));

        QStringList offered;
        // The engine is made inside, so that its thread shares the namespace.
        if (!withPrivateBindMount(source, row.mountPoint, [&] {
                ScanEngine engine(home(), {.clock = [now] { return now; }});
                // Only the paths are carried out of the lambda. The scan has to finish inside it,
                // while the mount is still in place.
                offered = pathsOf(engine.scanCategory(row.category).result().items);
            }))
            GTEST_SKIP() << "no private mount namespace here";
        // Checked first because an empty list would satisfy the next check too. The neighbour
        // proves that the place was really read.
        EXPECT_TRUE(offered.contains(row.beside)) << offered.join(", ").toStdString();
        EXPECT_FALSE(offered.contains(row.mountPoint));
    }
}

// ---- user cache ----------------------------------------------------------------

TEST_F(FileCategoryScannersTest, UserCacheLeavesOutOtherCategoriesCachesAndListsPipOnce)
{
    // Caches that this category must leave out although they lie in the folder it lists. They are
    // as large as the accepted ones, so size cannot be the reason.
    for (const char* name : {"Homebrew", "com.electron.ollama", "ollama", "npm", "Yarn", "dev.kdrag0n.MacVirt",
                             "CloudKit", "com.apple.bird"})
        Fixture::writeFile(caches() + "/" + name + "/data", 8000);
    Fixture::writeFile(caches() + "/com.example.app/data", 8000);
    Fixture::writeFile(caches() + "/pip/wheels/w", 8000);
    Fixture::writeFile(home() + "/.cache/pip/http/h", 8000);
    // 2 MiB because a sandbox cache counts only above 1 MiB, unlike the 8000 bytes that are enough
    // elsewhere in this test.
    Fixture::writeFile(home() + "/Library/Containers/com.example.sandboxed/Data/Library/Caches/blob", 2 * MiB);
    Fixture::writeFile(home() + "/Library/HTTPStorages/com.example.app/store", 8000);

    ScanEngine engine(home());
    const CategoryResult result = engine.scanCategory(CleaningCategory::userCache).result();
    expectWellFormed(result, CleaningCategory::userCache);

    QStringList cachesPart;
    // Walks the folder as the file system lists it, since the scan keeps that order and it differs
    // between file systems.
    for (const QString& name : listed(caches())) {
        if (QStringList{"com.example.app", "pip"}.contains(name))
            cachesPart.append(caches() + "/" + name);
    }
    const QStringList expected =
        cachesPart + QStringList{home() + "/.cache/pip",
                                 home() + "/Library/Containers/com.example.sandboxed/Data/Library/Caches",
                                 home() + "/Library/HTTPStorages/com.example.app"};
    EXPECT_EQ(pathsOf(result.items), expected);
    EXPECT_EQ(namesOf(result.items).count("pip"), 2) << "the two pip caches are different folders";
    EXPECT_EQ(namesOf(result.items).count("com.example.sandboxed (sandbox cache)"), 1);
    for (const CleanableItem& item : result.items) {
        // Entries of HTTPStorages are offered but not ticked, while the caches are.
        const bool httpStorage = item.path.startsWith(home() + "/Library/HTTPStorages/");
        EXPECT_EQ(item.isSelected, !httpStorage) << item.path.toStdString();
        EXPECT_TRUE(item.lastModified.has_value());
    }
}

TEST_F(FileCategoryScannersTest, SandboxCachesNeedMoreThanOneMebibyteAndNoLinkOnTheirWay)
{
    const QString containers = home() + "/Library/Containers";
    // A folder whose files take exactly 1 MiB.
    Fixture::writeFile(containers + "/exact-folder/Data/Library/Caches/blob", MiB);
    // Folders are measured by allocated space. Unless the 1 MiB file takes exactly 2048 blocks of
    // 512 bytes, the folder would not sit on the limit and the case would test something else.
    ASSERT_EQ(allocated(containers + "/exact-folder/Data/Library/Caches/blob"), MiB) << "file system allocates oddly";
    // A cache that is a single file is measured by its length.
    Fixture::writeFile(containers + "/exact-file/Data/Library/Caches", MiB);
    // One byte over, 1048577, and so the smallest single-file cache that is accepted.
    Fixture::writeFile(containers + "/one-more/Data/Library/Caches", MiB + 1);
    // Links anywhere on the way: the data folder, the container, the cache itself.
    Fixture::writeFile(scratch() + "/real/Data/Library/Caches/blob", 2 * MiB);
    // The target holds 2 MiB, enough to be offered if any of the three links were followed.
    Fixture::makeLink(scratch() + "/real/Data", containers + "/linked-data/Data");
    Fixture::makeLink(scratch() + "/real", containers + "/linked-container");
    Fixture::makeLink(scratch() + "/real/Data/Library/Caches", containers + "/linked-cache/Data/Library/Caches");
    // A name that is not valid UTF-8 cannot be addressed and is passed over.
    Fixture::writeFile(scratch() + "/bad/Data/Library/Caches/blob", 2 * MiB);
    // Built under a plain name and then moved with raw bytes, because a QString cannot carry the
    // byte 0xff to the file system unchanged.
    ASSERT_EQ(::rename((scratch() + "/bad").toUtf8().constData(), (containers.toUtf8() + "/bad-\xff").constData()), 0);
    // Group containers keep their caches one level higher.
    Fixture::writeFile(home() + "/Library/Group Containers/group.example/Library/Caches/blob", 2 * MiB);

    ScanEngine engine(home());
    const CategoryResult result = engine.scanCategory(CleaningCategory::userCache).result();
    expectWellFormed(result, CleaningCategory::userCache);
    // Containers come before group containers. The other entries are missing for size, for a link
    // or for their name.
    EXPECT_EQ(namesOf(result.items), (QStringList{"one-more (sandbox cache)", "group.example (sandbox cache)"}));
    EXPECT_EQ(pathsOf(result.items),
              (QStringList{containers + "/one-more/Data/Library/Caches",
                           home() + "/Library/Group Containers/group.example/Library/Caches"}));
    EXPECT_EQ(result.items.value(0).size, MiB + 1);
}

TEST_F(FileCategoryScannersTest, UnreadableFoldersContributeNothingAndOnlyListingsOfScannedFoldersWarn)
{
    Fixture::writeFile(caches() + "/com.example.app/data", 8000);
    Fixture::writeFile(home() + "/Library/Containers/com.example.sandboxed/Data/Library/Caches/blob", 2 * MiB);
    Fixture::writeFile(home() + "/Library/HTTPStorages/com.example.app/store", 8000);
    Fixture::writeFile(home() + "/.Trash/old", 8000);
    // Declared before the engine, which is given only a pointer to it, so that it is destroyed
    // after the engine.
    FaultInjectingFileOperations files;
    ScanEngine engine(home(), {.files = &files});

    // The container listing fails silently; the other steps go on.
    files.failOn(FaultInjectingFileOperations::Op::list, home() + "/Library/Containers", EACCES);
    int before = warningCount();
    // The same name twice is right: one item is the cache folder, the other the HTTPStorages
    // entry. The sandbox cache between them is gone.
    EXPECT_EQ(namesOf(engine.scanCategory(CleaningCategory::userCache).result().items),
              (QStringList{"com.example.app", "com.example.app"}));
    EXPECT_EQ(warningCount(), before);

    // A scanned folder whose listing fails is one warning and no items.
    files.failOn(FaultInjectingFileOperations::Op::list, caches(), EIO);
    before = warningCount();
    const CategoryResult partial = engine.scanCategory(CleaningCategory::userCache).result();
    // The container failure set earlier is still in force, so neither caches nor sandbox items
    // appear. The count still rises by just one, for the caches folder.
    EXPECT_EQ(pathsOf(partial.items), QStringList{home() + "/Library/HTTPStorages/com.example.app"});
    EXPECT_EQ(warningCount(), before + 1);

    files.failOn(FaultInjectingFileOperations::Op::list, home() + "/.Trash", EACCES);
    const CategoryResult trash = engine.scanCategory(CleaningCategory::trashBins).result();
    EXPECT_TRUE(trash.items.isEmpty());
    EXPECT_EQ(trash.totalSize, 0);
    // Covers the three scans above, including the steps that ran after a failure.
    EXPECT_EQ(files.removed(), QStringList()) << "a scan never removes anything";
}

// ---- AI apps -------------------------------------------------------------------

TEST_F(FileCategoryScannersTest, AIAppsApplyEachTargetsMinimumAndOrderBySizeThenTable)
{
    Fixture::writeFile(home() + "/.ollama/logs", 1024);                   // not above 1024
    Fixture::writeFile(home() + "/.lmstudio/server-logs", 1025);          // just above
    Fixture::writeFile(home() + "/.ollama/history", 1);                   // optional: any size above 0
    Fixture::makeDir(home() + "/.lmstudio/conversations");                // optional but empty
    Fixture::writeFile(caches() + "/ollama", 5000);                       // equal sizes keep
    Fixture::writeFile(home() + "/Library/WebKit/com.electron.ollama", 5000);  // the table order
    Fixture::writeFile(home() + "/Library/Saved Application State/com.electron.ollama.savedState/data", 20000);

    ScanEngine engine(home());
    QStringList reported;
    // The callback records the paths the scan reports. The list is read only after result() has
    // answered.
    const CategoryResult result =
        engine.scanCategory(CleaningCategory::aiApps, [&](const QString& path) { reported.append(path); }).result();
    expectWellFormed(result, CleaningCategory::aiApps);
    // Largest first. The two files of 5000 bytes tie and keep the table's order, and the 1024-byte
    // log and the empty folder are absent.
    EXPECT_EQ(namesOf(result.items), (QStringList{"Ollama Saved State", "Ollama Cache", "Ollama WebKit Data",
                                                  "LM Studio Server Logs", "Ollama CLI Prompt History (Optional)"}));
    const QList<bool> selected{true, true, true, true, false};
    // value() answers false past the end of the list, so an extra item cannot read out of bounds
    // here.
    for (qsizetype i = 0; i < result.items.size(); ++i)
        EXPECT_EQ(result.items[i].isSelected, selected.value(i)) << result.items[i].name.toStdString();
    // A folder counts with the space its files take, for example 20480 for 20000 bytes in
    // 4096-byte blocks, while the single history file below counts with its length of 1.
    EXPECT_EQ(result.items.constFirst().size,
              allocated(home() + "/Library/Saved Application State/com.electron.ollama.savedState/data"));
    EXPECT_EQ(result.items.constLast().path, home() + "/.ollama/history");
    EXPECT_EQ(result.items.constLast().size, 1);
    // A new engine's first report passes at once: the first target.
    EXPECT_EQ(reported.value(0), home() + "/.ollama/logs");
}

// ---- mail and Trash ------------------------------------------------------------

TEST_F(FileCategoryScannersTest, MailAttachmentsAndTrashListTheirFolders)
{
    Fixture::writeFile(home() + "/Library/Mail Downloads/a.pdf", 3000);
    Fixture::writeFile(home() + "/Library/Containers/com.apple.mail/Data/Library/Mail Downloads/b.zip", 4000);
    Fixture::writeFile(home() + "/.Trash/old.dmg", 5000);
    Fixture::writeFile(home() + "/.Trash/folder/inside", 6000);
    Fixture::writeFile(home() + "/.Trash/.DS_Store", 6148);
    Fixture::writeFile(home() + "/.Trash/empty", 0);

    ScanEngine engine(home());
    const CategoryResult mail = engine.scanCategory(CleaningCategory::mailAttachments).result();
    expectWellFormed(mail, CleaningCategory::mailAttachments);
    EXPECT_EQ(namesOf(mail.items), (QStringList{"a.pdf", "b.zip"}));

    const CategoryResult trash = engine.scanCategory(CleaningCategory::trashBins).result();
    expectWellFormed(trash, CleaningCategory::trashBins);
    QStringList expected;
    // Of the Trash's entries only the one of zero bytes is left out. The hidden ".DS_Store" stays
    // in the expected list, so this scan does not skip hidden names.
    for (const QString& name : listed(home() + "/.Trash")) {
        if (name != QLatin1String("empty"))
            expected.append(name);
    }
    EXPECT_EQ(namesOf(trash.items), expected);
    for (const CleanableItem& item : mail.items + trash.items)
        EXPECT_TRUE(item.isSelected);
}

// ---- large and old files -------------------------------------------------------

TEST_F(FileCategoryScannersTest, LargeFilesBySizeOrAgeLargestFirstNeverPreselected)
{
    // The real time will do here because the engine gets no clock of its own and modification
    // dates can be set back freely.
    const QDateTime now = QDateTime::currentDateTime();
    sparseFile(downloads() + "/big.iso", 150 * MiB);
    setModified(downloads() + "/big.iso", now);
    sparseFile(downloads() + "/old.mov", 20 * MiB);
    // 20 MiB is too small to count by size, so age alone brings this file in. "recent.mov" has the
    // same size and shows that without age it stays out.
    setModified(downloads() + "/old.mov", now.addMonths(-13));
    sparseFile(downloads() + "/recent.mov", 20 * MiB);
    setModified(downloads() + "/recent.mov", now.addDays(-7));
    sparseFile(downloads() + "/small-old.txt", 5 * MiB);
    // Five years old and still not listed: age helps only above a minimum size, which lies
    // somewhere between these 5 MiB and the 20 MiB of "old.mov".
    setModified(downloads() + "/small-old.txt", now.addYears(-5));
    // Ties keep the walk order: Downloads, Documents, Desktop.
    sparseFile(home() + "/Desktop/tie-desktop", 120 * MiB);
    sparseFile(home() + "/Documents/deep/tie-documents", 120 * MiB);
    sparseFile(downloads() + "/tie-downloads", 120 * MiB);
    // Never listed: inside packages, hidden, through links, outside the three roots.
    sparseFile(downloads() + "/Tool.app/Contents/Resources/huge.bin", 500 * MiB);
    sparseFile(home() + "/Documents/Library.bundle/huge.bin", 500 * MiB);
    sparseFile(downloads() + "/.hidden-big", 150 * MiB);
    sparseFile(home() + "/Documents/.hidden-folder/big", 150 * MiB);
    sparseFile(scratch() + "/elsewhere/big", 150 * MiB);
    Fixture::makeLink(scratch() + "/elsewhere", downloads() + "/linked-folder");
    Fixture::makeLink(scratch() + "/elsewhere/big", downloads() + "/linked-file");
    sparseFile(home() + "/Movies/big", 150 * MiB);

    ScanEngine engine(home(), {.preferences = &preferences()});
    const CategoryResult result = engine.scanCategory(CleaningCategory::largeFiles).result();
    expectWellFormed(result, CleaningCategory::largeFiles);
    EXPECT_EQ(pathsOf(result.items),
              (QStringList{downloads() + "/big.iso", downloads() + "/tie-downloads",
                           home() + "/Documents/deep/tie-documents", home() + "/Desktop/tie-desktop",
                           downloads() + "/old.mov"}));
    EXPECT_EQ(namesOf(result.items).constFirst(), QStringLiteral("big.iso"));
    EXPECT_EQ(result.items.constFirst().size, 150 * MiB) << "the length, not the space taken";
    // Compared in seconds because setModified() dropped the milliseconds that `now` still has.
    EXPECT_EQ(result.items.constLast().lastModified.value_or(QDateTime()).toSecsSinceEpoch(),
              now.addMonths(-13).toSecsSinceEpoch());
    for (const CleanableItem& item : result.items)
        EXPECT_FALSE(item.isSelected);
}

TEST_F(FileCategoryScannersTest, LargeFilesHonourTheHiddenSwitchAndExcludedFolders)
{
    sparseFile(downloads() + "/.hidden-big", 150 * MiB);
    sparseFile(home() + "/Documents/.hidden-folder/big", 150 * MiB);
    sparseFile(downloads() + "/Tool.app/Contents/huge.bin", 500 * MiB);
    sparseFile(downloads() + "/Keep/big", 150 * MiB);
    sparseFile(downloads() + "/Keep/sub/big", 150 * MiB);
    // "Keeper" begins with the excluded name but is another folder, so comparing bare path
    // prefixes would wrongly drop it. The "Keep" on the Desktop shows that the whole path counts,
    // not the name.
    sparseFile(downloads() + "/Keeper/big", 150 * MiB);
    sparseFile(home() + "/Desktop/Keep/big", 150 * MiB);

    preferences().setBool(LargeFileSettings::skipHiddenFilesKey, false);
    // Written with "~" and a trailing slash, so both must be resolved before the folder can match.
    // Its subfolder "sub" is excluded along with it.
    preferences().setStringList(LargeFileSettings::excludedFoldersKey, {"~/Downloads/Keep/", ""});
    ScanEngine engine(home(), {.preferences = &preferences()});
    QStringList paths = pathsOf(engine.scanCategory(CleaningCategory::largeFiles).result().items);
    // The sizes are equal, so the scan would answer in walk order. Sorting keeps this test
    // independent of that.
    paths.sort();
    // The package "Tool.app" is still absent: showing hidden files does not open packages.
    EXPECT_EQ(paths, (QStringList{home() + "/Desktop/Keep/big", home() + "/Documents/.hidden-folder/big",
                                  downloads() + "/.hidden-big", downloads() + "/Keeper/big"}));

    // A switch stored as another type counts as on.
    preferences().setInteger(LargeFileSettings::skipHiddenFilesKey, 0);
    // The same engine is used again, so the setting must be read at the scan and not when the
    // engine was made.
    paths = pathsOf(engine.scanCategory(CleaningCategory::largeFiles).result().items);
    paths.sort();
    EXPECT_EQ(paths, (QStringList{home() + "/Desktop/Keep/big", downloads() + "/Keeper/big"}));
}

TEST_F(FileCategoryScannersTest, LargeFilesReadTheThresholdAndAgeAtEveryScan)
{
    const QDateTime now = QDateTime::currentDateTime();
    sparseFile(downloads() + "/two-mib", 2 * MiB);
    sparseFile(downloads() + "/sixty-mib", 60 * MiB);
    sparseFile(downloads() + "/old-twenty", 20 * MiB);
    setModified(downloads() + "/old-twenty", now.addMonths(-3));
    ScanEngine engine(home(), {.preferences = &preferences()});
    // One engine serves all the calls, so a changed answer can only come from a setting read anew.
    // The names are sorted to leave order out of it.
    const auto found = [&] {
        QStringList names = namesOf(engine.scanCategory(CleaningCategory::largeFiles).result().items);
        names.sort();
        return names;
    };

    // With nothing stored, 60 MiB is below the default size and three months is below the default
    // age.
    EXPECT_EQ(found(), QStringList());
    preferences().setInteger(LargeFileSettings::thresholdKey, 50);
    // The threshold is in MiB: 60 is above 50, while the 20 MiB file is still neither large nor
    // old enough.
    EXPECT_EQ(found(), QStringList{"sixty-mib"});
    preferences().setInteger(LargeFileSettings::thresholdKey, 0);
    EXPECT_EQ(found(), (QStringList{"old-twenty", "sixty-mib", "two-mib"}));
    // Turned into bytes in 64 bits, this value times 1048576 would wrap round to -1048576, and
    // every file would be larger than that.
    preferences().setInteger(LargeFileSettings::thresholdKey, std::numeric_limits<qint64>::max());
    EXPECT_EQ(found(), QStringList()) << "a huge threshold must not overflow into a small one";
    preferences().setString(LargeFileSettings::thresholdKey, QStringLiteral("1"));
    preferences().setInteger(LargeFileSettings::oldFileMonthsKey, 2);
    // The text "1" is not taken as a threshold, or the files of 2 and 60 MiB would be listed too.
    // The age of two months is accepted and brings in the file that is three months old.
    EXPECT_EQ(found(), QStringList{"old-twenty"});
    preferences().setDouble(LargeFileSettings::oldFileMonthsKey, 2.0);
    // A double is not accepted for the months even when it is a whole number, so the default age
    // applies again and the list is empty.
    EXPECT_EQ(found(), QStringList());
}

TEST_F(FileCategoryScannersTest, LargeFilesPassOverNamesThatAreNotText)
{
    sparseFile(downloads() + "/good", 150 * MiB);
    Fixture::makeDir(downloads());
    // Raw bytes and system calls are used from here on, since a QString cannot hold the byte 0xfe
    // as a file name needs it.
    const QByteArray folder = downloads().toUtf8() + "/bad-\xfe";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    // The file's own name is plain and only its folder's is not, so the walk must pass over the
    // whole folder. The second file has the bad byte in its own name.
    const int inside = ::open((folder + "/big").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(inside, 0);
    ASSERT_EQ(::ftruncate(inside, 150 * MiB), 0);
    ::close(inside);
    const int file = ::open((downloads().toUtf8() + "/big-\xfe").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, 150 * MiB), 0);
    ::close(file);

    ScanEngine engine(home(), {.preferences = &preferences()});
    // All three files have the same size, so only the names can explain the two that are missing.
    EXPECT_EQ(pathsOf(engine.scanCategory(CleaningCategory::largeFiles).result().items),
              QStringList{downloads() + "/good"});
}

TEST_F(FileCategoryScannersTest, CancelledLargeFileScanAnswersANormalResult)
{
    // Large enough to be listed by default, so an empty answer can only come from the stop
    // request.
    sparseFile(downloads() + "/big", 150 * MiB);
    ScanEngine engine(home(), {.preferences = &preferences()});
    std::stop_source stop;
    // Requested before the scan begins, so the outcome does not depend on how far a running scan
    // has got.
    stop.request_stop();
    const CategoryResult result = engine.scanCategory(CleaningCategory::largeFiles, {}, stop.get_token()).result();
    // A cancelled scan still answers a result with its category filled in, so callers can read it
    // as usual.
    EXPECT_EQ(result.category, CleaningCategory::largeFiles);
    EXPECT_TRUE(result.items.isEmpty());
}
