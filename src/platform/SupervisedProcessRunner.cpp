/*
 * Turns the raw result of a child process into either its output or one typed error. run() applies
 * the output limit and passes what the process returned to outcome(), which makes that choice;
 * callers then ask error() or errorDescription().
 */
#include "platform/SupervisedProcessRunner.h"

SupervisedProcessResult::SupervisedProcessResult(Error error)
{
    // Unpacks the error so that `value_` holds the concrete type directly, which is what the
    // lookups in error() test for.
    std::visit([this](auto&& e) { value_ = std::move(e); }, std::move(error));
}

std::optional<SupervisedProcessResult::Error> SupervisedProcessResult::error() const
{
    if (const auto* e = std::get_if<ProcessLaunchError>(&value_))
        return Error(*e);
    if (const auto* e = std::get_if<ApplicationUpdaterError>(&value_))
        return Error(*e);
    if (const auto* e = std::get_if<CancellationError>(&value_))
        return Error(*e);
    return std::nullopt;
}

QString SupervisedProcessResult::errorDescription() const
{
    const std::optional<Error> e = error();
    if (!e)
        return {};
    return std::visit([](const auto& value) { return value.description(); }, *e);
}

namespace SupervisedProcessRunner {

SupervisedProcessResult outcome(ChildProcess::Result result)
{
    // The first matching test decides: a result marked both timed out and cancelled reports the
    // time-out. Captured output is dropped with an error, while an exit status alone is never one
    // and is handed on in the output.
    if (result.launchError != 0)
        return SupervisedProcessResult::Error(ProcessLaunchError{result.launchError});
    if (result.timedOut)
        return SupervisedProcessResult::Error(ApplicationUpdaterError::timedOut());
    if (result.cancelled)
        return SupervisedProcessResult::Error(CancellationError{});
    if (result.outputLimitExceeded)
        return SupervisedProcessResult::Error(ApplicationUpdaterError::outputLimitExceeded());
    return SupervisedProcessOutput{std::move(result.standardOutput), std::move(result.standardError), result.status};
}

SupervisedProcessResult run(ChildProcess::Command command, ChildProcess::Overflow overflow)
{
    return outcome(command.outputLimit(outputLimit, overflow).run());
}

}  // namespace SupervisedProcessRunner
