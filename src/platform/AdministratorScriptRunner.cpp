#include "platform/AdministratorScriptRunner.h"

#include "models/Localizable.h"
#include "platform/ChildProcess.h"

namespace {

// What each output stream may hold; more is read and dropped.
constexpr qsizetype kOutputLimit = 1024 * 1024;

// pkexec's answers when the authorisation did not happen: 126 when the user
// dismissed the prompt, 127 when it was refused or no agent could ask.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

}  // namespace

QString AdministratorScriptRunner::Error::description() const
{
    return QStringLiteral("%1 (%2)").arg(message, QString::number(number));
}

AdministratorScriptRunner::Outcome AdministratorScriptRunner::runShellCommand(const QString& command,
                                                                            const CancelToken& cancel)
{
    return runProgram(QString::fromLatin1(shell), {QStringLiteral("-c"), command}, QByteArray(), cancel);
}

QString AdministratorScriptRunner::quotedForShell(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

AdministratorScriptRunner& AdministratorScriptRunner::standard()
{
    static PkexecScriptRunner runner;
    return runner;
}

AdministratorScriptRunner::Outcome PkexecScriptRunner::runProgram(const QString& program,
                                                                  const QStringList& arguments,
                                                                  const QByteArray& input, const CancelToken& cancel)
{
    // The input is always given, empty or not: with the program's own input
    // pkexec would fall back to asking for the password on a terminal.
    // Once authorised, pkexec becomes the program running as root, which
    // this process may no longer signal: a time-out then only stops waiting
    // for it (the run gives up after the grace and it is reaped when it ends).
    const ChildProcess::Result run = ChildProcess::Command::program(options_.pkexec)
                                         .arguments(QStringList{program} + arguments)
                                         .input(input)
                                         .timeout(options_.timeout)
                                         .outputLimit(kOutputLimit, ChildProcess::Overflow::isDropped)
                                         .cancel(cancel)
                                         .grace(options_.grace)
                                         .run();

    Outcome outcome;
    outcome.output = QString::fromUtf8(run.standardOutput);
    if (run.launchError != 0) {
        outcome.error = Error{notCompletedNumber, Localizable::tr("The administrator command could not be started: %1")
                                                      .arg(ProcessLaunchError{run.launchError}.description())};
        return outcome;
    }
    if (run.cancelled) {
        outcome.error = Error{userCancelledNumber, Localizable::tr("The administrator command was cancelled.")};
        return outcome;
    }
    if (run.timedOut) {
        const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(options_.timeout).count();
        using Localizable::tr;
        const QString text =
            minutes >= 1 && std::chrono::minutes(minutes) == options_.timeout
                ? (minutes == 1 ? tr("The administrator command did not finish within 1 minute and was stopped.")
                                : tr("The administrator command did not finish within %1 minutes and was stopped.")
                                      .arg(minutes))
                : tr("The administrator command did not finish within %1 seconds and was stopped.")
                      .arg(double(options_.timeout.count()) / 1000.0);
        outcome.error = Error{notCompletedNumber, text};
        return outcome;
    }
    if (!run.exited || run.signalled) {
        outcome.error = Error{notCompletedNumber, Localizable::tr("The administrator command did not end normally.")};
        return outcome;
    }
    if (run.status == kPkexecDismissed || run.status == kPkexecNotAuthorized) {
        outcome.error = Error{userCancelledNumber, Localizable::tr("User cancelled the administrator authorisation.")};
        return outcome;
    }
    if (run.status != 0) {
        QString message = QString::fromUtf8(run.standardError).trimmed();
        if (message.isEmpty())
            message = Localizable::tr("The administrator command ended with status %1.").arg(run.status);
        outcome.error = Error{run.status, message};
    }
    return outcome;
}
