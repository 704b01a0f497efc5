#include "logic/utilities/CodeSignatureInspector.h"

#include "platform/ChildProcess.h"
#include "platform/SystemRoot.h"

#include <QStringDecoder>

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

// UTF-8 text, or empty when the bytes are not valid UTF-8.
QString decoded(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// The tool's status and output; absent when it could not be started or had to
// be stopped before it ended.
std::optional<ProcessOutput> runProcess(const QString& executable, const QStringList& arguments,
                                        std::chrono::nanoseconds timeout)
{
    ChildProcess::Request request;
    request.executable = executable;
    request.arguments = arguments;
    request.environment = ChildProcess::programEnvironment();
    request.input = QByteArray();  // nothing to read: end of input at once
    request.timeout = timeout;
    request.outputLimit = kOutputLimit;
    request.terminateOnOverflow = false;
    const ChildProcess::Result result = ChildProcess::run(request);
    if (!result.launched || result.timedOut || result.cancelled || !result.exited)
        return std::nullopt;
    // A child ended by a signal reports the signal's number, as a status.
    return ProcessOutput{result.status, decoded(result.standardOutput), decoded(result.standardError)};
}

}  // namespace

bool hasProtectedSignature(const QString& bundlePath, std::chrono::nanoseconds timeout)
{
    const std::optional<ProcessOutput> output =
        runProcess(SystemRoot::resolve(QString::fromLatin1(toolPath)), {QStringLiteral("-dvv"), bundlePath}, timeout);
    if (!output)
        return true;
    if (output->status != 0)
        return false;
    return !(output->standardOutput + output->standardError).contains(QLatin1String("Signature=adhoc"));
}

}  // namespace CodeSignatureInspector
