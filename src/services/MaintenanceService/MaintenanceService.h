#pragma once

#include "models/MaintenanceTask.h"
#include "platform/CancelToken.h"
#include "platform/SerialExecutor.h"
#include "platform/TerminationGrace.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class AdministratorScriptRunner;
class FileOperations;
class Logger;

// The nine fixed maintenance operations and the runner that performs one of
// them. The catalog depends on the layout (PlatformLayout):
//
// - macOS layout: every tool is an absolute macOS path. An operation that
//   needs administrator rights runs as one fixed shell command line behind
//   one authorisation prompt, with its tools where the real root has them;
//   every other one runs its tools directly, without a shell, resolved under
//   the system root.
// - desktop layout: the same ids and categories with this desktop's
//   counterparts (systemd-resolved, the desktop's file indexer, the
//   applications database, fontconfig, the freedesktop thumbnail cache, the
//   kernel's page cache), each tool looked for where the desktop keeps them
//   (SystemTools). A task without a counterpart, or whose tool is not
//   installed, is listed with the reason it cannot run and runs nothing.
//   Each command has its road: the applications database runs its user
//   part directly and the system's part behind the prompt.
//
// A run always ends in a result and is logged.
//
// The ids, `tasks()`, `run()` and `MaintenanceResult` are relied upon outside
// the Maintenance page (the menu-bar monitor's Free RAM runs "purgeMemory").
//
// Operations run one at a time on the service's own thread and never fail.
class MaintenanceService {
public:
    // How long one directly run tool may take before it is ended.
    static constexpr std::chrono::minutes defaultToolTimeout{5};
    // The most lines a result keeps.
    static constexpr int outputLines = 6;

    // Pointers are not owned and must outlive the service and any run it
    // started; null means the standard object.
    struct Options {
        Logger* logger = nullptr;                                // Logger::shared()
        AdministratorScriptRunner* administratorRunner = nullptr;  // pkexec
        FileOperations* files = nullptr;  // the Trash's file operations (the thumbnail cache)
        // Where the administrator road finds its tools, which run as root:
        // the real root, never the system root of the environment.
        QString administratorToolRoot = QStringLiteral("/");
        std::chrono::nanoseconds toolTimeout = defaultToolTimeout;
        ChildProcess::TerminationGrace grace{};
    };

    MaintenanceService();
    explicit MaintenanceService(Options options);
    ~MaintenanceService();

    MaintenanceService(const MaintenanceService&) = delete;
    MaintenanceService& operator=(const MaintenanceService&) = delete;

    // The catalog in its order, with names and details translated now.
    QFuture<QList<MaintenanceTask>> tasks();
    // Runs the catalog entry whose id is `task.id`; every other field of the
    // argument is ignored (the catalog's flags decide the road).
    QFuture<MaintenanceResult> run(MaintenanceTask task);

    // The last `lines` lines of `text` once blanks and line breaks around it
    // are removed; a blank line inside counts as a line.
    static QString tail(const QString& text, int lines);

    // How a command runs: as a child of the program, or as part of the one
    // shell command line behind the administrator prompt.
    enum class Road { direct, administrator };

    // One command of an entry: an absolute tool path and its arguments, each
    // passed as one argument.
    struct Command {
        QString tool;
        QStringList arguments;
        Road road = Road::direct;
    };

    // The direct road, on the caller's thread (`run` calls it on the
    // service's): every command runs, also after one failed; the output of
    // each that wrote something, standard output then standard error, and a
    // line feed, of which the tail is kept. Fails when any command did not
    // start, did not end within the tool time-out or ended with a non-zero
    // status.
    MaintenanceResult runDirect(const QList<Command>& commands, const CancelToken& cancel = {});

    // The shell command line of the catalog entry `id` as the administrator
    // road runs it with its tools under `root`: its administrator commands
    // joined with " && ". Under "/" each tool is its path as written; under
    // another root it is the path there, quoted for the shell. Empty for an
    // unknown id or an entry without administrator commands.
    static QString administratorCommandLine(const QString& id, const QString& root = QStringLiteral("/"));

private:
    // What an entry does besides running tools.
    enum class Step {
        tools,                  // its commands, in order
        thumbnailCacheToTrash,  // moves the freedesktop thumbnail cache to the Trash
    };
    struct Definition {
        MaintenanceTask task;
        QList<Command> commands;
        Step step = Step::tools;
    };
    struct ProcessResult {
        int status = -1;
        QString output;
    };

    // What a run works with. The work shares it, so that a run the service
    // no longer waits for never reaches into the service.
    struct Runner {
        Logger& logger;
        AdministratorScriptRunner& administratorRunner;
        FileOperations& files;
        QString administratorToolRoot;
        std::chrono::nanoseconds toolTimeout;
        ChildProcess::TerminationGrace grace;

        MaintenanceResult runNow(const QString& id, const CancelToken& cancel) const;
        MaintenanceResult runCommands(const QList<Command>& commands, const CancelToken& cancel) const;
        MaintenanceResult moveThumbnailCacheToTrash() const;
        MaintenanceResult runWithAdmin(const QList<Command>& commands, const CancelToken& cancel) const;
        MaintenanceResult runDirect(const QList<Command>& commands, const CancelToken& cancel) const;
        ProcessResult runProcess(const Command& command, const CancelToken& cancel) const;
        void logLaunchFailure(const QString& tool, const QString& description) const;
    };

    // The catalog of the layout in force, built anew: administrator tools are
    // looked for under `administratorToolRoot`, direct ones under the system
    // root.
    static QList<Definition> definitions(const QString& administratorToolRoot);
    static QList<Definition> macOSDefinitions();
    static QList<Definition> desktopDefinitions(const QString& administratorToolRoot);
    static QString commandLine(const QList<Command>& commands, const QString& root);

    std::shared_ptr<const Runner> runner_;
    // Last: destroyed first. Going away (the program quitting while a task
    // runs) stops the running tool and does not wait for it.
    SerialExecutor executor_;
};
