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

// Reads, without changing anything, the state of five safeguards. A small
// value: whoever shows the audit makes a fresh one and may replace how the
// tools are run and how XProtect and the disk encryption are inspected. It
// keeps no state between runs, logs nothing and never fails: every problem
// is a finding whose status is unknown.
//
// - macOS layout: four by a system tool's answer (ProtectionCommandRunner),
//   XProtect by the versions of its two bundles.
// - desktop layout: the disk encryption of the home folder's file system
//   (its block device, or one below it, a dm-crypt mapping) in place of
//   FileVault, read from the mount table and sysfs; an active firewall
//   service (ufw, firewalld or nftables, as `systemctl is-active` answers
//   without administrator rights) in place of the application firewall.
//   Gatekeeper, System Integrity Protection and XProtect have no
//   counterpart: their findings are notAvailable, and nothing runs for them.
class ProtectionAudit {
public:
    // Runs one check's tool; called on a worker thread, from several at once.
    using CommandExecutor = std::function<ProtectionCommandResult(ProtectionCommand, const CancelToken&)>;
    // Gives the XProtect finding; called on a worker thread.
    using XProtectInspector = std::function<ProtectionFinding()>;
    // The current time, taken when the last finding arrives.
    using Clock = std::function<QDateTime()>;
    // Gives the desktop's disk encryption finding; called on a worker thread.
    using EncryptionInspector = std::function<ProtectionFinding()>;

    // Empty members are the standard ones: ProtectionCommandRunner::run with
    // its 4-second time-out, `inspectXProtect`, the current time and
    // `inspectDiskEncryption`.
    explicit ProtectionAudit(CommandExecutor commandExecutor = {}, XProtectInspector xProtectInspector = {},
                             Clock clock = {}, EncryptionInspector encryptionInspector = {});

    // Starts the five checks at once, off the calling thread, and finishes
    // with the snapshot when the last of them has answered. A stop request
    // stops the running tools; the snapshot still comes, its tool checks
    // marked cancelled (unknown).
    QFuture<ProtectionSnapshot> start(std::stop_token stop = {}) const;
    // The same, waited for.
    ProtectionSnapshot run(std::stop_token stop = {}) const;

    // The finding of a check by its tool's result, without a version (the
    // desktop's firewall by `parseFirewallServices`).
    static ProtectionFinding parse(ProtectionCheck check, const ProtectionCommandResult& result);
    // The XProtect finding from the two bundles under the system root.
    static ProtectionFinding inspectXProtect();
    // The bundle's "CFBundleShortVersionString", else its "CFBundleVersion"
    // (text only); none when the path is no bundle or it has neither.
    static std::optional<QString> bundleVersion(const QString& path);

    // Desktop layout.

    // The firewall finding from the answer of `systemctl is-active` for the
    // three services, in the order ufw, firewalld, nftables: enabled when
    // firewalld or nftables is active, or ufw is active and `ufwEnabled` (its
    // service stays active while ufw itself is switched off).
    static ProtectionFinding parseFirewallServices(const ProtectionCommandResult& result, bool ufwEnabled);
    // Whether "/etc/ufw/ufw.conf" under the system root says "ENABLED=yes".
    static bool ufwIsEnabled();
    // Whether the file system that holds the home folder lies on a dm-crypt
    // mapping (or is eCryptfs): the home's mount in the mount table, its
    // block device in "/sys/block" (by number, else by the mount's source),
    // and that device and the devices below it ("slaves") walked for a
    // "dm/uuid" beginning "CRYPT-". Unknown when the device cannot be found.
    static ProtectionFinding inspectDiskEncryption();
    // The finding of a safeguard this system has no counterpart of.
    static ProtectionFinding notAvailable(ProtectionCheck check);

    static constexpr const char* engineBundle = "/Library/Apple/System/Library/CoreServices/XProtect.app";
    static constexpr const char* definitionsBundle = "/Library/Apple/System/Library/CoreServices/XProtect.bundle";

private:
    CommandExecutor commandExecutor_;
    XProtectInspector xProtectInspector_;
    Clock clock_;
    EncryptionInspector encryptionInspector_;
};
