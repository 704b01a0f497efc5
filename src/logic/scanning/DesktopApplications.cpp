/*
 * Builds the list of desktop applications from ".desktop" entries, in the user's data folder first
 * and then in the system's. installed() walks the folders in order of precedence, lets the first
 * readable entry of each ID win and hands it to readEntry(), which rejects hidden entries and
 * sorts the rest into Flatpak, snap, system package, AppImage or user entry. That kind decides
 * which path stands for the application and whether it has files of its own. Sizes come last, in
 * one batch over the collected paths.
 */
#include "logic/scanning/DesktopApplications.h"

#include "logic/utilities/DirectoryWalker.h"
#include "logic/utilities/FileSizeCalculator.h"
#include "platform/DesktopEntryFile.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/SystemRoot.h"

#include <QSet>

namespace DesktopApplications {

namespace {

// Deep enough for every vendor sub-folder of an applications folder.
constexpr int kDeepestEntryLevel = 4;
// "<base>/icons/hicolor/<size>/apps/<name>.png": the user's icon folder is
// searched this deep for an application's own icons.
constexpr int kDeepestIconLevel = 4;

// The order is the preference: iconFile() returns the first file that exists, so "scalable" beats
// any fixed size and larger sizes beat smaller ones.
const char* const kIconSizes[] = {"scalable", "512x512", "256x256", "192x192", "128x128", "96x96",
                                  "64x64",    "48x48",   "32x32",   "24x24",   "22x22",   "16x16"};
const char* const kIconExtensions[] = {"png", "svg", "xpm"};

bool isRegularFile(const QString& path)
{
    return Paths::exists(path) && !Paths::isDirectory(path);
}

// A folder of $XDG_DATA_DIRS where this program finds it.
std::optional<QString> dataDirectory(const QString& value, const QString& home)
{
    // A relative folder would depend on the working directory, so it is dropped, as is one with a
    // NUL.
    if (!value.startsWith(QLatin1Char('/')) || Paths::holdsNul(value))
        return std::nullopt;
    const QString standard = Paths::standardize(value);
    // Folders at or inside the home are used as they stand; only those outside go through
    // SystemRoot::resolve.
    return Paths::isAtOrInside(standard, home) ? standard : SystemRoot::resolve(standard);
}

// The desktop entries below `folder`, each with its desktop-file ID (the path
// below the folder, "/" turned into "-").
QList<std::pair<QString, QString>> entriesIn(const QString& folder)
{
    QList<std::pair<QString, QString>> entries;
    DirectoryWalker::VisitOptions options;
    options.readAttributes = false;
    using DirectoryWalker::Visit;
    DirectoryWalker::visit(folder, options, [&](const DirectoryWalker::Entry& entry) {
        const std::optional<QString> path = entry.path();
        if (!path)
            return Visit::skipDescendants;
        // A directory at the deepest level is still visited but not entered, which bounds the
        // walk.
        if (entry.isDirectory())
            return entry.depth() < kDeepestEntryLevel ? Visit::proceed : Visit::skipDescendants;
        // Below "/usr/share/applications", "kde/foo.desktop" gets the ID "kde-foo.desktop". The
        // extra 1 removes the separator, so `folder` must come without a trailing slash.
        if (path->endsWith(QLatin1String(".desktop")) && isRegularFile(*path))
            entries.append({*path, path->mid(folder.size() + 1).replace(QLatin1Char('/'), QLatin1Char('-'))});
        return Visit::skipDescendants;
    });
    return entries;
}

// The files named `<icon>.<extension>` below the user's icon folder, links
// left out.
QStringList ownIcons(const QString& folder, const QString& icon)
{
    // The extension is appended, never replaced, since icon names may hold dots: "org.x.App" gives
    // "org.x.App.png", "org.x.App.svg" and "org.x.App.xpm".
    QStringList names;
    for (const char* extension : kIconExtensions)
        names.append(icon + QLatin1Char('.') + QLatin1String(extension));
    QStringList found;
    DirectoryWalker::VisitOptions options;
    options.readAttributes = false;
    using DirectoryWalker::Visit;
    DirectoryWalker::visit(folder, options, [&](const DirectoryWalker::Entry& entry) {
        if (entry.isDirectory())
            return entry.depth() < kDeepestIconLevel ? Visit::proceed : Visit::skipDescendants;
        const std::optional<QString> path = entry.path();
        if (path && entry.kind() != DirectoryWalker::EntryKind::symbolicLink &&
            names.contains(Paths::lastComponent(*path)))
            found.append(*path);
        return Visit::skipDescendants;
    });
    return found;
}

bool endsWithAppImage(const QString& program)
{
    return program.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive);
}

}  // namespace

// Keeps the order of the variable, because callers search the folders in that order. Duplicates
// are compared after standardising and resolving, so two spellings of one folder count once.
QStringList dataDirectories(const QString& home)
{
    QString value = qEnvironmentVariable("XDG_DATA_DIRS");
    // An empty variable counts as unset. A set one whose parts are all unusable gives an empty
    // list, without falling back to the defaults.
    if (value.isEmpty())
        value = QStringLiteral("/usr/local/share/:/usr/share/");
    QStringList folders;
    for (const QString& part : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (const std::optional<QString> folder = dataDirectory(part, home); folder && !folders.contains(*folder))
            folders.append(*folder);
    }
    return folders;
}

QString userFlatpakInstallation(const QString& home)
{
    return Places::dataHome(home) + QStringLiteral("/flatpak");
}

QString systemFlatpakInstallation()
{
    return SystemRoot::resolve(QStringLiteral("/var/lib/flatpak"));
}

bool isFlatpakInstalled(const QString& applicationId, const QString& home)
{
    // The ID becomes one path component below "app/". An empty one would test the "app" folder
    // itself, and a slash or a leading dot, as in "..", could lead to another folder.
    if (applicationId.isEmpty() || applicationId.contains(QLatin1Char('/')) || applicationId.startsWith(QLatin1Char('.')))
        return false;
    for (const QString& installation : {userFlatpakInstallation(home), systemFlatpakInstallation()}) {
        if (Paths::isDirectory(installation + QStringLiteral("/app/") + applicationId))
            return true;
    }
    return false;
}

QString iconFile(const QString& icon, const QString& home)
{
    if (icon.isEmpty() || Paths::holdsNul(icon))
        return {};
    // An absolute path is final: when the file is missing, the icon folders are not tried.
    if (icon.startsWith(QLatin1Char('/')))
        return isRegularFile(icon) ? icon : QString();
    if (icon.contains(QLatin1Char('/')) || icon.startsWith(QLatin1Char('.')))
        return {};
    const QStringList bases = QStringList{Places::dataHome(home)} + dataDirectories(home);
    // Two passes over all bases: a themed icon in the last base still wins over a pixmap in the
    // user's own folder.
    for (const QString& base : bases) {
        for (const char* size : kIconSizes) {
            for (const char* extension : kIconExtensions) {
                const QString path = base + QStringLiteral("/icons/hicolor/") + QLatin1String(size) +
                                     QStringLiteral("/apps/") + icon + QLatin1Char('.') + QLatin1String(extension);
                if (isRegularFile(path))
                    return path;
            }
        }
    }
    for (const QString& base : bases) {
        for (const char* extension : kIconExtensions) {
            const QString path = base + QStringLiteral("/pixmaps/") + icon + QLatin1Char('.') + QLatin1String(extension);
            if (isRegularFile(path))
                return path;
        }
    }
    return {};
}

// Gives an empty string when no single program can be named: for a Flatpak entry, for a command
// line that cannot be read, or for one that starts a launcher. A blank X-Flatpak counts as absent.
QString entryProgram(const DesktopEntryFile& file, const QString& entryPath)
{
    if (!file.string(DesktopEntryFile::desktopEntryGroup(), QStringLiteral("X-Flatpak"))
             .value_or(QString())
             .trimmed()
             .isEmpty())
        return {};
    const std::optional<QStringList> arguments = file.execArguments(entryPath, DesktopEntryFile::localeNames());
    return arguments ? launchedProgram(*arguments) : QString();
}

// Launchers are shared tools, so naming one would tie the application to something it does not
// own. "env A=1 -u B /opt/x/run" gives "/opt/x/run", while "/bin/sh -c run" gives an empty string
// because the base name is what is compared.
QString launchedProgram(const QStringList& commandLine)
{
    static const QStringList launchers = {
        QStringLiteral("sh"),       QStringLiteral("bash"),       QStringLiteral("dash"),
        QStringLiteral("zsh"),      QStringLiteral("fish"),       QStringLiteral("env"),
        QStringLiteral("flatpak"),  QStringLiteral("snap"),       QStringLiteral("gtk-launch"),
        QStringLiteral("gio"),      QStringLiteral("xdg-open"),   QStringLiteral("dbus-launch"),
        QStringLiteral("systemd-run"),
    };
    qsizetype at = 0;
    const auto baseName = [](const QString& program) { return program.mid(program.lastIndexOf(QLatin1Char('/')) + 1); };
    if (at < commandLine.size() && baseName(commandLine.at(at)) == QLatin1String("env")) {
        ++at;
        for (; at < commandLine.size(); ++at) {
            const QString& argument = commandLine.at(at);
            // Options that take the next argument as their value.
            if (argument == QLatin1String("-u") || argument == QLatin1String("--unset") ||
                argument == QLatin1String("-C") || argument == QLatin1String("--chdir")) {
                // Together with the loop's own step this passes both the option and its value.
                ++at;
                continue;
            }
            // A split string is a command line of its own: no one program.
            if (argument.startsWith(QLatin1String("-S")) || argument.startsWith(QLatin1String("--split-string")))
                return {};
            if (argument == QLatin1String("--")) {
                ++at;
                break;
            }
            // Other options and NAME=value assignments are passed over; the first argument that is
            // neither is the program.
            if (!argument.startsWith(QLatin1Char('-')) && !argument.contains(QLatin1Char('=')))
                break;
        }
    }
    // `at` can lie beyond the end, not just at it: "env -u" leaves it at 3 for two arguments.
    if (at >= commandLine.size() || commandLine.at(at).isEmpty())
        return {};
    const QString program = commandLine.at(at);
    return launchers.contains(baseName(program)) ? QString() : program;
}

// `desktopFileId` must end in ".desktop", as entriesIn() ensures, because that many characters are
// cut off unchecked. The tests run from Flatpak to snap to `usersOwn`, so a Flatpak or snap entry
// keeps its kind even in the user's folder.
std::optional<InstalledApp> readEntry(const QString& entryPath, const QString& desktopFileId, bool usersOwn,
                                      const QString& home)
{
    const std::optional<DesktopEntryFile> file = DesktopEntryFile::read(entryPath);
    if (!file)
        return std::nullopt;
    const QString group = DesktopEntryFile::desktopEntryGroup();
    const QStringList locales = DesktopEntryFile::localeNames();
    // A missing Type compares unequal and rejects the entry, whereas missing NoDisplay and Hidden
    // count as false.
    if (file->string(group, QStringLiteral("Type")) != QStringLiteral("Application") ||
        file->boolean(group, QStringLiteral("NoDisplay")).value_or(false) ||
        file->boolean(group, QStringLiteral("Hidden")).value_or(false))
        return std::nullopt;
    const QString name = file->localeString(group, QStringLiteral("Name"), locales).value_or(QString());
    if (name.trimmed().isEmpty())
        return std::nullopt;

    InstalledApp app;
    app.id = QUuid::createUuid();
    app.appName = name;
    app.desktopEntry = entryPath;
    app.bundleIdentifier = desktopFileId.chopped(int(qstrlen(".desktop")));
    // The entry stands for the application until a Flatpak folder or an AppImage replaces it
    // below; snaps, system packages and plain user entries keep it.
    app.path = entryPath;
    const QString iconName = file->localeString(group, QStringLiteral("Icon"), locales).value_or(QString());
    app.icon = iconFile(iconName, home);

    const QString flatpakId = file->string(group, QStringLiteral("X-Flatpak")).value_or(QString()).trimmed();
    const QString userFlatpak = userFlatpakInstallation(home);
    const QString systemFlatpak = systemFlatpakInstallation();
    const bool inUserFlatpak = Paths::isInside(entryPath, userFlatpak);
    const bool inSystemFlatpak = Paths::isInside(entryPath, systemFlatpak);
    // Either the key or the location is enough, and such an application returns with `program` and
    // `ownFiles` unset.
    if (!flatpakId.isEmpty() || inUserFlatpak || inSystemFlatpak) {
        // The key wins over the file name, unless a slash or NUL makes it unfit for the folder
        // path built next.
        if (!flatpakId.isEmpty() && !flatpakId.contains(QLatin1Char('/')) && !Paths::holdsNul(flatpakId))
            app.bundleIdentifier = flatpakId;
        const QString userFolder = userFlatpak + QStringLiteral("/app/") + app.bundleIdentifier;
        // The entry's location decides first. One outside both installations belongs to the user's
        // if the application's folder exists there, otherwise to the system's.
        const bool forUser = inUserFlatpak || (!inSystemFlatpak && Paths::isDirectory(userFolder));
        app.kind = forUser ? AppKind::flatpakUser : AppKind::flatpakSystem;
        const QString folder = (forUser ? userFlatpak : systemFlatpak) + QStringLiteral("/app/") + app.bundleIdentifier;
        if (Paths::isDirectory(folder))
            app.path = folder;
        return app;
    }
    const QString program = entryProgram(*file, entryPath);
    app.program = program;
    if (file->hasKey(group, QStringLiteral("X-SnapInstanceName")) ||
        Paths::isInside(entryPath, SystemRoot::resolve(QStringLiteral("/var/lib/snapd")))) {
        app.kind = AppKind::snap;
        return app;
    }
    // Entries from the shared folders claim no files of their own, whatever program they start.
    if (!usersOwn) {
        app.kind = AppKind::systemPackage;
        return app;
    }
    app.ownFiles.append(entryPath);
    // An icon given as a path is not claimed; only a plain name is looked up, and only in the
    // user's icon folder.
    if (!iconName.isEmpty() && !iconName.contains(QLatin1Char('/')))
        app.ownFiles += ownIcons(Places::dataHome(home) + QStringLiteral("/icons"), iconName);
    // The AppImage becomes the path only when it is absolute and present; otherwise the entry
    // remains the path and the kind is userEntry.
    if (endsWithAppImage(program) && program.startsWith(QLatin1Char('/')) && isRegularFile(program)) {
        app.kind = AppKind::appImage;
        app.path = program;
    } else {
        app.kind = AppKind::userEntry;
    }
    return app;
}

QList<InstalledApp> installed(const QString& home)
{
    // The user's folder must stay first: index 0 is what marks an entry as the user's own below,
    // and earlier folders take precedence.
    QStringList folders{Places::dataHome(home) + QStringLiteral("/applications")};
    for (const QString& data : dataDirectories(home))
        folders.append(data + QStringLiteral("/applications"));

    QSet<QString> claimed;
    QList<InstalledApp> apps;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QList<std::pair<QString, QString>> entries = entriesIn(folders[i]);
        for (const auto& [path, desktopFileId] : entries) {
            if (claimed.contains(desktopFileId) || !DesktopEntryFile::read(path))
                continue;
            // The ID is claimed before readEntry() decides, so a user's entry with Hidden=true
            // also hides the system entry of the same ID. An unreadable file claims nothing and
            // lets a later one through.
            claimed.insert(desktopFileId);
            if (std::optional<InstalledApp> app = readEntry(path, desktopFileId, i == 0, home))
                apps.append(std::move(*app));
        }
    }

    QStringList paths;
    paths.reserve(apps.size());
    for (const InstalledApp& app : std::as_const(apps))
        paths.append(app.path);
    // Sizes are matched to applications by index, so `apps` must not be reordered or filtered in
    // between. A size that could not be found becomes 0.
    const QList<std::optional<qint64>> sizes = FileSizeCalculator::sizes(paths);
    for (qsizetype i = 0; i < apps.size(); ++i)
        apps[i].size = sizes.value(i).value_or(0);
    return apps;
}

}  // namespace DesktopApplications
