/*
 * Maps a protection command to a tool path, an argument list and the check it answers, then runs
 * the tool as a child process and turns the outcome into a result. The command overload of run
 * builds a request from toolPath and arguments and passes it to the request overload, which does
 * the process work. No state is kept between calls.
 */
#include "services/ProtectionAudit/ProtectionCommandRunner.h"

#include "platform/PlatformLayout.h"
#include "platform/SystemRoot.h"
#include "platform/SystemTools.h"

namespace ProtectionCommands {

QString toolPath(ProtectionCommand command)
{
    // Tested before the switch, whose firewall case names the macOS tool. The other commands get
    // their macOS paths in either layout.
    if (PlatformLayout::isDesktop() && command == ProtectionCommand::firewall) {
        return SystemTools::locate(QStringLiteral("systemctl"), SystemRoot::path())
            .value_or(QStringLiteral("/usr/bin/systemctl"));
    }
    switch (command) {
    case ProtectionCommand::gatekeeper:
        return QStringLiteral("/usr/sbin/spctl");
    case ProtectionCommand::fileVault:
        return QStringLiteral("/usr/bin/fdesetup");
    case ProtectionCommand::firewall:
        return QStringLiteral("/usr/libexec/ApplicationFirewall/socketfilterfw");
    case ProtectionCommand::systemIntegrityProtection:
        return QStringLiteral("/usr/bin/csrutil");
    }
    // Reached only by a value outside the enumerators. With no default label, compilers can warn
    // when a new enumerator has no case.
    return {};
}

QStringList arguments(ProtectionCommand command)
{
    // Uses the same condition as toolPath, so change both together or systemctl would receive the
    // macOS arguments. Given several units, is-active prints one state per unit and exits with 0
    // if at least one is active.
    if (PlatformLayout::isDesktop() && command == ProtectionCommand::firewall) {
        return {QStringLiteral("is-active"), QStringLiteral("ufw.service"), QStringLiteral("firewalld.service"),
                QStringLiteral("nftables.service")};
    }
    switch (command) {
    case ProtectionCommand::gatekeeper:
        return {QStringLiteral("--status")};
    case ProtectionCommand::fileVault:
        return {QStringLiteral("status")};
    case ProtectionCommand::firewall:
        return {QStringLiteral("--getglobalstate")};
    case ProtectionCommand::systemIntegrityProtection:
        return {QStringLiteral("status")};
    }
    return {};
}

ProtectionCheck check(ProtectionCommand command)
{
    switch (command) {
    case ProtectionCommand::gatekeeper:
        return ProtectionCheck::gatekeeper;
    case ProtectionCommand::fileVault:
        return ProtectionCheck::fileVault;
    case ProtectionCommand::firewall:
        return ProtectionCheck::firewall;
    case ProtectionCommand::systemIntegrityProtection:
        return ProtectionCheck::systemIntegrityProtection;
    }
    return ProtectionCheck::gatekeeper;
}

}  // namespace ProtectionCommands

namespace ProtectionCommandRunner {

QString text(const QByteArray& bytes)
{
    // fromUtf8 replaces every invalid sequence with U+FFFD.
    return QString::fromUtf8(bytes).trimmed();
}

ProtectionCommandResult run(ProtectionCommand command, std::chrono::nanoseconds timeout, const CancelToken& cancel)
{
    return run(ProtectionProcessRequest{SystemRoot::resolve(ProtectionCommands::toolPath(command)),
                                        ProtectionCommands::arguments(command)},
               timeout, cancel);
}

ProtectionCommandResult run(const ProtectionProcessRequest& request, std::chrono::nanoseconds timeout,
                            const CancelToken& cancel)
{
    // The empty input keeps a tool that reads standard input from waiting for an answer. A
    // negative time-out is raised to zero, so -5 ms becomes 0.
    const ChildProcess::Result run = ChildProcess::Command::program(request.executable)
                                         .arguments(request.arguments)
                                         .input({})
                                         .timeout(std::max(timeout, std::chrono::nanoseconds::zero()))
                                         .outputLimit(outputLimit, ChildProcess::Overflow::isDropped)
                                         .outputAfterExit(outputAfterExit)
                                         .cancel(cancel)
                                         .grace(grace)
                                         .run();
    ProtectionCommandResult result;
    // Copied ahead of the early returns, so a run cancelled before its start still reports it.
    result.cancelled = run.cancelled;
    if (run.launchError != 0) {
        result.launchError = ProcessLaunchError{run.launchError}.description();
        return result;
    }
    if (!run.launched)
        return result;  // cancelled before the start
    // Without a normal exit, exitCode keeps its default and status is not passed off as an exit
    // code.
    if (run.exited)
        result.exitCode = run.status;
    // Filled in after a time-out too, so the text may be partial. A character cut in two by the
    // output limit ends in U+FFFD.
    result.standardOutput = text(run.standardOutput);
    result.standardError = text(run.standardError);
    result.timedOut = run.timedOut;
    return result;
}

}  // namespace ProtectionCommandRunner
