#pragma once

#include "platform/DesktopEntryFile.h"

#include <QString>
#include <QStringList>

#include <optional>

// The program's own login item: an XDG autostart entry,
// "<XDG config folder>/autostart/<bundle identifier>.desktop", which desktop
// sessions read at login. The config folder is $XDG_CONFIG_HOME when it is
// absolute, else "~/.config".
class AutostartEntry {
public:
    struct Options {
        // The XDG config folder; configFolder() when empty.
        QString configFolder{};
        // The program the entry starts; the running program's file when empty.
        QString executable{};
        // The entry's "Name"; the bundle name when empty.
        QString name{};
    };

    AutostartEntry();
    explicit AutostartEntry(Options options);
    virtual ~AutostartEntry() = default;

    // What the desktop session makes of the entry. The session has no
    // approval step, so `requiresApproval` is never answered here; it is
    // there for callers that must tell it from `enabled`.
    enum class Status { notRegistered, enabled, requiresApproval };

    static QString configFolder();
    QString filePath() const;

    // `enabled` while the entry file is there and switched on (see
    // `isSwitchedOn`), else `notRegistered`.
    virtual Status status() const;

    // Writes the entry (atomically, creating the autostart folder). Answers
    // what went wrong, or none.
    virtual std::optional<QString> enable();
    // Removes the entry file (a link at its name is unlinked, never
    // followed); one that is not there is no failure. Anything else at its
    // name, such as a folder, is left in place and the failure says so.
    virtual std::optional<QString> disable();

    // The whole file for a program and name.
    static QByteArray desktopEntry(const QString& executable, const QString& name);
    // The value of the "Exec" key for a command line: each argument quoted
    // where the desktop-entry rules ask for it ("\"", "`", "$" and "\"
    // escaped inside the quotes), "%" doubled, then written as a string value
    // (backslash and control characters escaped).
    static QString execValue(const QStringList& command);

    // Whether the session starts an autostart entry: its "Desktop Entry"
    // group's "Hidden" is not true, and its "X-GNOME-Autostart-enabled" is
    // true where it is there at all (booleans as the desktop reads them: a
    // "Hidden" that is no boolean hides nothing, an
    // "X-GNOME-Autostart-enabled" that is none is not true).
    static bool isSwitchedOn(const DesktopEntryFile& entry);
    // What switches an entry on or off: both of those keys.
    static QList<DesktopEntryFile::Assignment> switchValues(bool on);

private:
    Options options_;
};
