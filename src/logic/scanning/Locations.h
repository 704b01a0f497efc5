#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// The folders searched for an application's related files (`appSearch`) and
// listed by the orphan search (`reverseSearch`). A new catalog reads the
// Application Support folder afresh; nothing is cached. Every folder is a
// place located through Places. Desktop layout: the search walks the XDG
// config, cache, data and state folders and "~/.var/app"; the orphan search
// lists "~/.var/app" alone, the one folder whose owner is certain here (a
// Flatpak's application ID).
class Locations {
public:
    struct SearchCategory {
        QString name;
        QStringList paths;
    };

    // The current user's home folder as found at first use in this process,
    // without a trailing "/"; paths below it are formed by appending "/...".
    static const QString& home();

    // The 18 standard sub-folder names of a Library folder.
    static const QSet<QString>& standardLibrarySubdirectories();

    // The user's caches folder (the place of "~/Library/Caches") and the temporary
    // folder from TMPDIR (empty when unset).
    static std::pair<QString, QString> darwinCT();

    // Names of the folders in home + "/Library/Application Support" (links
    // to folders included), in listing order; empty when it cannot be listed.
    static QStringList listAppSupportDirectories();

    Locations();

    // The fixed head of `appSearch.paths`: the 57 built-in folders (those
    // this system has), then `cacheDir` and `tempDir` (59 entries in the
    // macOS layout; `tempDir` may be empty). Desktop layout: the config,
    // cache, data and state folders and "~/.var/app", all of it.
    QStringList fixedAppSearchPaths() const;

    // "~/.var/app": the data folders of Flatpak applications, one per ID.
    static QString flatpakDataFolder();

    // Folders below the catalog that are no application's (the Trash,
    // Flatpak's installation, the program's own): never entered, never a
    // result. Empty in the macOS layout.
    QStringList closedFolders;
    // Folders below the catalog that hold entries of every application (the
    // menu's entries and icons, the autostart entries): entered, never a
    // result themselves. Empty in the macOS layout.
    QStringList sharedFolders;
    QString cacheDir;
    QString tempDir;
    SearchCategory appSearch;
    SearchCategory reverseSearch;
};
