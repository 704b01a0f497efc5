/*
 * Gathers the jobs that start by themselves and returns them as one sorted list. scanStartupItems
 * picks a single source: autostart entries on a desktop layout, property lists in the startup
 * directories otherwise. Both scans pass over what is not a regular file and add a failed
 * inspection to the caller's issues, so a bad file costs its own entry and not the scan. Property
 * lists go through parseLaunchItem, which works on bytes already read and returns an item or a
 * failure. The helpers before it check each value's type and treat a wrong one like a missing key.
 */
#include "services/PerformanceInspector/PerformanceInspector.h"

#include "models/Localizable.h"
#include "logic/scanning/LaunchJobFile.h"
#include "models/NameOrder.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

namespace {

// The format is translated first and the value put in afterwards, so the format must be the exact
// translation key and the value itself is never looked up.
QString withPlaceholder(const char* format, const QString& value)
{
    return Localizable::tr(format).replace(QStringLiteral("%@"), value);
}

// The text, trimmed; none for anything else or a blank text.
std::optional<QString> nonEmptyString(const QVariant& value)
{
    // The type is checked first because QVariant would otherwise convert: the number 5 would pass
    // as the text "5".
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The array's non-blank texts, trimmed, in order; empty for anything else.
QStringList stringArray(const QVariant& value)
{
    QStringList texts;
    // A lone text is not taken as an array of one; it gives an empty list.
    if (value.typeId() != QMetaType::QVariantList)
        return texts;
    // Dropped elements leave no gap: ["a", 5, " b "] becomes ["a", "b"], so positions can differ
    // from those in the file.
    for (const QVariant& element : value.toList())
        if (const std::optional<QString> text = nonEmptyString(element))
            texts.append(*text);
    return texts;
}

// A Boolean, or a number's truth (non-zero); none for texts and the rest.
std::optional<bool> boolean(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong() != 0;
    if (value.typeId() == QMetaType::Double)
        return value.toDouble() != 0;
    return std::nullopt;
}

// False for a missing key and for a value that is no Boolean or number, so the text "true" does
// not count.
bool isTrue(const QVariantMap& plist, const char* key)
{
    const auto found = plist.constFind(QLatin1String(key));
    return found != plist.constEnd() && boolean(*found).value_or(false);
}

// A missing key gives an invalid QVariant, which fails the type checks of the helpers above;
// callers need not test for the key first.
QVariant valueOf(const QVariantMap& plist, const char* key)
{
    return plist.value(QLatin1String(key));
}

// The interval of "StartInterval": a number (a Boolean counts as 0 or 1)
// truncated toward zero.
std::optional<qint64> interval(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double) {
        const double real = value.toDouble();
        // Converting a double outside the range of qint64 is undefined. The bound lies just under
        // the largest qint64, about 9.22e18, and NaN and the infinities are refused with it.
        if (!std::isfinite(real) || std::fabs(real) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(real));
    }
    return std::nullopt;
}

// The triggers are independent and several may apply; they are listed in the fixed order of the
// checks here, whatever the order in the file. The list is empty when none applies.
QStringList triggersOf(const QVariantMap& plist)
{
    QStringList triggers;
    if (isTrue(plist, "RunAtLoad"))
        triggers.append(Localizable::tr("At login"));
    const QVariant keepAlive = valueOf(plist, "KeepAlive");
    // KeepAlive is either a plain truth value or a dictionary of conditions. The conditions are
    // not evaluated, only their presence counts, and an empty dictionary adds nothing.
    if (boolean(keepAlive).value_or(false))
        triggers.append(Localizable::tr("Keep alive"));
    else if (keepAlive.typeId() == QMetaType::QVariantMap && !keepAlive.toMap().isEmpty())
        triggers.append(Localizable::tr("Conditional keep alive"));
    // Zero and negative intervals give no trigger. The test comes after truncation: 300.7 reads
    // "Every 300 seconds", while 0.9 becomes 0 and is left out.
    if (const std::optional<qint64> seconds = interval(valueOf(plist, "StartInterval")); seconds && *seconds > 0)
        triggers.append(Localizable::tr("Every %lld seconds").replace(QStringLiteral("%lld"), QString::number(*seconds)));
    // The key alone is enough; its value is not looked at, whatever its type.
    if (plist.contains(QStringLiteral("StartCalendarInterval")))
        triggers.append(Localizable::tr("Scheduled"));
    // The array must hold at least one non-blank text; [" "] is trimmed away and adds no trigger.
    if (!stringArray(valueOf(plist, "WatchPaths")).isEmpty())
        triggers.append(Localizable::tr("Watches paths"));
    if (!stringArray(valueOf(plist, "QueueDirectories")).isEmpty())
        triggers.append(Localizable::tr("Watches folders"));
    if (isTrue(plist, "NetworkState"))
        triggers.append(Localizable::tr("Network state"));
    return triggers;
}

}  // namespace

// Fails only when the data cannot be parsed or its root is no dictionary; missing or mistyped keys
// just leave their fields empty. The source path is not opened here: it is stored in the item and
// serves as the label's fallback.
PerformanceInspector::LaunchItemOutcome PerformanceInspector::parseLaunchItem(const QByteArray& data,
                                                                            const QString& sourcePath,
                                                                            PerformanceStartupDomain domain)
{
    const std::optional<QVariant> parsed = PropertyList::parse(data);
    if (!parsed)
        return LaunchItemFailure{Localizable::tr("The file is not a readable property list.")};
    if (parsed->typeId() != QMetaType::QVariantMap)
        return LaunchItemFailure{PerformanceInspectorError::invalidPropertyList().description()};
    const QVariantMap plist = parsed->toMap();

    PerformanceStartupItem item;
    // The bundle variants of both keys are consulted only when the plain key yields nothing
    // usable, which includes a wrong type or blank texts.
    item.arguments = stringArray(valueOf(plist, "ProgramArguments"));
    if (item.arguments.isEmpty())
        item.arguments = stringArray(valueOf(plist, "BundleProgramArguments"));
    item.program = nonEmptyString(valueOf(plist, "Program"));
    if (!item.program)
        item.program = nonEmptyString(valueOf(plist, "BundleProgram"));
    // This has to come before the removal below, which then takes the borrowed program out of the
    // arguments: ["/bin/sh", "-c", "x"] without a Program gives the program "/bin/sh" and the
    // arguments ["-c", "x"]. With Program "/bin/sh" and a first argument "sh" the texts differ, so
    // all arguments stay.
    if (!item.program && !item.arguments.isEmpty())
        item.program = item.arguments.first();
    if (!item.arguments.isEmpty() && item.program && item.arguments.first() == *item.program)
        item.arguments.removeFirst();
    item.label = nonEmptyString(valueOf(plist, "Label"))
                     .value_or(Paths::withoutExtension(Paths::lastComponent(sourcePath)));
    item.triggers = triggersOf(plist);
    item.isDisabled = isTrue(plist, "Disabled");
    item.domain = domain;
    item.sourcePath = sourcePath;
    return item;
}

// Has no failure result, unlike parseLaunchItem: the item is built from whatever the read returns.
// The display name is preferred to the job's label.
PerformanceStartupItem PerformanceInspector::autostartItem(const QString& path, const QString& fileName,
                                                          PerformanceStartupDomain domain)
{
    const LaunchJobFile job = LaunchJobFile::read(path, fileName);
    PerformanceStartupItem item;
    item.label = job.displayName.value_or(job.label);
    item.program = job.program;
    item.arguments = job.arguments;
    item.sourcePath = path;
    item.domain = domain;
    item.isDisabled = job.disabled;
    // The session starts every entry it reads when the user logs in.
    item.triggers = {Localizable::tr("At login")};
    return item;
}

QList<PerformanceStartupItem> PerformanceInspector::scanAutostartEntries(
    QList<PerformanceInspectionIssue>& issues) const
{
    QList<PerformanceStartupItem> items;
    const QString home = options_.homeDirectory.isEmpty() ? Home::path() : options_.homeDirectory;
    // Holds a reference to the caller's list, so it must not be kept beyond this scan.
    const auto unreadable = [&issues](const QString& folder, const FileError& failure) {
        issues.append({withPlaceholder("Could not read %@", folder), failure.description});
    };
    for (const LaunchJobFile::AutostartFile& file : LaunchJobFile::autostartFiles(files(), home, unreadable)) {
        // Only a regular file is read; a link or anything else is passed over.
        struct stat status {};
        if (::lstat(QFile::encodeName(file.path).constData(), &status) != 0) {
            issues.append({withPlaceholder("Could not inspect %@", file.fileName),
                           QString::fromLocal8Bit(std::strerror(errno))});
            continue;
        }
        if (!S_ISREG(status.st_mode))
            continue;
        // Folder index 0 marks the user's own entries; an entry with any other index, say 2,
        // counts as a system one.
        items.append(autostartItem(file.path, file.fileName,
                                   file.folderIndex == 0 ? PerformanceStartupDomain::userAgent
                                                         : PerformanceStartupDomain::systemAgent));
    }
    return items;
}

QList<PerformanceStartupItem> PerformanceInspector::scanLaunchJobs(QList<PerformanceInspectionIssue>& issues) const
{
    QList<PerformanceStartupItem> items;
    for (const auto& [folder, domain] : startupDirectories()) {
        // A startup folder that does not exist is normal and adds no issue; one that exists but
        // cannot be listed does.
        if (!QFileInfo::exists(folder))
            continue;
        QStringList names;
        if (const std::optional<FileError> failure = files().contentsOfDirectory(folder, names)) {
            issues.append({withPlaceholder("Could not read %@", folder), failure->description});
            continue;
        }
        for (const QString& name : names) {
            // The extension is compared in lower case, so "A.PLIST" is taken. Hidden names and
            // other extensions are skipped without an issue.
            if (name.startsWith(u'.') || Paths::extension(name).toLower() != QLatin1String("plist"))
                continue;
            const QString path = Paths::appendingComponent(folder, name);
            const auto inspectFailed = [&](const QString& detail) {
                issues.append({withPlaceholder("Could not inspect %@", name), detail});
            };
            struct stat status {};
            if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
                // The error text is made before the lambda's body runs, so nothing done there can
                // change errno first.
                inspectFailed(QString::fromLocal8Bit(std::strerror(errno)));
                continue;
            }
            // lstat describes a link itself and not its target, so a link to a property list is
            // skipped too.
            if (!S_ISREG(status.st_mode))
                continue;
            QByteArray data;
            // Asks for one byte more than the limit, so that a file over the limit arrives longer
            // than allowed and is not cut to a length that looks complete. The read stays bounded
            // however large the file is.
            if (const std::optional<FileError> failure =
                    files().readFirstBytes(path, PropertyList::maxFileSize + 1, data)) {
                inspectFailed(failure->description);
                continue;
            }
            const LaunchItemOutcome outcome = parseLaunchItem(data, path, domain);
            if (const auto* failure = std::get_if<LaunchItemFailure>(&outcome))
                inspectFailed(failure->description);
            else
                items.append(std::get<PerformanceStartupItem>(outcome));
        }
    }
    return items;
}

QList<PerformanceStartupItem> PerformanceInspector::scanStartupItems(QList<PerformanceInspectionIssue>& issues) const
{
    QList<PerformanceStartupItem> items =
        PlatformLayout::isDesktop() ? scanAutostartEntries(issues) : scanLaunchJobs(issues);
    // Groups by domain in the order of the enum's values, then by name. The sort is stable, so
    // items with equal labels in one domain keep the order in which they were scanned.
    std::stable_sort(items.begin(), items.end(), [](const PerformanceStartupItem& a, const PerformanceStartupItem& b) {
        if (a.domain != b.domain)
            return a.domain < b.domain;
        return NameOrder::compare(a.label, b.label) < 0;
    });
    return items;
}
