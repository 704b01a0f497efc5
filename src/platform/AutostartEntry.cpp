/*
 * Manages one desktop-entry file that makes a session start the program at login. `enable` writes
 * that file whole, `disable` unlinks it, and `status` reads it back; no state is cached between
 * calls, so each answer reflects the disk at that moment. All three find the file through
 * `filePath`, which joins the config folder with a name taken from the bundle identifier. The text
 * helpers build the contents in layers: quote each argument, join them, then escape the result as
 * a string value.
 */
#include "platform/AutostartEntry.h"

#include "platform/AppBundle.h"
#include "platform/DesktopEntryFile.h"
#include "platform/FileError.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/Places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The characters after which an argument must be quoted.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

QString quotedArgument(const QString& argument)
{
    // An empty argument needs quotes too: unquoted, it would vanish when the arguments are joined
    // with spaces.
    const bool needsQuotes = argument.isEmpty() || std::any_of(argument.begin(), argument.end(), isReserved);
    QString text;
    if (!needsQuotes) {
        text = argument;
    } else {
        text = QStringLiteral("\"");
        for (QChar c : argument) {
            // These four keep a special meaning inside double quotes, so each gets a backslash;
            // the other reserved characters need only the quotes.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                text += QLatin1Char('\\');
            text += c;
        }
        text += QLatin1Char('"');
    }
    // "%" starts a field code in an Exec value, quoted or not, so a literal one is doubled: 50%
    // becomes 50%%.
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return text;
}

QString bundleName()
{
    const QString name = AppBundle::main().infoValue(QStringLiteral("CFBundleName")).toString();
    return name.isEmpty() ? QStringLiteral("Sorvane") : name;
}

QString entryFileName()
{
    const QString identifier = AppBundle::main().bundleIdentifier();
    return (identifier.isEmpty() ? QStringLiteral("com.sorvane.app") : identifier) + QStringLiteral(".desktop");
}

}  // namespace

AutostartEntry::AutostartEntry() : AutostartEntry(Options{}) {}

AutostartEntry::AutostartEntry(Options options) : options_(std::move(options)) {}

QString AutostartEntry::configFolder()
{
    return Places::configHome(Home::path());
}

QString AutostartEntry::filePath() const
{
    const QString folder = options_.configFolder.isEmpty() ? configFolder() : options_.configFolder;
    return folder + QStringLiteral("/autostart/") + entryFileName();
}

QString AutostartEntry::execValue(const QStringList& command)
{
    QStringList arguments;
    for (const QString& argument : command)
        arguments.append(quotedArgument(argument));
    // This second escaping is undone first by the reader. A backslash in an argument is doubled by
    // the quoting and doubled again here, so one ends up as four in the file.
    return DesktopEntryFile::stringValue(arguments.join(QLatin1Char(' ')));
}

QByteArray AutostartEntry::desktopEntry(const QString& executable, const QString& name)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + DesktopEntryFile::stringValue(name) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + execValue({executable}) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool AutostartEntry::isSwitchedOn(const DesktopEntryFile& entry)
{
    const QString group = DesktopEntryFile::desktopEntryGroup();
    const QString enabledKey = QStringLiteral("X-GNOME-Autostart-enabled");
    if (entry.hasKey(group, enabledKey) && entry.boolean(group, enabledKey) != true)
        return false;
    return entry.boolean(group, QStringLiteral("Hidden")) != true;
}

QList<DesktopEntryFile::Assignment> AutostartEntry::switchValues(bool on)
{
    const QString yes = QStringLiteral("true");
    const QString no = QStringLiteral("false");
    // `isSwitchedOn` needs both keys to agree, so both are set; changing one alone could leave an
    // entry off through the other.
    return {{QStringLiteral("Hidden"), on ? no : yes}, {QStringLiteral("X-GNOME-Autostart-enabled"), on ? yes : no}};
}

AutostartEntry::Status AutostartEntry::status() const
{
    // The session reads the entry, so a file it would skip is no login item.
    const std::optional<DesktopEntryFile> entry = DesktopEntryFile::read(filePath());
    // The group is checked separately because `isSwitchedOn` objects only to keys that are
    // present, and a file without the group has neither.
    const bool on = entry && entry->hasGroup(DesktopEntryFile::desktopEntryGroup()) && isSwitchedOn(*entry);
    return on ? Status::enabled : Status::notRegistered;
}

// Replaces whatever entry is there instead of editing it, so one that was switched off comes back
// on and extra keys in it are lost.
std::optional<QString> AutostartEntry::enable()
{
    const QString executable =
        options_.executable.isEmpty() ? QCoreApplication::applicationFilePath() : options_.executable;
    if (executable.isEmpty())
        return QStringLiteral("The program's own file is unknown.");
    const QString path = filePath();
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create the folder %1.").arg(folder);
    // The text goes to a temporary file that takes the entry's place only at `commit`, so a
    // failure leaves an existing entry intact. A failed write also makes `commit` fail, which is
    // why the result of `write` is not tested.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(desktopEntry(executable, options_.name.isEmpty() ? bundleName() : options_.name));
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> AutostartEntry::disable()
{
    // Only the entry file (or a link standing for it) is ever unlinked: a
    // folder or anything else at its name is not ours to remove and stays.
    // unlink() itself never removes a folder, so one put there after the
    // look below is left alone too.
    const QString path = filePath();
    const QByteArray encoded = Paths::encode(path);
    struct stat info {};
    // lstat looks at a link itself, so a dangling link is still found and removed.
    if (::lstat(encoded.constData(), &info) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return FileError::fromErrno(errno, FileError::Operation::remove, path).description;
    }
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        return QStringLiteral("%1 is not a file; it was left in place.").arg(path);
    // ENOENT here means the file went away after the look above, which is the wanted outcome.
    if (::unlink(encoded.constData()) != 0 && errno != ENOENT)
        return FileError::fromErrno(errno, FileError::Operation::remove, path).description;
    return std::nullopt;
}
