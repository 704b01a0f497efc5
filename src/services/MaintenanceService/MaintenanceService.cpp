/*
 * Keeps a fixed catalog of maintenance tasks and carries out queued ones one at a time on a thread
 * of its own. The catalog is built anew wherever it is needed, and a request brings only an id, so
 * what runs comes from the catalog and not from the caller. A run goes from the executor to the
 * shared Runner, which finds the entry, splits its commands by road and starts them as child
 * processes or as a shell line behind a prompt. Tool output is cut to its last lines by tail.
 */
#include "services/MaintenanceService/MaintenanceService.h"

#include "logic/utilities/Logger.h"
#include "models/Localizable.h"
#include "platform/AdministratorScriptRunner.h"
#include "platform/ChildProcess.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/SystemRoot.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>

namespace {

// Source names for the log: task outcomes carry the first, launch failures on either road the
// second.
const QString runSource = QStringLiteral("run(_:)");
const QString runProcessSource = QStringLiteral("runProcess(_:)");

// What the user reads when `tool`, looked for at `path`, could not be started
// with `code`: that a tool which is not there at all is not on this system,
// else the system's own text.
QString launchFailureText(const QString& tool, const QString& path, int code)
{
    // ENOENT alone does not prove that the tool is missing, since starting a script whose
    // interpreter is absent gives the same code. So the path is looked at too. The user sees only
    // the last part of the tool's path, "mdutil" for "/usr/bin/mdutil".
    if (code == ENOENT && !Paths::entryExists(path))
        return Localizable::tr("The %@ tool is not on this system.")
            .replace(QStringLiteral("%@"), Paths::lastComponent(tool));
    return ProcessLaunchError{code}.description();
}

}  // namespace

MaintenanceService::MaintenanceService() : MaintenanceService(Options{}) {}

// Runner holds references, so null options are replaced by the standard objects before it is
// built. It is const and shared: runs only read it, and each queued run keeps its own share.
MaintenanceService::MaintenanceService(Options options)
    : runner_(std::make_shared<const Runner>(Runner{
          options.logger ? *options.logger : Logger::shared(),
          options.administratorRunner ? *options.administratorRunner : AdministratorScriptRunner::standard(),
          options.files ? *options.files : FileOperations::standard(),
          options.administratorToolRoot, options.toolTimeout, options.grace})),
      executor_(QStringLiteral("MaintenanceService"), SerialExecutor::Ending::stopsWorkAndLeaves)
{
}

// The executor goes first, then this object's share of the runner. A run that is still winding
// down holds another share, so the runner's own fields stay valid until it ends.
MaintenanceService::~MaintenanceService() = default;

// The root for administrator tools matters only to the desktop catalog; the macOS table holds the
// same paths whatever the root is.
QList<MaintenanceService::Definition> MaintenanceService::definitions(const QString& administratorToolRoot)
{
    return PlatformLayout::isDesktop() ? desktopDefinitions(administratorToolRoot) : macOSDefinitions();
}

// Works in two steps: a table with untranslated texts, then a loop that translates them and gives
// every command its road.
QList<MaintenanceService::Definition> MaintenanceService::macOSDefinitions()
{
    using Category = MaintenanceTask::Category;
    // Every tool path and argument here is a fixed text without blanks,
    // quotes or backslashes: the administrator road joins them into a shell
    // command line as they are. Nothing from outside this table reaches a
    // command line.
    struct Row {
        // Also the key that runNow searches by, so it is never translated and must be unique in
        // the table.
        const char* id;
        // QT_TRANSLATE_NOOP only marks this text and the detail for translation; the lookup
        // happens in the loop below.
        const char* name;
        const char* detail;
        Category category;
        bool needsAdmin;
        bool isDisruptive;
        // Written without a road, which would leave each command on the direct one; the loop below
        // sets it from needsAdmin.
        QList<Command> commands;
    };
    // The order of the rows is the order of the catalog. After the category come needsAdmin and
    // isDisruptive, so "true, false" on flushDNS means a prompt but no disruption.
    const Row rows[] = {
        {"flushDNS", QT_TRANSLATE_NOOP("Localizable", "Flush DNS Cache"),
         QT_TRANSLATE_NOOP("Localizable", "Clears the system DNS resolver cache and reloads mDNSResponder. Useful when "
                                          "a site resolves to the wrong address."),
         Category::network, true, false,
         {{QStringLiteral("/usr/bin/dscacheutil"), {QStringLiteral("-flushcache")}},
          {QStringLiteral("/usr/bin/killall"), {QStringLiteral("-HUP"), QStringLiteral("mDNSResponder")}}}},
        {"rebuildSpotlight", QT_TRANSLATE_NOOP("Localizable", "Rebuild Spotlight Index"),
         QT_TRANSLATE_NOOP("Localizable", "Erases and rebuilds the Spotlight index for the startup volume. Reindexing "
                                          "then runs in the background for a while."),
         Category::indexing, true, false,
         {{QStringLiteral("/usr/bin/mdutil"), {QStringLiteral("-E"), QStringLiteral("/")}}}},
        {"rebuildLaunchServices", QT_TRANSLATE_NOOP("Localizable", "Rebuild Launch Services Database"),
         QT_TRANSLATE_NOOP("Localizable", "Rebuilds the app registration database to fix duplicate or wrong entries in "
                                          "the Finder “Open With” menu."),
         Category::system, false, false,
         {{QStringLiteral("/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/"
                          "Support/lsregister"),
           {QStringLiteral("-kill"), QStringLiteral("-r"), QStringLiteral("-domain"), QStringLiteral("local"),
            QStringLiteral("-domain"), QStringLiteral("system"), QStringLiteral("-domain"), QStringLiteral("user")}}}},
        {"clearFontCaches", QT_TRANSLATE_NOOP("Localizable", "Clear Font Caches"),
         QT_TRANSLATE_NOOP("Localizable", "Removes this user's font cache databases so macOS regenerates them. "
                                          "System-wide font caches additionally require admin and a restart."),
         Category::caches, false, false,
         {{QStringLiteral("/usr/bin/atsutil"), {QStringLiteral("databases"), QStringLiteral("-removeUser")}}}},
        {"clearQuickLook", QT_TRANSLATE_NOOP("Localizable", "Clear QuickLook Cache"),
         QT_TRANSLATE_NOOP("Localizable", "Resets the QuickLook thumbnail cache used for Finder previews. Thumbnails "
                                          "regenerate on demand."),
         Category::caches, false, false,
         {{QStringLiteral("/usr/bin/qlmanage"), {QStringLiteral("-r"), QStringLiteral("cache")}}}},
        {"restartFinder", QT_TRANSLATE_NOOP("Localizable", "Restart Finder"),
         QT_TRANSLATE_NOOP("Localizable", "Relaunches the Finder. Any open Finder windows will close and reopen."),
         Category::interface, false, true, {{QStringLiteral("/usr/bin/killall"), {QStringLiteral("Finder")}}}},
        {"restartDock", QT_TRANSLATE_NOOP("Localizable", "Restart Dock"),
         QT_TRANSLATE_NOOP("Localizable",
                           "Relaunches the Dock and Mission Control. The Dock briefly disappears and returns."),
         Category::interface, false, true, {{QStringLiteral("/usr/bin/killall"), {QStringLiteral("Dock")}}}},
        {"restartMenuBar", QT_TRANSLATE_NOOP("Localizable", "Restart Menu Bar (SystemUIServer)"),
         QT_TRANSLATE_NOOP("Localizable", "Relaunches SystemUIServer to fix stuck or missing menu bar extras."),
         Category::interface, false, true, {{QStringLiteral("/usr/bin/killall"), {QStringLiteral("SystemUIServer")}}}},
        {"purgeMemory", QT_TRANSLATE_NOOP("Localizable", "Purge Inactive Memory"),
         QT_TRANSLATE_NOOP("Localizable", "Forces macOS to flush inactive and cached memory back to the free pool. "
                                          "macOS normally manages this itself."),
         Category::memory, true, true, {{QStringLiteral("/usr/sbin/purge"), {}}}},
    };

    // Built anew on every call, so names follow the language in force.
    QList<Definition> catalog;
    for (const Row& row : rows) {
        // An administrator task runs all its commands behind the prompt.
        QList<Command> commands = row.commands;
        // The row is const, so the road is set on a copy. Both flushDNS commands become
        // administrator commands and end up as "/usr/bin/dscacheutil -flushcache &&
        // /usr/bin/killall -HUP mDNSResponder" behind a single prompt.
        for (Command& command : commands)
            command.road = row.needsAdmin ? Road::administrator : Road::direct;
        // The step is left out and so stays Step::tools: every macOS entry does its work through
        // its commands alone.
        catalog.append({MaintenanceTask{QString::fromLatin1(row.id), Localizable::tr(row.name),
                                        Localizable::tr(row.detail), row.category, row.needsAdmin, row.isDisruptive,
                                        QString()},
                        commands});
    }
    return catalog;
}

QFuture<QList<MaintenanceTask>> MaintenanceService::tasks()
{
    // Captures a copy of the root and not the service, so the work can outlive it. Translation
    // happens when the work runs, not when it is queued.
    return executor_.run([root = runner_->administratorToolRoot](const CancelToken&) {
        QList<MaintenanceTask> tasks;
        for (const Definition& definition : definitions(root))
            tasks.append(definition.task);
        return tasks;
    });
}

QFuture<MaintenanceResult> MaintenanceService::run(MaintenanceTask task)
{
    // Only the id and a share of the runner travel to the service's thread. The token comes from
    // the executor and is handed down to whatever the run starts.
    return executor_.run(
        [runner = runner_, id = task.id](const CancelToken& cancel) { return runner->runNow(id, cancel); });
}

MaintenanceResult MaintenanceService::runDirect(const QList<Command>& commands, const CancelToken& cancel)
{
    // Does not pass through the executor, so it blocks the caller and is not kept apart from a
    // queued run. The road of the given commands is not looked at.
    return runner_->runDirect(commands, cancel);
}

MaintenanceResult MaintenanceService::Runner::runNow(const QString& id, const CancelToken& cancel) const
{
    // Must stay a local for the whole run, because the entry found below is an iterator into it.
    const QList<Definition> catalog = definitions(administratorToolRoot);
    const auto entry =
        std::find_if(catalog.begin(), catalog.end(), [&](const Definition& d) { return d.task.id == id; });
    if (entry == catalog.end())
        return {false, Localizable::tr("Unknown maintenance task.")};

    MaintenanceResult result;
    // Availability is asked first, so that an entry that cannot run starts no tool and moves
    // nothing; its reason becomes the result's text.
    if (!entry->task.isAvailable())
        result = {false, entry->task.unavailableReason};
    else if (entry->step == Step::thumbnailCacheToTrash)
        result = moveThumbnailCacheToTrash();
    else
        result = runCommands(entry->commands, cancel);
    if (result.success)
        logger.log(QStringLiteral("Maintenance task ") + id + QStringLiteral(" succeeded"), LogLevel::info, runSource);
    else
        logger.log(QStringLiteral("Maintenance task ") + id + QStringLiteral(" failed"), LogLevel::error, runSource);
    return result;
}

MaintenanceResult MaintenanceService::Runner::runCommands(const QList<Command>& commands,
                                                          const CancelToken& cancel) const
{
    // Consecutive commands of one road go together: the direct ones one after
    // another, the administrator ones as one command line behind one prompt.
    // An entry of one road (every entry but the desktop's applications
    // database) is thus one run whose result is the entry's.
    QList<MaintenanceResult> parts;
    // Each pass takes the longest stretch of one road. Direct, administrator, administrator gives
    // two groups, [0, 1) and [1, 3). A group has at least one command, so start always moves on.
    for (qsizetype start = 0; start < commands.size();) {
        qsizetype end = start + 1;
        while (end < commands.size() && commands[end].road == commands[start].road)
            ++end;
        const QList<Command> group = commands.mid(start, end - start);
        parts.append(group.first().road == Road::administrator ? runWithAdmin(group, cancel)
                                                               : runDirect(group, cancel));
        start = end;
    }
    // A single part is already cut by the road that made it and is returned as it is. An empty
    // command list makes no part and falls through to a success without text.
    if (parts.size() == 1)
        return parts.first();
    // All groups have run by now, since a failed one does not hold back the next. One failure is
    // enough to fail the whole entry.
    MaintenanceResult combined{true, QString()};
    for (const MaintenanceResult& part : std::as_const(parts)) {
        combined.success = combined.success && part.success;
        if (!part.output.isEmpty())
            combined.output += part.output + QLatin1Char('\n');
    }
    // Each part may already fill the limit: two parts of six lines make twelve, and only the six
    // of the later part remain.
    combined.output = tail(combined.output, outputLines);
    return combined;
}

QString MaintenanceService::administratorCommandLine(const QString& id, const QString& root)
{
    for (const Definition& definition : definitions(root)) {
        if (definition.task.id != id)
            continue;
        // Gathers the administrator commands of the whole entry into one line. runCommands would
        // give them separate lines, and separate prompts, if a direct command stood between them.
        QList<Command> administratorCommands;
        for (const Command& command : definition.commands) {
            if (command.road == Road::administrator)
                administratorCommands.append(command);
        }
        return commandLine(administratorCommands, root);
    }
    return {};
}

QString MaintenanceService::commandLine(const QList<Command>& commands, const QString& root)
{
    // Under the real root the catalog's own texts; under another root the
    // tool's place there, which may hold anything, quoted.
    const bool realRoot = root == QLatin1String("/");
    // Only the tool's path is ever quoted. Arguments go in as written, so a catalog argument with
    // a blank or another character special to the shell would be read differently there.
    QStringList commandTexts;
    for (const Command& command : commands) {
        // The real root is not put in front, as that would turn "/usr/sbin/purge" into
        // "//usr/sbin/purge". A tool without arguments is a single word, so no blank follows it.
        QStringList words{realRoot ? command.tool : AdministratorScriptRunner::quotedForShell(root + command.tool)};
        words += command.arguments;
        commandTexts.append(words.join(QLatin1Char(' ')));
    }
    // The shell runs each command only when the one before it succeeded.
    return commandTexts.join(QStringLiteral(" && "));
}

MaintenanceResult MaintenanceService::Runner::runWithAdmin(const QList<Command>& commands,
                                                          const CancelToken& cancel) const
{
    // pkexec answers a refused prompt and a command the shell cannot find
    // alike, so a missing tool would ask for the password and then read as
    // cancelled: every tool must be there before anyone is asked.
    const bool realRoot = administratorToolRoot == QLatin1String("/");
    for (const Command& command : commands) {
        // Must form the path just as commandLine does, or the check would look at a different file
        // from the one the shell starts.
        const QString resolved = realRoot ? command.tool : administratorToolRoot + command.tool;
        if (Paths::isExecutableFile(resolved))
            continue;
        // A file that is there but cannot be executed is reported as a lack of permission, and
        // only an absent one as missing.
        const int code = Paths::exists(resolved) ? EACCES : ENOENT;
        logLaunchFailure(command.tool, ProcessLaunchError{code}.description());
        return {false, tail(launchFailureText(command.tool, resolved, code) + QLatin1Char('\n'), outputLines)};
    }

    // Waits here until the shell line has ended. The tool time-out is not passed on; it limits
    // directly run tools only.
    const AdministratorScriptRunner::Outcome outcome = administratorRunner.runShellCommand(commandLine(commands, administratorToolRoot), cancel);
    if (outcome.error) {
        // A refused prompt is the user's own choice, so it gets a plain word in place of an error
        // text, though it still counts as not successful.
        if (outcome.error->isUserCancelled())
            return {false, Localizable::tr("Cancelled.")};
        const QString message =
            outcome.error->message.isEmpty() ? outcome.error->description() : outcome.error->message;
        return {false, tail(message, outputLines)};
    }
    return {true, tail(outcome.output, outputLines)};
}

MaintenanceResult MaintenanceService::Runner::runDirect(const QList<Command>& commands,
                                                       const CancelToken& cancel) const
{
    bool success = true;
    QString collected;
    // A failing command does not stop the ones after it.
    for (const Command& command : commands) {
        const ProcessResult result = runProcess(command, cancel);
        // A silent command adds nothing. An output that itself ends in a line feed leaves a blank
        // line before the next one, and tail counts that line.
        if (!result.output.isEmpty())
            collected += result.output + QLatin1Char('\n');
        if (result.status != 0)
            success = false;
    }
    return {success, tail(collected, outputLines)};
}

MaintenanceService::ProcessResult MaintenanceService::Runner::runProcess(const Command& command,
                                                                        const CancelToken& cancel) const
{
    // The program's environment, working folder and standard input; no
    // shell. A tool that outlives its time-out is ended and fails with what
    // it wrote until then.
    const ChildProcess::Result run = ChildProcess::Command::systemTool(command.tool)
                                         .arguments(command.arguments)
                                         .timeout(toolTimeout)
                                         .cancel(cancel)
                                         .grace(grace)
                                         .run();
    // Looked at before anything else, because a tool that never started has no status or output to
    // report. The log gets the system's description, the user the friendlier text.
    if (run.launchError != 0) {
        logLaunchFailure(command.tool, ProcessLaunchError{run.launchError}.description());
        return {-1, launchFailureText(command.tool, SystemRoot::resolve(command.tool), run.launchError)};
    }
    // Each stream counts as empty when it is not valid UTF-8.
    const QString output = run.standardOutputText() + run.standardErrorText();
    // A tool that was ended early or did not exit by itself has no status of its own to trust. The
    // -1 makes runDirect count it as failed, while its output is kept.
    if (run.timedOut || run.cancelled || !run.exited)
        return {-1, output};
    return {run.status, output};
}

void MaintenanceService::Runner::logLaunchFailure(const QString& tool, const QString& description) const
{
    // Used by both roads, and names the tool by its catalog path, without the root it was looked
    // for under.
    logger.log(tool + QStringLiteral(" failed to launch: ") + description, LogLevel::error, runProcessSource);
}

QString MaintenanceService::tail(const QString& text, int lines)
{
    // Trimming comes before counting, so that line feeds at the end do not use up the lines to
    // keep.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Empty pieces stay: a blank line inside the text is a line.
    const QStringList pieces = trimmed.split(QLatin1Char('\n'));
    // With eight pieces and a limit of six, mid starts at 2 and keeps the last six. With three
    // pieces the difference is -3, which max raises to 0, so all are kept.
    return pieces.mid(std::max<qsizetype>(0, pieces.size() - lines)).join(QLatin1Char('\n'));
}
