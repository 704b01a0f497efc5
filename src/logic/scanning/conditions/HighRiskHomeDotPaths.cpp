#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"

#include "logic/scanning/Locations.h"
#include "platform/Paths.h"

namespace {

// The process-wide home path as a prefix: "/" itself becomes "", so that the
// entries of a root home read "/.ssh" rather than "//.ssh".
QString processHome()
{
    const QString& home = Locations::home();
    return home == QLatin1String("/") ? QString() : home;
}

}  // namespace

const QStringList& highRiskHomeDotPaths()
{
    static const QStringList paths = [] {
        static const char* const suffixes[] = {
            "/.claude", "/.ssh", "/.aws", "/.gnupg", "/.gpg", "/.kube",
            "/.docker", "/.config", "/.git", "/.gitconfig", "/.git-credentials", "/.netrc",
            "/.npmrc", "/.yarnrc", "/.pnpmrc", "/.pip", "/.pypirc", "/.rbenv",
            "/.pyenv", "/.nvm", "/.cargo", "/.rustup", "/.gem", "/.local",
            "/.password-store", "/.mozilla", "/.wine", "/.vscode", "/.vim", "/.viminfo",
            "/.zshrc", "/.zsh_history", "/.bash_history", "/.bashrc", "/.bash_profile", "/.profile",
        };
        const QString home = processHome();
        QStringList list;
        for (const char* suffix : suffixes)
            list.append(home + QLatin1String(suffix));
        return list;
    }();
    return paths;
}

namespace {

bool isAtOrInsideAnEntry(const QString& path);

}  // namespace

bool isHighRiskHomeDotPath(const QString& path)
{
    if (isAtOrInsideAnEntry(path))
        return true;
    // A home reached through a link ("/home" on another disk): a path in its
    // resolved form is judged as the same path below the home as written.
    static const QString resolvedHome = [] {
        const QString home = processHome();
        return home.isEmpty() ? home : Paths::resolvingSymlinks(home);
    }();
    const QString home = processHome();
    if (resolvedHome != home && resolvedHome != QLatin1String("/") && Paths::isAtOrInside(path, resolvedHome))
        return isAtOrInsideAnEntry(home + path.mid(resolvedHome.size()));
    return false;
}

namespace {

bool isAtOrInsideAnEntry(const QString& path)
{
    static const QStringList composedEntries = [] {
        QStringList entries;
        for (const QString& entry : highRiskHomeDotPaths())
            entries.append(entry.normalized(QString::NormalizationForm_C));
        return entries;
    }();
    const QString composed = path.normalized(QString::NormalizationForm_C);
    const QStringList& entries = highRiskHomeDotPaths();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (Paths::isAtOrInside(path, entries.at(i)) || Paths::isAtOrInside(composed, composedEntries.at(i)))
            return true;
    }
    return false;
}

}  // namespace
