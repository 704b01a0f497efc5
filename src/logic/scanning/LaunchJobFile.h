#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FileOperations;
struct FileError;

// One file of a folder of jobs that start when the user logs in: a launchd
// property list in the macOS layout, an XDG autostart entry (".desktop") in
// the desktop layout (see PlatformLayout). Both are read into the same
// fields. A file that cannot be read or decoded still is a job, known by its
// file name. An autostart entry is read as the desktop session reads it
// (DesktopEntryFile): the program and arguments are those the session would
// run.
struct LaunchJobFile {
    // "Label", else the file name without its extension; for an autostart
    // entry its desktop-file ID (the file name without ".desktop").
    QString label;
    // The entry's own display name ("Name" of an autostart entry, in the
    // user's language where it has one).
    std::optional<QString> displayName;
    // "Program", else the first of "ProgramArguments"; the program an
    // autostart entry's "Exec" runs (its first argument once split).
    std::optional<QString> program;
    // The arguments after the program, as split from an autostart entry's
    // "Exec".
    QStringList arguments;
    // "Program" followed by "ProgramArguments", joined with spaces; the
    // arguments of "Exec" joined with spaces, or its text when it cannot be
    // split.
    QString commandLine;
    // "Disabled" is true; an autostart entry is switched off
    // (AutostartEntry::isSwitchedOn).
    bool disabled = false;

    // Whether `fileName` names a job file of the current layout: ".plist" or
    // ".desktop", in any case.
    static bool isJobFileName(const QString& fileName);
    // "plist" or "desktop".
    static QString extension();

    // Reads the job file at `path`, whose name in its folder is `fileName`.
    // Only a regular file is opened (never a pipe or device).
    static LaunchJobFile read(const QString& path, const QString& fileName);

    // One autostart entry the desktop session would read.
    struct AutostartFile {
        QString path;
        QString fileName;
        // The folder's place in Places::autostartFolders: 0 is the user's.
        int folderIndex = 0;
    };
    // The job files of the desktop's autostart folders
    // (Places::autostartFolders of `home`) as the session sees them: each
    // folder in order, an entry hiding those of the same file name in the
    // folders after its own, whatever it is. A folder that is not there is
    // skipped; one that cannot be listed is told to `unreadable` and skipped.
    // Empty in the macOS layout.
    static QList<AutostartFile> autostartFiles(
        FileOperations& files, const QString& home,
        const std::function<void(const QString& folder, const FileError& failure)>& unreadable = {});
};
