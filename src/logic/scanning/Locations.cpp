/*
 * Builds the lists of folders that the application search walks and the orphan search lists, for
 * the macOS layout or the desktop one. The constructor stores the caches and temporary folders
 * first, because the fixed search list is built from them. It then either fills in the desktop
 * lists and stops, or adds the Application Support sub-folders and the orphan search's own places.
 * The home folder is found once and shared by all of these steps.
 */
#include "logic/scanning/Locations.h"

#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"

namespace {

// The application search's places in the home folder, in order.
const char* const kAppSearchHome[] = {
    "~/.config",
    "~/Documents",
    "~/Desktop",
    "~/Applications",
    "~/Library",
    "~/Library/Application Scripts",
    "~/Library/Application Support",
    "~/Library/Application Support/CrashReporter",
    "~/Library/Application Support/com.apple.sharedfilelist/com.apple.LSSharedFileList.ApplicationRecentDocuments",
    "~/Library/Containers",
    "~/Library/Caches",
    "~/Library/Caches/com.apple.helpd/Generated",
    "~/Library/Caches/com.crashlytics",
    "~/Library/Caches/com.google.SoftwareUpdate",
    "~/Library/Caches/com.google.Keystone",
    "~/Library/Caches/org.sparkle-project.Sparkle",
    "~/Library/Caches/com.segment.analytics",
    "~/Library/Caches/SentryCrash",
    "~/Library/Caches/Rollbar",
    "~/Library/Caches/Amplitude",
    "~/Library/Caches/Realm",
    "~/Library/Caches/Parse",
    "~/Library/Group Containers",
    "~/Library/HTTPStorages",
    "~/Library/Internet Plug-Ins",
    "~/Library/LaunchAgents",
    "~/Library/Logs",
    "~/Library/Logs/DiagnosticReports",
    "~/Library/Preferences",
    "~/Library/PreferencePanes",
    "~/Library/Preferences/ByHost",
    "~/Library/Saved Application State",
    "~/Library/Services",
    "~/Library/WebKit",
};

// The application search's places of the system, in order.
const char* const kAppSearchSystem[] = {
    "/Applications",
    "/Users/Shared",
    "/Users/Shared/Library/Application Support",
    "/Library",
    "/Library/Application Support",
    "/Library/Application Support/CrashReporter",
    "/Library/Caches",
    "/Library/Extensions",
    "/Library/Internet Plug-Ins",
    "/Library/LaunchAgents",
    "/Library/LaunchDaemons",
    "/Library/Logs",
    "/Library/Logs/DiagnosticReports",
    "/Library/Preferences",
    "/Library/PrivilegedHelperTools",
    "/private/var/db/receipts",
    "/private/tmp",
    "/usr/local/bin",
    "/usr/local/etc",
    "/usr/local/opt",
    "/usr/local/sbin",
    "/usr/local/share",
    "/usr/local/var",
};

// The orphan search tests each direct entry of these folders, so adding a general folder such as
// Documents would put everything in it up as a candidate.
const char* const kReverseSearchHome[] = {
    "~/Library/Application Scripts",
    "~/Library/Application Support",
    "~/Library/Application Support/Caches",
    "~/Library/Application Support/com.apple.sharedfilelist/com.apple.LSSharedFileList.ApplicationRecentDocuments",
    "~/Library/Containers",
    "~/Library/Caches",
    "~/Library/HTTPStorages",
    "~/Library/Internet Plug-Ins",
    "~/Library/LaunchAgents",
    "~/Library/Logs",
    "~/Library/Preferences",
    "~/Library/PreferencePanes",
    "~/Library/Preferences/ByHost",
    "~/Library/Saved Application State",
    "~/Library/WebKit",
};

// These follow the home places. OrphanSearch::run sorts its results stably by name, so the folder
// order decides only between entries of equal name: the one in the home folder comes first.
const char* const kReverseSearchSystem[] = {
    "/Users/Shared/Library/Application Support",
    "/Library/Application Support",
    "/Library/Application Support/CrashReporter",
    "/Library/Internet Plug-Ins",
    "/Library/LaunchAgents",
    "/Library/LaunchDaemons",
    "/Library/PrivilegedHelperTools",
};

// Each place that is on this system, in order.
void appendPlaces(QStringList& paths, const QString& home, const auto& places)
{
    // The array arrives by reference and keeps its length in its type, so one function serves
    // lists of different lengths.
    for (const char* place : places) {
        // A place without a location here is dropped, so the result can be shorter than the list.
        if (std::optional<QString> path = Places::locate(QString::fromUtf8(place), home))
            paths.append(std::move(*path));
    }
}

}  // namespace

const QString& Locations::home()
{
    // Set at the first call and kept, so a later change of the home folder is not seen.
    static const QString value = [] {
        QString path = Home::path();
        // The size test keeps a home of "/" intact; "/Users/sam//" becomes "/Users/sam". Callers
        // append "/..." and would otherwise get doubled slashes.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path;
    }();
    return value;
}

const QSet<QString>& Locations::standardLibrarySubdirectories()
{
    // Lookups are case-sensitive: "Caches" is in the set, "caches" is not.
    static const QSet<QString> names{
        QStringLiteral("Application Scripts"),   QStringLiteral("Application Support"),
        QStringLiteral("Caches"),                QStringLiteral("Containers"),
        QStringLiteral("Group Containers"),      QStringLiteral("HTTPStorages"),
        QStringLiteral("Internet Plug-Ins"),     QStringLiteral("LaunchAgents"),
        QStringLiteral("LaunchDaemons"),         QStringLiteral("Logs"),
        QStringLiteral("Preferences"),           QStringLiteral("PreferencePanes"),
        QStringLiteral("PrivilegedHelperTools"), QStringLiteral("Saved Application State"),
        QStringLiteral("Services"),              QStringLiteral("WebKit"),
        QStringLiteral("Extensions"),            QStringLiteral("Frameworks"),
    };
    return names;
}

std::pair<QString, QString> Locations::darwinCT()
{
    // An empty first value means that the caches folder has no place here. TMPDIR is passed on as
    // the environment gives it, with a trailing "/" if it has one.
    return {Places::locate(QStringLiteral("~/Library/Caches"), home()).value_or(QString()),
            qEnvironmentVariable("TMPDIR")};
}

QStringList Locations::listAppSupportDirectories()
{
    const std::optional<QString> support = Places::locate(QStringLiteral("~/Library/Application Support"), home());
    if (!support)
        return {};
    const QString& folder = *support;
    QStringList names;
    // A true result means that the listing failed; it is treated like a missing folder.
    if (FileOperations::standard().contentsOfDirectory(folder, names))
        return {};
    QStringList folders;
    for (const QString& name : names) {
        // The listing gives bare names, so the folder is put in front for the test, while the bare
        // name is what is returned.
        if (Paths::isDirectory(folder + QLatin1Char('/') + name))
            folders.append(name);
    }
    return folders;
}

Locations::Locations()
{
    // Both members must be set before fixedAppSearchPaths() runs, since it reads them; called
    // earlier, it would append two empty paths.
    const auto [caches, temporary] = darwinCT();
    cacheDir = caches;
    tempDir = temporary;

    const QString& h = home();
    appSearch.name = QStringLiteral("Apps");
    appSearch.paths = fixedAppSearchPaths();
    if (!PlatformLayout::isMacOS()) {
        // The desktop keeps an application's files in the XDG base folders
        // and a Flatpak's in its own folder; its shared folders are walked
        // by nobody (see closedFolders).
        const QString data = Places::dataHome(h);
        // This assignment replaces the whole list, so it has to come before the appends below.
        closedFolders = {data + QStringLiteral("/Trash"), data + QStringLiteral("/flatpak")};
        sharedFolders = {data + QStringLiteral("/applications"), data + QStringLiteral("/icons"),
                         Places::configHome(h) + QStringLiteral("/autostart")};
        if (const std::optional<QString> trash = Places::locate(QStringLiteral("~/.Trash"), h))
            closedFolders.append(*trash);
        closedFolders += Places::ownCacheFolders(h);
        reverseSearch.name = QStringLiteral("Reverse");
        reverseSearch.paths = {flatpakDataFolder()};
        // Nothing below applies to the desktop layout: its orphan search lists the Flatpak data
        // folder alone.
        return;
    }
    // Each sub-folder becomes a search folder of its own after the fixed ones: with "Sample"
    // present, "/Users/sam/Library/Application Support/Sample" is added, so entries directly
    // inside it are reached too.
    if (const std::optional<QString> support = Places::locate(QStringLiteral("~/Library/Application Support"), h)) {
        for (const QString& name : listAppSupportDirectories())
            appSearch.paths.append(*support + QLatin1Char('/') + name);
    }

    reverseSearch.name = QStringLiteral("Reverse");
    appendPlaces(reverseSearch.paths, h, kReverseSearchHome);
    appendPlaces(reverseSearch.paths, h, kReverseSearchSystem);
}

QString Locations::flatpakDataFolder()
{
    return home() + QStringLiteral("/.var/app");
}

QStringList Locations::fixedAppSearchPaths() const
{
    // The desktop list is complete in itself and uses neither cacheDir nor tempDir.
    if (!PlatformLayout::isMacOS()) {
        const QString& h = home();
        return {Places::configHome(h), Places::cacheHome(h), Places::dataHome(h), Places::stateHome(h),
                flatpakDataFolder()};
    }
    QStringList paths;
    appendPlaces(paths, home(), kAppSearchHome);
    appendPlaces(paths, home(), kAppSearchSystem);
    // Both are appended unchecked, so they are the last two entries even when empty; code that
    // walks the list must expect an empty path.
    paths.append(cacheDir);
    paths.append(tempDir);
    return paths;
}
