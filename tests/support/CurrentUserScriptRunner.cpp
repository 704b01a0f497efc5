#include "support/CurrentUserScriptRunner.h"

#include "platform/ChildProcess.h"

AdministratorScriptRunner::Outcome CurrentUserScriptRunner::runShellCommand(const QString& command,
                                                                          const CancelToken&)
{
    ++prompts;
    if (dismiss) {
        Outcome outcome;
        outcome.error = Error{userCancelledNumber, QStringLiteral("User canceled.")};
        return outcome;
    }
    return runAsCurrentUser(command);
}

AdministratorScriptRunner::Outcome CurrentUserScriptRunner::runAsCurrentUser(const QString& command)
{
    ChildProcess::Request request;
    request.executable = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), command};
    request.environment = ChildProcess::programEnvironment();
    request.input = QByteArray();
    request.timeout = std::chrono::seconds(30);
    const ChildProcess::Result run = ChildProcess::run(request);
    Outcome outcome;
    outcome.output = QString::fromUtf8(run.standardOutput);
    if (!run.exited || run.status != 0)
        outcome.error = Error{run.status, QString::fromUtf8(run.standardError).trimmed()};
    return outcome;
}
