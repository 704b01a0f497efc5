/*
 * Pins how places written in the macOS manner, such as "~/Library/Caches", turn into folders. In
 * the macOS layout the names are kept and absolute ones move below the system root; with a
 * DesktopHome set up, locate answers the desktop's counterpart, or nullopt where there is none.
 * Base folders then come from the XDG variables and user folders from user-dirs.dirs, so the tests
 * set these before they ask. Trash, preferences and autostart are checked against the same base
 * folders, since they have to agree with them.
 */
#include "platform/Places.h"

#include "platform/AutostartEntry.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/Trash.h"

#include "support/DesktopHome.h"
#include "support/Fixture.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to FixtureTest; GoogleTest takes the suite's name from the class, so these tests
// are reported as PlacesTest.
class PlacesTest : public FixtureTest {};

}  // namespace

// Nothing is translated here, not even "/private/var/tmp", which the desktop layout shortens. A
// text that is neither "~", "~/…" nor absolute gives nullopt instead of being taken relative to
// some folder.
TEST_F(PlacesTest, MacOSLayoutKeepsEveryPlaceAsNamed)
{
    const QString sys = systemRoot();
    struct Case {
        const char* place;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"~", home()},
        {"~/Library/Caches", home() + "/Library/Caches"},
        {"~/Library/Caches/Google/Chrome", home() + "/Library/Caches/Google/Chrome"},
        {"~/.Trash", home() + "/.Trash"},
        {"~/.cache/pip", home() + "/.cache/pip"},
        {"~/Movies", home() + "/Movies"},
        {"/Library/Caches", sys + "/Library/Caches"},
        {"/private/var/tmp", sys + "/private/var/tmp"},
        {"/tmp", sys + "/tmp"},
        {"Library/Caches", std::nullopt},  // not a place: neither "~/…" nor absolute
        {"~user/x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Places::locate(c.place, home()), c.expected) << c.place;
    // Joining must not double the slash, whether the home is the root or just ends in a slash.
    EXPECT_EQ(Places::locate("~/Library/Logs", "/"), QString("/Library/Logs"));
    EXPECT_EQ(Places::locate("~/Library/Logs", home() + "/"), home() + "/Library/Logs");
}

TEST_F(PlacesTest, DesktopLayoutAnswersThisDesktopsCounterpartOrNone)
{
    // Has to be in place before the first locate call: without it the same names get the macOS
    // answers of the test above.
    const DesktopHome desktop(home());
    const QString sys = systemRoot();
    const QString cache = desktop.cache();
    const QString config = desktop.config();
    const QString data = desktop.data();
    struct Case {
        const char* place;
        // nullopt means this desktop has no such place. It differs from a folder that is merely
        // absent on disk, which still gets a path.
        std::optional<QString> expected;
    };
    // A known name is replaced and the rest carried over: "Google/Chrome/Default" becomes
    // "google-chrome/Default". "Firefox/Profiles" is replaced as a whole, so no "Profiles"
    // remains. A child can have an answer where its parent has none, as with the recent items file
    // in Preferences, so a missing parent must not end the search. The dot folders "~/.cache",
    // "~/.config" and "~/.local/share" also follow the configured base folders, while "~/.local"
    // itself stays in the home.
    const Case cases[] = {
        {"~/Library/Caches", cache},
        {"~/Library/Caches/com.example.app/blobs", cache + "/com.example.app/blobs"},
        {"~/Library/Caches/pip", cache + "/pip"},
        {"~/Library/Caches/Homebrew", cache + "/Homebrew"},
        {"~/Library/Caches/Yarn", cache + "/yarn"},
        {"~/Library/Caches/YarnOld", cache + "/YarnOld"},  // whole components only
        {"~/Library/Caches/npm", std::nullopt},
        {"~/Library/Caches/com.electron.ollama", std::nullopt},
        {"~/Library/Caches/com.apple.Safari", std::nullopt},
        {"~/Library/Caches/com.apple.dt.Xcode/x", std::nullopt},
        {"~/Library/Caches/Google/Chrome", cache + "/google-chrome"},
        {"~/Library/Caches/Google/Chrome/Default", cache + "/google-chrome/Default"},
        {"~/Library/Caches/Chromium", cache + "/chromium"},
        {"~/Library/Caches/Microsoft Edge", cache + "/microsoft-edge"},
        {"~/Library/Caches/BraveSoftware/Brave-Browser", cache + "/BraveSoftware/Brave-Browser"},
        {"~/Library/Caches/Firefox/Profiles", cache + "/mozilla/firefox"},
        {"~/Library/Caches/Arc", std::nullopt},
        {"~/Library/Application Support/Google/Chrome", config + "/google-chrome"},
        {"~/Library/Application Support/Chromium", config + "/chromium"},
        {"~/Library/Application Support/Microsoft Edge", config + "/microsoft-edge"},
        {"~/Library/Application Support/BraveSoftware/Brave-Browser", config + "/BraveSoftware/Brave-Browser"},
        {"~/Library/Application Support/Arc/User Data", std::nullopt},
        {"~/Library/Application Support/Firefox/Profiles", home() + "/.mozilla/firefox"},
        {"~/Library/Application Support", std::nullopt},
        {"~/Library/Application Support/MobileSync/Backup", std::nullopt},
        {"~/Library/Preferences/com.apple.recentitems.plist", data + "/recently-used.xbel"},
        {"~/Library/Preferences", std::nullopt},
        {"~/Library/LaunchAgents", config + "/autostart"},
        {"~/Library/pnpm/store", data + "/pnpm/store"},
        {"~/Library/Logs", std::nullopt},
        {"~/Library/Mail Downloads", std::nullopt},
        {"~/Library/Containers/com.docker.docker/Data/cache", std::nullopt},
        {"~/Library/Developer/Xcode/DerivedData", std::nullopt},
        {"~/Library", std::nullopt},
        {"~/Applications", std::nullopt},
        {"~/.cache", cache},
        {"~/.cache/pip", cache + "/pip"},
        {"~/.config", config},
        {"~/.local/share/pnpm/store", data + "/pnpm/store"},
        {"~/.local", home() + "/.local"},
        {"~/.npm", home() + "/.npm"},
        {"~/.ollama/logs", home() + "/.ollama/logs"},
        {"~/Downloads", home() + "/Downloads"},
        {"~/Movies", home() + "/Videos"},
        {"~/Music/x.mp3", home() + "/Music/x.mp3"},
        {"/tmp", sys + "/tmp"},
        {"/private/tmp", sys + "/tmp"},
        {"/var/tmp", sys + "/var/tmp"},
        {"/private/var/tmp/x", sys + "/var/tmp/x"},
        {"/Library/LaunchAgents", sys + "/etc/xdg/autostart"},
        {"/Library/LaunchDaemons", std::nullopt},
        {"/Library/Caches", std::nullopt},
        {"/Library/Logs", std::nullopt},
        {"/private/var/log", std::nullopt},
        {"/var/log", std::nullopt},
        {"/Applications", std::nullopt},
        {"/Users/Shared", std::nullopt},
        {"/opt/homebrew/Library/Caches", std::nullopt},
        {"/usr/local/bin", sys + "/usr/local/bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Places::locate(c.place, home()), c.expected) << c.place;
}

TEST_F(PlacesTest, EmptyOrRelativeXdgBaseFoldersAreIgnored)
{
    const DesktopHome desktop(home());
    // Nothing expands "~" inside a variable, so "~/cache" is as relative as "relative/cache". All
    // three fall back to "~/.cache", and locate has to show the same fallback as cacheHome.
    for (const char* value : {"", "relative/cache", "~/cache"}) {
        qputenv("XDG_CACHE_HOME", value);
        EXPECT_EQ(Places::cacheHome(home()), home() + "/.cache") << value;
        EXPECT_EQ(Places::locate("~/Library/Caches/pip", home()), home() + "/.cache/pip") << value;
    }
    // An accepted value is standardized before use, so the doubled and the trailing slash do not
    // reach later comparisons.
    qputenv("XDG_CACHE_HOME", QByteArray(scratch().toUtf8() + "/elsewhere//cache/"));
    EXPECT_EQ(Places::cacheHome(home()), scratch() + "/elsewhere/cache");
}

// The file has shell syntax but is never run: only a quoted value that is absolute or starts with
// "$HOME/" is taken. Command substitutions, other variables and unquoted values leave the default
// folder in place.
TEST_F(PlacesTest, UserFoldersComeFromUserDirsAsPlainText)
{
    const DesktopHome desktop(home());
    struct Case {
        const char* name;
        // A QByteArray, since a C string would end at the NUL that two of the rows carry. In those
        // rows it also makes + append the character.
        QByteArray line;
        // Three outcomes are told apart: the configured folder, the default "Downloads" for an
        // unusable line, and nullopt where the line names the home itself or a folder above it. In
        // the last case falling back would bring back a folder the user has switched off.
        std::optional<QString> downloads;
    };
    const QString h = home();
    // The raw strings need the "--" delimiter because the row with "$(rm -rf x)" contains a
    // parenthesis followed by a quote, which would end a plain raw string. "$HOMEX" checks that
    // the variable's name is read to its end and not matched as "$HOME" plus a letter.
    const Case cases[] = {
        {"home-relative", R"--(XDG_DOWNLOAD_DIR="$HOME/Transfers")--", h + "/Transfers"},
        {"absolute", R"--(XDG_DOWNLOAD_DIR="/srv/data/Downloads")--", QString("/srv/data/Downloads")},
        {"escaped", R"--(XDG_DOWNLOAD_DIR="$HOME/My \"Files\"")--", h + "/My \"Files\""},
        {"standardised", R"--(XDG_DOWNLOAD_DIR="$HOME/a/../Incoming/")--", h + "/Incoming"},
        {"other variable", R"--(XDG_DOWNLOAD_DIR="$OTHER/Downloads")--", h + "/Downloads"},
        {"expansion inside", R"--(XDG_DOWNLOAD_DIR="$HOME/$(rm -rf x)")--", h + "/Downloads"},
        {"command", R"--(XDG_DOWNLOAD_DIR="`id`")--", h + "/Downloads"},
        {"relative", R"--(XDG_DOWNLOAD_DIR="Downloads2")--", h + "/Downloads"},
        {"unquoted", "XDG_DOWNLOAD_DIR=$HOME/Unquoted", h + "/Downloads"},
        {"variable prefix", R"--(XDG_DOWNLOAD_DIR="$HOMEX/x")--", h + "/Downloads"},
        {"switched off", R"--(XDG_DOWNLOAD_DIR="$HOME/")--", std::nullopt},
        {"above the home", R"--(XDG_DOWNLOAD_DIR="/")--", std::nullopt},
        {"another key only", R"--(XDG_DESKTOP_DIR="$HOME/Schreibtisch")--", h + "/Downloads"},
        // A NUL would end the folder where the system reads it: "/<NUL>srv" was "/".
        {"NUL inside", QByteArray("XDG_DOWNLOAD_DIR=\"/") + '\0' + "srv/downloads\"", h + "/Downloads"},
        {"escaped NUL", QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/a\\") + '\0' + "b\"", h + "/Downloads"},
    };
    for (const Case& c : cases) {
        // The comment and the blank line put before each entry must be skipped by the reader.
        desktop.writeUserDirs("# written by xdg-user-dirs-update\n\n" + c.line + "\n");
        EXPECT_EQ(Places::locate("~/Downloads", h), c.downloads) << c.name;
    }

    // With a repeated key the last entry wins, as it would in a shell, and the rest of the place
    // is added to it: "Second" plus "/a.iso".
    desktop.writeUserDirs("XDG_DOWNLOAD_DIR=\"$HOME/First\"\nXDG_DOWNLOAD_DIR=\"$HOME/Second\"\n"
                          "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    EXPECT_EQ(Places::locate("~/Downloads/a.iso", h), h + "/Second/a.iso");
    EXPECT_EQ(Places::locate("~/Movies", h), h + "/Filme");

    // The file is read only as a regular file.
    Fixture::resetDir(desktop.config());
    Fixture::makeDir(desktop.config() + "/user-dirs.dirs");
    EXPECT_EQ(Places::locate("~/Downloads", h), h + "/Downloads");
}

// Fault: a base folder was taken whatever it named: "$HOME" made every
// folder of the home a cache, "$HOME/.." the home itself, "/" the machine.
TEST_F(PlacesTest, XdgBaseFoldersAtOrAboveTheHomeOrOfTheSystemCountAsUnset)
{
    const DesktopHome desktop(home());
    const QString h = home();
    const QString own = scratch() + "/own";
    Fixture::makeDir(own);
    Fixture::makeLink(h, scratch() + "/home-link");
    Fixture::makeLink("/", scratch() + "/root-link");
    // The system's folders must not be the home owner's: as root the home
    // goes to another user for this test (and so does the user's own folder).
    const Fixture::GivenToAnotherUser homeOwner(h);
    const Fixture::GivenToAnotherUser ownOwner(own);
    // Both folders must have changed owner or neither. With only one changed, "own" would no
    // longer belong to the home's owner and its row would fail for the wrong reason.
    ASSERT_EQ(homeOwner.given(), ownOwner.given());

    const struct {
        const char* name;
        QString value;
        // False means the value is treated as if the variable were unset. Comparing text is not
        // enough for this: the dotted forms need standardizing, and the two links show the home or
        // the root only once resolved. A folder outside the home is judged by its owner, and one
        // that does not exist yet is accepted.
        bool taken;
    } cases[] = {
        {"the home", h, false},
        {"the home with a slash", h + "/", false},
        {"the home through a dot", h + "/./", false},
        {"above the home", h + "/..", false},
        {"two above", h + "/../..", false},
        {"the root", "/", false},
        {"the root doubled", "//", false},
        {"a link to the home", scratch() + "/home-link", false},
        {"a link to the root", scratch() + "/root-link", false},
        {"a system folder", "/etc", false},
        {"another system folder", "/usr", false},
        {"inside the home", h + "/.xdg/other", true},
        {"the home owner's folder elsewhere", own, true},
        {"nothing there yet", scratch() + "/not-yet", true},
    };
    const struct {
        const char* variable;
        // The three readers share one signature, so every value is tried on each of them and a
        // rule missing from one shows up.
        QString (*folder)(const QString&);
        const char* fallback;
    } variables[] = {
        {"XDG_CACHE_HOME", &Places::cacheHome, "/.cache"},
        {"XDG_CONFIG_HOME", &Places::configHome, "/.config"},
        {"XDG_DATA_HOME", &Places::dataHome, "/.local/share"},
    };
    for (const auto& variable : variables) {
        // Declared inside the loop so that the last value tried on one variable does not outlive
        // its turn.
        const ScopedEnvironmentVariable setting(variable.variable, {});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(variable.variable) + " " + c.name);
            setting.set(c.value.toUtf8());
            // For the cache variable, home plus "/.." is refused and gives home plus "/.cache",
            // while home plus "/.xdg/other" comes back as written.
            const QString expected = c.taken ? Paths::standardize(c.value) : h + variable.fallback;
            EXPECT_EQ(variable.folder(h), expected);
        }
    }

    // The other readers of the base folders follow.
    const ScopedEnvironmentVariable data("XDG_DATA_HOME", "/");
    const ScopedEnvironmentVariable config("XDG_CONFIG_HOME", (h + "/..").toUtf8());
    // The trash lies in the data folder, whose variable is now "/". Without the shared rule it
    // would be sought at "/Trash".
    EXPECT_EQ(Trash::homeTrashFolder(h), h + "/.local/share/Trash");
    EXPECT_EQ(Preferences::defaultFilePath(), h + "/.config/sorvane/preferences.json");
    EXPECT_EQ(AutostartEntry::configFolder(), h + "/.config");
    // Refusing the data and configuration folders must leave the cache folder as it was.
    EXPECT_EQ(Places::locate("~/Library/Caches", h), desktop.cache());
}

TEST_F(PlacesTest, OwnCacheFoldersFollowTheCacheFolder)
{
    const DesktopHome desktop(home());
    // Both spellings are expected, because they are two different folders where names are
    // case-sensitive. The checks ask only for membership, so the list may hold more.
    const QStringList own = Places::ownCacheFolders(home());
    EXPECT_TRUE(own.contains(desktop.cache() + "/sorvane"));
    EXPECT_TRUE(own.contains(desktop.cache() + "/Sorvane"));
    // The private temporary folder's fallback stays below ~/.cache.
    EXPECT_TRUE(own.contains(home() + "/.cache/sorvane"));
}
