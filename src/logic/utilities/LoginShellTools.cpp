/*
 * Finds a command-line tool by asking the user's login shell where it is, then by trying a few
 * fixed folders. `locate` is the entry point: it answers from the kept results or runs `find`, and
 * keeps only conclusive answers. The shell run is bounded in time and output, as a login profile
 * can run arbitrary commands.
 */
#include "logic/utilities/LoginShellTools.h"

#include "platform/Home.h"
#include "platform/Paths.h"
#include "platform/SystemRoot.h"

#include <QStringList>

#include <pwd.h>
#include <unistd.h>

LoginShellTools::LoginShellTools() : LoginShellTools(Options{}) {}

LoginShellTools::LoginShellTools(Options options) : options_(std::move(options)) {}

QString LoginShellTools::loginShell()
{
    // An account without a shell entry, or with an empty one, falls through to "/bin/sh".
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_shell && *entry->pw_shell)
        return QString::fromLocal8Bit(entry->pw_shell);
    return QStringLiteral("/bin/sh");
}

std::optional<QString> LoginShellTools::locate(const QString& name)
{
    // Held during the shell run too, so callers asking at the same time wait, and a second request
    // for the same name can use the first one's kept answer.
    const std::lock_guard guard(lock_);
    if (const auto it = kept_.constFind(name); it != kept_.cend())
        return *it;
    const Lookup lookup = find(name);
    if (lookup.conclusive)
        kept_.insert(name, lookup.path);
    return lookup.path;
}

LoginShellTools::Lookup LoginShellTools::find(const QString& name) const
{
    // A login shell, so that the user's login profile sets the search path.
    const QString shell = options_.shell.isEmpty() ? SystemRoot::resolve(loginShell()) : options_.shell;
    const ChildProcess::Result result = ChildProcess::Command::program(shell)
                                            .arguments({QStringLiteral("-lc"), QStringLiteral("command -v ") + name})
                                            .input({})
                                            .timeout(options_.timeout)
                                            .outputLimit(64 * 1024, ChildProcess::Overflow::isDropped)
                                            .grace(options_.grace)
                                            .run();
    if (!result.launched)
        return {};
    // Marked inconclusive so that `locate` does not keep it: a slow shell start says nothing about
    // the tool, and the next call asks again. The fallback folders are not tried in this case.
    if (result.timedOut)
        return {std::nullopt, false};

    if (const std::optional<QString> text =
            ChildProcess::utf8Text(result.standardOutput, ChildProcess::ByteOrderMark::kept)) {
        // A profile may print its own text first, so only the last non-empty line counts. The
        // leading "/" matters because `command -v` prints just the name for a shell builtin such
        // as "cd".
        const QStringList lines = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty() && lines.last().startsWith(QLatin1Char('/')) && Paths::isExecutableFile(lines.last()))
            return {lines.last()};
    }
    const QStringList fallbacks{
        Paths::appendingComponent(Home::path() + QStringLiteral("/.local/bin"), name),
        SystemRoot::resolve(QStringLiteral("/opt/homebrew/bin/") + name),
        SystemRoot::resolve(QStringLiteral("/usr/local/bin/") + name),
    };
    // Order decides: a copy in the user's own folder wins over the two system-wide ones.
    for (const QString& candidate : fallbacks)
        if (Paths::isExecutableFile(candidate))
            return {candidate};
    return {};
}
