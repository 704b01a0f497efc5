/*
 * Answers a request to run a program with administrator rights by either reporting a cancelled
 * prompt or starting the program as the current user. The two public atomics steer and record
 * this: dismiss picks the answer and prompts counts the requests.
 */
#include "support/CurrentUserScriptRunner.h"

#include "platform/ChildProcess.h"

AdministratorScriptRunner::Outcome CurrentUserScriptRunner::runProgram(const QString& program,
                                                                     const QStringList& arguments,
                                                                     const QByteArray& input, const CancelToken&)
{
    // Counted before dismiss is looked at, so dismissed requests count too. Direct calls to
    // runAsCurrentUser do not.
    ++prompts;
    if (dismiss) {
        Outcome outcome;
        outcome.error = Error{userCancelledNumber, QStringLiteral("User canceled.")};
        return outcome;
    }
    return runAsCurrentUser(program, arguments, input);
}

AdministratorScriptRunner::Outcome CurrentUserScriptRunner::runAsCurrentUser(const QString& program,
                                                                           const QStringList& arguments,
                                                                           const QByteArray& input)
{
    const ChildProcess::Result run = ChildProcess::Command::program(program)
                                         .arguments(arguments)
                                         .input(input)
                                         .timeout(std::chrono::seconds(30))
                                         .run();
    Outcome outcome;
    outcome.output = QString::fromUtf8(run.standardOutput);
    // A run that did not exit normally is an error whatever its status. Standard output is kept
    // even then.
    if (!run.exited || run.status != 0)
        outcome.error = Error{run.status, QString::fromUtf8(run.standardError).trimmed()};
    return outcome;
}
