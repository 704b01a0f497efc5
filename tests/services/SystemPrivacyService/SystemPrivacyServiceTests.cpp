/*
 * Exercises a service that finds traces of user activity and clears them, against files written
 * under the fixture's home, scratch folder and system root. A test lays out files, sets the
 * fixture's fields (faults, exclusions, cache folder, time-out), then scans or clears; both
 * helpers build a fresh service from those fields, so the fields must be set before the call.
 * Items to clear come from an earlier scan or are made by hand, which lets a test give them a size
 * or path that the disk does not bear out. The outcome sorts their ids into cleared, failed and
 * protected and counts the freed bytes. Log captures open just before a clear, so they hold that
 * clear's lines and not a scan's.
 */
#include "services/SystemPrivacyService/SystemPrivacyService.h"

#include "platform/Clipboard.h"
#include "platform/SystemRoot.h"
#include "support/DesktopHome.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Kind = SystemPrivacyItem::Kind;

// Space a file takes on disk rather than its length, the measure the service's sizes are compared
// with. The link itself is measured if the path is a symbolic link.
qint64 allocated(const QString& path)
{
    struct stat st;
    // -1 cannot equal a real size, so a comparison with a file that is not there fails instead of
    // matching 0.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // st_blocks counts units of 512 bytes whatever the file system's block size. With 4096-byte
    // blocks, a file of 40,000 bytes takes 10 of them: st_blocks is 80 and the result 40,960.
    return qint64(st.st_blocks) * 512;
}

// Takes the place of the system clipboard, so a clear is counted and the user's clipboard keeps
// its content. The count is atomic because the service answers through a future and may call from
// another thread than the test's.
class CountingClipboard : public Clipboard {
public:
    void clear() override { ++clears; }
    std::atomic<int> clears{0};
};

// Raw names in list order, so that a single comparison checks which kinds are present, their order
// and that none comes twice.
QStringList kinds(const QList<SystemPrivacyItem>& items)
{
    QStringList out;
    for (const SystemPrivacyItem& item : items)
        out.append(SystemPrivacyKinds::rawValue(item.kind));
    return out;
}

class SystemPrivacyServiceTest : public FixtureTest {
protected:
    QString path(const QString& relative) const { return home() + QLatin1Char('/') + relative; }
    QString qlmanage() const { return SystemRoot::resolve(QStringLiteral("/usr/bin/qlmanage")); }
    QString cacheFolder() const { return scratch() + QStringLiteral("/user-cache"); }
    QString thumbnails() const { return cacheFolder() + QStringLiteral("/com.apple.QuickLook.thumbnailcache"); }

    // The service gets plain pointers to the fixture's members and a lambda holding this. That
    // works because the services built in scan() and clear() are locals and end before the fixture
    // does.
    SystemPrivacyService::Options options()
    {
        SystemPrivacyService::Options o;
        o.files = &files;
        o.clipboard = &clipboard;
        o.exclusions = [this] { return exclusions; };
        // Without the flag the option keeps its default, and the thumbnail item then comes back
        // with no paths. With it, the item points at thumbnails().
        if (withCacheFolder)
            o.userCacheFolder = [this] { return std::optional<QString>(cacheFolder()); };
        o.qlmanageTimeout = qlmanageTimeout;
        o.grace = {std::chrono::milliseconds(200), std::chrono::milliseconds(400)};
        return o;
    }
    // Waits for the result before the local service goes away. A second call sees files and
    // exclusions as they are by then, since nothing is carried over from the first service.
    QList<SystemPrivacyItem> scan()
    {
        SystemPrivacyService service(options());
        return service.scan().result();
    }
    // The service that clears is not the one that scanned: it knows the items as handed in and
    // nothing else of the scan.
    SystemPrivacyClearOutcome clear(const QList<SystemPrivacyItem>& items)
    {
        SystemPrivacyService service(options());
        return service.clear(items).result();
    }
    // First item of the kind, as a copy, so it outlives the temporary list that scan() returns.
    // Callers that dereference it unchecked have laid out files that make the kind appear.
    static std::optional<SystemPrivacyItem> find(const QList<SystemPrivacyItem>& items, Kind kind)
    {
        for (const SystemPrivacyItem& item : items)
            if (item.kind == kind)
                return item;
        return std::nullopt;
    }
    // An item as a scan might give it, with a fresh id and a size that is merely claimed. Detail,
    // warning flag and selection keep their defaults, so tests of those fields must use a real
    // scan.
    static SystemPrivacyItem item(Kind kind, QStringList paths = {}, qint64 size = 0)
    {
        SystemPrivacyItem made;
        made.id = QUuid::createUuid();
        made.kind = kind;
        made.displayName = SystemPrivacyKinds::displayName(kind);
        made.paths = std::move(paths);
        made.size = size;
        return made;
    }

    // Performs the real operations except where a test asked for an error with failOn().
    FaultInjectingFileOperations files;
    CountingClipboard clipboard;
    // Read through a lambda when the service asks, so a path excluded between a scan and a clear
    // counts for the clear.
    QStringList exclusions;
    bool withCacheFolder = false;
    std::chrono::nanoseconds qlmanageTimeout = SystemPrivacyService::defaultQlmanageTimeout;
};

// Both items are listed without any file behind them, unlike the shell history, which disappears
// when it has no files.
TEST_F(SystemPrivacyServiceTest, AnEmptyHomeStillListsTheThumbnailCacheAndTheClipboard)
{
    const QList<SystemPrivacyItem> items = scan();
    // Must be an ASSERT: the lines below index both entries.
    ASSERT_EQ(kinds(items), (QStringList{QStringLiteral("quickLookCache"), QStringLiteral("clipboard")}));
    EXPECT_TRUE(items[0].paths.isEmpty());
    EXPECT_EQ(items[0].size, 0);
    EXPECT_EQ(items[0].displayName, QStringLiteral("QuickLook Thumbnail Cache"));
    EXPECT_EQ(items[1].size, 0);
    // Both sizes are 0, yet the clipboard shows a dash and the cache "Zero KB": the text depends
    // on the kind as well as on the size.
    EXPECT_EQ(SystemPrivacyService::formattedSize(items[1]), QStringLiteral("\u2014"));
    EXPECT_EQ(SystemPrivacyService::formattedSize(items[0]), QStringLiteral("Zero KB"));
    EXPECT_EQ(items[1].detail, QStringLiteral("Whatever is currently copied. Clearing empties the system clipboard."));
    EXPECT_NE(items[0].id, items[1].id);
}

TEST_F(SystemPrivacyServiceTest, ShellHistoryHoldsTheHistoryFilesThatExist)
{
    struct Case {
        const char* name;
        QStringList files;
    };
    const QList<Case> cases{
        {"none", {}},
        {"zsh alone", {QStringLiteral(".zsh_history")}},
        {"bash alone", {QStringLiteral(".bash_history")}},
        {"both, zsh first", {QStringLiteral(".zsh_history"), QStringLiteral(".bash_history")}},
    };
    for (const Case& c : cases) {
        // Empties the home, or the .zsh_history of the second case would still be there in the
        // third.
        Fixture::resetDir(home());
        QStringList expected;
        for (const QString& file : c.files) {
            Fixture::writeFile(path(file), 3000);
            expected.append(path(file));
        }
        const std::optional<SystemPrivacyItem> shell = find(scan(), Kind::shellHistory);
        if (expected.isEmpty()) {
            // No history file means no item at all, not an item with an empty path list.
            EXPECT_FALSE(shell) << c.name;
            continue;
        }
        ASSERT_TRUE(shell) << c.name;
        EXPECT_EQ(shell->paths, expected) << c.name;
        EXPECT_TRUE(shell->logsOutOrDisrupts) << c.name;
    }
}

// The files are written in a different order from the one expected, so the order of the result is
// the service's own.
TEST_F(SystemPrivacyServiceTest, EveryKindInOrderWithItsPaths)
{
    const QString sharedFileList = path(QStringLiteral("Library/Application Support/com.apple.sharedfilelist"));
    Fixture::writeFile(sharedFileList + QStringLiteral("/com.apple.LSSharedFileList.RecentDocuments.sfl2"), 2000);
    Fixture::writeFile(path(QStringLiteral("Library/Preferences/com.apple.recentitems.plist")), 500);
    Fixture::writeFile(path(QStringLiteral("Library/Saved Application State/com.example.App.savedState/data.data")), 9000);
    Fixture::writeFile(path(QStringLiteral(".bash_history")), 100);
    const QString quarantine = path(QStringLiteral("Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2"));
    Fixture::writeFile(quarantine, 40'000);
    Fixture::writeFile(thumbnails() + QStringLiteral("/index.sqlite"), 50'000);
    // Has to be set before the scan, which takes its options at that moment.
    withCacheFolder = true;

    const QList<SystemPrivacyItem> items = scan();
    EXPECT_EQ(kinds(items), (QStringList{"recentItems", "quickLookCache", "savedAppState", "shellHistory",
                                         "quarantineHistory", "clipboard"}));
    EXPECT_EQ(find(items, Kind::recentItems)->paths,
              (QStringList{sharedFileList + QStringLiteral("/com.apple.LSSharedFileList.RecentDocuments.sfl2"),
                           path(QStringLiteral("Library/Preferences/com.apple.recentitems.plist"))}));
    EXPECT_EQ(find(items, Kind::quickLookCache)->paths, QStringList{thumbnails()});
    // The size equals that of the one file inside: the blocks of the folder itself are not
    // counted.
    EXPECT_EQ(find(items, Kind::quickLookCache)->size, allocated(thumbnails() + QStringLiteral("/index.sqlite")));
    // The path is the whole savedState folder, not the data file in it, so clearing moves the
    // folder as one piece.
    EXPECT_EQ(find(items, Kind::savedAppState)->paths,
              QStringList{path(QStringLiteral("Library/Saved Application State/com.example.App.savedState"))});
    // The database alone, without its side files.
    EXPECT_EQ(find(items, Kind::quarantineHistory)->paths, QStringList{quarantine});
    EXPECT_EQ(find(items, Kind::quarantineHistory)->size, allocated(quarantine));
    for (const SystemPrivacyItem& one : items) {
        EXPECT_EQ(one.logsOutOrDisrupts, SystemPrivacyKinds::logsOutOrDisrupts(one.kind));
        EXPECT_EQ(one.detail, SystemPrivacyKinds::detail(one.kind));
        // Nothing is preselected; what gets cleared is left to the user's choice.
        EXPECT_FALSE(one.isSelected);
    }
}

// The fish history and the recent files list lie in the desktop's data folder, the other histories
// directly in the home. The DesktopHome object has to live through the scan.
TEST_F(SystemPrivacyServiceTest, OnTheDesktopTheRecentFilesListAndTheToolsHistoriesAreOffered)
{
    const DesktopHome desktop(home());
    const QString recent = desktop.data() + QStringLiteral("/recently-used.xbel");
    Fixture::writeFile(recent, 3000);
    const QString fish = desktop.data() + QStringLiteral("/fish/fish_history");
    for (const QString& file : {path(QStringLiteral(".bash_history")), fish, path(QStringLiteral(".python_history")),
                                path(QStringLiteral(".lesshst"))})
        Fixture::writeFile(file, 300);
    // The macOS traces are not read here.
    Fixture::writeFile(path(QStringLiteral("Library/Preferences/com.apple.recentitems.plist")), 500);
    Fixture::writeFile(path(QStringLiteral("Library/Saved Application State/com.example.App.savedState/data")), 900);
    Fixture::writeFile(path(QStringLiteral("Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2")), 900);

    const QList<SystemPrivacyItem> items = scan();
    // Saved application state and quarantine history are missing although their files exist, and
    // the thumbnail item stays under its macOS raw name.
    EXPECT_EQ(kinds(items), (QStringList{"recentItems", "quickLookCache", "shellHistory", "clipboard"}));
    EXPECT_EQ(find(items, Kind::recentItems)->paths, QStringList{recent});
    EXPECT_EQ(find(items, Kind::shellHistory)->paths,
              (QStringList{path(QStringLiteral(".bash_history")), fish, path(QStringLiteral(".python_history")),
                           path(QStringLiteral(".lesshst"))}));
}

// Recent items come from two sources. A folder that cannot be listed adds no paths, but the plist
// beside it is still offered and the scan does not fail.
TEST_F(SystemPrivacyServiceTest, AnUnreadableSharedFileListLeavesTheRecentItemsListAlone)
{
    const QString sharedFileList = path(QStringLiteral("Library/Application Support/com.apple.sharedfilelist"));
    Fixture::writeFile(sharedFileList + QStringLiteral("/a.sfl2"), 100);
    const QString plist = path(QStringLiteral("Library/Preferences/com.apple.recentitems.plist"));
    Fixture::writeFile(plist, 100);
    files.failOn(FaultInjectingFileOperations::Op::list, sharedFileList, EACCES);
    EXPECT_EQ(find(scan(), Kind::recentItems)->paths, QStringList{plist});
}

// One excluded path is enough to withhold the whole item, both when scanning and when clearing.
TEST_F(SystemPrivacyServiceTest, TheGuardDropsAnItemAtScanTimeAndProtectsItAtClearTime)
{
    Fixture::writeFile(path(QStringLiteral(".zsh_history")), 100);
    Fixture::writeFile(path(QStringLiteral(".bash_history")), 100);
    // Scanned before the exclusion is set, so the clear below gets an item that was allowed when
    // it was found. This shows that the clear checks again and does not rely on the scan.
    const std::optional<SystemPrivacyItem> shell = find(scan(), Kind::shellHistory);
    ASSERT_TRUE(shell);

    exclusions = {path(QStringLiteral(".bash_history"))};
    // .zsh_history is still there and not excluded, but the item is gone with it.
    EXPECT_EQ(kinds(scan()), (QStringList{QStringLiteral("quickLookCache"), QStringLiteral("clipboard")}));

    LogCapture log;
    const SystemPrivacyClearOutcome outcome = clear({*shell});
    EXPECT_EQ(outcome.protectedIDs, QList<QUuid>{shell->id});
    EXPECT_TRUE(outcome.clearedIDs.isEmpty());
    EXPECT_EQ(outcome.freedBytes, 0);
    EXPECT_EQ(log.messages(QStringLiteral("clear(items:)")),
              QStringList{QStringLiteral("Refusing to clear protected item: Terminal / Shell History")});
    // Nothing of the item was moved, not even its allowed path.
    EXPECT_TRUE(Fixture::exists(path(QStringLiteral(".zsh_history"))));
    EXPECT_TRUE(Fixture::exists(path(QStringLiteral(".bash_history"))));
}

// Paths are moved in the given order: the first succeeds, the second is refused. The item then
// counts as failed while freedBytes still reports what the first one gave back.
TEST_F(SystemPrivacyServiceTest, APartialFailureKeepsTheBytesAlreadyFreed)
{
    const QString folder = path(QStringLiteral("Library/Saved Application State"));
    const QString first = folder + QStringLiteral("/a.savedState");
    const QString second = folder + QStringLiteral("/b.savedState");
    Fixture::writeFile(first + QStringLiteral("/window_1.data"), 20'000);
    Fixture::writeFile(second + QStringLiteral("/window_1.data"), 20'000);
    // Measured now because the file leaves this path during the clear. The item claims a size of
    // 0, so the freed bytes can only come from measuring at clear time.
    const qint64 firstSize = allocated(first + QStringLiteral("/window_1.data"));
    files.failOn(FaultInjectingFileOperations::Op::move, second, EACCES);

    LogCapture log;
    const SystemPrivacyClearOutcome outcome = clear({item(Kind::savedAppState, {first, second})});
    EXPECT_EQ(outcome.failedIDs.size(), 1);
    EXPECT_EQ(outcome.freedBytes, firstSize);
    const QStringList lines = log.messages(QStringLiteral("trashPaths(_:freed:)"));
    ASSERT_EQ(lines.size(), 1);
    // Compares the start of the line; the rest is the error's text, which is left open.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("System privacy clear failed for ") + second + QStringLiteral(": ")));
    EXPECT_FALSE(Fixture::exists(first));
    EXPECT_TRUE(Fixture::exists(home() + QStringLiteral("/.Trash/a.savedState")));
}

// A missing path is no failure, since the trace is gone either way. The 4096 bytes the item claims
// are not credited, and nothing is logged.
TEST_F(SystemPrivacyServiceTest, APathGoneSinceTheScanIsClearedWithNothingFreed)
{
    const QString zsh = path(QStringLiteral(".zsh_history"));
    const SystemPrivacyItem shell = item(Kind::shellHistory, {zsh}, 4096);
    LogCapture log;
    const SystemPrivacyClearOutcome outcome = clear({shell});
    EXPECT_EQ(outcome.clearedIDs, QList<QUuid>{shell.id});
    EXPECT_EQ(outcome.freedBytes, 0);
    EXPECT_TRUE(log.messages().isEmpty());
}

// The item has no paths and no size, so success here rests on the clipboard call alone.
TEST_F(SystemPrivacyServiceTest, TheClipboardIsAlwaysCleared)
{
    const SystemPrivacyItem copied = item(Kind::clipboard);
    LogCapture log;
    const SystemPrivacyClearOutcome outcome = clear({copied});
    EXPECT_EQ(outcome.clearedIDs, QList<QUuid>{copied.id});
    EXPECT_EQ(clipboard.clears, 1);
    EXPECT_EQ(log.messages(QStringLiteral("clear(items:)")), QStringList{QStringLiteral("Cleared clipboard contents")});
}

// Outside the desktop layout the thumbnail cache is reset by running a tool, and its exit status
// decides between cleared and failed. A tool that cannot be launched fails the item too.
TEST_F(SystemPrivacyServiceTest, TheThumbnailResetFollowsTheToolsAnswer)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> tool;  // none: no qlmanage
        bool cleared;
        QStringList lines;
    };
    const QList<Case> cases{
        {"status 0", QByteArray("exit 0\n"), true, {QStringLiteral("Reset QuickLook thumbnail cache")}},
        {"status 1", QByteArray("echo busy >&2\nexit 1\n"), false, {}},
        {"missing", std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        // Removes the script of the case before, without which the "missing" case would run the
        // status 1 script.
        QFile::remove(qlmanage());
        // The script first records its arguments and then runs the body of the case, so the test
        // can check the exact command line as well as the effect of the status.
        if (c.tool)
            Fixture::writeExecutable(qlmanage(), QByteArray("echo \"$*\" > '") + QFile::encodeName(scratch()) +
                                                     "/qlmanage-args'\n" + *c.tool);
        // The scanned size counts, whatever is in the cache folder now.
        const SystemPrivacyItem cache = item(Kind::quickLookCache, {}, 123'000);
        LogCapture log;
        const SystemPrivacyClearOutcome outcome = clear({cache});
        EXPECT_EQ(outcome.clearedIDs.size(), c.cleared ? 1 : 0) << c.name;
        EXPECT_EQ(outcome.failedIDs.size(), c.cleared ? 0 : 1) << c.name;
        // All or nothing: 123,000 on status 0, otherwise 0.
        EXPECT_EQ(outcome.freedBytes, c.cleared ? 123'000 : 0) << c.name;
        EXPECT_EQ(log.messages(QStringLiteral("clear(items:)")), c.lines) << c.name;
        const QStringList launchLines = log.messages(QStringLiteral("resetQuickLookCache()"));
        if (c.tool) {
            // A tool that ran and reported an error adds no launch line; that line is for a tool
            // that could not be started.
            EXPECT_TRUE(launchLines.isEmpty()) << c.name;
            EXPECT_EQ(Fixture::readFile(scratch() + QStringLiteral("/qlmanage-args")), QByteArray("-r cache\n"));
        } else {
            ASSERT_EQ(launchLines.size(), 1) << c.name;
            EXPECT_TRUE(launchLines[0].startsWith(QStringLiteral("qlmanage -r cache failed to launch: "))) << c.name;
        }
    }
}

TEST_F(SystemPrivacyServiceTest, AToolThatOutlivesItsTimeOutFailsTheReset)
{
    const QString started = scratch() + QStringLiteral("/started");
    // exec replaces the shell with sleep, so the process the service started is the one still
    // running when time is up, not a parent of it.
    Fixture::writeExecutable(qlmanage(), QStringLiteral("touch '%1'\nexec sleep 60\n").arg(started).toUtf8());
    // With no time allowed, the reset is over at once instead of waiting for the 60 seconds of
    // sleep.
    qlmanageTimeout = 0ms;
    const SystemPrivacyItem cache = item(Kind::quickLookCache, {}, 5000);
    const SystemPrivacyClearOutcome outcome = clear({cache});
    EXPECT_EQ(outcome.failedIDs, QList<QUuid>{cache.id});
    EXPECT_EQ(outcome.freedBytes, 0);
}

// Protected and failed items stand between the two that succeed, which shows that neither stops
// the rest. The cleared list keeps the order handed in: clipboard first, then shell.
TEST_F(SystemPrivacyServiceTest, EachIdLandsInExactlyOneListInTheGivenOrder)
{
    Fixture::writeFile(path(QStringLiteral(".zsh_history")), 100);
    const QString excluded = path(QStringLiteral("Library/Preferences/com.apple.recentitems.plist"));
    Fixture::writeFile(excluded, 100);
    exclusions = {excluded};
    const SystemPrivacyItem shell = item(Kind::shellHistory, {path(QStringLiteral(".zsh_history"))});
    const SystemPrivacyItem recent = item(Kind::recentItems, {excluded});
    const SystemPrivacyItem cache = item(Kind::quickLookCache);  // no qlmanage here: fails
    const SystemPrivacyItem copied = item(Kind::clipboard);

    const SystemPrivacyClearOutcome outcome = clear({copied, recent, cache, shell});
    EXPECT_EQ(outcome.clearedIDs, (QList<QUuid>{copied.id, shell.id}));
    EXPECT_EQ(outcome.protectedIDs, QList<QUuid>{recent.id});
    EXPECT_EQ(outcome.failedIDs, QList<QUuid>{cache.id});
    // An empty request is valid and gives an outcome with no ids and no bytes.
    EXPECT_EQ(clear({}), SystemPrivacyClearOutcome{});
}

// Raw values must survive the round trip for the whole set of kinds, and matching is
// case-sensitive: "RecentItems" is refused where "recentItems" is known.
TEST_F(SystemPrivacyServiceTest, KindTextsAndRawValues)
{
    for (Kind kind : SystemPrivacyKinds::all())
        EXPECT_EQ(SystemPrivacyKinds::fromRawValue(SystemPrivacyKinds::rawValue(kind)), kind);
    EXPECT_FALSE(SystemPrivacyKinds::fromRawValue(QStringLiteral("RecentItems")));
    EXPECT_EQ(SystemPrivacyKinds::warning(Kind::savedAppState), QStringLiteral("Apps won't reopen their previous windows"));
    EXPECT_EQ(SystemPrivacyKinds::warning(Kind::clipboard), QString());
    EXPECT_TRUE(SystemPrivacyKinds::warning(Kind::recentItems).isEmpty());
    EXPECT_EQ(SystemPrivacyKinds::detail(Kind::recentItems),
              QString::fromUtf8("Recently-opened document lists for the system and apps. Clearing resets "
                                "\u201cRecent\u201d menus."));
}

}  // namespace

// On the desktop the thumbnails are ordinary folders that go to the trash like other traces. The
// item covers both places and its size is their sum.
TEST_F(SystemPrivacyServiceTest, OnTheDesktopTheThumbnailCachesAreMeasuredAndMovedToTheTrash)
{
    const DesktopHome desktop(home());
    // Where the desktop keeps thumbnails, and the old place older programs
    // still fill; no tool is run for them.
    const QString cache = desktop.cache() + QStringLiteral("/thumbnails");
    const QString old = path(QStringLiteral(".thumbnails"));
    Fixture::writeFile(cache + QStringLiteral("/normal/0123abcd.png"), 40'000);
    Fixture::writeFile(cache + QStringLiteral("/large/4567ef01.png"), 90'000);
    Fixture::writeFile(old + QStringLiteral("/normal/89ab.png"), 20'000);
    // Leaves a marker if it is ever run, so that the absence of the marker proves the tool was not
    // used.
    Fixture::writeExecutable(qlmanage(), QByteArray("touch '") + QFile::encodeName(scratch()) + "/qlmanage-ran'\n");

    const std::optional<SystemPrivacyItem> found = find(scan(), Kind::quickLookCache);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->paths, (QStringList{cache, old}));
    // 40,000 + 90,000 + 20,000 bytes. A lower bound, because space on disk is counted in whole
    // blocks and usually comes out higher.
    EXPECT_GE(found->size, 150'000);
    EXPECT_EQ(found->displayName, QStringLiteral("Thumbnail Cache"));

    const SystemPrivacyClearOutcome outcome = clear({*found});
    EXPECT_EQ(outcome.clearedIDs, QList<QUuid>{found->id});
    EXPECT_TRUE(outcome.failedIDs.isEmpty());
    // Measuring again at clear time must agree with the scan, as nothing was written in between.
    EXPECT_EQ(outcome.freedBytes, found->size);
    EXPECT_FALSE(Fixture::exists(cache));
    EXPECT_FALSE(Fixture::exists(old));
    // Moved as a whole: the folder keeps its name and inner structure below the trash's files
    // folder.
    EXPECT_TRUE(Fixture::exists(desktop.trash() + QStringLiteral("/files/thumbnails/large/4567ef01.png")));
    EXPECT_TRUE(Fixture::exists(desktop.trash() + QStringLiteral("/files/.thumbnails/normal/89ab.png")));
    EXPECT_FALSE(Fixture::exists(scratch() + QStringLiteral("/qlmanage-ran")));

    // Nothing cached: an item of no bytes whose clearing has nothing to do.
    const std::optional<SystemPrivacyItem> empty = find(scan(), Kind::quickLookCache);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->paths.isEmpty());
    // With no paths there is nothing to move and the item counts as cleared. Outside the desktop
    // layout a thumbnail item without paths still depends on the tool.
    EXPECT_EQ(clear({*empty}).clearedIDs, QList<QUuid>{empty->id});
}

// As the desktop clears thumbnails by path, exclusions protect them like any other item.
TEST_F(SystemPrivacyServiceTest, OnTheDesktopAnExcludedThumbnailCacheIsLeftAlone)
{
    const DesktopHome desktop(home());
    const QString cache = desktop.cache() + QStringLiteral("/thumbnails");
    Fixture::writeFile(cache + QStringLiteral("/normal/0123abcd.png"), 4000);
    // Scanned before the exclusion, which would otherwise keep the cache from being found. The
    // file written above guarantees a path for the clear to check.
    SystemPrivacyItem item = *find(scan(), Kind::quickLookCache);
    exclusions = {cache};
    const SystemPrivacyClearOutcome outcome = clear({item});
    EXPECT_EQ(outcome.protectedIDs, QList<QUuid>{item.id});
    EXPECT_TRUE(Fixture::exists(cache + QStringLiteral("/normal/0123abcd.png")));
}
