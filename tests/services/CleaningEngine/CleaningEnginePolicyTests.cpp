/*
 * Puts paths to the cleaning engine's delete rules and compares each answer with a fixed
 * expectation, then in some tests runs a real clean and looks at which files remain. The tables go
 * through a general rule that takes a bare path and an item rule that takes the item, its resolved
 * path and an uninstall flag, while narrower predicates are asked alongside and must agree. The
 * first group uses the base fixture's layout with its Library folders, the second a desktop layout
 * with XDG folders. Environment variables and user folder files are set before an engine is built,
 * because they decide which folders it allows.
 */
#include "CleaningEngineTestSupport.h"

#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/SystemRoot.h"
#include "services/ScanEngine/ScanEngine.h"
#include "support/DesktopHome.h"
#include "support/FakeLoginShell.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// One row of a test table. What true means depends on the predicate the loop calls: for
// isSafeToDelete() it is permission, for hasUnexpectedSymlink() it is a reason to refuse.
struct PathCase {
    QString path;
    bool expected;
};

}  // namespace

// Runs without a DesktopHome, so the folders under "~/Library" count as allowed here while the
// desktop tests below expect them refused.
class CleaningEnginePolicyTest : public CleaningEngineTest {};

// The bare-path rule has to match whole path components. "/Library/CachesOld/x" begins with the
// text "/Library/Caches" but is a sibling, so it is refused, while a trailing slash on the root
// itself changes nothing.
TEST_F(CleaningEnginePolicyTest, GeneralRuleAllowsTheRootsAndRefusesTheDenyListsFirst)
{
    auto engine = makeEngine();
    // In the ".." rows the raw text starts with an allowed root. "/Library/Caches/../../.ssh/id"
    // loses "Caches" and then "Library" and ends as "/.ssh/id" in the home, so a comparison made
    // before that clean-up would let a key through.
    const PathCase cases[] = {
        {h("/Library/Caches"), true},
        {h("/Library/Caches/a/b"), true},
        {h("/Library/Caches/"), true},
        {h("/Library/CachesOld/x"), false},
        {h("/Library"), false},
        {home(), false},
        {h("/Documents/report.pdf"), false},
        {h("/.Trash/old"), true},
        {h("/Library/Containers/com.docker.docker/Data/vms"), true},
        // Lexical ".." is taken away before the rule looks.
        {h("/Library/Caches/../../.ssh/id"), false},
        {h("/Library/Caches/../Keychains/login.db"), false},
        // High-risk entries win over the roots that cover them.
        {h("/.local/share/pnpm/store/v3"), false},
        {h("/.docker/buildx/cache/x"), false},
        {h("/.docker/cli-plugins/.cache/x"), false},
        {h("/.ssh"), false},
        // System locations, under the system root.
        {sys("/private/tmp/x"), true},
        {sys("/tmp/x"), true},
        {sys("/var/log/x"), true},
        {sys("/usr/local/Homebrew/Library/Caches/x"), true},
        {sys("/opt/homebrew/Library/Caches/Homebrew/y"), true},
        {sys("/Library/Caches/com.example"), true},
        {sys("/var/folders/x"), false},
        {sys("/Library/Preferences/x"), false},
        // The real system's folders are not the system root's.
        {QStringLiteral("/tmp/x"), SystemRoot::path() == QLatin1String("/")},
        {QString(), false},
        {QStringLiteral("Library/Caches/x"), false},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(engine->isSafeToDelete(c.path), c.expected) << c.path.toStdString();
    // A plain refusal is silent. The false rows above must leave no warning behind, unlike the
    // cloud provider refusals, which are logged.
    EXPECT_TRUE(systemLog.messages(LogLevel::warning).isEmpty());
}

TEST_F(CleaningEnginePolicyTest, EveryAllowedRootIsAcceptedUnlessAHighRiskEntryHoldsIt)
{
    auto engine = makeEngine();
    const QStringList roots = engine->allowedRoots();
    // The size is asserted, not merely expected, because the fixed indexes below would run past
    // the end of a shorter list. They pin the order at the seam: index 29 is still a home folder
    // and index 30 is already below the system root. Adding or removing a root means changing
    // these numbers too.
    ASSERT_EQ(roots.size(), 40);
    EXPECT_EQ(roots.first(), h("/Library/Caches"));
    EXPECT_EQ(roots.at(29), h("/.orbstack/log"));
    EXPECT_EQ(roots.at(30), sys("/Library/Caches"));
    EXPECT_EQ(roots.last(), sys("/tmp"));
    // These three are on the allowed list and refused all the same, because the deny list is asked
    // first. Being in allowedRoots() is therefore not enough to make a path deletable by the
    // general rule.
    const QStringList heldByHighRisk{h("/.local/share/pnpm/store"), h("/.docker/cli-plugins/.cache"),
                                     h("/.docker/buildx/cache")};
    for (const QString& root : roots) {
        EXPECT_EQ(engine->isSafeToDelete(root), !heldByHighRisk.contains(root)) << root.toStdString();
        // The child shows that the answer for a root carries over to what lies below it, for the
        // accepted roots and the three held ones alike.
        EXPECT_EQ(engine->isSafeToDelete(root + QStringLiteral("/child")), !heldByHighRisk.contains(root))
            << root.toStdString();
    }
}

TEST_F(CleaningEnginePolicyTest, CloudProviderStateIsRefusedWithAWarningEvenUnderAnAllowedRoot)
{
    auto engine = makeEngine();
    const QString cloudContainer = h("/Library/Containers/com~apple~CloudDocs/Data/x");
    // This one lies below "/Library/Caches", which is an allowed root, so only the cloud check can
    // be what refuses it.
    const QString providerCache = h("/Library/Caches/CloudKit/records");
    EXPECT_FALSE(engine->isSafeToDelete(cloudContainer));
    EXPECT_FALSE(engine->isSafeToDelete(providerCache));
    // The whole list is compared, so each refused call must log exactly one warning, in call order
    // and with the full path. Another isSafeToDelete() call on such a path in this test would need
    // its own entry here.
    EXPECT_EQ(systemLog.messages(LogLevel::warning),
              (QStringList{QStringLiteral("Refusing to delete cloud provider state: ") + cloudContainer,
                           QStringLiteral("Refusing to delete cloud provider state: ") + providerCache}));
}

// AI-app paths are compared as exact text, with no clean-up first. A trailing slash, a doubled
// slash or a "." makes a listed path unknown, and a file inside a listed folder is not covered by
// it. The general rule is looser, as it accepts "/Library/Caches/" with its slash.
TEST_F(CleaningEnginePolicyTest, AIAppItemsOnlyAtTheirExactPaths)
{
    auto engine = makeEngine();
    // The table has eight true rows for these eight paths, so a path added to the list changes
    // this count and calls for a row of its own.
    ASSERT_EQ(engine->supportedAIAppPaths().size(), 8);
    const PathCase cases[] = {
        {h("/.ollama/logs"), true},
        {h("/.ollama/history"), true},
        {h("/.lmstudio/server-logs"), true},
        {h("/.lmstudio/conversations"), true},
        {h("/Library/Caches/ollama"), true},
        {h("/Library/Caches/com.electron.ollama"), true},
        {h("/Library/WebKit/com.electron.ollama"), true},
        {h("/Library/Saved Application State/com.electron.ollama.savedState"), true},
        {h("/.ollama/logs/"), false},
        {h("/.ollama/logs/server.log"), false},
        {h("/.ollama//logs"), false},
        {h("/.ollama/./logs"), false},
        {h("/.ollama/models"), false},
        {h("/.ollama/logs") + QChar(u'\0'), false},
        {QStringLiteral("~/.ollama/logs"), false},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(engine->isSupportedAIAppPath(c.path), c.expected) << c.path.toStdString();
        const CleanableItem ai = item(c.path, CleaningCategory::aiApps);
        // Passing the same path as item and as resolved path stands for a location with no link on
        // the way, which leaves the category's own rule to decide.
        EXPECT_EQ(engine->isSafeToDelete(ai, c.path, false), c.expected) << c.path.toStdString();
    }
    // Resolving somewhere else through a link is refused even for a listed path.
    const CleanableItem logs = item(h("/.ollama/logs"), CleaningCategory::aiApps);
    EXPECT_FALSE(engine->isSafeToDelete(logs, h("/elsewhere/logs"), false));
}

// A large file must lie strictly below one of the three folders, at whatever depth:
// "/Downloads/a/b.iso" passes, "/Downloads" does not, with or without its slash. "DownloadsOld"
// only shares the beginning of the name.
TEST_F(CleaningEnginePolicyTest, LargeFilesOnlyBelowDownloadsDocumentsAndDesktop)
{
    auto engine = makeEngine();
    const PathCase cases[] = {
        {h("/Downloads/a/b.iso"), true},
        {h("/Documents/big.mov"), true},
        {h("/Desktop/x.zip"), true},
        {h("/Downloads"), false},
        {h("/Downloads/"), false},
        {h("/Movies/c.mov"), false},
        {h("/DownloadsOld/x"), false},
        {h("/Library/Caches/x"), false},  // even an allowed root: large files have their own rule
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(engine->isExplicitSingleFileDeletable(c.path), c.expected) << c.path.toStdString();
        // The item rule must give the predicate's answer for this category. If it fell back to the
        // general rule, the "/Library/Caches/x" row would come out true.
        EXPECT_EQ(engine->isSafeToDelete(item(c.path, CleaningCategory::largeFiles), c.path, false), c.expected)
            << c.path.toStdString();
    }
}

// Two conditions hold together: the item's path and its resolved path are both managed build
// folders, and they are the same folder. Workspace paired with legacy fails although each of them
// passes when paired with itself.
TEST_F(CleaningEnginePolicyTest, ManagedBuildDataMustBeManagedOnBothSidesAndTheSamePath)
{
    auto engine = makeEngine();
    const QString workspace = h("/Library/Developer/XcodeBuildMCP/workspaces/App-0123456789ab/DerivedData");
    const QString legacy = h("/Library/Developer/MobileBuildMCP/DerivedData");
    // Below an allowed root, so the general rule has no objection to it. The rows that pair it
    // with the workspace show that one side passing one rule and the other side another is still a
    // refusal.
    const QString other = h("/Library/Caches/DerivedData");
    const struct {
        CleaningCategory category;
        QString path;
        QString resolved;
        bool expected;
    } cases[] = {
        {CleaningCategory::xcodeJunk, workspace, workspace, true},
        {CleaningCategory::largeFiles, workspace, workspace, true},
        {CleaningCategory::systemJunk, legacy, legacy, true},
        {CleaningCategory::xcodeJunk, workspace + QStringLiteral("/"), workspace, true},
        {CleaningCategory::xcodeJunk, workspace, other, false},
        {CleaningCategory::xcodeJunk, other, workspace, false},
        {CleaningCategory::xcodeJunk, workspace, legacy, false},
        // An AI-app item never reaches the managed rule.
        {CleaningCategory::aiApps, workspace, workspace, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine->isSafeToDelete(item(c.path, c.category), c.resolved, false), c.expected)
            << c.path.toStdString() << " -> " << c.resolved.toStdString();
}

TEST_F(CleaningEnginePolicyTest, UninstallLocationsOnlyWhenAskedFor)
{
    auto engine = makeEngine();
    // Endings match in either case, as ".APP" and ".BOM" show, and each belongs to its own place:
    // a ".bom" is fine among the receipts but not in LaunchDaemons. Launch files must lie directly
    // in their folder, so "sub/y.plist" is refused, while anything inside an application bundle is
    // accepted.
    const PathCase cases[] = {
        {sys("/Applications/Tool.app"), true},
        {sys("/Applications/Tool.app/Contents/Info.plist"), true},
        {sys("/Applications/Utilities/Tool.app/Contents/MacOS/tool"), true},
        {sys("/Applications/Tool.APP"), true},
        {h("/Applications/Mine.app"), true},
        {sys("/var/db/receipts/com.example.pkg.BOM"), true},
        {sys("/private/var/db/receipts/com.example.pkg.plist"), true},
        {sys("/Library/LaunchDaemons/com.example.helper.plist"), true},
        {sys("/Library/LaunchAgents/com.example.agent.plist"), true},
        {sys("/Applications"), false},
        {sys("/Applications/readme.txt"), false},
        {sys("/Library/LaunchDaemons/sub/y.plist"), false},
        {sys("/var/db/receipts/x.txt"), false},
        {sys("/Library/LaunchDaemons/y.bom"), false},
        {sys("/ApplicationsOld/Tool.app"), false},
    };
    for (const PathCase& c : cases) {
        const CleanableItem uninstall = item(c.path, CleaningCategory::systemJunk);
        EXPECT_EQ(engine->isSafeUninstallEscalationPath(c.path), c.expected) << c.path.toStdString();
        EXPECT_EQ(engine->isSafeToDelete(uninstall, c.path, true), c.expected) << c.path.toStdString();
        // With the flag off each row is refused, also those that were true a line earlier. The
        // flag alone opens these locations, so an ordinary clean cannot reach an installed
        // application.
        EXPECT_FALSE(engine->isSafeToDelete(uninstall, c.path, false)) << c.path.toStdString();
    }
}

// The walk looks at real directory entries, so the folders and links are made first. In this table
// true means that the path is to be refused.
TEST_F(CleaningEnginePolicyTest, SymlinkWalkAllowsOnlyTheSystemsTmpAndVar)
{
    auto engine = makeEngine();
    Fixture::makeDir(sys("/private/tmp/x"));
    Fixture::makeDir(sys("/private/var/log"));
    Fixture::makeLink(sys("/private/tmp"), sys("/tmp"));
    Fixture::makeLink(sys("/private/var"), sys("/var"));
    // "/etc" is a link into "/private" just like "/tmp" and "/var", yet it must be reported. The
    // exception goes by those two places and not by where a link leads.
    Fixture::makeDir(sys("/private/etc/ssl"));
    Fixture::makeLink(sys("/private/etc"), sys("/etc"));
    Fixture::writeFile(h("/real/file"), 1);
    Fixture::makeLink(h("/real/file"), h("/Library/Caches/last-link"));
    Fixture::makeLink(h("/real"), h("/Library/Caches/dir-link"));

    // A missing component is no link, so "missing/deeper" gives false, but
    // "dir-link/missing/deeper" gives true because the link comes before the gap. Text that is no
    // absolute path (empty, relative, "simctl-runtime:") or holds a null character also gives
    // true, so whatever cannot be walked is refused.
    const PathCase cases[] = {
        {sys("/tmp/x"), false},
        {sys("/var/log/system.log"), false},
        {sys("/etc/ssl/cert.pem"), true},
        {sys("/etc"), true},
        {h("/Library/Caches/last-link"), true},
        {h("/Library/Caches/dir-link/file"), true},
        {h("/Library/Caches/dir-link/missing/deeper"), true},
        {h("/Library/Caches/missing/deeper"), false},
        {h("/Library/Caches/dir-link/../x"), false},  // ".." is taken away before the walk
        {QStringLiteral("/"), false},
        {QString(), true},
        {QStringLiteral("Library/Caches/x"), true},
        {QStringLiteral("simctl-runtime:"), true},
        {h("/Library/Caches/a") + QChar(u'\0') + QStringLiteral("b"), true},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(engine->hasUnexpectedSymlink(c.path), c.expected) << c.path.toStdString();
}

// These helpers are static and are called with plain text paths, so no engine is built and no file
// is made.
TEST_F(CleaningEnginePolicyTest, PathHelpers)
{
    EXPECT_TRUE(CleaningEngine::isInside(QStringLiteral("/Applications/A.app"), QStringLiteral("/Applications/")));
    // A root counts as inside itself, and extra slashes at its end are ignored. isAppBundlePath()
    // differs on the first point: "/Applications" is no bundle in "/Applications".
    EXPECT_TRUE(CleaningEngine::isInside(QStringLiteral("/Applications"), QStringLiteral("/Applications//")));
    EXPECT_FALSE(CleaningEngine::isInside(QStringLiteral("/ApplicationsX/A.app"), QStringLiteral("/Applications")));
    EXPECT_TRUE(CleaningEngine::isAppBundlePath(QStringLiteral("/Applications/A.app"), QStringLiteral("/Applications")));
    EXPECT_FALSE(CleaningEngine::isAppBundlePath(QStringLiteral("/Applications"), QStringLiteral("/Applications")));
    EXPECT_FALSE(CleaningEngine::isAppBundlePath(QStringLiteral("/Applications/Dir/file"), QStringLiteral("/Applications")));
    EXPECT_FALSE(CleaningEngine::isAppBundlePath(QStringLiteral("/Other/A.app"), QStringLiteral("/Applications")));
    EXPECT_TRUE(CleaningEngine::isReceiptPath(QStringLiteral("/r/x.Plist"), QStringLiteral("/r/")));
    // Only direct children are receipts: "/r/s/x.bom" has the right ending but lies one folder too
    // deep.
    EXPECT_FALSE(CleaningEngine::isReceiptPath(QStringLiteral("/r/s/x.bom"), QStringLiteral("/r")));
    EXPECT_TRUE(CleaningEngine::isPlistUnder(QStringLiteral("/L/x.plist"), QStringLiteral("/L")));
    EXPECT_FALSE(CleaningEngine::isPlistUnder(QStringLiteral("/L/x.bom"), QStringLiteral("/L")));

    // The root itself counts as well as what is below it, and the spellings that begin with
    // "/private" count too. "/tmpfiles/x" shares only letters with "/tmp".
    const PathCase worldWritable[] = {
        {sys("/tmp"), true},
        {sys("/private/var/tmp/x"), true},
        {sys("/private/tmp/a/b"), true},
        {sys("/tmpfiles/x"), false},
        {sys("/var/log/x"), false},
    };
    for (const PathCase& c : worldWritable)
        EXPECT_EQ(CleaningEngine::isUnderWorldWritableRoot(c.path), c.expected) << c.path.toStdString();
}

TEST_F(CleaningEnginePolicyTest, TheProgramsOwnCacheFolderIsNeverRemoved)
{
    auto engine = makeEngine();
    // The cache folder as a whole is open to cleaning, so the refusals that follow come from the
    // guard on the program's own folder. That guard covers both spellings and everything below
    // them, but not the neighbour "sorvane-other", which merely starts with the same letters.
    EXPECT_TRUE(engine->isSafeToDelete(h("/.cache/other/x")));
    EXPECT_FALSE(engine->isSafeToDelete(h("/.cache/sorvane")));
    EXPECT_FALSE(engine->isSafeToDelete(h("/.cache/sorvane/tmp/x")));
    EXPECT_FALSE(engine->isSafeToDelete(h("/.cache/Sorvane/qtcache")));
    EXPECT_TRUE(engine->isSafeToDelete(h("/.cache/sorvane-other")));
}

// Fault: a home inside an allowed root (a guest home in "/tmp") was an item
// of that root, and so was every folder above it.
TEST_F(CleaningEnginePolicyTest, AHomeInsideAnAllowedRootIsNoItemAndNeitherIsAnythingAboveIt)
{
    const QString guest = sys("/tmp/guest");
    Fixture::writeFile(guest + QStringLiteral("/Documents/notes.txt"), 10);
    Fixture::writeFile(sys("/tmp/old-build/x"), 10);
    // Built directly because its home has to be the guest folder and not the fixture's home().
    CleaningEngine engine(guest, options());

    // Only the home and the folders above it are taken out. The guest's own cache stays removable,
    // since the roots follow the home given to the engine, and so does "old-build", which lies
    // beside the home in the same root.
    const PathCase cases[] = {
        {guest, false},
        {sys("/tmp"), false},
        {systemRoot(), false},
        {QStringLiteral("/"), false},
        {guest + QStringLiteral("/Library/Caches/x"), true},
        {sys("/tmp/old-build"), true},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(engine.isSafeToDelete(c.path), c.expected) << c.path.toStdString();
        // The uninstall flag is on here to show that it does not open the home or its parents
        // either.
        EXPECT_EQ(engine.isSafeToDelete(item(c.path, CleaningCategory::systemJunk), c.path, true), c.expected)
            << c.path.toStdString();
    }
    // The refused item stands first, so this also shows that a refusal does not stop the items
    // after it from being cleaned.
    clean(engine, {item(guest, CleaningCategory::systemJunk), item(sys("/tmp/old-build"), CleaningCategory::systemJunk)});
    EXPECT_TRUE(Fixture::exists(guest + QStringLiteral("/Documents/notes.txt")));
    EXPECT_FALSE(Fixture::exists(sys("/tmp/old-build")));
}

// The desktop layout: the counterparts of the allowed roots, and nothing else.
class CleaningEngineDesktopPolicyTest : public CleaningEngineTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the desktop folders are then laid out from home().
        CleaningEngineTest::SetUp();
        desktop = std::make_unique<DesktopHome>(home());
    }
    void TearDown() override { desktop.reset(); }

    // Present from SetUp() to TearDown(). Tests ask it for the XDG folders, which are not at their
    // default places: "~/.cache/x" is refused in this layout.
    std::unique_ptr<DesktopHome> desktop;
};

TEST_F(CleaningEngineDesktopPolicyTest, TheGeneralRuleAllowsTheDesktopsCounterpartsOnly)
{
    auto engine = makeEngine();
    const QString cache = desktop->cache();
    // Looked up through Places because "~/.Trash" is only the name used for it here. The desktop's
    // Trash lies in another folder.
    const QString trash = Places::locate(QStringLiteral("~/.Trash"), home()).value();
    const PathCase cases[] = {
        {cache + "/google-chrome/Default/Cache", true},
        {cache, true},
        {cache + "/sorvane/tmp/x", false},
        {cache + "/Sorvane", false},
        {trash + "/old.iso", true},
        {desktop->data() + "/pnpm/store/v3", true},
        {h("/.npm/_cacache"), true},
        {sys("/tmp/build"), true},
        {sys("/var/tmp/download"), true},
        // Places this desktop does not have, or whose counterparts are not as safe.
        {h("/Library/Caches/x"), false},
        {h("/.cache/x"), false},  // not the XDG cache folder of this home
        {h("/Library/Application Support/x"), false},
        {desktop->config() + "/app/settings", false},
        {desktop->data() + "/app/data", false},
        {sys("/Library/Caches/x"), false},
        {sys("/var/log/syslog"), false},
        {sys("/private/var/log/x"), false},
        {sys("/private/tmp/x"), false},
        {sys("/opt/homebrew/Library/Caches/x"), false},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(engine->isSafeToDelete(c.path), c.expected) << c.path.toStdString();
    // Both paths pass in the other layout. This desktop has no uninstall locations, so the
    // predicate refuses them outright.
    EXPECT_FALSE(engine->isSafeUninstallEscalationPath(sys("/Applications/Tool.app")));
    EXPECT_FALSE(engine->isSafeUninstallEscalationPath(sys("/Library/LaunchDaemons/y.plist")));
    EXPECT_EQ(CleaningEngine::worldWritableRoots(), (QStringList{sys("/tmp"), sys("/var/tmp")}));
}

TEST_F(CleaningEngineDesktopPolicyTest, LargeFilesOnlyInTheXdgUserFolders)
{
    // Written before the engine is built, so that its folders come from this text. Downloads moves
    // to "Transfers", which makes "~/Downloads/b.iso" an ordinary file, and Documents has no line
    // and keeps its default place.
    desktop->writeUserDirs("XDG_DOWNLOAD_DIR=\"$HOME/Transfers\"\nXDG_DESKTOP_DIR=\"$HOME\"\n");
    auto engine = makeEngine();
    const PathCase cases[] = {
        {h("/Transfers/a/b.iso"), true},
        {h("/Transfers"), false},
        {h("/Documents/report.pdf"), true},
        {h("/Downloads/b.iso"), false},
        // A user folder set to the home is switched off: the home is no root.
        {h("/Desktop/c.mov"), false},
        {h("/notes.txt"), false},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(engine->isExplicitSingleFileDeletable(c.path), c.expected) << c.path.toStdString();
}

// Fault: an XDG base folder at or above the home, or of the system, became an
// allowed root: with XDG_CACHE_HOME=/ the rule admitted /etc/passwd, with
// $HOME every folder of the home.
TEST_F(CleaningEngineDesktopPolicyTest, NoXdgValueMakesTheHomeOrTheSystemRemovable)
{
    const QString parent = Paths::deletingLastComponent(home());
    Fixture::makeLink(QStringLiteral("/"), scratch() + QStringLiteral("/root-link"));
    // The system's folders must not be the home owner's: as root the home
    // goes to another user for this test.
    const Fixture::GivenToAnotherUser homeOwner(home());
    // Different ways to name the same few dangerous places: directly, with a doubled slash,
    // through "..", and through a link to "/". A check that compared only the text with "/" or the
    // home would miss several of them.
    const QString values[] = {
        QStringLiteral("/"), QStringLiteral("//"), home(), h("/.."), parent, scratch() + QStringLiteral("/root-link"),
        QStringLiteral("/etc"), QStringLiteral("/usr"),
    };
    const QString victims[] = {
        QStringLiteral("/etc/passwd"), QStringLiteral("/usr/bin"), QStringLiteral("/boot"), home(), parent,
        h("/Documents/report.pdf"), h("/Pictures"), sys("/etc/passwd"),
    };
    // Three variables, eight values and eight victims give 192 combinations, each asked of both
    // rules.
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        // Declared inside this loop so that its scope ends before the next variable is tried. Each
        // value is then tested with only one of the three variables changed.
        const ScopedEnvironmentVariable setting(variable, {});
        for (const QString& value : values) {
            setting.set(value.toUtf8());
            // A new engine for each value, so that none keeps the folders worked out under the
            // previous one.
            auto engine = makeEngine();
            for (const QString& victim : victims) {
                // The same two lines run for each combination, so a failure would not say which
                // one it was without this trace.
                SCOPED_TRACE(std::string(variable) + "=" + value.toStdString() + ": " + victim.toStdString());
                EXPECT_FALSE(engine->isSafeToDelete(victim));
                EXPECT_FALSE(engine->isSafeToDelete(item(victim), victim, true));
            }
        }
    }
}

// Fault: the single-file rule skipped the credential and configuration deny
// list, so a Documents folder set to "$HOME/.ssh" let the keys there go.
TEST_F(CleaningEngineDesktopPolicyTest, SingleFilesInACredentialFolderStayWhereverTheUserFoldersPoint)
{
    // Each row points a user folder at a guarded folder and names a file in it. By location alone
    // the file would then qualify as a large file, so the deny list has to be what keeps it.
    const struct {
        const char* userDirs;
        QString victim;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/.ssh\"", h("/.ssh/id_big")},
        {"XDG_DOWNLOAD_DIR=\"$HOME/.gnupg\"", h("/.gnupg/private-keys-v1.d/key")},
        {"XDG_DESKTOP_DIR=\"$HOME/.config\"", h("/.config/app/settings.json")},
        {"XDG_DOCUMENTS_DIR=\"$HOME/.local/share/keyrings\"", h("/.local/share/keyrings/login.keyring")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userDirs);
        // Replaces the text of the previous round and must come before makeEngine(), or the engine
        // would be tested with the wrong user folder.
        desktop->writeUserDirs(QByteArray(c.userDirs) + "\n");
        Fixture::writeFile(c.victim, 10);
        auto engine = makeEngine();
        EXPECT_FALSE(engine->isExplicitSingleFileDeletable(c.victim));
        const CleanableItem large = item(c.victim, CleaningCategory::largeFiles);
        // Asked with the uninstall flag on, the more permissive setting, and followed by a real
        // clean. The file must survive the predicate, the item rule and the run itself.
        EXPECT_FALSE(engine->isSafeToDelete(large, c.victim, true));
        clean(*engine, {large});
        EXPECT_TRUE(Fixture::exists(c.victim));
    }
}

TEST_F(CleaningEngineDesktopPolicyTest, AIAppPathsAreTheirPlacesHere)
{
    auto engine = makeEngine();
    // The order is compared too. Four places keep their dotted folders in the home and the cache
    // follows the XDG cache folder, while the Library places of the other layout have no
    // counterpart.
    EXPECT_EQ(engine->supportedAIAppPaths(),
              (QStringList{h("/.ollama/logs"), h("/.ollama/history"), h("/.lmstudio/server-logs"),
                           h("/.lmstudio/conversations"), desktop->cache() + "/ollama"}));
}

// Fault: the pnpm store at its default place and Docker's build caches were
// offered preselected and then always refused (they lie in the guarded "~/.local"
// and "~/.docker"), and the package manager's cache among the XDG caches was
// offered by Xcode Junk and User Cache both.
TEST_F(CleaningEngineDesktopPolicyTest, WhatTheToolCacheScansOfferIsCleanedAndListedOnce)
{
    // With the variable empty the data folder falls back to "~/.local/share", which puts the pnpm
    // store inside the guarded "~/.local". At the fixture's own data folder the store would not
    // meet that guard.
    const ScopedEnvironmentVariable defaultData("XDG_DATA_HOME", {});
    const FakeLoginShell shell(scratch() + "/no-tools");
    const QString pnpmStore = h("/.local/share/pnpm/store");
    const QString buildx = h("/.docker/buildx/cache");
    const QString swiftpm = desktop->cache() + "/org.swift.swiftpm";
    Fixture::writeFile(pnpmStore + "/v3/files/00/blob", 9000);
    Fixture::writeFile(buildx + "/blobs/sha256/ab", 9000);
    Fixture::writeFile(swiftpm + "/repositories/x", 9000);
    const QString keyring = h("/.local/share/keyrings/login.keyring");
    const QString dockerConfig = h("/.docker/config.json");
    Fixture::writeFile(keyring, 10);
    Fixture::writeFile(dockerConfig, 10);

    ScanEngine scanner(home(), {.preferences = preferences.get()});
    QList<CleanableItem> offered;
    // The last two categories both look among the caches, so they have to be scanned together for
    // the count of the Swift package cache to reveal a double offer.
    for (CleaningCategory category : {CleaningCategory::nodeCache, CleaningCategory::dockerCache,
                                      CleaningCategory::xcodeJunk, CleaningCategory::userCache})
        offered += scanner.scanCategory(category).result().items;
    QStringList paths;
    for (const CleanableItem& offer : offered) {
        // A preselected item goes without a further choice by the user, so whatever is offered
        // this way must also be something the engine agrees to remove.
        EXPECT_TRUE(offer.isSelected) << offer.path.toStdString();
        paths.append(offer.path);
    }
    EXPECT_EQ(paths.count(pnpmStore), 1);
    EXPECT_EQ(paths.count(buildx), 1);
    EXPECT_EQ(paths.count(swiftpm), 1) << paths.join(QLatin1Char(' ')).toStdString();

    // The scanner's own items are handed over unchanged, so the scan and the delete rules have to
    // agree on the exact paths. A refusal would show up as an error here.
    const CleaningEngine::CleaningResult result = clean(offered);
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    for (const QString& path : {pnpmStore, buildx, swiftpm})
        EXPECT_FALSE(Fixture::exists(path)) << path.toStdString();

    // The rest of those guarded folders stays guarded.
    auto engine = makeEngine();
    // "pnpm/rc" lies beside the store and "buildx/instances" beside the cache. The openings in the
    // guarded folders must be no wider than those two cache folders.
    for (const QString& path : {keyring, dockerConfig, h("/.local/share/pnpm/rc"), h("/.docker/buildx/instances/x")})
        EXPECT_FALSE(engine->isSafeToDelete(item(path), path, true)) << path.toStdString();
}

// The credential folders of the process's own home (read once, from HOME)
// stay when that home is reached through a link, whether the engine's home
// and the path are written through the link or as its target. HOME is read
// once per process: the check runs in a child of this program whose HOME is
// the link.
TEST_F(CleaningEngineDesktopPolicyTest, CredentialsOfAProcessHomeReachedThroughALinkStay)
{
    // Tells the two roles apart. Without it the test is the parent, which starts this program
    // again and judges the outcome; with it the test is the child and does the checks.
    static const char childVariable[] = "SORVANE_TEST_LINKED_PROCESS_HOME";
    const QString target = home();
    // The link replaces the folder above the home, not the home itself, so both spellings end in
    // the same last component and name the same files.
    const QString written = TestEnvironment::processFolder() + "/homes/" + Paths::lastComponent(target);
    if (!qEnvironmentVariableIsSet(childVariable)) {
        Fixture::makeLink(Paths::deletingLastComponent(target), Paths::deletingLastComponent(written));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CleaningEngineDesktopPolicyTest."
                                    "CredentialsOfAProcessHomeReachedThroughALinkStay")});
        // Waits up to two minutes. It is an assertion because the exit code and output mean
        // nothing while the child has not finished.
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // The exit code is not enough: a filter that matches no test normally ends with 0 as well.
        // If this test is renamed and the filter text is not, this line is what fails.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }

    // The child: its own fixture folder, the link made here beside it.
    Fixture::makeLink(Paths::deletingLastComponent(target), Paths::deletingLastComponent(written));
    // Has to come before the desktop folders and the engines are made, because the first reading
    // of HOME is kept for the rest of the process.
    qputenv("HOME", written.toUtf8());
    const DesktopHome linked(written);
    const QStringList credentials{"/.ssh/id_ed25519", "/.gnupg/private-keys-v1.d/k.key", "/.aws/credentials",
                                  "/.local/share/keyrings/login.keyring"};
    // Two spellings of the engine's home, four credentials and two spellings of each path make 16
    // rounds, so that engine and item also meet in mixed forms.
    for (const QString& engineHome : {written, target}) {
        SCOPED_TRACE(engineHome.toStdString());
        auto o = options();
        CleaningEngine engine(engineHome, o);
        for (const QString& credential : credentials) {
            Fixture::writeFile(target + credential, 10);
            for (const QString& form : {written + credential, target + credential}) {
                EXPECT_FALSE(engine.isSafeToDelete(form)) << form.toStdString();
                // For the written form the resolved path differs from the item's own, as it goes
                // through the link. For the target form the link made here plays no part.
                EXPECT_FALSE(engine.isSafeToDelete(item(form), Paths::resolvingSymlinks(form), true))
                    << form.toStdString();
                clean(engine, {item(form)});
                // Checked at the target, since both forms lead to the same file there.
                EXPECT_TRUE(Fixture::exists(target + credential)) << form.toStdString();
            }
        }
        // What the home's caches hold goes, so the refusals are the deny list's.
        const QString cache = engineHome + "/.xdg/cache/google-chrome/data_0";
        Fixture::writeFile(cache, 100);
        const CleaningEngine::CleaningResult result = clean(engine, {item(cache)});
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(Fixture::exists(cache));
    }
}

// Fault: with a home reached through a link ("/home" on another disk) and the
// XDG folders written from it, every cache and Trash item was refused as a
// symbolic link or unsafe path.
TEST_F(CleaningEngineDesktopPolicyTest, AHomeReachedThroughALinkHasItsCachesAndTrashCleaned)
{
    const QString homes = scratch() + "/homes";
    Fixture::makeLink(Paths::deletingLastComponent(home()), homes);
    // The same home as home(), written through the link one level above it. All the desktop
    // folders and the engine below take this form.
    const QString written = homes + "/" + Paths::lastComponent(home());
    const DesktopHome linked(written);
    const QString cacheItem = linked.cache() + "/google-chrome";
    const QString trashItem = linked.trash() + "/files/old.iso";
    Fixture::writeFile(cacheItem + "/Default/Cache/data_0", 5000);
    Fixture::writeFile(trashItem, 5000);
    Fixture::writeFile(linked.trash() + "/info/old.iso.trashinfo", "[Trash Info]\nPath=/x/old.iso\n");
    // Sets the mode outright, so that access to the Trash folders does not depend on the umask of
    // whoever runs the test.
    for (const QString& folder : {linked.trash(), linked.trash() + "/files", linked.trash() + "/info"})
        ASSERT_EQ(::chmod(folder.toUtf8().constData(), 0700), 0);
    const QString ownFolder = linked.cache() + "/sorvane";
    Fixture::writeFile(ownFolder + "/state", 10);
    const QString key = written + "/.ssh/id";
    Fixture::writeFile(key, 10);

    auto engine = std::make_unique<CleaningEngine>(written, options());
    const CleaningEngine::CleaningResult result =
        clean(*engine, {item(cacheItem), item(trashItem, CleaningCategory::trashBins)});
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Fixture::exists(cacheItem));
    EXPECT_FALSE(Fixture::exists(trashItem));
    // The clean was given only the file under "files". Its record under "info" must go with it, or
    // the Trash would keep an entry for a file that is gone.
    EXPECT_FALSE(Fixture::exists(linked.trash() + "/info/old.iso.trashinfo"));

    // Links below the home, the program's own folder and the credentials stay
    // refused in either form.
    const QString linkInHome = linked.cache() + "/elsewhere";
    Fixture::makeLink(scratch(), linkInHome);
    // The link above the home is accepted, as the clean just showed, but that covers only the way
    // to the home. A link further down still counts as unexpected.
    EXPECT_TRUE(engine->hasUnexpectedSymlink(linkInHome + "/x"));
    for (const QString& path : {ownFolder, key}) {
        // Resolving gives the path without the link, while the engine knows its home by the linked
        // form. Comparing the text of the two would miss the guard, so both forms are asked.
        EXPECT_FALSE(engine->isSafeToDelete(Paths::resolvingSymlinks(path))) << path.toStdString();
        EXPECT_FALSE(engine->isSafeToDelete(path)) << path.toStdString();
    }
    // The outcome is read from the disk: the refused items' files must still be there after a real
    // run.
    clean(*engine, {item(ownFolder), item(key)});
    EXPECT_TRUE(Fixture::exists(ownFolder + "/state"));
    EXPECT_TRUE(Fixture::exists(key));
}
