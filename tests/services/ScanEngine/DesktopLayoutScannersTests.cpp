// The scanners on a desktop-layout home: they read this desktop's places
// (the XDG cache folder, the XDG user folders, the shared temporary folders)
// and nothing of the places it does not have.

#include "services/ScanEngine/ScanEngine.h"

#include "platform/Preferences.h"
#include "platform/SystemRoot.h"
#include "support/DesktopHome.h"
#include "support/FakeLoginShell.h"
#include "support/Fixture.h"
#include "support/ScopedEnvironmentVariable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// "Now" for the scans: three days ahead of the real time, so that what a
// test makes (its status changed at the real time, which no call can set
// back) is three days old.
const QDateTime kNow = QDateTime::currentDateTimeUtc().addDays(3);

void setModified(const QString& path, const QDateTime& when)
{
    const struct timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

// An old file of `size` bytes that takes no room on disk.
void oldSparseFile(const QString& path, qint64 size)
{
    Fixture::writeFile(path, QByteArray());
    ASSERT_EQ(::truncate(path.toUtf8().constData(), size), 0) << path.toStdString();
    setModified(path, kNow.addMonths(-14));
}

QStringList pathsOf(const CategoryResult& result)
{
    QStringList paths;
    for (const CleanableItem& item : result.items)
        paths.append(item.path);
    return paths;
}

class DesktopLayoutScannersTest : public FixtureTest {
protected:
    void SetUp() override
    {
        FixtureTest::SetUp();
        desktop_ = std::make_unique<DesktopHome>(home());
        preferences_ = std::make_unique<Preferences>(scratch() + "/preferences.json");
    }
    void TearDown() override { desktop_.reset(); }

    const DesktopHome& desktop() const { return *desktop_; }

    CategoryResult scan(CleaningCategory category)
    {
        ScanEngine engine(home(), {.preferences = preferences_.get(), .clock = [] { return kNow; }});
        return engine.scanCategory(category).result();
    }

private:
    std::unique_ptr<DesktopHome> desktop_;
    std::unique_ptr<Preferences> preferences_;
};

}  // namespace

TEST_F(DesktopLayoutScannersTest, UserCacheListsTheXdgCachesButNotThoseOfOtherCategoriesOrTheProgramsOwn)
{
    const QString cache = desktop().cache();
    for (const char* name : {"google-chrome/Default/Cache/data_0", "mozilla/firefox/abc.default/cache2/entry",
                             "thumbnails/large/a.png", "pip/http/x", "yarn/v6/x", "pnpm/x", "Homebrew/downloads/x",
                             "ollama/x", "sorvane/tmp/x", "Sorvane/x"})
        Fixture::writeFile(cache + "/" + name, 8000);
    // The macOS caches folder and the default XDG folder are not read.
    Fixture::writeFile(home() + "/Library/Caches/com.example.app/x", 8000);
    Fixture::writeFile(home() + "/.cache/stale/x", 8000);

    const CategoryResult result = scan(CleaningCategory::userCache);
    QStringList paths = pathsOf(result);
    paths.sort();
    EXPECT_EQ(paths, (QStringList{cache + "/google-chrome", cache + "/mozilla", cache + "/pip", cache + "/thumbnails"}));
    for (const CleanableItem& item : result.items)
        EXPECT_TRUE(item.isSelected) << item.path.toStdString();

    // The caches left out here are measured by their own categories.
    EXPECT_EQ(pathsOf(scan(CleaningCategory::nodeCache)), (QStringList{cache + "/yarn", cache + "/pnpm"}));
    EXPECT_EQ(pathsOf(scan(CleaningCategory::brewCache)), (QStringList{cache + "/Homebrew"}));
    EXPECT_EQ(pathsOf(scan(CleaningCategory::aiApps)), (QStringList{cache + "/ollama"}));
}

TEST_F(DesktopLayoutScannersTest, SystemJunkReadsOnlyTheSharedTemporaryFolders)
{
    ASSERT_EQ(SystemRoot::path(), systemRoot()) << "no test may scan the machine's own /tmp or /var/log";
    const QString sys = systemRoot();
    for (const char* path : {"/Library/Caches/a", "/Library/Logs/b", "/private/var/log/c", "/var/log/syslog"})
        Fixture::writeFile(sys + path, 4000);
    Fixture::writeFile(home() + "/Library/Logs/d", 4000);
    for (const char* path : {"/tmp/old-build", "/var/tmp/old-download"}) {
        Fixture::writeFile(sys + path, 4000);
        setModified(sys + path, kNow.addDays(-3));
    }

    EXPECT_EQ(pathsOf(scan(CleaningCategory::systemJunk)), (QStringList{sys + "/tmp/old-build", sys + "/var/tmp/old-download"}));
}

TEST_F(DesktopLayoutScannersTest, LargeFilesWalkTheXdgUserFoldersAndMeetEachFileOnce)
{
    // Downloads moved, and the documents inside it.
    desktop().writeUserDirs("XDG_DOWNLOAD_DIR=\"$HOME/Transfers\"\n"
                            "XDG_DOCUMENTS_DIR=\"$HOME/Transfers/Papers\"\n");
    oldSparseFile(home() + "/Transfers/image.iso", 20 * 1024 * 1024);
    oldSparseFile(home() + "/Transfers/Papers/scan.tiff", 30 * 1024 * 1024);
    oldSparseFile(home() + "/Desktop/video.mkv", 40 * 1024 * 1024);
    oldSparseFile(home() + "/Downloads/not-a-user-folder.iso", 50 * 1024 * 1024);

    EXPECT_EQ(pathsOf(scan(CleaningCategory::largeFiles)),
              (QStringList{home() + "/Desktop/video.mkv", home() + "/Transfers/Papers/scan.tiff",
                           home() + "/Transfers/image.iso"}));

    // A user folder set to the home itself is switched off: the home is not walked.
    desktop().writeUserDirs("XDG_DOWNLOAD_DIR=\"$HOME\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n");
    EXPECT_EQ(pathsOf(scan(CleaningCategory::largeFiles)), (QStringList{home() + "/Desktop/video.mkv"}));
}

// Fault: a user folder set to "$HOME/.ssh" made Large & Old Files offer the
// keys there. A user folder that is a credential or configuration folder of
// the home, or lies in one, is not walked.
TEST_F(DesktopLayoutScannersTest, LargeFilesNeverWalkACredentialOrConfigurationFolder)
{
    oldSparseFile(home() + "/.ssh/id_big", 200 * 1024 * 1024);
    oldSparseFile(home() + "/.config/app/blob", 200 * 1024 * 1024);
    oldSparseFile(home() + "/.local/share/keyrings/login.keyring", 200 * 1024 * 1024);
    oldSparseFile(home() + "/Desktop/video.mkv", 40 * 1024 * 1024);
    for (const QByteArray& userDirs :
         {QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/.ssh\""), QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/.config/app\""),
          QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/.local\""), QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/.ssh/../.ssh/\"")}) {
        desktop().writeUserDirs(userDirs + "\n");
        EXPECT_EQ(pathsOf(scan(CleaningCategory::largeFiles)), QStringList{home() + "/Desktop/video.mkv"})
            << userDirs.constData();
    }
}

// Fault: XDG_CACHE_HOME set to the home made every folder of the home a
// preselected cache, set to its parent the home itself one item.
TEST_F(DesktopLayoutScannersTest, UserCacheNeverOffersTheHomeOrItsFoldersWhateverTheCacheFolderIs)
{
    Fixture::writeFile(home() + "/Documents/report.pdf", 8000);
    Fixture::writeFile(home() + "/Pictures/photo.jpg", 8000);
    Fixture::writeFile(home() + "/.cache/thumbnails/a.png", 8000);
    Fixture::makeLink(home(), scratch() + "/home-link");
    const ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", {});
    for (const QString& value : {home(), home() + "/", home() + "/..", scratch() + "/home-link"}) {
        cacheHome.set(value.toUtf8());
        const CategoryResult result = scan(CleaningCategory::userCache);
        EXPECT_EQ(pathsOf(result), QStringList{home() + "/.cache/thumbnails"}) << value.toStdString();
        EXPECT_EQ(result.totalSize, result.items.isEmpty() ? 0 : result.items.first().size);
    }
}

TEST_F(DesktopLayoutScannersTest, PlacesThisDesktopDoesNotHaveAreNotRead)
{
    for (const char* path :
         {"/Library/Mail Downloads/invoice.pdf", "/Library/Containers/com.apple.mail/Data/Library/Mail Downloads/a.pdf",
          "/Library/Developer/Xcode/DerivedData/App-abc/x", "/Library/Caches/com.apple.dt.Xcode/x",
          "/Library/Containers/com.docker.docker/Data/log/x", "/Library/Containers/com.example/Data/Library/Caches/x",
          "/Library/HTTPStorages/com.example/x", "/Library/Caches/Homebrew/x", "/Library/Caches/ollama/x",
          "/.docker/buildx/cache/x"})
        Fixture::writeFile(home() + path, 2 * 1024 * 1024);

    EXPECT_EQ(scan(CleaningCategory::mailAttachments).items.size(), 0);
    EXPECT_EQ(scan(CleaningCategory::xcodeJunk).items.size(), 0);
    EXPECT_EQ(scan(CleaningCategory::userCache).items.size(), 0);
    EXPECT_EQ(scan(CleaningCategory::brewCache).items.size(), 0);
    EXPECT_EQ(scan(CleaningCategory::aiApps).items.size(), 0);
    // The tools' own folders in the home are the same here.
    EXPECT_EQ(pathsOf(scan(CleaningCategory::dockerCache)), (QStringList{home() + "/.docker/buildx/cache"}));
}

TEST_F(DesktopLayoutScannersTest, ToolsAreFoundOnTheLoginShellsPath)
{
    // Where Debian puts them, not where the Mac's package managers do.
    const QString bin = scratch() + "/usr/bin";
    const QString npmCache = desktop().cache() + "/npm";
    Fixture::writeFile(npmCache + "/_cacache/index", 6000);
    Fixture::writeExecutable(bin + "/npm", "echo '" + npmCache.toUtf8() + "'\n");
    Fixture::writeExecutable(bin + "/docker", "echo \"$*\" >> '" + scratch().toUtf8() + "/docker-calls'\necho 2GB\n");
    const FakeLoginShell shell(bin);

    const CategoryResult node = scan(CleaningCategory::nodeCache);
    EXPECT_EQ(pathsOf(node), QStringList{npmCache});
    const CategoryResult docker = scan(CleaningCategory::dockerCache);
    ASSERT_EQ(docker.items.size(), 1);
    EXPECT_EQ(docker.items.first().path, QString());  // the prune
    EXPECT_EQ(docker.items.first().size, 2'000'000'000);
    EXPECT_EQ(Fixture::readFile(scratch() + "/docker-calls"), "system df --format {{.Reclaimable}}\n");
    // The npm cache is npm's, not one more user cache.
    EXPECT_FALSE(pathsOf(scan(CleaningCategory::userCache)).contains(npmCache));
}
