#include "platform/AppBundle.h"

#include "platform/AppBundleInfo.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

QString executableFolder()
{
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), size_t(buffer.size()));
    if (length <= 0)
        return QString();
    buffer.truncate(length);
    return QFileInfo(QString::fromUtf8(buffer)).absolutePath();
}

}  // namespace

const AppBundle& AppBundle::main()
{
    static const AppBundle bundle(
        QVariantMap{
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral(SORVANE_BUNDLE_IDENTIFIER)},
            {QStringLiteral("CFBundleName"), QStringLiteral(SORVANE_BUNDLE_NAME)},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(SORVANE_SHORT_VERSION)},
            {QStringLiteral("CFBundleVersion"), QStringLiteral(SORVANE_BUILD_NUMBER)},
        },
        executableFolder());
    return bundle;
}

AppBundle::AppBundle(QVariantMap info, QString bundlePath)
    : info_(std::move(info)), bundlePath_(std::move(bundlePath))
{
}

QString AppBundle::bundleIdentifier() const
{
    const QVariant value = info_.value(QStringLiteral("CFBundleIdentifier"));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
