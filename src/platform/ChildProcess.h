#pragma once

#include "platform/CancelToken.h"
#include "platform/TerminationGrace.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The child could not be started: the errno that posix_spawn reported
// (ENOENT for a missing executable, interpreter or working directory, EACCES
// for a file that may not be executed, ENOEXEC for one without an interpreter
// line, EINVAL for an argument, path or variable holding a NUL character).
struct ProcessLaunchError {
    int code = 0;

    // The system's text for the code ("No such file or directory").
    QString description() const;

    friend bool operator==(const ProcessLaunchError&, const ProcessLaunchError&) = default;
};

// Runs one program as a child process and supervises it to the end, on the
// caller's thread. This is the only place in the program that starts
// processes; everything else goes through it (see docs/ARCHITECTURE.md).
//
// - The executable is started directly with posix_spawn, never through a
//   shell; argv[0] is its path.
// - The child runs in a process group of its own. Termination signals go to
//   the whole group, so helpers that the child started end with it.
// - Every descriptor the run creates is close-on-exec, and the child gets
//   only its standard input, output and error (every higher descriptor is
//   closed in it), so runs on other threads never inherit each other's pipes.
// - One poll loop writes the input, drains standard output and standard
//   error concurrently, watches for the child's end, the time-out and the
//   cancel token (at least every `cancelPollInterval`).
// - Termination: SIGTERM to the group at the time-out, at an overflow (when
//   asked) or at cancellation; SIGKILL `killAfter` later; at the latest
//   `giveUpAfter` after termination began the run stops reading, even when
//   something outside the group still holds a pipe open.
// - The child is always reaped before `run` returns; the only exception is a
//   child that SIGKILL has not ended by the give-up point (stuck in the
//   kernel), which a detached thread reaps when it finally ends.
namespace ChildProcess {

// The longest the loop goes without looking at the cancel token.
inline constexpr std::chrono::milliseconds cancelPollInterval{50};

// What passing the output cap does: the child is terminated (`terminates`),
// or it runs on while the run keeps the first bytes (`isDropped`: later
// ones are read and dropped) or the last bytes (`keepsLast`: earlier ones
// are dropped as later ones arrive).
enum class Overflow { terminates, isDropped, keepsLast };

struct Request {
    // Absolute path of the program.
    QString executable;
    // argv[1...], passed as they are (UTF-8).
    QStringList arguments;
    // Exactly the environment the child gets, as "NAME=value" entries.
    QList<QByteArray> environment;
    // Empty: the program's own working directory.
    QString workingDirectory;
    // Absent: the child inherits the program's standard input. Present: the
    // child reads these bytes from a pipe, then end of file. A child that
    // closes its input early is not an error; the rest is dropped.
    std::optional<QByteArray> input;
    // Absent: no time-out.
    std::optional<std::chrono::nanoseconds> timeout;
    // The most bytes kept of each output stream; absent: no cap. Bytes past
    // the cap are read and dropped, so the child never blocks on a full pipe.
    std::optional<qsizetype> outputLimit;
    // What passing the cap does.
    Overflow overflow = Overflow::terminates;
    // Absent: the run reads until both outputs close, whoever holds them.
    // Present: once the child itself has ended, the run reads for at most
    // this long more and then stops (`abandoned`), leaving a helper that
    // still holds an output alone; the time-out no longer applies then.
    std::optional<std::chrono::nanoseconds> outputAfterExit;
    CancelToken cancel;
    TerminationGrace grace;
};

struct Result {
    // Non-zero: the child never started and nothing else below is set.
    int launchError = 0;
    bool launched = false;

    QByteArray standardOutput;  // at most `outputLimit` bytes: the first, or the last with `keepsLast`
    QByteArray standardError;   // at most `outputLimit` bytes, likewise
    bool standardOutputOverflowed = false;
    bool standardErrorOverflowed = false;

    // Why the child was terminated; several can hold. `cancelled` without
    // `launched`: the token was set before the launch, nothing was started.
    bool timedOut = false;
    bool cancelled = false;
    bool outputLimitExceeded = false;  // an overflow that terminated the child
    // Reading stopped while a pipe was still open: at the give-up point, or
    // at the end of `outputAfterExit`.
    bool abandoned = false;

    // The child ended within the run and was reaped; `status` is its exit
    // status, or the number of the signal that ended it when `signalled`.
    bool exited = false;
    int status = -1;
    bool signalled = false;

    // The outputs under strict UTF-8 (see `utf8Text`); empty when not valid.
    QString standardOutputText() const;
    QString standardErrorText() const;
};

Result run(const Request& request);

// Starts `executable` (absolute) with `arguments` and the program's
// environment in a session of its own and does not wait for it: the child
// outlives the program. It inherits the standard streams and nothing else. A
// thread of its own reaps it, should it end while the program still runs.
// Answers the launch error, or none when the child started.
std::optional<ProcessLaunchError> startDetached(const QString& executable, const QStringList& arguments);

// The program's own environment as "NAME=value" entries, taken as bytes so
// that values that are not UTF-8 pass unchanged: what a child gets that is
// meant to run in the program's environment.
QList<QByteArray> programEnvironment();

// Whether a byte order mark at the start of the text is dropped or kept as a
// character by `utf8Text`.
enum class ByteOrderMark { dropped, kept };

// Tool output as text under strict UTF-8: absent when the bytes are not valid
// UTF-8 (nothing is replaced).
std::optional<QString> utf8Text(const QByteArray& bytes, ByteOrderMark mark = ByteOrderMark::dropped);

// A time-out given in seconds: zero, negative or not a number is "at once",
// more than 10^9 seconds (decades) is none.
std::optional<std::chrono::nanoseconds> timeoutFromSeconds(double seconds);

// The one way to describe a run of an outside tool:
//
//     const ChildProcess::Result result = ChildProcess::Command::systemTool("/usr/bin/codesign")
//                                             .arguments({"-dvv", bundle})
//                                             .timeout(60s)
//                                             .outputLimit(1 << 20, ChildProcess::Overflow::isDropped)
//                                             .run();
//
// The child gets the program's environment unless `environment` is given,
// inherits the program's standard input unless `input` is given, and runs
// without a time-out or cap until they are set.
class Command {
public:
    // A tool at an absolute system location ("/usr/sbin/diskutil"), run from
    // its place under the system root.
    static Command systemTool(const QString& absolutePath);
    // A program at a path that already names the file to run (one found by a
    // search under the system root, or a fake in a test's scratch folder).
    static Command program(const QString& path);

    Command& arguments(QStringList arguments);
    // Exactly the environment the child gets, as "NAME=value" entries.
    Command& environment(QList<QByteArray> entries);
    // The child reads these bytes, then end of file; empty: end of input at once.
    Command& input(QByteArray bytes);
    // The child's current folder; empty: the program's own.
    Command& workingDirectory(QString folder);
    // Absent: no time-out.
    Command& timeout(std::optional<std::chrono::nanoseconds> timeout);
    Command& outputLimit(qsizetype bytes, Overflow overflow);
    // See Request::outputAfterExit.
    Command& outputAfterExit(std::chrono::nanoseconds wait);
    Command& cancel(CancelToken token);
    Command& grace(TerminationGrace grace);

    const Request& request() const { return request_; }
    Result run() const;

private:
    explicit Command(QString executable);

    Request request_;
};

}  // namespace ChildProcess
