#pragma once

#include "models/ApplicationUpdaterError.h"
#include "platform/CancellationError.h"
#include "platform/ChildProcess.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

// What a supervised run of an outside tool produced. The bytes are never
// decoded here; callers turn them into text.
struct SupervisedProcessOutput {
    QByteArray stdout;  // at most SupervisedProcessRunner::outputLimit bytes (see `run`)
    QByteArray stderr;  // at most SupervisedProcessRunner::outputLimit bytes (see `run`)
    // The exit status, or the number of the signal that ended the child.
    qint32 status = 0;
};

// The one outcome of a run: the output, or exactly one error.
class SupervisedProcessResult {
public:
    using Error = std::variant<ProcessLaunchError, ApplicationUpdaterError, CancellationError>;

    SupervisedProcessResult(SupervisedProcessOutput output) : value_(std::move(output)) {}
    SupervisedProcessResult(Error error);

    bool succeeded() const { return std::holds_alternative<SupervisedProcessOutput>(value_); }
    // Only when `succeeded()`.
    const SupervisedProcessOutput& output() const { return std::get<SupervisedProcessOutput>(value_); }

    // The error, when there is one.
    std::optional<Error> error() const;
    const ProcessLaunchError* launchError() const { return std::get_if<ProcessLaunchError>(&value_); }
    const ApplicationUpdaterError* updaterError() const { return std::get_if<ApplicationUpdaterError>(&value_); }
    bool isCancelled() const { return std::holds_alternative<CancellationError>(value_); }
    // The error's description; empty after success.
    QString errorDescription() const;

private:
    std::variant<SupervisedProcessOutput, ProcessLaunchError, ApplicationUpdaterError, CancellationError> value_;
};

// Runs one outside tool, described by a ChildProcess::Command (never through
// a shell), to its end under the command's time-out, with both output streams
// drained concurrently and capped at `outputLimit`, and returns its output or
// one error. The child gets what the command gives it: the program's
// environment and standard input unless the command says otherwise.
//
// The run is synchronous: it occupies the calling thread until the child is
// done, so services call it from their own SerialExecutor, never from the GUI
// thread. Cancelling the work (the command's CancelToken) stops the child.
//
// Outcome, when several causes hold the first wins:
// 1. ProcessLaunchError: the child could not be started;
// 2. ApplicationUpdaterError::timedOut(): the time-out passed;
// 3. CancellationError: the token was cancelled (before the launch: nothing
//    is started);
// 4. ApplicationUpdaterError::outputLimitExceeded(): a stream passed the cap;
// otherwise the output. A non-zero status is an output, not an error. Output
// gathered before an error is discarded.
//
// At the time-out, an overflow or a cancellation the child's process group
// gets SIGTERM, SIGKILL `grace.killAfter` later, and the run ends at the
// latest `grace.giveUpAfter` after SIGTERM, even when something still holds
// a pipe open.
namespace SupervisedProcessRunner {

// The most bytes kept of standard output and of standard error: a stream of
// exactly this size is fine, one byte more is an overflow.
inline constexpr qsizetype outputLimit = 4 * 1024 * 1024;

// Runs `command` with both streams capped at `outputLimit`. Passing the cap
// terminates the child, unless `overflow` says otherwise: with `keepsLast`
// the child runs on to its end (or its time-out) and the output holds the
// last `outputLimit` bytes of each stream, with no error for the overflow.
SupervisedProcessResult run(ChildProcess::Command command,
                            ChildProcess::Overflow overflow = ChildProcess::Overflow::terminates);

// The outcome of a finished supervised run, by the precedence above.
SupervisedProcessResult outcome(ChildProcess::Result result);

}  // namespace SupervisedProcessRunner
