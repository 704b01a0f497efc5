#include "platform/Places.h"

#include "platform/AppBundleInfo.h"
#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/PlatformLayout.h"
#include "platform/RegularFile.h"
#include "platform/SystemRoot.h"
#include "platform/Trash.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace Places {

namespace {

// What a place of the rules becomes in the desktop layout.
enum class Base {
    none,        // no place of the same meaning here
    home,        // below the home folder
    cache,       // below the XDG cache folder
    config,      // below the XDG config folder
    data,        // below the XDG data folder
    trash,       // the Trash
    userFolder,  // an XDG user folder: `target` is its key, `fallback` its default name
    system,      // `target` (absolute) under the system root
};

struct Rule {
    // The place as the rules name it. A trailing "*" matches any last
    // component that begins with the text before it.
    const char* place;
    Base base;
    const char* target = "";
    const char* fallback = "";
};

// The desktop layout's table, tried in order: the first rule that names the
// place or a folder above it decides. The more particular rules come first.
const Rule kDesktopRules[] = {
    // The browsers' caches and user data.
    {"~/Library/Caches/Google/Chrome", Base::cache, "google-chrome"},
    {"~/Library/Caches/Chromium", Base::cache, "chromium"},
    {"~/Library/Caches/Microsoft Edge", Base::cache, "microsoft-edge"},
    {"~/Library/Caches/BraveSoftware/Brave-Browser", Base::cache, "BraveSoftware/Brave-Browser"},
    {"~/Library/Caches/Firefox/Profiles", Base::cache, "mozilla/firefox"},
    {"~/Library/Caches/Arc", Base::none},
    {"~/Library/Application Support/Google/Chrome", Base::config, "google-chrome"},
    {"~/Library/Application Support/Chromium", Base::config, "chromium"},
    {"~/Library/Application Support/Microsoft Edge", Base::config, "microsoft-edge"},
    {"~/Library/Application Support/BraveSoftware/Brave-Browser", Base::config, "BraveSoftware/Brave-Browser"},
    {"~/Library/Application Support/Firefox/Profiles", Base::home, ".mozilla/firefox"},
    // Other applications' own cache folders, where their names differ here.
    {"~/Library/Caches/Yarn", Base::cache, "yarn"},
    {"~/Library/Caches/npm", Base::none},  // npm keeps its cache in ~/.npm here
    {"~/Library/Caches/com.electron.ollama", Base::none},
    {"~/Library/Caches/com.apple.*", Base::none},
    {"~/Library/Caches", Base::cache},
    // Application Support holds configuration and data alike, and the orphan
    // search would take every folder of it for an orphan: no counterpart.
    {"~/Library/Application Support", Base::none},
    {"~/Library/Preferences/com.apple.recentitems.plist", Base::data, "recently-used.xbel"},
    {"~/Library/LaunchAgents", Base::config, "autostart"},
    {"~/Library/pnpm", Base::data, "pnpm"},
    // Logs, preferences, containers, saved state, Mail, Safari, Xcode, …
    {"~/Library", Base::none},
    {"~/Applications", Base::none},
    {"~/.Trash", Base::trash},
    {"~/.cache", Base::cache},
    {"~/.config", Base::config},
    {"~/.local/share", Base::data},
    {"~/Desktop", Base::userFolder, "XDG_DESKTOP_DIR", "Desktop"},
    {"~/Documents", Base::userFolder, "XDG_DOCUMENTS_DIR", "Documents"},
    {"~/Downloads", Base::userFolder, "XDG_DOWNLOAD_DIR", "Downloads"},
    {"~/Music", Base::userFolder, "XDG_MUSIC_DIR", "Music"},
    {"~/Pictures", Base::userFolder, "XDG_PICTURES_DIR", "Pictures"},
    {"~/Movies", Base::userFolder, "XDG_VIDEOS_DIR", "Videos"},
    // The tools' own dot folders are the same here.
    {"~", Base::home},
    {"/tmp", Base::system, "/tmp"},
    {"/private/tmp", Base::system, "/tmp"},
    {"/var/tmp", Base::system, "/var/tmp"},
    {"/private/var/tmp", Base::system, "/var/tmp"},
    {"/Library/LaunchAgents", Base::system, "/etc/xdg/autostart"},
    // System caches and logs hold package state and live journals here;
    // launch daemons, receipts, bundles and the other users are not here.
    {"/Library", Base::none},
    {"/System", Base::none},
    {"/Applications", Base::none},
    {"/Users", Base::none},
    {"/Volumes", Base::none},
    {"/private", Base::none},
    {"/var/log", Base::none},
    {"/var/db", Base::none},
    {"/var/folders", Base::none},
    {"/opt/homebrew", Base::none},
    {"/usr/local/Homebrew", Base::none},
    {"/", Base::system},
};

// What follows `rule` in `place` ("" or "/…"), or none when the rule does not
// name the place or a folder above it.
std::optional<QStringView> remainder(QStringView place, QLatin1String rule)
{
    if (rule.endsWith(u'*')) {
        const QLatin1String stem = rule.chopped(1);
        if (!place.startsWith(stem))
            return std::nullopt;
        const qsizetype slash = place.indexOf(u'/', stem.size());
        return slash < 0 ? QStringView() : place.mid(slash);
    }
    if (rule == QLatin1String("/"))
        return place;  // every absolute place, whole
    if (!place.startsWith(rule))
        return std::nullopt;
    const QStringView rest = place.mid(rule.size());
    if (!rest.isEmpty() && !rest.startsWith(u'/'))
        return std::nullopt;
    return rest;
}

QString trimmedHome(const QString& home)
{
    QString path = home;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// `folder` followed by `rest` ("" or "/…"), without doubling the "/" of a root.
QString joined(const QString& folder, QStringView rest)
{
    if (rest.isEmpty())
        return folder;
    if (folder == QLatin1String("/"))
        return rest.toString();
    QString path = folder;
    path.append(rest);
    return path;
}

QString below(const QString& home, QStringView relative)
{
    return joined(trimmedHome(home), relative);
}

// Where a folder (standardized) stands against the home folder, as written
// and with links resolved.
enum class Standing {
    homeOrAbove,  // the home, "/" or a folder above the home
    inHome,
    elsewhere,
};

Standing standing(const QString& folder, const QString& home)
{
    const QString standardizedHome = Paths::standardize(trimmedHome(home));
    const QString resolvedHome = Paths::resolvingSymlinks(standardizedHome);
    const QString resolvedFolder = Paths::resolvingSymlinks(folder);
    for (const QString& form : {folder, resolvedFolder}) {
        if (Paths::isAtOrInside(standardizedHome, form) || Paths::isAtOrInside(resolvedHome, form))
            return Standing::homeOrAbove;
    }
    if (Paths::isInside(folder, standardizedHome) || Paths::isInside(resolvedFolder, resolvedHome))
        return Standing::inHome;
    return Standing::elsewhere;
}

// Whether a base folder outside the home is one its owner keeps: nothing is
// there yet, or it is a folder of the home's owner (of this process's user
// when the home cannot be read). A folder of the system ("/etc", "/usr") is
// no one's cache, configuration or data.
bool isHomeOwnersFolder(const QString& folder, const QString& home)
{
    struct stat st;
    if (::stat(Paths::encode(folder).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    struct stat homeStat;
    const uid_t owner = ::stat(Paths::encode(trimmedHome(home)).constData(), &homeStat) == 0 ? homeStat.st_uid
                                                                                              : ::geteuid();
    return S_ISDIR(st.st_mode) && st.st_uid == owner;
}

QString baseFolder(const char* variable, const QString& home, QStringView fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && value.startsWith(QLatin1Char('/'))) {
        const QString folder = Paths::standardize(value);
        switch (standing(folder, home)) {
        case Standing::homeOrAbove:
            break;
        case Standing::inHome:
            return folder;
        case Standing::elsewhere:
            if (isHomeOwnersFolder(folder, home))
                return folder;
            break;
        }
    }
    return Paths::standardize(below(home, fallback));
}

// The value of one line `KEY="…"` of user-dirs.dirs, when it is one that is
// taken (see userFolder); `key` receives the key.
std::optional<QString> userDirsValue(QStringView line, QString& key, const QString& home)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0)
        return std::nullopt;
    key = line.left(equals).toString();
    QStringView quoted = line.mid(equals + 1);
    if (quoted.size() < 2 || !quoted.startsWith(u'"') || !quoted.endsWith(u'"'))
        return std::nullopt;
    quoted = quoted.mid(1, quoted.size() - 2);
    // A NUL would end the folder where the system reads it.
    if (Paths::holdsNul(quoted))
        return std::nullopt;

    QString path;
    qsizetype i = 0;
    static const QLatin1String homeVariable("$HOME");
    if (quoted.startsWith(homeVariable) &&
        (quoted.size() == homeVariable.size() || quoted.at(homeVariable.size()) == u'/')) {
        path = trimmedHome(home);
        i = homeVariable.size();
    } else if (!quoted.startsWith(u'/')) {
        return std::nullopt;
    }
    for (; i < quoted.size(); ++i) {
        const QChar c = quoted.at(i);
        if (c == u'\\') {
            if (++i == quoted.size())
                return std::nullopt;
            path += quoted.at(i);
            continue;
        }
        // Anything a shell would expand or end the value at is not taken.
        if (c == u'"' || c == u'$' || c == u'`')
            return std::nullopt;
        path += c;
    }
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return Paths::standardize(path);
}

std::optional<QString> locateDesktop(const QString& place, const QString& home)
{
    for (const Rule& rule : kDesktopRules) {
        const std::optional<QStringView> rest = remainder(place, QLatin1String(rule.place));
        if (!rest)
            continue;
        switch (rule.base) {
        case Base::none:
            return std::nullopt;
        case Base::home: {
            QString relative = rule.target[0] ? QStringLiteral("/") + QLatin1String(rule.target) : QString();
            relative.append(*rest);
            return below(home, relative);
        }
        case Base::cache:
        case Base::config:
        case Base::data: {
            const QString base = rule.base == Base::cache    ? cacheHome(home)
                                 : rule.base == Base::config ? configHome(home)
                                                             : dataHome(home);
            const QString folder =
                rule.target[0] ? joined(base, QString(QStringLiteral("/") + QLatin1String(rule.target))) : base;
            return joined(folder, *rest);
        }
        case Base::trash:
            return joined(Trash::homeTrashFolder(trimmedHome(home)), *rest);
        case Base::userFolder: {
            const std::optional<QString> folder =
                userFolder(QLatin1String(rule.target), QLatin1String(rule.fallback), home);
            if (!folder)
                return std::nullopt;
            return joined(*folder, *rest);
        }
        case Base::system:
            return SystemRoot::resolve(rule.target[0] ? joined(QLatin1String(rule.target), *rest) : place);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> locate(const QString& place, const QString& home)
{
    const bool inHome = place == QLatin1String("~") || place.startsWith(QLatin1String("~/"));
    if (!inHome && !place.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (PlatformLayout::isDesktop())
        return locateDesktop(place, home);
    if (inHome)
        return below(home, QStringView(place).mid(1));
    return SystemRoot::resolve(place);
}

std::optional<QString> locate(const QString& place)
{
    return locate(place, Home::path());
}

QStringList locateAll(const QStringList& places, const QString& home)
{
    QStringList located;
    for (const QString& place : places) {
        if (std::optional<QString> path = locate(place, home))
            located.append(std::move(*path));
    }
    return located;
}

QString cacheHome(const QString& home)
{
    return baseFolder("XDG_CACHE_HOME", home, u"/.cache");
}

QString configHome(const QString& home)
{
    return baseFolder("XDG_CONFIG_HOME", home, u"/.config");
}

QString dataHome(const QString& home)
{
    return baseFolder("XDG_DATA_HOME", home, u"/.local/share");
}

QString stateHome(const QString& home)
{
    return baseFolder("XDG_STATE_HOME", home, u"/.local/state");
}

std::optional<QString> userFolder(const QString& key, const QString& fallbackName, const QString& home)
{
    std::optional<QString> folder;
    const RegularFile::Contents file =
        RegularFile::read(configHome(home) + QStringLiteral("/user-dirs.dirs"), 64 * 1024, RegularFile::Cap::wholeFile);
    if (file.bytes) {
        const QString text = QString::fromUtf8(*file.bytes);
        for (QStringView line : QStringView(text).split(u'\n')) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            QString lineKey;
            const std::optional<QString> value = userDirsValue(line, lineKey, home);
            if (value && lineKey == key)
                folder = value;  // a later line wins, as when the file is read by a shell
        }
    }
    if (!folder)
        folder = Paths::standardize(below(home, QString(QLatin1Char('/') + fallbackName)));
    // A user folder set to the home folder is switched off; one above the
    // home would take in the whole home and more.
    if (standing(*folder, home) == Standing::homeOrAbove)
        return std::nullopt;
    return folder;
}

QStringList ownCacheFolders(const QString& home)
{
    QStringList folders;
    const auto add = [&folders](const QString& folder) {
        if (!folders.contains(folder))
            folders.append(folder);
    };
    for (const QString& base : {locate(QStringLiteral("~/.cache"), home).value_or(QString()),
                                Paths::standardize(below(home, u"/.cache"))}) {
        if (base.isEmpty())
            continue;
        // The program's own folder (the private temporary folder's fallback
        // among them) and the one Qt names after the application.
        add(base + QStringLiteral("/sorvane"));
        add(base + QStringLiteral("/" SORVANE_BUNDLE_NAME));
    }
    return folders;
}

QStringList autostartFolders(const QString& home)
{
    QStringList folders;
    if (!PlatformLayout::isDesktop())
        return folders;
    const auto add = [&folders](const QString& folder) {
        if (!folders.contains(folder))
            folders.append(folder);
    };
    add(configHome(home) + QStringLiteral("/autostart"));
    bool any = false;
    for (const QString& base : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!base.startsWith(QLatin1Char('/')))
            continue;  // a relative entry is ignored, as for the base folders
        any = true;
        add(Paths::standardize(base + QStringLiteral("/autostart")));
    }
    if (!any)
        add(Paths::standardize(SystemRoot::resolve(QStringLiteral("/etc/xdg/autostart"))));
    return folders;
}

QStringList thumbnailCacheFolders(const QString& home)
{
    QStringList folders{cacheHome(home) + QStringLiteral("/thumbnails")};
    const QString old = Paths::standardize(below(home, u"/.thumbnails"));
    if (!folders.contains(old))
        folders.append(old);
    return folders;
}

QStringList historyFiles(const QString& home)
{
    QStringList places{QStringLiteral("~/.zsh_history"), QStringLiteral("~/.bash_history")};
    if (PlatformLayout::isDesktop())
        places += {QStringLiteral("~/.local/share/fish/fish_history"), QStringLiteral("~/.python_history"),
                   QStringLiteral("~/.lesshst")};
    return locateAll(places, home);
}

}  // namespace Places
