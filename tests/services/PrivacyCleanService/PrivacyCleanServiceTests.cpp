/*
 * Checks the scan for browser data, and the clearing of what it finds, against real files in the
 * fixture's home. Tests write the files a browser would leave, scan them into items of one browser
 * and kind, and after a clear look at which list of the outcome holds each path and whether the
 * file is still in its place. The scan() and clear() helpers build a new service per call, so the
 * files on disk, the exclusion list and the injected faults are what joins the two steps. The last
 * tests use a desktop folder layout and imitate running browsers with lock links and a lock held
 * by a child process.
 */
#include "services/PrivacyCleanService/PrivacyCleanService.h"

#include "support/DesktopHome.h"
#include "support/FaultInjectingFileOperations.h"
#include "support/Fixture.h"
#include "support/LogCapture.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Browser = PrivacyItem::Browser;
using Kind = PrivacyItem::Kind;

// Allocated bytes of a regular file, read independently of the service.
qint64 allocated(const QString& path)
{
    // lstat does not follow a link, so a link would be measured as itself. The -1 for a failure
    // cannot match a real size, which makes a comparison with it fail.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Counts in units of 512 bytes, whatever the block size of the file system. A 100 byte file
    // that takes one 4096 byte block has 8 such units and gives 4096, not 100.
    return qint64(st.st_blocks) * 512;
}

// Gives a short form such as "safari/caches", so that comparing lists checks both which items were
// found and their order.
QString describe(const PrivacyItem& item)
{
    return PrivacyBrowsers::rawValue(item.browser) + QLatin1Char('/') + PrivacyKinds::rawValue(item.kind);
}

QStringList describe(const QList<PrivacyItem>& items)
{
    QStringList out;
    for (const PrivacyItem& item : items)
        out.append(describe(item));
    return out;
}

class PrivacyCleanServiceTest : public FixtureTest {
protected:
    QString path(const QString& relative) const { return home() + QLatin1Char('/') + relative; }
    QString chrome() const { return path(QStringLiteral("Library/Application Support/Google/Chrome")); }
    QString firefoxProfiles() const { return path(QStringLiteral("Library/Application Support/Firefox/Profiles")); }
    QString trash() const { return path(QStringLiteral(".Trash")); }

    PrivacyCleanService::Options options()
    {
        // The exclusions are passed as a function that reads the fixture's list when it is called,
        // so a test can change the list between a scan and a clear.
        return {.files = &files, .logger = nullptr, .exclusions = [this] { return exclusions; }};
    }
    QList<PrivacyItem> scan()
    {
        // The service is local, which works because result() blocks until the future has finished;
        // the service is not destroyed while its scan runs.
        PrivacyCleanService service(options());
        return service.scan().result();
    }
    PrivacyClearOutcome clear(const QList<PrivacyItem>& items)
    {
        PrivacyCleanService service(options());
        return service.clear(items).result();
    }
    // Returns the first match, or no value when the scan has no item of that browser and kind.
    std::optional<PrivacyItem> find(const QList<PrivacyItem>& items, Browser browser, Kind kind)
    {
        for (const PrivacyItem& item : items)
            if (item.browser == browser && item.kind == kind)
                return item;
        return std::nullopt;
    }

    FaultInjectingFileOperations files;
    QStringList exclusions;
};

TEST_F(PrivacyCleanServiceTest, AHomeWithoutBrowsersListsNothingAndAnEmptyClearDoesNothing)
{
    // The shell history files are there; they are no browser's.
    Fixture::writeFile(path(QStringLiteral(".zsh_history")), 100);
    EXPECT_TRUE(scan().isEmpty());
    EXPECT_EQ(clear({}), PrivacyClearOutcome{});
}

TEST_F(PrivacyCleanServiceTest, SafariCountsAsPresentByItsCacheFolderAlone)
{
    Fixture::writeFile(path(QStringLiteral("Library/Caches/com.apple.Safari/Cache.db")), 5000);
    const QList<PrivacyItem> items = scan();
    ASSERT_EQ(describe(items), QStringList{QStringLiteral("safari/caches")});
    EXPECT_EQ(items[0].paths, QStringList{path(QStringLiteral("Library/Caches/com.apple.Safari"))});
    EXPECT_EQ(items[0].displayName, QStringLiteral("Caches"));
    EXPECT_FALSE(items[0].logsOut);
    EXPECT_FALSE(items[0].isSelected);
    // The item names the folder, yet its size equals that of the one file inside, so the space the
    // folder itself takes is not counted.
    EXPECT_EQ(items[0].size, allocated(path(QStringLiteral("Library/Caches/com.apple.Safari/Cache.db"))));
}

TEST_F(PrivacyCleanServiceTest, OnlyDefaultAndProfileFoldersWithTheSpaceAreProfiles)
{
    // Two of these five count: "Default" as a whole name and "Profile 2" by its beginning.
    // "Profile" lacks the space and number, and the System and Guest folders merely end in the
    // word.
    for (const char* name : {"Default", "Profile 2", "System Profile", "Guest Profile", "Profile"})
        Fixture::writeFile(chrome() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/Cookies"), 100);
    // A file named like a profile is no profile.
    Fixture::writeFile(chrome() + QStringLiteral("/Profile 3"), 100);

    const std::optional<PrivacyItem> cookies = find(scan(), Browser::chrome, Kind::cookies);
    ASSERT_TRUE(cookies);
    // The order of profiles within an item is left open here, so both sides are compared sorted.
    QStringList paths = cookies->paths;
    paths.sort();
    EXPECT_EQ(paths, (QStringList{chrome() + QStringLiteral("/Default/Cookies"),
                                  chrome() + QStringLiteral("/Profile 2/Cookies")}));
}

TEST_F(PrivacyCleanServiceTest, AUserDataFolderWithoutProfilesGivesNoItemDespiteItsExtraCache)
{
    // The folder exists but is no profile, so Chrome's extra cache yields nothing even though it
    // has content.
    Fixture::makeDir(chrome() + QStringLiteral("/System Profile"));
    Fixture::writeFile(path(QStringLiteral("Library/Caches/Google/Chrome/data_0")), 4096);
    EXPECT_TRUE(scan().isEmpty());

    // With a profile, the extra cache folder leads the caches item.
    Fixture::writeFile(chrome() + QStringLiteral("/Default/Cache/f_000001"), 4096);
    const std::optional<PrivacyItem> caches = find(scan(), Browser::chrome, Kind::caches);
    ASSERT_TRUE(caches);
    EXPECT_EQ(caches->paths, (QStringList{path(QStringLiteral("Library/Caches/Google/Chrome")),
                                          chrome() + QStringLiteral("/Default/Cache")}));
}

TEST_F(PrivacyCleanServiceTest, TwoProfilesGiveOneItemWhoseSizeIsTheSumOfBoth)
{
    Fixture::writeFile(chrome() + QStringLiteral("/Default/Cookies"), 20'000);
    // The two profiles keep the file in different places, one directly in the profile and one
    // under Network. Both places feed the same item.
    Fixture::writeFile(chrome() + QStringLiteral("/Profile 1/Network/Cookies"), 70'000);
    const QList<PrivacyItem> items = scan();
    ASSERT_EQ(describe(items), QStringList{QStringLiteral("chrome/cookies")});
    EXPECT_EQ(items[0].paths.size(), 2);
    // Compared with allocated sizes, not with 20,000 + 70,000, as files take up whole blocks: with
    // 4096 byte blocks, 20,000 bytes need five of them, or 20,480.
    EXPECT_EQ(items[0].size, allocated(chrome() + QStringLiteral("/Default/Cookies")) +
                                 allocated(chrome() + QStringLiteral("/Profile 1/Network/Cookies")));
    EXPECT_TRUE(items[0].logsOut);
    EXPECT_EQ(items[0].displayName, QStringLiteral("Cookies"));
}

TEST_F(PrivacyCleanServiceTest, FirefoxCachesComeFromTheProfilesAndThenFromTheCacheProfiles)
{
    Fixture::writeFile(firefoxProfiles() + QStringLiteral("/abc.default/cache2/entries/1"), 4096);
    Fixture::writeFile(firefoxProfiles() + QStringLiteral("/abc.default/sessionstore.jsonlz4"), 300);
    // Not a profile: a file in the profiles folder.
    Fixture::writeFile(firefoxProfiles() + QStringLiteral("/profiles.ini"), 10);

    std::optional<PrivacyItem> caches = find(scan(), Browser::firefox, Kind::caches);
    ASSERT_TRUE(caches);
    EXPECT_EQ(caches->paths, QStringList{firefoxProfiles() + QStringLiteral("/abc.default/cache2")});

    // Cache profiles need not match a profile's name.
    const QString cacheProfiles = path(QStringLiteral("Library/Caches/Firefox/Profiles"));
    // This folder has no counterpart among the profiles. Its cache is still found and is listed
    // after the one inside the profile.
    Fixture::writeFile(cacheProfiles + QStringLiteral("/other.name/startupCache/x"), 4096);
    const QList<PrivacyItem> items = scan();
    EXPECT_EQ(describe(items), (QStringList{QStringLiteral("firefox/caches"), QStringLiteral("firefox/sessions")}));
    caches = find(items, Browser::firefox, Kind::caches);
    EXPECT_EQ(caches->paths, (QStringList{firefoxProfiles() + QStringLiteral("/abc.default/cache2"),
                                          cacheProfiles + QStringLiteral("/other.name/startupCache")}));
}

TEST_F(PrivacyCleanServiceTest, ItemsComeBrowserByBrowserInKindOrder)
{
    // Some browsers have nothing but a side file here, such as "History.db-wal" or "Current Tabs",
    // and some caches are found through a single folder. One such path is enough to give an item.
    const QStringList files{
        // Written out of order on purpose.
        QStringLiteral("Library/Application Support/Firefox/Profiles/p/cookies.sqlite"),
        QStringLiteral("Library/Application Support/Firefox/Profiles/p/cache2/a"),
        QStringLiteral("Library/Application Support/Firefox/Profiles/p/sessionstore-backups/b"),
        QStringLiteral("Library/Application Support/Arc/User Data/Default/History"),
        QStringLiteral("Library/Application Support/BraveSoftware/Brave-Browser/Default/Sessions/s"),
        QStringLiteral("Library/Application Support/Microsoft Edge/Profile 1/Code Cache/c"),
        QStringLiteral("Library/Application Support/Chromium/Default/Current Tabs"),
        QStringLiteral("Library/Application Support/Google/Chrome/Default/History-journal"),
        QStringLiteral("Library/Application Support/Google/Chrome/Default/Cookies"),
        QStringLiteral("Library/Application Support/Google/Chrome/Default/Last Session"),
        QStringLiteral("Library/Application Support/Google/Chrome/Default/GPUCache/d"),
        QStringLiteral("Library/Safari/Downloads.plist"),
        QStringLiteral("Library/Safari/History.db-wal"),
        QStringLiteral("Library/Containers/com.apple.Safari/Data/Library/Caches/e"),
    };
    for (const QString& file : files)
        Fixture::writeFile(path(file), 1000);

    const QList<PrivacyItem> items = scan();
    // Browsers come in the order safari, chrome, chromium, edge, brave, arc, firefox. Within
    // chrome the kinds run caches, cookies, history, sessions, and in safari downloads follow
    // history.
    EXPECT_EQ(describe(items),
              (QStringList{"safari/caches", "safari/history", "safari/downloads", "chrome/caches", "chrome/cookies",
                           "chrome/history", "chrome/sessions", "chromium/sessions", "edge/caches", "brave/sessions",
                           "arc/history", "firefox/caches", "firefox/cookies", "firefox/sessions"}));
    // A set drops duplicates, so an equal number of ids and items at the end proves that no two
    // items share an id.
    QSet<QUuid> ids;
    for (const PrivacyItem& item : items) {
        ids.insert(item.id);
        // Must hold in both directions: cookies and sessions are marked as logging the user out,
        // and the other kinds are not.
        EXPECT_EQ(item.logsOut, item.kind == Kind::cookies || item.kind == Kind::sessions) << describe(item).toStdString();
        EXPECT_GT(item.size, 0) << describe(item).toStdString();
    }
    EXPECT_EQ(ids.size(), items.size());
}

TEST_F(PrivacyCleanServiceTest, ARefusedPathDropsItsWholeItemAtScanTime)
{
    Fixture::writeFile(chrome() + QStringLiteral("/Default/Cookies"), 100);
    Fixture::writeFile(chrome() + QStringLiteral("/Profile 1/Cookies"), 100);
    Fixture::writeFile(chrome() + QStringLiteral("/Default/History"), 100);

    struct Case {
        const char* name;
        QStringList exclusions;
        QStringList expected;
    };
    // Excluding the cookies of Profile 1 drops the whole cookies item, although the Default file
    // is allowed, while history stays. Excluding the Default folder empties the list: history has
    // its one path there, and the cookies item loses one of its two.
    const QList<Case> cases{
        {"nothing excluded", {}, {"chrome/cookies", "chrome/history"}},
        {"one profile's cookies", {chrome() + QStringLiteral("/Profile 1/Cookies")}, {"chrome/history"}},
        {"a folder above", {chrome() + QStringLiteral("/Default")}, {}},
        {"everything", {QStringLiteral("/")}, {}},
        {"a relative entry is ignored", {QStringLiteral("Default/Cookies")}, {"chrome/cookies", "chrome/history"}},
    };
    for (const Case& c : cases) {
        exclusions = c.exclusions;
        EXPECT_EQ(describe(scan()), c.expected) << c.name;
    }
}

TEST_F(PrivacyCleanServiceTest, APathLeadingIntoMobileDocumentsIsACloudProviderPath)
{
    const QString cloud = path(QStringLiteral("Library/Mobile Documents/com~example~app/Cache"));
    Fixture::writeFile(cloud + QStringLiteral("/x"), 100);
    // The path itself looks like a local cache folder and its target lies below Mobile Documents,
    // so the rule has to look through the link to see it.
    Fixture::makeLink(cloud, path(QStringLiteral("Library/Caches/com.apple.Safari")));
    Fixture::writeFile(path(QStringLiteral("Library/Safari/History.db")), 100);
    EXPECT_EQ(describe(scan()), QStringList{QStringLiteral("safari/history")});

    // An older item holding the path: refused as a provider path at clear time too.
    PrivacyItem item;
    // Built by hand, because the scan above no longer gives an item with this path. It stands for
    // one kept from a time before the link was there.
    item.id = QUuid::createUuid();
    item.paths = {path(QStringLiteral("Library/Caches/com.apple.Safari"))};
    exclusions = {QStringLiteral("/")};  // the first rule that applies is named
    LogCapture log;
    const PrivacyClearOutcome outcome = clear({item});
    EXPECT_EQ(outcome.protectedURLs, item.paths);
    EXPECT_EQ(log.messages(QStringLiteral("clear(items:)")),
              QStringList{QStringLiteral("Refusing to remove protected path (cloudProvider): ") + item.paths[0]});
    EXPECT_TRUE(Fixture::exists(item.paths[0]));
}

TEST_F(PrivacyCleanServiceTest, AnExclusionMadeAfterTheScanProtectsThatPathAndTheOthersAreMoved)
{
    Fixture::writeFile(chrome() + QStringLiteral("/Default/Cookies"), 30'000);
    Fixture::writeFile(chrome() + QStringLiteral("/Profile 1/Cookies"), 10'000);
    const std::optional<PrivacyItem> cookies = find(scan(), Browser::chrome, Kind::cookies);
    ASSERT_TRUE(cookies);
    // Measured before the clear, since afterwards the file is no longer at this path.
    const qint64 defaultSize = allocated(chrome() + QStringLiteral("/Default/Cookies"));

    // Names the folder and not the file, so the file is protected through a parent that is
    // excluded.
    exclusions = {chrome() + QStringLiteral("/Profile 1")};
    LogCapture log;
    const PrivacyClearOutcome outcome = clear({*cookies});

    // A scan drops an item for one refused path, but a clear decides path by path: the Default
    // file is moved to the trash and the excluded one stays.
    EXPECT_EQ(outcome.clearedURLs, QStringList{chrome() + QStringLiteral("/Default/Cookies")});
    EXPECT_EQ(outcome.protectedURLs, QStringList{chrome() + QStringLiteral("/Profile 1/Cookies")});
    EXPECT_TRUE(outcome.failedURLs.isEmpty());
    EXPECT_EQ(outcome.freedBytes, defaultSize);
    EXPECT_EQ(log.messages(QStringLiteral("clear(items:)")),
              QStringList{QStringLiteral("Refusing to remove protected path (userExcluded): ") + chrome() +
                          QStringLiteral("/Profile 1/Cookies")});
    EXPECT_TRUE(Fixture::exists(trash() + QStringLiteral("/Cookies")));
    EXPECT_FALSE(Fixture::exists(chrome() + QStringLiteral("/Default/Cookies")));
    EXPECT_TRUE(Fixture::exists(chrome() + QStringLiteral("/Profile 1/Cookies")));
}

TEST_F(PrivacyCleanServiceTest, EveryPathLandsInExactlyOneListAndOnlyRealFailuresAreLogged)
{
    const QString history = path(QStringLiteral("Library/Safari/History.db"));
    const QString wal = path(QStringLiteral("Library/Safari/History.db-wal"));
    const QString shm = path(QStringLiteral("Library/Safari/History.db-shm"));
    const QString downloads = path(QStringLiteral("Library/Safari/Downloads.plist"));
    for (const QString& file : {history, wal, shm, downloads})
        Fixture::writeFile(file, 8192);
    // Gives two items with four paths: the database, its -wal and its -shm file under history,
    // then the downloads file. The outcome lists below keep this order.
    const QList<PrivacyItem> items = scan();
    ASSERT_EQ(describe(items), (QStringList{QStringLiteral("safari/history"), QStringLiteral("safari/downloads")}));

    // Gone since the scan: cleared, nothing freed, nothing logged.
    QFile::remove(wal);
    // A move that fails although the file is there: ENOENT from the move is
    // not taken for "already gone".
    files.failOn(FaultInjectingFileOperations::Op::move, shm, ENOENT);
    // The last path fails for a different reason. It comes after a failure in the item before, so
    // its entry in the failed list also shows that the clear went on.
    files.failOn(FaultInjectingFileOperations::Op::move, downloads, EACCES);
    // Taken before the clear moves the file; it is the whole of the freed space expected below.
    const qint64 historySize = allocated(history);

    LogCapture log;
    const PrivacyClearOutcome outcome = clear(items);
    EXPECT_EQ(outcome.clearedURLs, (QStringList{history, wal}));
    EXPECT_EQ(outcome.failedURLs, (QStringList{shm, downloads}));
    EXPECT_TRUE(outcome.protectedURLs.isEmpty());
    // The -wal file counts as cleared but was gone before the clear began, so it adds nothing to
    // the freed bytes.
    EXPECT_EQ(outcome.freedBytes, historySize);
    const QStringList lines = log.messages(QStringLiteral("clear(items:)"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Privacy clear failed for ") + shm + QStringLiteral(": ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Privacy clear failed for ") + downloads + QStringLiteral(": ")));
    // The line has to be longer than its fixed part, so some reason for the failure must follow
    // the colon, whatever its wording.
    EXPECT_GT(lines[1].size(), (QStringLiteral("Privacy clear failed for ") + downloads + QStringLiteral(": ")).size());
    EXPECT_TRUE(Fixture::exists(trash() + QStringLiteral("/History.db")));
    EXPECT_TRUE(Fixture::exists(shm));
    EXPECT_TRUE(Fixture::exists(downloads));
}

TEST_F(PrivacyCleanServiceTest, ALinkIsMeasuredAndMovedAsItself)
{
    const QString target = scratch() + QStringLiteral("/elsewhere");
    Fixture::writeFile(target + QStringLiteral("/big"), 1'000'000);
    const QString link = path(QStringLiteral("Library/Caches/com.apple.Safari"));
    Fixture::makeLink(target, link);

    const QList<PrivacyItem> items = scan();
    ASSERT_EQ(describe(items), QStringList{QStringLiteral("safari/caches")});
    // A link takes next to no space of its own, so a size of a million or more would mean that the
    // file behind it had been measured.
    EXPECT_LT(items[0].size, 1'000'000);

    const PrivacyClearOutcome outcome = clear(items);
    EXPECT_EQ(outcome.clearedURLs, QStringList{link});
    EXPECT_LT(outcome.freedBytes, 1'000'000);
    // isSymLink() looks at the entry itself, so the trash holds the link and not a copy of the
    // folder it points to. The target and its file stay where they were.
    EXPECT_TRUE(QFileInfo(trash() + QStringLiteral("/com.apple.Safari")).isSymLink());
    EXPECT_TRUE(Fixture::exists(target + QStringLiteral("/big")));
}

TEST_F(PrivacyCleanServiceTest, RawValuesAreExactlyTheTablesOwn)
{
    // Each value is turned into its text and back, which would fail if two values shared a text or
    // one of them had none of its own.
    for (Browser browser : PrivacyBrowsers::all())
        EXPECT_EQ(PrivacyBrowsers::fromRawValue(PrivacyBrowsers::rawValue(browser)), browser);
    for (Kind kind : PrivacyKinds::all())
        EXPECT_EQ(PrivacyKinds::fromRawValue(PrivacyKinds::rawValue(kind)), kind);
    // The match is exact: "safari", "history" and "cookies" are raw values, but a capital letter
    // or a trailing space must make them fail. Each text is tried against both tables.
    for (const char* raw : {"Safari", "google", "", "history ", "Cookies"}) {
        EXPECT_FALSE(PrivacyBrowsers::fromRawValue(QLatin1String(raw))) << raw;
        EXPECT_FALSE(PrivacyKinds::fromRawValue(QLatin1String(raw))) << raw;
    }
}

}  // namespace

TEST_F(PrivacyCleanServiceTest, OnTheDesktopTheBrowsersAreFoundInTheirXdgFolders)
{
    // Made before the first scan, which then reads the config and cache folders and .mozilla in
    // place of the Library folders.
    const DesktopHome desktop(home());
    const QString chromeData = desktop.config() + QStringLiteral("/google-chrome");
    const QString chromeCache = desktop.cache() + QStringLiteral("/google-chrome");
    Fixture::writeFile(chromeData + QStringLiteral("/Default/History"), 4000);
    Fixture::writeFile(chromeData + QStringLiteral("/Profile 1/Network/Cookies"), 4000);
    // Lies three levels below the cache folder, and the item is expected to name the cache folder
    // as a whole.
    Fixture::writeFile(chromeCache + QStringLiteral("/Default/Cache/Cache_Data/data_0"), 4000);
    Fixture::writeFile(desktop.config() + QStringLiteral("/BraveSoftware/Brave-Browser/Default/Sessions/s"), 4000);
    const QString firefox = home() + QStringLiteral("/.mozilla/firefox");
    Fixture::writeFile(firefox + QStringLiteral("/profiles.ini"), 100);
    Fixture::writeFile(firefox + QStringLiteral("/abcd.default-release/cookies.sqlite"), 4000);
    Fixture::writeFile(desktop.cache() + QStringLiteral("/mozilla/firefox/abcd.default-release/cache2/entries/E"),
                       4000);
    // The macOS places are not read here.
    Fixture::writeFile(path(QStringLiteral("Library/Safari/History.db")), 4000);
    Fixture::writeFile(chrome() + QStringLiteral("/Default/History"), 4000);
    Fixture::writeFile(path(QStringLiteral("Library/Application Support/Arc/User Data/Default/History")), 4000);

    const QList<PrivacyItem> items = scan();
    // Safari and Arc are missing although each has a file under Library. Chrome's history comes
    // from its config folder, as the one under Library is not read.
    EXPECT_EQ(describe(items), (QStringList{"chrome/caches", "chrome/cookies", "chrome/history", "brave/sessions",
                                            "firefox/caches", "firefox/cookies"}));
    // One path covers all profiles in the cache folder, so the Default cache inside it is not
    // listed a second time.
    EXPECT_EQ(find(items, Browser::chrome, Kind::caches)->paths, QStringList{chromeCache});
    // The profile folder has no cache of its own here, so the single path comes from the cache
    // folder of the same name.
    EXPECT_EQ(find(items, Browser::firefox, Kind::caches)->paths,
              QStringList{desktop.cache() + QStringLiteral("/mozilla/firefox/abcd.default-release/cache2")});
    EXPECT_EQ(find(items, Browser::firefox, Kind::cookies)->paths,
              QStringList{firefox + QStringLiteral("/abcd.default-release/cookies.sqlite")});
}

namespace {

// A child process that holds an fcntl write lock on a file, as a running
// Firefox holds its profile's ".parentlock", until this object goes.
class HeldLock {
public:
    // Two pipes join the processes. The child sends one byte through ready once it has tried the
    // lock, and learns from the end of stay that this object is gone. The constructor returns
    // after that byte, so held() is settled from then on. The file must already exist, because the
    // child opens it without creating it.
    explicit HeldLock(const QString& path)
    {
        const QByteArray file = QFile::encodeName(path);  // before the fork: the child only makes system calls
        int ready[2];
        int stay[2];
        // Close-on-exec keeps the pipe ends out of programs started later from this process. An
        // inherited copy of the writing end of stay would keep the child waiting after this object
        // had closed its own.
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        if (::pipe2(stay, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            // The members still have their first values here, so held() answers false and the
            // destructor finds nothing to close or to wait for.
            return;
        }
        // A second process is needed because fcntl locks belong to a process and do not conflict
        // within it: a lock taken by the test itself would not stand in the way of a check made by
        // the service in the same process.
        child_ = ::fork();
        // The child first closes the ends it does not use. It must drop its copy of the writing
        // end of stay, or its own read below would not reach the end of the pipe.
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(stay[1]);
            const int fd = ::open(file.constData(), O_RDWR);
            // The braces set the start and the length to zero, and a length of zero means up to
            // the end of the file however large it grows. The lock thus covers the whole file,
            // even an empty one.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            // F_SETLK does not wait, so a lock held elsewhere gives 'n' at once and not a hang.
            const char answer = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) == 1) {
                char ignored;
                // Nothing is written to this pipe, so the read blocks until the parent's end
                // closes and then returns 0. Leaving by _exit skips the exit handlers and buffers
                // that the child copied from the test program.
                while (::read(stay[0], &ignored, 1) > 0) {
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stay[0]);
        stay_ = stay[1];
        char answer = 'n';
        // A child that dies before it answers closes the last writing end, so the read returns 0
        // and held_ becomes false. After a failed fork child_ is -1 and no read is tried.
        held_ = child_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~HeldLock()
    {
        if (stay_ >= 0)
            ::close(stay_);  // the child reads the end and leaves, and its lock goes with it
        // Waiting has to come after the close, because the child leaves when the pipe ends; the
        // other way round both would wait for each other. When waitpid returns the lock is free,
        // and no zombie process is left.
        if (child_ > 0)
            ::waitpid(child_, nullptr, 0);
    }
    // Two copies would close the same pipe end and wait for the same child twice.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return held_; }

private:
    pid_t child_ = -1;
    int stay_ = -1;
    bool held_ = false;
};

}  // namespace

// A running browser keeps writing to its data, so they stay: at scan time
// its items say so, and a clear leaves them in place, also when the browser
// started after the scan. Only a lock of a live process of this machine
// counts.
TEST_F(PrivacyCleanServiceTest, ARunningBrowsersDataStayInPlace)
{
    const DesktopHome desktop(home());
    // The lock text is the host name, a dash and the process number, so it has to be split at the
    // last dash: "desk-top-7-4242" means host desk-top-7 and process 4242.
    const QString hostName = QStringLiteral("desk-top-7");  // a host name may hold dashes itself
    const int live = 4242;
    const int gone = 4243;
    // The target of this link is text and not a file to open, so the link leads nowhere and has to
    // be read as a link. A test for the existence of its target would miss it.
    const auto chromeLock = [&](const QString& target) {
        Fixture::makeLink(target, desktop.config() + QStringLiteral("/google-chrome/SingletonLock"));
    };
    const QString profile = home() + QStringLiteral("/.mozilla/firefox/abcd.default-release");
    const auto firefoxLink = [&](const QString& target) { Fixture::makeLink(target, profile + QStringLiteral("/lock")); };
    // An empty file is enough, since what counts is a lock held on it. Its mere presence must not
    // make the browser look running.
    const auto parentLock = [&] { Fixture::writeFile(profile + QStringLiteral("/.parentlock"), 0); };

    struct Case {
        const char* what;
        Browser browser;
        std::function<void()> lock;
        bool holdParentLock;
        bool running;
    };
    const Case cases[] = {
        {"Chrome: a live process here", Browser::chrome,
         [&] { chromeLock(hostName + QLatin1Char('-') + QString::number(live)); }, false, true},
        {"Chrome: the process is gone", Browser::chrome,
         [&] { chromeLock(hostName + QLatin1Char('-') + QString::number(gone)); }, false, false},
        {"Chrome: another machine's process", Browser::chrome,
         [&] { chromeLock(QStringLiteral("laptop-") + QString::number(live)); }, false, false},
        {"Chrome: no lock", Browser::chrome, [] {}, false, false},
        {"Firefox: a live process here", Browser::firefox,
         [&] { firefoxLink(QStringLiteral("127.0.1.1:+") + QString::number(live)); }, false, true},
        {"Firefox: the process is gone", Browser::firefox,
         [&] { firefoxLink(QStringLiteral("127.0.1.1:+") + QString::number(gone)); }, false, false},
        {"Firefox: another machine's process", Browser::firefox,
         [&] { firefoxLink(QStringLiteral("192.0.2.1:+") + QString::number(live)); }, false, false},
        {"Firefox: .parentlock held by another process, its link stale", Browser::firefox,
         [&] {
             // The file is written before HeldLock opens it. The link names a process that is
             // gone, so the held lock alone has to show that Firefox runs.
             parentLock();
             firefoxLink(QStringLiteral("127.0.1.1:+") + QString::number(gone));
         },
         true, true},
        {"Firefox: .parentlock held by no one", Browser::firefox, parentLock, false, false},
        {"Firefox: no lock", Browser::firefox, [] {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both trees are emptied for each case, or a lock link from an earlier case would decide a
        // later one.
        Fixture::resetDir(home());
        Fixture::resetDir(systemRoot());
        // Makes 4242 count as live and leaves 4243 without a folder. The process list is read
        // below the test's system root, so the numbers need not belong to real processes.
        Fixture::makeDir(systemRoot() + QStringLiteral("/proc/") + QString::number(live));
        const QString data = c.browser == Browser::chrome ? desktop.config() + QStringLiteral("/google-chrome/Default/History")
                                                          : profile + QStringLiteral("/cookies.sqlite");
        Fixture::writeFile(data, 4096);
        PrivacyCleanService::Options given = options();
        // Fixes the host name, so that the Chrome cases do not depend on the name of the machine
        // that runs the tests.
        given.hostName = hostName;
        PrivacyCleanService service(given);

        // Found before the browser started; then found again while it runs.
        const QList<PrivacyItem> before = service.scan().result();
        ASSERT_EQ(before.size(), 1);
        EXPECT_FALSE(before[0].browserRunning);
        c.lock();
        // Lives until the end of the round, so the lock is held through the second scan and the
        // clear and is released before the next case empties the folders.
        std::optional<HeldLock> holder;
        if (c.holdParentLock) {
            holder.emplace(profile + QStringLiteral("/.parentlock"));
            ASSERT_TRUE(holder->held());
        }
        const QList<PrivacyItem> now = service.scan().result();
        ASSERT_EQ(now.size(), 1);
        EXPECT_EQ(now[0].browserRunning, c.running);

        LogCapture log;
        // Gets the items of the first scan, whose browserRunning is false, so the clear has to
        // look at the locks again and cannot rely on what the item says.
        const PrivacyClearOutcome outcome = service.clear(before).result();
        EXPECT_EQ(Fixture::exists(data), c.running);
        // Data left in place for a running browser count neither as a failure nor as protected;
        // they have a list of their own, checked below.
        EXPECT_TRUE(outcome.failedURLs.isEmpty());
        EXPECT_TRUE(outcome.protectedURLs.isEmpty());
        if (c.running) {
            EXPECT_EQ(outcome.inUseURLs, QStringList{data});
            EXPECT_TRUE(outcome.clearedURLs.isEmpty());
            EXPECT_EQ(outcome.freedBytes, 0);
            EXPECT_EQ(log.messages(QStringLiteral("clear(items:)")),
                      QStringList{QStringLiteral("Leaving data of running ") + PrivacyBrowsers::displayName(c.browser) +
                                  QStringLiteral(" in place: ") + data});
        } else {
            EXPECT_EQ(outcome.clearedURLs, QStringList{data});
            EXPECT_TRUE(outcome.inUseURLs.isEmpty());
        }
    }
}
