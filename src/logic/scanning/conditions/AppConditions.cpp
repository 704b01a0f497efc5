/*
 * Builds the rule tables that decide which files count as belonging to an application and which
 * are left alone. Each of the three accessors fills a function-local static on its first call and
 * afterwards returns a reference to the same list or set. The literals pass through small helpers:
 * terms() turns them into strings, located() resolves them against the home folder, and the
 * AppCondition constructor normalises names and drops forced paths that are missing. Because that
 * last step looks at the disk, the moment of the first call to appConditions() fixes which forced
 * paths its rows hold.
 */
#include "logic/scanning/conditions/AppConditions.h"

#include "logic/scanning/Locations.h"
#include "logic/scanning/NameNormalization.h"
#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"
#include "platform/Paths.h"
#include "platform/Places.h"

namespace {

// Gives one result per input, in the same order, and drops nothing. A term that normalised to
// empty text would stay in the list and, as terms are tested by containment, would match every
// name, so a term needs at least one character that survives normalisation.
QStringList normalizedAll(const QStringList& texts)
{
    QStringList result;
    result.reserve(texts.size());
    for (const QString& text : texts)
        result.append(NameNormalization::normalized(text));
    return result;
}

// Keeps the difference between no list and an empty one: an absent argument stays absent, while a
// list whose paths are all missing comes back present but empty. If only one of the two Arc
// folders exists, the result holds just that one, spelled as it was given.
std::optional<QStringList> existing(const std::optional<QStringList>& paths)
{
    if (!paths)
        return std::nullopt;
    QStringList kept;
    for (const QString& path : *paths) {
        if (Paths::exists(path))
            kept.append(path);
    }
    return kept;
}

// The places this system has (a trailing "/" is kept).
QStringList located(std::initializer_list<const char*> places)
{
    QStringList list;
    for (const char* place : places)
        list.append(QString::fromUtf8(place));
    return Places::locateAll(list, Locations::home());
}

// Only converts from UTF-8 and does not normalise. Terms for an AppCondition are normalised by its
// constructor, but the skip and allow prefixes go straight into a SkipCondition, so they must
// already be written in normalised form.
QStringList terms(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

}  // namespace

// The parameters share their names with the members. Inside each initialiser's parentheses the
// name means the parameter, so every member is built from the raw argument; an assignment in the
// body would reach the parameter instead, unless written with "this->".
AppCondition::AppCondition(const QString& bundleID, const QStringList& includeTerms, const QStringList& excludeTerms,
                           const std::optional<QStringList>& forceIncludePaths,
                           const std::optional<QStringList>& forceExcludePaths)
    : bundleID(NameNormalization::normalized(bundleID)),
      includeTerms(normalizedAll(includeTerms)),
      excludeTerms(normalizedAll(excludeTerms)),
      forceIncludePaths(existing(forceIncludePaths)),
      forceExcludePaths(existing(forceExcludePaths))
{
}

const QList<AppCondition>& appConditions()
{
    static const QList<AppCondition> rows = [] {
        // The optional fourth argument becomes the forced include paths. No fifth argument is
        // passed on, so forceExcludePaths is absent in every row of this table. Identifiers may be
        // written in mixed case, as in "com.microsoft.VSCode", because the constructor normalises
        // them.
        const auto row = [](const char* identifier, std::initializer_list<const char*> include,
                            std::initializer_list<const char*> exclude,
                            std::optional<QStringList> forced = std::nullopt) {
            return AppCondition(QString::fromUtf8(identifier), terms(include), terms(exclude), forced);
        };
        // Excludes narrow those includes that are short enough to hit unrelated names. For
        // "com.logi.optionsplus" the term "logi" is also contained in "login" and "logic", so both
        // are excluded, and the exclude test comes first; in the same way "monochrome" contains
        // "chrome". Identifiers are compared for equality, not by prefix, which is why Firefox
        // Nightly needs a row of its own beside Firefox.
        return QList<AppCondition>{
            row("com.apple.dt.xcode", {"com.apple.dt", "xcode", "simulator"},
                {"com.robotsandpencils.xcodesapp", "com.xcodesorg.xcodesapp", "com.oneminutegames.xcodecleaner",
                 "io.hyperapp.xcodecleaner", "available-xcodes", "xcodes", "cleaner for xcode"},
                located({"~/Library/Containers/com.apple.iphonesimulator.ShareExtension"})),
            row("com.robotsandpencils.xcodesapp", {},
                {"com.apple.dt.xcode", "com.oneminutegames.xcodecleaner", "io.hyperapp.xcodecleaner"}),
            row("com.xcodesorg.xcodesapp", {},
                {"com.apple.dt.xcode", "com.oneminutegames.xcodecleaner", "io.hyperapp.xcodecleaner"}),
            row("io.hyperapp.xcodecleaner", {},
                {"com.robotsandpencils.xcodesapp", "com.oneminutegames.xcodecleaner", "com.apple.dt.xcode",
                 "xcodes.json"}),
            row("us.zoom.xos", {"zoom"}, {}),
            row("com.microsoft.teams2", {}, {"office"}),
            row("com.brave.browser", {"brave"}, {}),
            row("com.google.chrome", {"google", "chrome"}, {"iterm", "chromefeaturestate", "monochrome"}),
            row("com.microsoft.edgemac", {}, {"vscode", "rdc", "appcenter", "office", "oneauth"}),
            row("org.mozilla.firefox", {"firefox"}, {"thunderbird"}),
            row("org.mozilla.firefox.nightly", {"mozilla", "firefox"}, {"thunderbird"}),
            row("org.mozilla.thunderbird", {}, {"firefox"}),
            row("company.thebrowser.Browser", {"firestore"}, {},
                located({"~/Library/Application Support/Arc/", "~/Library/Caches/Arc/"})),
            row("com.microsoft.VSCode", {"vscode"}, {"vscodeinsiders", "insiders"},
                located({"~/Library/Application Support/Code/"})),
            row("com.microsoft.VSCodeInsiders", {"vscodeinsiders", "insiders"}, {},
                located({"~/Library/Application Support/Code - Insiders/"})),
            row("com.github.githubclient", {"comgithubelectron"}, {}),
            row("jetbrains", {"jcef"}, {},
                located({"~/Library/Application Support/JetBrains/", "~/Library/Caches/JetBrains/",
                        "~/Library/Logs/JetBrains/"})),
            row("com.native-instruments.nativeaccess", {"comnative", "nativeinstruments"}, {}),
            row("com.logi.optionsplus", {"logi", "logipluginservice"}, {"login", "logic"}),
            row("com.1password.1password", {"waveboxapp", "sidekick"}, {}),
            // Two utilities published under their developers' personal names,
            // whose identifiers cannot be read here: the rows stay without an
            // identifier and so never apply.
            row("", {}, {"video"}),
            row("", {}, {}),
            row("com.okta.mobile", {"okta"}, {}),
            row("com.now.gg.BlueStacks", {"bst_boost_interprocess"}, {}),
            row("com.electron.sdm", {"strongdm"}, {}),
            row("com.facebook.archon.developerid", {"archon.loginhelper"}, {}),
        };
    }();
    return rows;
}

const QList<SkipCondition>& skipConditions()
{
    static const QList<SkipCondition> rows = [] {
        SkipCondition skip;
        skip.skipPrefixes = terms({"mobiledocuments", "reminders", "dsstore", "comapplepasswordmanager"});
        skip.allowPrefixes = terms({"comappleconfigurator", "comappledt", "comappleiwork", "comapplesfsymbols",
                                    "comappletestflight", "comapplesharedfilelist", "comapplelssharedfilelist"});
        // The two adjacent literals that begin with "/System/Volumes" join into one path. A comma
        // between them would make two entries, the first covering the whole CoreServices folder
        // and the second a relative path.
        skip.skipPaths = located({
            "~/.Trash",
            "/Library/SystemExtensions",
            "/System/Volumes/Preboot/Cryptexes/App/System/Library/CoreServices/"
            "PasswordManagerBrowserExtensionHelper.app/Contents/MacOS/PasswordManagerBrowserExtensionHelper",
            "~/Library/Application Support/Chromium/NativeMessagingHosts/com.apple.passwordmanager.json",
            "~/Library/Application Support/Google/Chrome/NativeMessagingHosts/com.apple.passwordmanager.json",
        });
        // These entries are already absolute, so they do not pass through located(). They are
        // added without a look at the disk, so a ".ssh" folder created later in the session is
        // still covered. As plain text prefixes they also reach siblings: the entry ending in
        // "/.pip" covers "/.pipx" too.
        skip.skipPaths.append(highRiskHomeDotPaths());
        return QList<SkipCondition>{skip};
    }();
    return rows;
}

const QSet<QString>& skipDeepSearch()
{
    static const QSet<QString> names = [] {
        // Folder names as they stand on disk, with capitals and spaces, unlike the normalised
        // prefixes in skipConditions(): "Mobile Documents" here is "mobiledocuments" there.
        // Normalising these entries would stop them from matching.
        static const char* const list[] = {
            "Apple", "Audio", "Bluetooth", "ColorSync", "Components", "CoreAnalytics", "CoreMediaIO",
            "DirectoryServices", "Filesystems", "GPUBundles", "Graphics", "KernelCollections", "OSAnalytics",
            "OpenDirectory", "Sandbox", "Security", "SystemExtensions", "SystemMigration", "SystemProfiler",
            "StagedDriverExtensions", "StagedExtensions", "StartupItems", "Accessibility", "Accounts",
            "AppleMediaServices", "Assistant", "Assistants", "Autosave Information", "Biome", "Calendars",
            "CallServices", "CloudStorage", "Contacts", "Cookies", "DataAccess", "DataDeliveryServices",
            "DoNotDisturb", "DuetExpertCenter", "Finance", "FinanceBackup", "FrontBoard", "GameKit",
            "GroupContainersAlias", "HomeKit", "IdentityServices", "IntelligencePlatform", "Intents",
            "KeyboardServices", "LanguageModeling", "LockdownMode", "Mail", "MediaAnalysis", "Messages", "Metadata",
            "Mobile Documents", "MobileDevice", "News", "Passes", "PersonalizationPortrait", "Photos",
            "PrivateCloudCompute", "Reminders", "ResponseKit", "Safari", "SafariSafeBrowsing", "SafariSandboxBroker",
            "ScreenRecordings", "StatusKit", "Suggestions", "SyncedPreferences", "Translation",
            "UnifiedAssetFramework", "Weather", "homeenergyd", "studentd", "Developer", "Perl", "Ruby", "Java",
            "Python", "Catacomb", "InstallerSandboxes", "Trial", "Updates", "Staging", "ContainerManager",
            "Daemon Containers", "ColorPickers", "Colors", "Compositions", "Contextual Menu Items", "Documentation",
            "DriverExtensions", "Favorites", "FontCollections", "Fonts", "Image Capture", "Input Methods", "Jupyter",
            "Keyboard", "Keyboard Layouts", "Keychains", "Managed Preferences", "PDF Services", "Printers",
            "QuickLook", "Receipts", "Screen Savers", "ScriptingAdditions", "Scripts", "Sharing", "Shortcuts",
            "Sounds", "Speech", "Spelling", "Spotlight", "User Pictures", "User Template", "Video", "WebServer",
            "Workflows", "com.apple.AppleMediaServices", "com.apple.WatchListKit", "com.apple.aiml.instrumentation",
            "com.apple.appleaccountd", "com.apple.bluetooth.services.cloud", "com.apple.bluetoothuser",
            "com.apple.familycircled", "com.apple.iTunesCloud", "com.apple.internal.ck", "com.apple.cloudpaird",
            "com.apple.iCloudHelper", "com.apple.nsurlsessiond", "com.apple.sbd", "com.apple.touristd",
            "com.apple.AMPLibraryAgent", "com.apple.bird", "com.apple.coreduetd", "com.apple.homed",
            "com.apple.photoanalysisd", "com.apple.routined", "com.apple.siriactionsd", "com.apple.suggestd",
            "com.apple.AppStoreComponents", "com.apple.ScreenTimeUI", "com.apple.TelephonyUtilities",
            "com.apple.WebInspector",
        };
        // A set answers a lookup without walking the list, and a name entered twice would simply
        // be held once.
        QSet<QString> set;
        for (const char* name : list)
            set.insert(QString::fromUtf8(name));
        return set;
    }();
    return names;
}
