#include "platform/ChildProcess.h"
#include "support/Fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xff);
    return bytes;
}

}  // namespace

class ChildProcessTest : public FixtureTest {
protected:
    QString tool(const QString& name, const QByteArray& script)
    {
        const QString path = scratch() + QStringLiteral("/bin/") + name;
        Fixture::writeExecutable(path, script);
        return path;
    }

    static ChildProcess::Request request(const QString& executable, const QStringList& arguments = {})
    {
        ChildProcess::Request r;
        r.executable = executable;
        r.arguments = arguments;
        r.environment = {"PATH=/usr/bin:/bin"};
        return r;
    }
};

TEST_F(ChildProcessTest, FeedsInputWhileDrainingOutput)
{
    // cat writes back while it is still being fed: without one loop serving
    // both pipes, a payload larger than a pipe deadlocks.
    const QString cat = tool(QStringLiteral("cat"), "exec cat\n");
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(3 * 1024 * 1024 + 17)}) {
        SCOPED_TRACE(size);
        ChildProcess::Request r = request(cat);
        r.input = pattern(size);
        const ChildProcess::Result result = ChildProcess::run(r);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.standardOutput.size(), size);
        EXPECT_TRUE(result.standardOutput == *r.input);
    }
}

TEST_F(ChildProcessTest, DrainsBothStreamsConcurrently)
{
    // A megabyte to standard error before anything on standard output.
    const QString noisy = tool(QStringLiteral("noisy"),
                               "head -c 1048576 /dev/zero >&2\nhead -c 1048576 /dev/zero\necho tail >&2\n");
    const ChildProcess::Result result = ChildProcess::run(request(noisy));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput.size(), 1048576);
    EXPECT_EQ(result.standardError.size(), 1048576 + 5);
    EXPECT_TRUE(result.standardError.endsWith("tail\n"));
}

TEST_F(ChildProcessTest, ChildThatDoesNotReadItsInputIsNoError)
{
    // Writing to a pipe nobody reads raises SIGPIPE, which would end the test
    // program; the run must take it as the end of the input instead.
    const struct {
        const char* name;
        QByteArray script;
    } cases[] = {
        {"closes", "exec 0<&-\nsleep 0.05\necho done\n"},
        {"ignores", "echo done\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess::Request r = request(tool(QString::fromLatin1(c.name), c.script));
        r.input = pattern(8 * 1024 * 1024);
        const ChildProcess::Result result = ChildProcess::run(r);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.standardOutput, QByteArray("done\n"));

        // The thread's signal state is as before: SIGPIPE neither blocked nor pending.
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);
        sigset_t pending;
        sigpending(&pending);
        EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    }
}

TEST_F(ChildProcessTest, RunsInTheGivenWorkingDirectory)
{
    const QString pwd = tool(QStringLiteral("pwd"), "pwd -P\n");
    const QString folder = scratch() + QStringLiteral("/work here");
    Fixture::makeDir(folder);
    ChildProcess::Request r = request(pwd);
    r.workingDirectory = folder;
    const ChildProcess::Result result = ChildProcess::run(r);
    EXPECT_EQ(result.standardOutput, QDir(folder).canonicalPath().toUtf8() + '\n');

    r.workingDirectory = folder + QStringLiteral("/missing");
    EXPECT_EQ(ChildProcess::run(r).launchError, ENOENT);
}

TEST_F(ChildProcessTest, ReportsWhyAChildCannotStart)
{
    Fixture::writeFile(scratch() + QStringLiteral("/plain"), QByteArray("echo not a program\n"));
    ::chmod((scratch() + QStringLiteral("/plain")).toUtf8().constData(), 0644);
    Fixture::writeFile(scratch() + QStringLiteral("/no-interpreter-line"), QByteArray("echo hello\n"));
    ::chmod((scratch() + QStringLiteral("/no-interpreter-line")).toUtf8().constData(), 0755);
    const QString marker = scratch() + QStringLiteral("/ran");
    const QString fine = tool(QStringLiteral("fine"), "touch \"" + marker.toUtf8() + "\"\n");

    const struct {
        const char* name;
        QString executable;
        QStringList arguments;
        int error;
    } cases[] = {
        {"missing", scratch() + QStringLiteral("/missing"), {}, ENOENT},
        {"not executable", scratch() + QStringLiteral("/plain"), {}, EACCES},
        {"a folder", scratch(), {}, EACCES},
        {"missing interpreter", tool(QStringLiteral("bad"), "#!/nonexistent/sh\n"), {}, ENOENT},
        // Never handed to a shell as a fallback.
        {"no interpreter line", scratch() + QStringLiteral("/no-interpreter-line"), {}, ENOEXEC},
        {"NUL in an argument", fine, {QStringLiteral("a") + QChar(0) + QStringLiteral("b")}, EINVAL},
        {"no executable", QString(), {}, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildProcess::Result result = ChildProcess::run(request(c.executable, c.arguments));
        EXPECT_EQ(result.launchError, c.error);
        EXPECT_FALSE(result.launched);
        EXPECT_FALSE(result.exited);
        EXPECT_FALSE(ProcessLaunchError{result.launchError}.description().isEmpty());
    }
    EXPECT_FALSE(Fixture::exists(marker));
}

TEST_F(ChildProcessTest, TerminationEndsTheChild)
{
    // SIGTERM ends an ordinary child; one that ignores it gets SIGKILL after
    // the grace, not before. Children that must have got somewhere first are
    // stopped once they say so (they touch the file named by $1); only a child
    // that can never finish on its own is left to the time-out.
    const struct {
        const char* name;
        QByteArray script;
        bool byTimeout;
        int signal;
        QByteArray output;
    } cases[] = {
        {"times out", "exec sleep 30\n", true, SIGTERM, ""},
        {"obeys", "echo started\ntouch \"$1\"\nexec sleep 30\n", false, SIGTERM, "started\n"},
        {"ignores TERM", "trap '' TERM\necho started\ntouch \"$1\"\nwhile :; do sleep 1; done\n", false, SIGKILL,
         "started\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ready = scratch() + QStringLiteral("/ready-") + QString::fromLatin1(c.name);
        ChildProcess::Request r = request(tool(QStringLiteral("t"), c.script), {ready});
        if (c.byTimeout)
            r.timeout = 300ms;
        else
            r.cancel = CancelToken([ready] { return Fixture::exists(ready); });
        r.grace = {400ms, 5000ms};
        QElapsedTimer clock;
        clock.start();
        const ChildProcess::Result result = ChildProcess::run(r);
        const auto elapsed = clock.elapsed();
        EXPECT_EQ(result.timedOut, c.byTimeout);
        EXPECT_EQ(result.cancelled, !c.byTimeout);
        EXPECT_FALSE(result.abandoned);
        EXPECT_TRUE(result.exited);
        EXPECT_TRUE(result.signalled);
        EXPECT_EQ(result.status, c.signal);
        EXPECT_EQ(result.standardOutput, c.output);  // kept; the runner decides
        EXPECT_GE(elapsed, c.signal == SIGKILL ? 400 : c.byTimeout ? 300 : 0);
    }
}

TEST_F(ChildProcessTest, GivesUpWhenAProcessOutsideTheGroupHoldsThePipes)
{
    // The helper leaves the child's process group, so no signal of the run
    // reaches it, and keeps both pipes open after the child has ended. The
    // run is cancelled once the helper has left.
    const QString escaped = scratch() + QStringLiteral("/escaped");
    ChildProcess::Request r = request(
        tool(QStringLiteral("escape"), "setsid sh -c ': > \"$1\"; exec sleep 3' helper \"$1\" &\necho bye\nexit 0\n"),
        {escaped});
    r.cancel = CancelToken([escaped] { return Fixture::exists(escaped); });
    r.grace = {100ms, 300ms};
    QElapsedTimer clock;
    clock.start();
    const ChildProcess::Result result = ChildProcess::run(r);
    const auto elapsed = clock.elapsed();
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.abandoned);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, QByteArray("bye\n"));
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 2900);  // not waiting for the helper to end
}

TEST_F(ChildProcessTest, ConcurrentRunsInheritNoDescriptors)
{
    const QString started = scratch() + QStringLiteral("/started");
    const QString slow = tool(QStringLiteral("slow"), "touch \"$1\"\nexec sleep 30\n");
    const QString listing = tool(QStringLiteral("listing"), "exec ls /proc/self/fd\n");
    const QString echo = tool(QStringLiteral("echo"), "printf '%s' \"$1\"\n");
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const auto pipes = [&] {
        QList<int> result;
        for (const QString& name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[256] = {};
            if (::readlink(fds.filePath(name).toUtf8().constData(), target, sizeof target - 1) > 0
                && QByteArray(target).startsWith("pipe:"))
                result.append(name.toInt());
        }
        return result;
    };
    const QList<int> pipesBefore = pipes();  // the test runner's own, such as our standard output

    // A run in flight on another thread, its pipes open in this process.
    std::atomic<bool> stop{false};
    ChildProcess::Result slowResult;
    std::thread slowRun([&] {
        ChildProcess::Request r = request(slow, {started});
        r.cancel = CancelToken([&] { return stop.load(); });
        slowResult = ChildProcess::run(r);
    });
    QElapsedTimer clock;
    clock.start();
    while (!Fixture::exists(started) && clock.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_TRUE(Fixture::exists(started));

    // The pipes of the run are close-on-exec.
    int runPipes = 0;
    for (const int fd : pipes()) {
        if (pipesBefore.contains(fd))
            continue;
        ++runPipes;
        const int flags = ::fcntl(fd, F_GETFD);
        EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC)) << fd;
    }
    EXPECT_GE(runPipes, 2);

    // A child started meanwhile has its three standard descriptors and none
    // else (ls itself opens 3 to read the folder).
    EXPECT_EQ(ChildProcess::run(request(listing)).standardOutput, QByteArray("0\n1\n2\n3\n"));

    // Runs on several threads at once each get their own output, and end of
    // file as soon as their own child is done.
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                const QString word = QStringLiteral("run-%1-%2").arg(t).arg(i);
                if (ChildProcess::run(request(echo, {word})).standardOutput != word.toUtf8())
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);

    stop = true;
    slowRun.join();
    EXPECT_TRUE(slowResult.cancelled);
    EXPECT_TRUE(slowResult.exited);
}
