/*
 * Checks the lists of folders that searches for application files go through. A Locations object
 * is filled when it is constructed, from the home folder, the TMPDIR variable and the folders then
 * present in Application Support. Tests therefore prepare the environment and the disk first and
 * construct a new object after each change. The fixed entries come first, and the folders found
 * are appended behind them.
 */
#include "logic/scanning/Locations.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class LocationsTest : public FixtureTest {
protected:
    QString appSupport() const { return home() + "/Library/Application Support"; }
};

}  // namespace

TEST_F(LocationsTest, HomeIsTheFixtureHomeWithoutTrailingSlash)
{
    EXPECT_EQ(Locations::home(), TestEnvironment::home());
    EXPECT_FALSE(Locations::home().endsWith(QLatin1Char('/')));
}

TEST_F(LocationsTest, CatalogHasItsFixedEntriesInOrder)
{
    // Must come before the constructor below, which takes the temporary folder from this variable.
    qputenv("TMPDIR", QByteArray(scratch().toUtf8() + "/tmp"));
    const Locations locations;
    const QStringList& apps = locations.appSearch.paths;
    // Indexes 0 to 56 are the fixed catalog, followed by the cache folder at 57 and the temporary
    // folder at 58. The fixture has no Application Support folders yet, so nothing follows.
    ASSERT_EQ(apps.size(), 59);
    EXPECT_EQ(locations.appSearch.name, QStringLiteral("Apps"));
    EXPECT_EQ(apps[0], home() + "/.config");
    EXPECT_EQ(apps[10], home() + "/Library/Caches");
    EXPECT_EQ(apps[33], home() + "/Library/WebKit");
    EXPECT_EQ(apps[34], SystemRoot::resolve("/Applications"));
    EXPECT_EQ(apps[49], SystemRoot::resolve("/private/var/db/receipts"));
    EXPECT_EQ(apps[56], SystemRoot::resolve("/usr/local/var"));
    // The cache folder is listed twice, here and at index 10; the list is not freed of duplicates.
    EXPECT_EQ(apps[57], locations.cacheDir);
    EXPECT_EQ(locations.cacheDir, home() + "/Library/Caches");
    EXPECT_EQ(apps[58], scratch() + "/tmp");

    const QStringList& reverse = locations.reverseSearch.paths;
    ASSERT_EQ(reverse.size(), 22);
    EXPECT_EQ(locations.reverseSearch.name, QStringLiteral("Reverse"));
    EXPECT_EQ(reverse[0], home() + "/Library/Application Scripts");
    EXPECT_EQ(reverse[14], home() + "/Library/WebKit");
    EXPECT_EQ(reverse[15], SystemRoot::resolve("/Users/Shared/Library/Application Support"));
    EXPECT_EQ(reverse[21], SystemRoot::resolve("/Library/PrivilegedHelperTools"));
}

TEST_F(LocationsTest, UnsetTemporaryFolderLeavesAnEmptyEntry)
{
    // Without TMPDIR the last slot stays in place as an empty string, so the head still has 59
    // entries and later positions do not shift. Code that walks the list has to cope with an empty
    // path.
    qunsetenv("TMPDIR");
    const Locations locations;
    EXPECT_EQ(locations.tempDir, QString());
    ASSERT_EQ(locations.appSearch.paths.size(), 59);
    EXPECT_EQ(locations.appSearch.paths[58], QString());
}

TEST_F(LocationsTest, ApplicationSupportFoldersAndLinksToFoldersAreAdded)
{
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        Fixture::makeDir(appSupport() + "/" + name);
    Fixture::writeFile(appSupport() + "/notes.txt", 10);
    // 59 fixed entries plus three folders; the plain file notes.txt is not added.
    EXPECT_EQ(Locations().appSearch.paths.size(), 62);

    Fixture::makeLink(scratch(), appSupport() + "/FolderLink");
    Fixture::makeLink(appSupport() + "/notes.txt", appSupport() + "/FileLink");
    const QStringList names = Locations::listAppSupportDirectories();
    // A link counts by what it leads to: the one to a folder joins the three real folders, the one
    // to a file does not.
    EXPECT_EQ(names.size(), 4);
    EXPECT_TRUE(names.contains("FolderLink"));
    EXPECT_FALSE(names.contains("FileLink"));
    const QStringList paths = Locations().appSearch.paths;
    EXPECT_EQ(paths.size(), 63);
    EXPECT_TRUE(paths.mid(59).contains(appSupport() + "/FolderLink"));
    // The fixed head stays apart from the folders found.
    EXPECT_EQ(Locations().fixedAppSearchPaths(), paths.mid(0, 59));
}

TEST_F(LocationsTest, StandardLibrarySubfoldersMatchExactly)
{
    // Matching is case-sensitive, so "caches" in lower case is not among the names.
    const auto& names = Locations::standardLibrarySubdirectories();
    EXPECT_EQ(names.size(), 18);
    EXPECT_TRUE(names.contains("Frameworks"));
    EXPECT_TRUE(names.contains("Extensions"));
    EXPECT_FALSE(names.contains("Library"));
    EXPECT_FALSE(names.contains("caches"));
}
