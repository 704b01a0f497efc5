#pragma once

#include "models/ApplicationUpdaterError.h"
#include "platform/CancelToken.h"
#include "platform/CancellationError.h"
#include "platform/ChildProcess.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// What a supervised run of an outside tool produced. The bytes are never
// decoded here; callers turn them into text.
struct BrewProcessOutput {
    QByteArray stdout;  // at most BrewProcessRunner::outputLimit bytes
    QByteArray stderr;  // at most BrewProcessRunner::outputLimit bytes
    // The exit status, or the number of the signal that ended the child.
    qint32 status = 0;
};

// The one outcome of a run: the output, or exactly one error.
class BrewProcessResult {
public:
    using Error = std::variant<ProcessLaunchError, ApplicationUpdaterError, CancellationError>;

    BrewProcessResult(BrewProcessOutput output) : value_(std::move(output)) {}
    BrewProcessResult(Error error);

    bool succeeded() const { return std::holds_alternative<BrewProcessOutput>(value_); }
    // Only when `succeeded()`.
    const BrewProcessOutput& output() const { return std::get<BrewProcessOutput>(value_); }

    // The error, when there is one.
    std::optional<Error> error() const;
    const ProcessLaunchError* launchError() const { return std::get_if<ProcessLaunchError>(&value_); }
    const ApplicationUpdaterError* updaterError() const { return std::get_if<ApplicationUpdaterError>(&value_); }
    bool isCancelled() const { return std::holds_alternative<CancellationError>(value_); }
    // The error's description; empty after success.
    QString errorDescription() const;

private:
    std::variant<BrewProcessOutput, ProcessLaunchError, ApplicationUpdaterError, CancellationError> value_;
};

// Runs one outside tool directly (never through a shell) under a time-out,
// with both output streams drained concurrently and capped, and returns its
// output or one error.
//
// The run is synchronous: it occupies the calling thread until the child is
// done, so services call it from their own SerialExecutor, never from the GUI
// thread. Cancelling the work (the executor's CancelToken) stops the child.
//
// The child gets the program's environment, or exactly `environment` when one
// is given; either way HOMEBREW_NO_ANALYTICS, HOMEBREW_NO_ENV_HINTS,
// HOMEBREW_NO_ASK and HOMEBREW_NO_COLOR are then set to "1". It inherits the
// program's standard input and working directory.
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
namespace BrewProcessRunner {

// The most bytes kept of standard output and of standard error: a stream of
// exactly this size is fine, one byte more is an overflow.
inline constexpr qsizetype outputLimit = 4 * 1024 * 1024;

// `timeout` in seconds from the launch to the start of the termination; zero,
// negative or not a number terminates at once, more than 10^9 means none.
BrewProcessResult run(const QString& executable, const QStringList& arguments, double timeout,
                      const std::optional<QMap<QString, QString>>& environment = std::nullopt,
                      const CancelToken& cancel = {}, ChildProcess::TerminationGrace grace = {});

// The entries the child gets: `environment`, or the program's own when absent,
// with the four Homebrew variables set to "1".
QList<QByteArray> environment(const std::optional<QMap<QString, QString>>& environment);

// The outcome of a finished supervised run, by the precedence above.
BrewProcessResult outcome(ChildProcess::Result result);

}  // namespace BrewProcessRunner
