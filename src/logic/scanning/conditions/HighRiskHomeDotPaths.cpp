#include "logic/scanning/conditions/HighRiskHomeDotPaths.h"

#include "platform/Home.h"

namespace {

// The process-wide home path: read once, without a trailing "/".
QString processHome()
{
    static const QString home = [] {
        QString path = Home::path();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path;  // "/" itself becomes "", so entries read "/.ssh"
    }();
    return home;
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
