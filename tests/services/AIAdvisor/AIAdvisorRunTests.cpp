/*
 * Starts small shell scripts as real child processes through AIAdvisorService::runProcess and
 * compares the exit status, both output streams and the timeout flag it returns. The scripts live
 * in the test's scratch folder. One is a FakeAITool, which records what it was given in files
 * beside itself, and the test reads them back after the run; the others are written for a single
 * behaviour, such as leaving early or refusing to stop. The argument lists of the two providers
 * are checked first, without starting a process.
 */
#include "services/AIAdvisor/AIAdvisorService.h"

#include "platform/Home.h"
#include "platform/UserTemporaryFolder.h"
#include "services/AIAdvisor/FakeAITool.h"
#include "support/Fixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// The lists are compared whole, so a flag added, dropped or moved fails the test. The reply path
// shows up only in the codex list, after -o; for claude it is passed in and left unused.
TEST(AIProviderArguments, AreFixedAndNeverHoldThePrompt)
{
    EXPECT_EQ(AIProviders::arguments(AIProvider::claude, QStringLiteral("/r/reply.txt")),
              (QStringList{"-p", "--safe-mode", "--tools", "", "--strict-mcp-config", "--disable-slash-commands",
                           "--no-session-persistence", "--output-format", "json"}));
    EXPECT_EQ(AIProviders::arguments(AIProvider::codex, QStringLiteral("/r/reply.txt")),
              (QStringList{"exec", "--sandbox", "read-only", "--skip-git-repo-check", "--ephemeral",
                           "--ignore-user-config", "--ignore-rules", "--disable", "shell_tool", "--disable",
                           "unified_exec", "--disable", "plugins", "--disable", "apps", "--disable", "computer_use",
                           "--disable", "browser_use", "--color", "never", "-o", "/r/reply.txt", "-"}));
}

class AIAdvisorRunTest : public FixtureTest {
protected:
    // The name is also the stem of the record files: the tool tools/claude writes its arguments to
    // tools/claude.args.
    FakeAITool tool() const { return {scratch() + QStringLiteral("/tools"), QStringLiteral("claude")}; }

    static QString loginName() { return QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name); }
};

TEST_F(AIAdvisorRunTest, TheToolGetsItsArgumentsTheWorkingFolderTheFiveVariablesAndThePromptOnStandardInput)
{
    const FakeAITool fake = tool();
    fake.write();
    fake.answer("out");
    Fixture::writeFile(fake.file("stderr"), QByteArray("err"));
    const QString folder = scratch() + QStringLiteral("/work");
    Fixture::makeDir(folder);
    const QString prompt = QStringLiteral("Prompt with \"quotes\", $HOME and é\nsecond line");

    // Set in the test's own environment to show that it does not reach the tool: the expected list
    // below has no such entry.
    qputenv("https_proxy", "http://proxy.invalid");
    const AIAdvisorService::Output output =
        AIAdvisorService::runProcess(fake.path(), {QStringLiteral("-p"), QString(), QStringLiteral("a b")}, prompt,
                                     folder);
    qunsetenv("https_proxy");

    EXPECT_EQ(output, (AIAdvisorService::Output{0, QStringLiteral("out"), QStringLiteral("err"), false}));
    // The empty argument has to survive as an argument of its own. The tool records "-p", "" and
    // "a b" each with a NUL after it, and split drops only the empty part behind the last NUL.
    EXPECT_EQ(fake.arguments(), (QStringList{"-p", "", "a b"}));
    EXPECT_EQ(fake.standardInput(), prompt.toUtf8());
    // The tool records pwd -P, which resolves links, so the expected folder is made canonical too.
    EXPECT_EQ(fake.currentFolder(), QFileInfo(folder).canonicalFilePath());
    // Order counts, since lists are compared. The record is read from /proc, which shows the
    // environment as it was at the start, without variables the shell sets for itself.
    const QList<QByteArray> expected{
        "HOME=" + Home::path().toUtf8(),
        "USER=" + loginName().toUtf8(),
        "LOGNAME=" + loginName().toUtf8(),
        "TMPDIR=" + UserTemporaryFolder::locate().path.toUtf8(),
        "PATH=" + fake.folder.toUtf8() + ":/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin",
    };
    EXPECT_EQ(fake.environment(), expected);
    EXPECT_EQ(AIAdvisorService::environment(fake.path()), expected);
}

TEST_F(AIAdvisorRunTest, ALargePromptIsFedWhileTheOutputIsRead)
{
    const QString echo = scratch() + QStringLiteral("/echo");
    Fixture::writeExecutable(echo, "exec cat\n");
    // Three mebibytes are far more than a pipe holds. cat stops reading once its own output pipe
    // is full, so writing the whole prompt before reading any output would block both sides for
    // good.
    const QString prompt(3 * 1024 * 1024, QLatin1Char('x'));
    const AIAdvisorService::Output output = AIAdvisorService::runProcess(echo, {}, prompt, scratch());
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.standardOutput.size(), prompt.size());
}

TEST_F(AIAdvisorRunTest, AToolThatLeavesWithoutReadingItsInputDoesNotEndTheProgram)
{
    const QString quitter = scratch() + QStringLiteral("/quitter");
    // The script exits with its input unread. Eight mebibytes cannot fit in the pipe, so the
    // writer meets a closed pipe, and the SIGPIPE this raises would by default end the test
    // program.
    Fixture::writeExecutable(quitter, "printf early\nexit 3\n");
    const AIAdvisorService::Output output =
        AIAdvisorService::runProcess(quitter, {}, QString(8 * 1024 * 1024, QLatin1Char('p')), scratch());
    EXPECT_EQ(output.status, 3);
    EXPECT_EQ(output.standardOutput, QStringLiteral("early"));
}

TEST_F(AIAdvisorRunTest, OutputPastFourMebibytesIsAFailure)
{
    const QString chatty = scratch() + QStringLiteral("/chatty");
    // head and tr give 4 * 1024 * 1024 = 4194304 letters and printf adds one more, so the output
    // is a single byte past the cap.
    Fixture::writeExecutable(chatty, "head -c 4194304 /dev/zero | tr '\\0' a\nprintf b\n");
    const AIAdvisorService::Output output = AIAdvisorService::runProcess(chatty, {}, QString(), scratch());
    // What was read up to the cap is dropped, not returned cut short, and the status is -1
    // although the script ran.
    EXPECT_EQ(output.status, -1);
    EXPECT_TRUE(output.standardOutput.isEmpty());
    EXPECT_FALSE(output.standardError.isEmpty());
    EXPECT_FALSE(output.timedOut);

    // Exactly the cap is fine.
    Fixture::writeExecutable(chatty, "head -c 4194304 /dev/zero | tr '\\0' a\n");
    EXPECT_EQ(AIAdvisorService::runProcess(chatty, {}, QString(), scratch()).standardOutput.size(), 4194304);
}

TEST_F(AIAdvisorRunTest, AToolThatCannotStartGivesStatusMinusOneAndTheReason)
{
    const AIAdvisorService::Output output =
        AIAdvisorService::runProcess(scratch() + QStringLiteral("/missing"), {}, QStringLiteral("p"), scratch());
    // The reason for the failed start takes the place of the tool's standard error.
    EXPECT_EQ(output, (AIAdvisorService::Output{-1, QString(), ProcessLaunchError{ENOENT}.description(), false}));
}

namespace {

// True while a process with the id lives (a zombie waiting for its parent
// counts as ended).
bool isRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The line reads "42 (sleep) S 1 ...". The name may itself hold spaces and parentheses, so the
    // last ')' is taken; here it is at index 9 and the state letter at 11. An empty read gives -1
    // and counts as ended.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z';
}

}  // namespace

TEST_F(AIAdvisorRunTest, TheWatchdogStopsAToolThatIgnoresSigtermTogetherWithTheChildHoldingItsOutput)
{
    const QString stubborn = scratch() + QStringLiteral("/stubborn");
    const QString pidFile = scratch() + QStringLiteral("/child.pid");
    // An ignored signal stays ignored in the programs a shell starts, so the sleep survives
    // SIGTERM as well. It also inherits standard output and would keep that pipe open after the
    // shell is gone.
    Fixture::writeExecutable(stubborn, QStringLiteral("trap '' TERM\nsleep 1000 &\necho $! > '%1'\nprintf partial\n"
                                                      "while :; do wait; done\n")
                                           .arg(pidFile)
                                           .toUtf8());
    const AIAdvisorService::Output output = AIAdvisorService::runProcess(
        stubborn, {}, QStringLiteral("p"), scratch(), {.timeout = 2s, .grace = {200ms, 5000ms}});

    EXPECT_TRUE(output.timedOut);
    // Output written before the timeout is kept, unlike output past the cap.
    EXPECT_EQ(output.standardOutput, QStringLiteral("partial"));
    const pid_t child = Fixture::readFile(pidFile).trimmed().toInt();
    // An empty or unreadable file gives 0. Without this stop, isRunning(0) would find no such
    // process and the last check would pass without proving anything.
    ASSERT_GT(child, 0);
    // The group was sent SIGKILL; the grandchild ends as soon as the kernel
    // delivers it, which a loaded machine may take a moment to do.
    QDeadlineTimer deadline(10s);
    while (isRunning(child) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_FALSE(isRunning(child));
}
