#include "services/ApplicationUpdater/BrewProcessRunner.h"

#include <chrono>
#include <cmath>

BrewProcessResult::BrewProcessResult(Error error)
{
    std::visit([this](auto&& e) { value_ = std::move(e); }, std::move(error));
}

std::optional<BrewProcessResult::Error> BrewProcessResult::error() const
{
    if (const auto* e = std::get_if<ProcessLaunchError>(&value_))
        return Error(*e);
    if (const auto* e = std::get_if<ApplicationUpdaterError>(&value_))
        return Error(*e);
    if (const auto* e = std::get_if<CancellationError>(&value_))
        return Error(*e);
    return std::nullopt;
}

QString BrewProcessResult::errorDescription() const
{
    const std::optional<Error> e = error();
    if (!e)
        return {};
    return std::visit([](const auto& value) { return value.description(); }, *e);
}

namespace BrewProcessRunner {

namespace {

// Replaces every entry of `name` by one "name=value", or appends it.
void setVariable(QList<QByteArray>& entries, const QByteArray& name, const QByteArray& value)
{
    const QByteArray prefix = name + '=';
    bool placed = false;
    for (qsizetype i = 0; i < entries.size();) {
        if (!entries[i].startsWith(prefix)) {
            ++i;
        } else if (!placed) {
            entries[i] = prefix + value;
            placed = true;
            ++i;
        } else {
            entries.removeAt(i);
        }
    }
    if (!placed)
        entries.append(prefix + value);
}

std::optional<std::chrono::nanoseconds> timeoutDuration(double seconds)
{
    if (!(seconds > 0))  // zero, negative or not a number: at once
        return std::chrono::nanoseconds::zero();
    if (seconds > 1e9)  // decades: no time-out worth keeping a timer for
        return std::nullopt;
    return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

}  // namespace

QList<QByteArray> environment(const std::optional<QMap<QString, QString>>& given)
{
    QList<QByteArray> entries;
    if (given) {
        for (auto it = given->cbegin(); it != given->cend(); ++it)
            entries.append(it.key().toUtf8() + '=' + it.value().toUtf8());
    } else {
        entries = ChildProcess::programEnvironment();
    }
    for (const char* name : {"HOMEBREW_NO_ANALYTICS", "HOMEBREW_NO_ENV_HINTS", "HOMEBREW_NO_ASK", "HOMEBREW_NO_COLOR"})
        setVariable(entries, name, "1");
    return entries;
}

BrewProcessResult outcome(ChildProcess::Result result)
{
    if (result.launchError != 0)
        return BrewProcessResult::Error(ProcessLaunchError{result.launchError});
    if (result.timedOut)
        return BrewProcessResult::Error(ApplicationUpdaterError::timedOut());
    if (result.cancelled)
        return BrewProcessResult::Error(CancellationError{});
    if (result.outputLimitExceeded)
        return BrewProcessResult::Error(ApplicationUpdaterError::outputLimitExceeded());
    return BrewProcessOutput{std::move(result.standardOutput), std::move(result.standardError), result.status};
}

BrewProcessResult run(const QString& executable, const QStringList& arguments, double timeout,
                      const std::optional<QMap<QString, QString>>& environment, const CancelToken& cancel,
                      ChildProcess::TerminationGrace grace)
{
    ChildProcess::Request request;
    request.executable = executable;
    request.arguments = arguments;
    request.environment = BrewProcessRunner::environment(environment);
    request.timeout = timeoutDuration(timeout);
    request.outputLimit = outputLimit;
    request.terminateOnOverflow = true;
    request.cancel = cancel;
    request.grace = grace;
    return outcome(ChildProcess::run(request));
}

}  // namespace BrewProcessRunner
