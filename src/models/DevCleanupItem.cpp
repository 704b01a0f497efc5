/*
 * Names the developer-junk groups, with a fixed raw value for each and a separate translated
 * title. Reading a raw value back has no table of its own: it tries the listed groups through
 * rawValue(), so the two directions cannot disagree. The list, the raw values and the titles are
 * kept by hand and must be extended together.
 */
#include "models/DevCleanupItem.h"

#include "models/CaseTable.h"
#include "models/Localizable.h"

namespace DevCleanupGroups {

const QList<DevCleanupGroup>& allCases()
{
    // A group left out of this list could not be found by fromRawValue() either, since that
    // searches only these entries.
    static const QList<DevCleanupGroup> cases{DevCleanupGroup::xcode, DevCleanupGroup::packageCaches,
                                              DevCleanupGroup::projectArtifacts, DevCleanupGroup::simulators};
    return cases;
}

QString rawValue(DevCleanupGroup group)
{
    switch (group) {
    case DevCleanupGroup::xcode:
        return QStringLiteral("xcode");
    case DevCleanupGroup::packageCaches:
        return QStringLiteral("packageCaches");
    case DevCleanupGroup::projectArtifacts:
        return QStringLiteral("projectArtifacts");
    case DevCleanupGroup::simulators:
        return QStringLiteral("simulators");
    }
    return {};
}

std::optional<DevCleanupGroup> fromRawValue(const QString& raw)
{
    return CaseTable::withRawValue(allCases(), rawValue, raw);
}

QString displayName(DevCleanupGroup group)
{
    switch (group) {
    case DevCleanupGroup::xcode:
        return Localizable::tr("Xcode");
    case DevCleanupGroup::packageCaches:
        return Localizable::tr("Package Caches");
    case DevCleanupGroup::projectArtifacts:
        return Localizable::tr("Project Artifacts");
    case DevCleanupGroup::simulators:
        return Localizable::tr("Unavailable Simulators");
    }
    return {};
}

}  // namespace DevCleanupGroups
