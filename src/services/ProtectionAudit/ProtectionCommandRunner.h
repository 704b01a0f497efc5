#pragma once

#include "models/Protection.h"
#include "platform/CancelToken.h"
#include "platform/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <array>
#include <chrono>

// The four checks that read a system tool's answer, in check order.
enum class ProtectionCommand { gatekeeper, fileVault, firewall, systemIntegrityProtection };

namespace ProtectionCommands {

inline constexpr std::array<ProtectionCommand, 4> all{ProtectionCommand::gatekeeper, ProtectionCommand::fileVault,
                                                      ProtectionCommand::firewall,
                                                      ProtectionCommand::systemIntegrityProtection};

// The tool's absolute macOS location ("/usr/sbin/spctl") and its arguments.
// In the desktop layout the firewall's is `systemctl` where the desktop
// keeps it, asked whether ufw, firewalld or nftables is active; the other
// three have no tool here and are never run.
QString toolPath(ProtectionCommand command);
QStringList arguments(ProtectionCommand command);
// The check the command answers.
ProtectionCheck check(ProtectionCommand command);

}  // namespace ProtectionCommands

// One process to run: the file to start and its arguments.
struct ProtectionProcessRequest {
    QString executable;
    QStringList arguments;
};

// Runs the audit's tools through ChildProcess: standard input at its end at
// once, each output stream kept to its first 65,536 bytes and read to its
// end, SIGTERM to the tool's process group at the time-out, SIGKILL 0.25 s
// later, and the run given up 1.5 s after SIGTERM, so a run with the
// standard time-out lasts 5.5 s at worst. A tool that ends in time is
// answered by its own end: a helper it left holding an output is read for
// at most 0.5 s more, and the answer is what the tool printed. Never fails:
// every outcome is a result.
namespace ProtectionCommandRunner {

inline constexpr std::chrono::milliseconds standardTimeout{4000};
inline constexpr qsizetype outputLimit = 65536;
inline constexpr ChildProcess::TerminationGrace grace{std::chrono::milliseconds(250),
                                                      std::chrono::milliseconds(1500)};
inline constexpr std::chrono::milliseconds outputAfterExit{500};

// The command's tool under the system root.
ProtectionCommandResult run(ProtectionCommand command, std::chrono::nanoseconds timeout = standardTimeout,
                            const CancelToken& cancel = {});

// A time-out of zero or less counts as zero: the tool is started and
// terminated at once unless it has already ended. A token that is cancelled
// before the start starts nothing.
ProtectionCommandResult run(const ProtectionProcessRequest& request, std::chrono::nanoseconds timeout,
                            const CancelToken& cancel = {});

// Output bytes as the result keeps them: UTF-8 with invalid sequences
// replaced, leading and trailing white space removed.
QString text(const QByteArray& bytes);

}  // namespace ProtectionCommandRunner
