#pragma once

#include "platform/ChildProcess.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

// Programs found as the user's terminal finds them: the account's login
// shell is asked `command -v <name>` (so the login profile sets the search
// path), else, when the shell ran, the program is looked for in "~/.local/bin",
// "/opt/homebrew/bin" and "/usr/local/bin" (the last two under the system
// root). The shell is the account's, under the system root like every
// outside tool.
//
// `locate` keeps one answer per name for the life of the object; the lock is
// held for the whole of a lookup, so two callers for the same name start one
// shell and the second reads the kept answer.
class LoginShellTools {
public:
    struct Options {
        // The login shell to ask; empty: the account's login shell (the
        // account database, "/bin/sh" when it names none) under the system
        // root.
        QString shell{};
        // A hanging login profile is stopped after this; the answer is then
        // "not found" and is not kept.
        std::chrono::nanoseconds timeout = std::chrono::seconds(10);
        ChildProcess::TerminationGrace grace{};
    };

    // What one lookup found.
    struct Lookup {
        std::optional<QString> path;
        bool conclusive = true;  // false when the shell was stopped: not kept
    };

    LoginShellTools();
    explicit LoginShellTools(Options options);
    virtual ~LoginShellTools() = default;

    LoginShellTools(const LoginShellTools&) = delete;
    LoginShellTools& operator=(const LoginShellTools&) = delete;

    // The kept answer for `name`, looked up on first use.
    std::optional<QString> locate(const QString& name);
    // The lookup of one executable name, not kept.
    Lookup find(const QString& name) const;

    // The account's login shell, as the account database names it.
    static QString loginShell();

private:
    Options options_;
    std::mutex lock_;
    QHash<QString, std::optional<QString>> kept_;
};
