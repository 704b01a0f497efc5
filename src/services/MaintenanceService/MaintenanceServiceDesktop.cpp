// The desktop layout's catalog and its one step that runs no tool.

#include "services/MaintenanceService/MaintenanceService.h"

#include "logic/utilities/Logger.h"
#include "logic/utilities/PreMoveCheck.h"
#include "models/Localizable.h"
#include "platform/FileError.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/SystemRoot.h"
#include "platform/SystemTools.h"
#include "platform/SystemWords.h"
#include "platform/Trash.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace {

// The file indexer's own program beside the tracker3 command: that command
// comes without the indexer in a package of its own.
constexpr const char* trackerMiners[] = {"/usr/libexec/tracker-miner-fs-3", "/usr/lib/tracker-miner-fs-3"};

QString toolMissing(const QString& name)
{
    return Localizable::tr("The %@ tool is not on this system.").replace(QStringLiteral("%@"), name);
}

}  // namespace

QList<MaintenanceService::Definition> MaintenanceService::desktopDefinitions(const QString& administratorToolRoot)
{
    using Category = MaintenanceTask::Category;
    const QString systemRoot = SystemRoot::path();
    const QString home = Home::path();

    // Every tool is found at catalog time where the road that runs it looks:
    // the administrator road on the real root, the direct one under the
    // system root. A tool that is nowhere makes its task unavailable, named
    // in the reason. Arguments are fixed texts without blanks, quotes or
    // backslashes, but for the user's own applications folder, which only
    // the direct road passes, as one argument and never to a shell.
    struct Tool {
        const char* name;
        QStringList arguments;
        Road road;
    };
    const auto commandsOf = [&](const QList<Tool>& tools, QString& unavailable) {
        QList<Command> commands;
        for (const Tool& tool : tools) {
            const QString name = QString::fromLatin1(tool.name);
            const std::optional<QString> found =
                SystemTools::locate(name, tool.road == Road::administrator ? administratorToolRoot : systemRoot);
            if (!found && unavailable.isEmpty())
                unavailable = toolMissing(name);
            commands.append({found.value_or(QStringLiteral("/usr/bin/") + name), tool.arguments, tool.road});
        }
        return commands;
    };

    QList<Definition> catalog;
    const auto add = [&](const char* id, const char* name, const char* detail, Category category, bool needsAdmin,
                         bool isDisruptive, QList<Command> commands, QString unavailable, Step step = Step::tools) {
        catalog.append({MaintenanceTask{QString::fromLatin1(id), SystemWords::tr(name), SystemWords::tr(detail),
                                        category, needsAdmin, isDisruptive, std::move(unavailable)},
                        std::move(commands), step});
    };
    const Road admin = Road::administrator;
    const Road direct = Road::direct;

    {
        QString unavailable;
        QList<Command> commands = commandsOf({{"resolvectl", {QStringLiteral("flush-caches")}, admin}}, unavailable);
        add("flushDNS", QT_TRANSLATE_NOOP("Localizable", "Flush DNS Cache"),
            QT_TRANSLATE_NOOP("Localizable", "Clears the DNS cache of systemd-resolved, this system's resolver. "
                                             "Useful when a site resolves to the wrong address."),
            Category::network, true, false, commands, unavailable);
    }
    {
        // The desktop's file indexer, run as the user whose index it is:
        // GNOME's LocalSearch, or Tracker before it.
        QString unavailable;
        QList<Command> commands;
        const QStringList reset{QStringLiteral("reset"), QStringLiteral("--filesystem")};
        const bool trackerIndexes = std::any_of(std::begin(trackerMiners), std::end(trackerMiners), [&](const char* m) {
            return Paths::isExecutableFile(SystemRoot::resolve(QLatin1String(m)));
        });
        if (SystemTools::locate(QStringLiteral("localsearch"), systemRoot))
            commands = commandsOf({{"localsearch", reset, direct}}, unavailable);
        else if (trackerIndexes && SystemTools::locate(QStringLiteral("tracker3"), systemRoot))
            commands = commandsOf({{"tracker3", reset, direct}}, unavailable);
        else
            unavailable = Localizable::tr("There is no desktop file indexer (LocalSearch or Tracker) on this system.");
        add("rebuildSpotlight", QT_TRANSLATE_NOOP("Localizable", "Rebuild Search Index"),
            QT_TRANSLATE_NOOP("Localizable", "Erases the desktop's file search index. The indexer builds it again "
                                             "in the background the next time it runs."),
            Category::indexing, false, false, commands, unavailable);
    }
    {
        // The user's applications folder when there is one, then the
        // system's, which only an administrator may write.
        QList<Tool> tools;
        const QString userApplications = Places::dataHome(home) + QStringLiteral("/applications");
        if (Paths::isDirectory(userApplications))
            tools.append({"update-desktop-database", {userApplications}, direct});
        tools.append({"update-desktop-database", {QStringLiteral("/usr/share/applications")}, admin});
        QString unavailable;
        QList<Command> commands = commandsOf(tools, unavailable);
        add("rebuildLaunchServices", QT_TRANSLATE_NOOP("Localizable", "Rebuild Applications Database"),
            QT_TRANSLATE_NOOP("Localizable", "Rebuilds the database of installed applications and the file types "
                                             "they open, to fix duplicate or wrong entries in the “Open With” menu."),
            Category::system, true, false, commands, unavailable);
    }
    {
        QString unavailable;
        QList<Command> commands = commandsOf({{"fc-cache", {QStringLiteral("-r")}, direct}}, unavailable);
        add("clearFontCaches", QT_TRANSLATE_NOOP("Localizable", "Rebuild Font Caches"),
            QT_TRANSLATE_NOOP("Localizable", "Erases this user's font caches and builds them again from the "
                                             "installed fonts. Apps see the change when they restart."),
            Category::caches, false, false, commands, unavailable);
    }
    add("clearQuickLook", QT_TRANSLATE_NOOP("Localizable", "Clear Thumbnail Cache"),
        QT_TRANSLATE_NOOP("Localizable", "Moves the desktop's thumbnail cache to the Trash. Thumbnails regenerate "
                                         "on demand."),
        Category::caches, false, false, {}, QString(), Step::thumbnailCacheToTrash);
    add("restartFinder", QT_TRANSLATE_NOOP("Localizable", "Restart Finder"),
        QT_TRANSLATE_NOOP("Localizable", "Relaunches the Finder. Any open Finder windows will close and reopen."),
        Category::interface, false, true, {}, Localizable::tr("There is no Finder on this system."));
    add("restartDock", QT_TRANSLATE_NOOP("Localizable", "Restart Dock"),
        QT_TRANSLATE_NOOP("Localizable",
                          "Relaunches the Dock and Mission Control. The Dock briefly disappears and returns."),
        Category::interface, false, true, {}, Localizable::tr("There is no Dock on this system."));
    add("restartMenuBar", QT_TRANSLATE_NOOP("Localizable", "Restart Menu Bar (SystemUIServer)"),
        QT_TRANSLATE_NOOP("Localizable", "Relaunches SystemUIServer to fix stuck or missing menu bar extras."),
        Category::interface, false, true, {}, Localizable::tr("There is no SystemUIServer on this system."));
    {
        // Pending writes first, so that the page cache holds no dirty data
        // the kernel would have to keep; then "1" into vm.drop_caches.
        QString unavailable;
        QList<Command> commands = commandsOf({{"sync", {}, admin},
                                              {"sysctl", {QStringLiteral("-w"), QStringLiteral("vm.drop_caches=1")},
                                               admin}},
                                             unavailable);
        add("purgeMemory", QT_TRANSLATE_NOOP("Localizable", "Purge Inactive Memory"),
            QT_TRANSLATE_NOOP("Localizable", "Writes pending data to disk, then has the kernel drop its page cache "
                                             "so that cached memory returns to the free pool. Linux normally "
                                             "manages this itself."),
            Category::memory, true, true, commands, unavailable);
    }
    return catalog;
}

MaintenanceResult MaintenanceService::Runner::moveThumbnailCacheToTrash() const
{
    static const QString source = QStringLiteral("run(_:)");
    const QString home = Home::path();
    // Every thumbnail cache of the desktop, the old "~/.thumbnails" too, as
    // System Privacy clears them; each whole folder goes: the desktop makes
    // it again with the next thumbnail it stores. A failure of one does not
    // keep the next; the first is told.
    std::optional<QString> failure;
    for (const QString& cache : Places::thumbnailCacheFolders(home)) {
        // Nothing cached: nothing to do.
        if (!Paths::entryExists(cache))
            continue;
        if (const std::optional<PreMoveCheck::Reason> reason = PreMoveCheck::refusal(cache)) {
            logger.log(QStringLiteral("Refused to move %1 to the Trash: %2").arg(cache, PreMoveCheck::name(*reason)),
                       LogLevel::error, source);
            if (!failure)
                failure = *reason == PreMoveCheck::Reason::userExcluded
                              ? Localizable::tr("Excluded from cleanup: %1").arg(cache)
                              : FileError::fromErrno(EPERM, FileError::Operation::move, cache).description;
            continue;
        }
        const Trash::MoveResult moved = Trash(home, files).moveToTrash(cache);
        // Gone meanwhile: as good as moved.
        if (!moved.ok() && !(moved.error->posixErrno == ENOENT && !Paths::entryExists(cache)) && !failure)
            failure = tail(moved.error->description, outputLines);
    }
    if (failure)
        return {false, *failure};
    return {true, QString()};
}
