#include "services/ApplicationUpdater/BrewProcessRunner.h"
#include "platform/SystemRoot.h"
#include "support/Fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <csignal>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Short grace periods keep the tests quick; the runner's defaults are 2 s and 2.5 s.
constexpr ChildProcess::TerminationGrace quickGrace{300ms, 2000ms};

// A token that is clear when the runner looks before the launch and set from
// then on: cancellation while the child runs, without a race with the launch.
CancelToken cancelledAfterLaunch()
{
    auto calls = std::make_shared<std::atomic<int>>(0);
    return CancelToken([calls] { return ++*calls > 1; });
}

// Set once the fake has written `path` (after its own set-up, such as a trap).
CancelToken cancelledOnceExists(const QString& path)
{
    return CancelToken([path] { return Fixture::exists(path); });
}

std::set<QByteArray> entries(const QByteArray& nulSeparated)
{
    std::set<QByteArray> result;
    for (const QByteArray& entry : nulSeparated.split('\0')) {
        // dash, which runs the fakes, sets PWD itself.
        if (!entry.isEmpty() && !entry.startsWith("PWD="))
            result.insert(entry);
    }
    return result;
}

// Ended, or ended and waiting for its parent to collect it.
bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X";
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

}  // namespace

class BrewProcessRunnerTest : public FixtureTest {
protected:
    // A fake tool where the program would look for it.
    static QString tool(const QString& name, const QByteArray& script)
    {
        const QString path = SystemRoot::resolve(QStringLiteral("/opt/homebrew/bin/") + name);
        Fixture::writeExecutable(path, script);
        return path;
    }

    static QMap<QString, QString> plainEnvironment()
    {
        return {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}};
    }
};

TEST_F(BrewProcessRunnerTest, KeepsUpToTheCapOnEitherStream)
{
    const QString writer = tool(QStringLiteral("writer"), "if [ \"$1\" = err ]; then exec head -c \"$2\" /dev/zero >&2; fi\n"
                                                          "exec head -c \"$2\" /dev/zero\n");
    const qsizetype cap = BrewProcessRunner::outputLimit;
    ASSERT_EQ(cap, 4194304);
    for (const char* stream : {"out", "err"}) {
        for (const qsizetype size : {cap, cap + 1}) {
            SCOPED_TRACE(std::string(stream) + " " + std::to_string(size));
            const BrewProcessResult result = BrewProcessRunner::run(
                writer, {QString::fromLatin1(stream), QString::number(size)}, 30, plainEnvironment());
            if (size == cap) {
                ASSERT_TRUE(result.succeeded()) << result.errorDescription().toStdString();
                const BrewProcessOutput& output = result.output();
                EXPECT_EQ(output.status, 0);
                const QByteArray& full = QByteArray(stream) == "out" ? output.stdout : output.stderr;
                const QByteArray& empty = QByteArray(stream) == "out" ? output.stderr : output.stdout;
                EXPECT_EQ(full.size(), cap);
                EXPECT_TRUE(empty.isEmpty());
            } else {
                ASSERT_NE(result.updaterError(), nullptr);
                EXPECT_EQ(*result.updaterError(), ApplicationUpdaterError::outputLimitExceeded());
                EXPECT_EQ(result.errorDescription(),
                          QStringLiteral("Homebrew produced more output than Sorvane could safely retain."));
            }
        }
    }
}

TEST_F(BrewProcessRunnerTest, ReturnsStreamsAndStatusOfAnyEnding)
{
    const struct {
        const char* name;
        QByteArray script;
        qint32 status;
    } cases[] = {
        {"exit 0", "printf out\nprintf err >&2\n", 0},
        {"exit 3", "printf out\nprintf err >&2\nexit 3\n", 3},
        {"killed by a signal", "printf out\nprintf err >&2\nkill -KILL $$\n", SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BrewProcessResult result = BrewProcessRunner::run(tool(QStringLiteral("t"), c.script), {}, 30, plainEnvironment());
        ASSERT_TRUE(result.succeeded()) << result.errorDescription().toStdString();
        EXPECT_EQ(result.output().stdout, QByteArray("out"));
        EXPECT_EQ(result.output().stderr, QByteArray("err"));
        EXPECT_EQ(result.output().status, c.status);
        EXPECT_TRUE(result.errorDescription().isEmpty());
    }
}

TEST_F(BrewProcessRunnerTest, PassesArgumentsWithoutAShell)
{
    const QString marker = scratch() + QStringLiteral("/injected");
    const QStringList arguments = {
        QStringLiteral("two words"), QStringLiteral("'quoted'"), QStringLiteral("$HOME"),
        QStringLiteral("; touch ") + marker, QStringLiteral("$(touch ") + marker + QLatin1Char(')'),
        QString(), QStringLiteral("*"), QStringLiteral("ünï"),
    };
    const BrewProcessResult result = BrewProcessRunner::run(
        tool(QStringLiteral("args"), "printf '%s\\n' \"$@\"\n"), arguments, 30, plainEnvironment());
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.output().stdout, (arguments.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    EXPECT_FALSE(Fixture::exists(marker));
}

TEST_F(BrewProcessRunnerTest, AddsTheHomebrewVariablesToTheEnvironment)
{
    const QString env = tool(QStringLiteral("env"), "exec /usr/bin/env -0\n");
    const std::set<QByteArray> homebrew = {"HOMEBREW_NO_ANALYTICS=1", "HOMEBREW_NO_ENV_HINTS=1", "HOMEBREW_NO_ASK=1",
                                           "HOMEBREW_NO_COLOR=1"};

    // A given environment is all the child gets, with the four set over it.
    const QMap<QString, QString> given = {
        {QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")},
        {QStringLiteral("SORVANE_GIVEN"), QStringLiteral("x = y")},
        {QStringLiteral("HOMEBREW_NO_COLOR"), QStringLiteral("0")},
    };
    BrewProcessResult result = BrewProcessRunner::run(env, {}, 30, given);
    ASSERT_TRUE(result.succeeded());
    std::set<QByteArray> expected = homebrew;
    expected.insert("PATH=/usr/bin:/bin");
    expected.insert("SORVANE_GIVEN=x = y");
    EXPECT_EQ(entries(result.output().stdout), expected);

    // Without one, the child gets the program's own, bytes as they are.
    qputenv("SORVANE_RUNNER_MARKER", QByteArray("caf\xe9 \xff"));
    qputenv("HOMEBREW_NO_ASK", "0");
    QByteArray own;
    for (char** entry = environ; *entry; ++entry)
        own += QByteArray(*entry) + '\0';
    result = BrewProcessRunner::run(env, {}, 30);
    qunsetenv("SORVANE_RUNNER_MARKER");
    qunsetenv("HOMEBREW_NO_ASK");
    ASSERT_TRUE(result.succeeded());
    expected = entries(own);
    ASSERT_TRUE(expected.count("SORVANE_RUNNER_MARKER=caf\xe9 \xff"));
    expected.erase("HOMEBREW_NO_ASK=0");
    expected.insert(homebrew.begin(), homebrew.end());
    EXPECT_EQ(entries(result.output().stdout), expected);
}

TEST_F(BrewProcessRunnerTest, AMissingToolIsALaunchError)
{
    const BrewProcessResult result =
        BrewProcessRunner::run(SystemRoot::resolve(QStringLiteral("/opt/homebrew/bin/brew")), {}, 30);
    ASSERT_NE(result.launchError(), nullptr);
    EXPECT_EQ(result.launchError()->code, ENOENT);
    EXPECT_EQ(result.errorDescription(), QStringLiteral("No such file or directory"));
}

TEST_F(BrewProcessRunnerTest, ATermIgnoringToolIsKilledAfterTheGrace)
{
    // The time-out leaves the shell ample time to set its trap, and the
    // give-up point lies far beyond the kill, so a busy machine cannot blur
    // which of the two ended the run.
    const QString stubborn = tool(QStringLiteral("stubborn"), "trap '' TERM\necho started\nwhile :; do sleep 1; done\n");
    const ChildProcess::TerminationGrace grace{300ms, 30000ms};
    QElapsedTimer clock;
    clock.start();
    const BrewProcessResult result = BrewProcessRunner::run(stubborn, {}, 2, plainEnvironment(), {}, grace);
    ASSERT_NE(result.updaterError(), nullptr);
    EXPECT_EQ(*result.updaterError(), ApplicationUpdaterError::timedOut());
    EXPECT_EQ(result.errorDescription(), QStringLiteral("Homebrew did not finish before the operation timed out."));
    // Not killed before the grace was over; ended by the kill, not by giving up.
    EXPECT_GE(clock.elapsed(), 2300);
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST_F(BrewProcessRunnerTest, AHelperLeftHoldingThePipesEndsWithTheTimeOut)
{
    // The tool ends at once; its background helper keeps both pipes open.
    // The time-out leaves the tool ample time to write the helper's number.
    const QString pidFile = scratch() + QStringLiteral("/helper.pid");
    const QString leaves = tool(QStringLiteral("leaves"), "sleep 60 &\necho $! > \"$1\"\necho partial\nexit 0\n");
    QElapsedTimer clock;
    clock.start();
    const BrewProcessResult result =
        BrewProcessRunner::run(leaves, {pidFile}, 2, plainEnvironment(), {}, {30000ms, 40000ms});
    ASSERT_NE(result.updaterError(), nullptr);
    EXPECT_EQ(*result.updaterError(), ApplicationUpdaterError::timedOut());
    EXPECT_GE(clock.elapsed(), 2000);
    // The helper shares the tool's process group and ends with SIGTERM, long
    // before the kill or the give-up point would end the run.
    EXPECT_LT(clock.elapsed(), 30000);
    const pid_t helper = Fixture::readFile(pidFile).trimmed().toInt();
    ASSERT_GT(helper, 0);
    clock.restart();
    while (!processEnded(helper) && clock.elapsed() < 20000)
        QThread::msleep(10);
    EXPECT_TRUE(processEnded(helper));
}

TEST_F(BrewProcessRunnerTest, CancellationStopsTheTool)
{
    const QString marker = scratch() + QStringLiteral("/launched");
    const QString sleeper = tool(QStringLiteral("sleeper"), "touch \"$1\"\nexec sleep 30\n");

    // Before the launch: nothing is started.
    BrewProcessResult result =
        BrewProcessRunner::run(sleeper, {marker}, 30, plainEnvironment(), CancelToken([] { return true; }));
    EXPECT_TRUE(result.isCancelled());
    EXPECT_FALSE(result.errorDescription().isEmpty());
    EXPECT_FALSE(Fixture::exists(marker));

    // While it runs: the tool is terminated and the run ends.
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        QElapsedTimer clock;
        clock.start();
        while (!Fixture::exists(marker) && clock.elapsed() < 10000)
            QThread::msleep(5);
        cancel = true;
    });
    result = BrewProcessRunner::run(sleeper, {marker}, 30, plainEnvironment(), CancelToken([&] { return cancel.load(); }),
                                    quickGrace);
    canceller.join();
    EXPECT_TRUE(Fixture::exists(marker));
    EXPECT_TRUE(result.isCancelled());
}

TEST_F(BrewProcessRunnerTest, TheFirstCauseByPrecedenceWins)
{
    // The tool ignores SIGTERM, so a second cause can come while it is
    // being stopped.
    const QString ready = scratch() + QStringLiteral("/ready");
    const QString flood = tool(QStringLiteral("flood"), "trap '' TERM\nhead -c 5000000 /dev/zero\ntouch \"$1\"\n"
                                                        "while :; do sleep 1; done\n");
    const QString quiet = tool(QStringLiteral("quiet"), "trap '' TERM\ntouch \"$1\"\nwhile :; do sleep 1; done\n");
    const ChildProcess::TerminationGrace grace{600ms, 2000ms};

    // Overflow, then the time-out during the grace.
    BrewProcessResult result = BrewProcessRunner::run(flood, {ready}, 0.3, plainEnvironment(), {}, grace);
    ASSERT_NE(result.updaterError(), nullptr);
    EXPECT_EQ(*result.updaterError(), ApplicationUpdaterError::timedOut());

    // Cancellation, then the time-out during the grace.
    Fixture::resetDir(scratch());
    result = BrewProcessRunner::run(quiet, {ready}, 0.3, plainEnvironment(), cancelledOnceExists(ready), grace);
    ASSERT_NE(result.updaterError(), nullptr);
    EXPECT_EQ(*result.updaterError(), ApplicationUpdaterError::timedOut());

    // An overflow and a cancellation, no time-out.
    Fixture::resetDir(scratch());
    result = BrewProcessRunner::run(flood, {ready}, 30, plainEnvironment(), cancelledOnceExists(ready), grace);
    EXPECT_TRUE(result.isCancelled());

    // Every combination of causes, decided on a finished run.
    for (int causes = 0; causes < 16; ++causes) {
        SCOPED_TRACE(causes);
        ChildProcess::Result finished;
        finished.launchError = causes & 1 ? ENOENT : 0;
        finished.timedOut = causes & 2;
        finished.cancelled = causes & 4;
        finished.outputLimitExceeded = causes & 8;
        finished.standardOutput = "out";
        finished.status = 0;
        const BrewProcessResult decided = BrewProcessRunner::outcome(finished);
        if (causes & 1)
            EXPECT_EQ(decided.error(), BrewProcessResult::Error(ProcessLaunchError{ENOENT}));
        else if (causes & 2)
            EXPECT_EQ(decided.error(), BrewProcessResult::Error(ApplicationUpdaterError::timedOut()));
        else if (causes & 4)
            EXPECT_EQ(decided.error(), BrewProcessResult::Error(CancellationError{}));
        else if (causes & 8)
            EXPECT_EQ(decided.error(), BrewProcessResult::Error(ApplicationUpdaterError::outputLimitExceeded()));
        else
            EXPECT_TRUE(decided.succeeded() && decided.output().stdout == "out");
    }
}

TEST_F(BrewProcessRunnerTest, LeavesNoDescriptorsOrChildrenBehind)
{
    const QString fine = tool(QStringLiteral("fine"), "echo fine\n");
    const QString stubborn = tool(QStringLiteral("stubborn"), "trap '' TERM\nwhile :; do sleep 1; done\n");
    const QString flood = tool(QStringLiteral("flood"), "exec head -c 5000000 /dev/zero\n");
    const QString leaves = tool(QStringLiteral("leaves"), "sleep 30 &\nexit 0\n");
    const QString escapes = tool(QStringLiteral("escapes"), "setsid sleep 3 &\nexit 0\n");
    const QString cat = tool(QStringLiteral("cat"), "exec cat\n");
    const QString missing = SystemRoot::resolve(QStringLiteral("/opt/homebrew/bin/missing"));
    const ChildProcess::TerminationGrace grace{100ms, 200ms};

    ASSERT_TRUE(BrewProcessRunner::run(fine, {}, 30, plainEnvironment()).succeeded());  // warm-up
    const int before = openDescriptors();

    EXPECT_TRUE(BrewProcessRunner::run(fine, {}, 30, plainEnvironment()).succeeded());
    EXPECT_NE(BrewProcessRunner::run(missing, {}, 30, plainEnvironment()).launchError(), nullptr);
    EXPECT_NE(BrewProcessRunner::run(stubborn, {}, 0.05, plainEnvironment(), {}, grace).updaterError(), nullptr);
    EXPECT_NE(BrewProcessRunner::run(flood, {}, 30, plainEnvironment(), {}, grace).updaterError(), nullptr);
    EXPECT_NE(BrewProcessRunner::run(leaves, {}, 0.05, plainEnvironment(), {}, grace).updaterError(), nullptr);
    EXPECT_NE(BrewProcessRunner::run(escapes, {}, 0.05, plainEnvironment(), {}, grace).updaterError(), nullptr);
    EXPECT_TRUE(BrewProcessRunner::run(fine, {}, 30, plainEnvironment(), CancelToken([] { return true; })).isCancelled());
    EXPECT_TRUE(
        BrewProcessRunner::run(stubborn, {}, 30, plainEnvironment(), cancelledAfterLaunch(), grace).isCancelled());
    ChildProcess::Request fed;
    fed.executable = cat;
    fed.environment = {"PATH=/usr/bin:/bin"};
    fed.input = QByteArray(1024 * 1024, 'x');
    EXPECT_EQ(ChildProcess::run(fed).standardOutput.size(), 1024 * 1024);

    EXPECT_EQ(openDescriptors(), before);
    // No child of this process is left, running or unreaped.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}
