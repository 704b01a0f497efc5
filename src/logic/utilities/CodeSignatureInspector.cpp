#include "logic/utilities/CodeSignatureInspector.h"

#include "platform/ChildProcess.h"


#include <optional>

namespace CodeSignatureInspector {

namespace {

// Far more than the tool ever writes for one bundle; the rest is dropped.
constexpr qsizetype kOutputLimit = 1024 * 1024;

struct ProcessOutput {
    qint32 status = 0;
    QString standardOutput;
    QString standardError;
};

// The tool's status and output; absent when it could not be started or had to
// be stopped before it ended.
std::optional<ProcessOutput> runProcess(const QString& systemPath, const QStringList& arguments,
                                        std::chrono::nanoseconds timeout)
{
    const ChildProcess::Result result = ChildProcess::Command::systemTool(systemPath)
                                            .arguments(arguments)
                                            .input(QByteArray())  // nothing to read: end of input at once
                                            .timeout(timeout)
                                            .outputLimit(kOutputLimit, ChildProcess::Overflow::isDropped)
                                            .run();
    if (!result.launched || result.timedOut || result.cancelled || !result.exited)
        return std::nullopt;
    // A child ended by a signal reports the signal's number, as a status.
    return ProcessOutput{result.status, result.standardOutputText(), result.standardErrorText()};
}

}  // namespace

bool hasProtectedSignature(const QString& bundlePath, std::chrono::nanoseconds timeout)
{
    const std::optional<ProcessOutput> output =
        runProcess(QString::fromLatin1(toolPath), {QStringLiteral("-dvv"), bundlePath}, timeout);
    if (!output)
        return true;
    if (output->status != 0)
        return false;
    return !(output->standardOutput + output->standardError).contains(QLatin1String("Signature=adhoc"));
}

}  // namespace CodeSignatureInspector
