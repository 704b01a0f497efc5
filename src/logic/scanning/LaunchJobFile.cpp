/*
 * Reads login jobs of two formats into one structure and lists the autostart entries that take
 * effect. read picks the parser by the platform layout, and both parsers return a job even when
 * the file cannot be decoded, falling back to its file name. autostartFiles works from folder
 * listings and names only; it opens no entry, so its results still have to go through read for
 * their contents.
 */
#include "logic/scanning/LaunchJobFile.h"

#include "platform/AutostartEntry.h"
#include "platform/DesktopEntryFile.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"
#include "platform/Paths.h"
#include "platform/Places.h"
#include "platform/PlatformLayout.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <cerrno>

namespace {

// The type is checked first because QVariant would convert a number to text; a number thus counts
// as absent.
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
    // One element of another type voids the whole list, so a command line is not put together with
    // a gap in it.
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
    // For an undecodable file the dictionary is empty and each lookup takes its default: the label
    // from the file name, no program, an empty command line, and not disabled.
    LaunchJobFile job;
    job.label = textValue(dictionary, QStringLiteral("Label")).value_or(Paths::withoutExtension(fileName));
    const std::optional<QString> program = textValue(dictionary, QStringLiteral("Program"));
    const std::optional<QStringList> arguments = textList(dictionary, QStringLiteral("ProgramArguments"));
    job.program = program;
    if (!job.program && arguments && !arguments->isEmpty())
        job.program = arguments->first();
    // With both keys present the program shows twice: "Program" as "/usr/bin/a" and
    // "ProgramArguments" as "a", "-x" give "/usr/bin/a a -x". `arguments` stays empty for property
    // lists.
    QStringList command;
    if (program)
        command.append(*program);
    if (arguments)
        command += *arguments;
    job.commandLine = command.join(QLatin1Char(' '));
    const QVariant disabled = dictionary.value(QStringLiteral("Disabled"));
    // Only a true boolean switches the job off; the text "true" or the number 1 does not.
    job.disabled = disabled.typeId() == QMetaType::Bool && disabled.toBool();
    return job;
}

LaunchJobFile autostartJob(const QString& path, const QString& fileName)
{
    LaunchJobFile job;
    job.label = Paths::withoutExtension(fileName);
    const QString group = DesktopEntryFile::desktopEntryGroup();
    const QStringList locales = DesktopEntryFile::localeNames();
    // What the entry would run; a command line that cannot be split runs
    // nothing, and its text is still what the rules look at.
    const auto takeCommand = [&](const DesktopEntryFile& entry) {
        if (const std::optional<QStringList> arguments = entry.execArguments(path, locales)) {
            // Exec "tool --tray" gives the program "tool" and the argument "--tray". first() needs
            // a successful split to hold at least one argument. The joined text loses the bounds
            // of arguments that contain spaces, so exact matching needs `program` and `arguments`.
            job.program = arguments->first();
            job.arguments = arguments->mid(1);
            job.commandLine = arguments->join(QLatin1Char(' '));
        } else {
            job.commandLine = entry.string(group, QStringLiteral("Exec")).value_or(QString());
        }
    };
    // Read as the session reads it: a file it refuses is known by its name
    // and counts as on. Launchers that skip the lines the session refuses
    // would still start it, so its command is what they would run.
    const std::optional<DesktopEntryFile> entry = DesktopEntryFile::read(path);
    if (!entry) {
        // Only the command is taken from this second, more lenient reading; the display name and
        // the switched-off state keep their defaults.
        const auto skipping = DesktopEntryFile::read(path, DesktopEntryFile::RefusedLine::isSkipped);
        if (skipping && skipping->hasGroup(group))
            takeCommand(*skipping);
        return job;
    }
    if (!entry->hasGroup(group))
        return job;
    // An empty name leaves `displayName` absent, so callers can tell that the entry offers none.
    if (const std::optional<QString> name = entry->localeString(group, QStringLiteral("Name"), locales);
        name && !name->isEmpty())
        job.displayName = *name;
    takeCommand(*entry);
    job.disabled = !AutostartEntry::isSwitchedOn(*entry);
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

// Entries are compared by exact file name, so "A.desktop" does not hide "a.desktop", although the
// extension is accepted in any case.
QList<LaunchJobFile::AutostartFile> LaunchJobFile::autostartFiles(
    FileOperations& files, const QString& home,
    const std::function<void(const QString& folder, const FileError& failure)>& unreadable)
{
    QList<AutostartFile> found;
    QSet<QString> shadowing;
    const QStringList folders = Places::autostartFolders(home);
    for (int index = 0; index < folders.size(); ++index) {
        const QString& folder = folders[index];
        QStringList names;
        if (const std::optional<FileError> failure = files.contentsOfDirectory(folder, names)) {
            // The callback is optional, and calling an empty std::function would throw.
            if (failure->posixErrno != ENOENT && unreadable)
                unreadable(folder, *failure);
            continue;
        }
        // Names are gathered here and join `shadowing` once the folder is done, so they hide
        // entries of later folders only. With "x.desktop" in folders 0 and 1, just the one of
        // index 0 is returned.
        QSet<QString> listed;
        for (const QString& name : names) {
            if (!isJobFileName(name) || shadowing.contains(name))
                continue;
            listed.insert(name);
            // The index counts skipped folders too: when folder 0 is missing, entries of the next
            // one still carry 1.
            found.append({folder + QLatin1Char('/') + name, name, index});
        }
        shadowing += listed;
    }
    return found;
}
