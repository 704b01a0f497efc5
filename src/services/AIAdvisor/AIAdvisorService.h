#pragma once

#include "logic/utilities/LoginShellTools.h"
#include "models/AIAdvice.h"
#include "platform/ChildProcess.h"
#include "platform/UserTemporaryFolder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class FileOperations;

namespace AIProviders {
// The tool's fixed argument list. The prompt is never among them: both tools
// read it from standard input. `claude` answers on standard output and does
// not name the reply file; `codex` writes its answer to `replyFile`.
QStringList arguments(AIProvider provider, const QString& replyFile);
// The reply text: `claude`'s JSON envelope on standard output ("result",
// unless "is_error" is true), or the whole of `codex`'s reply file (at most
// `AIAdvisorService::outputLimit` bytes). Absent when there is none.
std::optional<QString> reply(AIProvider provider, const QString& standardOutput, const QString& replyFile);
}  // namespace AIProviders

// How long a tool may run and how it is stopped.
struct AIToolRunLimits {
    std::chrono::nanoseconds timeout = std::chrono::seconds(180);
    ChildProcess::TerminationGrace grace{};
};

// The advisor's link to the AI command-line tools and its wire contract with
// them: finding a tool, running it, the items sent, the prompt, and reading
// the reply. It holds no state of its own beyond the injected operations;
// `advise` blocks and is called off the GUI thread. Nothing here selects or
// removes anything.
class AIAdvisorService {
public:
    // What one run of a tool gave.
    struct Output {
        qint32 status = -1;  // exit status; -1 when the tool could not be started or run to its end
        QString standardOutput;
        QString standardError;  // or why the tool could not be started
        bool timedOut = false;  // the watchdog fired

        friend bool operator==(const Output&, const Output&) = default;
    };

    // The path of a tool's executable, or none.
    using Locate = std::function<std::optional<QString>(AIProvider)>;
    // Runs the tool at `executable` with `arguments`, `input` on standard
    // input and `workingFolder` as its current folder. Never fails: every
    // failure is folded into the Output.
    using Run = std::function<Output(const QString& executable, const QStringList& arguments, const QString& input,
                                     const QString& workingFolder)>;

    // A request's answer: advice keyed by item id, or the error.
    struct Answer {
        QHash<QUuid, AIAdvice> advice;
        std::optional<AIAdvisorError> error;
    };

    struct Options {
        Locate locate{};  // empty: locateInLoginShell
        Run run{};        // empty: runProcess
        FileOperations* files = nullptr;  // FileOperations::standard(): makes and removes the working folder
        std::function<UserTemporaryFolder::Location()> temporaryFolder{};  // empty: UserTemporaryFolder::locate
    };

    // The tools' answers are never larger than this (standard output,
    // standard error, the reply file); more is a failure.
    static constexpr qsizetype outputLimit = qsizetype(4) << 20;
    // At most this many items are sent.
    static constexpr int maximumItems = 60;
    // The note is cut to this many characters, the reason to that many.
    static constexpr int noteLength = 200;
    static constexpr int reasonLength = 160;

    AIAdvisorService();
    explicit AIAdvisorService(Options options);

    std::optional<QString> locate(AIProvider provider) const { return locate_(provider); }
    Output run(const QString& executable, const QStringList& arguments, const QString& input,
               const QString& workingFolder) const
    {
        return run_(executable, arguments, input, workingFolder);
    }

    // The providers whose tool is found, in declaration order. Blocks on the
    // first lookups; never call it on the GUI thread.
    QList<AIProvider> availableProviders() const;

    // One advice request: finds the tool, sends the largest items, reads the
    // reply. Blocks while the tool runs; never call it on the GUI thread.
    Answer advise(const QList<AIAdvisorItem>& items, AIAdvisorContext context, AIProvider provider) const;

    // The items that are sent, in sent order: largest first, equal sizes in
    // the page's order, at most `maximumItems`.
    static QList<AIAdvisorItem> itemsToAsk(QList<AIAdvisorItem> items);
    // The whole prompt for the sent items. `home` is Home::path() when empty.
    static QString prompt(const QList<AIAdvisorItem>& items, AIAdvisorContext context, const QString& home = {});
    // The JSON item list inside the prompt: compact, keys sorted, "/" written as "\/".
    static QByteArray itemList(const QList<AIAdvisorItem>& items, const QString& home = {});
    // The English name of the language the interface runs in
    // (`AppLanguages::interfaceLanguage`; "English" when unknown).
    static QString replyLanguage();
    // Advice by position in the sent list; absent when the reply is unreadable.
    static std::optional<QMap<int, AIAdvice>> parse(const QString& reply, int count);
    // The error a finished run stands for; absent when it ended normally.
    static std::optional<AIAdvisorError> judge(const Output& output, AIProvider provider);

    // The child's environment: exactly HOME, USER, LOGNAME, TMPDIR and PATH
    // (the tool's own folder first).
    static QList<QByteArray> environment(const QString& executable);

    // The default `locate`: the shared lookup cache.
    static std::optional<QString> locateInLoginShell(AIProvider provider);
    // The default `run`: through ChildProcess, no shell, in a process group
    // of its own, standard input fed while both outputs are drained (each at
    // most `outputLimit` bytes; more ends the run as a failure), stopped with
    // its whole group at the time-out (SIGTERM, SIGKILL after the grace).
    static Output runProcess(const QString& executable, const QStringList& arguments, const QString& input,
                             const QString& workingFolder, const AIToolRunLimits& limits = {});

    // The lookup cache: one answer per provider for the life of the process
    // (see LoginShellTools).
    class LocatedTools : public LoginShellTools {
    public:
        using LoginShellTools::LoginShellTools;

        static LocatedTools& shared();

        std::optional<QString> url(AIProvider provider) { return locate(AIProviders::rawValue(provider)); }
    };

private:
    Locate locate_;
    Run run_;
    FileOperations& files_;
    std::function<UserTemporaryFolder::Location()> temporaryFolder_;
};
