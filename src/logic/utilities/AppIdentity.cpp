/*
 * Supplies the program's name, licence line and source address; name and address are built once
 * and kept, the licence line is looked up on each call.
 */
#include "logic/utilities/AppIdentity.h"

#include "models/Localizable.h"
#include "platform/AppBundle.h"

namespace AppIdentity {

QString name()
{
    static const QString value = [] {
        const QVariant bundleName = AppBundle::main().infoValue(QStringLiteral("CFBundleName"));
        // An invalid or non-text value fails this test and takes the fallback.
        if (bundleName.typeId() == QMetaType::QString)
            return bundleName.toString();
        return QStringLiteral("Dravik Cleaner");
    }();
    return value;
}

QString licenceLine()
{
    return Localizable::tr("Free to use. Provided as is, without warranty.");
}

QUrl upstreamURL()
{
    static const QUrl value(QStringLiteral("https://github.com/sorvane/sorvane"));
    return value;
}

}  // namespace AppIdentity
