/*
 * Checks how administrator commands are handed to pkexec and how its answers are turned into an
 * outcome. The fixture writes a shell script at the pkexec path under its system root. That script
 * logs the words it was given to a file and then acts out one ending: running the command,
 * failing, dying or hanging. Each test sets up the script first, then builds a runner pointing at
 * it, and compares both the returned outcome and, where the hand-over matters, the log. The
 * quoting test needs no process at all.
 */
#include "platform/AdministratorScriptRunner.h"

#include "platform/ChildProcess.h"
#include "support/Fixture.h"

#include <QThread>

#include <atomic>
#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

// The real runner against a stand-in pkexec in the fixture: it records its
// arguments and then behaves as the test says. No prompt is ever shown.
class PkexecScriptRunnerTest : public FixtureTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first. If the shell written next were picked up by mistake, its
        // "planted" output and status 9 would break the comparisons in the tests.
        FixtureTest::SetUp();
        // A shell under the system root is never the one that runs as root.
        Fixture::writeExecutable(systemRoot() + QStringLiteral("/bin/sh"), "echo planted; exit 9\n");
    }

    QString pkexec() const { return systemRoot() + QStringLiteral("/usr/bin/pkexec"); }
    QString arguments() const { return scratch() + QStringLiteral("/arguments"); }

    // A pkexec that records its arguments, one per line, then runs `body`.
    void fakePkexec(const QByteArray& body)
    {
        // The log is opened for appending, so two runs in one test would pile up in it. The loop
        // leaves "$@" as it was, which lets a body end in exec "$@" and become the requested
        // command.
        Fixture::writeExecutable(pkexec(), "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + arguments().toUtf8() +
                                               "'; done\n" + body);
    }

    // Thirty seconds is far more than the scripts that end by themselves need; the time-out test
    // passes its own short value.
    PkexecScriptRunner runner(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const
    {
        return PkexecScriptRunner({.pkexec = pkexec(),
                                   .timeout = timeout,
                                   .grace = {std::chrono::milliseconds(200), std::chrono::milliseconds(400)}});
    }
};

TEST_F(PkexecScriptRunnerTest, RunsTheCommandThroughTheShellAsOneArgument)
{
    fakePkexec("exec \"$@\"\n");
    // The shell joins 'it' and 's' into its and works out 1 + 2, so the output "its 3" proves that
    // a shell read the text. The err line goes to standard error and must not show up in the
    // output.
    const QString command = QStringLiteral("echo 'it''s' \"$((1 + 2))\"; echo err >&2");
    auto r = runner();
    const auto outcome = r.runShellCommand(command);
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(outcome.output, QStringLiteral("its 3\n"));
    EXPECT_EQ(Fixture::readFile(arguments()), (QStringLiteral("/bin/sh\n-c\n") + command + QLatin1Char('\n')).toUtf8());
}

TEST_F(PkexecScriptRunnerTest, RunsAProgramDirectlyWithItsArgumentsAndInput)
{
    fakePkexec("exec \"$@\"\n");
    const QString program = scratch() + QStringLiteral("/program");
    Fixture::writeExecutable(program, "printf '[%s]' \"$@\"; cat\n");
    // The last word is empty on purpose: it must arrive as an argument of its own, seen below as
    // the final []. The middle word would change if a shell expanded it.
    const QStringList words{QStringLiteral("--sha256"), QStringLiteral("it's $(x) `y`"), QString()};
    auto r = runner();
    // The length is given because the input holds a NUL byte: /, a, NUL, / and b make 5. Without
    // it the array would end after "/a".
    const auto outcome = r.runProgram(program, words, QByteArray("/a\0/b", 5));
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(outcome.output, QStringLiteral("[--sha256][it's $(x) `y`][]/a") + QChar(u'\0') + QStringLiteral("/b"));
    EXPECT_EQ(Fixture::readFile(arguments()), (QStringList{program} + words).join(QLatin1Char('\n')).toUtf8() + '\n')
        << "pkexec is given the program itself, no shell";
}

TEST(AdministratorScriptRunner, QuotesForTheShell)
{
    // Each text is wrapped in single quotes, and a quote inside it closes the string, adds an
    // escaped quote and opens it again. So two bare quotes become one opening quote, '\'' twice,
    // and one closing quote.
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"/usr/bin/killall", "'/usr/bin/killall'"},
        {"/home/o'brien/x", "'/home/o'\\''brien/x'"},
        {"''", "''\\'''\\'''"},
        {"/a b/$(x)`y`\"z\"", "'/a b/$(x)`y`\"z\"'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdministratorScriptRunner::quotedForShell(QString::fromUtf8(c.text)), QString::fromUtf8(c.quoted))
            << c.text;
}

TEST_F(PkexecScriptRunnerTest, Answers)
{
    using Runner = AdministratorScriptRunner;
    // Of these bodies, just "command failed" runs the command it is given, which explains its 3
    // and "rm: boom". The others end by themselves, so their number comes from pkexec's own
    // status: 126 and 127 both count as a cancel, while 5 is passed on.
    const struct {
        const char* name;
        QByteArray pkexecBody;  // empty: no pkexec at all
        int number;
        QString message;
    } cases[] = {
        {"dismissed", "exit 126\n", Runner::userCancelledNumber, QStringLiteral("User cancelled the administrator authorisation.")},
        {"refused or no agent", "echo 'Error executing command as another user: Not authorized' >&2\nexit 127\n",
         Runner::userCancelledNumber, QStringLiteral("User cancelled the administrator authorisation.")},
        {"command failed", "exec \"$@\"\n", 3, QStringLiteral("rm: boom")},
        {"command failed quietly", "exit 5\n", 5, QStringLiteral("The administrator command ended with status 5.")},
        {"killed", "kill -9 $$\n", Runner::notCompletedNumber, QStringLiteral("The administrator command did not end normally.")},
        {"no pkexec", QByteArray(), Runner::notCompletedNumber,
         QStringLiteral("The administrator command could not be started: ") + ProcessLaunchError{ENOENT}.description()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the folder removes the previous round's script; otherwise the "no pkexec" case
        // would still find one to start.
        Fixture::resetDir(systemRoot() + QStringLiteral("/usr/bin"));
        if (!c.pkexecBody.isEmpty())
            fakePkexec(c.pkexecBody);
        auto r = runner();
        const auto outcome = r.runShellCommand(QStringLiteral("echo 'rm: boom' >&2; exit 3"));
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->number, c.number);
        EXPECT_EQ(outcome.error->message, c.message);
        EXPECT_EQ(outcome.error->isUserCancelled(), c.number == Runner::userCancelledNumber);
        // The description is the message with the number in brackets, for instance "rm: boom (3)".
        EXPECT_EQ(outcome.error->description(), c.message + QStringLiteral(" (") + QString::number(c.number) + QLatin1Char(')'));
    }
}

TEST_F(PkexecScriptRunnerTest, APromptLeftOpenEndsAtTheTimeOutOrWhenCancelled)
{
    const QString ready = scratch() + QStringLiteral("/ready");
    // The ready file appears before the sleep starts, so whoever sees it knows the script is
    // running. exec makes the sleep take the place of the shell, leaving one process to stop.
    fakePkexec("touch '" + ready.toUtf8() + "'\nexec sleep 30\n");
    auto r = runner(std::chrono::milliseconds(300));
    auto outcome = r.runShellCommand(QStringLiteral("true"));
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->number, AdministratorScriptRunner::notCompletedNumber);
    EXPECT_EQ(outcome.error->message,
              QStringLiteral("The administrator command did not finish within 0.3 seconds and was stopped."));

    // The first run may have left its ready file behind. If it stayed, the watcher would cancel at
    // once, before the second script had started.
    Fixture::resetDir(scratch());
    std::atomic<bool> cancel = false;
    std::thread watcher([&] {
        while (!Fixture::exists(ready))
            QThread::msleep(5);
        cancel = true;
    });
    auto patient = runner();
    outcome = patient.runShellCommand(QStringLiteral("true"), CancelToken([&] { return cancel.load(); }));
    // Joined before the assertions, because a failing ASSERT returns from the test and destroying
    // a thread that is still joinable ends the program.
    watcher.join();
    ASSERT_TRUE(outcome.error.has_value());
    // A stop asked for by the token counts as a user cancel, unlike the time-out above, which
    // gives notCompletedNumber.
    EXPECT_TRUE(outcome.error->isUserCancelled());
}
