/*
 * Runs a prepared command and turns a failure to start into a log entry and an empty answer.
 */
#include "logic/utilities/ToolRun.h"

#include "logic/utilities/Logger.h"

namespace ToolRun {

std::optional<ChildProcess::Result> run(const ChildProcess::Command& command, const QString& name,
                                        const QStringList& arguments, Logger& logger, const QString& source)
{
    ChildProcess::Result result = command.run();
    if (result.launchError != 0) {
        logger.log(name + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
                       ProcessLaunchError{result.launchError}.description(),
                   LogLevel::error, source);
        return std::nullopt;
    }
    // A time-out, a cancellation or a non-zero status also arrives here, unlogged; the caller must
    // inspect the result.
    return result;
}

}  // namespace ToolRun
