/*
 * Reads the version afresh from the property list on each call and reduces every way of not
 * knowing it to an absent value.
 */
#include "platform/SystemVersion.h"

#include "platform/PropertyList.h"
#include "platform/SystemRoot.h"

namespace SystemVersion {

std::optional<OperatingSystemVersion> running()
{
    const std::optional<QVariantMap> list =
        PropertyList::readDictionary(SystemRoot::resolve(QLatin1String(propertyListPath)));
    if (!list)
        return std::nullopt;
    const QVariant version = list->value(QStringLiteral("ProductVersion"));
    // A missing key gives an invalid QVariant, which fails this test too; a number is not
    // converted to text.
    if (version.typeId() != QMetaType::QString)
        return std::nullopt;
    return OperatingSystemVersion::parse(version.toString());
}

OperatingSystemVersion runningOrZero()
{
    return running().value_or(OperatingSystemVersion{});
}

}  // namespace SystemVersion
