#pragma once

#include "platform/SupervisedProcessRunner.h"

#include <QMap>
#include <QStringList>

// Homebrew's use of the supervised runner: its output and result are the
// runner's.
using BrewProcessOutput = SupervisedProcessOutput;
using BrewProcessResult = SupervisedProcessResult;

// Runs `brew` (or a tool that must see Homebrew's settings) through
// SupervisedProcessRunner. The child gets the program's environment, or
// exactly `environment` when one is given; either way HOMEBREW_NO_ANALYTICS,
// HOMEBREW_NO_ENV_HINTS, HOMEBREW_NO_ASK and HOMEBREW_NO_COLOR are then set to
// "1". It inherits the program's standard input and working directory.
namespace BrewProcessRunner {

inline constexpr qsizetype outputLimit = SupervisedProcessRunner::outputLimit;

// `timeout` in seconds from the launch to the start of the termination; zero,
// negative or not a number terminates at once, more than 10^9 means none.
// `overflow`: what passing the output cap does (SupervisedProcessRunner::run);
// a run that changes installed apps is never stopped for its output.
BrewProcessResult run(const QString& executable, const QStringList& arguments, double timeout,
                      const std::optional<QMap<QString, QString>>& environment = std::nullopt,
                      const CancelToken& cancel = {}, ChildProcess::TerminationGrace grace = {},
                      ChildProcess::Overflow overflow = ChildProcess::Overflow::terminates);

// The entries the child gets: `environment`, or the program's own when absent,
// with the four Homebrew variables set to "1".
QList<QByteArray> environment(const std::optional<QMap<QString, QString>>& environment);

using SupervisedProcessRunner::outcome;

}  // namespace BrewProcessRunner
