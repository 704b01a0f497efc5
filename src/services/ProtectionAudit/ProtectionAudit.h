#pragma once

#include "models/Protection.h"
#include "platform/CancelToken.h"
#include "services/ProtectionAudit/ProtectionCommandRunner.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

// Reads, without changing anything, the state of five safeguards: four by a
// system tool's answer (ProtectionCommandRunner), XProtect by the versions of
// its two bundles. A small value: whoever shows the audit makes a fresh one
// and may replace how the tools are run and how XProtect is inspected. It
// keeps no state between runs, logs nothing and never fails: every problem
// is a finding whose status is unknown.
class ProtectionAudit {
public:
    // Runs one check's tool; called on a worker thread, from several at once.
    using CommandExecutor = std::function<ProtectionCommandResult(ProtectionCommand, const CancelToken&)>;
    // Gives the XProtect finding; called on a worker thread.
    using XProtectInspector = std::function<ProtectionFinding()>;
    // The current time, taken when the last finding arrives.
    using Clock = std::function<QDateTime()>;

    // Empty members are the standard ones: ProtectionCommandRunner::run with
    // its 4-second time-out, `inspectXProtect` and the current time.
    explicit ProtectionAudit(CommandExecutor commandExecutor = {}, XProtectInspector xProtectInspector = {},
                             Clock clock = {});

    // Starts the five checks at once, off the calling thread, and finishes
    // with the snapshot when the last of them has answered. A stop request
    // stops the running tools; the snapshot still comes, its tool checks
    // marked cancelled (unknown).
    QFuture<ProtectionSnapshot> start(std::stop_token stop = {}) const;
    // The same, waited for.
    ProtectionSnapshot run(std::stop_token stop = {}) const;

    // The finding of a check by its tool's result, without a version.
    static ProtectionFinding parse(ProtectionCheck check, const ProtectionCommandResult& result);
    // The XProtect finding from the two bundles under the system root.
    static ProtectionFinding inspectXProtect();
    // The bundle's "CFBundleShortVersionString", else its "CFBundleVersion"
    // (text only); none when the path is no bundle or it has neither.
    static std::optional<QString> bundleVersion(const QString& path);

    static constexpr const char* engineBundle = "/Library/Apple/System/Library/CoreServices/XProtect.app";
    static constexpr const char* definitionsBundle = "/Library/Apple/System/Library/CoreServices/XProtect.bundle";

private:
    CommandExecutor commandExecutor_;
    XProtectInspector xProtectInspector_;
    Clock clock_;
};
