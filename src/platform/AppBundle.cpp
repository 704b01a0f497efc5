/*
 * Reads the metadata of an application bundle folder and offers it with localized values laid over
 * the plain ones. open() loads Contents/Info.plist, picks one ".lproj" folder by the user's
 * languages and then reads its InfoPlist.strings; the plain values come first because they name
 * the development region used as the last choice. main() describes the running program instead,
 * from build-time constants and the folder of its executable. Both end in the same constructor,
 * after which lookups work on the stored maps without touching the disk.
 */
#include "platform/AppBundle.h"

#include "platform/AppBundleInfo.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString executableFolder()
{
    QByteArray buffer(4096, '\0');
    // readlink() adds no terminating zero, so the returned length has to cut the buffer; zero or
    // an error gives an empty folder.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), size_t(buffer.size()));
    if (length <= 0)
        return QString();
    buffer.truncate(length);
    return QFileInfo(QString::fromUtf8(buffer)).absolutePath();
}

// A localization name in the form preferences use: "_" read as "-", lower
// case, and the old English language names as codes.
QString normalizedLanguage(const QString& name)
{
    // The keys are lower case because the lookup uses the lowered name: "English" becomes "en",
    // while "zh_CN" is not listed and comes back as "zh-cn".
    static const QHash<QString, QString> legacy{
        {QStringLiteral("english"), QStringLiteral("en")},  {QStringLiteral("french"), QStringLiteral("fr")},
        {QStringLiteral("german"), QStringLiteral("de")},   {QStringLiteral("japanese"), QStringLiteral("ja")},
        {QStringLiteral("spanish"), QStringLiteral("es")},  {QStringLiteral("italian"), QStringLiteral("it")},
        {QStringLiteral("dutch"), QStringLiteral("nl")},
    };
    const QString lowered = name.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    return legacy.value(lowered, lowered);
}

QString languagePart(const QString& normalized)
{
    // The part before the first "-": "pt-br" gives "pt", and "pt" stays as it is.
    return normalized.section(QLatin1Char('-'), 0, 0);
}

// The ".lproj" folder (its name without the extension) that serves
// `preferredLanguages`, else the development region; empty when none does.
QString preferredLocalization(const QString& resources, const QStringList& preferredLanguages,
                              const QString& developmentRegion)
{
    QStringList localizations;
    const QStringList folders = QDir(resources).entryList({QStringLiteral("*.lproj")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        // Cuts the six characters of ".lproj"; "Base" is left out below because it names no
        // language.
        const QString name = folder.chopped(6);
        if (!name.isEmpty() && name.compare(QLatin1String("Base"), Qt::CaseInsensitive) != 0)
            localizations.append(name);
    }
    // Compares normalized names but returns the folder's own spelling, which open() needs to build
    // the path. With byLanguagePart, a wanted "de-at" also accepts a "de" folder, but a wanted
    // "de" does not accept "de-at".
    auto find = [&](const QString& wanted, bool byLanguagePart) {
        for (const QString& name : localizations) {
            const QString normalized = normalizedLanguage(name);
            if (normalized == wanted || (byLanguagePart && normalized == languagePart(wanted)))
                return name;
        }
        return QString();
    };
    for (const QString& language : preferredLanguages) {
        const QString wanted = normalizedLanguage(language);
        if (wanted.isEmpty())
            continue;
        // Both attempts are made for one language before the next is tried, so the user's order
        // wins over an exact match: with "fr-CA", "en" preferred and folders "fr" and "en", the
        // answer is "fr".
        QString found = find(wanted, false);
        if (found.isEmpty())
            found = find(wanted, true);
        if (!found.isEmpty())
            return found;
    }
    if (!developmentRegion.isEmpty())
        return find(normalizedLanguage(developmentRegion), true);
    return QString();
}

}  // namespace

// Fails just when the path is empty or not a directory. A missing or unreadable Info.plist, or one
// that is not a dictionary, leaves the info map empty and the bundle still opens.
std::optional<AppBundle> AppBundle::open(const QString& path, const QStringList& preferredLanguages)
{
    if (path.isEmpty() || !Paths::isDirectory(path))
        return std::nullopt;
    const QString contents = path + QStringLiteral("/Contents");
    QVariantMap info;
    if (const auto list = PropertyList::readFile(contents + QStringLiteral("/Info.plist"));
        list && list->typeId() == QMetaType::QVariantMap)
        info = list->toMap();

    QVariantMap localized;
    const QString resources = contents + QStringLiteral("/Resources");
    // A region of another type than string counts as absent, which leaves the preferred languages
    // as the sole way to find a localization.
    const QVariant region = info.value(QStringLiteral("CFBundleDevelopmentRegion"));
    const QString localization = preferredLocalization(
        resources, preferredLanguages, region.typeId() == QMetaType::QString ? region.toString() : QString());
    if (!localization.isEmpty()) {
        if (const auto strings = PropertyList::readStringsFile(resources + QLatin1Char('/') + localization +
                                                               QStringLiteral(".lproj/InfoPlist.strings")))
            localized = *strings;
    }
    return AppBundle(std::move(info), path, std::move(localized));
}

const AppBundle& AppBundle::main()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. No localized map is given, so localizedInfoValue() falls through to these four
    // values.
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

AppBundle::AppBundle(QVariantMap info, QString bundlePath, QVariantMap localizedInfo)
    : info_(std::move(info)), bundlePath_(std::move(bundlePath)), localizedInfo_(std::move(localizedInfo))
{
}

QVariant AppBundle::localizedInfoValue(const QString& key) const
{
    // A localized entry wins whenever the key exists, even if its value is empty; a key found in
    // neither map gives an invalid QVariant.
    const auto found = localizedInfo_.constFind(key);
    return found != localizedInfo_.constEnd() ? *found : info_.value(key);
}

QString AppBundle::bundleIdentifier() const
{
    // Read from the plain info, not the localized one, so the identifier does not vary with the
    // language; a missing or non-string value gives a null string.
    const QVariant value = info_.value(QStringLiteral("CFBundleIdentifier"));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
