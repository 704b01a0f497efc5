/*
 * Builds small application bundles below the fixture's folders and checks what AppInfoFetcher
 * lists for them. A typical test writes its bundles first, calls fetch() and then compares paths,
 * names, identifiers or sizes with values worked out by hand. The fetcher is reached through
 * shared(), so each listing has to follow what is on disk at the time of the call, not what an
 * earlier test left behind. Lists come back ordered by name, which is why several tests can
 * address entries by index. fetchApp() is the second way in: it reads one bundle by its path and
 * returns no value for a bundle it refuses.
 */
#include "logic/scanning/AppInfoFetcher.h"
#include "logic/scanning/Locations.h"
#include "platform/SystemRoot.h"
#include "support/BundleFixture.h"
#include "support/Fixture.h"

#include <QStringList>

#include <sys/stat.h>

#include <gtest/gtest.h>

using Format = BundleFixture::PlistFormat;
using BundleFixture::appInfo;
using BundleFixture::makeApp;

namespace {

// The search roots are worked out from the fixture at each call; the other helpers are static
// because they need nothing but their arguments.
class AppInfoFetcherTest : public FixtureTest {
protected:
    QString applications() const { return SystemRoot::resolve("/Applications"); }
    QString homeApplications() const { return Locations::home() + "/Applications"; }
    // Searched less deeply than the other two roots: the last level that counts is 6 here and 8
    // there.
    QString shared() const { return SystemRoot::resolve("/Users/Shared"); }

    static QList<InstalledApp> fetch() { return AppInfoFetcher::shared().fetchInstalledApps(); }

    // Keeps the order of the fetch, so that comparing the result checks the sorting too; the same
    // goes for names().
    static QStringList paths(const QList<InstalledApp>& apps)
    {
        QStringList result;
        for (const InstalledApp& app : apps)
            result.append(app.path);
        return result;
    }
    static QStringList names(const QList<InstalledApp>& apps)
    {
        QStringList result;
        for (const InstalledApp& app : apps)
            result.append(app.appName);
        return result;
    }

    // The expected size of one file as space on disk, not as its length. lstat() does not follow
    // links, so for a link this gives the link's own blocks, which the linked bundle's size check
    // relies on.
    static qint64 allocated(const QString& path)
    {
        struct stat st;
        EXPECT_EQ(::lstat(path.toUtf8().constData(), &st), 0) << path.toStdString();
        // st_blocks counts units of 512 bytes whatever the file system's own block size is: 8
        // blocks give 4096 bytes, even if the file holds only 100.
        return qint64(st.st_blocks) * 512;
    }

    // `levels` - 1 folders, then the bundle: the bundle lies at level `levels`.
    static QString nested(const QString& root, int levels, const QString& bundle)
    {
        // With 3 levels the loop adds /d1 and /d2 and the result is root/d1/d2/bundle; with 1
        // level it adds nothing and the bundle lies directly in the root.
        QString path = root;
        for (int i = 1; i < levels; ++i)
            path += QStringLiteral("/d%1").arg(i);
        return path + QLatin1Char('/') + bundle;
    }
};

}  // namespace

TEST_F(AppInfoFetcherTest, NoApplicationFoldersListNothing)
{
    // Nothing has been written below the roots, so this must come out as an empty list and not as
    // a failure.
    EXPECT_TRUE(fetch().isEmpty());
}

// A bundle in the applications folder wins over one with the same identifier in the home folder
// (Editor) and in the shared folder (Plain).
TEST_F(AppInfoFetcherTest, FirstBundleOfAnIdentifierWinsAndProtectedOnesAreDropped)
{
    makeApp(applications() + "/Editor.app", appInfo("com.example.editor", "Editor"), Format::binary);
    makeApp(homeApplications() + "/Editor Copy.app", appInfo("com.example.editor", "Editor Copy"));
    // Protection goes by the identifier, not by file name or folder: Browser.app below carries the
    // same identifier and is dropped too. The prefix com.apple alone does not protect, as
    // Numbers.app shows.
    makeApp(applications() + "/Safari.app", appInfo("com.apple.Safari", "Safari"));
    makeApp(homeApplications() + "/Browser.app", appInfo("com.apple.Safari", "Browser"));
    makeApp(shared() + "/Numbers.app", appInfo("com.apple.iWork.Numbers", "Numbers"));
    // No identifier: the file name stands in, also for the duplicate check.
    makeApp(applications() + "/Plain.app", appInfo(QString(), "Plain One"));
    makeApp(shared() + "/Plain.app", appInfo(QString(), "Plain Two"));

    const QList<InstalledApp> apps = fetch();
    EXPECT_EQ(paths(apps), (QStringList{applications() + "/Editor.app", shared() + "/Numbers.app",
                                        applications() + "/Plain.app"}));
    // The checks below index into the list, so a wrong count has to end the test here.
    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps[0].bundleIdentifier, QStringLiteral("com.example.editor"));
    EXPECT_EQ(apps[1].bundleIdentifier, QStringLiteral("com.apple.iWork.Numbers"));
    EXPECT_EQ(apps[2].bundleIdentifier, QStringLiteral("Plain"));
    EXPECT_EQ(apps[2].appName, QStringLiteral("Plain One"));
}

TEST_F(AppInfoFetcherTest, SearchDepthsHiddenFoldersAndPackagesBoundTheWalk)
{
    // Seven folders and then the bundle: level 8 is the last one searched, and Deep9.app lies one
    // level too far down.
    makeApp(nested(applications(), 8, "Deep8.app"), appInfo("a.deep8"));
    makeApp(nested(applications(), 9, "Deep9.app"), appInfo("a.deep9"));
    makeApp(nested(homeApplications(), 8, "HomeDeep8.app"), appInfo("h.deep8"));
    makeApp(nested(shared(), 6, "Shared6.app"), appInfo("s.deep6"));
    makeApp(nested(shared(), 7, "Shared7.app"), appInfo("s.deep7"));
    makeApp(applications() + "/.hidden/Hidden.app", appInfo("a.hidden"));
    // A leading dot hides a bundle just as it hides a folder.
    makeApp(applications() + "/.Sneaky.app", appInfo("a.sneaky"));
    makeApp(applications() + "/Outer.app", appInfo("a.outer"));
    // A bundle that was found is not searched for further ones. The framework in the next line is
    // not entered either, although it is no application and is not listed itself.
    makeApp(applications() + "/Outer.app/Contents/Helpers/Helper.app", appInfo("a.helper"));
    makeApp(applications() + "/Tools/Kit.framework/Inner.app", appInfo("a.inner"));

    QStringList identifiers;
    for (const InstalledApp& app : fetch())
        identifiers.append(app.bundleIdentifier);
    // Ordered by identifier, so that this test does not depend on how the fetcher sorts names.
    identifiers.sort();
    EXPECT_EQ(identifiers, (QStringList{"a.deep8", "a.outer", "h.deep8", "s.deep6"}));
}

TEST_F(AppInfoFetcherTest, NamesComeFromTheListThenTheFileName)
{
    // Both names are present here, and the display name has to win.
    QVariantMap display = appInfo("n.display", "Bundle Name");
    display.insert("CFBundleDisplayName", "Shown Name");
    makeApp(applications() + "/One.app", display, Format::binary);
    QVariantMap wrongType = appInfo("n.wrong", "Fallback Name");
    // A display name that is a number is treated as absent: the bundle falls back to its other
    // name instead of showing "7".
    wrongType.insert("CFBundleDisplayName", qint64(7));
    makeApp(applications() + "/Two.app", wrongType);
    // With no name in the list at all, the file name without its extension is used.
    makeApp(applications() + "/Nameless Tool.app", appInfo("n.nameless"));
    // The development region's strings (the C locale matches no language).
    QVariantMap localized = appInfo("n.localized", "Lokal");
    localized.insert("CFBundleDevelopmentRegion", "fr");
    makeApp(applications() + "/Local.app", localized);
    Fixture::writeFile(applications() + "/Local.app/Contents/Resources/fr.lproj/InfoPlist.strings",
                       QByteArray("\"CFBundleDisplayName\" = \"Locale\";"));

    // The names are in sorted order, not in the order the bundles were made. "Locale" also shows
    // that the strings file goes before the list's own "Lokal".
    EXPECT_EQ(names(fetch()), (QStringList{"Fallback Name", "Locale", "Nameless Tool", "Shown Name"}));
}

TEST_F(AppInfoFetcherTest, SortIgnoresCaseAndKeepsTheOrderFoundForEqualNames)
{
    // Three names that differ only in case, one in each root. Their order in the result can come
    // only from the order in which the roots are searched, so the sort has to be stable.
    makeApp(applications() + "/First.app", appInfo("o.first", "zed"));
    makeApp(homeApplications() + "/Second.app", appInfo("o.second", "Zed"));
    makeApp(shared() + "/Third.app", appInfo("o.third", "ZED"));
    makeApp(shared() + "/Other.app", appInfo("o.other", "app 10"));
    makeApp(homeApplications() + "/More.app", appInfo("o.more", "App 2"));
    makeApp(applications() + "/Last.app", appInfo("o.last", "beta"));

    const QList<InstalledApp> apps = fetch();
    // Digits are compared as characters, not as numbers: "app 10" precedes "App 2" because '1'
    // sorts before '2'.
    EXPECT_EQ(names(apps), (QStringList{"app 10", "App 2", "beta", "zed", "Zed", "ZED"}));
}

TEST_F(AppInfoFetcherTest, SizesAreTheBundlesAllocatedBytes)
{
    QStringList bundles;
    for (int i = 0; i < 6; ++i) {
        const QString bundle = applications() + QStringLiteral("/App%1.app").arg(i);
        // Each bundle gets a different payload, from 20000 to 120000, so that a size assigned to
        // the wrong bundle would show.
        makeApp(bundle, appInfo(QStringLiteral("s.app%1").arg(i)), Format::xml, 20000 * (i + 1));
        // The walk that looks for applications stays out of frameworks, but the size of a bundle
        // includes them.
        Fixture::writeFile(bundle + "/Contents/Frameworks/Kit.framework/Kit", 50000);
        // Hidden files are left out of the size; this one is large enough for a mistake to be
        // noticed.
        Fixture::writeFile(bundle + "/Contents/.hidden", 90000);
        bundles.append(bundle);
    }
    const QList<InstalledApp> apps = fetch();
    ASSERT_EQ(apps.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const QString& bundle = bundles[i];
        // The bundles have no name in their list, so they sort as App0 to App5 and index i meets
        // the bundle made in round i.
        EXPECT_EQ(apps[i].path, bundle);
        EXPECT_EQ(apps[i].size, allocated(bundle + "/Contents/Info.plist") + allocated(bundle + "/Contents/MacOS/main") +
                                    allocated(bundle + "/Contents/Frameworks/Kit.framework/Kit"));
    }
}

TEST_F(AppInfoFetcherTest, BadBundlesAreSkippedOrListedUnderTheirFileName)
{
    // Unreadable or missing information lists: the bundle is still a bundle.
    Fixture::writeFile(applications() + "/Broken.app/Contents/Info.plist", QByteArray("<plist><dict><key>x"));
    Fixture::makeDir(applications() + "/Bare.app/Contents/MacOS");
    // An array nested 100000 levels deep and never closed. Reading it must fail in an orderly way,
    // without exhausting the stack, and leave the bundle listed as "Deep".
    QByteArray deep = "<plist>" + QByteArray("<array>").repeated(100000);
    Fixture::writeFile(applications() + "/Deep.app/Contents/Info.plist", deep);
    // Not bundles at all.
    Fixture::writeFile(applications() + "/Document.app", 100);
    // A link that points to itself can never be resolved, and the next one points to nothing;
    // neither becomes an entry.
    Fixture::makeLink(applications() + "/Loop.app", applications() + "/Loop.app");
    Fixture::makeLink(applications() + "/Dangling.app", applications() + "/Nowhere/Dangling.app");
    // These two links lead back into the tree being walked. Following them would list the same
    // bundles again or never end.
    Fixture::makeLink(".", applications() + "/Cycle");
    Fixture::makeLink(applications(), applications() + "/Tools/Back");
    // Names that are not valid UTF-8 cannot be addressed again as text.
    const QByteArray root = applications().toUtf8();
    ASSERT_EQ(::mkdir(QByteArray(root + "/Bad\xff.app").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(QByteArray(root + "/Folder\xfe").constData(), 0755), 0);
    // The name of this bundle is valid, but its path runs through a folder whose name is not, so
    // it is left out as well.
    ASSERT_EQ(::mkdir(QByteArray(root + "/Folder\xfe/Inner.app").constData(), 0755), 0);
    // A linked bundle is read through its link and keeps the link's path.
    makeApp(scratch() + "/Elsewhere/Real.app", appInfo("l.real", "Real"), Format::binary, 300000);
    Fixture::makeLink(scratch() + "/Elsewhere/Real.app", applications() + "/Linked.app");

    const QList<InstalledApp> apps = fetch();
    EXPECT_EQ(names(apps), (QStringList{"Bare", "Broken", "Deep", "Real"}));
    ASSERT_EQ(apps.size(), 4);
    EXPECT_EQ(apps[1].bundleIdentifier, QStringLiteral("Broken"));
    EXPECT_EQ(apps[3].path, applications() + "/Linked.app");
    // The target holds 300000 bytes of payload, yet the entry reports just the blocks of the link.
    EXPECT_EQ(apps[3].size, allocated(applications() + "/Linked.app"));  // the link itself
}

TEST_F(AppInfoFetcherTest, IconIsTheNamedFileInTheResources)
{
    const struct {
        const char* bundle;
        QVariant iconFile;
        const char* writes;  // file created in Contents/Resources, if any
        bool found;
    } cases[] = {
        {"Plain", QStringLiteral("AppIcon"), "AppIcon.icns", true},
        {"Named", QStringLiteral("logo.png"), "logo.png", true},
        {"Missing", QStringLiteral("AppIcon"), nullptr, false},
        {"Escape", QStringLiteral("../../../Secret.icns"), nullptr, false},
        {"NotText", qint64(3), "3.icns", false},
        {"None", QVariant(), "AppIcon.icns", false},
    };
    for (const auto& c : cases) {
        QVariantMap map = appInfo(QStringLiteral("i.") + c.bundle);
        // An invalid QVariant stands for a key that is left out of the list, which differs from a
        // key with a value of the wrong type.
        if (c.iconFile.isValid())
            map.insert("CFBundleIconFile", c.iconFile);
        const QString bundle = applications() + "/" + c.bundle + ".app";
        makeApp(bundle, map);
        if (c.writes)
            Fixture::writeFile(bundle + "/Contents/Resources/" + c.writes, 64);
    }
    // This is where the path of the "Escape" case ends up: three steps up from
    // Escape.app/Contents/Resources is the applications folder. The file exists, so the icon is
    // refused for its location and not because it is missing.
    Fixture::writeFile(applications() + "/Secret.icns", 64);
    makeApp(applications() + "/Linked.app", QVariantMap{{"CFBundleIdentifier", "i.Linked"}, {"CFBundleIconFile", "Icon.icns"}});
    // The name is harmless here, but the file in Resources is a link that leads out of the bundle,
    // and that is refused too.
    Fixture::makeLink(applications() + "/Secret.icns", applications() + "/Linked.app/Contents/Resources/Icon.icns");

    for (const InstalledApp& app : fetch()) {
        const bool found = app.bundleIdentifier == "i.Plain" || app.bundleIdentifier == "i.Named";
        EXPECT_EQ(!app.icon.isEmpty(), found) << app.bundleIdentifier.toStdString();
        if (app.bundleIdentifier == "i.Plain") {
            EXPECT_EQ(app.icon, applications() + "/Plain.app/Contents/Resources/AppIcon.icns");
        }
    }
}

// A direct request is not bound to the search roots, as the bundle in Anywhere shows, but it
// applies exclusions of its own.
TEST_F(AppInfoFetcherTest, FetchAppReadsAnyBundleButRefusesTheExcludedOnes)
{
    makeApp(scratch() + "/Anywhere/Tool.app", appInfo("f.tool", "Tool"), Format::binary, 1000);
    makeApp(scratch() + "/Upper.APP", appInfo("f.upper"));
    makeApp(SystemRoot::resolve("/System/Applications/Maps2.app"), appInfo("f.system"));
    makeApp(scratch() + "/Safari.app", appInfo("com.apple.Safari"));

    const auto tool = AppInfoFetcher::shared().fetchApp(scratch() + "/Anywhere/Tool.app");
    ASSERT_TRUE(tool.has_value());
    EXPECT_EQ(tool->appName, QStringLiteral("Tool"));
    EXPECT_EQ(tool->path, scratch() + "/Anywhere/Tool.app");
    EXPECT_GT(tool->size, 0);

    const auto again = AppInfoFetcher::shared().fetchApp(scratch() + "/Anywhere/Tool.app");
    ASSERT_TRUE(again.has_value());
    // Two reads of the same unchanged bundle give values that compare unequal, so callers have to
    // use the identifier or the path to recognise an application.
    EXPECT_FALSE(*tool == *again);
    EXPECT_EQ(tool->bundleIdentifier, again->bundleIdentifier);

    // Refused in turn: an extension in capitals, a bundle in the system's applications folder, a
    // protected identifier and a path with nothing there.
    for (const QString& path : {scratch() + "/Upper.APP", SystemRoot::resolve("/System/Applications/Maps2.app"),
                                scratch() + "/Safari.app", scratch() + "/Missing.app"})
        EXPECT_FALSE(AppInfoFetcher::shared().fetchApp(path).has_value()) << path.toStdString();
}

TEST_F(AppInfoFetcherTest, ManyBundlesAreAllListedInNameOrder)
{
    const int count = 400;
    // The bundles are spread over seven folders, so neighbours in the expected order come from
    // different ones: number 9 lies in Group2 and number 10 in Group3. Padding to four digits
    // makes text order equal number order, with "App 0009" before "App 0010".
    for (int i = 0; i < count; ++i)
        makeApp(applications() + QStringLiteral("/Group%1/App%2.app").arg(i % 7).arg(i),
                appInfo(QStringLiteral("m.%1").arg(i), QStringLiteral("App %1").arg(i, 4, 10, QLatin1Char('0'))));
    const QList<InstalledApp> apps = fetch();
    ASSERT_EQ(apps.size(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(apps[i].appName, QStringLiteral("App %1").arg(i, 4, 10, QLatin1Char('0')));
}
