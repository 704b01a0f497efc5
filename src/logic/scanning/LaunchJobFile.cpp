#include "logic/scanning/LaunchJobFile.h"

#include "platform/DesktopEntryFile.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/PropertyList.h"

#include <QStringList>
#include <QVariantMap>

namespace {

std::optional<QString> textValue(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The value when it is a list of texts only.
std::optional<QStringList> textList(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

LaunchJobFile propertyListJob(const QString& path, const QString& fileName)
{
    // The property-list reader refuses what is too large: such a file is
    // known by its name like an undecodable one.
    const QVariantMap dictionary = PropertyList::readDictionary(path).value_or(QVariantMap());
    LaunchJobFile job;
    job.label = textValue(dictionary, QStringLiteral("Label")).value_or(Paths::withoutExtension(fileName));
    const std::optional<QString> program = textValue(dictionary, QStringLiteral("Program"));
    const std::optional<QStringList> arguments = textList(dictionary, QStringLiteral("ProgramArguments"));
    job.program = program;
    if (!job.program && arguments && !arguments->isEmpty())
        job.program = arguments->first();
    QStringList command;
    if (program)
        command.append(*program);
    if (arguments)
        command += *arguments;
    job.commandLine = command.join(QLatin1Char(' '));
    const QVariant disabled = dictionary.value(QStringLiteral("Disabled"));
    job.disabled = disabled.typeId() == QMetaType::Bool && disabled.toBool();
    return job;
}

LaunchJobFile autostartJob(const QString& path, const QString& fileName)
{
    const QHash<QString, QString> keys = DesktopEntryFile::read(path).value_or(QHash<QString, QString>());
    LaunchJobFile job;
    job.label = Paths::withoutExtension(fileName);
    if (const auto name = keys.constFind(QStringLiteral("Name")); name != keys.constEnd() && !name->isEmpty())
        job.displayName = *name;
    const QStringList arguments = DesktopEntryFile::execArguments(keys.value(QStringLiteral("Exec")));
    if (!arguments.isEmpty())
        job.program = arguments.first();
    job.commandLine = arguments.join(QLatin1Char(' '));
    job.disabled = keys.value(QStringLiteral("Hidden")) == QLatin1String("true");
    return job;
}

}  // namespace

QString LaunchJobFile::extension()
{
    return PlatformLayout::isDesktop() ? QStringLiteral("desktop") : QStringLiteral("plist");
}

bool LaunchJobFile::isJobFileName(const QString& fileName)
{
    return fileName.endsWith(QLatin1Char('.') + extension(), Qt::CaseInsensitive);
}

LaunchJobFile LaunchJobFile::read(const QString& path, const QString& fileName)
{
    return PlatformLayout::isDesktop() ? autostartJob(path, fileName) : propertyListJob(path, fileName);
}
