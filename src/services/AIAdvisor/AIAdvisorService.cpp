/*
 * Carries one advice request from the review rows to advice keyed by item id. It finds the tool,
 * chooses the items, makes a private working folder, runs the tool there with the prompt on
 * standard input, judges the run, and then reads and parses the reply. Lookup, runner, file
 * operations and temporary folder come from Options, with the real ones as defaults. The reply may
 * be a file in the working folder, so the folder is removed only after reading. Failures come back
 * as the answer's error.
 */
#include "services/AIAdvisor/AIAdvisorService.h"

#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/SystemRoot.h"

#include <QDir>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>

namespace {

// The user's login name from the account database, else $USER.
QString loginName()
{
    // The entry lies in storage that the C library may reuse, so the name is copied out at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

}  // namespace

namespace AIProviders {

QStringList arguments(AIProvider provider, const QString& replyFile)
{
    switch (provider) {
    case AIProvider::claude:
        // The JSON output format yields the envelope that reply() opens.
        return {QStringLiteral("-p"),
                QStringLiteral("--safe-mode"),
                QStringLiteral("--tools"),
                QString(),  // no tools
                QStringLiteral("--strict-mcp-config"),
                QStringLiteral("--disable-slash-commands"),
                QStringLiteral("--no-session-persistence"),
                QStringLiteral("--output-format"),
                QStringLiteral("json")};
    case AIProvider::codex: {
        QStringList list{QStringLiteral("exec"),
                         QStringLiteral("--sandbox"),
                         QStringLiteral("read-only"),
                         QStringLiteral("--skip-git-repo-check"),
                         QStringLiteral("--ephemeral"),
                         QStringLiteral("--ignore-user-config"),
                         QStringLiteral("--ignore-rules")};
        // Each feature gets a flag of its own: "--disable shell_tool --disable unified_exec" and
        // so on.
        for (const char* feature : {"shell_tool", "unified_exec", "plugins", "apps", "computer_use", "browser_use"})
            list << QStringLiteral("--disable") << QString::fromLatin1(feature);
        // "-o" names the file that reply() reads later, and the closing "-" stands for the prompt
        // on standard input.
        list << QStringLiteral("--color") << QStringLiteral("never") << QStringLiteral("-o") << replyFile
             << QStringLiteral("-");
        return list;
    }
    }
    return {};
}

}  // namespace AIProviders

AIAdvisorService::AIAdvisorService() : AIAdvisorService(Options{}) {}

// Fills each empty option with the real operation. `files_` is a reference, so an injected
// FileOperations must outlive the service.
AIAdvisorService::AIAdvisorService(Options options)
    : locate_(options.locate ? std::move(options.locate) : Locate(&AIAdvisorService::locateInLoginShell)),
      run_(options.run ? std::move(options.run)
                       : Run([](const QString& executable, const QStringList& arguments, const QString& input,
                                const QString& workingFolder) {
                             // The lambda is needed because runProcess has a fifth parameter, and
                             // a std::function with four cannot use its default value.
                             return runProcess(executable, arguments, input, workingFolder);
                         })),
      files_(options.files ? *options.files : FileOperations::standard()),
      temporaryFolder_(options.temporaryFolder ? std::move(options.temporaryFolder)
                                               : std::function<UserTemporaryFolder::Location()>(
                                                     &UserTemporaryFolder::locate))
{
}

QList<AIProvider> AIAdvisorService::availableProviders() const
{
    QList<AIProvider> found;
    for (const AIProvider provider : AIProviders::allCases())
        if (locate(provider))
            found << provider;
    return found;
}

AIAdvisorService::Answer AIAdvisorService::advise(const QList<AIAdvisorItem>& items, AIAdvisorContext context,
                                                  AIProvider provider) const
{
    const std::optional<QString> executable = locate(provider);
    if (!executable)
        return {{}, AIAdvisorError::noProvider()};

    // From here on only `sent` is used: its positions are the numbers in the prompt and in the
    // reply. An empty list ends with neither advice nor error, before a folder is made.
    const QList<AIAdvisorItem> sent = itemsToAsk(items);
    if (sent.isEmpty())
        return {};

    // A folder of its own inside the user's private temporary folder, never
    // in a shared one; it goes with everything in it on every way out.
    const UserTemporaryFolder::Location temporary = temporaryFolder_();
    if (temporary.path.isEmpty())
        return {{}, AIAdvisorError::other(temporary.error ? temporary.error->description : QString())};
    // A fresh UUID in the name keeps two requests at the same time from sharing one "reply.txt".
    const QString folder = Paths::appendingComponent(
        temporary.path, QStringLiteral("ai-advisor-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // S_IRWXU is mode 0700, so only the user can enter the folder. The tool starts only once the
    // folder exists.
    if (const std::optional<FileError> error = files_.createDirectory(folder, S_IRWXU))
        return {{}, AIAdvisorError::other(error->description)};

    const QString replyFile = Paths::appendingComponent(folder, QStringLiteral("reply.txt"));
    const Output output = run(*executable, AIProviders::arguments(provider, replyFile), prompt(sent, context), folder);

    Answer answer;
    // The run is judged before its reply is read, because a failed or stopped tool may leave half
    // an answer behind.
    if (std::optional<AIAdvisorError> error = judge(output, provider)) {
        answer.error = std::move(error);
    } else if (const std::optional<QString> reply = AIProviders::reply(provider, output.standardOutput, replyFile);
               !reply) {
        answer.error = AIAdvisorError::unreadableReply();
    } else if (const std::optional<QMap<int, AIAdvice>> parsed = parse(*reply, int(sent.size())); !parsed) {
        answer.error = AIAdvisorError::unreadableReply();
    } else {
        // parse() kept only numbers from 0 up to sent.size() - 1, so at() stays in range. A reply
        // for n = 2 goes under the id of the third item sent; items that the tool left out get no
        // entry.
        for (auto it = parsed->cbegin(); it != parsed->cend(); ++it)
            answer.advice.insert(sent.at(it.key()).id, it.value());
    }

    files_.removeItem(folder);  // a failure to remove it changes nothing of the answer
    return answer;
}

// The time-out is tested first because a stopped run has no useful exit status. Sign-in phrases
// are looked for in both outputs, in lower case, and only after a non-zero status, so an answer
// that happens to quote one is not mistaken for an error.
std::optional<AIAdvisorError> AIAdvisorService::judge(const Output& output, AIProvider provider)
{
    if (output.timedOut)
        return AIAdvisorError::timedOut();
    if (output.status == 0)
        return std::nullopt;
    const QString combined = (output.standardOutput + QLatin1Char('\n') + output.standardError).toLower();
    for (const char* phrase : {"not logged in", "please run /login", "codex login"})
        if (combined.contains(QLatin1String(phrase)))
            return AIAdvisorError::notSignedIn(provider);
    // Keeps the last 300 characters, trimmed first so that trailing line breaks do not take up the
    // space.
    return AIAdvisorError::failed(output.standardError.trimmed().right(300));
}

QList<QByteArray> AIAdvisorService::environment(const QString& executable)
{
    const QString name = loginName();
    // The tool's own folder leads, so programs installed beside it are found first:
    // "/x/bin/claude" gives "/x/bin:/opt/homebrew/bin:...".
    const QString path = QStringList{Paths::deletingLastComponent(executable), QStringLiteral("/opt/homebrew/bin"),
                                     QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"),
                                     QStringLiteral("/bin")}
                             .join(QLatin1Char(':'));
    return {
        "HOME=" + Paths::encode(Home::path()),
        "USER=" + name.toLocal8Bit(),
        "LOGNAME=" + name.toLocal8Bit(),
        "TMPDIR=" + Paths::encode(UserTemporaryFolder::locate().path),
        "PATH=" + Paths::encode(path),
    };
}

AIAdvisorService::Output AIAdvisorService::runProcess(const QString& executable, const QStringList& arguments,
                                                      const QString& input, const QString& workingFolder,
                                                      const AIToolRunLimits& limits)
{
    const ChildProcess::Result result = ChildProcess::Command::program(executable)
                                            .arguments(arguments)
                                            .environment(environment(executable))
                                            .workingDirectory(workingFolder)
                                            .input(input.toUtf8())
                                            .timeout(limits.timeout)
                                            .outputLimit(outputLimit, ChildProcess::Overflow::terminates)
                                            .grace(limits.grace)
                                            .run();
    Output output;
    // The status keeps its initial -1, so judge() reports a failure with this text.
    if (!result.launched) {
        output.standardError = ProcessLaunchError{result.launchError}.description();
        return output;
    }
    output.timedOut = result.timedOut;
    // What was captured is dropped and the status stays -1, so a cut-off answer is never parsed.
    // The number in the text repeats `outputLimit` (4 << 20 bytes) and has to change with it.
    if (result.outputLimitExceeded) {
        output.standardError = QStringLiteral("The tool wrote more than 4 MiB.");
        return output;
    }
    // A child ended by a signal has no exit status of its own; -1 keeps judge() from taking it for
    // a success.
    output.status = result.exited ? result.status : -1;
    output.standardOutput = QString::fromUtf8(result.standardOutput);
    output.standardError = QString::fromUtf8(result.standardError);
    return output;
}

std::optional<QString> AIAdvisorService::locateInLoginShell(AIProvider provider)
{
    // Goes through the shared cache, so separate service objects use the same lookups.
    return LocatedTools::shared().url(provider);
}

// --- LocatedTools ---

AIAdvisorService::LocatedTools& AIAdvisorService::LocatedTools::shared()
{
    static auto* tools = new LocatedTools;  // never released: lookups may still run at exit
    return *tools;
}
