#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The safeguards the protection audit reads, in the order every list of
// them follows. The raw value is the case name.
enum class ProtectionCheck { gatekeeper, fileVault, firewall, systemIntegrityProtection, xProtect };

namespace ProtectionChecks {

inline constexpr std::array<ProtectionCheck, 5> all{
    ProtectionCheck::gatekeeper, ProtectionCheck::fileVault, ProtectionCheck::firewall,
    ProtectionCheck::systemIntegrityProtection, ProtectionCheck::xProtect};

QString rawValue(ProtectionCheck check);

}  // namespace ProtectionChecks

// notAvailable: the safeguard has no counterpart on this system, so there is
// nothing to read (the desktop layout's Gatekeeper, System Integrity
// Protection and XProtect).
enum class ProtectionStatus { enabled, disabled, unknown, notAvailable };

namespace ProtectionStatuses {
QString rawValue(ProtectionStatus status);
}  // namespace ProtectionStatuses

// The state of one safeguard and the sentence that explains it. Only the
// XProtect finding carries a version.
struct ProtectionFinding {
    ProtectionCheck check = ProtectionCheck::gatekeeper;
    ProtectionStatus status = ProtectionStatus::unknown;
    QString detail;
    std::optional<QString> version;

    friend bool operator==(const ProtectionFinding&, const ProtectionFinding&) = default;
};

// One audit: five findings in check order, and when the last of them arrived.
struct ProtectionSnapshot {
    QList<ProtectionFinding> findings;
    QDateTime checkedAt;

    friend bool operator==(const ProtectionSnapshot&, const ProtectionSnapshot&) = default;
};

// What one run of a check's tool gave.
struct ProtectionCommandResult {
    // The exit status, or the terminating signal's number; absent when the
    // tool was not started or had not ended when the run gave up on it.
    std::optional<qint32> exitCode;
    // Each stream's first 65,536 bytes as UTF-8 (invalid sequences
    // replaced), trimmed.
    QString standardOutput;
    QString standardError;
    bool timedOut = false;
    // The caller gave up while the run was prepared or under way.
    bool cancelled = false;
    // Why the tool could not be started.
    std::optional<QString> launchError;

    friend bool operator==(const ProtectionCommandResult&, const ProtectionCommandResult&) = default;
};
