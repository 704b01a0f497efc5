/*
 * Gives the safeguards and their states fixed, untranslated words, one per enumerator and spelled
 * like it, through two independent switches.
 */
#include "models/Protection.h"

namespace ProtectionChecks {

QString rawValue(ProtectionCheck check)
{
    switch (check) {
    case ProtectionCheck::gatekeeper:
        return QStringLiteral("gatekeeper");
    case ProtectionCheck::fileVault:
        return QStringLiteral("fileVault");
    case ProtectionCheck::firewall:
        return QStringLiteral("firewall");
    case ProtectionCheck::systemIntegrityProtection:
        return QStringLiteral("systemIntegrityProtection");
    case ProtectionCheck::xProtect:
        return QStringLiteral("xProtect");
    }
    // With no `default` above, a compiler can warn about a check without a case; a value outside
    // the enumerators ends here as a null string.
    return {};
}

}  // namespace ProtectionChecks

namespace ProtectionStatuses {

QString rawValue(ProtectionStatus status)
{
    switch (status) {
    case ProtectionStatus::enabled:
        return QStringLiteral("enabled");
    case ProtectionStatus::disabled:
        return QStringLiteral("disabled");
    case ProtectionStatus::unknown:
        return QStringLiteral("unknown");
    case ProtectionStatus::notAvailable:
        return QStringLiteral("notAvailable");
    }
    return {};
}

}  // namespace ProtectionStatuses
