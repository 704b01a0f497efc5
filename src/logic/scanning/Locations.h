#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// The folders searched for an application's related files (`appSearch`) and
// listed by the orphan search (`reverseSearch`). A new catalog reads the
// Application Support folder afresh; nothing is cached. Every folder is a
// place located through Places: in the desktop layout the catalog holds only
// the places this desktop has, and the orphan search none (see Locations()).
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
    // macOS layout; `tempDir` may be empty).
    QStringList fixedAppSearchPaths() const;

    QString cacheDir;
    QString tempDir;
    SearchCategory appSearch;
    SearchCategory reverseSearch;
};
