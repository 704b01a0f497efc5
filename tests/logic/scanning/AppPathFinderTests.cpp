/*
 * Checks how AppPathFinder turns an application's name, identifier and bundle path into search
 * keys and finds the files that belong to it. The tests work from the inside out: first the
 * derived keys, then matchesApp() on single keys, then filterSubpaths() on plain sets of paths,
 * and last whole searches over a folder tree written for the test. For those searches the tree and
 * the environment have to be ready before find() or found() is called, because the default catalog
 * is built anew by that call. A result normally includes the bundle's own path, whether or not the
 * bundle exists on disk.
 */
#include "logic/scanning/AppPathFinder.h"
#include "platform/SystemRoot.h"
#include "support/BundleFixture.h"
#include "support/Fixture.h"

#include <QDir>
#include <QThread>
#include <QtTest/QTest>

#include <algorithm>

#include <gtest/gtest.h>

using Sensitivity = AppPathFinder::Sensitivity;

namespace {

// Fills in just the fields the finder needs for its basic keys; tests that need entitlements or a
// team identifier set them afterwards.
AppPathFinder::AppInfo app(const QString& name, const QString& identifier, const QString& path = {})
{
    AppPathFinder::AppInfo info;
    info.appName = name;
    info.bundleIdentifier = identifier;
    // Without a path the bundle is named after the application, so the key taken from the bundle
    // equals the key taken from the name. Tests of the bundle key pass a path of their own.
    info.path = path.isEmpty() ? QStringLiteral("/Applications/") + name + QStringLiteral(".app") : path;
    return info;
}

// Text for failure messages, since the cases of the match table are told apart by sensitivity as
// well as by name.
const char* sensitivityName(Sensitivity s)
{
    return s == Sensitivity::strict ? "strict" : s == Sensitivity::enhanced ? "enhanced" : "deep";
}

// A fresh home and system root; the catalog of a new `Locations` with TMPDIR
// unset, so that only the fixture is searched.
class AppPathFinderTest : public FixtureTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the home and system root that the helpers use come
        // from it.
        FixtureTest::SetUp();
        savedTemporary_ = qgetenv("TMPDIR");
        // A catalog built after this point sees no temporary folder. Otherwise files in the
        // machine's real one could turn up in the results.
        qunsetenv("TMPDIR");
    }
    void TearDown() override { qputenv("TMPDIR", savedTemporary_); }

    QString lib() const { return home() + "/Library"; }
    // Just the path: most searches run without this folder being created and still expect it in
    // the result.
    QString bundle() const { return SystemRoot::resolve("/Applications/Sample Editor.app"); }
    // Name and identifier share no word, so a file found by one of them cannot have been found by
    // the other.
    AppPathFinder::AppInfo editor() const { return app("Sample Editor", "com.example.Writer", bundle()); }

    // The default catalog is constructed at each call, not once, so it reflects the folders and
    // the TMPDIR value of that moment.
    static QSet<QString> find(const AppPathFinder::AppInfo& info, const Locations& locations = Locations(),
                              AppPathFinder::Options options = {})
    {
        const AppPathFinder finder(info, locations, Sensitivity::enhanced, options);
        // Takes the result straight from the search, so these tests need no event loop, and the
        // finder lives until the result is there.
        return finder.search().result();
    }

    // The result with the fixture's folders written as "~" and "root".
    QStringList found(const AppPathFinder::AppInfo& info, const Locations& locations = Locations(),
                      AppPathFinder::Options options = {}) const
    {
        QStringList paths;
        for (QString path : find(info, locations, options)) {
            // The slash is part of the comparison, so that a folder whose name merely begins like
            // the home folder is not shortened.
            if (path.startsWith(home() + "/"))
                path = "~" + path.mid(home().size());
            else if (path.startsWith(systemRoot() + "/"))
                path = "root" + path.mid(systemRoot().size());
            paths.append(path);
        }
        // A QSet has no fixed order. After sorting, plain absolute paths come first, then "root",
        // then "~", and capitals come before small letters; the expected lists are written in that
        // order.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

private:
    QByteArray savedTemporary_;
};

}  // namespace

TEST(AppPathFinderKeys, DerivedOnceFromNameIdentifierAndBundle)
{
    // The path ends in a slash on purpose: the bundle key must still come from the last real
    // component.
    const AppPathFinder::Keys editor =
        AppPathFinder(app("Editor 2 Pro", "com.example.EditorPro.Helper", "/Applications/Editor 2 Pro.app/"),
                      Locations(), Sensitivity::enhanced)
            .keys();
    EXPECT_EQ(editor.normalizedAppName, QStringLiteral("editor2pro"));
    // The digit is dropped here and kept in the full name, so "Editor 2 Pro" can also match files
    // named without the number.
    EXPECT_EQ(editor.appNameLettersOnly, QStringLiteral("editorpro"));
    EXPECT_EQ(editor.pathComponentName, QStringLiteral("editor2pro"));
    EXPECT_EQ(editor.normalizedBundleID, QStringLiteral("comexampleeditorprohelper"));
    EXPECT_EQ(editor.bundleLastTwo, QStringLiteral("editorprohelper"));
    // The identifier without its last component "Helper", so that files of the main application
    // match as well.
    EXPECT_EQ(editor.baseBundleID, QStringLiteral("comexampleeditorpro"));
    // Four components give no company; the three of "com.example.App" below give "example".
    EXPECT_EQ(editor.companyName, std::nullopt);
    // No trailing version: the stripped name equals the name and is absent.
    EXPECT_EQ(editor.strippedAppName, std::nullopt);
    EXPECT_TRUE(editor.normalizedEntitlements.isEmpty());
    EXPECT_EQ(editor.normalizedTeamID, std::nullopt);

    // The doubled extension in the path has to go completely, leaving "tools" and not "toolsapp".
    AppPathFinder::AppInfo versioned = app("Sample Editor 2024", "com.example.App", "/x/Tools.app.app");
    // ".." has no letter or digit and would become an empty key. An empty key is contained in any
    // text, so it has to be dropped.
    versioned.entitlements = QStringList{"group.com.example", "..", "Team-Share"};
    // Set but empty, which is not the same as absent: the key below is an empty string, whereas
    // the first application has no key at all.
    versioned.teamIdentifier = QString();
    const AppPathFinder::Keys keys = AppPathFinder(versioned, Locations(), Sensitivity::deep).keys();
    EXPECT_EQ(keys.strippedAppName, QStringLiteral("sampleeditor"));
    EXPECT_EQ(keys.pathComponentName, QStringLiteral("tools"));
    EXPECT_EQ(keys.companyName, QStringLiteral("example"));
    EXPECT_EQ(keys.normalizedEntitlements, (QStringList{"groupcomexample", "teamshare"}));
    EXPECT_EQ(keys.normalizedTeamID, QString());

    // A decomposed accent composes: both spellings give one key.
    const AppPathFinder::Keys composed = AppPathFinder(app("Caf\u00e9 Pro", "x"), Locations(), Sensitivity::strict).keys();
    const AppPathFinder::Keys decomposed =
        AppPathFinder(app("Cafe\u0301 Pro", "x"), Locations(), Sensitivity::strict).keys();
    // Folder names can arrive in either spelling, so a key that depended on the spelling would
    // miss files that look the same on screen.
    EXPECT_EQ(decomposed.normalizedAppName, composed.normalizedAppName);
    // The accented letter counts as a letter and survives the letters-only form.
    EXPECT_EQ(decomposed.appNameLettersOnly, QStringLiteral("caf\u00e9pro"));
}

// Each row asks for one decision, with the key already in normalised form. Rows that share a label
// differ in sensitivity or key and mark both sides of a limit.
TEST(AppPathFinderMatch, DecisionBySensitivityAndKey)
{
    // A two-letter name and a two-letter identifier are too short to match anything, so a match
    // for this application can come only from its entitlements.
    AppPathFinder::AppInfo entitled = app("Qz", "a.b");
    entitled.entitlements = QStringList{"group.com.example.Shared", "ab"};
    AppPathFinder::AppInfo teamed = app("Sample Editor", "com.example.Writer");
    teamed.teamIdentifier = QStringLiteral("ABCDE12345");

    // In the row for the last two components the hyphen stays in the key: "examplemy-writer" is
    // not contained in "examplemywriter". The full identifier does not help, since it starts with
    // "com" and the tested key does not.
    const struct {
        const char* what;
        AppPathFinder::AppInfo info;
        Sensitivity sensitivity;
        QString key;
        bool expected;
    } cases[] = {
        // Name keys: equality at strict, containment above.
        {"name equal", app("Sample Editor", "com.example.Writer"), Sensitivity::strict, "sampleeditor", true},
        {"name contained", app("Sample Editor", "com.example.Writer"), Sensitivity::strict, "sampleeditorhelper", false},
        {"name contained", app("Sample Editor", "com.example.Writer"), Sensitivity::enhanced, "sampleeditorhelper", true},
        {"letters only", app("Editor 2 Pro", "x.y"), Sensitivity::enhanced, "editorprocache", true},
        {"bundle name", app("Sample Editor", "x.y", "/Applications/Quill.app"), Sensitivity::strict, "quill", true},
        // The identifier is contained at every sensitivity.
        {"identifier", app("Sample Editor", "com.example.Writer"), Sensitivity::strict, "comexamplewriterhelper", true},
        // The last two components, at enhanced and above only.
        {"last two", app("Sample Editor", "com.example.Writer"), Sensitivity::strict, "examplewriter", false},
        {"last two", app("Sample Editor", "com.example.Writer"), Sensitivity::enhanced, "examplewriter", true},
        {"last two, not normalised", app("Sample Editor", "com.example.My-Writer"), Sensitivity::enhanced,
         "examplemywriter", false},
        {"base identifier", app("Sample Editor", "com.example.Writer.Agent"), Sensitivity::enhanced,
         "comexamplewriterdata", true},
        {"without version", app("Sample Editor 2024", "x.y"), Sensitivity::enhanced, "sampleeditordata", true},
        {"without version", app("Sample Editor 2024", "x.y"), Sensitivity::strict, "sampleeditordata", false},
        // Company and team, at deep only.
        {"company", app("Sample Editor", "com.example.Writer"), Sensitivity::enhanced, "examplestuff", false},
        {"company", app("Sample Editor", "com.example.Writer"), Sensitivity::deep, "examplestuff", true},
        {"team", teamed, Sensitivity::enhanced, "abcde12345group", false},
        {"team", teamed, Sensitivity::deep, "abcde12345group", true},
        // Five user-perceived characters at least.
        {"4-character name", app("Note", "x.y"), Sensitivity::deep, "note", false},
        {"4 characters and a mark", app("Tabs\u20dd", "x.y"), Sensitivity::enhanced, "tabs\u20ddcache", false},
        {"short identifier", app("Qz", "a.b"), Sensitivity::deep, "abcdefgh", false},
        // Entitlements have no minimum length.
        {"entitlement", entitled, Sensitivity::strict, "groupcomexampleshared", true},
        {"entitlement", entitled, Sensitivity::strict, "groupcomexamplesharedcache", false},
        {"short entitlement", entitled, Sensitivity::enhanced, "xxabxx", true},
        // Rule rows: exclude before include, before the general keys.
        {"row 8 exclude", app("Google Chrome", "com.google.Chrome"), Sensitivity::enhanced, "googleitermsettings", false},
        {"row 8 exclude", app("Google Chrome", "com.google.Chrome"), Sensitivity::enhanced, "monochromegooglechrome",
         false},
        {"row 8 include", app("Google Chrome", "com.google.Chrome"), Sensitivity::strict, "googleupdater", true},
        {"row 14 exclude", app("Visual Studio Code", "com.microsoft.VSCode"), Sensitivity::enhanced,
         "commicrosoftvscodeinsiders", false},
        {"row 14 include", app("Visual Studio Code", "com.microsoft.VSCode"), Sensitivity::strict, "vscodeshared", true},
        {"row 15 include", app("Code Insiders", "com.microsoft.VSCodeInsiders"), Sensitivity::strict, "insidersdata",
         true},
        {"row 19 exclude", app("Logi Options+", "com.logi.optionsplus"), Sensitivity::enhanced, "logilogin", false},
        {"row 19 exclude", app("Logi Options+", "com.logi.optionsplus"), Sensitivity::enhanced, "logicpro", false},
        {"row 19 include", app("Logi Options+", "com.logi.optionsplus"), Sensitivity::strict, "logitech", true},
        {"row 5 short name", app("zoom.us", "us.zoom.xos"), Sensitivity::enhanced, "zoomcache", true},
        {"row without include", app("Microsoft Edge", "com.microsoft.edgemac"), Sensitivity::enhanced,
         "microsoftedgecache", true},
        {"row only for its identifier", app("Sample Editor", "com.example.Writer"), Sensitivity::enhanced,
         "googlechrome", false},
    };
    for (const auto& c : cases) {
        const AppPathFinder finder(c.info, Locations(), c.sensitivity);
        // The label alone is not unique, so the message adds sensitivity and key to identify the
        // row.
        EXPECT_EQ(finder.matchesApp(c.key), c.expected)
            << c.what << " (" << sensitivityName(c.sensitivity) << ", " << c.key.toStdString() << ")";
    }
}

TEST(AppPathFinderFilter, KeepsOnlyOutermostLocations)
{
    // "/a/bc" and "/a/b-x" begin with the text "/a/b" but do not lie below it. The comparison has
    // to work on whole components, or siblings would be lost.
    EXPECT_EQ(AppPathFinder::filterSubpaths({"/a/b", "/a/bc", "/a/b/c", "/a/b/c/d", "/a/b-x"}),
              (QSet<QString>{"/a/b", "/a/bc", "/a/b-x"}));
    // Standardised before comparison.
    EXPECT_EQ(AppPathFinder::filterSubpaths({"/a/b/", "/a/./b/c", "/a//d/"}), (QSet<QString>{"/a/b", "/a/d"}));
    // A lone location in a Trash is no result; beside others it stays.
    EXPECT_EQ(AppPathFinder::filterSubpaths({"/h/.Trash/App.app", "/h/.Trash/App.app/Contents"}), QSet<QString>());
    // The same trashed bundle as above, now kept because a second location remains.
    EXPECT_EQ(AppPathFinder::filterSubpaths({"/h/.Trash/App.app", "/h/Library/Caches/app"}),
              (QSet<QString>{"/h/.Trash/App.app", "/h/Library/Caches/app"}));
    // An empty set must pass through the lone-location rule without being taken for a single
    // entry.
    EXPECT_EQ(AppPathFinder::filterSubpaths({}), QSet<QString>());
}

// Levels are counted from the catalog path: in Library/Zed/One/SampleEditor.plist the file is on
// level 3, so the answer is its folder Zed/One. For Yon/Preferences the folder has a standard
// name, and the file itself is returned.
TEST_F(AppPathFinderTest, DepthLimitsAndTheParentRule)
{
    // Library root: three levels; a match on the third yields its folder,
    // unless that folder is named like a standard Library folder.
    Fixture::writeFile(lib() + "/Zed/One/SampleEditor.plist", 1);
    Fixture::writeFile(lib() + "/Zed/One/Two/SampleEditor.plist", 1);
    Fixture::writeFile(lib() + "/Yon/Preferences/SampleEditor.plist", 1);
    // Found both from the Library root (giving "Vendor") and from the
    // catalog's own "Vendor" path; whichever walk ends first, the root's
    // answer holds.
    Fixture::writeFile(lib() + "/Application Support/Vendor/SampleEditor/data", 1);
    // Any other catalog path: two levels.
    Fixture::writeFile(home() + "/Documents/Notes/sample-editor.txt", 1);
    // Level 3 below Documents, one too many, so it does not appear. Its neighbour in Notes is on
    // level 2 and is returned as the file, without the step up to its folder.
    Fixture::writeFile(home() + "/Documents/Notes/Deeper/sample-editor.txt", 1);
    Fixture::makeDir(bundle());

    EXPECT_EQ(found(editor()), (QStringList{
                                   "root/Applications/Sample Editor.app",
                                   "~/Documents/Notes/sample-editor.txt",
                                   "~/Library/Application Support/Vendor",
                                   "~/Library/Yon/Preferences/SampleEditor.plist",
                                   "~/Library/Zed/One",
                               }));
}

TEST_F(AppPathFinderTest, NeverCollectsFoldersThatHoldEveryApplicationsData)
{
    // The parent rule would turn one crash report into all of them, and one
    // host preference into every host preference.
    Fixture::writeFile(lib() + "/Logs/DiagnosticReports/SampleEditor_2026-01-01.crash", 1);
    Fixture::writeFile(lib() + "/Preferences/ByHost/com.example.Writer.0000.plist", 1);
    Fixture::writeFile(lib() + "/Logs/Other.log", 1);
    // The two files are returned themselves, and neither Logs nor Preferences takes their place.
    EXPECT_EQ(found(editor()), (QStringList{
                                   "root/Applications/Sample Editor.app",
                                   "~/Library/Logs/DiagnosticReports/SampleEditor_2026-01-01.crash",
                                   "~/Library/Preferences/ByHost/com.example.Writer.0000.plist",
                               }));

    // An application whose name is part of a shared folder's name gets its
    // own entries below it, never the folder itself or a folder above one.
    Fixture::writeFile(lib() + "/Application Support/Support Desk/state", 1);
    Fixture::writeFile(lib() + "/Caches/com.example.support.plist", 1);
    Fixture::makeDir(lib() + "/Application Support/CrashReporter");
    // The name "support" is contained in "applicationsupport", so these folders match by name in
    // further Library roots and still have to stay out of the result.
    Fixture::makeDir(SystemRoot::resolve("/Library/Application Support"));
    Fixture::makeDir(SystemRoot::resolve("/Users/Shared/Library/Application Support"));
    // This also creates Library/Frameworks, which the last check of this test needs: there the
    // application is called "Frameworks" and must not be given that folder.
    Fixture::makeDir(lib() + "/Frameworks/Support.framework");
    EXPECT_EQ(found(app("Support", "com.example.support", "/Applications/Support.app")),
              (QStringList{
                  "/Applications/Support.app",
                  "~/Library/Application Support/Support Desk",
                  "~/Library/Caches/com.example.support.plist",
                  "~/Library/Frameworks/Support.framework",
              }));

    // A standard folder directly in a Library root, catalog path or not.
    EXPECT_EQ(found(app("Frameworks", "com.example.fw", "/Applications/Frameworks.app")),
              (QStringList{"/Applications/Frameworks.app"}));
}

TEST_F(AppPathFinderTest, DeepSkipsSkipPathsAndPrefixes)
{
    // A top-level folder named in the deep skips may match but is not entered.
    Fixture::writeFile(lib() + "/Mail/SampleEditor.plist", 1);
    // Library/Photos is returned as a folder because its name matches, even though the walk does
    // not go into it.
    Fixture::writeFile(lib() + "/Photos/Library.db", 1);
    // Shows that the skip applies to the top-level folder and not to the word: a matching name
    // inside Caches is still found.
    Fixture::writeFile(lib() + "/Caches/Photos Cache/thumbnails", 1);
    // Credential and tool folders are neither matched nor entered.
    Fixture::writeFile(home() + "/.config/sample-editor/settings.json", 1);
    // The name would match directly inside .config, so its absence shows that this folder is not
    // entered.
    Fixture::writeFile(home() + "/.config/SampleEditor", 1);
    EXPECT_EQ(found(editor()), (QStringList{"root/Applications/Sample Editor.app"}));
    EXPECT_EQ(found(app("Photos", "com.example.photos", "/Applications/Photos.app")),
              (QStringList{"/Applications/Photos.app", "~/Library/Caches/Photos Cache", "~/Library/Photos"}));

    // Names that start with a skipped prefix, unless an allowed one.
    Fixture::writeFile(lib() + "/Caches/.DS_Store", 1);
    // The key contains "store", as does the one of .DS_Store, but the start of the name rules both
    // out. "Store Notes" holds the same word and is found.
    Fixture::writeFile(lib() + "/Preferences/Reminders Store.plist", 1);
    Fixture::writeFile(lib() + "/Preferences/Store Notes.plist", 1);
    EXPECT_EQ(found(app("Store", "x.y", "/Applications/Store.app")),
              (QStringList{"/Applications/Store.app", "~/Library/Preferences/Store Notes.plist"}));
    // This name contains neither the application's name nor its full identifier and is found all
    // the same. The next one contains "xcode" and is left out.
    Fixture::writeFile(lib() + "/Caches/com.apple.dt.SampleTool", 1);
    Fixture::writeFile(lib() + "/Caches/com.robotsandpencils.XcodesApp", 1);
    EXPECT_EQ(found(app("Xcode", "com.apple.dt.Xcode", "/Applications/Xcode.app")),
              (QStringList{"/Applications/Xcode.app", "~/Library/Caches/com.apple.dt.SampleTool"}));
}

TEST_F(AppPathFinderTest, LinksAreJudgedByTheirTargetAndNeverEntered)
{
    const QString caches = lib() + "/Caches";
    Fixture::writeFile(scratch() + "/target.plist", 1);
    // A matching file behind the links. It would be reported through "Elsewhere" if links to
    // folders were entered.
    Fixture::writeFile(scratch() + "/folder/SampleEditor.cache", 1);
    // The name matches, but the link has no target to be judged by, so it is not reported.
    Fixture::makeLink(scratch() + "/missing", caches + "/SampleEditor-dangling");
    Fixture::makeLink(scratch() + "/target.plist", caches + "/SampleEditor.plist");
    Fixture::makeLink(scratch() + "/folder", caches + "/SampleEditor Data");
    Fixture::makeLink(scratch() + "/folder", caches + "/Elsewhere");
    // The key of a link to a folder keeps its whole name, that of a link to
    // a file loses the extension.
    Fixture::makeLink(scratch() + "/folder", lib() + "/Preferences/Notes.SampleEditor");
    // The same kind of name as the line above with the opposite outcome: as a file its key is just
    // "memo", while the link to a folder keeps "notessampleeditor".
    Fixture::makeLink(scratch() + "/target.plist", lib() + "/Preferences/Memo.SampleEditor");
    EXPECT_EQ(found(editor()), (QStringList{
                                   "root/Applications/Sample Editor.app",
                                   "~/Library/Caches/SampleEditor Data",
                                   "~/Library/Caches/SampleEditor.plist",
                                   "~/Library/Preferences/Notes.SampleEditor",
                               }));
}

TEST_F(AppPathFinderTest, ContainersByMetadataAndByName)
{
    const QString containers = lib() + "/Containers";
    // Writes the metadata file from which a container's owner is read; the folder itself may have
    // any name.
    const auto container = [&](const QString& name, const QString& identifier) {
        Fixture::writeFile(containers + "/" + name + "/.com.apple.containermanagerd.metadata.plist",
                           BundleFixture::xmlPlist({{"MCMMetadataIdentifier", identifier}}));
    };
    container("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "com.example.Writer");
    // The identifier in the metadata is compared with its case, so this container is not found.
    container("11111111-2222-3333-4444-555555555555", "COM.EXAMPLE.WRITER");
    // Found by its name, which normalises to "comexamplewriter", although its metadata names
    // another owner.
    container("Com-Example_Writer", "other");
    // Has no metadata, and its name is longer than the identifier. It is the ordinary walk that
    // finds it, so it is missing from the second result below.
    Fixture::makeDir(containers + "/com.example.writer.Share");

    EXPECT_EQ(found(editor()), (QStringList{
                                   "root/Applications/Sample Editor.app",
                                   "~/Library/Containers/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
                                   "~/Library/Containers/Com-Example_Writer",
                                   "~/Library/Containers/com.example.writer.Share",
                               }));

    // With nothing to walk the containers and the bundle still come back.
    Locations empty;
    // Without catalog paths there is no walk, so what still comes back was found by the container
    // lookup or is the bundle.
    empty.appSearch.paths.clear();
    EXPECT_EQ(found(editor(), empty), (QStringList{
                                          "root/Applications/Sample Editor.app",
                                          "~/Library/Containers/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
                                          "~/Library/Containers/Com-Example_Writer",
                                      }));
}

TEST_F(AppPathFinderTest, ForcedPathsAsTheyExistedAtFirstUseAndNow)
{
    Fixture::makeDir(scratch() + "/Kept");
    Fixture::makeDir(scratch() + "/Gone");
    // The conditions have to be built between creating "Gone" and removing it, because they note
    // at this point which of their paths exist.
    const QList<AppCondition> conditions{
        AppCondition("com.example.Writer", {}, {}, QStringList{scratch() + "/Kept/", scratch() + "/Gone/",
                                                               scratch() + "/Later/"}),
        AppCondition("com.example.Other", {}, {}, QStringList{scratch() + "/Kept/Other"}),
    };
    ::rmdir(QString(scratch() + "/Gone").toUtf8().constData());
    // Exists during the search but did not when the conditions were built, so it is left out.
    // "Gone" is the reverse case and is left out too; a forced path has to exist at both times.
    Fixture::makeDir(scratch() + "/Later");
    Locations empty;
    empty.appSearch.paths.clear();
    // The list is passed by address and has to outlive the search; found() returns after the
    // search has ended. "Kept" comes back without the trailing slash it was given with.
    EXPECT_EQ(found(editor(), empty, {.conditions = &conditions}),
              (QStringList{scratch() + "/Kept", "root/Applications/Sample Editor.app"}));
}

TEST_F(AppPathFinderTest, EmptyTemporaryFolderNeverMeansTheCurrentFolder)
{
    // The name matches, so the file would be reported if an empty temporary path were resolved
    // against the current folder.
    Fixture::writeFile(scratch() + "/here/SampleEditor.txt", 1);
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(scratch() + "/here"));
    const QStringList result = found(editor());
    // Put back before the result is checked, so the tests that follow start from the usual folder
    // whatever the outcome.
    QDir::setCurrent(saved);
    EXPECT_EQ(result, QStringList{"root/Applications/Sample Editor.app"});

    // Set, it is searched like the rest.
    qputenv("TMPDIR", (scratch() + "/here").toUtf8());
    // Uses a new catalog, which picks up the TMPDIR value set in the line above.
    const QSet<QString> withTemporary = find(editor());
    EXPECT_TRUE(withTemporary.contains(scratch() + "/here/SampleEditor.txt"));
}

TEST_F(AppPathFinderTest, TrashedBundleAloneGivesNothing)
{
    // The bundle path is part of the result by itself, so without the rule for a lone trashed
    // location this search would return it.
    const QString trashed = home() + "/.Trash/Sample Editor.app";
    Fixture::makeDir(trashed);
    EXPECT_EQ(find(app("Sample Editor", "com.example.Writer", trashed)), QSet<QString>());
    // One more location is enough to turn the trashed bundle into a regular part of the result.
    Fixture::writeFile(lib() + "/Preferences/com.example.Writer.plist", 1);
    EXPECT_EQ(found(app("Sample Editor", "com.example.Writer", trashed)),
              (QStringList{"~/.Trash/Sample Editor.app", "~/Library/Preferences/com.example.Writer.plist"}));
}

TEST_F(AppPathFinderTest, CompletionArrivesOnceOnTheGuiThreadAfterTheCall)
{
    Fixture::writeFile(lib() + "/Caches/com.example.Writer/db", 1);
    int calls = 0;
    QSet<QString> result;
    QThread* thread = nullptr;
    {
        // The finder is destroyed at the end of this block, before the callback has run. A search
        // that still used the finder afterwards would read freed memory.
        const AppPathFinder finder(editor(), Locations(), Sensitivity::enhanced);
        // The captured variables are declared outside the block because the callback writes to
        // them after the block has ended.
        finder.findPathsAsync([&](const QSet<QString>& paths) {
            ++calls;
            result = paths;
            thread = QThread::currentThread();
        });
        // The callback must not run inside the call itself, even if the search is quick; callers
        // may rely on their own code finishing first.
        EXPECT_EQ(calls, 0);
    }  // the search holds what it needs
    // qWaitFor() processes events while it waits, which is what lets the callback be delivered to
    // this thread. After 10 seconds without a call the test fails.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 10000));
    // Leaves time for a second, unwanted call to arrive before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(calls, 1);
    // The search may run on another thread, but its result has to be delivered on the
    // application's own, where interface objects may be touched.
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    // The folder is returned and not the file "db" in it: the folder's name matches, and anything
    // below a returned location is covered by it.
    EXPECT_EQ(result, (QSet<QString>{bundle(), lib() + "/Caches/com.example.Writer"}));
}
